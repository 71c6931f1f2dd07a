// Building, walking and freeing a tree of 1,000,000 elements, each with two attributes and a
// text child, through the document factories, beside pugixml and libxml2 building the same tree.
// Memory is the heap in use after building minus before (glibc mallinfo2, malloc's own chunk
// overhead included), so the builders do not mix peaks even in one process.
#include <malloc.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include <libxml/tree.h>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxNodeIterator.h>

#ifdef VX_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

using namespace VornCommon;

namespace {

// root + kGroups groups + kGroups * kLeaves leaves = 1,000,000 elements.
constexpr int kGroups = 999;
constexpr int kLeaves = 1000;
// Computed in long: 1 + 999 + 999 × 1000 = 1,000,000, the count every per-element figure divides
// by.
constexpr long kElements = 1L + kGroups + static_cast<long>(kGroups) * kLeaves;
// Element, two attributes and a text node per element.
constexpr long kNodes = kElements * 4;

// uordblks covers chunks handed out from the arenas and hblkhd the blocks served by mmap, so large
// allocations that bypass the arenas are counted too.
size_t heapInUse() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Divides by the fixed totals, not by what was walked: 80,000,000 bytes gives 80 per element and
// 20 per node. The walked count lets a run be checked against kNodes.
void report(benchmark::State& state, size_t bytes, long walked) {
    state.counters["bytes_per_element"] = static_cast<double>(bytes) / kElements;
    state.counters["bytes_per_node"] = static_cast<double>(bytes) / kNodes;
    state.counters["walked"] = static_cast<double>(walked);
}

// ---- VornCommon ----

void fillVx(VxDocument* doc, VxNode* e, long i, VxName id, VxName cls) {
    // Holds 'e' and the decimal digits of i; i stays below 1,000,000, so at most 7 slots are used,
    // and no terminator is needed because the length is passed.
    char16_t buf[24];
    int n = 0;
    buf[n++] = u'e';
    std::string digits = std::to_string(i);
    for (char c : digits) buf[n++] = static_cast<char16_t>(c);
    VxElement* el = static_cast<VxElement*>(e);
    el->setAttribute(id, VxValue(UnicodeString(buf, n)));
    // Only the last digit of i picks the class, so i = 1234 gives "c4" and ten values recur across
    // the tree.
    el->setAttribute(cls, VxValue(UnicodeString(u"c") + static_cast<char16_t>(u'0' + i % 10)));
    e->appendChild(doc->createTextNode(UnicodeString(u"some text")));
}

void BM_Vx(benchmark::State& state) {
    // Names are made once, before the first heap snapshot, so they are not part of the measured
    // growth.
    const VxName item(u"item"), group(u"group"), rootName(u"root");
    const VxName id(u"id"), cls(u"class");
    for (auto _ : state) {
        const size_t before = heapInUse();
        VxPtr<VxDocument> doc(new VxDocument);
        long i = 0;
        VxNode* root = doc->appendChild(doc->createElementNS(VxName(), VxName(), rootName));
        // i advances in document order: the root is e0, the first group e1, its leaves e2 to
        // e1001, the next group e1002.
        fillVx(doc, root, i++, id, cls);
        for (int g = 0; g < kGroups; ++g) {
            VxNode* grp = root->appendChild(doc->createElementNS(VxName(), VxName(), group));
            fillVx(doc, grp, i++, id, cls);
            for (int l = 0; l < kLeaves; ++l) {
                VxNode* leaf = grp->appendChild(doc->createElementNS(VxName(), VxName(), item));
                fillVx(doc, leaf, i++, id, cls);
            }
        }
        const size_t bytes = heapInUse() - before;
        long walked = 0;
        // Elements add 3, for themselves and their two attributes, and other nodes 1, matching the
        // libxml2 and pugixml walkers, which count attributes directly.
        VxTreeIterator it(doc, nullptr, false, VxTreeIterator::PreOrder);
        while (VxNode* n = it.nextNode()) walked += n->isElementNode() ? 3 : 1;
        // Freeing happens here, inside the iteration, so the reported time covers building,
        // walking and freeing the tree.
        doc = nullptr;
        report(state, bytes, walked);
    }
}
BENCHMARK(BM_Vx)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- libxml2 (names interned in a dictionary, as its parser does) ----

void fillXml(xmlDocPtr doc, xmlNodePtr e, long i) {
    // xmlNewProp copies the values, so these strings may go out of scope after the call.
    std::string idv = "e" + std::to_string(i);
    std::string clsv = "c" + std::to_string(i % 10);
    xmlNewProp(e, BAD_CAST "id", BAD_CAST idv.c_str());
    xmlNewProp(e, BAD_CAST "class", BAD_CAST clsv.c_str());
    xmlAddChild(e, xmlNewDocText(doc, BAD_CAST "some text"));
}

// Pre-order walk without a stack: go to the first child, otherwise climb parents until one has a
// next sibling, stopping on reaching top. Each node counts 1 and each element adds its attributes,
// 4,000,000 here.
long walkXml(xmlNodePtr n) {
    long count = 0;
    xmlNodePtr top = n;
    while (n) {
        ++count;
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next) ++count;
        if (n->children) {
            n = n->children;
            continue;
        }
        while (n && n != top && !n->next) n = n->parent;
        if (!n || n == top) break;
        n = n->next;
    }
    return count;
}

