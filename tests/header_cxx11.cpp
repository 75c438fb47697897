// Compiled as C++11: the public headers must build and work there.
#include "xmlParser.h"
#include "xmlRecordReader.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies at most `capacity` bytes of the string that `context` points at and moves that pointer
// past them, so successive calls hand out the text in order and return 0 once it is used up.
long long readText(void* context, char* buffer, std::size_t capacity) {
    const char** text = static_cast<const char**>(context);
    std::size_t n = std::strlen(*text);
    if (n > capacity) n = capacity;
    std::memcpy(buffer, *text, n);
    *text += n;
    return static_cast<long long>(n);
}

}  // namespace

int main() {
    XMLNode root = XMLNode::createXMLTopNode("root");
    XMLNode child = root.addChild("child");
    child.addAttribute("k", "v");
    child.addText("hello");
    if (root.nChildNode() != 1) return 1;
    if (std::strcmp(root.getChildNode(0).getName(), "child") != 0) return 1;
    if (std::strcmp(child.getAttributeValue(0), "v") != 0) return 1;
    if (std::strcmp(child.getText(0), "hello") != 0) return 1;
    // The record reader.
    const char* text = "<list><item>1</item><item>2</item></list>";
    XMLRecordReader reader;
    if (reader.openFunction(&readText, &text, "item") != errorNone) return 1;
    XMLRecord record;
    int items = 0;
    while (reader.next(&record)) items++;
    if (items != 2 || reader.status() != errorNone) return 1;
    // The second item starts at byte 20: "<list>" is 6 bytes and "<item>1</item>" is 14.
    if (std::strcmp(record.node.getText(), "2") != 0 || record.offset != 20) return 1;
    std::puts("2 passed, 0 failed");
    return 0;
}
