// canonical.h - the text the driver prints for what the library gives, the
// same for any version of the library: results, trees and written text,
// with every byte outside printable ASCII shown as \xHH.
#ifndef XMLPARSER_DIFFERENTIAL_CANONICAL_H
#define XMLPARSER_DIFFERENTIAL_CANONICAL_H

#include <string>

#include "xmlParser.h"

namespace differential {

// A string with its bytes made visible; "<null>" for null.
std::string quoted(const char* s);

// The whole subtree of `node`, in document order, one line: the name ("#"
// for a nameless node, a leading "?" for a declaration), attributes in
// braces (name=value, or the name alone without a value), then texts,
// clear tags [open|value|close] and child nodes in parentheses.  "-" for
// the empty node.  Walks with a stack of its own, never by recursion.
std::string dumpTree(const XMLNode& node);

// The node written compact (format 0) or formatted (1), with the size the
// library reported; "-" when it gave nothing.
std::string written(const XMLNode& node, int format);

}  // namespace differential

#endif
