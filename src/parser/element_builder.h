// element_builder.h - what the element parser has read and not yet written:
// the open elements as frames, their items on stacks, and the writing of
// each element into node memory when it closes.
//
// The parser reads a copy of the document text that the tree keeps (the
// text block of model/memory.h).  Names, values, texts and clear-tag values
// are decoded where they stand in that copy and ended there by a zero byte,
// so each string is handled once and never copied again.  An open element is
// a frame; its attributes, texts, clear tags, finished children and order
// entries pile up on stacks of their kind, already as the records its arrays
// hold.  When it closes, its record and every array at exactly its count are
// written at once into one chunk of a block; its items leave the stacks and
// the record joins its parent's children.
//
// The element opened last waits as a leaf while it holds nothing but its
// attributes and at most one text: its frame and its text are kept beside
// the stacks, and it is written at its end without either going onto them
// (most elements of data documents are such leaves).  It joins the stacks as
// soon as anything else is added to it (spillLeaf).
#ifndef XMLPARSER_PARSER_ELEMENT_BUILDER_H
#define XMLPARSER_PARSER_ELEMENT_BUILDER_H

#include <cstdint>

#include "base/characters.h"
#include "base/checks.h"
#include "model/memory.h"
#include "model/node_data.h"
#include "parser/parse_stack.h"
#include "parser/token_scan.h"

namespace xml_internal {

// Where an open element's items begin on each stack, and where its name
// stands in the text.  32 bits hold every offset and count: the parser takes
// texts shorter than INT_MAX bytes, and every item on a stack comes from at
// least one byte of the text.  A document nested a million deep keeps a
// million frames.  Its items' kinds begin on the order stack at `order()`:
// that stack holds one kind per child, text and clear tag.
struct Frame {
    uint32_t name;  // offset of its name in the text (unused for the base node)
    uint32_t nameLength;
    uint32_t attributes, texts, clears, children;
    char declaration;
    size_t order() const { return size_t(texts) + clears + children; }
};

class ElementBuilder {
public:
    explicit ElementBuilder(NodeData* base) : base_(base) {
        blocks_.setNewBlockHook(&ElementBuilder::beforeNewBlock, this);
    }
    ElementBuilder(const ElementBuilder&) = delete;
    ElementBuilder& operator=(const ElementBuilder&) = delete;

    // Copies the text the parse reads into the text block, which the records
    // then point into; null when memory runs out.
    char* copyText(const char* text, size_t length) {
        text_ = blocks_.copyText(text, length);
        return text_;
    }

    // Frames.  Level 0 is the base node, the node the parse runs on.
    bool openBase() { return openFrame(0, 0, base_->declarationFlag); }
    // Opens an element named by the `length` bytes at `name` (in the text),
    // as the waiting leaf.
    bool openElement(char* name, size_t length, char declaration) {
        endString(name + length);
        if (hasLeaf_ && !spillLeaf()) return false;
        XMLPARSER_ASSERT(static_cast<size_t>(name - text_) <= UINT32_MAX && length <= UINT32_MAX);
        leaf_.name = static_cast<uint32_t>(name - text_);
        leaf_.nameLength = static_cast<uint32_t>(length);
        leaf_.attributes = static_cast<uint32_t>(attributes_.count);
        leaf_.declaration = declaration;
        hasLeaf_ = true;
        return true;
    }
    size_t level() const { return frames_.count - 1 + hasLeaf_; }
    // Whether the element at `level` has a name (every one but a nameless
    // base node).
    bool isNamed(size_t level) const { return level > 0 || base_->name; }
    // Whether the name of the element at `level` stands as a whole name at
    // `text`, ignoring ASCII case (myTagCompare's comparison).
    bool nameMatches(size_t level, const char* text) const;
    // nameMatches for an end tag whose name, `length` bytes at `text`, is
    // known: a name of that length is compared whole first.
    bool endNameMatches(size_t level, const char* text, size_t length) const;
    // Whether `text` (after "</") holds the exact name of the open element
    // on top (not the base node) and then ">": the end tag that closes it,
    // as the tokens would read it.  Its name was read by the same scan, so
    // the scan of the same bytes ends where it did, at the ">"; a name whose
    // first byte does not start a plain text, or whose last byte is "/"
    // (which the ">" would end the name before), is left to the tokens.
    // The ">", or null.  `end` is the text's terminating zero, which the
    // text copy's slack follows: a name that fits in the slack is compared
    // without a look at where the text ends (no name holds a zero byte, so
    // bytes past the end never match).
    const char* endOfTopName(const char* text, const char* end) const {
        if (!hasLeaf_ && frames_.count == 1) return nullptr;
        const Frame& f = hasLeaf_ ? leaf_ : top();
        const size_t n = f.nameLength;
        const char* const name = text_ + f.name;
        static_assert(BlockBuilder::kTextSlack >= 16,
                      "a short name is compared up to 16 bytes past the end");
        if ((n >= BlockBuilder::kTextSlack && static_cast<size_t>(end - text) <= n) ||
            !sameBytes(name, text, n) || text[n] != '>' || name[n - 1] == '/' ||
            !startsPlainText(static_cast<unsigned char>(name[0])))
            return nullptr;
        return text + n;
    }
    char declarationAt(size_t level) const {
        return level == 0 ? base_->declarationFlag : frameAt(level).declaration;
    }
    // Whether the element at `level` has a parent, and a grandparent.
    bool hasParent(size_t level) const { return level > 0 || base_->parent; }
    bool hasGrandparent(size_t level) const {
        if (level >= 2) return true;
        if (level == 1) return base_->parent != nullptr;
        return base_->parent && base_->parent->parent;
    }

