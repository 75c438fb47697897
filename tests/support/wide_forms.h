// wide_forms.h - test inputs in wide characters: UTF-8 text as UTF-16 or
// UTF-32 in either byte order (as files hold them), and as the platform's
// wide characters (wchar_t units in the host's byte order, as a program
// holds them in memory), each with or without its byte-order mark.
#ifndef XMLPARSER_TESTS_WIDE_FORMS_H
#define XMLPARSER_TESTS_WIDE_FORMS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

enum class TestWideForm { utf16le, utf16be, utf32le, utf32be, host };

// The code points of well-formed UTF-8 text.
inline std::vector<uint32_t> codePointsOf(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t j = 1; j < n; j++)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// One wide character of the platform with the value v, as its bytes in the
// host's order.
inline std::string hostUnit(uint32_t v) {
    const wchar_t w = static_cast<wchar_t>(v);
    std::string out(sizeof w, '\0');
    std::memcpy(&out[0], &w, sizeof w);
    return out;
}

// The text in `form`, without a mark.  Characters past U+FFFF are surrogate
// pairs in UTF-16 and in the platform's 16-bit wide characters.
inline std::string wideForm(const std::string& utf8, TestWideForm form) {
    const bool sixteen = form == TestWideForm::utf16le || form == TestWideForm::utf16be ||
                         (form == TestWideForm::host && sizeof(wchar_t) == 2);
    std::string out;
    auto unit = [&](uint32_t u) {
        if (form == TestWideForm::host) {
            out += hostUnit(u);
            return;
        }
        const size_t size = sixteen ? 2 : 4;
        const bool big = form == TestWideForm::utf16be || form == TestWideForm::utf32be;
        for (size_t i = 0; i < size; i++) {
            const size_t shift = 8 * (big ? size - 1 - i : i);
            out += static_cast<char>((u >> shift) & 0xFF);
        }
    };
    for (uint32_t cp : codePointsOf(utf8)) {
        if (sixteen && cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// The platform's wide characters of UTF-8 text, as a string of them.
inline std::wstring hostWideString(const std::string& utf8) {
    const std::string bytes = wideForm(utf8, TestWideForm::host);
    std::wstring out(bytes.size() / sizeof(wchar_t), L'\0');
    if (!out.empty()) std::memcpy(&out[0], bytes.data(), bytes.size());
    return out;
}

// The byte-order mark of `form`: the character U+FEFF in that form.
inline std::string byteOrderMark(TestWideForm form) { return wideForm("\xEF\xBB\xBF", form); }

#endif  // XMLPARSER_TESTS_WIDE_FORMS_H
