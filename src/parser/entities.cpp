// entities.cpp - the entity decoder to new strings: turns character
// references ("&lt;", "&#65;", "&#x41;") of a source into a heap string of
// their characters (fromXMLString).  The parser's decoders, which decode
// where the references stand, are in in_place_decoder.*.
#include "base/platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/characters.h"
#include "base/checks.h"
#include "parser/parser.h"
#include "parser/references.h"
#include "xmlParser.h"

namespace xml_internal {

namespace {


// The next "&" that starts a character at or after `p` (a character's first
// byte) and before `stop`, or null.  The bytes from p up to stop hold no zero
// byte.  memchr finds each candidate; walking the characters up to it tells
// whether it is a trail byte of a multibyte character (then the search goes
// on after that character).
inline const char* nextReference(const unsigned char* table, const char* p, const char* stop) {
    while (p < stop) {
        const char* amp =
            static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(stop - p)));
        if (!amp) return nullptr;
        p = walkToCharacter(table, p, amp);
        if (p == amp) return amp;
    }
    return nullptr;
}

// The bytes of a source to decode: from `source` up to `stop` (the first
// zero byte, or `end` when there is none before it).  A reference may read
// up to `end`, or up to and including the zero byte at stop.
struct Source {
    const char* source;
    const char* stop;
    const char* end;
    const char* readableEnd() const { return stop < end ? stop + 1 : end; }
};

// Checks every reference of the source and gives the length of its decoding
// (without terminator), or false with the error code of the first wrong
// reference.
bool measure(const Source& in, const unsigned char* table, bool utf8, size_t* length,
             XMLError* error) {
    size_t saved = 0;
    for (const char* p = in.source;;) {
        const char* amp = nextReference(table, p, in.stop);
        if (!amp) break;
        char bytes[4];
        int count;
        bool zero;
        const int k = decodeReference(amp, static_cast<int>(in.end - amp),
                                      static_cast<int>(in.readableEnd() - amp), utf8, bytes, &count,
                                      &zero, error);
        if (!k) return false;
        saved += static_cast<size_t>(k - count);  // a reference is never shorter
        p = amp + k;
    }
    *length = static_cast<size_t>(in.stop - in.source) - saved;
    return true;
}

// Copies the 16 bytes at `s` to `o` and marks each "&" among them: bit i of
// the result is set when byte i is one.
inline uint32_t copy16MarkingAmpersands(const char* s, char* o) {
#if XMLPARSER_SSE2
    const ByteVector x = vectorLoad(s);
    vectorStore(o, x);
    return static_cast<uint32_t>(vectorMask(vectorEqual(x, vectorSplat('&'))));
#else
    uint32_t marks = 0;
    for (int j = 0; j < 16; j++) {
        o[j] = s[j];
        marks |= static_cast<uint32_t>(s[j] == '&') << j;
    }
    return marks;
#endif
}

// The same for 32 bytes.
inline uint32_t copy32MarkingAmpersands(const char* s, char* o) {
    return copy16MarkingAmpersands(s, o) | copy16MarkingAmpersands(s + 16, o + 16) << 16;
}

// The "&" among the 32 bytes at `s`, marked as copy32MarkingAmpersands does.
inline uint32_t ampersandsIn32(const char* s) {
#if XMLPARSER_SSE2
    const ByteVector ampersands = vectorSplat('&');
    const ByteVector a = vectorLoad(s);
    const ByteVector b = vectorLoad(s + 16);
    return static_cast<uint32_t>(vectorMask(vectorEqual(a, ampersands))) |
           static_cast<uint32_t>(vectorMask(vectorEqual(b, ampersands))) << 16;
#else
    uint32_t marks = 0;
    for (int j = 0; j < 32; j++) marks |= static_cast<uint32_t>(s[j] == '&') << j;
    return marks;
#endif
}

// Copies 32 bytes.
inline void copy32(const char* s, char* o) { std::memcpy(o, s, 32); }

