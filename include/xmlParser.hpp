/**
 * @file xmlParser.hpp
 * @brief The C++17 companion of xmlParser.h: ranges for range-for,
 * std::string_view access, length-delimited input, streamed output and the
 * document element, in namespace xmlparser.
 *
 * Everything here is built on the interface of xmlParser.h and gives the same
 * items, in the same order, with the same bytes as the plain calls it stands
 * for; the plain interface stays whole beside it.  Nothing throws: failures
 * are the library's empty results and XMLError codes.
 *
 * A range holds a handle on its node, so it is cheap to copy and keeps the
 * node alive; it reads each item by index when its iterator reaches it, as an
 * index loop over the plain accessors would.  A std::string_view handed out
 * points into the tree, like the `const char*` of the plain accessors, and is
 * valid as long as that pointer would be.
 *
 * Names given as std::string_view are compared as the plain lookups compare
 * them (ignoring ASCII case); a name shorter than
 * detail::NameString::localCapacity (512) bytes is made zero-terminated on the
 * stack, without a heap copy.  A name that holds a zero byte matches nothing
 * (no stored name holds one).
 *
 * This header needs C++17.
 */
#ifndef XMLPARSER_HPP
#define XMLPARSER_HPP

#if __cplusplus < 201703L && (!defined(_MSVC_LANG) || _MSVC_LANG < 201703L)
#error "xmlParser.hpp needs C++17 or later; xmlParser.h alone works from C++11"
#endif

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xmlParser.h"

/** The C++17 companion interface of the library. */
namespace xmlparser {

/// @cond XMLPARSER_PRIVATE
namespace detail {

// What the library adds for the companion (exported like the plain
// interface, but not part of it).

// Parses the `length` bytes at `text` (copied once, zero-terminated).
XMLPARSER_API XMLNode parseBuffer(const char* text, std::size_t length, const char* firstTag,
                                  XMLResults* results) noexcept;
// Reads and parses a whole file, its length known.
XMLPARSER_API XMLNode parseWholeFile(const char* fileName, const char* firstTag,
                                     XMLResults* results) noexcept;
// Receives one piece of the written text; false stops the writing.
using WritePiece = bool (*)(void* context, const char* bytes, std::size_t length);
// The writer's walk, handing its text to `write` in pieces of at most
// `pieceSize` bytes.
XMLPARSER_API XMLError writeStream(const XMLNode& node, int format, WritePiece write, void* context,
                                   std::size_t pieceSize) noexcept;

inline std::string_view view(const char* s) noexcept {
    return s ? std::string_view(s) : std::string_view();
}

// A name made zero-terminated for the plain lookups: on the stack when it is
// shorter than localCapacity bytes, on the heap otherwise.  Null for a name that holds a zero
// byte, and when memory runs out; the lookups then find nothing.
class NameString {
public:
    static constexpr std::size_t localCapacity = 512;

    explicit NameString(std::string_view name) noexcept {
        if (name.find('\0') != std::string_view::npos) return;
        char* room = local;
        if (name.size() >= localCapacity) {
            heap = static_cast<char*>(std::malloc(name.size() + 1));
            if (!heap) return;
            room = heap;
        }
        if (!name.empty()) std::memcpy(room, name.data(), name.size());
        room[name.size()] = '\0';
        text = room;
    }
    ~NameString() { std::free(heap); }
    NameString(const NameString&) = delete;
    NameString& operator=(const NameString&) = delete;

