// read_file.h - a whole file read into a string, for the benchmark programs.
#ifndef XMLBENCH_READ_FILE_H
#define XMLBENCH_READ_FILE_H

#include <string>

namespace bench {

// Appends the bytes of the file at `path` to `text`; false when it cannot be
// opened or read.
bool readFile(const char* path, std::string& text);

}  // namespace bench

#endif
