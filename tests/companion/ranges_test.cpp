// The companion's ranges, views and lookups against the same operations
// written with the plain interface: the same items in the same order, the
// very strings of the tree, the same handles.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "internals.h"
#include "xmlParser.hpp"

using xml_internal::NodeAccess;

namespace {

// Two handles count as the same node only when NodeAccess::data gives one pointer for both, so a
// copy of a handle matches while a separate node with the same content does not.
bool sameNode(const XMLNode& a, const XMLNode& b) {
    return NodeAccess::data(a) == NodeAccess::data(b);
}

// Between them the documents hold names that differ only in case (book and BOOK, a and A), a
// valueless attribute, an empty value, CDATA beside comments and processing instructions, several
// top-level items, text with no element, and entities.
const char* const kDocuments[] = {
    "<library><book id='b1' year='1859'>A Tale<![CDATA[ of <Two> ]]>Trees<!--c--></book>"
    "<BOOK id='b2'/><magazine issue='42'>Weekly</magazine><book flag id='b3'>x</book></library>",
    "<?xml version='1.0'?><!DOCTYPE r><!-- lead --><r a='1' A='2' b=''><x/>t1<y>in</y>t2"
    "<![CDATA[cd]]><x>second</x><?pi?></r>",
    "<a/><b/>text at the top<c k='v'/>",
    "plain text only",
    "<deep><l1><l2><l3 v='&amp;&lt;'>&#233;t&#233;</l3></l2></l1></deep>",
};

// Every node of the tree, found with the plain interface (breadth first).
std::vector<XMLNode> allNodes(const XMLNode& root) {
    // The vector grows while it is walked, so it is indexed rather than iterated: push_back may
    // move the elements, and nodes[k] is looked up again on each pass.
    std::vector<XMLNode> nodes{root};
    for (size_t k = 0; k < nodes.size(); k++)
        for (int i = 0; i < nodes[k].nChildNode(); i++) nodes.push_back(nodes[k].getChildNode(i));
    return nodes;
}

// Child names to look up at `n`: each child's own, changed in case, and one
// that no child has.
std::vector<std::string> namesToTry(const XMLNode& n) {
    // "missing" and "" are always tried; children a and b give missing, "", a, A, b, B, with
    // repeats kept when names repeat.
    std::vector<std::string> names{"missing", ""};
    for (int i = 0; i < n.nChildNode(); i++) {
        const char* name = n.getChildNode(i).getName();
        if (!name) continue;
        std::string upper = name;
        // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative
        // values.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(name);
        names.push_back(upper);
    }
    return names;
}

std::vector<std::string> attributeNamesToTry(const XMLNode& n) {
    // A name with "x" appended is tried beside each real one: id also tries idx.
    std::vector<std::string> names{"missing", ""};
    for (int i = 0; i < n.nAttribute(); i++) {
        names.push_back(n.getAttributeName(i));
        names.push_back(std::string(n.getAttributeName(i)) + "x");
    }
    return names;
}

class CompanionDocuments : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        XMLResults r;
        root = XMLNode::parseString(GetParam(), nullptr, &r);
        // Only result codes that come before errorNoXMLData in the enum's order are accepted, so
        // every listed document must parse to a usable tree.
        ASSERT_LT(r.errorCode, errorNoXMLData) << GetParam();
        nodes = allNodes(root);
        // The empty handle is added so that every check also runs on a node with no data.
        nodes.push_back(XMLNode());  // the empty node too
    }
    XMLNode root;
    std::vector<XMLNode> nodes;
};

TEST_P(CompanionDocuments, IndexedRangesGiveTheItemsOfThePlainAccessors) {
    for (const XMLNode& n : nodes) {
        int i = 0;
        // The range's i-th item must be the very node getChildNode(i) gives; i then counts the
        // items against nChildNode.
        for (XMLNode c : xmlparser::children(n)) EXPECT_TRUE(sameNode(c, n.getChildNode(i++)));
        EXPECT_EQ(i, n.nChildNode());
        EXPECT_EQ(xmlparser::children(n).size(), n.nChildNode());

        i = 0;
        for (XMLAttribute a : xmlparser::attributes(n)) {
            EXPECT_EQ(a.name, n.getAttributeName(i));
            EXPECT_EQ(a.value, n.getAttributeValue(i));
            i++;
        }
        EXPECT_EQ(i, n.nAttribute());

        i = 0;
        // Pointers are compared, not contents: each view must point into the tree's own string.
        for (std::string_view t : xmlparser::texts(n)) EXPECT_EQ(t.data(), n.getText(i++));
        EXPECT_EQ(i, n.nText());

        i = 0;
        for (XMLClear c : xmlparser::clears(n)) {
            const XMLClear plain = n.getClear(i++);
            EXPECT_EQ(c.value, plain.value);
            EXPECT_EQ(c.openTag, plain.openTag);
            EXPECT_EQ(c.closeTag, plain.closeTag);
        }
        EXPECT_EQ(i, n.nClear());

        i = 0;
        // The kind is checked with ASSERT so that a mismatch stops the test before fields that
        // depend on the kind are compared.
        for (const XMLContentEntry& e : xmlparser::contents(n)) {
            const XMLContentEntry plain = n.enumContents(i++);
            ASSERT_EQ(e.kind, plain.kind);
            EXPECT_TRUE(sameNode(e.childNode, plain.childNode));
            EXPECT_EQ(e.attribute.name, plain.attribute.name);
            EXPECT_EQ(e.attribute.value, plain.attribute.value);
            EXPECT_EQ(e.text, plain.text);
            EXPECT_EQ(e.clear.value, plain.clear.value);
        }
        EXPECT_EQ(i, n.nElement());
    }
}

