// report.cpp - the pieces of the benchmarks' printed tables.
#include "report.h"

#include <cstdio>

namespace bench {

std::string cell(double value, const char* format) {
    if (value < 0) return "-";
    char buf[64];
    // snprintf cuts any longer result to 63 characters plus the terminating zero, so the returned
    // cell never exceeds that length.
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

int printTargets(const std::vector<Target>& targets) {
    if (targets.empty()) return 0;
    std::printf("\n### Targets\n\n");
    std::printf(
        "| target | document | ours | other | ours / other | asked | verdict | "
        "note |\n");
    std::printf("|---|---|---:|---:|---:|---:|---|---|\n");
    int met = 0;
    for (const Target& t : targets) {
        // met() converts to 1 or 0, so met counts the targets on the asked side of their goal; for
        // example, ratio 1.10 against goal 1.25 with atMost counts.
        met += t.met();
        // The asked column joins the comparison and the goal, such as "<= 1.25x" when atMost is
        // set, otherwise ">=".
        std::printf("| %s | %s | %s | %s | %.2fx | %s %.2fx | %s | %s |\n", t.what.c_str(),
                    t.where.c_str(), t.ours.c_str(), t.other.c_str(), t.ratio,
                    t.atMost ? "<=" : ">=", t.goal, t.met() ? "met" : "MISSED", t.note.c_str());
    }
    std::printf("\n%d of %zu targets met.\n", met, targets.size());
    return met;
}

}  // namespace bench
