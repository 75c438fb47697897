// parse_buffer.cpp - parsing text of a known length, which may hold any
// byte: the entry point behind xmlparser::parse (xmlParser.hpp).  The element
// parser copies the bytes once, as it copies every text; a zero byte among
// them would silently end the text early, so it is reported instead.
#include "base/platform.h"

#include "parser/parse_buffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "xmlParser.hpp"

using namespace xml_internal;

namespace {

// The code for a zero byte inside length-delimited text: no XML text holds
// one, and like any byte the grammar does not allow there it is reported
// where it stands.
constexpr XMLError zeroByteError = errorUnexpectedToken;

}  // namespace

XMLNode xml_internal::parseTerminated(const char* text, size_t length, const char* firstTag,
                                      XMLResults* results) {
    if (length >= static_cast<size_t>(INT_MAX)) {
        reportResults(results, errorNoXMLData, 0, 0);  // as parseString refuses it
        return XMLNode();
    }
    if (const void* zero = std::memchr(text, 0, length)) {
        int line, column;
        lineAndColumn(text, static_cast<int>(static_cast<const char*>(zero) - text), &line,
                      &column);
        reportResults(results, zeroByteError, line, column);
        return XMLNode();
    }
    return parseText(text, length, firstTag, results);
}

// The element parser makes the one copy, into the text the tree keeps.
XMLNode xmlparser::detail::parseBuffer(const char* text, size_t length, const char* firstTag,
                                       XMLResults* results) noexcept {
    if (length == 0) return XMLNode::parseString("", firstTag, results);
    return parseTerminated(text, length, firstTag, results);
}
