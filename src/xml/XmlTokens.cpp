// XmlParserImpl tokens: event and token mode, character data, tags, processing instructions,
// the XML declaration, comments and CDATA sections.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "XmlChars.h"
#include "XmlParserImpl.h"

namespace VornCommon {

using namespace XmlDecode;
using XmlChars::kAscii;

namespace {

UnicodeString charText(int32_t c) {
    if (c < 0) return UnicodeString(u"end of input");
    return UnicodeString(static_cast<UChar32>(c));
}

/// "U+0041 (A)" for the first character of stray top-level text.
UnicodeString describeChar(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X (", c);
    UnicodeString s(buf, -1, US_INV);
    s.append(static_cast<UChar32>(c));
    s += u")";
    return s;
}

/// Skips the plain run of a comment, PI or CDATA section: stops at `delimiter`, at a character
/// these may not contain, or at `end`.
inline const char16_t* skipMarkupData(const char16_t* p, const char16_t* end, char16_t delimiter) {
    while (p < end) {
        char16_t c = *p;
        if (c == delimiter || (c < 0x80 ? (kAscii[c] & XmlChars::DATA_STOP) != 0 : c >= 0xFFFE))
            break;
        ++p;
    }
    return p;
}

/// Whether `n` units at `a` and `b` are equal: compared here, as names are short.
inline bool sameUnits(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

// Starts a token-mode event. The per-event text, the lent run, the cached string and the reference
// name are reset so nothing from the previous event carries over. One token is then read with
// readToken's default for expand, whereas next passes true.
XmlParserImpl::EventType XmlParserImpl::nextToken() {
    m_text.clear();
    m_textMark = 0;
    m_lent = nullptr;
    if (!m_cachedText.isBogus()) m_cachedText.setToBogus();
    m_refName = VxName();
    return readToken();
}

// Event mode merges consecutive text pieces (text runs, CDATA sections, references and, in raw
// text, comments) into one TEXT event. Comments, whitespace outside the root, doctypes and
// unreported PIs found between the pieces are read and dropped. Example: "a<!--x-->b<c>" yields
// one TEXT "ab": "a" is lent, then copied into m_text when the comment follows; the comment's "x"
// is cut back at m_textMark; "b" is appended; the '<' of c ends the run.
XmlParserImpl::EventType XmlParserImpl::next() {
    m_text.clear();
    m_textMark = 0;
    m_lent = nullptr;
    if (!m_cachedText.isBogus()) m_cachedText.setToBogus();
    m_refName = VxName();
    for (;;) {
        // Checked only once something was gathered, so the first pass always reads a token,
        // whatever markup lies ahead.
        if (!m_text.empty() || m_lent) {
            // A run of text ends before tags and the end of input.
            Markup mk = lookahead();
            // A PI ends the run only when PIs are reported; otherwise it is read below and its
            // text is cut away.
            if (mk == MK_START || mk == MK_END || mk == MK_EOF || (mk == MK_PI && m_reportPIs))
                break;
            if (m_lent) {
                // More text follows (a comment, a section, a reference): it is joined in m_text.
                m_text.assign(m_lent, m_lentLength);
                m_lent = nullptr;
            }
        }
        // m_textMark is where this token's own text begins in m_text, so a token that must not
        // count can be cut off without losing the earlier pieces.
        m_textMark = m_text.size();
        EventType t = readToken(true);
        switch (t) {
        case TEXT:
        case CDSECT:
        case ENTITY_REF:
            continue;
        case COMMENT:
            if (m_rawText) {
                // A comment directly inside script/style stays part of the text.
                m_text.insert(m_textMark, u"<!--");
                m_text += u"-->";
                continue;
            }
            // Outside raw text a comment only separates text: its contents are dropped and the
            // pieces around it join.
            m_text.resize(m_textMark);
            continue;
        case IGNORABLE_WHITESPACE:
        case DOCDECL:
            m_text.resize(m_textMark);
            continue;
        case PROCESSING_INSTRUCTION:
            // Returned only when nothing was gathered before it; with text pending, the loop
            // already broke at its lookahead.
            if (m_reportPIs && m_textMark == 0) return t;
            m_text.resize(m_textMark);
            continue;
        default:
            // Any other event ends next with that event, with m_textMark back at zero.
            m_textMark = 0;
            return t;
        }
    }
    // Reached only through the break: the gathered run, either in m_text or still lent, becomes
    // the TEXT event.
    m_textMark = 0;
    if (!m_cachedText.isBogus()) m_cachedText.setToBogus();
    m_event = TEXT;
    return TEXT;
}

// Classifies the markup at m_cur without consuming it. Inside script or style, a '<' is markup
// only when rawTextMarkupAhead says so, and '&' starts a reference in XHTML but is text in HTML.
XmlParserImpl::Markup XmlParserImpl::lookaheadSlow() {
    int32_t c = peek();
    if (c < 0) return MK_EOF;
    if (m_rawText) {
        if (c == '&') return m_html ? MK_TEXT : MK_REF;
        // "<!--" yields MK_DECL; the element's own end tag yields MK_END.
        if (c == '<' && rawTextMarkupAhead()) return m_cur[1] == '!' ? MK_DECL : MK_END;
        return MK_TEXT;
    }
    if (c == '&') return MK_REF;
    if (c == '<') {
        // A '<' as the last unit of input is text in HTML; in XML it goes to readStartTag as a
        // start tag.
        if (ensure(2) < 2) return m_html ? MK_TEXT : MK_START;
        char16_t c2 = m_cur[1];
        if (c2 == '!') return MK_DECL;
        if (c2 == '/') return MK_END;
        if (c2 == '?') return MK_PI;
        // In HTML, a '<' followed by something that cannot start a name, such as "< " or "<3",
        // stays text.
        if (m_html && htmlLtIsText()) return MK_TEXT;
        return MK_START;
    }
    return MK_TEXT;
}

// Returns true when fewer than two units remain, so a trailing '<' is text. A high surrogate is
// combined with the next unit before the name check: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600.
bool XmlParserImpl::htmlLtIsText() {
    // HTML: a '<' that starts no tag is text. m_cur is at the '<'.
    if (ensure(2) < 2) return true;
    char16_t c2 = m_cur[1];
    if (c2 == '!' || c2 == '/' || c2 == '?') return false;
    uint32_t cp = c2;
    if ((c2 & 0xFC00) == 0xD800 && ensure(3) >= 3)
        cp = 0x10000 + ((c2 - 0xD800u) << 10) + (m_cur[2] - 0xDC00u);
    return !XmlChars::isNameStart(cp);
}

bool XmlParserImpl::rawTextMarkupAhead() {
    // Inside script/style only a comment or the element's own end tag is markup.
    if (lookingAt(u"<!--", 4)) return true;
    if (!lookingAt(u"</", 2) || m_elements.empty()) return false;
    const Element& el = m_elements.back();
    // The end tag must repeat the open element's qualified name unit for unit. HTML also folds
    // ASCII letters, so "</SCRIPT>" closes script.
    const size_t n = el.qnameLength;
    // Asks for the name and one unit after it, but accepts having only "</" plus the name, which
    // means the input ends right after the name.
    if (ensure(n + 3) < n + 2) return false;
    const char16_t* name = m_qnames.data() + el.qnameStart;
    for (size_t i = 0; i < n; ++i) {
        char16_t a = m_cur[2 + i], b = name[i];
        // The range test limits the fold to letters: '@' and '`' also differ only in bit 0x20 but
        // must not match.
        if (a != b && !(m_html && a < 0x80 && b < 0x80 && (a | 0x20) == (b | 0x20) &&
                        (a | 0x20) >= 'a' && (a | 0x20) <= 'z'))
            return false;
    }
    if (static_cast<size_t>(m_end - m_cur) < n + 3) return true; // the end of the input follows
    char16_t after = m_cur[2 + n];
    // "</scriptx" does not end script, since the name must be followed by '>', whitespace or '/'.
    return after == '>' || XmlChars::isSpace(after) || after == '/';
}

// Reads raw text one unit at a time until markup for the open element, an '&' outside HTML, or the
// end of input. Invalid characters are reported and dropped, while surrogate units (0xD800 to
// 0xDFFF) are kept as written.
void XmlParserImpl::readRawText() {
    m_event = TEXT;
    for (;;) {
        int32_t c = peek();
        if (c < 0) break;
        if ((c == '<' && rawTextMarkupAhead()) || (c == '&' && !m_html)) break;
        if (!XmlChars::isXmlChar(static_cast<uint32_t>(c)) && (c & 0xF800) != 0xD800) {
            report(XERR_INVALID_CHAR);
            ++m_cur;
            continue;
        }
        m_text += static_cast<char16_t>(c);
        ++m_cur;
    }
}

// Decides from the innermost open element whether its content is raw text; it is called as
// elements are pushed and popped, so leaving script returns the parent to normal parsing. XHTML
// matches only the interned names. HTML also accepts any case of "script" or "style", lowercasing
// only names of five or six units.
void XmlParserImpl::updateRawText() {
    m_rawText = false;
    if ((!m_html && !m_xhtml) || m_elements.empty()) return;
    VxName local = m_elements.back().local;
    if (local == m_scriptName || local == m_styleName) {
        m_rawText = true;
    } else if (m_html) {
        UnicodeString l(local.toString());
        if (l.length() == 5 || l.length() == 6) {
            l.toLower();
            m_rawText = l == UnicodeString(u"script") || l == UnicodeString(u"style");
        }
    }
}

// Reads one token according to the state left by the previous event, then dispatches on the markup
// ahead. An empty element's START_TAG is followed by a synthesized END_TAG without reading input.
// The element closed by the previous END_TAG is popped only now, so its name and bindings stay in
// place while that event is current.
XmlParserImpl::EventType XmlParserImpl::readToken(bool expand) {
    switch (m_event) {
    case START_DOCUMENT:
        if (!m_inputOpen) {
            m_event = END_DOCUMENT;
            return m_event;
        }
        m_attrDefaults.clear(); // a new document's declarations follow
        detectEncoding();
        break;
    case END_DOCUMENT:
        return END_DOCUMENT;
    case START_TAG:
        if (m_emptyElement) {
            m_emptyElement = false;
            m_attrCount = 0;
            m_event = END_TAG;
            return END_TAG;
        }
        break;
    case END_TAG:
        popElement();
        break;
    default:
        break;
    }
    m_attrCount = 0;
    // An HTML recovery left pending by an earlier call produces its event first.
    if (m_htmlRecovery.pending != XmlHtmlRecovery::NONE && htmlResume()) return m_event;
    for (;;) {
        Markup mk = lookahead();
        // Only the very first markup of the input may be the XML declaration; the flag is cleared
        // whatever markup comes.
        bool first = m_firstToken;
        m_firstToken = false;
        switch (mk) {
        case MK_EOF:
            m_declPhase = false;
            // After a stream failure, open HTML elements are not closed and the document simply
            // finishes.
            if (m_html && !m_elements.empty() && !m_bytes.streamFailed()) {
                // HTML closes what is still open, one end tag per call.
                htmlCloseCurrent();
                return m_event;
            }
            finishDocument();
            return m_event;
        case MK_START:
            updateDeclPhase();
            // false means the tag produced no event (an HTML repeated start tag whose attributes
            // were merged), so the loop reads the next markup.
            if (!readStartTag()) continue;
            return m_event;
        case MK_END:
            updateDeclPhase();
            // false means the HTML recovery consumed the end tag without an event, so reading goes
            // on.
            if (!readEndTag()) continue;
            return m_event;
        case MK_REF:
            updateDeclPhase();
            // (Inside an element only HTML supplies a body.)
            if ((m_html || m_elements.empty()) && htmlBeforeText()) return m_event;
            // In token mode, HTML may leave a reference as literal text instead of resolving it.
            if (m_html && !expand && htmlLiteralReference()) return m_event;
            readReferenceToken(expand);
            return m_event;
        case MK_PI:
            // A PI is reported as an event; the XML declaration returns false, and the loop moves
            // on to the first real token.
            if (readProcessingInstruction(first)) {
                updateDeclPhase();
                return m_event;
            }
            updateDeclPhase();
            continue; // the XML declaration gives no event
        case MK_DECL:
            updateDeclPhase();
            readDeclConstruct();
            return m_event;
        default:
            updateDeclPhase();
            // (Inside an element only HTML supplies a body.)
            if ((m_html || m_elements.empty()) && htmlBeforeText()) return m_event;
            // The lent fast path is tried first; readText copies the text when lending does not
            // apply.
            if (!lendText()) readText();
            return m_event;
        }
    }
}

// Lending needs no raw text, nothing gathered, no entity frame, XML syntax and an open element.
// Example: with "abc<d>" buffered, the three units are lent and m_cur stops at '<'. If that '<'
// were the buffer's last unit, lending would be refused.
inline bool XmlParserImpl::lendText() {
    // The usual run, from the document's buffer up to a tag whose first two units are in the
    // buffer too: lent in place. Looking at that tag cannot refill (and so move) the buffer
    // before the caller has the text.
    if (m_rawText || !m_text.empty() || !m_frames.empty() || m_html || m_elements.empty())
        return false;
    const char16_t* p = XmlChars::scanTextFast(m_cur, m_end);
    // Any other stop (not at '<', or fewer than two units left) leaves the run to readText.
    if (m_end - p < 2 || *p != '<') return false;
    m_event = TEXT;
    m_lent = m_cur;
    m_lentLength = static_cast<size_t>(p - m_cur);
    m_cur = p;
    return true;
}

// Appends character data to m_text up to '&', a tag or the end of input, reporting invalid units
// and "]]>". Outside the root element the run must be all whitespace, which becomes
// IGNORABLE_WHITESPACE; anything else is reported with its first non-space character.
void XmlParserImpl::readText() {
    if (m_rawText) {
        readRawText();
        return;
    }
    m_event = TEXT;
    // Only units from here on belong to this run; next may already have gathered earlier pieces in
    // m_text.
    const size_t start = m_text.size();
    if (m_html) {
        // HTML: lookahead found a '<' that starts no tag.
        int32_t c = peek();
        // Consumed directly, since lookahead already ruled it out as a tag; otherwise the loop
        // would stop at it again.
        if (c == '<') {
            m_text += u'<';
            ++m_cur;
        }
    }
    for (;;) {
        const char16_t* e = m_end;
        const char16_t* p = XmlChars::scanTextFast(m_cur, e);
        // (Appended by count: the form taking two pointers goes through the general replace.)
        m_text.append(m_cur, static_cast<size_t>(p - m_cur));
        m_cur = p;
        // The buffer ran out: peek either makes more input available or returns a negative value
        // at the end, and reading continues across the boundary.
        if (p == e) {
            if (peek() < 0) break;
            continue;
        }
        char16_t c = *p;
        if (c == '&') break;
        if (c == '<') {
            // HTML keeps such a '<' inside the run, so "a < b" stays one text.
            if (m_html && htmlLtIsText()) {
                m_text += c;
                ++m_cur;
                continue;
            }
            break;
        }
        if (c == ']') {
            // "]]>" may not appear in text; it is reported but kept, so the text reads as written.
            if (lookingAt(u"]]>", 3)) {
                report(XERR_CDATA_END_IN_TEXT);
                m_text.append(u"]]>");
                m_cur += 3;
            } else {
                m_text += c;
                ++m_cur;
            }
            continue;
        }
        // Any other stop is a unit that is no XML character; it is reported and dropped.
        report(XERR_INVALID_CHAR);
        ++m_cur;
    }
    if (m_elements.empty()) {
        for (size_t i = start; i < m_text.size(); ++i) {
            char16_t c = m_text[i];
            if (!XmlChars::isSpace(c)) {
                uint32_t cp = c;
                // A surrogate pair is combined so the message shows the whole character; a high
                // surrogate at the very end is shown as its unit.
                if ((c & 0xFC00) == 0xD800 && i + 1 < m_text.size())
                    cp = 0x10000 + ((c - 0xD800u) << 10) + (m_text[i + 1] - 0xDC00u);
                report(XERR_TOP_LEVEL_TEXT, describeChar(cp));
                return;
            }
        }
        // Whitespace outside the root carries no content, and next drops it.
        m_event = IGNORABLE_WHITESPACE;
    }
}

// Reads an attribute value into out, expanding references and turning tab, line feed and carriage
// return into spaces. Returns false when the closing quote never comes, or for an unquoted value
// outside HTML.
bool XmlParserImpl::readAttributeValue(std::u16string& out) {
    out.clear();
    // The fast path needs the opening quote and at least one more unit in the buffer. If
    // scanAttribute stops anywhere but the matching quote, nothing is kept, and the slow path
    // starts over from the opening quote.
    if (m_end - m_cur >= 2 && (*m_cur == '"' || *m_cur == '\'')) {
        // The usual value: plain units up to its closing quote, all in the current buffer.
        const char16_t* const begin = m_cur + 1;
        const char16_t* const p = XmlChars::scanAttribute(begin, m_end);
        if (p < m_end && *p == *m_cur) {
            out.append(begin, static_cast<size_t>(p - begin));
            m_cur = p + 1;
            return true;
        }
    }
    int32_t q = peek();
    if (q != '"' && q != '\'') {
        // XML reports the missing quote, then reads the value the way HTML does so parsing can go
        // on.
        if (!m_html) report(XERR_MISSING_QUOTE);
        // HTML (or recovery): an unquoted value ends before whitespace, '>' or "/>".
        while (true) {
            int32_t c = peek();
            if (c < 0 || XmlChars::isSpace(c) || c == '>' || (c == '/' && lookingAt(u"/>", 2)))
                break;
            ++m_cur;
            // The '&' is already consumed; the reference is expanded as in a quoted value.
            if (c == '&') {
                readAttributeReference(out);
                continue;
            }
            if (c == '<' && m_html) report(XERR_LT_IN_ATTRIBUTE);
            if (!XmlChars::isXmlChar(static_cast<uint32_t>(c)) && (c & 0xF800) != 0xD800) {
                report(XERR_INVALID_CHAR); // as in a quoted value
                continue;
            }
            out += static_cast<char16_t>(c);
        }
        // Only HTML accepts an unquoted value.
        return m_html;
    }
    ++m_cur;
    // m_noEntityPop is set while the value is read and restored at the end. Frames opened by
    // references are popped by this loop itself when their text runs out, keeping the count
    // against baseFrames exact.
    const bool savedNoPop = m_noEntityPop;
    m_noEntityPop = true;
    // Entity texts expanded into the value are frames above this one; their quotes are data.
    const size_t baseFrames = m_frames.size();
    bool ok = true;
    for (;;) {
        const char16_t* e = m_end;
        const char16_t* p = XmlChars::scanAttribute(m_cur, e);
        out.append(m_cur, static_cast<size_t>(p - m_cur));
        m_cur = p;
        if (p == e) {
            // An expanded entity's text is finished, so reading returns to the text that
            // referenced it.
            if (m_frames.size() > baseFrames) {
                popFrame();
                continue;
            }
            // The document itself ended inside the literal; the message names the missing quote.
            if (peek() < 0) {
                report(XERR_LITERAL_EOF, charText(q));
                ok = false;
                break;
            }
            continue;
        }
        char16_t c = *p;
        ++m_cur;
        // Only a quote from the document's own text closes the value. An entity whose text is '"'
        // adds a quote to a "-quoted value.
        if (c == q && m_frames.size() == baseFrames) break;
        switch (c) {
        case '"':
        case '\'':
            out += c;
            break;
        // Each of these becomes one space, so a CR LF pair reaching here gives two spaces.
        case 0x09:
        case 0x0A:
        case 0x0D:
            out += u' ';
            break;
        case '<':
            // HTML keeps '<' silently; XML reports it but keeps it too.
            if (!m_html) report(XERR_LT_IN_ATTRIBUTE);
            out += c;
            break;
        case '&':
            readAttributeReference(out);
            break;
        default:
            // Units scanAttribute stops at that match none of the cases above are invalid
            // characters: reported and dropped.
            report(XERR_INVALID_CHAR);
            break;
        }
    }
    while (m_frames.size() > baseFrames) popFrame();
    // Restored only after the frames left open by an early break were popped.
    m_noEntityPop = savedNoPop;
    return ok;
}

// Reads a start tag after '<'. A '<' not followed by a name becomes text. In HTML, a start tag
// repeating an open one is read and merged away, and the recovery may claim the tag before
// readStartTagRest pushes it. Returns false only when no event results.
bool XmlParserImpl::readStartTag() {
    ++m_cur; // '<'
    // A start tag after the root has closed is a second root; it is reported and still parsed.
    if (m_rootSeen && m_elements.empty()) report(XERR_SECOND_ROOT);
    const bool savedNoPop = m_noEntityPop;
    // Set while reading inside entity text; the saved value is restored on every path.
    m_noEntityPop = !m_frames.empty();
    VxName prefix, local;
    if (!readQName(prefix, local)) {
        report(XERR_START_TAG_NAME);
        // Recover: the '<' and what follows are text.
        m_noEntityPop = savedNoPop;
        m_event = TEXT;
        m_text += u'<';
        // m_qnameBuf holds whatever readQName consumed, so the recovered text keeps it after the
        // '<'.
        m_text += m_qnameBuf;
        return true;
    }
    // HTML names are lowercased before any comparison below.
    if (m_html) htmlLowerName(prefix, local, &m_qnameBuf);
    if (m_html && htmlRepeatedStartTag(prefix, local)) {
        // Read as any start tag (its errors are reported), then taken back out.
        readStartTagRest(savedNoPop, prefix, local);
        htmlKeepMergedAttributes(local);
        popElement();
        m_attrCount = 0;
        m_emptyElement = false;
        return false;
    }
    // Also tried before the root is seen when htmlRootImplied holds. When htmlBeforeStartTag
    // returns true it has produced the event, and the rest of this tag is not read in this call.
    if ((m_html || (!m_rootSeen && htmlRootImplied())) && htmlBeforeStartTag(prefix, local)) {
        m_noEntityPop = savedNoPop;
        return true;
    }
    readStartTagRest(savedNoPop, prefix, local);
    return true;
}

// Reads attributes up to '>' or "/>", binds the namespace declarations among them, resolves
// prefixes, checks duplicates and pushes the element with its namespace scope. It sets m_name,
// m_prefix, m_ns and START_TAG, and sets m_emptyElement so that readToken's next call returns the
// matching END_TAG.
void XmlParserImpl::readStartTagRest(bool savedNoPop, VxName prefix, VxName local) {
    if (!m_rootSeen && !m_html && !m_xhtml) {
        // A root named html may make the document HTML: its attributes are read as HTML's
        // until the decision is made below.
        m_rootLocal = local;
        m_rootSeen = true;
        updateSyntax();
        m_rootSeen = false;
        m_rootLocal = VxName();
    }
    // No element may have the xmlns prefix, in HTML syntax either (it could not be written as
    // XML), unless feature 2 asks for leniency.
    if (prefix == m_xmlnsName && !m_features[FEATURE_IGNORE_UNDECLARED_PREFIX])
        report(XERR_RESERVED_NAMESPACE, uniText(m_qnameBuf));
    Element el;
    el.prefix = prefix;
    el.local = local;
    // The qualified name is kept in m_qnames at qnameStart so end tags can compare it as written;
    // bindingStart marks the bindings popElement must undo.
    el.qnameStart = static_cast<uint32_t>(m_qnames.size());
    el.qnameLength = static_cast<uint32_t>(m_qnameBuf.size());
    el.bindingStart = static_cast<uint32_t>(m_bindings.size());
    m_qnames += m_qnameBuf;
    // count is the number of attributes kept. m_attrs slots are reused across tags and only grow,
    // so a slot may hold an earlier tag's values until it is overwritten.
    size_t count = 0;
    bool empty = false;
    // With feature 6, the element's attribute-list declarations.
    const XmlAttrDefaults::Element* decls =
        m_features[FEATURE_DTD_ATTRIBUTE_DEFAULTS] ? m_attrDefaults.find(prefix, local) : nullptr;
    for (;;) {
        bool ws = skipWhitespace();
        int32_t c = peek();
        if (c == '>') {
            ++m_cur;
            break;
        }
        if (c == '/') {
            ++m_cur;
            // A '/' without '>' is reported but still makes the element empty.
            if (peek() == '>')
                ++m_cur;
            else
                report(XERR_UNEXPECTED_CHAR, charText(peek()));
            empty = true;
            break;
        }
        // At the end of input inside the tag, the error is reported and the element is pushed with
        // what was read.
        if (c < 0) {
            report(XERR_UNEXPECTED_CHAR, charText(c));
            break;
        }
        // XML requires whitespace between attributes, as in a="1"b="2"; HTML accepts them without
        // it.
        if (!ws && !m_html) report(XERR_MISSING_ATTR_SPACE);
        VxName ap, al;
        if (!readQName(ap, al, m_html)) {
            // Reported with what readQName consumed; the loop then looks at the next unit.
            UnicodeString bad = uniText(m_qnameBuf);
            if (m_qnameBuf.empty()) {
                // Nothing consumed: step over the offending character.
                bad = charText(peek());
                ++m_cur;
            }
            report(XERR_ATTRIBUTE_NAME, bad);
            continue;
        }
        skipWhitespace();
        if (count == m_attrs.size()) m_attrs.emplace_back();
        Attribute& a = m_attrs[count++];
        a.prefix = ap;
        a.local = al;
        // The namespace is reset here; bindNamespace or the resolve step below sets it.
        a.ns = VxName();
        if (peek() == '=') {
            ++m_cur;
        } else if (m_html) {
            // HTML's attribute without a value takes its own name, as XHTML spells it; a
            // namespace declaration without a value declares nothing.
            if (ap == m_xmlnsName || (ap.isEmpty() && al == m_xmlnsName)) {
                // The slot is given back, and the declaration is dropped.
                --count;
                continue;
            }
            // lowerAscii makes <input DISABLED> take the value "disabled".
            a.value.assign(m_qnameBuf);
            lowerAscii(a.value);
            continue;
        } else {
            // XML reports the missing '=' and then still reads a value.
            report(XERR_MISSING_EQUALS);
        }
        skipWhitespace();
        readAttributeValue(a.value);
        // Spaces are collapsed only for attributes declared tokenized, and only when the feature
        // supplied declarations.
        if (decls != nullptr && decls->anyTokenized) {
            const XmlAttrDefaults::Attr* d = XmlAttrDefaults::findAttr(*decls, ap, al);
            if (d != nullptr && d->tokenized) XmlAttrDefaults::collapseSpaces(a.value);
        }
        // Declarations are bound while the tag is read, so the defaults and the resolve step below
        // see them. A declaration that bindNamespace rejects (only in HTML) gives its slot back.
        if ((ap == m_xmlnsName || (ap.isEmpty() && al == m_xmlnsName)) && !bindNamespace(a))
            --count;
    }
    // Declared defaults come before the prefixes are resolved: they may declare namespaces.
    if (decls != nullptr && decls->anyDefault) applyAttributeDefaults(*decls, count);
    m_noEntityPop = savedNoPop;
    m_attrCount = count;

    // Resolve prefixes in the element's own context.
    auto resolve = [&](VxName p, bool element) -> VxName {
        if (p.isEmpty()) return element ? getNamespace(p) : VxName();
        VxName ns = getNamespace(p);
        if (ns.isEmpty()) {
            if (m_features[FEATURE_IGNORE_UNDECLARED_PREFIX]) return p;
            report(XERR_UNDECLARED_PREFIX, p.toString());
        }
        return ns;
    };
    el.ns = resolve(prefix, true);
    for (size_t i = 0; i < count; ++i) {
        Attribute& a = m_attrs[i];
        // Namespace declarations keep m_xmlnsNs, which bindNamespace set.
        if (a.ns == m_xmlnsNs) continue;
        a.ns = resolve(a.prefix, false);
    }
    // The root decides the syntax: updateSyntax runs with its namespace and local name, and the
    // declaration phase ends at the bottom.
    const bool root = !m_rootSeen;
    if (root) {
        m_rootSeen = true;
        m_rootNamespace = el.ns;
        m_rootLocal = el.local;
        updateSyntax();
    }
    if (m_html) htmlNormalizeStartTag(el.local, el.ns, el.prefix);
    // Duplicates: pairwise for the usual few attributes, and only for a local name that may
    // have come before (a bit per name value, most of them clear).
    uint64_t seenLocals = count > 0 ? uint64_t{1} << (m_attrs[0].local.getValue() & 63) : 0;
    // Each name value sets bit (value & 63) of seenLocals, and only an already-set bit triggers
    // the pairwise scan. Example: locals with values 3 and 67 share bit 3, so the second is
    // compared with the earlier ones, finds no equal, and nothing is reported.
    for (size_t i = 1; i < count; ++i) {
        const uint64_t bit = uint64_t{1} << (m_attrs[i].local.getValue() & 63);
        const bool maybe = (seenLocals & bit) != 0;
        seenLocals |= bit;
        for (size_t j = 0; maybe && j < i; ++j) {
            // Equal local name and namespace make a duplicate. For declarations the prefix must
            // match too, so xmlns="u" (no prefix, local xmlns) and xmlns:xmlns (prefix xmlns) do
            // not count as one.
            if (m_attrs[i].local == m_attrs[j].local && m_attrs[i].ns == m_attrs[j].ns &&
                (m_attrs[i].ns != m_xmlnsNs || m_attrs[i].prefix == m_attrs[j].prefix)) {
                UnicodeString q;
                if (!m_attrs[i].prefix.isEmpty()) {
                    q = m_attrs[i].prefix.toString();
                    q += u':';
                }
                q += m_attrs[i].local.toString();
                report(XERR_DUPLICATE_ATTRIBUTE, q);
                break;
            }
        }
        // Indexes 0 to 65 are checked pairwise; the loop stops after i reaches 65.
        if (i > 64) break; // beyond this a sorted check below takes over
    }
    // With 66 or more attributes, the sorted check covers the pairs involving the later ones.
    if (count > 65) checkDuplicatesSorted();

    if (!m_namespaces) m_namespaces = new NamespaceManager();
    m_namespaces->pushScope(el.prefix, el.local, el.ns);
    // Only the bindings this element added are declared in its new scope.
    for (size_t i = el.bindingStart; i < m_bindings.size(); ++i)
        m_namespaces->declareNamespace(m_bindings[i].prefix, m_bindings[i].uri);
    m_elements.push_back(el);
    if (root) switchEntitySetsByRoot();
    // Raw text (script, style) exists only in HTML and XHTML syntax.
    if (m_html || m_xhtml)
        updateRawText();
    else
        m_rawText = false;
    m_name = el.local;
    m_prefix = el.prefix;
    m_ns = el.ns;
    m_emptyElement = empty;
    m_event = START_TAG;
    if (m_html) {
        m_htmlRecovery.opened(el.local);
        // An element with a prefix is never treated as a known HTML tag.
        htmlAfterStartTag(el.prefix.isEmpty() ? m_htmlRecovery.tagOf(el.local)
                                              : XmlHtmlRecovery::OTHER);
        if (root) htmlChooseEncoding(false);
    }
    if (root) m_declPhase = false;
}

// Records a namespace declaration as a binding. Bindings form chains through previous:
// m_defaultBinding and m_prefixIndex point at the newest binding of each prefix, whose previous is
// the one it hides, and popElement follows these back. Returns false only in HTML, for a reserved
// declaration, which is then dropped.
bool XmlParserImpl::bindNamespace(Attribute& a) {
    // xmlns="..." binds the empty prefix; xmlns:p binds p.
    VxName bound = a.prefix.isEmpty() ? VxName() : a.local;
    Binding b;
    b.prefix = bound;
    // An empty value binds the prefix to the empty namespace, so lookups within the element find
    // none.
    b.uri = a.value.empty() ? VxName() : intern(a.value.data(), a.value.size());
    // "xml" binds only its own namespace and no other prefix may; "xmlns" and its namespace are
    // never bound.
    const bool reserved =
        bound == m_xmlnsName || b.uri == m_xmlnsNs || (bound == m_xmlName) != (b.uri == m_xmlNs);
    // xmlns:xml with the XML namespace makes both sides true and is allowed. xmlns:xml with
    // another URI, or xmlns:p with the XML namespace, makes them differ and is reserved.
    if (reserved) {
        const UnicodeString name = a.prefix.isEmpty()
                                       ? a.local.toString()
                                       : a.prefix.toString() + u":" + a.local.toString();
        if (m_html) {
            // HTML drops the attribute: kept, it would declare a namespace when written.
            if (!m_features[FEATURE_IGNORE_UNDECLARED_PREFIX])
                report(XERR_W_RESERVED_NAMESPACE, name);
            return false;
        }
        // In XML a reserved declaration is reported when namespace checks are on, but it is still
        // bound.
        if (namespaceChecks()) report(XERR_RESERVED_NAMESPACE, name);
    }
    if (bound.isEmpty()) {
        // Saving the previous index lets popElement restore the outer declaration when this
        // element closes.
        b.previous = m_defaultBinding;
        m_defaultBinding = static_cast<int32_t>(m_bindings.size());
    } else {
        auto it = m_prefixIndex.find(bound.getValue());
        b.previous = it == m_prefixIndex.end() ? -1 : it->second;
        m_prefixIndex[bound.getValue()] = static_cast<int32_t>(m_bindings.size());
    }
    m_bindings.push_back(b);
    // Marks the attribute as a declaration, which the resolve step and both duplicate checks rely
    // on.
    a.ns = m_xmlnsNs;
    return true;
}

// Finds duplicates among many attributes by sorting. Each attribute's local name, namespace and,
// for declarations, prefix are mixed into a 64-bit key; keys are sorted with their indexes, and
// only neighbours with equal keys are compared field by field, so a key collision alone never
// reports.
void XmlParserImpl::checkDuplicatesSorted() {
    std::vector<std::pair<uint64_t, size_t>> keys;
    keys.reserve(m_attrCount);
    for (size_t i = 0; i < m_attrCount; ++i) {
        const Attribute& a = m_attrs[i];
        VxName third = a.ns == m_xmlnsNs ? a.prefix : VxName();
        uint64_t k = (static_cast<uint64_t>(static_cast<uint32_t>(a.local.getValue())) << 32) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(a.ns.getValue())) * 2654435761u) ^
                     static_cast<uint32_t>(third.getValue());
        keys.emplace_back(k, i);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].first != keys[i - 1].first) continue;
        const Attribute& a = m_attrs[keys[i].second];
        const Attribute& b = m_attrs[keys[i - 1].second];
        if (a.local == b.local && a.ns == b.ns && (a.ns != m_xmlnsNs || a.prefix == b.prefix)) {
            // Only the sorted check sees pairs beyond the pairwise window.
            if (keys[i].second <= 65 && keys[i - 1].second <= 65) continue;
            UnicodeString q;
            if (!a.prefix.isEmpty()) {
                q = a.prefix.toString();
                q += u':';
            }
            q += a.local.toString();
            report(XERR_DUPLICATE_ATTRIBUTE, q);
            // Only the first duplicate found is reported.
            return;
        }
    }
}

