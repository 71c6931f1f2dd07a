// Name lists: a non-owning view of name values and the instance that owns its array.
#include <vorncommon/values/VxName.h>

#include <algorithm>

#include "common/VxSystemError.h"

namespace VornCommon {

VxNameList::VxNameList(const VxNameEnum* items) : m_items(items) {
    if (items)
        while (items[m_count] != 0) ++m_count;
}

VxName VxNameList::getItem(int index) const {
    return (index >= 0 && index < m_count) ? VxName(m_items[index]) : VxName();
}

int VxNameList::indexOf(VxName name) const {
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == name.getValue()) return i;
    return -1;
}

VxNameListInstance::VxNameListInstance(int count) {
    if (count > 0) {
        m_owned = new VxNameEnum[count]();
        m_items = m_owned;
        m_count = count;
    }
}

VxNameListInstance::~VxNameListInstance() {
    delete[] m_owned;
}

VxNameListInstance::VxNameListInstance(const VxNameListInstance& other) : VxNameList() {
    *this = other;
}

VxNameListInstance& VxNameListInstance::operator=(const VxNameListInstance& other) {
    if (this == &other) return *this;
    VxNameEnum* copy = nullptr;
    if (other.m_count > 0) {
        copy = new VxNameEnum[other.m_count];
        std::copy(other.m_owned, other.m_owned + other.m_count, copy);
    }
    delete[] m_owned;
    m_owned = copy;
    m_items = copy;
    m_count = copy ? other.m_count : 0;
    return *this;
}

void VxNameListInstance::setItem(VxName name, int index) {
    if (index < 0 || index >= m_count) raiseSystemError(SYSERR_OUT_OF_RANGE, -1);
    m_owned[index] = name.getValue();
}

} // namespace VornCommon
