/*
 * Element attributes live in one tagged word, attrSlot. With its low bit clear, it points at the
 * last node of a chain of attribute nodes, or is zero when there are none. With the bit set, it
 * points at an AttrNodeMap that has taken that chain over. The map is made only when getAttributes
 * or a map operation such as setAttributeNode or a removal asks for it. Lookups and the loader's
 * append paths otherwise work on the bare chain through static AttrNodeMap helpers. Each attribute
 * in the chain holds one reference owned by the chain, and every append path below gives it that
 * reference in its own way.
 */
#include <vorncommon/dom/VxElement.h>

#include <typeinfo>

#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "common/VxSystemError.h"

namespace VornCommon {

VxElement::~VxElement() {
    // With a map, clearing it detaches the attributes before this element drops its reference to
    // the map. Without one, the bare chain is torn down from its last node.
    if (AttrNodeMap* map = existingMap()) {
        // Detach the attributes now, so that none keeps pointing at this element even if
        // someone still holds the map.
        map->clear();
        map->release();
    } else {
        VxNode* last = reinterpret_cast<VxNode*>(attrSlot);
        AttrNodeMap::clearChain(last);
    }
    // Zeroing the slot leaves no tagged map pointer or chain end behind for any later read.
    attrSlot = 0;
}

AttrNodeMap* VxElement::attributeMap() const {
    // Makes the map on first use and publishes it with a compare-and-swap, so concurrent const
    // readers agree on a single map. The new map is handed the current chain end and takes the
    // chain over. When the exchange fails, `v` receives the slot's current value: the next pass
    // returns the winner's map if its tag bit is set, or tries again with the newer chain end.
    std::uintptr_t v = loadSlot();
    for (;;) {
        if (v & 1) return reinterpret_cast<AttrNodeMap*>(v & ~std::uintptr_t(1));
        AttrNodeMap* made = new AttrNodeMap(const_cast<VxElement*>(this));
        made->addFirstRef(); // not shared before the exchange below publishes it
        made->last = reinterpret_cast<VxNode*>(v);
        if (__atomic_compare_exchange_n(&attrSlot, &v, reinterpret_cast<std::uintptr_t>(made) | 1,
                                        false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return made;
        // Another reader made it first (`v` now holds its map): this one owns nothing.
        made->last = nullptr;
        // Clearing `last` first keeps this release from tearing down a chain that still belongs to
        // the slot or to the winning map.
        made->release();
    }
}

// Takes over one reference the caller already holds on attr. Without a map, the new chain end is
// stored with release ordering, so a reader of the slot sees a fully linked attribute.
void VxElement::linkNewAttribute(VxNode* attr) {
    if (AttrNodeMap* map = existingMap()) {
        map->appendAdopted(attr);
        return;
    }
    VxNode* last = reinterpret_cast<VxNode*>(attrSlot);
    AttrNodeMap::linkLast(last, attr, this);
    __atomic_store_n(&attrSlot, reinterpret_cast<std::uintptr_t>(last), __ATOMIC_RELEASE);
}

VxNamedNodeMap* VxElement::getAttributes() const {
    return attributeMap();
}

bool VxElement::hasAttributes() const {
    return lastAttribute() != nullptr;
}

// A value of -1 means no position was recorded for this element, so the base VxNode answer is used
// instead.
int VxElement::getSourceLineNumber() const {
    return sourceLine != -1 ? sourceLine : VxNode::getSourceLineNumber();
}

int VxElement::getSourceColumnNumber() const {
    return sourceColumn != -1 ? sourceColumn : VxNode::getSourceColumnNumber();
}

// Attributes are copied by name and value through setAttributeNS, so the clone gets new attribute
// nodes made by the owner document, not shared ones. A failed createElementNS yields an empty
// pointer. A deep copy clones each child recursively, in order.
VxPtr<VxNode> VxElement::cloneNode(bool deep) const {
    VxPtr<VxElement> clone =
        ownerDocument->createElementNS(getNamespaceUri(), getPrefix(), getLocalName());
    if (!clone) return VxPtr<VxNode>();
    for (VxNode* a = getFirstAttributeFast(); a; a = getNextAttributeFast(a))
        clone->setAttributeNS(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(),
                              a->getNodeValue());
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
    // A match is updated in place. Otherwise the chain needs a reference of its own besides
    // `created`'s, which is dropped on return. If the document cannot make the attribute, nothing
    // changes.
    VxAttr* attr = getAttributeNode(name);
    if (!attr) {
        VxPtr<VxAttr> created = ownerDocument->createAttribute(name);
        if (!created) return;
        created->addRef(); // the chain's
        linkNewAttribute(created);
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
        created->addRef(); // the chain's
        linkNewAttribute(created);
        attr = created;
    } else {
        // On a match only the prefix changes; the namespace and local name are what identified it.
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
    // Appends without searching for a same-named attribute, so a caller must already know there is
    // none.
    VxPtr<VxAttr> created = ownerDocument->createAttributeNS(namespaceUri, prefix, localName);
    if (!created) return;
    // The chain takes over the reference the attribute was made with.
    VxAttr* attr = created.detach();
    linkNewAttribute(attr);
    // The library's own attribute classes take the value over without count changes; a
    // subclass gets its setValue.
    if (typeid(*attr) == typeid(Attr) || typeid(*attr) == typeid(AttrNS))
        static_cast<Attr*>(attr)->takeValue(std::move(value));
    else
        attr->setValue(value);
}

// With the base document type, the Attr is built straight from the UTF-16 units, with no
// intermediate VxValue, and addFirstRef then gives the chain its reference.
void VxElement::appendNewTextAttribute(VxName namespaceUri, VxName prefix, VxName localName,
                                       const char16_t* text, int32_t length) {
    // A subclass of the document may make attributes of its own.
    if (typeid(*ownerDocument) != typeid(VxDocument))
        return appendNewAttribute(namespaceUri, prefix, localName,
                                  VxValue::fromUnits(text, length));
    Attr* attr = Attr::make(ownerDocument, namespaceUri, prefix, localName, text, length);
    attr->addFirstRef(); // the chain's reference
    linkNewAttribute(attr);
}

void VxElement::removeAttribute(VxName name) {
    // Checking for any attribute first keeps an element without attributes from allocating a map
    // only to find nothing in it.
    if (lastAttribute()) attributeMap()->removeNamedItem(name);
}

void VxElement::removeAttributeNS(VxName namespaceUri, VxName localName) {
    if (lastAttribute()) attributeMap()->removeNamedItemNS(namespaceUri, localName);
}

VxAttr* VxElement::getAttributeNode(VxName name) const {
    // Searches the chain from its last node, without creating a map.
    return vx_cast<VxAttr>(AttrNodeMap::findNamed(lastAttribute(), name));
}

VxAttr* VxElement::getAttributeNodeNS(VxName namespaceUri, VxName localName) const {
    return vx_cast<VxAttr>(AttrNodeMap::findNamedNS(lastAttribute(), namespaceUri, localName));
}

// Matches on the local name alone, so attributes of that name in different namespaces are all
// collected, in chain order, each held by a new reference. A null out does nothing.
void VxElement::getAttributeNodeLocal(VxName localName, std::vector<VxPtr<VxAttr>>* out) const {
    if (!out) return;
    for (VxNode* a = getFirstAttributeFast(); a; a = getNextAttributeFast(a))
        if (a->getLocalName() == localName) out->push_back(VxPtr<VxAttr>(static_cast<VxAttr*>(a)));
}

void VxElement::getAttributeLocal(VxName localName, std::vector<VxValue>* out) const {
    if (!out) return;
    for (VxNode* a = getFirstAttributeFast(); a; a = getNextAttributeFast(a))
        if (a->getLocalName() == localName) out->push_back(a->getNodeValue());
}

namespace {
VxPtr<VxAttr> asAttr(const VxPtr<VxNode>& node) {
    return VxPtr<VxAttr>(static_cast<VxAttr*>(node.get())); // the map holds only attributes
}
} // namespace

VxPtr<VxAttr> VxElement::setAttributeNode(VxAttr* attr) {
    // Always goes through the map, creating it if needed.
    return asAttr(attributeMap()->setNamedItem(attr));
}

VxPtr<VxAttr> VxElement::setAttributeNodeNS(VxAttr* attr) {
    return asAttr(attributeMap()->setNamedItemNS(attr));
}

VxPtr<VxAttr> VxElement::removeAttributeNode(VxAttr* oldAttr) {
    // A null argument raises an error. An element with no attributes returns an empty pointer
    // without ever making a map.
    if (!oldAttr)
        raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_ELEMENT_REMOVE_ATTRIBUTE_NODE, u"oldAttr");
    return lastAttribute() ? asAttr(attributeMap()->remove(oldAttr)) : VxPtr<VxAttr>();
}

bool VxElement::hasAttribute(VxName name) const {
    return getAttributeNode(name) != nullptr;
}

bool VxElement::hasAttributeNS(VxName namespaceUri, VxName localName) const {
    return getAttributeNodeNS(namespaceUri, localName) != nullptr;
}

bool VxElement::hasAttributeLocal(VxName localName) const {
    // Unlike hasAttributeNS, this ignores the namespace.
    for (VxNode* a = getFirstAttributeFast(); a; a = getNextAttributeFast(a))
        if (a->getLocalName() == localName) return true;
    return false;
}

// ---- Element ----

VxName Element::getNamespaceUri() const {
    // The namespace is not stored. It is resolved from the prefix through lookupNamespaceUri on
    // every call.
    return lookupNamespaceUri(prefix);
}

} // namespace VornCommon
