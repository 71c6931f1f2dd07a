// gzip streams against zlib's own gz file functions, the inflater against a bare inflate loop,
// and temporary-file naming from four threads.
//
// Ours and the peer run in turn within each iteration, so that the state of the machine weighs
// on both alike (which goes first alternates); counters are ratios of medians over the iterations
// ("speed_vs_zlib" = zlib's median time over ours: 1.0 is even, above 1 ours is faster) and both
// throughputs in MB/s. The time reported is ours. The 100 MB input is made at start-up in $TMPDIR
// and removed at exit.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include <vorncommon/streams/VxGzipStream.h>
#include <vorncommon/streams/VxInflaterStream.h>
#include <vorncommon/uri/VxTempFile.h>

#include "BenchInputs.h"

using namespace VornCommon;

namespace {

using BenchInputs::median;

constexpr size_t kReadBytes = 100u << 20;   // the gzip file's content
constexpr size_t kWriteBytes = 24u << 20;   // compressed at level 9 per side and iteration
constexpr size_t kInflateBytes = 64u << 20; // the in-memory deflate block's content
constexpr size_t kChunk = 64u << 10;        // read and write size of the callers

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string d = t && *t ? t : "/tmp";
    if (d.back() != '/') d += '/';
    return d;
}

/// Text-like content: words and numbers with some noise, about 4:1 at level 6.
std::string content(size_t n) {
    std::string s;
    s.reserve(n + 64);
    uint32_t x = 2463534242u;
    static const char* words[] = {"page ",  "block ", "inline ", "flow ",   "region ",
                                  "table ", "cell ",  "border ", "margin ", "font "};
    while (s.size() < n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s += words[x % 10];
        s += std::to_string(x % 10007);
        s += (x >> 16) % 9 == 0 ? '\n' : ' ';
    }
    s.resize(n);
    return s;
}

struct GzipFile {
    std::string path;
    GzipFile() {
        path = tempDir() + "vx_gzip_bench_" + std::to_string(getpid()) + ".gz";
        const std::string data = content(kReadBytes);
        gzFile gz = gzopen(path.c_str(), "wb6");
        if (!gz || gzwrite(gz, data.data(), static_cast<unsigned>(data.size())) <= 0)
            throw std::runtime_error("cannot write the benchmark's gzip file");
        gzclose(gz);
    }
    ~GzipFile() { std::remove(path.c_str()); }
};

const std::string& gzipPath() {
    static GzipFile file;
    return file.path;
}

