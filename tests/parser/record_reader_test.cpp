// The record reader: records by name and by path, nested and hidden in
// comments, CDATA sections, document types and processing instructions;
// every split of an input into pieces giving the same records; every
// encoding mode, UTF-16 and UTF-32 converted as read; malformed records and
// the reading going on after them; markup cut by the end of the input;
// positions (line, column, byte offset) against the library's own count
// over the whole text; and the faults of opening and reading.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "internals.h"
#include "parser/parse_buffer.h"
#include "settings_guard.h"
#include "tree_dump.h"
#include "wide_forms.h"
#include "xmlRecordReader.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// An input handed out by a read function in pieces whose sizes cycle
// through `pieces`; it fails (returns -1) once `failAfter` bytes are out.
struct PieceSource {
    std::string text;
    std::vector<size_t> pieces{1 << 20};
    long long failAfter = -1;
    size_t at = 0;
    size_t turn = 0;

    static long long read(void* context, char* buffer, size_t capacity) {
        PieceSource* s = static_cast<PieceSource*>(context);
        if (s->failAfter >= 0 && s->at >= static_cast<size_t>(s->failAfter)) return -1;
        size_t n = s->pieces[s->turn++ % s->pieces.size()];
        if (n > capacity) n = capacity;
        if (n > s->text.size() - s->at) n = s->text.size() - s->at;
        std::memcpy(buffer, s->text.data() + s->at, n);
        s->at += n;
        return static_cast<long long>(n);
    }
};

// One record as a comparable value: its tree dumped, its code and positions.
struct Got {
    std::string tree;
    XMLError error;
    long long line, column, offset, errorLine, errorColumn;
    bool operator==(const Got& o) const {
        return tree == o.tree && error == o.error && line == o.line && column == o.column &&
               offset == o.offset && errorLine == o.errorLine && errorColumn == o.errorColumn;
    }
};

std::ostream& operator<<(std::ostream& out, const Got& g) {
    return out << "{" << g.tree << " code " << g.error << " at " << g.line << ":" << g.column
               << " @" << g.offset << " fault " << g.errorLine << ":" << g.errorColumn << "}";
}

struct Reading {
    XMLError opened = errorNone;
    std::vector<Got> records;
    XMLError status = errorNone;
    long long line = 0, column = 0;
    bool operator==(const Reading& o) const {
        return opened == o.opened && records == o.records && status == o.status && line == o.line &&
               column == o.column;
    }
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    out << "opened " << r.opened << ", " << r.records.size() << " records:";
    for (const Got& g : r.records) out << " " << g;
    return out << "; status " << r.status << " at " << r.line << ":" << r.column;
}

struct Options {
    std::vector<size_t> pieces{1 << 20};
    size_t bufferSize = 0;  // the reader's default
    bool guessEncoding = true;
    long long failAfter = -1;
};

Reading readAll(XMLRecordReader& reader, const std::string& text, const char* selection,
                const Options& o = Options()) {
    PieceSource source;
    source.text = text;
    source.pieces = o.pieces;
    source.failAfter = o.failAfter;
    if (o.bufferSize) reader.setBufferSize(o.bufferSize);
    reader.setGuessEncoding(o.guessEncoding);
    Reading r;
    r.opened = reader.openFunction(&PieceSource::read, &source, selection);
    XMLRecord record;
    while (reader.next(&record)) {
        r.records.push_back(Got{dumpTree(record.node), record.error, record.line, record.column,
                                record.offset, record.errorLine, record.errorColumn});
    }
    r.status = reader.status();
    r.line = reader.statusLine();
    r.column = reader.statusColumn();
    EXPECT_FALSE(reader.next(&record)) << "a further call after the end";
    EXPECT_EQ(reader.status(), r.status);
    return r;
}

Reading readAll(const std::string& text, const char* selection, const Options& o = Options()) {
    XMLRecordReader reader;
    return readAll(reader, text, selection, o);
}

// The line and column the library gives the byte offset of a text.
std::pair<long long, long long> positionOf(const std::string& text, size_t offset) {
    int line = 0, column = 0;
    xml_internal::lineAndColumn(text.c_str(), static_cast<int>(offset), &line, &column);
    return {line, column};
}

// A record as it should come: the element whose start tag begins at
// `offset` of `text` runs up to `end`; parsed alone, positions counted over
// the whole text.
Got expectedRecord(const std::string& text, size_t offset, size_t end) {
    XMLResults r = {errorNone, 0, 0};
    const XMLNode node =
        xml_internal::parseTerminated(text.data() + offset, end - offset, nullptr, &r);
    const std::pair<long long, long long> at = positionOf(text, offset);
    Got g{dumpTree(node), r.errorCode, at.first, at.second, static_cast<long long>(offset), 0, 0};
    if (r.errorCode != errorNone && r.line > 0) {
        g.errorLine = at.first + r.line - 1;
        g.errorColumn = r.line == 1 ? at.second + r.column - 1 : r.column;
    }
    return g;
}

// The records a reading of the whole text must give: for each pair of
// substrings, the element from the first one's start to the second one's
// end.
std::vector<Got> expectedRecords(const std::string& text,
                                 const std::vector<std::pair<std::string, std::string>>& spans) {
    std::vector<Got> out;
    size_t from = 0;
    for (const auto& span : spans) {
        const size_t begin = text.find(span.first, from);
        EXPECT_NE(begin, std::string::npos) << span.first;
        const size_t end = text.find(span.second, begin) + span.second.size();
        out.push_back(expectedRecord(text, begin, end));
        from = end;
    }
    return out;
}

