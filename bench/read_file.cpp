// read_file.cpp - a whole file read into a string, in pieces.
#include "read_file.h"

#include <cstdio>

namespace bench {

namespace {
constexpr size_t kPieceBytes = 1 << 16;
}

bool readFile(const char* path, std::string& text) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char piece[kPieceBytes];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) text.append(piece, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace bench
