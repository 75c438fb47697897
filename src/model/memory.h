// memory.h - node memory: node data records, their arrays and their strings
// (allocation, the ownership test, growth, trimming and release).  No other
// file allocates, resizes or frees node data.
//
// Three kinds of memory hold node data:
//
// - Blocks.  The parser and deep copy write each finished node as one chunk
//   (record, its arrays packed after it, each exactly as long as its count,
//   and strings) into large blocks.  A record's `block` names the block it holds one
//   reference on; every string or array of the record whose address lies in
//   that block belongs to the block and is never passed to free: it goes
//   with the block, which is freed when its last record is.  The counts are
//   atomic, so records of one block may be released on several threads at
//   once (after nodes were moved between documents).
//
// - Adder blocks.  The copying adders take each new record, with its name,
//   from the block the adders of the calling thread are filling, and the
//   first strings and arrays they store on a record of that block from the
//   room that follows, while the block is current and has room.  Only that
//   thread moves the block's cursor (`next`) and counts the records placed in
//   it; their references are added to `live` when the thread lets the block
//   go, and until then records released on any thread only take `live` below
//   zero.  The thread frees the block at once when the last of its records is
//   released on it; otherwise the block goes with its last record like any
//   other.  An array in an adder block has room for its count rounded up to
//   a power of two; a growing one moves within the block while the block is
//   current and has room, else to the heap.
//
// - The heap.  Everything else: records made by the owning adders and the
//   parser's top nodes (each with its array table in the same allocation),
//   the tables of packed records that were added to, strings handed over by
//   callers (`_WOSD`) or copied with stringDup, and arrays of nodes that were
//   edited.  Such an array carries its capacity in a small header just
//   before its first record and grows geometrically, so n additions copy
//   O(n) bytes in all even where realloc always moves.
//
// An array inside a block the parser or deep copy wrote has room for exactly
// its count.  Room is never tracked for it: a deletion from a packed record
// moves what follows down (takeOutRecords), one from an array of a table
// lowers the count, and an addition beyond the count moves the array to the
// heap.
#ifndef XMLPARSER_MODEL_MEMORY_H
#define XMLPARSER_MODEL_MEMORY_H

#include <atomic>
#include <new>

#include "base/checks.h"
#include "model/node_data.h"

