// document.cpp - see document.h.  Elements are written from an explicit
// stack of open names, never by recursion, and every choice comes from the
// seed's own stream.  Most documents are well formed apart from their
// bytes; the others get a few faults: malformed references, markup out of
// place, broken tags, sections left open, the end cut off.
#include "document.h"

#include <utility>

#include "random.h"

namespace differential {

namespace {

// Items the top element's body gets at most (deeper bodies fewer), and the
// deepest nesting the generator opens.
const unsigned kMaxItems = 14;
const size_t kMaxDepth = 10;

// A list of choices whose first `good` entries are well formed and the rest
// not.
struct Choices {
    const char* const* items;
    unsigned count;
    unsigned good;
};

template <size_t N>
constexpr Choices choices(const char* const (&items)[N], unsigned good) {
    return Choices{items, static_cast<unsigned>(N), good};
}

const char* const kNames[] = {
    "a",   "b",        "A",         "item",     "Item", "data",  "x:y",
    "r",   "PRE",      "pre",       "_n",       "n-1",  "doc",   "xml",
    "a.b", "\x82\xa0", "\xb0\xa1x", "\xa4\x40", "!x",   "\x81]", "t\xc3\xa9t\xc3\xa9"};

const char* const kWords[] = {"hello", "x", "1 2", "a>b", "it's", "=", "/", "]]>", "--", "?>", "]",
                              "text", "}", "\\", "`", "a=b", "x/", ">", "caf",
                              // malformed
                              "&&", "<=", "a<b", "& x", "q\"uote", "'", "\""};
const Choices kWordChoices = choices(kWords, 19);

const char* const kReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&AMP;", "&Lt;",
                                   "&#65;", "&#x41;", "&#X41;", "&#233;", "&#xE9;", "&#x20AC;",
                                   "&#x10FFFF;", "&#0;", "&#;", "&#32;", "&#10;", "&#9;", "&#x3c;",
                                   "&#128;", "&#255;", "&#x82;&#xA0;", "&#65",
                                   // malformed
                                   "&#x110000;", "&#xD800;", "&#300;", "&#x;", "&nbsp;", "&bogus;",
                                   "&", "&amp", "&#99999999999;", "&#-1;", "&#xZZ;"};
const Choices kReferenceChoices = choices(kReferences, 24);

// Characters of each multibyte mode, broken ones, and lead bytes followed by
// markup, which one mode reads as a character and another as markup.
const char* const kMultibyte[] = {
    "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3", "\xe2\x82", "\xff", "\xc0\xaf",
    "\xed\xa0\x80", "\xf4\x90\x80\x80",                                              // UTF-8
    "\x82\xa0", "\x83\x5c", "\x81\x5d", "\x95\x5c", "\xe0\x40", "\xa6", "\x81\x7f",  // Shift-JIS
    "\xb0\xa1", "\xd6\xd0", "\xf7\xfe", "\xa1\xa1",                                  // GB2312
    "\x81\x40", "\x81\x5d\x5d", "\xfe\x4f", "\x8f\x3e",                              // GBK
    "\xa4\x40", "\xa5\x5c", "\xa1\x5d", "\xf9\xfe",                                  // Big5
    // lead bytes before markup
    "\x81<", "\xe3>", "\x82\"", "\xa4&", "\x81]]>", "\xc3<", "\x81'", "\xe0\x3d", "\xf0/>"};
const unsigned kPlainMultibyte = 28;

const char* const kUnquoted[] = {"1", "x", "a-b", "\xc3\xa9", "&amp;", "\x82\xa0", "v.2"};

const char* const kSpace[] = {" ", "  ", "\t", "\n", "\r\n", "\r", " \n\t ", "\n\n"};

const char* const kDeclarations[] = {
    "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<?xml version='1.0' encoding='Shift_JIS' standalone='yes'?>",
    "<?xml-stylesheet href=\"s.css\" type=\"text/css\"?>", "<?pi?>", "<?pi a=1?>", "<?pi a?>",
    "<?pi a='x'?>", "<?pi ?>", "<?pi/>", "<? pi?>", "<?pi \"q\"?>", "<?pi a=\"?>\"?>", "<?PI x ?>",
    "<?? ?>", "<??x?>", "<?? a?>",
    // without a name: failed before the mend
    "<?\?>", "<? ?>", "<?\t\n?>", "<?  \r\n ?>",
    // malformed
    "<?>", "<?x", "<?"};
const Choices kDeclarationChoices = choices(kDeclarations, 17);
const unsigned kNamelessDeclarations = 4;

const char* const kDoctypes[] = {
    "<!DOCTYPE r>", "<!DOCTYPE r SYSTEM \"r.dtd\">",
    "<!DOCTYPE r [ <!ELEMENT r ANY> <!ENTITY e \"v\"> ]>",
    "<!DOCTYPE r [ <!ATTLIST r a CDATA #IMPLIED> ] >", "<!DOCTYPE r [ <!-- c --> ]\n>",
    "<!DOCTYPE r [ <!ENTITY x \"]>\"> ]>", "<!DOCTYPE>", "<!doctype r>",
    // malformed
    "<!DOCTYPE r [ <!ELEMENT r ANY>"};
const Choices kDoctypeChoices = choices(kDoctypes, 8);

// Delimiter pairs of the verbatim sections; the contents may hold a false
// close or a character whose trail byte is one.
struct Section {
    const char* open;
    const char* close;
};
const Section kSections[] = {{"<![CDATA[", "]]>"}, {"<!--", "-->"},     {"<PRE>", "</PRE>"},
                             {"<!-", "->"},        {"<![CDATA", "]]>"}, {"<!", ">"}};
const char* const kSectionContents[] = {"x",   " a b ", "]]",      "]>",      "--",
                                        "-",   "<a>",   "&amp;",   "</PRE>x", "</pre>",
                                        "]]]", "\n",    "\x81]]>", "<!--",    "&bogus;"};

// Markup characters out of place (all but the first two malformed).
const char* const kStray[] = {">", "=", "<", "<>", "< >", "/>", "\"", "'", "<a", "</"};
const Choices kStrayChoices = choices(kStray, 2);

const char* const kTagEnds[] = {">", ">", ">", ">", "/>", " />", " >", "\n>",
                                // malformed
                                "/ >", "", "<"};
const Choices kTagEndChoices = choices(kTagEnds, 8);

class Writer {
public:
    explicit Writer(Random& random) : r(random) {
        faults = r.percent(35) ? 1 + r.below(3) : 0;
        namelessChance = r.percent(10) ? 30 : 0;
    }

