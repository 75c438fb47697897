// gen_records - writes an export of records of any size to standard output,
// generated as it is written (nothing is stored), for the tests and
// measurements of reading documents record by record.
//
//   gen_records GIB      at least GIB gibibytes (a fraction such as 0.01 is
//                        allowed): the fewest whole records that reach it
//
// The format is that of gen_records.h: N records of exactly 320 bytes and 4
// lines each, record i (from 1) starting at line 3 + 4 (i - 1), column 1,
// its content following from i alone, under <export ... records="N">.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gen_records.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    const double gib = argc == 2 ? std::strtod(argv[1], &end) : 0;
    if (argc != 2 || !end || *end || !(gib > 0)) {
        std::fprintf(stderr,
                     "usage: gen_records GIB\n"
                     "writes an export of at least GIB gibibytes to standard output: records\n"
                     "of 320 bytes and 4 lines, record i starting at line 3 + 4 (i - 1)\n"
                     "(format: tools/gen_records/gen_records.h)\n");
        return 2;
    }
    const uint64_t records = gen_records::recordsFor(gib);
    std::string out = gen_records::header(records);
    // Written in pieces of about a megabyte.
    const size_t kPiece = 1 << 20;
    out.reserve(kPiece + gen_records::kRecordBytes);
    for (uint64_t i = 1; i <= records; i++) {
        if (!gen_records::appendRecord(i, out)) {
            std::fprintf(stderr, "gen_records: record %llu is too long\n",
                         static_cast<unsigned long long>(i));
            return 1;
        }
        if (out.size() >= kPiece || i == records) {
            if (i == records) out += gen_records::trailer();
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
                std::fprintf(stderr, "gen_records: cannot write: %s\n", std::strerror(errno));
                return 1;
            }
            out.clear();
        }
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gen_records: cannot write: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
