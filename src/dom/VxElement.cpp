#include <vorncommon/dom/VxElement.h>

#include <typeinfo>

#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "common/VxSystemError.h"

namespace VornCommon {

VxElement::~VxElement() {
    if (AttrNodeMap* map = existingMap()) {
        // Detach the attributes now, so that none keeps pointing at this element even if
        // someone still holds the map.
        map->clear();
        map->release();
    }
}

AttrNodeMap* VxElement::attributeMap() const {
    AttrNodeMap* map = existingMap();
    if (map) return map;
    AttrNodeMap* made = new AttrNodeMap(const_cast<VxElement*>(this));
    made->addFirstRef(); // not shared before the exchange below publishes it
    if (attributes.compare_exchange_strong(map, made, std::memory_order_acq_rel)) return made;
    made->release(); // another reader made it first
    return map;
}

VxNamedNodeMap* VxElement::getAttributes() const {
    return attributeMap();
}

bool VxElement::hasAttributes() const {
    AttrNodeMap* map = existingMap();
    return map && !map->isEmpty();
}

int VxElement::getSourceLineNumber() const {
    return sourceLine != -1 ? sourceLine : VxNode::getSourceLineNumber();
}

int VxElement::getSourceColumnNumber() const {
    return sourceColumn != -1 ? sourceColumn : VxNode::getSourceColumnNumber();
}

VxPtr<VxNode> VxElement::cloneNode(bool deep) const {
    VxPtr<VxElement> clone =
        ownerDocument->createElementNS(getNamespaceUri(), getPrefix(), getLocalName());
    if (!clone) return VxPtr<VxNode>();
    if (AttrNodeMap* map = existingMap()) {
        for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
            clone->setAttributeNS(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(),
                                  a->getNodeValue());
    }
    clone->flags = flags;
    if (deep) {
        for (VxNode* c = getFirstChild(); c; c = c->getNextSibling())
            clone->appendChild(c->cloneNode(true));
    }
    return clone;
}

// ---- attributes ----

VxValue VxElement::getAttribute(VxName name) const {
    if (VxAttr* a = getAttributeNode(name)) return a->getValue();
    return VxValue::NULL_VALUE;
}

VxValue VxElement::getAttributeNS(VxName namespaceUri, VxName localName) const {
    if (VxAttr* a = getAttributeNodeNS(namespaceUri, localName)) return a->getValue();
    return VxValue::NULL_VALUE;
}

void VxElement::setAttribute(VxName name, const VxValue& value) {
    VxAttr* attr = getAttributeNode(name);
    if (!attr) {
        VxPtr<VxAttr> created = ownerDocument->createAttribute(name);
        if (!created) return;
        attributeMap()->append(created);
        attr = created;
    }
    attr->setValue(value);
}

void VxElement::setAttributeNS(VxName namespaceUri, VxName prefix, VxName localName,
                               const VxValue& value) {
    VxAttr* attr = getAttributeNodeNS(namespaceUri, localName);
    if (!attr) {
        VxPtr<VxAttr> created = ownerDocument->createAttributeNS(namespaceUri, prefix, localName);
        if (!created) return;
        attributeMap()->append(created);
        attr = created;
    } else {
        attr->setPrefix(prefix);
    }
    attr->setValue(value);
}

void VxElement::setAttributeNS(VxName namespaceUri, VxName qname, const VxValue& value) {
    setAttributeNS(namespaceUri, VxXmlUtil::getPrefixFromQName(qname),
                   VxXmlUtil::getLocalPartFromQName(qname), value);
}

void VxElement::setAttributeEx(VxName namespaceUri, VxName prefix, VxName localName,
                               const UnicodeString& value) {
    if (ownerDocument && ownerDocument->uniqueAttributeTarget == this) {
        // From the loader, which saw that no two attributes of this tag share a name: no
        // search of the map for one to replace.
        appendNewAttribute(namespaceUri, prefix, localName, VxValue(value));
        return;
    }
    setAttributeNS(namespaceUri, prefix, localName, VxValue(value));
}

void VxElement::appendNewAttribute(VxName namespaceUri, VxName prefix, VxName localName,
                                   VxValue&& value) {
    VxPtr<VxAttr> created = ownerDocument->createAttributeNS(namespaceUri, prefix, localName);
    if (!created) return;
    // The map takes over the reference the attribute was made with.
    AttrNodeMap* map = attributeMap();
    VxAttr* attr = created.detach();
    map->appendAdopted(attr);
    // The library's own attribute classes take the value over without count changes; a
    // subclass gets its setValue.
    if (typeid(*attr) == typeid(Attr) || typeid(*attr) == typeid(AttrNS))
        static_cast<Attr*>(attr)->takeValue(std::move(value));
    else
        attr->setValue(value);
}

void VxElement::removeAttribute(VxName name) {
    if (AttrNodeMap* map = existingMap()) map->removeNamedItem(name);
}

void VxElement::removeAttributeNS(VxName namespaceUri, VxName localName) {
    if (AttrNodeMap* map = existingMap()) map->removeNamedItemNS(namespaceUri, localName);
}

VxAttr* VxElement::getAttributeNode(VxName name) const {
    AttrNodeMap* map = existingMap();
    return map ? vx_cast<VxAttr>(map->getNamedItem(name)) : nullptr;
}

VxAttr* VxElement::getAttributeNodeNS(VxName namespaceUri, VxName localName) const {
    AttrNodeMap* map = existingMap();
    return map ? vx_cast<VxAttr>(map->getNamedItemNS(namespaceUri, localName)) : nullptr;
}

void VxElement::getAttributeNodeLocal(VxName localName, std::vector<VxPtr<VxAttr>>* out) const {
    if (AttrNodeMap* map = existingMap()) map->getNamedItemLocal(localName, out);
}

void VxElement::getAttributeLocal(VxName localName, std::vector<VxValue>* out) const {
    AttrNodeMap* map = existingMap();
    if (!out || !map) return;
    for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
        if (a->getLocalName() == localName) out->push_back(a->getNodeValue());
}

namespace {
VxPtr<VxAttr> asAttr(const VxPtr<VxNode>& node) {
    return VxPtr<VxAttr>(static_cast<VxAttr*>(node.get())); // the map holds only attributes
}
} // namespace

VxPtr<VxAttr> VxElement::setAttributeNode(VxAttr* attr) {
    return asAttr(attributeMap()->setNamedItem(attr));
}

VxPtr<VxAttr> VxElement::setAttributeNodeNS(VxAttr* attr) {
    return asAttr(attributeMap()->setNamedItemNS(attr));
}

VxPtr<VxAttr> VxElement::removeAttributeNode(VxAttr* oldAttr) {
    if (!oldAttr)
        raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_ELEMENT_REMOVE_ATTRIBUTE_NODE, u"oldAttr");
    AttrNodeMap* map = existingMap();
    return map ? asAttr(map->remove(oldAttr)) : VxPtr<VxAttr>();
}

bool VxElement::hasAttribute(VxName name) const {
    return getAttributeNode(name) != nullptr;
}

bool VxElement::hasAttributeNS(VxName namespaceUri, VxName localName) const {
    return getAttributeNodeNS(namespaceUri, localName) != nullptr;
}

bool VxElement::hasAttributeLocal(VxName localName) const {
    AttrNodeMap* map = existingMap();
    if (!map) return false;
    for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
        if (a->getLocalName() == localName) return true;
    return false;
}

// ---- Element ----

VxName Element::getNamespaceUri() const {
    return lookupNamespaceUri(prefix);
}

} // namespace VornCommon
