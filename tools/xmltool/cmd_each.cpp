// cmd_each.cpp - `xmltool each [--count] NAME FILE [PATH[@ATTR]]`: one line
// per record of a document of any size, read through the library's record
// reader so that only one record is in memory at a time.
#include <cstdio>
#include <string>
#include <vector>

#include "value_path.h"
#include "xmlRecordReader.h"
#include "xmltool.h"

namespace xmltool {

namespace {

struct EachOptions {
    bool count = false;
    std::string name, file;
    bool havePath = false;
    ValuePath path;
};

EachOptions parseArguments(const std::vector<std::string>& args) {
    EachOptions each;
    std::vector<std::string> operands;
    for (const std::string& a : args) {
        if (a == "--count")
            each.count = true;
        else if (a.size() > 1 && a[0] == '-')
            throw UsageError{"unknown each option '" + a + "'"};
        else
            operands.push_back(a);
    }
    if (operands.size() < 2 || operands.size() > 3)
        throw UsageError{"each needs NAME and FILE, and perhaps PATH"};
    each.name = operands[0];
    each.file = operands[1];
    if (operands.size() == 3) {
        if (each.count) throw UsageError{"each --count takes no PATH"};
        each.path = parseValuePath(operands[2]);
        each.havePath = true;
    }
    return each;
}

// The line printed for a record: the value at PATH, or the record's compact
// text; empty for a value the record lacks.
std::string recordLine(const EachOptions& each, const XMLNode& record) {
    if (!each.havePath) return compactText(record);
    std::string value;
    if (lookupValue(record, each.path, value) != Lookup::found) value.clear();
    return value;
}

}  // namespace

int runEach(const GlobalOptions& options, const std::vector<std::string>& args) {
    const EachOptions each = parseArguments(args);
    const std::string name = displayName(each.file);
    if (each.file != "-") {
        const std::string problem = fileProblem(each.file);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: error: %s\n", name.c_str(), problem.c_str());
            return exitFailure;
        }
    }
    // The options' flags, and their encoding when one is given; without one
    // the reader guesses it from the first bytes, as the other commands do
    // (and turns UTF-16 and UTF-32 into UTF-8).
    installSettings(options, options.autoEncoding ? XMLNode::charEncodingUTF8 : options.encoding);
    XMLRecordReader reader;
    reader.setGuessEncoding(options.autoEncoding);
    const XMLError opened = each.file == "-"
                                ? reader.openStream(stdin, each.name.c_str())
                                : reader.openFile(each.file.c_str(), each.name.c_str());
    // The reader refuses a selection with errorNoElements; any other code
    // is the input's (errorNoXMLData for an empty one).
    if (opened == errorNoElements)
        throw UsageError{"NAME '" + each.name + "' is not an element name or a path of names"};
    if (opened != errorNone) {
        std::fprintf(stderr, "%s: error: %s\n", name.c_str(), plainMessage(opened).c_str());
        return exitFailure;
    }

    bool failed = false;
    long long records = 0;
    XMLRecord record;
    while (reader.next(&record)) {
        records++;
        if (record.error != errorNone) {
            // A fault without a position of its own is placed at the record.
            const bool placed = record.errorLine > 0;
            const std::string line = diagnosticLine(name, placed ? record.errorLine : record.line,
                                                    placed ? record.errorColumn : record.column,
                                                    isWarning(record.error),
                                                    plainMessage(record.error));
            std::fprintf(stderr, "%s\n", line.c_str());
            if (!isWarning(record.error)) failed = true;
        }
        if (each.count) continue;
        const std::string line = record.node.isEmpty() ? std::string()
                                                       : recordLine(each, record.node);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        // Output that cannot be written ends the reading.
        if (std::ferror(stdout)) return exitFailure;
    }
    // The end of the reading: clean, a warning (elements left open at the
    // end of the input), or markup that cannot be split into records.
    if (reader.status() != errorNone) {
        const bool warning = isWarning(reader.status());
        const std::string line = diagnosticLine(name, reader.statusLine(), reader.statusColumn(),
                                                warning, plainMessage(reader.status()));
        std::fprintf(stderr, "%s\n", line.c_str());
        if (!warning) failed = true;
    }
    if (each.count) std::printf("%lld\n", records);
    if (std::fflush(stdout) != 0) return exitFailure;
    return failed ? exitFailure : exitOk;
}

}  // namespace xmltool
