#include "platform/VxXmlComponent.h"

#include <istream>
#include <memory>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <vorncommon/uri/VxUri.h>

namespace VornCommon {
namespace VxXmlComponent {

namespace {

// An external resource larger than this is refused: the component would keep it whole.
constexpr size_t kMaxExternalBytes = 64u * 1024 * 1024;

// The load running on this thread. libxml2 calls its entity loader and error handlers from
// inside the parse (also for the contexts it makes for external entities), so they find the
// load's settings here.
struct Scope {
    bool externals = false;
    LoadError* error = nullptr;
    bool haveError = false;
};
thread_local Scope* t_scope = nullptr;

xmlExternalEntityLoader s_previousLoader = nullptr;

bool readAll(std::istream& in, std::string& out) {
    char block[16384];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        out.append(block, static_cast<size_t>(in.gcount()));
        if (out.size() > kMaxExternalBytes) return false;
    }
    return !in.bad();
}

// Every external resource of a load goes through the library's URI layer (resolvers, the
// HTTP rules); loads that are not the library's keep whatever loader was installed before.
xmlParserInputPtr entityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    Scope* scope = t_scope;
    if (scope == nullptr) return s_previousLoader ? s_previousLoader(url, id, ctxt) : nullptr;
    if (!scope->externals || url == nullptr) return nullptr;
    UnicodeString message;
    VxUri uri(UnicodeString::fromUTF8(url));
    std::unique_ptr<std::istream> in(uri.getStream(nullptr, &message, true));
    std::string bytes;
    if (!in || !readAll(*in, bytes)) {
        LoadError& e = *scope->error;
        if (!e.externalFailed) {
            e.externalFailed = true;
            std::string why;
            message.toUTF8String(why);
            e.reason = std::string("External resource cannot be loaded: ") + url +
                       (why.empty() ? "" : " (" + why + ")");
        }
        return nullptr;
    }
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
        bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // Relative references inside the resource resolve against it.
    input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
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
