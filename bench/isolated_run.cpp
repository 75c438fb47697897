// isolated_run.cpp - one piece of work in a child process of its own.
#include "isolated_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "measure.h"

namespace bench {

namespace {

// ru_maxrss is in kibibytes on Linux.
const double kBytesPerMaxrssUnit = 1024.0;

// What the child sends back through the pipe.
struct ChildReport {
    long long result;
    double cpuSeconds;
    double wallSeconds;
};

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}


// Forks a child that runs `work`, which fills the `size` bytes at its
// argument, and sends them back into `answer`; `usage` receives the child's
// use of resources.  False unless the child ended normally and sent them.
bool forkWork(const std::function<void(void*)>& work, void* answer, size_t size, rusage* usage) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        std::vector<char> out(size);
        work(out.data());
        _exit(writeAll(fds[1], out.data(), size) ? 0 : 1);
    }
    close(fds[1]);
    const bool received = readAll(fds[0], static_cast<char*>(answer), size);
    close(fds[0]);
    int status = 0;
    pid_t ended;
    do ended = wait4(child, &status, 0, usage);
    while (ended < 0 && errno == EINTR);
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && received;
}

}  // namespace

IsolatedRun runIsolated(const std::function<long long()>& work) {
    IsolatedRun run;
    ChildReport report;
    rusage usage;
    const bool ended = forkWork(
        [&](void* out) {
            ChildReport r;
            const double cpu0 = processSeconds();
            const double wall0 = wallSeconds();
            r.result = work();
            r.cpuSeconds = processSeconds() - cpu0;
            r.wallSeconds = wallSeconds() - wall0;
            std::memcpy(out, &r, sizeof r);
        },
        &report, sizeof report, &usage);
    if (!ended) return run;
    run.ended = true;
    run.result = report.result;
    run.cpuSeconds = report.cpuSeconds;
    run.wallSeconds = report.wallSeconds;
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * kBytesPerMaxrssUnit;
    return run;
}

bool runInChildBytes(const std::function<void(void*)>& work, void* answer, size_t size) {
    rusage usage;
    return forkWork(work, answer, size, &usage);
}

}  // namespace bench
