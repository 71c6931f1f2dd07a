// The prefix bindings in force while a serializer writes nested elements.
#ifndef VORNCOMMON_XML_XMLNAMESPACEBINDINGS_H
#define VORNCOMMON_XML_XMLNAMESPACEBINDINGS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

/// A stack of levels (one per open element), each with the bindings declared on it in
/// declaration order, indexed by prefix and by namespace so that no look-up walks the open levels
/// or a level's bindings: saving stays linear in depth and in the number of declarations.
/// The indexes are flat tables and links between bindings: a binding allocates nothing of its own.
/// The outermost level binds "xml" and is never closed.
class XmlNamespaceBindings {
public:
    struct Binding {
        VxName prefix;
        VxName ns;
        int shadowed; // the binding of the same prefix further out, or -1
        int sameNs;   // the binding of the same namespace further out, or -1
    };

    XmlNamespaceBindings();

    void openLevel() { m_levelStart.push_back(m_bindings.size()); }
    /// Drops the innermost level and its bindings (never the outermost level).
    void closeLevel() {
        // Most levels bind nothing: they just go.
        if (m_levelStart.size() > 1 && m_levelStart.back() == m_bindings.size())
            m_levelStart.pop_back();
        else
            closeLevelWithBindings();
    }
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
    /// Name value -> binding index in one open-addressing array (linear probing, at most half
    /// full). A name's home slot is its value masked: interned names are numbered in the order
    /// they were made, so the names of one document sit close together and rarely collide.
    class IndexMap {
    public:
        /// The index held for key, or -1.
        int find(VxNameEnum key) const {
            if (m_slots.empty()) return -1;
            const Slot& s = m_slots[position(key)];
            return s.key == key ? s.value : -1;
        }
        /// The index held for key, made (holding -1) when absent.
        int& at(VxNameEnum key);
        /// Holds value for key; a negative value removes the key.
        void assign(VxNameEnum key, int value);

    private:
        struct Slot {
            VxNameEnum key; // kFree: unused
            int value;
        };
        static constexpr VxNameEnum kFree = -1; // names are never negative
        size_t mask() const { return m_slots.size() - 1; }
        /// The slot holding key, or the free slot ending its probe.
        size_t position(VxNameEnum key) const {
            size_t i = static_cast<size_t>(static_cast<uint32_t>(key)) & mask();
            while (m_slots[i].key != key && m_slots[i].key != kFree) i = (i + 1) & mask();
            return i;
        }
        void erase(size_t i);
        void grow();

        std::vector<Slot> m_slots; // empty, or a power of two in size
        size_t m_used = 0;
    };

    void closeLevelWithBindings();
    int current(VxName prefix) const {
        return prefix.isEmpty() ? m_currentDefault : m_current.find(prefix.getValue());
    }
    void setCurrent(VxName prefix, int index);
    void put(VxName prefix, VxName ns);

    const VxName m_xml, m_xmlns, m_xmlNs, m_xmlnsNs;

    std::vector<Binding> m_bindings;  // every level's, outermost first
    std::vector<size_t> m_levelStart; // index of each level's first binding
    int m_currentDefault = -1;        // innermost binding of the default namespace
    IndexMap m_current;               // prefix -> innermost binding
    IndexMap m_byNamespace;           // ns -> innermost binding, the rest chained by sameNs
};

} // namespace VornCommon

#endif
