// input.cpp - reading documents from files or standard input, choosing the
// encoding and parsing them.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>

#include "xmltool.h"

namespace xmltool {

std::string fileProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::strerror(errno);
    std::fclose(f);
    return std::string();
}

std::string displayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

bool readInput(const std::string& path, std::vector<char>& bytes, std::string& problem) {
    bytes.clear();
    FILE* f = stdin;
    if (path != "-") {
        problem = fileProblem(path);
        if (!problem.empty()) return false;
        f = std::fopen(path.c_str(), "rb");
        if (!f) {
            problem = std::strerror(errno);
            return false;
        }
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    if (!ok) problem = std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return ok;
}

Parsed openInput(const std::string& path) {
    Parsed parsed;
    parsed.path = path;
    // Pipes and devices (say /dev/stdin, or a shell's <(...)) have no size
    // for the library's file reader; the tool reads them as it reads
    // standard input.
    struct stat st;
    parsed.regular = path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (path != "-" && !parsed.regular) {
        parsed.problem = fileProblem(path);
        if (!parsed.problem.empty()) {
            parsed.unreadable = true;
            parsed.results.errorCode = errorFileNotFound;
            return parsed;
        }
    }
    if (parsed.regular) {
        // The library reads the whole file itself (byte-order marks, wide
        // characters) when it parses; the encoding is guessed from its head.
        parsed.head.resize(kEncodingHeadBytes);
        size_t n = 0;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            n = std::fread(parsed.head.data(), 1, kEncodingHeadBytes, f);
            std::fclose(f);
        }
        parsed.head.resize(n);
        parsed.size = static_cast<long long>(st.st_size);
        return parsed;
    }
    parsed.textKept = true;
    if (!readInput(path, parsed.text, parsed.problem)) {
        parsed.unreadable = true;
        parsed.results.errorCode = errorFileNotFound;
        return parsed;
    }
    parsed.size = static_cast<long long>(parsed.text.size());
    parsed.head.assign(parsed.text.begin(),
                       parsed.text.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(parsed.text.size(), kEncodingHeadBytes)));
    parsed.text.push_back(0);
    return parsed;
}

XMLNode::XMLCharEncoding chooseEncoding(const GlobalOptions& options, const char* head,
                                        size_t length) {
    if (!options.autoEncoding) return options.encoding;
    char first[kEncodingHeadBytes];
    const size_t n = length < sizeof first ? length : sizeof first;
    if (n) std::memcpy(first, head, n);
    return XMLNode::guessCharEncoding(first, static_cast<int>(n), 1);
}

bool installSettings(const GlobalOptions& options, XMLNode::XMLCharEncoding encoding) {
    return XMLNode::setGlobalOptions(encoding, options.guessWideChars, options.dropWhiteSpace,
                                     options.removeCommentsInMiddleOfText) == 0;
}

void parseOpened(Parsed& parsed) {
    const auto start = std::chrono::steady_clock::now();
    if (parsed.regular) {
        parsed.document = XMLNode::parseFile(parsed.path.c_str(), nullptr, &parsed.results);
    } else {
        const char* text = parsed.text.data();
        // Such input is read as 8-bit text; a UTF-8 byte-order mark is
        // skipped, as the library does for files.
        if (parsed.text.size() >= 4 && static_cast<unsigned char>(text[0]) == 0xEF &&
            static_cast<unsigned char>(text[1]) == 0xBB &&
            static_cast<unsigned char>(text[2]) == 0xBF)
            text += 3;
        parsed.document = XMLNode::parseString(text, nullptr, &parsed.results);
    }
    parsed.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Parsed parseInput(const GlobalOptions& options, const std::string& path) {
    Parsed parsed = openInput(path);
    if (parsed.unreadable) return parsed;
    // A guess of charEncodingError is refused and keeps the encoding in
    // force; the diagnostics then count characters as UTF-8.
    const XMLNode::XMLCharEncoding encoding =
        chooseEncoding(options, parsed.head.data(), parsed.head.size());
    parsed.encoding = installSettings(options, encoding) ? encoding : XMLNode::charEncodingUTF8;
    parseOpened(parsed);
    return parsed;
}

}  // namespace xmltool
