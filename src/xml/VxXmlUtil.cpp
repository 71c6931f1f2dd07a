// VxXmlUtil parser factory and root probing.
#include <vorncommon/xml/VxXmlUtil.h>
#include <vorncommon/xml/VxXmlParser.h>

#include "XmlParserImpl.h"

namespace VornCommon {

VxPtr<VxXmlParser> VxXmlUtil::createXmlParser() {
    return VxPtr<VxXmlParser>(new XmlParserImpl());
}

namespace {

VxPtr<VxXmlParser> probeParser() {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY, true);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_BAD_ENCODING, true);
    return p;
}

VxPtr<VxXmlParser> runToRoot(VxPtr<VxXmlParser> p) {
    for (;;) {
        VxXmlParser::EventType t = p->next();
        if (t == VxXmlParser::START_TAG) return p;
        if (t == VxXmlParser::END_DOCUMENT) return VxPtr<VxXmlParser>();
    }
}

} // namespace

VxPtr<VxXmlParser> VxXmlUtil::getRootParser(std::istream& stream, const VxUri::ContentInfo* info,
                                            const UnicodeString& extension) {
    VxPtr<VxXmlParser> p = probeParser();
    p->setStreamType(info, extension);
    p->setInput(stream, UnicodeString(), UnicodeString());
    return runToRoot(p);
}

VxPtr<VxXmlParser> VxXmlUtil::getRootParser(const UnicodeString& uri) {
    if (uri.isEmpty()) return VxPtr<VxXmlParser>();
    VxPtr<VxXmlParser> p = probeParser();
    VxUri u(uri);
    p->setInput(u, UnicodeString(), UnicodeString());
    return runToRoot(p);
}

VxName VxXmlUtil::getRootName(VxName& localName, std::istream& stream,
                              const VxUri::ContentInfo* info, const UnicodeString& extension) {
    VxPtr<VxXmlParser> p = getRootParser(stream, info, extension);
    if (!p) {
        localName = VxName();
        return VxName();
    }
    localName = p->getName();
    return p->getNamespace();
}

VxName VxXmlUtil::getRootName(VxName& localName, const UnicodeString& uri) {
    VxPtr<VxXmlParser> p = getRootParser(uri);
    if (!p) {
        localName = VxName();
        return VxName();
    }
    localName = p->getName();
    return p->getNamespace();
}

} // namespace VornCommon
