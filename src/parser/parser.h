// parser.h - the parser state, the tokens, the decoders and the
// tokenizer shared by the parser's files.
#ifndef XMLPARSER_PARSER_PARSER_H
#define XMLPARSER_PARSER_PARSER_H

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/characters.h"
#include "base/checks.h"
#include "parser/token_scan.h"

namespace xml_internal {

// The parser state: one record per parse.
struct XML {
    const char* document;       // the whole text, zero-terminated; not owned
    const char* pendingText;    // start of the not yet stored text, or null
    int index;                  // offset of the next byte the tokenizer reads
    int warningIndex;           // `index` when the last warning was recorded
    XMLError error;             // result so far
    const char* pendingEndTag;  // name of an end tag offered to ancestors
    int pendingEndTagLength;    // non-zero exactly while one is pending
    int atTopLevel;             // non-zero until the first element parse
    // The document's terminating zero when the entry point has found it
    // already, so that the element parse need not measure the text again;
    // null when it is not known.
    const char* end = nullptr;
};

struct TokenRef {
    const ClearTagRow* clearTag;  // the matched row of a clearTagToken, else null
    const char* start;            // the token's first byte; null at the end
};

// Decodes the first `length` bytes of `source` (character entities and
// numeric references) into a new heap string; null on a decoding error (the
// code goes into state->error) or for a null source.  When `decodedLength`
// is given it receives the new string's length.
char* fromXMLString(const char* source, int length, XML* state, size_t* decodedLength = nullptr);

// fromXMLString for bytes that the tokenizer has read, which never hold a
// zero byte: the same result without looking for one.
char* fromXMLTokenText(const char* source, int length, XML* state, size_t* decodedLength = nullptr);

// Where the clear tag whose open string the tokenizer has just matched (the
// state's index is just after it) ends: its value runs from `value` up to
// `end`, its close string `close` follows, and the text goes on at `after`.
// False when it has no end.
struct ClearTagEnd {
    const char* value;
    const char* end;
    const char* after;
    const char* close;
};
bool findClearTagEnd(const XML* x, const ClearTagRow* row, ClearTagEnd* found);
// The same for the clear tag whose value starts at `s`.
bool findClearTagEnd(const char* s, const ClearTagRow* row, ClearTagEnd* found);
// The same within the bytes from `s` up to `end` alone, where a zero byte is
// a byte like any other (the record reader's window of its input): false
// when its end does not lie within them.
bool findClearTagEnd(const char* s, const char* end, const ClearTagRow* row, ClearTagEnd* found);
// Where the search for the end of the clear tag whose value starts at `s`,
// having found none up to `end`, goes on once more bytes follow: a document
// type from its start again (where it ends depends on what comes first in
// it), any other clear tag from the last bytes that may begin its close
// string.
const char* clearTagSearchResume(const char* s, const char* end, const ClearTagRow* row);

// 0 when the stored tag name stands as a whole name at `text`, else 1.
char myTagCompare(const char* name, const char* text);

// Runs the element parser on `base` over the `length` bytes of the state's
// document from its index (they need not be followed by a zero byte):
// XMLNode::ParseXMLElement with the text's length given.
int parseElements(XML* state, XMLNode::XMLNodeDataTag* base, size_t length);

// Reads the next token at state->index: writes its type and (except for a
// clear tag) its length, and moves state->index past it.  Never moves past
// the terminating zero byte.
TokenRef GetNextToken(XML* state, int* length, XMLTokenTypeTag* type);

// The part of a pending text, from `*p` up to `end`, that is stored: when the
// settings drop white space, without the white space at its start and end.
// Moves `*p` to the first byte kept and returns the number of bytes kept (0
// when nothing is left).  Trailing white space is trimmed by characters: a
// white-space byte that is the trail byte of a multibyte character ("\xE5i\n"
// in UTF-8, "\x83 " in Shift-JIS) stays with its character, which trimming it
// would cut.
inline int keptText(const char** p, const char* end) {
    const char* s = *p;
    if (!dropWhiteSpace) return static_cast<int>(end - s);
    while (s < end && isWhiteSpace(static_cast<unsigned char>(*s))) s++;
    *p = s;
    const char* e = end;
    while (e - s > 1 && isWhiteSpace(static_cast<unsigned char>(e[-1])) &&
           walkToCharacter(XML_ByteTable, s, e - 1) == e - 1)
        e--;
    return static_cast<int>(e - s);
}

// keptText for a text decoded in place (decodeTextToMarkup) from `*p` up to
// `end`, whose bytes from `tail` on stand as in the source: the white space
// at its end is trimmed as keptText trims it in the source, which no
// reference's decoding takes part in.  The white space at its start was
// passed before it was read (a reference there, such as "&#32;", may have
// decoded to white space, which stays, as it does in the source).
inline int keptDecodedText(const char** p, const char* end, const char* tail) {
    const char* s = *p;
    XMLPARSER_ASSERT(s < end);
    if (!dropWhiteSpace) return static_cast<int>(end - s);
    const char* e = end;
    while (e > tail && e - s > 1 && isWhiteSpace(static_cast<unsigned char>(e[-1])) &&
           walkToCharacter(XML_ByteTable, tail, e - 1) == e - 1)
        e--;
    return static_cast<int>(e - s);
}

// Whether the `n` bytes at `s` hold an "&" (which may begin a reference).
// Short runs (most texts and values) are searched in line, from four bytes
// on as words: the first and last eight bytes, which may overlap, or the
// first and last four joined in one word.  Only the n bytes are read.
inline bool holdsAmpersand(const char* s, size_t n) {
    constexpr size_t kSearchedInLine = 16;
    constexpr size_t kWord = 8;
    constexpr size_t kHalfWord = 4;
    constexpr uint64_t kAmpersands = everyByte('&');
    if (n > kSearchedInLine) return std::memchr(s, '&', n) != nullptr;
    if (n >= kWord) {
        uint64_t head, tail;
        std::memcpy(&head, s, kWord);
        std::memcpy(&tail, s + n - kWord, kWord);
        return (zeroBytes(head ^ kAmpersands) | zeroBytes(tail ^ kAmpersands)) != 0;
    }
    if (n >= kHalfWord) {
        uint32_t head, tail;
        std::memcpy(&head, s, kHalfWord);
        std::memcpy(&tail, s + n - kHalfWord, kHalfWord);
        const uint64_t both = head | static_cast<uint64_t>(tail) << (kHalfWord * CHAR_BIT);
        return zeroBytes(both ^ kAmpersands) != 0;
    }
    for (size_t i = 0; i < n; i++)
        if (s[i] == '&') return true;
    return false;
}

// In content mode the element parser passes over every token that does not
// begin with "<" (or is the end of the text), and no token passed over holds
// a "<" or a zero byte that starts a character.  So the next token that
// matters is the first "<" that starts a character at or after `p`, or the
// terminating zero: this finds it without cutting the text into tokens.
// strchr finds each candidate; walking the characters up to it tells whether
// it is a trail byte of a multibyte character.
inline const char* findMarkup(const unsigned char* table, const char* p) {
    for (;;) {
        const char* lt = std::strchr(p, '<');
        if (!lt) lt = p + std::strlen(p);
        p = walkToCharacter(table, p, lt);
        if (p == lt) return p;
    }
}

// What the first 16 bytes of a text at `p` tell, in a text followed by
// kWhiteSpaceScanSlack readable bytes after its terminating zero (the
// parser's copy of the document): the first "<", "&" or zero byte among them
// when it starts a character, or null (none among them, or the first one a
// trail byte; the text is then searched by findMarkup).  The usual text
// between tags is short, and strchr would cost a call.  Every byte from `p`
// up to the terminating zero is a zero byte only there (the parser writes
// its zero bytes behind `p`).
inline const char* firstMarkBeforeSlack(const unsigned char* table, const char* p) {
#if XMLPARSER_SSE2
    const ByteVector v = vectorLoad(p);
    const uint32_t marks = static_cast<uint32_t>(vectorMask(
        vectorOr(vectorOr(vectorEqual(v, vectorSplat('<')), vectorEqual(v, vectorSplat('&'))),
                 vectorEqual(v, vectorZero()))));
    if (marks) {
        const char* const mark = p + countTrailingZeros(marks);
        if (walkToCharacter(table, p, mark) == mark) return mark;
    }
#else
    static_cast<void>(table);
    static_cast<void>(p);
#endif
    return nullptr;
}

// Whether `length` bytes look like text in 32-bit wide characters.
char myIsTextWideChar(const void* buffer, int length);

// The zero-terminated wide string converted to the locale's multibyte
// encoding, as a new heap string; null when a character cannot be converted.
char* myWideCharToMultiByte(const wchar_t* text);

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_PARSER_H
