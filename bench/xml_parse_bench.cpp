// Parsing speed of XmlParserImpl against expat and libxml2's reader on the generated
// data-oriented (~50 MB) and mixed-content (~20 MB) documents, all from memory. Each parser
// touches every name, attribute and text. The documents are generated on first run into
// $VX_BENCH_DATA (default: ./bench-data) by the shared deterministic generator.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#ifdef VX_HAVE_EXPAT
#include <expat.h>
#endif
#include <libxml/xmlreader.h>

#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "xml/XmlParserImpl.h"

using namespace VornCommon;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string dataDir() {
    const char* env = std::getenv("VX_BENCH_DATA");
    return env ? env : "bench-data";
}

const std::string& document(const char* name) {
    static std::string data, doc;
    std::string& slot = std::string(name) == "data-50m.xml" ? data : doc;
    if (!slot.empty()) return slot;
    const std::string dir = dataDir();
    const std::string path = dir + "/" + name;
    if (!exists(path)) {
        const std::string gen = std::string(VX_SOURCE_DIR) + "/../shared/bench/gen_xml.py";
        const std::string cmd = "mkdir -p '" + dir + "' && python3 '" + gen + "' '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "generator failed: %s\n", cmd.c_str());
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    slot = ss.str();
    return slot;
}

// ---- XmlParserImpl through the public interface ----

void BM_VornCommon(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) {
        state.SkipWithError("document missing");
        return;
    }
    size_t sink = 0;
    for (auto _ : state) {
        // Building the stream copies the bytes; the peers read the same memory without a copy.
        state.PauseTiming();
        std::istringstream in(bytes);
        state.ResumeTiming();
        VxPtr<VxXmlParser> p(new XmlParserImpl());
        p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
        p->setInput(in, UnicodeString(), UnicodeString());
        for (;;) {
            VxXmlParser::EventType t = p->next();
            if (t == VxXmlParser::END_DOCUMENT) break;
            if (t == VxXmlParser::START_TAG) {
                sink += static_cast<size_t>(p->getName().getValue());
                sink += static_cast<size_t>(p->getNamespace().getValue());
                int n = p->getAttributeCount();
                for (int i = 0; i < n; ++i) {
                    sink += static_cast<size_t>(p->getAttributeName(i).getValue());
                    sink += static_cast<size_t>(p->getAttributeValue(i).length());
                }
            } else if (t == VxXmlParser::TEXT) {
                sink += static_cast<size_t>(p->getText().length());
            } else {
                sink += static_cast<size_t>(p->getName().getValue());
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

// ---- expat, namespace-aware SAX ----

#ifdef VX_HAVE_EXPAT
struct ExpatSink {
    size_t n = 0;
};

void XMLCALL expatStart(void* u, const XML_Char* name, const XML_Char** atts) {
    auto* s = static_cast<ExpatSink*>(u);
    s->n += std::strlen(name);
    for (; *atts; atts += 2) s->n += std::strlen(atts[0]) + std::strlen(atts[1]);
}

void XMLCALL expatEnd(void* u, const XML_Char* name) {
    static_cast<ExpatSink*>(u)->n += std::strlen(name);
}

void XMLCALL expatText(void* u, const XML_Char*, int len) {
    static_cast<ExpatSink*>(u)->n += static_cast<size_t>(len);
}

void BM_Expat(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    ExpatSink sink;
    for (auto _ : state) {
        XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
        XML_SetUserData(p, &sink);
        XML_SetElementHandler(p, &expatStart, &expatEnd);
        XML_SetCharacterDataHandler(p, &expatText);
        if (XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(p);
    }
    benchmark::DoNotOptimize(sink.n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
#endif

// ---- libxml2 xmlTextReader ----

void BM_Libxml2Reader(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    size_t sink = 0;
    for (auto _ : state) {
        xmlTextReaderPtr r =
            xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, 0);
        while (xmlTextReaderRead(r) == 1) {
            int type = xmlTextReaderNodeType(r);
            if (type == XML_READER_TYPE_ELEMENT) {
                const xmlChar* n = xmlTextReaderConstLocalName(r);
                sink += n ? std::strlen(reinterpret_cast<const char*>(n)) : 0;
                while (xmlTextReaderMoveToNextAttribute(r) == 1) {
                    const xmlChar* v = xmlTextReaderConstValue(r);
                    sink += v ? std::strlen(reinterpret_cast<const char*>(v)) : 0;
                }
            } else if (type == XML_READER_TYPE_TEXT ||
                       type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
                const xmlChar* v = xmlTextReaderConstValue(r);
                sink += v ? std::strlen(reinterpret_cast<const char*>(v)) : 0;
            }
        }
        xmlFreeTextReader(r);
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

} // namespace

BENCHMARK_CAPTURE(BM_VornCommon, data50m, "data-50m.xml")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
#ifdef VX_HAVE_EXPAT
BENCHMARK_CAPTURE(BM_Expat, data50m, "data-50m.xml")->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
BENCHMARK_CAPTURE(BM_Libxml2Reader, data50m, "data-50m.xml")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_VornCommon, doc20m, "doc-20m.xml")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
#ifdef VX_HAVE_EXPAT
BENCHMARK_CAPTURE(BM_Expat, doc20m, "doc-20m.xml")->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
BENCHMARK_CAPTURE(BM_Libxml2Reader, doc20m, "doc-20m.xml")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK_MAIN();
