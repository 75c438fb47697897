// value_path.cpp - parsing PATH[@ATTR] and looking it up, for `get` and
// `each` alike.
#include "value_path.h"

#include <cstring>

#include "xmltool.h"

namespace xmltool {

namespace {

// The largest n of a step name[n]: the library counts children in an int.
const long kMaxOccurrence = 0x7fffffff;
// The most digits n may have; more cannot fit kMaxOccurrence.
const size_t kMaxOccurrenceDigits = 10;

PathStep parseStep(const std::string& text, const std::string& path) {
    PathStep step;
    step.name = text;
    const size_t bracket = text.find('[');
    if (bracket != std::string::npos) {
        step.name = text.substr(0, bracket);
        const std::string count = text.substr(bracket + 1);
        long n = 0;
        bool digits = count.size() >= 2 && count.size() <= kMaxOccurrenceDigits + 1 &&
                      count.back() == ']';
        for (size_t i = 0; digits && i + 1 < count.size(); i++) {
            if (count[i] < '0' || count[i] > '9')
                digits = false;
            else
                n = n * 10 + (count[i] - '0');
        }
        if (!digits || n < 1 || n > kMaxOccurrence)
            throw UsageError{"bad step '" + text + "' in PATH (write name[n], n counted from 1)"};
        step.occurrence = static_cast<int>(n - 1);
    }
    if (step.name.empty()) throw UsageError{"empty step in PATH '" + path + "'"};
    return step;
}

// The elements at the top of a parsed document: the document itself when
// the parse gave its root directly, else the nameless node (or the XML
// declaration) holding the root among other items.
XMLNode topContainer(const XMLNode& document) {
    if (document.getName() && !document.isDeclaration()) return XMLNode();
    XMLNode node = document;
    // A declaration may hold the rest of the document as its children.
    while (!node.isEmpty()) {
        XMLNode declaration;
        for (int i = 0; i < node.nChildNode(); i++) {
            XMLNode c = node.getChildNode(i);
            if (c.getName() && !c.isDeclaration()) return node;
            if (declaration.isEmpty() && c.isDeclaration()) declaration = c;
        }
        node = declaration;
    }
    return node;
}

bool isElement(const XMLNode& node) { return node.getName() && !node.isDeclaration(); }

// The n-th top-level element whose name is `name`, or (with `name` null)
// the first top-level element: the root.
XMLNode topElement(const XMLNode& document, const char* name, int occurrence) {
    const XMLNode top = topContainer(document);
    if (top.isEmpty()) {
        const char* own = document.getName();
        const bool match = own && (!name || sameName(own, name));
        return occurrence == 0 && match ? document : XMLNode();
    }
    int seen = 0;
    for (int i = 0; i < top.nChildNode(); i++) {
        XMLNode c = top.getChildNode(i);
        if (isElement(c) && (!name || sameName(c.getName(), name)) && seen++ == occurrence)
            return c;
    }
    return XMLNode();
}

// The element `path` names: from the top-level element its first step
// names, or (a relative path whose first step names no top-level element)
// from the root's children.
XMLNode findElement(const XMLNode& document, const ValuePath& path) {
    if (path.steps.empty()) return topElement(document, nullptr, 0);
    const PathStep& first = path.steps[0];
    size_t next = 1;
    XMLNode node;
    if (path.absolute || !topElement(document, first.name.c_str(), 0).isEmpty()) {
        node = topElement(document, first.name.c_str(), first.occurrence);
    } else {
        node = topElement(document, nullptr, 0);
        next = 0;
    }
    for (size_t i = next; i < path.steps.size() && !node.isEmpty(); i++)
        node = node.getChildNode(path.steps[i].name.c_str(), path.steps[i].occurrence);
    return node;
}

// The character data of an element: its texts and CDATA sections in
// document order, joined.  False when it has neither.
bool characterData(const XMLNode& node, std::string& out) {
    bool found = false;
    for (int i = 0; i < node.nElement(); i++) {
        const XMLContentEntry e = node.enumContents(i);
        if (e.kind == elementText && e.text) {
            out += e.text;
            found = true;
        } else if (e.kind == elementClear && e.clear.openTag && e.clear.value &&
                   std::strcmp(e.clear.openTag, "<![CDATA[") == 0) {
            out += e.clear.value;
            found = true;
        }
    }
    return found;
}

}  // namespace

ValuePath parseValuePath(const std::string& written) {
    ValuePath path;
    path.text = written;
    const size_t at = written.rfind('@');
    if (at != std::string::npos && written.find('/', at) == std::string::npos) {
        path.attribute = written.substr(at + 1);
        path.text.erase(at);
        if (path.attribute.empty()) throw UsageError{"empty attribute name in PATH"};
    }
    const std::string& text = path.text;
    size_t from = 0;
    while (from < text.size() && text[from] == '/') from++;
    path.absolute = from > 0;
    if (from == text.size()) {
        // "@ATTR" alone is an attribute of the root (or of the record).
        if (path.attribute.empty()) throw UsageError{"PATH names no element"};
        if (path.text.empty()) path.text = "/";
        return path;
    }
    while (from <= text.size()) {
        size_t slash = text.find('/', from);
        if (slash == std::string::npos) slash = text.size();
        path.steps.push_back(parseStep(text.substr(from, slash - from), text));
        from = slash + 1;
    }
    return path;
}

std::string compactText(const XMLNode& node) {
    std::string out;
    if (char* text = node.createXMLString(0)) {
        out = text;
        freeXMLString(text);
    }
    return out;
}

Lookup lookupValue(const XMLNode& document, const ValuePath& path, std::string& value) {
    value.clear();
    const XMLNode node = findElement(document, path);
    if (node.isEmpty()) return Lookup::noNode;
    if (!path.attribute.empty()) {
        const char* v = node.getAttribute(path.attribute.c_str());
        // An attribute written without a value has none to print but is there.
        if (!v && node.isAttributeSet(path.attribute.c_str())) v = "";
        if (!v) return Lookup::noAttribute;
        value = v;
        return Lookup::found;
    }
    if (characterData(node, value)) return Lookup::found;
    if (node.nChildNode() == 0) return Lookup::noText;
    value = compactText(node);
    return Lookup::found;
}

}  // namespace xmltool