// Every split of the text into two pieces, and pieces of each size from 1
// to 7, with a buffer of 16 bytes and of the default size: the same reading
// as the whole text read at once.
void expectEverySplitReadsTheSame(const std::string& text, const char* selection,
                                  const Options& base = Options()) {
    const Reading whole = readAll(text, selection, base);
    for (size_t bufferSize : {size_t(16), size_t(0)}) {
        for (size_t split = 1; split < text.size(); split++) {
            Options o = base;
            o.bufferSize = bufferSize;
            o.pieces = {split, 1 << 20};
            ASSERT_EQ(readAll(text, selection, o), whole) << "split at " << split;
        }
        for (size_t piece = 1; piece <= 7; piece++) {
            Options o = base;
            o.bufferSize = bufferSize;
            o.pieces = {piece};
            ASSERT_EQ(readAll(text, selection, o), whole) << "pieces of " << piece;
        }
        Options o = base;
        o.bufferSize = bufferSize;
        o.pieces = {3, 1, 4, 1, 5, 9, 2, 6};
        ASSERT_EQ(readAll(text, selection, o), whole) << "pieces of varied sizes";
    }
}

class RecordReaderTest : public SettingsGuard {};

const std::string kCatalogue =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE catalogue [\n"
    "  <!ELEMENT book (title)> <!-- a <book> in the subset -->\n"
    "]>\n"
    "<catalogue>\n"
    "  <!-- <book id=\"commented\"/> -->\n"
    "  <book id=\"1\" note='a > b'><title>One</title></book>\n"
    "  <shelf><book id=\"2\"/></shelf>\n"
    "  <![CDATA[<book id=\"cdata\">]]>\n"
    "  <?book id=\"pi\" x='>'?>\n"
    "  <BOOK id=\"3\">Three<book id=\"inner\"/></BOOK>\n"
    "  <PRE><book id=\"pre\"></PRE>\n"
    "</catalogue>\n";

// ---------------------------------------------------------------------------
// Selections
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, NameSelectsEveryElementOfThatNameOutsideRecords) {
    const Reading r = readAll(kCatalogue, "book");
    EXPECT_EQ(r.opened, errorNone);
    const std::vector<Got> expected = expectedRecords(
        kCatalogue,
        {{"<book id=\"1\"", "</book>"}, {"<book id=\"2\"", "/>"}, {"<BOOK id=\"3\"", "</BOOK>"}});
    EXPECT_EQ(r.records, expected);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].tree, "book{id=1,note=a > b}(title(\"One\"))");
    EXPECT_EQ(r.records[2].tree, "BOOK{id=3}(\"Three\",book{id=inner})");
    EXPECT_EQ(r.records[0].line, 7);
    EXPECT_EQ(r.records[0].column, 3);
    EXPECT_EQ(r.status, errorNone);
    EXPECT_EQ(r.line, 0);
    EXPECT_EQ(r.column, 0);
}

