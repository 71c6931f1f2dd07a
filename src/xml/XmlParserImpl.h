// The library's own XML pull parser.
#ifndef VORNCOMMON_SRC_XML_XMLPARSERIMPL_H
#define VORNCOMMON_SRC_XML_XMLPARSERIMPL_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <vorncommon/dom/NamespaceManager.h>
#include <vorncommon/streams/VxGzipStream.h>

#include "xml/XmlAttrDefaults.h"
#include "xml/XmlDtdCache.h"
#include "xml/XmlEntitySets.h"
#include "xml/XmlHtmlRecovery.h"
#include <vorncommon/xml/VxXmlParser.h>

#include "XmlDecoders.h"

namespace VornCommon {

/// Error codes of the parser (category 0x1800; 0x1Exx are the warning forms).
enum XmlErrorCode : unsigned short {
    XERR_MISSING_END_TAG = 0x1801,
    XERR_SECOND_ROOT = 0x1802,
    XERR_DOCTYPE_ROOT = 0x1803,
    XERR_START_TAG_NAME = 0x1804,
    XERR_END_TAG_NAME = 0x1805,
    XERR_END_TAG_MISMATCH = 0x1806,
    XERR_UNDECLARED_PREFIX = 0x1807,
    XERR_DUPLICATE_ATTRIBUTE = 0x1808,
    XERR_ATTRIBUTE_NAME = 0x1809,
    XERR_MISSING_EQUALS = 0x180A,
    XERR_MISSING_ATTR_SPACE = 0x180B,
    XERR_UNEXPECTED_CHAR = 0x180C,
    XERR_UNEXPECTED_SPACE = 0x180D,
    XERR_TOP_LEVEL_TEXT = 0x180E,
    XERR_UNEXPECTED_SECTION = 0x180F,
    XERR_CDATA_END_IN_TEXT = 0x1810,
    XERR_CDATA_EOF = 0x1811,
    XERR_COMMENT_EOF = 0x1812,
    XERR_COMMENT_DASHES = 0x1813,
    XERR_DOCTYPE_LATE = 0x1814,
    XERR_DOCTYPE_TWICE = 0x1815,
    XERR_MISSING_SPACE = 0x1816,
    XERR_EXTERNAL_ID = 0x1817,
    XERR_PUBID_LITERAL = 0x1818,
    XERR_SYSTEM_LITERAL = 0x1819,
    XERR_DECL_EOF = 0x181A,
    XERR_EMPTY_ENTITY_NAME = 0x181B,
    XERR_ENTITY_REF_CHAR = 0x181C,
    XERR_UNDEFINED_PE = 0x181D,
    XERR_UNDEFINED_ENTITY = 0x181E,
    XERR_ENTITY_NAME = 0x181F,
    XERR_NDATA = 0x1820,
    XERR_XMLDECL_PLACE = 0x1821,
    XERR_XMLDECL_VERSION = 0x1822,
    XERR_XMLDECL_EQUALS = 0x1823,
    XERR_XMLDECL_SPACE_AFTER = 0x1824,
    XERR_XMLDECL_SPACE_BEFORE = 0x1825,
    XERR_XML_VERSION = 0x1826,
    XERR_STANDALONE = 0x1827,
    XERR_CDATA_SYNTAX = 0x1828,
    XERR_COMMENT_SYNTAX = 0x1829,
    XERR_UNEXPECTED_DECL = 0x182A,
    XERR_PI_XML_CASE = 0x182B,
    XERR_PI_SPACE = 0x182C,
    XERR_PI_EOF = 0x182D,
    XERR_MISSING_QUOTE = 0x182E,
    XERR_LITERAL_EOF = 0x182F,
    XERR_LT_IN_ATTRIBUTE = 0x1830,
    XERR_CHARREF_SPACE = 0x1831,
    XERR_CHARREF_CHAR = 0x1832,
    XERR_CHARREF_INVALID = 0x1833,
    XERR_INVALID_CHAR = 0x1834,
    XERR_ENCODING = 0x1835,
    XERR_NOT_XML = 0x1836,
    XERR_ENTITY_RECURSION = 0x1837,
    XERR_ENTITY_EXPANSION = 0x1838,
    XERR_ENCODING_CONFLICT = 0x1839,
    // Namespace constraints, next to the catalogue's codes: a reserved prefix or namespace name
    // bound wrongly, and a colon in a name that cannot be qualified.
    XERR_RESERVED_NAMESPACE = 0x183A,
    XERR_COLON_IN_NAME = 0x183B,
    XERR_W_END_TAG_MISMATCH = 0x1E06,
    XERR_W_UNDEFINED_PE = 0x1E1D,
    XERR_W_UNDEFINED_ENTITY = 0x1E1E,
    XERR_W_ENCODING = 0x1E35,
    XERR_W_RESERVED_NAMESPACE = 0x1E3A,
    // HTML: a start tag of html, head or body while that element is open (or the head is past).
    XERR_W_REPEATED_START_TAG = 0x1E3C,
};

/// One of the parser's UTF-16 strings as an ICU string (messages, the public interface).
inline UnicodeString uniText(const std::u16string& s) {
    return UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

/// Lower-cases the ASCII letters of `s`, as HTML compares names.
inline void lowerAscii(std::u16string& s) {
    for (char16_t& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
}

/// The parser's message for a code and up to two argument texts.
UnicodeString xmlErrorMessage(unsigned short code, const UnicodeString& a1,
                              const UnicodeString& a2);

class XmlParserImpl : public VxXmlParser {
public:
    VX_DECLARE_TYPE(XmlParserImpl, VxXmlParser)

    XmlParserImpl();
    ~XmlParserImpl() override;

    void setFeature(Feature feature, bool value) override;
    bool getFeature(Feature feature) override;
    void setCallbackError(ErrorCallback callback, void* user) override;
    using VxXmlParser::setInput;
    void setStreamType(const VxUri::ContentInfo* info, const UnicodeString& extension) override;
    void setInput(VxUri& uri, const UnicodeString& encoding, const UnicodeString& baseUri) override;
    void setInput(std::istream& stream, const UnicodeString& encoding,
                  const UnicodeString& baseUri) override;
    void closeStream() override;
    UnicodeString getInputEncoding() override;
    void defineEntityReplacementText(VxName name, const UnicodeString& text) override;
    int getNamespaceCount(int depth) override;
    VxName getNamespacePrefix(int index) override;
    VxName getNamespaceUri(int index) override;
    VxName getNamespace() override;
    VxName getNamespace(VxName prefix) override;
    int getDepth() override;
    UnicodeString getPositionDescription() override;
    int getLineNumber() override;
    int getColumnNumber() override;
    bool isWhitespace() override;
    UnicodeString getText() override;
    VxName getName() override;
    VxName getPrefix() override;
    bool isEmptyElementTag() override;
    int getAttributeCount() override;
    VxName getAttributeNamespace(int index) override;
    VxName getAttributeName(int index) override;
    VxName getAttributePrefix(int index) override;
    UnicodeString getAttributeValue(VxName ns, VxName name) override;
    UnicodeString getAttributeValue(int index) override;
    const char16_t* getTextBuffer(int32_t& length) override;
    const char16_t* getAttributeValueBuffer(int index, int32_t& length) override;
    EventType getEventType() override { return m_event; }
    EventType next() override;
    EventType nextToken() override;
    UnicodeString getBaseUri() override { return m_baseUri; }
    void rewind() override;
    void setAutoClose(bool value) override { m_autoClose = value; }
    bool isXML() override { return !isHTMLSyntax(); }
    bool isHTMLSyntax() override;
    bool isXHTMLSyntax() override;
    void setParserType(VxName parserType, VxName defaultType) override;
    void setHtmlDefaultCharset(const UnicodeString& charset) override { m_htmlCharset = charset; }
    UnicodeString getLanguage() override { return m_language; }
    void addMathMLEntityMap() override { addEntitySet(XmlEntitySets::MATHML); }

    /// Lets next() report processing instructions as well (canonical-form writers need them).
    void setReportProcessingInstructions(bool value) { m_reportPIs = value; }
    /// The current start tag without checks or virtual calls (the loader's form; only at a
    /// START_TAG event).
    VxName startTagNamespace() const { return m_ns; }
    VxName startTagPrefix() const { return m_prefix; }
    VxName startTagName() const { return m_name; }
    int startTagAttributeCount() const { return static_cast<int>(m_attrCount); }
    void position(int& line, int& column) {
        updateLines();
        line = m_line;
        column = m_column;
    }
    /// The current start tag's attributes without checks or virtual calls (the loader's form):
    /// `i` below getAttributeCount().
    VxName attributeNamespaceAt(size_t i) const { return m_attrs[i].ns; }
    VxName attributeNameAt(size_t i) const { return m_attrs[i].local; }
    VxName attributePrefixAt(size_t i) const { return m_attrs[i].prefix; }
    const std::u16string& attributeValueAt(size_t i) const { return m_attrs[i].value; }
    /// Attributes of repeated html, head or body start tags in HTML, waiting to be added to
    /// the elements already open (the loader takes them after each event).
    bool hasHtmlMergedAttributes() const { return !m_htmlRecovery.merged.empty(); }
    std::vector<XmlHtmlRecovery::MergedAttribute> takeHtmlMergedAttributes() {
        return std::move(m_htmlRecovery.merged);
    }
    /// Fast access to the current token's text without building a UnicodeString.
    const char16_t* textData() const { return m_lent ? m_lent : m_text.data() + m_textMark; }
    size_t textLength() const { return m_lent ? m_lentLength : m_text.size() - m_textMark; }

private:
    // Markup classes found by lookahead.
    enum Markup : int {
        MK_NONE = 0,
        MK_EMPTY_END = 2,
        MK_START = 3,
        MK_END = 4,
        MK_TEXT = 5,
        MK_REF = 6,
        MK_PI = 7,
        MK_DECL = 8,
        MK_EOF = 9,
    };

    struct Attribute {
        VxName prefix;
        VxName local;
        VxName ns;
        std::u16string value;
    };
    struct Element {
        VxName prefix;
        VxName local;
        VxName ns;
        uint32_t qnameStart; // offset of the qualified name in m_qnames
        uint32_t qnameLength;
        uint32_t bindingStart; // first binding declared on this element
    };
    struct Binding {
        VxName prefix;
        VxName uri;
        int32_t previous; // earlier binding of the same prefix, or -1
    };
    /// The text of an external parsed entity, and where it came from (for error positions).
    struct ExternalText {
        std::u16string text;
        UnicodeString uri;
        int line = 1;   // position of the text's first character in the entity's resource
        int column = 0; // (after its text declaration)
    };
    /// An input frame: the document (index 0) or an entity's replacement text.
    struct Frame {
        std::u16string text;
        const char16_t* cur = nullptr;
        const char16_t* end = nullptr;
        VxName entity;
        bool parameter = false;
        int depth = 0; // element depth when the frame was entered
        // For the text of an external entity: where it came from, and where in `text` it
        // starts (a parameter entity's text may come with a blank before it).
        const ExternalText* origin = nullptr;
        size_t originStart = 0;
    };
    struct EntityDef {
        std::u16string text;
        std::u16string systemId;
        std::u16string publicId; // for the catalog look-up of an external entity
        bool external = false;
        bool unparsed = false;
        // What expanding the text in content comes to, worked out on first use: the one
        // character a text like "&#60;" stands for (-1: none; -2: not yet known), and whether
        // the text goes in as it is (-1: not yet known).
        mutable int32_t single = -2;
        mutable int8_t plain = -1;
    };
    using EntityTable = std::unordered_map<VxNameEnum, EntityDef>;

    // ---- state reset, errors (XmlParserImpl.cpp) ----
    void resetState(bool keepInput);
    /// Namespace constraints beyond binding are checked in XML syntax unless feature 2 asks for
    /// leniency.
    bool namespaceChecks() const {
        return !m_html && !m_features[FEATURE_IGNORE_UNDECLARED_PREFIX];
    }
    /// Reports 0x183B when a name that namespaces keep unqualified has a colon.
    void checkNoColon(const std::u16string& name) {
        if (namespaceChecks() && name.find(u':') != std::u16string::npos)
            report(XERR_COLON_IN_NAME,
                   UnicodeString(name.data(), static_cast<int32_t>(name.size())));
    }
    void report(unsigned short code, const UnicodeString& a1 = UnicodeString(),
                const UnicodeString& a2 = UnicodeString());
    void checkEvent(bool ok, int location);
    void finishDocument();
    size_t attributeLimit() const { return m_event == START_TAG ? m_attrCount : 0; }

    // ---- input (XmlScanner.cpp) ----
    void openInput(std::istream* stream, bool owned, const UnicodeString& encoding);
    void applyEncoding(const UnicodeString& name, bool fromDeclaration);
    void detectEncoding();
    bool refill(size_t need);
    /// Next code unit of the current frame, refilling or popping frames; -1 at the end.
    int32_t peekSlow();
    inline int32_t peek() { return m_cur < m_end ? *m_cur : peekSlow(); }
    inline int32_t get() {
        int32_t c = peek();
        if (c >= 0) ++m_cur;
        return c;
    }
    /// Makes `n` units available in the current frame when the input has them.
    size_t ensure(size_t n) {
        const size_t avail = static_cast<size_t>(m_end - m_cur);
        return avail >= n ? avail : ensureSlow(n);
    }
    size_t ensureSlow(size_t n);
    bool lookingAt(const char16_t* s, size_t n);
    /// Skips blanks; true when there were any.
    bool skipWhitespace() {
        // The usual run lies in the current buffer and ends on a character other than '%'.
        const char16_t* const start = m_cur;
        const char16_t* p = start;
        while (p < m_end && *p <= 0x20 && ((uint64_t{1} << *p) & kBlankBits) != 0) ++p;
        m_cur = p;
        if (p < m_end && *p != '%') return p != start;
        return skipWhitespaceSlow(p != start);
    }
    static constexpr uint64_t kBlankBits = (uint64_t{1} << 0x20) | (uint64_t{1} << 0x0A) |
                                           (uint64_t{1} << 0x09) | (uint64_t{1} << 0x0D);
    bool skipWhitespaceSlow(bool any);
    void pushFrame(VxName entity, bool parameter, const std::u16string& text,
                   const ExternalText* origin = nullptr, size_t originStart = 0);
    /// Inside an external entity's text: that resource's URI and the position in it.
    bool externalPosition(UnicodeString& uri, int& line, int& column) const;
    void popFrame();
    void updateLines();
    /// Reads a name into m_nameBuf; `colons` allows ':' inside it.
    bool readName(bool colons) {
        m_nameBuf.clear();
        return appendName(colons, m_nameBuf);
    }
    /// Appends a name to `out`; false when none starts here.
    bool appendName(bool colons, std::u16string& out);
    /// At '%' among declarations: reads a parameter-entity reference and continues the input
    /// in its text (with a blank on each side when `padded`). False, consuming nothing, when no
    /// name follows the '%'.
    bool expandParameterReference(bool padded);
    /// Reads a qualified name; false when none. With `keepText` false the name as written is
    /// left in m_qnameBuf only when reading fails (an attribute's name in XML needs no more).
    bool readQName(VxName& prefix, VxName& local, bool keepText = true);
    VxName intern(const char16_t* s, size_t n);

    // ---- tokens (XmlTokens.cpp) ----
    Markup lookahead() {
        // The usual case, answered here: markup of the document itself with its first two
        // units decoded.
        if (!m_rawText && m_end - m_cur >= 2) {
            const char16_t c = *m_cur;
            if (c == '&') return MK_REF;
            if (c != '<') return MK_TEXT;
            const char16_t c2 = m_cur[1];
            if (c2 == '/') return MK_END;
            if (c2 == '!') return MK_DECL;
            if (c2 == '?') return MK_PI;
            if (!m_html) return MK_START;
        }
        return lookaheadSlow();
    }
    Markup lookaheadSlow();
    /// Reads one token; `expand` (event mode) expands references in place.
    EventType readToken(bool expand = false);
    void readText();
    /// The usual text, lent from the buffer (readText's first case); false, with nothing read,
    /// for any other.
    bool lendText();
    /// False when the start tag gave no event (HTML merges a repeated html, head or body).
    bool readStartTag();
    /// The rest of a start tag after its name (in m_qnameBuf): attributes, namespaces, the
    /// element pushed.
    void readStartTagRest(bool savedNoPop, VxName prefix, VxName local);
    void checkDuplicatesSorted();
    /// An xmlns or xmlns:prefix attribute: its binding in the element's new namespace level.
    /// Binds the namespace attribute `a` declares; false when HTML drops it (a reserved binding).
    bool bindNamespace(Attribute& a);
    /// False when the end tag gave no event (HTML drops a stray end tag at the top level).
    bool readEndTag();
    bool finishEndTag(bool savedNoPop, VxName prefix, VxName local, bool matched);
    /// Returns false for the XML declaration, which gives no event.
    bool readProcessingInstruction(bool first);
    void readXmlDeclaration();
    void applyDeclaredEncoding(const std::u16string& value);
    void readDeclConstruct();
    void readComment();
    void readCData();
    bool readAttributeValue(std::u16string& out);
    void popElement();
    void updateSyntax();
    void updateRawText();
    bool rawTextMarkupAhead();
    void readRawText();
    bool htmlLtIsText();

    // ---- HTML recovery (XmlHtmlEvents.cpp) ----
    /// Whether the document may still turn out to be HTML with an `html` root the parser
    /// supplies: HTML syntax, or a document type named html that nothing marks as XML.
    bool htmlRootImplied() const;
    /// Before text: an implied `html` (top level) or `body` (directly inside `html`) start tag
    /// when non-blank text follows. True when that event was produced.
    bool htmlBeforeText();
    /// After a start tag's name: the end or start tags the rules imply first. True when such
    /// an event was produced and the start tag is held.
    bool htmlBeforeStartTag(VxName prefix, VxName local);
    /// An end tag that does not match the current element. False when it gave no event.
    bool htmlEndTag(VxName prefix, VxName local);
    /// Continues with a held start or end tag. False when nothing was produced.
    bool htmlResume();
    /// Reports the end of the current element now (it is popped on the next call).
    void htmlCloseCurrent();
    /// Pushes an element the input did not write, with no attributes.
    void htmlPushElement(VxName prefix, VxName local, VxName ns, bool empty);
    /// Lower-cases an unprefixed name in the XHTML namespace (or none); `qname` follows.
    void htmlLowerName(VxName prefix, VxName& local, std::u16string* qname);
    /// Lower-case names and the XHTML namespace for an element read in HTML syntax.
    void htmlNormalizeStartTag(VxName& local, VxName& ns, VxName prefix);
    /// A start tag of html, head or body that HTML merges into the element already open (or,
    /// for head, already past) instead of nesting it: reported, and true.
    bool htmlRepeatedStartTag(VxName prefix, VxName local);
    void htmlKeepMergedAttributes(VxName local);
    /// In token mode at '&': an undefined named reference is read as the text it was written
    /// as. True when it was.
    bool htmlLiteralReference();
    /// Whether HTML may read its bytes in the named encoding: not one in which ASCII bytes are
    /// other characters (a document could hide markup in its text); such a name is reported.
    bool htmlAcceptsEncoding(const UnicodeString& name);
    /// The charset a server named, unless it is one HTML may not be read in and the document
    /// is HTML (by its media type or the parser type).
    UnicodeString htmlServerCharset(const VxUri::ContentInfo& info);
    /// After a start tag in HTML syntax: void elements, and what a `meta` declares.
    void htmlAfterStartTag(XmlHtmlRecovery::Tag tag);
    /// While the encoding is still open: a `meta` charset (in the bytes ahead) or the default
    /// charset is applied, before the decoder reads ahead.
    void htmlChooseEncoding(bool inMetaTag);
    /// True while no byte-order mark, caller, declaration or converter has fixed the encoding.
    bool htmlEncodingOpen() const;
    /// Whether the scanner still decodes one character at a time: until the root element,
    /// when an HTML declaration of the encoding may yet come.
    void updateDeclPhase() { m_declPhase = !m_rootSeen && htmlEncodingOpen(); }
    // ---- references, DOCTYPE, declarations (XmlEntities.cpp) ----
    void readReferenceToken(bool expand);
    void readAttributeReference(std::u16string& out);
    /// An undefined general entity in content or an attribute value: ignored, kept as written
    /// (HTML), or reported.
    void undefinedEntity(std::u16string& out, VxName name, bool semicolon);
    bool readCharRef(uint32_t& cp, std::u16string& digits);
    const EntityDef* findEntity(VxName name, bool parameter);
    /// Switches a built-in set on: its names resolve after the document's own definitions.
    void addEntitySet(XmlEntitySets::Which which);
    /// After the document type: the sets its identity switches on.
    void switchEntitySetsByDoctype(const std::u16string& publicId, const std::u16string& systemId);
    /// At the root element: the HTML set in HTML syntax, the MathML set for a MathML root.
    void switchEntitySetsByRoot();
    bool entityActive(VxName name, bool parameter) const;
    bool chargeExpansion(size_t n, VxName name, bool parameter);
    void readDoctype();
    /// Declarations up to "]" (the internal subset) or, with `external`, to the end of the input.
    void readInternalSubset(bool external = false);
    /// The optional text declaration at the start of an external DTD or entity.
    void readTextDeclaration();
    /// An external DTD as this parser's whole input: a text declaration, then declarations.
    void readExternalSubset();
    /// After "<![" in an external subset: true for an INCLUDE section (its declarations follow),
    /// false once an IGNORE section has been skipped.
    bool readConditionalSection();
    /// Fetches (or takes from the process-wide cache) the external DTD the document type names
    /// and copies its entities into the external tables.
    void loadExternalDtd(const std::u16string& publicId, const std::u16string& systemId);
    void copyDtdEntities(const XmlDtdEntities& dtd);
    /// The decoded text of an external parsed entity, fetched once per document; null when it
    /// cannot be read and the caller asked to go on (features 3 or 1), else the error is thrown.
    const ExternalText* externalEntityText(VxName name, bool parameter, const EntityDef& def);
    /// This parser's whole input after its text declaration, decoded; `line` and `column` get
    /// the position where that text starts.
    std::u16string readExternalText(int& line, int& column);
    void readEntityDecl();
    bool readEntityValue(std::u16string& out);

    // ---- element, attribute-list and notation declarations (XmlDtdDecls.cpp) ----
    bool readElementDecl();
    bool readAttlistDecl();
    bool readNotationDecl();
    bool declError(const char16_t* keyword);
    bool requireSpace(const std::u16string& after);
    bool readNmtoken();
    bool finishDecl(const char16_t* keyword);
    void skipToDeclEnd();
    bool readQuoted(std::u16string& out, bool pubid);
    bool readExternalId(std::u16string& pub, std::u16string& sys, bool requireSystem);
    /// Records an attribute declaration for feature 6 (and, reading an external DTD, as text).
    void declareAttribute(const XmlAttrDecl& decl);
    /// Feature 6 at a start tag, after its attributes are read: their values normalised as
    /// declared and the declared defaults the tag lacks appended (namespace declarations bound).
    void applyAttributeDefaults(const XmlAttrDefaults::Element& decls, size_t& count);

    // ---- settings that survive setInput ----
    bool m_features[7] = {false, false, false, false, false, false, false};
    ErrorCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    bool m_autoClose = true;
    VxName m_parserType;
    VxName m_defaultType;
    UnicodeString m_htmlCharset;
    UnicodeString m_language;
    UnicodeString m_mediaType;
    UnicodeString m_extension;
    bool m_reportPIs = false;
    // The syntax decision, recomputed whenever what it depends on changes.
    bool m_html = false;
    bool m_xhtml = false;
    bool m_rawText = false; // inside script/style in HTML or XHTML syntax
    VxName m_scriptName, m_styleName;
    XmlHtmlRecovery m_htmlRecovery;
    bool m_encodingChosen = false; // by the caller or a declaration
    // Names the namespace rules need, interned once.
    VxName m_xmlName, m_xmlnsName, m_xmlNs, m_xmlnsNs;

    // ---- parse state ----
    EventType m_event = START_DOCUMENT;
    Markup m_pending = MK_NONE;
    bool m_emptyElement = false;
    bool m_xmlDeclSeen = false;
    bool m_rootSeen = false;
    bool m_docEnded = false;
    bool m_firstToken = false;  // the next token is the first of the document
    bool m_endTagNoPop = false; // the current END_TAG had no open element to close
    VxName m_rootNamespace;
    VxName m_rootLocal;
    std::u16string m_text;
    size_t m_textMark = 0;
    // Text of the current event still in the document's buffer (not copied into m_text): set
    // only while no refill can move the buffer before the next call that reads input.
    const char16_t* m_lent = nullptr;
    size_t m_lentLength = 0;
    UnicodeString m_cachedText;
    VxName m_refName;
    bool m_refIsChar = false;
    VxName m_name; // current element's or entity's name
    VxName m_prefix;
    VxName m_ns;
    std::vector<Attribute> m_attrs;
    size_t m_attrCount = 0;
    std::vector<Element> m_elements;
    std::u16string m_qnames;
    std::vector<Binding> m_bindings;
    std::unordered_map<VxNameEnum, int32_t> m_prefixIndex;
    int32_t m_defaultBinding = -1; // binding of the default namespace in scope, or -1
    // The shared namespace context (created on first use) answers the binding accessors; the
    // index above resolves prefixes in constant time however deep the nesting.
    VxPtr<NamespaceManager> m_namespaces;
    EntityTable m_genInt, m_parInt, m_genExt, m_parExt;
    // Built-in sets switched on for this document (looked up after the tables above), and the
    // definition a built-in name resolved to last.
    const XmlEntitySets::EntitySet* m_entitySets[XmlEntitySets::SET_COUNT] = {};
    EntityDef m_builtinDef;
    // Texts of external parsed entities read for this document, by name (parameter entities
    // negated).
    std::unordered_map<int64_t, ExternalText> m_externalTexts;
    uint64_t m_expanded = 0;
    bool m_expansionExceeded = false;

    // DOCTYPE
    bool m_doctypeSeen = false;
    bool m_readingDoctype = false;
    VxName m_doctypeRoot;
    UnicodeString m_doctypeId;
    bool m_standalone = false;
    bool m_textDeclaration = false; // the input is an external entity or DTD: version optional
    bool m_externalDecls = false;   // declarations of an external subset: references inside them

    // ---- input ----
    std::istream* m_rawInput = nullptr;
    std::unique_ptr<std::istream> m_ownedInput;
    std::unique_ptr<VxGzipStream> m_gzipInput; // the decompressor of a gzip'd input
    std::istream* m_gzipSource = nullptr;      // what it decompresses
    std::istream* gunzipped(std::istream* in);
    bool gzipInputCorrupt();
    XmlDecode::ByteInput m_bytes;
    std::u16string m_encodingName;
    bool m_bomSeen = false;
    bool m_declPhase = false;
    bool m_inputOpen = false;
    UnicodeString m_inputUri;
    UnicodeString m_baseUri;
    XmlDecode::RawBuffer<char16_t> m_docBuf;
    std::deque<Frame> m_frames;         // entity frames above the document
    const char16_t* m_docCur = nullptr; // document position while a frame is read
    const char16_t* m_docEnd = nullptr;
    const char16_t* m_cur = nullptr;
    const char16_t* m_end = nullptr;
    bool m_noEntityPop = false;
    // With m_noEntityPop, frames above this many may still end (the references inside an
    // external subset's declaration); the frames a construct began in may not.
    size_t m_popFloor = static_cast<size_t>(-1);
    bool m_docEof = false;
    // Lines are counted lazily: m_lineScan is how far the document buffer was counted.
    int m_line = -1;
    int m_column = -1;
    const char16_t* m_lineScan = nullptr;

    std::u16string m_nameBuf;
    std::u16string m_qnameBuf;
    struct CacheEntry {
        // The name's first and last four units (all of a short name, zero-padded): most
        // probes are decided by these two words and the length.
        uint64_t head = 0;
        uint64_t tail = 0;
        std::u16string text;
        VxNameEnum value = -1;
    };
    std::vector<CacheEntry> m_nameCache;
    // Attribute-list declarations, kept only for feature 6 (last: the members the scanner uses
    // most keep their places).
    XmlAttrDefaults m_attrDefaults;

    friend class XmlParserTestAccess;
};

} // namespace VornCommon

#endif
