// mend.h - which differences the rebuilt parser is meant to make: a
// declaration without a name ("<??>", "<? ?>") failed the whole parse with
// errorMissingStartTagName and now gives a tree.
#ifndef XMLPARSER_DIFFERENTIAL_MEND_H
#define XMLPARSER_DIFFERENTIAL_MEND_H

#include "xmlParser.h"

namespace differential {

// Whether a parse of `text` in mode `encoding` that gave `results` failed on
// a declaration without a name: the code is errorMissingStartTagName and its
// line and column are those of the ">" of a "<?", white space, "?>" in the
// text.  A "<?" hidden inside a multibyte character, or a code 4 with any
// other cause ("<?>", "< >", "<=a>"), does not count.
bool failedOnNamelessDeclaration(const char* text, XMLNode::XMLCharEncoding encoding,
                                 const XMLResults& results);

}  // namespace differential

#endif
