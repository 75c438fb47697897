// parse_buffer.h - parsing text of a known length: the entry points behind
// the companion header's xmlparser::parse and xmlparser::parseFile.
#ifndef XMLPARSER_PARSER_PARSE_BUFFER_H
#define XMLPARSER_PARSER_PARSE_BUFFER_H

#include <cstddef>

#include "xmlParser.h"

namespace xml_internal {

// Parses the `length` bytes at `text` as XMLNode::parseString parses them,
// copying them once; a zero byte among them is reported as an error at its
// line and column instead of ending the text there.
XMLNode parseTerminated(const char* text, size_t length, const char* firstTag, XMLResults* results);

// Parses the `length` bytes at `text` (which need not be followed by a zero
// byte, and hold none) as XMLNode::parseString parses a text of that length:
// the element parser copies them once, into the text the tree keeps.
XMLNode parseText(const char* text, size_t length, const char* firstTag, XMLResults* results);

// Fills the results record, when there is one.
void reportResults(XMLResults* results, XMLError code, int line, int column);

// Line and column (both from 1, in characters of the active encoding) of the
// byte offset `position` of the text, as parse results give them
// (parse_string.cpp).
void lineAndColumn(const char* text, int position, int* line, int* column);

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_PARSE_BUFFER_H
