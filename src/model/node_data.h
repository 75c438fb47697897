// node_data.h - the node data record, the order entry encoding, and the
// handle machinery the library's own code reaches.
#ifndef XMLPARSER_MODEL_NODE_DATA_H
#define XMLPARSER_MODEL_NODE_DATA_H

#include "base/platform.h"
#include "base/checks.h"
#include "xmlParser.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace xml_internal {

struct NodeBlock;  // model/memory.h

// The separate array pointers of a record whose arrays do not lie packed
// after it (see below).  Each is null until the first record of its kind is
// added; an array always has room for at least its count.
struct ArrayTable {
    XMLAttribute* attributes;            // names and values owned
    char** texts;                        // owned strings
    XMLClear* clears;                    // values owned, delimiters never
    XMLNode::XMLNodeDataTag** children;  // each slot holds one reference
    int* order;                          // index * 4 + kind, in document order
};

}  // namespace xml_internal

// The node data record: 56 bytes, the most numerous object of a tree.
//
// Its arrays are in one of two forms:
// - packed (`arrays` null): they lie right after the record, each exactly as
//   long as its count, in the order of PackedLayout below.  The parser and
//   deep copy write every record so.  A deletion moves the arrays after the
//   deleted record down, so the form holds.
// - separate (`arrays` set): the table holds one pointer per array, each
//   anywhere (model/memory.h).  A record made to be added to (by the adders,
//   or a top node) has its table right after it from the start; the first
//   addition to a packed record moves its array pointers into a table of
//   their own (unpackArrays), and the arrays stay where they are until they
//   must grow.
// Every array is reached through the accessors below (childArray, ...).
//
// `children` holds one pointer per child; each slot holds one reference to
// the child's node data, exactly like a handle (a handle is one pointer), but
// stored as a plain pointer so that arrays can be grown with realloc and
// moved with memmove.
struct XMLNode::XMLNodeDataTag {
    char* name;                        // owned; null for a nameless node
    XMLNodeDataTag* parent;            // not owned, not counted; null for a root
    xml_internal::ArrayTable* arrays;  // null while the arrays are packed
    // The block this record holds one reference on, or null: strings and
    // arrays inside it belong to the block (model/memory.h).
    xml_internal::NodeBlock* block;
    int childCount;
    int textCount;
    int clearCount;
    int attributeCount;
    int referenceCount;    // handles, plus the parent's slot
    char declarationFlag;  // set once at creation
    // Set when the parser or deep copy wrote the record whole into a chunk
    // of its block (record, strings and arrays) and nothing has been stored
    // in it since: releasing it then frees nothing but the block reference.
    // Every store of a string or an array clears it (model/memory.h).
    char wholeInChunk;
};

namespace xml_internal {

using NodeData = XMLNode::XMLNodeDataTag;

// Number of order entries (child nodes, texts and clear tags) of a node.
inline int orderCount(const NodeData* d) { return d->childCount + d->textCount + d->clearCount; }

static_assert(sizeof(NodeData) == 7 * sizeof(void*) || sizeof(void*) != 8,
              "a record takes 56 bytes on 64-bit platforms");

// Where the packed arrays of a record with the given counts lie, in bytes
// from the record's start: texts, attributes, clear tags, children, then the
// order entries, each exactly its count long; `end` is one past the last.
// Every record size is a multiple of 8, so each array stays aligned for
// pointers (the order entries last, as they need less).  The texts, the
// most read, come first, at a fixed place.  The children come after the
// arrays whose strings a release frees (the release walk keeps its cursor
// in `childCount`), right before the order entries (childrenBefore).
struct PackedLayout {
    size_t texts, attributes, clears, children, order, end;
    PackedLayout(int childCount, int attributeCount, int textCount, int clearCount) {
        texts = sizeof(NodeData);
        attributes = texts + widen(textCount) * sizeof(char*);
        clears = attributes + widen(attributeCount) * sizeof(XMLAttribute);
        children = clears + widen(clearCount) * sizeof(XMLClear);
        order = children + widen(childCount) * sizeof(NodeData*);
        end = order + (widen(childCount) + widen(textCount) + widen(clearCount)) * sizeof(int);
    }
    explicit PackedLayout(const NodeData* d)
        : PackedLayout(d->childCount, d->attributeCount, d->textCount, d->clearCount) {}

private:
    // A count (never negative) as a size: through unsigned, which costs no
    // instruction where a sign extension would.
    static size_t widen(int count) { return static_cast<unsigned>(count); }
};

// The address `offset` bytes from the start of the record `d`.
template <typename T>
inline T* atOffset(const NodeData* d, size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<NodeData*>(d)) + offset);
}

