// fuzz_reader.cpp - the record reader on arbitrary bytes, any selection of a
// few, in every encoding mode and flag setting, with or without a UTF-16 mark
// before the bytes: the input read in pieces of the sizes the input chooses,
// through a buffer of the size it chooses, gives the very records, codes and
// positions of the input read in one piece.  When no byte-order mark is
// looked for, each record's start is a "<" at its offset and its line and
// column are those the library gives that offset; and when the whole text
// parses without a fault, the records are the subtrees of the whole
// document's tree that the selection names, in document order.
//
// The input: a mode byte (encoding, the three flags, whether the encoding is
// guessed, whether a UTF-16 mark comes first), a selection byte, four piece
// sizes, a buffer size byte, then the text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "base/characters.h"
#include "model/node_data.h"
#include "parser/parse_buffer.h"
#include "parser/parser.h"
#include "tree_compare.h"
#include "xmlRecordReader.h"

using namespace xml_internal;

namespace {

const XMLNode::XMLCharEncoding kEncodings[6] = {
    XMLNode::charEncodingUTF8,   XMLNode::charEncodingLegacy, XMLNode::charEncodingShiftJIS,
    XMLNode::charEncodingGB2312, XMLNode::charEncodingBig5,   XMLNode::charEncodingGBK};

const char* const kSelections[8] = {"a", "b", "r/a", "/a", "a/b", "r", "A/a/a", "/r/b"};

struct Pieces {
    const std::string* text;
    size_t sizes[4];
    size_t at = 0;
    size_t turn = 0;
    static long long read(void* context, char* buffer, size_t capacity) {
        Pieces* p = static_cast<Pieces*>(context);
        size_t n = p->sizes[p->turn++ % 4];
        if (n > capacity) n = capacity;
        if (n > p->text->size() - p->at) n = p->text->size() - p->at;
        std::memcpy(buffer, p->text->data() + p->at, n);
        p->at += n;
        return static_cast<long long>(n);
    }
};

struct Record {
    XMLNode node;
    std::string written;
    XMLError error;
    long long line, column, offset, errorLine, errorColumn;
};

struct Reading {
    XMLError opened;
    std::vector<Record> records;
    XMLError status;
    long long line, column;
};

Reading readAll(const std::string& text, const char* selection, const size_t sizes[4],
                size_t bufferSize, bool guess, const XMLNode::XMLCharEncoding encoding) {
    // Each reading starts from the same settings (a guess installs its
    // encoding).
    XMLNode::setGlobalOptions(encoding, guessWideCharChars, dropWhiteSpace,
                              removeCommentsInMiddleOfText);
    Pieces source;
    source.text = &text;
    for (int i = 0; i < 4; i++) source.sizes[i] = sizes[i];
    XMLRecordReader reader;
    reader.setBufferSize(bufferSize);
    reader.setGuessEncoding(guess);
    Reading r;
    r.opened = reader.openFunction(&Pieces::read, &source, selection);
    XMLRecord record;
    while (reader.next(&record)) {
        FUZZ_CHECK(record.line >= 1 && record.column >= 1 && record.offset >= 0);
        FUZZ_CHECK((record.error >= errorNoXMLData) == (record.node.isEmpty() != 0));
        FUZZ_CHECK_MSG(TreeInvariantsHold(record.node), "%s",
                       TreeInvariantsHold(record.node).message());
        char* written = record.node.createXMLString(0);
        r.records.push_back(Record{record.node, written ? written : "", record.error, record.line,
                                   record.column, record.offset, record.errorLine,
                                   record.errorColumn});
        freeXMLString(written);
    }
    r.status = reader.status();
    r.line = reader.statusLine();
    r.column = reader.statusColumn();
    FUZZ_CHECK(!reader.next(&record) && reader.status() == r.status);
    return r;
}

void checkSame(const Reading& a, const Reading& b) {
    FUZZ_CHECK_MSG(a.opened == b.opened && a.status == b.status && a.line == b.line &&
                       a.column == b.column && a.records.size() == b.records.size(),
                   "opened %d/%d, status %d at %lld:%lld / %d at %lld:%lld, %zu/%zu records",
                   a.opened, b.opened, a.status, a.line, a.column, b.status, b.line, b.column,
                   a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); i++) {
        const Record& x = a.records[i];
        const Record& y = b.records[i];
        FUZZ_CHECK_MSG(x.error == y.error && x.line == y.line && x.column == y.column &&
                           x.offset == y.offset && x.errorLine == y.errorLine &&
                           x.errorColumn == y.errorColumn && x.written == y.written,
                       "record %zu: code %d/%d at %lld:%lld/%lld:%lld @%lld/%lld\n[%s]\n[%s]", i,
                       x.error, y.error, x.line, x.column, y.line, y.column, x.offset, y.offset,
                       x.written.c_str(), y.written.c_str());
        FUZZ_CHECK_MSG(TreesEqual(x.node, y.node), "record %zu: %s", i,
                       TreesEqual(x.node, y.node).message());
    }
}

