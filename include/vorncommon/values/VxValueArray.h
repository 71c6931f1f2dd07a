// The reference-counted containers behind list and compound values.
#ifndef VORNCOMMON_VALUES_VXVALUEARRAY_H
#define VORNCOMMON_VALUES_VXVALUEARRAY_H

#include <vector>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

/// A list of values.
class VxValueArray : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxValueArray, VxRCObject)

    VxValueArray() = default;

    int getCount() const { return static_cast<int>(items.size()); }
    /// A copy of item i; null when i is out of range.
    VxValue getNthItem(int i) const { return item(i); }
    VxValue item(int i) const;
    void addItem(const VxValue& v) { items.push_back(v); }
    void clear() { items.clear(); }
    /// A new array with copies of the items.
    VxPtr<VxValueArray> clone() const;

private:
    std::vector<VxValue> items;
};

/// Named components kept in order of the signed name value; one component per name.
class VxNamedValueMap : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxNamedValueMap, VxRCObject)

    VxNamedValueMap() = default;

    int getCount() const { return static_cast<int>(items.size()); }
    /// The i-th component in name order; null with the empty name when out of range.
    VxNamedValue item(int i) const;
    /// A copy of the component; null with the empty name when absent.
    VxNamedValue getNamedItem(VxName name) const;
    /// Inserts, or replaces the value of an existing component.
    void setNamedItem(VxName name, const VxValue& v);
    void setNamedItem(const VxNamedValue& v) { setNamedItem(v.getName(), v); }
    void removeNamedItem(VxName name);
    /// Removes the component only when its value equals `v`.
    void removeNamedItem(VxName name, const VxValue& v);
    /// A copy with copies of the components.
    VxPtr<VxNamedValueMap> clone() const;

private:
    friend class VxNamedValueMapIterator;
    std::vector<VxNamedValue>::const_iterator find(VxNameEnum name) const;
    std::vector<VxNamedValue> items;
};

/// Walks a map's components in name order. Holds a reference on the map; changing the map
/// while iterating is allowed (positions are indexes).
class VxNamedValueMapIterator {
public:
    explicit VxNamedValueMapIterator(VxNamedValueMap* map) : m_map(map) {}

    bool hasNext() const { return m_map && pos < m_map->getCount(); }
    /// The next component; null with the empty name past the end.
    VxNamedValue next() { return m_map ? m_map->item(pos++) : VxNamedValue(); }
    bool hasPrevious() const { return m_map && pos > 0 && pos <= m_map->getCount(); }
    VxNamedValue previous() { return m_map && pos > 0 ? m_map->item(--pos) : VxNamedValue(); }
    void setToStart() { pos = 0; }
    void setToEnd() { pos = m_map ? m_map->getCount() : 0; }

private:
    VxPtr<VxNamedValueMap> m_map;
    int pos = 0;
};

} // namespace VornCommon

#endif