TEST_F(RecordReaderTest, PathSelectsFromTheRoot) {
    struct Case {
        const char* selection;
        std::vector<std::pair<std::string, std::string>> spans;
    };
    const Case cases[] = {
        {"catalogue/book", {{"<book id=\"1\"", "</book>"}, {"<BOOK id=\"3\"", "</BOOK>"}}},
        {"/catalogue/book", {{"<book id=\"1\"", "</book>"}, {"<BOOK id=\"3\"", "</BOOK>"}}},
        {"Catalogue/Shelf/Book", {{"<book id=\"2\"", "/>"}}},
        {"catalogue/shelf", {{"<shelf>", "</shelf>"}}},
        {"/catalogue", {{"<catalogue>", "</catalogue>"}}},
        {"catalogue", {{"<catalogue>", "</catalogue>"}}},
        {"/book", {}},
        {"catalogue/book/title", {{"<title>", "</title>"}}},
        {"shelf/book", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        const Reading r = readAll(kCatalogue, c.selection);
        EXPECT_EQ(r.opened, errorNone);
        EXPECT_EQ(r.records, expectedRecords(kCatalogue, c.spans));
        EXPECT_EQ(r.status, errorNone);
    }
}

TEST_F(RecordReaderTest, EveryTopLevelElementIsARoot) {
    const std::string text = "<a><b>1</b></a><a><b>2</b></a>\n<c><a><b>3</b></a></c>";
    EXPECT_EQ(readAll(text, "a/b").records,
              expectedRecords(text, {{"<b>1", "</b>"}, {"<b>2", "</b>"}}));
    EXPECT_EQ(readAll(text, "b").records,
              expectedRecords(text, {{"<b>1", "</b>"}, {"<b>2", "</b>"}, {"<b>3", "</b>"}}));
}

TEST_F(RecordReaderTest, SelectionsThatNameNothingAreRefused) {
    for (const char* selection : {static_cast<const char*>(nullptr), "", "/", "a//b", "a/", "//a",
                                  "a b", "a>", "<a", "a=b", "a\tb"}) {
        SCOPED_TRACE(selection ? selection : "(null)");
        XMLRecordReader reader;
        PieceSource source;
        source.text = "<a/>";
        EXPECT_EQ(reader.openFunction(&PieceSource::read, &source, selection), errorNoElements);
        XMLRecord record;
        EXPECT_FALSE(reader.next(&record));
        EXPECT_EQ(reader.status(), errorNoElements);
    }
}

TEST_F(RecordReaderTest, ARecordHoldsTheElementsOfItsNameWithinIt) {
    const std::string text = "<r><a>1<a>2<a>3</a></a></a><a>4</a></r>";
    EXPECT_EQ(readAll(text, "a").records,
              expectedRecords(text, {{"<a>1", "</a></a></a>"}, {"<a>4", "</a>"}}));
}

// ---------------------------------------------------------------------------
// What is not markup
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, ClearTagsDeclarationsAndQuotedValuesHideTheirMarkup) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> spans;
    };
    const Case cases[] = {
        {"comment", "<r><!-- <a>x</a> --><a>1</a></r>", {{"<a>1", "</a>"}}},
        {"comment in a record", "<r><a>1<!-- </a> --></a></r>", {{"<a>1", "--></a>"}}},
        {"CDATA", "<r><![CDATA[<a>]]></a>]]><a>1</a></r>", {{"<a>1", "</a>"}}},
        {"CDATA in a record", "<r><a><![CDATA[</a>]]></a></r>", {{"<a>", "]]></a>"}}},
        {"document type",
         "<!DOCTYPE r [<!ELEMENT a ANY><!-- <a> -->]><r><a/></r>",
         {{"<a/>", "<a/>"}}},
        {"document type without subset", "<!DOCTYPE a><a>1</a>", {{"<a>1", "</a>"}}},
        {"subset ended with white space",
         "<!DOCTYPE r [<!ENTITY a '<a>'>] \n><a/>",
         {{"<a/>", "<a/>"}}},
        {"processing instruction", "<?a x='>'?><r><?a?><a>1</a></r>", {{"<a>1", "</a>"}}},
        {"PRE block", "<r><PRE><a></PRE><a>1</a></r>", {{"<a>1", "</a>"}}},
        {"lower-case pre is an element", "<r><pre><a>1</a></pre></r>", {{"<a>1", "</a>"}}},
        {"quoted >", "<r><a t='>' u=\"/>\">1</a></r>", {{"<a t=", "</a>"}}},
        {"quoted / before >", "<r><a t='x/'>1</a></r>", {{"<a t=", "</a>"}}},
        {"unquoted value before />",
         "<r><a t=x/><a>2</a></r>",
         {{"<a t=x/>", "/>"}, {"<a>2", "</a>"}}},
        {"quote inside a value", "<r><a t=x\"y>1</a></r>", {{"<a t=x", "</a>"}}},
        {"quotes in turn", "<r><a t='x'\"y\">1</a></r>", {{"<a t=", "</a>"}}},
        {"name and end tag with white space",
         "<r>< a >1</a ><a/></r>",
         {{"< a >", "</a >"}, {"<a/>", "<a/>"}}},
        {"name ends at />", "<r><a/><ab/><a\n/></r>", {{"<a/>", "<a/>"}, {"<a\n/>", "/>"}}},
        {"text < and > around", "<r>1 > 0<a>x</a></r>", {{"<a>", "</a>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = readAll(c.text, "a");
        EXPECT_EQ(r.records, expectedRecords(c.text, c.spans));
        EXPECT_EQ(r.status, errorNone);
    }
}

// ---------------------------------------------------------------------------
// Splits
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, EverySplitGivesTheSameRecords) {
    expectEverySplitReadsTheSame(kCatalogue, "book");
    expectEverySplitReadsTheSame(kCatalogue, "catalogue/book");
    const std::string messy =
        "<r>\n<a t='x>y' u=v/><a>1<!-- </a> -->2</a>\r\n<b><a><a/></a></b>"
        "<a>caf\xC3\xA9 \xF0\x9F\x98\x80</a><a><![CDATA[]]]]></a><a>&amp;</a>"
        "<a>&nbsp;</a><a></zz>x</a><a><b></a><!DOCTYPE a [<!-- ]> -->]><a/>\n</r>";
    expectEverySplitReadsTheSame(messy, "a");
    expectEverySplitReadsTheSame(messy, "r/a");
}

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, EveryEncodingModeStepsOverItsCharacters) {
    // In each mode a lead byte takes the byte after it, whatever it is: a
    // "<" there starts no markup, a "/" before ">" ends no empty element, a
    // quote closes no value.  Columns count characters.
    struct Mode {
        XMLNode::XMLCharEncoding encoding;
        const char* lead;  // a lead byte of a two-byte character, or a single byte
        bool twoBytes;
    };
    const Mode modes[] = {
        {XMLNode::charEncodingUTF8, "\xC3", true},     {XMLNode::charEncodingLegacy, "\xE9", false},
        {XMLNode::charEncodingShiftJIS, "\x83", true}, {XMLNode::charEncodingGB2312, "\xB0", true},
        {XMLNode::charEncodingBig5, "\x81", true},     {XMLNode::charEncodingGBK, "\x81", true},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.encoding);
        useEncoding(m.encoding);
        const std::string l = m.lead;
        const std::string text = "<r>" + l + "<a>1</a><a t=" + l + "/>2</a>\n<a t='" + l +
                                 "'>'>3</a>" + l + "\n<!--" + l + "--><a>4</a></r>";
        Options o;
        o.guessEncoding = false;
        const Reading r = readAll(text, "a", o);
        EXPECT_EQ(r.status, errorNone);
        if (m.twoBytes) {
            EXPECT_EQ(r.records,
                      expectedRecords(
                          text, {{"<a t=" + l, "2</a>"}, {"<a t='", "3</a>"}, {"<a>4", "</a>"}}));
        } else {
            EXPECT_EQ(r.records, expectedRecords(text, {{"<a>1", "</a>"},
                                                        {"<a t=" + l, "/>"},
                                                        {"<a t='", "3</a>"},
                                                        {"<a>4", "</a>"}}));
        }
        // A lead byte before a line feed takes it: no new line.
        ASSERT_FALSE(r.records.empty());
        EXPECT_EQ(r.records.back().line, m.twoBytes ? 2 : 3);
        EXPECT_EQ(r.records.back().column, m.twoBytes ? 24 : 9);
        expectEverySplitReadsTheSame(text, "a", o);
    }
}

