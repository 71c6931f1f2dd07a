// Parsing speed of XmlParserImpl against expat (namespaces on) and libxml2's reader on the
// inputs of BenchInputs.h, all from memory, with ICU's UTF-8 to UTF-16 conversion of the same
// bytes as the floor no parser that hands out UTF-16 can go below. Each parser touches every
// name, attribute and text.
//
// BM_PullRatios/<input> runs all four in turn within each round and reports ratios of median
// thread CPU times as counters: vs_expat and vs_libxml2_reader (the peer's time over ours: above
// 1 means ours is faster) and over_floor (our time over the conversion's). Ours reads text and
// values as copies there; lent_vs_expat is ours reading them in place (getTextBuffer and
// getAttributeValueBuffer), as expat hands them out.
//
// BM_AttrDefaults/<input> runs ours with attribute defaults (feature 6) off and on in turn and
// reports on_over_off, the ratio of their median thread CPU times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VX_HAVE_EXPAT
#include <expat.h>
#endif
#include <libxml/xmlreader.h>
#include <unicode/ustring.h>

#include <sstream>

#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "BenchInputs.h"
#include "xml/XmlParserImpl.h"

using namespace VornCommon;

namespace {

const std::string& document(const char* name) {
    return BenchInputs::bytes(name);
}

// ---- one run of each, on bytes the caller holds ----

// Ours from a stream the caller built (building it copies the bytes; the peers read the same
// memory without a copy).
// With `lent`, text and values are read in place (getTextBuffer, getAttributeValueBuffer), as
// a caller that needs no string of its own reads them; otherwise as copies.
size_t runOurs(std::istream& in, bool attributeDefaults = false, bool lent = false) {
    size_t sink = 0;
    VxPtr<VxXmlParser> p(new XmlParserImpl());
    p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
    if (attributeDefaults) p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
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
                int32_t length = 0;
                if (lent && p->getAttributeValueBuffer(i, length))
                    sink += static_cast<size_t>(length);
                else
                    sink += static_cast<size_t>(p->getAttributeValue(i).length());
            }
        } else if (t == VxXmlParser::TEXT) {
            int32_t length = 0;
            if (lent && p->getTextBuffer(length))
                sink += static_cast<size_t>(length);
            else
                sink += static_cast<size_t>(p->getText().length());
        } else {
            sink += static_cast<size_t>(p->getName().getValue());
        }
    }
    return sink;
}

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

// Namespace-aware SAX; false on a parse error.
bool runExpat(const std::string& bytes, size_t& sink) {
    ExpatSink s;
    XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(p, &s);
    XML_SetElementHandler(p, &expatStart, &expatEnd);
    XML_SetCharacterDataHandler(p, &expatText);
    const bool ok = XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    sink += s.n;
    return ok;
}
#endif

// xmlTextReader with entities expanded, as a user reads a document with an internal subset.
size_t runReader(const std::string& bytes) {
    size_t sink = 0;
    xmlTextReaderPtr r = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                            nullptr, XML_PARSE_NOENT | XML_PARSE_NONET);
    while (xmlTextReaderRead(r) == 1) {
        int type = xmlTextReaderNodeType(r);
        if (type == XML_READER_TYPE_ELEMENT) {
            const xmlChar* n = xmlTextReaderConstLocalName(r);
            sink += n ? std::strlen(reinterpret_cast<const char*>(n)) : 0;
            while (xmlTextReaderMoveToNextAttribute(r) == 1) {
                const xmlChar* v = xmlTextReaderConstValue(r);
                sink += v ? std::strlen(reinterpret_cast<const char*>(v)) : 0;
            }
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            const xmlChar* v = xmlTextReaderConstValue(r);
            sink += v ? std::strlen(reinterpret_cast<const char*>(v)) : 0;
        }
    }
    xmlFreeTextReader(r);
    return sink;
}

