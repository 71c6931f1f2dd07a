// Reading every stream of a 50 MB compound file (512-byte sectors, so its FAT needs DIFAT
// sectors; large streams, mid-sized ones and many mini streams) to its end: OleCompFile
// against libgsf on the same file.
//
// Both run in turn within each iteration (which goes first alternates); counters are the
// ratio of median times ("speed_vs_libgsf" = libgsf's median over ours: above 1 ours is
// faster), both throughputs in MB of stream data per second, and each side's peak resident
// memory above the level before its run (kB). The file is written at start-up in $TMPDIR
// with the tests' compound-file writer and removed at exit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#if defined(VX_HAVE_LIBGSF)
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#endif

#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleStream.h>

#include "BenchInputs.h"
#include "archive/OleTestUtil.h"

using namespace VornCommon;

namespace {

using BenchInputs::median;

constexpr size_t kChunk = 64u << 10; // read size of the callers

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string d = t && *t ? t : "/tmp";
    if (d.back() != '/') d += '/';
    return d;
}

/// 40 streams of 1 MB, 80 of 100 kB in storages, 2000 mini streams of 100 to 4000 bytes.
class CompoundFile {
public:
    CompoundFile() : path(tempDir() + "vx_ole_bench_" + std::to_string(getpid()) + ".cfb") {
        oletest::Writer w;
        unsigned seed = 0;
        auto add = [&](const std::string& name, size_t size) {
            w.stream(name, oletest::pattern(size, ++seed));
            bytes += size;
        };
        for (int i = 0; i < 40; ++i) add("Big" + std::to_string(i), 1u << 20);
        for (int i = 0; i < 80; ++i)
            add("Store" + std::to_string(i % 8) + "/Mid" + std::to_string(i), 100000);
        for (int i = 0; i < 2000; ++i) add("Small" + std::to_string(i), 100 + (i * 37) % 3900);
        std::ofstream(path, std::ios::binary) << w.build().bytes;
    }
    ~CompoundFile() { std::remove(path.c_str()); }
    const std::string path;
    size_t bytes = 0;
};

const CompoundFile& compoundFile() {
    static CompoundFile f;
    return f;
}

size_t readOurs(const std::string& path) {
    OleCompFile file;
    if (!file.OLEopen(path.c_str())) std::abort();
    std::vector<char> buf(kChunk);
    size_t total = 0;
    const auto tree = file.getTree();
    for (size_t i = 0; i < tree.size(); ++i) {
        if (!file.getDirInfo(tree[i].id)->isStream()) continue;
        const OleDirPath p = file.getTreePath(tree, i);
        std::unique_ptr<OleStream> s(file.OLEopenStream(&p));
        long got;
        while ((got = s->OLEread(buf.data(), static_cast<long>(kChunk))) > 0)
            total += static_cast<size_t>(got);
    }
    return total;
}

#if defined(VX_HAVE_LIBGSF)
size_t readGsfTree(GsfInfile* dir, std::vector<guint8>& buf) {
    size_t total = 0;
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        if (!child) std::abort();
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            total += readGsfTree(GSF_INFILE(child), buf);
        } else {
            gsf_off_t left = gsf_input_size(child);
            while (left > 0) {
                const size_t want = static_cast<size_t>(std::min<gsf_off_t>(left, kChunk));
                if (!gsf_input_read(child, want, buf.data())) std::abort();
                total += want;
                left -= static_cast<gsf_off_t>(want);
            }
        }
        g_object_unref(child);
    }
    return total;
}

size_t readLibgsf(const std::string& path) {
    GError* err = nullptr;
    GsfInput* in = gsf_input_stdio_new(path.c_str(), &err);
    if (!in) std::abort();
    GsfInfile* ole = gsf_infile_msole_new(in, &err);
    g_object_unref(in);
    if (!ole) std::abort();
    std::vector<guint8> buf(kChunk);
    const size_t total = readGsfTree(ole, buf);
    g_object_unref(ole);
    return total;
}
#endif

template <class F> double timed(F f, size_t& bytes, long& peakKb) {
    const long before = BenchInputs::statusKb("VmRSS:");
    BenchInputs::resetPeak();
    const double s = BenchInputs::perRun([&] { bytes = f(); });
    peakKb = std::max(peakKb, BenchInputs::statusKb("VmHWM:") - before);
    return s;
}

void BM_OleReadAll(benchmark::State& state) {
    const std::string& path = compoundFile().path;
    const size_t expected = compoundFile().bytes;
#if defined(VX_HAVE_LIBGSF)
    gsf_init();
#endif
    std::vector<double> ours, theirs;
    long ourPeak = 0, theirPeak = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        size_t a = 0, b = 0;
        double ta = 0, tb = 0;
        auto runOurs = [&] { ta = timed([&] { return readOurs(path); }, a, ourPeak); };
#if defined(VX_HAVE_LIBGSF)
        auto runTheirs = [&] { tb = timed([&] { return readLibgsf(path); }, b, theirPeak); };
#else
        auto runTheirs = [&] { b = expected; };
#endif
        if (oursFirst) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        oursFirst = !oursFirst;
        if (a != expected || b != expected) state.SkipWithError("short read");
        ours.push_back(ta);
        theirs.push_back(tb);
        state.SetIterationTime(ta);
    }
    const double mb = static_cast<double>(expected) / 1e6;
    state.counters["ours_MBps"] = mb / median(ours);
    state.counters["ours_peak_kB"] = static_cast<double>(ourPeak);
#if defined(VX_HAVE_LIBGSF)
    state.counters["libgsf_MBps"] = mb / median(theirs);
    state.counters["libgsf_peak_kB"] = static_cast<double>(theirPeak);
    state.counters["speed_vs_libgsf"] = median(theirs) / median(ours);
#endif
}

BENCHMARK(BM_OleReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