// Pops the innermost element. Its bindings are undone newest first, restoring each prefix's
// previous binding; its name is cut from m_qnames; the manager's scope is popped; and raw-text
// mode is re-evaluated for the parent.
void XmlParserImpl::popElement() {
    // Set by an end tag with no open element, so that its END_TAG pops nothing.
    if (m_endTagNoPop) {
        m_endTagNoPop = false;
        return;
    }
    if (m_elements.empty()) return;
    const Element& el = m_elements.back();
    // Undoing newest first leaves a prefix bound twice by one element on its outer binding.
    for (size_t i = m_bindings.size(); i > el.bindingStart; --i) {
        const Binding& b = m_bindings[i - 1];
        if (b.prefix.isEmpty())
            m_defaultBinding = b.previous;
        else if (b.previous < 0)
            m_prefixIndex.erase(b.prefix.getValue());
        else
            m_prefixIndex[b.prefix.getValue()] = b.previous;
    }
    m_bindings.resize(el.bindingStart);
    m_qnames.erase(el.qnameStart); // (inline, where resize is a call)
    if (m_html) m_htmlRecovery.closed(el.local);
    m_elements.pop_back();
    if (m_namespaces) m_namespaces->popScope();
    if (m_rawText || m_html || m_xhtml) updateRawText();
}

