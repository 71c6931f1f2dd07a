#include <vorncommon/dom/VxTextNode.h>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxDocumentFragment.h>
#include <vorncommon/values/VxBuiltinNames.h>

namespace VornCommon {

VxName VxTextNode::getLocalName() const {
    return VxName(VxN::_text);
}

VxValue VxTextNode::getNodeValue() const {
    return VxValue(data);
}

void VxTextNode::setNodeValue(const VxValue& value) {
    data = value.toString();
}

VxPtr<VxNode> VxTextNode::cloneNode(bool) const {
    VxPtr<VxTextNode> clone = ownerDocument->createTextNode(data);
    if (clone) clone->bidiLevel = bidiLevel;
    return clone;
}

VxPtr<VxNode> VxPINode::cloneNode(bool) const {
    VxPtr<VxPINode> clone = ownerDocument->createProcessingInstruction(data);
    if (clone) clone->bidiLevel = bidiLevel;
    return clone;
}

VxName VxDocumentFragment::getLocalName() const {
    return VxName(VxN::_document_fragment);
}

} // namespace VornCommon
