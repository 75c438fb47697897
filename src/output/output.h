// output.h - the escaping classes and the one escaping walk that every
// length and write pass shares.
#ifndef XMLPARSER_OUTPUT_OUTPUT_H
#define XMLPARSER_OUTPUT_OUTPUT_H

#include <cstdint>
#include <cstring>

#include "base/characters.h"

#include "base/platform.h"

namespace xml_internal {

// Escaping classes: for each byte, 0 for the terminating zero, 1 for a plain
// single-byte character, 2 to 4 for the lead byte of a character of that many
// bytes, and escapeEntityBase + row for a character that XMLEntities replaces.
// The table returned matches the active XML_ByteTable.
constexpr unsigned char escapeEntityBase = 8;
const unsigned char* activeEscapeClasses();

// The characters that XMLEntities replaces, as a zero-terminated set.
const char* escapedCharacters();

// The first byte at or after `p` and before `end` that XMLEntities replaces
// (it may still be a trail byte of a multibyte character), or `end`.  Only
// the bytes before `end` are read: sixteen at a time while that many remain.
class EscapeSearch {
public:
    EscapeSearch() {
#if XMLPARSER_SSE2
        // Two characters that differ in one bit are found by one comparison
        // of the bytes with that bit set (& and ' share one, < and > another):
        // the set of five needs three instead of five.  A set that does not
        // fit in kGroups such comparisons is searched byte by byte.
        const char* set = escapedCharacters();
        unsigned char wantedByte[kGroups] = {}, widenByte[kGroups] = {};
        bool used[8] = {};
        const int count = static_cast<int>(std::strlen(set));
        int groups = 0;
        grouped = true;
        for (int i = 0; i < count && grouped; i++) {
            if (used[i]) continue;
            unsigned char bit = 0;
            for (int j = i + 1; j < count && !bit; j++) {
                const unsigned diff = static_cast<unsigned char>(set[i] ^ set[j]);
                if (!used[j] && (diff & (diff - 1)) == 0) {
                    bit = static_cast<unsigned char>(diff);
                    used[j] = true;
                }
            }
            if (groups == kGroups) {
                grouped = false;
                break;
            }
            widenByte[groups] = bit;
            wantedByte[groups] = static_cast<unsigned char>(set[i] | bit);
            groups++;
        }
        // Slots beyond the groups repeat the first.
        for (int g = 0; g < kGroups; g++) {
            const int from = g < groups ? g : 0;
            widen[g] = vectorSplat(static_cast<char>(widenByte[from]));
            wanted[g] = vectorSplat(static_cast<char>(wantedByte[from]));
        }
#endif
    }

    const char* find(const unsigned char* classes, const char* p, const char* end) const {
        // A character to replace right at the start (texts made of them, or
        // entities side by side) is settled without a search.
        if (p < end && classes[static_cast<unsigned char>(*p)] >= escapeEntityBase) return p;
        return scan(classes, p, end);
    }

    // find without the look at the first byte first: for a string searched
    // once, whose first byte the search reads anyway.
    const char* scan(const unsigned char* classes, const char* p, const char* end) const {
#if XMLPARSER_SSE2
        if (!grouped) return findPlain(classes, p, end);
        const ptrdiff_t n = end - p;
        if (n >= 16) {
            while (end - p >= 16) {
                const int mask = hits(vectorLoad(p));
                if (mask) return p + countTrailingZeros(static_cast<unsigned>(mask));
                p += 16;
            }
            if (p == end) return end;
            // The last sixteen bytes, overlapping those already searched
            // (which hold no hit).
            const char* last = end - 16;
            const int mask = hits(vectorLoad(last));
            return mask ? last + countTrailingZeros(static_cast<unsigned>(mask)) : end;
        }
        // Fewer than sixteen bytes (most names and values): the first and
        // the last eight (or four) bytes, which may overlap, searched as one.
        if (n >= 8) {
            const ByteVector head = vectorLoadLow8(p);
            const ByteVector tail = vectorLoadLow8(end - 8);
            return firstHit(hits(vectorJoinLow8(head, tail)), 8, p, end);
        }
        if (n >= 4) {
            int32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, end - 4, 4);
            const ByteVector both = vectorJoinLow4(vectorFrom32(a), vectorFrom32(b));
            return firstHit(hits(both) & 0xff, 4, p, end);
        }
#endif
        return findPlain(classes, p, end);
    }