// Reads an end tag after "</". The fast path compares the written name with the open element's
// without interning; any other form goes through readQName and finishEndTag. With <a:b> open,
// "</a:b>" ends in the fast path, "</a:b >" reaches finishEndTag as matched, and "</a:bc>" is read
// by name.
bool XmlParserImpl::readEndTag() {
    m_cur += 2; // "</"
    m_event = END_TAG;
    const bool savedNoPop = m_noEntityPop;
    m_noEntityPop = !m_frames.empty();
    // The usual case: the current element's name, compared as written without interning.
    if (!m_elements.empty()) {
        const Element& el = m_elements.back();
        const size_t n = el.qnameLength;
        // Needs the name plus one unit after it in the buffer.
        if (ensure(n + 1) >= n + 1 && sameUnits(m_cur, m_qnames.data() + el.qnameStart, n)) {
            char16_t after = m_cur[n];
            // Inside entity text, finishEndTag must check where the start tag lies.
            if (after == '>' && m_frames.empty()) {
                // The usual end tag, done here: nothing between the name and '>'.
                m_cur += n + 1;
                m_name = el.local;
                m_prefix = el.prefix;
                m_ns = el.ns;
                m_noEntityPop = savedNoPop;
                return true;
            }
            if (after == '>' || XmlChars::isSpace(after)) {
                m_cur += n;
                return finishEndTag(savedNoPop, el.prefix, el.local, true);
            }
        }
    }
    // In "</ a>", the whitespace before the name is reported and skipped.
    if (skipWhitespace()) report(XERR_UNEXPECTED_SPACE, UnicodeString(u"</"));
    VxName prefix, local;
    bool named = readQName(prefix, local);
    // A missing name still goes on to finishEndTag, with empty names.
    if (!named) report(XERR_END_TAG_NAME);
    if (m_html && named) htmlLowerName(prefix, local, &m_qnameBuf);
    return finishEndTag(savedNoPop, prefix, local, false);
}

