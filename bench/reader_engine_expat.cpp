// reader_engine_expat.cpp - expat fed the file in pieces, with handlers that
// count start and end tags (and the records among the start tags) and build
// nothing: the floor of reading the document at all.
#include "reader_engines.h"

#include <cstdio>
#include <cstring>

#include <expat.h>

namespace bench {

namespace {

// The size of each piece of the file handed to expat.
const int kPieceBytes = 1 << 20;

struct Counts {
    const char* record;
    long long starts = 0;
    long long ends = 0;
    long long records = 0;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    Counts* counts = static_cast<Counts*>(data);
    counts->starts++;
    if (std::strcmp(name, counts->record) == 0) counts->records++;
}

void XMLCALL onEnd(void* data, const XML_Char*) { static_cast<Counts*>(data)->ends++; }

long long readRecords(const char* path, const char* record) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    Counts counts;
    counts.record = record;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, onStart, onEnd);
    bool ok = true;
    for (bool last = false; ok && !last;) {
        void* piece = XML_GetBuffer(parser, kPieceBytes);
        if (!piece) {
            ok = false;
            break;
        }
        const size_t length = std::fread(piece, 1, kPieceBytes, file);
        last = length < static_cast<size_t>(kPieceBytes);
        ok = XML_ParseBuffer(parser, static_cast<int>(length), last) == XML_STATUS_OK;
    }
    ok = ok && !std::ferror(file) && counts.starts == counts.ends;
    XML_ParserFree(parser);
    std::fclose(file);
    return ok ? counts.records : -1;
}

}  // namespace

void addExpatReader(std::vector<ReaderEngine>& engines) {
    engines.push_back(ReaderEngine{
        "expat", "XML_ParseBuffer in pieces of 1 MiB; handlers count tags, no tree", readRecords});
}

}  // namespace bench
