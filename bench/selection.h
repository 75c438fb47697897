// selection.h - the benchmarks' choice of what to run by name.
#ifndef XMLBENCH_SELECTION_H
#define XMLBENCH_SELECTION_H

#include <string>

namespace bench {

// Whether `name` is one of the comma-separated names of `list`; an empty
// list selects every name.
bool selected(const std::string& list, const char* name);

}  // namespace bench

#endif