// Checks the end tag against the open element, sets the event's names, then skips to '>'. In HTML,
// a name differing from the open element's beyond case goes to htmlEndTag, whose result is
// returned. XML reports a mismatch, but the event still names the open element, which readToken
// pops next.
bool XmlParserImpl::finishEndTag(bool savedNoPop, VxName prefix, VxName local, bool matched) {
    // HTML compares names without case; a different name is left to the recovery.
    const bool recover =
        m_html && !matched &&
        (m_elements.empty() || UnicodeString(m_qnames.data() + m_elements.back().qnameStart,
                                             static_cast<int32_t>(m_elements.back().qnameLength))
                                       .caseCompare(uniText(m_qnameBuf), 0) != 0);
    if (recover) {
        // HTML: what the end tag closes is decided once the whole tag is read.
    } else if (m_elements.empty()) {
        report(XERR_END_TAG_MISMATCH, uniText(m_qnameBuf), UnicodeString());
        // Nothing is open, so readToken's pop is skipped; the event carries the written name
        // without a namespace.
        m_endTagNoPop = true;
        m_name = local;
        m_prefix = prefix;
        m_ns = VxName();
    } else {
        const Element& el = m_elements.back();
        // matched comes from the fast path; otherwise the written qualified names are compared
        // unit by unit.
        bool same = matched || (el.qnameLength == m_qnameBuf.size() &&
                                std::memcmp(m_qnames.data() + el.qnameStart, m_qnameBuf.data(),
                                            m_qnameBuf.size() * sizeof(char16_t)) == 0);
        if (!same && !m_html) {
            report(XERR_END_TAG_MISMATCH, uniText(m_qnameBuf),
                   UnicodeString(m_qnames.data() + el.qnameStart,
                                 static_cast<int32_t>(el.qnameLength)));
        } else if (!m_frames.empty() &&
                   static_cast<int>(m_elements.size()) <= m_frames.back().depth) {
            // The start tag lies outside the entity that holds this end tag.
            report(XERR_MISSING_END_TAG);
        }
        m_name = el.local;
        m_prefix = el.prefix;
        m_ns = el.ns;
    }
    skipWhitespace();
    int32_t c = peek();
    if (c == '>') {
        ++m_cur;
    } else {
        report(XERR_UNEXPECTED_CHAR, charText(c));
        // Junk is skipped up to '>' or '<', so a following tag is not swallowed: "</a x<b>" leaves
        // m_cur at "<b>".
        while (c >= 0 && c != '>' && c != '<') {
            ++m_cur;
            c = peek();
        }
        if (c == '>') ++m_cur;
    }
    m_noEntityPop = savedNoPop;
    if (recover) return htmlEndTag(prefix, local);
    return true;
}