    Document run() {
        prolog();
        const unsigned roots = r.percent(80) ? 1 : r.below(4);
        for (unsigned i = 0; i < roots; i++) {
            element();
            if (r.percent(30)) misc();
        }
        if (r.percent(30)) misc();
        if (faults && r.percent(40) && !doc.text.empty())
            doc.text.resize(r.below(static_cast<unsigned>(doc.text.size())));  // cut off
        return doc;
    }

private:
    Random& r;
    Document doc;
    unsigned faults;          // malformed choices still to make
    unsigned namelessChance;  // percent of declarations written without a name

    void put(const char* s) { doc.text += s; }
    void put(const std::string& s) { doc.text += s; }

    // Whether to make a fault now, at a chance of one in `in`.
    bool fault(unsigned in = 8) {
        if (!faults || r.below(in) != 0) return false;
        faults--;
        return true;
    }

    const char* pick(const Choices& c) {
        if (c.good < c.count && fault()) return c.items[c.good + r.below(c.count - c.good)];
        return c.items[r.below(c.good)];
    }

    void space() {
        if (r.percent(50)) put(r.pick(kSpace));
    }

    std::string name() {
        std::string n;
        if (r.percent(85)) {
            n = r.pick(kNames);
        } else {
            const unsigned length = 1 + r.below(6);
            for (unsigned i = 0; i < length; i++)
                n += static_cast<char>(r.percent(80) ? 'a' + r.below(26) : '0' + r.below(10));
        }
        doc.names.push_back(n);
        return n;
    }

    void multibyte() {
        const unsigned kind = r.below(100);
        if (kind < 80)
            put(kMultibyte[r.below(kPlainMultibyte)]);
        else if (kind < 90)
            doc.text += static_cast<char>(0x80 + r.below(0x80));
        else
            put(r.pick(kMultibyte));
    }

    void declaration() {
        if (r.percent(namelessChance))
            put(kDeclarations[kDeclarationChoices.good + r.below(kNamelessDeclarations)]);
        else
            put(pick(kDeclarationChoices));
    }

    // Text with references, characters of any mode and runs of white space.
    void text() {
        const unsigned pieces = 1 + r.below(4);
        for (unsigned i = 0; i < pieces; i++) {
            const unsigned kind = r.below(10);
            if (kind < 4)
                put(pick(kWordChoices));
            else if (kind < 6)
                put(pick(kReferenceChoices));
            else if (kind < 8)
                multibyte();
            else
                put(r.pick(kSpace));
        }
    }

