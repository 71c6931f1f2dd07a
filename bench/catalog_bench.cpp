// XML catalogs: what a look-up costs (a hit in the DocBook chain of the system catalog, a miss
// that walks every catalog, and the test fixture's catalog), and what catalogs add to loading
// a 1 MB document (iso-codes' ISO 639-3 table) next to loading it with catalogs off.
// "vs_off" is the catalogs-on run's CPU time over the catalogs-off run's.
#include <benchmark/benchmark.h>

#include <string>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxXmlCatalog.h>

#include "BenchInputs.h"

using namespace VornCommon;

namespace {

using BenchInputs::cpuSeconds;

const char kIsoCodes[] = "/usr/share/xml/iso-codes/iso_639-3.xml";

void BM_Lookup(benchmark::State& state, const char* file, const char16_t* pub,
               const char16_t* sys) {
    const std::string path = file[0] == '/' ? file : std::string(VX_SOURCE_DIR) + "/" + file;
    if (!VxUri::isFileExists(path.c_str())) {
        state.SkipWithError((path + " is absent").c_str());
        return;
    }
    VxXmlCatalog catalog({UnicodeString::fromUTF8(path)});
    const UnicodeString p(pub), s(sys);
    double seconds = 0;
    size_t found = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        for (int i = 0; i < 100; ++i) found += catalog.resolveExternal(p, s).length();
        seconds += cpuSeconds() - t0;
    }
    benchmark::DoNotOptimize(found);
    if (seconds > 0)
        state.counters["lookups_per_s"] = static_cast<double>(state.iterations()) * 100.0 / seconds;
}

double g_offSeconds = 0;

void BM_LoadIsoCodes(benchmark::State& state, bool catalogs) {
    if (!VxUri::isFileExists(kIsoCodes)) {
        state.SkipWithError("iso-codes is not installed");
        return;
    }
    VxXmlCatalog::setEnabled(catalogs);
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        VxPtr<VxDocument> doc(new VxDocument());
        doc->load(UnicodeString(kIsoCodes));
        benchmark::DoNotOptimize(doc->getFirstChild());
        seconds += cpuSeconds() - t0;
    }
    VxXmlCatalog::setEnabled(true);
    const double perPass = seconds / static_cast<double>(state.iterations());
    if (!catalogs)
        g_offSeconds = perPass;
    else if (g_offSeconds > 0)
        state.counters["vs_off"] = perPass / g_offSeconds;
}

} // namespace

BENCHMARK_CAPTURE(BM_Lookup, system_docbook_hit, "/etc/xml/catalog",
                  u"-//OASIS//DTD DocBook XML V4.5//EN",
                  u"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd");
BENCHMARK_CAPTURE(BM_Lookup, system_miss, "/etc/xml/catalog", u"-//Nobody//DTD None//EN",
                  u"http://example.org/none.dtd");
BENCHMARK_CAPTURE(BM_Lookup, fixture_rewrite, "tests/xml/data/catalog/main.xml", u"",
                  u"http://example.org/rw/deeper/c.dtd");
BENCHMARK_CAPTURE(BM_LoadIsoCodes, catalogs_off, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadIsoCodes, catalogs_on, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
