// The element parser and the string entry point: trees, result codes, line
// and column, settings, first-tag selection.
#include <gtest/gtest.h>

#include <string>

#include "internals.h"
#include "tree_compare.h"
#include "tree_dump.h"

using namespace xml_internal;

namespace {

class ParseTest : public ::testing::Test {
protected:
    void TearDown() override { XMLNode::setGlobalOptions(XMLNode::charEncodingUTF8, 1, 1, 1); }
};

const int kUntouched = -7;
const int kEnd = -1;  // column just after the last character of a one-line text

struct ParseCase {
    const char* text;
    const char* firstTag;
    XMLError code;
    int line, column;  // kUntouched when no position is written
    const char* tree;  // dumpTree form; "-" for the empty node
    XMLNode::XMLCharEncoding encoding = XMLNode::charEncodingUTF8;
    char dropWhiteSpace = 1;
    char removeComments = 1;
};

void runCases(const ParseCase* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const ParseCase& c = cases[i];
        XMLNode::setGlobalOptions(c.encoding, 1, c.dropWhiteSpace, c.removeComments);
        XMLResults r = {static_cast<XMLError>(99), kUntouched, kUntouched};
        XMLNode node = XMLNode::parseString(c.text, c.firstTag, &r);
        const int column = c.column == kEnd ? static_cast<int>(std::strlen(c.text)) + 1 : c.column;
        SCOPED_TRACE(::testing::Message() << "text: " << c.text << " first tag: "
                                          << (c.firstTag ? c.firstTag : "(none)"));
        EXPECT_EQ(r.errorCode, c.code);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.column, column);
        EXPECT_EQ(dumpTree(node), c.tree);
        EXPECT_TRUE(TreeInvariantsHold(node));
        // The returned node is a root: everything above it is released.
        EXPECT_TRUE(node.getParentNode().isEmpty());
        // Without a results record the same node comes back.
        EXPECT_EQ(dumpTree(XMLNode::parseString(c.text, c.firstTag)), c.tree);
    }
}

const int U = kUntouched;

