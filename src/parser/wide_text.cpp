// wide_text.cpp - reading files in UTF-16 and UTF-32 of either byte order into
// the platform's wide characters (the file entry points), or into UTF-8 in
// pieces as they are read (the record reader).  Units are put together from their bytes
// in the order the file's mark gives, never loaded as words, so the host's
// byte order does not matter.
#include "base/platform.h"

#include "parser/wide_text.h"

#include "base/characters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace xml_internal {

namespace {

constexpr uint32_t kLastCharacter = 0x10FFFF;
constexpr uint32_t kFirstHighSurrogate = 0xD800;
constexpr uint32_t kLastHighSurrogate = 0xDBFF;
constexpr uint32_t kFirstLowSurrogate = 0xDC00;
constexpr uint32_t kLastLowSurrogate = 0xDFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr int kSurrogateBits = 10;
constexpr uint32_t kLowSurrogateMask = 0x3FF;

bool isSurrogate(uint32_t u) { return u >= kFirstHighSurrogate && u <= kLastLowSurrogate; }

// The unit of `size` bytes (2 or 4) at `b`, in the byte order given.
uint32_t unitAt(const unsigned char* b, size_t size, bool bigEndian) {
    uint32_t u = 0;
    for (size_t i = 0; i < size; i++) u = (u << 8) | b[bigEndian ? i : size - 1 - i];
    return u;
}

// Appends the character `c` as the platform's wide characters: one unit, or
// a surrogate pair where wchar_t is 16 bits wide.
void put(wchar_t*& out, uint32_t c) {
    if (sizeof(wchar_t) == 2 && c >= kFirstSupplementary) {
        const uint32_t v = c - kFirstSupplementary;
        *out++ = static_cast<wchar_t>(kFirstHighSurrogate + (v >> kSurrogateBits));
        *out++ = static_cast<wchar_t>(kFirstLowSurrogate + (v & kLowSurrogateMask));
    } else {
        *out++ = static_cast<wchar_t>(c);
    }
}

}  // namespace

WideMark wideMarkOf(const unsigned char* b, size_t length) {
    if (length >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return {WideForm::utf32LittleEndian, 4};
    if (length >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return {WideForm::utf32BigEndian, 4};
    if (length >= 2 && b[0] == 0xFF && b[1] == 0xFE) return {WideForm::utf16LittleEndian, 2};
    if (length >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {WideForm::utf16BigEndian, 2};
    return {WideForm::host, 0};
}

wchar_t* readMarkedWideText(const unsigned char* bytes, size_t length, WideMark mark) {
    const bool utf16 = mark.form == WideForm::utf16LittleEndian ||
                       mark.form == WideForm::utf16BigEndian;
    const bool bigEndian = mark.form == WideForm::utf16BigEndian ||
                           mark.form == WideForm::utf32BigEndian;
    const size_t size = utf16 ? 2 : 4;
    const unsigned char* b = bytes + mark.length;
    const size_t units = (length - mark.length) / size;
    // A UTF-32 unit may need two 16-bit wide characters; a UTF-16 unit never
    // needs more than one of any width.
    const size_t perUnit = !utf16 && sizeof(wchar_t) == 2 ? 2 : 1;
    wchar_t* wide = static_cast<wchar_t*>(std::malloc((units * perUnit + 1) * sizeof(wchar_t)));
    if (!wide) return nullptr;
    wchar_t* out = wide;
    for (size_t i = 0; i < units; i++) {
        uint32_t c = unitAt(b + i * size, size, bigEndian);
        if (c == 0) break;
        if (utf16 && isSurrogate(c)) {
            const uint32_t low = i + 1 < units ? unitAt(b + (i + 1) * size, size, bigEndian) : 0;
            if (c > kLastHighSurrogate || low < kFirstLowSurrogate || low > kLastLowSurrogate) {
                std::free(wide);
                return nullptr;
            }
            c = kFirstSupplementary + ((c - kFirstHighSurrogate) << kSurrogateBits) +
                (low - kFirstLowSurrogate);
            i++;
        } else if (!utf16 && (isSurrogate(c) || c > kLastCharacter)) {
            std::free(wide);
            return nullptr;
        }
        put(out, c);
    }
    *out = 0;
    return wide;
}

namespace {

// Whether the host keeps the low byte of a word first.
bool hostIsLittleEndian() {
    const uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

WideToUtf8::WideToUtf8(WideForm form) {
    switch (form) {
        case WideForm::utf16LittleEndian: size_ = 2, bigEndian_ = false; break;
        case WideForm::utf16BigEndian: size_ = 2, bigEndian_ = true; break;
        case WideForm::utf32LittleEndian: size_ = 4, bigEndian_ = false; break;
        case WideForm::utf32BigEndian: size_ = 4, bigEndian_ = true; break;
        case WideForm::host:
        default: size_ = sizeof(wchar_t), bigEndian_ = !hostIsLittleEndian(); break;
    }
}

long long WideToUtf8::convert(const unsigned char* in, size_t length, size_t* used, char* out,
                              size_t room) {
    constexpr size_t kLongestCharacter = 4;  // UTF-8 bytes of one character
    const bool utf16 = size_ == 2;
    size_t i = 0;
    size_t written = 0;
    while (length - i >= size_ && room - written >= kLongestCharacter) {
        uint32_t c = unitAt(in + i, size_, bigEndian_);
        bool bad = false;
        if (utf16 && high_) {
            bad = c < kFirstLowSurrogate || c > kLastLowSurrogate;
            c = kFirstSupplementary + ((high_ - kFirstHighSurrogate) << kSurrogateBits) +
                (c - kFirstLowSurrogate);
        } else if (utf16 && isSurrogate(c)) {
            if (c > kLastHighSurrogate) {
                bad = true;
            } else {
                high_ = c;  // its partner is the next unit, maybe in the next piece
                i += size_;
                continue;
            }
        } else if (!utf16) {
            bad = isSurrogate(c) || c > kLastCharacter;
        }
        // What was converted before a bad unit is handed out first; the
        // next call meets the bad unit again and fails.
        if (bad) {
            if (written == 0) return -1;
            break;
        }
        high_ = 0;
        i += size_;
        written += static_cast<size_t>(writeUtf8(c, out + written));
    }
    *used = i;
    return static_cast<long long>(written);
}

}  // namespace xml_internal
