// isolated_run.h - runs one piece of work in a child process of its own, so
// that its peak of resident memory is its own: the parent reads the child's
// maximum resident set size when it ends (wait4), and the child sends back
// what the work returned and the times it took.
#ifndef XMLBENCH_ISOLATED_RUN_H
#define XMLBENCH_ISOLATED_RUN_H

#include <cstring>
#include <functional>
#include <type_traits>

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

// Runs `work` in a forked child, which fills the `size` bytes at its
// argument; they come back into `answer`.  False when the child did not end
// normally or did not send them all.
bool runInChildBytes(const std::function<void(void*)>& work, void* answer, size_t size);

// Runs `work` in a forked child and stores what it returned (a plain
// record) in `*answer`, so that the work meets a heap that nothing else in
// the benchmark has used.  False when the child did not end normally.
template <typename T>
bool runInChild(const std::function<T()>& work, T* answer) {
    static_assert(std::is_trivially_copyable<T>::value, "the answer is sent as bytes");
    return runInChildBytes(
        [&](void* out) {
            const T value = work();
            std::memcpy(out, &value, sizeof value);
        },
        answer, sizeof(T));
}

}  // namespace bench

#endif