TEST_F(ParseTest, DocumentShapes) {
    const ParseCase cases[] = {
        {"", nullptr, warningNoXMLTagFound, 1, 1, "#"},
        {"", "a", errorFirstTagNotFound, 0, 0, "-"},
        {"hello", nullptr, warningNoXMLTagFound, 1, kEnd, "#(\"hello\")"},
        {"<a k='1'>hi</a>", nullptr, errorNone, U, U, "a{k=1}(\"hi\")"},
        {"<a/><b/>", nullptr, errorNone, U, U, "#(a,b)"},
        {"<a/><b/>", "B", errorNone, U, U, "b"},
        {"<a/><b/>", "c", errorFirstTagNotFound, 0, 0, "-"},
        {"<a><b/></a>", "A", errorNone, U, U, "a(b)"},
        {"<a><b><c/></b></a>", "c", errorFirstTagNotFound, 0, 0, "-"},  // one level only
        {"<a/><b/>", "", errorNone, U, U, "#(a,b)"},
        {"<!DOCTYPE r><r/>", nullptr, errorNone, U, U, "#([<!DOCTYPE| r|>],r)"},
        {"<!DOCTYPE r><r/>", "r", errorNone, U, U, "r"},
        {"<?xml version='1.0'?><root><x/></root>", nullptr, errorNone, U, U,
         "?xml{version=1.0}(root(x))"},
        {"<?xml version='1.0'?><root><x/></root>", "root", errorNone, U, U, "root(x)"},
        {"<?xml version=\"1.0\" ?>\n<r/>", nullptr, errorNone, U, U, "?xml{version=1.0}(r)"},
        {"<?xml?>", nullptr, errorNone, U, U, "?xml"},
        {"x<a/>", nullptr, errorNone, U, U, "#(\"x\",a)"},
        {"<a/>junk", nullptr, errorNone, U, U, "#(a,\"junk\")"},
        {"  <a/>\r\n\t", nullptr, errorNone, U, U, "a"},
        {"  <a/>  ", nullptr, errorNone, U, U, "#(\"  \",a,\"  \")", XMLNode::charEncodingUTF8, 0},
        {"<PRE>x <b> </PRE>", nullptr, warningNoXMLTagFound, 1, kEnd, "#([<PRE>|x <b> |</PRE>])"},
        // A text that cannot be decoded ends the parse; with no element read
        // the texts and comments before it stay as they were, the comment
        // that the text would have been joined across included.
        {"a<!--c-->b &x; c", nullptr, warningNoXMLTagFound, 1, kEnd, "#(\"a\",[<!--|c|-->])"},
        {"a<!--c-->b &x; <r/>", nullptr, warningNoXMLTagFound, 1, 17, "#(\"a\",[<!--|c|-->])"},
        {"<pre>x</pre>", nullptr, errorNone, U, U, "pre(\"x\")"},
        {"<a><![CDATA[ <b> ]]></a>", nullptr, errorNone, U, U, "a([<![CDATA[| <b> |]]>])"},
        {"<!DOCTYPE x [<!ENTITY e 'v'>]>", nullptr, warningNoXMLTagFound, 1, kEnd,
         "#([<!DOCTYPE| x [<!ENTITY e 'v'>|]>])"},
        {"<!DOCTYPE x [<!ENTITY e 'v'>]><x/>", "x", errorNone, U, U, "x"},
        // An internal subset ends at "]", any white space, ">".
        {"<!DOCTYPE a [ <!ELEMENT a EMPTY> ] ><a/>", nullptr, errorNone, U, U,
         "#([<!DOCTYPE| a [ <!ELEMENT a EMPTY> |]>],a)"},
        {"<!DOCTYPE a [<!ENTITY e 'v'>]\n\t\r >\n<a/>", nullptr, errorNone, U, U,
         "#([<!DOCTYPE| a [<!ENTITY e 'v'>|]>],a)"},
        {"<!DOCTYPE a [<!ENTITY e ']x'>]]><a/>", nullptr, errorNone, U, U,
         "#([<!DOCTYPE| a [<!ENTITY e ']x'>]|]>],a)"},
        {"<!DOCTYPE a [<!ENTITY e '] x'>] ><a/>", nullptr, errorNone, U, U,
         "#([<!DOCTYPE| a [<!ENTITY e '] x'>|]>],a)"},
        {"<r><!DOCTYPE a [<!ELEMENT a EMPTY>] x></r>", nullptr, errorUnmatchedClearTagEnd, 1, 13,
         "-"},
        {"<r><!DOCTYPE a [<!ELEMENT a EMPTY>] ", nullptr, errorUnmatchedClearTagEnd, 1, 13, "-"},
        {"<!DOCTYPE a [ ] ><a/>", nullptr, errorNone, U, U, "#([<!DOCTYPE| a [ ] |>],a)"},
        {"<a>1<!--c-->2<![CDATA[3]]>4<!DOCTYPE 5>6<PRE>7</PRE>8</a>", nullptr, errorNone, U, U,
         "a(\"12\",[<![CDATA[|3|]]>],\"4\",[<!DOCTYPE| 5|>],\"6\",[<PRE>|7|</PRE>],\"8\")"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ParseTest, Attributes) {
    const ParseCase cases[] = {
        {"<a b c='1' d=x e=''/>", nullptr, errorNone, U, U, "a{b,c=1,d=x,e=}"},
        {"<a b/>", nullptr, errorNone, U, U, "a{b}"},
        {"<a b=c/>", nullptr, errorNone, U, U, "a{b=c}"},
        {"<a b = \"x y\" c>t</a>", nullptr, errorNone, U, U, "a{b=x y,c}(\"t\")"},
        {"<a b='1' b='2'/>", nullptr, errorNone, U, U, "a{b=1,b=2}"},
        {"<a t='x &amp; y'>1 &lt; 2</a>", nullptr, errorNone, U, U, "a{t=x & y}(\"1 < 2\")"},
        {"<a b=x&amp;y/>", nullptr, errorNone, U, U, "a{b=x&y}"},
        {"<a b='x>y'/>", nullptr, errorNone, U, U, "a{b=x>y}"},
        {"<a b='  '/>", nullptr, errorNone, U, U, "a{b=  }"},
        {"< a\n\tb='1'\n/>", nullptr, errorNone, U, U, "a{b=1}"},
        // An "=" right after a name, then a value of any form, or none.
        {"<a b='1'c=\"2\"d=x e= 'y' f =z/>", nullptr, errorNone, U, U, "a{b=1,c=2,d=x,e=y,f=z}"},
        {"<a b=='1'/>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a b=>t</a>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a b='1/>", nullptr, errorNone, U, U, "a{b='1}"},
        {"<a b=", nullptr, warningUnmatchedEndTag, 1, kEnd, "a"},
        // A ">" right after a value of any form ends the tag.
        {"<a b='1'>t</a><c d=x>u</c><e f=\"\">v</e>", nullptr, errorNone, U, U,
         "#(a{b=1}(\"t\"),c{d=x}(\"u\"),e{f=}(\"v\"))"},
        {"<r><?pi a='1'>t</r>", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(?pi{a=1}(\"t\"))"},
        {"<a b='1'>", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1}"},
        // Outside a declaration a "?" ending an unquoted value or a name
        // without value is one of its bytes.
        {"<a b=c? d?>t</a>", nullptr, errorNone, U, U, "a{b=c?,d?}(\"t\")"},
        // Declarations: "?" ending a name or standing alone closes a nested
        // one; ending an unquoted value or the name it does not.
        {"<r><?pi a='1'?><c/></r>", nullptr, errorNone, U, U, "r(?pi{a=1},c)"},
        {"<r><?pi a=1 b?><c/></r>", nullptr, errorNone, U, U, "r(?pi{a=1,b},c)"},
        {"<r><?pi a='1' ?><c/></r>", nullptr, errorNone, U, U, "r(?pi{a=1},c)"},
        {"<r><?pi a=1?><c/></r>", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(?pi{a=1}(c))"},
        // A declaration without data: the "?" that ends the name closes it
        // like one after an attribute name (at the top level it stays open);
        // one whose name is only that "?" is named "?" and closes the same
        // way.
        {"<r><?pi?><c/></r>", nullptr, errorNone, U, U, "r(?pi,c)"},
        {"<doc><?pi?></doc>", nullptr, errorNone, U, U, "doc(?pi)"},
        {"<r><?pi ?><c/></r>", nullptr, errorNone, U, U, "r(?pi,c)"},
        {"<r><?pi?"
         "?><c/></r>",
         nullptr, errorNone, U, U, "r(?pi?,c)"},
        {"<?pi?><r/>", nullptr, errorNone, U, U, "?pi(r)"},
        {"<r><?pi?/><c/></r>", nullptr, errorNone, U, U, "r(?pi?,c)"},
        {"<r><?"
         "?></r>",
         nullptr, errorNone, U, U,
         "r(?"
         "?)"},
        {"<r><? ?><c/></r>", nullptr, errorNone, U, U,
         "r(?"
         "?,c)"},
        {"<?"
         "?><r/>",
         nullptr, errorNone, U, U,
         "?"
         "?(r)"},
        // A well-formed document with processing instructions of that kind.
        {"<doc><?pi some data ? > <?"
         "?></doc>",
         nullptr, errorNone, U, U,
         "doc(?pi{some,data},?"
         "?)"},
        {"<r><?"
         "?"
         "?></r>",
         nullptr, errorNone, U, U,
         "r(?"
         "?)"},
        {"<r><pi?></pi?></r>", nullptr, errorNone, U, U, "r(pi?)"},
        {"<?xml a='1' b?><r/>", nullptr, errorNone, U, U, "?xml{a=1,b}(r)"},
        {"<?xml a=?><r/>", nullptr, errorNone, U, U, "?xml{a=}(r)"},
        {"<r><?pi/></r>", nullptr, errorNone, U, U, "r(?pi)"},
        {"<a b?/>", nullptr, errorNone, U, U, "a{b?}"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ParseTest, EndTagRecovery) {
    const ParseCase cases[] = {
        {"<a></A>", nullptr, errorNone, U, U, "a"},
        {"<a></a >", nullptr, errorNone, U, U, "a"},
        {"<a>< /a>", nullptr, warningUnmatchedEndTag, 1, kEnd,
         "a(/a)"},  // "< /a>" starts an element "/a"
        {"<a><b></a>", nullptr, warningUnmatchedEndTag, 1, 11, "a(b)"},
        {"<a><b><c></b></a>", nullptr, warningUnmatchedEndTag, 1, 14, "a(b(c))"},
        {"<a><b></c></a>", nullptr, errorUnmatchedEndTag, 1, 11, "-"},
        {"<a></b>", nullptr, errorUnmatchedEndTag, 1, kEnd, "-"},
        {"<a>text", nullptr, warningUnmatchedEndTag, 1, kEnd, "a(\"text\")"},
        {"<a><b>", nullptr, warningUnmatchedEndTag, 1, kEnd, "a(b)"},
        {"<b/></a><c/>", nullptr, warningUnmatchedEndTag, 1, 9, "b"},
        {"</a>", nullptr, warningNoXMLTagFound, 1, kEnd, "#"},
        // A later warning replaces the position of an earlier one.
        {"<a><b></a><c><d></c>", nullptr, warningUnmatchedEndTag, 1, kEnd, "#(a(b),c(d))"},
        {"<a><b></a>\n<c/>", nullptr, warningUnmatchedEndTag, 1, 11, "#(a(b),c)"},
        // An end tag name is compared as a whole name.
        {"<ab><a></ab>", nullptr, warningUnmatchedEndTag, 1, kEnd, "ab(a)"},
        {"<a><ab></a>", nullptr, warningUnmatchedEndTag, 1, kEnd, "a(ab)"},
        // Open declarations at the end of the text are no warning.
        {"<?xml?><r>", nullptr, warningUnmatchedEndTag, 1, kEnd, "?xml(r)"},
        {"<?xml?><r/>", nullptr, errorNone, U, U, "?xml(r)"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// An element waits as a leaf while it holds only attributes and at most one
// text; whatever comes next (a child, a clear tag, a second text, an end tag
// for an ancestor, the end of the text) must leave its items in document
// order and its attributes its own.
TEST_F(ParseTest, ElementsWaitingAsLeaves) {
    const auto U8 = XMLNode::charEncodingUTF8;
    const ParseCase cases[] = {
        {"<a k='1' j='2'>t</a>", nullptr, errorNone, U, U, "a{k=1,j=2}(\"t\")"},
        {"<r><a k='1'/><b j='2'>t</b></r>", nullptr, errorNone, U, U, "r(a{k=1},b{j=2}(\"t\"))"},
        // A child after the text: the text goes first.
        {"<a k='1'>t<b m='2'/>u</a>", nullptr, errorNone, U, U, "a{k=1}(\"t\",b{m=2},\"u\")"},
        {"<a>t<b>u</b>v</a>", nullptr, errorNone, U, U, "a(\"t\",b(\"u\"),\"v\")"},
        // A clear tag after the text, kept or joined across.
        {"<a k='1'>t<![CDATA[c]]></a>", nullptr, errorNone, U, U,
         "a{k=1}(\"t\",[<![CDATA[|c|]]>])"},
        {"<a k='1'>t<!--c-->u</a>", nullptr, errorNone, U, U, "a{k=1}(\"tu\")"},
        {"<a>t<!--c-->u</a>", nullptr, errorNone, U, U, "a(\"t\",[<!--|c|-->],\"u\")", U8, 1, 0},
        // A second text with nothing kept between.
        {"<a>t<?p?>u</a>", nullptr, errorNone, U, U, "a(\"t\",?p,\"u\")"},
        // The leaf closed by an ancestor's end tag, or by the end of the text.
        {"<r><a k='1'>t</r>", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(a{k=1}(\"t\"))"},
        {"<r><a k='1'>t", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(a{k=1}(\"t\"))"},
        {"<r><a k='1'", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(a{k=1})"},
        {"<r><a>t</b></r>", nullptr, errorUnmatchedEndTag, 1, 12, "-"},
        // A declaration waiting as a leaf closes at its "?>".
        {"<r><?p a='1'?>t</r>", nullptr, errorNone, U, U, "r(?p{a=1},\"t\")"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Elements that hold children are written by the shape of what they hold:
// children and attributes alone, one text besides them (before, between or
// after), or anything else.  Each must keep its items in document order.
TEST_F(ParseTest, ElementsHoldingChildren) {
    const ParseCase cases[] = {
        {"<a><b/></a>", nullptr, errorNone, U, U, "a(b)"},
        {"<a k='1' j='2'><b/><c/></a>", nullptr, errorNone, U, U, "a{k=1,j=2}(b,c)"},
        {"<r>\n <a/>\n <b k='1'>t</b>\n <c><d/></c>\n <e/>\n <f/>\n <g/>\n</r>", nullptr, errorNone,
         U, U, "r(a,b{k=1}(\"t\"),c(d),e,f,g)"},
        // One text besides, in every place.
        {"<a k='1'>t<b/><c/></a>", nullptr, errorNone, U, U, "a{k=1}(\"t\",b,c)"},
        {"<a><b/>t<c/></a>", nullptr, errorNone, U, U, "a(b,\"t\",c)"},
        {"<a><b/><c/>t</a>", nullptr, errorNone, U, U, "a(b,c,\"t\")"},
        {"<a>t &lt;1&gt;<b/></a>", nullptr, errorNone, U, U, "a(\"t <1>\",b)"},
        // Two texts, or a clear tag besides.
        {"<a>t<b/>u<c/></a>", nullptr, errorNone, U, U, "a(\"t\",b,\"u\",c)"},
        {"<a><b/><!--c--><d/></a>", nullptr, errorNone, U, U, "a(b,[<!--|c|-->],d)"},
        {"<a>t<!--c--><b/></a>", nullptr, errorNone, U, U, "a(\"t\",[<!--|c|-->],b)"},
        // Closed by an ancestor's end tag, or by the end of the text.
        {"<r><a k='1'><b/></r>", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(a{k=1}(b))"},
        {"<r><a>t<b/>", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(a(\"t\",b))"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// The forms of start and end tags that the element parser reads directly
// (names right after "<" or "</", quoted values) next to the forms that it
// leaves to the tokens: each tag reads the same either way.
TEST_F(ParseTest, TagForms) {
    const ParseCase cases[] = {
        // Quoted values, white space around "=" or none between attributes.
        {"<a b=\"1\"c='2'/>", nullptr, errorNone, U, U, "a{b=1,c=2}"},
        {"<a\n b\t=\n'1'\r\n c = \"2\"\n/>", nullptr, errorNone, U, U, "a{b=1,c=2}"},
        // An unquoted value, an attribute without value, a quote that meets
        // "<" or the end of the text: each read by the tokens, the
        // attributes around it directly.
        {"<a b=\"1\" c=2 d=\"3\"/>", nullptr, errorNone, U, U, "a{b=1,c=2,d=3}"},
        {"<a b=\"1\" c d=\"3\"/>", nullptr, errorNone, U, U, "a{b=1,c,d=3}"},
        {"<a b=\"x<y\"/>", nullptr, errorUnexpectedToken, 1, 9, "-"},
        {"<a b='x\"y' c=\"x'y\"/>", nullptr, errorNone, U, U, "a{b=x\"y,c=x'y}"},
        // A "/" ends a name only before ">".
        {"<a b=\"1\"/ >", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1,/}"},
        {"<a b=\"1\"/x>", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1,/x}"},
        {"<a/ ></a/>", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<a/b c='1'/>", nullptr, errorNone, U, U, "a/b{c=1}"},
        {"<a/b></a/b>", nullptr, errorNone, U, U, "a/b"},
        {"<a></a/>", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<ab></a/b>", nullptr, errorUnmatchedEndTag, 1, kEnd, "-"},
        // End tags: white space before the name or the ">", and other bytes
        // after the name.
        {"<a></ a>", nullptr, errorNone, U, U, "a"},
        {"<a></a\n\t>", nullptr, errorNone, U, U, "a"},
        {"<a><b></a ><c/>", nullptr, warningUnmatchedEndTag, 1, 12, "#(a(b),c)"},
        {"<a></a=>", nullptr, errorMissingEndTagName, 1, 8, "-"},
        {"<a>x</a<b>", nullptr, errorMissingEndTagName, 1, 9, "-"},
        // Long names, around the 16 bytes compared before the end of the
        // text is looked at, with their end tags whole or cut by the end.
        {"<abcdefghijklmno>t</abcdefghijklmno>", nullptr, errorNone, U, U,
         "abcdefghijklmno(\"t\")"},
        {"<abcdefghijklmnop>t</abcdefghijklmnop>", nullptr, errorNone, U, U,
         "abcdefghijklmnop(\"t\")"},
        {"<abcdefghijklmnopq>t</abcdefghijklmnopq>", nullptr, errorNone, U, U,
         "abcdefghijklmnopq(\"t\")"},
        {"<abcdefghijklmno>t</abcdefghijklmno", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<abcdefghijklmnop>t</abcdefghijklmnop", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<abcdefghijklmnop>t</abcdefghij", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<r><abcdefghijklmnopq>t</abcdefghijklmnopq", nullptr, errorMissingEndTagName, 1, kEnd,
         "-"},
        // Multibyte characters in names and values, in several encodings;
        // a lead byte that takes the closing quote as its trail byte.
        {"<\xC3\xA9t\xC3\xA9 a=\"1\"></\xC3\xA9t\xC3\xA9>", nullptr, errorNone, U, U,
         "\xC3\xA9t\xC3\xA9{a=1}"},
        {"<a\xC3\xA9 \xC3\xA9"
         "b=\"\xC3\xA9\"></a\xC3\xA9>",
         nullptr, errorNone, U, U,
         "a\xC3\xA9{\xC3\xA9"
         "b=\xC3\xA9}"},
        {"<a b=\"\x81\">t</a>\"/>", nullptr, errorNone, U, U, "#(a{b=\"\x81\"}(\"t\"),\"\"/>\")",
         XMLNode::charEncodingShiftJIS},
        {"<a\x81=\"1\" b=\"\x83\\\"></a\x81=>", nullptr, errorUnmatchedEndTag, 1, 19, "-",
         XMLNode::charEncodingShiftJIS},
        {"<a b=\"\xA4@\"></a>", nullptr, errorNone, U, U, "a{b=\xA4@}", XMLNode::charEncodingBig5},
        // References in values (a reference to character 0 ends the value);
        // an "&" that a lead byte takes as its trail byte begins none.
        {"<a b=\"\xC3&amp;\" c='&#x41;' d=\"x&lt;\"/>", nullptr, errorNone, U, U,
         "a{b=\xC3&amp;,c=A,d=x<}"},
        {"<a b=\"\x81&amp;\" c=\"&amp;\x81\"/>", nullptr, errorNone, U, U,
         "a{b=\x81&amp;,c=\"&\x81\"}", XMLNode::charEncodingShiftJIS},
        {"<a b=\"&amp;&lt;&#65;\" c='&bad;'/>", nullptr, errorUnknownCharacterEntity, 1, 32, "-"},
        {"<a x=\"&#0;z\" y=\"v\"/>", nullptr, errorNone, U, U, "a{x=,y=v}"},
        // A "?" after the value of an element that is no declaration.
        {"<a b=\"1\"?>", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1,?}"},
        // End tags in another case; names that begin like clear tags or
        // declarations.
        {"<a b=\"1\"><c d='2'/>t</A>", nullptr, errorNone, U, U, "a{b=1}(c{d=2},\"t\")"},
        {"<Pa b=\"1\">x</Pa><PRE>y</PRE>", nullptr, errorNone, U, U,
         "#(Pa{b=1}(\"x\"),[<PRE>|y|</PRE>])"},
        {"<a><!x y=\"1\"/></a>", nullptr, errorNone, U, U, "a(!x{y=1})"},
        {"<a><?pi b=\"1\"?></a>", nullptr, errorNone, U, U, "a(?pi{b=1})"},
        // A start or end tag cut short by the end of the text.
        {"<a b=\"1", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=\"1}"},
        {"<a b=\"1\"", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1}"},
        {"<a b=", nullptr, warningUnmatchedEndTag, 1, kEnd, "a"},
        // A ">" right after a value of any form ends the tag.
        {"<a b='1'>t</a><c d=x>u</c><e f=\"\">v</e>", nullptr, errorNone, U, U,
         "#(a{b=1}(\"t\"),c{d=x}(\"u\"),e{f=}(\"v\"))"},
        {"<r><?pi a='1'>t</r>", nullptr, warningUnmatchedEndTag, 1, kEnd, "r(?pi{a=1}(\"t\"))"},
        {"<a b='1'>", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1}"},
        {"<a b", nullptr, warningUnmatchedEndTag, 1, kEnd, "a"},
        {"<a b=\"1\" ", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1}"},
        {"<a b=\"1\"/", nullptr, warningUnmatchedEndTag, 1, kEnd, "a{b=1}"},
        {"<a>x</a", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<a>x</", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<a>x</a ", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ParseTest, Errors) {
    const ParseCase cases[] = {
        {"<>", nullptr, warningNoXMLTagFound, 1, 3, "#"},  // no child before the error
        {"<? >", nullptr, warningNoXMLTagFound, 1, kEnd, "#"},
        {"<!-- x", nullptr, warningNoXMLTagFound, 1, 5, "#"},
        {"<a>< >", nullptr, errorMissingStartTagName, 1, kEnd, "-"},
        {"<a><?=", nullptr, errorMissingStartTagName, 1, kEnd, "-"},
        {"<a><", nullptr, errorMissingStartTagName, 1, kEnd, "-"},
        {"<a></a b>", nullptr, errorMissingEndTagName, 1, 9, "-"},
        {"<a></>", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<a></a", nullptr, errorMissingEndTagName, 1, kEnd, "-"},
        {"<a></'a'>", nullptr, errorMissingEndTagName, 1, 9, "-"},
        {"<a><b></c></a>", nullptr, errorUnmatchedEndTag, 1, 11, "-"},
        {"<a><!-- x", nullptr, errorUnmatchedClearTagEnd, 1, 8, "-"},
        {"<a><![CDATA[x]]", nullptr, errorUnmatchedClearTagEnd, 1, 13, "-"},
        {"<a><!DOCTYPE x", nullptr, errorUnmatchedClearTagEnd, 1, 13, "-"},
        {"<a><!DOCTYPE x [ <y> ]", nullptr, errorUnmatchedClearTagEnd, 1, 13, "-"},
        {"<a><PRE>x</pre>", nullptr, errorUnmatchedClearTagEnd, 1, 9, "-"},
        {"<a b=>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a b='1' ='2'>", nullptr, errorUnexpectedToken, 1, 11, "-"},
        {"<a 'b'>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a <b>", nullptr, errorUnexpectedToken, 1, 5, "-"},
        {"<a b <c>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a b 'c'>", nullptr, errorUnexpectedToken, 1, 9, "-"},
        {"<a b=<c>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a b==c>", nullptr, errorUnexpectedToken, 1, 7, "-"},
        {"<a b=/>", nullptr, errorUnexpectedToken, 1, 8, "-"},
        {"<a =>", nullptr, errorUnexpectedToken, 1, 5, "-"},
        {"<a </a>", nullptr, errorUnexpectedToken, 1, 6, "-"},
        {"<a <!-- x -->>", nullptr, errorUnexpectedToken, 1, 8, "-"},
        {"<a b <?x>", nullptr, errorUnexpectedToken, 1, 8, "-"},
        {"<a>&nbsp;</a>", nullptr, errorUnknownCharacterEntity, 1, 12, "-"},
        {"<a>a & b</a>", nullptr, errorUnknownCharacterEntity, 1, 11, "-"},
        {"<a x='&#300;'/>", nullptr, errorCharacterCodeAbove255, 1, 14, "-",
         XMLNode::charEncodingLegacy},
        {"<a x=&#x1FF;/>", nullptr, errorCharacterCodeAbove255, 1, 13, "-",
         XMLNode::charEncodingShiftJIS},
        {"<a x='&#55296;'/>", nullptr, errorCharacterCodeAbove255, 1, 16, "-"},
        {"<a x=&#x110000;/>", nullptr, errorCharacterCodeAbove255, 1, 16, "-"},
        {"<a>&#12a;", nullptr, errorUnknownCharacterEntity, 1, kEnd, "-"},
        // Errors on later lines and after multibyte characters.
        {"<a>\n\n<bc=>", nullptr, errorUnexpectedToken, 3, 5, "-"},
        {"<a>\r\n\t<b c=>", nullptr, errorUnexpectedToken, 2, 8, "-"},
        {"<a>\n\xC3\xA9\xE2\x82\xAC<b=", nullptr, errorUnexpectedToken, 2, 6, "-"},
        {"<a>\n\xC3\xA9\xE2\x82\xAC<b=", nullptr, errorUnexpectedToken, 2, 9, "-",
         XMLNode::charEncodingLegacy},
        {"<a>\n\x83\x40<b=", nullptr, errorUnexpectedToken, 2, 5, "-",
         XMLNode::charEncodingShiftJIS},
        {"<a>\n\x83\x40\n<b></a>", nullptr, warningUnmatchedEndTag, 3, 8, "a(\"\x83\x40\",b)",
         XMLNode::charEncodingShiftJIS},
        {"<a>\n\xA1\xA1<b=", nullptr, errorUnexpectedToken, 2, 5, "-", XMLNode::charEncodingGB2312},
        {"<a>\n\x81\x40<b=", nullptr, errorUnexpectedToken, 2, 5, "-", XMLNode::charEncodingGBK},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ParseTest, NullText) {
    XMLResults r = {errorNone, kUntouched, kUntouched};
    XMLNode n = XMLNode::parseString(nullptr, "a", &r);
    EXPECT_TRUE(n.isEmpty());
    EXPECT_EQ(r.errorCode, errorNoElements);
    EXPECT_EQ(r.line, 0);
    EXPECT_EQ(r.column, 0);
}

// A 0x3C byte after a lead byte belongs to the character in the multibyte
// encodings, and is markup in legacy mode.
TEST_F(ParseTest, MultibyteCharactersAreNeverMarkup) {
    const auto U8 = XMLNode::charEncodingUTF8;
    const ParseCase cases[] = {
        {"<a>\x83<b/></a>", nullptr, errorNone, U, U, "a(\"\x83<b/>\")",
         XMLNode::charEncodingShiftJIS},
        {"<a>\x83<b/></a>", nullptr, errorNone, U, U, "a(\"\x83\",b)", XMLNode::charEncodingLegacy},
        {"<a>\xA1<b/></a>", nullptr, errorNone, U, U, "a(\"\xA1<b/>\")",
         XMLNode::charEncodingGB2312},
        {"<a>\xA0<b/></a>", nullptr, errorNone, U, U, "a(\"\xA0\",b)", XMLNode::charEncodingGB2312},
        {"<a>\x81<b/></a>", nullptr, errorNone, U, U, "a(\"\x81<b/>\")", XMLNode::charEncodingGBK},
        {"<a>\x81<b/></a>", nullptr, errorNone, U, U, "a(\"\x81<b/>\")", XMLNode::charEncodingBig5},
        {"<a>\xC3<b/></a>", nullptr, errorNone, U, U, "a(\"\xC3<b/>\")", U8},
        {"<a>\xE3<b/></a>", nullptr, errorNone, U, U, "a(\"\xE3<b/>\")", U8},
        {"<a>\x80<b/></a>", nullptr, errorNone, U, U, "a(\"\x80\",b)", U8},
        // Names, values and quoted strings step over characters whole too.
        {"<\x83<>x</\x83<>", nullptr, errorNone, U, U, "\x83<(\"x\")",
         XMLNode::charEncodingShiftJIS},
        {"<a b='\x83''/>", nullptr, errorNone, U, U, "a{b=\x83'}", XMLNode::charEncodingShiftJIS},
        {"<a b='\x83''/>", nullptr, errorNone, U, U, "a{b=\x83,'}", XMLNode::charEncodingLegacy},
        {"<a>\x83&amp;</a>", nullptr, errorNone, U, U, "a(\"\x83&amp;\")",
         XMLNode::charEncodingShiftJIS},
        {"<!DOCTYPE \x83<>", nullptr, warningNoXMLTagFound, 1, 13, "#([<!DOCTYPE| \x83<|>])",
         XMLNode::charEncodingShiftJIS},
        // Trimming white space never takes the trail byte of a character.
        {"<a>x\x83 </a>", nullptr, errorNone, U, U, "a(\"x\x83 \")", XMLNode::charEncodingShiftJIS},
        {"<a>x\x83  \n</a>", nullptr, errorNone, U, U, "a(\"x\x83 \")",
         XMLNode::charEncodingShiftJIS},
        {"<a>x\x83 </a>", nullptr, errorNone, U, U, "a(\"x\x83\")", XMLNode::charEncodingLegacy},
        {"<a>\x81\t\x81\t</a>", nullptr, errorNone, U, U, "a(\"\x81\t\x81\t\")",
         XMLNode::charEncodingGBK},
        {"<a>\xE5i\n</a>", nullptr, errorNone, U, U, "a(\"\xE5i\n\")", U8},
        {"<a>\xE5i\n\n</a>", nullptr, errorNone, U, U, "a(\"\xE5i\n\")", U8},
        {"<a>\xC3\xA9 \n</a>", nullptr, errorNone, U, U, "a(\"\xC3\xA9\")", U8},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ParseTest, WhiteSpaceAndCommentSettings) {
    const auto U8 = XMLNode::charEncodingUTF8;
    const ParseCase cases[] = {
        {"<a>  x  <b/>  </a>", nullptr, errorNone, U, U, "a(\"x\",b)"},
        {"<a>  x  <b/>  </a>", nullptr, errorNone, U, U, "a(\"  x  \",b,\"  \")", U8, 0},
        {"<a>\r\n\tx y\t\r\n</a>", nullptr, errorNone, U, U, "a(\"x y\")"},
        {"<a> &#32; </a>", nullptr, errorNone, U, U, "a(\" \")"},
        // White space that references stand for stays, at either end, in a
        // text decoded on the way to its end tag (its first reference in its
        // first 16 bytes) or once read.
        {"<a>&#32;x &#32;</a>", nullptr, errorNone, U, U, "a(\" x  \")"},
        {"<a>&#32;x  </a>", nullptr, errorNone, U, U, "a(\" x\")"},
        {"<a>&#x9;&#10;x&lt;&#32;\n</a>", nullptr, errorNone, U, U, "a(\"\t\nx< \")"},
        {"<a>xxxxxxxxxxxxxxxxxx&#32;  </a>", nullptr, errorNone, U, U,
         "a(\"xxxxxxxxxxxxxxxxxx \")"},
        {"<r>a<!--x-->b</r>", nullptr, errorNone, U, U, "r(\"a\",[<!--|x|-->],\"b\")", U8, 1, 0},
        {"<r>a<!--x-->b</r>", nullptr, errorNone, U, U, "r(\"ab\")"},
        {"<r>a <!--x--> b</r>", nullptr, errorNone, U, U, "r(\"a  b\")", U8, 0, 1},
        {"<r>a<!--x-->b<!--y-->c</r>", nullptr, errorNone, U, U, "r(\"abc\")"},
        {"<r><c/>a<!--x-->b<d/></r>", nullptr, errorNone, U, U, "r(c,\"ab\",d)"},
        {"<r>a<!--x--><!--y-->b</r>", nullptr, errorNone, U, U,
         "r(\"a\",[<!--|x|-->],[<!--|y|-->],\"b\")"},
        {"<r>a<![CDATA[x]]>b</r>", nullptr, errorNone, U, U, "r(\"a\",[<![CDATA[|x|]]>],\"b\")"},
        {"<r><!--x-->b</r>", nullptr, errorNone, U, U, "r([<!--|x|-->],\"b\")"},
        {"<r>a<!--x--></r>", nullptr, errorNone, U, U, "r(\"a\",[<!--|x|-->])"},
        {"<r>a<!--x--><c/>b</r>", nullptr, errorNone, U, U, "r(\"a\",[<!--|x|-->],c,\"b\")"},
        {"<r> <!--x-->b</r>", nullptr, errorNone, U, U, "r([<!--|x|-->],\"b\")"},
        {"<r>a<!--x--> </r>", nullptr, errorNone, U, U, "r(\"a\",[<!--|x|-->])"},
        {"<r> <!--x-->b</r>", nullptr, errorNone, U, U, "r(\" \",[<!--|x|-->],\"b\")", U8, 0, 0},
        {"<r> <!--x-->b</r>", nullptr, errorNone, U, U, "r(\" b\")", U8, 0, 1},
        {"<r>a<!--x-->b<!--y--></r>", nullptr, errorNone, U, U, "r(\"ab\",[<!--|y|-->])"},
        {"<r>a<!--x-->&bad;</r>", nullptr, errorUnknownCharacterEntity, 1, 20, "-"},
        {"<r>a<!--x-->&#0;b</r>", nullptr, errorNone, U, U, "r(\"a\")"},
        // A text holding character 0 is joined at its first zero byte.
        {"<r>a&#0;b<!--x-->c<!--y-->d</r>", nullptr, errorNone, U, U, "r(\"acd\")"},
        // Top level texts follow the same rules.
        {"a<!--x-->b<r/>", nullptr, errorNone, U, U, "#(\"ab\",r)"},
        {"'x' = y /> z<a>'x' = y /> z</a>", nullptr, errorNone, U, U,
         "#(\"'x' = y /> z\",a(\"'x' = y /> z\"))"},
    };
    runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Real documents that used to be read wrongly, in every encoding mode: each
// parses without any fault, and its tree, written compact and formatted,
// reads back as the same tree.  Character references above 127 are
// characters of UTF-8 mode only.
TEST_F(ParseTest, RealDocumentsReadRightAndReadBack) {
    const struct {
        const char* text;
        const char* tree;  // dumpTree form in every mode, or in UTF-8 mode when `bytes` is given
        const char* bytes = nullptr;  // the tree in the other modes
    } cases[] = {
        {"<doc><?pi?></doc>", "doc(?pi)"},
        {"<doc>a<?pi?>b<?q?></doc>", "doc(\"a\",?pi,\"b\",?q)"},
        {"<?xml version='1.0'?><doc><?linebreak?><p/></doc>",
         "?xml{version=1.0}(doc(?linebreak,p))"},
        {"<!DOCTYPE a [ <!ELEMENT a EMPTY> ] >\n<a/>",
         "#([<!DOCTYPE| a [ <!ELEMENT a EMPTY> |]>],a)"},
        {"<!DOCTYPE a [\n<!ENTITY e 'v'>\n]\n>\n<a><b/></a>",
         "#([<!DOCTYPE| a [\n<!ENTITY e 'v'>\n|]>],a(b))"},
        {"<p>caf&#233; &#8217;x&#x2019; &#x20AC;&#x1F600;</p>",
         "p(\"caf\xC3\xA9 \xE2\x80\x99x\xE2\x80\x99 \xE2\x82\xAC\xF0\x9F\x98\x80\")", "-"},
        {"<p a='&#233;'>&#xE9;<b/></p>", "p{a=\xC3\xA9}(\"\xC3\xA9\",b)", "p{a=\xE9}(\"\xE9\",b)"},
    };
    for (XMLNode::XMLCharEncoding e :
         {XMLNode::charEncodingUTF8, XMLNode::charEncodingLegacy, XMLNode::charEncodingShiftJIS,
          XMLNode::charEncodingGB2312, XMLNode::charEncodingBig5, XMLNode::charEncodingGBK}) {
        XMLNode::setGlobalOptions(e, 1, 1, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "encoding " << e << " text " << c.text);
            const char* expected = c.bytes && e != XMLNode::charEncodingUTF8 ? c.bytes : c.tree;
            XMLResults r;
            XMLNode node = XMLNode::parseString(c.text, nullptr, &r);
            EXPECT_EQ(dumpTree(node), expected);
            if (std::strcmp(expected, "-") == 0) {
                EXPECT_EQ(r.errorCode, errorCharacterCodeAbove255);
                continue;
            }
            EXPECT_EQ(r.errorCode, errorNone);
            // In the double-byte modes a reference stays one byte, and a byte
            // above 127 written out starts a two-byte character there.
            const bool doubleByte = e != XMLNode::charEncodingUTF8 &&
                                    e != XMLNode::charEncodingLegacy;
            if (c.bytes && doubleByte) continue;
            for (int format : {0, 1}) {
                char* written = node.createXMLString(format);
                ASSERT_NE(written, nullptr);
                XMLResults again;
                XMLNode back = XMLNode::parseString(written, nullptr, &again);
                EXPECT_EQ(again.errorCode, errorNone) << written;
                EXPECT_TRUE(TreesEqual(node, back)) << written;
                freeXMLString(written);
            }
        }
    }
    // A text made by a reference to white space at its edge is trimmed when
    // the written text is read again: the one tree that does not read back.
    XMLNode node = XMLNode::parseString("<a>&#32;x&#10;</a>");
    EXPECT_EQ(dumpTree(node), "a(\" x\n\")");
    char* written = node.createXMLString(0);
    EXPECT_EQ(dumpTree(XMLNode::parseString(written)), "a(\"x\")");
    freeXMLString(written);
}

}  // namespace
