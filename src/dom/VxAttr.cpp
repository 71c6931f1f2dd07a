#include <vorncommon/dom/VxAttr.h>

#include <vorncommon/dom/VxElement.h>
#include <vorncommon/xml/VxXmlUtil.h>

namespace VornCommon {

UnicodeString VxAttr::getText() const {
    return getValue().toString();
}

void VxAttr::setText(const UnicodeString& text) {
    setValue(VxValue(text));
}

VxElement* VxAttr::getOwnerElement() const {
    return static_cast<VxElement*>(parent);
}

VxValue Attr::getNodeValue() const {
    return value.getValue();
}

VxValue Attr::getValue() const {
    return value.getValue();
}

VxName AttrNS::getNodeName() const {
    return VxXmlUtil::makeQName(prefix, getLocalName());
}

VxName AttrNS::getNamespaceUri() const {
    // A prefix without stored namespace is resolved where the attribute stands now.
    if (!prefix.isEmpty() && namespaceUri.isEmpty()) return lookupNamespaceUri(prefix);
    return namespaceUri;
}

} // namespace VornCommon
