// differential.cpp - the differential driver: random documents parsed in
// every encoding mode and flag setting, with and without a first tag, then
// edited at random; everything the library answers is printed in one
// canonical text per document.  Built against two versions of the library
// (run.sh), the same seeds must give the same text, apart from the mend of
// declarations without a name (mend.h).
//
//   differential FIRST COUNT [TMPDIR]  one line per document: seed, hash of
//                                      its text; totals on the last line
//   differential --full SEED [TMPDIR]  the whole text of one document
//   differential --doc SEED            the document's bytes alone
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "canonical.h"
#include "document.h"
#include "edits.h"
#include "mend.h"
#include "random.h"
#include "xmlParser.h"

namespace differential {

namespace {

const XMLNode::XMLCharEncoding kEncodings[] = {
    XMLNode::charEncodingUTF8,   XMLNode::charEncodingLegacy, XMLNode::charEncodingShiftJIS,
    XMLNode::charEncodingGB2312, XMLNode::charEncodingBig5,   XMLNode::charEncodingGBK};
// The three flags of setGlobalOptions, as the bits of one number.
const int kFlagSettings = 8;
// Parses of each setting: without a first tag, with one the document
// names, and with one it may not (another case, absent, empty).
const int kFirstTagKinds = 3;
// Edit operations after each parse: at least the first, at most both.
const int kMinSteps = 3;
const int kMaxSteps = 12;
const char* const kByteOrderMark = "\xef\xbb\xbf";
const char* const kAbsentTags[] = {"zz", "", "A", "ITEM", "x:Y", "?xml", "#"};

struct Totals {
    uint64_t documents = 0;
    uint64_t parses = 0;
    uint64_t operations = 0;
    uint64_t mendable = 0;  // parses that stopped on a declaration without a name
};

uint64_t fnv1a(const std::string& s, uint64_t h = 0xCBF29CE484222325ULL) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001B3ULL;
    }
    return h;
}

std::string results(const XMLResults& r) {
    return "result " + std::to_string(static_cast<int>(r.errorCode)) + ' ' +
           std::to_string(r.line) + ' ' + std::to_string(r.column);
}

std::string firstTag(const Document& doc, int kind, Random& r) {
    if (kind == 1 && !doc.names.empty())
        return doc.names[r.below(static_cast<unsigned>(doc.names.size()))];
    std::string tag = r.pick(kAbsentTags);
    if (tag == "A" && !doc.names.empty()) {  // a document's name in the other case
        tag = doc.names[r.below(static_cast<unsigned>(doc.names.size()))];
        for (char& c : tag)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return tag;
}

std::string mendMark(const NamelessStop& stop) {
    if (!stop.found) return std::string();
    return " mendable at " + std::to_string(stop.line) + ' ' + std::to_string(stop.column);
}

// One parse and the edits after it.  The section's first line says what was
// parsed; "mendable at LINE COLUMN" marks a parse that stopped on a
// declaration without a name there, which the rebuilt parser is meant to
// read.  A parse with a first tag that was not found is marked so when the
// parse of the same setting without a first tag (`settingStop`) was.
NamelessStop parseSection(const Document& doc, XMLNode::XMLCharEncoding encoding, int flags,
                          const char* tag, const NamelessStop& settingStop, Random& r,
                          std::string& out, Totals& totals) {
    XMLResults res;
    res.errorCode = errorNone;
    res.line = res.column = -7;
    XMLNode tree = XMLNode::parseString(doc.text.c_str(), tag, &res);
    totals.parses++;
    NamelessStop stop = stoppedOnNamelessDeclaration(doc.text.c_str(), encoding, res);
    if (!stop.found && tag && res.errorCode == errorFirstTagNotFound) stop = settingStop;
    if (stop.found) totals.mendable++;
    out += "== parse encoding " + std::to_string(static_cast<int>(encoding)) + " flags " +
           std::to_string(flags) + " first " + quoted(tag) + mendMark(stop) + '\n';
    out += results(res) + '\n';
    out += "tree " + dumpTree(tree) + '\n';
    out += "compact " + written(tree, 0) + '\n';
    out += "formatted " + written(tree, 1) + '\n';
    const int steps = kMinSteps + static_cast<int>(r.below(kMaxSteps - kMinSteps + 1));
    totals.operations += static_cast<uint64_t>(editTree(tree, r, steps, out));
    return stop;
}

// The file entry on the same bytes, once plain and once after a UTF-8
// byte-order mark, in one setting chosen by the seed.  The entry may skip a
// mark, so a failure on a declaration without a name is looked for in the
// text with and without it.
void fileSection(const Document& doc, const std::string& directory, uint64_t seed, Random& r,
                 std::string& out, Totals& totals) {
    const XMLNode::XMLCharEncoding encoding = r.pick(kEncodings);
    const int flags = static_cast<int>(r.below(kFlagSettings));
    XMLNode::setGlobalOptions(encoding, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1);
    const std::string path = directory + "/differential-" + std::to_string(seed) + ".xml";
    for (const char* mark : {"", kByteOrderMark}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            out += "== file: cannot write " + path + '\n';
            return;
        }
        const std::string contents = mark + doc.text;
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
        XMLResults res;
        XMLNode tree = XMLNode::parseFile(path.c_str(), nullptr, &res);
        totals.parses++;
        const size_t markLength = std::strlen(kByteOrderMark);
        NamelessStop stop = stoppedOnNamelessDeclaration(contents.c_str(), encoding, res);
        if (!stop.found && contents.compare(0, markLength, kByteOrderMark) == 0)
            stop = stoppedOnNamelessDeclaration(contents.c_str() + markLength, encoding, res);
        if (stop.found) totals.mendable++;
        out += "== file encoding " + std::to_string(static_cast<int>(encoding)) + " flags " +
               std::to_string(flags) + " mark " + std::to_string(std::strlen(mark)) +
               mendMark(stop) + '\n';
        out += results(res) + '\n';
        out += "tree " + dumpTree(tree) + '\n';
        out += "compact " + written(tree, 0) + '\n';
    }
    std::remove(path.c_str());
}

