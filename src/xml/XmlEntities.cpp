// XmlParserImpl references and document type: character and entity references in content and
// attribute values, the DOCTYPE declaration and the declarations of its internal subset.
#include <algorithm>
#include <cstdio>

#include "XmlChars.h"
#include "XmlParserImpl.h"
#include "xml/XmlLimits.h"

namespace VornCommon {

namespace {

/// "&name;" for messages about a general entity reference.
UnicodeString referenceText(VxName name) {
    return UnicodeString(u"&") + name.toString() + u";";
}

UnicodeString charText(int32_t c) {
    if (c < 0) return UnicodeString(u"end of input");
    return UnicodeString(static_cast<UChar32>(c));
}

// Encodes one code point as UTF-16: a single unit below U+10000, otherwise a surrogate pair. For
// example, U+1F600 minus 0x10000 is 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and the
// low unit 0xDC00 + 0x200 = 0xDE00.
void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

/// A character a reference may stand for; XML 1.1 also allows the controls U+0001 to U+001F.
bool validCodePoint(uint32_t v, bool xml11 = false) {
    // U+0000, the surrogates U+D800 to U+DFFF, and U+FFFE and U+FFFF are never accepted. XML 1.1
    // adds only the controls U+0001 to U+001F.
    return v == 0x09 || v == 0x0A || v == 0x0D || (v >= 0x20 && v <= 0xD7FF) ||
           (xml11 && v >= 0x01 && v < 0x20) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

/// "&#NN;" or "&#xHH;" standing alone: its code point, else -1.
int32_t singleCharRef(const std::u16string& t) {
    // The whole string must be one reference, with at least one character between "&#" and the
    // final ';'. Text such as "&#65;&#66;" fails later, when the loop meets '&' where it expects a
    // digit.
    if (t.size() < 4 || t[0] != '&' || t[1] != '#' || t.back() != ';') return -1;
    size_t i = 2;
    int base = 10;
    // Only a lowercase 'x' marks hex here, unlike readCharRef in HTML mode.
    if (t[i] == 'x') {
        base = 16;
        ++i;
    }
    uint32_t v = 0;
    // "&#x;" arrives here with nothing before the ';' and is rejected.
    if (i >= t.size() - 1) return -1;
    for (; i < t.size() - 1; ++i) {
        char16_t c = t[i];
        int d = (c >= '0' && c <= '9')                 ? c - '0'
                : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
        if (d < 0) return -1;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        // The check after each digit keeps v from wrapping: one more multiplication above 0x10FFFF
        // could overflow uint32_t. For example, "&#1114112;" reaches 0x110000 and returns -1.
        if (v > 0x10FFFF) return -1;
    }
    // This uses the default XML 1.0 set, so a control such as "&#1;" never counts as a single
    // character here, even in an XML 1.1 document.
    return validCodePoint(v) ? static_cast<int32_t>(v) : -1;
}

/// The text of a replacement as a reader sees it: character references resolved.
std::u16string resolveCharRefs(const std::u16string& t) {
    // Entity references and anything that is not one valid character reference are copied as
    // written. For example, "a&#x41;&b;" becomes "aA&b;".
    std::u16string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '&' && i + 1 < t.size() && t[i + 1] == '#') {
            // The first ';' after the '&' bounds the candidate. If it fails, as "&#zz;" does, only
            // the '&' is copied and scanning goes on from the next character, so the rest is
            // copied too.
            size_t semi = t.find(u';', i);
            if (semi != std::u16string::npos) {
                int32_t cp = singleCharRef(t.substr(i, semi - i + 1));
                if (cp >= 0) {
                    appendCodePoint(out, static_cast<uint32_t>(cp));
                    i = semi;
                    continue;
                }
            }
        }
        out += t[i];
    }
    return out;
}

// Tab is not among these characters, though CR, LF and space are.
bool isPubidChar(char16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c == 0x20 || c == 0x0D || c == 0x0A ||
           std::u16string(u"-'()+,./:=?;!*#@$_%").find(c) != std::u16string::npos;
}

} // namespace

