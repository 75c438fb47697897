// references.h - reading one character reference ("&lt;", "&#65;",
// "&#x41;") where it stands: the named entities as words, the reference's
// decoding, and the step a decoder takes at each "&".  Shared by the decoder
// to new strings (entities.cpp) and the decoders in place
// (in_place_decoder.*).
#ifndef XMLPARSER_PARSER_REFERENCES_H
#define XMLPARSER_PARSER_REFERENCES_H

#include "base/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/characters.h"
#include "xmlParser.h"

namespace xml_internal {

// The named entities as 8-byte words, for comparing a whole entity at once
// where eight bytes remain: each row's text in lower case, padded with zero
// bytes, and a mask of the bytes it covers.  Only rows whose byte after "&"
// is that of the text can match, so the rows are chained by that byte (in
// lower case), each chain in table order: `first` gives a chain's first row,
// `next` the row after it; every chain ends with the row kNoRow, which
// stands for no entity and whose empty mask matches any bytes, so that a
// search along a chain needs no test for its end.  Usable when every row fits in
// eight bytes (the table's longest is six), has a byte after its "&" and
// ends with its only ";": then bytes that equal a row's text exactly match
// no row before it in its chain, ignoring case or not, so the decoder may
// take such a row without folding the bytes' case first; and holds no "&"
// after its first byte.
constexpr int kNoRow = 16;
struct EntityWords {
    uint64_t word[kNoRow + 1];
    uint64_t mask[kNoRow + 1];
    signed char first[256];
    signed char next[kNoRow + 1];
    char character[kNoRow + 1];  // each row's character and length, beside its word
    signed char length[kNoRow + 1];
    int count = 0;
    bool usable = true;
};

// The table of the named entities as words (entities.cpp), built once by
// the first decoder that needs it.
EntityWords buildEntityWords();
inline const EntityWords& entityWords() {
    static const EntityWords words = buildEntityWords();
    return words;
}

// Eight bytes with their ASCII capitals turned into small letters (0x20 set
// in each byte from 0x41 to 0x5A), all bytes at once.
inline uint64_t lowerAsciiWord(uint64_t x) {
    const uint64_t low7 = x & 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t atLeastA = low7 + 0x3F3F3F3F3F3F3F3FULL;  // 0x80 set where >= 0x41
    const uint64_t aboveZ = low7 + 0x2525252525252525ULL;    // 0x80 set where >= 0x5B
    const uint64_t capital = atLeastA & ~aboveZ & ~x & 0x8080808080808080ULL;
    return x | (capital >> 2);
}

// The largest value a numeric reference may have: in UTF-8 mode any Unicode
// scalar value, written as its UTF-8 sequence; in every other mode one byte.
constexpr unsigned kLastUnicode = 0x10FFFF;

// Reads the reference that starts with the "&" at `p`, with `remain` bytes
// (at least 1) left in the source, of which the first `readable` may be read
// (the source's length may reach past a zero byte that ends the string
// early; nothing after that zero is read).  Returns the number of bytes it
// takes and writes what it stands for (1 to 4 bytes, never more than it
// takes) at `out`, with their number in `*count`, and sets `*zero` when that
// is a zero byte; or returns 0 and stores the error code.
//
// A numeric reference in UTF-8 mode is written as the UTF-8 sequence of its
// value, so that "&#233;" and "&#8364;" give the characters they name: one
// byte of a value above 127 would be a lone lead or trail byte, which breaks
// the text it stands in (written out, a lead byte takes the markup after it),
// and values above 255 could not be read at all.  Surrogates (0xD800 to
// 0xDFFF) and values above 0x10FFFF are no characters and are refused with
// errorCharacterCodeAbove255, as any value the text cannot hold.  In the
// other modes the value is one byte, 0 to 255.  Value 0 ("&#0;", "&#;") is a
// zero byte in every mode.
XMLPARSER_ALWAYS_INLINE int decodeReference(const char* p, int remain, int readable, bool utf8,
                                            char* out, int* count, bool* zero, XMLError* error) {
    if (remain > 2 && p[1] == '#') {
        int i = 2;
        unsigned base = 10;
        if (p[2] == 'x' || p[2] == 'X') {
            base = 16;
            i = 3;
        }
        unsigned value = 0;
        for (;; i++) {
            if (i >= remain) {
                *error = errorUnknownCharacterEntity;  // no ";" within the source
                return 0;
            }
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (b == ';') break;
            unsigned digit;
            if (b >= '0' && b <= '9')
                digit = b - '0';
            else if (base == 16 && b >= 'a' && b <= 'f')
                digit = b - 'a' + 10;
            else if (base == 16 && b >= 'A' && b <= 'F')
                digit = b - 'A' + 10;
            else {
                *error = errorUnknownCharacterEntity;  // the zero byte included
                return 0;
            }
            value = value * base + digit;
            if (value > kLastUnicode) value = kLastUnicode + 1;  // saturate: any number of digits
        }
        if (value == 0) *zero = true;
        if (utf8) {
            if (value > kLastUnicode || (value >= 0xD800 && value <= 0xDFFF)) {
                *error = errorCharacterCodeAbove255;
                return 0;
            }
            *count = writeUtf8(value, out);
        } else {
            if (value > 255) {
                *error = errorCharacterCodeAbove255;
                return 0;
            }
            out[0] = static_cast<char>(value);
            *count = 1;
        }
        return i + 1;
    }
    *count = 1;
    // With eight bytes left and readable, every row fits, and each is
    // compared as one masked word (rows in table order, as below).
    if (remain >= 8 && readable >= 8) {
        const EntityWords& words = entityWords();
        if (words.usable) {
            uint64_t x;
            std::memcpy(&x, p, 8);
            x = lowerAsciiWord(x);
            for (int r = words.first[asciiLower.map[static_cast<unsigned char>(p[1])]]; r != kNoRow;
                 r = words.next[r]) {
                if ((x & words.mask[r]) == words.word[r]) {
                    out[0] = XMLEntities[r].character;
                    return XMLEntities[r].length;
                }
            }
            *error = errorUnknownCharacterEntity;
            return 0;
        }
    }
    // Bytes equal without regard to ASCII case are also equal once 0x20 is
    // OR-ed into both, so rows whose byte after "&" differs that way cannot
    // match and are passed over without comparing strings.  That byte is read
    // only when the row fits in what remains.
    for (const EntityRow* row = XMLEntities; row->entity; ++row) {
        if (row->length > remain) continue;
        if (row->length > 1 && ((static_cast<unsigned char>(row->entity[1]) | 0x20) !=
                                (static_cast<unsigned char>(p[1]) | 0x20)))
            continue;
        if (equalIgnoringAsciiCase(p, row->entity, static_cast<size_t>(row->length))) {
            out[0] = row->character;
            return row->length;
        }
    }
    *error = errorUnknownCharacterEntity;
    return 0;
}

// The named entity that the eight bytes at `p` (an "&") spell exactly, in
// the table's lower case: its row, or kNoRow (then decodeReference settles
// what the bytes are).  No case folding and no length checks: the common
// reference costs one chain step.
inline int exactEntity(const EntityWords& words, const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    int r = words.first[static_cast<unsigned char>(p[1])];
    while ((x & words.mask[r]) != words.word[r]) r = words.next[r];
    return r;
}

// exactEntity where only `readable` bytes from `p` may be read: the rows no
// longer than that.  kNoRow when the words cannot be used.
inline int exactEntityWithin(const EntityWords& words, const char* p, ptrdiff_t readable) {
    if (!words.usable || readable < 2) return kNoRow;
    if (readable >= 8) return exactEntity(words, p);
    unsigned char bytes[8] = {0};
    for (ptrdiff_t i = 0; i < readable; i++) bytes[i] = static_cast<unsigned char>(p[i]);
    uint64_t x;
    std::memcpy(&x, bytes, 8);
    int r = words.first[bytes[1]];
    while (words.length[r] > readable || (x & words.mask[r]) != words.word[r]) r = words.next[r];
    return r;
}

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_REFERENCES_H
