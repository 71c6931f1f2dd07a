// Fuzz target: the XML parser over arbitrary bytes, in event and token mode, with errors thrown
// or passed to a callback. The first byte picks the mode and a few switches (attribute defaults
// with the second of the two encoding slots that detect).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "FuzzResolver.h"

using namespace VornCommon;

namespace {

void countError(const VxError&, void* user) {
    ++*static_cast<int*>(user);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // External DTDs and entities come from memory: every request gets the same small DTD
    // (with a reference to itself, which must be reported, not followed).
    fuzzing::installResolver(
        "<?xml encoding='UTF-8'?><!ENTITY u 'U&#38;#60;'><!ENTITY % p '<!ENTITY v \"V\">'>%p;"
        "<!ENTITY w SYSTEM 'again.dtd'><!ATTLIST a xmlns:x CDATA #FIXED 'urn:x' "
        "x:t NMTOKENS ' p  q ' xmlns CDATA '&u;'>");
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(bytes);
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    int errors = 0;
    if (mode & 1) p->setCallbackError(&countError, &errors);
    const bool tokens = (mode & 2) != 0;
    if (mode & 4) p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY, true);
    if (mode & 8) p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
    // Lenient HTML reading and its raw-text elements.
    if (mode & 0x80) p->setParserType(VxName(u"html"), VxName(u"html"));
    static const char16_t* const kEncodings[] = {
        u"", u"", u"UTF-16", u"ISO-8859-7", u"US-ASCII", u"UTF-32", u"Shift_JIS", u"ISO-8859-6"};
    const UnicodeString encoding(kEncodings[(mode >> 4) & 7]);
    if (((mode >> 4) & 7) == 1) p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
    try {
        p->setInput(in, encoding, UnicodeString());
        // Bounded: every event consumes input, so this many are never needed by sane input.
        for (size_t n = 0; n < 64 * size + 1024; ++n) {
            VxXmlParser::EventType t = tokens ? p->nextToken() : p->next();
            if (t == VxXmlParser::END_DOCUMENT) break;
            (void)p->getText();
            (void)p->getName();
            for (int i = 0; i < p->getAttributeCount(); ++i) {
                (void)p->getAttributeValue(i);
                (void)p->getAttributeNamespace(i);
            }
            if (mode & 0x80) (void)p->getPositionDescription();
        }
    } catch (const VxError&) {
    }
    return 0;
}
