// parse_buffer.h - parsing text of a known length: the entry points behind
// the companion header's xmlparser::parse and xmlparser::parseFile.
#ifndef XMLPARSER_PARSER_PARSE_BUFFER_H
#define XMLPARSER_PARSER_PARSE_BUFFER_H

#include <cstddef>

#include "xmlParser.h"

namespace xml_internal {

// Parses the `length` bytes at `text`, which are followed by a zero byte
// (text[length] == 0), as XMLNode::parseString parses them, without copying
// them; a zero byte before text[length] is reported as an error at its line
// and column instead of ending the text there.
XMLNode parseTerminated(const char* text, size_t length, const char* firstTag, XMLResults* results);

// Line and column (both from 1, in characters of the active encoding) of the
// byte offset `position` of the text, as parse results give them
// (parse_string.cpp).
void lineAndColumn(const char* text, int position, int* line, int* column);

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_PARSE_BUFFER_H
