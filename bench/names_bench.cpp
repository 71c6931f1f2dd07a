// Interning speed: VxNameTable::getSharedNameEnum for built-in names and for run-time names
// already in the shared table, beside a bare std::unordered_map<std::u16string, int> (and a
// mutex-guarded one, the shape of a lookup that serialises on one lock) over the same texts,
// from 1 and 2 threads. Compare items_per_second: rows with /threads:2 report the total of
// both threads (real time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <vorncommon/values/VxName.h>

using namespace VornCommon;

namespace {

struct Texts {
    std::vector<UnicodeString> unicode;
    std::vector<std::u16string> plain;
    std::unordered_map<std::u16string, int> map;
};

void fill(Texts& t, const std::vector<UnicodeString>& texts,
          const std::vector<VxNameEnum>& values) {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42)); // no cache-friendly sequence
    for (size_t i : order) {
        t.unicode.push_back(texts[i]);
        t.plain.emplace_back(texts[i].getBuffer(), static_cast<size_t>(texts[i].length()));
        t.map.emplace(t.plain.back(), values[i]);
    }
}

// Every built-in name.
const Texts& builtinTexts() {
    static const Texts t = [] {
        Texts r;
        std::vector<UnicodeString> texts;
        std::vector<VxNameEnum> values;
        for (VxNameEnum v = 1; v <= VX_NAME_BUILTIN_COUNT; ++v) {
            texts.push_back(VxNameTable::getBuiltinNameString(v));
            values.push_back(v);
        }
        fill(r, texts, values);
        return r;
    }();
    return t;
}

// As many run-time names, of the same lengths, already interned in the shared table.
const Texts& runtimeTexts() {
    static const Texts t = [] {
        Texts r;
        std::vector<UnicodeString> texts;
        std::vector<VxNameEnum> values;
        for (VxNameEnum v = 1; v <= VX_NAME_BUILTIN_COUNT; ++v) {
            UnicodeString s(u"x:");
            s += VxNameTable::getBuiltinNameString(v);
            texts.push_back(s);
            values.push_back(VxNameTable::getSharedNameEnum(s));
        }
        fill(r, texts, values);
        return r;
    }();
    return t;
}

template <const Texts& (*Get)()> void BM_VxShared(benchmark::State& state) {
    const Texts& t = Get();
    const size_t n = t.unicode.size();
    size_t i = static_cast<size_t>(state.thread_index()) * n / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VxNameTable::getSharedNameEnum(t.unicode[i]));
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

template <const Texts& (*Get)()> void BM_BareMap(benchmark::State& state) {
    const Texts& t = Get();
    const size_t n = t.plain.size();
    size_t i = static_cast<size_t>(state.thread_index()) * n / 2;
    for (auto _ : state) {
        auto it = t.map.find(t.plain[i]);
        benchmark::DoNotOptimize(it->second);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

std::mutex g_mapMutex;

template <const Texts& (*Get)()> void BM_MutexMap(benchmark::State& state) {
    const Texts& t = Get();
    const size_t n = t.plain.size();
    size_t i = static_cast<size_t>(state.thread_index()) * n / 2;
    for (auto _ : state) {
        int v;
        {
            std::lock_guard<std::mutex> g(g_mapMutex);
            v = t.map.find(t.plain[i])->second;
        }
        benchmark::DoNotOptimize(v);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

template <const Texts& (*Get)()> void BM_VxSharedString(benchmark::State& state) {
    const Texts& t = Get();
    std::vector<VxNameEnum> values;
    for (const UnicodeString& s : t.unicode) values.push_back(VxNameTable::getSharedNameEnum(s));
    const size_t n = values.size();
    size_t i = static_cast<size_t>(state.thread_index()) * n / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&VxNameTable::getSharedNameString(values[i]));
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Build the data before any timed (and threaded) run.
const bool s_ready = (builtinTexts(), runtimeTexts(), true);

} // namespace

#define NAME_BENCH(fn, texts) BENCHMARK_TEMPLATE(fn, texts)->Threads(1)->Threads(2)->UseRealTime()

NAME_BENCH(BM_BareMap, builtinTexts);
NAME_BENCH(BM_VxShared, builtinTexts);
NAME_BENCH(BM_BareMap, runtimeTexts);
NAME_BENCH(BM_VxShared, runtimeTexts);
NAME_BENCH(BM_MutexMap, runtimeTexts);
NAME_BENCH(BM_VxSharedString, runtimeTexts);

BENCHMARK_MAIN();
