// cmd_check.cpp - `xmltool check [--strict] [-j N] FILE...`: parse each file
// and report.
#include <cstdio>

#include "check_jobs.h"
#include "xmltool.h"

namespace xmltool {

namespace {

// The most threads -j may ask for.
const long kMaxJobs = 1024;

// The N of -j N (or -jN): a number from 1 to kMaxJobs.
size_t parseJobs(const std::string& text) {
    // Digits are added up while the text is scanned; `digits` ends false for an empty text, any
    // non-digit, or more than four characters. The four-character cap keeps `n` at most 9999, so
    // it cannot overflow and is then refused by the range test. For example, "0012" gives 12,
    // while "12345" and "1x" are refused.
    long n = 0;
    bool digits = !text.empty() && text.size() <= 4;
    for (char c : text) {
        if (c < '0' || c > '9')
            digits = false;
        else
            n = n * 10 + (c - '0');
    }
    if (!digits || n < 1 || n > kMaxJobs)
        throw UsageError{"-j takes a number of threads from 1 to " + std::to_string(kMaxJobs) +
                         ", not '" + text + "'"};
    return static_cast<size_t>(n);
}

}  // namespace

int runCheck(const GlobalOptions& options, const std::vector<std::string>& args) {
    bool strict = false;
    // Zero means no -j was given; the files are then parsed one after the other on this thread.
    size_t jobs = 0;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        if (a == "--strict") {
            strict = true;
        } else if (a == "-j") {
            if (i + 1 >= args.size()) throw UsageError{"-j needs a number of threads"};
            jobs = parseJobs(args[++i]);
        } else if (a.compare(0, 2, "-j") == 0) {
            jobs = parseJobs(a.substr(2));
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown check option '" + a + "'"};
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) throw UsageError{"check needs at least one FILE"};
    int status = exitOk;
    // Status only ever moves to failure: when a file gives no tree, or under --strict when its
    // code is anything but errorNone, warnings included.
    auto judge = [&](bool tree, XMLError code) {
        if (!tree || (strict && code != errorNone)) status = exitFailure;
    };
    if (jobs == 0) {
        for (const std::string& path : files) {
            const Parsed parsed = parseInput(options, path);
            judge(reportParse(stdout, parsed), parsed.results.errorCode);
        }
        return status;
    }
    // checkFiles hands over the reports in command-line order, so output matches a run without -j.
    checkFiles(options, files, jobs, [&](const CheckReport& report) {
        std::fwrite(report.text.data(), 1, report.text.size(), stdout);
        judge(report.tree, report.code);
    });
    return status;
}

}  // namespace xmltool
