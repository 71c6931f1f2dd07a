// Building, freeing and writing whole trees: VxDocument::load from a stream against libxml2's
// xmlReadMemory (entities expanded, as a user asks for them) and pugixml, and VxDocument::save
// against xmlDocDumpMemory and pugixml's writer, on the inputs of BenchInputs.h. Every load is
// timed together with freeing its tree, which every user pays for. Besides the speed, each load
// reports the heap it keeps (mallinfo2 plus the library's pool pages, before and after) as a
// multiple of the input size: counter "mem_x".
//
// BM_Ratios/<input> runs ours and the peers in turn within each round, so that the state of the
// shared machine weighs on all alike, and reports ratios of median thread CPU times as counters:
// load_vs_libxml2, load_vs_pugixml, save_vs_libxml2, save_vs_pugixml (each the peer's time over
// ours: above 1 means ours is faster), and mem_vs_libxml2 (our loaded document's heap over
// libxml2's: below 1 means ours is smaller). pugixml's default drops whitespace-only text, which
// ours and libxml2 keep: load_vs_pugixml_ws and pugixml_ws_bytes_per_node are pugixml keeping it.
// Bytes per node divide each heap by our count of elements, attributes and text nodes.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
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
#include <vorncommon/dom/VxNodeIterator.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "BenchInputs.h"

using namespace VornCommon;
using BenchInputs::cpuSeconds;
using BenchInputs::median;

namespace {

// libxml2 as a user loads a document: entities expanded, no network.
constexpr int kLibxml2Options = XML_PARSE_NOENT | XML_PARSE_NONET;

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

#ifdef VX_HAVE_PUGIXML
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};
#endif

// Elements, attributes and text nodes of a loaded tree: the unit of "bytes_per_node".
long countNodes(VxNode* root) {
    long n = 0;
    VxTreeIterator it(root, nullptr, false, VxTreeIterator::PreOrder);
    while (VxNode* node = it.nextNode()) {
        if (node->isElementNode()) {
            ++n;
            if (VxNamedNodeMap* map = node->getAttributes()) n += map->getLength();
        } else if (node->getNodeType() == VxNode::TEXT_NODE) {
            ++n;
        }
    }
    return n;
}

// ---- load + free ----

void BM_Load_VornCommon(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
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
        state.ResumeTiming();
        doc.reset();
    }
    report(state, bytes.size(), grown);
}

void BM_Load_Libxml2(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        size_t before = heapInUse();
        state.ResumeTiming();
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      nullptr, kLibxml2Options);
        state.PauseTiming();
        grown = heapInUse() - before;
        if (!doc) state.SkipWithError("libxml2 failed");
        state.ResumeTiming();
        xmlFreeDoc(doc);
    }
    report(state, bytes.size(), grown);
}

// The parser alone, asked everything the loader asks: load minus this is the tree's share.
void BM_ParseOnly_VornCommon(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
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

#ifdef VX_HAVE_PUGIXML
// From the caller's bytes, as a user loads a buffer (pugixml copies it and parses in place).
void BM_Load_Pugixml(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        size_t before = heapInUse();
        state.ResumeTiming();
        auto* doc = new pugi::xml_document();
        pugi::xml_parse_result r = doc->load_buffer(bytes.data(), bytes.size());
        state.PauseTiming();
        grown = heapInUse() - before;
        if (!r) state.SkipWithError("pugixml failed");
        state.ResumeTiming();
        delete doc;
    }
    report(state, bytes.size(), grown);
}
#endif

// ---- save ----