// The whole text of one document; `full` prints it as it goes.
uint64_t runDocument(uint64_t seed, const std::string& directory, bool full, Totals& totals) {
    const Document doc = makeDocument(seed);
    totals.documents++;
    std::string out = "== document " + std::to_string(seed) + " bytes " +
                      std::to_string(doc.text.size()) + '\n' + quoted(doc.text.c_str()) + '\n';
    for (char declaration : {0, 1}) {
        std::string buffer = doc.text;
        out += "guess " + std::to_string(declaration) + ' ' +
               std::to_string(static_cast<int>(XMLNode::guessCharEncoding(
                   &buffer[0], static_cast<int>(buffer.size()), declaration))) +
               '\n';
    }
    uint64_t hash = fnv1a(out);
    if (full) std::fputs(out.c_str(), stdout);
    int part = 1;
    for (XMLNode::XMLCharEncoding encoding : kEncodings) {
        for (int flags = 0; flags < kFlagSettings; flags++) {
            XMLNode::setGlobalOptions(encoding, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1);
            NamelessStop settingStop = {false, 0, 0};
            for (int kind = 0; kind < kFirstTagKinds; kind++) {
                Random r = Random::forPart(seed, static_cast<uint64_t>(part++));
                const std::string tag = kind ? firstTag(doc, kind, r) : std::string();
                out.clear();
                const NamelessStop stop = parseSection(doc, encoding, flags,
                                                       kind ? tag.c_str() : nullptr, settingStop, r,
                                                       out, totals);
                if (kind == 0) settingStop = stop;
                hash = fnv1a(out, hash);
                if (full) std::fputs(out.c_str(), stdout);
            }
        }
    }
    Random r = Random::forPart(seed, static_cast<uint64_t>(part));
    out.clear();
    fileSection(doc, directory, seed, r, out, totals);
    hash = fnv1a(out, hash);
    if (full) std::fputs(out.c_str(), stdout);
    XMLNode::setGlobalOptions();
    return hash;
}

int usage() {
    std::fputs(
        "usage: differential FIRST COUNT [TMPDIR]  hashes of documents FIRST to FIRST+COUNT-1\n"
        "       differential --full SEED [TMPDIR]  the whole text of one document\n"
        "       differential --doc SEED            the bytes of one document\n",
        stderr);
    return 2;
}

bool number(const char* s, uint64_t* value) {
    char* end = nullptr;
    *value = std::strtoull(s, &end, 10);
    return *s && end && !*end;
}

}  // namespace

}  // namespace differential

int main(int argc, char** argv) {
    using namespace differential;
    if (argc < 3) return usage();
    uint64_t a = 0, b = 0;
    Totals totals;
    if (std::strcmp(argv[1], "--doc") == 0) {
        if (!number(argv[2], &a)) return usage();
        const Document doc = makeDocument(a);
        std::fwrite(doc.text.data(), 1, doc.text.size(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--full") == 0) {
        if (!number(argv[2], &a)) return usage();
        runDocument(a, argc > 3 ? argv[3] : "/tmp", true, totals);
        return 0;
    }
    if (!number(argv[1], &a) || !number(argv[2], &b)) return usage();
    const std::string directory = argc > 3 ? argv[3] : "/tmp";
    for (uint64_t seed = a; seed < a + b; seed++) {
        const uint64_t hash = runDocument(seed, directory, false, totals);
        std::printf("%" PRIu64 " %016" PRIx64 "\n", seed, hash);
    }
    std::printf("totals documents %" PRIu64 " parses %" PRIu64 " operations %" PRIu64
                " mendable %" PRIu64 "\n",
                totals.documents, totals.parses, totals.operations, totals.mendable);
    return 0;
}