    // Items of the open element on top, each string given by its place in
    // the text and its length.  False when memory runs out.
    bool addAttribute(char* name, size_t nameLength, char* value, size_t valueLength) {
        endString(name + nameLength);
        if (value) endString(value + valueLength);
        return attributes_.push(XMLAttribute{name, value});
    }
    bool addText(char* text, size_t length) {
        endString(text + length);
        lastText_ = text;
        lastTextEnd_ = text + length;
        if (hasLeaf_) {
            if (!leafText_) {
                leafText_ = text;
                return true;
            }
            if (!spillLeaf()) return false;
        }
        return pushItem(texts_, text, elementText);
    }
    // Whether the open element on top waits as a leaf without a text, so
    // that a text added to it becomes its only one (addText's first case).
    bool leafAwaitsText() const { return hasLeaf_ && !leafText_; }
    bool addClear(char* value, size_t length, const char* openTag, const char* closeTag) {
        endString(value + length);
        if (hasLeaf_ && !spillLeaf()) return false;
        return pushItem(clears_, XMLClear{value, openTag, closeTag}, elementClear);
    }
    // Where a new text goes on when it joins the text before a comment that
    // then goes (the settings remove comments in the middle of text, and the
    // open element's last two items are a text and a comment); null when it
    // stands on its own.  Every zero byte still to write is written first,
    // as the joined text is written over them.
    char* joinTarget() {
        // A waiting leaf holds no clear tag.
        if (!removeCommentsInMiddleOfText || hasLeaf_ || clears_.count == top().clears)
            return nullptr;
        return joinTargetAfterComment();
    }
    // The `length` bytes written at joinTarget() join the text before the
    // comment, and the comment goes.
    void joinText(size_t length) {
        clears_.count--;
        order_.count--;
        lastTextEnd_ += length;
        endString(lastTextEnd_);
    }

    // Zero bytes that end strings.  The byte after a string may be one the
    // parser has still to read (the ">" after a name, the "<" after a text),
    // so the zero is written once the next string has been read, by then
    // well behind the parser, or at the end.
    void endString(char* at) {
        if (pendingZero_) *pendingZero_ = 0;
        pendingZero_ = at;
    }
    void flushZero() {
        if (pendingZero_) *pendingZero_ = 0;
        pendingZero_ = nullptr;
    }

