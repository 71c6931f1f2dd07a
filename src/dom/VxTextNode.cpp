#include <vorncommon/dom/VxTextNode.h>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxDocumentFragment.h>
#include <vorncommon/values/VxBuiltinNames.h>

namespace VornCommon {

VxName VxTextNode::getLocalName() const {
    return VxName(VxN::_text);
}

static_assert(sizeof(VxTextNode) == sizeof(VxNode) + 16, "text nodes stay compact");

VxValue VxTextNode::getNodeValue() const {
    return VxValue(data.toString());
}

void VxTextNode::setNodeValue(const VxValue& value) {
    data.assign(value.toString());
}

VxPtr<VxNode> VxTextNode::cloneNode(bool) const {
    VxPtr<VxTextNode> clone = ownerDocument->createTextNode(data.toString());
    if (clone) clone->bidiLevel = bidiLevel;
    return clone;
}

VxPtr<VxNode> VxPINode::cloneNode(bool) const {
    VxPtr<VxPINode> clone = ownerDocument->createProcessingInstruction(data.toString());
    if (clone) clone->bidiLevel = bidiLevel;
    return clone;
}

VxName VxDocumentFragment::getLocalName() const {
    return VxName(VxN::_document_fragment);
}

} // namespace VornCommon