void report(benchmark::State& state, const std::vector<double>& ours,
            const std::vector<double>& theirs, size_t bytes) {
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["ours_MBps"] = mb / median(ours);
    state.counters["zlib_MBps"] = mb / median(theirs);
    state.counters["speed_vs_zlib"] = median(theirs) / median(ours);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

size_t drain(std::istream& in, char* buf) {
    size_t total = 0;
    while (in.read(buf, kChunk) || in.gcount() > 0) total += static_cast<size_t>(in.gcount());
    return total;
}

/// Runs `ours` and `theirs` (each returns the bytes it handled, which must be `bytes`) in turn,
/// alternating which goes first, and reports the ratio of their median times.
template <class Ours, class Theirs>
void interleave(benchmark::State& state, size_t bytes, Ours ours, Theirs theirs) {
    std::vector<double> oursTimes, theirTimes;
    auto timed = [&](auto&& fn, bool& ok) {
        return BenchInputs::perRun([&] { ok = fn() == bytes; });
    };
    size_t round = 0;
    for (auto _ : state) {
        bool okOurs = false, okTheirs = false;
        double a, b;
        if (round++ % 2 == 0) {
            a = timed(ours, okOurs);
            b = timed(theirs, okTheirs);
        } else {
            b = timed(theirs, okTheirs);
            a = timed(ours, okOurs);
        }
        if (!okOurs || !okTheirs) {
            state.SkipWithError("wrong byte count");
            break;
        }
        oursTimes.push_back(a);
        theirTimes.push_back(b);
        state.SetIterationTime(a);
    }
    if (!oursTimes.empty()) report(state, oursTimes, theirTimes, bytes);
}

size_t zlibRead(const std::string& path, char* buf) {
    gzFile gz = gzopen(path.c_str(), "rb");
    size_t total = 0;
    int n;
    while ((n = gzread(gz, buf, kChunk)) > 0) total += static_cast<size_t>(n);
    gzclose(gz);
    return total;
}

/// Reading the 100 MB gzip file: ours in file mode (`streamMode` false) or over an ifstream.
void BM_GzipRead(benchmark::State& state, bool streamMode) {
    const std::string& path = gzipPath();
    std::unique_ptr<char[]> buf(new char[kChunk]);
    interleave(
        state, kReadBytes,
        [&] {
            if (streamMode) {
                std::ifstream file(path, std::ios::binary);
                VxGzipStream in(file);
                return drain(in, buf.get());
            }
            VxGzipStream in(path.c_str());
            return drain(in, buf.get());
        },
        [&] { return zlibRead(path, buf.get()); });
}
BENCHMARK_CAPTURE(BM_GzipRead, file_mode, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_CAPTURE(BM_GzipRead, stream_mode, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

/// Compressing at level 9 into /dev/null: VxGzipOStream over an ofstream against gzwrite.
void BM_GzipWriteLevel9(benchmark::State& state) {
    const std::string data = content(kWriteBytes);
    interleave(
        state, kWriteBytes,
        [&] {
            std::ofstream sink("/dev/null", std::ios::binary);
            VxGzipOStream out(sink);
            for (size_t done = 0; done < data.size(); done += kChunk)
                out.write(data.data() + done,
                          static_cast<std::streamsize>(std::min(kChunk, data.size() - done)));
            out.flush();
            return out ? data.size() : 0;
        },
        [&] {
            gzFile gz = gzopen("/dev/null", "wb9");
            size_t done = 0;
            for (; done < data.size(); done += kChunk)
                gzwrite(gz, data.data() + done,
                        static_cast<unsigned>(std::min(kChunk, data.size() - done)));
            return gzclose(gz) == Z_OK ? data.size() : 0;
        });
}
BENCHMARK(BM_GzipWriteLevel9)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

std::string rawDeflate(const std::string& data) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

/// The inflater stream over an in-memory block against inflate called in a loop on the same
/// block with the same 64 KB output buffer.
void BM_Inflater(benchmark::State& state) {
    const std::string block = rawDeflate(content(kInflateBytes));
    std::unique_ptr<char[]> buf(new char[kChunk]);
    interleave(
        state, kInflateBytes,
        [&] {
            VxInflaterStream in(block.data(), static_cast<unsigned>(block.size()), false);
            return drain(in, buf.get());
        },
        [&] {
            z_stream zs{};
            inflateInit2(&zs, -15);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
            zs.avail_in = static_cast<uInt>(block.size());
            size_t got = 0;
            int r;
            do {
                zs.next_out = reinterpret_cast<Bytef*>(buf.get());
                zs.avail_out = kChunk;
                r = inflate(&zs, Z_NO_FLUSH);
                got += kChunk - zs.avail_out;
            } while (r == Z_OK);
            inflateEnd(&zs);
            return got;
        });
}
BENCHMARK(BM_Inflater)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

/// Creating temporary files from four threads at once; the time is per file. The files are
/// deleted after the timed loop.
struct NameDirectory {
    std::string path = tempDir() + "vx_tempname_bench_" + std::to_string(getpid()) + "/";
    NameDirectory() { mkdir(path.c_str(), 0700); }
    ~NameDirectory() { rmdir(path.c_str()); }
};

void BM_GetTempFile(benchmark::State& state) {
    static NameDirectory dir; // made once, before any thread needs it
    std::vector<std::string> made;
    made.reserve(1 << 16);
    for (auto _ : state)
        made.push_back(VxTempFile::getTempFile(dir.path.c_str(), "b", ".tmp").c_str());
    for (const std::string& m : made) std::remove(m.c_str()); // after the timed loop
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTempFile)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