TEST_F(RecordReaderTest, TheGuessedEncodingIsInstalledUnlessKept) {
    const std::string sjis = "<?xml version=\"1.0\" encoding=\"sjis\"?>\n<r><a>\x83<</a><a/></r>";
    {
        const Reading r = readAll(sjis, "a");
        EXPECT_EQ(xml_internal::characterEncoding, XMLNode::charEncodingShiftJIS);
        EXPECT_EQ(r.records, expectedRecords(sjis, {{"<a>", "</a>"}, {"<a/>", "<a/>"}}));
    }
    useEncoding(XMLNode::charEncodingLegacy);
    Options keep;
    keep.guessEncoding = false;
    const Reading kept = readAll(sjis, "a", keep);
    EXPECT_EQ(xml_internal::characterEncoding, XMLNode::charEncodingLegacy);
    EXPECT_EQ(kept.records.size(), 2u);
    // A text whose encoding cannot be guessed (too short) leaves it as it was.
    readAll("<a/>", "a");
    EXPECT_EQ(xml_internal::characterEncoding, XMLNode::charEncodingLegacy);
    // Latin-1 bytes without a declaration: legacy.
    readAll("<r><a>caf\xE9 au lait, s'il vous pla\xEEt</a></r>", "a");
    EXPECT_EQ(xml_internal::characterEncoding, XMLNode::charEncodingLegacy);
}

TEST_F(RecordReaderTest, AUtf8MarkIsSkippedAndCountedInOffsets) {
    const std::string body = "<r>\n <a>caf\xC3\xA9</a></r>";
    const Reading plain = readAll(body, "a");
    const Reading marked = readAll("\xEF\xBB\xBF" + body, "a");
    ASSERT_EQ(marked.records.size(), 1u);
    Got g = plain.records[0];
    g.offset += 3;
    EXPECT_EQ(marked.records[0], g);
    EXPECT_EQ(g.line, 2);
    EXPECT_EQ(g.column, 2);
    // With guessWideCharChars clear the mark is text, as parseFile reads it.
    XMLNode::setGlobalOptions(XMLNode::charEncodingUTF8, 0, 1, 1);
    const Reading raw = readAll("\xEF\xBB\xBF" + body, "a");
    ASSERT_EQ(raw.records.size(), 1u);
    EXPECT_EQ(raw.records[0].offset, plain.records[0].offset + 3);
}

TEST_F(RecordReaderTest, WideTextIsConvertedToUtf8AsItIsRead) {
    // Surrogate pairs and characters of every UTF-8 length, cut anywhere.
    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><a t='\xF0\x9F\x98\x80'>caf\xC3\xA9 "
        "\xE2\x82\xAC \xF0\x9D\x84\x9E</a>\n<a>\xE6\x97\xA5</a><b/></r>";
    useEncoding(XMLNode::charEncodingLegacy);
    const Reading reference = readAll(utf8, "a");
    ASSERT_EQ(reference.records.size(), 2u);
    for (TestWideForm form : {TestWideForm::utf16le, TestWideForm::utf16be, TestWideForm::utf32le,
                              TestWideForm::utf32be, TestWideForm::host}) {
        SCOPED_TRACE(static_cast<int>(form));
        const std::string wide =
            (form == TestWideForm::host ? "" : byteOrderMark(form)) + wideForm(utf8, form);
        useEncoding(XMLNode::charEncodingLegacy);
        const Reading r = readAll(wide, "a");
        EXPECT_EQ(r, reference);
        EXPECT_EQ(xml_internal::characterEncoding, XMLNode::charEncodingUTF8);
        // An odd byte at the end is dropped, as the file entry points drop it.
        EXPECT_EQ(readAll(wide + "x", "a").records, reference.records);
        Options small;
        small.bufferSize = 16;
        for (size_t piece = 1; piece <= 5; piece++) {
            small.pieces = {piece};
            EXPECT_EQ(readAll(wide, "a", small), reference) << "pieces of " << piece;
        }
    }
}

TEST_F(RecordReaderTest, WideTextThatIsNoCharacterStopsTheReading) {
    const std::string before = "<r><a>1</a><a>";
    // A high surrogate without its low one, then a lone low one, then one
    // at the very end.
    for (const std::string& bad : {std::string("\x00\xD8x\x00", 4), std::string("\x00\xDC", 2),
                                   std::string("\x00\xD8", 2)}) {
        const std::string wide = byteOrderMark(TestWideForm::utf16le) +
                                 wideForm(before, TestWideForm::utf16le) + bad +
                                 wideForm("</a></r>", TestWideForm::utf16le);
        const std::string cut =
            byteOrderMark(TestWideForm::utf16le) + wideForm(before, TestWideForm::utf16le) + bad;
        for (const std::string& input : {wide, cut}) {
            const Reading r = readAll(input, "a");
            ASSERT_EQ(r.records.size(), 1u);
            EXPECT_EQ(r.records[0].tree, "a(\"1\")");
            EXPECT_EQ(r.status, errorCharConversion);
            EXPECT_EQ(r.line, 1);
            EXPECT_EQ(r.column, static_cast<long long>(before.size()) + 1);
        }
    }
    // UTF-32 past U+10FFFF.
    const std::string big = byteOrderMark(TestWideForm::utf32be) +
                            wideForm("<a>", TestWideForm::utf32be) +
                            std::string("\x00\x11\x00\x00", 4);
    EXPECT_EQ(readAll(big, "a").status, errorCharConversion);
}

