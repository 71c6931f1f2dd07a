// Position queries, searches, namespace look-ups, base URI, source positions and inner text.
#include <vorncommon/dom/VxNode.h>

#include <typeinfo>

#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

namespace {

bool isPlainElement(const VxNode* n) {
    // An exact type-ID comparison: only nodes whose ID is exactly TypeId::Element count as plain.
    return n->getTypeID() == TypeId::Element;
}

VxNode* elementParent(const VxNode* n) {
    VxNode* p = n->getParentNodeFast();
    // A document or other non-element parent gives null, so upward look-ups stop at the document
    // element.
    return (p && p->getNodeType() == VxNode::ELEMENT_NODE) ? p : nullptr;
}

VxNode* ownerElementOf(const VxNode* attr) {
    // An attribute's owner element is held in its parent link.
    return attr->getParentNodeFast();
}

/// Where a look-up on a node that is not an element continues; null where it stops.
VxNode* lookupTarget(const VxNode* n) {
    switch (n->getNodeType()) {
    case VxNode::ATTRIBUTE_NODE:
        return ownerElementOf(n);
    case VxNode::DOCUMENT_NODE:
        return static_cast<const VxDocument*>(n)->getDocumentElement();
    case VxNode::ENTITY_NODE:
    case VxNode::DOCUMENT_TYPE_NODE:
    case VxNode::DOCUMENT_FRAGMENT_NODE:
    case VxNode::NOTATION_NODE:
        return nullptr;
    default:
        return elementParent(n);
    }
}

/// Calls `f` on each attribute of an element in map order until it answers true.
template <class F> bool forEachAttribute(const VxNode* element, F f) {
    // The library's own elements are walked without making their attribute maps.
    const std::type_info& type = typeid(*element);
    // typeid compares exact dynamic types, so subclasses of these two elements take the
    // attribute-map path.
    if (type == typeid(ElementNS) || type == typeid(Element)) {
        const VxElement* e = static_cast<const VxElement*>(element);
        for (VxNode* a = e->getFirstAttributeFast(); a; a = e->getNextAttributeFast(a))
            if (f(a)) return true;
        return false;
    }
    // Checked first so that an element with no attributes does not build a map.
    if (!element->hasAttributes()) return false;
    const VxNamedNodeMap* map = element->getAttributes();
    for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
        if (f(a)) return true;
    return false;
}

} // namespace

VxNode* VxNode::getParentNodeUncomplemental() const {
    VxNode* p = getParentNode();
    while (p && p->getFlag(FLAG_COMPLEMENTAL)) p = p->getParentNode();
    return p;
}

// ---- position ----

bool VxNode::isDescendantOf(const VxNode* other) const {
    if (!other) return false;
    // The walk starts at the parent, so a node is never its own descendant.
    for (const VxNode* n = parent; n; n = n->parent)
        if (n == other) return true;
    return false;
}

bool VxNode::isDescendantOrSelfOf(const VxNode* other) const {
    return other == this || isDescendantOf(other);
}

bool VxNode::isFollowingOf(const VxNode* other) const {
    if (!other || other == this) return false;
    // This follows other when other is, or lies inside, a previous sibling of this or of one of
    // its ancestors. Reaching other as an ancestor gives false, and so does other being a
    // descendant of this, since no previous sibling holds it.
    for (const VxNode* n = this; n; n = n->parent) {
        if (n == other) return false; // other is an ancestor
        for (const VxNode* s = n->previousSibling; s; s = s->previousSibling)
            if (s == other || other->isDescendantOf(s)) return true;
    }
    return false;
}

bool VxNode::isPrecedingOf(const VxNode* other) const {
    if (!other || other == this) return false;
    for (const VxNode* n = this; n; n = n->parent) {
        if (n == other) return false;
        // The mirror of isFollowingOf, scanning next siblings of this and its ancestors.
        for (const VxNode* s = n->getNextSiblingFast(); s; s = s->getNextSiblingFast())
            if (s == other || other->isDescendantOf(s)) return true;
    }
    return false;
}

VxNode* VxNode::getCommonAncestorOrSelf(const VxNode* other) const {
    if (!other) return nullptr;
    // Tests other and each of its ancestors, stopping at the first that is this or an ancestor of
    // this. If this is an ancestor of other, this is returned. Each test walks this node's
    // ancestors, so the cost is the product of the two depths.
    for (const VxNode* n = other; n; n = n->parent)
        if (n == this || isDescendantOf(n)) return const_cast<VxNode*>(n);
    return nullptr;
}

