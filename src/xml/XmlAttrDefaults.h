// What the attribute-list declarations of a document type say, kept for the parser that applies
// them on request: default and fixed values, and which attributes have tokenized types.
#ifndef VORNCOMMON_XML_XMLATTRDEFAULTS_H
#define VORNCOMMON_XML_XMLATTRDEFAULTS_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

/// One attribute declaration as text, so that it outlives any name table (the process-wide
/// cache of external DTDs keeps these).
struct XmlAttrDecl {
    std::u16string element; // qualified names as declared
    std::u16string attribute;
    bool tokenized = false;  // any type but CDATA: the value's blanks are collapsed
    bool hasDefault = false; // a default or #FIXED value follows
    std::u16string value;    // that value, normalised as its type says
};

/// The declarations in force for one document, by element. The first declaration of an
/// attribute of an element binds; later ones are ignored.
class XmlAttrDefaults {
public:
    struct Attr {
        VxName prefix;
        VxName local;
        bool tokenized = false;
        bool hasDefault = false;
        std::u16string value;
    };
    struct Element {
        std::vector<Attr> attrs;
        // By key(), once the list is long enough that scanning it per attribute would not do.
        std::unordered_map<uint64_t, uint32_t> index;
        bool anyDefault = false;
        bool anyTokenized = false;
    };
    /// Lists up to this long are scanned.
    static constexpr size_t kScanLimit = 8;

    bool empty() const { return m_elements.empty(); }
    void clear() {
        m_elements.clear();
        m_decls.clear();
    }

    /// Records a declaration (element and attribute names split at their first colon). Returns
    /// false when the attribute was declared before for that element.
    bool declare(VxName elPrefix, VxName elLocal, VxName prefix, VxName local, bool tokenized,
                 bool hasDefault, const std::u16string& value);
    /// Keeps a declaration in text form too (an external DTD's reader does, for the
    /// process-wide cache).
    void keepText(const XmlAttrDecl& decl) { m_decls.push_back(decl); }
    /// The declarations kept as text, in order.
    const std::vector<XmlAttrDecl>& declarations() const { return m_decls; }

    /// The declarations of an element; null when it has none.
    const Element* find(VxName prefix, VxName local) const {
        if (m_elements.empty()) return nullptr;
        auto it = m_elements.find(key(prefix, local));
        return it == m_elements.end() ? nullptr : &it->second;
    }
    /// The declaration of an attribute of an element; null when there is none.
    static const Attr* findAttr(const Element& el, VxName prefix, VxName local) {
        if (!el.index.empty()) {
            auto it = el.index.find(key(prefix, local));
            return it == el.index.end() ? nullptr : &el.attrs[it->second];
        }
        for (const Attr& a : el.attrs)
            if (a.local == local && a.prefix == prefix) return &a;
        return nullptr;
    }

    /// Normalisation of a tokenized value: leading and trailing spaces dropped, each run of
    /// spaces inside made one.
    static void collapseSpaces(std::u16string& value);

    static uint64_t key(VxName prefix, VxName local) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(prefix.getValue())) << 32) |
               static_cast<uint32_t>(local.getValue());
    }

private:
    std::unordered_map<uint64_t, Element> m_elements;
    std::vector<XmlAttrDecl> m_decls;
};

} // namespace VornCommon

#endif
