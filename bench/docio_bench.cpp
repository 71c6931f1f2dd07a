// Building and writing whole trees: VxDocument::load from a stream against libxml2's
// xmlReadMemory and pugixml's in-place load, and VxDocument::save against xmlDocDumpMemory,
// on the generated data-oriented (~50 MB) and mixed-content (~20 MB) documents. Besides the
// speed, each load reports the heap it keeps (mallinfo2 before and after, tree freed outside the
// timing) as a multiple of the input size: counter "mem_x". The documents are generated on
// first run into $VX_BENCH_DATA (default: ./bench-data).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#ifdef VX_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include <vorncommon/common/VxSmallAlloc.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/xml/VxXmlUtil.h>

using namespace VornCommon;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string generatorPath() {
    const std::string p = std::string(VX_SOURCE_DIR) + "/../shared/bench/gen_xml.py";
    return exists(p) ? p : std::string();
}

const std::string& document(const std::string& name) {
    static std::string data, doc;
    std::string& slot = name == "data-50m.xml" ? data : doc;
    if (!slot.empty()) return slot;
    const char* env = std::getenv("VX_BENCH_DATA");
    const std::string dir = env ? env : "bench-data";
    const std::string path = dir + "/" + name;
    if (!exists(path)) {
        const std::string cmd =
            "mkdir -p '" + dir + "' && python3 '" + generatorPath() + "' '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "generator failed: %s\n", cmd.c_str());
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    slot = ss.str();
    return slot;
}

// Heap in use: small blocks plus mmapped large ones, plus the pages in use of the library's node
// pools (mapped by the library itself, so mallinfo2 does not see them; whole 64 KiB pages count,
// free blocks in them included).
size_t heapInUse() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + VxSmallAlloc::inUseBytes();
}

void report(benchmark::State& state, size_t bytes, size_t grown) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["mem_x"] = static_cast<double>(grown) / static_cast<double>(bytes);
}

// ---- load ----

void BM_Load_VornCommon(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(bytes);
        malloc_trim(0);
        size_t before = heapInUse();
        state.ResumeTiming();
        VxPtr<VxDocument> doc(new VxDocument());
        doc->load(in);
        state.PauseTiming();
        grown = heapInUse() - before;
        benchmark::DoNotOptimize(doc->getDocumentElement());
        doc.reset();
        state.ResumeTiming();
    }
    report(state, bytes.size(), grown);
}

void BM_Load_Libxml2(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        size_t before = heapInUse();
        state.ResumeTiming();
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      nullptr, XML_PARSE_NONET);
        state.PauseTiming();
        grown = heapInUse() - before;
        if (!doc) state.SkipWithError("libxml2 failed");
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    report(state, bytes.size(), grown);
}