    // Whether the n bytes at s, fewer than sixteen, hold nothing to replace;
    // when they do not, and Write is set, they are copied to out from the
    // words the search has loaded.  When they do, nothing is written.
    template <bool Write>
    bool copyIfPlain(const unsigned char* classes, const char* s, size_t n, char* out) const {
#if XMLPARSER_SSE2
        if (n >= 8 && grouped) {
            uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            const ByteVector both = vectorJoinLow8(vectorFrom64(a), vectorFrom64(b));
            if (hits(both)) return false;
            if (Write) {
                std::memcpy(out, &a, 8);
                std::memcpy(out + n - 8, &b, 8);
            }
            return true;
        }
        if (n >= 4 && grouped) {
            uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            const ByteVector both = vectorJoinLow4(vectorFrom32(static_cast<int32_t>(a)),
                                                   vectorFrom32(static_cast<int32_t>(b)));
            if (hits(both) & 0xff) return false;
            if (Write) {
                std::memcpy(out, &a, 4);
                std::memcpy(out + n - 4, &b, 4);
            }
            return true;
        }
#endif
        if (n >= 1 && n <= 3) {
            // The first, middle and last bytes are every byte of the string:
            // three class lookups and three stores, with no loop.  Length
            // classes lie below escapeEntityBase, a power of two, and entity
            // classes at or above it, so their OR tells whether any is one.
            static_assert((escapeEntityBase & (escapeEntityBase - 1)) == 0 && escapeEntityBase > 4,
                          "length classes must lie below escapeEntityBase, a power of two");
            const char a = s[0], b = s[n / 2], c = s[n - 1];
            const unsigned any = classes[static_cast<unsigned char>(a)] |
                                 classes[static_cast<unsigned char>(b)] |
                                 classes[static_cast<unsigned char>(c)];
            if (any >= escapeEntityBase) return false;
            if (Write) {
                out[0] = a;
                out[n / 2] = b;
                out[n - 1] = c;
            }
            return true;
        }
        return copyIfPlainBytes<Write>(classes, s, n, out);
    }

    // copyIfPlain through the plain search and copyBytes: for the empty
    // string, without SSE2, and as the tests' reference.
    template <bool Write>
    static bool copyIfPlainBytes(const unsigned char* classes, const char* s, size_t n, char* out) {
        if (findPlain(classes, s, s + n) != s + n) return false;
        if (Write) copyBytes(out, s, n);
        return true;
    }

    // The same search one byte at a time through the escaping classes: the
    // whole search without SSE2, and the tests' reference for the fast one.
    static const char* findPlain(const unsigned char* classes, const char* p, const char* end) {
        while (p < end && classes[static_cast<unsigned char>(*p)] < escapeEntityBase) p++;
        return p;
    }

private:
#if XMLPARSER_SSE2
    static constexpr int kGroups = 3;

    // One bit for each of the sixteen bytes that is a character to replace.
    int hits(ByteVector bytes) const {
        ByteVector h = vectorEqual(vectorOr(bytes, widen[0]), wanted[0]);
        for (int g = 1; g < kGroups; g++)
            h = vectorOr(h, vectorEqual(vectorOr(bytes, widen[g]), wanted[g]));
        return vectorMask(h);
    }
    // The first hit of a search of the first `k` bytes from p (the mask's
    // low k bits) and the last k bytes before end (the next k bits); a hit
    // in the overlap shows in the first half first.
    static const char* firstHit(int mask, int k, const char* p, const char* end) {
        if (!mask) return end;
        const int low = mask & ((1 << k) - 1);
        if (low) return p + countTrailingZeros(static_cast<unsigned>(low));
        return end - k + countTrailingZeros(static_cast<unsigned>(mask >> k));
    }

