// peak_memory.cpp - runs a command and tells the most memory it held.
//   peak_memory OUT COMMAND ARGS...
// The command inherits standard input and output; its peak resident set,
// in kilobytes, is written to the file OUT.  Exits with the command's
// status (125 when it could not be run, 126 when it did not exit).
#include <cstdio>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kUsage = 2;
const int kNotRun = 125;
const int kNotExited = 126;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory OUT COMMAND ARGS...\n");
        return kUsage;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return kNotRun;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(kNotRun);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return kNotRun;
    }
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return kNotRun;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kNotExited;
}
