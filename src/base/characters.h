// characters.h - the process-wide settings, the character tables and the
// vocabulary (clear tags, entities), and walking characters.
#ifndef XMLPARSER_BASE_CHARACTERS_H
#define XMLPARSER_BASE_CHARACTERS_H

#include "base/platform.h"
#include "xmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace xml_internal {

// Process-wide settings, fixed at load (UTF-8, all three flags set) and
// changed only by XMLNode::setGlobalOptions.
extern XMLNode::XMLCharEncoding characterEncoding;
extern const unsigned char* XML_ByteTable;  // always the table of characterEncoding
extern char guessWideCharChars;
extern char dropWhiteSpace;
extern char removeCommentsInMiddleOfText;

// Character-length tables, indexed by a character's first byte: 0 for the
// zero byte, otherwise the number of bytes the character occupies (1 to 4).
extern const unsigned char XML_utf8ByteTable[256];
extern const unsigned char XML_legacyByteTable[256];
extern const unsigned char XML_sjisByteTable[256];
extern const unsigned char XML_gb2312ByteTable[256];
extern const unsigned char XML_gbk_big5_ByteTable[256];

// The kinds of verbatim sections, ended by a row whose open string is null.
struct ClearTagRow {
    const char* open;
    int openLength;
    const char* close;
    int closeLength;
};
extern const ClearTagRow XMLClearTags[];  // CDATA, DOCTYPE, comment, PRE, end
extern const char* const docTypeEnd;      // "]>"
// The default clear-tag delimiters: the first row of XMLClearTags.
extern const char* const cdataOpen;   // "<![CDATA["
extern const char* const cdataClose;  // "]]>"

// Whether the byte after a "<" may begin a clear tag's open string: every
// one of them begins "<!" or "<P", so after any other byte none needs to be
// compared.
inline bool mayOpenClearTag(char second) { return second == '!' || second == 'P'; }

// The named character entities, ended by a row whose entity string is null.
struct EntityRow {
    const char* entity;
    int length;
    char character;
};
extern const EntityRow XMLEntities[];

// White space is exactly space, line feed, carriage return and TAB.
// The four are marked by their bit in kWhiteSpaceBits, so one shift tests
// a byte.
constexpr uint64_t kWhiteSpaceBits = (1ULL << ' ') | (1ULL << '\n') | (1ULL << '\r') |
                                     (1ULL << '\t');
inline bool isWhiteSpace(unsigned char c) { return c <= ' ' && ((kWhiteSpaceBits >> c) & 1) != 0; }

// The first byte at or after `p` that is not white space, one byte at a
// time: for any zero-terminated text, and the reference of the vector skip.
inline const char* skipWhiteSpacePlain(const char* p) {
    while (isWhiteSpace(static_cast<unsigned char>(*p))) p++;
    return p;
}

// The bytes that must be readable after a text's terminating zero for
// skipWhiteSpaceBeforeSlack: its vector path reads 16 bytes at a time, from
// a byte no later than that zero.
constexpr size_t kWhiteSpaceScanSlack = 16;

// skipWhiteSpacePlain for a text followed by kWhiteSpaceScanSlack readable
// bytes after its terminating zero (the parser's copy of the document).
// Runs of a byte or two (a line break between tags) are passed byte by
// byte; longer ones (indentation) 16 bytes at a time.
inline const char* skipWhiteSpaceBeforeSlack(const char* p) {
#if XMLPARSER_SSE2
    constexpr int kBytesOneByOne = 2;
    for (int i = 0; i < kBytesOneByOne; i++, p++)
        if (!isWhiteSpace(static_cast<unsigned char>(*p))) return p;
    for (;;) {
        const ByteVector v = vectorLoad(p);
        const ByteVector space = vectorOr(
            vectorOr(vectorEqual(v, vectorSplat(' ')), vectorEqual(v, vectorSplat('\n'))),
            vectorOr(vectorEqual(v, vectorSplat('\r')), vectorEqual(v, vectorSplat('\t'))));
        const uint32_t other = ~static_cast<uint32_t>(vectorMask(space)) & 0xFFFFu;
        if (other) return p + countTrailingZeros(other);
        p += 16;  // all white space, so the terminating zero is still ahead
    }
#else
    return skipWhiteSpacePlain(p);
#endif
}

