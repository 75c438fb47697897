// in_place_decoder.cpp - decodeInPlace: the references of a value or a
// text whose end is known, decoded where they stand in the parser's copy of
// the text.
#include "base/platform.h"

#include "parser/in_place_decoder.h"

#include <cstring>

#include "base/characters.h"
#include "base/checks.h"
#include "parser/parser.h"
#include "parser/references.h"
#include "xmlParser.h"

namespace xml_internal {

namespace {

// The first "&" at or after `q` and before `stop`, or `stop`, where the 16
// bytes from any byte before `stop` may be read.  The usual run between two
// references is short: its first 16 bytes are searched in line, where
// memchr costs a call; a longer run goes on to memchr, which passes long
// runs faster.
inline const char* nextAmpersand(const char* q, const char* stop) {
    if (q >= stop) return stop;
#if XMLPARSER_SSE2
    constexpr ptrdiff_t kVector = 16;
    const uint32_t marks =
        static_cast<uint32_t>(vectorMask(vectorEqual(vectorLoad(q), vectorSplat('&'))));
    if (marks) {
        const char* const amp = q + countTrailingZeros(marks);
        return amp < stop ? amp : stop;
    }
    if (stop - q <= kVector) return stop;
    q += kVector;
#endif
    const void* const amp = std::memchr(q, '&', static_cast<size_t>(stop - q));
    return amp ? static_cast<const char*>(amp) : stop;
}

}  // namespace

bool decodeInPlace(char* source, int length, XML* state, size_t* decodedLength) {
    XMLPARSER_ASSERT(length >= 0);
    const unsigned char* const table = XML_ByteTable;
    const bool utf8 = table == XML_utf8ByteTable;
    const EntityWords& words = entityWords();
    char* const stop = source + length;
    // Every byte from `s` on stands as in the source (see decodeTextToMarkup).
    char* s = source;
    char* w = source;
    bool zero = false;
    for (;;) {
        // The next "&" that starts a character, or the stop.
        const char* run = s;  // a character's first byte
        const char* amp = s;
        for (;;) {
            amp = nextAmpersand(amp, stop);
            if (amp == stop) break;
            const char* const c = walkToCharacter(table, run, amp);
            if (c == amp) break;
            run = amp = c;  // a trail byte: search on after its character
            if (amp >= stop) {
                amp = stop;
                break;
            }
        }
        const size_t n = static_cast<size_t>(amp - s);
        if (w != s) moveDown(w, s, n);
        w += n;
        s += n;
        if (s == stop) break;
        XMLError error = errorNone;
        s = takeReference(words, s, stop - s, utf8, &w, &zero, &error);
        if (!s) {
            if (state) state->error = error;
            return false;
        }
    }
    // A reference to character 0 ends the string early.
    const size_t written = static_cast<size_t>(w - source);
    if (zero) {
        const void* z = std::memchr(source, 0, written);
        *decodedLength = static_cast<size_t>(static_cast<const char*>(z) - source);
    } else {
        *decodedLength = written;
    }
    return true;
}

}  // namespace xml_internal
