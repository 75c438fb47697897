// Sizes past the 32-bit offsets: a text of 2 GiB or more given to the parser
// is refused with errorNoXMLData at line 0, column 0, while one just below
// the limit parses; a tree whose text would exceed INT_MAX bytes gives no
// string (null, size 0) and a write error for files; Base64 sizes that would
// overflow are refused; a record of INT_MAX bytes is handed out by the record
// reader with errorNoXMLData, and the reading goes on after it.  A gigabyte of text streamed out holds no more than
// the writer's buffer beside the tree.  These probes need gigabytes: each one is skipped
// with a message when the machine has too little memory available, and the
// sanitizer build skips them all (they would take minutes there).  They
// need a 64-bit address space: a 32-bit build has none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "sanitized.h"
#include "xmlParser.h"
#include "xmlParser.hpp"
#include "xmlRecordReader.h"

#if SIZE_MAX > UINT32_MAX

namespace {

// Memory available to this process now, in bytes (0 when unknown).
unsigned long long availableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long kb = 0;
    while (in >> key >> kb) {
        if (key == "MemAvailable:") return kb * 1024;
        in.ignore(1 << 10, '\n');
    }
    return 0;
}

const unsigned long long GiB = 1ull << 30;

#define SKIP_UNLESS_GIANT_OK(gib)                                                             \
    do {                                                                                      \
        if (XMLPARSER_SANITIZED_FLAG) GTEST_SKIP() << "giant probe skipped under sanitizers"; \
        if (availableMemory() < (gib)*GiB)                                                    \
            GTEST_SKIP() << "giant probe needs " << (gib) << " GiB of available memory";      \
    } while (0)

#ifdef XMLPARSER_SANITIZED
const bool XMLPARSER_SANITIZED_FLAG = true;
#else
const bool XMLPARSER_SANITIZED_FLAG = false;
#endif

