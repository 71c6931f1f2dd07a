// Decoding 32 MiB of Shift_JIS, EUC-JP and ISO-8859-5 through VxConvStream and VxICUStream,
// read in 64 KiB blocks, beside the raw converters they sit on (iconv, ucnv_toUnicode) over the
// same bytes.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <map>
#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/streams/VxICUStream.h>

namespace {

// Input size cap of 32 MiB: input() appends whole sample units only while the total stays within
// it, so each input ends on a unit boundary, slightly under 32 MiB.
constexpr size_t kInputBytes = 32u << 20;
// Read size for the streams and block size for the raw converters; both raw output buffers come to
// four times this in bytes.
constexpr size_t kBlock = 64u << 10;

struct Encoding {
    const char* name;      // as handed to the streams
    const char* iconvName; // what VxConvStream resolves it to
    const char* sample;    // UTF-8 text repeated to fill the input
};

// Shift_JIS and EUC-JP share one sample, so their figures differ only by encoding.
const Encoding kEncodings[] = {
    {"Shift_JIS", "CP932",
     "日本語のテキストを変換する速さを測ります。カタカナ、ひらがな、漢字 ABC 123。\n"},
    {"EUC-JP", "EUC-JP",
     "日本語のテキストを変換する速さを測ります。カタカナ、ひらがな、漢字 ABC 123。\n"},
    {"ISO-8859-5", "ISO-8859-5", "Съешь же ещё этих мягких французских булок, да выпей чаю. 123\n"},
};

// 32 MiB of encoded text, made once per encoding.
const std::string& input(const Encoding& e) {
    // Keyed by encoding name; an empty entry means not yet built, so each encoding is converted
    // once and later calls return the same string.
    static std::map<std::string, std::string> cache;
    std::string& bytes = cache[e.name];
    if (bytes.empty()) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* conv = ucnv_open(e.name, &err);
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(e.sample);
        // Four bytes per UTF-16 unit is the capacity handed to ucnv_fromUChars; the string is then
        // cut to the byte count it returns.
        std::string unit(static_cast<size_t>(text.length()) * 4, '\0');
        unit.resize(
            static_cast<size_t>(ucnv_fromUChars(conv, &unit[0], static_cast<int32_t>(unit.size()),
                                                text.getBuffer(), text.length(), &err)));
        ucnv_close(conv);
        while (bytes.size() + unit.size() <= kInputBytes) bytes += unit;
    }
    return bytes;
}

// A read-only stream over memory, so that the source costs the same in every run.
class MemBuf : public std::streambuf {
public:
    // setg wants char*, hence the const_cast; the stream reads straight from the cached string,
    // which must outlive this buffer.
    explicit MemBuf(const std::string& s) {
        char* p = const_cast<char*>(s.data());
        setg(p, p, p + s.size());
    }
};

// Each iteration builds a fresh source and decoder, so opening the converter is timed too; total
// keeps the last pass's decoded size for the utf16_bytes counter.
template <class Stream> void streamDecode(benchmark::State& state, const Encoding& e) {
    const std::string& bytes = input(e);
    std::vector<char> block(kBlock);
    size_t total = 0;
    for (auto _ : state) {
        MemBuf buf(bytes);
        std::istream src(&buf);
        Stream in(&src, e.name);
        size_t out = 0;
        // A short final read returns false but gcount still holds its bytes; the loop stops only
        // when a read yields none.
        while (in.read(block.data(), kBlock) || in.gcount() > 0)
            out += static_cast<size_t>(in.gcount());
        benchmark::DoNotOptimize(out);
        total = out;
    }
    // Throughput counts encoded input bytes, not decoded output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["utf16_bytes"] = static_cast<double>(total);
}

void rawIconv(benchmark::State& state, const Encoding& e) {
    const std::string& bytes = input(e);
    std::vector<char> out(kBlock * 4);
    for (auto _ : state) {
        iconv_t cd = iconv_open("UTF-16LE", e.iconvName);
        size_t produced = 0, pos = 0, carry = 0;
        while (pos < bytes.size()) {
            // 64 KiB blocks of input; an incomplete sequence at a block end is carried over.
            size_t len = std::min(kBlock, bytes.size() - pos) + carry;
            char* in = const_cast<char*>(bytes.data()) + pos - carry;
            size_t inLeft = len;
            char* o = out.data();
            size_t oLeft = out.size();
            iconv(cd, &in, &inLeft, &o, &oLeft);
            produced += out.size() - oLeft;
            // Only the block's new bytes advance pos; the carried ones were already counted.
            pos += len - carry;
            carry = inLeft;
        }
        iconv_close(cd);
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void rawUcnv(benchmark::State& state, const Encoding& e) {
    const std::string& bytes = input(e);
    std::vector<UChar> out(kBlock * 2);
    for (auto _ : state) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* conv = ucnv_open(e.name, &err);
        size_t produced = 0;
        for (size_t pos = 0; pos < bytes.size(); pos += kBlock) {
            const char* src = bytes.data() + pos;
            const char* end = src + std::min(kBlock, bytes.size() - pos);
            // flush is set only on the last block, so the converter holds a split sequence across
            // block ends itself.
            const bool flush = end == bytes.data() + bytes.size();
            while (true) {
                UChar* t = out.data();
                err = U_ZERO_ERROR;
                ucnv_toUnicode(conv, &t, out.data() + out.size(), &src, end, nullptr, flush, &err);
                produced += static_cast<size_t>(t - out.data());
                // On overflow src already points past the consumed bytes, so the call repeats with
                // an emptied buffer until the block is used up.
                if (err != U_BUFFER_OVERFLOW_ERROR) break;
            }
        }
        ucnv_close(conv);
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Four benchmarks per encoding, each raw converter beside its stream wrapper, named like
// "RawUcnv/EUC-JP".
void registerAll() {
    for (const Encoding& e : kEncodings) {
        const std::string n = e.name;
        benchmark::RegisterBenchmark(("RawIconv/" + n).c_str(), rawIconv, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("VxConvStream/" + n).c_str(),
                                     streamDecode<VornCommon::VxConvStream>, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("RawUcnv/" + n).c_str(), rawUcnv, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("VxICUStream/" + n).c_str(),
                                     streamDecode<VornCommon::VxICUStream>, e)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Names are built at run time from kEncodings, so registration happens here before the library
    // parses its flags.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