// Copies the bytes from `s` up to the first "&" or to `stop` to `*w`, and
// returns where the copy stopped (the "&", or stop); `*w` moves as far.  The
// first 32 bytes, or 16, are copied whole when the source and the output
// room `wEnd` have them (the bytes stored past the "&" are written over
// afterwards); what is left goes to memchr and memcpy, or when it is short
// eight bytes at once and then byte by byte.  Only bytes before `stop` are
// read.
inline const char* copyToAmpersand(const char* s, const char* stop, char** w, const char* wEnd) {
    char* o = *w;
    const ptrdiff_t reach = stop - s < wEnd - o ? stop - s : wEnd - o;
    if (reach >= 16) {
        const ptrdiff_t block = reach >= 32 ? 32 : 16;
        const uint32_t marks = block == 32 ? copy32MarkingAmpersands(s, o)
                                           : copy16MarkingAmpersands(s, o);
        if (marks) {
            const int k = countTrailingZeros(marks);
            *w = o + k;
            return s + k;
        }
        s += block;
        o += block;
    }
    if (stop - s < 16) {
        if (stop - s >= 8 && wEnd - o >= 8) {
            uint64_t x;
            std::memcpy(&x, s, 8);
            std::memcpy(o, &x, 8);
            const uint64_t found = zeroBytes(x ^ 0x2626262626262626ULL);  // "&" is 0x26
            if (found) {
                const int k = firstFlaggedByte(found);
                *w = o + k;
                return s + k;
            }
            s += 8;
            o += 8;
        }
        while (s < stop && *s != '&') *o++ = *s++;
        *w = o;
        return s;
    }
    const char* amp = static_cast<const char*>(std::memchr(s, '&', static_cast<size_t>(stop - s)));
    const char* const e = amp ? amp : stop;
    std::memcpy(o, s, static_cast<size_t>(e - s));
    *w = o + (e - s);
    return e;
}

// Whether no character that starts among the three bytes before `q` reaches
// q: in UTF-8 mode by the lead bytes' values, else by the table.
template <bool kUtf8>
inline bool noLeadByteReachesIn(const unsigned char* table, const char* q) {
    return kUtf8 ? noUtf8LeadByteReaches(q) : noLeadByteReaches(table, q);
}

// Where a decoding stands: the next source byte `s`, the first byte of a
// character at or before it `run`, and the next output byte `w`.
struct Cursor {
    const char* s;
    const char* run;
    char* w;
};

// The fast lane for escaped text (a reference every few words).  The source
// is searched for "&" 32 bytes at a time, block after block, while a block
// starts before `laneEnd` (64 bytes before the source's stop, with room for
// the output to keep up); the blocks do not wait for the references found
// in them, so the search runs ahead of the decoding instead of starting
// again after each reference.  At each "&" the 8 bytes from it may be read,
// as may the 3 before it when it is not at the source's start (they settle
// that it starts a character, see noLeadByteReaches); a named entity spelt
// in lower case is then taken at once, the run before it copied 32 bytes at
// a time.  No row's text holds a second "&", so the next "&" of a block
// comes after the reference.  Returns at anything else, `c` at the start of
// the run not yet copied.  `laneStart` is 3 bytes after the source's start.
//
// Kept out of line, so that its loop has the registers to itself.
template <bool kUtf8>
XMLPARSER_NOINLINE void decodeLane(Cursor& c, const char* laneStart, const char* laneEnd,
                                   const unsigned char* table, const EntityWords& words) {
    const char* s = c.s;
    const char* run = c.run;
    char* w = c.w;
    for (const char* chunk = s; chunk < laneEnd; chunk += 32) {
        for (uint32_t marks = ampersandsIn32(chunk); marks; marks &= marks - 1) {
            const char* const amp = chunk + countTrailingZeros(marks);
            const int r = amp >= laneStart && noLeadByteReachesIn<kUtf8>(table, amp)
                              ? exactEntity(words, amp)
                              : kNoRow;
            if (r == kNoRow) {
                c = Cursor{s, run, w};
                return;
            }
            for (ptrdiff_t i = 0; i < amp - s; i += 32) copy32(s + i, w + i);
            w += amp - s;
            *w++ = words.character[r];
            s = run = amp + words.length[r];
        }
    }
    c = Cursor{s, run, w};
}

// Sources shorter than this are decoded by decodeShortInto.
constexpr ptrdiff_t kShortSource = 64;

