// Deleting attributes, texts and clear tags: renumbering of the later items
// of a kind, the order array, and release of a kind's array with its last
// record.
#include <gtest/gtest.h>

#include <vector>

#include "internals.h"
#include "tree_compare.h"

using namespace xml_internal;

namespace {

// Gives the raw record behind a handle, so the tests can check which of its arrays are still
// allocated.
NodeData* D(const XMLNode& n) { return NodeAccess::data(n); }

// Contents: text 0, child 0, text 1, clear 0, text 2 (entries 2, 0, 6, 3, 10).
class Mixed : public ::testing::Test {
protected:
    // The listed entries fit four times the index within the kind plus 0 for a child, 2 for a text
    // and 3 for a clear tag. For example, text 2 gives 4*2+2 = 10. The ASSERT stops each test when
    // the fixture was not built as described.
    void SetUp() override {
        n = XMLNode::createXMLTopNode("n");
        n.addText("t0");
        n.addChild("c");
        n.addText("t1");
        n.addClear("k0");
        n.addText("t2");
        ASSERT_EQ(orderOf(n), (std::vector<int>{2, 0, 6, 3, 10}));
    }
    XMLNode n;
};

TEST_F(Mixed, DeletingTheFirstTextRenumbersTheLaterTexts) {
    const char* t1 = n.getText(1);
    // Texts 1 and 2 shift down: their entries 6 and 10 become 2 and 6. Text 0's entry leaves the
    // order, which now reads child 0, text 0, clear 0, text 1.
    n.deleteText(0);
    EXPECT_EQ(orderOf(n), (std::vector<int>{0, 2, 3, 6}));
    EXPECT_EQ(n.nText(), 2);
    // The pointers compare equal, so the remaining strings are moved within the array, not copied.
    EXPECT_EQ(n.getText(0), t1);
    EXPECT_STREQ(n.getText(1), "t2");
    EXPECT_TRUE(TreeInvariantsHold(n));
}

TEST_F(Mixed, DeletingTheLastTextFreesItsArrayOnly) {
    // The three deletes remove all three texts. Once the count reaches zero the text array is
    // freed, but the order array stays because the child and the clear tag still have entries.
    n.deleteText(1);
    n.deleteText(0);
    n.deleteText(0);
    EXPECT_EQ(n.nText(), 0);
    EXPECT_EQ(xml_internal::textArray(D(n)), nullptr);
    EXPECT_EQ(orderOf(n), (std::vector<int>{0, 3}));
    EXPECT_NE(xml_internal::orderArray(D(n)), nullptr);
    // The clear tag now follows only the child, so its position is 1.
    EXPECT_EQ(n.positionOfClear(0), 1);
    EXPECT_TRUE(TreeInvariantsHold(n));

    // Removing the last clear tag frees its array in the same way; the order keeps just the child.
    n.deleteClear(0);
    EXPECT_EQ(xml_internal::clearArray(D(n)), nullptr);
    EXPECT_EQ(orderOf(n), (std::vector<int>{0}));
    EXPECT_TRUE(TreeInvariantsHold(n));
}

TEST_F(Mixed, ByPointer) {
    char copy[] = "t1";
    n.deleteText(copy);  // not a stored pointer: nothing
    EXPECT_EQ(n.nText(), 3);
    // Deleting by the stored pointer of the last text drops its entry 10 and nothing else.
    n.deleteText(n.getText(2));
    EXPECT_EQ(orderOf(n), (std::vector<int>{2, 0, 6, 3}));
    n.deleteText(static_cast<const char*>(nullptr));  // the first
    EXPECT_STREQ(n.getText(0), "t1");
    EXPECT_EQ(orderOf(n), (std::vector<int>{0, 2, 3}));

    n.deleteClear(static_cast<XMLClear*>(nullptr));  // nothing
    n.deleteClear("k0");                             // not stored: nothing
    EXPECT_EQ(n.nClear(), 1);
    XMLClear rec = n.getClear(0);
    // The copied record's value pointer is the stored one, unlike the literal "k0" above, so this
    // deletes the clear tag.
    n.deleteClear(&rec);
    EXPECT_EQ(n.nClear(), 0);
    EXPECT_EQ(orderOf(n), (std::vector<int>{0, 2}));
    n.addClear("a");
    n.addClear("b");
    // Null deletes the first clear tag, so b moves to index 0.
    n.deleteClear(static_cast<const char*>(nullptr));  // the first
    EXPECT_STREQ(n.getClear(0).value, "b");
    EXPECT_TRUE(TreeInvariantsHold(n));
}

// The node has no attributes, so even attribute index 0 is out of range. None of these calls may
// change the order or the element count.
TEST_F(Mixed, OutOfRangeAndEmptyNodeChangeNothing) {
    const std::vector<int> before = orderOf(n);
    n.deleteText(-1);
    n.deleteText(n.nText());
    n.deleteText(INT_MAX);
    n.deleteClear(-1);
    n.deleteClear(1);
    n.deleteAttribute(-1);
    n.deleteAttribute(0);
    n.deleteAttribute("none");
    n.deleteAttribute(static_cast<const char*>(nullptr));
    n.deleteAttribute(static_cast<XMLAttribute*>(nullptr));
    EXPECT_EQ(orderOf(n), before);
    EXPECT_EQ(n.nElement(), 5);

    // A default handle has no record, so every delete must return without touching anything.
    XMLNode e;
    XMLAttribute a = {"a", "b"};
    XMLClear c = {"c", nullptr, nullptr};
    e.deleteAttribute(0);
    e.deleteAttribute("a");
    e.deleteAttribute(&a);
    e.deleteText(0);
    e.deleteText(static_cast<const char*>(nullptr));
    e.deleteClear(0);
    e.deleteClear(static_cast<const char*>(nullptr));
    e.deleteClear(&c);
    EXPECT_TRUE(e.isEmpty());
}

// Names x and X, and Y and y, match each other because attribute names are compared without regard
// to case.
TEST(DeleteAttribute, ByIndexNameAndRecord) {
    XMLNode n = XMLNode::createXMLTopNode("n");
    n.addAttribute("x", "1");
    n.addAttribute("y", nullptr);
    n.addAttribute("X", "2");
    n.addAttribute("z", "3");

    // The record of the second x still removes the first one.
    XMLAttribute second = n.getAttribute(2);
    n.deleteAttribute(&second);
    // Three remain: y, X and z, in their original order.
    ASSERT_EQ(n.nAttribute(), 3);
    EXPECT_STREQ(n.getAttributeName(0), "y");
    EXPECT_STREQ(n.getAttributeName(1), "X");

    n.deleteAttribute("Y");  // the one without value
    EXPECT_STREQ(n.getAttributeName(0), "X");
    // Index 1 is now z, which leaves only X with value 2.
    n.deleteAttribute(1);
    EXPECT_EQ(n.nAttribute(), 1);
    EXPECT_STREQ(n.getAttributeValue(0), "2");
    EXPECT_EQ(xml_internal::orderArray(D(n)), nullptr);  // attributes never touch the order

    // The record may point at the node's own name.
    XMLAttribute own = n.getAttribute(0);
    n.deleteAttribute(&own);
    EXPECT_EQ(n.nAttribute(), 0);
    // With the last attribute gone, its array is released, as happens for texts and clear tags.
    EXPECT_EQ(xml_internal::attributeArray(D(n)), nullptr);
}

}  // namespace
