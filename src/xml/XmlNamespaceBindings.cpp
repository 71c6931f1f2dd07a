#include "xml/XmlNamespaceBindings.h"

#include <algorithm>

namespace VornCommon {

XmlNamespaceBindings::XmlNamespaceBindings()
    : m_xml(UnicodeString(u"xml")), m_xmlns(UnicodeString(u"xmlns")),
      m_xmlNs(UnicodeString(u"http://www.w3.org/XML/1998/namespace")),
      m_xmlnsNs(UnicodeString(u"http://www.w3.org/2000/xmlns/")) {
    openLevel();
    put(m_xml, m_xmlNs);
}

void XmlNamespaceBindings::setCurrent(VxName prefix, int index) {
    if (prefix.isEmpty())
        m_currentDefault = index;
    else if (index < 0)
        m_current.erase(prefix.getValue());
    else
        m_current[prefix.getValue()] = index;
}

bool XmlNamespaceBindings::bind(VxName prefix, VxName ns) {
    if (prefix == m_xml && ns == m_xmlNs) return true;
    if (isReserved(prefix, ns)) return false;
    put(prefix, ns);
    return true;
}

void XmlNamespaceBindings::put(VxName prefix, VxName ns) {
    const int here = current(prefix);
    if (here >= 0 && static_cast<size_t>(here) >= m_levelStart.back()) {
        // Rebound on the same level: the binding keeps its place and moves to the new
        // namespace's list, which stays in ascending order.
        Binding& b = m_bindings[static_cast<size_t>(here)];
        if (b.ns == ns) return;
        std::vector<int>& from = m_byNamespace[b.ns.getValue()];
        from.erase(std::find(from.rbegin(), from.rend(), here).base() - 1);
        std::vector<int>& to = m_byNamespace[ns.getValue()];
        to.insert(std::upper_bound(to.begin(), to.end(), here), here);
        b.ns = ns;
        return;
    }
    const int index = static_cast<int>(m_bindings.size());
    m_bindings.push_back(Binding{prefix, ns, here});
    setCurrent(prefix, index);
    m_byNamespace[ns.getValue()].push_back(index);
}

void XmlNamespaceBindings::closeLevel() {
    if (m_levelStart.size() <= 1) return;
    const size_t start = m_levelStart.back();
    m_levelStart.pop_back();
    while (m_bindings.size() > start) {
        const Binding& b = m_bindings.back();
        // Later bindings are gone already, so this one is last in its namespace's list.
        auto it = m_byNamespace.find(b.ns.getValue());
        it->second.pop_back();
        if (it->second.empty()) m_byNamespace.erase(it);
        setCurrent(b.prefix, b.shadowed);
        m_bindings.pop_back();
    }
}

void XmlNamespaceBindings::reset() {
    while (m_levelStart.size() > 1) closeLevel();
}

bool XmlNamespaceBindings::lookupPrefix(VxName ns, bool forAttribute, VxName& prefix) const {
    auto it = m_byNamespace.find(ns.getValue());
    if (it == m_byNamespace.end()) return false;
    // Innermost first; a prefix rebound further in no longer names ns.
    for (auto i = it->second.rbegin(); i != it->second.rend(); ++i) {
        const Binding& b = m_bindings[static_cast<size_t>(*i)];
        if (forAttribute && b.prefix.isEmpty()) continue;
        if (current(b.prefix) != *i) continue;
        prefix = b.prefix;
        return true;
    }
    return false;
}

} // namespace VornCommon
