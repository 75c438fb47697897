// check_jobs.h - `check -j`: checking several files on several threads.
#ifndef XMLTOOL_CHECK_JOBS_H
#define XMLTOOL_CHECK_JOBS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "xmltool.h"

namespace xmltool {

// What check has to say about one file.
struct CheckReport {
    std::string text;  // the diagnostics, as reportParse prints them
    XMLError code = errorNone;
    bool tree = false;  // the parse gave a tree (perhaps with warnings)
};

// Parses each of `files` on up to `jobs` threads and hands each report to
// `print` in the order of `files`, each as soon as it and those before it
// are done.  Every document is parsed under the settings that check without
// threads would have installed for it; the settings change only between
// batches of parses.
void checkFiles(const GlobalOptions& options, const std::vector<std::string>& files, size_t jobs,
                const std::function<void(const CheckReport&)>& print);

}  // namespace xmltool

#endif
