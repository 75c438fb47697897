// cmd_get.cpp - `xmltool get FILE PATH[@ATTR]`: print one value.
#include <cstdio>

#include "value_path.h"
#include "xmltool.h"

namespace xmltool {

int runGet(const GlobalOptions& options, const std::vector<std::string>& args) {
    // Exactly two operands and no options; anything else is a usage error.
    if (args.size() != 2) throw UsageError{"get needs FILE and PATH"};
    const std::string& file = args[0];
    // PATH is parsed before the file is read, so a bad PATH fails as a usage error without a
    // parse.
    const ValuePath path = parseValuePath(args[1]);

    const Parsed parsed = parseInput(options, file);
    if (!reportParse(stderr, parsed)) return exitFailure;

    std::string value;
    const std::string name = displayName(file);
    // Every outcome but found prints a message naming the path and fails, so a value is written
    // only when it exists.
    switch (lookupValue(parsed.document, path, value)) {
        case Lookup::found: break;
        case Lookup::noNode:
            std::fprintf(stderr, "%s: no node at %s\n", name.c_str(), path.text.c_str());
            return exitFailure;
        case Lookup::noAttribute:
            std::fprintf(stderr, "%s: no attribute %s at %s\n", name.c_str(),
                         path.attribute.c_str(), path.text.c_str());
            return exitFailure;
        case Lookup::noText:
            std::fprintf(stderr, "%s: no text at %s\n", name.c_str(), path.text.c_str());
            return exitFailure;
    }
    std::fwrite(value.data(), 1, value.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? exitOk : exitFailure;
}

}  // namespace xmltool
