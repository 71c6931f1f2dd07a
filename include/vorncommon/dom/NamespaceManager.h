// The namespace context of a parser or serializer: one scope per open element, each with the
// prefix bindings that element declares.
#ifndef VORNCOMMON_DOM_NAMESPACEMANAGER_H
#define VORNCOMMON_DOM_NAMESPACEMANAGER_H

#include <vector>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

/// The bindings one element declares: prefix to namespace URI, ordered by the prefixes' name
/// values. The null prefix is the default namespace; a binding to the null name records an
/// undeclaration (xmlns="").
class NamespaceMap : public VxRCObject {
public:
    VX_DECLARE_TYPE(NamespaceMap, VxRCObject)

    NamespaceMap() = default;

    /// Binds the prefix, replacing an earlier binding of the same prefix.
    void put(VxName prefix, VxName uri);
    /// True when the prefix is bound here; `uri` receives the binding (null for an undeclaration).
    bool find(VxName prefix, VxName& uri) const;
    int getCount() const {
        settle();
        return static_cast<int>(m_entries.size());
    }
    /// The i-th binding in map order; the null name out of range.
    VxName getPrefix(int index) const;
    VxName getUri(int index) const;
    /// Removes all bindings (keeping the memory for reuse).
    void clear() {
        m_entries.clear();
        m_settled = true;
    }

private:
    struct Entry {
        VxName prefix;
        VxName uri;
    };
    /// Sorts by prefix and keeps the last binding of each prefix. Bindings arrive in batches
    /// (one element's declarations), so sorting once per batch keeps an element with very many
    /// declarations from costing quadratic time.
    void settle() const {
        if (!m_settled) settleSlow();
    }
    void settleSlow() const;

    mutable std::vector<Entry> m_entries;
    mutable bool m_settled = true;
};

/// A stack of scopes, one per open element, plus the outermost scope that binds "xml" and
/// "xmlns" to their reserved namespaces. Scope records and their maps are recycled, so pushing,
/// popping, declaring and looking up allocate nothing once the deepest nesting was seen.
class NamespaceManager : public VxRCObject {
public:
    VX_DECLARE_TYPE(NamespaceManager, VxRCObject)

    /// Binds "xml" and "xmlns" in the outermost scope (interned in the shared name table).
    NamespaceManager();
    ~NamespaceManager() override;
    NamespaceManager(const NamespaceManager&) = delete;
    NamespaceManager& operator=(const NamespaceManager&) = delete;

    /// Opens a scope for an element (without bindings yet). The element's names may be given
    /// now or later with setScopeElement.
    void pushScope(VxName prefix = VxName(), VxName localName = VxName(),
                   VxName namespaceUri = VxName());
    /// Sets the element names of the innermost scope (its prefix and resolved namespace URI
    /// answer look-ups of that prefix).
    void setScopeElement(VxName prefix, VxName localName, VxName namespaceUri);
    /// Closes the innermost scope; the outermost scope is never closed (ignored then).
    void popScope();
    /// Binds a prefix (null: the default namespace) to a URI (null: undeclared) in the innermost
    /// scope; a second binding of the same prefix in the same scope replaces the first.
    void declareNamespace(VxName prefix, VxName uri);
    /// Resolves a prefix from the innermost scope outward; the null name when unbound or
    /// undeclared.
    VxName getNamespace(VxName prefix) const;

    /// Number of scopes minus one: 0 outside the root element.
    int getDepth() const { return m_count - 1; }
    /// Number of bindings of the scope at `depth` (0 without bindings or out of range).
    int getNamespaceCount(int depth) const;
    /// The i-th binding, in map order, of the innermost scope (null name when none).
    VxName getNamespacePrefix(int index) const;
    VxName getNamespaceUri(int index) const;
    /// Closes every scope but the outermost.
    void reset();

    /// The reserved namespaces.
    static const char16_t* const XML_NAMESPACE;   // http://www.w3.org/XML/1998/namespace
    static const char16_t* const XMLNS_NAMESPACE; // http://www.w3.org/2000/xmlns/

private:
    struct Scope {
        VxPtr<NamespaceMap> map; // kept across pops for reuse; `hasMap` says whether it counts
        VxName prefix;
        VxName localName;
        VxName namespaceUri;
        bool hasMap = false;
    };
    const NamespaceMap* innermostMap() const;

    std::vector<Scope> m_scopes;
    int m_count = 0;
};

} // namespace VornCommon

#endif
