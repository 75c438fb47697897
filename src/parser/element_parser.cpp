// element_parser.cpp - the grammar of elements: content, start tags and
// their attributes, end tags with the recovery of misplaced ones, texts,
// clear tags and declarations.  Each construct is read by one method of the
// parser, which moves past it and leaves an error in one line; the tokens it
// reads are the tokenizer's own (readToken).  What was read goes to the
// builder (element_builder.h), which writes each element when it closes.
#include "base/platform.h"

#include <cstring>

#include "base/characters.h"
#include "base/checks.h"
#include "model/node_data.h"
#include "parser/element_builder.h"
#include "parser/in_place_decoder.h"
#include "parser/parser.h"
#include "parser/token_scan.h"
#include "xmlParser.h"

namespace xml_internal {

namespace {

// The parser reads the builder's copy of the text, whose slack lets the
// white-space skip read 16 bytes at a time up to its terminating zero.
static_assert(BlockBuilder::kTextSlack >= kWhiteSpaceScanSlack,
              "the text copy leaves room for the vector white-space skip");

class ElementParser {
public:
    ElementParser(XML* x, NodeData* base) : x_(x), builder_(base) {}

    // Parses the element the parse runs on and everything nested in it;
    // the open elements are frames of the builder, so nesting costs no
    // stack.  Returns 1 when that element closes and 0 when the parse ends
    // otherwise, and writes every element before it returns.
    int run(size_t length);

private:
    // What a construct leaves the parser to do next.
    enum class Next {
        content,   // read the content of the element on top
        startTag,  // read the rest of the start tag of the element on top
        closed,    // the element on top is closed
        stop,      // the parse ends (the end of the text, or an error)
    };

    Next readContent();
    Next openElement(char* p, bool declaration);
    Next readStartTag();
    Next readAttributeValue(const Token& t, char* name, int nameLength);
    Next readEndTag(char* p);
    bool readClearTag(char* p, const ClearTagRow* row);
    // Stores the text from the pending text up to `end` in the element on
    // top: trimmed as the settings say, decoded where it stands, or joined
    // to the text before a removed comment.  False when it cannot be decoded
    // or stored.  Markup right after markup leaves no text at all.
    bool collectText(char* end) {
        char* const p = pendingText_;
        if (p == end || !p) {
            pendingText_ = nullptr;
            return true;
        }
        return storeText(p, end);
    }
    // collectText for the text before an end tag.  The usual one in a data
    // document is the only text of a leaf, found by the scan to hold no "&",
    // with no white space to trim: it is stored here as storeText would
    // store it.
    bool collectTextBeforeEndTag(char* end) {
        char* const p = pendingText_;
        if (p && p != end && end == plainEnd_ && builder_.leafAwaitsText() &&
            (!dropWhiteSpace || (!isWhiteSpace(static_cast<unsigned char>(p[0])) &&
                                 !isWhiteSpace(static_cast<unsigned char>(end[-1]))))) {
            pendingText_ = nullptr;
            return builder_.addText(p, static_cast<size_t>(end - p)) || (outOfMemory(), false);
        }
        return collectText(end);
    }
    char* scanText(char* p);
    char* decodeText(char* amp);
    bool storeText(char* p, char* end);
    Next endOfText(char* at);
    int closeCurrent();
    int finish(int result);

    // Records `code` with the parse stopped at `at`.
    Next fail(XMLError code, const char* at) {
        x_->error = code;
        pos_ = const_cast<char*>(at);
        return Next::stop;
    }
    Next outOfMemory() {
        x_->error = errorNoXMLData;
        return Next::stop;
    }
    void warnUnmatchedEndTag() {
        x_->error = warningUnmatchedEndTag;
        warningAt_ = pos_;
    }
    // The text is the builder's copy; a token's bytes may be written.
    static char* writable(const char* p) { return const_cast<char*>(p); }