// Internal declarations are checked before external ones of the same kind. A general name that is
// not declared falls back to the sets switched on in m_entitySets, in index order; parameter names
// never do.
const XmlParserImpl::EntityDef* XmlParserImpl::findEntity(VxName name, bool parameter) {
    EntityTable& in = parameter ? m_parInt : m_genInt;
    auto it = in.find(name.getValue());
    if (it != in.end()) return &it->second;
    EntityTable& ex = parameter ? m_parExt : m_genExt;
    it = ex.find(name.getValue());
    if (it != ex.end()) return &it->second;
    if (parameter) return nullptr;
    for (const XmlEntitySets::EntitySet* set : m_entitySets) {
        if (set == nullptr) continue;
        const UnicodeString& text = name.toString();
        if (const auto* e = set->find(std::u16string_view(text.getBuffer(), text.length()))) {
            // m_builtinDef is one shared slot, so the pointer returned for a set entry is only
            // good until the next set lookup overwrites it.
            m_builtinDef.text = e->replacement;
            // The value -2 means the single-character form is not yet computed, and -1 means the
            // plain check has not yet run. readReferenceToken fills both at first use.
            m_builtinDef.single = -2;
            m_builtinDef.plain = -1;
            return &m_builtinDef;
        }
    }
    return nullptr;
}

void XmlParserImpl::addEntitySet(XmlEntitySets::Which which) {
    // A set already chosen stays, so repeated calls change nothing.
    if (m_entitySets[which] == nullptr) m_entitySets[which] = &XmlEntitySets::get(which);
}

void XmlParserImpl::switchEntitySetsByDoctype(const std::u16string& publicId,
                                              const std::u16string& systemId) {
    // With doctypes skipped, no set is switched on from the DOCTYPE.
    if (m_features[FEATURE_SKIP_DOCTYPE]) return;
    // Document types the sets belong to are known by their W3C locations; none is fetched.
    auto starts = [](const std::u16string& s, const char16_t* prefix) {
        // A string shorter than the prefix compares unequal, so an empty identifier matches
        // nothing.
        return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
    };
    if (starts(systemId, u"http://www.w3.org/Math/DTD/mathml2/"))
        addEntitySet(XmlEntitySets::MATHML);
    if (starts(systemId, u"http://www.w3.org/TR/xhtml") ||
        starts(systemId, u"http://www.w3.org/MarkUp/DTD/xhtml") ||
        starts(publicId, u"-//W3C//DTD HTML ") || m_doctypeRoot == VxName(u"html"))
        addEntitySet(XmlEntitySets::XHTML);
}

void XmlParserImpl::switchEntitySetsByRoot() {
    if (m_features[FEATURE_SKIP_DOCTYPE]) return;
    if (m_html) addEntitySet(XmlEntitySets::HTML);
    // The MathML root is recognised by its namespace only when there was no DOCTYPE; with one,
    // switchEntitySetsByDoctype decides.
    if (!m_doctypeSeen && m_rootLocal.toString() == UnicodeString(u"math") &&
        m_rootNamespace.toString() == UnicodeString(u"http://www.w3.org/1998/Math/MathML"))
        addEntitySet(XmlEntitySets::MATHML);
}

bool XmlParserImpl::entityActive(VxName name, bool parameter) const {
    // A name counts as active while a frame expanding it is open. General and parameter names of
    // the same spelling are kept apart.
    for (const Frame& f : m_frames)
        if (f.entity == name && f.parameter == parameter) return true;
    return false;
}

// Every expansion adds its length to m_expanded, and the limit is derived from the bytes read so
// far. Once the limit is exceeded, the flag stays set: only the first excess is reported, and
// every later charge fails.
bool XmlParserImpl::chargeExpansion(size_t n, VxName name, bool parameter) {
    if (m_expansionExceeded) return false;
    m_expanded += n;
    if (m_expanded > XmlLimits::expansionLimit(m_bytes.bytesRead())) {
        m_expansionExceeded = true;
        UnicodeString ref(parameter ? u"%" : u"&");
        ref += name.toString();
        ref += u";";
        report(XERR_ENTITY_EXPANSION, ref);
        return false;
    }
    return true;
}

