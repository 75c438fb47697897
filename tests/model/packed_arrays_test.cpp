// Records whose arrays lie packed after them (as the parser and deep copy
// write them) against records whose arrays are separate: every edit gives
// the same tree in both forms, deletions keep a record packed, and the first
// addition moves only the array pointers, not the arrays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "internals.h"
#include "tree_compare.h"
#include "tree_dump.h"

using namespace xml_internal;

namespace {

NodeData* D(const XMLNode& n) { return NodeAccess::data(n); }

// Every kind of record, each more than once, with children that hold
// records of their own.
// (A comment between two texts would join them: the comment stands after
// a child.)
const char* const kDocument =
    "<n a='1' b='2' c='3'>t0<c1/><!--k0-->t1<c2 x='y'>in<d/></c2>t2<![CDATA[k1]]>t3</n>";

// The element of kDocument, which the parse gives as the top node.
XMLNode parsedElement() {
    XMLNode n = XMLNode::parseString(kDocument);
    EXPECT_STREQ(n.getName(), "n");
    return n;
}

struct Edit {
    const char* name;
    std::function<void(XMLNode&)> apply;
    bool keepsPacked;  // a deletion or a store of a string, never an addition
};

const std::vector<Edit>& edits() {
    static const std::vector<Edit> all = {
        {"first attribute", [](XMLNode& n) { n.deleteAttribute(0); }, true},
        {"last attribute", [](XMLNode& n) { n.deleteAttribute(2); }, true},
        {"every attribute",
         [](XMLNode& n) {
             while (n.nAttribute()) n.deleteAttribute(0);
         },
         true},
        {"first text", [](XMLNode& n) { n.deleteText(0); }, true},
        {"middle text", [](XMLNode& n) { n.deleteText(2); }, true},
        {"every text",
         [](XMLNode& n) {
             while (n.nText()) n.deleteText(n.nText() - 1);
         },
         true},
        {"first clear tag", [](XMLNode& n) { n.deleteClear(0); }, true},
        {"last clear tag", [](XMLNode& n) { n.deleteClear(1); }, true},
        {"first child", [](XMLNode& n) { n.getChildNode(0).deleteNodeContent(); }, true},
        {"last child", [](XMLNode& n) { n.getChildNode(1).deleteNodeContent(); }, true},
        {"every kind in turn",
         [](XMLNode& n) {
             n.getChildNode(1).deleteNodeContent();
             n.deleteAttribute(1);
             n.deleteClear(0);
             n.deleteText(1);
             n.getChildNode(0).deleteNodeContent();
             n.deleteText(0);
         },
         true},
        {"strings stored",
         [](XMLNode& n) {
             n.updateText("T1", 1);
             n.updateAttribute("B", nullptr, 1);
             n.updateClear("K1", 1);
             n.getChildNode(1).updateText("IN", 0);
             n.updateName("N");
         },
         true},
        {"a child moved out",
         [](XMLNode& n) {
             XMLNode other = XMLNode::createXMLTopNode("o");
             other.addChild(n.getChildNode(1));
         },
         true},
        {"a text added", [](XMLNode& n) { n.addText("new", 2); }, false},
        {"an attribute added", [](XMLNode& n) { n.addAttribute("z", "9"); }, false},
        {"a clear tag added", [](XMLNode& n) { n.addClear("new", nullptr, nullptr, 0); }, false},
        {"a child added", [](XMLNode& n) { n.addChild("new", 0, 3); }, false},
        {"a child moved within", [](XMLNode& n) { n.addChild(n.getChildNode(1), 0); }, false},
    };
    return all;
}

class PackedArrays : public ::testing::TestWithParam<size_t> {};

// The edit applied to the parsed element and to a twin whose arrays were
// made separate first gives the same tree, and the parsed one stays packed
// unless something was added.
TEST_P(PackedArrays, EditGivesTheSameTreeInBothForms) {
    const Edit& edit = edits()[GetParam()];
    SCOPED_TRACE(edit.name);
    XMLNode packed = parsedElement();
    XMLNode separate = parsedElement();
    ASSERT_EQ(D(packed)->arrays, nullptr);
    ASSERT_EQ(orderOf(packed), (std::vector<int>{2, 0, 3, 6, 4, 10, 7, 14}));
    separate.addText("x");
    separate.deleteText(separate.nText() - 1);
    ASSERT_NE(D(separate)->arrays, nullptr);

    edit.apply(packed);
    edit.apply(separate);
    EXPECT_EQ(dumpTree(packed), dumpTree(separate));
    EXPECT_TRUE(TreeInvariantsHold(packed));
    EXPECT_EQ(D(packed)->arrays == nullptr, edit.keepsPacked);
    // Both read back the same after a further edit and a deep copy.
    packed.addText("end");
    separate.addText("end");
    EXPECT_EQ(dumpTree(packed.deepCopy()), dumpTree(separate));
}

INSTANTIATE_TEST_SUITE_P(Edits, PackedArrays, ::testing::Range<size_t>(0, edits().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = edits()[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// The first addition makes a table of the array pointers: the arrays that
// keep their room stay where the parser wrote them.
TEST(PackedArraysTable, FirstAdditionLeavesTheOtherArraysInPlace) {
    XMLNode n = parsedElement();
    NodeData* const d = D(n);
    XMLAttribute* const attributes = attributeArray(d);
    XMLClear* const clears = clearArray(d);
    n.addText("new");
    ASSERT_NE(d->arrays, nullptr);
    EXPECT_EQ(attributeArray(d), attributes);
    EXPECT_EQ(clearArray(d), clears);
    EXPECT_TRUE(inNodeBlock(d, attributes));
    EXPECT_STREQ(n.getText(4), "new");
    EXPECT_TRUE(TreeInvariantsHold(n));
}

// A packed record whose strings were replaced frees them when released,
// whatever its children: the release keeps its cursor in the child count,
// which no packed array of strings depends on (the sanitizer build sees a
// wrong free or a leak).
TEST(PackedArraysTable, ReleaseOfAnEditedPackedRecordFreesItsStrings) {
    XMLNode n = parsedElement();
    XMLNode child = n.getChildNode(1);
    n.updateText("replaced", 3);
    n.updateAttribute("v", nullptr, 2);
    n.updateClear("replaced", 0);
    ASSERT_EQ(D(n)->arrays, nullptr);
    EXPECT_STREQ(n.getText(3), "replaced");
    n = XMLNode();
    EXPECT_STREQ(child.getName(), "c2");  // kept by its handle, a root now
    EXPECT_EQ(child.getParentNode().getName(), nullptr);
}

}  // namespace

namespace {

// A record made to be added to carries its table in its own allocation:
// emptied while a handle holds it, it keeps that table and takes additions
// again (the sanitizer build sees a table freed on its own).
TEST(PackedArraysTable, AnEmptiedRecordKeepsItsOwnTable) {
    XMLNode top = XMLNode::createXMLTopNode("top");
    XMLNode child = top.addChild("c");
    child.addText("t");
    child.addAttribute("a", "1");
    const ArrayTable* const own = D(child)->arrays;
    ASSERT_NE(own, nullptr);
    child.deleteNodeContent();
    EXPECT_EQ(D(child)->arrays, own);
    EXPECT_EQ(child.nText(), 0);
    child.addText("again");
    child.addChild("g");
    EXPECT_EQ(D(child)->arrays, own);
    EXPECT_EQ(dumpTree(child), "#(\"again\",g)");  // nameless now
    EXPECT_TRUE(TreeInvariantsHold(child));
}

}  // namespace
