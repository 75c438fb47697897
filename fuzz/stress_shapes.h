// stress_shapes.h - the hostile shapes that strain the tree itself: a million
// levels closed or left open, repaired end tags, a million processing
// instructions or siblings.  The stress program (fuzz/stress.cpp) times and
// measures every one of them; the peak-memory comparison with pugixml
// (bench/stress_peak.cpp) parses those marked for it with both libraries.
#ifndef XMLPARSER_FUZZ_STRESS_SHAPES_H
#define XMLPARSER_FUZZ_STRESS_SHAPES_H

#include <cstddef>
#include <string>
#include <vector>

namespace stress {

// The repetitions of a shape's unit at scale 1.
constexpr double kMillion = 1000000;

inline std::string repeat(const std::string& piece, size_t count) {
    std::string s;
    s.reserve(piece.size() * count);
    for (size_t i = 0; i < count; i++) s += piece;
    return s;
}

struct Shape {
    const char* name;
    // Whether its peak memory is held against pugixml's for the same text.
    bool againstPugixml;
    // The text, for `count` repetitions of the unit (a million at scale 1).
    std::string (*build)(size_t count);
};

// The shapes, each built from kMillion * scale repetitions of its unit.
inline const std::vector<Shape>& hostileShapes() {
    static const std::vector<Shape> shapes = {
        {"1,000,000 nested, closed", true,
         [](size_t n) { return repeat("<a>", n) + repeat("</a>", n); }},
        {"1,000,000 nested, never closed", true, [](size_t n) { return repeat("<a>", n); }},
        {"<a k='v'> 1,000,000 times, never closed", true,
         [](size_t n) { return repeat("<a k='v'>", n); }},
        {"<a><b><c></a> 300,000 times", false,
         [](size_t n) { return repeat("<a><b><c></a>", n * 3 / 10); }},
        {"<?a?> 1,000,000 times", false, [](size_t n) { return repeat("<?a?>", n); }},
        {"1,000,000 siblings", true, [](size_t n) { return "<r>" + repeat("<a/>", n) + "</r>"; }},
    };
    return shapes;
}

// The repetitions of each shape's unit at `scale`.
inline size_t repetitions(double scale) { return static_cast<size_t>(kMillion * scale); }

}  // namespace stress

#endif  // XMLPARSER_FUZZ_STRESS_SHAPES_H
