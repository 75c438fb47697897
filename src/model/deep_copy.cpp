// deep_copy.cpp - duplicating a node and all its descendants into a new,
// independent tree.
#include "base/platform.h"

#include "model/node_data.h"
#include "xmlParser.h"
#include "model/memory.h"
#include "model/walk.h"
#include "base/checks.h"

using namespace xml_internal;

namespace {

// The strings of one node in the order they go into its chunk (name,
// attribute names and values, texts, clear tags), each measured once: the
// sizes are kept for a node of up to kLocal strings; those of a node with
// more are measured again when copied.
class StringSizes {
public:
    explicit StringSizes(size_t strings) : keep_(strings <= kLocal) {}
    // The bytes `s` (which may be null) takes with its terminator.
    size_t measure(const char* s) {
        const size_t n = s ? std::strlen(s) + 1 : 0;
        if (keep_) *put_++ = n;
        return n;
    }
    // Copies the next string, `s`, to `*at`, moving `*at` past the copy.
    const char* copy(const char* s, char** at) {
        const size_t kept = keep_ ? *get_++ : 0;
        if (!s) return nullptr;
        const size_t n = keep_ ? kept : std::strlen(s) + 1;
        char* p = *at;
        std::memcpy(p, s, n);
        *at = p + n;
        return p;
    }

private:
    static constexpr size_t kLocal = 128;
    const bool keep_;
    size_t sizes_[kLocal];
    size_t* put_ = sizes_;
    const size_t* get_ = sizes_;
};

// The strings of a node whose strings all lie in its chunk (kWholeInChunk):
// they are copied as one run, from the first of them in memory to the end of
// the last, each string then standing at the same distance from the run's
// start.  Bytes between them (strings of items deleted since) go along.
class StringRegion {
public:
    // Takes in `s` (which may be null) as one of the strings to copy.
    void include(const char* s) {
        if (!s) return;
        if (!first_ || s < first_) first_ = s;
        if (!last_ || s > last_) last_ = s;
    }
    // The bytes of the run: from the first string to the last one's end.
    size_t bytes() const {
        return first_ ? static_cast<size_t>(last_ - first_) + std::strlen(last_) + 1 : 0;
    }
    // The copy of `s`, one of the strings taken in; the whole run is copied
    // to `*at` at the first call, moving `*at` past it.
    const char* copy(const char* s, char** at) {
        if (!copied_) {
            copied_ = *at;
            const size_t n = bytes();
            if (n) std::memcpy(copied_, first_, n);
            *at += n;
        }
        return s ? copied_ + (s - first_) : nullptr;
    }

private:
    const char* first_ = nullptr;
    const char* last_ = nullptr;
    char* copied_ = nullptr;
};

// The copies finished so far whose parent is not finished yet, in document
// order: the children of a node are the last ones when the node is left.
struct CopyStack {
    NodeData** items = nullptr;
    size_t count = 0;
    size_t room = 0;
    bool push(NodeData* d) {
        if (count == room) {
            const size_t grown = room ? 2 * room : 64;
            void* p = std::realloc(items, grown * sizeof(NodeData*));
            if (!p) return false;
            items = static_cast<NodeData**>(p);
            room = grown;
        }
        items[count++] = d;
        return true;
    }
    // Releases every copy still held (a failed copy).
    void releaseAll() {
        for (size_t i = 0; i < count; i++) {
            NodeAccess h;
            h.nodeData = items[i];  // takes over the copy's one reference
        }
        count = 0;
    }
    ~CopyStack() { std::free(items); }
};

// Writes the copy of `s` (content, with the copies of its children, which
// are the last `s->childCount` entries of `stack`) as one chunk, its strings
// taking `bytes` and placed by `strings` (a StringSizes or a StringRegion
// that has seen them all).  Null when memory runs out.
template <class Strings>
NodeData* writeCopy(const NodeData* s, bool hasOrder, Strings& strings, size_t bytes,
                    CopyStack& stack, BlockBuilder& blocks) {
    // Items stand in the order array; without one a node has none.
    const RecordShape shape{hasOrder ? s->childCount : 0, s->attributeCount,
                            hasOrder ? s->textCount : 0, hasOrder ? s->clearCount : 0, bytes};
    char* str;
    ArrayTable to;
    // Everything below goes into the chunk.
    NodeData* const d =
        writeChunkRecord(blocks, shape, s->declarationFlag, kWholeInChunk, &str, &to);
    if (!d) return nullptr;
    d->name = const_cast<char*>(strings.copy(s->name, &str));
    const XMLAttribute* const attributes = attributeArray(s);
    for (int i = 0; i < shape.attributes; i++) {
        to.attributes[i].name = strings.copy(attributes[i].name, &str);
        to.attributes[i].value = strings.copy(attributes[i].value, &str);
    }
    if (hasOrder) {
        std::memcpy(to.order, orderArray(s), static_cast<size_t>(orderCount(s)) * sizeof(int));
        char** const texts = textArray(s);
        for (int i = 0; i < shape.texts; i++)
            to.texts[i] = const_cast<char*>(strings.copy(texts[i], &str));
        const XMLClear* const clears = clearArray(s);
        for (int i = 0; i < shape.clears; i++) {
            to.clears[i].value = strings.copy(clears[i].value, &str);
            to.clears[i].openTag = clears[i].openTag;
            to.clears[i].closeTag = clears[i].closeTag;
        }
        const size_t n = static_cast<size_t>(shape.children);
        XMLPARSER_ASSERT(n <= stack.count);
        NodeData** from = stack.items + (stack.count - n);
        for (size_t i = 0; i < n; i++) {
            to.children[i] = from[i];
            from[i]->parent = d;
        }
        stack.count -= n;
    }
    return d;
}

// Copies `s` as writeCopy does: the strings of a node that holds all of them
// in one run (its chunk, or its markup in the parse's text) as one run,
// else one by one.
NodeData* finishCopy(const NodeData* s, CopyStack& stack, BlockBuilder& blocks) {
    // Texts and clear tags are copied only with an order array.
    const bool hasOrder = orderArray(s) && orderCount(s) > 0;
    const XMLAttribute* const attributes = attributeArray(s);
    char** const texts = textArray(s);
    const XMLClear* const clears = clearArray(s);
    // A node that the parser wrote without children holds its strings where
    // they stood in its own markup, one run of the parse's copy of the text
    // (between them, only the markup's bytes): copied as one run too.
    if (s->wholeInChunk == kWholeInChunk ||
        (s->wholeInChunk == kWholeInText && s->childCount == 0)) {
        StringRegion region;
        region.include(s->name);
        for (int i = 0; i < s->attributeCount; i++) {
            region.include(attributes[i].name);
            region.include(attributes[i].value);
        }
        if (hasOrder) {
            for (int i = 0; i < s->textCount; i++) region.include(texts[i]);
            for (int i = 0; i < s->clearCount; i++) region.include(clears[i].value);
        }
        return writeCopy(s, hasOrder, region, region.bytes(), stack, blocks);
    }
    StringSizes sizes(1 + 2 * static_cast<size_t>(s->attributeCount) +
                      (hasOrder ? static_cast<size_t>(s->textCount) + s->clearCount : 0));
    size_t bytes = sizes.measure(s->name);
    for (int i = 0; i < s->attributeCount; i++) {
        bytes += sizes.measure(attributes[i].name);
        bytes += sizes.measure(attributes[i].value);
    }
    if (hasOrder) {
        for (int i = 0; i < s->textCount; i++) bytes += sizes.measure(texts[i]);
        for (int i = 0; i < s->clearCount; i++) bytes += sizes.measure(clears[i].value);
    }
    return writeCopy(s, hasOrder, sizes, bytes, stack, blocks);
}

}  // namespace

