// A program that uses the installed library, as a user's project would.
#include <cstdio>
#include <cstring>
#include <string>

#include "xmlParser.h"
#include "xmlRecordReader.h"
// The companion header is installed beside it (C++17; the sub-project test
// builds this program as C++11, without it).
#if __cplusplus >= 201703L
#include "xmlParser.hpp"
#endif

namespace {

// The record reader's input: a string handed out whole.
struct Source {
    const char* text;
    static long long read(void* context, char* buffer, std::size_t capacity) {
        Source* s = static_cast<Source*>(context);
        std::size_t n = std::strlen(s->text);
        if (n > capacity) n = capacity;
        std::memcpy(buffer, s->text, n);
        s->text += n;
        return static_cast<long long>(n);
    }
};

}  // namespace

int main() {
    XMLNode n = XMLNode::parseString("<greeting lang='en'>hello</greeting>");
    char* text = n.createXMLString(0);
    bool ok = text && std::strcmp(text, "<greeting lang=\"en\">hello</greeting>") == 0;
    // The record reader, installed beside the header.
    Source source = {"<greetings><greeting>hi</greeting><greeting>hello</greeting></greetings>"};
    XMLRecordReader reader;
    XMLRecord record;
    int records = 0;
    ok = ok && reader.openFunction(&Source::read, &source, "greetings/greeting") == errorNone;
    while (reader.next(&record)) records++;
    ok = ok && records == 2 && reader.status() == errorNone &&
         std::strcmp(record.node.getText(), "hello") == 0;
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
