// Spreadsheet format strings: 20 common formats compiled once, 1,000,000 (value, format)
// pairs rendered. The same pairs are timed under ssf by xlsfmt_ssf_bench.js (run it by hand
// with node); give its rate in XLSFMT_SSF_RATE (renders per second) to get the ratio as a
// counter. The pairs come from a 32-bit linear congruential generator both files share.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include <vorncommon/format/XlsFormatString.h>

using namespace VornCommon;

namespace {

const char16_t* const kFormats[20] = {
    u"General",
    u"0",
    u"0.00",
    u"#,##0",
    u"#,##0.00",
    u"0%",
    u"0.00%",
    u"0.00E+00",
    u"# ?/?",
    u"# ?\?/??",
    u"m/d/yyyy",
    u"d-mmm-yy",
    u"h:mm AM/PM",
    u"h:mm:ss",
    u"m/d/yyyy h:mm",
    u"[h]:mm:ss",
    u"yyyy-mm-dd",
    u"#,##0_);[Red](#,##0)",
    u"$#,##0.00_);($#,##0.00)",
    u"mmm d, yyyy",
};
constexpr bool kIsDate[20] = {false, false, false, false, false, false, false, false, false, false,
                              true,  true,  true,  true,  true,  true,  true,  false, false, true};

struct Pair {
    int format;
    double value;
};

const std::vector<Pair>& pairs() {
    static const std::vector<Pair> out = [] {
        std::vector<Pair> p;
        p.reserve(1000000);
        uint32_t x = 12345;
        for (int i = 0; i < 1000000; ++i) {
            x = x * 1664525u + 1013904223u;
            const int f = static_cast<int>(x % 20);
            x = x * 1664525u + 1013904223u;
            double v;
            if (kIsDate[f])
                v = 30000 + static_cast<double>(x % 2000000) / 100;
            else
                v = (static_cast<double>(x % 2000001) - 1000000) / 100;
            p.push_back({f, v});
        }
        return p;
    }();
    return out;
}

void BM_Xlsfmt_compiled(benchmark::State& state) {
    XlsFormatString x;
    std::vector<FMT2> compiled(20);
    for (int f = 0; f < 20; ++f) x.fmtget(kFormats[f], &compiled[static_cast<size_t>(f)]);
    const std::vector<Pair>& p = pairs();
    UnicodeString out;
    int64_t chars = 0;
    for (auto _ : state) {
        for (const Pair& pr : p) {
            x.fmtnum(compiled[static_cast<size_t>(pr.format)], pr.value, out);
            chars += out.length();
        }
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(p.size());
    state.SetItemsProcessed(static_cast<int64_t>(n));
    // Compare with ssf's checksum / (3 * 1,000,000): equal output lengths on the same pairs.
    // (The sum is reported rather than passed to DoNotOptimize: that gave a garbage sum in
    // the GCC 12 Release build.)
    state.counters["chars_per_render"] = static_cast<double>(chars) / n;
    if (const char* ssf = std::getenv("XLSFMT_SSF_RATE")) {
        // items per second relative to the given ssf rate
        state.counters["ratio_vs_ssf"] =
            benchmark::Counter(n / std::atof(ssf), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_Xlsfmt_compiled)->Unit(benchmark::kMillisecond);

// Compiling on every call, as FormatString does.
void BM_Xlsfmt_formatString(benchmark::State& state) {
    XlsFormatString x;
    const std::vector<Pair>& p = pairs();
    int64_t chars = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < p.size(); i += 10)
            chars += x.FormatString(kFormats[p[i].format], p[i].value).length();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.size() / 10));
    // The sum is reported so that the rendering cannot be optimised away.
    state.counters["chars_per_render"] =
        static_cast<double>(chars) / static_cast<double>(state.iterations() * (p.size() / 10));
}
BENCHMARK(BM_Xlsfmt_formatString)->Unit(benchmark::kMillisecond);

// One format of 32,767 placeholders (the most a section counts), compiled and rendered, and
// one of 32,768, which is refused. Thread CPU time: the machine is shared.
void BM_Xlsfmt_largeFormat(benchmark::State& state) {
    XlsFormatString x;
    const int32_t n = static_cast<int32_t>(state.range(0));
    const UnicodeString big(n, static_cast<UChar32>(u'0'), n);
    int64_t chars = 0;
    for (auto _ : state) {
        timespec t0, t1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        chars += x.FormatString(big, 1.5).length();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        state.SetIterationTime(static_cast<double>(t1.tv_sec - t0.tv_sec) +
                               static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9);
    }
    state.counters["chars_per_render"] =
        static_cast<double>(chars) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Xlsfmt_largeFormat)
    ->Arg(32767)
    ->Arg(32768)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