// ---------------------------------------------------------------------------
// Malformed records and end tags
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, AMalformedRecordIsHandedOutAndTheReadingGoesOn) {
    const std::string text =
        "<r>\n"
        "  <a>&nbsp;</a>\n"
        "  <a>one</a>\n"
        "  <a x=>two</a>\n"
        "  <a>th\nree</zz></a>\n"
        "  <a>four\n"
        "<b></a>\n"
        "  <a>five</a>\n"
        "</r>\n";
    const Reading r = readAll(text, "a");
    const std::vector<Got> expected = expectedRecords(text, {{"<a>&nbsp;", "</a>"},
                                                             {"<a>one", "</a>"},
                                                             {"<a x=>", "</a>"},
                                                             {"<a>th", "</zz></a>"},
                                                             {"<a>four", "<b></a>"},
                                                             {"<a>five", "</a>"}});
    EXPECT_EQ(r.records, expected);
    ASSERT_EQ(r.records.size(), 6u);
    EXPECT_EQ(r.records[0].error, errorUnknownCharacterEntity);
    EXPECT_EQ(r.records[0].errorLine, 2);
    EXPECT_EQ(r.records[0].errorColumn, 14);  // just after the "</" that ends the text
    EXPECT_EQ(r.records[1].error, errorNone);
    EXPECT_EQ(r.records[2].error, errorUnexpectedToken);
    EXPECT_EQ(r.records[3].error, errorUnmatchedEndTag);
    EXPECT_EQ(r.records[3].errorLine, 6);  // past the record's first line: its own column
    EXPECT_EQ(r.records[3].errorColumn, 9);
    EXPECT_EQ(r.records[4].error, warningUnmatchedEndTag);
    EXPECT_EQ(r.records[4].tree, "a(\"four\",b)");
    EXPECT_EQ(r.records[5].error, errorNone);
    EXPECT_EQ(r.status, errorNone);
}

TEST_F(RecordReaderTest, EndTagsCloseAsTheParserClosesThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> spans;
        XMLError status;
    };
    const Case cases[] = {
        // The record's end tag closes what is still open in it.
        {"closes inner elements",
         "<r><a><b><c></a><a>2</a></r>",
         {{"<a><b>", "</a>"}, {"<a>2", "</a>"}},
         errorNone},
        // An end tag of an ancestor ends the record before it.
        {"ancestor's end tag",
         "<r><s><a>1<b></s><a>2</a></r>",
         {{"<a>1", "<b>"}, {"<a>2", "</a>"}},
         errorNone},
        // Names compare without regard to ASCII case; "</a/x>" closes "a"
        // as myTagCompare reads it.
        {"case", "<r><A>1</a><a>2</A></r>", {{"<A>1", "</a>"}, {"<a>2", "</A>"}}, errorNone},
        // The innermost element is compared byte for byte first; an end tag
        // that differs from it in case, in length or in a byte is looked up
        // down the stack.
        {"innermost in another case", "<r><a><B>1</b>2</a></r>", {{"<a>", "2</a>"}}, errorNone},
        {"prefix of the innermost", "<r><a><ab>1</a>2</a></r>", {{"<a><ab>", "</a>"}}, errorNone},
        {"innermost a prefix of it",
         "<r><a><ab>1</abc></ab></a></r>",
         {{"<a>", "</ab></a>"}},
         errorNone},
        {"innermost differs in a byte",
         "<r><a><b>1</c></b></a></r>",
         {{"<a>", "</b></a>"}},
         errorNone},
        // Elements opened after a lookup are looked up by the next one; one
        // closed since is not.
        {"opened after a lookup",
         "<r></y><s><a>1<b></s><a>2</a></r>",
         {{"<a>1", "<b>"}, {"<a>2", "</a>"}},
         errorNone},
        {"closed after a lookup",
         "<r></y><x></x><a>1</x></a></r>",
         {{"<a>1", "</x></a>"}},
         errorNone},
        {"slash after the name",
         "<r><a>1</a/x></r><a/>",
         {{"<a>1", "</a/x>"}, {"<a/>", "<a/>"}},
         errorNone},
        // End tags that close nothing are passed over, inside and outside.
        {"stray end tags",
         "</x><r></x><a>1</x></a></a></r></r><a/>",
         {{"<a>1", "</x></a>"}, {"<a/>", "<a/>"}},
         errorNone},
        // Malformed end tags close nothing.
        {"malformed end tags",
         "<r><a>1</a b></ a></a ></a></r>",
         {{"<a>1", "</a ></a>"}},
         errorNone},
        {"end tag without name", "<r><a></></a></r>", {{"<a>", "</></a>"}}, errorNone},
        // Elements still open at the end: warned, at the end of the text.
        {"open at the end", "<r><a>1</a><s>", {{"<a>1", "</a>"}}, warningUnmatchedEndTag},
        {"record open at the end", "<r><a>1<b>", {{"<a>1", "<b>"}}, warningUnmatchedEndTag},
        {"root record open at the end", "<a>1<b>", {{"<a>1", "<b>"}}, errorNone},
        // A start tag broken off by "<" leaves its element open.
        {"broken start tag",
         "<r><a x<b></a><a/></r>",
         {{"<a x", "</a>"}, {"<a/>", "<a/>"}},
         errorNone},
        {"nameless tags", "<r><><= x><a/></r>", {{"<a/>", "<a/>"}}, errorNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = readAll(c.text, "a");
        EXPECT_EQ(r.records, expectedRecords(c.text, c.spans));
        EXPECT_EQ(r.status, c.status);
        if (c.status == warningUnmatchedEndTag) {
            const std::pair<long long, long long> end = positionOf(c.text, c.text.size());
            EXPECT_EQ(r.line, end.first);
            EXPECT_EQ(r.column, end.second);
        }
    }
}

