// element_builder.cpp - frames, name matching and the writing of closed
// elements into node memory for the element parser.
#include "base/platform.h"

#include "parser/element_builder.h"

#include <climits>
#include <cstring>

#include "parser/parser.h"
#include "xmlParser.h"

namespace xml_internal {


bool ElementBuilder::nameMatches(size_t level, const char* text) const {
    if (level == 0) return myTagCompare(base_->name, text) == 0;
    const Frame& f = frameAt(level);
    const char* const name = text_ + f.name;
    // A stored name holds no zero byte, so the bytes equal to it never run
    // past the end of the text; the case-blind comparison takes over at the
    // first difference.
    size_t i = 0;
    while (i < f.nameLength && name[i] == text[i]) i++;
    return equalIgnoringAsciiCase(name + i, text + i, f.nameLength - i) &&
           endsTagName(text[f.nameLength]);
}

bool ElementBuilder::endNameMatches(size_t level, const char* text, size_t length) const {
    if (level > 0) {
        const Frame& f = frameAt(level);
        if (f.nameLength == length && sameBytes(text_ + f.name, text, length))
            return endsTagName(text[length]);
    }
    return nameMatches(level, text);
}

char* ElementBuilder::joinTargetAfterComment() {
    const Frame& f = top();
    if (texts_.count == f.texts || order_.count - f.order() < 2) return nullptr;
    const int last = order_.items[order_.count - 1];
    const int before = order_.items[order_.count - 2];
    if (last != elementClear || before != elementText ||
        clears_.top().openTag != XMLClearTags[2].open)
        return nullptr;
    // Nothing was added after that text but the comment, so it is the text
    // added last.
    XMLPARSER_ASSERT(texts_.top() == lastText_);
    flushZero();
    return lastTextEnd_;
}

RecordShape ElementBuilder::shapeOf(const Frame& f) const {
    const RecordShape shape{static_cast<int>(children_.count - f.children),
                            static_cast<int>(attributes_.count - f.attributes),
                            static_cast<int>(texts_.count - f.texts),
                            static_cast<int>(clears_.count - f.clears), 0};
    XMLPARSER_ASSERT(order_.count - f.order() ==
                     static_cast<size_t>(shape.children) + shape.texts + shape.clears);
    return shape;
}

// Copies the frame's items into the arrays of `d`, which has room for
// exactly them, and makes `d` the parent of the children.  The node held
// nothing before, so the frame's order entries are its own as they are.
namespace {

// Most elements hold a few items of each kind: those are copied in line,
// more with memcpy.
constexpr int kCopiedInLine = 4;

template <typename T>
inline void copyItems(T* to, const T* from, int count) {
    if (count <= kCopiedInLine) {
        for (int i = 0; i < count; i++) to[i] = from[i];
    } else {
        std::memcpy(to, from, static_cast<size_t>(count) * sizeof(T));
    }
}

}  // namespace

XMLPARSER_ALWAYS_INLINE void ElementBuilder::fillArrays(NodeData* d, const ArrayTable& to,
                                                        const Frame& f,
                                                        const RecordShape& shape) const {
    // The shape's counts are read, not the record's: stores into the record
    // would make them be read again.
    copyItems(to.attributes, attributes_.items + f.attributes, shape.attributes);
    copyItems(to.texts, texts_.items + f.texts, shape.texts);
    copyItems(to.clears, clears_.items + f.clears, shape.clears);
    if (shape.children == 0 && shape.clears == 0) {
        // Texts alone: their entries follow from their indexes.
        for (int i = 0; i < shape.texts; i++) to.order[i] = orderEntry(i, elementText);
    } else {
        static constexpr int kFromZero[4] = {0, 0, 0, 0};
        writeOrder(to.order, f, kFromZero);
    }
    NodeData** const children = to.children;
    NodeData* const* from = children_.items + f.children;
    for (int i = 0; i < shape.children; i++) {
        children[i] = from[i];
        from[i]->parent = d;
    }
}

void ElementBuilder::writeOrder(int* to, const Frame& f, const int* firstIndex) const {
    int next[4] = {firstIndex[0], firstIndex[1], firstIndex[2], firstIndex[3]};
    const uint8_t* const kinds = order_.items + f.order();
    const size_t n = order_.count - f.order();
    for (size_t i = 0; i < n; i++) {
        const int kind = kinds[i];
        to[i] = orderEntry(next[kind]++, kind);
    }
}

void ElementBuilder::beforeNewBlock(void* builder) {
    ElementBuilder* const b = static_cast<ElementBuilder*>(builder);
    b->frames_.shrink();
    b->attributes_.shrink();
    b->texts_.shrink();
    b->clears_.shrink();
    b->children_.shrink();
    b->order_.shrink();
}

void ElementBuilder::dropChildren(const Frame& f) {
    for (size_t i = f.children; i < children_.count; i++) {
        NodeAccess h;
        h.nodeData = children_.items[i];  // takes over the slot's reference
    }
}

void ElementBuilder::popTo(const Frame& f) {
    attributes_.count = f.attributes;
    texts_.count = f.texts;
    clears_.count = f.clears;
    children_.count = f.children;
    order_.count = f.order();
}

bool ElementBuilder::closeStacked() {
    XMLPARSER_ASSERT(frames_.count > 1);
    const Frame f = frames_.items[--frames_.count];
    // Elements holding only attributes and a text are written as leaves
    // (closeLeaf).  One that went onto the stacks may still end with no
    // child element and no clear tag (a text joined across a comment that
    // went): written with those counts known to be zero, the record's layout
    // and copies take half the work.
    if (children_.count == f.children && clears_.count == f.clears) {
        const int attributes = static_cast<int>(attributes_.count - f.attributes);
        const int texts = static_cast<int>(texts_.count - f.texts);
        if (attributes == 0 && texts == 1) return writeElement(f, RecordShape{0, 0, 1, 0, 0});
        return writeElement(f, RecordShape{0, attributes, texts, 0, 0});
    }
    // One text besides the children: their order entries follow from the
    // children's indexes and the text's place.
    if (clears_.count == f.clears && texts_.count - f.texts == 1)
        return writeParentAndText(f, static_cast<int>(attributes_.count - f.attributes),
                                  static_cast<int>(children_.count - f.children));
    return writeElement(f, shapeOf(f));
}

// Writes the record of the element of the frame `f`, just taken off the
// frames, with room for the items of `shape`, and its name and attributes;
// the caller fills the other arrays.  Null when memory runs out (the
// element's items are then dropped with it).
XMLPARSER_ALWAYS_INLINE NodeData* ElementBuilder::startRecord(const Frame& f,
                                                              const RecordShape& shape,
                                                              ArrayTable* to) {
    char* strings;
    NodeData* const d = writeChunkRecord(blocks_, shape, f.declaration, kWholeInText, &strings, to);
    if (!d) {
        dropChildren(f);
        popTo(f);
        return nullptr;
    }
    d->name = text_ + f.name;
    copyItems(to->attributes, attributes_.items + f.attributes, shape.attributes);
    return d;
}

bool ElementBuilder::closeParent() {
    XMLPARSER_ASSERT(frames_.count > 1);
    const Frame f = frames_.items[--frames_.count];
    XMLPARSER_ASSERT(texts_.count == f.texts && clears_.count == f.clears);
    const int attributes = static_cast<int>(attributes_.count - f.attributes);
    const int children = static_cast<int>(children_.count - f.children);
    ArrayTable to;
    NodeData* const d = startRecord(f, RecordShape{children, attributes, 0, 0, 0}, &to);
    if (!d) return false;
    NodeData* const* const from = children_.items + f.children;
    for (int i = 0; i < children; i++) {
        NodeData* const c = from[i];
        to.children[i] = c;
        to.order[i] = orderEntry(i, elementChildNode);
        c->parent = d;
    }
    popTo(f);
    return attachToParent(d);
}

// writeElement for an element that holds child elements, attributes and
// one text, nothing else.
bool ElementBuilder::writeParentAndText(const Frame& f, int attributes, int children) {
    ArrayTable to;
    NodeData* const d = startRecord(f, RecordShape{children, attributes, 1, 0, 0}, &to);
    if (!d) return false;
    to.texts[0] = texts_.items[f.texts];
    NodeData* const* const from = children_.items + f.children;
    const uint8_t* const kinds = order_.items + f.order();
    int k = 0;  // children placed
    for (int i = 0; i <= children; i++) {
        if (kinds[i] == elementText) {
            to.order[i] = orderEntry(0, elementText);
            continue;
        }
        NodeData* const c = from[k];
        to.children[k] = c;
        to.order[i] = orderEntry(k, elementChildNode);
        c->parent = d;
        k++;
    }
    popTo(f);
    return attachToParent(d);
}

// Writes the element of the frame `f`, just taken off the frames, with the
// items of `shape`, and attaches it to its parent.
XMLPARSER_ALWAYS_INLINE bool ElementBuilder::writeElement(const Frame& f,
                                                          const RecordShape& shape) {
    XMLPARSER_ASSERT(order_.count - f.order() ==
                     static_cast<size_t>(shape.children) + shape.texts + shape.clears);
    char* strings;
    ArrayTable to;
    NodeData* const d =
        writeChunkRecord(blocks_, shape, f.declaration, kWholeInText, &strings, &to);
    if (!d) {
        dropChildren(f);
        popTo(f);
        return false;
    }
    d->name = text_ + f.name;
    fillArrays(d, to, f, shape);
    popTo(f);
    return attachToParent(d);
}

bool ElementBuilder::closeBase() {
    const Frame f = frames_.items[0];
    frames_.count = 0;
    NodeData* const d = base_;
    if (order_.count == f.order() && attributes_.count == f.attributes) return true;
    const ArrayTable* const t = d->arrays;
    const bool fresh = !d->block && t == ownTable(d) && !t->children && !t->attributes &&
                       !t->texts && !t->clears && !t->order;
    if (!fresh) return appendToBase(f);
    // A node without content (the top node of a parse) takes its arrays from
    // a chunk, like the elements, and its strings stay in the text.
    char* strings;
    const RecordShape shape = shapeOf(f);
    if (!placeChunkArrays(blocks_, d, shape, &strings)) {
        dropChildren(f);
        popTo(f);
        return false;
    }
    fillArrays(d, *d->arrays, f, shape);
    popTo(f);
    return true;
}

// The base node held items already: the new ones are appended to its arrays,
// each string copied to the heap, all or nothing.
bool ElementBuilder::appendToBase(const Frame& f) {
    NodeData* const d = base_;
    flushZero();  // the strings are copied whole
    const size_t nc = children_.count - f.children, na = attributes_.count - f.attributes;
    const size_t nt = texts_.count - f.texts, nl = clears_.count - f.clears;
    const size_t no = order_.count - f.order();
    const int t = orderCount(d);
    bool ok = static_cast<size_t>(INT_MAX) - static_cast<size_t>(t) >= no &&
              static_cast<size_t>(INT_MAX - d->attributeCount) >= na;
    ArrayTable* const to = ok ? unpackArrays(d) : nullptr;
    ok = to && reserveMore(d, to->children, d->childCount, nc) &&
         reserveMore(d, to->attributes, d->attributeCount, na) &&
         reserveMore(d, to->texts, d->textCount, nt) &&
         reserveMore(d, to->clears, d->clearCount, nl) && reserveMore(d, to->order, t, no);
    // Every string copied before anything is stored.
    Stack<char*> copies;
    ok = ok && copies.reserve(2 * na + nt + nl + 1);
    auto copy = [&](const char* s) {
        char* c = s ? stringDup(s) : nullptr;
        if (s && !c) ok = false;
        copies.items[copies.count++] = c;
    };
    for (size_t i = 0; ok && i < na; i++) {
        copy(attributes_.items[f.attributes + i].name);
        copy(attributes_.items[f.attributes + i].value);
    }
    for (size_t i = 0; ok && i < nt; i++) copy(texts_.items[f.texts + i]);
    for (size_t i = 0; ok && i < nl; i++) copy(clears_.items[f.clears + i].value);
    if (!ok) {
        for (size_t i = 0; i < copies.count; i++) std::free(copies.items[i]);
        dropChildren(f);
        popTo(f);
        return false;
    }
    size_t k = 0;
    for (size_t i = 0; i < na; i++) {
        XMLAttribute& r = to->attributes[d->attributeCount++];
        r.name = copies.items[k++];
        r.value = copies.items[k++];
    }
    const int indexBase[4] = {d->childCount, 0, d->textCount, d->clearCount};
    for (size_t i = 0; i < nt; i++)
        to->texts[d->textCount + static_cast<int>(i)] = copies.items[k++];
    for (size_t i = 0; i < nl; i++) {
        const XMLClear& c = clears_.items[f.clears + i];
        XMLClear& r = to->clears[d->clearCount + static_cast<int>(i)];
        r.value = copies.items[k++];
        r.openTag = c.openTag;
        r.closeTag = c.closeTag;
    }
    for (size_t i = 0; i < nc; i++) {
        NodeData* c = children_.items[f.children + i];
        c->parent = d;
        to->children[d->childCount + static_cast<int>(i)] = c;
    }
    writeOrder(to->order + t, f, indexBase);
    d->childCount += static_cast<int>(nc);
    d->textCount += static_cast<int>(nt);
    d->clearCount += static_cast<int>(nl);
    popTo(f);
    return true;
}

bool ElementBuilder::closeAll() {
    bool ok = true;
    while (hasLeaf_ || frames_.count > 1) ok = closeElement() && ok;
    if (frames_.count == 1) ok = closeBase() && ok;
    flushZero();
    return ok;
}

}  // namespace xml_internal