// Reads a processing instruction after "<?" into m_text: the target, then everything up to "?>" as
// written, including the whitespace after the target, so "<?pi data?>" gives "pi data". When first
// is set and the target is exactly "xml", the XML declaration is read instead and false is
// returned.
bool XmlParserImpl::readProcessingInstruction(bool first) {
    m_cur += 2; // "<?"
    const bool savedNoPop = m_noEntityPop;
    m_noEntityPop = !m_frames.empty();
    // Without a target the PI is still read, with an empty name, after the report.
    if (!readName(true)) {
        report(XERR_UNEXPECTED_CHAR, charText(peek()));
        m_nameBuf.clear();
    }
    std::u16string target = m_nameBuf;
    checkNoColon(target);
    // "xml" anywhere but first is a misplaced declaration, read on as an ordinary PI.
    if (target == u"xml") {
        if (first) {
            readXmlDeclaration();
            m_noEntityPop = savedNoPop;
            return false;
        }
        m_event = PROCESSING_INSTRUCTION;
        report(XERR_XMLDECL_PLACE);
    } else if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
               (target[2] | 0x20) == 'l') {
        m_event = PROCESSING_INSTRUCTION;
        report(XERR_PI_XML_CASE, uniText(target));
    }
    m_event = PROCESSING_INSTRUCTION;
    m_text += target;
    // The target must be followed by whitespace unless the PI ends there: "<?pi?>" passes and
    // "<?pi&x?>" is reported.
    if (!lookingAt(u"?>", 2) && !XmlChars::isSpace(peek())) report(XERR_PI_SPACE, uniText(target));
    for (;;) {
        const char16_t* e = m_end;
        const char16_t* p = skipMarkupData(m_cur, e, u'?');
        m_text.append(m_cur, static_cast<size_t>(p - m_cur));
        m_cur = p;
        if (p == e) {
            if (peek() < 0) {
                report(XERR_PI_EOF);
                break;
            }
            continue;
        }
        // A lone '?' is data; only "?>" ends the PI.
        if (*p == '?') {
            if (lookingAt(u"?>", 2)) {
                m_cur += 2;
                break;
            }
            m_text += u'?';
            ++m_cur;
            continue;
        }
        // A unit that may not appear in a PI is reported and dropped.
        report(XERR_INVALID_CHAR);
        ++m_cur;
    }
    m_noEntityPop = savedNoPop;
    return true;
}