    const char* c_str() const noexcept { return text; }

private:
    char local[localCapacity];
    char* heap = nullptr;
    const char* text = nullptr;
};

// How each indexed range counts and reads its items.
struct ChildAccess {
    using value_type = XMLNode;
    static int count(const XMLNode& n) noexcept { return n.nChildNode(); }
    static XMLNode item(const XMLNode& n, int i) noexcept { return n.getChildNode(i); }
};
struct AttributeAccess {
    using value_type = XMLAttribute;
    static int count(const XMLNode& n) noexcept { return n.nAttribute(); }
    static XMLAttribute item(const XMLNode& n, int i) noexcept { return n.getAttribute(i); }
};
struct TextAccess {
    using value_type = std::string_view;
    static int count(const XMLNode& n) noexcept { return n.nText(); }
    static std::string_view item(const XMLNode& n, int i) noexcept { return view(n.getText(i)); }
};
struct ClearAccess {
    using value_type = XMLClear;
    static int count(const XMLNode& n) noexcept { return n.nClear(); }
    static XMLClear item(const XMLNode& n, int i) noexcept { return n.getClear(i); }
};
struct ContentAccess {
    using value_type = XMLContentEntry;
    static int count(const XMLNode& n) noexcept { return n.nElement(); }
    static XMLContentEntry item(const XMLNode& n, int i) noexcept { return n.enumContents(i); }
};

// The pieces of a stream or a FILE, for writeStream.
inline bool writeToOstream(void* context, const char* bytes, std::size_t length) {
    try {
        std::ostream& out = *static_cast<std::ostream*>(context);
        out.write(bytes, static_cast<std::streamsize>(length));
        return static_cast<bool>(out);
    } catch (...) {
        return false;
    }
}
inline bool writeToFile(void* context, const char* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, static_cast<std::FILE*>(context)) == length;
}
template <class Function>
bool writeToFunction(void* context, const char* bytes, std::size_t length) {
    try {
        return static_cast<bool>(
            (*static_cast<Function*>(context))(std::string_view(bytes, length)));
    } catch (...) {
        return false;
    }
}

}  // namespace detail
/// @endcond

/** @name Ranges
 * Each range holds a handle on its node and reads item `i` as the plain
 * accessor of that index does, from 0 to the count; the count is read again
 * at each comparison with the end. */
///@{

/** An iterator over the items of one kind of a node, by index.  Dereferencing
 * gives the item by value (a handle, a record or a view). */
template <class Access>
class IndexIterator {
public:
    using iterator_category = std::input_iterator_tag;  ///< Items are read anew on each access.
    using value_type = typename Access::value_type;     ///< The item type.
    using difference_type = std::ptrdiff_t;             ///< A distance between indices.
    using pointer = void;                               ///< No pointer to an item is given.
    using reference = value_type;                       ///< Items are given by value.

    /** The end of any range. */
    IndexIterator() noexcept {}
    /** Item `index` of `owner`. */
    IndexIterator(const XMLNode& owner, int index) noexcept : node(owner), position(index) {}

    /** The item at the iterator. */
    value_type operator*() const noexcept { return Access::item(node, position); }
    /** Moves to the next item. */
    IndexIterator& operator++() noexcept {
        ++position;
        return *this;
    }
    /** Moves to the next item, giving the iterator as it was. */
    IndexIterator operator++(int) noexcept {
        IndexIterator before = *this;
        ++position;
        return before;
    }
    /** Equal when both are past their node's last item, or at the same index. */
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) noexcept {
        const bool aEnd = a.atEnd(), bEnd = b.atEnd();
        return aEnd || bEnd ? aEnd == bEnd : a.position == b.position;
    }
    /** The negation of ==. */
    friend bool operator!=(const IndexIterator& a, const IndexIterator& b) noexcept {
        return !(a == b);
    }

private:
    bool atEnd() const noexcept { return position >= Access::count(node); }
    XMLNode node;
    int position = 0;
};

/** The items of one kind of a node, for range-for. */
template <class Access>
class IndexRange {
public:
    using iterator = IndexIterator<Access>;  ///< The iterator type.

    /** The items of `owner`. */
    explicit IndexRange(const XMLNode& owner) noexcept : node(owner) {}
    /** The first item. */
    iterator begin() const noexcept { return iterator(node, 0); }
    /** Past the last item. */
    iterator end() const noexcept { return iterator(); }
    /** The number of items. */
    int size() const noexcept { return Access::count(node); }
    /** Whether there is no item. */
    bool empty() const noexcept { return size() == 0; }

private:
    XMLNode node;
};

