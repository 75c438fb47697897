// encoding.cpp - telling wide-character text from 8-bit text, guessing the
// 8-bit encoding of XML text from its bytes and its declaration, and turning
// wide-character text into the locale's multibyte text.
#include "base/platform.h"

#include "base/characters.h"
#include "parser/parser.h"
#include "parser/wide_text.h"
#include "xmlParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace xml_internal {

// Wide text: a UTF-16 or UTF-32 byte-order mark (wide_text.h), or the
// platform's wide characters (wchar_t units in the host's byte order).  A
// sample of at most 256 units decides the latter: mostly small values (ASCII
// and Latin-1 in wide units), or any zero unit, mean wide text.  Only values
// from 0 to 255 count as small: a negative unit is no character at all, and
// counting it would take 8-bit text whose every fourth byte is 0x80 or
// above (Cyrillic or CJK UTF-8, for instance) for wide text.
char myIsTextWideChar(const void* buffer, int length) {
    if (!buffer || length < 4 || (length & 1)) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    if (wideMarkOf(bytes, static_cast<size_t>(length)).form != WideForm::host) return 1;

    constexpr int kSampledUnits = 256;
    constexpr int kUnit = static_cast<int>(sizeof(wchar_t));
    int n = length / kUnit;
    if (n > kSampledUnits) n = kSampledUnits;
    int small = 0;
    bool zero = false;
    for (int i = 0; i < n; i++) {
        wchar_t unit;
        std::memcpy(&unit, bytes + kUnit * i, sizeof unit);
        // Compared as a signed value, so that a negative 32-bit unit is not small.
        const long long value = static_cast<long long>(unit);
        if (value >= 0 && value <= 255) small++;
        if (unit == 0) zero = true;
    }
    if (small > n / 2) return 1;
    return zero ? 1 : 0;
}

// wcsrtombs with a state of its own (not the hidden one shared by the
// process), measuring first and converting once into an exact buffer.
char* myWideCharToMultiByte(const wchar_t* text) {
    if (!text) return nullptr;
    std::mbstate_t state;
    std::memset(&state, 0, sizeof state);
    const wchar_t* source = text;
    size_t length = std::wcsrtombs(nullptr, &source, 0, &state);
    if (length == static_cast<size_t>(-1)) return nullptr;
    char* result = static_cast<char*>(std::malloc(length + 1));
    if (!result) return nullptr;
    std::memset(&state, 0, sizeof state);
    source = text;
    std::wcsrtombs(result, &source, length + 1, &state);
    result[length] = '\0';
    return result;
}

}  // namespace xml_internal

using namespace xml_internal;

namespace {

inline bool isDeclarationSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline const char* skipSpace(const char* p) {
    while (isDeclarationSpace(*p)) p++;
    return p;
}

inline bool startsWith(const char* p, const char* prefix) {
    return equalIgnoringAsciiCase(p, prefix, std::strlen(prefix));
}

// Whether the bytes are valid UTF-8 as far as the lead bytes go: every lead
// byte is followed by its continuation bytes (those beyond the length are
// not required); stray continuation bytes and 0xC0, 0xC1, 0xF5-0xFF pass as
// single bytes.  A zero byte ends the walk.
bool walkUtf8(const unsigned char* bytes, int length) {
    int i = 0;
    while (i < length) {
        unsigned char n = XML_utf8ByteTable[bytes[i]];
        if (n == 0) break;
        for (int j = 1; j < n && i + j < length; j++) {
            if ((bytes[i + j] & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

XMLNode::XMLCharEncoding XMLNode::guessCharEncoding(void* buffer, int length, char useDeclaration) {
    if (!buffer || length <= 24) return charEncodingError;
    if (guessWideCharChars && myIsTextWideChar(buffer, length)) return charEncodingError;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return charEncodingUTF8;

    bool validUtf8 = walkUtf8(bytes, length);
    XMLCharEncoding verdict = validUtf8 ? charEncodingUTF8 : charEncodingLegacy;
    if (!useDeclaration) return verdict;

    // The declared encoding, looked for in the first 200 bytes only.
    char head[201];
    int n = length < 200 ? length : 200;
    std::memcpy(head, bytes, static_cast<size_t>(n));
    head[n] = '\0';
    const char* p = std::strstr(head, "encoding");
    if (!p) return verdict;
    p = skipSpace(p + 8);
    if (*p != '=') return verdict;
    p = skipSpace(p + 1);
    if (*p != '"' && *p != '\'') return verdict;
    p = skipSpace(p + 1);

    if (startsWith(p, "utf-8") || startsWith(p, "utf8"))
        return validUtf8 ? charEncodingUTF8 : charEncodingError;
    if (startsWith(p, "shiftjis") || startsWith(p, "shift-jis") || startsWith(p, "sjis"))
        return charEncodingShiftJIS;
    if (startsWith(p, "GB2312")) return charEncodingGB2312;
    if (startsWith(p, "Big5")) return charEncodingBig5;
    if (startsWith(p, "GBK")) return charEncodingGBK;
    return charEncodingLegacy;
}
