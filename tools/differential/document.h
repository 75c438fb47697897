// document.h - random documents from a grammar that mixes well-formed and
// malformed XML, with bytes that are characters in one encoding mode and
// markup or broken characters in another.
#ifndef XMLPARSER_DIFFERENTIAL_DOCUMENT_H
#define XMLPARSER_DIFFERENTIAL_DOCUMENT_H

#include <cstdint>
#include <string>
#include <vector>

namespace differential {

struct Document {
    std::string text;                // never holds a zero byte
    std::vector<std::string> names;  // the element names written, for first tags
};

// The document of one seed; the same seed always gives the same bytes.
Document makeDocument(uint64_t seed);

}  // namespace differential

#endif
