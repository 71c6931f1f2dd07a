#include "platform/VxXmlComponent.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <vorncommon/uri/VxUri.h>

#include "xml/XmlCatalog.h"
#include "xml/XmlLimits.h"

namespace VornCommon {
namespace VxXmlComponent {

namespace {

// The load running on this thread. libxml2 calls its entity loader and error handlers from
// inside the parse (also for the contexts it makes for external entities), so they find the
// load's settings here.
struct Scope {
    bool externals = false;
    LoadError* error = nullptr;
    bool haveError = false;
    xmlParserCtxtPtr ctxt = nullptr;
    // What external resources may still bring, in bytes: the library's expansion limit for a
    // document of this size, so that an endless or oversized resource stops there.
    uint64_t budget = 0;
};
thread_local Scope* t_scope = nullptr;

xmlExternalEntityLoader s_previousLoader = nullptr;

enum class ReadResult { Complete, Failed, OverLimit };

// Reads the whole resource, but never more than `limit` bytes (plus one to tell).
ReadResult readAll(std::istream& in, std::string& out, uint64_t limit) {
    char block[16384];
    for (;;) {
        const uint64_t room = limit - out.size() + 1;
        in.read(block, static_cast<std::streamsize>(std::min<uint64_t>(sizeof block, room)));
        if (in.gcount() <= 0) break;
        out.append(block, static_cast<size_t>(in.gcount()));
        if (out.size() > limit) return ReadResult::OverLimit;
    }
    return in.bad() ? ReadResult::Failed : ReadResult::Complete;
}

// Entity names referenced ("&name;" or, for parameter entities, "%name;") in a replacement text.
std::vector<std::string> references(const xmlChar* text, char mark) {
    std::vector<std::string> out;
    if (text == nullptr) return out;
    const std::string t(reinterpret_cast<const char*>(text));
    for (size_t i = t.find(mark); i != std::string::npos; i = t.find(mark, i + 1)) {
        const size_t end = t.find_first_of(";&%<>\"' \t\r\n", i + 1);
        if (end != std::string::npos && t[end] == ';' && end > i + 1 && t[i + 1] != '#')
            out.push_back(t.substr(i + 1, end - i - 1));
    }
    return out;
}

// libxml2 reports both a cycle among entities and nesting beyond its depth limit as "an entity
// reference loop". True when the document's entities (general and parameter, every text known)
// reference each other without any cycle: then it was the depth limit.
bool entitiesAcyclic(xmlDocPtr doc) {
    if (doc == nullptr) return false;
    // Nodes by kind and name: '&' general, '%' parameter; each with the names it references.
    std::unordered_map<std::string, std::vector<std::string>> graph;
    bool unknown = false;
    struct Collect {
        std::unordered_map<std::string, std::vector<std::string>>* graph;
        bool* unknown;
        char mark;
    };
    auto scan = [](void* payload, void* data, const xmlChar*) {
        auto* c = static_cast<Collect*>(data);
        auto* e = static_cast<xmlEntityPtr>(payload);
        if (e == nullptr || e->name == nullptr) return;
        if (e->content == nullptr && e->etype != XML_EXTERNAL_GENERAL_UNPARSED_ENTITY)
            *c->unknown = true; // an external text not (yet) read
        std::vector<std::string>& edges =
            (*c->graph)[c->mark + std::string(reinterpret_cast<const char*>(e->name))];
        for (std::string& r : references(e->content, c->mark)) edges.push_back(c->mark + r);
    };
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd == nullptr) continue;
        Collect general{&graph, &unknown, '&'};
        Collect parameter{&graph, &unknown, '%'};
        if (dtd->entities != nullptr)
            xmlHashScan(static_cast<xmlHashTablePtr>(dtd->entities), scan, &general);
        if (dtd->pentities != nullptr)
            xmlHashScan(static_cast<xmlHashTablePtr>(dtd->pentities), scan, &parameter);
    }
    if (unknown) return false;
    // Depth-first search without recursion (chains may be long): 1 on the path, 2 done.
    std::unordered_map<std::string, int> state;
    for (const auto& start : graph) {
        if (state[start.first] != 0) continue;
        std::vector<std::pair<const std::string*, size_t>> stack{{&start.first, 0}};
        state[start.first] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            auto it = graph.find(*node);
            if (it == graph.end() || next >= it->second.size()) {
                state[*node] = 2;
                stack.pop_back();
                continue;
            }
            const std::string& to = it->second[next++];
            auto target = graph.find(to);
            if (target == graph.end()) continue; // undeclared: no edge onwards
            int& s = state[target->first];
            if (s == 1) return false;
            if (s == 0) {
                s = 1;
                stack.emplace_back(&target->first, 0);
            }
        }
    }
    return true;
}

