// mend.h - which differences the rebuilt parser is meant to make: a
// declaration without a name ("<??>", "<? ?>") failed the whole parse with
// errorMissingStartTagName and now gives a tree.
#ifndef XMLPARSER_DIFFERENTIAL_MEND_H
#define XMLPARSER_DIFFERENTIAL_MEND_H

#include "xmlParser.h"

namespace differential {

// Where a parse stopped on a declaration without a name.
struct NamelessStop {
    bool found;
    int line;
    int column;
};

// Whether a parse of `text` in mode `encoding` that gave `results` stopped
// on a declaration without a name: its line and column are those of the ">"
// of a "<?", white space, "?>" in the text, and the code is
// errorMissingStartTagName, or warningNoXMLTagFound, which stands in for
// any failure met before the first element.  A "<?" hidden inside a
// multibyte character, or a code 4 with any other cause ("<?>", "< >"),
// does not count.
NamelessStop stoppedOnNamelessDeclaration(const char* text, XMLNode::XMLCharEncoding encoding,
                                          const XMLResults& results);

}  // namespace differential

#endif
