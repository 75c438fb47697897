// report.h - the pieces of the benchmarks' printed tables: a formatted cell
// and the table of targets with their verdicts.
#ifndef XMLBENCH_REPORT_H
#define XMLBENCH_REPORT_H

#include <string>
#include <vector>

namespace bench {

// `value` printed with `format`, or "-" when it is negative (not measured).
std::string cell(double value, const char* format);

// One target: ours over a reference, against what is asked.
struct Target {
    std::string what, where, ours, other, note;
    double ratio;
    double goal;
    bool atMost;  // the ratio must not exceed the goal (memory)
    bool met() const { return atMost ? ratio <= goal : ratio >= goal; }
};

// Prints the targets as a table under a "Targets" heading, then how many
// were met; nothing when there are none.  Returns the number met.
int printTargets(const std::vector<Target>& targets);

}  // namespace bench

#endif