TEST_F(RecordReaderTest, DeclarationsStayOpenWhereTheParserKeepsThemOpen) {
    struct Case {
        const char* name;
        const char* selection;
        std::string text;
        std::vector<std::pair<std::string, std::string>> spans;
        XMLError status;
    };
    const Case cases[] = {
        // A nested declaration that its "?>" does not close is open: the end
        // tag that names it closes it, not the record.
        {"left open, closed by its name",
         "a",
         "<r><a>1<?a></a>2</a><a>3</a></r>",
         {{"<a>1", "2</a>"}, {"<a>3", "</a>"}},
         errorNone},
        {"\"?\" ending a value",
         "a",
         "<r><a>1<?a x=1?></a>2</a></r>",
         {{"<a>1", "2</a>"}},
         errorNone},
        // Closed: "?" after the name, after a quoted value, alone; "/>".
        {"closed",
         "a",
         "<r><a><?a?></a><a><?a x='1'?></a><a><? ?></a><a><?a/></a></r>",
         {{"<a><?a?>", "</a>"}, {"<a><?a x", "</a>"}, {"<a><? ?>", "</a>"}, {"<a><?a/>", "</a>"}},
         errorNone},
        // A declaration at the top stays open around the document, and is
        // no step of a path.
        {"at the top",
         "r/a",
         "<?xml version='1.0'?><r><?pi x=1?><a/></r></xml><r><a/></r>",
         {{"<a/>", "<a/>"}, {"<a/>", "<a/>"}},
         errorNone},
        // Open at the end: the parser warns of no declaration.
        {"open at the end", "a", "<r><a/><?pi>", {{"<a/>", "<a/>"}}, errorNone},
        {"element open at the end",
         "a",
         "<?xml?><r><a/>",
         {{"<a/>", "<a/>"}},
         warningUnmatchedEndTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = readAll(c.text, c.selection);
        EXPECT_EQ(r.records, expectedRecords(c.text, c.spans));
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(RecordReaderTest, ARecordWithAZeroByteFailsWhereTheZeroStands) {
    const std::string text = std::string("<r><a>1</a>\n<a>x\0y</a>\0<a>3</a></r>", 34);
    const Reading r = readAll(text, "a");
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[1].error, errorUnexpectedToken);
    EXPECT_EQ(r.records[1].errorLine, 2);
    EXPECT_EQ(r.records[1].errorColumn, 5);
    EXPECT_EQ(r.records[2].tree, "a(\"3\")");
    expectEverySplitReadsTheSame(text, "a");
}

// ---------------------------------------------------------------------------
// The end of the input
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, MarkupCutByTheEndStopsTheReadingWhereItBegan) {
    struct Case {
        const char* tail;
        XMLError code;
    };
    const Case cases[] = {
        {"<!-- never closed -", errorUnmatchedClearTagEnd},
        {"<![CDATA[ <a> ]]", errorUnmatchedClearTagEnd},
        {"<!DOCTYPE r [ <!ELEMENT a ANY> ", errorUnmatchedClearTagEnd},
        {"<!DOCTYPE r", errorUnmatchedClearTagEnd},
        {"<PRE> x </PR", errorUnmatchedClearTagEnd},
        {"<!-", errorUnexpectedToken},
        {"<?pi x='1'?", errorUnexpectedToken},
        {"<b t='x>y", errorUnexpectedToken},
        {"<b t", errorUnexpectedToken},
        {"<", errorUnexpectedToken},
        {"</r", errorMissingEndTagName},
        {"</", errorMissingEndTagName},
    };
    const std::string head = "<r>\n<a>1</a>\n  ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        const std::string text = head + c.tail;
        const Reading r = readAll(text, "a");
        EXPECT_EQ(r.records, expectedRecords(text, {{"<a>1", "</a>"}}));
        EXPECT_EQ(r.status, c.code);
        EXPECT_EQ(r.line, 3);
        EXPECT_EQ(r.column, 3);
        expectEverySplitReadsTheSame(text, "a");
    }
}

TEST_F(RecordReaderTest, ARecordCutByTheEndIsHandedOutBeforeTheStatus) {
    const std::string text = "<r><a>1</a>\n<a>2<!-- x";
    const Reading r = readAll(text, "a");
    const std::vector<Got> expected = expectedRecords(text, {{"<a>1", "</a>"}, {"<a>2", "<!-- x"}});
    EXPECT_EQ(r.records, expected);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1].error, errorUnmatchedClearTagEnd);
    EXPECT_EQ(r.status, errorUnmatchedClearTagEnd);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.column, 5);
    expectEverySplitReadsTheSame(text, "a");
}

