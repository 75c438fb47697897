// Streamed writing against createXMLString: the same bytes for the benchmark
// corpus and for hostile shapes, whatever the piece size, through each kind
// of sink; a sink that fails part way, and memory running out, are reported
// and leak nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "internals.h"
#include "settings_guard.h"
#include "xmlParser.hpp"

namespace {

const size_t kPieceSizes[] = {1, 7, 4096, 65536, 65537, size_t(1) << 20};

// What createXMLString gives, as a string ("(null)" for no string).
std::string plainText(const XMLNode& n, bool formatted) {
    int size = 0;
    char* s = n.createXMLString(formatted ? 1 : 0, &size);
    if (!s) return "(null)";
    std::string text(s, static_cast<size_t>(size));
    freeXMLString(s);
    return text;
}

// The streamed text, each piece checked against the bound.
std::string streamed(const XMLNode& n, bool formatted, size_t pieceSize) {
    std::string text;
    bool bounded = true;
    const XMLError e = xmlparser::write(
        n,
        [&](std::string_view piece) {
            bounded = bounded && !piece.empty() && piece.size() <= pieceSize;
            text.append(piece);
            return true;
        },
        formatted, pieceSize);
    EXPECT_EQ(e, errorNone);
    EXPECT_TRUE(bounded) << "a piece was empty or longer than " << pieceSize;
    return text;
}

void expectSameBytes(const XMLNode& n, const char* what, const size_t* sizes, size_t count) {
    for (bool formatted : {false, true}) {
        const std::string expected = plainText(n, formatted);
        ASSERT_NE(expected, "(null)") << what;
        for (size_t k = 0; k < count; k++) {
            const std::string got = streamed(n, formatted, sizes[k]);
            ASSERT_EQ(got.size(), expected.size()) << what << " pieces of " << sizes[k];
            EXPECT_TRUE(got == expected)
                << what << " pieces of " << sizes[k] << " formatted " << formatted;
        }
    }
}

// The five documents of the benchmark, written by ctest's set-up step into
// the directory that XMLPARSER_CORPUS names.
TEST(CompanionWrite, CorpusDocumentsStreamAsCreateXMLStringWritesThem) {
    const char* dir = std::getenv("XMLPARSER_CORPUS");
    if (!dir) GTEST_SKIP() << "XMLPARSER_CORPUS is not set (ctest sets it)";
    for (const char* file : {"records.xml", "attrs.xml", "prose.xml", "escaped.xml", "mixed.xml"}) {
        const std::string path = std::string(dir) + "/" + file;
        XMLResults r;
        const XMLNode doc = XMLNode::parseFile(path.c_str(), nullptr, &r);
        ASSERT_EQ(r.errorCode, errorNone) << path;
        expectSameBytes(doc, file, kPieceSizes, std::size(kPieceSizes));
    }
}

// Shapes that cross the sink's buffer in every way: strings far longer than
// it (escaped texts cut where characters start), runs of characters that
// escape to the longest entity, names and clear tags longer than it, many
// siblings.
TEST(CompanionWrite, HostileShapesStreamAsCreateXMLStringWritesThem) {
    std::string prose;
    const char* const words[] = {"\xC3\xA9t\xC3\xA9 ", "<&> ", "\xE2\x82\xAC\"' ",
                                 "\xF0\x9F\x8C\xB3 ", "plain "};
    for (int i = 0; prose.size() < (3u << 20); i++) prose += words[i % 5];
    const std::string entities(300000, '"');
    const std::string longName(200000, 'n');

    XMLNode root = XMLNode::createXMLTopNode("root");
    root.addText(prose.c_str());
    root.addChild("quotes").addText(entities.c_str());
    root.addAttribute("a", prose.c_str());
    root.addChild(longName.c_str()).addAttribute(longName.c_str(), entities.c_str());
    root.addClear(prose.c_str(), "<!--", "-->");
    XMLNode siblings = root.addChild("siblings");
    for (int i = 0; i < 20000; i++) siblings.addChild("s").addText(i % 2 ? "x" : "<");
    expectSameBytes(root, "long strings", kPieceSizes, std::size(kPieceSizes));

    // Every cut of a multibyte character and of an entity by the buffer's
    // edge: the long text is shifted one byte at a time.
    for (size_t shift = 0; shift < 8; shift++) {
        XMLNode n = XMLNode::createXMLTopNode("t");
        n.addText((std::string(shift, 'x') + prose.substr(0, 200000)).c_str());
        const size_t sizes[] = {1, 65536};
        expectSameBytes(n, "shifted text", sizes, 2);
    }
}

// A lead byte whose character would take in a "<": as one character it is
// copied, never escaped, so no cut may fall between them.
TEST(CompanionWrite, ACutNeverSplitsACharacterThatTakesInAMarkupByte) {
    std::string text;
    while (text.size() < 300000) text += "ab\xE5<cd\xF0<<e";
    XMLNode n = XMLNode::createXMLTopNode("t");
    n.addText(text.c_str());
    const size_t sizes[] = {1, 4096, 65536};
    expectSameBytes(n, "malformed lead bytes", sizes, 3);
}

class CompanionWriteEncodings : public SettingsGuard {};

TEST_F(CompanionWriteEncodings, DoubleByteTextsStreamAsCreateXMLStringWritesThem) {
    useEncoding(XMLNode::charEncodingShiftJIS);
    std::string text;
    // Lead bytes whose trail byte lies in the lead range too, and markup.
    while (text.size() < 400000) text += "\x81\x81\x82\x9F<&\x83\x40\"x";
    XMLNode n = XMLNode::createXMLTopNode("t");
    n.addText(text.c_str());
    const size_t sizes[] = {1, 65536};
    expectSameBytes(n, "Shift-JIS", sizes, 2);
}

// A million levels: compact, the same bytes as createXMLString; formatted
// (whose TABs would make a terabyte), stopped by the sink after a while.
TEST(CompanionWrite, AMillionLevelsDeep) {
    XMLNode top = XMLNode::createXMLTopNode("d");
    XMLNode at = top;
    for (int i = 0; i < 1000000; i++) at = at.addChild("d");
    at.addText("bottom");
    const std::string expected = plainText(top, false);
    EXPECT_TRUE(streamed(top, false, 65536) == expected);

    size_t seen = 0;
    const XMLError e = xmlparser::write(top, [&](std::string_view piece) {
        seen += piece.size();
        return seen < (size_t(64) << 20);
    });
    EXPECT_EQ(e, errorCannotWriteFile);
    EXPECT_GE(seen, size_t(64) << 20);
}

TEST(CompanionWrite, StreamsAndFilesGetTheSameBytes) {
    const XMLNode doc = XMLNode::parseString(
        "<?xml version='1.0'?><a k='&lt;v&gt;'><b>t &amp; u</b><![CDATA[x]]><!--c--></a>");
    for (bool formatted : {false, true}) {
        const std::string expected = plainText(doc, formatted);
        std::ostringstream os;
        EXPECT_EQ(xmlparser::write(doc, os, formatted, 3), errorNone);
        EXPECT_EQ(os.str(), expected);

        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(xmlparser::write(doc, f, formatted), errorNone);
        std::rewind(f);
        std::string back(expected.size() + 1, '\0');
        back.resize(std::fread(&back[0], 1, back.size(), f));
        std::fclose(f);
        EXPECT_EQ(back, expected);
    }
    std::string none = "unchanged";
    EXPECT_EQ(xmlparser::write(XMLNode(),
                               [&](std::string_view) {
                                   none = "called";
                                   return true;
                               }),
              errorNone);
    EXPECT_EQ(none, "unchanged");
    EXPECT_EQ(xmlparser::write(doc, static_cast<std::FILE*>(nullptr)), errorCannotWriteFile);
}

// A sink that refuses (or throws at) piece k: the write fails, the sink is
// never called again, what it took is the start of the text, and every block
// allocated during the write is freed.
TEST(CompanionWrite, ASinkThatFailsPartWayIsReportedAndLeaksNothing) {
    XMLNode doc = XMLNode::createXMLTopNode("r");
    for (int i = 0; i < 50000; i++) doc.addChild("item").addAttribute("i", "&value");
    const std::string expected = plainText(doc, true);
    for (int mode = 0; mode < 2; mode++) {
        for (int failAt : {0, 1, 5, 40}) {
            std::string taken;
            taken.reserve(expected.size());  // no allocation while the hook counts
            int calls = 0, callsAfter = 0;
            bool refused = false;
            alloc_hook::Scope scope;
            const XMLError e = xmlparser::write(
                doc,
                [&](std::string_view piece) {
                    if (refused) callsAfter++;
                    if (calls++ == failAt) {
                        refused = true;
                        if (mode == 1) throw std::runtime_error("sink failed");
                        return false;
                    }
                    taken.append(piece);
                    return true;
                },
                true, 4096);
            EXPECT_EQ(e, errorCannotWriteFile) << failAt;
            EXPECT_EQ(callsAfter, 0) << failAt;
            EXPECT_EQ(taken, expected.substr(0, taken.size())) << failAt;
            EXPECT_EQ(scope.live(), 0) << failAt;
        }
    }
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(xmlparser::write(doc, bad), errorCannotWriteFile);
    std::ostringstream throwing;
    throwing.exceptions(std::ios::badbit);
    throwing.setstate(std::ios::failbit);
    EXPECT_EQ(xmlparser::write(doc, throwing), errorCannotWriteFile);
}

// Memory running out at each allocation of a write that needs two (the
// buffer, and the stack of open elements of a deep tree).
TEST(CompanionWrite, MemoryRunningOutFailsTheWriteAndLeaksNothing) {
    XMLNode top = XMLNode::createXMLTopNode("d");
    XMLNode at = top;
    for (int i = 0; i < 1000; i++) at = at.addChild("d");
    long allocations = 0;
    {
        alloc_hook::Scope count;
        EXPECT_EQ(xmlparser::write(top, [](std::string_view) { return true; }), errorNone);
        allocations = count.calls();
    }
    ASSERT_GE(allocations, 2);
    for (long failAt = 0; failAt < allocations; failAt++) {
        alloc_hook::Scope scope(failAt);
        EXPECT_EQ(xmlparser::write(top, [](std::string_view) { return true; }),
                  errorCannotWriteFile)
            << failAt;
        EXPECT_EQ(scope.live(), 0) << failAt;
    }
}

}  // namespace