VxNode* VxNode::getCommonAncestor(const VxNode* other) const {
    if (!other) return nullptr;
    // The walk starts at other's parent and needs strict ancestry of this, so neither node is ever
    // returned.
    for (const VxNode* n = other->parent; n; n = n->parent)
        if (isDescendantOf(n)) return const_cast<VxNode*>(n);
    return nullptr;
}

int VxNode::getNodeDepth() const {
    int depth = 0;
    // The document node and anything above it are not counted. The document element has depth 0,
    // and its children have depth 1.
    for (const VxNode* n = parent; n && n->getNodeType() != DOCUMENT_NODE; n = n->parent) ++depth;
    return depth;
}

int VxNode::countPrecedingSiblings() const {
    int count = 0;
    for (const VxNode* s = getPreviousSibling(); s; s = s->getPreviousSibling()) ++count;
    return count;
}

int VxNode::countFollowingSiblings() const {
    int count = 0;
    for (const VxNode* s = getNextSibling(); s; s = s->getNextSibling()) ++count;
    return count;
}

int VxNode::getChildNodeCount() const {
    int count = 0;
    for (const VxNode* c = getFirstChild(); c; c = c->getNextSibling()) ++count;
    return count;
}

// ---- searches ----

VxNode* VxNode::getChildNodeByTypeID(unsigned int typeId) const {
    // Returns the first match in child order, or null.
    for (VxNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->isA(typeId)) return c;
    return nullptr;
}

VxNode* VxNode::getAncestorByTypeID(unsigned int typeId) const {
    for (VxNode* a = getParentNode(); a; a = a->getParentNode())
        if (a->isA(typeId)) return a;
    return nullptr;
}

VxNode* VxNode::getChildNodeByName(VxName localName) const {
    for (VxNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->getLocalName() == localName) return c;
    return nullptr;
}

VxNode* VxNode::getChildNodeByNameNS(VxName namespaceUri, VxName localName) const {
    for (VxNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->getLocalName() == localName && c->getNamespaceUri() == namespaceUri) return c;
    return nullptr;
}

VxNode* VxNode::getAncestorByName(VxName localName) const {
    for (VxNode* a = getParentNode(); a; a = a->getParentNode())
        if (a->getLocalName() == localName) return a;
    return nullptr;
}

VxNode* VxNode::getAncestorByNameNS(VxName namespaceUri, VxName localName) const {
    for (VxNode* a = getParentNode(); a; a = a->getParentNode())
        if (a->getLocalName() == localName && a->getNamespaceUri() == namespaceUri) return a;
    return nullptr;
}

VxNode* VxNode::getAncestorOrSelfByName(VxName localName) const {
    // The node itself is tested first, then its ancestors.
    if (getLocalName() == localName) return const_cast<VxNode*>(this);
    return getAncestorByName(localName);
}

// ---- namespaces ----

VxName VxNode::lookupNamespaceUri(VxName prefix) const {
    if (getNodeType() != ELEMENT_NODE) {
        // A node that is not an element asks the node chosen by lookupTarget. When there is none,
        // the answer is the empty name.
        const VxNode* target = lookupTarget(this);
        return target ? target->lookupNamespaceUri(prefix) : VxName();
    }
    // A plain Element answers its namespace through this look-up: do not ask it back.
    if (!isPlainElement(this)) {
        VxName ns = getNamespaceUri();
        // The element's own prefix binding wins over its declarations. An empty namespace is not
        // answered here.
        if (!ns.isEmpty() && getPrefix() == prefix) return ns;
    }
    VxName found;
    bool declared = forEachAttribute(this, [&](const VxNode* a) {
        VxName local = a->getLocalName();
        // xmlns:prefix declarations answer a named prefix, and a bare xmlns attribute answers the
        // empty prefix. The first one in map order wins.
        if ((a->getPrefix() == VxN::xmlns && local == prefix) ||
            (local == VxN::xmlns && prefix.isEmpty())) {
            found = VxName(a->getNodeValue());
            return true;
        }
        return false;
    });
    // A matching declaration ends the search even when its value is empty, so xmlns="" is not
    // looked up past.
    if (declared) return found;
    const VxNode* p = elementParent(this);
    // Otherwise the look-up climbs to the element parent and returns the empty name at the top.
    return p ? p->lookupNamespaceUri(prefix) : VxName();
}

