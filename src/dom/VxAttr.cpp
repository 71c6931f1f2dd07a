#include <vorncommon/dom/VxAttr.h>

#include <cstddef>
#include <memory>
#include <new>

#include <vorncommon/dom/VxElement.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "dom/NodeTextBlock.h"

namespace VornCommon {

UnicodeString VxAttr::getText() const {
    return getValue().toString();
}

void VxAttr::setText(const UnicodeString& text) {
    setValue(VxValue(text));
}

VxElement* VxAttr::getOwnerElement() const {
    return static_cast<VxElement*>(parent);
}

static_assert(sizeof(AttrNS) == sizeof(Attr), "both attribute classes share one layout");

Attr* Attr::make(VxDocument* ownerDocument, VxName namespaceUri, VxName prefix, VxName localName,
                 const char16_t* chars, int32_t length) {
    // Where the text's inline bytes end: a value may run on from there to the end of the
    // node's block, through the node's tail padding.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t kTextEnd = offsetof(Attr, store) + sizeof(VxCompactText);
#pragma GCC diagnostic pop
    static_assert(kTextEnd <= sizeof(Attr), "the text is the node's last field");
    const bool ns = !namespaceUri.isEmpty() || !prefix.isEmpty();
    return makeNodeWithText<Attr>(
        kTextEnd, chars, length,
        [&](void* block) {
            Attr* attr = ns ? ::new (block) AttrNS(ownerDocument, namespaceUri, prefix, localName)
                            : ::new (block) Attr(ownerDocument, VxName(), VxName(), localName);
            attr->store.value.~VxValue(); // the null value: nothing to release
            ::new (&attr->store.text) VxCompactText();
            attr->compact = true;
            return attr;
        },
        [](Attr* attr) -> VxCompactText& { return attr->store.text; });
}

VxValue Attr::getNodeValue() const {
    return getValue();
}

Attr::~Attr() {
    if (compact)
        store.text.~VxCompactText();
    else
        store.value.~VxValue();
}

void Attr::useValue() {
    if (!compact) return;
    store.text.~VxCompactText();
    ::new (&store.value) VxValue();
    compact = false;
}

VxValue Attr::getValue() const {
    if (!compact) return store.value;
    const VxCompactText::View v = store.text.view();
    if (v.utf16)
        return VxValue::fromUnits(static_cast<const char16_t*>(v.data),
                                  static_cast<int32_t>(v.size / 2));
    // UTF-8 form: decoded into a buffer that needs at most one unit per byte.
    char16_t small[128];
    std::unique_ptr<char16_t[]> large;
    char16_t* out = small;
    if (v.size > 128) {
        large.reset(new char16_t[v.size]);
        out = large.get();
    }
    return VxValue::fromUnits(out, VxCompactText::decodeUtf8(v.data, v.size, out));
}

UnicodeString Attr::getText() const {
    if (compact) return store.text.toString();
    return store.value.toString();
}

void Attr::setValue(const VxValue& v) {
    useValue();
    store.value = v;
}

void Attr::takeValue(VxValue&& v) {
    useValue();
    store.value = std::move(v);
}

VxName AttrNS::getNodeName() const {
    return VxXmlUtil::makeQName(prefix, getLocalName());
}

VxName AttrNS::getNamespaceUri() const {
    // A prefix without stored namespace is resolved where the attribute stands now.
    if (!prefix.isEmpty() && namespaceUri.isEmpty()) return lookupNamespaceUri(prefix);
    return namespaceUri;
}

} // namespace VornCommon
