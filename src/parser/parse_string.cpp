// parse_string.cpp - the string entry point: runs the element parser on a
// nameless top node, picks the node to return and reports the outcome with
// line and column.
#include "base/platform.h"

#include "base/characters.h"
#include "model/node_data.h"
#include "parser/parse_buffer.h"
#include "parser/parser.h"
#include "parser/text_position.h"
#include "xmlParser.h"

using namespace xml_internal;

void xml_internal::reportResults(XMLResults* results, XMLError code, int line, int column) {
    if (!results) return;
    results->errorCode = code;
    results->line = line;
    results->column = column;
}

// Line and column (both from 1, in characters) of the byte offset `position`.
// No caller's text holds a zero byte before the position (a parse stops at
// the terminator, a zero byte inside length-delimited text is reported at
// its own position).
void xml_internal::lineAndColumn(const char* text, int position, int* line, int* column) {
    TextPosition at;
    at.advance(XML_ByteTable, text, text + position);
    *line = static_cast<int>(at.line);
    *column = static_cast<int>(at.column);
}

namespace {

// A parser state at the start of `text`, for the top node.
XML startState(const char* text) {
    XML x;
    x.document = text;
    x.pendingText = text;
    x.index = 0;
    x.warningIndex = 0;
    x.error = errorNone;
    x.pendingEndTag = nullptr;
    x.pendingEndTagLength = 0;
    x.atTopLevel = 1;
    return x;
}

// After the element parser ran on the top node `top` over `text`: the node
// to return, and the results.
XMLNode parsed(const XMLNode& top, const XML& x, const char* text, const char* firstTag,
               XMLResults* results) {
    const NodeData* const t = NodeAccess::data(top);
    XMLError code = x.error;
    if (code == errorNoXMLData) {
        reportResults(results, code, 0, 0);
        return XMLNode();  // `top` releases the partial tree
    }
    if (t->childCount == 0) code = warningNoXMLTagFound;
    if (code >= errorNoXMLData) {
        int line, column;
        lineAndColumn(text, x.index, &line, &column);
        reportResults(results, code, line, column);
        return XMLNode();
    }

    XMLNode result = top;
    if (t->childCount == 1 && top.nElement() == 1) result = top.getChildNode(0);

    if (firstTag && *firstTag) {
        const NodeData* const r = NodeAccess::data(result);
        const char* name = r->name;
        if (!name || !sameIgnoringAsciiCase(name, firstTag)) {
            XMLNode found;
            for (int i = 0; i < r->childCount; i++) {
                const char* childName = childArray(r)[i]->name;
                if (childName && sameIgnoringAsciiCase(childName, firstTag)) {
                    found = result.getChildNode(i);
                    break;
                }
            }
            if (found.isEmpty()) {
                reportResults(results, errorFirstTagNotFound, 0, 0);
                return XMLNode();
            }
            result = found;
        }
    }

    if (results) {
        results->errorCode = code;
        if (code != errorNone) {
            lineAndColumn(text, code == warningUnmatchedEndTag ? x.warningIndex : x.index,
                          &results->line, &results->column);
        }
    }
    return result;
}

}  // namespace

// Out of memory anywhere in a parse gives errorNoXMLData with line 0 and
// column 0 and the empty node (the partial tree is released); the parse
// itself raises that code for nothing else.  A text of INT_MAX bytes or more
// does not fit the 32-bit offsets of the parser state: it is refused up front
// with the same code, line 0 and column 0.
XMLNode XMLNode::parseString(const char* text, const char* firstTag, XMLResults* results) {
    if (!text) {
        reportResults(results, errorNoElements, 0, 0);
        return emptyXMLNode;
    }
    const void* const end = std::memchr(text, 0, static_cast<size_t>(INT_MAX));
    if (!end) {
        reportResults(results, errorNoXMLData, 0, 0);
        return XMLNode();
    }
    XMLNode top(nullptr, nullptr, 0);
    if (!top.nodeData) {
        reportResults(results, errorNoXMLData, 0, 0);
        return XMLNode();
    }
    XML x = startState(text);
    x.end = static_cast<const char*>(end);
    top.ParseXMLElement(&x);
    return parsed(top, x, text, firstTag, results);
}

XMLNode xml_internal::parseText(const char* text, size_t length, const char* firstTag,
                                XMLResults* results) {
    if (length >= static_cast<size_t>(INT_MAX)) {
        reportResults(results, errorNoXMLData, 0, 0);
        return XMLNode();
    }
    XMLNode top = XMLNode::createXMLTopNode(nullptr);
    if (top.isEmpty()) {
        reportResults(results, errorNoXMLData, 0, 0);
        return XMLNode();
    }
    XML x = startState(text);
    parseElements(&x, NodeAccess::data(top), length);
    return parsed(top, x, text, firstTag, results);
}
