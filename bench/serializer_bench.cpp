// Serializer throughput: one generated event stream (nested elements with attributes, text
// with markup characters and some non-ASCII text) written to memory by XmlSerializerImpl and
// by libxml2's xmlTextWriter. Compare bytes_per_second (MB/s of UTF-8 output).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include <libxml/xmlwriter.h>

#include <vorncommon/xml/VxXmlSerializer.h>

using namespace VornCommon;

namespace {

struct Event {
    int kind; // 0 start, 1 attribute, 2 text, 3 end
    int name;
    std::string text8;
    UnicodeString text16;
};

const std::vector<Event>& events() {
    static const std::vector<Event> ev = [] {
        std::vector<Event> v;
        const char* texts[] = {"Plain running text of a paragraph, long enough to matter. ",
                               "a < b && c > d ",
                               "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "};
        auto add = [&](int kind, int name, const std::string& t) {
            v.push_back({kind, name, t, UnicodeString::fromUTF8(t)});
        };
        for (int block = 0; block < 400; ++block) {
            add(0, 0, "");
            add(1, 1, "id" + std::to_string(block));
            add(1, 2, "12pt \"quoted\"");
            for (int p = 0; p < 5; ++p) {
                add(0, 3, "");
                add(1, 4, "left");
                for (int t = 0; t < 3; ++t) add(2, 0, texts[(block + p + t) % 3]);
                add(3, 3, "");
            }
            add(3, 0, "");
        }
        return v;
    }();
    return ev;
}

const char* const kNames[] = {"block", "id", "font-size", "inline", "text-align"};

void BM_XmlSerializerImpl(benchmark::State& state) {
    std::vector<VxName> names;
    for (const char* n : kNames) names.emplace_back(UnicodeString(n, -1, US_INV));
    const VxName root(UnicodeString(u"root"));
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        VxPtr<XmlSerializerImpl> s(new XmlSerializerImpl());
        s->setOutput(&out, UnicodeString(u"UTF-8"));
        s->startDocument(UnicodeString(), UnicodeString());
        s->startTag(VxName(), root);
        for (const Event& e : events()) {
            switch (e.kind) {
            case 0:
                s->startTag(VxName(), names[e.name]);
                break;
            case 1:
                s->attribute(VxName(), names[e.name], e.text16);
                break;
            case 2:
                s->text(e.text16);
                break;
            default:
                s->endTag(VxName(), names[e.name]);
                break;
            }
        }
        s->endDocument();
        bytes = out.tellp();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_XmlSerializerImpl);

void BM_LibXml2TextWriter(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        xmlBufferPtr buf = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
        xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
        xmlTextWriterStartElement(w, BAD_CAST "root");
        for (const Event& e : events()) {
            switch (e.kind) {
            case 0:
                xmlTextWriterStartElement(w, BAD_CAST kNames[e.name]);
                break;
            case 1:
                xmlTextWriterWriteAttribute(w, BAD_CAST kNames[e.name], BAD_CAST e.text8.c_str());
                break;
            case 2:
                xmlTextWriterWriteString(w, BAD_CAST e.text8.c_str());
                break;
            default:
                xmlTextWriterEndElement(w);
                break;
            }
        }
        xmlTextWriterEndDocument(w);
        xmlFreeTextWriter(w);
        bytes = static_cast<size_t>(xmlBufferLength(buf));
        benchmark::DoNotOptimize(bytes);
        xmlBufferFree(buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LibXml2TextWriter);

} // namespace

BENCHMARK_MAIN();
