#include <vorncommon/dom/VxTextNode.h>

#include <cstddef>
#include <new>

#include <vorncommon/common/VxSmallAlloc.h>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxDocumentFragment.h>
#include <vorncommon/values/VxBuiltinNames.h>

#include "dom/NodeTextBlock.h"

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

VxTextNode* VxTextNode::make(VxDocument* ownerDocument, const char16_t* text, int32_t length) {
    // Where the text's inline bytes end: the text may run on from there to the end of the
    // node's block, through the node's tail padding.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t kDataEnd = offsetof(VxTextNode, data) + sizeof(VxCompactText);
#pragma GCC diagnostic pop
    static_assert(kDataEnd <= sizeof(VxTextNode), "the text is the node's last field");
    // Node and text together stay within the pools' sizes, since the node is given back by its
    // own size; longer texts take a block of their own.
    constexpr std::size_t kMostRoom = VxSmallAlloc::kMaxSize - kDataEnd;
    if (length <= 0 || static_cast<std::size_t>(length) > kMostRoom + 8)
        return new VxTextNode(ownerDocument, UnicodeString(false, text, length));
    return makeNodeWithText<VxTextNode>(
        kDataEnd, text, length,
        [&](void* block) { return ::new (block) VxTextNode(ownerDocument); },
        [](VxTextNode* node) -> VxCompactText& { return node->data; });
}

VxPtr<VxNode> VxTextNode::cloneNode(bool) const {
    VxPtr<VxTextNode> clone = ownerDocument->createTextNode(data.toString());
    if (clone) clone->setBidiLevel(bidiLevel());
    return clone;
}

VxPtr<VxNode> VxPINode::cloneNode(bool) const {
    VxPtr<VxPINode> clone = ownerDocument->createProcessingInstruction(data.toString());
    if (clone) clone->setBidiLevel(bidiLevel());
    return clone;
}

VxName VxDocumentFragment::getLocalName() const {
    return VxName(VxN::_document_fragment);
}

} // namespace VornCommon
