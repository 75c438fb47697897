// reader_engine_libxml2.cpp - libxml2's streaming reader over a document of
// records: xmlReaderForFile without network access and without blank text
// nodes (as bench/engine_libxml2.cpp parses), each record element expanded
// into its tree (xmlTextReaderExpand), then skipped with xmlTextReaderNext;
// the reader frees each record's nodes once it has moved past them.
#include "reader_engines.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

namespace bench {

namespace {

long long readRecords(const char* path, const char* record) {
    xmlTextReaderPtr reader = xmlReaderForFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!reader) return -1;
    const xmlChar* name = reinterpret_cast<const xmlChar*>(record);
    long long records = 0;
    int status = xmlTextReaderRead(reader);
    while (status == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT &&
            xmlStrEqual(xmlTextReaderConstName(reader), name)) {
            if (!xmlTextReaderExpand(reader)) {
                status = -1;
                break;
            }
            records++;
            status = xmlTextReaderNext(reader);
        } else {
            status = xmlTextReaderRead(reader);
        }
    }
    xmlFreeTextReader(reader);
    return status == 0 ? records : -1;
}

}  // namespace

void addLibxml2Reader(std::vector<ReaderEngine>& engines) {
    xmlInitParser();
    engines.push_back(ReaderEngine{
        "libxml2", "xmlTextReader: xmlTextReaderExpand of each record, then xmlTextReaderNext",
        readRecords});
}

}  // namespace bench
