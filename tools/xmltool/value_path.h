// value_path.h - the PATH[@ATTR] of `get` and `each`: parsed once from the
// command line, then looked up in a document or a record.
#ifndef XMLTOOL_VALUE_PATH_H
#define XMLTOOL_VALUE_PATH_H

#include <string>
#include <vector>

#include "xmlParser.h"

namespace xmltool {

// One step of a path: an element name and which of the elements of that
// name it means, from 0 (the user writes name[n], counting from 1).
struct PathStep {
    std::string name;
    int occurrence = 0;
};

// A path as the user wrote it.  Its first step names the root element (the
// document's, or the record's for `each`) or, when it does not, one of the
// root's children: "book/title" under a root named "catalogue" means
// "catalogue/book/title".  A path written with a leading "/" starts at the
// root and nowhere else.  "@ATTR" alone (or "/@ATTR") is the root's
// attribute: a path without steps.
struct ValuePath {
    std::string text;  // as written, without the @ATTR ("/" if empty): messages quote it
    std::vector<PathStep> steps;
    std::string attribute;  // empty for the element's text
    bool absolute = false;
};

// Parses PATH[@ATTR]; throws UsageError for a path that names nothing, an
// empty step or attribute, or a malformed name[n].
ValuePath parseValuePath(const std::string& path);

// What a lookup found.
enum class Lookup { found, noNode, noAttribute, noText };

// Looks up `path` in a parsed document (or a record's tree) and sets `value`
// to what `get` prints: the attribute's value; else the element's texts and
// CDATA sections joined; else, for an element that holds only elements, its
// compact text.  An element with none of these has no text.
Lookup lookupValue(const XMLNode& document, const ValuePath& path, std::string& value);

// The compact text of a node, as the library writes it without formatting.
std::string compactText(const XMLNode& node);

}  // namespace xmltool

#endif
