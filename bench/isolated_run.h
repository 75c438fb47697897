// isolated_run.h - runs one piece of work in a child process of its own, so
// that its peak of resident memory is its own: the parent reads the child's
// maximum resident set size when it ends (wait4), and the child sends back
// what the work returned and the times it took.
#ifndef XMLBENCH_ISOLATED_RUN_H
#define XMLBENCH_ISOLATED_RUN_H

#include <functional>

namespace bench {

struct IsolatedRun {
    bool ended = false;       // the child ended normally and sent its result
    long long result = -1;    // what the work returned
    double cpuSeconds = -1;   // CPU time of the work, every thread of the child
    double wallSeconds = -1;  // wall-clock time of the work
    double peakBytes = -1;    // the child's peak of resident memory
};

// Runs `work` in a forked child.  The child's peak includes what it shares
// with the parent at the fork, which a small parent keeps small.
IsolatedRun runIsolated(const std::function<long long()>& work);

}  // namespace bench

#endif
