#include <vorncommon/dom/AttrNodeMap.h>

#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxElement.h>

#include "common/VxSystemError.h"

namespace VornCommon {

AttrNodeMap::~AttrNodeMap() {
    clear();
}

void AttrNodeMap::clear() {
    owner = nullptr;
    clearChain(last);
}

void AttrNodeMap::clearChain(VxNode*& last) {
    VxNode* a = last ? last->nextSibling : nullptr;
    if (last) last->nextSibling = nullptr; // break the ring
    last = nullptr;
    while (a) {
        VxNode* next = a->nextSibling;
        a->nextSibling = nullptr;
        a->parent = nullptr;
        if (a->getRefCount() == 1) {
            // The map is its only owner: no locked instruction to free it.
            a->decrementRefCount();
            delete a;
        } else {
            a->release();
        }
        a = next;
    }
}

VxNode* AttrNodeMap::getFirstNode() const {
    return last ? last->nextSibling : nullptr;
}

VxNode* AttrNodeMap::getNextNode(VxNode* n) const {
    return (n && n != last && n->parent == owner && owner) ? n->nextSibling : nullptr;
}

VxNode* AttrNodeMap::findPrevious(VxNode* target) const {
    // The predecessor in the ring (the last attribute for the first); null when absent.
    if (!last || !target) return nullptr;
    VxNode* prev = last;
    do {
        if (prev->nextSibling == target) return prev;
        prev = prev->nextSibling;
    } while (prev != last);
    return nullptr;
}

VxNode* AttrNodeMap::getPreviousNode(VxNode* n) const {
    if (!last || !n || n == last->nextSibling) return nullptr;
    VxNode* prev = findPrevious(n);
    return prev;
}

int AttrNodeMap::getLength() const {
    if (!last) return 0;
    int count = 0;
    VxNode* a = last;
    do {
        ++count;
        a = a->nextSibling;
    } while (a != last);
    return count;
}

VxNode* AttrNodeMap::item(int index) const {
    if (!last || index < 0) return nullptr;
    VxNode* a = last->nextSibling;
    for (; index > 0; --index) {
        if (a == last) return nullptr;
        a = a->nextSibling;
    }
    return a;
}

VxNode* AttrNodeMap::getNamedItem(VxName name) const {
    return findNamed(last, name);
}

VxNode* AttrNodeMap::findNamed(VxNode* last, VxName name) {
    if (!last) return nullptr;
    VxNode* a = last;
    do {
        a = a->nextSibling;
        if (a->getNodeName() == name) return a;
    } while (a != last);
    return nullptr;
}

VxNode* AttrNodeMap::getNamedItemNS(VxName namespaceUri, VxName localName) const {
    return findNamedNS(last, namespaceUri, localName);
}

VxNode* AttrNodeMap::findNamedNS(VxNode* last, VxName namespaceUri, VxName localName) {
    if (!last) return nullptr;
    VxNode* a = last;
    do {
        a = a->nextSibling;
        if (a->getLocalName() == localName && a->getNamespaceUri() == namespaceUri) return a;
    } while (a != last);
    return nullptr;
}

void AttrNodeMap::getNamedItemLocal(VxName localName, std::vector<VxPtr<VxAttr>>* out) const {
    if (!out || !last) return;
    VxNode* a = last;
    do {
        a = a->nextSibling;
        if (a->getLocalName() == localName) out->push_back(VxPtr<VxAttr>(static_cast<VxAttr*>(a)));
    } while (a != last);
}

void AttrNodeMap::append(VxNode* attr) {
    attr->addRef();
    appendAdopted(attr);
}

void AttrNodeMap::appendAdopted(VxNode* attr) {
    linkLast(last, attr, owner);
}

void AttrNodeMap::linkLast(VxNode*& last, VxNode* attr, VxElement* owner) {
    attr->parent = owner;
    if (!last) {
        attr->nextSibling = attr;
    } else {
        attr->nextSibling = last->nextSibling;
        last->nextSibling = attr;
    }
    last = attr;
}

void AttrNodeMap::replaceLinked(VxNode* prev, VxNode* old, VxNode* arg) {
    if (prev == old) { // the only attribute
        arg->nextSibling = arg;
    } else {
        arg->nextSibling = old->nextSibling;
        prev->nextSibling = arg;
    }
    if (last == old) last = arg;
    old->nextSibling = nullptr;
    old->parent = nullptr;
}

VxPtr<VxNode> AttrNodeMap::unlinkAfter(VxNode* prev) {
    VxNode* old = prev->nextSibling;
    if (old == prev) {
        last = nullptr;
    } else {
        prev->nextSibling = old->nextSibling;
        if (last == old) last = prev;
    }
    old->nextSibling = nullptr;
    old->parent = nullptr;
    return VxNode::adopt(old);
}

VxPtr<VxNode> AttrNodeMap::remove(VxNode* attr) {
    VxNode* prev = findPrevious(attr);
    return prev ? unlinkAfter(prev) : VxPtr<VxNode>();
}

VxPtr<VxNode> AttrNodeMap::setItem(VxNode* arg, bool byNamespace, int location) {
    if (!arg) raiseSystemError(SYSERR_NULL_ARGUMENT, location);
    if (!owner || arg->ownerDocument != owner->ownerDocument)
        raiseSystemError(SYSERR_WRONG_DOCUMENT, location);
    if (arg->getNodeType() != VxNode::ATTRIBUTE_NODE) raiseSystemError(SYSERR_NOT_ATTR, location);
    if (arg->parent) raiseSystemError(SYSERR_ATTR_IN_USE, location);

    VxNode* old = byNamespace ? getNamedItemNS(arg->getNamespaceUri(), arg->getLocalName())
                              : getNamedItem(arg->getNodeName());
    if (!old) {
        append(arg);
        return VxPtr<VxNode>();
    }
    VxNode* prev = findPrevious(old);
    arg->addRef();
    arg->parent = owner;
    replaceLinked(prev, old, arg);
    return VxNode::adopt(old);
}

VxPtr<VxNode> AttrNodeMap::setNamedItem(VxNode* arg) {
    return setItem(arg, false, LOC_ATTRMAP_SET_NAMED_ITEM);
}

VxPtr<VxNode> AttrNodeMap::setNamedItemNS(VxNode* arg) {
    return setItem(arg, true, LOC_ATTRMAP_SET_NAMED_ITEM_NS);
}

VxPtr<VxNode> AttrNodeMap::removeNamedItem(VxName name) {
    return remove(getNamedItem(name));
}

VxPtr<VxNode> AttrNodeMap::removeNamedItemNS(VxName namespaceUri, VxName localName) {
    return remove(getNamedItemNS(namespaceUri, localName));
}

} // namespace VornCommon
