// token_scan.h - how far the tokens of a tag reach: a clear tag's open
// string, a text token (a name or an unquoted value) and a quoted string.
// The tokenizer reads every token with these scans, and the element parser
// reads the common start and end tags with the same scans directly, so both
// agree byte for byte on where each token ends.
#ifndef XMLPARSER_PARSER_TOKEN_SCAN_H
#define XMLPARSER_PARSER_TOKEN_SCAN_H

#include "base/platform.h"

#include <cstdint>
#include <cstring>

#include "base/characters.h"
#include "base/checks.h"

namespace xml_internal {

enum XMLTokenTypeTag {
    textToken = 0,
    quotedTextToken = 1,
    openAngleToken = 2,
    closingTagToken = 3,
    closeAngleToken = 4,
    equalsToken = 5,
    declarationToken = 6,
    emptyElementEndToken = 7,
    clearTagToken = 8,
    endOfTextToken = 9
};

// What a byte means inside an unquoted text token.
enum TextClass : unsigned char {
    kTextPlain = 0,  // belongs to the token (zero: the class skipClassZero passes)
    kTextEnd,        // the terminating zero byte
    kTextSpace,      // white space: ends the token and is consumed
    kTextSlash,      // "/": ends the token only when ">" follows
    kTextStop,       // "<", ">" or "=": ends the token and starts the next one
    kTextHigh        // 0x80 and above: possibly a multibyte lead byte
};

struct ByteClassTable {
    unsigned char cls[256];
};

constexpr ByteClassTable makeTextClasses() {
    ByteClassTable t{};
    for (int i = 0x80; i < 256; i++) t.cls[i] = kTextHigh;
    t.cls[0] = kTextEnd;
    t.cls[static_cast<unsigned char>(' ')] = kTextSpace;
    t.cls[static_cast<unsigned char>('\n')] = kTextSpace;
    t.cls[static_cast<unsigned char>('\r')] = kTextSpace;
    t.cls[static_cast<unsigned char>('\t')] = kTextSpace;
    t.cls[static_cast<unsigned char>('/')] = kTextSlash;
    t.cls[static_cast<unsigned char>('<')] = kTextStop;
    t.cls[static_cast<unsigned char>('>')] = kTextStop;
    t.cls[static_cast<unsigned char>('=')] = kTextStop;
    return t;
}

inline constexpr ByteClassTable kTextClasses = makeTextClasses();

// Bytes that stop the scan of a quoted string: either quote, "<", the zero
// byte, 0x80 and above (possibly a multibyte lead byte) and "&" (which may
// begin a reference).  Everything else belongs to the string, so the scan is
// one table test per byte.
constexpr ByteClassTable makeQuotedStops() {
    ByteClassTable t{};
    for (int i = 0x80; i < 256; i++) t.cls[i] = 1;
    t.cls[0] = 1;
    t.cls[static_cast<unsigned char>('"')] = 1;
    t.cls[static_cast<unsigned char>('\'')] = 1;
    t.cls[static_cast<unsigned char>('<')] = 1;
    t.cls[static_cast<unsigned char>('&')] = 1;
    return t;
}

inline constexpr ByteClassTable kQuotedStops = makeQuotedStops();

// The first byte at or after `p` whose class in `classes` is not zero: the
// end of a run of a token's plain bytes.  Four bytes to a step, each read
// only after the one before it was found to be zero in the table, so no
// byte past a stop (the terminating zero is one in every table scanned) is
// read.  Unrolled, a byte costs a load and a test, where the loop of one
// byte to a step spent six instructions on it.
inline const char* skipClassZero(const unsigned char* classes, const char* p) {
    constexpr int kBytesPerStep = 4;
    for (;; p += kBytesPerStep) {
        if (classes[static_cast<unsigned char>(p[0])]) return p;
        if (classes[static_cast<unsigned char>(p[1])]) return p + 1;
        if (classes[static_cast<unsigned char>(p[2])]) return p + 2;
        if (classes[static_cast<unsigned char>(p[3])]) return p + 3;
    }
}
static_assert(kTextPlain == 0, "skipClassZero passes a text token's plain bytes");

// The clear tag whose open string starts at `s` (a "<"), or null.  Every
// open string is longer than three bytes and holds no zero byte, so each
// byte of `s` is read only after the byte before it matched one that is not
// zero.
inline const ClearTagRow* matchClearTag(const char* s) {
    if (!mayOpenClearTag(s[1])) return nullptr;
    for (const ClearTagRow* row = XMLClearTags; row->open; ++row) {
        if (s[1] != row->open[1] || s[2] != row->open[2]) continue;
        int i = 3;
        while (i < row->openLength && s[i] == row->open[i]) i++;
        if (i == row->openLength) return row;
    }
    return nullptr;
}

// matchClearTag in a text followed by readable bytes after its terminating
// zero (the parser's copy of the document): the first four bytes of `s` are
// compared with each row's first four as one word (every open string is
// longer than three bytes), the rest byte by byte.
inline const ClearTagRow* matchClearTagBeforeSlack(const char* s) {
    XMLPARSER_ASSERT(*s == '<');
    if (!mayOpenClearTag(s[1])) return nullptr;
    constexpr int kWord = 4;
    uint32_t head;
    std::memcpy(&head, s, kWord);
    for (const ClearTagRow* row = XMLClearTags; row->open; ++row) {
        uint32_t open;
        std::memcpy(&open, row->open, kWord);
        if (head != open) continue;
        int i = kWord;
        while (i < row->openLength && s[i] == row->open[i]) i++;
        if (i == row->openLength) return row;
    }
    return nullptr;
}

// Whether a token that starts with the byte `c` is a text token whose first
// character is this one byte (a single-byte character that no other kind of
// token starts with).
constexpr bool startsPlainText(unsigned char c) {
    return kTextClasses.cls[c] == kTextPlain && c != '"' && c != '\'';
}

// The end of the text token whose first character ends at `p`; `*next`
// receives where the next token is looked for (past the one white-space
// byte that ended the token, if one did).
inline const char* textTokenEnd(const unsigned char* table, const char* p, const char** next) {
    for (;;) {
        p = skipClassZero(kTextClasses.cls, p);
        switch (kTextClasses.cls[static_cast<unsigned char>(*p)]) {
            case kTextHigh: p = stepCharacter(table, p); continue;
            case kTextSlash:
                if (p[1] != '>') {
                    ++p;
                    continue;
                }
                *next = p;
                return p;
            case kTextSpace: *next = p + 1; return p;
            default:  // kTextEnd, kTextStop
                *next = p;
                return p;
        }
    }
}

// The quote that closes the quoted string opened by the quote at `s`, or
// null when a "<" or the end of the text comes first.  `*plain` tells
// whether every byte between the quotes is below 0x80 and none is "&": then
// the string is its own decoding.
inline const char* closingQuote(const unsigned char* table, const char* s, bool* plain) {
    const char* q = s + 1;
    bool asIs = true;
    for (;;) {
        q = skipClassZero(kQuotedStops.cls, q);
        const unsigned char b = static_cast<unsigned char>(*q);
        if (b == static_cast<unsigned char>(*s)) {
            *plain = asIs;
            return q;
        }
        if (b == 0 || b == '<') return nullptr;
        if (b == '&' || b >= 0x80) asIs = false;
        q = b < 0x80 ? q + 1 : stepCharacter(table, q);
    }
}

// One token of the text: its type, its first byte (the zero byte for the
// end of the text), its length in bytes (0 for a clear tag and for the end)
// and where the token after it is looked for.
struct Token {
    XMLTokenTypeTag type;
    const ClearTagRow* clearTag;  // the matched row of a clear tag, else null
    const char* start;
    int length;
    const char* next;
    // A quoted text whose bytes between the quotes are all below 0x80 and
    // hold no "&": its own decoding.
    bool plain;
};

// Reads the token at `p`, after any white space, by the tokenizer's rules:
// a clear tag's open string; a quoted string (abandoned, and read as a text
// token that starts with its quote, when a "<" or the end of the text comes
// before its closing quote); "/>", "</", "<?", "<", "=", ">"; or a text
// token, which ends at white space (consumed), at "<", ">", "=", at a "/"
// that ">" follows, or at the end of the text.  Never reads past the
// terminating zero byte.  Always in line: the element parser reads most of
// its tokens through it, and a call returning the token through memory
// costs it a fifth more instructions on documents dense with tags.
XMLPARSER_ALWAYS_INLINE Token readToken(const unsigned char* table, const char* p) {
    // White space is single-byte in every encoding.
    while (isWhiteSpace(static_cast<unsigned char>(*p))) p++;
    const char* const s = p;
    auto token = [s](XMLTokenTypeTag type, const char* next) {
        return Token{type, nullptr, s, static_cast<int>(next - s), next, false};
    };
    switch (*s) {
        case 0: return Token{endOfTextToken, nullptr, s, 0, s, false};
        case '<':
            if (const ClearTagRow* row = matchClearTag(s))
                return Token{clearTagToken, row, s, 0, s + row->openLength, false};
            if (s[1] == '/') return token(closingTagToken, s + 2);
            if (s[1] == '?') return token(declarationToken, s + 2);
            return token(openAngleToken, s + 1);
        case '"':
        case '\'': {
            bool plain;
            if (const char* q = closingQuote(table, s, &plain))
                return Token{quotedTextToken, nullptr, s, static_cast<int>(q + 1 - s),
                             q + 1,           plain};
            p = s + 1;  // abandoned: a text token that starts with the quote
            break;
        }
        case '/':
            if (s[1] == '>') return token(emptyElementEndToken, s + 2);
            p = s + 1;
            break;
        case '=': return token(equalsToken, s + 1);
        case '>': return token(closeAngleToken, s + 1);
        default: p = stepCharacter(table, s); break;
    }
    // A text token: its first character has been stepped over already.
    const char* next;
    const char* const end = textTokenEnd(table, p, &next);
    return Token{textToken, nullptr, s, static_cast<int>(end - s), next, false};
}

// readToken where a text token is the likely one (a tag's name, an
// attribute's name): a token whose first byte startsPlainText is read
// without the dispatch on its first byte, which it would pass whole.
XMLPARSER_ALWAYS_INLINE Token readNameToken(const unsigned char* table, const char* p) {
    if (!startsPlainText(static_cast<unsigned char>(*p))) return readToken(table, p);
    const char* next;
    const char* const end = textTokenEnd(table, p + 1, &next);
    return Token{textToken, nullptr, p, static_cast<int>(end - p), next, false};
}

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_TOKEN_SCAN_H