// On entry m_cur is at '#'. digits collects what follows it, an 'x' included, for messages and for
// HTML's literal fallback.
bool XmlParserImpl::readCharRef(uint32_t& cp, std::u16string& digits) {
    ++m_cur; // '#'
    digits.clear();
    int base = 10;
    int32_t c = peek();
    if (c == 'x' || (c == 'X' && m_html)) {
        base = 16;
        digits += static_cast<char16_t>(c);
        ++m_cur;
    }
    uint32_t v = 0;
    bool any = false;
    for (;;) {
        c = peek();
        int d = (c >= '0' && c <= '9')                 ? c - '0'
                : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
        if (d < 0) break;
        any = true;
        digits += static_cast<char16_t>(c);
        // The value is clamped to 0x110000, one above the last code point. Endless digits then
        // cannot overflow and still fail validation; "&#99999999999;" gives 0x110000.
        v = std::min<uint32_t>(v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d),
                               0x110000);
        ++m_cur;
    }
    if (m_html) {
        // HTML: the reference ends before anything else; an invalid value reads as U+FFFD.
        if (!any) return false;
        if (c == ';') ++m_cur;
        // In HTML the ';' is optional, and "&#0;" or "&#xD800;" yields U+FFFD.
        cp = validCodePoint(v) ? v : 0xFFFD;
        return true;
    }
    // "&#;" and "&#65 x" fail here. A blank where the ';' belongs gets its own error.
    if (!any || c != ';') {
        report(XmlChars::isSpace(c) ? XERR_CHARREF_SPACE : XERR_CHARREF_CHAR, uniText(digits));
        return false;
    }
    ++m_cur;
    // This check uses the document's version, so XML 1.1 accepts "&#1;" here.
    if (!validCodePoint(v, m_bytes.xml11)) {
        report(XERR_CHARREF_INVALID, uniText(digits));
        return false;
    }
    cp = v;
    return true;
}

