// reader_bench.cpp - measures the reading of a large document of records
// (xml_record_file writes one) by each reader engine (reader_engines.h): our
// record reader, our parseFile of the whole file as its reference, libxml2's
// xmlTextReader expanding each record, and expat counting tags as the floor.
//
// Every run of an engine reads the whole file in a child process of its own
// (isolated_run.h), so that each engine's peak of resident memory is its own
// and no engine meets a heap another left behind.  Speeds are the file's
// size over the median time of the runs, in CPU time of the child (every
// thread of it: on a machine shared with other work it moves much less than
// wall-clock time) and, beside it, in wall-clock time.  MB is 10^6 bytes.
// The peak is the largest of the runs' maximum resident set sizes; the row
// "process alone" is that of a child that does nothing, what every peak
// includes.  The file is read once before the runs, so every engine finds
// it in the page cache.
//
// parseFile holds the whole text and the whole tree: it is left out, and
// said so, when the system's available memory is short of
// kParseFileBytesPerFileByte times the file's size.
//
// Usage: xml_reader_bench [--runs N] [--engine a,b,...] <file> <record name>
#include "isolated_run.h"
#include "measure.h"
#include "reader_engines.h"
#include "report.h"
#include "selection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bench;

namespace bench {

// One engine's reading of the whole file: the only function whose
// instructions bench/callgrind.sh collects (--toggle-collect) when it counts
// the engines under callgrind.
[[gnu::noinline]] long long measuredRead(const ReaderEngine& engine, const char* path,
                                         const char* record) {
    return engine.run(path, record);
}

}  // namespace bench

namespace {

const double kBytesPerMB = 1e6;
const double kBytesPerMiB = 1024.0 * 1024.0;
const double kBytesPerKiB = 1024.0;
const double kBytesPerGB = 1e9;
const int kDefaultRuns = 5;
// The targets of the record reader, as speed ratios: at least this many
// times parseFile's speed on the same file, and libxml2's reader's.
const double kReaderOverParseFile = 0.8;
const double kReaderOverLibxml2 = 2.0;
// parseFile's peak over the file's size: the text read whole, and a tree of
// records of about 5.4 times the text (bench/RESULTS.md, records.xml), with
// room to spare.
const double kParseFileBytesPerFileByte = 8.0;
// The pieces in which the file is read into the page cache.
const size_t kWarmPieceBytes = 1 << 20;

struct Options {
    int runs = kDefaultRuns;
    std::string engines;  // comma-separated names; empty means all
    std::string file;
    std::string record;
};

// The runs of one engine, summed up.
struct Measured {
    const ReaderEngine* engine = nullptr;
    bool ok = false;
    long long records = -1;
    double cpuSeconds = -1;   // median
    double wallSeconds = -1;  // median
    double peakBytes = -1;    // the largest of the runs
    std::vector<double> cpuRuns;
};

// Reads the whole file once; its size in bytes, or -1 when it cannot be read.
double warmPageCache(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::vector<char> piece(kWarmPieceBytes);
    double bytes = 0;
    size_t n;
    while ((n = std::fread(piece.data(), 1, piece.size(), f)) > 0) bytes += static_cast<double>(n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok ? bytes : -1;
}

// MemAvailable of /proc/meminfo in bytes, or -1 when it cannot be read.
double availableMemory() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return -1;
    char line[256];
    double bytes = -1;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            bytes = static_cast<double>(kib) * kBytesPerKiB;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}

Measured measure(const ReaderEngine& engine, const Options& o) {
    Measured m;
    m.engine = &engine;
    std::vector<double> cpu, wall;
    for (int i = 0; i < o.runs; i++) {
        const IsolatedRun run =
            runIsolated([&]() { return measuredRead(engine, o.file.c_str(), o.record.c_str()); });
        if (!run.ended || run.result < 0) return m;
        if (m.records >= 0 && run.result != m.records) return m;
        m.records = run.result;
        cpu.push_back(run.cpuSeconds);
        wall.push_back(run.wallSeconds);
        m.peakBytes = std::max(m.peakBytes, run.peakBytes);
    }
    m.ok = true;
    m.cpuRuns = cpu;
    m.cpuSeconds = median(cpu);
    m.wallSeconds = median(wall);
    return m;
}

bool parseOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> operands;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--engine" && i + 1 < argc)
            o.engines = argv[++i];
        else if (!a.empty() && a[0] != '-')
            operands.push_back(a);
        else
            return false;
    }
    if (operands.size() != 2) return false;
    o.file = operands[0];
    o.record = operands[1];
    return true;
}

double speed(double mb, double seconds) { return seconds > 0 ? mb / seconds : -1; }

// The engine whose records every engine must meet: expat, or the first
// engine that read the file; null when none did.
const Measured* countingEngine(const std::vector<Measured>& results) {
    const Measured* counted = nullptr;
    for (const Measured& m : results)
        if (m.ok && (!counted || std::strcmp(m.engine->name, "expat") == 0)) counted = &m;
    return counted;
}

// Our record reader's runs, when it read the file and met the records every
// engine must meet; else null.
const Measured* comparedReader(const std::vector<Measured>& results) {
    const Measured* counted = countingEngine(results);
    for (const Measured& m : results)
        if (m.ok && m.records == counted->records && std::strcmp(m.engine->name, "reader") == 0)
            return &m;
    return nullptr;
}