TEST_P(CompanionDocuments, NamedChildrenVisitWhatThePlainIteratorVisits) {
    for (const XMLNode& n : nodes) {
        for (const std::string& name : namesToTry(n)) {
            std::vector<XMLNode> plain;
            int it = 0;
            // getChildNode advances `it` past each match and returns an empty node once the
            // matches run out.
            for (XMLNode c = n.getChildNode(name.c_str(), &it); !c.isEmpty();
                 c = n.getChildNode(name.c_str(), &it))
                plain.push_back(c);
            size_t k = 0;
            // Checked before plain[k] is read, so a range with extra items cannot index past the
            // vector.
            for (XMLNode c : xmlparser::children(n, name)) {
                ASSERT_LT(k, plain.size()) << name;
                EXPECT_TRUE(sameNode(c, plain[k++])) << name;
            }
            EXPECT_EQ(k, plain.size()) << name;
            EXPECT_EQ(xmlparser::childCount(n, name), n.nChildNode(name.c_str())) << name;
            // Negative and far-too-large occurrences are included, so out-of-range choices must
            // agree with the plain lookup too.
            for (int occurrence : {-1, 0, 1, 2, 7})
                EXPECT_TRUE(sameNode(xmlparser::child(n, name, occurrence),
                                     n.getChildNode(name.c_str(), occurrence)))
                    << name << " " << occurrence;
        }
    }
}

TEST_P(CompanionDocuments, ViewsPointAtTheStringsOfThePlainAccessors) {
    for (const XMLNode& n : nodes) {
        EXPECT_EQ(xmlparser::name(n).data(), n.getName());
        EXPECT_EQ(xmlparser::text(n).data(), n.getText());
        for (const std::string& a : attributeNamesToTry(n)) {
            const char* plain = n.getAttribute(a.c_str());
            const std::string_view got = xmlparser::attribute(n, a, "default");
            // A set attribute must come back as the tree's own pointer; an unset one gives the
            // default, compared by content.
            if (plain) {
                EXPECT_EQ(got.data(), plain) << a;
            } else {
                EXPECT_EQ(got, "default") << a;
            }
            EXPECT_EQ(xmlparser::hasAttribute(n, a), n.isAttributeSet(a.c_str()) != 0) << a;
        }
    }
}

// The character data as the command-line tool's `get` joins it: texts and
// CDATA values in document order, comments and other clear tags left out.
TEST_P(CompanionDocuments, CharacterDataJoinsTextsAndCdataInDocumentOrder) {
    for (const XMLNode& n : nodes) {
        // For the first book of the first document this gives "A Tale" + " of <Two> " + "Trees",
        // with the comment dropped; only direct texts count, never those of child elements.
        std::string plain;
        for (int i = 0; i < n.nElement(); i++) {
            const XMLContentEntry e = n.enumContents(i);
            if (e.kind == elementText) plain += e.text;
            if (e.kind == elementClear && std::string(e.clear.openTag) == "<![CDATA[")
                plain += e.clear.value;
        }
        EXPECT_EQ(xmlparser::characterData(n), plain);
        // The prefix must survive: appending adds after what the string already holds.
        std::string appended = "kept:";
        EXPECT_TRUE(xmlparser::appendCharacterData(n, appended));
        EXPECT_EQ(appended, "kept:" + plain);
    }
}

// Each document runs through every TEST_P of the fixture.
INSTANTIATE_TEST_SUITE_P(Shapes, CompanionDocuments, ::testing::ValuesIn(kDocuments));

