// clear_tag.cpp - reads a verbatim section (CDATA, document type, comment,
// PRE block) whose open string the tokenizer has just matched, and finds
// where one ends, in the parser's text or in the record reader's window of
// its input.
#include "base/platform.h"

#include "parser/parser.h"

#include "xmlParser.h"

using namespace xml_internal;

namespace {

// Where a clear tag's end is looked for.  The parser's text ends at its
// terminating zero byte; the record reader's window of an input ends at a
// given end, and a zero byte inside it is a byte like any other.  The rule
// of where each kind of clear tag ends is written once (findEnd below) over
// these two.
struct ZeroTerminated {
    // The first `c` (not zero) at or after `p`, or null.
    const char* find(const char* p, char c) const { return std::strchr(p, c); }
    // Whether `p`, reached byte by byte, still lies in the text.
    bool holds(const char* p) const { return *p != 0; }
    // The character after the one that starts at `p`; never past the
    // terminator.
    const char* step(const unsigned char* table, const char* p) const {
        return static_cast<unsigned char>(*p) < 0x80 ? p + 1 : stepCharacter(table, p);
    }
};

struct Bounded {
    const char* end;
    const char* find(const char* p, char c) const {
        return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)))
                       : nullptr;
    }
    bool holds(const char* p) const { return p < end; }
    // May pass `end` when the window cuts the character: holds() is then
    // false.
    const char* step(const unsigned char* table, const char* p) const {
        const unsigned char b = static_cast<unsigned char>(*p);
        return p + (b < 0x80 ? 1 : table[b]);
    }
};

// The first occurrence of `close` at or after `s`, or null: find() gives each
// candidate first byte, so the text is read once and never past the match
// (the sanitizers' strstr measures the whole rest of the text at every call,
// which made a document of many comments quadratic under them).
// Each candidate is compared byte by byte: a byte of the text is read only
// after the one before it matched a byte of `close`, which holds no zero.
template <typename Text>
const char* findClose(const Text& text, const char* s, const char* close) {
    for (const char* p = text.find(s, close[0]); p; p = text.find(p + 1, close[0])) {
        size_t i = 1;
        while (close[i] && text.holds(p + i) && p[i] == close[i]) i++;
        if (!close[i]) return p;
    }
    return nullptr;
}

// The end of an internal subset: the first "]" at or after `s` that white
// space and a ">" follow, or null; `*after` receives the position after the
// ">".  The subset may end "] >" or "]" and a line feed before the ">", as XML
// allows; the value still ends before the "]" and the close string stays
// "]>", which is what the writer then writes.
template <typename Text>
const char* findSubsetEnd(const Text& text, const char* s, const char** after) {
    for (const char* p = text.find(s, ']'); p; p = text.find(p + 1, ']')) {
        const char* q = p + 1;
        while (text.holds(q) && isWhiteSpace(static_cast<unsigned char>(*q))) q++;
        if (text.holds(q) && *q == '>') {
            *after = q + 1;
            return p;
        }
    }
    return nullptr;
}

template <typename Text>
bool findEnd(const Text& text, const char* const s, const ClearTagRow* row, ClearTagEnd* found) {
    const char* close = row->close;
    const char* end = nullptr;
    const char* after = nullptr;  // just after the close string

    if (row->open == XMLClearTags[1].open) {
        // A document type ends at the first ">", or after its internal subset
        // when a "<" comes first.
        const unsigned char* const table = XML_ByteTable;
        for (const char* p = s; text.holds(p); p = text.step(table, p)) {
            const unsigned char b = static_cast<unsigned char>(*p);
            if (b == '>') {
                end = p;
                break;
            }
            if (b == '<') {
                close = docTypeEnd;
                end = findSubsetEnd(text, s, &after);
                break;
            }
        }
    } else {
        end = findClose(text, s, close);
    }
    if (!end) return false;
    if (!after) after = end + row->closeLength;  // not a subset: `close` is the row's
    *found = ClearTagEnd{s, end, after, close};
    return true;
}

}  // namespace

namespace xml_internal {

bool findClearTagEnd(const XML* x, const ClearTagRow* row, ClearTagEnd* found) {
    return findClearTagEnd(x->document + x->index, row, found);
}

bool findClearTagEnd(const char* const s, const ClearTagRow* row, ClearTagEnd* found) {
    return findEnd(ZeroTerminated{}, s, row, found);
}

bool findClearTagEnd(const char* s, const char* end, const ClearTagRow* row, ClearTagEnd* found) {
    return findEnd(Bounded{end}, s, row, found);
}

const char* clearTagSearchResume(const char* s, const char* end, const ClearTagRow* row) {
    if (row->open == XMLClearTags[1].open) return s;
    const size_t kept = static_cast<size_t>(row->closeLength) - 1;
    return static_cast<size_t>(end - s) > kept ? end - kept : s;
}

}  // namespace xml_internal

char XMLNode::parseClearTag(void* state, void* rowPointer) {
    XML* x = static_cast<XML*>(state);
    const ClearTagRow* row = static_cast<const ClearTagRow*>(rowPointer);
    ClearTagEnd c;
    if (!findClearTagEnd(x, row, &c)) {
        x->error = errorUnmatchedClearTagEnd;
        return 1;
    }
    x->index = static_cast<int>(c.after - x->document);
    char* value = stringDup(c.value, static_cast<int>(c.end - c.value));
    if (!value || addClear_priv(50, value, row->open, c.close, -1) == &emptyXMLClear) {
        x->error = errorNoXMLData;  // out of memory (the adder freed the value)
        return 1;
    }
    return 0;
}
