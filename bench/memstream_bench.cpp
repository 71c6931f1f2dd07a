// Memory stream against std::stringstream and plain memcpy; Base64 in both directions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/streams/VxMemStream.h>

using namespace VornCommon;

namespace {

constexpr size_t kTotal = 64u << 20; // bytes written, then read back
constexpr size_t kPiece = 8u << 10;  // size of each write and read
constexpr size_t kBase64 = 16u << 20;

const std::string& piece() {
    static const std::string p = [] {
        std::string s(kPiece, '\0');
        for (size_t i = 0; i < kPiece; ++i) s[i] = static_cast<char>(i * 31 + 7);
        return s;
    }();
    return p;
}

template <class Stream> void writeThenRead(Stream& s, char* buf) {
    const std::string& p = piece();
    for (size_t done = 0; done < kTotal; done += kPiece)
        s.write(p.data(), static_cast<std::streamsize>(kPiece));
    s.seekg(0);
    size_t got = 0;
    while (s.read(buf, static_cast<std::streamsize>(kPiece))) got += kPiece;
    if (got != kTotal) throw std::runtime_error("short read");
}

void BM_VxMemStream(benchmark::State& state) {
    std::unique_ptr<char[]> buf(new char[kPiece]);
    for (auto _ : state) {
        VxMemStream ms;
        writeThenRead(ms, buf.get());
        benchmark::DoNotOptimize(buf[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal) * 2);
}
BENCHMARK(BM_VxMemStream)->Unit(benchmark::kMillisecond);

void BM_StdStringStream(benchmark::State& state) {
    std::unique_ptr<char[]> buf(new char[kPiece]);
    for (auto _ : state) {
        std::stringstream ss;
        writeThenRead(ss, buf.get());
        benchmark::DoNotOptimize(buf[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal) * 2);
}
BENCHMARK(BM_StdStringStream)->Unit(benchmark::kMillisecond);

// The floor: the same pieces copied into one fresh block and back out.
void BM_PlainMemcpy(benchmark::State& state) {
    std::unique_ptr<char[]> buf(new char[kPiece]);
    const std::string& p = piece();
    for (auto _ : state) {
        std::unique_ptr<char[]> block(new char[kTotal]);
        for (size_t done = 0; done < kTotal; done += kPiece)
            std::memcpy(block.get() + done, p.data(), kPiece);
        benchmark::ClobberMemory();
        for (size_t done = 0; done < kTotal; done += kPiece)
            std::memcpy(buf.get(), block.get() + done, kPiece);
        benchmark::DoNotOptimize(buf[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal) * 2);
}
BENCHMARK(BM_PlainMemcpy)->Unit(benchmark::kMillisecond);

void fillBinary(VxMemStream& ms) {
    std::string bytes(kBase64, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    ms << bytes;
}

void BM_Base64Encode(benchmark::State& state) {
    VxMemStream src;
    fillBinary(src);
    for (auto _ : state) {
        src.begin();
        UnicodeString text = VxUtil::encodeBase64(src, kBase64);
        benchmark::DoNotOptimize(text.length());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBase64));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state) {
    VxMemStream src;
    fillBinary(src);
    UnicodeString text = VxUtil::encodeBase64(src, kBase64);
    for (auto _ : state) {
        VxMemStream out;
        VxUtil::decodeBase64(text.getBuffer(), text.length(), out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBase64));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
