// selection.cpp - the benchmarks' choice of what to run by name.
#include "selection.h"

namespace bench {

bool selected(const std::string& list, const char* name) {
    if (list.empty()) return true;
    const std::string padded = "," + list + ",";
    return padded.find("," + std::string(name) + ",") != std::string::npos;
}

}  // namespace bench
