// reader_engine_ours.cpp - this library reading a document of records: the
// record reader (openFile with the record's name as the selection, each
// record's tree released when the next one replaces it), and, as the
// reference, parseFile of the whole file followed by the release of its tree.
#include "reader_engines.h"

#include <cstring>

#include "xmlParser.h"
#include "xmlRecordReader.h"

namespace bench {

namespace {

long long readRecords(const char* path, const char* record) {
    XMLRecordReader reader;
    if (reader.openFile(path, record) != errorNone) return -1;
    XMLRecord r;
    long long records = 0;
    while (reader.next(&r)) {
        if (r.error >= errorNoXMLData) return -1;
        records++;
    }
    return reader.status() == errorNone ? records : -1;
}

// The elements named `record` below `node`, not looking inside them.
long long countRecords(const XMLNode& node, const char* record) {
    long long records = 0;
    const int children = node.nChildNode();
    for (int i = 0; i < children; i++) {
        const XMLNode child = node.getChildNode(i);
        if (std::strcmp(child.getName(), record) == 0)
            records++;
        else
            records += countRecords(child, record);
    }
    return records;
}

long long parseWhole(const char* path, const char* record) {
    XMLResults results;
    const XMLNode top = XMLNode::parseFile(path, nullptr, &results);
    if (results.errorCode != errorNone) return -1;
    return countRecords(top, record);
}

}  // namespace

void addOurReaders(std::vector<ReaderEngine>& engines) {
    engines.push_back(ReaderEngine{"reader",
                                   "XMLRecordReader::openFile and next: each record's tree built "
                                   "and released",
                                   readRecords});
    engines.push_back(ReaderEngine{
        "parseFile", "XMLNode::parseFile of the whole file, then its tree released", parseWhole});
}

}  // namespace bench