using ChildRange = IndexRange<detail::ChildAccess>;          ///< Child nodes, as XMLNode.
using AttributeRange = IndexRange<detail::AttributeAccess>;  ///< Attributes, as XMLAttribute.
using TextRange = IndexRange<detail::TextAccess>;            ///< Texts, as std::string_view.
using ClearRange = IndexRange<detail::ClearAccess>;          ///< Clear tags, as XMLClear.
using ContentRange = IndexRange<detail::ContentAccess>;      ///< All items, as XMLContentEntry.

/** An iterator over the children of one name, as XMLNode::getChildNode(name,
 * &iterator) visits them. */
class NamedChildIterator {
public:
    using iterator_category = std::input_iterator_tag;  ///< Children are found as it moves.
    using value_type = XMLNode;                         ///< A child handle.
    using difference_type = std::ptrdiff_t;             ///< Unused distance type.
    using pointer = void;                               ///< No pointer to an item is given.
    using reference = XMLNode;                          ///< Handles are given by value.

    /** The end of any range. */
    NamedChildIterator() noexcept {}
    /** The first child of `owner` named `name` (whose characters must outlive
     * the iterator). */
    NamedChildIterator(const XMLNode& owner, std::string_view name) noexcept
        : node(owner), wanted(name) {
        advance();
    }

    /** The child at the iterator. */
    XMLNode operator*() const noexcept { return current; }
    /** Moves to the next child of the name. */
    NamedChildIterator& operator++() noexcept {
        advance();
        return *this;
    }
    /** Moves to the next child of the name, giving the iterator as it was. */
    NamedChildIterator operator++(int) noexcept {
        NamedChildIterator before = *this;
        advance();
        return before;
    }
    /** Equal when both are past the last match, or at the same match. */
    friend bool operator==(const NamedChildIterator& a, const NamedChildIterator& b) noexcept {
        const bool aEnd = a.current.isEmpty() != 0, bEnd = b.current.isEmpty() != 0;
        return aEnd || bEnd ? aEnd == bEnd : a.cursor == b.cursor;
    }
    /** The negation of ==. */
    friend bool operator!=(const NamedChildIterator& a, const NamedChildIterator& b) noexcept {
        return !(a == b);
    }

private:
    void advance() noexcept {
        const detail::NameString name(wanted);
        current = node.getChildNode(name.c_str(), &cursor);
    }
    XMLNode node;
    std::string_view wanted;
    int cursor = 0;
    XMLNode current;
};

/** The children of one name, for range-for. */
class NamedChildRange {
public:
    using iterator = NamedChildIterator;  ///< The iterator type.

    /** The children of `owner` named `name` (whose characters must outlive
     * the range). */
    NamedChildRange(const XMLNode& owner, std::string_view name) noexcept
        : node(owner), wanted(name) {}
    /** The first match. */
    iterator begin() const noexcept { return iterator(node, wanted); }
    /** Past the last match. */
    iterator end() const noexcept { return iterator(); }

private:
    XMLNode node;
    std::string_view wanted;
};

/** The child nodes of `node`, as getChildNode(i) gives them. */
inline ChildRange children(const XMLNode& node) noexcept { return ChildRange(node); }
/** The children of `node` named `name` (ignoring ASCII case), as
 * getChildNode(name, &iterator) visits them.  The name's characters must
 * outlive the range. */
inline NamedChildRange children(const XMLNode& node, std::string_view name) noexcept {
    return NamedChildRange(node, name);
}
/** The attributes of `node`, as getAttribute(i) gives them. */
inline AttributeRange attributes(const XMLNode& node) noexcept { return AttributeRange(node); }
/** The texts of `node`, as getText(i) gives them. */
inline TextRange texts(const XMLNode& node) noexcept { return TextRange(node); }
/** The clear tags of `node`, as getClear(i) gives them. */
inline ClearRange clears(const XMLNode& node) noexcept { return ClearRange(node); }
/** Every item of `node`, as enumContents(i) gives them: attributes first,
 * then child nodes, texts and clear tags in document order. */
