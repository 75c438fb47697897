// record_scanner.cpp - the record reader's scanner: where each record begins
// and ends, read a window of the input at a time (record_scanner.h).
//
// The scanner reads within a window that ends at a given end, behind which a
// zero byte stands as a sentinel: the tight loops stop at it without a test
// of the end, and a test of the position then tells the sentinel from a zero
// byte of the text (a byte like any other here; a record that holds one
// fails to parse).  A character is stepped over by the active table's length
// for its first byte, whatever its other bytes are, so that every split of
// the input gives the same characters.
#include "base/platform.h"

#include "parser/record_scanner.h"

#include <cstring>

#include "base/checks.h"
#include "parser/parser.h"
#include "parser/token_scan.h"

namespace xml_internal {

namespace {

inline unsigned char byteAt(const char* p) { return static_cast<unsigned char>(*p); }

// The bytes that may stand inside a text token of a tag and start no token
// of their own there (startsPlainText): within a tag, a run of them is read
// without a look at each.
constexpr ByteClassTable makeTagRun() {
    ByteClassTable t{};
    for (int c = 0; c < 256; c++) t.cls[c] = startsPlainText(static_cast<unsigned char>(c)) ? 1 : 0;
    return t;
}
constexpr ByteClassTable kTagRun = makeTagRun();

// The bytes that readTagEnd passes without a look: those of kTagRun, and the
// white space and "=" between tokens.  Which of the two a run ends with tells
// whether a token starts after it.
constexpr ByteClassTable makeTagPass() {
    ByteClassTable t = makeTagRun();
    for (int c = 0; c < 256; c++)
        if (kTextClasses.cls[c] == kTextSpace || c == '=') t.cls[c] = 1;
    return t;
}
constexpr ByteClassTable kTagPass = makeTagPass();

// The hash of a name as the library compares names (ASCII letters folded),
// one byte at a time, so that the hash of every beginning of an end tag's
// name comes on the way; its bucket in the name filter mixes its bits.
inline uint32_t hashStep(uint32_t h, char c) { return (h * 33) ^ asciiLower.map[byteAt(&c)]; }
constexpr uint32_t kHashStart = 5381;

// Where the run of bytes that a text token holds without a look (kTextPlain)
// ends, from `p` on: at the latest at the window's sentinel.
inline const char* plainRunEnd(const char* p) {
    while (kTextClasses.cls[byteAt(p)] == kTextPlain) p++;
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// The selection
// ---------------------------------------------------------------------------

XMLError RecordSelection::set(const char* selection) {
    clear();
    if (!selection) return errorNoElements;
    const char* p = selection;
    anywhere_ = std::strchr(p, '/') == nullptr;
    if (*p == '/') p++;  // a path from the root may say so
    const size_t length = std::strlen(p);
    if (length == 0) return errorNoElements;
    if (!text_.reserve(length)) return errorNoXMLData;
    std::memcpy(text_.items, p, length);
    text_.count = length;
    size_t start = 0;
    for (size_t i = 0; i <= length; i++) {
        if (i < length && p[i] != '/') {
            const unsigned char c = byteAt(p + i);
            if (isWhiteSpace(c) || c == '<' || c == '>' || c == '=') return errorNoElements;
            continue;
        }
        if (i == start) return errorNoElements;
        if (!steps_.push(Step{start, i - start})) return errorNoXMLData;
        start = i + 1;
    }
    return errorNone;
}

void RecordSelection::clear() {
    text_.count = 0;
    steps_.count = 0;
    anywhere_ = false;
}

// ---------------------------------------------------------------------------
// The document's open elements
// ---------------------------------------------------------------------------

RecordScanner::RecordScanner() {
    for (const ClearTagRow* row = XMLClearTags; row->open; ++row)
        if (static_cast<size_t>(row->openLength) > longestOpen_)
            longestOpen_ = static_cast<size_t>(row->openLength);
    reset();
}

XMLError RecordScanner::select(const char* selection) {
    reset();
    return selection_.set(selection);
}

void RecordScanner::reset() {
    open_.count = 0;
    names_.count = 0;
    recordLevel_ = kNoRecord;
    clearTag_ = nullptr;
    std::memset(openNames_, 0, sizeof openNames_);
    counted_ = 0;
}

// Whether an element named so, its start tag about to be read within the
// open elements, is a record.  Never one inside a record.  A path counts the
// open elements, not the declarations among them.
XMLPARSER_ALWAYS_INLINE bool RecordScanner::selects(const char* name, size_t length) const {
    if (inRecord()) return false;
    if (selection_.anywhere()) return selection_.matches(0, name, length);
    const Open* parent = open_.count ? &open_.items[open_.count - 1] : nullptr;
    const size_t depth = parent ? parent->pathDepth : 0;
    if (depth + 1 != selection_.steps() || (parent && !parent->onPath)) return false;
    return selection_.matches(depth, name, length);
}

XMLPARSER_ALWAYS_INLINE bool RecordScanner::push(const char* name, size_t length,
                                                 bool declaration) {
    const Open* parent = open_.count ? &open_.items[open_.count - 1] : nullptr;
    const size_t depth = parent ? parent->pathDepth : 0;
    const bool parentOnPath = !parent || parent->onPath;
    if (length > SIZE_MAX - names_.count || !names_.reserve(names_.count + length)) return false;
    // A declaration leaves the path as it is.
    const bool onPath = declaration ? parentOnPath
                                    : !selection_.anywhere() && depth < selection_.steps() &&
                                          parentOnPath && selection_.matches(depth, name, length);
    const size_t pathDepth = declaration ? depth : depth + 1;
    if (!open_.push(Open{names_.count, length, pathDepth, 0, onPath, declaration})) return false;
    copyBytes(names_.items + names_.count, name, length);
    names_.count += length;
    return true;
}

// Closes the open elements from `level` up.
XMLPARSER_ALWAYS_INLINE void RecordScanner::popTo(size_t level) {
    XMLPARSER_ASSERT(level <= open_.count);
    while (open_.count > level) {
        const Open& o = open_.items[--open_.count];
        if (open_.count < counted_) {
            XMLPARSER_ASSERT(openNames_[bucket(o.hash)] > 0);
            openNames_[bucket(o.hash)]--;
        }
        names_.count = o.name;
    }
    if (counted_ > level) counted_ = level;
}

// Hashes the names of the open elements that the name filter does not count
// yet, and counts them.
void RecordScanner::countOpenNames() {
    for (; counted_ < open_.count; counted_++) {
        Open& o = open_.items[counted_];
        uint32_t hash = kHashStart;
        for (size_t i = 0; i < o.length; i++) hash = hashStep(hash, names_.items[o.name + i]);
        o.hash = hash;
        openNames_[bucket(hash)]++;
    }
}

// Whether an end tag whose name token is the `length` bytes at `name` closes
// the open element `o`, as the parser compares them (myTagCompare): the
// element's name, ignoring ASCII case, followed by a byte that ends a tag
// name.  Within a name token only "/" is such a byte; after it comes the
// white space or ">" that ended it.
bool RecordScanner::closes(const Open& o, const char* name, size_t length) const {
    return o.length <= length && (o.length == length || name[o.length] == '/') &&
           equalIgnoringAsciiCase(names_.items + o.name, name, o.length);
}

// Whether the end tag closes the innermost open element (which must exist).
// Nearly always its name is the element's, byte for byte: that is told
// first, with one comparison of words.
XMLPARSER_ALWAYS_INLINE bool RecordScanner::closesTop(const char* name, size_t length) const {
    const Open& top = open_.items[open_.count - 1];
    if (top.length == length && sameBytes(names_.items + top.name, name, length)) return true;
    return closes(top, name, length);
}

// Whether some open element may be the one an end tag closes: the name
// token, or a beginning of it that ends before a "/", is the name of an open
// element by its hash.
bool RecordScanner::mayBeOpen(const char* name, size_t length) const {
    uint32_t hash = kHashStart;
    for (size_t i = 0; i < length; i++) {
        if (name[i] == '/' && openNames_[bucket(hash)]) return true;
        hash = hashStep(hash, name[i]);
    }
    return openNames_[bucket(hash)] != 0;
}

// The innermost open element that the end tag closes, or kNoRecord when
// none does.
XMLPARSER_ALWAYS_INLINE size_t RecordScanner::findOpen(const char* name, size_t length) {
    size_t i = open_.count;
    if (i == 0) return kNoRecord;
    if (closesTop(name, length)) return i - 1;  // the usual end tag
    countOpenNames();
    if (!mayBeOpen(name, length)) return kNoRecord;
    while (i-- > 0)
        if (closes(open_.items[i], name, length)) return i;
    return kNoRecord;
}

// ---------------------------------------------------------------------------
// Characters and tokens within the window
// ---------------------------------------------------------------------------

// The first character that starts at or after `q`, walking from `p` (where
// one starts); `q` is at most the end of the window.  The bytes just before
// q settle nearly every case at once: when none of them claims as many
// bytes as reach q, a character starts at q whatever came before.
inline const char* RecordScanner::characterAtOrAfter(const char* p, const char* q) const {
    if (q - p >= 3) {
        if (XMLPARSER_LIKELY(noLeadByteReaches(table_, q))) return q;
    } else {
        ptrdiff_t k = 1;
        while (k <= q - p && table_[byteAt(q - k)] <= k) k++;
        if (k > q - p) return q;
    }
    return walkTo(p, q);
}

// characterAtOrAfter by walking the characters.
const char* RecordScanner::walkTo(const char* p, const char* q) const {
    while (p < q) {
        // Bytes below 0x80 are single-byte characters in every table.
        while (q - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const uint64_t high = w & 0x8080808080808080ULL;
            if (high) {
                p += firstFlaggedByte(high);
                break;
            }
            p += 8;
        }
        while (p < q && byteAt(p) < 0x80) p++;
        if (p < q) p += table_[byteAt(p)];
    }
    return p;
}

// A "<" among the few words of bytes from `p` (where a character starts)
// that only bytes below 0x80 precede: it starts a character.  Null when none
// does, for the general search.  The text between two tags is mostly short,
// and this spares it the call of a search.
inline const char* RecordScanner::nearMarkup(const char* p) const {
    constexpr uint64_t kAngles = 0x0101010101010101ULL * static_cast<unsigned char>('<');
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    for (int i = 0; i < kMarkupWordsInLine && p < end_; i++, p += 8) {
        // Readable up to the window's sentinel and its slack.
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t angles = zeroBytes(w ^ kAngles);
        const uint64_t high = w & kHigh;
        if (angles) {
            const int at = firstFlaggedByte(angles);
            if ((high && firstFlaggedByte(high) < at) || p + at >= end_) return nullptr;
            return p + at;
        }
        if (high) return nullptr;
    }
    return nullptr;
}

// The next "<" that starts a character, from `*from` (where one starts) on,
// or null when none does within the window; `*from` is then where the
// search ended, at a character's start.  Markup right after markup needs no
// search.
XMLPARSER_ALWAYS_INLINE const char* RecordScanner::nextMarkup(const char** from) const {
    const char* const p = *from;
    if (*p == '<') return p;  // never the sentinel
    if (const char* const lt = nearMarkup(p)) return lt;
    return searchMarkup(from);
}

// nextMarkup by a search of the window.
const char* RecordScanner::searchMarkup(const char** from) const {
    const char* p = *from;
    for (;;) {
        if (*p == '<') return p;
        const void* found = std::memchr(p, '<', static_cast<size_t>(end_ - p));
        if (!found) break;
        const char* const lt = static_cast<const char*>(found);
        const char* const q = characterAtOrAfter(p, lt);
        if (q == lt) return lt;
        if (q >= end_) break;  // the character holding that "<" ends the window
        p = q;                 // that "<" is a trail byte
    }
    *from = p;
    return nullptr;
}

// The start of the first character, from `p` (where one starts) on, that the
// end of the window cuts, or the end itself.
const char* RecordScanner::wholeCharactersEnd(const char* p) const {
    const char* r = end_ - p > 3 ? characterAtOrAfter(p, end_ - 3) : p;
    while (r < end_ && characterLength(r) <= static_cast<size_t>(end_ - r)) r += characterLength(r);
    return r;
}

// Where the quoted string opened by the quote at `s` stops: at its closing
// quote, or at the "<" or the zero byte that abandons it (closingQuote in
// token_scan.h; the tokenizer then reads a text token from just after the
// opening quote).  Null when the end
// of the window comes first.  A ">" does not end a quoted string.  Only
// those three bytes are looked for; each one found is then checked to start
// a character.
const char* RecordScanner::quotedStringStop(const char* s) const {
    constexpr uint64_t kEachByte = 0x0101010101010101ULL;
    const uint64_t quotes = kEachByte * byteAt(s);
    const uint64_t angles = kEachByte * static_cast<unsigned char>('<');
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const char* from = s + 1;
    const char* q = from;
    for (;;) {
        // Eight bytes at a time: the window's slack makes them readable up
        // to its sentinel, a zero byte, which stops the search.  A stop with
        // only bytes below 0x80 before it starts a character.
        bool plain = true;
        for (;;) {
            uint64_t w;
            std::memcpy(&w, q, 8);
            const uint64_t stops = zeroBytes(w ^ quotes) | zeroBytes(w ^ angles) | zeroBytes(w);
            const uint64_t high = w & kHigh;
            if (stops) {
                const int at = firstFlaggedByte(stops);
                plain = plain && (!high || firstFlaggedByte(high) > at);
                q += at;
                break;
            }
            plain = plain && !high;
            q += 8;
        }
        if (q >= end_) return nullptr;
        if (plain) return q;
        const char* const c = characterAtOrAfter(from, q);
        if (c == q) return q;
        if (c >= end_) return nullptr;  // the character holding q reaches the end
        from = q = c;                   // q is a trail byte
    }
}

// The end of the text token whose first character ends at `p`, by the
// tokenizer's byte classes (kTextClasses): white space (which `*next` passes),
// "<", ">", "=", a "/" that ">" follows, or a zero byte.  Null when the end
// of the window comes first.
const char* RecordScanner::textTokenEnd(const char* p, const char** next) const {
    for (;;) {
        p = plainRunEnd(p);
        if (p >= end_) return nullptr;
        switch (kTextClasses.cls[byteAt(p)]) {
            case kTextHigh:
                p += characterLength(p);
                if (p > end_) return nullptr;
                continue;
            case kTextSlash:
                if (p + 1 >= end_) return nullptr;
                if (p[1] != '>') {
                    p++;
                    continue;
                }
                *next = p;
                return p;
            case kTextSpace: *next = p + 1; return p;
            default: *next = p; return p;  // kTextStop, or a zero byte
        }
    }
}

// The token at `p`, after white space, as readToken reads it: ">", "/>", "=",
// a quoted string, a text token (which may begin with "/" or with a quote
// that no closing quote follows), a "<" (markup, which breaks a tag off), a
// zero byte, or nothing whole within the window.
RecordScanner::TagToken RecordScanner::readTagToken(const char* p) const {
    while (isWhiteSpace(byteAt(p))) p++;
    const char* const s = p;
    if (s >= end_) return TagToken{TagToken::cut, s, s, s};
    switch (*s) {
        case '>': return TagToken{TagToken::close, s, s + 1, s + 1};
        case '=': return TagToken{TagToken::equals, s, s + 1, s + 1};
        case '<': return TagToken{TagToken::markup, s, s, s};
        case 0: return TagToken{TagToken::zero, s, s + 1, s + 1};
        case '/':
            if (s + 1 >= end_) return TagToken{TagToken::cut, s, s, s};
            if (s[1] == '>') return TagToken{TagToken::emptyClose, s, s + 2, s + 2};
            p = s + 1;  // a text token that begins with "/"
            break;
        case '"':
        case '\'': {
            const char* const q = quotedStringStop(s);
            if (!q) return TagToken{TagToken::cut, s, s, s};
            if (*q == *s) return TagToken{TagToken::quoted, s, q + 1, q + 1};
            p = s + 1;  // abandoned: a text token that begins with the quote
            break;
        }
        default:
            p = s + characterLength(s);
            if (p > end_) return TagToken{TagToken::cut, s, s, s};
            break;
    }
    const char* next = nullptr;
    const char* const e = textTokenEnd(p, &next);
    if (!e) return TagToken{TagToken::cut, s, s, s};
    return TagToken{TagToken::text, s, e, next};
}

// The rest of a tag from `p`, up to the ">" or "/>" that ends it, or the "<"
// that breaks it off.  Its tokens (attribute names, "=", values) matter only
// where a quote stands: at the start of a token it opens a quoted string,
// in which ">" does not end the tag; inside a text token it is a byte of the
// token.  So the bytes of text tokens and those between tokens (kTagPass)
// are passed in one tight loop, and only the others are looked at, with
// whether a token starts there (after white space or "=").
RecordScanner::TagEnd RecordScanner::readTagEnd(const char* p) const {
    bool tokenStart = true;
    for (;;) {
        const char* const run = p;
        while (kTagPass.cls[byteAt(p)]) p++;
        if (p != run) tokenStart = !kTagRun.cls[byteAt(p - 1)];
        if (p >= end_) return TagEnd{TagEnd::cut, p};
        switch (*p) {
            case '>': return TagEnd{TagEnd::closed, p + 1};
            case '<': return TagEnd{TagEnd::broken, p};
            case '/':
                if (p + 1 >= end_) return TagEnd{TagEnd::cut, p};
                if (p[1] == '>') return TagEnd{TagEnd::emptyClosed, p + 2};
                p++;  // a "/" that begins or continues a text token
                tokenStart = false;
                break;
            case '"':
            case '\'': {
                if (!tokenStart) {
                    p++;
                    break;
                }
                const char* const q = quotedStringStop(p);
                if (!q) return TagEnd{TagEnd::cut, p};
                // Closed, the next token starts after it; abandoned, a text
                // token starts with the quote.
                tokenStart = *q == *p;
                p = tokenStart ? q + 1 : p + 1;
                break;
            }
            default:
                if (byteAt(p) >= 0x80) {
                    p += characterLength(p);
                    if (p > end_) return TagEnd{TagEnd::cut, end_};
                    tokenStart = false;
                } else {
                    // A zero byte: a token starts after it.
                    p++;
                    tokenStart = true;
                }
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// The constructs
// ---------------------------------------------------------------------------

RecordScanner::Step RecordScanner::scan(const char* p, const char* const end,
                                        const bool endOfInput) {
    XMLPARSER_ASSERT(p <= end && *end == 0);
    table_ = XML_ByteTable;
    end_ = end;
    last_ = endOfInput;
    if (clearTag_) {
        // A clear tag begun in an earlier window: its search goes on here.
        const Step s = readClearTag(nullptr, p, clearTag_);
        if (s.event != Event::none) return s;
        p = s.next;
    }
    for (;;) {
        const char* const lt = nextMarkup(&p);
        if (!lt) {
            if (last_) return Step{Event::finished, nullptr, end_, errorNone};
            return Step{Event::needMore, nullptr, wholeCharactersEnd(p), errorNone};
        }
        const Step s = readMarkup(lt);
        if (s.event != Event::none) return s;
        p = s.next;
    }
}

// The markup that begins with the "<" at `lt`: a clear tag, an end tag, a
// declaration (or processing instruction) or a start tag, told apart as the
// parser tells them (a clear tag's open string first).
XMLPARSER_ALWAYS_INLINE RecordScanner::Step RecordScanner::readMarkup(const char* lt) {
    // The usual markup, told by its second byte: an end tag, or a start tag
    // whose name starts with a byte that opens no other markup.  (The
    // window's sentinel is neither.)
    const unsigned char second = byteAt(lt + 1);
    if (second == '/') return readEndTag(lt);
    if (startsPlainText(second) && !mayOpenClearTag(static_cast<char>(second)) && second != '?')
        return readStartTag(lt);
    return readOtherMarkup(lt);
}

// readMarkup for markup of any kind.
RecordScanner::Step RecordScanner::readOtherMarkup(const char* lt) {
    // Enough bytes to tell every open string apart.
    if (!last_ && (lt + 1 >= end_ ||
                   (mayOpenClearTag(lt[1]) && static_cast<size_t>(end_ - lt) < longestOpen_)))
        return cutOff(lt, lt, errorNone);
    if (const ClearTagRow* row = matchClearTag(lt))
        return readClearTag(lt, lt + row->openLength, row);
    if (lt[1] == '/') return readEndTag(lt);
    if (lt[1] == '?') return readDeclaration(lt);
    return readStartTag(lt);
}

// A clear tag (CDATA section, document type, comment, PRE block) whose value
// starts at `value`, its open string at `at` (null: in an earlier window).
// Its end is found as the parser finds it (findClearTagEnd); the search goes
// on in the next window when this one holds no end.
RecordScanner::Step RecordScanner::readClearTag(const char* at, const char* value,
                                                const ClearTagRow* row) {
    ClearTagEnd found;
    if (findClearTagEnd(value, end_, row, &found)) {
        clearTag_ = nullptr;
        return readOn(found.after);
    }
    clearTag_ = row;
    if (last_) clearTag_ = nullptr;
    return cutOff(at, clearTagSearchResume(value, end_, row), errorUnmatchedClearTagEnd);
}

// A start tag at `lt`: its name, then its attributes.  A tag without a name
// (the parser fails on it) opens nothing.
XMLPARSER_ALWAYS_INLINE RecordScanner::Step RecordScanner::readStartTag(const char* lt) {
    // The usual start tag: a name of plain bytes that white space or ">"
    // ends, read here as readTagToken would read it.
    if (startsPlainText(byteAt(lt + 1))) {
        const char* const p = plainRunEnd(lt + 2);
        const size_t length = static_cast<size_t>(p - (lt + 1));
        if (*p == '>') return openElement(lt, lt + 1, length, TagEnd{TagEnd::closed, p + 1});
        if (kTextClasses.cls[byteAt(p)] == kTextSpace) {
            const TagEnd e = readTagEnd(p + 1);
            if (e.kind == TagEnd::cut) return cutOff(lt, lt, errorUnexpectedToken);
            return openElement(lt, lt + 1, length, e);
        }
    }
    return readStartTagTokens(lt);
}

// A start tag at `lt`, read token by token.
RecordScanner::Step RecordScanner::readStartTagTokens(const char* lt) {
    const TagToken name = readTagToken(lt + 1);
    if (name.kind == TagToken::cut) return cutOff(lt, lt, errorUnexpectedToken);
    const bool named = name.kind == TagToken::text;
    const TagEnd e = readTagEnd(named ? name.next : name.start);
    if (e.kind == TagEnd::cut) return cutOff(lt, lt, errorUnexpectedToken);
    if (!named) return readOn(e.next);
    return openElement(lt, name.start, static_cast<size_t>(name.end - name.start), e);
}

// The element whose start tag at `lt` ended as `e` says: open unless "/>"
// closed it, and a record when the selection names it.  A start tag that a
// "<" breaks off leaves its element open, as far as the records go (the
// parser fails there).
XMLPARSER_ALWAYS_INLINE RecordScanner::Step RecordScanner::openElement(const char* lt,
                                                                       const char* name,
                                                                       size_t length,
                                                                       const TagEnd& e) {
    const bool selected = selects(name, length);
    if (e.kind == TagEnd::emptyClosed)
        return selected ? Step{Event::recordWhole, lt, e.next, errorNone} : readOn(e.next);
    if (!push(name, length, false)) return Step{Event::outOfMemory, lt, lt, errorNoXMLData};
    if (!selected) return readOn(e.next);
    recordLevel_ = open_.count - 1;
    return Step{Event::recordBegins, lt, e.next, errorNone};
}

// An end tag at `lt`: "</", a name, ">" (white space allowed around the
// name).  One that is not so made (the parser fails on it) closes nothing,
// and what follows its "</" is read as text.
XMLPARSER_ALWAYS_INLINE RecordScanner::Step RecordScanner::readEndTag(const char* lt) {
    // The usual end tag: "</", a name of plain bytes, ">".
    if (startsPlainText(byteAt(lt + 2))) {
        const char* const p = plainRunEnd(lt + 3);
        if (*p == '>') return closeElements(lt, lt + 2, static_cast<size_t>(p - (lt + 2)), p + 1);
    }
    return readEndTagTokens(lt);
}

// An end tag at `lt`, read token by token.
RecordScanner::Step RecordScanner::readEndTagTokens(const char* lt) {
    const TagToken name = readTagToken(lt + 2);
    if (name.kind == TagToken::cut) return cutOff(lt, lt, errorMissingEndTagName);
    if (name.kind != TagToken::text) return readOn(lt + 2);
    const TagToken close = readTagToken(name.next);
    if (close.kind == TagToken::cut) return cutOff(lt, lt, errorMissingEndTagName);
    if (close.kind != TagToken::close) return readOn(lt + 2);
    return closeElements(lt, name.start, static_cast<size_t>(name.end - name.start), close.next);
}

// The end tag at `lt` (whose name is the `length` bytes at `name`, and after
// which the text goes on at `after`) closes the innermost open element it
// names and every element opened after that one, as the parser's recovery
// closes them.  It ends the record when it closes the record's element: the
// record then ends with it, or, when it names an element outside the record,
// before it (the record's parse then reports its element still open at the
// end), and it is read again outside the record.  An end tag that names no
// open element is passed over: inside a record, the record's parse fails on
// it (errorUnmatchedEndTag) and the reading goes on after the record.
XMLPARSER_ALWAYS_INLINE RecordScanner::Step RecordScanner::closeElements(const char* lt,
                                                                         const char* name,
                                                                         size_t length,
                                                                         const char* after) {
    const size_t level = findOpen(name, length);
    if (level == kNoRecord) return readOn(after);
    if (!inRecord() || level > recordLevel_) {
        popTo(level);
        return readOn(after);
    }
    const bool own = level == recordLevel_;
    popTo(recordLevel_);
    recordLevel_ = kNoRecord;
    return Step{Event::recordEnds, nullptr, own ? after : lt, errorNone};
}

// A declaration or processing instruction ("<?name ...?>") at `lt`: never a
// record, never a step of a path, but the parser keeps it open, as an
// element, unless "/>" closes it or, nested in an element, its "?>" does
// where the "?" ends a name ("<?pi?>", "<?pi a='1'?>", "<?pi a?>"; not "<?pi
// a=1?>", where it ends a value; a declaration directly at the top stays
// open around the rest of the document).  Its tokens are read one by one,
// with the parser's states of a start tag, to tell.  One without a name, or
// broken off by a "<", opens nothing (the parser fails on it).
RecordScanner::Step RecordScanner::readDeclaration(const char* lt) {
    enum class State { expectingName, afterName, afterEquals };
    const TagToken name = readTagToken(lt + 2);
    if (name.kind == TagToken::cut) return cutOff(lt, lt, errorUnexpectedToken);
    const bool named = name.kind == TagToken::text;
    size_t length = named ? static_cast<size_t>(name.end - name.start) : 0;
    State state = State::expectingName;
    bool questionMark = false;  // the name read last ends with "?"
    if (named && name.end[-1] == '?' && *name.next == '>') {
        // "<?pi?>": the "?" is read as a name of its own after the name.
        if (length > 1) length--;
        state = State::afterName;
        questionMark = true;
    }
    const char* p = named ? name.next : name.start;
    for (;;) {
        const TagToken t = readTagToken(p);
        switch (t.kind) {
            case TagToken::cut: return cutOff(lt, lt, errorUnexpectedToken);
            case TagToken::markup: return readOn(t.start);
            case TagToken::emptyClose: return readOn(t.next);
            case TagToken::close: {
                const bool closed = state == State::afterName && questionMark && open_.count > 0;
                if (!named || closed) return readOn(t.next);
                if (!push(name.start, length, true))
                    return Step{Event::outOfMemory, lt, lt, errorNoXMLData};
                return readOn(t.next);
            }
            case TagToken::text:
                if (state == State::afterEquals) {
                    state = State::expectingName;  // a value
                } else {
                    state = State::afterName;
                    questionMark = t.end[-1] == '?';
                }
                break;
            case TagToken::equals:
                state = state == State::afterName ? State::afterEquals : State::expectingName;
                break;
            default:  // a quoted value, or a zero byte
                state = State::expectingName;
                break;
        }
        p = t.next;
    }
}

}  // namespace xml_internal