// Every external resource of a load goes through the library's URI layer (resolvers, the
// HTTP rules); loads that are not the library's keep whatever loader was installed before.
xmlParserInputPtr entityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    Scope* scope = t_scope;
    if (scope == nullptr) return s_previousLoader ? s_previousLoader(url, id, ctxt) : nullptr;
    if (!scope->externals || url == nullptr) return nullptr;
    UnicodeString message;
    VxUri uri(UnicodeString::fromUTF8(url));
    // The host's resolver, then the XML catalog, then the URI as written.
    std::unique_ptr<std::istream> in(
        XmlCatalog::openExternal(id ? UnicodeString::fromUTF8(id) : UnicodeString(),
                                 UnicodeString::fromUTF8(url), uri, &message));
    std::string bytes;
    const ReadResult read = in ? readAll(*in, bytes, scope->budget) : ReadResult::Failed;
    if (read != ReadResult::Complete) {
        LoadError& e = *scope->error;
        if (!e.externalFailed) {
            e.externalFailed = true;
            std::string why;
            message.toUTF8String(why);
            if (read == ReadResult::OverLimit)
                e.reason = std::string("External resource exceeds the expansion limit: ") + url;
            else
                e.reason = std::string("External resource cannot be loaded: ") + url +
                           (why.empty() ? "" : " (" + why + ")");
        }
        return nullptr;
    }
    scope->budget -= bytes.size();
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
        bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // Relative references inside the resource resolve against it.
    const std::string opened = [&] {
        std::string o;
        uri.toString().toUTF8String(o);
        return o;
    }();
    input->filename =
        reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(opened.c_str())));
    return input;
}

// Keeps the first error of a load; nothing is printed.
void onError(void*, xmlErrorPtr error) {
    Scope* scope = t_scope;
    // Namespace errors leave the tree loaded (unbound prefixes stay in the names).
    if (scope == nullptr || error == nullptr || error->level < XML_ERR_ERROR ||
        error->domain == XML_FROM_NAMESPACE)
        return;
    if (scope->haveError) return;
    scope->haveError = true;
    LoadError& e = *scope->error;
    if (!e.externalFailed) {
        e.reason = error->message ? error->message : "unknown error";
        while (!e.reason.empty() && (e.reason.back() == '\n' || e.reason.back() == '\r'))
            e.reason.pop_back();
        if (error->code == XML_ERR_ENTITY_LOOP && entitiesAcyclic(scope->ctxt->myDoc))
            e.reason = "Entity references nested too deeply (the component's depth limit; "
                       "the entities reference each other without a cycle)";
    }
    e.line = error->line > 0 ? error->line : -1;
    e.column = error->int2 > 0 ? error->int2 : -1;
}

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        s_previousLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(&entityLoader);
    });
}

} // namespace

bool available() {
    initialise();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) return false;
    xmlFreeParserCtxt(ctxt);
    return true;
}

_xmlDoc* load(const std::string& bytes, const std::string& url, bool externals, LoadError& error,
              bool attributeDefaults) {
    initialise();
    error = LoadError();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        error.reason = "cannot create a parser context";
        return nullptr;
    }
    ctxt->sax->serror = &onError;
    Scope scope;
    scope.externals = externals;
    scope.error = &error;
    scope.ctxt = ctxt;
    scope.budget = XmlLimits::expansionLimit(bytes.size());
    Scope* outer = t_scope;
    t_scope = &scope;
    // Entities are substituted and, when asked, attribute defaults of the document type
    // applied; libxml2's own limits on depth, sizes and amplification stay on (no
    // XML_PARSE_HUGE). The external subset is read only with externals.
    int options = XML_PARSE_NOENT | XML_PARSE_NONET;
    if (attributeDefaults) options |= XML_PARSE_DTDATTR;
    if (externals) options |= XML_PARSE_DTDLOAD;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                      url.empty() ? nullptr : url.c_str(), nullptr, options);
    t_scope = outer;
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    if (doc != nullptr && (!wellFormed || error.externalFailed)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (doc == nullptr && error.reason.empty()) error.reason = "the document cannot be loaded";
    return doc;
}

void freeDocument(_xmlDoc* document) {
    if (document != nullptr) xmlFreeDoc(document);
}

} // namespace VxXmlComponent
} // namespace VornCommon
