// Serializer throughput: generated event streams written to memory by XmlSerializerImpl and by
// libxml2's xmlTextWriter, side by side. Compare bytes_per_second (MB/s of UTF-8 output).
//   blocks - nested elements with attributes, text with markup characters and some non-ASCII
//   data   - records of small elements with 2-3 attributes and short text (several MB)
//   mixed  - paragraphs of running text with inline elements, non-ASCII, escapes (several MB)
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

struct Doc {
    std::vector<const char*> names; // names[0] is the root element
    std::vector<Event> events;

    void add(int kind, int name, const std::string& t = std::string()) {
        events.push_back({kind, name, t, UnicodeString::fromUTF8(t)});
    }
};

const Doc& blocksDoc() {
    static const Doc doc = [] {
        Doc d;
        d.names = {"root", "block", "id", "font-size", "inline", "text-align"};
        const char* texts[] = {"Plain running text of a paragraph, long enough to matter. ",
                               "a < b && c > d ",
                               "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "};
        for (int block = 0; block < 400; ++block) {
            d.add(0, 1);
            d.add(1, 2, "id" + std::to_string(block));
            d.add(1, 3, "12pt \"quoted\"");
            for (int p = 0; p < 5; ++p) {
                d.add(0, 4);
                d.add(1, 5, "left");
                for (int t = 0; t < 3; ++t) d.add(2, 0, texts[(block + p + t) % 3]);
                d.add(3, 4);
            }
            d.add(3, 1);
        }
        return d;
    }();
    return doc;
}

const Doc& dataDoc() {
    static const Doc doc = [] {
        Doc d;
        enum { RECORD = 1, ID, TYPE, UPDATED, NAME, QTY, UNIT, PRICE, CURRENCY, TAX };
        d.names = {"dataset", "record", "id",    "type",     "updated", "name",
                   "qty",     "unit",   "price", "currency", "tax"};
        const char* types[] = {"item", "order", "return", "transfer"};
        const char* words[] = {"Bolt", "Washer", "Bracket", "Hinge", "Spring", "Gasket"};
        for (int r = 0; r < 30000; ++r) {
            d.add(0, RECORD);
            d.add(1, ID, "r" + std::to_string(r));
            d.add(1, TYPE, types[r % 4]);
            d.add(1, UPDATED, "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
            d.add(0, NAME);
            d.add(2, 0, std::string(words[r % 6]) + " M" + std::to_string(4 + r % 8) + " & nut");
            d.add(3, NAME);
            d.add(0, QTY);
            d.add(1, UNIT, "pcs");
            d.add(2, 0, std::to_string(1 + r % 250));
            d.add(3, QTY);
            d.add(0, PRICE);
            d.add(1, CURRENCY, "EUR");
            d.add(1, TAX, r % 3 ? "19%" : "7%");
            d.add(2, 0, std::to_string(r % 97) + "." + std::to_string(10 + r % 90));
            d.add(3, PRICE);
            d.add(3, RECORD);
        }
        return d;
    }();
    return doc;
}

const Doc& mixedDoc() {
    static const Doc doc = [] {
        Doc d;
        enum { SECTION = 1, P, CLASS, EM, A, HREF, SPAN, LANG };
        d.names = {"doc", "section", "p", "class", "em", "a", "href", "span", "lang"};
        const char* runs[] = {
            "The quick brown fox jumps over the lazy dog, and then it rests for a while. ",
            "Prices rose by 5% while costs fell <sharply> & steadily over the year.\n",
            "R\xC3\xA9sum\xC3\xA9 of the na\xC3\xAFve caf\xC3\xA9 owner, written in "
            "Z\xC3\xBCrich. ",
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x82\x82"
            "\xE6\xB7\xB7\xE3\x81\x96\xE3\x82\x8B\xE3\x80\x82 ",
            "A long sentence without anything special in it that simply goes on and on. "};
        for (int s = 0; s < 600; ++s) {
            d.add(0, SECTION);
            for (int p = 0; p < 20; ++p) {
                const int k = s * 20 + p;
                d.add(0, P);
                d.add(1, CLASS, k % 5 ? "body" : "lead");
                d.add(2, 0, runs[k % 5]);
                d.add(0, EM);
                d.add(2, 0, "emphasis");
                d.add(3, EM);
                d.add(2, 0, runs[(k + 1) % 5]);
                d.add(0, A);
                d.add(1, HREF, "http://example.com/page?id=" + std::to_string(k) + "&amp=1");
                d.add(2, 0, "a link");
                d.add(3, A);
                d.add(2, 0, runs[(k + 2) % 5]);
                if (k % 3 == 0) {
                    d.add(0, SPAN);
                    d.add(1, LANG, "fr");
                    d.add(2, 0,
                          "un peu de fran\xC3\xA7"
                          "ais");
                    d.add(3, SPAN);
                }
                d.add(2, 0, runs[(k + 4) % 5]);
                d.add(3, P);
            }
            d.add(3, SECTION);
        }
        return d;
    }();
    return doc;
}

void BM_XmlSerializerImpl(benchmark::State& state, const Doc& (*docOf)()) {
    const Doc& doc = docOf();
    std::vector<VxName> names;
    for (const char* n : doc.names) names.emplace_back(UnicodeString(n, -1, US_INV));
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        VxPtr<XmlSerializerImpl> s(new XmlSerializerImpl());
        s->setOutput(&out, UnicodeString(u"UTF-8"));
        s->startDocument(UnicodeString(), UnicodeString());
        s->startTag(VxName(), names[0]);
        for (const Event& e : doc.events) {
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

void BM_LibXml2TextWriter(benchmark::State& state, const Doc& (*docOf)()) {
    const Doc& doc = docOf();
    size_t bytes = 0;
    for (auto _ : state) {
        xmlBufferPtr buf = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
        xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
        xmlTextWriterStartElement(w, BAD_CAST doc.names[0]);
        for (const Event& e : doc.events) {
            switch (e.kind) {
            case 0:
                xmlTextWriterStartElement(w, BAD_CAST doc.names[e.name]);
                break;
            case 1:
                xmlTextWriterWriteAttribute(w, BAD_CAST doc.names[e.name],
                                            BAD_CAST e.text8.c_str());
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

BENCHMARK_CAPTURE(BM_XmlSerializerImpl, blocks, blocksDoc);
BENCHMARK_CAPTURE(BM_LibXml2TextWriter, blocks, blocksDoc);
BENCHMARK_CAPTURE(BM_XmlSerializerImpl, data, dataDoc);
BENCHMARK_CAPTURE(BM_LibXml2TextWriter, data, dataDoc);
BENCHMARK_CAPTURE(BM_XmlSerializerImpl, mixed, mixedDoc);
BENCHMARK_CAPTURE(BM_LibXml2TextWriter, mixed, mixedDoc);

} // namespace

BENCHMARK_MAIN();
