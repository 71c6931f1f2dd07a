// The cost of an external DTD: the same 1 MB document with its declarations (300 entities and
// the element and attribute-list declarations of a typical DTD, ~40 KB) in the internal subset,
// and in an external DTD read from a file, once with the process-wide cache warm (the usual
// case: a cache hit is one look-up) and once with the cache emptied before each parse (the DTD
// read every time). "vs_internal" is each run's CPU time over the internal-subset run's.
// Then the bounds on what external resources may hold: 20,000 documents that each name a DTD
// of their own (~10 KB, served by a host resolver) against the size-bounded DTD cache, and an
// external entity on an endless device, which stops at the expansion limit.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <vorncommon/common/VxLibrary.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxXmlParser.h>

#include "xml/XmlDtdCache.h"
#include "BenchInputs.h"
#include "xml/XmlParserImpl.h"

using namespace VornCommon;

namespace {

using BenchInputs::cpuSeconds;

std::string declarations() {
    std::string d;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        d += "<!ENTITY ent" + n + " 'replacement text number " + n + "'>\n";
        d += "<!ELEMENT el" + n + " (#PCDATA|el" + std::to_string(i + 1) + ")*>\n";
        d += "<!ATTLIST el" + n + " id ID #IMPLIED kind (a|b|c) 'a'>\n";
    }
    return d;
}

std::string body() {
    std::string b = "<r>";
    for (int i = 0; b.size() < (1u << 20); ++i)
        b += "<item n='" + std::to_string(i) + "'>text &ent" + std::to_string(i % 300) +
             "; more text</item>\n";
    return b + "</r>";
}

struct Inputs {
    std::string internal, external, dir;
    Inputs() {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp");
        std::ofstream(dir + "/vx_dtd_bench.dtd", std::ios::binary) << declarations();
        internal = "<!DOCTYPE r [\n" + declarations() + "]>\n" + body();
        external = "<!DOCTYPE r SYSTEM 'vx_dtd_bench.dtd'>\n" + body();
    }
};

const Inputs& inputs() {
    static Inputs in;
    return in;
}

double g_internalSeconds = 0;

void parse(const std::string& doc, const std::string& base, size_t& sink) {
    std::istringstream in(doc);
    XmlParserImpl p;
    p.setInput(in, UnicodeString(), UnicodeString::fromUTF8(base));
    for (;;) {
        VxXmlParser::EventType t = p.next();
        if (t == VxXmlParser::END_DOCUMENT) break;
        if (t == VxXmlParser::TEXT) sink += p.textLength();
    }
}

void BM_Dtd(benchmark::State& state, int mode) {
    const Inputs& in = inputs();
    const std::string& doc = mode == 0 ? in.internal : in.external;
    const std::string base = in.dir + "/doc.xml";
    size_t sink = 0;
    double seconds = 0;
    XmlDtdCache::clear();
    for (auto _ : state) {
        if (mode == 2) {
            state.PauseTiming();
            XmlDtdCache::clear();
            state.ResumeTiming();
        }
        const double t0 = cpuSeconds();
        parse(doc, base, sink);
        seconds += cpuSeconds() - t0;
    }
    benchmark::DoNotOptimize(sink);
    const double perPass = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
    if (mode == 0)
        g_internalSeconds = perPass;
    else if (g_internalSeconds > 0)
        state.counters["vs_internal"] = perPass / g_internalSeconds;
}

/// Resident memory now, in MB (after giving freed memory back to the system).
double residentMB() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Answers every "vxbench:" DTD with ~10 KB of entity declarations of its own.
struct DtdResolver : VxUriReferenceResolver2 {
    bool resolve(const char16_t* uri, WriteFunction write, void* context) override {
        const UnicodeString u(uri);
        if (!u.startsWith(UnicodeString(u"http://vxbench.invalid/"))) return false;
        std::string dtd;
        for (int i = 0; dtd.size() < 10240; ++i)
            dtd += "<!ENTITY e" + std::to_string(i) + " 'the replacement text of entity " +
                   std::to_string(i) + " in this DTD'>\n";
        write(dtd.size(), dtd.data(), context);
        return true;
    }
};

void BM_DistinctDtds(benchmark::State& state) {
    DtdResolver resolver;
    VxUriReferenceResolver2* old = VxUri::setUriReferenceResolver2(&resolver);
    XmlDtdCache::clear();
    const double before = residentMB();
    size_t sink = 0;
    double seconds = 0;
    double held = 0, cacheMB = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        for (int i = 0; i < 20000; ++i)
            parse("<!DOCTYPE r SYSTEM 'http://vxbench.invalid/d" + std::to_string(i) +
                      ".dtd'><r>&e1;</r>",
                  std::string(), sink);
        seconds += cpuSeconds() - t0;
        cacheMB = static_cast<double>(XmlDtdCache::bytes()) / 1048576.0;
        held = residentMB() - before;
    }
    VxUri::setUriReferenceResolver2(old);
    benchmark::DoNotOptimize(sink);
    state.counters["cache_MB"] = cacheMB;
    state.counters["resident_growth_MB"] = held;
    state.counters["ms_per_doc"] = seconds * 1000 / 20000 / static_cast<double>(state.iterations());
    XmlDtdCache::clear();
    state.counters["after_clear_MB"] = residentMB() - before;
}

void BM_EndlessExternalEntity(benchmark::State& state) {
    const std::string doc = "<!DOCTYPE r [<!ENTITY e SYSTEM '/dev/zero'>]><r>&e;</r>";
    const double before = residentMB();
    double seconds = 0;
    int stopped = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        try {
            size_t sink = 0;
            parse(doc, std::string(), sink);
        } catch (const VxError& e) {
            stopped += e.getErrorCode() == 0x1838;
        }
        seconds += cpuSeconds() - t0;
    }
    state.counters["stopped_at_limit"] = stopped == state.iterations() ? 1 : 0;
    state.counters["ms_per_parse"] = seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["resident_growth_MB"] = residentMB() - before;
}

} // namespace

BENCHMARK_CAPTURE(BM_Dtd, internal_subset, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dtd, external_cached, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dtd, external_read_each_time, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctDtds)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndlessExternalEntity)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