// Decodes a short source (below the fast lane's reach) into `out`, which
// has room for more bytes than the source holds.  Eight bytes at a time are
// copied while none is an "&" or 0x80 and above; at a multibyte lead byte
// its character is copied whole (up to `stop`), so an "&" it claims is no
// reference, as walking the characters tells; at an "&" the reference is
// decoded.  Results as decodeReferencesInto's.
bool decodeShortInto(const Source& in, const unsigned char* table, bool utf8, char* out,
                     size_t* length, XMLError* error) {
    const EntityWords& words = entityWords();
    const char* s = in.source;
    const char* const stop = in.stop;
    const char* const readableEnd = in.readableEnd();
    char* w = out;
    bool zero = false;
    while (s < stop) {
        // The output never runs ahead of the source, so while eight source
        // bytes remain the output has room for eight more.
        if (stop - s >= 8) {
            uint64_t x;
            std::memcpy(&x, s, 8);
            std::memcpy(w, &x, 8);
            const uint64_t stops = zeroBytes(x ^ 0x2626262626262626ULL) |
                                   (x & 0x8080808080808080ULL);  // "&" is 0x26
            if (!stops) {
                s += 8;
                w += 8;
                continue;
            }
            const int k = firstFlaggedByte(stops);
            s += k;
            w += k;
        }
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c != '&') {
            if (c < 0x80) {
                *w++ = static_cast<char>(c);
                s++;
                continue;
            }
            const ptrdiff_t n = table[c] > 1 ? table[c] : 1;
            const char* const e = stop - s < n ? stop : s + n;
            while (s < e) *w++ = *s++;
            continue;
        }
        const int r = exactEntityWithin(words, s, readableEnd - s);
        if (r != kNoRow) {
            *w++ = words.character[r];
            s += words.length[r];
            continue;
        }
        int count;
        const int k = decodeReference(s, static_cast<int>(in.end - s),
                                      static_cast<int>(readableEnd - s), utf8, w, &count, &zero,
                                      error);
        if (!k) return false;
        w += count;
        s += k;
    }
    *w = 0;
    *length = zero ? std::strlen(out) : static_cast<size_t>(w - out);
    return true;
}

// Decodes the source into `out`, which has room for its decoding and its
// terminator up to `wEnd` (at most the source's length and one more byte).
// Runs between references are copied whole: a character that `end` cuts
// short keeps the bytes before `stop`.  Gives the number of bytes of the
// string, which a reference to character 0 ends early; or false with the
// error code of the first wrong reference.  `kUtf8` is whether the table
// is UTF-8's.  The fast lane takes what it can; everything else (a run of
// 32 bytes or more, a reference that is numeric, in capitals or wrong, an
// "&" that may be a trail byte, the end of the source) goes the general
// way, one run and one reference at a time.
template <bool kUtf8>
bool decodeReferencesInto(const Source& in, const unsigned char* table, char* out, const char* wEnd,
                          size_t* length, XMLError* error) {
    const char* const source = in.source;
    const char* const stop = in.stop;
    const char* const readableEnd = in.readableEnd();  // never beyond `end`
    const EntityWords& words = entityWords();
    // The output never gets ahead of the source (a reference is never
    // shorter than what it stands for), so with this much room it keeps up
    // with the source to its end.
    const bool roomy = wEnd - out > stop - source;
    if (roomy && stop - source < kShortSource)
        return decodeShortInto(in, table, kUtf8, out, length, error);
    const bool lane = roomy && words.usable && stop - source >= 64;
    const char* const laneEnd = lane ? stop - 64 : source;
    bool zero = false;  // a reference wrote a zero byte
    Cursor c{source, source, out};
    for (;;) {
        if (c.s < laneEnd) decodeLane<kUtf8>(c, source + 3, laneEnd, table, words);
        const char* s = copyToAmpersand(c.s, stop, &c.w, wEnd);
        if (s == stop) break;
        const char* const next = walkToCharacter(table, c.run, s);
        if (next != s) {
            // A trail byte of a multibyte character: copy the rest of that
            // character and search on after it.
            const char* const e = next < stop ? next : stop;
            std::memcpy(c.w, s, static_cast<size_t>(e - s));
            c.w += e - s;
            c.s = c.run = e;
            if (e == stop) break;
            continue;
        }
        const int r = exactEntityWithin(words, s, readableEnd - s);
        if (r != kNoRow) {
            *c.w++ = words.character[r];
            c.s = c.run = s + words.length[r];
            continue;
        }
        int count;
        const int k = decodeReference(s, static_cast<int>(in.end - s),
                                      static_cast<int>(readableEnd - s), kUtf8, c.w, &count, &zero,
                                      error);
        if (!k) return false;
        c.w += count;
        c.s = c.run = s + k;
    }
    *c.w = 0;
    *length = zero ? std::strlen(out) : static_cast<size_t>(c.w - out);
    return true;
}