    // An attribute value: text without the quote that would end it early,
    // unless a fault keeps it.
    std::string value(char quote) {
        std::string saved;
        saved.swap(doc.text);
        text();
        saved.swap(doc.text);
        if (!fault()) {
            std::string kept;
            for (char c : saved)
                if (c != quote && (quote || (c != '"' && c != '\'' && c != '>'))) kept += c;
            saved.swap(kept);
        }
        return saved;
    }

    void attributes() {
        const unsigned n = r.percent(40) ? 0 : r.below(4);
        for (unsigned i = 0; i < n; i++) {
            put(r.percent(90) ? " " : r.pick(kSpace));
            put(r.percent(80) ? std::string(r.pick(kNames)) : name());
            if (fault(4)) {
                switch (r.below(3)) {
                    case 0: put("=\"" + value('"')); break;  // unterminated
                    case 1: put("="); break;
                    default: put("=<"); break;
                }
                continue;
            }
            switch (r.below(8)) {
                case 0: break;  // no value
                case 1: put(std::string("=") + r.pick(kUnquoted)); break;
                case 2: put(" = \"" + value('"') + "\""); break;
                case 3: put("='" + value('\'') + "'"); break;
                default: put("=\"" + value('"') + "\""); break;
            }
        }
        if (r.percent(10)) put(r.pick(kSpace));
    }

    void section() {
        const Section& s = kSections[fault() ? 3 + r.below(3) : r.below(3)];
        put(s.open);
        const unsigned pieces = r.below(3);
        for (unsigned i = 0; i < pieces; i++) {
            if (r.percent(70))
                put(r.pick(kSectionContents));
            else
                multibyte();
        }
        if (!fault(6)) put(s.close);
    }

    // What may stand between elements: declarations, document types,
    // sections, white space and text.
    void misc() {
        switch (r.below(8)) {
            case 0: declaration(); break;
            case 1: put(pick(kDoctypeChoices)); break;
            case 2:
            case 3: section(); break;
            case 4: put(r.pick(kSpace)); break;
            default: text(); break;
        }
    }

    void prolog() {
        if (r.percent(3)) put("\xef\xbb\xbf");
        if (r.percent(10)) space();
        if (r.percent(35)) declaration();
        if (r.percent(15)) space();
        if (r.percent(20)) put(pick(kDoctypeChoices));
        if (r.percent(20)) misc();
        space();
    }

    void endTag(const std::string& n) {
        if (fault(3)) {
            switch (r.below(6)) {
                case 0: put("</>"); return;
                case 1: put("</" + name() + ">"); return;  // most often another element's
                case 2: put("</" + n); return;
                case 3: put("</" + n + " x>"); return;
                case 4: put("</ " + n + ">"); return;
                default: return;  // left open
            }
        }
        if (r.percent(5)) {  // the other ASCII case
            std::string other = n;
            for (char& c : other)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            put("</" + other + ">");
            return;
        }
        put(r.percent(95) ? "</" + n + ">" : "</" + n + " >");
    }

    // One element and its body, the open elements kept on a stack.
    void element() {
        std::vector<std::pair<std::string, unsigned>> open;  // name, items still to write
        auto openOne = [&]() {
            const std::string n = name();
            put(r.percent(97) ? "<" : r.percent(50) ? "< " : "<\n");
            put(n);
            attributes();
            const char* end = pick(kTagEndChoices);
            put(end);
            const bool empty = end[0] == '/' || (end[0] && end[1] == '/');
            if (!empty)
                open.emplace_back(n,
                                  r.below(kMaxItems / static_cast<unsigned>(open.size() + 1) + 1));
        };
        openOne();
        while (!open.empty()) {
            auto& top = open.back();
            if (top.second == 0) {
                const std::string n = top.first;
                open.pop_back();
                endTag(n);
                if (r.percent(15)) space();
                continue;
            }
            top.second--;
            const unsigned kind = r.below(20);
            if (kind < 6 && open.size() < kMaxDepth)
                openOne();
            else if (kind < 11)
                text();
            else if (kind < 13)
                section();
            else if (kind < 14)
                declaration();
            else if (kind < 15)
                put(pick(kDoctypeChoices));
            else if (kind < 17)
                put(r.pick(kSpace));
            else if (kind < 18)
                multibyte();
            else if (kind < 19)
                put(pick(kReferenceChoices));
            else
                put(pick(kStrayChoices));
        }
    }
};

}  // namespace

Document makeDocument(uint64_t seed) {
    Random r = Random::forPart(seed, 0);
    return Writer(r).run();
}

}  // namespace differential
