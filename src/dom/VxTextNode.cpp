#include <vorncommon/dom/VxTextNode.h>

#include <algorithm>
#include <cstddef>
#include <new>

#include <vorncommon/common/VxSmallAlloc.h>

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
    if (VxCompactText::isAscii(text, length)) {
        // The usual text (markup's white space above all): one byte per unit, written straight
        // into the node's block.
        const std::size_t need =
            kDataEnd + VxCompactText::roomFor(static_cast<std::size_t>(length));
        const std::size_t size = std::max(need, sizeof(VxTextNode));
        void* block = VxSmallAlloc::allocateObject(size);
        VxTextNode* node = ::new (block) VxTextNode(ownerDocument);
        node->data.assignAsciiInPlace(text, length, size - kDataEnd); // fits: cannot fail
        return node;
    }
    const VxCompactText::Encoded encoded = VxCompactText::encode(text, length);
    const std::size_t need = kDataEnd + VxCompactText::roomFor(encoded.size);
    const std::size_t size =
        need > VxSmallAlloc::kMaxSize ? sizeof(VxTextNode) : std::max(need, sizeof(VxTextNode));
    const std::size_t room = size - kDataEnd;
    void* block = VxSmallAlloc::allocateObject(size);
    VxTextNode* node = ::new (block) VxTextNode(ownerDocument);
    try {
        node->data.assignEncoded(encoded, room);
    } catch (...) {
        node->~VxTextNode();
        VxSmallAlloc::deallocateObject(block, size);
        throw;
    }
    return node;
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
