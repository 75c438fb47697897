// wide_text.h - the forms in which a file holds wide-character text, told by
// its byte-order mark, and their reading into the platform's wide characters
// whatever the host's byte order.
#ifndef XMLPARSER_PARSER_WIDE_TEXT_H
#define XMLPARSER_PARSER_WIDE_TEXT_H

#include <cstddef>
#include <cstdint>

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

// Wide text read in pieces and converted to UTF-8 as it comes: the record
// reader's way of reading a file in UTF-16 or UTF-32.  The end of a piece may
// cut a unit, part a surrogate pair or leave too little room for a
// character's UTF-8 bytes: what is cut waits for the next call.
class WideToUtf8 {
public:
    // Text in `form`; host text is the platform's wchar_t units in the
    // host's byte order.
    explicit WideToUtf8(WideForm form);

    // Converts the whole units among the `length` bytes at `in` into at most
    // `room` bytes at `out`, while room for a character's UTF-8 bytes is
    // left.  `*used` receives the number of bytes of `in` taken: a unit cut
    // by the end of `in` is not taken; a high surrogate whose partner lies
    // beyond it is taken and kept.  Returns the number of bytes written, or
    // -1 when a unit stands for no character (a surrogate without its
    // partner, a value past U+10FFFF), as readMarkedWideText refuses it.  A
    // zero unit is written as a zero byte.
    long long convert(const unsigned char* in, size_t length, size_t* used, char* out, size_t room);

    // Whether a high surrogate waits for its partner: at the end of the
    // text, a unit without its partner.
    bool waiting() const { return high_ != 0; }
    // The bytes of one unit: 2 or 4.
    size_t unitSize() const { return size_; }

private:
    size_t size_;
    bool bigEndian_;
    uint32_t high_ = 0;  // a high surrogate read, its partner not yet
};

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_WIDE_TEXT_H
