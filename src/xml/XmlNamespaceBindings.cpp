/*
 * Keeps the namespace bindings in scope as a stack of Binding records, cut into levels by
 * m_levelStart. For each prefix, m_current (or m_currentDefault for the empty prefix) holds the
 * index of its innermost binding, and each binding keeps in `shadowed` the index it hid, which is
 * restored when its level closes. For each namespace, m_byNamespace heads a chain through sameNs
 * in descending index order, which lookupPrefix walks innermost first. The constructor opens the
 * base level and binds the xml prefix there.
 */
#include "xml/XmlNamespaceBindings.h"

#include <algorithm>

namespace VornCommon {

// Open addressing with linear probing: the table grows before it would pass half full, so a free
// slot always ends a probe. For example, with 16 slots and 8 used, (8 + 1) * 2 = 18 > 16 grows it
// to 32. A new key starts at -1.
int& XmlNamespaceBindings::IndexMap::at(VxNameEnum key) {
    if ((m_used + 1) * 2 > m_slots.size()) grow();
    Slot& s = m_slots[position(key)];
    if (s.key == kFree) {
        s = Slot{key, -1};
        ++m_used;
    }
    return s.value;
}

// A negative value removes the key rather than storing it, so absent entries take no slot.
void XmlNamespaceBindings::IndexMap::assign(VxNameEnum key, int value) {
    if (value >= 0) {
        at(key) = value;
        return;
    }
    if (m_slots.empty()) return;
    const size_t i = position(key);
    if (m_slots[i].key == key) erase(i);
}

void XmlNamespaceBindings::IndexMap::erase(size_t i) {
    // Backward shift instead of a tombstone: each later entry of the run whose home is not
    // between the hole and itself moves into the hole, so no probe stops short of its key.
    for (size_t j = (i + 1) & mask(); m_slots[j].key != kFree; j = (j + 1) & mask()) {
        // The key itself, masked, is its home slot; slot counts start at 16 and double.
        const size_t home = static_cast<size_t>(static_cast<uint32_t>(m_slots[j].key)) & mask();
        // For example, with mask 15 and a hole at 3: an entry at 4 with home 4 stays (0 < 1),
        // while an entry at 5 with home 2 moves into the hole (3 >= 2).
        if (((j - home) & mask()) >= ((j - i) & mask())) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i].key = kFree;
    --m_used;
}

// Reinserts every live entry into a table twice the size (at least 16); m_used is unchanged.
void XmlNamespaceBindings::IndexMap::grow() {
    std::vector<Slot> old(std::max<size_t>(16, m_slots.size() * 2), Slot{kFree, -1});
    old.swap(m_slots);
    for (const Slot& s : old)
        if (s.key != kFree) m_slots[position(s.key)] = s;
}

XmlNamespaceBindings::XmlNamespaceBindings()
    : m_xml(UnicodeString(u"xml")), m_xmlns(UnicodeString(u"xmlns")),
      m_xmlNs(UnicodeString(u"http://www.w3.org/XML/1998/namespace")),
      m_xmlnsNs(UnicodeString(u"http://www.w3.org/2000/xmlns/")) {
    openLevel();
    put(m_xml, m_xmlNs);
}

// An index of -1 leaves the prefix with no binding in m_current.
void XmlNamespaceBindings::setCurrent(VxName prefix, int index) {
    if (prefix.isEmpty())
        m_currentDefault = index;
    else
        m_current.assign(prefix.getValue(), index);
}

bool XmlNamespaceBindings::bind(VxName prefix, VxName ns) {
    // xml with its own namespace is already bound by the constructor, so it is accepted without a
    // new binding.
    if (prefix == m_xml && ns == m_xmlNs) return true;
    if (isReserved(prefix, ns)) return false;
    put(prefix, ns);
    return true;
}

void XmlNamespaceBindings::put(VxName prefix, VxName ns) {
    int& innermost = prefix.isEmpty() ? m_currentDefault : m_current.at(prefix.getValue());
    const int here = innermost;
    // The prefix's innermost binding was made on the current level, so it is changed in place
    // rather than stacked.
    if (here >= 0 && static_cast<size_t>(here) >= m_levelStart.back()) {
        // Rebound on the same level: the binding keeps its place and moves to the new
        // namespace's chain, which stays in descending order.
        Binding& b = m_bindings[static_cast<size_t>(here)];
        if (b.ns == ns) return;
        int& oldHead = m_byNamespace.at(b.ns.getValue());
        // First the binding is unlinked from its old namespace's chain.
        if (oldHead == here) {
            m_byNamespace.assign(b.ns.getValue(), b.sameNs);
        } else {
            int i = oldHead;
            while (m_bindings[static_cast<size_t>(i)].sameNs != here)
                i = m_bindings[static_cast<size_t>(i)].sameNs;
            m_bindings[static_cast<size_t>(i)].sameNs = b.sameNs;
        }
        int& newHead = m_byNamespace.at(ns.getValue());
        // The chain stays in descending order: from -1 or a smaller head, here becomes the head;
        // given the chain 7→2 and here = 5, the result is 7→5→2.
        if (newHead < here) {
            b.sameNs = newHead;
            newHead = here;
        } else {
            int i = newHead;
            while (m_bindings[static_cast<size_t>(i)].sameNs > here)
                i = m_bindings[static_cast<size_t>(i)].sameNs;
            b.sameNs = m_bindings[static_cast<size_t>(i)].sameNs;
            m_bindings[static_cast<size_t>(i)].sameNs = here;
        }
        b.ns = ns;
        return;
    }
    // A new binding has the largest index, so it heads its namespace's chain, and here, the index
    // it shadows, is kept for restoring.
    const int index = static_cast<int>(m_bindings.size());
    int& head = m_byNamespace.at(ns.getValue());
    m_bindings.push_back(Binding{prefix, ns, here, head});
    head = index;
    innermost = index;
}

void XmlNamespaceBindings::closeLevelWithBindings() {
    // The base level, which holds xml, is never closed.
    if (m_levelStart.size() <= 1) return;
    const size_t start = m_levelStart.back();
    m_levelStart.pop_back();
    while (m_bindings.size() > start) {
        const Binding& b = m_bindings.back();
        // Later bindings are gone already, so this one heads its namespace's chain.
        m_byNamespace.assign(b.ns.getValue(), b.sameNs);
        // Bindings are undone newest first, so each prefix ends up bound as it was before the
        // level opened.
        setCurrent(b.prefix, b.shadowed);
        m_bindings.pop_back();
    }
}

void XmlNamespaceBindings::reset() {
    while (m_levelStart.size() > 1) closeLevel();
}

bool XmlNamespaceBindings::lookupPrefix(VxName ns, bool forAttribute, VxName& prefix) const {
    // Innermost first; a prefix rebound further in no longer names ns.
    for (int i = m_byNamespace.find(ns.getValue()); i >= 0;
         i = m_bindings[static_cast<size_t>(i)].sameNs) {
        const Binding& b = m_bindings[static_cast<size_t>(i)];
        // An attribute cannot take its namespace from the default binding.
        if (forAttribute && b.prefix.isEmpty()) continue;
        // A binding whose prefix has since been rebound further in is skipped.
        if (current(b.prefix) != i) continue;
        prefix = b.prefix;
        return true;
    }
    return false;
}

} // namespace VornCommon
