// parse_stack.h - the growable stacks the element parser keeps its open
// elements' items on.
#ifndef XMLPARSER_PARSER_PARSE_STACK_H
#define XMLPARSER_PARSER_PARSE_STACK_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/platform.h"

namespace xml_internal {

// A stack of plain records, grown geometrically on the heap.  The first
// `kInline` records (0: none) are kept in the stack object itself, so that a
// small document's parse, which needs only a few, asks the allocator for
// nothing: a reader that parses one small record after another would
// otherwise pay an allocation and a release per stack and record.
template <typename T, size_t kInline = 0>
struct Stack {
    T* items = inlineItems();
    size_t count = 0;
    size_t room = kInline;
    Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    ~Stack() {
        if (!isInline()) std::free(items);
    }
    bool reserve(size_t n) { return n <= room || grow(n); }
    bool push(const T& v) {
        if (count == room && !grow(count + 1)) return false;
        items[count++] = v;
        return true;
    }
    T& top() { return items[count - 1]; }
    // Whether the stack holds less than half its room, and its room is worth
    // giving back (shrink).
    bool sparse() const { return room > kKeptRoom && count < room / 2; }
    // Gives a sparse stack room for half as many records again as it holds
    // (kKeptRoom at least).  A deep document's stacks empty as its elements
    // close while their records are written: the room they leave goes back
    // as the tree grows, instead of adding to the parse's peak.  Room is
    // moved again only after the count grew by half (it then doubles) or
    // fell below half the room, so each move is paid for by as many pushes
    // or pops as it copies.  Keeps the room when the allocator cannot move
    // it.
    void shrink() {
        if (!sparse()) return;
        size_t kept = count + count / 2;
        if (kept < kKeptRoom) kept = kKeptRoom;
        void* p = std::realloc(items, kept * sizeof(T));
        if (!p) return;
        items = static_cast<T*>(p);
        room = kept;
    }

    // Stacks of this many items or fewer keep their room: shrinking them
    // would save little and cost reallocations in every document.
    static constexpr size_t kKeptRoom = 4096;
    static_assert(kInline <= kKeptRoom, "a sparse stack's room is on the heap");

private:
    static constexpr size_t kFirstRoom = 16;
    T* inlineItems() { return kInline ? reinterpret_cast<T*>(inline_) : nullptr; }
    bool isInline() const { return kInline && items == reinterpret_cast<const T*>(inline_); }
    // Kept out of line: it is rare, and the hot push stays small.
    XMLPARSER_NOINLINE bool grow(size_t n) {
        size_t grown = room ? 2 * room : kFirstRoom;
        if (grown < n) grown = n;
        if (grown > SIZE_MAX / sizeof(T)) return false;
        void* p;
        if (isInline()) {
            p = std::malloc(grown * sizeof(T));
            if (p && count) std::memcpy(p, items, count * sizeof(T));
        } else {
            p = std::realloc(items, grown * sizeof(T));
        }
        if (!p) return false;
        items = static_cast<T*>(p);
        room = grown;
        return true;
    }
    alignas(T) unsigned char inline_[kInline ? kInline * sizeof(T) : 1];
};

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_PARSE_STACK_H
