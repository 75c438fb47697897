// isolated_run.cpp - one piece of work in a child process of its own.
#include "isolated_run.h"

#include <cerrno>
#include <cstdio>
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

}  // namespace

IsolatedRun runIsolated(const std::function<long long()>& work) {
    IsolatedRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (child == 0) {
        close(fds[0]);
        ChildReport report;
        const double cpu0 = processSeconds();
        const double wall0 = wallSeconds();
        report.result = work();
        report.cpuSeconds = processSeconds() - cpu0;
        report.wallSeconds = wallSeconds() - wall0;
        const bool sent = writeAll(fds[1], reinterpret_cast<const char*>(&report), sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    ChildReport report;
    const bool received = readAll(fds[0], reinterpret_cast<char*>(&report), sizeof report);
    close(fds[0]);
    int status = 0;
    rusage usage;
    pid_t ended;
    do ended = wait4(child, &status, 0, &usage);
    while (ended < 0 && errno == EINTR);
    if (ended != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !received) return run;
    run.ended = true;
    run.result = report.result;
    run.cpuSeconds = report.cpuSeconds;
    run.wallSeconds = report.wallSeconds;
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * kBytesPerMaxrssUnit;
    return run;
}

}  // namespace bench
