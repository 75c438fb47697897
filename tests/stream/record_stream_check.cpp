// record_stream_check - reads the export that gen_records writes from
// standard input with the record reader (openStream(stdin), selection
// "export/record") and checks that every record comes once, in order, with
// its content, line, column and byte offset; that the reading ends cleanly;
// and that the process's peak resident memory stays under a bound, whatever
// the size of the input.
//
//   gen_records GIB | record_stream_check GIB [MAX_RESIDENT_MB]
//
// The bound (64 MB when not given) is not checked under the sanitizers,
// whose own memory it would count.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gen_records.h"
#include "sanitized.h"
#include "xmlParser.h"
#include "xmlRecordReader.h"

namespace {

// The first difference of record `i` from what gen_records wrote, or empty.
std::string differenceOf(const XMLRecord& r, unsigned long long i, unsigned long long firstOffset) {
    const long long n = static_cast<long long>(i);
    if (r.error != errorNone) return std::string("code: ") + XMLNode::getError(r.error);
    if (r.line != 3 + 4 * (n - 1) || r.column != 1)
        return "position " + std::to_string(r.line) + ":" + std::to_string(r.column);
    if (r.offset != static_cast<long long>(firstOffset + gen_records::kRecordBytes * (i - 1)))
        return "offset " + std::to_string(r.offset);
    const XMLNode& record = r.node;
    const char* name = record.getName();
    if (!name || std::strcmp(name, "record") != 0) return "name";
    const char* id = record.getAttribute("id");
    if (!id || std::strtoull(id, nullptr, 10) != i) return std::string("id ") + (id ? id : "none");
    const char* kind = record.getAttribute("kind");
    if (!kind || std::strcmp(kind, gen_records::kKinds[i % 5]) != 0) return "kind";
    const char* note = record.getAttribute("note");
    if (!note || std::strcmp(note, "a > b, \"quoted\"") != 0) return "note";
    std::string words;
    for (unsigned long long j = 0; j < gen_records::wordCount(i); j++) {
        if (j) words += ' ';
        words += gen_records::kReadWords[(i + j) % 8];
    }
    const char* title = record.getChildNode("title").getText();
    if (!title || words != title) return "title";
    const char* value = record.getChildNode("value").getText();
    if (!value || std::strtoull(value, nullptr, 10) != gen_records::valueOf(i)) return "value";
    const XMLClear data = record.getChildNode("data").getClear(0);
    if (!data.value || std::strcmp(data.value, "<record id=\"0\"> & </record>") != 0) return "data";
    if (record.nClear() != 1 || std::strcmp(record.getClear(0).value, " <record> ") != 0)
        return "comment";
    if (record.nChildNode() != 3) return "children";
    return std::string();
}

long long peakResidentKB() {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return usage.ru_maxrss;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    const double gib = argc > 1 ? std::atof(argv[1]) : 0;
    const long long maxResidentMB = argc > 2 ? std::atoll(argv[2]) : 64;
    if (argc < 2 || argc > 3 || !(gib > 0)) {
        std::fprintf(stderr,
                     "usage: gen_records GIB | record_stream_check GIB [MAX_RESIDENT_MB]\n");
        return 2;
    }
    const unsigned long long records = gen_records::recordsFor(gib);
    const unsigned long long firstOffset = gen_records::headerBytes(records);

    XMLRecordReader reader;
    const XMLError opened = reader.openStream(stdin, "export/record");
    if (opened != errorNone) {
        std::printf("FAIL: opening standard input: %s\n", XMLNode::getError(opened));
        return 1;
    }
    XMLRecord record;
    unsigned long long read = 0;
    while (reader.next(&record)) {
        read++;
        if (read > records) {
            std::printf("FAIL: more than %llu records\n", records);
            return 1;
        }
        const std::string difference = differenceOf(record, read, firstOffset);
        if (!difference.empty()) {
            std::printf("FAIL: record %llu (line %lld): %s\n", read, record.line,
                        difference.c_str());
            return 1;
        }
    }
    if (reader.status() != errorNone) {
        std::printf("FAIL: the reading stopped after %llu records: %s at line %lld, column %lld\n",
                    read, XMLNode::getError(reader.status()), reader.statusLine(),
                    reader.statusColumn());
        return 1;
    }
    if (read != records) {
        std::printf("FAIL: %llu records read, %llu written\n", read, records);
        return 1;
    }
    const long long peakMB = peakResidentKB() / 1024;
    std::printf("%llu records (%.2f GiB) read in order; peak resident memory %lld MB\n", records,
                static_cast<double>(records * gen_records::kRecordBytes) / 1073741824.0, peakMB);
#ifndef XMLPARSER_SANITIZED
    if (peakMB >= maxResidentMB) {
        std::printf("FAIL: peak resident memory %lld MB, the bound is %lld MB\n", peakMB,
                    maxResidentMB);
        return 1;
    }
#endif
    return 0;
}
