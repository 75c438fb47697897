// measure.cpp - the clocks and the statistic the benchmarks share.
#include "measure.h"

#include <algorithm>
#include <ctime>

namespace bench {

namespace {

// Joins the clock's whole seconds and nanoseconds into one double, so differences of two readings
// give elapsed seconds.
double seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

double threadSeconds() { return seconds(CLOCK_THREAD_CPUTIME_ID); }
double processSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }
double wallSeconds() { return seconds(CLOCK_MONOTONIC); }

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    // The vector is taken by value, so sorting it leaves the caller's order untouched.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Five values give index 2; four values average indices 1 and 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
