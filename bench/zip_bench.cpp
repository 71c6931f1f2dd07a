// Reading every entry of a 100 MB zip archive (mixed stored and deflated entries) to its end:
// VxZipFile against libzip on the same file.
//
// Both run in turn within each iteration (which goes first alternates); counters are the
// ratio of median times ("speed_vs_libzip" = libzip's median over ours: above 1 ours is
// faster), both throughputs in MB of entry data per second, and each side's peak resident
// memory above the level before its run (kB; the kernel's peak is reset before each side).
// The archive is written at start-up in $TMPDIR and removed at exit. Times are the thread's CPU
// time.
//
// BM_ZipDeclaredSizeBound reads an entry that declares 100 bytes and holds 1 GiB of deflated
// zeros: the time and memory must stay those of the 100 bytes (and the stream ends bad).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#if defined(VX_HAVE_LIBZIP)
#include <zip.h>
#endif

#include <vorncommon/archive/VxZipFile.h>

#include "BenchInputs.h"

using namespace VornCommon;

namespace {

using BenchInputs::median;

constexpr size_t kEntryData = 100u << 20; // entry bytes in the archive
constexpr size_t kEntrySize = 1u << 20;   // bytes per entry
constexpr size_t kChunk = 64u << 10;      // read size of the callers

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string d = t && *t ? t : "/tmp";
    if (d.back() != '/') d += '/';
    return d;
}

void put16(std::string& o, unsigned v) {
    o += static_cast<char>(v & 0xFF);
    o += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

std::string deflateRaw(const std::string& in) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(in.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

/// Even entries deflated text, odd entries stored (already compressed-looking) bytes.
std::string entryContent(size_t index) {
    std::string s;
    s.reserve(kEntrySize);
    uint32_t x = 2463534242u + static_cast<uint32_t>(index);
    static const char* words[] = {"page ",  "block ", "inline ", "flow ",   "region ",
                                  "table ", "cell ",  "border ", "margin ", "font "};
    while (s.size() < kEntrySize) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if (index % 2)
            s += static_cast<char>(x & 0xFF);
        else
            s += words[x % 10];
    }
    s.resize(kEntrySize);
    return s;
}

/// A complete archive (local headers, central directory, end record).
class Archive {
public:
    Archive() : path(tempDir() + "vx_zip_bench_" + std::to_string(getpid()) + ".zip") {
        std::ofstream out(path, std::ios::binary);
        std::string central;
        uint32_t offset = 0;
        const size_t count = kEntryData / kEntrySize;
        for (size_t i = 0; i < count; ++i) {
            const std::string data = entryContent(i);
            const bool deflated = i % 2 == 0;
            const std::string body = deflated ? deflateRaw(data) : data;
            const uint32_t crc = static_cast<uint32_t>(crc32(
                0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
            const std::string name = "entry" + std::to_string(i) + (deflated ? ".txt" : ".bin");
            std::string h;
            put32(h, 0x04034B50);
            put16(h, 20);
            put16(h, 0);
            put16(h, deflated ? 8 : 0);
            put16(h, 0);
            put16(h, 0x21);
            put32(h, crc);
            put32(h, static_cast<uint32_t>(body.size()));
            put32(h, static_cast<uint32_t>(data.size()));
            put16(h, static_cast<unsigned>(name.size()));
            put16(h, 0);
            h += name;
            std::string c;
            put32(c, 0x02014B50);
            put16(c, 20);
            c += h.substr(4, 26);
            put16(c, 0);
            put16(c, 0);
            put16(c, 0);
            put32(c, 0);
            put32(c, offset);
            c += name;
            central += c;
            out << h << body;
            offset += static_cast<uint32_t>(h.size() + body.size());
        }
        std::string end;
        put32(end, 0x06054B50);
        put16(end, 0);
        put16(end, 0);
        put16(end, static_cast<unsigned>(count));
        put16(end, static_cast<unsigned>(count));
        put32(end, static_cast<uint32_t>(central.size()));
        put32(end, offset);
        put16(end, 0);
        out << central << end;
    }
    ~Archive() { std::remove(path.c_str()); }
    const std::string path;
};

const Archive& archive() {
    static Archive a;
    return a;
}

size_t readOurs(const std::string& path) {
    VxZipFile zip(path.c_str());
    std::vector<char> buf(kChunk);
    size_t total = 0;
    for (int i = 0; i < zip.getFileEntryCount(); ++i) {
        std::unique_ptr<std::istream> in(zip.getFileEntry(i)->getUncompressedStream(true));
        while (in->read(buf.data(), kChunk) || in->gcount() > 0)
            total += static_cast<size_t>(in->gcount());
        if (in->bad()) std::abort();
    }
    return total;
}

#if defined(VX_HAVE_LIBZIP)
size_t readLibzip(const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) std::abort();
    std::vector<char> buf(kChunk);
    size_t total = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) std::abort();
        zip_int64_t got;
        while ((got = zip_fread(f, buf.data(), kChunk)) > 0) total += static_cast<size_t>(got);
        if (got < 0) std::abort();
        zip_fclose(f);
    }
    zip_close(z);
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

void BM_ZipReadAll(benchmark::State& state) {
    const std::string& path = archive().path;
    std::vector<double> ours, theirs;
    long ourPeak = 0, theirPeak = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        size_t a = 0, b = 0;
        double ta = 0, tb = 0;
        auto runOurs = [&] { ta = timed([&] { return readOurs(path); }, a, ourPeak); };
#if defined(VX_HAVE_LIBZIP)
        auto runTheirs = [&] { tb = timed([&] { return readLibzip(path); }, b, theirPeak); };
#else
        auto runTheirs = [&] { b = kEntryData; };
#endif
        if (oursFirst) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        oursFirst = !oursFirst;
        if (a != kEntryData || b != kEntryData) state.SkipWithError("short read");
        ours.push_back(ta);
        theirs.push_back(tb);
        state.SetIterationTime(ta);
    }
    const double mb = static_cast<double>(kEntryData) / 1e6;
    state.counters["ours_MBps"] = mb / median(ours);
    state.counters["ours_peak_kB"] = static_cast<double>(ourPeak);
#if defined(VX_HAVE_LIBZIP)
    state.counters["libzip_MBps"] = mb / median(theirs);
    state.counters["libzip_peak_kB"] = static_cast<double>(theirPeak);
    state.counters["speed_vs_libzip"] = median(theirs) / median(ours);
#endif
}

