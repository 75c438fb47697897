// record_scanner.h - finds where the records of a document begin and end,
// reading the text a window at a time: the record reader's scanner.
//
// It reads markup as the parser reads it (the tokenizer's byte classes, the
// clear-tag table and the clear tags' ends, stepping over multibyte
// characters with the active character-length table), but builds nothing:
// it keeps only the names of the open elements, on a stack of its own (no
// recursion), to match path selections and end tags.  Each construct is read
// by one small method; one that the end of the window cuts is read again,
// whole, once more of the input follows (a clear tag's value is not: its
// search goes on where it stopped), so a window of any size and any split of
// the input into windows give the same records.
#ifndef XMLPARSER_PARSER_RECORD_SCANNER_H
#define XMLPARSER_PARSER_RECORD_SCANNER_H

#include <cstddef>
#include <cstdint>

#include "base/characters.h"
#include "parser/parse_stack.h"
#include "xmlParser.h"

namespace xml_internal {

// What a record reader reads: one element name, matched at any depth ("book"),
// or a path of names from the root ("catalogue/book", "/catalogue": a
// leading "/" is allowed), matched as the library matches names
// (sameIgnoringAsciiCase).
class RecordSelection {
public:
    // errorNoElements when `selection` names nothing: null, empty, a step
    // that is empty or holds white space, "<", ">" or "="; errorNoXMLData
    // when memory runs out.
    XMLError set(const char* selection);
    void clear();
    // One name, matched at any depth.
    bool anywhere() const { return anywhere_; }
    size_t steps() const { return steps_.count; }
    // Whether step `i` (from 0) is the name of `length` bytes at `name`.
    bool matches(size_t i, const char* name, size_t length) const {
        const Step& s = steps_.items[i];
        return s.length == length && equalIgnoringAsciiCase(text_.items + s.start, name, length);
    }

private:
    struct Step {
        size_t start;
        size_t length;
    };
    Stack<char> text_;
    Stack<Step> steps_;
    bool anywhere_ = false;
};

class RecordScanner {
public:
    enum class Event {
        none,          // (internal: read on at `next`; never returned)
        recordBegins,  // a selected element's start tag at `at`; `next` after it
        recordWhole,   // a selected element that its start tag closes ("/>"):
                       // the record runs from `at` up to `next`
        recordEnds,    // the record runs up to `next`, where the scan goes on
        needMore,      // all before `next` is read; more input is needed to
                       // read on from there.  `at`, when not null, is where
                       // the construct that starts before `next` began.
        cut,           // the end of the input cuts the construct begun at
                       // `at` (null: before this window): `code`
        finished,      // the end of the input; all read
        outOfMemory,   // the stack of open elements cannot grow
    };
    struct Step {
        Event event;
        const char* at;
        const char* next;
        XMLError code;
    };

    RecordScanner();
    RecordScanner(const RecordScanner&) = delete;
    RecordScanner& operator=(const RecordScanner&) = delete;

    // Selects the records (RecordSelection::set).  Starts a new document.
    XMLError select(const char* selection);
    // Forgets the document read so far (not the selection).
    void reset();

    // Bytes that must be readable from a window's end: its sentinel, a zero
    // byte, and the rest of a word that the scanner reads at once.
    static constexpr size_t kWindowSlack = 8;

    // Reads on from `p` in the window that ends at `end`, where a zero byte
    // must stand (the window's sentinel; zero bytes before it are bytes of
    // the text) and kWindowSlack bytes may be read; `endOfInput` tells that
    // no byte follows the window.  Stops
    // at the first event.  `p` is where the step before said to read on,
    // in the same bytes (moved with them when the window moves).
    Step scan(const char* p, const char* end, bool endOfInput);

    // Whether a record is open: its start tag read, its end not yet.
    bool inRecord() const { return recordLevel_ != kNoRecord; }
    // Whether the innermost element open outside the record is one that the
    // parser warns of when the text ends there (any but a declaration).
    bool elementOpenOutsideRecord() const {
        const size_t n = inRecord() ? recordLevel_ : open_.count;
        return n > 0 && !open_.items[n - 1].declaration;
    }

private:
    static constexpr size_t kNoRecord = SIZE_MAX;

