// Attributes: typed values named by an interned name, with or without namespace.
#ifndef VORNCOMMON_DOM_VXATTR_H
#define VORNCOMMON_DOM_VXATTR_H

#include <vorncommon/common/VxCompactText.h>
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
/// A loaded attribute keeps its text compactly (VxCompactText: UTF-8 where that is smaller,
/// short texts in the node's own block); getValue() then makes a string value from it. Any
/// other value (typed values, or any value set through setValue) is kept as a VxValue.
class Attr : public VxAttr {
public:
    /// A new attribute with the null value.
    Attr(VxDocument* ownerDocument, VxName name) : Attr(ownerDocument, VxName(), VxName(), name) {}
    ~Attr() override;

    /// A new attribute (count 0, as from new) named as VxDocument::createAttributeNS names it
    /// (an AttrNS when `namespaceUri` or `prefix` is set), whose value is the string `text`;
    /// a short text shares the node's block: one allocation for node and value.
    static Attr* make(VxDocument* ownerDocument, VxName namespaceUri, VxName prefix,
                      VxName localName, const char16_t* text, int32_t length);

    VxName getNodeName() const override { return name; }
    VxName getLocalName() const override { return name; }
    VxValue getNodeValue() const override;
    void setNodeValue(const VxValue& v) override { setValue(v); }
    VxNodeType getNodeType() const override { return ATTRIBUTE_NODE; }
    VxNode* getParentNode() const override { return nullptr; }
    VxNode* getPreviousSibling() const override { return nullptr; }
    VxNode* getNextSibling() const override { return nullptr; }
    UnicodeString getText() const override;

    VxValue getValue() const override;
    void setValue(const VxValue& v) override;
    /// Moves `v` in; unlike setValue, not an override point (the loader's form).
    void takeValue(VxValue&& v);
    /// The stored value without a copy; the null value while the value is compact text (see
    /// compactText).
    const VxValue& storedValue() const { return compact ? VxValue::NULL_VALUE : store.value; }
    /// True when the value is a plain string kept as compact text; `out` then shows it as
    /// stored, valid until the value changes.
    bool compactText(VxCompactText::View& out) const {
        if (!compact) return false;
        out = store.text.view();
        return true;
    }

protected:
    Attr(VxDocument* ownerDocument, VxName namespaceUri, VxName prefix, VxName localName)
        : VxAttr(ownerDocument), name(localName), namespaceUri(namespaceUri), prefix(prefix) {
        ::new (&store.value) VxValue();
    }

    VxName name;
    /// AttrNS's namespace and prefix; kept here so that both classes have one layout and the
    /// value can stay last.
    VxName namespaceUri;
    VxName prefix;

private:
    /// Makes the stored value the VxValue form (dropping compact text).
    void useValue();

    bool compact = false;
    /// The value: a VxValue, or (when `compact`) text kept compactly. Last: a short text runs
    /// on from it into the rest of the node's block (see make).
    union Store {
        Store() {}
        ~Store() {}
        VxValue value;
        VxCompactText text;
    } store;
};

/// An attribute with namespace URI and prefix. Without a stored namespace, a prefixed
/// attribute resolves its namespace through its owner element at the time of the call.
class AttrNS : public Attr {
public:
    VX_DECLARE_TYPE(AttrNS, VxAttr)

    AttrNS(VxDocument* ownerDocument, VxName namespaceUri, VxName prefix, VxName localName)
        : Attr(ownerDocument, namespaceUri, prefix, localName) {}

    VxName getNodeName() const override;
    VxName getNamespaceUri() const override;
    VxName getPrefix() const override { return prefix; }
    void setPrefix(VxName p) override { prefix = p; }
};

} // namespace VornCommon

#endif