namespace xml_internal {

struct NodeBlock {
    std::atomic<long> live;  // references: records, plus one while a builder fills it
    char* end;               // one past the block's last byte
    char* next;              // an adder block: its unused room; else `end`
    // The text block of the parse that wrote this block's records, whose
    // strings stand in that copy of the document text; this block holds one
    // reference on it.  Null for every other block.
    NodeBlock* text = nullptr;
    // Filled by the copying adders: each array in it has room for its count
    // rounded up to a power of two.
    bool fromAdders = false;
};

// Whether `p` lies in the bytes of block `b`.
inline bool inRange(const NodeBlock* b, const void* p) {
    const char* q = static_cast<const char*>(p);
    return q >= reinterpret_cast<const char*>(b) && q < b->end;
}

// Whether `p` lies in the block `d` holds, or in the document text that
// block's records point into (so must never be passed to free).
inline bool inBlock(const NodeData* d, const void* p) {
    const NodeBlock* b = d->block;
    if (!b) return false;
    if (inRange(b, p)) return true;
    return b->text && inRange(b->text, p);
}

// Frees a string of `d` unless its block holds it.
inline void freeNodeString(const NodeData* d, const char* s) {
    if (s && !inBlock(d, s)) std::free(const_cast<char*>(s));
}

// The values of a record's `wholeInChunk` mark.
enum WholeMark : char {
    kMayHoldOutside = 0,  // strings or arrays may lie anywhere (freed one by one)
    kWholeInChunk = 1,    // strings and arrays lie in the record's own chunk
    kWholeInText = 2,     // arrays in its chunk, strings in the parse's text block
};

// A record written whole into its block (`wholeInChunk` set) keeps that mark only
// while nothing is stored in it: every store of a string or an array into a
// record, wherever that string or array lies, goes through storeString, or
// gets its array or string from arrayReserve, arrayResize or growNodeString,
// and each of these calls mayHoldOutside first.  Deletions store nothing
// and keep the mark: what remains still lies in the chunk.
inline void mayHoldOutside(NodeData* d) { d->wholeInChunk = kMayHoldOutside; }

// Stores the string `s` (which may lie anywhere, or be null) in `slot`, a
// string field of the record `d`.
template <typename Slot>
inline void storeString(NodeData* d, Slot& slot, char* s) {
    mayHoldOutside(d);
    slot = s;
}

// Called when references dropped on a block took its count below zero:
// the block is still being filled (model/memory.cpp).
void droppedBelowZero(NodeBlock* b, long left);

// Frees a block whose last reference is gone, with its reference on the
// text block (model/memory.cpp).
void freeBlock(NodeBlock* b);

// Drops `count` references on a block, freeing it with the last.
inline void dropBlock(NodeBlock* b, long count) {
    const long before = b->live.fetch_sub(count, std::memory_order_acq_rel);
    if (before == count) {
        freeBlock(b);
    } else if (before < count) {
        droppedBelowZero(b, before - count);
    }
}

// Arrays.  `count` is the number of records the array holds now.
//
// The room of an array (0 for null).
size_t arrayRoom(const NodeData* d, const void* array, int count);
// Makes room for `need` records (need > count), keeping the first `count`:
// heap arrays grow to at least twice their room.  Returns the array (maybe
// moved), or null with the old one intact when memory runs out.
void* arrayReserve(NodeData* d, void* array, int count, size_t need, size_t recordSize);
// arrayReserve for `more` records beyond the `count` that `array` holds,
// storing the array back: true when the room is there (always for 0), false
// with the array intact when memory runs out.
template <typename T>
inline bool reserveMore(NodeData* d, T*& array, int count, size_t more) {
    if (more == 0) return true;
    void* a = arrayReserve(d, array, count, static_cast<size_t>(count) + more, sizeof(T));
    if (!a) return false;
    array = static_cast<T*>(a);
    return true;
}
// Gives the array room for exactly `room` records (room >= count, > 0);
// an array in a block that is large enough stays where it is.
void* arrayResize(NodeData* d, void* array, int count, size_t room, size_t recordSize);
// Frees an array unless its block holds it.
void arrayFree(const NodeData* d, void* array);

// Strings.  Gives the string `s` of `d` (`used` bytes of it to keep) room
// for `room` bytes on the heap: a heap string is resized, a string in the
// block copied out.  Null when memory runs out (`s` is intact).
char* growNodeString(NodeData* d, char* s, size_t used, size_t room);
// Resizes a heap string of `d` to `size` bytes where that can be done.
void trimNodeString(const NodeData* d, char** s, size_t size);

// Records: the one place their fields are first set.
//
// The fields of a record that its contents leave alone: a nameless node
// without parent, with one reference, the given declaration flag, block and
// mark.  initRecord and writeChunkRecord both begin with these.
inline void initRecordHead(NodeData* d, char isDeclaration, NodeBlock* block, char mark) {
    d->name = nullptr;
    d->parent = nullptr;
    d->declarationFlag = isDeclaration;
    d->wholeInChunk = mark;
    d->referenceCount = 1;
    d->block = block;
}

// Sets every field of the record at `d`: an empty nameless node without
// parent or contents, with one reference, the given declaration flag, block
// and mark.
inline void initRecord(NodeData* d, char isDeclaration, NodeBlock* block, char mark) {
    clearNodeData(d);
    initRecordHead(d, isDeclaration, block, mark);
}

// Records made to be added to (by the adders, and the top nodes) come with
// their array table right after them, in the same allocation: their arrays
// are separate from the start, and no addition has to make the table.
constexpr size_t kRecordWithTable = sizeof(NodeData) + sizeof(ArrayTable);
static_assert(sizeof(NodeData) % alignof(ArrayTable) == 0, "the table follows the record");
inline ArrayTable* ownTable(const NodeData* d) {
    return reinterpret_cast<ArrayTable*>(const_cast<NodeData*>(d) + 1);
}
// Gives the record `d` (cleared, with room for kRecordWithTable bytes) the
// empty table that follows it.
inline void giveOwnTable(NodeData* d) {
    d->arrays = new (ownTable(d)) ArrayTable{nullptr, nullptr, nullptr, nullptr, nullptr};
}

// A new heap record with its own table, cleared, with one reference, or
// null.
NodeData* newHeapRecord(char isDeclaration);
// A new record with its own table in this thread's adder block (a long
// name: in a block of its own) holding a copy of `name` (not null), cleared
// but for the name, with one reference, or null.
NodeData* newAdderRecord(char isDeclaration, const char* name);

// `bytes` (> 0) of the room left in the adder block of `d`, aligned for
// pointers when `aligned`; null unless that block is the one this thread's
// adders are filling and has the room.
char* takeRoom(const NodeData* d, size_t bytes, bool aligned);

// A copy of `s` (not null) for `d`: in its adder block when it fits, else
// from stringDup; null when memory runs out.
char* copyNodeString(const NodeData* d, const char* s);

// Frees every array and string `d` owns (never the children themselves),
// leaving the record as it is: for a record about to be freed itself.  A
// record written whole into its chunk owns none.
void freeOutsideContent(NodeData* d);
inline void freeContent(NodeData* d) {
    if (!d->wholeInChunk) freeOutsideContent(d);
}
// Frees every array and string `d` owns and leaves it an empty nameless
// record without parent; the declaration flag, the reference count and the
// block are kept.
void releaseContent(NodeData* d);

// Frees records whose references are gone, one after another: records of
// one block (usually released in a row) drop their references on it
// together.  The pending references are dropped before anything else of a
// record of another block is freed, so that memory goes in the order its
// records are released.
class RecordReleases {
public:
    RecordReleases() = default;
    RecordReleases(const RecordReleases&) = delete;
    RecordReleases& operator=(const RecordReleases&) = delete;
    ~RecordReleases() {
        if (pending_) dropBlock(pending_, count_);
    }
    // To be called before the content of a record `d` that stays (an empty
    // shell) is freed.
    void next(const NodeData* d) {
        if (pending_ && d->block != pending_) {
            dropBlock(pending_, count_);
            pending_ = nullptr;
        }
    }
    // Frees the content of `d`, then `d`.
    void free(NodeData* d) {
        NodeBlock* const b = d->block;
        if (b != pending_) {
            if (pending_) dropBlock(pending_, count_);
            pending_ = b;
            count_ = 0;
        }
        if (d->wholeInChunk) {
            // A record written whole into a chunk lies in its block.
            XMLPARSER_ASSERT(b && inRange(b, d));
            count_++;  // the record and all it holds go with the block
            return;
        }
        freeOutsideContent(d);
        if (!inBlock(d, d)) std::free(d);
        if (b) count_++;
    }

private:
    NodeBlock* pending_ = nullptr;
    long count_ = 0;
};

// Writes finished nodes into blocks.  Each chunk goes to the current block
// while it has room; a new block is then started (a chunk larger than a
// block gets a block of its own).
class BlockBuilder {
public:
    // `expected` hints at the bytes the nodes will take in all.
    explicit BlockBuilder(size_t expected = 0);
    ~BlockBuilder();
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;

