// Length-delimited input against parseString and parseFile on the same
// bytes, the report of a zero byte inside the text, and the document
// element.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "alloc_hook.h"
#include "internals.h"
#include "settings_guard.h"
#include "tree_compare.h"
#include "xmlParser.hpp"

namespace {

const char* const kTexts[] = {
    "<a x='1'>t<b/>u</a>",
    "<?xml version='1.0'?>\n<root>\n  <c>&amp;&#233;</c>\n</root>",
    "<a><b></a>",      // repaired: warning with a position
    "<a>\n\n  </b>",   // error with a position
    "<a>&bogus;</a>",  // unknown entity
    "<a><![CDATA[never ends",
    "",           // no data
    "   ",        // white space only
    "just text",  // no element
    "<a/><b/>",   // two top-level elements
    "<\xC3\xA9l\xC3\xA9ment>\xE2\x82\xAC</\xC3\xA9l\xC3\xA9ment>",
};

::testing::AssertionResult SameResults(const XMLResults& a, const XMLResults& b) {
    if (a.errorCode == b.errorCode && a.line == b.line && a.column == b.column)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "code " << a.errorCode << " at " << a.line << ":" << a.column << " against code "
           << b.errorCode << " at " << b.line << ":" << b.column;
}

TEST(CompanionParse, GivesWhatParseStringGivesOnTheSameBytes) {
    for (const char* text : kTexts) {
        for (const char* firstTag : {static_cast<const char*>(nullptr), "b", "root", "nothing"}) {
            XMLResults plain = {errorNone, -1, -1}, companion = {errorNone, -1, -1};
            const XMLNode expected = XMLNode::parseString(text, firstTag, &plain);
            // The bytes are taken from a longer buffer, so nothing after them
            // may be read.
            const std::string longer = std::string(text) + "<tail/>";
            const XMLNode got = xmlparser::parse(std::string_view(longer.data(), std::strlen(text)),
                                                 firstTag, &companion);
            EXPECT_TRUE(SameResults(companion, plain)) << text;
            EXPECT_EQ(got.isEmpty(), expected.isEmpty()) << text;
            if (!expected.isEmpty()) {
                EXPECT_TRUE(TreesEqual(got, expected)) << text;
            }
            // Without results the node is the same.
            const XMLNode quiet = xmlparser::parse(std::string_view(text), firstTag);
            EXPECT_EQ(quiet.isEmpty(), expected.isEmpty()) << text;
        }
    }
}

// A zero byte is reported where it stands (line and column as the parser
// counts them: columns in characters) instead of ending the text.
TEST(CompanionParse, AZeroByteInsideTheTextIsAnErrorAtItsPosition) {
    struct Case {
        std::string text;
        int line, column;
    };
    const Case cases[] = {
        {std::string("\0<a/>", 5), 1, 1},
        {std::string("<a/>\0", 5), 1, 5},
        {std::string("<a>\0</a>", 8), 1, 4},
        {std::string("<a>\n\xC3\xA9\xE2\x82\xAC\0</a>", 14), 2, 3},
        {std::string("<a b='\0'/>", 10), 1, 7},
        {std::string("<a><!--\0--></a>", 15), 1, 8},
    };
    for (const Case& c : cases) {
        XMLResults r = {errorNone, 0, 0};
        EXPECT_TRUE(xmlparser::parse(c.text, nullptr, &r).isEmpty());
        EXPECT_TRUE(SameResults(r, {errorUnexpectedToken, c.line, c.column}))
            << ::testing::PrintToString(c.text);
    }
}

TEST(CompanionParse, MemoryRunningOutForTheCopyIsReportedAsInAParse) {
    XMLResults r = {errorNone, -1, -1};
    alloc_hook::Scope scope(0);
    EXPECT_TRUE(xmlparser::parse("<a/>", nullptr, &r).isEmpty());
    EXPECT_TRUE(scope.failed());
    EXPECT_TRUE(SameResults(r, {errorNoXMLData, 0, 0}));
    EXPECT_EQ(scope.live(), 0);
}

// The text is copied once, by the parser into the text the tree keeps, as
// parseString copies it: a text without a zero byte after it costs the same
// allocations as parseString of the same bytes.
TEST(CompanionParse, CopiesTheTextNoMoreThanParseString) {
    const std::string text = "<r a='1'>" + std::string(100000, 'x') + "</r>";
    long long terminated, delimited;
    long terminatedCalls, delimitedCalls;
    {
        alloc_hook::Scope scope;
        XMLNode n = XMLNode::parseString(text.c_str());
        terminated = scope.liveBytes();
        terminatedCalls = scope.calls();
    }
    {
        // The view ends before the string's own zero byte.
        const std::string longer = text + "<tail/>";
        alloc_hook::Scope scope;
        XMLNode n = xmlparser::parse(std::string_view(longer).substr(0, text.size()));
        delimited = scope.liveBytes();
        delimitedCalls = scope.calls();
    }
    if (terminatedCalls == 0) GTEST_SKIP() << "allocation hook not linked into the library";
    EXPECT_EQ(delimitedCalls, terminatedCalls);
    EXPECT_EQ(delimited, terminated);
}

class CompanionParseFile : public SettingsGuard {
protected:
    void SetUp() override {
        SettingsGuard::SetUp();
        char name[] = "/tmp/companion_parse_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
    }
    void TearDown() override {
        std::remove(path.c_str());
        SettingsGuard::TearDown();
    }
    void write(const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    std::string path;
};

TEST_F(CompanionParseFile, GivesWhatParseFileGivesWithoutAZeroByte) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const char* text : kTexts) {
        for (const std::string& lead : {std::string(), bom}) {
            write(lead + text);
            XMLResults plain = {errorNone, -1, -1}, companion = {errorNone, -1, -1};
            const XMLNode expected = XMLNode::parseFile(path.c_str(), nullptr, &plain);
            const XMLNode got = xmlparser::parseFile(path.c_str(), nullptr, &companion);
            EXPECT_TRUE(SameResults(companion, plain)) << text;
            if (!expected.isEmpty()) {
                EXPECT_TRUE(TreesEqual(got, expected)) << text;
            }
        }
    }
    XMLResults missing = {errorNone, -1, -1};
    EXPECT_TRUE(xmlparser::parseFile("/nonexistent/dir/file.xml", nullptr, &missing).isEmpty());
    EXPECT_EQ(missing.errorCode, errorFileNotFound);
}

