// A program that uses the installed library, as a user's project would.
#include <cstdio>
#include <cstring>
#include <string>

#include "xmlParser.h"
// The companion header is installed beside it (C++17; the sub-project test
// builds this program as C++11, without it).
#if __cplusplus >= 201703L
#include "xmlParser.hpp"
#endif

int main() {
    XMLNode n = XMLNode::parseString("<greeting lang='en'>hello</greeting>");
    char* text = n.createXMLString(0);
    bool ok = text && std::strcmp(text, "<greeting lang=\"en\">hello</greeting>") == 0;
#if __cplusplus >= 201703L
    // The companion streams the same text.
    std::string streamed;
    xmlparser::write(
        n,
        [&](std::string_view piece) {
            streamed.append(piece);
            return true;
        },
        false);
    ok = ok && streamed == text;
#endif
    std::printf("%s %s\n", XMLNode::getVersion(), ok ? "ok" : "FAILED");
    freeXMLString(text);
    return ok ? 0 : 1;
}