// The reading walk goes over the source; each node is copied when it is
// left, once the copies of its children are done, into one chunk of a block
// (record, exact arrays and strings together), as the parser writes a node.
// When memory runs out the copies made are released and the empty node is
// returned.
XMLNode XMLNode::deepCopy() const {
    if (!nodeData) return XMLNode();
    struct Copy {
        CopyStack stack;
        BlockBuilder blocks;
        bool failed = false;
        bool enter(NodeData* d) {
            // The walk goes down through the nodes nested in `d`, which lie
            // below it: fetching the kilobyte below lets their loads overlap
            // (measured: the copy of the deeply nested mixed.xml about 8%
            // faster).
            prefetchLines(reinterpret_cast<uintptr_t>(d) - 1024, 16);
            return !failed;
        }
        void item(NodeData*, XMLElementType, int) {}
        void leave(NodeData* s) {
            if (failed) return;
            NodeData* d = finishCopy(s, stack, blocks);
            if (!d || !stack.push(d)) {
                if (d) {
                    NodeAccess h;
                    h.nodeData = d;
                }
                failed = true;
            }
        }
    } copy;
    const bool walked = readWalk(nodeData, copy);
    if (!walked || copy.failed) {
        copy.stack.releaseAll();
        return XMLNode();
    }
    XMLNode result;  // takes over the root copy's one reference
    result.nodeData = copy.stack.items[0];
    copy.stack.count = 0;
    return result;
}