// When expand is false, an ENTITY_REF event is produced with the name in m_name, while m_text
// still receives the resolved text where it is known.
void XmlParserImpl::readReferenceToken(bool expand) {
    ++m_cur; // '&'
    m_event = TEXT;
    if (m_elements.empty()) report(XERR_TOP_LEVEL_TEXT, UnicodeString(u"U+0026 (&)"));
    const bool savedNoPop = m_noEntityPop;
    // savedNoPop is restored on every path below before the reference is resolved.
    m_noEntityPop = !m_frames.empty();
    if (peek() == '#') {
        uint32_t cp = 0;
        std::u16string digits;
        bool ok = readCharRef(cp, digits);
        m_noEntityPop = savedNoPop;
        if (!ok) {
            // HTML keeps a failed reference as text, e.g. "&#" followed by whatever digits were
            // read.
            if (m_html) m_text += u"&#" + digits; // no digits: literal text
            return;
        }
        appendCodePoint(m_text, cp);
        if (!expand) {
            m_event = ENTITY_REF;
            m_refIsChar = true;
            char buf[16];
            // For example, U+00E9 names the event "#xE9".
            std::snprintf(buf, sizeof buf, "#x%X", cp);
            m_name = VxName(UnicodeString(buf, -1, US_INV));
        }
        return;
    }
    // The usual name is ASCII and lies whole in the document's buffer, followed there by its
    // ';': interned in place, and copied as written only for an undefined entity (nothing
    // below moves the buffer before that).
    const char16_t* const nameStart = m_cur;
    // The in-place path is tried only outside entity frames; inside one, nameEnd equals nameStart,
    // which sends the read to readName.
    const char16_t* const nameEnd =
        m_frames.empty() ? XmlChars::asciiNameEnd(nameStart, m_end) : nameStart;
    // The name is used in place only when it is non-empty and the buffer holds one more unit after
    // it that is ASCII. Otherwise readName reads the name again from nameStart.
    const bool inPlace = nameEnd != nameStart && nameEnd < m_end && *nameEnd < 0x80;
    VxName name;
    if (inPlace) {
        name = intern(nameStart, static_cast<size_t>(nameEnd - nameStart));
        m_cur = nameEnd;
    } else if (!readName(true)) {
        m_noEntityPop = savedNoPop;
        // In HTML a '&' with no name after it is plain text.
        if (!m_html) report(XERR_EMPTY_ENTITY_NAME);
        m_text += u'&';
        return;
    } else {
        name = intern(m_nameBuf.data(), m_nameBuf.size());
    }
    bool semicolon = peek() == ';';
    if (semicolon)
        ++m_cur;
    else if (!m_html)
        report(XERR_ENTITY_REF_CHAR, name.toString());
    m_noEntityPop = savedNoPop;
    m_refName = name;
    m_refIsChar = false;
    const EntityDef* d = findEntity(name, false);
    if (!expand) {
        m_event = ENTITY_REF;
        m_name = name;
        // For an unexpanded internal entity, the event text is its replacement with character
        // references resolved. External entities contribute no text.
        if (d != nullptr && !d->external) m_text += resolveCharRefs(d->text);
        return;
    }
    if (d == nullptr) {
        // undefinedEntity writes m_nameBuf in HTML mode, so the in-place name is copied there
        // first.
        if (inPlace) m_nameBuf.assign(nameStart, static_cast<size_t>(nameEnd - nameStart));
        undefinedEntity(m_text, name, semicolon);
        return;
    }
    // An unparsed (NDATA) entity cannot be referenced in content. Nothing is inserted.
    if (d->unparsed) {
        report(XERR_UNEXPECTED_CHAR, referenceText(name));
        return;
    }
    if (entityActive(name, false)) {
        report(XERR_ENTITY_RECURSION, referenceText(name));
        return;
    }
    if (d->external) {
        // An external parsed entity is read in place, as its own text.
        const ExternalText* text = externalEntityText(name, false, *d);
        // No frame is pushed when externalEntityText returns null or the expansion limit is hit.
        if (text != nullptr && chargeExpansion(text->text.size(), name, false))
            pushFrame(name, false, text->text, text);
        return;
    }
    if (!chargeExpansion(d->text.size(), name, false)) return;
    // This is computed once per definition at first use and kept on it.
    if (d->single == -2) d->single = singleCharRef(d->text);
    if (d->single >= 0) {
        appendCodePoint(m_text, static_cast<uint32_t>(d->single));
        return;
    }
    // The classification is also kept on the definition. For example, "caf&#233;" holds '&', so it
    // is not plain and is read from a frame. Surrogate units pass one by one.
    if (d->plain < 0) {
        // Plain: no markup and only allowed characters; anything else is read from a frame
        // (where the scanner reports what it must).
        bool plain = d->text.find_first_of(u"&<]") == std::u16string::npos;
        for (size_t i = 0; plain && i < d->text.size(); ++i) {
            const char16_t c = d->text[i];
            plain = XmlChars::isXmlChar(c) || (c & 0xF800) == 0xD800;
        }
        d->plain = plain ? 1 : 0;
    }
    if (d->plain) {
        m_text += d->text;
        return;
    }
    pushFrame(name, false, d->text);
}

void XmlParserImpl::undefinedEntity(std::u16string& out, VxName name, bool semicolon) {
    // With this feature the reference disappears: no text and no report.
    if (m_features[FEATURE_IGNORE_UNDEFINED_ENTITY]) return;
    if (m_html) {
        // HTML keeps an unknown reference as it was written.
        out += u'&';
        // This relies on m_nameBuf holding the name as written, which is why callers reading in
        // place copy it first.
        out += m_nameBuf;
        if (semicolon) out += u';';
        return;
    }
    report(XERR_W_UNDEFINED_ENTITY, name.toString());
}

