// Property texts through VxParser::parse / parseColor: a realistic mix of 10,000 texts
// (lengths with units, keywords, colours in every notation, quoted strings). Beside it, a
// bare baseline (strtod on a UTF-8 copy plus a unit compare) gives a ratio, and a counting
// operator new checks that numeric values are parsed without touching the heap.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxValue.h>

using namespace VornCommon;

namespace {
std::atomic<long> g_allocs{0};
} // namespace

// The replacement pair allocates with malloc, so free is the matching release; GCC cannot
// see that once the pair is inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Text {
    UnicodeString text;
    bool color;   // a colour property: goes through parseColor
    bool numeric; // parses to a number: must not allocate
};

const std::vector<Text>& corpus() {
    static const std::vector<Text> texts = [] {
        std::mt19937 rng(12345);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const char* units[] = {"pt", "mm", "in", "cm", "em", "px", "%", "pc", "", "deg", "ms"};
        const char* keywords[] = {"auto",    "bold",   "inherit", "solid",       "none",
                                  "justify", "italic", "always",  "transparent", "start"};
        const char* colorWords[] = {"red", "navy", "lightgoldenrodyellow", "gray", "black"};
        const char* fonts[] = {"'Times New Roman'", "\"Arial Unicode MS\"", "'MS Mincho'",
                               "\"Noto Sans CJK JP\""};
        std::vector<Text> out;
        char buf[128];
        for (int i = 0; i < 10000; ++i) {
            int kind = pick(100);
            Text t{UnicodeString(), false, false};
            if (kind < 45) { // lengths and numbers
                int u = pick(11);
                if (pick(3) == 0)
                    std::snprintf(buf, sizeof buf, "%d%s", pick(200) - 20, units[u]);
                else
                    std::snprintf(buf, sizeof buf, "%.*f%s", 1 + pick(3),
                                  (pick(20000) - 2000) / 100.0, units[u]);
                t.numeric = true;
            } else if (kind < 65) {
                std::snprintf(buf, sizeof buf, "%s", keywords[pick(10)]);
            } else if (kind < 90) { // colours
                t.color = true;
                switch (pick(7)) {
                case 0:
                    std::snprintf(buf, sizeof buf, "#%03x", pick(4096));
                    break;
                case 1:
                    std::snprintf(buf, sizeof buf, "#%06X", pick(0x1000000));
                    break;
                case 2:
                    std::snprintf(buf, sizeof buf, "rgb(%d, %d, %d)", pick(256), pick(256),
                                  pick(256));
                    break;
                case 3:
                    std::snprintf(buf, sizeof buf, "rgb(%d%%,%d%%,%d%%)", pick(101), pick(101),
                                  pick(101));
                    break;
                case 4:
                    std::snprintf(buf, sizeof buf, "cmyk(%.2f,%.2f,%.2f,%.2f)", pick(100) / 100.0,
                                  pick(100) / 100.0, pick(100) / 100.0, pick(100) / 100.0);
                    break;
                case 5:
                    std::snprintf(buf, sizeof buf, "rgb-icc(%d,%d,%d,#CMYK,0,%.1f,1,0)", pick(256),
                                  pick(256), pick(256), pick(10) / 10.0);
                    break;
                default:
                    std::snprintf(buf, sizeof buf, "%s", colorWords[pick(5)]);
                    break;
                }
            } else {
                std::snprintf(buf, sizeof buf, "%s", fonts[pick(4)]);
            }
            t.text = UnicodeString(buf, -1, US_INV);
            out.push_back(t);
        }
        return out;
    }();
    return texts;
}

VxValue parseOne(const Text& t) {
    return t.color ? VxParser::parseColor(t.text, true) : VxParser::parse(t.text);
}

void BM_VxParser_mix(benchmark::State& state) {
    const auto& texts = corpus();
    long kinds = 0;
    for (auto _ : state) {
        for (const Text& t : texts) {
            VxValue v = parseOne(t);
            kinds += v.getValueType();
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
    benchmark::DoNotOptimize(kinds);
}
BENCHMARK(BM_VxParser_mix)->Unit(benchmark::kMillisecond);

void BM_VxParser_numeric_only(benchmark::State& state) {
    std::vector<Text> numeric;
    for (const Text& t : corpus())
        if (t.numeric) numeric.push_back(t);
    long allocs = 0;
    long n = 0;
    for (auto _ : state) {
        long before = g_allocs.load(std::memory_order_relaxed);
        for (const Text& t : numeric) {
            VxValue v = VxParser::parse(t.text);
            benchmark::DoNotOptimize(v);
        }
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
        n += static_cast<long>(numeric.size());
    }
    state.SetItemsProcessed(n);
    state.counters["heap_allocs_per_text"] = static_cast<double>(allocs) / static_cast<double>(n);
}
BENCHMARK(BM_VxParser_numeric_only)->Unit(benchmark::kMillisecond);

// Baseline: what a bare numeric scan costs (UTF-8 copy, strtod, unit compare), with no
// keywords, colours or strings understood.
void BM_Baseline_strtod(benchmark::State& state) {
    const auto& texts = corpus();
    double sum = 0;
    for (auto _ : state) {
        for (const Text& t : texts) {
            char buf[128];
            int32_t n = t.text.extract(0, t.text.length(), buf, sizeof buf, US_INV);
            buf[n < 127 ? n : 127] = 0;
            char* end;
            double d = std::strtod(buf, &end);
            sum += d + (std::strcmp(end, "pt") == 0 ? 1 : 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Baseline_strtod)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
