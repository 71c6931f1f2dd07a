// Text and processing-instruction nodes.
#ifndef VORNCOMMON_DOM_VXTEXTNODE_H
#define VORNCOMMON_DOM_VXTEXTNODE_H

#include <vorncommon/common/VxCompactText.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

/// A run of character data. The text is kept compact (VxCompactText: UTF-8 or UTF-16,
/// whichever is smaller, at exact size); getText() and getData() return it as a new string.
class VxTextNode : public VxNode {
public:
    VX_DECLARE_TYPE(VxTextNode, VxNode)

    VxTextNode(VxDocument* ownerDocument, const UnicodeString& data)
        : VxNode(ownerDocument), data(data) {
        setBidiLevel(-1);
    }

    /// A new text node (count 0, as from new) whose text, when short, shares the node's own
    /// block: 60 bytes plus the text (72 at least), one allocation instead of two.
    static VxTextNode* make(VxDocument* ownerDocument, const char16_t* text, int32_t length);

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
    bool isBidiDone() const override { return bidiLevel() >= 0; }
    void bidiDone(int level) override { setBidiLevel(level); }

    /// Length in UTF-16 code units.
    virtual int getLength() const { return data.length(); }
    virtual UnicodeString getData() const { return data.toString(); }
    virtual void setData(const UnicodeString& d) { data.assign(d); }
    /// Appends the text to `out`: a caller that reuses one string (a saver) allocates nothing.
    void appendDataTo(UnicodeString& out) const { data.appendTo(out); }
    /// The stored text as it stands (see VxCompactText::view), for writers that take UTF-8.
    VxCompactText::View getDataView() const { return data.view(); }

protected:
    explicit VxTextNode(VxDocument* ownerDocument) : VxNode(ownerDocument) { setBidiLevel(-1); }

    /// The bidirectional level, -1 until bidiDone. Kept in the text's spare byte, so levels
    /// beyond -128..127 are held at those bounds (levels in use go up to 126).
    int bidiLevel() const { return static_cast<std::int8_t>(data.ownerByte()); }
    void setBidiLevel(int level) {
        data.setOwnerByte(static_cast<std::uint8_t>(level < -128  ? -128
                                                    : level > 127 ? 127
                                                                  : level));
    }

    // Last: a short text runs on from it into the rest of the node's block (see make).
    VxCompactText data;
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