// This is the attribute-value form of readReferenceToken. It always expands into out, with no
// in-place name path and no cached single or plain values.
void XmlParserImpl::readAttributeReference(std::u16string& out) {
    // '&' is consumed.
    if (peek() == '#') {
        uint32_t cp = 0;
        std::u16string digits;
        if (readCharRef(cp, digits))
            appendCodePoint(out, cp);
        else if (m_html)
            out += u"&#" + digits;
        return;
    }
    if (!readName(true)) {
        if (m_html)
            out += u'&';
        else
            report(XERR_EMPTY_ENTITY_NAME);
        return;
    }
    VxName name = intern(m_nameBuf.data(), m_nameBuf.size());
    bool semicolon = peek() == ';';
    if (semicolon)
        ++m_cur;
    else if (!m_html)
        report(XERR_ENTITY_REF_CHAR, name.toString());
    const EntityDef* d = findEntity(name, false);
    if (d == nullptr) {
        undefinedEntity(out, name, semicolon);
        return;
    }
    // Both external parsed and unparsed entities are refused here.
    if (d->external || d->unparsed) {
        // Attribute values cannot refer to external entities.
        report(XERR_UNEXPECTED_CHAR, referenceText(name));
        return;
    }
    if (entityActive(name, false)) {
        report(XERR_ENTITY_RECURSION, referenceText(name));
        return;
    }
    if (!chargeExpansion(d->text.size(), name, false)) return;
    int32_t single = singleCharRef(d->text);
    if (single >= 0) {
        appendCodePoint(out, static_cast<uint32_t>(single));
        return;
    }
    // Text holding tab, LF or CR, as well as markup, goes through a frame instead of being
    // appended directly.
    if (d->text.find_first_of(u"&<\t\n\r") == std::u16string::npos) {
        out += d->text;
        return;
    }
    pushFrame(name, false, d->text);
}

// ---- DOCTYPE ----

bool XmlParserImpl::readQuoted(std::u16string& out, bool pubid) {
    // Without an opening quote this returns false and consumes nothing. End of input is reported
    // and also returns false. Characters that are bad in the literal are reported, but reading
    // goes on.
    out.clear();
    int32_t q = peek();
    if (q != '"' && q != '\'') return false;
    ++m_cur;
    bool ok = true;
    for (;;) {
        int32_t c = peek();
        if (c < 0) {
            report(XERR_LITERAL_EOF, charText(q));
            return false;
        }
        ++m_cur;
        if (c == q) break;
        // A public identifier gets at most one error, reported after the closing quote.
        if (pubid && !isPubidChar(static_cast<char16_t>(c))) ok = false;
        // Surrogate units are let through individually here.
        if (!XmlChars::isXmlChar(static_cast<uint32_t>(c)) && (c & 0xF800) != 0xD800)
            report(XERR_INVALID_CHAR);
        out += static_cast<char16_t>(c);
    }
    if (!ok) report(XERR_PUBID_LITERAL, UnicodeString(u"PUBLIC"));
    return true;
}

// This returns false only when neither keyword is present. After SYSTEM or PUBLIC, problems are
// reported and true is still returned. requireSystem is false for notations, which may have a
// public identifier alone.
bool XmlParserImpl::readExternalId(std::u16string& pub, std::u16string& sys, bool requireSystem) {
    pub.clear();
    sys.clear();
    if (lookingAt(u"SYSTEM", 6)) {
        m_cur += 6;
        if (!skipWhitespace()) report(XERR_MISSING_SPACE, UnicodeString(u"SYSTEM"));
        if (!readQuoted(sys, false)) report(XERR_SYSTEM_LITERAL, UnicodeString(u"SYSTEM"));
        return true;
    }
    if (lookingAt(u"PUBLIC", 6)) {
        m_cur += 6;
        if (!skipWhitespace()) report(XERR_MISSING_SPACE, UnicodeString(u"PUBLIC"));
        if (!readQuoted(pub, true)) {
            report(XERR_PUBID_LITERAL, UnicodeString(u"PUBLIC"));
            return true;
        }
        bool ws = skipWhitespace();
        int32_t c = peek();
        // In a DOCTYPE with no system literal following, m_doctypeId is set early and updateSyntax
        // runs. HTML mode can then take effect before the missing-literal check below, which HTML
        // mode skips.
        if (m_readingDoctype && (!ws || (c != '"' && c != '\''))) {
            // The identifier itself may make the document HTML, which needs no system literal
            // nor blanks before it.
            m_doctypeId = UnicodeString(u" PUBLIC \"") + uniText(pub) + u"\"";
            updateSyntax();
        }
        if (c == '"' || c == '\'') {
            if (!ws && !m_html) report(XERR_MISSING_SPACE, uniText(pub));
            readQuoted(sys, false);
        } else if (requireSystem) {
            if (!m_html) report(XERR_SYSTEM_LITERAL, uniText(pub));
        }
        return true;
    }
    return false;
}

