// The cost of an external DTD: the same 1 MB document with its declarations (300 entities and
// the element and attribute-list declarations of a typical DTD, ~40 KB) in the internal subset,
// and in an external DTD read from a file, once with the process-wide cache warm (the usual
// case: a cache hit is one look-up) and once with the cache emptied before each parse (the DTD
// read every time). "vs_internal" is each run's CPU time over the internal-subset run's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

} // namespace

BENCHMARK_CAPTURE(BM_Dtd, internal_subset, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dtd, external_cached, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dtd, external_read_each_time, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
