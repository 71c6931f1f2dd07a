// One block for a node and the text it keeps: the allocation that text nodes and loaded
// attributes share.
#ifndef VORNCOMMON_DOM_NODETEXTBLOCK_H
#define VORNCOMMON_DOM_NODETEXTBLOCK_H

#include <algorithm>
#include <cstddef>

#include <vorncommon/common/VxCompactText.h>
#include <vorncommon/common/VxSmallAlloc.h>

namespace VornCommon {

/// Makes a node of class T whose last field is a VxCompactText ending `textEnd` bytes into it,
/// in a block with room behind that field for `text` in its stored form, sized exactly (one
/// byte per unit for ASCII, else the encoded size). Node and text stay within the pools' sizes
/// (the node is given back by its own size): a longer text takes a block of its own.
/// `construct(block)` places the node in the block; `textOf(node)` is its text field.
template <class T, class Construct, class TextOf>
T* makeNodeWithText(std::size_t textEnd, const char16_t* text, int32_t length, Construct construct,
                    TextOf textOf) {
    if (length <= 0 || VxCompactText::isAscii(text, length)) {
        const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
        const std::size_t need = textEnd + VxCompactText::roomFor(n);
        if (need <= VxSmallAlloc::kMaxSize) {
            // The usual text (markup's white space above all): one byte per unit, written
            // straight into the node's block; it fits, so nothing can fail.
            const std::size_t size = std::max(need, sizeof(T));
            T* node = construct(VxSmallAlloc::allocateObject(size));
            if (n) textOf(node).assignAsciiInPlace(text, length, size - textEnd);
            return node;
        }
    }
    VxCompactText::Encoded encoded{nullptr, 0, false};
    if (length <= VxCompactText::kMaxEncoded) {
        // Kept in the thread's buffer until assigned below: nothing in between encodes.
        encoded = VxCompactText::encode(text, length);
    }
    const std::size_t need = textEnd + VxCompactText::roomFor(encoded.size);
    const std::size_t size = need > VxSmallAlloc::kMaxSize ? sizeof(T) : std::max(need, sizeof(T));
    void* block = VxSmallAlloc::allocateObject(size);
    T* node = construct(block);
    try {
        if (encoded.data)
            textOf(node).assignEncoded(encoded, size - textEnd);
        else
            textOf(node).assign(text, length);
    } catch (...) {
        node->~T();
        VxSmallAlloc::deallocateObject(block, size);
        throw;
    }
    return node;
}

} // namespace VornCommon

#endif