// The floor: ICU's UTF-8 to UTF-16 conversion of the whole input into a buffer it allocates.
size_t runFloor(const std::string& bytes) {
    std::vector<UChar> out(bytes.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    return U_SUCCESS(status) ? static_cast<size_t>(length) : 0;
}

// ---- one parser per benchmark ----

void BM_VornCommon(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t sink = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(bytes);
        state.ResumeTiming();
        sink += runOurs(in);
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

#ifdef VX_HAVE_EXPAT
void BM_Expat(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t sink = 0;
    for (auto _ : state)
        if (!runExpat(bytes, sink)) state.SkipWithError("expat failed");
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
#endif

void BM_Libxml2Reader(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t sink = 0;
    for (auto _ : state) sink += runReader(bytes);
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

void BM_ConversionFloor(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    size_t sink = 0;
    for (auto _ : state) sink += runFloor(bytes);
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

// ---- all in turn ----

void BM_PullRatios(benchmark::State& state, const char* name) {
    using BenchInputs::median;
    using BenchInputs::perRun;
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    std::vector<double> ours, lent, expat, reader, floor;
    size_t sink = 0;
    for (auto _ : state) {
        ours.push_back(perRun([&] {
            std::istringstream in(bytes);
            sink += runOurs(in);
        }));
        state.SetIterationTime(ours.back());
        lent.push_back(perRun([&] {
            std::istringstream in(bytes);
            sink += runOurs(in, false, true);
        }));
#ifdef VX_HAVE_EXPAT
        bool expatOk = true;
        expat.push_back(perRun([&] { expatOk = expatOk && runExpat(bytes, sink); }));
        if (!expatOk) return state.SkipWithError("expat failed");
#endif
        reader.push_back(perRun([&] { sink += runReader(bytes); }));
        floor.push_back(perRun([&] { sink += runFloor(bytes); }));
    }
    benchmark::DoNotOptimize(sink);
    const double m = BenchInputs::median(ours);
#ifdef VX_HAVE_EXPAT
    state.counters["vs_expat"] = median(expat) / m;
    state.counters["lent_vs_expat"] = median(expat) / median(lent);
#endif
    state.counters["vs_libxml2_reader"] = median(reader) / m;
    state.counters["over_floor"] = m / median(floor);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

void BM_AttrDefaults(benchmark::State& state, const char* name) {
    const std::string& bytes = document(name);
    if (bytes.empty()) return state.SkipWithError("document missing");
    std::vector<double> off, on;
    size_t sink = 0;
    auto sample = [&](bool defaults) {
        return BenchInputs::perRun([&] {
            std::istringstream in(bytes);
            sink += runOurs(in, defaults);
        });
    };
    for (auto _ : state) {
        off.push_back(sample(false));
        state.SetIterationTime(off.back());
        on.push_back(sample(true));
    }
    benchmark::DoNotOptimize(sink);
    state.counters["on_over_off"] = BenchInputs::median(on) / BenchInputs::median(off);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

void registerAll() {
    using Fn = void (*)(benchmark::State&, const char*);
    const std::pair<const char*, Fn> perInput[] = {
        {"BM_VornCommon", &BM_VornCommon},
#ifdef VX_HAVE_EXPAT
        {"BM_Expat", &BM_Expat},
#endif
        {"BM_Libxml2Reader", &BM_Libxml2Reader},
        {"BM_ConversionFloor", &BM_ConversionFloor},
    };
    for (const BenchInputs::Input& in : BenchInputs::all())
        for (const auto& [fname, fn] : perInput)
            benchmark::RegisterBenchmark((std::string(fname) + "/" + in.label).c_str(), fn, in.path)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
    for (const BenchInputs::Input& in : BenchInputs::all()) {
        struct stat st;
        const size_t size = stat(in.path, &st) == 0 ? static_cast<size_t>(st.st_size) : 50u << 20;
        benchmark::RegisterBenchmark((std::string("BM_PullRatios/") + in.label).c_str(),
                                     &BM_PullRatios, in.path)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(BenchInputs::roundsFor(size));
        benchmark::RegisterBenchmark((std::string("BM_AttrDefaults/") + in.label).c_str(),
                                     &BM_AttrDefaults, in.path)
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