    // An open element: its name (in names_); how many elements (not
    // declarations) are open down to it and whether they are the first
    // steps of a path selection; whether it is a declaration the parser
    // keeps open (end tags close it as they close elements).  Its name's
    // hash is set only once the name filter counts it (countOpenNames).
    struct Open {
        size_t name;
        size_t length;
        size_t pathDepth;
        uint32_t hash;
        bool onPath;
        bool declaration;
    };

    // One token of a tag, read by the tokenizer's rules (readToken in
    // token_scan.h) within the window.
    struct TagToken {
        enum Kind { text, quoted, equals, close, emptyClose, markup, zero, cut } kind;
        const char* start;  // the token's first byte
        const char* end;    // the end of a text token
        const char* next;   // where the token after it is looked for
    };
    // How a tag ends: ">" (closed), "/>" (emptyClosed), at a "<" that breaks
    // it off (broken; `next` is that "<"), or beyond the window (cut).
    struct TagEnd {
        enum Kind { closed, emptyClosed, broken, cut } kind;
        const char* next;
    };

    Step readMarkup(const char* lt);
    Step readOtherMarkup(const char* lt);
    Step readStartTag(const char* lt);
    Step readStartTagTokens(const char* lt);
    Step readEndTag(const char* lt);
    Step readEndTagTokens(const char* lt);
    Step readDeclaration(const char* lt);
    Step readClearTag(const char* at, const char* value, const ClearTagRow* row);
    Step openElement(const char* lt, const char* name, size_t length, const TagEnd& e);
    Step closeElements(const char* lt, const char* name, size_t length, const char* after);

    TagToken readTagToken(const char* p) const;
    TagEnd readTagEnd(const char* p) const;
    const char* textTokenEnd(const char* p, const char** next) const;
    const char* quotedStringStop(const char* s) const;

    // How many words of text nextMarkup searches in line before it calls
    // the general search.
    static constexpr int kMarkupWordsInLine = 2;
    const char* nextMarkup(const char** from) const;
    const char* nearMarkup(const char* p) const;
    const char* searchMarkup(const char** from) const;
    const char* characterAtOrAfter(const char* p, const char* q) const;
    const char* walkTo(const char* p, const char* q) const;
    const char* wholeCharactersEnd(const char* p) const;
    size_t characterLength(const char* p) const {
        const unsigned char b = static_cast<unsigned char>(*p);
        return b < 0x80 ? 1 : table_[b];
    }

    bool selects(const char* name, size_t length) const;
    bool push(const char* name, size_t length, bool declaration);
    void popTo(size_t level);
    size_t findOpen(const char* name, size_t length);
    bool closesTop(const char* name, size_t length) const;
    bool closes(const Open& open, const char* name, size_t length) const;
    void countOpenNames();
    bool mayBeOpen(const char* name, size_t length) const;

    // The construct begun at `at` is cut by the end of the window: read on
    // from `resume` once more of the input follows, or, at the end of the
    // input, it is unclosed (`code`).
    Step cutOff(const char* at, const char* resume, XMLError code) const {
        if (!last_) return Step{Event::needMore, at, resume, errorNone};
        return Step{Event::cut, at, end_, code};
    }
    static Step readOn(const char* next) { return Step{Event::none, nullptr, next, errorNone}; }

    RecordSelection selection_;
    size_t longestOpen_ = 0;  // the longest open string of XMLClearTags

    // The document read so far.
    Stack<Open> open_;
    Stack<char> names_;
    size_t recordLevel_ = kNoRecord;         // the record's element in open_
    const ClearTagRow* clearTag_ = nullptr;  // a clear tag whose end is sought
    // How many open elements have a name of each hash (modulo the size): an
    // end tag whose name has no open namesake is told at once, without a
    // walk down the whole stack.  Only the elements below `counted_` are
    // counted: an end tag that closes the innermost element (nearly every
    // one) needs no hash, so the names are hashed only when one does not.
    static constexpr size_t kNameFilterSize = 1024;
    size_t openNames_[kNameFilterSize];
    size_t counted_ = 0;
    static size_t bucket(uint32_t hash) { return (hash ^ (hash >> 15)) % kNameFilterSize; }

    // The window of the current scan.
    const unsigned char* table_ = nullptr;
    const char* end_ = nullptr;
    bool last_ = false;
};

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_RECORD_SCANNER_H
