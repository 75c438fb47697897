// names.cpp - names compared as the library compares them.
#include "xmltool.h"

namespace xmltool {

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// ASCII letters without regard to case, every other byte as it is: the
// library's rule, whatever locale the tool has set (strcasecmp would follow
// it and fold letters such as "Ä" in a single-byte locale).
bool sameName(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (foldAscii(*a) != foldAscii(*b)) return false;
    return *a == *b;
}

}  // namespace xmltool