// The path of the names of a node's element ancestors and its own, the
// declarations left out (the reader never counts them).
bool pathMatches(const NodeData* d, const char* selection) {
    std::vector<const char*> names;
    for (; d && d->name; d = d->parent)
        if (!d->declarationFlag) names.insert(names.begin(), d->name);
    std::string path;
    for (const char* n : names) path += std::string(path.empty() ? "" : "/") + n;
    const char* s = selection[0] == '/' ? selection + 1 : selection;
    return sameIgnoringAsciiCase(path.c_str(), s);
}

// The elements of the tree that the selection names, in document order, not
// those inside one of them.
void selected(const XMLNode& root, const char* selection, std::vector<const NodeData*>* out) {
    const bool anywhere = std::strchr(selection, '/') == nullptr;
    std::vector<const NodeData*> stack;
    if (NodeAccess::data(root)) stack.push_back(NodeAccess::data(root));
    while (!stack.empty()) {
        const NodeData* d = stack.back();
        stack.pop_back();
        if (d->name && !d->declarationFlag &&
            (anywhere ? sameIgnoringAsciiCase(d->name, selection) : pathMatches(d, selection))) {
            out->push_back(d);
            continue;
        }
        for (int i = d->childCount; i-- > 0;) stack.push_back(xml_internal::childArray(d)[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const unsigned mode = data[0];
    const XMLNode::XMLCharEncoding encoding = kEncodings[mode % 6];
    const char guessWide = (mode / 6) & 1;
    XMLNode::setGlobalOptions(encoding, guessWide, (mode / 12) & 1, (mode / 24) & 1);
    const bool guess = (mode / 48) & 1;
    const bool utf16 = guessWide && (mode / 96) & 1;
    const char* const selection = kSelections[data[1] % 8];
    size_t sizes[4];
    for (int i = 0; i < 4; i++) sizes[i] = data[2 + i] % 17 ? data[2 + i] % 17 : 1 << 20;
    const size_t bufferSizes[4] = {16, 64, 4096, 0};
    const size_t bufferSize = bufferSizes[data[6] % 4];
    std::string text(reinterpret_cast<const char*>(data + 7), size - 7);
    if (utf16) text = std::string("\xFF\xFE", 2) + text;

    const size_t whole[4] = {1 << 20, 1 << 20, 1 << 20, 1 << 20};
    const Reading once = readAll(text, selection, whole, 0, guess, encoding);
    const Reading pieces = readAll(text, selection, sizes, bufferSize, guess, encoding);
    checkSame(once, pieces);

    // Without marks looked for, the text is read as the bytes it is.
    if (guessWide || once.opened != errorNone) return 0;
    for (const Record& r : once.records) {
        FUZZ_CHECK(static_cast<size_t>(r.offset) < text.size() && text[r.offset] == '<');
        int line = 0, column = 0;
        lineAndColumn(text.c_str(), static_cast<int>(r.offset), &line, &column);
        FUZZ_CHECK_MSG(r.line == line && r.column == column, "record at %lld:%lld, text %d:%d",
                       r.line, r.column, line, column);
    }
    // A document that parses without a fault: its subtrees.
    if (text.find('\0') != std::string::npos) return 0;
    XMLResults results;
    const XMLNode tree = parseText(text.data(), text.size(), nullptr, &results);
    if (results.errorCode != errorNone) return 0;
    std::vector<const NodeData*> expected;
    selected(tree, selection, &expected);
    // Markup cut by the end of the input stops the reading where it began,
    // also where the parser lets it pass (a processing instruction, a quoted
    // value that the end abandons): the records before it are the first
    // elements.
    const bool cut = once.status == errorUnexpectedToken || once.status == errorMissingEndTagName ||
                     once.status == errorUnmatchedClearTagEnd;
    FUZZ_CHECK_MSG(
        cut ? once.records.size() <= expected.size() : once.records.size() == expected.size(),
        "%zu elements selected in the tree, %zu records, status %d", expected.size(),
        once.records.size(), once.status);
    for (size_t i = 0; i < once.records.size(); i++) {
        const XMLNode& got = once.records[i].node;
        // The element as a tree of its own, compared with the record.
        FUZZ_CHECK_MSG(once.records[i].error == errorNone, "record %zu: code %d", i,
                       once.records[i].error);
        XMLNode element = tree;
        std::vector<int> indexes;
        for (const NodeData* d = expected[i]; d->parent; d = d->parent) {
            const NodeData* p = d->parent;
            for (int k = 0; k < p->childCount; k++)
                if (xml_internal::childArray(p)[k] == d) indexes.insert(indexes.begin(), k);
        }
        for (int k : indexes) element = element.getChildNode(k);
        FUZZ_CHECK_MSG(TreesEqual(element, got), "record %zu: %s", i,
                       TreesEqual(element, got).message());
    }
    return 0;
}
