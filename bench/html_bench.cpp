// HTML parsing of a corpus of real pages (the file list in $VX_HTML_CORPUS, one path per line,
// made by scripts/html-corpus): the library's pull parser in HTML syntax against libxml2's HTML
// SAX parser, each over every page in turn. libxml2 runs first; the library's run reports
// "speed_vs_libxml2" (libxml2's CPU time / ours; above 1 is faster).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>

#include <vorncommon/common/VxError.h>
#include <vorncommon/xml/VxXmlParser.h>

#include "BenchInputs.h"
#include "xml/XmlParserImpl.h"

using namespace VornCommon;

namespace {

using BenchInputs::cpuSeconds;

// Read once on first call; later calls return the same list even if it came out empty, so with
// VX_HTML_CORPUS unset both benchmarks skip. Pages keep the list's order.
const std::vector<std::string>& corpus() {
    static std::vector<std::string> pages;
    static bool read = false;
    if (read) return pages;
    read = true;
    const char* list = std::getenv("VX_HTML_CORPUS");
    if (!list) return pages;
    std::ifstream in(list);
    std::string path;
    while (std::getline(in, path)) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        // Empty or unreadable files are dropped, so pages may number fewer than the list's lines.
        if (!ss.str().empty()) pages.push_back(ss.str());
    }
    return pages;
}

int64_t corpusBytes() {
    int64_t n = 0;
    for (const std::string& p : corpus()) n += static_cast<int64_t>(p.size());
    return n;
}

// Written only by BM_Libxml2HtmlSax and read by BM_VornCommonHtml, so it stays 0 and the ratio is
// omitted unless the libxml2 run has finished first.
double g_libxml2Seconds = 0; // per pass over the corpus

// Warnings return so parsing goes on; any other error is rethrown from the callback.
void ignoreWarnings(const VxError& e, void*) {
    if (!(e.getErrorCode() & VX_ERROR_WARNING_BIT)) throw e;
}

void BM_VornCommonHtml(benchmark::State& state) {
    if (corpus().empty()) {
        state.SkipWithError("no corpus: set VX_HTML_CORPUS (scripts/html-corpus makes one)");
        return;
    }
    size_t sink = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (const std::string& page : corpus()) {
            // Building the stream copies the page; libxml2 reads the same memory without one.
            state.PauseTiming();
            std::istringstream in(page);
            state.ResumeTiming();
            // The CPU clock starts after the stream is built, so seconds also leaves the copy out,
            // like the paused framework time.
            const double t0 = cpuSeconds();
            XmlParserImpl p;
            p.setCallbackError(&ignoreWarnings, nullptr);
            p.setParserType(VxName(u"html"), VxName(u"html"));
            p.setInput(in, UnicodeString(), UnicodeString());
            try {
                for (;;) {
                    VxXmlParser::EventType t = p.next();
                    if (t == VxXmlParser::END_DOCUMENT) break;
                    if (t == VxXmlParser::START_TAG) {
                        // sink gathers values from every event so the loop's work cannot be
                        // dropped as unused.
                        sink += static_cast<size_t>(p.startTagName().getValue());
                        for (int i = 0; i < p.startTagAttributeCount(); ++i)
                            sink += p.attributeValueAt(static_cast<size_t>(i)).size();
                    } else if (t == VxXmlParser::TEXT) {
                        sink += p.textLength();
                    }
                }
            } catch (const VxError&) {
                // Stops the whole run on the first failing page; the counters are then not set.
                state.SkipWithError("a page failed to parse");
                return;
            }
            seconds += cpuSeconds() - t0;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * corpusBytes());
    state.counters["pages"] = static_cast<double>(corpus().size());
    // Both sides are per pass: libxml2 at 200 ms and ours at 100 ms gives 2.0.
    if (g_libxml2Seconds > 0)
        state.counters["speed_vs_libxml2"] =
            g_libxml2Seconds / (seconds / static_cast<double>(state.iterations()));
}

struct SaxSink {
    size_t n = 0;
};

void saxStart(void* u, const xmlChar* name, const xmlChar** atts) {
    auto* s = static_cast<SaxSink*>(u);
    s->n += std::strlen(reinterpret_cast<const char*>(name));
    // atts alternates names and values up to a null; an attribute without a value has a null value
    // pointer and adds nothing.
    for (; atts && *atts; atts += 2)
        s->n += atts[1] ? std::strlen(reinterpret_cast<const char*>(atts[1])) : 0;
}

void saxEnd(void* u, const xmlChar* name) {
    static_cast<SaxSink*>(u)->n += std::strlen(reinterpret_cast<const char*>(name));
}

void saxText(void* u, const xmlChar*, int len) {
    static_cast<SaxSink*>(u)->n += static_cast<size_t>(len);
}

void BM_Libxml2HtmlSax(benchmark::State& state) {
    if (corpus().empty()) {
        state.SkipWithError("no corpus: set VX_HTML_CORPUS (scripts/html-corpus makes one)");
        return;
    }
    SaxSink sink;
    // Zeroed first so every handler not set below is null and libxml2 skips it.
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = &saxStart;
    sax.endElement = &saxEnd;
    sax.characters = &saxText;
    sax.cdataBlock = &saxText;
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        for (const std::string& page : corpus()) {
            htmlParserCtxtPtr ctxt =
                htmlCreateMemoryParserCtxt(page.data(), static_cast<int>(page.size()));
            if (!ctxt) continue;
            // Replaces the handler the context was created with; userData becomes the first
            // argument of each callback.
            std::memcpy(ctxt->sax, &sax, sizeof sax);
            ctxt->userData = &sink;
            // Recover keeps parsing broken pages; the other options silence diagnostics and forbid
            // network access.
            htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                         HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            htmlParseDocument(ctxt);
            htmlFreeParserCtxt(ctxt);
        }
        // This span includes creating and freeing each context, while the other run's span starts
        // after its stream is built.
        seconds += cpuSeconds() - t0;
    }
    benchmark::DoNotOptimize(sink.n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * corpusBytes());
    g_libxml2Seconds = seconds / static_cast<double>(state.iterations());
}

} // namespace

// Registered first so it runs first and sets g_libxml2Seconds before the other run reads it.
BENCHMARK(BM_Libxml2HtmlSax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VornCommonHtml)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
