// gen_records.h - the format of the export that gen_records writes, shared by
// the generator and the programs that check what was read of it.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <export generator="gen_records" records="N">
//   <record id="1" ...> ... </record>          (record 1: lines 3 to 6)
//   <record id="2" ...> ... </record>          (record 2: lines 7 to 10)
//   ...
//   </export>
//
// Every record is exactly kRecordBytes bytes and four lines long, so record
// i (from 1) starts at line 3 + 4 (i - 1), column 1, and at byte offset
// headerBytes(N) + kRecordBytes (i - 1).  Its content follows from i alone:
//
//   <record id="I" kind="KIND" note='a > b, "quoted"'>
//     <title lang="en">WORDS</title><value>VALUE</value>
//     <data><![CDATA[<record id="0"> & </record>]]></data><!-- <record> -->PAD
//   </record>
//
// KIND is kKinds[i % 5], WORDS is wordCount(i) words separated by single
// spaces, the j-th (from 0) being kWords[(i + j) % 8] (some of them
// multibyte UTF-8 or "&amp;" in the text, which reads "&"), VALUE is
// valueOf(i) in decimal, and PAD is the spaces that make the record
// kRecordBytes long.  The CDATA section and the comment hold markup that is
// no record.
#ifndef XMLPARSER_TOOLS_GEN_RECORDS_H
#define XMLPARSER_TOOLS_GEN_RECORDS_H

#include <cstdint>
#include <string>

namespace gen_records {

constexpr uint64_t kRecordBytes = 320;
constexpr uint64_t kRecordLines = 4;

const char* const kKinds[5] = {"book", "film", "song", "game", "map"};
// The words as the text holds them, and as a parse reads them.
const char* const kWords[8] = {"caf\xC3\xA9",
                               "river",
                               "\xE6\x97\xA5\xE6\x9C\xAC",
                               "stone",
                               "&amp;",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e",
                               "light",
                               "\xE2\x82\xAC"};
const char* const kReadWords[8] = {"caf\xC3\xA9",
                                   "river",
                                   "\xE6\x97\xA5\xE6\x9C\xAC",
                                   "stone",
                                   "&",
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "e",
                                   "light",
                                   "\xE2\x82\xAC"};

inline uint64_t wordCount(uint64_t i) { return 1 + i % 9; }
inline uint64_t valueOf(uint64_t i) { return (i * 2654435761u) % 1000003u; }

// The number of records in an export of at least `gib` gibibytes.
inline uint64_t recordsFor(double gib) {
    const double bytes = gib * 1073741824.0;
    const uint64_t n = static_cast<uint64_t>(bytes / kRecordBytes);
    return n * kRecordBytes < bytes ? n + 1 : (n ? n : 1);
}

inline std::string header(uint64_t records) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export generator=\"gen_records\" records=\"" +
           std::to_string(records) + "\">\n";
}
inline uint64_t headerBytes(uint64_t records) { return header(records).size(); }
inline const char* trailer() { return "</export>\n"; }

// Appends record i (from 1), kRecordBytes long, to `out`; false when it
// would be longer (an id of more than 40 digits).
inline bool appendRecord(uint64_t i, std::string& out) {
    const size_t start = out.size();
    out += "<record id=\"";
    out += std::to_string(i);
    out += "\" kind=\"";
    out += kKinds[i % 5];
    out += "\" note='a > b, \"quoted\"'>\n  <title lang=\"en\">";
    for (uint64_t j = 0; j < wordCount(i); j++) {
        if (j) out += ' ';
        out += kWords[(i + j) % 8];
    }
    out += "</title><value>";
    out += std::to_string(valueOf(i));
    out += "</value>\n  <data><![CDATA[<record id=\"0\"> & </record>]]></data><!-- <record> -->";
    const char* const last = "\n</record>\n";
    const size_t used = out.size() - start + 11;  // with the last line
    out.append(used < kRecordBytes ? kRecordBytes - used : 0, ' ');
    out += last;
    return used <= kRecordBytes;
}

}  // namespace gen_records

#endif  // XMLPARSER_TOOLS_GEN_RECORDS_H
