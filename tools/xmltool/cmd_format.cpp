// cmd_format.cpp - `xmltool format`: write a document formatted or compact.
#include <cstdio>
#include <cstring>

#include "xmltool.h"

namespace xmltool {

int runFormat(const GlobalOptions& global, const std::vector<std::string>& args) {
    // A copy, so the keep options below change only this command's parse settings.
    GlobalOptions options = global;
    bool compact = false;
    std::string firstTag, output, input;
    bool haveInput = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        if (a == "--compact") {
            compact = true;
        } else if (a == "--keep-whitespace") {
            options.dropWhiteSpace = 0;
        } else if (a == "--keep-comments") {
            options.removeCommentsInMiddleOfText = 0;
        } else if (a == "--first-tag" || a == "-o") {
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            (a == "-o" ? output : firstTag) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown format option '" + a + "'"};
        } else {
            if (haveInput) throw UsageError{"format takes one FILE"};
            input = a;
            haveInput = true;
        }
    }
    if (!haveInput) throw UsageError{"format needs a FILE (or - for standard input)"};

    const Parsed parsed = parseInput(options, input);
    // Diagnostics go to standard error so that standard output holds only the document; false
    // means no tree was built.
    if (!reportParse(stderr, parsed)) return exitFailure;
    XMLNode document = parsed.document;
    if (!firstTag.empty()) {
        // Select the element as the library's first-tag rule does: the
        // document itself when it has that name, else its first such child.
        const char* name = document.getName();
        // A null name counts as a mismatch; a missing child leaves `document` empty, which the
        // next test reports.
        if (!name || !sameName(name, firstTag.c_str()))
            document = document.getChildNode(firstTag.c_str());
        if (document.isEmpty()) {
            std::fprintf(stderr, "%s: error: no element %s\n", displayName(input).c_str(),
                         firstTag.c_str());
            return exitFailure;
        }
    }
    // 1 asks the library for indented output, 0 for compact.
    const int format = compact ? 0 : 1;
    if (!output.empty()) {
        // The error code returned by writeToFile is reported against the output path, not the
        // input.
        XMLError e = document.writeToFile(output.c_str(), nullptr, static_cast<char>(format));
        if (e != errorNone) {
            std::fprintf(stderr, "%s: error: %s\n", output.c_str(), plainMessage(e).c_str());
            return exitFailure;
        }
        return exitOk;
    }
    int size = 0;
    char* text = document.createXMLString(format, &size);
    // A null text from an empty document is not treated as a failure; only a non-empty one is out
    // of memory.
    if (!text && !document.isEmpty()) {
        std::fprintf(stderr, "xmltool: out of memory writing the document\n");
        return exitFailure;
    }
    if (size > 0) std::fwrite(text, 1, static_cast<size_t>(size), stdout);
    // Compact text ends without a line feed; end the output with one.
    if (compact && size > 0) std::fputc('\n', stdout);
    freeXMLString(text);
    // A failed flush means the output was not all written, so the exit status is a failure.
    return std::fflush(stdout) == 0 ? exitOk : exitFailure;
}

}  // namespace xmltool