// A new empty string (the decoding of an empty source).
char* emptyString(XML* state, size_t* decodedLength) {
    char* empty = static_cast<char*>(std::malloc(1));
    if (!empty) {
        if (state) state->error = errorNoXMLData;
        return nullptr;
    }
    *empty = 0;
    if (decodedLength) *decodedLength = 0;
    return empty;
}

// The decoding of `in` as a new heap string: a first pass checks every
// reference and measures the output, so that a wrong reference is reported
// before anything is allocated and the string is allocated once, at its
// exact size.  When memory runs out the state's error becomes errorNoXMLData.
char* decode(const Source& in, XML* state, size_t* decodedLength) {
    const unsigned char* const table = XML_ByteTable;
    const bool utf8 = table == XML_utf8ByteTable;
    XMLError error = errorNone;
    size_t count;
    if (!measure(in, table, utf8, &count, &error)) {
        if (state) state->error = error;
        return nullptr;
    }
    const size_t room = count + 1;
    char* out = static_cast<char*>(std::malloc(room));
    if (!out) {
        if (state) state->error = errorNoXMLData;
        return nullptr;
    }
    size_t length;
    const bool decoded =
        utf8 ? decodeReferencesInto<true>(in, table, out, out + room, &length, &error)
             : decodeReferencesInto<false>(in, table, out, out + room, &length, &error);
    XMLPARSER_ASSERT(decoded);  // the first pass found every reference good
    static_cast<void>(decoded);
    if (decodedLength) *decodedLength = length;
    return out;
}

}  // namespace

EntityWords buildEntityWords() {
    EntityWords w;
    w.word[kNoRow] = 0;
    w.mask[kNoRow] = 0;
    w.next[kNoRow] = kNoRow;
    w.character[kNoRow] = 0;
    w.length[kNoRow] = 0;
    signed char* last[256];
    for (int b = 0; b < 256; b++) {
        w.first[b] = kNoRow;
        last[b] = &w.first[b];
    }
    for (const EntityRow* row = XMLEntities; row->entity; ++row) {
        if (w.count == kNoRow || row->length < 2 || row->length > 8 ||
            std::memchr(row->entity, ';', static_cast<size_t>(row->length)) !=
                row->entity + row->length - 1 ||
            std::memchr(row->entity + 1, '&', static_cast<size_t>(row->length - 1))) {
            w.usable = false;
            break;
        }
        unsigned char text[8] = {0}, mask[8] = {0};
        for (int i = 0; i < row->length; i++) {
            text[i] = asciiLower.map[static_cast<unsigned char>(row->entity[i])];
            mask[i] = 0xFF;
        }
        std::memcpy(&w.word[w.count], text, 8);
        std::memcpy(&w.mask[w.count], mask, 8);
        w.next[w.count] = kNoRow;
        w.character[w.count] = row->character;
        w.length[w.count] = static_cast<signed char>(row->length);
        *last[text[1]] = static_cast<signed char>(w.count);
        last[text[1]] = &w.next[w.count];
        w.count++;
    }
    return w;
}

char* fromXMLString(const char* source, int length, XML* state, size_t* decodedLength) {
    if (!source) return nullptr;
    if (length <= 0 || *source == 0) return emptyString(state, decodedLength);
    const char* const end = source + length;
    const char* const zero =
        static_cast<const char*>(std::memchr(source, 0, static_cast<size_t>(length)));
    return decode(Source{source, zero ? zero : end, end}, state, decodedLength);
}

char* fromXMLTokenText(const char* source, int length, XML* state, size_t* decodedLength) {
    if (length <= 0) return emptyString(state, decodedLength);
    return decode(Source{source, source + length, source + length}, state, decodedLength);
}

}  // namespace xml_internal