void BM_Save_VornCommon(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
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

void BM_Save_Libxml2(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
    if (bytes.empty()) return state.SkipWithError("document missing");
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  kLibxml2Options);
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

// ---- interleaved ----

// Ours and libxml2 in turn within each iteration (loads only, tree freed outside; kept for
// comparison with earlier runs): "libxml2_over_ours" is libxml2's median load time over ours,
// "save_ratio" the same for saving the loaded trees. Both inputs are large enough that a single
// load is a sample of its own.
void BM_Interleaved(benchmark::State& state, const char* file) {
    const std::string& bytes = BenchInputs::bytes(file);
    if (bytes.empty()) return state.SkipWithError("document missing");
    std::vector<double> ours, theirs, oursSave, theirsSave;
    for (auto _ : state) {
        malloc_trim(0);
        std::istringstream in(bytes);
        double t0 = cpuSeconds();
        VxPtr<VxDocument> doc(new VxDocument());
        doc->load(in);
        double t1 = cpuSeconds();
        {
            std::ostringstream out;
            doc->save(out, nullptr, u"UTF-8");
        }
        double t2 = cpuSeconds();
        ours.push_back(t1 - t0);
        oursSave.push_back(t2 - t1);
        doc.reset();
        malloc_trim(0);
        t0 = cpuSeconds();
        xmlDocPtr x = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET);
        t1 = cpuSeconds();
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(x, &mem, &size);
        t2 = cpuSeconds();
        xmlFree(mem);
        xmlFreeDoc(x);
        theirs.push_back(t1 - t0);
        theirsSave.push_back(t2 - t1);
        state.SetIterationTime(ours.back());
    }
    state.counters["libxml2_over_ours"] = median(theirs) / median(ours);
    state.counters["save_ratio"] = median(theirsSave) / median(oursSave);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// All peers in turn in each round, thread CPU time; each sample repeats one operation for at
// least BenchInputs::kMinSampleSeconds. A load is timed with the free of its tree; the reported
// time is our load + free. Memory is measured once, on a load after the first round, when
// process-wide tables (the shared names) are already filled.
void BM_Ratios(benchmark::State& state, const char* file) {
    using BenchInputs::perRun;
    const std::string& bytes = BenchInputs::bytes(file);
    if (bytes.empty()) return state.SkipWithError("document missing");
    std::vector<double> load[4], save[3];
    size_t ourMem = 0, theirMem = 0, pugiMem = 0, pugiWsMem = 0;
    long nodes = 0;
    auto loadOurs = [&] {
        std::istringstream in(bytes);
        VxPtr<VxDocument> doc(new VxDocument());
        doc->load(in);
        return doc;
    };
    auto loadLibxml2 = [&] {
        return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                             kLibxml2Options);
    };
    bool failed = false;
    int round = 0;
    for (auto _ : state) {
        // Ours.
        load[0].push_back(perRun([&] { loadOurs().reset(); }));
        {
            VxPtr<VxDocument> doc = loadOurs();
            save[0].push_back(perRun([&] {
                std::ostringstream out;
                doc->save(out, nullptr, u"UTF-8");
            }));
        }
        state.SetIterationTime(load[0].back());

        // libxml2.
        load[1].push_back(perRun([&] {
            xmlDocPtr x = loadLibxml2();
            failed = failed || !x;
            xmlFreeDoc(x);
        }));
        if (failed) return state.SkipWithError("libxml2 failed");
        {
            xmlDocPtr x = loadLibxml2();
            save[1].push_back(perRun([&] {
                xmlChar* mem = nullptr;
                int size = 0;
                xmlDocDumpMemory(x, &mem, &size);
                xmlFree(mem);
            }));
            xmlFreeDoc(x);
        }

#ifdef VX_HAVE_PUGIXML
        load[2].push_back(perRun([&] {
            pugi::xml_document p;
            failed = failed || !p.load_buffer(bytes.data(), bytes.size());
        }));
        if (failed) return state.SkipWithError("pugixml failed");
        // pugixml by default drops text that is only whitespace, which the other two keep.
        load[3].push_back(perRun([&] {
            pugi::xml_document p;
            p.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
        }));
        {
            pugi::xml_document p;
            p.load_buffer(bytes.data(), bytes.size());
            save[2].push_back(perRun([&] {
                StringWriter w;
                p.save(w, "", pugi::format_raw);
            }));
        }
#endif

        if (round++ == 0) {
            malloc_trim(0);
            size_t before = heapInUse();
            VxPtr<VxDocument> doc = loadOurs();
            ourMem = heapInUse() - before;
            nodes = countNodes(doc.get());
            doc.reset();
            malloc_trim(0);
            before = heapInUse();
            xmlDocPtr x = loadLibxml2();
            theirMem = heapInUse() - before;
            xmlFreeDoc(x);
#ifdef VX_HAVE_PUGIXML
            malloc_trim(0);
            before = heapInUse();
            {
                pugi::xml_document p;
                p.load_buffer(bytes.data(), bytes.size());
                pugiMem = heapInUse() - before;
            }
            malloc_trim(0);
            before = heapInUse();
            {
                pugi::xml_document p;
                p.load_buffer(bytes.data(), bytes.size(),
                              pugi::parse_default | pugi::parse_ws_pcdata);
                pugiWsMem = heapInUse() - before;
            }
#endif
        }
    }
    const double ours = median(load[0]), oursSave = median(save[0]);
    state.counters["load_vs_libxml2"] = median(load[1]) / ours;
    state.counters["save_vs_libxml2"] = median(save[1]) / oursSave;
#ifdef VX_HAVE_PUGIXML
    state.counters["load_vs_pugixml"] = median(load[2]) / ours;
    state.counters["load_vs_pugixml_ws"] = median(load[3]) / ours;
    state.counters["save_vs_pugixml"] = median(save[2]) / oursSave;
#endif
    state.counters["mem_vs_libxml2"] =
        static_cast<double>(ourMem) / static_cast<double>(std::max<size_t>(theirMem, 1));
    state.counters["mem_x"] = static_cast<double>(ourMem) / static_cast<double>(bytes.size());
    const double perNode = static_cast<double>(std::max<long>(nodes, 1));
    state.counters["bytes_per_node"] = static_cast<double>(ourMem) / perNode;
    state.counters["libxml2_bytes_per_node"] = static_cast<double>(theirMem) / perNode;
#ifdef VX_HAVE_PUGIXML
    state.counters["pugixml_bytes_per_node"] = static_cast<double>(pugiMem) / perNode;
    state.counters["pugixml_ws_bytes_per_node"] = static_cast<double>(pugiWsMem) / perNode;
#endif
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void registerAll() {
    using Fn = void (*)(benchmark::State&, const char*);
    const std::pair<const char*, Fn> perInput[] = {
        {"BM_Load_VornCommon", &BM_Load_VornCommon},
        {"BM_ParseOnly_VornCommon", &BM_ParseOnly_VornCommon},
        {"BM_Load_Libxml2", &BM_Load_Libxml2},
#ifdef VX_HAVE_PUGIXML
        {"BM_Load_Pugixml", &BM_Load_Pugixml},
#endif
        {"BM_Save_VornCommon", &BM_Save_VornCommon},
        {"BM_Save_Libxml2", &BM_Save_Libxml2},
    };
    for (const auto& [name, fn] : perInput)
        for (const BenchInputs::Input& in : BenchInputs::all())
            benchmark::RegisterBenchmark((std::string(name) + "/" + in.label).c_str(), fn, in.path)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(BenchInputs::exists(in.path) || in.path[0] != '/' ? 3 : 1);
    benchmark::RegisterBenchmark("BM_Interleaved/data50m", &BM_Interleaved, "data-50m.xml")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(11);
    benchmark::RegisterBenchmark("BM_Interleaved/doc20m", &BM_Interleaved, "doc-20m.xml")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(21);
    for (const BenchInputs::Input& in : BenchInputs::all()) {
        struct stat st;
        const size_t size = stat(in.path, &st) == 0 ? static_cast<size_t>(st.st_size) : 50u << 20;
        benchmark::RegisterBenchmark((std::string("BM_Ratios/") + in.label).c_str(), &BM_Ratios,
                                     in.path)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(BenchInputs::roundsFor(size));
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
