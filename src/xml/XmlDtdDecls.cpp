// XmlParserImpl: syntax of the element, attribute-list and notation declarations. They carry no
// meaning for the parser unless feature 6 asks for attribute defaults, but a malformed one makes
// the document not well-formed. Content models nest; they are read with an explicit stack so
// that hostile nesting cannot exhaust the call stack.
#include <unordered_set>
#include <vector>

#include "XmlChars.h"
#include "XmlParserImpl.h"

namespace VornCommon {

namespace {

UnicodeString charText(int32_t c) {
    if (c < 0) return UnicodeString(u"end of input");
    return UnicodeString(static_cast<UChar32>(c));
}

} // namespace

bool XmlParserImpl::declError(const char16_t* keyword) {
    int32_t c = peek();
    if (c < 0)
        report(XERR_DECL_EOF, UnicodeString(keyword));
    else
        report(XERR_UNEXPECTED_CHAR, charText(c));
    return false;
}

bool XmlParserImpl::requireSpace(const std::u16string& after) {
    if (skipWhitespace()) return true;
    report(XERR_MISSING_SPACE, UnicodeString(after.data(), static_cast<int32_t>(after.size())));
    return false;
}

bool XmlParserImpl::readNmtoken() {
    m_nameBuf.clear();
    for (;;) {
        int32_t c = peek();
        if (c < 0) break;
        uint32_t cp = static_cast<uint32_t>(c);
        size_t len = 1;
        if ((c & 0xFC00) == 0xD800) {
            if (ensure(2) < 2) break;
            cp = 0x10000 + ((m_cur[0] - 0xD800u) << 10) + (m_cur[1] - 0xDC00u);
            len = 2;
        }
        if (!XmlChars::isNameChar(cp)) break;
        m_nameBuf.append(m_cur, m_cur + len);
        m_cur += len;
    }
    return !m_nameBuf.empty();
}

void XmlParserImpl::skipToDeclEnd() {
    for (;;) {
        int32_t c = peek();
        if (c < 0) return;
        ++m_cur;
        if (c == '>') return;
        if (c == '"' || c == '\'') {
            for (int32_t d = peek(); d >= 0; d = peek()) {
                ++m_cur;
                if (d == c) break;
            }
        }
    }
}

bool XmlParserImpl::finishDecl(const char16_t* keyword) {
    skipWhitespace();
    if (peek() == '>') {
        ++m_cur;
        return true;
    }
    return declError(keyword);
}

bool XmlParserImpl::readElementDecl() {
    m_cur += 9; // "<!ELEMENT"
    const char16_t* kw = u"ELEMENT";
    if (!requireSpace(u"<!ELEMENT")) return false;
    if (!readName(true)) return declError(kw);
    if (!requireSpace(m_nameBuf)) return false;
    if (lookingAt(u"EMPTY", 5) || lookingAt(u"ANY", 3)) {
        readName(true);
        if (m_nameBuf != u"EMPTY" && m_nameBuf != u"ANY") return declError(kw);
        return finishDecl(kw);
    }
    if (peek() != '(') return declError(kw);
    ++m_cur;
    skipWhitespace();
    if (lookingAt(u"#PCDATA", 7)) {
        m_cur += 7;
        bool names = false;
        for (;;) {
            skipWhitespace();
            int32_t c = peek();
            if (c == ')') {
                ++m_cur;
                if (peek() == '*')
                    ++m_cur;
                else if (names)
                    return declError(kw);
                return finishDecl(kw);
            }
            if (c != '|') return declError(kw);
            ++m_cur;
            skipWhitespace();
            if (!readName(true)) return declError(kw);
            names = true;
        }
    }
    // Children: groups of names joined by one kind of separator, each with an optional
    // occurrence mark directly after it.
    std::vector<char16_t> groups(1, 0);
    auto occurrence = [&]() {
        int32_t c = peek();
        if (c == '?' || c == '*' || c == '+') ++m_cur;
    };
    for (;;) {
        skipWhitespace();
        int32_t c = peek();
        if (c == '(') {
            ++m_cur;
            groups.push_back(0);
            continue;
        }
        if (!readName(true)) return declError(kw);
        occurrence();
        for (;;) {
            skipWhitespace();
            c = peek();
            if (c == '|' || c == ',') {
                char16_t& sep = groups.back();
                if (sep != 0 && sep != c) return declError(kw);
                sep = static_cast<char16_t>(c);
                ++m_cur;
                break;
            }
            if (c != ')') return declError(kw);
            ++m_cur;
            groups.pop_back();
            occurrence();
            if (groups.empty()) return finishDecl(kw);
        }
    }
}

bool XmlParserImpl::readAttlistDecl() {
    m_cur += 9; // "<!ATTLIST"
    const char16_t* kw = u"ATTLIST";
    if (!requireSpace(u"<!ATTLIST")) return false;
    if (!readName(true)) return declError(kw);
    // The declarations are kept for feature 6, and by an external DTD's reader for the cache.
    const bool keep = m_features[FEATURE_DTD_ATTRIBUTE_DEFAULTS] || m_externalDecls;
    XmlAttrDecl decl;
    if (keep) decl.element = m_nameBuf;
    static const char16_t* const kTypes[] = {u"CDATA",    u"IDREFS", u"IDREF",    u"ID",
                                             u"ENTITIES", u"ENTITY", u"NMTOKENS", u"NMTOKEN"};
    for (;;) {
        bool ws = skipWhitespace();
        if (peek() == '>') {
            ++m_cur;
            return true;
        }
        if (!ws) return declError(kw);
        if (!readName(true)) return declError(kw);
        if (keep) decl.attribute = m_nameBuf;
        if (!requireSpace(m_nameBuf)) return false;
        // Attribute type.
        bool enumerated = false, notation = false;
        if (peek() == '(') {
            enumerated = true;
        } else {
            if (!readName(true)) return declError(kw);
            if (m_nameBuf == u"NOTATION") {
                if (!requireSpace(u"NOTATION")) return false;
                if (peek() != '(') return declError(kw);
                enumerated = notation = true;
            } else {
                bool known = false;
                for (const char16_t* t : kTypes) known = known || m_nameBuf == t;
                if (!known) {
                    report(XERR_UNEXPECTED_CHAR,
                           UnicodeString(m_nameBuf.data(), static_cast<int32_t>(m_nameBuf.size())));
                    return false;
                }
            }
        }
        decl.tokenized = enumerated || m_nameBuf != u"CDATA";
        if (enumerated) {
            ++m_cur; // '('
            for (;;) {
                skipWhitespace();
                if (!(notation ? readName(true) : readNmtoken())) return declError(kw);
                skipWhitespace();
                int32_t c = peek();
                if (c == ')') {
                    ++m_cur;
                    break;
                }
                if (c != '|') return declError(kw);
                ++m_cur;
            }
        }
        if (!requireSpace(u"type")) return false;
        // Default declaration.
        if (peek() == '#') {
            ++m_cur;
            if (!readName(true)) return declError(kw);
            if (m_nameBuf == u"REQUIRED" || m_nameBuf == u"IMPLIED") {
                if (keep) { // a later declaration of the attribute is ignored all the same
                    decl.hasDefault = false;
                    decl.value.clear();
                    declareAttribute(decl);
                }
                continue;
            }
            if (m_nameBuf != u"FIXED") return declError(kw);
            if (!requireSpace(u"#FIXED")) return false;
        }
        int32_t q = peek();
        if (q != '"' && q != '\'') return declError(kw);
        // The default value is read as an attribute value so that its references are checked.
        std::u16string value;
        if (readAttributeValue(value) && keep) {
            decl.hasDefault = true;
            decl.value = std::move(value);
            declareAttribute(decl);
        }
    }
}

void XmlParserImpl::declareAttribute(const XmlAttrDecl& decl) {
    if (m_externalDecls) m_attrDefaults.keepText(decl);
    if (!m_features[FEATURE_DTD_ATTRIBUTE_DEFAULTS]) return;
    // A name no start tag can carry (a colon first or last, or two of them) is never supplied:
    // the tree would hold an attribute that its saved markup could not give back.
    const size_t firstColon = decl.attribute.find(u':');
    if (firstColon != std::u16string::npos &&
        (firstColon == 0 || firstColon + 1 == decl.attribute.size() ||
         decl.attribute.find(u':', firstColon + 1) != std::u16string::npos))
        return;
    // Names split as a start tag's are: a prefix before a colon that is not the first character.
    auto split = [&](const std::u16string& qname, VxName& prefix, VxName& local) {
        const size_t colon = qname.find(u':');
        if (colon == std::u16string::npos || colon == 0) {
            prefix = VxName();
            local = intern(qname.data(), qname.size());
        } else {
            prefix = intern(qname.data(), colon);
            local = intern(qname.data() + colon + 1, qname.size() - colon - 1);
        }
    };
    VxName elPrefix, elLocal, prefix, local;
    split(decl.element, elPrefix, elLocal);
    split(decl.attribute, prefix, local);
    m_attrDefaults.declare(elPrefix, elLocal, prefix, local, decl.tokenized, decl.hasDefault,
                           decl.value);
}

bool XmlParserImpl::readNotationDecl() {
    m_cur += 10; // "<!NOTATION"
    const char16_t* kw = u"NOTATION";
    if (!requireSpace(u"<!NOTATION")) return false;
    if (!readName(true)) return declError(kw);
    std::u16string name = m_nameBuf;
    checkNoColon(name);
    if (!requireSpace(name)) return false;
    std::u16string pub, sys;
    if (!readExternalId(pub, sys, false)) {
        report(XERR_EXTERNAL_ID, UnicodeString(name.data(), static_cast<int32_t>(name.size())));
        return false;
    }
    return finishDecl(kw);
}

void XmlParserImpl::applyAttributeDefaults(const XmlAttrDefaults::Element& decls, size_t& count) {
    // An attribute the tag writes wins. Many written attributes are looked up by key, so that a
    // long tag against a long list stays linear.
    const size_t written = count;
    std::unordered_set<uint64_t> present;
    if (written > XmlAttrDefaults::kScanLimit)
        for (size_t i = 0; i < written; ++i)
            present.insert(XmlAttrDefaults::key(m_attrs[i].prefix, m_attrs[i].local));
    auto isWritten = [&](const XmlAttrDefaults::Attr& d) {
        if (written > XmlAttrDefaults::kScanLimit)
            return present.count(XmlAttrDefaults::key(d.prefix, d.local)) != 0;
        for (size_t i = 0; i < written; ++i)
            if (m_attrs[i].local == d.local && m_attrs[i].prefix == d.prefix) return true;
        return false;
    };
    for (const XmlAttrDefaults::Attr& d : decls.attrs) {
        if (!d.hasDefault || isWritten(d)) continue;
        const bool nsDecl =
            d.prefix == m_xmlnsName || (d.prefix.isEmpty() && d.local == m_xmlnsName);
        if (nsDecl) {
            // A default that binds a prefix as it is bound already declares nothing.
            int32_t bound = m_defaultBinding;
            if (!d.prefix.isEmpty()) {
                auto it = m_prefixIndex.find(d.local.getValue());
                bound = it == m_prefixIndex.end() ? -1 : it->second;
            }
            const VxName uri = d.value.empty() ? VxName() : intern(d.value.data(), d.value.size());
            if (bound >= 0 ? m_bindings[static_cast<size_t>(bound)].uri == uri : uri.isEmpty())
                continue;
        }
        // Supplied text counts against the expansion limit as an entity's does: a long default
        // on many short tags would multiply the input as entities can.
        if (!chargeExpansion(d.value.size(), d.local, false)) return;
        if (count == m_attrs.size()) m_attrs.emplace_back();
        Attribute& a = m_attrs[count++];
        a.prefix = d.prefix;
        a.local = d.local;
        a.ns = VxName();
        a.value = d.value;
        if (nsDecl && !bindNamespace(a)) --count;
    }
}

} // namespace VornCommon
