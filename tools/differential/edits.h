// edits.h - random edit sequences on a parsed tree through the public
// operations: adders, moves, renames, updates, deletions, deep copies,
// paths, positions and lookups, each result printed as it comes.
#ifndef XMLPARSER_DIFFERENTIAL_EDITS_H
#define XMLPARSER_DIFFERENTIAL_EDITS_H

#include <string>

#include "random.h"
#include "xmlParser.h"

namespace differential {

// Applies `steps` random operations to `root` and the nodes reached from it,
// appending one line per operation to `out`, and every few steps the trees
// held and their written text.  Returns the number of operations applied.
int editTree(const XMLNode& root, Random& r, int steps, std::string& out);

}  // namespace differential

#endif