void XmlParserImpl::readXmlDeclaration() {
    // A value is the raw units up to the matching quote, with no references expanded; it fails
    // when the quote is missing or never closes.
    auto readValue = [&](std::u16string& v) -> bool {
        v.clear();
        int32_t q = peek();
        if (q != '"' && q != '\'') {
            report(XERR_MISSING_QUOTE);
            return false;
        }
        ++m_cur;
        for (;;) {
            int32_t c = peek();
            if (c < 0) {
                report(XERR_LITERAL_EOF, charText(q));
                return false;
            }
            ++m_cur;
            if (c == q) return true;
            v += static_cast<char16_t>(c);
        }
    };
    // after names the construct in the message when '=' is missing.
    auto expectEquals = [&](const char16_t* after) {
        skipWhitespace();
        if (peek() == '=')
            ++m_cur;
        else
            report(XERR_XMLDECL_EQUALS, UnicodeString(after));
        skipWhitespace();
    };
    std::u16string value;
    if (!skipWhitespace()) report(XERR_XMLDECL_SPACE_AFTER, UnicodeString(u"<?xml"));
    const bool named = readName(false);
    // A text declaration (of an external entity or DTD) may leave the version out.
    const bool versionless = m_textDeclaration && named && m_nameBuf == u"encoding";
    // For a text declaration starting with encoding, the name already read serves as the encoding
    // name below.
    if (versionless) {
    } else if (!named || m_nameBuf != u"version") {
        report(XERR_XMLDECL_VERSION);
    } else {
        expectEquals(u"<?xml version");
        if (readValue(value)) {
            if (value == u"1.1") {
                m_bytes.xml11 = true;
                // What is decoded already follows the 1.1 rules too (the decoder's own from now).
                for (char16_t* p = const_cast<char16_t*>(m_cur); p < m_end; ++p) {
                    // NEL and LINE SEPARATOR become line feeds; restricted characters become
                    // 0xFFFF, which is no XML character, so they count as invalid.
                    if (*p == 0x85 || *p == 0x2028)
                        *p = 0x0A;
                    else if (XmlDecode::isRestricted11(*p))
                        *p = 0xFFFF;
                }
            } else if (value != u"1.0") {
                report(XERR_XML_VERSION, uniText(value));
            }
        }
    }
    // In the versionless case no whitespace is required, and readName is skipped, since the buffer
    // still holds "encoding".
    bool ws = versionless || skipWhitespace();
    if (versionless || readName(false)) {
        if (m_nameBuf == u"encoding") {
            if (!ws) report(XERR_XMLDECL_SPACE_BEFORE, UnicodeString(u"encoding="));
            expectEquals(u"encoding");
            if (readValue(value)) {
                // EncName: a letter, then letters, digits, '.', '_' and '-'.
                bool valid =
                    !value.empty() && ((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z');
                for (char16_t ch : value)
                    valid =
                        valid && (((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') ||
                                  (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-');
                // "UTF-8" and "ISO-8859-1" pass; "8bit" and "utf 8" are reported.
                if (valid)
                    applyDeclaredEncoding(value);
                else
                    report(XERR_ENCODING, uniText(value));
            }
            ws = skipWhitespace();
            // Clears the buffer when no further name follows, so the checks below see nothing.
            if (!readName(false)) m_nameBuf.clear();
        }
        if (m_nameBuf == u"standalone" && m_textDeclaration) {
            // A text declaration has no standalone declaration.
            report(XERR_UNEXPECTED_CHAR, uniText(m_nameBuf));
        } else if (m_nameBuf == u"standalone") {
            if (!ws) report(XERR_XMLDECL_SPACE_BEFORE, UnicodeString(u"standalone="));
            expectEquals(u"standalone");
            if (readValue(value)) {
                if (value == u"yes")
                    m_standalone = true;
                else if (value != u"no")
                    report(XERR_STANDALONE);
            }
            skipWhitespace();
        } else if (!m_nameBuf.empty()) {
            report(XERR_UNEXPECTED_CHAR, uniText(m_nameBuf));
        }
    }
    // Anything left, such as an encoding after standalone, is reported and skipped up to "?>".
    if (lookingAt(u"?>", 2)) {
        m_cur += 2;
    } else {
        report(XERR_UNEXPECTED_CHAR, charText(peek()));
        while (peek() >= 0 && !lookingAt(u"?>", 2)) ++m_cur;
        if (peek() >= 0) m_cur += 2;
    }
    // updateSyntax then sees that a declaration was read.
    m_xmlDeclSeen = true;
    updateSyntax();
}

// Applies an encoding named in a declaration. A detected UTF-16 or UTF-32 form stays in force: the
// declared name is only checked against it, with a conflict reported when a byte order mark was
// seen, and the detected kind and name are put back after applyEncoding.
void XmlParserImpl::applyDeclaredEncoding(const std::u16string& value) {
    const int prevKind = m_bytes.kind();
    const std::u16string prevName = m_encodingName;
    UnicodeString name = uniText(value);
    std::string utf8;
    name.toUTF8String(utf8);
    const int requested = kindForName(utf8, KIND_NONE);
    // A detected UTF-16/32 form cannot be left for a converter reading the same bytes.
    if (requested < 0 && prevKind >= KIND_UTF16 && prevKind <= KIND_UTF32BE &&
        !m_bytes.hasConverter()) {
        // A name with no known kind is reported only against a byte order mark; without one, the
        // detected form is kept silently.
        if (m_bomSeen) report(XERR_ENCODING_CONFLICT, name);
        return;
    }
    applyEncoding(name, true);
    const int kind = m_bytes.kind();
    // A converter or an unchanged kind needs no further check.
    if (m_bytes.hasConverter() || kind == prevKind) return;
    if (m_bomSeen) {
        // With a UTF-16LE mark, a declared "UTF-16" is the generic name for that form and passes;
        // a declared "UTF-8" is reported.
        bool utf16Generic =
            requested == KIND_UTF16 && (prevKind == KIND_UTF16LE || prevKind == KIND_UTF16BE);
        bool utf32Generic =
            requested == KIND_UTF32 && (prevKind == KIND_UTF32LE || prevKind == KIND_UTF32BE);
        if (!utf16Generic && !utf32Generic) report(XERR_ENCODING_CONFLICT, name);
    }
    // The input has been decoded as UTF-16 or UTF-32 so far, so that kind and its name are
    // restored whatever was declared.
    if (prevKind >= KIND_UTF16 && prevKind <= KIND_UTF32BE) {
        m_bytes.setKind(prevKind);
        m_encodingName = prevName;
    }
}

// Reads markup after "<!": a comment, a CDATA section, a DOCTYPE or, with an error, anything else.
// Other "<![" sections are read like CDATA but become COMMENT events with their text cut away.
// Unknown declarations are skipped up to '>' as COMMENT events, so next drops both.
void XmlParserImpl::readDeclConstruct() {
    m_cur += 2; // "<!"
    const bool savedNoPop = m_noEntityPop;
    m_noEntityPop = !m_frames.empty();
    if (lookingAt(u"--", 2)) {
        m_cur += 2;
        readComment();
    } else if (peek() == '[') {
        ++m_cur;
        readName(false);
        std::u16string name = m_nameBuf;
        if (name == u"CDATA" && peek() == '[') {
            ++m_cur;
            readCData();
            // CDATA outside the root is reported like stray text starting with '<'.
            if (m_elements.empty()) report(XERR_TOP_LEVEL_TEXT, describeChar('<'));
        } else {
            if (name == u"CDATA")
                report(XERR_CDATA_SYNTAX);
            else
                report(XERR_UNEXPECTED_SECTION, uniText(name));
            readCData();
            m_event = COMMENT;
            m_text.resize(m_textMark);
        }
    } else if (peek() == '-') {
        // "<!-x" is taken as a comment with a syntax error and read up to "-->".
        report(XERR_COMMENT_SYNTAX);
        readComment();
    } else {
        readName(false);
        std::u16string name = m_nameBuf;
        bool doctype = name == u"DOCTYPE";
        if (!doctype && name.size() == 7) {
            UnicodeString u = uniText(name);
            if (u.caseCompare(UnicodeString(u"doctype"), 0) == 0) {
                // Lenient spelling, as HTML writes it: accepted before an html root name.
                const char16_t* save = m_cur;
                skipWhitespace();
                if (ensure(4) >= 4) {
                    UnicodeString r(m_cur, 4);
                    doctype = r.caseCompare(UnicodeString(u"html"), 0) == 0;
                }
                // m_cur goes back so that readDoctype reads from after the keyword either way.
                m_cur = save;
            }
        }
        if (doctype) {
            // Restored here because this path returns early.
            m_noEntityPop = savedNoPop;
            readDoctype();
            return;
        }
        report(XERR_UNEXPECTED_DECL, uniText(name));
        m_event = COMMENT;
        while (peek() >= 0 && peek() != '>') ++m_cur;
        if (peek() == '>') ++m_cur;
    }
    m_noEntityPop = savedNoPop;
}

// Reads a comment body after "<!--" into m_text up to "-->". A "--" inside is reported in XML and
// kept in both syntaxes, so "<!--a--b-->" gives "a--b". At the end of input the text read so far
// stays, with a report.
void XmlParserImpl::readComment() {
    m_event = COMMENT;
    for (;;) {
        const char16_t* e = m_end;
        const char16_t* p = skipMarkupData(m_cur, e, u'-');
        m_text.append(m_cur, static_cast<size_t>(p - m_cur));
        m_cur = p;
        if (p == e) {
            if (peek() < 0) {
                report(XERR_COMMENT_EOF);
                return;
            }
            continue;
        }
        if (*p != '-') {
            report(XERR_INVALID_CHAR);
            ++m_cur;
            continue;
        }
        if (!lookingAt(u"--", 2)) {
            m_text += u'-';
            ++m_cur;
            continue;
        }
        // Needs the unit after "--"; if the input ends there, the "--" becomes text and the loop
        // then meets the end.
        if (ensure(3) >= 3 && m_cur[2] == '>') {
            m_cur += 3;
            return;
        }
        if (!m_html) report(XERR_COMMENT_DASHES);
        m_text += u"--";
        m_cur += 2;
    }
}

// Reads a CDATA section after "<![CDATA[" up to "]]>"; any other ']' is data. "]]]>" gives "]":
// the first ']' is not followed by "]>", and the second starts the end.
void XmlParserImpl::readCData() {
    m_event = CDSECT;
    for (;;) {
        const char16_t* e = m_end;
        const char16_t* p = skipMarkupData(m_cur, e, u']');
        m_text.append(m_cur, static_cast<size_t>(p - m_cur));
        m_cur = p;
        if (p == e) {
            if (peek() < 0) {
                report(XERR_CDATA_EOF);
                return;
            }
            continue;
        }
        if (*p != ']') {
            report(XERR_INVALID_CHAR);
            ++m_cur;
            continue;
        }
        if (lookingAt(u"]]>", 3)) {
            m_cur += 3;
            return;
        }
        m_text += u']';
        ++m_cur;
    }
}

} // namespace VornCommon
