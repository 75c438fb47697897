// The C++17 companion header: parse text held with its length, find the
// document element, walk it with range-for and std::string_view, and write
// it to a stream in pieces.
#include <cstdio>
#include <iostream>
#include <string>

#include "xmlParser.hpp"

int main() {
    // Text with a length, as a buffer, a file mapping or a message holds it.
    const std::string message =
        "<?xml version='1.0'?>\n"
        "<!-- a small order -->\n"
        "<order id='o-17'>\n"
        "  <item sku='A-1' qty='2'>Tea &amp; biscuits</item>\n"
        "  <item sku='B-2'>Jam<![CDATA[ <homemade> ]]></item>\n"
        "  <note>Leave at the door</note>\n"
        "</order>\n";
    XMLResults results;
    const XMLNode doc = xmlparser::parse(message, nullptr, &results);
    if (results.errorCode != errorNone) {
        std::printf("%s at %d:%d\n", XMLNode::getError(results.errorCode), results.line,
                    results.column);
        return 1;
    }

    // The parser nests the document under its declaration.
    const XMLNode order = xmlparser::documentElement(doc);
    std::cout << "order " << xmlparser::attribute(order, "id") << "\n";
    for (XMLNode item : xmlparser::children(order, "item")) {
        std::cout << "  " << xmlparser::attribute(item, "sku") << " x"
                  << xmlparser::attribute(item, "qty", "1") << ": "
                  << xmlparser::characterData(item) << "\n";
    }
    for (XMLNode child : xmlparser::children(order)) {
        std::cout << "  <" << xmlparser::name(child) << ">";
        for (XMLAttribute a : xmlparser::attributes(child)) std::cout << " " << a.name;
        std::cout << "\n";
    }

    // Written straight to the stream, never whole in memory.
    if (xmlparser::write(order, std::cout, true) != errorNone) return 1;

    // A callback receives the compact text in pieces of at most 32 bytes.
    int pieces = 0;
    std::size_t bytes = 0;
    xmlparser::write(
        order,
        [&](std::string_view piece) {
            pieces++;
            bytes += piece.size();
            return true;
        },
        false, 32);
    std::cout << bytes << " bytes compact, in " << pieces << " pieces\n";

    // A zero byte inside the text is an error at its place, not the end.
    const std::string broken("<a>\n\0</a>", 9);
    xmlparser::parse(broken, nullptr, &results);
    std::cout << XMLNode::getError(results.errorCode) << " at " << results.line << ":"
              << results.column << "\n";
    return 0;
}