    XML* const x_;
    ElementBuilder builder_;
    const unsigned char* table_ = XML_ByteTable;
    char* text_ = nullptr;           // the copy of the text from where the parse began
    const char* textEnd_ = nullptr;  // its terminating zero byte
    char* pos_ = nullptr;            // the next byte to read
    char* pendingText_ = nullptr;    // where the text not yet stored begins
    char* warningAt_ = nullptr;      // where the last warning was recorded
    char* pendingEndTag_ = nullptr;  // an end tag offered to the open ancestors
    int pendingEndTagLength_ = 0;
    // A name that the start tag to be read begins with, its value not yet
    // read (the "?" of a declaration whose name runs into its "?>"), or null.
    char* heldName_ = nullptr;
    int heldNameLength_ = 0;
    // What the content scan learnt of the text that ends at the markup it
    // found: a text that ends at `plainEnd_` holds no "&"; one that ends at
    // `decoded_.markup` was decoded on the way.  Any other is decoded when
    // it is stored.
    char* plainEnd_ = nullptr;
    DecodedText decoded_{};
};

XMLPARSER_FLATTEN int ElementParser::run(size_t length) {
    const char* const origin = x_->document + x_->index;
    XMLPARSER_ASSERT(length <= static_cast<size_t>(INT32_MAX));
    text_ = builder_.copyText(origin, length);
    textEnd_ = text_ + length;
    if (!text_ || !builder_.openBase()) {
        x_->error = errorNoXMLData;
        builder_.closeAll();
        return 0;
    }
    pos_ = text_;
    if (x_->pendingText && x_->pendingText >= origin)
        pendingText_ = text_ + (x_->pendingText - origin);
    Next next = Next::startTag;
    if (x_->atTopLevel) {
        x_->atTopLevel = 0;
        next = Next::content;
    }
    for (;;) {
        switch (next) {
            case Next::content: next = readContent(); break;
            case Next::startTag: next = readStartTag(); break;
            case Next::closed: {
                const int r = closeCurrent();
                if (r >= 0) return finish(r);
                next = Next::content;
                break;
            }
            case Next::stop: return finish(0);
        }
    }
}

// Writes what is still open and hands the positions back to the state, as
// offsets of the text it was given.
int ElementParser::finish(int result) {
    if (!builder_.closeAll()) x_->error = errorNoXMLData;
    const char* const origin = x_->document + x_->index;
    auto back = [&](const char* p) { return p ? origin + (p - text_) : nullptr; };
    x_->pendingText = back(pendingText_);
    if (pendingEndTagLength_) x_->pendingEndTag = back(pendingEndTag_);
    x_->pendingEndTagLength = pendingEndTagLength_;
    if (warningAt_) x_->warningIndex = x_->index + static_cast<int>(warningAt_ - text_);
    x_->index += static_cast<int>(pos_ - text_);
    return result;
}

// Content: everything up to the next "<" is text; markup ends it.
ElementParser::Next ElementParser::readContent() {
    for (;;) {
        // White space that starts a text is dropped with it (when the
        // settings drop white space): passing it here lets the usual run of
        // white space between two tags end at the "<" with no text at all.
        if (dropWhiteSpace && pendingText_ == pos_) {
            pos_ = writable(skipWhiteSpaceBeforeSlack(pos_));
            pendingText_ = pos_;
        }
        // Markup right after markup ("<a><b>", "</b></a>") needs no search.
        char* const p = *pos_ == '<' ? pos_ : scanText(pos_);
        if (*p == 0) return endOfText(p);
        // "</" opens no clear tag: every one begins "<!" or "<P".
        if (p[1] == '/') return readEndTag(p);
        if (const ClearTagRow* row = matchClearTagBeforeSlack(p)) {
            if (!readClearTag(p, row)) return Next::stop;
            continue;
        }
        return openElement(p, p[1] == '?');
    }
}

// The markup that ends the text at `p`: the first "<" or zero byte that
// starts a character.  A text that ends within its first 16 bytes without an
// "&" is known to hold none; one whose first reference comes there (and
// whose white space at its start was passed) is decoded on the way to its
// end.  Any other is searched by findMarkup and decoded when it is stored.
char* ElementParser::scanText(char* p) {
    if (char* const mark = writable(firstMarkBeforeSlack(table_, p))) {
        if (*mark != '&') {
            plainEnd_ = mark;
            return mark;
        }
        if (pendingText_ == p) return decodeText(mark);
    }
    return writable(findMarkup(table_, p));
}

// The pending text, whose first reference is at `amp`, decoded up to its
// end (scanText); what the decoding found is kept for storeText.
char* ElementParser::decodeText(char* amp) {
    decodeTextToMarkup(table_, amp, textEnd_, &decoded_);
    return decoded_.markup;
}

// A start tag's "<" (or a declaration's "<?") at `p`, and its name.
ElementParser::Next ElementParser::openElement(char* p, bool declaration) {
    pos_ = p + (declaration ? 2 : 1);
    if (!collectText(p)) return Next::stop;
    const Token t = readNameToken(table_, pos_);
    if (t.type != textToken) return fail(errorMissingStartTagName, t.next);
    pos_ = writable(t.next);
    char* const name = writable(t.start);
    int length = t.length;
    // A declaration whose name runs into its "?>" ("<?pi?>") gets the name
    // without the "?", which is then read as a "?" after an attribute name
    // is, so that "?>" closes it.  One whose name is only that "?" ("<??>",
    // "<? ?>") keeps "?" as its name and closes the same way: refusing it,
    // as a start tag without a name would be, turned a well-formed document
    // that holds an empty processing instruction into a failed parse.
    if (declaration && name[length - 1] == '?' && *t.next == '>') {
        if (length > 1) length--;
        heldName_ = name + t.length - 1;
        heldNameLength_ = 1;
    }
    if (!builder_.openElement(name, static_cast<size_t>(length), declaration)) return outOfMemory();
    // A start tag whose name runs into its ">" ("<a>", the usual tag of an
    // element without attributes): its end is read here, as readStartTag
    // would read it, without a token.
    if (*pos_ == '>' && !declaration) {
        XMLPARSER_ASSERT(!heldName_);
        pendingText_ = ++pos_;
        return Next::content;
    }
    return Next::startTag;
}

// The rest of a start tag: attributes, then ">" (content follows) or "/>"
// (the element is closed).  A name is held until the token after it shows
// whether a value follows: "=" and a value, or another name or the tag's end
// (a name without value).
XMLPARSER_ALWAYS_INLINE ElementParser::Next ElementParser::readStartTag() {
    char* name = heldName_;
    int nameLength = heldNameLength_;
    heldName_ = nullptr;
    for (;;) {
        const Token t = readToken(table_, pos_);
        if (t.type == endOfTextToken) return endOfText(writable(t.start));
        pos_ = writable(t.next);
        if (t.type == textToken) {
            if (name && !builder_.addAttribute(name, static_cast<size_t>(nameLength), nullptr, 0))
                return outOfMemory();
            name = writable(t.start);
            nameLength = t.length;
            // An "=" right after the name is the token the tokens would read
            // next (a name ends before "="): passed in place.
            if (*pos_ != '=') continue;
            pos_++;
        }
        if (t.type == textToken || (t.type == equalsToken && name)) {
            const Token value = readToken(table_, pos_);
            if (value.type == endOfTextToken) return endOfText(writable(value.start));
            pos_ = writable(value.next);
            const Next n = readAttributeValue(value, name, nameLength);
            if (n != Next::startTag) return n;
            name = nullptr;
            // A ">" right after the value is the token the tokens would
            // read next: the tag ends here.
            if (*pos_ == '>') {
                pendingText_ = ++pos_;
                return Next::content;
            }
            continue;
        }
        if (t.type == closeAngleToken || t.type == emptyElementEndToken) {
            pendingText_ = pos_;
            bool closed = t.type == emptyElementEndToken;
            if (name) {
                const size_t level = builder_.level();
                if (name[nameLength - 1] == '?' && builder_.declarationAt(level)) {
                    nameLength--;
                    // "?>" closes a declaration nested in an element.
                    if (builder_.hasGrandparent(level)) closed = true;
                }
                if (nameLength > 0 &&
                    !builder_.addAttribute(name, static_cast<size_t>(nameLength), nullptr, 0))
                    return outOfMemory();
            }
            return closed ? Next::closed : Next::content;
        }
        return fail(errorUnexpectedToken, pos_);
    }
}

// The value token `t` of the attribute `name`: a text or a quoted text,
// decoded where it stands.
ElementParser::Next ElementParser::readAttributeValue(const Token& t, char* name, int nameLength) {
    if (t.type != textToken && t.type != quotedTextToken) return fail(errorUnexpectedToken, pos_);
    char* v = writable(t.start);
    int n = t.length;
    // In a declaration a value that runs into its "?>" ends before the "?".
    // (The byte is tested first: a quoted value ends with its quote.)
    if (v[n - 1] == '?' && builder_.declarationAt(builder_.level())) n--;
    if (t.type == quotedTextToken) {
        v++;
        n -= 2;
    }
    size_t length = static_cast<size_t>(n);
    if (!t.plain && n > 0 && holdsAmpersand(v, length) && !decodeInPlace(v, n, x_, &length))
        return Next::stop;  // the decoder recorded the error
    if (!builder_.addAttribute(name, static_cast<size_t>(nameLength), v, length))
        return outOfMemory();
    return Next::startTag;
}

// An end tag "</name>" at `p`: it closes the element on top.  When its name
// is not that element's, it is offered to the open ancestors (closeCurrent)
// and the mismatch is recorded as a warning.
ElementParser::Next ElementParser::readEndTag(char* p) {
    pos_ = p + 2;
    if (!collectTextBeforeEndTag(p)) return Next::stop;
    // The usual end tag holds the very name of the element on top and its
    // ">" right after: read the same as the tokens would read it.
    if (const char* close = builder_.endOfTopName(pos_, textEnd_)) {
        pos_ = writable(close + 1);
        pendingText_ = pos_;
        return Next::closed;
    }
    const Token name = readToken(table_, pos_);
    if (name.type != textToken) return fail(errorMissingEndTagName, name.next);
    const Token close = readToken(table_, name.next);
    if (close.type != closeAngleToken) return fail(errorMissingEndTagName, close.next);
    pos_ = writable(close.next);
    pendingText_ = pos_;
    if (!builder_.endNameMatches(builder_.level(), name.start, static_cast<size_t>(name.length))) {
        warnUnmatchedEndTag();
        pendingEndTag_ = writable(name.start);
        pendingEndTagLength_ = name.length;
    }
    return Next::closed;
}

// A clear tag whose open string the text holds at `p`: its value is kept as
// it stands, with the table's delimiters.
bool ElementParser::readClearTag(char* p, const ClearTagRow* row) {
    pos_ = p + row->openLength;
    if (!collectText(p)) return false;
    ClearTagEnd c;
    if (!findClearTagEnd(pos_, row, &c)) {
        x_->error = errorUnmatchedClearTagEnd;
        return false;
    }
    char* const value = writable(c.value);
    if (!builder_.addClear(value, static_cast<size_t>(c.end - c.value), row->open, c.close)) {
        x_->error = errorNoXMLData;
        return false;
    }
    pos_ = writable(c.after);
    pendingText_ = pos_;
    return true;
}

// The text from `p` up to `end` (collectText).
bool ElementParser::storeText(char* p, char* end) {
    const char* kept = p;
    const bool decoded = end == decoded_.markup;
    int n;
    if (decoded) {
        decoded_.markup = nullptr;
        if (decoded_.error != errorNone) {
            x_->error = decoded_.error;
            return false;
        }
        n = keptDecodedText(&kept, decoded_.end, decoded_.tail);
    } else {
        n = keptText(&kept, end);
    }
    if (n > 0) {
        p = writable(kept);
        // The text is decoded in its own bytes first: a wrong reference then
        // leaves every string stored before as it was (a text joined across
        // a comment is written over the comment and the kept text's end,
        // which stay when the parse stops there with no element read).
        size_t length = static_cast<size_t>(n);
        if (decoded) {
            if (decoded_.zero)
                length = static_cast<size_t>(static_cast<char*>(std::memchr(p, 0, length)) - p);
        } else if (end != plainEnd_ && holdsAmpersand(p, length) &&
                   !decodeInPlace(p, n, x_, &length)) {
            return false;
        }
        if (char* const join = builder_.joinTarget()) {
            std::memmove(join, p, length);
            builder_.joinText(length);
        } else if (!builder_.addText(p, length)) {
            x_->error = errorNoXMLData;
            return false;
        }
    }
    pendingText_ = nullptr;
    return true;
}

// The end of the text: an element still open there (not a declaration, not
// the top node) is recorded as a warning; the pending text is stored.
ElementParser::Next ElementParser::endOfText(char* at) {
    pos_ = at;
    const size_t level = builder_.level();
    if (!builder_.declarationAt(level) && builder_.hasParent(level)) warnUnmatchedEndTag();
    collectText(at);  // a text that cannot be decoded leaves its code
    return Next::stop;
}

// The element on top is closed.  Control goes to its parent, which offers a
// pending end tag to itself and, while it does not match, closes in turn.
// Gives the run's result, or -1 when the parse goes on in the parent's
// content.
int ElementParser::closeCurrent() {
    for (;;) {
        const size_t level = builder_.level();
        if (level == 0) return builder_.closeBase() ? 1 : (x_->error = errorNoXMLData, 0);
        if (!builder_.closeElement()) {
            x_->error = errorNoXMLData;
            return 0;
        }
        if (!pendingEndTagLength_) return -1;
        const size_t parent = level - 1;
        if (!builder_.isNamed(parent)) {
            x_->error = errorUnmatchedEndTag;
            return 0;
        }
        // The parent is closed too, without reading an end tag.
        if (builder_.nameMatches(parent, pendingEndTag_)) pendingEndTagLength_ = 0;
    }
}

}  // namespace

int parseElements(XML* state, NodeData* base, size_t length) {
    if (!base) return 0;
    ElementParser parser(state, base);
    return parser.run(length);
}

}  // namespace xml_internal

int XMLNode::ParseXMLElement(void* state) {
    xml_internal::XML* const x = static_cast<xml_internal::XML*>(state);
    const char* const text = x->document + x->index;
    return xml_internal::parseElements(
        x, nodeData, x->end ? static_cast<size_t>(x->end - text) : std::strlen(text));
}
