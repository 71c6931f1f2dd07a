// Elements: the abstract element with its attribute operations, the plain Element that resolves
// its namespace from the declarations in scope, and ElementNS that stores it.
#ifndef VORNCOMMON_DOM_VXELEMENT_H
#define VORNCOMMON_DOM_VXELEMENT_H

#include <cstdint>
#include <vector>

#include <vorncommon/dom/AttrNodeMap.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

class VxAttr;

/// An element. It keeps its attributes itself; the attribute map is made when someone asks for
/// it (getAttributes() always answers a map) and then keeps them, so a loaded element costs no
/// second allocation. Attribute setters taking nodes throw as the map does (2051, 2054, 2055,
/// 2056); removeAttributeNode(null) throws 2051.
class VxElement : public VxNode {
public:
    VX_DECLARE_TYPE(VxElement, VxNode)

    explicit VxElement(VxDocument* ownerDocument) : VxNode(ownerDocument) {}
    /// Releases every attribute, then (through VxNode) every child.
    ~VxElement() override;

    VxNodeType getNodeType() const override { return ELEMENT_NODE; }
    VxNamedNodeMap* getAttributes() const override;
    bool hasAttributes() const override;
    /// An unlinked ElementNS with the same name, attributes (as values) and flags; with `deep`,
    /// clones of the children too. Source positions are not copied.
    VxPtr<VxNode> cloneNode(bool deep) const override;
    bool isElementNode() const override { return true; }
    int getSourceLineNumber() const override;
    void setSourceLineNumber(int line) override { sourceLine = line; }
    int getSourceColumnNumber() const override;
    void setSourceColumnNumber(int column) override { sourceColumn = column; }

    /// The value of the attribute with that qualified name; the null value when absent.
    virtual VxValue getAttribute(VxName name) const;
    virtual VxValue getAttributeNS(VxName namespaceUri, VxName localName) const;
    /// Creates the attribute through the owner document when absent, then sets its value.
    virtual void setAttribute(VxName name, const VxValue& value);
    /// As setAttribute, matching on namespace URI and local name; an existing attribute takes
    /// the new prefix and keeps its place.
    virtual void setAttributeNS(VxName namespaceUri, VxName prefix, VxName localName,
                                const VxValue& value);
    virtual void setAttributeNS(VxName namespaceUri, VxName qname, const VxValue& value);
    virtual void removeAttribute(VxName name);
    virtual void removeAttributeNS(VxName namespaceUri, VxName localName);
    /// Borrowed pointers into the map, or null.
    virtual VxAttr* getAttributeNode(VxName name) const;
    virtual VxAttr* getAttributeNodeNS(VxName namespaceUri, VxName localName) const;
    /// Appends every attribute with that local name, whatever its namespace.
    virtual void getAttributeNodeLocal(VxName localName, std::vector<VxPtr<VxAttr>>* out) const;
    /// Returns the attribute replaced (now owned by the caller) or an empty pointer.
    virtual VxPtr<VxAttr> setAttributeNode(VxAttr* attr);
    virtual VxPtr<VxAttr> setAttributeNodeNS(VxAttr* attr);
    /// Unlinks `oldAttr` when it is one of this element's; an empty pointer otherwise.
    virtual VxPtr<VxAttr> removeAttributeNode(VxAttr* oldAttr);
    virtual bool hasAttribute(VxName name) const;
    virtual bool hasAttributeNS(VxName namespaceUri, VxName localName) const;
    virtual bool hasAttributeLocal(VxName localName) const;
    /// The loader's form: stores `value` as a string value.
    virtual void setAttributeEx(VxName namespaceUri, VxName prefix, VxName localName,
                                const UnicodeString& value);
    /// Appends the values of every attribute with that local name.
    void getAttributeLocal(VxName localName, std::vector<VxValue>* out) const;

    /// The attributes in order without making the map, for walkers (savers, look-ups); the
    /// attributes must not change during the walk.
    VxNode* getFirstAttributeFast() const { return AttrNodeMap::firstOf(lastAttribute()); }
    VxNode* getNextAttributeFast(VxNode* attr) const {
        return AttrNodeMap::nextOf(lastAttribute(), attr);
    }

protected:
    friend class VxDocument;
    /// The loader's append of an attribute whose name the element does not have yet (no
    /// search of the map); the attribute joins with the reference it was made with.
    void appendNewAttribute(VxName namespaceUri, VxName prefix, VxName localName, VxValue&& value);
    /// As appendNewAttribute with a string value given as code units; the library's own
    /// document keeps it as compact text in the attribute's block.
    void appendNewTextAttribute(VxName namespaceUri, VxName prefix, VxName localName,
                                const char16_t* text, int32_t length);

    /// The map, made on first use (it takes over the attributes).
    AttrNodeMap* attributeMap() const;
    /// The map if it was made, else null.
    AttrNodeMap* existingMap() const {
        const std::uintptr_t v = loadSlot();
        return (v & 1) ? reinterpret_cast<AttrNodeMap*>(v & ~std::uintptr_t(1)) : nullptr;
    }
    /// The last attribute (whose successor is the first), or null.
    VxNode* lastAttribute() const {
        const std::uintptr_t v = loadSlot();
        if (v & 1) return reinterpret_cast<AttrNodeMap*>(v & ~std::uintptr_t(1))->last;
        return reinterpret_cast<VxNode*>(v);
    }
    /// Appends an attribute that is not in the chain; the chain takes over its reference.
    void linkNewAttribute(VxNode* attr);

    int sourceLine = -1;
    int sourceColumn = -1;

private:
    std::uintptr_t loadSlot() const { return __atomic_load_n(&attrSlot, __ATOMIC_ACQUIRE); }
    /// While no map was asked for: the last attribute of the chain (or null). Then: the map's
    /// address with bit 0 set, and the map (counted) keeps the chain. Read and published
    /// atomically so that concurrent readers of an element agree on one map.
    mutable std::uintptr_t attrSlot = 0;
};

/// An element without stored namespace: its namespace URI is looked up from its prefix among
/// the declarations in scope at the time of the call.
class Element : public VxElement {
public:
    VX_DECLARE_TYPE(Element, VxElement)

    Element(VxDocument* ownerDocument, VxName prefix, VxName localName)
        : VxElement(ownerDocument), prefix(prefix), localName(localName) {}

    VxName getLocalName() const override { return localName; }
    VxName getNamespaceUri() const override;
    VxName getPrefix() const override { return prefix; }
    void setPrefix(VxName p) override { prefix = p; }

protected:
    VxName prefix;
    VxName localName;
};

/// An element with its namespace URI stored.
class ElementNS : public Element {
public:
    VX_DECLARE_TYPE(ElementNS, Element)

    ElementNS(VxDocument* ownerDocument, VxName namespaceUri, VxName prefix, VxName localName)
        : Element(ownerDocument, prefix, localName), namespaceUri(namespaceUri) {}

    VxName getNamespaceUri() const override { return namespaceUri; }

protected:
    VxName namespaceUri;
};

} // namespace VornCommon

#endif