void XmlParserImpl::readDoctype() {
    // "<!DOCTYPE" is consumed.
    m_event = DOCDECL;
    // Both errors are reported and reading goes on, so a second DOCTYPE still replaces the root
    // and identifiers.
    if (m_rootSeen) report(XERR_DOCTYPE_LATE);
    if (m_doctypeSeen) report(XERR_DOCTYPE_TWICE);
    m_doctypeSeen = true;
    if (!skipWhitespace()) report(XERR_MISSING_SPACE, UnicodeString(u"<!DOCTYPE"));
    VxName prefix, local;
    if (!readQName(prefix, local)) {
        report(XERR_DOCTYPE_ROOT);
    }
    // m_doctypeRoot is empty when no name was read.
    m_doctypeRoot = m_qnameBuf.empty() ? VxName() : intern(m_qnameBuf.data(), m_qnameBuf.size());
    // The root's name decides whether HTML's encoding declaration may still come: if not, the
    // subset is decoded in blocks.
    updateDeclPhase();
    m_text += m_qnameBuf;
    bool ws = skipWhitespace();
    std::u16string pub, sys;
    if (peek() == 'S' || peek() == 'P') {
        if (!ws) report(XERR_MISSING_SPACE, uniText(m_qnameBuf));
        m_readingDoctype = true;
        bool haveId = readExternalId(pub, sys, true);
        m_readingDoctype = false;
        if (haveId) {
            std::u16string id;
            if (!pub.empty()) {
                // The identifier is rebuilt in a fixed form. For example, PUBLIC "-//X" "a.dtd"
                // becomes ` PUBLIC "-//X" "a.dtd"` in the event text.
                id = u" PUBLIC \"" + pub + u"\"";
                if (!sys.empty()) id += u" \"" + sys + u"\"";
            } else {
                id = u" SYSTEM \"" + sys + u"\"";
            }
            m_doctypeId = uniText(id);
            m_text += id;
        } else {
            report(XERR_EXTERNAL_ID, uniText(m_qnameBuf));
        }
        skipWhitespace();
    }
    if (peek() == '[') {
        ++m_cur;
        // Comments and processing instructions in the subset append to m_text; it is cut back so
        // the DOCDECL text keeps only the name and identifiers.
        size_t mark = m_text.size();
        readInternalSubset();
        m_text.resize(mark);
        m_event = DOCDECL;
        skipWhitespace();
    }
    int32_t c = peek();
    if (c == '>') {
        ++m_cur;
    } else if (c < 0) {
        report(XERR_DECL_EOF, UnicodeString(u"DOCTYPE"));
    } else {
        report(XERR_UNEXPECTED_CHAR, charText(c));
        while (peek() >= 0 && peek() != '>') ++m_cur;
        if (peek() == '>') ++m_cur;
    }
    // The run order matters: syntax first, then entity sets by identifier, then the external DTD,
    // which is not loaded once a set or HTML mode is chosen.
    updateSyntax();
    switchEntitySetsByDoctype(pub, sys);
    // Any other system identifier names an external DTD; the identities above are known
    // without fetching anything.
    if (!sys.empty() && !m_features[FEATURE_SKIP_DOCTYPE] &&
        m_entitySets[XmlEntitySets::XHTML] == nullptr &&
        m_entitySets[XmlEntitySets::MATHML] == nullptr && !m_html)
        loadExternalDtd(pub, sys);
}

