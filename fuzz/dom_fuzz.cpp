// Fuzz target: trees loaded from arbitrary bytes (all at once, or in pull mode and walked), read
// back through the attribute and text accessors, saved, loaded again and saved again: what the
// library writes of an XML document must load, and must save the same the second time. The first
// byte picks the switches; external DTDs and entities come from memory, so nothing is fetched.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>

#include "FuzzResolver.h"

using namespace VornCommon;

namespace {

// Reads every node the way a caller does (which also finishes a pulled load); `maps` asks each
// element for its attribute map first, so both ways of keeping attributes are read.
size_t readBack(VxNode* root, bool maps) {
    size_t sink = 0;
    std::vector<VxNode*> stack{root};
    while (!stack.empty()) {
        VxNode* n = stack.back();
        stack.pop_back();
        if (n->isElementNode()) {
            VxElement* e = static_cast<VxElement*>(n);
            if (maps) sink += static_cast<size_t>(e->getAttributes()->getLength());
            for (VxNode* a = e->getFirstAttributeFast(); a; a = e->getNextAttributeFast(a)) {
                const VxValue v = e->getAttributeNS(a->getNamespaceUri(), a->getLocalName());
                sink += static_cast<size_t>(v.toString().length() + a->getText().length());
            }
        } else {
            sink += static_cast<size_t>(n->getText().length());
        }
        for (VxNode* c = n->getLastChild(); c; c = c->getPreviousSibling()) stack.push_back(c);
    }
    return sink;
}

std::string saved(VxDocument* doc) {
    std::ostringstream out;
    doc->save(out, nullptr, u"UTF-8");
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::installResolver("<!ENTITY u 'U&#38;#60;'><!ATTLIST a xmlns:x CDATA #FIXED 'urn:x' "
                             "x:t NMTOKENS ' p  q ' d CDATA 'dflt'>");
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    VxPtr<VxDocument> doc(new VxDocument());
    doc->setPullMode((mode & 1) != 0);
    if (mode & 2) doc->getParser()->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
    if (mode & 4) doc->getParser()->setParserType(VxName(u"html"), VxName(u"html"));
    std::istringstream in(bytes);
    try {
        doc->load(in);
        readBack(doc.get(), (mode & 8) != 0);
    } catch (const VxError&) {
        return 0; // a parse error: what was built stays, but is not what the input says
    }
    std::string first;
    try {
        first = saved(doc.get());
    } catch (const VxError&) {
        return 0; // a tree the serializer refuses (a name it cannot write)
    }
    // Pages read as HTML may carry names that XML does not allow; only XML is read back.
    if (mode & 4) return 0;
    VxPtr<VxDocument> again(new VxDocument());
    std::istringstream in2(first);
    again->load(in2); // must not throw: the library's own output
    readBack(again.get(), (mode & 8) == 0);
    if (saved(again.get()) != first) __builtin_trap();
    return 0;
}