// Whether a name read in a tag ends before the byte `c`: white space or one
// of "<", "/", "=", ">".  An end tag's name matches a stored name only when
// the stored name's bytes are followed by such a byte.
inline bool endsTagName(char c) {
    switch (c) {
        case ' ':
        case '\n':
        case '\r':
        case '\t':
        case '<':
        case '/':
        case '=':
        case '>': return true;
        default: return false;
    }
}

// Each byte with ASCII letters mapped to lower case; every other byte maps
// to itself.  Names and named entities compare through it.
struct AsciiLowerTable {
    unsigned char map[256];
};
constexpr AsciiLowerTable makeAsciiLowerTable() {
    AsciiLowerTable t{};
    for (int i = 0; i < 256; i++) t.map[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; c++) t.map[c] = static_cast<unsigned char>(c - 'A' + 'a');
    return t;
}
inline constexpr AsciiLowerTable asciiLower = makeAsciiLowerTable();

// Whether the first n bytes at a and b are equal ignoring ASCII letter case.
// Stops at the first difference, so a zero byte in either ends the
// comparison there unless the other has a zero byte too.
inline bool equalIgnoringAsciiCase(const char* a, const char* b, size_t n) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; i++) {
        if (x[i] != y[i] && asciiLower.map[x[i]] != asciiLower.map[y[i]]) return false;
        if (x[i] == 0) return true;
    }
    return true;
}

// Whether the zero-terminated strings a and b are equal ignoring ASCII letter
// case.  The one comparison of names in the library (lookups, the first tag,
// end tags, declared encodings) and of attribute values in lookups: only the
// letters A to Z fold, whatever locale the program set, so every comparison
// gives the same answer in every locale.
inline bool sameIgnoringAsciiCase(const char* a, const char* b) {
    return equalIgnoringAsciiCase(a, b, SIZE_MAX);
}

// The bytes of a word (eight bytes read with memcpy) that are zero, each
// marked by its 0x80 bit, exactly: no carry runs from one byte into the next.
inline uint64_t zeroBytes(uint64_t x) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x) & 0x8080808080808080ULL;
}

// A word (eight bytes) each of whose bytes is `c`: what a word is compared
// with, through zeroBytes(word ^ everyByte(c)), to find the bytes `c` in it.
constexpr uint64_t everyByte(unsigned char c) { return 0x0101010101010101ULL * c; }

// The position in memory (0 to 7) of the first byte marked by its 0x80 bit
// in a word read with memcpy; at least one byte is marked.
inline int firstFlaggedByte(uint64_t marks) {
#if XMLPARSER_LITTLE_ENDIAN
    return countTrailingZeros64(marks) >> 3;
#elif XMLPARSER_BIG_ENDIAN
    return countLeadingZeros64(marks) >> 3;
#else
    // The byte order is not known: the bytes are looked at in memory order.
    unsigned char bytes[sizeof marks];
    std::memcpy(bytes, &marks, sizeof marks);
    int i = 0;
    while (!(bytes[i] & 0x80)) i++;
    return i;
#endif
}

// The position in memory (0 to 7) of the last byte marked by its 0x80 bit
// in a word read with memcpy; at least one byte is marked.
inline int lastFlaggedByte(uint64_t marks) {
#if XMLPARSER_LITTLE_ENDIAN
    return (63 - countLeadingZeros64(marks)) >> 3;
#elif XMLPARSER_BIG_ENDIAN
    return 7 - (countTrailingZeros64(marks) >> 3);
#else
    unsigned char bytes[sizeof marks];
    std::memcpy(bytes, &marks, sizeof marks);
    int i = 7;
    while (!(bytes[i] & 0x80)) i--;
    return i;
#endif
}

// The number of bytes marked by their 0x80 bit in a word: each mark moved to
// the byte's low bit, and the eight bytes summed into the top one.
inline int countFlaggedBytes(uint64_t marks) {
    return static_cast<int>(((marks >> 7) * 0x0101010101010101ULL) >> 56);
}

// Writes `value` (0 to 0x10FFFF, not a surrogate) as UTF-8; returns the
// number of bytes (1 to 4).  Numeric references in UTF-8 mode and wide text
// read in pieces are written with it.
inline int writeUtf8(unsigned value, char* out) {
    if (value < 0x80) {
        out[0] = static_cast<char>(value);
        return 1;
    }
    if (value < 0x800) {
        out[0] = static_cast<char>(0xC0 | (value >> 6));
        out[1] = static_cast<char>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (value >> 12));
        out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (value >> 18));
    out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (value & 0x3F));
    return 4;
}