// The same loop reads the internal subset, which ends at ']', and an external subset (external
// true), which ends at end of input and may hold conditional sections.
void XmlParserImpl::readInternalSubset(bool external) {
    const size_t baseFrames = m_frames.size();
    int includes = 0; // INCLUDE sections open (external subsets only)
    for (;;) {
        skipWhitespace();
        int32_t c = peek();
        if (c < 0) {
            // An external subset ending at end of input is normal unless INCLUDE sections are
            // still open.
            if (!external || includes > 0) report(XERR_DECL_EOF, UnicodeString(u"DOCTYPE"));
            return;
        }
        // includes counts the sections that readConditionalSection reported as opened; each "]]>"
        // closes one.
        if (c == ']' && includes > 0 && lookingAt(u"]]>", 3)) {
            m_cur += 3;
            --includes;
            continue;
        }
        if (c == ']' && !external) {
            ++m_cur;
            // A ']' inside a parameter entity's text does not end the subset: it is reported and
            // skipped.
            if (m_frames.size() > baseFrames) {
                report(XERR_UNEXPECTED_CHAR, charText(c));
                continue;
            }
            return;
        }
        if (c == '%') {
            // A parameter-entity reference between declarations: its text, between blanks.
            if (!expandParameterReference(true)) {
                ++m_cur;
                report(XERR_ENTITY_NAME, UnicodeString(u"%"));
            }
            continue;
        }
        const bool savedNoPop = m_noEntityPop;
        // A declaration begins and ends in one entity; in an external subset, references inside
        // it open frames of their own, which end inside it.
        m_noEntityPop = m_frames.size() > baseFrames;
        if (external) m_popFloor = m_frames.size();
        if (lookingAt(u"<!ENTITY", 8)) {
            m_cur += 8;
            readEntityDecl();
        } else if (lookingAt(u"<!--", 4)) {
            m_cur += 4;
            size_t mark = m_text.size();
            readComment();
            m_text.resize(mark);
        } else if (lookingAt(u"<?", 2)) {
            size_t mark = m_text.size();
            readProcessingInstruction(false);
            m_text.resize(mark);
        } else if (lookingAt(u"<!ELEMENT", 9)) {
            if (!readElementDecl()) skipToDeclEnd();
        } else if (lookingAt(u"<!ATTLIST", 9)) {
            if (!readAttlistDecl()) skipToDeclEnd();
        } else if (lookingAt(u"<!NOTATION", 10)) {
            if (!readNotationDecl()) skipToDeclEnd();
        } else if (lookingAt(u"<![", 3) && external) {
            m_cur += 3;
            if (readConditionalSection()) ++includes;
        } else if (lookingAt(u"<![", 3)) {
            report(XERR_UNEXPECTED_SECTION, UnicodeString());
            m_cur += 3;
        } else {
            report(XERR_UNEXPECTED_CHAR, charText(c));
            ++m_cur;
        }
        m_noEntityPop = savedNoPop;
        m_popFloor = static_cast<size_t>(-1);
        m_event = DOCDECL;
    }
}