// The parser alone, asked everything the loader asks: load minus this is the tree's share.
void BM_ParseOnly_VornCommon(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t sink = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(bytes);
        state.ResumeTiming();
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        p->setInput(in, UnicodeString(), UnicodeString());
        for (;;) {
            VxXmlParser::EventType t = p->next();
            if (t == VxXmlParser::END_DOCUMENT) break;
            if (t == VxXmlParser::START_TAG) {
                sink += p->getNamespace().getValue() + p->getPrefix().getValue() +
                        p->getName().getValue() + p->getLineNumber() + p->getColumnNumber();
                int n = p->getAttributeCount();
                for (int i = 0; i < n; ++i)
                    sink += p->getAttributeNamespace(i).getValue() +
                            p->getAttributePrefix(i).getValue() +
                            p->getAttributeName(i).getValue() + p->getAttributeValue(i).length();
            } else if (t == VxXmlParser::TEXT) {
                sink += p->getText().length();
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Ours and libxml2 in turn within each iteration, so that the state of the machine weighs on
// both alike. Load times here move by 10-40% from one load to the next (fresh pages cost the
// kernel and the host more at some times than at others), so the counters are ratios of
// medians over the iterations, which single slow loads do not move: "libxml2_over_ours" is
// libxml2's median load time over ours (the speed-up), "save_ratio" the same for saving the
// loaded trees. The time reported is ours.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_Interleaved(benchmark::State& state, const char* name) {
    using Clock = std::chrono::steady_clock;
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    std::vector<double> ours, theirs, oursSave, theirsSave;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        malloc_trim(0);
        std::istringstream in(bytes);
        Clock::time_point t0 = Clock::now();
        VxPtr<VxDocument> doc(new VxDocument());
        doc->load(in);
        Clock::time_point t1 = Clock::now();
        {
            std::ostringstream out;
            doc->save(out, nullptr, u"UTF-8");
        }
        Clock::time_point t2 = Clock::now();
        doc.reset();
        malloc_trim(0);
        Clock::time_point t3 = Clock::now();
        xmlDocPtr x = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET);
        Clock::time_point t4 = Clock::now();
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(x, &mem, &size);
        Clock::time_point t5 = Clock::now();
        xmlFree(mem);
        xmlFreeDoc(x);
        ours.push_back(seconds(t0, t1));
        oursSave.push_back(seconds(t1, t2));
        theirs.push_back(seconds(t3, t4));
        theirsSave.push_back(seconds(t4, t5));
        state.SetIterationTime(ours.back());
    }
    state.counters["libxml2_over_ours"] = median(theirs) / median(ours);
    state.counters["save_ratio"] = median(theirsSave) / median(oursSave);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

#ifdef VX_HAVE_PUGIXML
// In place: the copy of the input becomes part of the tree, so it counts as memory but not time.
void BM_Load_Pugixml(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        size_t before = heapInUse();
        char* buf = static_cast<char*>(pugi::get_memory_allocation_function()(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), buf);
        state.ResumeTiming();
        auto* doc = new pugi::xml_document();
        pugi::xml_parse_result r = doc->load_buffer_inplace_own(buf, bytes.size());
        state.PauseTiming();
        grown = heapInUse() - before;
        if (!r) state.SkipWithError("pugixml failed");
        delete doc;
        state.ResumeTiming();
    }
    report(state, bytes.size(), grown);
}
#endif

// ---- save ----

void BM_Save_VornCommon(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    VxPtr<VxDocument> doc(new VxDocument());
    {
        std::istringstream in(bytes);
        doc->load(in);
    }
    size_t written = 0;
    for (auto _ : state) {
        std::ostringstream out;
        doc->save(out, nullptr, u"UTF-8");
        written = out.tellp();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
    state.counters["out_MB"] = static_cast<double>(written) / 1e6;
}

void BM_Save_Libxml2(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    if (!doc) return state.SkipWithError("libxml2 failed");
    size_t written = 0;
    for (auto _ : state) {
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &mem, &size);
        written = static_cast<size_t>(size);
        xmlFree(mem);
    }
    xmlFreeDoc(doc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
    state.counters["out_MB"] = static_cast<double>(written) / 1e6;
}

#define DOCIO_BENCH(fn)                                                                            \
    BENCHMARK_CAPTURE(fn, data50m, "data-50m.xml")->Unit(benchmark::kMillisecond)->Iterations(3);  \
    BENCHMARK_CAPTURE(fn, doc20m, "doc-20m.xml")->Unit(benchmark::kMillisecond)->Iterations(3)

DOCIO_BENCH(BM_Load_VornCommon);
DOCIO_BENCH(BM_ParseOnly_VornCommon);
DOCIO_BENCH(BM_Load_Libxml2);
#ifdef VX_HAVE_PUGIXML
DOCIO_BENCH(BM_Load_Pugixml);
#endif
DOCIO_BENCH(BM_Save_VornCommon);
DOCIO_BENCH(BM_Save_Libxml2);
BENCHMARK_CAPTURE(BM_Interleaved, data50m, "data-50m.xml")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);
BENCHMARK_CAPTURE(BM_Interleaved, doc20m, "doc-20m.xml")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(21);

} // namespace

BENCHMARK_MAIN();
