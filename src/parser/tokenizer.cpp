// tokenizer.cpp - the tokenizer's entry, which reads one token at the parser
// state's index (tokens are a pointer and a length into the document, never
// copied), and the comparison of stored tag names with names in the text.
#include "base/platform.h"

#include "parser/parser.h"

namespace xml_internal {

TokenRef GetNextToken(XML* x, int* length, XMLTokenTypeTag* type) {
    const Token t = readToken(XML_ByteTable, x->document + x->index);
    x->index = static_cast<int>(t.next - x->document);
    *type = t.type;
    if (t.type == clearTagToken) return TokenRef{t.clearTag, t.start};
    *length = t.length;
    return TokenRef{nullptr, t.type == endOfTextToken ? nullptr : t.start};
}

char myTagCompare(const char* name, const char* text) {
    if (!name) return 1;
    const size_t n = std::strlen(name);
    // The comparison stops at the text's zero byte, which differs from every
    // byte of the name.
    if (!equalIgnoringAsciiCase(name, text, n)) return 1;
    return endsTagName(text[n]) ? 0 : 1;
}

}  // namespace xml_internal