inline ContentRange contents(const XMLNode& node) noexcept { return ContentRange(node); }
///@}

/** @name std::string_view access and lookups by name */
///@{
/** The node's name; empty for a nameless node or the empty node. */
inline std::string_view name(const XMLNode& node) noexcept { return detail::view(node.getName()); }

/** The node's first text (getText(0)); empty when it has none. */
inline std::string_view text(const XMLNode& node) noexcept { return detail::view(node.getText(0)); }

/** The value of the first attribute named `name`, as getAttribute(name) finds
 * it; `defaultValue` when there is none or it has no value. */
inline std::string_view attribute(const XMLNode& node, std::string_view name,
                                  std::string_view defaultValue = {}) noexcept {
    const detail::NameString wanted(name);
    const char* value = node.getAttribute(wanted.c_str(), static_cast<int*>(nullptr));
    return value ? std::string_view(value) : defaultValue;
}

/** Whether `node` has an attribute named `name` (isAttributeSet). */
inline bool hasAttribute(const XMLNode& node, std::string_view name) noexcept {
    const detail::NameString wanted(name);
    return node.isAttributeSet(wanted.c_str()) != 0;
}

/** The `occurrence`-th child named `name` (from 0; a negative occurrence
 * selects the last), as getChildNode(name, occurrence) finds it; the empty
 * node when there is none. */
inline XMLNode child(const XMLNode& node, std::string_view name, int occurrence = 0) noexcept {
    const detail::NameString wanted(name);
    return node.getChildNode(wanted.c_str(), occurrence);
}

/** The number of children named `name` (nChildNode(name)). */
inline int childCount(const XMLNode& node, std::string_view name) noexcept {
    const detail::NameString wanted(name);
    return node.nChildNode(wanted.c_str());
}

/** Appends the character data of `node` to `out`: its texts and the values
 * of its CDATA sections (clear tags opened by "<![CDATA["), in document
 * order.
 * @return false when memory ran out (`out` then holds what fitted). */
inline bool appendCharacterData(const XMLNode& node, std::string& out) noexcept {
    static const char cdataOpen[] = "<![CDATA[";
    try {
        for (const XMLContentEntry& e : contents(node)) {
            if (e.kind == elementText && e.text)
                out += e.text;
            else if (e.kind == elementClear && e.clear.value && e.clear.openTag &&
                     std::strcmp(e.clear.openTag, cdataOpen) == 0)
                out += e.clear.value;
        }
        return true;
    } catch (...) {
        return false;
    }
}

/** The character data of `node` (see appendCharacterData); empty when it has
 * none or memory runs out. */
inline std::string characterData(const XMLNode& node) noexcept {
    std::string out;
    if (!appendCharacterData(node, out)) out.clear();
    return out;
}

/** The document element: `node` itself when it is an element (a named node
 * that is not a declaration), else the first such node in document order
 * inside `node`, looking through declarations and nameless nodes (a parsed
 * document nests what follows a top-level declaration inside it).  The empty
 * node when there is none.  No recursion: any depth of declarations is safe.
 */
