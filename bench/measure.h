// measure.h - the clocks and the statistic the benchmarks share.
#ifndef XMLBENCH_MEASURE_H
#define XMLBENCH_MEASURE_H

#include <vector>

namespace bench {

// CPU time of the calling thread (user and system, page faults included), in
// seconds: on a machine shared with other work it moves much less than
// wall-clock time, since time spent waiting for a core is not counted.
double threadSeconds();
// CPU time of the whole process, every thread of it, in seconds.
double processSeconds();
// Wall-clock time (monotonic), in seconds.
double wallSeconds();

// The median of the values; -1 for none.
double median(std::vector<double> values);

}  // namespace bench

#endif
