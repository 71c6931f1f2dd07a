// XmlParserImpl in HTML syntax: the tags HTML leaves out (html, head, body, end tags), stray end
// tags, void elements, lower-case names in the XHTML namespace, and what <meta> declares.
#include <string>

#include "XmlChars.h"
#include "XmlParserImpl.h"

namespace VornCommon {

using Tag = XmlHtmlRecovery::Tag;

namespace {

bool hasUpper(const UnicodeString& s) {
    const char16_t* p = s.getBuffer();
    for (int32_t i = 0, n = s.length(); i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z') return true;
    return false;
}

/// The name's text in lower case (ASCII letters only, as HTML compares names).
std::u16string lowered(const UnicodeString& s) {
    std::u16string out(s.getBuffer(), static_cast<size_t>(s.length()));
    lowerAscii(out);
    return out;
}

} // namespace

bool XmlParserImpl::htmlRootImplied() const {
    if (m_html) return true;
    static const VxName autoName(u"auto");
    if (m_xhtml || m_parserType != autoName || m_xmlDeclSeen) return false;
    if (!m_mediaType.isEmpty() && m_mediaType != UnicodeString(u"text/html")) return false;
    return !m_doctypeRoot.isEmpty() &&
           UnicodeString(m_doctypeRoot.toString()).caseCompare(UnicodeString(u"html"), 0) == 0;
}

void XmlParserImpl::htmlLowerName(VxName prefix, VxName& local, std::u16string* qname) {
    if (!prefix.isEmpty()) return;
    const VxName ns = getNamespace(VxName());
    if (!ns.isEmpty() && ns != m_htmlRecovery.xhtmlNamespace) return;
    const UnicodeString& text = local.toString();
    if (!hasUpper(text)) return;
    const std::u16string name = lowered(text);
    local = intern(name.data(), name.size());
    if (qname) *qname = name;
}

void XmlParserImpl::htmlNormalizeStartTag(VxName& local, VxName& ns, VxName prefix) {
    if (!prefix.isEmpty() || (!ns.isEmpty() && ns != m_htmlRecovery.xhtmlNamespace)) return;
    // The root's name was read before the syntax was known.
    const UnicodeString& text = local.toString();
    if (hasUpper(text)) {
        const std::u16string name = lowered(text);
        local = intern(name.data(), name.size());
        m_qnames.replace(m_qnames.size() - name.size(), name.size(), name);
    }
    ns = m_htmlRecovery.xhtmlNamespace;
    // Attribute names without a prefix are compared without case as well.
    for (size_t i = 0; i < m_attrCount; ++i) {
        Attribute& a = m_attrs[i];
        if (!a.prefix.isEmpty() || a.ns == m_xmlnsNs) continue;
        const UnicodeString& t = a.local.toString();
        if (!hasUpper(t)) continue;
        const std::u16string n = lowered(t);
        a.local = intern(n.data(), n.size());
    }
}

bool XmlParserImpl::htmlBeforeText() {
    VxName supply;
    if (m_elements.empty()) {
        if (m_rootSeen || !htmlRootImplied()) return false;
        supply = m_htmlRecovery.htmlName;
    } else {
        const Element& el = m_elements.back();
        if (!m_html || !el.prefix.isEmpty() || el.local != m_htmlRecovery.htmlName) return false;
        supply = m_htmlRecovery.bodyName;
    }
    // Only text that is not all blanks: look past the blanks without consuming them.
    size_t i = 0;
    for (;;) {
        if (ensure(i + 1) < i + 1) return false; // blanks up to the end of the input
        const char16_t c = m_cur[i];
        if (c == '<') return false;
        if (!XmlChars::isSpace(c)) break;
        ++i;
    }
    htmlPushElement(VxName(), supply, m_htmlRecovery.xhtmlNamespace, false);
    return true;
}

bool XmlParserImpl::htmlBeforeStartTag(VxName prefix, VxName local) {
    XmlHtmlRecovery& r = m_htmlRecovery;
    const Tag tag = prefix.isEmpty() ? r.tagOf(local) : XmlHtmlRecovery::OTHER;
    auto hold = [&]() {
        r.pending = XmlHtmlRecovery::START;
        r.prefix = prefix;
        r.local = local;
        r.qname = m_qnameBuf;
    };
    if (m_elements.empty()) {
        // A document written without its html element gets one. (Before the syntax is known
        // the root's name is not yet lower-cased.)
        if (m_rootSeen || !htmlRootImplied() ||
            (prefix.isEmpty() && local.toString().caseCompare(UnicodeString(u"html"), 0) == 0))
            return false;
        hold();
        htmlPushElement(VxName(), r.htmlName, r.xhtmlNamespace, false);
        return true;
    }
    const Element& cur = m_elements.back();
    const Tag open = cur.prefix.isEmpty() ? r.tagOf(cur.local) : XmlHtmlRecovery::OTHER;
    // The body never starts inside the head: what the head still holds ends with it.
    if (XmlHtmlRecovery::closedByStartTag(open, tag) ||
        (tag == XmlHtmlRecovery::BODY && open != XmlHtmlRecovery::HTML && r.isOpen(r.headName))) {
        hold();
        htmlCloseCurrent();
        return true;
    }
    if (open == XmlHtmlRecovery::HTML && tag != XmlHtmlRecovery::HEAD &&
        tag != XmlHtmlRecovery::BODY) {
        hold();
        htmlPushElement(VxName(), XmlHtmlRecovery::belongsInHead(tag) ? r.headName : r.bodyName,
                        r.xhtmlNamespace, false);
        return true;
    }
    return false;
}

bool XmlParserImpl::htmlEndTag(VxName prefix, VxName local) {
    XmlHtmlRecovery& r = m_htmlRecovery;
    const std::u16string endName = m_qnameBuf;
    if (m_elements.empty()) {
        // Nothing is open (after the root ended): the end tag is dropped.
        r.pending = XmlHtmlRecovery::NONE;
        report(XERR_W_END_TAG_MISMATCH, uniText(endName), UnicodeString());
        return false;
    }
    const Element& cur = m_elements.back();
    if (cur.local == local && cur.prefix == prefix) {
        // The held end tag reached its element.
        r.pending = XmlHtmlRecovery::NONE;
        m_event = END_TAG;
        m_name = cur.local;
        m_prefix = cur.prefix;
        m_ns = cur.ns;
        return true;
    }
    const Tag ended = prefix.isEmpty() ? r.tagOf(local) : XmlHtmlRecovery::OTHER;
    const Tag open = cur.prefix.isEmpty() ? r.tagOf(cur.local) : XmlHtmlRecovery::OTHER;
    auto closeCurrent = [&](bool foundOpen) {
        r.pending = XmlHtmlRecovery::END;
        r.prefix = prefix;
        r.local = local;
        r.qname = endName;
        r.endFoundOpen = foundOpen;
        htmlCloseCurrent();
        return true;
    };
    bool foundOpen = false;
    if (!XmlHtmlRecovery::closedByEndTag(ended, open)) {
        // Is the element open further out? Known from an earlier round for this end tag, else
        // looked for only when an element of that name is open at all.
        if (r.pending == XmlHtmlRecovery::END && r.local == local && r.prefix == prefix) {
            foundOpen = r.endFoundOpen;
        } else if (r.isOpen(local)) {
            for (size_t i = m_elements.size() - 1; i-- > 0;) {
                if (m_elements[i].local == local && m_elements[i].prefix == prefix) {
                    foundOpen = true;
                    break;
                }
            }
        }
        if (foundOpen && XmlHtmlRecovery::closedByEndTag(open, ended)) return closeCurrent(true);
    }
    if (XmlHtmlRecovery::closedByStartTag(open, ended)) return closeCurrent(foundOpen);
    report(XERR_W_END_TAG_MISMATCH, uniText(endName),
           UnicodeString(m_qnames.data() + cur.qnameStart, static_cast<int32_t>(cur.qnameLength)));
    if (foundOpen) return closeCurrent(true);
    r.pending = XmlHtmlRecovery::NONE;
    // The document's own elements are never made up: as empty elements they would start a
    // second head or body.
    if (ended == XmlHtmlRecovery::HTML || ended == XmlHtmlRecovery::HEAD ||
        ended == XmlHtmlRecovery::BODY)
        return false;
    // A stray end tag stands for an empty element of its name.
    if (prefix == m_xmlnsName && !m_features[FEATURE_IGNORE_UNDECLARED_PREFIX])
        report(XERR_RESERVED_NAMESPACE, uniText(endName));
    VxName ns = prefix.isEmpty() ? r.xhtmlNamespace : getNamespace(prefix);
    if (ns.isEmpty()) {
        // As for a start tag: the prefix must be bound.
        if (m_features[FEATURE_IGNORE_UNDECLARED_PREFIX])
            ns = prefix;
        else
            report(XERR_UNDECLARED_PREFIX, prefix.toString());
    }
    m_qnameBuf = endName;
    htmlPushElement(prefix, local, ns, true);
    return true;
}

bool XmlParserImpl::htmlResume() {
    XmlHtmlRecovery& r = m_htmlRecovery;
    m_qnameBuf = r.qname;
    if (r.pending == XmlHtmlRecovery::END) return htmlEndTag(r.prefix, r.local);
    // A held start tag: more implied tags first, or the tag itself.
    const VxName prefix = r.prefix, local = r.local;
    r.pending = XmlHtmlRecovery::NONE;
    const bool savedNoPop = m_noEntityPop;
    m_noEntityPop = !m_frames.empty();
    if (htmlBeforeStartTag(prefix, local)) {
        m_noEntityPop = savedNoPop;
        return true;
    }
    readStartTagRest(savedNoPop, prefix, local);
    return true;
}

void XmlParserImpl::htmlCloseCurrent() {
    const Element& el = m_elements.back();
    m_event = END_TAG;
    m_name = el.local;
    m_prefix = el.prefix;
    m_ns = el.ns;
    m_attrCount = 0;
    m_emptyElement = false;
}

void XmlParserImpl::htmlPushElement(VxName prefix, VxName local, VxName ns, bool empty) {
    Element el;
    el.prefix = prefix;
    el.local = local;
    el.ns = ns;
    el.qnameStart = static_cast<uint32_t>(m_qnames.size());
    el.bindingStart = static_cast<uint32_t>(m_bindings.size());
    if (prefix.isEmpty()) {
        const UnicodeString& t = local.toString();
        m_qnames.append(t.getBuffer(), static_cast<size_t>(t.length()));
    } else {
        m_qnames += m_qnameBuf;
    }
    el.qnameLength = static_cast<uint32_t>(m_qnames.size() - el.qnameStart);
    const bool root = !m_rootSeen;
    if (root) {
        // Written without a namespace, as HTML writes it.
        m_rootSeen = true;
        m_rootNamespace = VxName();
        m_rootLocal = local;
        updateSyntax();
    }
    if (!m_namespaces) m_namespaces = new NamespaceManager();
    m_namespaces->pushScope(prefix, local, ns);
    m_elements.push_back(el);
    if (m_html) m_htmlRecovery.opened(local);
    if (root) {
        switchEntitySetsByRoot();
        htmlChooseEncoding(m_htmlRecovery.pending == XmlHtmlRecovery::START &&
                           m_htmlRecovery.local == VxName(u"meta"));
        m_declPhase = false;
    }
    updateRawText();
    m_name = local;
    m_prefix = prefix;
    m_ns = ns;
    m_attrCount = 0;
    m_emptyElement = empty;
    m_event = START_TAG;
}

void XmlParserImpl::htmlAfterStartTag(Tag tag) {
    if (XmlHtmlRecovery::isVoid(tag)) m_emptyElement = true;
    if (tag != XmlHtmlRecovery::META) return;
    std::u16string charset, httpEquiv, content;
    for (size_t i = 0; i < m_attrCount; ++i) {
        const Attribute& a = m_attrs[i];
        if (!a.prefix.isEmpty()) continue;
        const UnicodeString& n = a.local.toString();
        if (n == UnicodeString(u"charset"))
            charset = a.value;
        else if (n == UnicodeString(u"http-equiv"))
            httpEquiv = a.value;
        else if (n == UnicodeString(u"content"))
            content = a.value;
    }
    lowerAscii(httpEquiv);
    if (httpEquiv == u"content-language") {
        m_language = uniText(content);
        return;
    }
    if (httpEquiv == u"content-type") charset = XmlHtmlRecovery::charsetOfContentType(content);
    // A declaration read while the decoder has not read ahead (before the root) applies at once;
    // later ones were found by the look ahead at the root.
    if (!charset.empty() && m_declPhase && htmlEncodingOpen()) {
        lowerAscii(charset);
        if (!htmlAcceptsEncoding(uniText(charset))) return;
        applyEncoding(uniText(charset), true);
        m_encodingChosen = true;
    }
}

bool XmlParserImpl::htmlEncodingOpen() const {
    if (m_encodingChosen || m_bomSeen || m_xmlDeclSeen || m_bytes.hasConverter()) return false;
    const int kind = m_bytes.kind();
    if (kind >= XmlDecode::KIND_UTF16 && kind <= XmlDecode::KIND_UTF32BE) return false;
    if (htmlRootImplied()) return true;
    // Before any document type the root may still turn out to be html; a document type naming
    // another root, or anything that decides for XML, ends the wait.
    static const VxName autoName(u"auto");
    return !m_doctypeSeen && !m_rootSeen && !m_xhtml && m_parserType == autoName &&
           !m_xmlDeclSeen && (m_mediaType.isEmpty() || m_mediaType == UnicodeString(u"text/html"));
}

void XmlParserImpl::htmlChooseEncoding(bool inMetaTag) {
    if (!m_html || !htmlEncodingOpen()) return;
    // The decoder has read no further than this tag: the head's declaration is looked for in
    // the bytes ahead, so that it applies to all the text after it.
    const size_t n = m_bytes.fillBytes(8192);
    std::string cs = XmlHtmlRecovery::prescanCharset(reinterpret_cast<const char*>(m_bytes.bytes()),
                                                     n, inMetaTag);
    UnicodeString name;
    if (!cs.empty() && htmlAcceptsEncoding(UnicodeString::fromUTF8(cs)))
        name = UnicodeString::fromUTF8(cs);
    else if (!m_htmlCharset.isEmpty() && htmlAcceptsEncoding(m_htmlCharset))
        name = m_htmlCharset;
    if (name.isEmpty()) return;
    // A UTF-16 label in a document read as bytes means the bytes are ASCII-compatible after all.
    std::string utf8;
    name.toUTF8String(utf8);
    if (utf8.compare(0, 6, "utf-16") == 0 || utf8.compare(0, 6, "UTF-16") == 0)
        name = UnicodeString(u"UTF-8");
    applyEncoding(name, true);
    m_encodingChosen = true;
}

bool XmlParserImpl::htmlAcceptsEncoding(const UnicodeString& name) {
    std::string narrow;
    name.toUTF8String(narrow);
    if (XmlDecode::readsAsciiAsItself(narrow)) return true;
    // As an HTML reader ignores a label it does not know.
    report(XERR_W_ENCODING, name);
    return false;
}

UnicodeString XmlParserImpl::htmlServerCharset(const VxUri::ContentInfo& info) {
    if (info.charset.isEmpty()) return info.charset;
    static const VxName htmlType(u"html"), autoType(u"auto");
    UnicodeString media = info.contentType.isEmpty() ? m_mediaType : info.contentType;
    media.toLower();
    const bool html = m_parserType == htmlType ||
                      (m_parserType == autoType && media == UnicodeString(u"text/html"));
    if (!html || htmlAcceptsEncoding(info.charset)) return info.charset;
    return UnicodeString();
}

bool XmlParserImpl::htmlRepeatedStartTag(VxName prefix, VxName local) {
    if (!prefix.isEmpty() || m_elements.empty()) return false;
    const XmlHtmlRecovery& r = m_htmlRecovery;
    // Inside another vocabulary's default namespace these names are that vocabulary's.
    const VxName ns = getNamespace(VxName());
    if (!ns.isEmpty() && ns != r.xhtmlNamespace) return false;
    bool repeated;
    if (local == r.htmlName)
        repeated = true; // the root is open
    else if (local == r.bodyName)
        repeated = r.isOpen(r.bodyName);
    else if (local == r.headName)
        repeated = r.headStarted || r.isOpen(r.bodyName);
    else
        return false;
    // HTML readers add the attributes to the open element; its start tag is reported already.
    if (repeated) report(XERR_W_REPEATED_START_TAG, uniText(m_qnameBuf));
    return repeated;
}

void XmlParserImpl::htmlKeepMergedAttributes(VxName local) {
    // The repeated tag is on top of the stack; the element it merges into is further down (html
    // and body never nest, so the first of that name is the one). A head that was closed takes
    // nothing.
    for (size_t i = 0; i + 1 < m_elements.size(); ++i) {
        if (m_elements[i].local != local || !m_elements[i].prefix.isEmpty()) continue;
        for (uint32_t a = 0; a < m_attrCount; ++a) {
            const Attribute& at = m_attrs[a];
            // A namespace declaration would move the open element or its content.
            if (at.ns == m_xmlnsNs) continue;
            m_htmlRecovery.merged.push_back(XmlHtmlRecovery::MergedAttribute{
                static_cast<int>(i) + 1, at.ns, at.prefix, at.local, at.value});
        }
        return;
    }
}

bool XmlParserImpl::htmlLiteralReference() {
    if (m_features[FEATURE_IGNORE_UNDEFINED_ENTITY]) return false;
    // m_cur is at the '&'. The name is looked at in place, as the reference reader would read it.
    size_t i = 1;
    for (bool first = true;; first = false) {
        if (ensure(i + 1) < i + 1) break;
        uint32_t cp = m_cur[i];
        size_t len = 1;
        if ((cp & 0xFC00) == 0xD800) {
            if (ensure(i + 2) < i + 2) break;
            cp = 0x10000 + ((cp - 0xD800u) << 10) + (m_cur[i + 1] - 0xDC00u);
            len = 2;
        }
        if (!(first ? XmlChars::isNameStart(cp) : XmlChars::isNameChar(cp))) break;
        i += len;
    }
    if (i == 1) return false; // '&' alone, or a character reference
    if (findEntity(intern(m_cur + 1, i - 1), false) != nullptr) return false;
    if (ensure(i + 1) >= i + 1 && m_cur[i] == ';') ++i;
    if (m_elements.empty()) report(XERR_TOP_LEVEL_TEXT, UnicodeString(u"U+0026 (&)"));
    m_event = TEXT;
    m_text.append(m_cur, m_cur + i);
    m_cur += i;
    return true;
}

} // namespace VornCommon
