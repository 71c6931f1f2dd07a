// Fuzz target: the second parser (a tree built by the XML component, then walked) over
// arbitrary bytes, in token and event mode, with and without external resources. The first byte
// picks the switches; a resolver answers every external request, so nothing is fetched.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/xml/VxMSXmlParser.h>

#include "FuzzResolver.h"

using namespace VornCommon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every request is answered, so external resources are exercised without I/O.
    fuzzing::installResolver("<!ENTITY u 'U&#38;#60;'><!ENTITY % p '<!ENTITY v \"V\">'>%p;");
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, (mode & 1) != 0);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_DTD_FAILURE, (mode & 2) != 0);
    try {
        p->setInput(in, UnicodeString(), UnicodeString(u"file:///nonexistent/fuzz/doc.xml"));
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t n = 0; n < 8 * size + 64; ++n) {
                const VxXmlParser::EventType t = (mode & 4) ? p->nextToken() : p->next();
                if (t == VxXmlParser::END_DOCUMENT) break;
                (void)p->getText();
                (void)p->getName();
                (void)p->getDepth();
                for (int i = 0; i < p->getAttributeCount(); ++i) {
                    (void)p->getAttributeValue(i);
                    (void)p->getAttributeNamespace(i);
                }
            }
            p->rewind();
        }
    } catch (const VxError&) {
    }
    return 0;
}