TEST_F(RecordReaderTest, ALongCommentIsNotHeldWhileItIsRead) {
    // A comment of a megabyte outside the records, read with a buffer of
    // 64 bytes: the buffer need not hold it (the allocations stay small).
    const std::string text = "<r><a>1</a><!--" + std::string(1 << 20, '-') + " --><a>2</a></r>";
    Options o;
    o.bufferSize = 64;
    o.pieces = {48};
    {
        PieceSource source;
        source.text = text;
        source.pieces = o.pieces;
        alloc_hook::Scope scope;
        XMLRecordReader reader;
        reader.setBufferSize(o.bufferSize);
        ASSERT_EQ(reader.openFunction(&PieceSource::read, &source, "a"), errorNone);
        XMLRecord record;
        int n = 0;
        while (reader.next(&record)) {
            n++;
            EXPECT_LT(scope.liveBytes(), 1 << 16) << "after record " << n;
        }
        EXPECT_EQ(n, 2);
    }
    const Reading r = readAll(text, "a", o);
    EXPECT_EQ(r.records, expectedRecords(text, {{"<a>1", "</a>"}, {"<a>2", "</a>"}}));
    // Cut: the position is where the comment began.
    const Reading cut = readAll(text.substr(0, text.size() - 20), "a", o);
    EXPECT_EQ(cut.status, errorUnmatchedClearTagEnd);
    EXPECT_EQ(cut.line, 1);
    EXPECT_EQ(cut.column, 12);
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, PositionsAreThoseOfTheWholeText) {
    // Lines of every length, multibyte characters, carriage returns and TABs
    // before the records: each record's position is what the library gives
    // its offset in the whole text.
    std::string text = "<?xml version='1.0' encoding='UTF-8'?>\r\n<r>";
    std::vector<size_t> starts;
    for (int i = 0; i < 300; i++) {
        text += std::string(static_cast<size_t>(i % 17), ' ');
        if (i % 3 == 0) text += "\xE2\x82\xAC\t";
        if (i % 5 == 0) text += "\n";
        if (i % 7 == 0) text += "<!-- \xF0\x9F\x98\x80 \n -->";
        starts.push_back(text.size());
        text += "<a n='" + std::to_string(i) + "'>x\xC3\xA9</a>";
    }
    text += "</r>";
    for (size_t bufferSize : {size_t(16), size_t(100), size_t(0)}) {
        Options o;
        o.bufferSize = bufferSize;
        o.pieces = {13, 1, 64};
        const Reading r = readAll(text, "a", o);
        ASSERT_EQ(r.records.size(), starts.size());
        for (size_t i = 0; i < starts.size(); i++) {
            const std::pair<long long, long long> at = positionOf(text, starts[i]);
            ASSERT_EQ(r.records[i].offset, static_cast<long long>(starts[i])) << i;
            ASSERT_EQ(r.records[i].line, at.first) << i;
            ASSERT_EQ(r.records[i].column, at.second) << i;
        }
    }
}

TEST_F(RecordReaderTest, ColumnsCountCharactersOfTheActiveEncoding) {
    // Shift-JIS: a line feed after a lead byte is its trail byte, not a line.
    useEncoding(XMLNode::charEncodingShiftJIS);
    const std::string text = "<r>\x83\n<a/>\x83\x83\n<a/></r>";
    Options keep;
    keep.guessEncoding = false;
    for (size_t piece : {size_t(1), size_t(5), size_t(100)}) {
        keep.pieces = {piece};
        const Reading r = readAll(text, "a", keep);
        ASSERT_EQ(r.records.size(), 2u);
        for (const Got& g : r.records) {
            const std::pair<long long, long long> at =
                positionOf(text, static_cast<size_t>(g.offset));
            EXPECT_EQ(g.line, at.first);
            EXPECT_EQ(g.column, at.second);
        }
        EXPECT_EQ(r.records[0].line, 1);
        EXPECT_EQ(r.records[0].column, 5);
        EXPECT_EQ(r.records[1].line, 2);
        EXPECT_EQ(r.records[1].column, 1);
    }
    // The same trail byte at every place in a run of bytes counted at once.
    keep.pieces = {size_t(1) << 20};
    for (size_t pad = 0; pad <= 40; pad++) {
        SCOPED_TRACE(pad);
        const std::string padded = "<r>" + std::string(pad, ' ') + "\x83\n<a/>\n<a/></r>";
        const Reading r = readAll(padded, "a", keep);
        ASSERT_EQ(r.records.size(), 2u);
        EXPECT_EQ(r.records[0].line, 1);
        EXPECT_EQ(r.records[0].column, 5 + static_cast<long long>(pad));
        EXPECT_EQ(r.records[1].line, 2);
        EXPECT_EQ(r.records[1].column, 1);
    }
}

// ---------------------------------------------------------------------------
// Sources, faults and the reader's life
// ---------------------------------------------------------------------------

TEST_F(RecordReaderTest, ReadsFilesAndStreams) {
    std::FILE* f = std::tmpfile();
    if (!f) GTEST_SKIP() << "no temporary file here";
    std::fwrite(kCatalogue.data(), 1, kCatalogue.size(), f);
    std::rewind(f);
    XMLRecordReader reader;
    ASSERT_EQ(reader.openStream(f, "book"), errorNone);
    XMLRecord record;
    int n = 0;
    while (reader.next(&record)) n++;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(reader.status(), errorNone);
    reader.close();
    // The stream is the caller's: still open, readable again.
    std::rewind(f);
    EXPECT_EQ(std::fgetc(f), '<');
    std::fclose(f);

    EXPECT_EQ(reader.openFile("/nonexistent/catalogue.xml", "book"), errorFileNotFound);
    EXPECT_FALSE(reader.next(&record));
    EXPECT_EQ(reader.status(), errorFileNotFound);
    EXPECT_EQ(reader.openStream(nullptr, "book"), errorFileNotFound);
    EXPECT_EQ(reader.openFunction(nullptr, nullptr, "book"), errorFileNotFound);
}