// Copies n bytes: pieces of up to 16 bytes (names, short values) with two
// overlapping word copies in line instead of a call, reading and writing
// only the n bytes themselves.
inline void copyBytes(char* out, const char* s, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
    } else if (n >= 2 && n < 4) {
        uint16_t a, b;
        std::memcpy(&a, s, 2);
        std::memcpy(&b, s + n - 2, 2);
        std::memcpy(out, &a, 2);
        std::memcpy(out + n - 2, &b, 2);
    } else if (n < 2) {
        if (n) out[0] = s[0];
    } else {
        std::memcpy(out, s, n);
    }
}

// Whether the n bytes at a and at b are the same, reading only those bytes:
// up to 16 with two overlapping word loads from each, like copyBytes.
inline bool sameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4 && n < 8) {
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n < 4) {
        for (size_t i = 0; i < n; i++)
            if (a[i] != b[i]) return false;
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

// Steps from the first byte of a character to the first byte of the next one
// with the character-length table `table`.  Stays on a zero byte, and stops
// on a zero byte met among the bytes a multibyte lead byte claims, so no
// scanner ever passes the end of the text.
inline const char* stepCharacter(const unsigned char* table, const char* p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80) return p + (c != 0);
    const int n = table[c];
    for (int i = 1; i < n; i++)
        if (p[i] == 0) return p + i;
    return p + n;
}

// Whether no character that starts among the three bytes before `q` (all of
// them readable) reaches q by the character-length table `table`: then q
// starts a character whatever came before, as no character is longer than
// four bytes.
inline bool noLeadByteReaches(const unsigned char* table, const char* q) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(q);
    return (table[b[-1]] > 1) + (table[b[-2]] > 2) + (table[b[-3]] > 3) == 0;
}

// noLeadByteReaches for the UTF-8 table, by the lead bytes' values alone: a
// byte from 0xC2 claims one byte after it, from 0xE0 two, from 0xF0 three.
// The bytes from 0xF5, single bytes in the table, count as claiming too:
// false is then only a cue to walk the characters.
inline bool noUtf8LeadByteReaches(const char* q) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(q);
    return b[-1] < 0xC2 && b[-2] < 0xE0 && b[-3] < 0xF0;
}

// Walks the characters from `p` (a character's first byte) towards `q`, where
// the bytes from p up to q hold no zero byte and the byte at q is readable.
// Returns q when a character starts there, or the first character start
// beyond q when q is a trail byte of a multibyte character.  Runs of bytes
// below 0x80 (single-byte characters in every table) are passed eight at a
// time, reading only bytes before q; a character that ends at or before q
// needs no test for a zero byte.
inline const char* walkToCharacter(const unsigned char* table, const char* p, const char* q) {
    // A character that covers q starts at most 3 bytes before it (no
    // character is longer than 4 bytes) and not before p (a character starts
    // at p).  When none of those bytes claims as many bytes as reach q, q
    // starts a character whatever came before, and no walk is needed: in
    // well-formed text this settles nearly every search at once.
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(q);
        if (q - p >= 3) {
            // Straight-line for the common case: no loop to mispredict.
            if (noLeadByteReaches(table, q)) return q;
        } else {
            ptrdiff_t k = 1;
            while (k <= q - p && table[b[-k]] <= k) k++;
            if (k > q - p) return q;
        }
    }
    for (;;) {
        for (;;) {
            if (q - p >= 8) {
                uint64_t w;
                std::memcpy(&w, p, 8);
                const uint64_t high = w & 0x8080808080808080ULL;
                if (!high) {
                    p += 8;
                    continue;
                }
                p += firstFlaggedByte(high);
                break;
            }
            while (p < q && static_cast<unsigned char>(*p) < 0x80) p++;
            if (p >= q) return p;
            break;
        }
        const int n = table[static_cast<unsigned char>(*p)];
        if (q - p >= n) {
            p += n;
        } else {
            p = stepCharacter(table, p);
            if (p > q) return p;
        }
    }
}

}  // namespace xml_internal

#endif  // XMLPARSER_BASE_CHARACTERS_H
