// Handles, reference counting, release, renaming, trimming and the read
// accessors by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "alloc_hook.h"
#include "internals.h"
#include "tree_compare.h"

using xml_internal::NodeAccess;
using xml_internal::NodeData;

namespace {

TEST(EmptyNode, EveryAccessorGivesItsEmptyResult) {
    // Default construction, emptyNode and the static emptyXMLNode must all behave the same: counts
    // of 0, null strings, and an empty child and parent.
    const XMLNode nodes[] = {XMLNode(), XMLNode::emptyNode(), XMLNode::emptyXMLNode};
    for (const XMLNode& n : nodes) {
        EXPECT_EQ(n.isEmpty(), 1);
        EXPECT_EQ(n.getName(), nullptr);
        EXPECT_EQ(n.nChildNode(), 0);
        EXPECT_EQ(n.nText(), 0);
        EXPECT_EQ(n.nClear(), 0);
        EXPECT_EQ(n.nAttribute(), 0);
        EXPECT_EQ(n.nElement(), 0);
        EXPECT_EQ(n.isDeclaration(), 0);
        EXPECT_TRUE(n.getChildNode(0).isEmpty());
        EXPECT_TRUE(n.getParentNode().isEmpty());
        XMLAttribute a = n.getAttribute(0);
        EXPECT_EQ(a.name, nullptr);
        EXPECT_EQ(a.value, nullptr);
        XMLClear c = n.getClear(0);
        EXPECT_EQ(c.value, nullptr);
        EXPECT_EQ(c.openTag, nullptr);
        EXPECT_EQ(c.closeTag, nullptr);
        EXPECT_EQ(n.getText(0), nullptr);
        EXPECT_EQ(n.getAttributeName(0), nullptr);
        EXPECT_EQ(n.getAttributeValue(0), nullptr);
    }
}

TEST(EmptyNode, OperationsDoNothingAndFreeWhatTheyOwn) {
    XMLNode e;
    // Even with no record, updateName_WOSD takes ownership of its argument and releases it,
    // returning null.
    EXPECT_EQ(e.updateName_WOSD(stringDup("x")), nullptr);  // freed (asan checks)
    EXPECT_EQ(e.updateName("x"), nullptr);
    e.deleteNodeContent();
    XMLNode copy(e);
    copy = e;
    EXPECT_TRUE(copy.isEmpty());
}

class AccessorTest : public ::testing::Test {
protected:
    // r holds: attribute a=1, attribute b without value, text "t0",
    // child c, clear tag, text "t1".
    void SetUp() override {
        r = XMLNode::createXMLTopNode("r");
        r.addAttribute("a", "1");
        r.addAttribute("b", nullptr);
        r.addText("t0");
        r.addChild("c");
        r.addClear("x", "<!--", "-->");
        r.addText("t1");
    }
    XMLNode r;
};

TEST_F(AccessorTest, CountsAndValues) {
    EXPECT_STREQ(r.getName(), "r");
    EXPECT_EQ(r.nAttribute(), 2);
    EXPECT_EQ(r.nText(), 2);
    EXPECT_EQ(r.nChildNode(), 1);
    EXPECT_EQ(r.nClear(), 1);
    // nElement sums every kind: two attributes, two texts, one child and one clear tag make 6.
    EXPECT_EQ(r.nElement(), 6);
    EXPECT_STREQ(r.getAttributeName(1), "b");
    EXPECT_EQ(r.getAttributeValue(1), nullptr);
    EXPECT_STREQ(r.getAttribute(0).value, "1");
    EXPECT_STREQ(r.getText(1), "t1");
    EXPECT_STREQ(r.getClear(0).value, "x");
    EXPECT_STREQ(r.getClear(0).openTag, "<!--");
    EXPECT_STREQ(r.getChildNode(0).getName(), "c");
    // Attributes take no order entries, so the four contents give four entries: text 0, child 0,
    // clear 0, text 1.
    EXPECT_EQ(orderOf(r), (std::vector<int>{2, 0, 3, 6}));
}

TEST_F(AccessorTest, OutOfRangeIndexesGiveEmptyResults) {
    // Each accessor rejects indexes below zero, at the count, or far beyond it, including INT_MIN
    // and INT_MAX, and returns its empty value.
    for (int i : {-1, -1000, 2, 1000, INT_MAX, INT_MIN}) {
        EXPECT_EQ(r.getText(i), nullptr) << i;
        EXPECT_EQ(r.getAttributeName(i), nullptr) << i;
        EXPECT_EQ(r.getAttributeValue(i), nullptr) << i;
        EXPECT_EQ(r.getAttribute(i).name, nullptr) << i;
        EXPECT_EQ(r.getClear(i).value, nullptr) << i;
        EXPECT_TRUE(r.getChildNode(i).isEmpty()) << i;
    }
    EXPECT_EQ(r.getClear(r.nClear()).value, nullptr);
    EXPECT_EQ(r.getText(r.nText()), nullptr);
}

TEST(Handles, CopiesShareOneNodeAndCountReferences) {
    XMLNode a = XMLNode::createXMLTopNode("a");
    // Copies and assignments add a reference, and destructors remove one. Self-assignment, and
    // assignment from another handle on the same node, leave the count unchanged.
    EXPECT_EQ(refs(a), 1);
    {
        XMLNode b(a);
        EXPECT_EQ(refs(a), 2);
        XMLNode c;
        c = b;
        EXPECT_EQ(refs(a), 3);
        // A rename through one handle is seen through all of them, since they share one record.
        b.updateName("renamed");
        EXPECT_STREQ(a.getName(), "renamed");
        c = c;  // self-assignment
        EXPECT_EQ(refs(a), 3);
        c = a;  // same node through another handle object
        EXPECT_EQ(refs(a), 3);
    }
    EXPECT_EQ(refs(a), 1);
}

TEST(Handles, AssigningChildToOnlyParentHandleLeavesChildAsRoot) {
    XMLNode p = XMLNode::createXMLTopNode("p");
    XMLNode c = p.addChild("c");
    c.addText("kept");
    c.addChild("grandchild");
    p.addChild("other");
    c = XMLNode();  // only the parent's slot holds the child now
    // Assigning the child over the parent's only handle releases the parent. The child, now held
    // only by p, survives as a root with its text and grandchild, and its parent link is cleared.
    p = p.getChildNode(0);
    EXPECT_STREQ(p.getName(), "c");
    EXPECT_TRUE(p.getParentNode().isEmpty());
    EXPECT_STREQ(p.getText(0), "kept");
    EXPECT_EQ(p.nChildNode(), 1);
    EXPECT_EQ(refs(p), 1);
    EXPECT_TRUE(TreeInvariantsHold(p));
}

TEST(Handles, ReleasingRootKeepsSubtreesHeldElsewhere) {
    XMLNode held;
    {
        XMLNode root = XMLNode::createXMLTopNode("root");
        XMLNode a = root.addChild("a");
        root.addChild("b").addChild("b1");
        held = a.addChild("a1");
        held.addChild("deep").addText("t");
        // held has two references: its parent's slot and the handle. Releasing root drops the
        // slot's reference, leaving held as a detached root with its subtree intact.
        EXPECT_EQ(refs(held), 2);
    }
    EXPECT_STREQ(held.getName(), "a1");
    EXPECT_TRUE(held.getParentNode().isEmpty());
    EXPECT_EQ(held.nChildNode(), 1);
    EXPECT_STREQ(held.getChildNode(0).getText(0), "t");
    EXPECT_EQ(refs(held), 1);
    EXPECT_TRUE(TreeInvariantsHold(held));
}

TEST(Handles, ChildHandleKeepsGrandchildrenAfterParentGoes) {
    XMLNode child;
    {
        XMLNode root = XMLNode::createXMLTopNode("root");
        child = root.addChild("child");
        child.addChild("g1");
        child.addChild("g2");
    }
    ASSERT_EQ(child.nChildNode(), 2);
    EXPECT_STREQ(child.getChildNode(1).getName(), "g2");
    // The names compare as pointers, so each grandchild's parent link still leads to the record
    // that child holds.
    EXPECT_EQ(child.getChildNode(1).getParentNode().getName(), child.getName());
}

TEST(Release, DeepChainIsReleasedWithoutRecursion) {
    const int depth = 1000000;
    XMLNode root = XMLNode::createXMLTopNode("n");
    {
        XMLNode cur = root;
        // The chain is deep enough that a release recursing once per level could exhaust the
        // stack; reaching SUCCEED shows that it did not.
        for (int i = 0; i < depth; i++) cur = cur.addChild("n");
    }
    root = XMLNode();  // frees the whole chain
    SUCCEED();
}

TEST(Release, DeepChainForcedEmptyingWithoutRecursion) {
    XMLNode root = XMLNode::createXMLTopNode("n");
    XMLNode mid;
    {
        XMLNode cur = root;
        for (int i = 0; i < 1000000; i++) {
            cur = cur.addChild("n");
            if (i == 500000) mid = cur;
        }
    }
    // Emptying the root empties every node in the chain, including mid, which is still held. mid
    // is left a nameless shell with no contents and no parent.
    root.deleteNodeContent();
    EXPECT_EQ(root.nElement(), 0);
    EXPECT_EQ(mid.getName(), nullptr);  // emptied shell
    EXPECT_EQ(mid.nElement(), 0);
    EXPECT_TRUE(mid.getParentNode().isEmpty());
}

// A node's own arrays and strings are freed after everything below it, so
// the large arrays of the widest nodes near the top go last.  The tree is
// built with the owning adders, whose records, arrays and strings are each
// a heap block of their own (the copying adders share blocks among records).
TEST(Release, NodeContentIsFreedAfterItsDescendants) {
    XMLNode root = XMLNode::createXMLTopNode("r");
    for (int i = 0; i < 300; i++) {
        XMLNode c = root.addChild_WOSD(stringDup("c"));
        c.addText_WOSD(stringDup("t"));
        c.addChild_WOSD(stringDup("g")).addAttribute_WOSD(stringDup("k"), stringDup("v"));
    }
    // The addresses are collected before the release, because the records cannot be read
    // afterwards.
    const NodeData* r = NodeAccess::data(root);
    // What free receives for a record: the record, or the block it holds on
    // its own; a string inside the record's block is never freed by itself.
    auto recordFreed = [](const NodeData* d) -> const void* {
        return d->block && xml_internal::inBlock(d, d) ? static_cast<const void*>(d->block) : d;
    };
    auto stringFreed = [](const NodeData* d, const char* s) -> const void* {
        return xml_internal::inBlock(d, s) ? nullptr : s;
    };
    struct Child {
        const void* record;
        const void* ownArrays[3];  // children, texts, name
        const void* grandchild;
        const void* grandchildAttributes;
    };
    // For each child of root, this keeps its record, its children and text arrays, its name, and
    // what is freed for its grandchild and that grandchild's attribute array.
    std::vector<Child> children;
    for (int i = 0; i < r->childCount; i++) {
        const NodeData* c = xml_internal::childArray(r)[i];
        children.push_back(
            {recordFreed(c),
             {heapBlockOf(c, xml_internal::childArray(c)),
              heapBlockOf(c, xml_internal::textArray(c)), stringFreed(c, c->name)},
             recordFreed(xml_internal::childArray(c)[0]),
             heapBlockOf(xml_internal::childArray(c)[0],
                         xml_internal::attributeArray(xml_internal::childArray(c)[0]))});
    }
    const void* rootArrays[] = {heapBlockOf(r, xml_internal::childArray(r)),
                                heapBlockOf(r, xml_internal::orderArray(r)),
                                stringFreed(r, r->name)};
    const void* rootRecord = recordFreed(r);

    // The hook writes the address of each free into the log, up to its size, while root is
    // released. If nothing was logged, the hook is not linked in and the test is skipped.
    std::vector<const void*> log(100000);
    {
        alloc_hook::Scope hook;
        hook.logFrees(log.data(), static_cast<long>(log.size()));
        root = XMLNode();
        if (hook.logged() == 0) GTEST_SKIP() << "allocation hook not linked into the library";
        log.resize(static_cast<size_t>(hook.logged()));
    }
    // Gives the index of an address in the log, or n when that address was never freed.
    auto at = [&](const void* p) { return std::find(log.begin(), log.end(), p) - log.begin(); };
    const long n = static_cast<long>(log.size());
    long lastBelowRoot = 0;
    for (const Child& c : children) {
        // below is the latest free among the grandchild's record and its attributes. Each array
        // and the record of the child must come after it.
        const long below =
            std::max(at(c.grandchild), c.grandchildAttributes ? at(c.grandchildAttributes) : 0);
        ASSERT_LT(below, n);
        for (const void* own : c.ownArrays) {
            if (!own) continue;  // inside the record's own block
            ASSERT_LT(at(own), n);
            EXPECT_GT(at(own), below);
            lastBelowRoot = std::max<long>(lastBelowRoot, at(own));
        }
        EXPECT_GT(at(c.record), below);
        lastBelowRoot = std::max<long>(lastBelowRoot, at(c.record));
    }
    // Root's arrays must follow everything freed for all children, and root's record must be the
    // very last free.
    for (const void* p : rootArrays) {
        if (p) {
            EXPECT_GT(at(p), lastBelowRoot);
        }
    }
    EXPECT_EQ(log.back(), rootRecord);
}

TEST(DeleteNodeContent, DetachesAndEmptiesDescendants) {
    XMLNode p = XMLNode::createXMLTopNode("p");
    p.addText("before");
    XMLNode c = p.addChild("c");
    p.addText("after");
    XMLNode g = c.addChild("g");
    g.addText("deep");
    c.addAttribute("k", "v");
    const int elementsBefore = p.nElement();

    // Emptying c removes it, and its order entry, from p, leaving texts 0 and 1. c and g stay as
    // nameless, empty shells held by their handles. p's reference is dropped, so c's count is 1.
    c.deleteNodeContent();
    EXPECT_EQ(p.nChildNode(), 0);
    EXPECT_EQ(p.nElement(), elementsBefore - 1);
    EXPECT_EQ(orderOf(p), (std::vector<int>{2, 6}));
    EXPECT_FALSE(c.isEmpty());
    EXPECT_EQ(c.getName(), nullptr);
    EXPECT_EQ(c.nElement(), 0);
    EXPECT_TRUE(c.getParentNode().isEmpty());
    EXPECT_EQ(refs(c), 1);
    EXPECT_FALSE(g.isEmpty());
    EXPECT_EQ(g.getName(), nullptr);
    EXPECT_EQ(g.nElement(), 0);
    EXPECT_TRUE(TreeInvariantsHold(p));
}

TEST(DeclarationFlag, KeptThroughEmptying) {
    XMLNode d = XMLNode::createXMLTopNode("xml", 1);
    EXPECT_EQ(d.isDeclaration(), 1);
    // The declaration flag survives emptying. A top node may also be created with a null name and
    // still not be empty.
    d.deleteNodeContent();
    EXPECT_EQ(d.isDeclaration(), 1);
    EXPECT_EQ(XMLNode::createXMLTopNode(nullptr).getName(), nullptr);
    EXPECT_FALSE(XMLNode::createXMLTopNode(nullptr).isEmpty());
}

TEST(Naming, OwnershipRules) {
    XMLNode n = XMLNode::createXMLTopNode_WOSD(stringDup("first"));
    const char* stored = n.getName();
    // Passing back the stored name keeps it rather than freeing it. updateName, below, copies its
    // argument, and a null name clears the name.
    EXPECT_EQ(n.updateName_WOSD(const_cast<char*>(stored)), stored);  // same pointer: kept
    EXPECT_STREQ(n.getName(), "first");
    char mine[] = "second";
    const char* copy = n.updateName(mine);
    EXPECT_NE(copy, static_cast<const char*>(mine));
    EXPECT_STREQ(n.getName(), "second");
    EXPECT_EQ(n.updateName(nullptr), nullptr);
    EXPECT_EQ(n.getName(), nullptr);
}

TEST(StringDup, Lengths) {
    const struct {
        const char* source;
        int length;
        const char* expected;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"abcdef", -1, "abcdef"},
        {"abcdef", 0, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        // The length limits the copy: 3 keeps abc, -1 copies up to the terminator, and 0 gives an
        // empty string. A null source gives null for any length.
        char* s = stringDup(c.source, c.length);
        EXPECT_STREQ(s, c.expected);
        freeXMLString(s);
    }
    EXPECT_EQ(stringDup(nullptr, 5), nullptr);
    EXPECT_EQ(stringDup(nullptr, -1), nullptr);
    // The source need not be terminated within the length.
    const char unterminated[3] = {'x', 'y', 'z'};
    char* s = stringDup(unterminated, 3);
    EXPECT_STREQ(s, "xyz");
    freeXMLString(s);
    // freeXMLString accepts null.
    freeXMLString(nullptr);
}

TEST(OrderArray, DetachMiddleOfThreeChildren) {
    XMLNode p = XMLNode::createXMLTopNode("p");
    p.addChild("c0");
    XMLNode c1 = p.addChild("c1");
    p.addText("t");
    XMLNode c2 = p.addChild("c2");
    EXPECT_EQ(orderOf(p), (std::vector<int>{0, 4, 2, 8}));
    const int before = refs(c1);
    // Detaching c1 removes its slot and its order entry, moving c2 from index 2 to 1, so c2's
    // entry 8 becomes 4. The returned 3 equals the number of order entries left.
    EXPECT_EQ(NodeAccess::detachFromParent(NodeAccess::data(c1)), 3);
    EXPECT_EQ(p.nChildNode(), 2);
    EXPECT_STREQ(p.getChildNode(1).getName(), "c2");
    EXPECT_EQ(orderOf(p), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(refs(c1), before);  // the caller settles the reference
    // Settle it as the library's callers do.
    NodeAccess::data(c1)->referenceCount--;
    NodeAccess::data(c1)->parent = nullptr;
    EXPECT_TRUE(TreeInvariantsHold(p));
}

TEST(OrderArray, RemoveTextEntry) {
    XMLNode p = XMLNode::createXMLTopNode("p");
    p.addText("t0");
    p.addChild("c");
    p.addText("t1");
    NodeData* d = NodeAccess::data(p);
    // Take text 0 out by hand as a deletion does, then its order entry.
    free(xml_internal::textArray(d)[0]);
    xml_internal::textArray(d)[0] = xml_internal::textArray(d)[1];
    d->textCount = 1;
    // Removing text 0's entry renumbers the later text: t1's entry 6 becomes 2. The returned 2
    // equals the number of entries left.
    EXPECT_EQ(NodeAccess::removeOrderElement(d, elementText, 0), 2);
    EXPECT_EQ(orderOf(p), (std::vector<int>{0, 2}));
    EXPECT_TRUE(TreeInvariantsHold(p));
}

TEST(ExactMemory, ReleasesArraysWhoseCountsDroppedToZero) {
    XMLNode p = XMLNode::createXMLTopNode("p");
    NodeAccess a(p);
    a.addText_priv(50, stringDup("t"), -1);
    a.addAttribute_priv(50, stringDup("k"), nullptr);
    NodeData* d = NodeAccess::data(p);
    free(xml_internal::textArray(d)[0]);
    d->textCount = 0;
    // With its only text dropped by hand, exactMemory frees the text array and, with no contents
    // left, the order array. It keeps the attribute array, whose count is still 1.
    NodeAccess::exactMemory(d);
    EXPECT_EQ(xml_internal::textArray(d), nullptr);
    EXPECT_EQ(xml_internal::orderArray(d), nullptr);
    EXPECT_NE(xml_internal::attributeArray(d), nullptr);
    EXPECT_EQ(p.nAttribute(), 1);
    EXPECT_TRUE(TreeInvariantsHold(p));
}

}  // namespace
