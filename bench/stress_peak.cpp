// stress_peak.cpp - the peak memory of a parse of the hostile shapes
// (fuzz/stress_shapes.h: a million nested elements, closed or never closed,
// a million times <a k='v'> never closed, a million siblings), ours against
// pugixml's for the same text, with the ratio held against the goal of at
// most kGoal times pugixml's peak.
//
// Both are measured the same way: the heap bytes live at the peak of one
// parse, the usable size of every live block, counted by the malloc, calloc,
// realloc and free replacements of alloc_count.cpp.  They replace the C
// library's in the whole process, so pugixml (a shared library) and C++
// `new` are counted exactly as our own calls are, and the figures are those
// of xml_bench's peak-memory column.  Heap bytes rather than peak RSS: they
// are exact and repeatable, whereas a process's resident pages also hold what
// the allocator keeps from earlier parses, in whole pages, and would need a
// process forked per shape and library.  The input text itself is made
// before the count starts and is not counted; each library's copy of it is
// (pugixml's load_buffer copies the input, and so does our parseString).
// Each tree is released after its count stops, so that no parse meets blocks
// of another's.
//
// Usage: xml_stress_peak [scale]  (the shapes at scale times a million
// repetitions).  Exits with 1 when a shape misses the goal.
#include "alloc_count.h"
#include "stress_shapes.h"
#include "xmlParser.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The goal: our peak at most this many times pugixml's.
constexpr double kGoal = 1.25;
constexpr double kMB = 1e6;

// The peak heap bytes of our parse of `text`, with the tree alive at the
// end of the count.
int64_t oursPeak(const std::string& text) {
    bench::countingStart();
    XMLNode tree = XMLNode::parseString(text.c_str(), nullptr, nullptr);
    return bench::countingStop();
}

// The same for pugixml's load_buffer with parse_full, as bench/engine_pugixml.cpp
// parses.
int64_t pugixmlPeak(const std::string& text) {
    bench::countingStart();
    pugi::xml_document* doc = new pugi::xml_document;
    doc->load_buffer(text.data(), text.size(), pugi::parse_full, pugi::encoding_utf8);
    const int64_t peak = bench::countingStop();
    delete doc;
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const size_t count = stress::repetitions(scale);
    if (count == 0) {
        std::fprintf(stderr, "usage: xml_stress_peak [scale > 0]\n");
        return 2;
    }
    std::printf(
        "| shape | input MB | ours peak MB | ours bytes/repetition | pugixml peak MB "
        "| pugixml bytes/repetition | ours / pugixml | goal (<= %.2f) |\n",
        kGoal);
    std::printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
    bool all = true;
    for (const stress::Shape& s : stress::hostileShapes()) {
        if (!s.againstPugixml) continue;
        const std::string text = s.build(count);
        const double ours = static_cast<double>(oursPeak(text));
        const double theirs = static_cast<double>(pugixmlPeak(text));
        const double ratio = ours / theirs;
        const double n = static_cast<double>(count);
        const bool met = ratio <= kGoal;
        all = all && met;
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %s |\n", s.name,
                    static_cast<double>(text.size()) / kMB, ours / kMB, ours / n, theirs / kMB,
                    theirs / n, ratio, met ? "met" : "MISSED");
    }
    return all ? 0 : 1;
}
