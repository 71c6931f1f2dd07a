#include "xml/XmlAttrDefaults.h"

namespace VornCommon {

bool XmlAttrDefaults::declare(VxName elPrefix, VxName elLocal, VxName prefix, VxName local,
                              bool tokenized, bool hasDefault, const std::u16string& value) {
    Element& el = m_elements[key(elPrefix, elLocal)];
    if (findAttr(el, prefix, local) != nullptr) return false;
    Attr a;
    a.prefix = prefix;
    a.local = local;
    a.tokenized = tokenized;
    a.hasDefault = hasDefault;
    a.value = value;
    if (tokenized) collapseSpaces(a.value);
    el.anyDefault = el.anyDefault || hasDefault;
    el.anyTokenized = el.anyTokenized || tokenized;
    el.attrs.push_back(std::move(a));
    if (el.attrs.size() > kScanLimit) {
        if (el.index.empty())
            for (size_t i = 0; i + 1 < el.attrs.size(); ++i)
                el.index.emplace(key(el.attrs[i].prefix, el.attrs[i].local),
                                 static_cast<uint32_t>(i));
        el.index.emplace(key(prefix, local), static_cast<uint32_t>(el.attrs.size() - 1));
    }
    return true;
}

void XmlAttrDefaults::collapseSpaces(std::u16string& value) {
    size_t out = 0;
    bool pendingSpace = false;
    for (char16_t c : value) {
        if (c == u' ') {
            pendingSpace = out > 0;
            continue;
        }
        if (pendingSpace) value[out++] = u' ';
        pendingSpace = false;
        value[out++] = c;
    }
    value.resize(out);
}

} // namespace VornCommon
