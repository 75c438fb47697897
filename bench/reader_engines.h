// reader_engines.h - one way of reading a large document of records from its
// file, as xml_reader_bench drives it: each engine reads the whole file,
// does what its library does for each record element (builds its tree and
// releases it, or only counts it), and tells how many records it met.  Each
// library lives in its own reader_engine_*.cpp, compiled only when CMake
// found that library.
#ifndef XMLBENCH_READER_ENGINES_H
#define XMLBENCH_READER_ENGINES_H

#include <vector>

namespace bench {

struct ReaderEngine {
    const char* name;
    // What the engine does, for the tables.
    const char* what;
    // Reads the file at `path`, treating each element named `record` as a
    // record.  Returns the number of records met, or -1 when the library
    // reports an error.
    long long (*run)(const char* path, const char* record);
};

// The record reader, and XMLNode::parseFile of the whole file (ours).
void addOurReaders(std::vector<ReaderEngine>& engines);
// libxml2's xmlTextReader, each record expanded into a tree.
void addLibxml2Reader(std::vector<ReaderEngine>& engines);
// expat with handlers that count elements and build nothing.
void addExpatReader(std::vector<ReaderEngine>& engines);

}  // namespace bench

#endif
