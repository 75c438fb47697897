// in_place_decoder.h - the decoders of the element parser, which decode
// references in the parser's copy of the text where they stand: a text on
// the way to the markup that ends it (decodeTextToMarkup, in line in the
// parse loop), or a value or a text once its end is known (decodeInPlace).
// The copy is followed by 16 readable and writable bytes after its
// terminating zero: runs between references are searched and moved 16
// bytes at a time.
#ifndef XMLPARSER_PARSER_IN_PLACE_DECODER_H
#define XMLPARSER_PARSER_IN_PLACE_DECODER_H

#include "base/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/characters.h"
#include "base/checks.h"
#include "parser/parser.h"
#include "parser/references.h"
#include "xmlParser.h"

namespace xml_internal {

// Decodes the `length` bytes at `source` in place: the decoding is written
// from `source` on, reading every byte before the output reaches it.  The
// bytes are followed by 16 readable and writable bytes (they lie in the
// parser's copy of the text, before its slack).  No terminator is written.
// True with the decoded length (up to the first zero byte a reference
// wrote), or false with the code of the first wrong reference in
// state->error.
bool decodeInPlace(char* source, int length, XML* state, size_t* decodedLength);

// A text that the content scan decoded as it read it (decodeTextToMarkup):
// its references are decoded where they stood, the bytes after each moved
// down to follow its decoding.
struct DecodedText {
    char* markup;  // the "<" or the terminating zero that ends the text
    char* end;     // where the decoding ends
    // Where the bytes after the last reference begin in the decoding: from
    // there to `end` they are the source's bytes as they stood, from the
    // first byte of a character on.
    char* tail;
    bool zero;       // a reference wrote a zero byte, which ends the string
    XMLError error;  // errorNone, or the code of the first wrong reference
};

// The first "<", "&" or zero byte at or after `q`, in a text followed by 16
// readable bytes after its terminating zero: 16 bytes at a time.
inline const char* nextMarkupOrReference(const char* q) {
#if XMLPARSER_SSE2
    for (;; q += 16) {
        const ByteVector v = vectorLoad(q);
        const uint32_t marks = static_cast<uint32_t>(vectorMask(
            vectorOr(vectorOr(vectorEqual(v, vectorSplat('<')), vectorEqual(v, vectorSplat('&'))),
                     vectorEqual(v, vectorZero()))));
        if (marks) return q + countTrailingZeros(marks);
    }
#else
    while (*q != '<' && *q != '&' && *q != 0) q++;
    return q;
#endif
}

// Moves the `n` bytes at `from` down to `to` (at or before `from`), where
// the 16 bytes from `from + n` on may be read and written: a run of up to
// 16 bytes as one vector, the bytes that vector stores beyond `to + n` put
// back as they stood from `from + n` on.
inline void moveDown(char* to, char* from, size_t n) {
#if XMLPARSER_SSE2
    constexpr size_t kVector = 16;
    if (n <= kVector) {
        const ByteVector run = vectorLoad(from);
        const ByteVector after = vectorLoad(from + n);
        vectorStore(to, run);
        vectorStore(from + n, after);
        return;
    }
#endif
    std::memmove(to, from, n);
}

// Decodes the reference at `s`, an "&" that starts a character, with
// `remain` bytes left in the source (all readable), to `*w`, which moves
// past its decoding.  Returns the byte after the reference, or null with the
// error code.
XMLPARSER_ALWAYS_INLINE char* takeReference(const EntityWords& words, char* s, ptrdiff_t remain,
                                            bool utf8, char** w, bool* zero, XMLError* error) {
    const int r = exactEntityWithin(words, s, remain);
    if (r != kNoRow) {
        *(*w)++ = words.character[r];
        return s + words.length[r];
    }
    char bytes[4];
    int count;
    const int k = decodeReference(s, static_cast<int>(remain), static_cast<int>(remain), utf8,
                                  bytes, &count, zero, error);
    if (!k) return nullptr;
    std::memcpy(*w, bytes, static_cast<size_t>(count));
    *w += count;
    return s + k;
}

// Decodes in place the text whose first reference is the "&" at `amp` (a
// character's first byte), up to the "<" or the zero byte that ends it,
// which it finds on the way.  The text is followed by 16 readable and
// writable bytes after its terminating zero `textEnd` (the parser's copy):
// runs between references are searched and moved 16 bytes at a time.  A
// wrong reference leaves the text from there on as it stood and is
// reported in `error`.
XMLPARSER_ALWAYS_INLINE void decodeTextToMarkup(const unsigned char* table, char* amp,
                                                const char* textEnd, DecodedText* out) {
    XMLPARSER_ASSERT(*amp == '&' && amp < textEnd);
    const bool utf8 = table == XML_utf8ByteTable;
    const EntityWords& words = entityWords();
    // Every byte from `s` on stands as in the source: the output `w` never
    // gets ahead of it (a reference is never shorter than what it stands
    // for), and moveDown puts back what its vector stores beyond the run.
    char* s = amp;
    char* w = amp;
    bool zero = false;
    for (;;) {
        // `s` is an "&" that starts a character.  No reference reaches the
        // markup (none holds "<" or a zero byte), so the text's end need not
        // be known: the bytes up to its terminating zero remain.
        XMLError error = errorNone;
        char* const after = takeReference(words, s, textEnd - s, utf8, &w, &zero, &error);
        if (!after) {
            out->markup = const_cast<char*>(findMarkup(table, s + 1));
            out->end = out->tail = w;
            out->zero = zero;
            out->error = error;
            return;
        }
        s = after;
        char* const tail = w;
        // The next "<", "&" or zero byte that starts a character.
        const char* run = s;  // a character's first byte
        const char* q = s;
        const char* mark;
        for (;;) {
            mark = nextMarkupOrReference(q);
            const char* const c = walkToCharacter(table, run, mark);
            if (c == mark) break;
            run = q = c;  // a trail byte: search on after its character
        }
        const size_t n = static_cast<size_t>(mark - s);
        moveDown(w, s, n);
        w += n;
        s += n;
        if (*s != '&') {
            out->markup = s;
            out->end = w;
            out->tail = tail;
            out->zero = zero;
            out->error = errorNone;
            return;
        }
    }
}

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_IN_PLACE_DECODER_H