// parseFile stops at the zero byte and keeps what came before; the companion
// reports it, counting from after a byte-order mark as parseFile counts.
TEST_F(CompanionParseFile, AZeroByteInAFileIsAnErrorAtItsPosition) {
    write(std::string("\xEF\xBB\xBF<a>\n x\0</a>", 14));
    XMLResults plain = {errorNone, -1, -1}, companion = {errorNone, -1, -1};
    EXPECT_FALSE(XMLNode::parseFile(path.c_str(), nullptr, &plain).isEmpty());
    EXPECT_TRUE(xmlparser::parseFile(path.c_str(), nullptr, &companion).isEmpty());
    EXPECT_TRUE(SameResults(companion, {errorUnexpectedToken, 2, 3}));
}

// documentElement against the name of the element a reader would pick.
TEST(CompanionDocumentElement, FindsTheFirstElementThroughDeclarations) {
    struct Case {
        const char* text;
        const char* element;  // null: none
    };
    const Case cases[] = {
        {"<root/>", "root"},
        {"<?xml version='1.0'?><root><a/></root>", "root"},
        {"<?xml version='1.0'?>\n<!DOCTYPE root>\n<!-- c -->\n<root/>", "root"},
        {"<?xml version='1.0'?><?xml-stylesheet href='s'?><root/>", "root"},
        {"<a/><b/>", "a"},
        {"text <first/> <second/>", "first"},
        {"<?xml version='1.0'?>", nullptr},
        {"<?xml version='1.0'?>only text", nullptr},
        {"<!-- only a comment -->", nullptr},
    };
    for (const Case& c : cases) {
        const XMLNode parsed = XMLNode::parseString(c.text);
        const XMLNode element = xmlparser::documentElement(parsed);
        if (!c.element) {
            EXPECT_TRUE(element.isEmpty()) << c.text;
            continue;
        }
        ASSERT_FALSE(element.isEmpty()) << c.text;
        EXPECT_STREQ(element.getName(), c.element) << c.text;
        EXPECT_FALSE(element.isDeclaration()) << c.text;
    }
    EXPECT_TRUE(xmlparser::documentElement(XMLNode()).isEmpty());
}

// Built trees: a declaration that holds no element is looked through and left
// for the next item, and the search stays inside the node it is given.
TEST(CompanionDocumentElement, LooksPastEmptyDeclarationsAndStaysInsideItsNode) {
    XMLNode top = XMLNode::createXMLTopNode(nullptr);
    XMLNode first = top.addChild("xml", 1);
    first.addChild("inner", 1).addText("no element here");
    top.addChild("doc").addChild("child");
    EXPECT_STREQ(xmlparser::documentElement(top).getName(), "doc");
    EXPECT_TRUE(xmlparser::documentElement(first).isEmpty());
}

// A chain of a million declarations, the element at its bottom: found
// without recursion.
TEST(CompanionDocumentElement, AMillionDeclarationsDeep) {
    XMLNode top = XMLNode::createXMLTopNode("xml", 1);
    XMLNode at = top;
    for (int i = 0; i < 1000000; i++) {
        if (i % 100 == 0) at.addChild("empty", 1);
        at = at.addChild("d", 1);
    }
    at.addChild("bottom");
    EXPECT_STREQ(xmlparser::documentElement(top).getName(), "bottom");
}

}  // namespace
