// record_file.cpp - writes a large document of records for xml_reader_bench
// by replicating the records of a smaller one: the source's text up to the
// end of its root's start tag, then copies of everything between the root's
// start and end tags, then the root's end tag.  Every copy holds whole
// records, so the result is as well-formed as the source, with the same
// shape of record, of about the size asked (a whole number of copies).
//
// Usage: xml_record_file <source document> <output file> <mebibytes>
#include "read_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const double kBytesPerMebibyte = 1024.0 * 1024.0;

// The offset just past the root's start tag: the first tag that is neither
// a processing instruction, a declaration nor a comment; std::string::npos
// when there is none.  A quoted attribute value may hold a '>'.
size_t rootContentStart(const std::string& text) {
    size_t at = text.find('<');
    while (at != std::string::npos && at + 1 < text.size() &&
           (text[at + 1] == '?' || text[at + 1] == '!'))
        at = text.find('<', at + 1);
    if (at == std::string::npos) return at;
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); i++) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return text[i - 1] == '/' ? std::string::npos : i + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source document> <output file> <mebibytes>\n", argv[0]);
        return 2;
    }
    std::string text;
    if (!bench::readFile(argv[1], text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const double mebibytes = std::atof(argv[3]);
    const size_t start = rootContentStart(text);
    const size_t end = text.rfind("</");
    if (!(mebibytes > 0) || start == std::string::npos || end == std::string::npos ||
        end <= start) {
        std::fprintf(stderr, "%s: no root content to replicate, or no size\n", argv[1]);
        return 2;
    }
    const std::string head = text.substr(0, start);
    const std::string content = text.substr(start, end - start);
    const std::string tail = text.substr(end);
    const double wanted =
        mebibytes * kBytesPerMebibyte - static_cast<double>(head.size() + tail.size());
    const long copies = std::max(1L, std::lround(wanted / static_cast<double>(content.size())));

    std::FILE* out = std::fopen(argv[2], "wb");
    bool ok = out && std::fwrite(head.data(), 1, head.size(), out) == head.size();
    for (long i = 0; ok && i < copies; i++)
        ok = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    ok = ok && std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    const double bytes = static_cast<double>(head.size() + tail.size()) +
                         static_cast<double>(copies) * static_cast<double>(content.size());
    std::printf("wrote %s (%.1f MiB, %ld copies of the records of %s)\n", argv[2],
                bytes / kBytesPerMebibyte, copies, argv[1]);
    return 0;
}