    // Copies `length` bytes of document text into a text block of its own,
    // followed by zero bytes (kTextSlack of them, so that word-wide reads
    // near the end stay inside it); every block started afterwards holds a
    // reference on it, so its records may point into the copy.  Null when
    // memory runs out.  At most once per builder.
    char* copyText(const char* text, size_t length);
    static constexpr size_t kTextSlack = 16;

    // A chunk of `bytes` (a multiple of 8) in a block, and the block; null
    // when memory runs out.  The chunk counts as one reference on the block:
    // the caller places one record there, with `block` set to it.
    char* chunk(size_t bytes, NodeBlock** block) {
        if (static_cast<size_t>(end_ - next_) >= bytes) {
            char* p = next_;
            next_ += bytes;
            uses_++;
            *block = current_;
            return p;
        }
        return newBlockChunk(bytes, block);
    }

    // Calls `hook(context)` before each new block is taken from the system:
    // the builder's user can give back memory of its own there, while the
    // tree it writes grows.
    void setNewBlockHook(void (*hook)(void*), void* context) {
        hook_ = hook;
        hookContext_ = context;
    }

private:
    char* newBlockChunk(size_t bytes, NodeBlock** block);
    void retire();
    NodeBlock* current_ = nullptr;
    NodeBlock* text_ = nullptr;  // the text block, held while the builder lives
    char* next_ = nullptr;       // the current block's room: from next_ up to end_
    char* end_ = nullptr;
    long uses_ = 0;  // chunks handed out of the current block
    size_t blockSize_;
    void (*hook_)(void*) = nullptr;
    void* hookContext_ = nullptr;
};

// The sizes of one finished node's chunk and where each part goes in it:
// the record, its packed arrays (PackedLayout), then the strings.
struct ChunkLayout {
    PackedLayout arrays;
    size_t strings, total;
    ChunkLayout(int childCount, int attributeCount, int textCount, int clearCount,
                size_t stringBytes)
        : arrays(childCount, attributeCount, textCount, clearCount),
          strings(arrays.end),
          total((arrays.end + stringBytes + 7) & ~size_t(7)) {}
};

// What a record written whole into a chunk holds: the count of each array
// and the bytes of strings that go into the chunk with it.
struct RecordShape {
    int children, attributes, texts, clears;
    size_t stringBytes;
};

// The arrays laid out by `layout` when they begin at `start` rather than
// right after a record.
inline ArrayTable arraysAt(char* start, const PackedLayout& layout) {
    // (Offsets counted from the record, which need not stand before `start`.)
    constexpr size_t r = sizeof(NodeData);
    return ArrayTable{reinterpret_cast<XMLAttribute*>(start + (layout.attributes - r)),
                      reinterpret_cast<char**>(start + (layout.texts - r)),
                      reinterpret_cast<XMLClear*>(start + (layout.clears - r)),
                      reinterpret_cast<NodeData**>(start + (layout.children - r)),
                      reinterpret_cast<int*>(start + (layout.order - r))};
}

// Sets the counts of `d` to those of `shape`.
inline void setCounts(NodeData* d, const RecordShape& shape) {
    d->childCount = shape.children;
    d->textCount = shape.texts;
    d->clearCount = shape.clears;
    d->attributeCount = shape.attributes;
}

// Writes a record into a chunk of `blocks` with its arrays packed after it,
// exactly as long as the counts of `shape`, and `shape.stringBytes` bytes
// for strings, whose start goes to `*strings`; where the arrays lie goes to
// `*arrays`.  The record is a nameless node without parent, with one
// reference, the given declaration flag and mark, and the counts of
// `shape`; the caller fills the arrays and sets the strings.  Null when
// memory runs out.  The parser and deep copy write every record of a chunk
// with it.
inline NodeData* writeChunkRecord(BlockBuilder& blocks, const RecordShape& shape,
                                  char isDeclaration, char mark, char** strings,
                                  ArrayTable* arrays) {
    const ChunkLayout layout(shape.children, shape.attributes, shape.texts, shape.clears,
                             shape.stringBytes);
    NodeBlock* block;
    char* const base = blocks.chunk(layout.total, &block);
    if (!base) return nullptr;
    NodeData* const d = reinterpret_cast<NodeData*>(base);
    // Every field is set once: the head, then the counts.
    initRecordHead(d, isDeclaration, block, mark);
    d->arrays = nullptr;
    setCounts(d, shape);
    *arrays = arraysAt(base + sizeof(NodeData), layout.arrays);
    *strings = base + layout.strings;
    return d;
}

// Points the table of the record `d` (empty, with its own table, not in a
// block) at arrays for `shape` laid out as writeChunkRecord lays them out,
// in a chunk of `blocks`, and sets its counts; `d` then holds a reference on
// that chunk's block.  The start of the chunk's room for strings goes to
// `*strings`.  False when memory runs out.
bool placeChunkArrays(BlockBuilder& blocks, NodeData* d, const RecordShape& shape, char** strings);

// Moves the array pointers of a packed record into a table of their own
// (arrays of count 0 null), so that its arrays may grow and move one by
// one; the arrays themselves stay where they are.  Returns the record's
// table, or null when memory runs out (the record is as it was).
ArrayTable* tableFromPacked(NodeData* d);  // (for a packed record)
inline ArrayTable* unpackArrays(NodeData* d) { return d->arrays ? d->arrays : tableFromPacked(d); }

// Takes `k` records, from the `i`-th on, out of the array `array` of `d`
// (`slot` names it in a table) holding `count` records; the caller then
// lowers the kind's count by `k` (and, for texts, clear tags and children,
// takes out their order entries).  Separate arrays: the later records move
// down, and an array left empty is freed.  Packed arrays: everything after
// the records taken out moves down, so every later array keeps its packed
// place.
template <typename T>
void takeOutRecords(NodeData* d, T* ArrayTable::*slot, T* array, int count, int i, int k) {
    XMLPARSER_ASSERT(i >= 0 && k >= 0 && i + k <= count);
    char* const from = reinterpret_cast<char*>(array + i + k);
    char* const to = reinterpret_cast<char*>(array + i);
    if (ArrayTable* t = d->arrays) {
        if (count > k) {
            std::memmove(to, from, static_cast<size_t>(count - i - k) * sizeof(T));
        } else {
            arrayFree(d, t->*slot);
            t->*slot = nullptr;
        }
        return;
    }
    char* const end = atOffset<char>(d, PackedLayout(d).end);
    std::memmove(to, from, static_cast<size_t>(end - from));
}

}  // namespace xml_internal

#endif  // XMLPARSER_MODEL_MEMORY_H
