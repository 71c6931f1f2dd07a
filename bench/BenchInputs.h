// The documents the XML benchmarks read: four real data files that Debian packages install
// (scripts/setup lists the packages) and the two large generated ones, written on first use into
// $VX_BENCH_DATA (default: ./bench-data) by the shared deterministic generator. A real file that
// is missing makes its benchmarks skip with a message.
#ifndef VORNCOMMON_BENCH_BENCHINPUTS_H
#define VORNCOMMON_BENCH_BENCHINPUTS_H

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace BenchInputs {

struct Input {
    const char* label; // the benchmark's argument name
    const char* path;  // absolute, or a file name of the generator's output
    const char* kind;
};

// Generated ones first: the benchmark names of these two predate the others.
inline const std::vector<Input>& all() {
    static const std::vector<Input> inputs = {
        {"data50m", "data-50m.xml", "generated data records, 50 MB"},
        {"doc20m", "doc-20m.xml", "generated mixed content, 20 MB"},
        {"subtags", "/usr/share/liblangtag/language-subtag-registry.xml",
         "record list (liblangtag-common)"},
        {"iso639", "/usr/share/xml/iso-codes/iso_639-3.xml",
         "attribute-heavy records with an internal subset (iso-codes)"},
        {"mime", "/usr/share/mime/packages/freedesktop.org.xml",
         "configuration database with an internal subset (shared-mime-info)"},
        {"gir", "/usr/share/gir-1.0/Gsf-1.gir", "API description (libgsf-1-dev)"},
    };
    return inputs;
}

inline bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

inline std::string dataDir() {
    const char* env = std::getenv("VX_BENCH_DATA");
    return env ? env : "bench-data";
}

// The bytes of an input (cached); empty when it cannot be had.
inline const std::string& bytes(const std::string& file) {
    static std::map<std::string, std::string> cache;
    auto it = cache.find(file);
    if (it != cache.end()) return it->second;
    std::string path = file;
    if (file[0] != '/') {
        const std::string dir = dataDir();
        path = dir + "/" + file;
        if (!exists(path)) {
            const std::string gen = std::string(VX_SOURCE_DIR) + "/../shared/bench/gen_xml.py";
            const std::string cmd = "mkdir -p '" + dir + "' && python3 '" + gen + "' '" + dir + "'";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "generator failed: %s\n", cmd.c_str());
        }
    }
    std::string& slot = cache[file];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "skipping %s: not found (see scripts/setup)\n", path.c_str());
        return slot;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    slot = ss.str();
    return slot;
}

// CPU time of the calling thread: the machine is shared, and wall time would count the other
// users' work. The per-thread clock is exact to the nanosecond; the resource-usage counters
// advance only at scheduler ticks.
inline double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Shortest CPU time one sample of a ratio may take: below it the clock's resolution and the
// cache state of a single run decide the figure.
constexpr double kMinSampleSeconds = 0.2;

// Runs fn until at least kMinSampleSeconds of CPU time have passed and returns the CPU time of
// one run. A run longer than that is timed alone.
template <class Fn> double perRun(Fn&& fn) {
    const double t0 = cpuSeconds();
    double elapsed = 0;
    int runs = 0;
    do {
        fn();
        ++runs;
        elapsed = cpuSeconds() - t0;
    } while (elapsed < kMinSampleSeconds);
    return elapsed / runs;
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when absent.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return 0;
}

// Starts the peak resident size ("VmHWM:") again from the current one.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds for the interleaved runs: every sample already lasts at least kMinSampleSeconds, so a
// few rounds give a stable median; the large inputs, whose single runs are long, get fewer.
inline int roundsFor(size_t size) {
    if (size >= 20u << 20) return 5;
    return 7;
}

} // namespace BenchInputs

#endif
