// check_jobs.cpp - `check -j`: the files parsed on several threads, their
// reports printed in the order of the command line.
//
// The library's parser keeps no state between parses, but its settings (the
// encoding above all) are process-wide: they must not change while a parse
// runs.  Each file's encoding is therefore chosen first, one file after the
// other as check without threads chooses it; the files are then parsed in
// batches of one encoding, the settings installed before each batch.
#include "check_jobs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace xmltool {

namespace {

// The files of one encoding, by their place on the command line.
struct Batch {
    XMLNode::XMLCharEncoding encoding;
    std::vector<size_t> files;
};

// The reports, filled by the workers and printed by the caller's thread.
class Reports {
public:
    explicit Reports(size_t count) : reports(count), done(count, false) {}

    // A batch of `count` parses starts.
    void start(size_t count) {
        std::lock_guard<std::mutex> lock(mutex);
        running = count;
    }

    // Report `i` is done; `parsed` when it ends a parse of the batch.
    void finish(size_t i, CheckReport report, bool parsed) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports[i] = std::move(report);
            done[i] = true;
            if (parsed) running--;
        }
        changed.notify_one();
    }

    // Prints the reports in order as they are done, until the batch has
    // ended and the next report is not done (it belongs to a later batch),
    // or every report is printed.
    void print(const std::function<void(const CheckReport&)>& out) {
        std::unique_lock<std::mutex> lock(mutex);
        while (next < done.size()) {
            changed.wait(lock, [&] { return done[next] || running == 0; });
            if (!done[next]) break;
            CheckReport report = std::move(reports[next++]);
            // Printing needs no lock; the workers go on meanwhile.
            lock.unlock();
            out(report);
            lock.lock();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CheckReport> reports;
    std::vector<bool> done;
    size_t next = 0;
    size_t running = 0;
};

CheckReport check(Parsed& parsed) {
    if (!parsed.unreadable) parseOpened(parsed);
    CheckReport report;
    report.code = parsed.results.errorCode;
    report.tree = formatReport(parsed, report.text);
    return report;
}

}  // namespace

void checkFiles(const GlobalOptions& options, const std::vector<std::string>& files, size_t jobs,
                const std::function<void(const CheckReport&)>& print) {
    // Open every file and choose its encoding in order: a guess that fails
    // keeps the encoding in force, as it does when the files are parsed one
    // after the other (the library starts with UTF-8).
    std::vector<Parsed> inputs;
    inputs.reserve(files.size());
    std::vector<Batch> batches;
    XMLNode::XMLCharEncoding inForce = XMLNode::charEncodingUTF8;
    Reports reports(files.size());
    for (size_t i = 0; i < files.size(); i++) {
        inputs.push_back(openInput(files[i]));
        Parsed& parsed = inputs.back();
        if (parsed.unreadable) {
            reports.finish(i, check(parsed), false);
            continue;
        }
        const XMLNode::XMLCharEncoding guess =
            chooseEncoding(options, parsed.head.data(), parsed.head.size());
        const bool accepted = guess != XMLNode::charEncodingError;
        if (accepted) inForce = guess;
        parsed.encoding = accepted ? guess : XMLNode::charEncodingUTF8;
        size_t b = 0;
        while (b < batches.size() && batches[b].encoding != inForce) b++;
        if (b == batches.size()) batches.push_back(Batch{inForce, {}});
        batches[b].files.push_back(i);
    }

    for (const Batch& batch : batches) {
        installSettings(options, batch.encoding);
        reports.start(batch.files.size());
        std::atomic<size_t> taken{0};
        auto work = [&] {
            for (size_t k; (k = taken.fetch_add(1)) < batch.files.size();) {
                const size_t i = batch.files[k];
                Parsed parsed = std::move(inputs[i]);
                reports.finish(i, check(parsed), true);
            }
        };
        std::vector<std::thread> workers;
        const size_t wanted = jobs < batch.files.size() ? jobs : batch.files.size();
        try {
            while (workers.size() < wanted) workers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: those started do the work.
        }
        if (workers.empty()) work();
        // Print what is done while the batch runs.
        reports.print(print);
        for (std::thread& t : workers) t.join();
    }
    reports.print(print);
}

}  // namespace xmltool
