#include <vorncommon/dom/NamespaceManager.h>
#include <vorncommon/xml/VxXmlUtil.h>

namespace VornCommon {

VxName VxXmlUtil::getPrefixFromQName(VxName qname) {
    const UnicodeString& text = qname.toString();
    const int32_t colon = text.indexOf(u':');
    return colon >= 1 ? VxName(UnicodeString(text, 0, colon)) : VxName();
}

UnicodeString VxXmlUtil::getPrefixFromQNameStr(const UnicodeString& qname) {
    const int32_t colon = qname.indexOf(u':');
    return colon >= 1 ? UnicodeString(qname, 0, colon) : UnicodeString();
}

VxName VxXmlUtil::getLocalPartFromQName(VxName qname) {
    const UnicodeString& text = qname.toString();
    const int32_t colon = text.indexOf(u':');
    return colon >= 0 ? VxName(UnicodeString(text, colon + 1)) : qname;
}

UnicodeString VxXmlUtil::getLocalPartFromQNameStr(const UnicodeString& qname) {
    const int32_t colon = qname.indexOf(u':');
    return colon >= 0 ? UnicodeString(qname, colon + 1) : qname;
}

VxName VxXmlUtil::makeQName(VxName prefix, VxName localName) {
    if (prefix.isEmpty()) return localName;
    return VxName(makeQNameStr(prefix.toString(), localName.toString()));
}

UnicodeString VxXmlUtil::makeQNameStr(const UnicodeString& prefix, const UnicodeString& localName) {
    if (prefix.isEmpty()) return localName;
    UnicodeString q(prefix);
    return q.append(u':').append(localName);
}

UnicodeString VxXmlUtil::makeNSQNameStr(const UnicodeString& namespaceUri,
                                        const UnicodeString& localName) {
    if (namespaceUri.isEmpty()) return localName;
    if (namespaceUri == NamespaceManager::XML_NAMESPACE) return UnicodeString(u"xml:") + localName;
    if (namespaceUri == NamespaceManager::XMLNS_NAMESPACE)
        return localName == UnicodeString(u"xmlns") ? localName
                                                    : UnicodeString(u"xmlns:") + localName;
    UnicodeString q(u'{');
    return q.append(namespaceUri).append(u"}:", 2).append(localName);
}

} // namespace VornCommon
