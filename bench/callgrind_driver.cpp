// callgrind_driver.cpp - one operation of one library on one document, for
// bench/callgrind.sh to count under callgrind.  The operation runs once
// uncounted (so the heap is as a program that has run it before finds it),
// then once inside measuredParseRelease or measuredWrite, the only functions
// whose instructions the script collects (--toggle-collect): reading the
// file, the engines' set-up and the parse a write needs stay outside.
//
// Usage: xml_callgrind <ours|pugixml> <parse|write> <file>
// Exit status 3 when the library was not built in (HAVE_PUGIXML).
#include "engines.h"
#include "read_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// Parses the document and releases the tree: the pair a caller pays for.
[[gnu::noinline]] bool measuredParseRelease(const Engine& e, const char* text, size_t size) {
    void* tree = e.parse(text, size);
    if (!tree) return false;
    e.release(tree);
    return true;
}

// Writes the tree as compact text; releasing the text is not counted, as
// xml_bench does not time it.
[[gnu::noinline]] void* measuredWrite(const Engine& e, void* tree, size_t* length) {
    return e.write(tree, length);
}

}  // namespace bench

namespace {

int run(const bench::Engine& e, bool write, const std::string& text) {
    const char* data = text.c_str();  // zero-terminated, as Engine::parse asks
    if (!write) {
        // The first parse warms up outside the collected function (callgrind
        // collects every call of it).
        void* warm = e.parse(data, text.size());
        if (!warm) return 1;
        e.release(warm);
        return bench::measuredParseRelease(e, data, text.size()) ? 0 : 1;
    }
    void* tree = e.parse(data, text.size());
    if (!tree) return 1;
    size_t length = 0;
    void* first = e.write(tree, &length);  // uncounted
    if (first) e.releaseOutput(first);
    void* output = bench::measuredWrite(e, tree, &length);
    const bool ok = output != nullptr && length > 0;
    if (output) e.releaseOutput(output);
    e.release(tree);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "parse") != 0 && std::strcmp(argv[2], "write") != 0)) {
        std::fprintf(stderr, "usage: %s <ours|pugixml> <parse|write> <file>\n", argv[0]);
        return 2;
    }
    std::vector<bench::Engine> engines;
    bench::addOurs(engines);
#ifdef HAVE_PUGIXML
    bench::addPugixml(engines);
#endif
    const bench::Engine* engine = nullptr;
    for (const bench::Engine& e : engines)
        if (std::strcmp(e.name, argv[1]) == 0) engine = &e;
    if (!engine) return 3;
    std::string text;
    if (!bench::readFile(argv[3], text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    const int status = run(*engine, std::strcmp(argv[2], "write") == 0, text);
    if (status != 0) std::fprintf(stderr, "%s could not %s %s\n", argv[1], argv[2], argv[3]);
    return status;
}