VxName VxNode::lookupPrefix(VxName namespaceUri) const {
    if (getNodeType() != ELEMENT_NODE) {
        const VxNode* target = lookupTarget(this);
        return target ? target->lookupPrefix(namespaceUri) : VxName();
    }
    const VxNode* start = this;
    // Ancestors are scanned from this upward. A candidate prefix is kept only if it still resolves
    // to the same URI from the starting element, so a prefix rebound nearer the start is skipped.
    for (const VxNode* e = this; e; e = elementParent(e)) {
        if (!isPlainElement(e) && e->getNamespaceUri() == namespaceUri) {
            VxName p = e->getPrefix();
            if (!p.isEmpty() && start->lookupNamespaceUri(p) == namespaceUri) return p;
        }
        const VxValue wanted(namespaceUri);
        VxName found;
        bool hit = forEachAttribute(e, [&](const VxNode* a) {
            if (a->getPrefix() == VxN::xmlns && a->getNodeValue() == wanted &&
                start->lookupNamespaceUri(a->getLocalName()) == namespaceUri) {
                found = a->getLocalName();
                return true;
            }
            return false;
        });
        if (hit) return found;
    }
    return VxName();
}

bool VxNode::isDefaultNamespace(VxName namespaceUri) const {
    if (getNodeType() != ELEMENT_NODE) {
        const VxNode* target = lookupTarget(this);
        return target ? target->isDefaultNamespace(namespaceUri) : false;
    }
    // For an unprefixed element, its own namespace decides the answer and no declarations are
    // read.
    if (getPrefix().isEmpty()) return getNamespaceUri() == namespaceUri;
    const VxValue wanted(namespaceUri);
    bool answer = false;
    // The first bare xmlns attribute decides the answer, matching or not.
    bool declared = forEachAttribute(this, [&](const VxNode* a) {
        if (a->getLocalName() != VxN::xmlns) return false;
        answer = a->getNodeValue() == wanted;
        return true;
    });
    if (declared) return answer;
    const VxNode* p = elementParent(this);
    return p ? p->isDefaultNamespace(namespaceUri) : false;
}

// ---- base URI, source positions, text ----

UnicodeString VxNode::getBaseUri() const {
    // Only elements read xml:base. A relative value is resolved against the parent's base URI,
    // which is found recursively. An absolute value, or an element without a parent, returns it as
    // written.
    if (isA(VxElement::getStaticTypeID())) {
        UnicodeString base = static_cast<const VxElement*>(this)
                                 ->getAttributeNS(VxName(VxN::http___www_w3_org_XML_1998_namespace),
                                                  VxName(VxN::base))
                                 .toString();
        if (!base.isEmpty()) {
            VxUri uri(base);
            if (uri.isAbsolute() || !parent) return base;
            return VxUri(VxUri(parent->getBaseUri()), base).toString();
        }
    }
    if (parent) return parent->getBaseUri();
    // A parentless node falls back to its owner document. The inequality keeps the document from
    // asking itself.
    if (ownerDocument && ownerDocument != this) return ownerDocument->getBaseUri();
    return UnicodeString();
}

int VxNode::getSourceLineNumber() const {
    if (previousSibling) {
        // -1 means unknown. The first known line from the previous siblings wins, else the
        // parent's. Each sibling's call walks its own earlier siblings too.
        int line = previousSibling->getSourceLineNumber();
        if (line != -1) return line;
    }
    return parent ? parent->getSourceLineNumber() : -1;
}

int VxNode::getSourceColumnNumber() const {
    if (previousSibling) {
        int column = previousSibling->getSourceColumnNumber();
        if (column != -1) return column;
    }
    return parent ? parent->getSourceColumnNumber() : -1;
}

UnicodeString VxNode::getInnerText() const {
    // Text nodes and non-elements give their own text.
    if (isText() || !isElementNode()) return getText();
    UnicodeString text;
    // Document order within this subtree, without recursion.
    const VxNode* n = getFirstChild();
    while (n) {
        // Only nodes for which isText holds add text. Other descendants add only what their own
        // descendants hold.
        if (n->isText()) text += n->getText();
        const VxNode* next = n->getFirstChild();
        // With no child, the walk moves to the next sibling, or climbs until one exists. Climbing
        // back to this leaves next null, which ends the outer loop.
        while (!next && n != this) {
            next = n->getNextSibling();
            if (!next) {
                n = n->getParentNode();
                if (!n || n == this) break;
            }
        }
        n = next;
    }
    return text;
}

} // namespace VornCommon