TEST_F(RecordReaderTest, AnEmptyInputHasNoXmlData) {
    const Reading r = readAll("", "a");
    EXPECT_EQ(r.opened, errorNoXMLData);
    EXPECT_EQ(r.status, errorNoXMLData);
    EXPECT_TRUE(r.records.empty());
    // Text without markup is read to its end.
    const Reading text = readAll("just text", "a");
    EXPECT_EQ(text.opened, errorNone);
    EXPECT_EQ(text.status, errorNone);
}

TEST_F(RecordReaderTest, AFailedReadStopsTheReadingAfterTheRecordsReadWhole) {
    const std::string text = "<r>\n<a>1</a>\n<a>2</a>\n<a>3</a></r>";
    Options o;
    o.pieces = {4};
    o.failAfter = static_cast<long long>(text.find("<a>3")) + 2;
    const Reading r = readAll(text, "a", o);
    EXPECT_EQ(r.records, expectedRecords(text, {{"<a>1", "</a>"}, {"<a>2", "</a>"}}));
    // Where the text read so far ends.
    const std::pair<long long, long long> end = positionOf(text, static_cast<size_t>(o.failAfter));
    EXPECT_EQ(r.status, errorNoXMLData);
    EXPECT_EQ(r.line, end.first);
    EXPECT_EQ(r.column, end.second);
    // A function that fails at once: nothing to read.
    o.failAfter = 0;
    EXPECT_EQ(readAll(text, "a", o).opened, errorNoXMLData);
    // A function that claims more bytes than it was given room for fails.
    struct Liar {
        static long long read(void*, char*, size_t capacity) {
            return static_cast<long long>(capacity) + 1;
        }
    };
    XMLRecordReader reader;
    EXPECT_EQ(reader.openFunction(&Liar::read, nullptr, "a"), errorNoXMLData);
}

TEST_F(RecordReaderTest, TreesOutliveTheReaderAndReadersOpenAgain) {
    XMLNode kept;
    XMLRecordReader reader;
    for (int round = 0; round < 3; round++) {
        PieceSource source;
        source.text = kCatalogue;
        ASSERT_EQ(reader.openFunction(&PieceSource::read, &source, "book"), errorNone);
        XMLRecord record;
        ASSERT_TRUE(reader.next(&record));
        kept = record.node;
        if (round == 1) reader.close();  // closed before the end
    }
    {
        XMLRecordReader gone;
        PieceSource source;
        source.text = kCatalogue;
        ASSERT_EQ(gone.openFunction(&PieceSource::read, &source, "book"), errorNone);
        XMLRecord record;
        ASSERT_TRUE(gone.next(&record));
        kept = record.node;
    }
    EXPECT_STREQ(kept.getChildNode("title").getText(), "One");
    XMLRecordReader never;
    XMLRecord record;
    EXPECT_FALSE(never.next(&record));
    EXPECT_EQ(never.status(), errorNone);
    EXPECT_FALSE(reader.next(nullptr));
}

TEST_F(RecordReaderTest, ARecordLargerThanTheBufferGrowsIt) {
    std::string big = "<r><a>";
    for (int i = 0; i < 20000; i++) big += "<b i='" + std::to_string(i) + "'>text</b>";
    big += "</a><a>small</a></r>";
    Options o;
    o.bufferSize = 16;
    o.pieces = {7, 300, 1};
    const Reading r = readAll(big, "a", o);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records, readAll(big, "a").records);
    EXPECT_EQ(r.records[1].tree, "a(\"small\")");
}

TEST_F(RecordReaderTest, RunningOutOfMemoryIsACode) {
    // Every allocation of a reading fails in turn; nothing leaks.
    const std::string text = "<r><a x='1'>1<b/></a>" + std::string(100, ' ') + "<a>2</a></r>";
    const Reading whole = readAll(text, "a");
    bool completed = false;
    for (long failAt = 0; !completed && failAt < 1000; failAt++) {
        SCOPED_TRACE(failAt);
        Reading r;
        long live = 0;
        {
            alloc_hook::Scope scope(failAt);
            {
                XMLRecordReader reader;
                Options o;
                o.bufferSize = 16;
                o.pieces = {5};
                r = readAll(reader, text, "a", o);
            }
            completed = !scope.failed();
            live = scope.live();
        }
        if (completed) {
            EXPECT_EQ(r, whole);
            EXPECT_EQ(live, 0);
            continue;
        }
        // Either the reading stops with errorNoXMLData, or a record is
        // handed out with it (its tree could not be built) and the rest
        // reads on.
        bool parseFailed = false;
        for (const Got& g : r.records) parseFailed = parseFailed || g.error == errorNoXMLData;
        EXPECT_TRUE(parseFailed || r.opened == errorNoXMLData || r.status == errorNoXMLData) << r;
        EXPECT_EQ(live, 0) << r;
    }
    EXPECT_TRUE(completed);
}

TEST_F(RecordReaderTest, DeepNestingAndStrayEndTagsCostNoMoreThanTheirLength) {
    // 100,000 open elements, then as many end tags that name none of them:
    // each is told to close nothing without a walk down the whole stack.
    std::string text;
    for (int i = 0; i < 100000; i++) text += "<e>";
    text += "<a>1</a>";
    for (int i = 0; i < 100000; i++) text += "</x>";
    text += "<a>2</a>";
    for (int i = 0; i < 100000; i++) text += "</e>";
    const Reading r = readAll(text, "a");
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.status, errorNone);
    const Reading path = readAll(text, "e/e/a");
    EXPECT_TRUE(path.records.empty());
}

}  // namespace
