// wide_text.h - the forms in which a file holds wide-character text, told by
// its byte-order mark, and their reading into the platform's wide characters
// whatever the host's byte order.
#ifndef XMLPARSER_PARSER_WIDE_TEXT_H
#define XMLPARSER_PARSER_WIDE_TEXT_H

#include <cstddef>

namespace xml_internal {

// Without a mark, wide text is the platform's wchar_t units in the host's
// byte order (32-bit UTF-32 on Linux, 16-bit UTF-16 on Windows), as a
// program holds it in memory.  A mark tells UTF-16 or UTF-32 in the byte
// order it spells.
enum class WideForm { host, utf16LittleEndian, utf16BigEndian, utf32LittleEndian, utf32BigEndian };

struct WideMark {
    WideForm form;
    size_t length;  // the mark's bytes: 0 (host), 2 or 4
};

// The form the first bytes of `length` bytes tell: FF FE 00 00 is UTF-32
// little-endian, 00 00 FE FF UTF-32 big-endian, any other FF FE or FE FF
// UTF-16 in that byte order; anything else has no mark.
WideMark wideMarkOf(const unsigned char* bytes, size_t length);

// The marked wide text of a file's `length` bytes (mark included) as the
// platform's wide characters, ending at the text's first zero character or
// its last whole unit, zero-terminated; null when a unit stands for no
// character (a surrogate without its partner, a value past U+10FFFF) or
// memory runs out.  Not for host text, which is read in place.
wchar_t* readMarkedWideText(const unsigned char* bytes, size_t length, WideMark mark);

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_WIDE_TEXT_H
