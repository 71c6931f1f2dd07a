// Attributes: typed values named by an interned name, with or without namespace.
#ifndef VORNCOMMON_DOM_VXATTR_H
#define VORNCOMMON_DOM_VXATTR_H

#include <vorncommon/dom/VxNode.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

class VxElement;

/// An attribute. Its value is a VxValue (the loader stores text as string values); the text
/// accessors go through the value's text form. An attribute is no child: its parent link holds
/// its owner element.
class VxAttr : public VxNode {
public:
    VX_DECLARE_TYPE(VxAttr, VxNode)

    explicit VxAttr(VxDocument* ownerDocument) : VxNode(ownerDocument) {}

    UnicodeString getText() const override;
    void setText(const UnicodeString& text) override;

    virtual VxValue getValue() const = 0;
    virtual void setValue(const VxValue& value) = 0;
    /// The element whose map holds this attribute, or null.
    virtual VxElement* getOwnerElement() const;
};

/// An attribute without namespace support: a named value. It reports VxAttr's identity.
class Attr : public VxAttr {
public:
    /// A new attribute with the null value.
    Attr(VxDocument* ownerDocument, VxName name) : VxAttr(ownerDocument), value(VxValue(), name) {}

    VxName getNodeName() const override { return value.getName(); }
    VxName getLocalName() const override { return value.getName(); }
    VxValue getNodeValue() const override;
    void setNodeValue(const VxValue& v) override { setValue(v); }
    VxNodeType getNodeType() const override { return ATTRIBUTE_NODE; }
    VxNode* getParentNode() const override { return nullptr; }
    VxNode* getPreviousSibling() const override { return nullptr; }
    VxNode* getNextSibling() const override { return nullptr; }

    VxValue getValue() const override;
    void setValue(const VxValue& v) override { value.setValue(v); }
    /// Moves `v` in; unlike setValue, not an override point (the loader's form).
    void takeValue(VxValue&& v) { value.setValue(std::move(v)); }
    /// The stored value itself, without a copy (its name bits hold the attribute's name).
    const VxNamedValue& storedValue() const { return value; }

protected:
    /// Name part: the (local) name; value part: the attribute's value.
    VxNamedValue value;
};

/// An attribute with namespace URI and prefix. Without a stored namespace, a prefixed
/// attribute resolves its namespace through its owner element at the time of the call.
class AttrNS : public Attr {
public:
    VX_DECLARE_TYPE(AttrNS, VxAttr)

    AttrNS(VxDocument* ownerDocument, VxName namespaceUri, VxName prefix, VxName localName)
        : Attr(ownerDocument, localName), namespaceUri(namespaceUri), prefix(prefix) {}

    VxName getNodeName() const override;
    VxName getNamespaceUri() const override;
    VxName getPrefix() const override { return prefix; }
    void setPrefix(VxName p) override { prefix = p; }

protected:
    VxName namespaceUri;
    VxName prefix;
};

} // namespace VornCommon

#endif