inline XMLNode documentElement(const XMLNode& node) noexcept {
    const auto isElement = [](const XMLNode& n) {
        const char* name = n.getName();
        return name && name[0] && !n.isDeclaration();
    };
    if (node.isEmpty()) return XMLNode();
    if (isElement(node)) return node;
    // Depth first, in document order; the way back up follows the parent
    // links, so no stack is kept.  `position` is the next place in document
    // order of `current` to look at.
    XMLNode current = node;
    int position = 0;
    int depth = 0;
    for (;;) {
        const int items = current.nChildNode() + current.nText() + current.nClear();
        if (position < items) {
            const XMLContentEntry e = current.enumContents(current.nAttribute() + position);
            position++;
            if (e.kind != elementChildNode) continue;
            if (isElement(e.childNode)) return e.childNode;
            current = e.childNode;  // a declaration or a nameless node: look inside
            position = 0;
            depth++;
            continue;
        }
        if (depth == 0) return XMLNode();
        const XMLNode parent = current.getParentNode();
        position = parent.positionOfChildNode(current) + 1;
        current = parent;
        depth--;
    }
}
///@}

/** @name Length-delimited input */
///@{
/** Parses the bytes of `text` as XMLNode::parseString parses the same bytes
 * followed by a zero byte, with the same node and results, copying them once.
 * A zero byte inside the text gives errorUnexpectedToken at its line and
 * column (and the empty node) instead of ending the text there.  A text of
 * 2 GiB or more gives errorNoXMLData at line 0, column 0, as parseString
 * does. */
inline XMLNode parse(std::string_view text, const char* firstTag = nullptr,
                     XMLResults* results = nullptr) noexcept {
    return detail::parseBuffer(text.data(), text.size(), firstTag, results);
}

/** Reads a whole file and parses it as XMLNode::parseFile does (skipping a
 * UTF-8 byte-order mark, converting wide-character text), except that in an
 * 8-bit file a zero byte gives errorUnexpectedToken at its line and column
 * instead of ending the text there.  Wide-character text ends at its first
 * zero character, as with parseFile. */
inline XMLNode parseFile(const char* fileName, const char* firstTag = nullptr,
                         XMLResults* results = nullptr) noexcept {
    return detail::parseWholeFile(fileName, firstTag, results);
}
///@}

/** @name Streamed output
 * The text of `node` and its subtree, byte for byte what createXMLString
 * (format ? 1 : 0) gives, written in pieces of at most `pieceSize` bytes (0:
 * defaultPieceSize) as the writer walks the tree, so that the whole text is
 * never in memory.  Unlike createXMLString, texts of INT_MAX bytes and more
 * are written.  The empty node writes nothing.
 * @return errorNone; errorCannotWriteFile when the sink refused a piece or
 *         memory ran out (what was handed on before stays written). */
///@{
/** The piece size when none is given: 64 KiB. */
inline constexpr std::size_t defaultPieceSize = std::size_t(64) << 10;

/** Writes to a std::ostream; a stream that goes bad (or throws) fails the
 * write. */
inline XMLError write(const XMLNode& node, std::ostream& out, bool formatted = true,
                      std::size_t pieceSize = defaultPieceSize) noexcept {
    return detail::writeStream(node, formatted ? 1 : 0, detail::writeToOstream, &out, pieceSize);
}

/** Writes to an open FILE; a short fwrite fails the write. */
inline XMLError write(const XMLNode& node, std::FILE* out, bool formatted = true,
                      std::size_t pieceSize = defaultPieceSize) noexcept {
    if (!out) return errorCannotWriteFile;
    return detail::writeStream(node, formatted ? 1 : 0, detail::writeToFile, out, pieceSize);
}

/** Writes to a function called as `sink(std::string_view piece)` once per
 * piece; a result that converts to false (or an exception) stops the write
 * and fails it. */
template <class Sink,
          class = decltype(static_cast<bool>(std::declval<Sink&>()(std::string_view())))>
XMLError write(const XMLNode& node, Sink&& sink, bool formatted = true,
               std::size_t pieceSize = defaultPieceSize) noexcept {
    using Function = std::remove_reference_t<Sink>;
    return detail::writeStream(node, formatted ? 1 : 0, detail::writeToFunction<Function>,
                               const_cast<void*>(static_cast<const void*>(&sink)), pieceSize);
}
///@}

}  // namespace xmlparser

#endif  // XMLPARSER_HPP