// Prints the table of the engines, then every engine that failed or met
// other records than the rest.  Returns the number of those.
int printEngines(const std::vector<Measured>& results, const IsolatedRun& alone, double mb) {
    std::printf(
        "| engine | what it does | records | MB/s (CPU) | MB/s (wall) | MB/s (CPU) of each run "
        "| peak resident MB | reader / this (CPU) |\n");
    std::printf("|---|---|---:|---:|---:|---|---:|---:|\n");
    std::printf("| process alone | a child that does nothing | - | - | - | - | %s | - |\n",
                cell(alone.ended ? alone.peakBytes / kBytesPerMB : -1, "%.1f").c_str());
    const Measured* reader = comparedReader(results);
    int failures = 0;
    for (const Measured& m : results) {
        if (!m.ok) {
            std::printf("| %s | %s | failed | | | | | |\n", m.engine->name, m.engine->what);
            failures++;
            continue;
        }
        std::string each;
        for (double s : m.cpuRuns) each += (each.empty() ? "" : ", ") + cell(speed(mb, s), "%.0f");
        const double ratio = reader && &m != reader ? m.cpuSeconds / reader->cpuSeconds : -1;
        std::printf("| %s | %s | %lld | %s | %s | %s | %s | %s |\n", m.engine->name, m.engine->what,
                    m.records, cell(speed(mb, m.cpuSeconds), "%.0f").c_str(),
                    cell(speed(mb, m.wallSeconds), "%.0f").c_str(), each.c_str(),
                    cell(m.peakBytes / kBytesPerMB, "%.1f").c_str(), cell(ratio, "%.2fx").c_str());
    }
    const Measured* counted = countingEngine(results);
    for (const Measured& m : results) {
        if (!m.ok || m.records == counted->records) continue;
        std::printf("\n%s met %lld records, %s %lld: not the same records\n", m.engine->name,
                    m.records, counted->engine->name, counted->records);
        failures++;
    }
    return failures;
}

// The reader's targets against parseFile and libxml2's reader, those that
// were measured.
std::vector<Target> readerTargets(const Measured& reader, const std::vector<Measured>& results,
                                  double mb, const std::string& document) {
    std::vector<Target> targets;
    auto rate = [&](double seconds) { return cell(speed(mb, seconds), "%.0f MB/s"); };
    auto resident = [](double bytes) { return cell(bytes / kBytesPerMB, "%.0f MB"); };
    for (const Measured& m : results) {
        if (!m.ok || &m == &reader) continue;
        const bool parseFile = std::strcmp(m.engine->name, "parseFile") == 0;
        const bool libxml2 = std::strcmp(m.engine->name, "libxml2") == 0;
        if (!parseFile && !libxml2) continue;
        const std::string note = "wall " + rate(reader.wallSeconds) + " against " +
                                 rate(m.wallSeconds) + "; peak resident " +
                                 resident(reader.peakBytes) + " against " + resident(m.peakBytes);
        targets.push_back(Target{std::string("record reader vs ") +
                                     (parseFile ? "parseFile" : "libxml2 xmlTextReader + Expand"),
                                 document, rate(reader.cpuSeconds), rate(m.cpuSeconds), note,
                                 m.cpuSeconds / reader.cpuSeconds,
                                 parseFile ? kReaderOverParseFile : kReaderOverLibxml2, false});
    }
    return targets;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--engine a,b,...] <file> <record name>\n"
                     "engines: reader, parseFile, libxml2, expat\n",
                     argv[0]);
        return 2;
    }
    const double fileBytes = warmPageCache(o.file);
    if (fileBytes <= 0) {
        std::fprintf(stderr, "cannot read %s (run xml_record_file first)\n", o.file.c_str());
        return 1;
    }
    const double mb = fileBytes / kBytesPerMB;

    std::vector<ReaderEngine> all;
    addOurReaders(all);
#ifdef HAVE_LIBXML2
    addLibxml2Reader(all);
#endif
#ifdef HAVE_EXPAT
    addExpatReader(all);
#endif
    const double available = availableMemory();
    std::vector<ReaderEngine> engines;
    for (const ReaderEngine& e : all) {
        if (!selected(o.engines, e.name)) continue;
        if (std::strcmp(e.name, "parseFile") == 0 && available >= 0 &&
            available < kParseFileBytesPerFileByte * fileBytes) {
            std::printf("parseFile left out: %.1f GB of memory available, %.1f GB asked\n",
                        available / kBytesPerGB,
                        kParseFileBytesPerFileByte * fileBytes / kBytesPerGB);
            continue;
        }
        engines.push_back(e);
    }

    double load[1] = {-1};
    getloadavg(load, 1);
    std::printf(
        "Reading %s (%.1f MB, %.1f MiB) record by record, the record element <%s>.\n"
        "Median of %d runs, each in a process of its own; MB = 10^6 bytes; every speed is the "
        "file's size over the time.\n"
        "Load average at the start %.2f; memory available %.1f GB.\n",
        o.file.c_str(), mb, fileBytes / kBytesPerMiB, o.record.c_str(), o.runs, load[0],
        available / kBytesPerGB);

    const IsolatedRun alone = runIsolated([]() { return 0LL; });
    std::vector<Measured> results;
    for (const ReaderEngine& e : engines) results.push_back(measure(e, o));

    const std::string document = baseName(o.file);
    std::printf("\n### Reading %s (%.1f MB)\n\n", document.c_str(), mb);
    const int failures = printEngines(results, alone, mb);
    const Measured* reader = comparedReader(results);
    std::vector<Target> targets;
    if (reader) targets = readerTargets(*reader, results, mb, document);
    printTargets(targets);
    return failures ? 1 : 0;
}
