#include <vorncommon/dom/NamespaceManager.h>

#include <algorithm>

namespace VornCommon {

// ---- NamespaceMap ----

void NamespaceMap::put(VxName prefix, VxName uri) {
    // In the common case prefixes arrive in increasing order and the map stays sorted.
    if (m_settled && !m_entries.empty() && m_entries.back().prefix.getValue() >= prefix.getValue())
        m_settled = false;
    m_entries.push_back(Entry{prefix, uri});
}

void NamespaceMap::settleSlow() const {
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.prefix.getValue() < b.prefix.getValue();
    });
    // Of equal prefixes the later put wins: keep the last of each run.
    size_t out = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (i + 1 < m_entries.size() && m_entries[i + 1].prefix == m_entries[i].prefix) continue;
        m_entries[out++] = m_entries[i];
    }
    m_entries.resize(out);
    m_settled = true;
}

bool NamespaceMap::find(VxName prefix, VxName& uri) const {
    settle();
    auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), prefix.getValue(),
        [](const Entry& e, VxNameEnum value) { return e.prefix.getValue() < value; });
    if (it == m_entries.end() || it->prefix != prefix) return false;
    uri = it->uri;
    return true;
}

VxName NamespaceMap::getPrefix(int index) const {
    return index >= 0 && index < getCount() ? m_entries[static_cast<size_t>(index)].prefix
                                            : VxName();
}

VxName NamespaceMap::getUri(int index) const {
    return index >= 0 && index < getCount() ? m_entries[static_cast<size_t>(index)].uri : VxName();
}

// ---- NamespaceManager ----

const char16_t* const NamespaceManager::XML_NAMESPACE = u"http://www.w3.org/XML/1998/namespace";
const char16_t* const NamespaceManager::XMLNS_NAMESPACE = u"http://www.w3.org/2000/xmlns/";

// Names go through the shared table without holding a count on it: releasing a count at the
// end of a parse would destroy the table, and with it every run-time name interned elsewhere,
// whenever the host holds no count of its own.
NamespaceManager::NamespaceManager() {
    m_scopes.reserve(32);
    pushScope();
    declareNamespace(VxName(UnicodeString(u"xml")), VxName(UnicodeString(XML_NAMESPACE)));
    declareNamespace(VxName(UnicodeString(u"xmlns")), VxName(UnicodeString(XMLNS_NAMESPACE)));
}

NamespaceManager::~NamespaceManager() = default;

void NamespaceManager::pushScope(VxName prefix, VxName localName, VxName namespaceUri) {
    if (m_count == static_cast<int>(m_scopes.size())) m_scopes.emplace_back();
    Scope& s = m_scopes[static_cast<size_t>(m_count++)];
    s.prefix = prefix;
    s.localName = localName;
    s.namespaceUri = namespaceUri;
    s.hasMap = false;
}

void NamespaceManager::setScopeElement(VxName prefix, VxName localName, VxName namespaceUri) {
    Scope& s = m_scopes[static_cast<size_t>(m_count - 1)];
    s.prefix = prefix;
    s.localName = localName;
    s.namespaceUri = namespaceUri;
}

void NamespaceManager::popScope() {
    if (m_count > 1) --m_count;
}

void NamespaceManager::reset() {
    m_count = 1;
}

void NamespaceManager::declareNamespace(VxName prefix, VxName uri) {
    Scope& s = m_scopes[static_cast<size_t>(m_count - 1)];
    if (!s.hasMap) {
        if (s.map)
            s.map->clear();
        else
            s.map = new NamespaceMap();
        s.hasMap = true;
    }
    s.map->put(prefix, uri);
}

VxName NamespaceManager::getNamespace(VxName prefix) const {
    for (int i = m_count - 1; i >= 0; --i) {
        const Scope& s = m_scopes[static_cast<size_t>(i)];
        if (s.prefix == prefix && !s.namespaceUri.isEmpty()) return s.namespaceUri;
        VxName uri;
        if (s.hasMap && s.map->find(prefix, uri)) return uri;
    }
    return VxName();
}

int NamespaceManager::getNamespaceCount(int depth) const {
    if (depth < 0 || depth >= m_count) return 0;
    const Scope& s = m_scopes[static_cast<size_t>(depth)];
    return s.hasMap ? s.map->getCount() : 0;
}

const NamespaceMap* NamespaceManager::innermostMap() const {
    const Scope& s = m_scopes[static_cast<size_t>(m_count - 1)];
    return s.hasMap ? s.map.get() : nullptr;
}

VxName NamespaceManager::getNamespacePrefix(int index) const {
    const NamespaceMap* map = innermostMap();
    return map ? map->getPrefix(index) : VxName();
}

VxName NamespaceManager::getNamespaceUri(int index) const {
    const NamespaceMap* map = innermostMap();
    return map ? map->getUri(index) : VxName();
}

} // namespace VornCommon
