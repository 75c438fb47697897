// text_position.h - counting lines and columns as parse results give them:
// from 1, a line feed starting a new line, every other character (a
// multibyte one, a carriage return, a TAB) one column.  lineAndColumn
// (parse_string.cpp) counts a parse's positions with it, and the record
// reader counts with it across the pieces of an input of any length, so both
// count the same way.
#ifndef XMLPARSER_PARSER_TEXT_POSITION_H
#define XMLPARSER_PARSER_TEXT_POSITION_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/characters.h"

namespace xml_internal {

// A line and a column, 64-bit so that text of any length is counted exactly.
// Advances over consecutive pieces of a text count as one walk over the
// whole text: a character cut by the end of one piece is counted there, and
// its bytes in the next piece are passed over.
struct TextPosition {
    long long line = 1;
    long long column = 1;
    size_t pending = 0;  // bytes of the character the last advance cut

    // Moves over the characters from `p` up to `end`, stepping with the
    // character-length table `table`.  A character that `end` cuts is
    // counted, and ends the walk there.  A zero byte is a character like any
    // other.
    //
    // Only the line feeds (that start a character) and the characters after
    // the last of them matter: the line feeds are found eight bytes at a
    // time, and the characters are walked one by one only after the last.
    void advance(const unsigned char* table, const char* p, const char* end) {
        if (pending) {
            const size_t n = pending < static_cast<size_t>(end - p) ? pending
                                                                    : static_cast<size_t>(end - p);
            p += n;
            pending -= n;
        }
        long long feeds = 0;
        const char* lastFeed = nullptr;
        if (!findLineFeeds(table, p, end, &feeds, &lastFeed)) {
            walk(table, p, end);  // a line feed that may be a trail byte
        } else if (lastFeed) {
            line += feeds;
            column = 1;
            walk(table, lastFeed + 1, end);
        } else {
            walk(table, p, end);
        }
    }

private:
    static constexpr uint64_t kHigh = 0x8080808080808080ULL;
    static constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0AULL;

    // Whether the byte at `q` starts a character for certain, walking from
    // `p` (where one starts): no character that starts among the (up to)
    // three bytes before it reaches it.  False leaves it to a walk.
    static bool startsCharacter(const unsigned char* table, const char* p, const char* q) {
        for (ptrdiff_t k = 1; k <= 3 && k <= q - p; k++)
            if (table[static_cast<unsigned char>(q[-k])] > k) return false;
        return true;
    }

    // Whether every line feed among the `n` bytes at `q` starts a character,
    // walking from `p` (where one starts).
    static bool feedsStartCharacters(const unsigned char* table, const char* p, const char* q,
                                     int n) {
        for (int i = 0; i < n; i++)
            if (q[i] == '\n' && !startsCharacter(table, p, q + i)) return false;
        return true;
    }

    // Counts the line feeds from `p` (where a character starts) up to `end`
    // into `*feeds`, the last at `*lastFeed`; false when one of them may be
    // the trail byte of a character (text that is not well formed).
    static bool findLineFeeds(const unsigned char* table, const char* p, const char* end,
                              long long* feeds, const char** lastFeed) {
        const char* q = p;
        // Only a byte from 0x80 may begin a character of several bytes: a
        // line feed with none among the bytes before it in its word and the
        // word before starts a character.
#if XMLPARSER_SSE2
        // Sixteen bytes at a time, then words.
        const ByteVector lineFeeds = vectorSplat('\n');
        int highBeforeVector = 0;
        for (; end - q >= 16; q += 16) {
            const ByteVector v = vectorLoad(q);
            const int marks = vectorMask(vectorEqual(v, lineFeeds));
            const int high = vectorMask(v);
            if (marks) {
                if ((high | highBeforeVector) && !feedsStartCharacters(table, p, q, 16))
                    return false;
                *feeds += countSetBits(static_cast<uint32_t>(marks));
                *lastFeed = q + (63 - countLeadingZeros64(static_cast<uint64_t>(marks)));
            }
            highBeforeVector = high;
        }
        uint64_t highBefore = highBeforeVector ? kHigh : 0;
#else
        uint64_t highBefore = 0;
#endif
        for (; end - q >= 8; q += 8) {
            uint64_t w;
            std::memcpy(&w, q, 8);
            const uint64_t marks = zeroBytes(w ^ kLineFeeds);
            const uint64_t high = w & kHigh;
            if (marks) {
                if ((high | highBefore) && !feedsStartCharacters(table, p, q, 8)) return false;
                *feeds += countFlaggedBytes(marks);
                *lastFeed = q + lastFlaggedByte(marks);
            }
            highBefore = high;
        }
        for (; q < end; q++) {
            if (*q != '\n') continue;
            if (!startsCharacter(table, p, q)) return false;
            ++*feeds;
            *lastFeed = q;
        }
        return true;
    }

    // Walks the characters from `p` (where one starts) up to `end`.
    void walk(const unsigned char* table, const char* p, const char* end) {
        long long l = line;
        long long c = column;
        auto single = [&l, &c](char b) {
            if (b == '\n') {
                l++;
                c = 1;
            } else {
                c++;
            }
        };
        while (p < end) {
            const unsigned char b = static_cast<unsigned char>(*p);
            if (b < 0x80) {
                // Bytes below 0x80 are single-byte characters in every table:
                // eight at a time, or those before the first byte from 0x80.
                if (end - p >= 8) {
                    uint64_t w;
                    std::memcpy(&w, p, 8);
                    const uint64_t high = w & kHigh;
                    if (high) {
                        for (const char* const stop = p + firstFlaggedByte(high); p < stop; p++)
                            single(*p);
                        continue;
                    }
                    const uint64_t feeds = zeroBytes(w ^ kLineFeeds);
                    if (!feeds) {
                        c += 8;
                    } else {
                        l += countFlaggedBytes(feeds);
                        c = 8 - lastFlaggedByte(feeds);
                    }
                    p += 8;
                    continue;
                }
                single(*p++);
                continue;
            }
            c++;
            const size_t n = table[b];
            if (n > static_cast<size_t>(end - p)) {
                pending = n - static_cast<size_t>(end - p);
                break;
            }
            p += n;
        }
        line = l;
        column = c;
    }
};

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_TEXT_POSITION_H