void BM_Libxml2(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        // Set before any node is made, so nodes created for doc take their names from this
        // dictionary; xmlFreeDoc releases it with the document.
        doc->dict = xmlDictCreate();
        long i = 0;
        xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "root", nullptr);
        xmlDocSetRootElement(doc, root);
        fillXml(doc, root, i++);
        for (int g = 0; g < kGroups; ++g) {
            xmlNodePtr grp = xmlNewDocNode(doc, nullptr, BAD_CAST "group", nullptr);
            xmlAddChild(root, grp);
            fillXml(doc, grp, i++);
            for (int l = 0; l < kLeaves; ++l) {
                xmlNodePtr leaf = xmlNewDocNode(doc, nullptr, BAD_CAST "item", nullptr);
                xmlAddChild(grp, leaf);
                fillXml(doc, leaf, i++);
            }
        }
        const size_t bytes = heapInUse() - before;
        // Starts at root, not doc, so the document node itself is not counted.
        long walked = walkXml(root);
        xmlFreeDoc(doc);
        report(state, bytes, walked);
    }
}
BENCHMARK(BM_Libxml2)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- pugixml ----

#ifdef VX_HAVE_PUGIXML
void fillPugi(pugi::xml_node e, long i) {
    std::string idv = "e" + std::to_string(i);
    char clsv[3] = {'c', static_cast<char>('0' + i % 10), 0};
    e.append_attribute("id").set_value(idv.c_str());
    e.append_attribute("class").set_value(clsv);
    e.append_child(pugi::node_pcdata).set_value("some text");
}

// traverse calls for_each for each descendant of the document but not the document itself;
// returning true keeps the walk going.
struct PugiCounter : pugi::xml_tree_walker {
    long count = 0;
    bool for_each(pugi::xml_node& n) override {
        ++count;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) ++count;
        return true;
    }
};

void BM_Pugixml(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        // Allocated with new so the document object falls inside the before-and-after heap
        // snapshot.
        auto* doc = new pugi::xml_document;
        long i = 0;
        pugi::xml_node root = doc->append_child("root");
        fillPugi(root, i++);
        for (int g = 0; g < kGroups; ++g) {
            pugi::xml_node grp = root.append_child("group");
            fillPugi(grp, i++);
            for (int l = 0; l < kLeaves; ++l) fillPugi(grp.append_child("item"), i++);
        }
        const size_t bytes = heapInUse() - before;
        PugiCounter counter;
        doc->traverse(counter);
        delete doc;
        report(state, bytes, counter.count);
    }
}
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