BENCHMARK(BM_ZipReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// One stored-in-memory archive: a deflated entry of 1 GiB of zeros (one compressed MiB
// repeated, so it is cheap to build) whose headers declare 100 bytes.
std::string bombArchive() {
    std::string zeros(kEntrySize, '\0'), chunk(1 << 16, '\0');
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    zs.avail_in = static_cast<uInt>(zeros.size());
    zs.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
    zs.avail_out = static_cast<uInt>(chunk.size());
    deflate(&zs, Z_FULL_FLUSH);
    chunk.resize(chunk.size() - zs.avail_out);
    deflateEnd(&zs);
    std::string data;
    for (int i = 0; i < 1024; ++i) data += chunk;
    data += std::string("\x03\x00", 2);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), 100));
    const std::string name = "bomb.bin";
    auto header = [&](std::string& o, bool central) {
        put32(o, central ? 0x02014B50 : 0x04034B50);
        if (central) put16(o, 20);
        put16(o, 20);
        put16(o, 0);
        put16(o, 8);
        put32(o, 0);
        put32(o, crc);
        put32(o, static_cast<uint32_t>(data.size()));
        put32(o, 100);
        put16(o, static_cast<unsigned>(name.size()));
        put16(o, 0);
        if (central) o.append(16, '\0'); // comment, disk, attributes, offset 0
        o += name;
    };
    std::string out;
    header(out, false);
    out += data;
    std::string cd;
    header(cd, true);
    const auto cdOffset = static_cast<uint32_t>(out.size());
    out += cd;
    put32(out, 0x06054B50);
    put32(out, 0);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<uint32_t>(cd.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

void BM_ZipDeclaredSizeBound(benchmark::State& state) {
    const std::string bytes = bombArchive();
    std::vector<char> buf(kChunk);
    long peak = 0;
    for (auto _ : state) {
        size_t got = 0;
        const double s = timed(
            [&] {
                std::istringstream in(bytes);
                VxZipFile zip(&in, false);
                std::unique_ptr<std::istream> s(zip.getFileEntry(0)->getUncompressedStream(true));
                size_t n = 0;
                while (s->read(buf.data(), kChunk) || s->gcount() > 0)
                    n += static_cast<size_t>(s->gcount());
                if (!s->bad()) std::abort();
                return n;
            },
            got, peak);
        if (got != 100) state.SkipWithError("not bounded by the declared size");
        state.SetIterationTime(s);
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
}

BENCHMARK(BM_ZipDeclaredSizeBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