    ByteVector widen[kGroups];   // the bit a comparison sets in every byte first
    ByteVector wanted[kGroups];  // what a byte with that bit set must then equal
    bool grouped;                // the set fits in kGroups comparisons
#endif
};

// The search for the entity table, built as the program starts, so that a
// use does not first ask whether it is built.  One used earlier still (from
// another file's start-up code) is all zeros, which takes the plain search:
// the same result.
inline const EscapeSearch escapeSearchAtStart;
inline const EscapeSearch& escapeSearch() { return escapeSearchAtStart; }

// Copies the n bytes at s to out: a run between two characters to replace.
// Runs of 17 to 32 bytes (common in text dense with them) are copied as two
// sixteen-byte pieces that may overlap, instead of through memcpy; copyBytes
// takes every other length, and every length without SSE2.
inline void copyRun(char* out, const char* s, size_t n) {
#if XMLPARSER_SSE2
    if (n > 16 && n <= 32) {
        const ByteVector a = vectorLoad(s);
        const ByteVector b = vectorLoad(s + n - 16);
        vectorStore(out, a);
        vectorStore(out + n - 16, b);
        return;
    }
#endif
    copyBytes(out, s, n);
}

// Copies an entity string of XMLEntities (four to six bytes) as two four-byte
// pieces that may overlap; copyBytes takes any other length.
inline void copyEntity(char* out, const EntityRow& e) {
    const size_t n = static_cast<size_t>(e.length);
    if (n >= 4 && n <= 8) {
        uint32_t a, b;
        std::memcpy(&a, e.entity, 4);
        std::memcpy(&b, e.entity + n - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
        return;
    }
    copyBytes(out, e.entity, n);
}

// The one escaping walk shared by every length and write pass, so that both
// always agree.  Counts (and, when Write is set, writes to `out`, without a
// terminator) the escaped form of the `n` bytes at `s`, a string whose
// terminating zero lies at s + n.  A character whose bytes are cut short by
// the terminating zero is copied up to that zero and no further.
//
// Only the characters that XMLEntities replaces stop the scan (found sixteen
// bytes at a time); every other byte, multibyte characters included, belongs
// to the run that is copied whole.  A stop found that way may still be a
// trail byte of a multibyte character: walking the characters from the run's
// start to it settles that (at once in well-formed text), and such a byte is
// copied with its character.  escapeKnownLength below is the entry point.
template <bool Write>
XMLPARSER_NOINLINE size_t escapeRuns(const unsigned char* classes, const char* s, size_t n,
                                     char* out) {
    const EscapeSearch& search = escapeSearch();
    const char* p = s;
    const char* const end = s + n;
    size_t written = 0;
    while (p < end) {
        const char* const run = p;
        const char* const q = search.find(classes, p, end);
        // A character cut short by the terminating zero ends at the zero.
        p = q == end || q == run ? q : walkToCharacter(classes, run, q);
        const size_t r = static_cast<size_t>(p - run);
        if (Write) copyRun(out + written, run, r);
        written += r;
        if (p != q) continue;  // the byte found belonged to a character: scan on
        if (q == end) break;
        const unsigned c = classes[static_cast<unsigned char>(*q)];
        const EntityRow& e = XMLEntities[c - escapeEntityBase];
        if (Write) copyEntity(out + written, e);
        written += static_cast<size_t>(e.length);
        p = q + 1;
    }
    return written;
}

template <bool Write>
inline size_t escapeKnownLength(const unsigned char* classes, const char* s, size_t n, char* out) {
    // Most names, values and short texts hold nothing to replace: one search
    // settles them here, without the call.
    if (n < 16 && escapeSearch().copyIfPlain<Write>(classes, s, n, out)) return n;
    return escapeRuns<Write>(classes, s, n, out);
}

// escapeKnownLength for a string whose length is not known yet.
template <bool Write>
inline size_t escapeWalk(const unsigned char* classes, const char* source, char* out) {
    return escapeKnownLength<Write>(classes, source, std::strlen(source), out);
}

}  // namespace xml_internal

#endif  // XMLPARSER_OUTPUT_OUTPUT_H
