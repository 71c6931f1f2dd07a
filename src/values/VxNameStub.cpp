// TEMPORARY stand-in for the name table until the real one is merged: every text is a
// run-time name. Delete this file when merging the names branch.
#include <vorncommon/values/VxName.h>

#include <map>
#include <mutex>

#include <vorncommon/common/VxString.h>

namespace VornCommon {

struct VxNameTable::Impl {
    std::map<UnicodeString, VxNameEnum> nameMap;
    std::deque<UnicodeString> nameStrings;
    VxNameEnum nameLast = VX_NAME_BUILTIN_COUNT;
};

namespace {
std::recursive_mutex& stubLock() {
    static std::recursive_mutex m;
    return m;
}
} // namespace

VxNameTable* VxNameTable::s_sharedNameTable = nullptr;

VxNameTable::VxNameTable() : m_impl(new Impl) {}
VxNameTable::~VxNameTable() {
    if (s_sharedNameTable == this) s_sharedNameTable = nullptr;
    delete m_impl;
}
VxNameEnum VxNameTable::getBuiltinNameEnum(const UnicodeString&) {
    return 0;
}
const UnicodeString& VxNameTable::getBuiltinNameString(VxNameEnum) {
    return VxEmptyString::EMPTY_VALUE;
}
VxNameEnum VxNameTable::getSharedNameEnum(const UnicodeString& text) {
    if (text.isEmpty()) return 0;
    return getSharedNameTable()->getNameEnum(text);
}
const UnicodeString& VxNameTable::getSharedNameString(VxNameEnum value) {
    std::lock_guard<std::recursive_mutex> g(stubLock());
    if (!s_sharedNameTable) return VxEmptyString::EMPTY_VALUE;
    return s_sharedNameTable->getNameString(value);
}
VxNameTable* VxNameTable::getSharedNameTable() {
    std::lock_guard<std::recursive_mutex> g(stubLock());
    if (!s_sharedNameTable) s_sharedNameTable = new VxNameTable();
    return s_sharedNameTable;
}
VxNameTable* VxNameTable::addRefSharedNameTable() {
    VxNameTable* t = getSharedNameTable();
    t->addRef();
    return t;
}
void VxNameTable::releaseSharedNameTable() {}
void VxNameTable::cleanup() {}
VxNameEnum VxNameTable::getNameEnum(const UnicodeString& text) {
    if (text.isEmpty()) return 0;
    return getNonBuiltinNameEnumMutexed(text);
}
VxNameEnum VxNameTable::getNonBuiltinNameEnumMutexed(const UnicodeString& text) {
    std::lock_guard<std::recursive_mutex> g(stubLock());
    auto it = m_impl->nameMap.find(text);
    if (it != m_impl->nameMap.end()) return it->second;
    VxNameEnum v = ++m_impl->nameLast;
    m_impl->nameMap.emplace(text, v);
    m_impl->nameStrings.push_back(text);
    return v;
}
VxNameEnum VxNameTable::lookupName(const UnicodeString& text) const {
    auto it = m_impl->nameMap.find(text);
    return it == m_impl->nameMap.end() ? 0 : it->second;
}
const UnicodeString& VxNameTable::getNameString(VxNameEnum value) const {
    if (value < VX_NAME_FIRST_RUNTIME || value > m_impl->nameLast)
        return VxEmptyString::EMPTY_VALUE;
    return m_impl->nameStrings[static_cast<size_t>(value - VX_NAME_FIRST_RUNTIME)];
}
VxNameEnum VxNameTable::getNameLast() const {
    return m_impl->nameLast;
}

VxName VxName::generateID(const UnicodeString& prefix) {
    UnicodeString s(u"-");
    s.append(prefix.isEmpty() ? UnicodeString(u"N") : prefix);
    s.append(UnicodeString::fromUTF8(
        std::to_string(VxNameTable::getSharedNameTable()->getNameLast() + 1)));
    return VxName(s);
}

MathMLName::MathMLName(const VxName&) : value(0) {}
VxName MathMLName::toVxName(MathMLNameEnum) {
    return VxName();
}
const UnicodeString& MathMLName::getString(MathMLNameEnum) {
    return VxEmptyString::EMPTY_VALUE;
}
void MathMLName::cleanup() {}
SVGName::SVGName(const VxName&) : value(0) {}
VxName SVGName::toVxName(SVGNameEnum) {
    return VxName();
}
const UnicodeString& SVGName::getString(SVGNameEnum) {
    return VxEmptyString::EMPTY_VALUE;
}
void SVGName::cleanup() {}

} // namespace VornCommon
