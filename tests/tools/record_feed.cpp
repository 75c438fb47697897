// record_feed.cpp - the records of the streaming test of `xmltool each`,
// made on the fly so that inputs of gigabytes are never stored.
//   record_feed generate MEGABYTES   writes a document of at least that size
//   record_feed verify MEGABYTES     reads the compact records, one a line,
//                                    and checks them against that document's
// The records differ from one another (their number, and a body cut from a
// different place of a pattern), so a record lost, repeated, reordered or
// cut shows in the comparison.  verify prints the number of records and
// exits 1 at the first difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const long long kBytesPerMegabyte = 1024 * 1024;
// The body is this many bytes of the pattern, from an offset that changes
// with the record's number; the pattern is long enough for every offset.
const size_t kBodyBytes = 900;
const size_t kOffsets = 61;
const size_t kOutputBuffer = 1 << 20;
const size_t kLinePiece = 4096;

const char* const kHead = "<?xml version=\"1.0\"?>\n<feed>\n";
const char* const kTail = "</feed>\n";

std::string makePattern() {
    std::string pattern;
    while (pattern.size() < kBodyBytes + kOffsets)
        pattern += "lorem-ipsum-dolor-sit-amet-consectetur-adipiscing-elit-";
    return pattern;
}

// Record n as `each` prints it (the library's compact text).
void record(long long n, const std::string& pattern, std::string& out) {
    const std::string number = std::to_string(n);
    out = "<rec n=\"" + number + "\"><id>" + number + "</id><body>";
    out.append(pattern, static_cast<size_t>(n) % kOffsets, kBodyBytes);
    out += "</body></rec>";
}

// Calls `each` with every record of a document of at least `bytes` bytes.
template <typename Each>
void forEachRecord(long long bytes, Each each) {
    const std::string pattern = makePattern();
    std::string text;
    long long total = static_cast<long long>(std::strlen(kHead) + std::strlen(kTail));
    for (long long n = 1; total < bytes; n++) {
        record(n, pattern, text);
        total += static_cast<long long>(text.size()) + 1;
        if (!each(text)) return;
    }
}

int generate(long long bytes) {
    static char buffer[kOutputBuffer];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::fputs(kHead, stdout);
    forEachRecord(bytes, [](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return !std::ferror(stdout);
    });
    std::fputs(kTail, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The next line of standard input without its line end (empty at the end).
void readLine(std::string& line) {
    line.clear();
    char piece[kLinePiece];
    while (std::fgets(piece, sizeof piece, stdin)) {
        const size_t n = std::strlen(piece);
        if (n > 0 && piece[n - 1] == '\n') {
            line.append(piece, n - 1);
            return;
        }
        line.append(piece, n);
    }
}

int verify(long long bytes) {
    long long count = 0;
    bool same = true;
    std::string line;
    forEachRecord(bytes, [&](const std::string& text) {
        readLine(line);
        count++;
        if (line != text) {
            std::fprintf(stderr, "record %lld differs:\n%s\nexpected\n%s\n", count, line.c_str(),
                         text.c_str());
            same = false;
        }
        return same;
    });
    if (same && std::getchar() != EOF) {
        std::fprintf(stderr, "more lines than the %lld records\n", count);
        same = false;
    }
    std::printf("%lld\n", count);
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const long long megabytes = argc == 3 ? std::atoll(argv[2]) : 0;
    if (megabytes > 0 && std::strcmp(argv[1], "generate") == 0)
        return generate(megabytes * kBytesPerMegabyte);
    if (megabytes > 0 && std::strcmp(argv[1], "verify") == 0)
        return verify(megabytes * kBytesPerMegabyte);
    std::fprintf(stderr, "usage: record_feed generate|verify MEGABYTES\n");
    return 2;
}
