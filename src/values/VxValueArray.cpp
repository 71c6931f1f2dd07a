/*
 * Implements the containers behind array and compound values. VxValueArray keeps a plain vector of
 * values. VxNamedValueMap keeps its entries sorted by name enum, so every lookup is a lower_bound
 * binary search and each name appears at most once. An index out of range gives a null value, and
 * clone copies the item vector into a new container.
 */
#include <vorncommon/values/VxValueArray.h>

#include <algorithm>

namespace VornCommon {

VxValue VxValueArray::item(int i) const {
    if (i < 0 || i >= getCount()) return VxValue();
    return items[static_cast<size_t>(i)];
}

VxPtr<VxValueArray> VxValueArray::clone() const {
    VxPtr<VxValueArray> copy(new VxValueArray());
    copy->items = items;
    return copy;
}

// Returns the first entry whose name is not below `name`. Callers must check that the name really
// matches; setNamedItem inserts at this position, which keeps the vector sorted.
std::vector<VxNamedValue>::const_iterator VxNamedValueMap::find(VxNameEnum name) const {
    return std::lower_bound(
        items.begin(), items.end(), name,
        [](const VxNamedValue& v, VxNameEnum n) { return v.getName().getValue() < n; });
}

VxNamedValue VxNamedValueMap::item(int i) const {
    if (i < 0 || i >= getCount()) return VxNamedValue();
    return items[static_cast<size_t>(i)];
}

VxNamedValue VxNamedValueMap::getNamedItem(VxName name) const {
    auto it = find(name.getValue());
    if (it == items.end() || it->getName() != name) return VxNamedValue();
    return *it;
}

// An existing name keeps its entry and its position, and only the value is replaced. A new name is
// inserted where find points.
void VxNamedValueMap::setNamedItem(VxName name, const VxValue& v) {
    auto it = find(name.getValue());
    if (it != items.end() && it->getName() == name) {
        items[static_cast<size_t>(it - items.begin())].setValue(v);
        return;
    }
    items.insert(it, VxNamedValue(v, name));
}

void VxNamedValueMap::removeNamedItem(VxName name) {
    auto it = find(name.getValue());
    if (it != items.end() && it->getName() == name) items.erase(it);
}

// The entry is removed only if its stored value equals `v` under VxValue::operator==. A NaN value
// therefore never matches.
void VxNamedValueMap::removeNamedItem(VxName name, const VxValue& v) {
    auto it = find(name.getValue());
    if (it != items.end() && it->getName() == name && it->getValue() == v) items.erase(it);
}

VxPtr<VxNamedValueMap> VxNamedValueMap::clone() const {
    VxPtr<VxNamedValueMap> copy(new VxNamedValueMap());
    copy->items = items;
    return copy;
}

} // namespace VornCommon