TEST(CompanionRanges, ARangeKeepsItsNodeAliveAndReadsTheCountAnew) {
    std::vector<std::string> names;
    // The parsed tree is held only by the range.
    for (XMLNode c : xmlparser::children(XMLNode::parseString("<r><a/><b/><c/></r>")))
        names.push_back(c.getName());
    // The parsed tree is a temporary, yet all three names are read, so the range kept it alive.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

    // Children removed during the loop end it where the plain loop's count
    // would.
    XMLNode r = XMLNode::parseString("<r><a/><b/><c/><d/></r>");
    int visited = 0;
    for (XMLNode c : xmlparser::children(r)) {
        visited++;
        // On the first visit d is deleted; with the count read anew at each step, the loop ends
        // after a, b and c.
        if (visited == 1) r.getChildNode(r.nChildNode() - 1).deleteNodeContent();
        (void)c;
    }
    EXPECT_EQ(visited, 3);
    const xmlparser::ChildRange copy = xmlparser::children(r);
    const xmlparser::ChildRange again = copy;
    // A copy of a copy still reads the node's current count, three after the deletion.
    EXPECT_EQ(again.size(), 3);
    EXPECT_TRUE(xmlparser::children(XMLNode()).empty());
    // An empty node's named range begins exactly where a range with no matches ends.
    EXPECT_TRUE(xmlparser::children(XMLNode(), "a").begin() == xmlparser::children(r, "zz").end());
}

// Names that reach the heap path (beyond the stack buffer) still match; a
// name holding a zero byte matches nothing, though its prefix is a name.
TEST(CompanionLookups, LongNamesMatchAndNamesWithAZeroByteMatchNothing) {
    // One below the capacity is the longest name that NamesUpToTheStackBuffer expects to stay off
    // the heap; the capacity itself and four times it take the heap path.
    for (size_t length : {size_t(1), xmlparser::detail::NameString::localCapacity - 1,
                          xmlparser::detail::NameString::localCapacity,
                          xmlparser::detail::NameString::localCapacity * 4}) {
        const std::string name(length, 'n');
        XMLNode r = XMLNode::createXMLTopNode("r");
        r.addChild(name.c_str());
        r.addAttribute(name.c_str(), "v");
        EXPECT_EQ(xmlparser::childCount(r, name), 1) << length;
        EXPECT_EQ(xmlparser::attribute(r, name), "v") << length;
        EXPECT_FALSE(xmlparser::child(r, name).isEmpty()) << length;
    }
    XMLNode r = XMLNode::parseString("<r a='1'><a/></r>");
    // The prefix "a" names both a child and an attribute, so finding nothing shows the lookup
    // reads all three bytes and stops at no zero byte.
    const std::string withZero("a\0b", 3);
    EXPECT_TRUE(xmlparser::child(r, withZero).isEmpty());
    EXPECT_EQ(xmlparser::childCount(r, withZero), 0);
    EXPECT_EQ(xmlparser::attribute(r, withZero, "none"), "none");
    EXPECT_FALSE(xmlparser::hasAttribute(r, withZero));
    EXPECT_TRUE(xmlparser::children(r, withZero).begin() == xmlparser::children(r, withZero).end());
}

TEST(CompanionLookups, NamesUpToTheStackBufferAreNotCopiedToTheHeap) {
    const std::string name(xmlparser::detail::NameString::localCapacity - 1, 'q');
    XMLNode r = XMLNode::createXMLTopNode("r");
    r.addChild(name.c_str()).addText("t");
    r.addAttribute(name.c_str(), "v");
    int found = 0;
    // The scope opens after the tree is built, so only the lookups' own allocations are counted.
    alloc_hook::Scope scope;
    found += xmlparser::childCount(r, name);
    found += xmlparser::hasAttribute(r, name) ? 1 : 0;
    found += xmlparser::attribute(r, name) == "v" ? 1 : 0;
    for (XMLNode c : xmlparser::children(r, name)) found += xmlparser::text(c) == "t" ? 1 : 0;
    // One from the count, one from hasAttribute, one from the value and one from the child's text.
    EXPECT_EQ(found, 4);
    EXPECT_EQ(scope.calls(), 0);
}

// Memory running out for a long name's heap copy: the lookups find nothing.
TEST(CompanionLookups, ALongNameWithoutMemoryFindsNothing) {
    // Twice the capacity forces a heap copy of the name.
    const std::string name(xmlparser::detail::NameString::localCapacity * 2, 'q');
    XMLNode r = XMLNode::createXMLTopNode("r");
    r.addChild(name.c_str());
    alloc_hook::Scope scope(0);
    // The refused copy turns into a count of zero rather than an error, and failed() confirms that
    // an allocation was tried and refused.
    EXPECT_EQ(xmlparser::childCount(r, name), 0);
    EXPECT_TRUE(scope.failed());
}

}  // namespace
