// tree_compare.cpp - content comparison and invariant checks for tests.
#include "tree_compare.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internals.h"

using xml_internal::NodeAccess;
using xml_internal::NodeData;

namespace {

// Two nulls are equal, a null and a string never are, and otherwise the bytes are compared.
bool sameString(const char* x, const char* y) {
    if (!x || !y) return x == y;
    return std::strcmp(x, y) == 0;
}

// Used only in failure messages, so a null string and an empty one can be told apart.
std::string show(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
}  // namespace

namespace {

// Compares what two nodes hold themselves (not their children).  Returns an
// empty string when equal, else what differs.
std::string compareNode(const NodeData* x, const NodeData* y) {
    // Both null counts as equal; exactly one null is a difference.
    if (!x || !y) return x == y ? "" : "one node is empty";
    if (!sameString(x->name, y->name)) return "name " + show(x->name) + " vs " + show(y->name);
    // The flags are compared as booleans, so two different nonzero values count as the same.
    if ((x->declarationFlag != 0) != (y->declarationFlag != 0)) return "declaration flag";
    if (x->attributeCount != y->attributeCount)
        return "attribute count " + std::to_string(x->attributeCount) + " vs " +
               std::to_string(y->attributeCount);
    // Attributes are compared position by position, so the same attributes in another order are a
    // difference.
    for (int i = 0; i < x->attributeCount; i++) {
        const XMLAttribute& p = xml_internal::attributeArray(x)[i];
        const XMLAttribute& q = xml_internal::attributeArray(y)[i];
        if (!sameString(p.name, q.name) || !sameString(p.value, q.value))
            return "attribute " + std::to_string(i) + " " + show(p.name) + "=" + show(p.value) +
                   " vs " + show(q.name) + "=" + show(q.value);
    }
    // The order array interleaves children, texts and clear tags: each entry keeps its kind in the
    // low two bits and its index into that kind's array in the rest, so entry 9 (binary 1001) is
    // kind 1 at index 2.
    const int n = xml_internal::orderCount(x);
    if (n != xml_internal::orderCount(y))
        return "content count " + std::to_string(n) + " vs " +
               std::to_string(xml_internal::orderCount(y));
    for (int p = 0; p < n; p++) {
        const int ex = xml_internal::orderArray(x)[p], ey = xml_internal::orderArray(y)[p];
        // Only the kind is checked for child entries here; the children themselves are compared by
        // TreesEqual.
        if ((ex & 3) != (ey & 3)) return "kind at position " + std::to_string(p);
        const int ix = ex >> 2, iy = ey >> 2;
        // Each side is indexed by its own entry, so only the strings, not the indices, have to
        // match.
        if ((ex & 3) == elementText &&
            !sameString(xml_internal::textArray(x)[ix], xml_internal::textArray(y)[iy]))
            return "text at position " + std::to_string(p) + " " +
                   show(xml_internal::textArray(x)[ix]) + " vs " +
                   show(xml_internal::textArray(y)[iy]);
        // A clear tag matches only when its value and both delimiters match.
        if ((ex & 3) == elementClear) {
            const XMLClear& c = xml_internal::clearArray(x)[ix];
            const XMLClear& d = xml_internal::clearArray(y)[iy];
            if (!sameString(c.value, d.value) || !sameString(c.openTag, d.openTag) ||
                !sameString(c.closeTag, d.closeTag))
                return "clear tag at position " + std::to_string(p) + " " + show(c.openTag) +
                       show(c.value) + show(c.closeTag) + " vs " + show(d.openTag) + show(d.value) +
                       show(d.closeTag);
        }
    }
    return "";
}

}  // namespace

::testing::AssertionResult TreesEqual(const XMLNode& a, const XMLNode& b) {
    // Depth first with one cursor per open level; the path to a difference
    // is only spelt out when one is found, so any depth costs linear time.
    struct Level {
        // The nodes compared at this level, one from each tree; they sit at the same path.
        const NodeData* x;
        const NodeData* y;
        // After a child is pushed this is already one past that child's entry, which is why the
        // failure path subtracts one.
        int position;  // next order position to look at
    };
    std::vector<Level> stack;
    // The path names every level except the root, each with the child's order position in its
    // parent: a child at position 3 of the root, named b, shows as "/b[3]", and a difference at
    // the root itself shows as "/".
    auto failure = [&](const std::string& what) {
        std::string path;
        for (size_t i = 1; i < stack.size(); i++) {
            const NodeData* n = stack[i].x;
            path += "/" + std::string(n->name ? n->name : "(nameless)") + "[" +
                    std::to_string(stack[i - 1].position - 1) + "]";
        }
        return ::testing::AssertionFailure() << (path.empty() ? "/" : path) << ": " << what;
    };
    // The roots are compared before the loop, so every level already on the stack has matching
    // counts and kinds at every position.
    stack.push_back({NodeAccess::data(a), NodeAccess::data(b), 0});
    std::string diff = compareNode(stack.back().x, stack.back().y);
    if (!diff.empty()) return failure(diff);
    // compareNode returns an empty string for a null node only when both are null, so reaching
    // here with null means both trees are empty.
    if (!stack.back().x) return ::testing::AssertionSuccess();
    while (!stack.empty()) {
        Level& top = stack.back();
        const int n = xml_internal::orderCount(top.x);
        // Text and clear entries were already compared with their parent, so only child entries
        // are visited.
        while (top.position < n &&
               (xml_internal::orderArray(top.x)[top.position] & 3) != elementChildNode)
            top.position++;
        if (top.position == n) {
            stack.pop_back();
            continue;
        }
        const int entry = xml_internal::orderArray(top.x)[top.position];
        // Reading the other tree at the same position is valid only because compareNode has made
        // both order arrays the same length with the same kinds.
        const int other = xml_internal::orderArray(top.y)[top.position];
        // The position is advanced while `top` is still valid: the push_back below may reallocate
        // the vector and leave that reference dangling.
        top.position++;
        const NodeData* cx = xml_internal::childArray(top.x)[entry >> 2];
        const NodeData* cy = xml_internal::childArray(top.y)[other >> 2];
        // The child is pushed before it is compared, so a failure path includes it.
        stack.push_back({cx, cy, 0});
        diff = compareNode(cx, cy);
        if (!diff.empty()) return failure(diff);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TreeInvariantsHold(const XMLNode& root) {
    // An explicit stack walks the tree without recursion, so deep trees cannot overflow the call
    // stack; the visiting order does not matter here.
    std::vector<const NodeData*> stack;
    if (NodeAccess::data(root)) stack.push_back(NodeAccess::data(root));
    while (!stack.empty()) {
        const NodeData* d = stack.back();
        stack.pop_back();
        auto fail = [&](const std::string& what) {
            return ::testing::AssertionFailure() << "node " << show(d->name) << ": " << what;
        };
        if (d->childCount < 0 || d->textCount < 0 || d->clearCount < 0 || d->attributeCount < 0)
            return fail("negative count");
        if (d->referenceCount < 1) return fail("reference count below 1");
        // Separate arrays are null exactly while their counts are 0 (packed
        // ones lie after the record whatever their counts).
        if (const xml_internal::ArrayTable* t = d->arrays) {
            if ((d->childCount > 0) != (t->children != nullptr))
                return fail("children array vs count");
            if ((d->textCount > 0) != (t->texts != nullptr)) return fail("texts array vs count");
            if ((d->clearCount > 0) != (t->clears != nullptr)) return fail("clears array vs count");
            if ((d->attributeCount > 0) != (t->attributes != nullptr))
                return fail("attributes array vs count");
        }
        const int n = xml_internal::orderCount(d);
        if (n > 0 && !xml_internal::orderArray(d)) return fail("order array missing");
        // next[k] is the index expected for the next entry of kind k, so each kind's indices must
        // run 0, 1, 2 in order: kinds child, text, child need indices 0, 0, 1. This lists each
        // item exactly once, in array order.
        int next[4] = {0, 0, 0, 0};
        for (int p = 0; p < n; p++) {
            const int kind = xml_internal::orderArray(d)[p] & 3;
            const int index = xml_internal::orderArray(d)[p] >> 2;
            // Attribute entries are rejected before the index check, so their slot in next is
            // never used.
            if (kind == elementAttribute) return fail("attribute kind in order array");
            if (index != next[kind])
                return fail("order entry " + std::to_string(p) + " has index " +
                            std::to_string(index) + ", expected " + std::to_string(next[kind]));
            next[kind]++;
        }
        // Together with the index check, this means no child, text or clear tag is left out of the
        // order array.
        if (next[elementChildNode] != d->childCount || next[elementText] != d->textCount ||
            next[elementClear] != d->clearCount)
            return fail("order entries do not match the counts");
        for (int i = 0; i < d->textCount; i++)
            if (!xml_internal::textArray(d)[i]) return fail("null text " + std::to_string(i));
        for (int i = 0; i < d->attributeCount; i++)
            if (!xml_internal::attributeArray(d)[i].name)
                return fail("null attribute name " + std::to_string(i));
        for (int i = 0; i < d->childCount; i++) {
            const NodeData* c = xml_internal::childArray(d)[i];
            if (!c) return fail("null child slot " + std::to_string(i));
            // Each child must point back to this node, which also catches a node shared between
            // two parents.
            if (c->parent != d) return fail("child " + std::to_string(i) + " has another parent");
            stack.push_back(c);
        }
    }
    return ::testing::AssertionSuccess();
}

namespace {

// The roots of the trees that the handles reach.
std::set<const NodeData*> forestRoots(const XMLNode* handles, size_t count) {
    // Climbing parent links from each handle finds its tree's root; the set keeps each tree once
    // however many handles reach into it.
    std::set<const NodeData*> roots;
    for (size_t i = 0; i < count; i++) {
        const NodeData* d = NodeAccess::data(handles[i]);
        if (!d) continue;
        while (d->parent) d = d->parent;
        roots.insert(d);
    }
    return roots;
}

}  // namespace

// Counts every node of every distinct tree once; empty handles add nothing.
size_t ForestSize(const XMLNode* handles, size_t count) {
    size_t nodes = 0;
    for (const NodeData* root : forestRoots(handles, count)) {
        std::vector<const NodeData*> stack{root};
        while (!stack.empty()) {
            const NodeData* d = stack.back();
            stack.pop_back();
            nodes++;
            for (int i = 0; i < d->childCount; i++) stack.push_back(xml_internal::childArray(d)[i]);
        }
    }
    return nodes;
}

::testing::AssertionResult ForestInvariantsHold(const XMLNode* handles, size_t count) {
    // Number of handles held for each node; a node given twice counts twice.
    std::map<const NodeData*, int> held;
    for (size_t i = 0; i < count; i++)
        if (const NodeData* d = NodeAccess::data(handles[i])) held[d]++;
    const std::set<const NodeData*> roots = forestRoots(handles, count);
    for (const NodeData* root : roots) {
        std::vector<const NodeData*> stack{root};
        while (!stack.empty()) {
            const NodeData* d = stack.back();
            stack.pop_back();
            const auto it = held.find(d);
            // Every handle holds one reference and a parent holds one more, so a child held by two
            // handles expects 3 and a root held by one expects 1.
            const int expected = (it == held.end() ? 0 : it->second) + (d->parent ? 1 : 0);
            if (d->referenceCount != expected)
                return ::testing::AssertionFailure()
                       << "node " << show(d->name) << ": reference count " << d->referenceCount
                       << ", expected " << expected;
            for (int i = 0; i < d->childCount; i++) stack.push_back(xml_internal::childArray(d)[i]);
        }
        ::testing::AssertionResult tree =
            TreeInvariantsHold(NodeAccess::handle(const_cast<NodeData*>(root)));
        if (!tree) return tree;
    }
    return ::testing::AssertionSuccess();
}
