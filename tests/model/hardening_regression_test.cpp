// Faults of the document model found while hardening (by the fuzz targets
// in fuzz/ and the exhaustion scenario in tests/hardening/), each kept as the
// smallest sequence of calls that showed it.
#include <gtest/gtest.h>

#include "alloc_hook.h"
#include "internals.h"
#include "tree_compare.h"
#include "tree_dump.h"

namespace {

using xml_internal::NodeAccess;

// Moving the only child of a node within that node: the old slot's removal
// freed the children array that had just been grown for the new slot, and
// the child was then stored through a null array.
TEST(ModelFuzzRegression, MoveOnlyChildWithinItsParent) {
    for (int position : {-1, 0, 1, 5}) {
        SCOPED_TRACE(position);
        // The only handles on the tree, so that reference counts can be checked.
        XMLNode h[3];
        h[0] = XMLNode::createXMLTopNode("r");
        h[1] = h[0].addChild("c");
        h[0].addText("t");
        h[2] = h[0].addChild(h[1], position);
        EXPECT_EQ(NodeAccess::data(h[2]), NodeAccess::data(h[1]));
        ASSERT_EQ(h[0].nChildNode(), 1);
        EXPECT_EQ(NodeAccess::data(h[0].getChildNode(0)), NodeAccess::data(h[1]));
        // The position counts the contents without the moved child: [t].
        const int* order = xml_internal::orderArray(NodeAccess::data(h[0]));
        EXPECT_EQ(order[position == 0 ? 0 : 1], elementChildNode);
        EXPECT_EQ(order[position == 0 ? 1 : 0], elementText);
        EXPECT_TRUE(ForestInvariantsHold(h, 3));
    }
}

// A path that creates several missing children, with memory running out at
// each allocation in turn: the children created before the failure used to
// stay in the tree.  Now the tree is either completed or left as it was.
TEST(ModelExhaustionRegression, PathCreationIsAllOrNothing) {
    for (long k = 0;; k++) {
        SCOPED_TRACE(k);
        XMLNode root = XMLNode::createXMLTopNode("r");
        root.addChild("a").addText("t");
        const std::string before = dumpTree(root);
        bool reached;
        XMLNode found;
        {
            alloc_hook::Scope hook(k);
            found = root.getChildNodeByPath("a/b/c/d", 1);
            reached = hook.failed();
            if (k == 0 && !reached) GTEST_SKIP() << "allocation hook not linked into the library";
        }
        if (!reached) {
            EXPECT_EQ(dumpTree(root), "r(a(\"t\",b(c(d))))");
            break;
        }
        EXPECT_TRUE(found.isEmpty());
        EXPECT_EQ(dumpTree(root), before);
        EXPECT_TRUE(TreeInvariantsHold(root));
    }
}

}  // namespace
