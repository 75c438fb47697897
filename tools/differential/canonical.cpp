// canonical.cpp - see canonical.h.  Only the public interface is used, so
// the same file builds against any version of the library.
#include "canonical.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace differential {

// Control bytes, bytes from 0x7F up, backslash and double quote become \xHH, so the result is
// printable ASCII and cannot be confused with its own quotes: a newline prints as \x0A and a quote
// as \x22.
std::string quoted(const char* s) {
    if (!s) return "<null>";
    std::string out = "\"";
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string dumpTree(const XMLNode& root) {
    if (root.isEmpty()) return "-";
    std::string out;
    // Each frame: a node and the index of its next item for enumContents.
    std::vector<std::pair<XMLNode, int>> stack;
    // Writes the node's name and attributes, opens a parenthesis only when it has other items, and
    // pushes a frame whose first index is nAttribute, since enumContents counts attributes before
    // the other items.
    auto enter = [&](const XMLNode& n) {
        if (n.isDeclaration()) out += '?';
        out += n.getName() ? quoted(n.getName()) : "#";
        const int attributes = n.nAttribute();
        if (attributes) {
            out += '{';
            for (int i = 0; i < attributes; i++) {
                if (i) out += ',';
                out += quoted(n.getAttributeName(i));
                if (n.getAttributeValue(i)) out += '=' + quoted(n.getAttributeValue(i));
            }
            out += '}';
        }
        if (n.nElement() > attributes) out += '(';
        stack.emplace_back(n, attributes);
    };
    enter(root);
    while (!stack.empty()) {
        // The node is copied, not referenced, because enter may push onto the stack and reallocate
        // it.
        XMLNode n = stack.back().first;
        // The post-increment leaves the frame pointing at the item after this one.
        const int i = stack.back().second++;
        if (i >= n.nElement()) {
            // The parenthesis is closed only when enter opened it.
            if (n.nElement() > n.nAttribute()) out += ')';
            stack.pop_back();
            continue;
        }
        // The first item after the attributes has index nAttribute and gets no comma before it.
        if (i > n.nAttribute()) out += ',';
        const XMLContentEntry e = n.enumContents(i);
        switch (e.kind) {
            case elementChildNode: enter(e.childNode); break;
            case elementText: out += quoted(e.text); break;
            case elementClear:
                out += '[' + quoted(e.clear.openTag) + '|' + quoted(e.clear.value) + '|' +
                       quoted(e.clear.closeTag) + ']';
                break;
            default: out += "!kind" + std::to_string(static_cast<int>(e.kind)); break;
        }
    }
    return out;
}

std::string written(const XMLNode& node, int format) {
    int size = -1;
    char* text = node.createXMLString(format, &size);
    // The size is printed even when no text comes back, so a size of -1 that the library left
    // unset stays visible.
    std::string out = std::to_string(size) + ' ' + (text ? quoted(text) : "-");
    freeXMLString(text);
    return out;
}

}  // namespace differential