    // Writes the open element on top (not the base node) and attaches it to
    // its parent.  When memory runs out it is dropped with all it holds.
    bool closeElement() {
        if (hasLeaf_) return closeLeaf();
        // Most elements that hold children hold nothing else (the white
        // space between them is dropped).
        const Frame& f = top();
        if (texts_.count == f.texts && clears_.count == f.clears) return closeParent();
        return closeStacked();
    }
    // Adds the items collected for the base node to it, after what it held.
    bool closeBase();
    // Closes every open element, then the base node (the end of the parse,
    // whatever ended it).  False when memory ran out for any of them.
    bool closeAll();

private:
    // The frame on top of the frame stack (not the waiting leaf).
    Frame& top() { return frames_.items[frames_.count - 1]; }
    const Frame& top() const { return frames_.items[frames_.count - 1]; }
    // The frame of the element at `level`, the waiting leaf's included.
    const Frame& frameAt(size_t level) const {
        return level == frames_.count ? leaf_ : frames_.items[level];
    }
    // Moves the waiting leaf onto the stacks: its frame, then its text.
    // False when memory runs out (the leaf is then dropped with its
    // attributes and its text).  In line: every element that holds more
    // than a leaf does passes here once.
    bool spillLeaf() {
        XMLPARSER_ASSERT(hasLeaf_);
        hasLeaf_ = false;
        Frame f = leaf_;
        f.texts = static_cast<uint32_t>(texts_.count);
        f.clears = static_cast<uint32_t>(clears_.count);
        f.children = static_cast<uint32_t>(children_.count);
        XMLPARSER_ASSERT(order_.count == f.order());
        if (!frames_.push(f)) {
            attributes_.count = f.attributes;
            leafText_ = nullptr;
            return false;
        }
        if (!leafText_) return true;
        char* const text = leafText_;
        leafText_ = nullptr;
        // Should the text not fit, the element keeps what it held before it.
        return pushItem(texts_, text, elementText);
    }
    // Writes the waiting leaf, with its attributes and its text.
    bool closeLeaf();
    // Writes the element whose frame is on top of the frame stack.
    bool closeStacked();
    // closeStacked for an element that holds attributes and child elements
    // alone: their order entries follow from the children's indexes.
    bool closeParent();
    char* joinTargetAfterComment();
    bool openFrame(size_t name, size_t nameLength, char declaration) {
        XMLPARSER_ASSERT(name <= UINT32_MAX && nameLength <= UINT32_MAX);
        XMLPARSER_ASSERT(order_.count <= UINT32_MAX && attributes_.count <= UINT32_MAX);
        XMLPARSER_ASSERT(order_.count == texts_.count + clears_.count + children_.count);
        Frame f;
        f.name = static_cast<uint32_t>(name);
        f.nameLength = static_cast<uint32_t>(nameLength);
        f.attributes = static_cast<uint32_t>(attributes_.count);
        f.texts = static_cast<uint32_t>(texts_.count);
        f.clears = static_cast<uint32_t>(clears_.count);
        f.children = static_cast<uint32_t>(children_.count);
        f.declaration = declaration;
        return frames_.push(f);
    }
    // Pushes an item that has an order entry (a child, a text or a clear
    // tag) with its kind, both or neither: the kinds of a frame always
    // match its items.
    template <typename T, size_t kInline>
    bool pushItem(Stack<T, kInline>& items, const T& item, XMLElementType kind) {
        if (!items.reserve(items.count + 1) || !order_.reserve(order_.count + 1)) return false;
        items.items[items.count++] = item;
        order_.items[order_.count++] = static_cast<uint8_t>(kind);
        return true;
    }
    // Writes the order entries of the frame's items from their kinds, each
    // numbered within its kind from `firstIndex` (by kind) on.
    void writeOrder(int* to, const Frame& f, const int* firstIndex) const;
    // Before the tree takes a new block: the stacks that a deep document
    // left sparse as its elements closed give their room back, so that it
    // does not add to the parse's peak while the tree grows.
    static void beforeNewBlock(void* builder);
    RecordShape shapeOf(const Frame& f) const;
    void fillArrays(NodeData* d, const ArrayTable& to, const Frame& f,
                    const RecordShape& shape) const;
    bool writeElement(const Frame& f, const RecordShape& shape);
    NodeData* startRecord(const Frame& f, const RecordShape& shape, ArrayTable* to);
    bool writeParentAndText(const Frame& f, int attributes, int children);
    bool attachToParent(NodeData* d);
    bool appendToBase(const Frame& f);
    void dropChildren(const Frame& f);
    void popTo(const Frame& f);

    NodeData* const base_;
    char* text_ = nullptr;
    BlockBuilder blocks_;
    // Each stack keeps its first items in the builder (on the parse's
    // stack): room enough for a small document, such as one record of a
    // large one, without a call of the allocator.
    static constexpr size_t kInlineFrames = 16;
    static constexpr size_t kInlineItems = 32;
    Stack<XMLAttribute, kInlineItems> attributes_;
    Stack<char*, kInlineItems> texts_;
    Stack<XMLClear, kInlineFrames> clears_;
    Stack<NodeData*, kInlineItems> children_;
    // One kind (elementChildNode, elementText, elementClear) per child,
    // text and clear tag, in document order: their order entries less the
    // index, which the kinds before give.
    Stack<uint8_t, 2 * kInlineItems> order_;
    Stack<Frame, kInlineFrames> frames_;  // frames_.items[0] is the base node
    // Whether an element waits as a leaf, and its frame: its name,
    // declaration flag and where its attributes begin (the other counts are
    // set when it goes onto the stacks).  Its text, or null, is `leafText_`.
    bool hasLeaf_ = false;
    Frame leaf_{};
    char* leafText_ = nullptr;
    char* pendingZero_ = nullptr;
    char* lastText_ = nullptr;  // the text added last, and where it ends
    char* lastTextEnd_ = nullptr;
};

// Writes the waiting leaf: in line, as most elements are written here.
XMLPARSER_ALWAYS_INLINE bool ElementBuilder::closeLeaf() {
    XMLPARSER_ASSERT(hasLeaf_);
    hasLeaf_ = false;
    const Frame& f = leaf_;
    const int attributes = static_cast<int>(attributes_.count - f.attributes);
    const int texts = leafText_ ? 1 : 0;
    char* strings;
    ArrayTable to;
    NodeData* const d = writeChunkRecord(blocks_, RecordShape{0, attributes, texts, 0, 0},
                                         f.declaration, kWholeInText, &strings, &to);
    if (d) {
        d->name = text_ + f.name;
        for (int i = 0; i < attributes; i++) to.attributes[i] = attributes_.items[f.attributes + i];
        if (texts) {
            to.texts[0] = leafText_;
            to.order[0] = orderEntry(0, elementText);
        }
    }
    attributes_.count = f.attributes;
    leafText_ = nullptr;
    return d && attachToParent(d);
}

// Makes the written record `d` the last child of the open element on top.
XMLPARSER_ALWAYS_INLINE bool ElementBuilder::attachToParent(NodeData* d) {
    if (!pushItem(children_, d, elementChildNode)) {
        NodeAccess h;
        h.nodeData = d;  // released with all it holds
        return false;
    }
    return true;
}

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_ELEMENT_BUILDER_H