void XmlParserImpl::readEntityDecl() {
    // "<!ENTITY" is consumed.
    if (!skipWhitespace()) report(XERR_MISSING_SPACE, UnicodeString(u"<!ENTITY"));
    bool parameter = false;
    if (peek() == '%') {
        ++m_cur;
        parameter = true;
        if (!skipWhitespace()) report(XERR_MISSING_SPACE, UnicodeString(u"<!ENTITY %"));
    }
    auto skipRest = [&]() {
        while (peek() >= 0 && peek() != '>') ++m_cur;
        if (peek() == '>') ++m_cur;
    };
    if (!readName(true)) {
        report(XERR_ENTITY_NAME, UnicodeString(parameter ? u"<!ENTITY %" : u"<!ENTITY"));
        skipRest();
        return;
    }
    VxName name = intern(m_nameBuf.data(), m_nameBuf.size());
    std::u16string nameText = m_nameBuf;
    checkNoColon(nameText);
    if (!skipWhitespace()) report(XERR_MISSING_SPACE, uniText(nameText));
    EntityDef def;
    int32_t c = peek();
    if (c == '"' || c == '\'') {
        if (!readEntityValue(def.text)) {
            skipRest();
            return;
        }
    } else {
        if (!readExternalId(def.publicId, def.systemId, true)) {
            report(XERR_EXTERNAL_ID, uniText(nameText));
            skipRest();
            return;
        }
        def.external = true;
        bool ws = skipWhitespace();
        if (lookingAt(u"NDATA", 5)) {
            // NDATA is allowed only on general entities, after whitespace. It is reported
            // otherwise but still marks the entity unparsed.
            if (parameter || !ws) report(XERR_NDATA, UnicodeString(u"NDATA"));
            m_cur += 5;
            if (!skipWhitespace() || !readName(true)) report(XERR_NDATA, UnicodeString(u"NDATA"));
            def.unparsed = true;
        }
    }
    skipWhitespace();
    c = peek();
    if (c == '>') {
        ++m_cur;
    } else if (c < 0) {
        report(XERR_DECL_EOF, UnicodeString(u"ENTITY"));
        return;
    } else {
        report(XERR_UNEXPECTED_CHAR, charText(c));
        skipRest();
    }
    // The first declaration of a name binds.
    EntityTable& table =
        parameter ? (def.external ? m_parExt : m_parInt) : (def.external ? m_genExt : m_genInt);
    // findEntity checks the internal and external tables of this kind, and for general names also
    // the active sets. Any earlier binding wins, and def is dropped.
    if (findEntity(name, parameter) != nullptr) {
        // The five predefined entities may be redeclared; a redeclaration never wins.
        return;
    }
    table.emplace(name.getValue(), std::move(def));
}

// The caller has checked that peek() is a quote. Character references are resolved now, while
// general references are kept as "&name;". For example, "a&#65;&b;" stores "aA&b;".
bool XmlParserImpl::readEntityValue(std::u16string& out) {
    out.clear();
    int32_t q = peek();
    ++m_cur;
    const size_t baseFrames = m_frames.size();
    const bool savedNoPop = m_noEntityPop;
    m_noEntityPop = true;
    bool ok = true;
    for (;;) {
        // When an expanded parameter entity's text ends, its frame is popped and reading continues
        // in the enclosing text.
        if (m_cur >= m_end && m_frames.size() > baseFrames) {
            popFrame();
            continue;
        }
        int32_t c = peek();
        if (c < 0) {
            report(XERR_LITERAL_EOF, charText(q));
            ok = false;
            break;
        }
        ++m_cur;
        // A quote closes the literal only at the base level, so quotes inside parameter text are
        // kept as data.
        if (c == q && m_frames.size() == baseFrames) break;
        if (c == '&') {
            if (peek() == '#') {
                uint32_t cp = 0;
                std::u16string digits;
                if (readCharRef(cp, digits)) appendCodePoint(out, cp);
                continue;
            }
            if (!readName(true)) {
                report(XERR_EMPTY_ENTITY_NAME);
                continue;
            }
            if (peek() == ';') {
                ++m_cur;
            } else {
                report(XERR_ENTITY_REF_CHAR, uniText(m_nameBuf));
            }
            // General entity references are bypassed: expanded where the entity is used.
            out += u'&';
            out += m_nameBuf;
            out += u';';
            continue;
        }
        if (c == '%') {
            // Parameter-entity references inside declarations belong to external subsets,
            // where they are replaced by their text as it stands.
            --m_cur;
            if (m_externalDecls && expandParameterReference(false)) continue;
            ++m_cur;
            report(XERR_UNEXPECTED_CHAR, UnicodeString(u"%"));
            continue;
        }
        if (!XmlChars::isXmlChar(static_cast<uint32_t>(c)) && (c & 0xF800) != 0xD800) {
            report(XERR_INVALID_CHAR);
            continue;
        }
        out += static_cast<char16_t>(c);
    }
    while (m_frames.size() > baseFrames) popFrame();
    m_noEntityPop = savedNoPop;
    return ok;
}

} // namespace VornCommon