struct Block {
    char* p;
    explicit Block(size_t n) : p(static_cast<char*>(std::malloc(n))) {}
    ~Block() { std::free(p); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

TEST(Giant, ParseStringAtAndAroundTheOffsetLimit) {
    SKIP_UNLESS_GIANT_OK(8);
    const size_t size = (size_t(1) << 31) + 1;  // 2 GiB of text and its zero
    Block text(size);
    ASSERT_NE(text.p, nullptr);
    std::memset(text.p, 'x', size);

    // 2 GiB, then exactly INT_MAX bytes: refused before anything is read.
    for (size_t length : {size_t(1) << 31, size_t(INT_MAX)}) {
        SCOPED_TRACE(length);
        text.p[length] = 0;
        XMLResults r = {errorNone, -7, -7};
        XMLNode n = XMLNode::parseString(text.p, nullptr, &r);
        EXPECT_TRUE(n.isEmpty());
        EXPECT_EQ(r.errorCode, errorNoXMLData);
        EXPECT_EQ(r.line, 0);
        EXPECT_EQ(r.column, 0);
    }

    // INT_MAX - 1 bytes: parsed, with markup up to the very last byte.
    const size_t length = size_t(INT_MAX) - 1;
    const char tail[] = "<!--c--></r>";
    std::memcpy(text.p, "<r>", 3);
    std::memcpy(text.p + length - (sizeof tail - 1), tail, sizeof tail);
    ASSERT_EQ(std::strlen(text.p), length);
    {
        XMLResults r;
        XMLNode n = XMLNode::parseString(text.p, nullptr, &r);
        ASSERT_EQ(r.errorCode, errorNone);
        ASSERT_EQ(n.nText(), 1);
        ASSERT_EQ(n.nClear(), 1);
        EXPECT_EQ(std::strlen(n.getText(0)), length - 3 - (sizeof tail - 1));
        std::free(text.p);
        text.p = nullptr;

        // Written compact it is as long as the text it came from, which
        // still fits; formatted it gains line feeds and TABs, which do not.
        int written = -1;
        char* compact = n.createXMLString(0, &written);
        ASSERT_NE(compact, nullptr);
        EXPECT_EQ(written, static_cast<int>(length));
        EXPECT_EQ(std::memcmp(compact + written - (sizeof tail - 1), tail, sizeof tail - 1), 0);
        freeXMLString(compact);
        char* formatted = n.createXMLString(1, &written);
        EXPECT_EQ(formatted, nullptr);
        EXPECT_EQ(written, 0);
    }
}

TEST(Giant, WriterRefusesTextsPastIntMax) {
    SKIP_UNLESS_GIANT_OK(4);
    // 430 million "&" escape to 2,150 million bytes: past INT_MAX.
    const size_t count = 430000000;
    Block text(count + 1);
    ASSERT_NE(text.p, nullptr);
    std::memset(text.p, '&', count);
    text.p[count] = 0;
    XMLNode root = XMLNode::createXMLTopNode("r");
    ASSERT_NE(root.addText_WOSD(text.p), nullptr);
    text.p = nullptr;  // the tree owns it now

    int size = -1;
    EXPECT_EQ(root.createXMLString(0, &size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(root.createXMLString(1, &size), nullptr);
    EXPECT_EQ(size, 0);
    const std::string path =
        ::testing::TempDir() + "xmlparser_giant_" + std::to_string(::getpid()) + ".xml";
    EXPECT_EQ(root.writeToFile(path.c_str()), errorCannotWriteFile);
    std::remove(path.c_str());

    EXPECT_EQ(ToXMLStringTool::lengthXMLString(root.getText(0)), -1);
    ToXMLStringTool tool;
    EXPECT_EQ(tool.toXML(root.getText(0)), nullptr);

    // The sum over several nodes, each of which fits on its own.
    XMLNode wide = XMLNode::createXMLTopNode("w");
    for (int i = 0; i < 3; i++) {
        char* part = static_cast<char*>(std::malloc(800000001));
        ASSERT_NE(part, nullptr);
        std::memset(part, 'x', 800000000);
        part[800000000] = 0;
        ASSERT_NE(wide.addChild("c").addText_WOSD(part), nullptr);
    }
    EXPECT_EQ(wide.createXMLString(0, &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(Giant, Base64SizesThatWouldOverflow) {
    SKIP_UNLESS_GIANT_OK(4);
    // The largest input whose encoded size fits, and the first that does not.
    EXPECT_EQ(XMLParserBase64Tool::encodeLength(1610612733, 0), INT_MAX - 2);
    EXPECT_EQ(XMLParserBase64Tool::encodeLength(1610612736, 0), 0);
    EXPECT_EQ(XMLParserBase64Tool::encodeLength(INT_MAX, 1), 0);

    // Refused before the input is read (the block is never touched, so the
    // system does not even back it with memory).
    const unsigned int length = 1610612736u;
    Block input(length);
    ASSERT_NE(input.p, nullptr);
    XMLParserBase64Tool tool;
    EXPECT_EQ(tool.encode(reinterpret_cast<unsigned char*>(input.p), length, 0), nullptr);
    EXPECT_EQ(tool.encode(reinterpret_cast<unsigned char*>(input.p), 0xFFFFFFFFu, 1), nullptr);

    // A text whose decoded size would pass INT_MAX: size 0, nothing decoded.
    const size_t digits = 2900000000u;
    Block text(digits + 1);
    ASSERT_NE(text.p, nullptr);
    std::memset(text.p, 'A', digits);
    text.p[digits] = 0;
    XMLError error = errorNone;
    EXPECT_EQ(XMLParserBase64Tool::decodeSize(text.p, &error), 0);
    int size = -1;
    EXPECT_EQ(tool.decode(text.p, &size, &error), nullptr);
    EXPECT_EQ(size, 0);
}

// A field of /proc/self/status, in bytes (0 when missing).
unsigned long long statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    unsigned long long kb = 0;
    while (in >> key) {
        if (key == field) {
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 10, '\n');
    }
    return 0;
}

// Resets the peak resident size (VmHWM) to the current one.
bool resetPeakResidentSize() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

TEST(Giant, StreamedWriteOfAGigabyteHoldsOnlyItsBuffer) {
    SKIP_UNLESS_GIANT_OK(3);
    // A million elements of a kilobyte of text each, one escape in each.
    const size_t elements = size_t(1) << 20;
    std::string text(1024, 'x');
    text[512] = '&';
    XMLNode root = XMLNode::createXMLTopNode("r");
    for (size_t i = 0; i < elements; i++)
        ASSERT_NE(root.addChild("e").addText(text.c_str()), nullptr);
    const unsigned long long expected = 7 + elements * (7 + text.size() + 4);  // "&" is "&amp;"

    std::FILE* null = std::fopen("/dev/null", "wb");
    ASSERT_NE(null, nullptr);
    if (!resetPeakResidentSize()) GTEST_SKIP() << "cannot reset the peak resident size";
    const unsigned long long before = statusBytes("VmRSS:");
    unsigned long long written = 0;
    const XMLError e = xmlparser::write(
        root,
        [&](std::string_view piece) {
            written += piece.size();
            return std::fwrite(piece.data(), 1, piece.size(), null) == piece.size();
        },
        false);
    const unsigned long long peak = statusBytes("VmHWM:");
    std::fclose(null);
    EXPECT_EQ(e, errorNone);
    EXPECT_EQ(written, expected);
    EXPECT_GE(written, 1ull << 30);
    // The writer's buffer and stack and the C library's: a few megabytes.
    EXPECT_LE(peak, before + (8ull << 20)) << "resident before " << before << ", peak " << peak;
    RecordProperty("residentBeforeBytes", std::to_string(before));
    RecordProperty("peakDuringWriteBytes", std::to_string(peak));
}

// The input of a record reader: a record whose text runs `fill` bytes, then
// a small record, produced as they are read.
struct GiantRecords {
    std::string head = "<r>\n <a>";
    unsigned long long fill;
    std::string tail = "</a><a>small</a></r>";
    unsigned long long at = 0;
    static long long read(void* context, char* buffer, size_t capacity) {
        GiantRecords* g = static_cast<GiantRecords*>(context);
        const unsigned long long total = g->head.size() + g->fill + g->tail.size();
        size_t n = 0;
        while (n < capacity && g->at < total) {
            const unsigned long long at = g->at;
            size_t piece;
            if (at < g->head.size()) {
                piece = std::min<size_t>(capacity - n, g->head.size() - at);
                std::memcpy(buffer + n, g->head.data() + at, piece);
            } else if (at < g->head.size() + g->fill) {
                piece = static_cast<size_t>(
                    std::min<unsigned long long>(capacity - n, g->head.size() + g->fill - at));
                std::memset(buffer + n, 'x', piece);
            } else {
                const size_t t = static_cast<size_t>(at - g->head.size() - g->fill);
                piece = std::min<size_t>(capacity - n, g->tail.size() - t);
                std::memcpy(buffer + n, g->tail.data() + t, piece);
            }
            n += piece;
            g->at += piece;
        }
        return static_cast<long long>(n);
    }
};

TEST(Giant, RecordReaderHandsOutARecordOfIntMaxBytesWithErrorNoXMLData) {
    SKIP_UNLESS_GIANT_OK(4);
    // "<a>", the text, "</a>": exactly INT_MAX bytes, which the parser
    // refuses; the reader stops keeping it there and reads on.
    GiantRecords input;
    input.fill = static_cast<unsigned long long>(INT_MAX) - 7;
    XMLRecordReader reader;
    reader.setBufferSize(1 << 20);
    ASSERT_EQ(reader.openFunction(&GiantRecords::read, &input, "a"), errorNone);
    XMLRecord record;
    ASSERT_TRUE(reader.next(&record));
    EXPECT_EQ(record.error, errorNoXMLData);
    EXPECT_TRUE(record.node.isEmpty());
    EXPECT_EQ(record.line, 2);
    EXPECT_EQ(record.column, 2);
    EXPECT_EQ(record.offset, 5);
    EXPECT_EQ(record.errorLine, 0);
    EXPECT_EQ(record.errorColumn, 0);
    ASSERT_TRUE(reader.next(&record));
    EXPECT_EQ(record.error, errorNone);
    EXPECT_STREQ(record.node.getText(), "small");
    EXPECT_EQ(record.line, 2);
    EXPECT_EQ(record.column, 2 + static_cast<long long>(INT_MAX));
    EXPECT_EQ(record.offset, 5 + static_cast<long long>(INT_MAX));
    EXPECT_FALSE(reader.next(&record));
    EXPECT_EQ(reader.status(), errorNone);
}

}  // namespace

#endif  // SIZE_MAX > UINT32_MAX
