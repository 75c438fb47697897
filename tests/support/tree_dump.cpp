// tree_dump.cpp - see tree_dump.h.  Used on small trees only (recursive).
#include "tree_dump.h"

#include "internals.h"

using xml_internal::NodeAccess;
using xml_internal::NodeData;

namespace {

// Null texts and clear parts show as "<null>" instead of breaking the append.
std::string str(const char* s) { return s ? s : "<null>"; }

// Walks the order array recursively, so texts, clear tags and children come in document order: a
// node a with attribute x=1, a text t and a child b prints as a{x=1}("t",b).
void dump(const NodeData* d, std::string& out) {
    if (d->declarationFlag) out += '?';
    out += d->name ? d->name : "#";
    if (d->attributeCount) {
        out += '{';
        for (int i = 0; i < d->attributeCount; i++) {
            if (i) out += ',';
            out += xml_internal::attributeArray(d)[i].name;
            if (xml_internal::attributeArray(d)[i].value) {
                out += '=';
                out += xml_internal::attributeArray(d)[i].value;
            }
        }
        out += '}';
    }
    const int n = xml_internal::orderCount(d);
    // A node with no content gets no parentheses at all.
    if (!n) return;
    out += '(';
    for (int i = 0; i < n; i++) {
        if (i) out += ',';
        const int e = xml_internal::orderArray(d)[i];
        const int k = e >> 2;
        switch (e & 3) {
            case elementChildNode: dump(xml_internal::childArray(d)[k], out); break;
            case elementText: out += '"' + str(xml_internal::textArray(d)[k]) + '"'; break;
            case elementClear:
                out += '[' + str(xml_internal::clearArray(d)[k].openTag) + '|' +
                       str(xml_internal::clearArray(d)[k].value) + '|' +
                       str(xml_internal::clearArray(d)[k].closeTag) + ']';
                break;
            // A kind outside the three known ones is marked instead of stopping the dump.
            default: out += "?kind"; break;
        }
    }
    out += ')';
}

}  // namespace

std::string dumpTree(const XMLNode& node) {
    const NodeData* d = NodeAccess::data(node);
    // The empty node prints as "-", which no named or nameless node can produce.
    if (!d) return "-";
    std::string out;
    dump(d, out);
    return out;
}
