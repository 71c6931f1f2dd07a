// Text and processing-instruction nodes.
#ifndef VORNCOMMON_DOM_VXTEXTNODE_H
#define VORNCOMMON_DOM_VXTEXTNODE_H

#include <vorncommon/common/VxCompactText.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

/// A run of character data. The text is kept compact (VxCompactText: UTF-8 or UTF-16,
/// whichever is smaller, at exact size), so a text node costs 72 bytes plus its text; getText()
/// and getData() return it as a new string.
class VxTextNode : public VxNode {
public:
    VX_DECLARE_TYPE(VxTextNode, VxNode)

    VxTextNode(VxDocument* ownerDocument, const UnicodeString& data)
        : VxNode(ownerDocument), data(data) {}

    /// "#text".
    VxName getLocalName() const override;
    VxValue getNodeValue() const override;
    void setNodeValue(const VxValue& value) override;
    VxNodeType getNodeType() const override { return TEXT_NODE; }
    /// A text node with the same data and bidi level; `deep` has no effect.
    VxPtr<VxNode> cloneNode(bool deep) const override;
    bool isText() const override { return true; }
    UnicodeString getText() const override { return data.toString(); }
    void setText(const UnicodeString& text) override { data.assign(text); }
    bool isBidiDone() const override { return bidiLevel >= 0; }
    void bidiDone(int level) override { bidiLevel = level; }

    /// Length in UTF-16 code units.
    virtual int getLength() const { return data.length(); }
    virtual UnicodeString getData() const { return data.toString(); }
    virtual void setData(const UnicodeString& d) { data.assign(d); }
    /// Appends the text to `out`: a caller that reuses one string (a saver) allocates nothing.
    void appendDataTo(UnicodeString& out) const { data.appendTo(out); }
    /// The stored text as it stands (see VxCompactText::view), for writers that take UTF-8.
    VxCompactText::View getDataView() const { return data.view(); }

protected:
    VxCompactText data;
    int bidiLevel = -1;
};

/// A processing instruction; `data` is its whole content. Otherwise it behaves as text.
class VxPINode : public VxTextNode {
public:
    VX_DECLARE_TYPE(VxPINode, VxTextNode)

    VxPINode(VxDocument* ownerDocument, const UnicodeString& content)
        : VxTextNode(ownerDocument, content) {}

    VxNodeType getNodeType() const override { return PROCESSING_INSTRUCTION_NODE; }
    /// A processing instruction with the same content.
    VxPtr<VxNode> cloneNode(bool deep) const override;
};

} // namespace VornCommon

#endif