// The arrays of a record, in either form.  A packed array's address is where
// it lies even when its count is 0 (never to be read then); a separate one
// is null until the first record of its kind is added.
inline XMLAttribute* attributeArray(const NodeData* d) {
    if (d->arrays) return d->arrays->attributes;
    return atOffset<XMLAttribute>(d, PackedLayout(d).attributes);
}
inline char** textArray(const NodeData* d) {
    if (d->arrays) return d->arrays->texts;
    return atOffset<char*>(d, sizeof(NodeData));
}
inline XMLClear* clearArray(const NodeData* d) {
    if (d->arrays) return d->arrays->clears;
    return atOffset<XMLClear>(d, PackedLayout(d).clears);
}
inline NodeData** childArray(const NodeData* d) {
    if (d->arrays) return d->arrays->children;
    return atOffset<NodeData*>(d, PackedLayout(d).children);
}
inline int* orderArray(const NodeData* d) {
    if (d->arrays) return d->arrays->order;
    return atOffset<int>(d, PackedLayout(d).order);
}
// The children of `d`, whose order entries lie at `order` (not null): packed
// children end where the order entries begin.
inline NodeData* const* childrenBefore(const NodeData* d, const int* order) {
    if (d->arrays) return d->arrays->children;
    XMLPARSER_ASSERT(order == atOffset<int>(d, PackedLayout(d).order));
    return reinterpret_cast<NodeData* const*>(order) - d->childCount;
}


// Opens the handle's protected machinery to the library's own free functions
// and to its tests.  Construct one from a handle (it then shares the node,
// like any copy) to call the internal workers on it.
struct NodeAccess : XMLNode {
    NodeAccess() {}
    NodeAccess(const XMLNode& node) : XMLNode(node) {}
    explicit NodeAccess(NodeData* data) : XMLNode(data) {}

    // The node data of any handle (null for the empty node).
    static NodeData* data(const XMLNode& node) { return node.*(&NodeAccess::nodeData); }
    // A new handle on node data (retains it).
    static XMLNode handle(NodeData* data) { return XMLNode(NodeAccess(data)); }
    // Makes the empty handle `node` hold a reference that the caller hands
    // over (the count is left as it is).
    static void adopt(XMLNode& node, NodeData* data) { node.*(&NodeAccess::nodeData) = data; }

    using XMLNode::nodeData;
    using XMLNode::emptyTheNode;
    using XMLNode::exactMemory;
    using XMLNode::removeOrderElement;
    using XMLNode::detachFromParent;
    using XMLNode::addToOrder;
    using XMLNode::addChild_priv;
    using XMLNode::addAttribute_priv;
    using XMLNode::addText_priv;
    using XMLNode::addClear_priv;
    using XMLNode::indexText;
    using XMLNode::indexClear;
    using XMLNode::ParseXMLElement;
    using XMLNode::maybeAddTxT;
    using XMLNode::parseClearTag;
    using XMLNode::CreateXMLStringR;
};

// The order entry encoding: an item's index in its kind's array times 4,
// plus its kind (elementChildNode, elementText or elementClear).
inline int orderEntry(int index, int kind) { return (index << 2) + kind; }
inline int entryKind(int entry) { return entry & 3; }
inline int entryIndex(int entry) { return entry >> 2; }


// Frees a string the library owns (stored as const char* in the public
// attribute and clear-tag records).
inline void freeOwned(const char* s) { std::free(const_cast<char*>(s)); }

// Sets a record to an empty nameless node without parent or contents (its
// arrays packed, all empty); the declaration flag, the reference count and
// the block are left as they are.  The caller has freed the array table.
inline void clearNodeData(NodeData* d) {
    d->name = nullptr;
    d->childCount = d->textCount = d->clearCount = d->attributeCount = 0;
    d->parent = nullptr;
    d->arrays = nullptr;
}

// Name lookups (lookup.cpp).  The index of the first child (attribute) at or
// after `start` whose name equals `name` ignoring ASCII case (sameIgnoringAsciiCase), or
// -1.  A null name, a negative start and nameless children never match.
int findChildByName(const NodeData* d, const char* name, int start);
int findAttributeByName(const NodeData* d, const char* name, int start);

}  // namespace xml_internal

#endif  // XMLPARSER_MODEL_NODE_DATA_H
