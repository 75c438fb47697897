// mend.cpp - see mend.h.  The line and column of a byte are counted as the
// library reports them: lines from 1 after each line feed, columns from 1
// in characters of the encoding mode, a multibyte character stepped over
// whole (up to a zero byte).  The lengths of characters are written out
// here, not taken from the library, so that the driver builds against any
// version through the public header alone.
#include "mend.h"

namespace differential {

namespace {

// Bytes in the character that `lead` begins in each encoding mode.
int characterLength(XMLNode::XMLCharEncoding encoding, unsigned char lead) {
    if (lead < 0x80) return 1;
    switch (encoding) {
        case XMLNode::charEncodingUTF8:
            if (lead >= 0xC2 && lead <= 0xDF) return 2;
            if (lead >= 0xE0 && lead <= 0xEF) return 3;
            if (lead >= 0xF0 && lead <= 0xF4) return 4;
            return 1;
        case XMLNode::charEncodingShiftJIS:
            return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF) ? 2 : 1;
        case XMLNode::charEncodingGB2312: return lead >= 0xA1 && lead <= 0xF7 ? 2 : 1;
        case XMLNode::charEncodingBig5:
        case XMLNode::charEncodingGBK: return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
        default: return 1;
    }
}

void lineAndColumn(const char* text, size_t offset, XMLNode::XMLCharEncoding encoding, int* line,
                   int* column) {
    const char* p = text;
    const char* const end = text + offset;
    int l = 1, c = 1;
    while (p < end && *p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b == '\n') {
            l++;
            c = 1;
            p++;
            continue;
        }
        c++;
        const int n = characterLength(encoding, b);
        int i = 1;
        while (i < n && p[i]) i++;
        p += i;
    }
    *line = l;
    *column = c;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

NamelessStop stoppedOnNamelessDeclaration(const char* text, XMLNode::XMLCharEncoding encoding,
                                          const XMLResults& results) {
    const NamelessStop none = {false, 0, 0};
    if (results.errorCode != errorMissingStartTagName && results.errorCode != warningNoXMLTagFound)
        return none;
    for (const char* p = text; *p; ++p) {
        if (p[0] != '<' || p[1] != '?') continue;
        const char* q = p + 2;
        while (isSpace(*q)) q++;
        if (q[0] != '?' || q[1] != '>') continue;
        int line, column;
        lineAndColumn(text, static_cast<size_t>(q + 1 - text), encoding, &line, &column);
        if (line == results.line && column == results.column)
            return NamelessStop{true, line, column};
    }
    return none;
}

}  // namespace differential
