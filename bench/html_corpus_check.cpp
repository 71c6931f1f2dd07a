// Reads real HTML pages with the library's parser in HTML syntax and compares each with what
// libxml2's HTML parser makes of it.
//
//   html_corpus_check <list of files> <output folder>
//
// For each page: the page loads into a document with warnings only; the document saved as XML
// goes to <output folder>/<n>.xml (for xmllint); its text, with all blanks removed, equals the
// text of libxml2's tree; and the element nesting (each element's name and depth, in document
// order) is compared, the first difference of each page counted by its kind. The summary ends
// the output; the exit status is 1 when a page fails to load or its text differs.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/xml/VxXmlParser.h>

using namespace VornCommon;

namespace {

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string withoutBlanks(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            out += static_cast<char>(c);
    // No-break spaces count as blanks too (pages differ in how they write them).
    for (size_t at; (at = out.find("\xC2\xA0")) != std::string::npos;) out.erase(at, 2);
    return out;
}

struct Entry {
    int depth;
    std::string name;
};

void walkOurs(VxNode* n, int depth, std::vector<Entry>& out) {
    for (VxNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
        if (!c->isElementNode()) continue;
        out.push_back({depth, utf8(c->getLocalName().toString())});
        walkOurs(c, depth + 1, out);
    }
}

void walkTheirs(xmlNodePtr n, int depth, std::vector<Entry>& out) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        out.push_back({depth, reinterpret_cast<const char*>(c->name)});
        walkTheirs(c, depth + 1, out);
    }
}

struct Warnings {
    int count = 0;
};

void onError(const VxError& e, void* user) {
    if (e.getErrorCode() & VX_ERROR_WARNING_BIT) {
        ++static_cast<Warnings*>(user)->count;
        return;
    }
    throw e;
}

// "parent>name" of the entry at `i`.
std::string context(const std::vector<Entry>& v, size_t i) {
    if (i >= v.size()) return "(end)";
    std::string parent = "(top)";
    for (size_t j = i; j-- > 0;)
        if (v[j].depth == v[i].depth - 1) {
            parent = v[j].name;
            break;
        }
    return parent + ">" + v[i].name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: html_corpus_check <list of files> <output folder>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    const std::string outDir = argv[2];
    std::string path;
    int pages = 0, loaded = 0, textSame = 0, nestingSame = 0, warned = 0;
    std::map<std::string, int> kinds;
    while (std::getline(list, path)) {
        if (path.empty()) continue;
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        ++pages;

        // Ours.
        std::string ourText;
        std::vector<Entry> ours;
        try {
            VxPtr<VxDocument> doc(new VxDocument());
            VxXmlParser* p = doc->getParser();
            Warnings w;
            p->setCallbackError(&onError, &w);
            p->setParserType(VxName(u"html"), VxName(u"html"));
            std::istringstream src(bytes);
            doc->load(src);
            ourText = withoutBlanks(utf8(doc->getDocumentElement()->getInnerText()));
            walkOurs(doc.get(), 0, ours);
            std::ofstream out(outDir + "/" + std::to_string(pages) + ".xml", std::ios::binary);
            doc->save(out, nullptr, UnicodeString(u"UTF-8"));
            if (w.count) ++warned;
            ++loaded;
        } catch (const VxError& e) {
            std::printf("FAIL load %s: 0x%04X %s\n", path.c_str(), e.getErrorCode(),
                        utf8(e.getMessage()).c_str());
            continue;
        }

        // libxml2's.
        htmlDocPtr theirs = htmlReadMemory(
            bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        std::string theirText;
        std::vector<Entry> theirNesting;
        if (theirs) {
            xmlNodePtr root = xmlDocGetRootElement(theirs);
            if (root) {
                xmlChar* t = xmlNodeGetContent(root);
                theirText = withoutBlanks(t ? reinterpret_cast<const char*>(t) : "");
                xmlFree(t);
            }
            walkTheirs(reinterpret_cast<xmlNodePtr>(theirs), 0, theirNesting);
            xmlFreeDoc(theirs);
        }
        if (ourText == theirText) {
            ++textSame;
        } else {
            size_t i = 0;
            while (i < ourText.size() && i < theirText.size() && ourText[i] == theirText[i]) ++i;
            const size_t from = i > 30 ? i - 30 : 0;
            std::printf("TEXT %s at %zu:\n  ours:   %s\n  theirs: %s\n", path.c_str(), i,
                        ourText.substr(from, 80).c_str(), theirText.substr(from, 80).c_str());
        }
        size_t i = 0;
        while (i < ours.size() && i < theirNesting.size() &&
               ours[i].depth == theirNesting[i].depth && ours[i].name == theirNesting[i].name)
            ++i;
        if (i == ours.size() && i == theirNesting.size()) {
            ++nestingSame;
        } else {
            const std::string kind =
                "ours " + context(ours, i) + " | theirs " + context(theirNesting, i);
            ++kinds[kind];
            std::printf("NEST %s: %s\n", path.c_str(), kind.c_str());
        }
    }
    std::printf("\npages %d, loaded %d (with warnings %d), same text %d, same nesting %d\n", pages,
                loaded, warned, textSame, nestingSame);
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& k : kinds) sorted.emplace_back(k.second, k.first);
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("first nesting difference, by kind:\n");
    for (const auto& k : sorted) std::printf("%6d  %s\n", k.first, k.second.c_str());
    return loaded == pages && textSame == pages ? 0 : 1;
}
