// The prefix bindings in force while a serializer writes nested elements.
#ifndef VORNCOMMON_XML_XMLNAMESPACEBINDINGS_H
#define VORNCOMMON_XML_XMLNAMESPACEBINDINGS_H

#include <cstddef>
#include <unordered_map>
#include <vector>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

/// A stack of levels (one per open element), each with the bindings declared on it in
/// declaration order, indexed by prefix and by namespace so that no look-up walks the open levels
/// or a level's bindings: saving stays linear in depth and in the number of declarations.
/// The outermost level binds "xml" and is never closed.
class XmlNamespaceBindings {
public:
    struct Binding {
        VxName prefix;
        VxName ns;
        int shadowed; // the binding of the same prefix further out, or -1
    };

    XmlNamespaceBindings();

    void openLevel() { m_levelStart.push_back(m_bindings.size()); }
    /// Drops the innermost level and its bindings (never the outermost level).
    void closeLevel();
    /// Closes every level but the outermost.
    void reset();

    /// Binds the prefix (null: the default namespace) to ns (null: undeclared) on the innermost
    /// level; a second binding of the prefix on the same level replaces the first in place.
    /// A reserved binding is refused (false); "xml" to its own namespace is held already.
    bool bind(VxName prefix, VxName ns);
    /// True for a binding no declaration may make: of the prefix "xmlns", to the namespace of
    /// declarations, or of "xml" and the XML namespace otherwise than to each other.
    bool isReserved(VxName prefix, VxName ns) const {
        return prefix == m_xmlns || ns == m_xmlnsNs || (prefix == m_xml) != (ns == m_xmlNs);
    }
    /// The namespace the prefix is bound to in the innermost scope; null when unbound.
    VxName lookupNamespace(VxName prefix) const {
        const int i = current(prefix);
        return i < 0 ? VxName() : m_bindings[static_cast<size_t>(i)].ns;
    }
    /// The innermost prefix still bound to ns (the default namespace does not serve attributes).
    bool lookupPrefix(VxName ns, bool forAttribute, VxName& prefix) const;
    /// True when the innermost level binds the prefix to a namespace other than ns.
    bool boundHereToOther(VxName prefix, VxName ns) const {
        const int i = current(prefix);
        return i >= 0 && static_cast<size_t>(i) >= m_levelStart.back() &&
               m_bindings[static_cast<size_t>(i)].ns != ns;
    }

    /// The bindings of the innermost level, in declaration order.
    const Binding* innermostBegin() const { return m_bindings.data() + m_levelStart.back(); }
    const Binding* innermostEnd() const { return m_bindings.data() + m_bindings.size(); }

private:
    int current(VxName prefix) const {
        if (prefix.isEmpty()) return m_currentDefault;
        auto it = m_current.find(prefix.getValue());
        return it == m_current.end() ? -1 : it->second;
    }
    void setCurrent(VxName prefix, int index);
    void put(VxName prefix, VxName ns);

    const VxName m_xml, m_xmlns, m_xmlNs, m_xmlnsNs;

    std::vector<Binding> m_bindings;               // every level's, outermost first
    std::vector<size_t> m_levelStart;              // index of each level's first binding
    int m_currentDefault = -1;                     // innermost binding of the default namespace
    std::unordered_map<VxNameEnum, int> m_current; // prefix -> innermost binding
    std::unordered_map<VxNameEnum, std::vector<int>> m_byNamespace; // ns -> bindings, ascending
};

} // namespace VornCommon

#endif
