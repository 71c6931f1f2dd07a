// XmlParserImpl: construction, state reset, error reporting and the accessor contract.
#include "XmlParserImpl.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include <vorncommon/common/VxString.h>
#include <vorncommon/streams/VxGzipStream.h>

#include "common/VxSystemError.h"

namespace VornCommon {

namespace {

// The source name attached to every VxError this parser throws or hands to the error callback.
const char16_t* const kSource = u"VornCommon::XmlParserImpl";

UnicodeString u16(const char16_t* s) {
    return UnicodeString(s);
}

/// A copy of `n` units as a string: written into the string's own buffer, which for the usual
/// short text skips the general append's checks.
UnicodeString copyOf(const char16_t* s, size_t n) {
    // An empty input returns at once, with no buffer requested.
    UnicodeString r;
    if (n == 0) return r;
    // getBuffer opens the string for direct writing with room for at least n units; releaseBuffer
    // below must close it with the length actually written, or the string stays unusable.
    char16_t* b = r.getBuffer(static_cast<int32_t>(n));
    // ICU answers null when it cannot give the buffer (for instance on allocation failure); setTo
    // then makes the copy by the general route.
    if (b == nullptr) {
        r.setTo(s, static_cast<int32_t>(n));
        return r;
    }
    std::memcpy(b, s, n * sizeof(char16_t));
    r.releaseBuffer(static_cast<int32_t>(n));
    return r;
}

} // namespace

UnicodeString xmlErrorMessage(unsigned short code, const UnicodeString& a1In,
                              const UnicodeString& a2In) {
    // Both arguments are quoted once up front, even for codes whose message uses neither.
    const UnicodeString a1 = quoteInput(a1In), a2 = quoteInput(a2In);
    UnicodeString m;
    // Masking clears bits 0x0700, so a warning form maps to the message of its error form: 0x1E06
    // & 0xF8FF gives 0x1806, the end-tag mismatch text.
    switch (code & 0xF8FF) {
    case 0x1801:
        return u16(u"Missing end tag.");
    case 0x1802:
        return u16(u"Only one top level element is allowed.");
    case 0x1803:
        return u16(u"Invalid root tag name after '<!DOCTYPE'.");
    case 0x1804:
        return u16(u"Invalid start tag name.");
    case 0x1805:
        return u16(u"Invalid end tag name.");
    case 0x1806:
        m = u"End tag '";
        m += a1;
        m += u"' does not match the start tag '";
        m += a2;
        m += u"'.";
        return m;
    case 0x1807:
        return u16(u"Undeclared namespace prefix: ") + a1;
    case 0x1808:
        return u16(u"Duplicate attribute: ") + a1;
    case 0x1809:
        return u16(u"Invalid attribute name: ") + a1;
    case 0x180A:
        return u16(u"Missing '=' after attribute name.");
    case 0x180B:
        return u16(u"Missing whitespace between attributes.");
    case 0x180C:
        return u16(u"Unexpected character: ") + a1;
    case 0x180D:
        return u16(u"Unexpected whitespace after '") + a1 + u"'.";
    case 0x180E:
        return u16(u"Unexpected text at top level of the document: ") + a1;
    case 0x180F:
        return u16(u"Unexpected '<![") + a1 + u"'.";
    case 0x1810:
        return u16(u"Unexpected ']]>'.");
    case 0x1811:
        return u16(u"Unexpected end of input while looking for CDATA section terminator ']]>'.");
    case 0x1812:
        return u16(u"Unexpected end of input while looking for comment terminator '-->'.");
    case 0x1813:
        return u16(u"Unexpected character after -- in comment");
    case 0x1814:
        return u16(u"Unexpected DOCTYPE declaration outside of prolog.");
    case 0x1815:
        return u16(u"Cannot have multiple DOCTYPE declarations.");
    case 0x1816:
        return u16(u"Missing whitespace after '") + a1 + u"'.";
    case 0x1817:
        return u16(u"ExternalID is expected after '") + a1 + u"'.";
    case 0x1818:
        return u16(u"PubidLiteral is expected after '") + a1 + u"'.";
    case 0x1819:
        return u16(u"SystemLiteral is expected after '") + a1 + u"'.";
    case 0x181A:
        return u16(u"Unexpected end of input in ") + a1 + u" declaration.";
    case 0x181B:
        return u16(u"Empty entity name.");
    case 0x181C:
        return u16(u"Invalid character in entity reference: ") + a1 + u";";
    case 0x181D:
        return u16(u"Reference to undefined entity: %") + a1 + u";";
    case 0x181E:
        return u16(u"Reference to undefined entity: &") + a1 + u";";
    case 0x181F:
        return u16(u"Entity name is expected after '") + a1 + u"'.";
    case 0x1820:
        return u16(u"NDATA is expected after '") + a1 + u"'.";
    case 0x1821:
        return u16(u"Unexpected XML declaration.");
    case 0x1822:
        return u16(u"Missing 'version=' after '<?xml ' in XML declaration.");
    case 0x1823:
        return u16(u"Missing '=' after '") + a1 + u"' in XML declaration.";
    case 0x1824:
        return u16(u"Missing whitespace after '") + a1 + u"' in XML declaration.";
    case 0x1825:
        return u16(u"Missing whitespace before '") + a1 + u"' in XML declaration.";
    case 0x1826:
        return u16(u"Unsupported XML version: ") + a1;
    case 0x1827:
        return u16(u"Invalid standalone declaration in XML declaration.");
    case 0x1828:
        return u16(u"Invalid syntax in CDATA section.");
    case 0x1829:
        return u16(u"Invalid syntax in comment.");
    case 0x182A:
        return u16(u"Unexpected '<!") + a1 + u"'.";
    case 0x182B:
        return u16(u"The name 'xml' must be lower case: <?") + a1;
    case 0x182C:
        return u16(u"Missing whitespace after PI target: <?") + a1;
    case 0x182D:
        return u16(u"Unexpected end of input while looking for PI terminator '?>'.");
    case 0x182E:
        return u16(u"Missing quotation character (\" or ').");
    case 0x182F:
        return u16(u"Unexpected end of input while looking for literal terminator (") + a1 + u").";
    case 0x1830:
        return u16(u"Unexpected '<' in attribute value.");
    case 0x1831:
        return u16(u"Unexpected whitespace in character reference: &#") + a1 + u";";
    case 0x1832:
        return u16(u"Invalid character in character reference: &#") + a1 + u";";
    case 0x1833:
        return u16(u"Invalid unicode character: &#") + a1 + u";";
    case 0x1834:
        return u16(u"Invalid character.");
    case 0x1835:
        return u16(u"Unknown or unsupported encoding: ") + a1 + u".";
    case 0x1836:
        return u16(u"No-XML document.");
    // Hostile-input guards: the catalogue leaves these two codes free.
    case 0x1837:
        return u16(u"Recursive entity reference: ") + a1;
    case 0x1838:
        return u16(u"Entity expansion limit exceeded: ") + a1;
    case 0x1839:
        return u16(u"Conflict encoding: ") + a1 + u".";
    case 0x183A:
        return u16(u"Reserved namespace prefix or name: ") + a1;
    case 0x183B:
        return u16(u"Colon in a name that cannot have a prefix: ") + a1;
    case 0x183C:
        return u16(u"Start tag merged into the element already open: ") + a1;
    // Any code not listed, after masking, gets this generic text rather than an empty one.
    default:
        return u16(u"XML parser error.");
    }
}

UnicodeString VxXmlParser::getEventTypeName(int type) {
    // The names are indexed by the event's number, so their order must follow the EventType values
    // 0 to 10; a type outside that range yields an empty string.
    static const char16_t* const names[] = {u"START_DOCUMENT",
                                            u"END_DOCUMENT",
                                            u"START_TAG",
                                            u"END_TAG",
                                            u"TEXT",
                                            u"CDSECT",
                                            u"ENTITY_REF",
                                            u"IGNORABLE_WHITESPACE",
                                            u"PROCESSING_INSTRUCTION",
                                            u"COMMENT",
                                            u"DOCDECL"};
    if (type < 0 || type > 10) return UnicodeString();
    return UnicodeString(names[type]);
}

XmlParserImpl::XmlParserImpl() {
    // The syntax is decided from the input ("auto"), with "html" as the default type those
    // decisions consult; the namespace names are interned once so later checks compare VxName
    // values rather than text.
    m_parserType = VxName(u"auto");
    m_defaultType = VxName(u"html");
    m_xmlName = VxName(u"xml");
    m_xmlnsName = VxName(u"xmlns");
    m_xmlNs = VxName(u"http://www.w3.org/XML/1998/namespace");
    m_xmlnsNs = VxName(u"http://www.w3.org/2000/xmlns/");
    m_scriptName = VxName(u"script");
    m_styleName = VxName(u"style");
    // The buffer is sized before resetState, which points the scan pointers into it; resizing
    // afterwards could move the storage and leave them dangling.
    m_docBuf.resize(32 * 1024);
    resetState(false);
}

XmlParserImpl::~XmlParserImpl() {
    closeStream();
}

void XmlParserImpl::setFeature(Feature feature, bool value) {
    int f = static_cast<int>(feature);
    // Feature numbers outside the seven-entry table are ignored here and read as false by
    // getFeature.
    if (f >= 0 && f <= FEATURE_DTD_ATTRIBUTE_DEFAULTS) m_features[f] = value;
}

bool XmlParserImpl::getFeature(Feature feature) {
    int f = static_cast<int>(feature);
    return f >= 0 && f <= FEATURE_DTD_ATTRIBUTE_DEFAULTS && m_features[f];
}

void XmlParserImpl::setCallbackError(ErrorCallback callback, void* user) {
    m_callback = callback;
    // With no callback the user pointer is dropped too, so no stale pointer is kept for a later
    // call.
    m_callbackUser = callback ? user : nullptr;
}

void XmlParserImpl::setParserType(VxName parserType, VxName defaultType) {
    m_parserType = parserType;
    m_defaultType = defaultType;
    updateSyntax();
}

void XmlParserImpl::updateSyntax() {
    // XHTML is decided first and wins: m_html is set only when the document is not XHTML, so at
    // most one of the two flags is true.
    m_xhtml = isXHTMLSyntax();
    m_html = !m_xhtml && isHTMLSyntax();
}

void XmlParserImpl::resetState(bool keepInput) {
    // keepInput, true only from rewind here, keeps what was learnt about the input: the chosen
    // encoding, the byte-order mark and the URIs; everything else returns to the state before the
    // first token.
    m_event = START_DOCUMENT;
    m_pending = MK_NONE;
    m_emptyElement = false;
    m_xmlDeclSeen = m_rootSeen = m_docEnded = false;
    m_rootNamespace = m_rootLocal = VxName();
    m_text.clear();
    m_textMark = 0;
    m_lent = nullptr;
    // A bogus cache tells getText that the long text has not been copied yet.
    m_cachedText.setToBogus();
    m_refName = VxName();
    m_refIsChar = false;
    m_name = m_prefix = m_ns = VxName();
    m_attrCount = 0;
    m_elements.clear();
    m_qnames.clear();
    m_bindings.clear();
    m_prefixIndex.clear();
    m_defaultBinding = -1;
    // The shared namespace context exists only once something created it; until then there is
    // nothing to reset.
    if (m_namespaces) m_namespaces->reset();
    m_parInt.clear();
    m_genExt.clear();
    for (auto& set : m_entitySets) set = nullptr;
    m_externalTexts.clear();
    m_parExt.clear();
    // The predefined entities are kept as they are when the table holds exactly five names; any
    // other size, with a document's or caller's definitions added, clears it and defines the five
    // anew.
    if (m_genInt.size() != 5) {
        m_genInt.clear();
        auto def = [&](const char16_t* n, const char16_t* v) {
            EntityDef d;
            d.text = v;
            m_genInt[VxName(n).getValue()] = d;
        };
        // "lt" and "amp" hold character references, as XML's own declarations of them do, so that
        // expanding the text yields the character and not the start of markup or of another
        // reference.
        def(u"lt", u"&#60;");
        def(u"gt", u">");
        def(u"amp", u"&#38;");
        def(u"apos", u"'");
        def(u"quot", u"\"");
    }
    m_expanded = 0;
    m_expansionExceeded = false;
    m_doctypeSeen = false;
    m_doctypeRoot = VxName();
    m_doctypeId.remove();
    m_standalone = false;
    m_frames.clear();
    m_noEntityPop = false;
    m_docEof = false;
    // -1 means no position yet: getPositionDescription then leaves line and column out.
    m_line = m_column = -1;
    m_declPhase = false;
    m_firstToken = false;
    m_endTagNoPop = false;
    // All scan pointers sit at the buffer's start with nothing in it (m_cur equals m_end), so the
    // first peek goes to peekSlow, which reads input.
    m_cur = m_end = m_lineScan = m_docBuf.data();
    m_docCur = m_docEnd = nullptr;
    m_rawText = false;
    m_htmlRecovery.reset();
    updateSyntax();
    if (!keepInput) {
        m_encodingChosen = false;
        m_bomSeen = false;
        m_encodingName.clear();
        m_inputUri.remove();
        m_baseUri.remove();
    }
}

void XmlParserImpl::closeStream() {
    // The byte reader is detached first, then the decompressor, then the owned stream it may read
    // from (setInput with a URI passes the owned stream to gunzipped); m_rawInput and m_gzipSource
    // only borrow and are just nulled.
    m_bytes.reset(nullptr);
    m_rawInput = nullptr;
    m_gzipInput.reset();
    m_gzipSource = nullptr;
    m_ownedInput.reset();
    m_inputOpen = false;
    // Entity frames of the old input are dropped as well, so the next input starts at the
    // document.
    m_frames.clear();
    m_cur = m_end = m_lineScan = m_docBuf.data();
}

void XmlParserImpl::setInput(std::istream& stream, const UnicodeString& encoding,
                             const UnicodeString& baseUri) {
    // closeStream comes before resetState, and the base URI is assigned after, since
    // resetState(false) clears m_baseUri. The stream is borrowed (owned false), so the caller
    // keeps it alive while parsing; no input URI is set, so positions name the base URI.
    closeStream();
    resetState(false);
    m_baseUri = baseUri;
    openInput(gunzipped(&stream), false, encoding);
}

std::istream* XmlParserImpl::gunzipped(std::istream* in) {
    // A document stored gzip'd (.svgz, .xml.gz, a body sent without its Content-Encoding) is
    // read through the decompressor; no XML text starts with the byte 1F. Corrupt or truncated
    // data leaves the decompressor bad, which the parser reports as a failed stream (0x1006),
    // never as a shorter document.
    if (in->peek() != 0x1F) return in;
    m_gzipSource = in;
    m_gzipInput = std::make_unique<VxGzipStream>(*in);
    return m_gzipInput.get();
}

bool XmlParserImpl::gzipInputCorrupt() {
    // Garbage decoded before zlib noticed the damage may read as a syntax error: whether the
    // data is damaged is decided by reading on (discarding, within a bound) before an error is
    // blamed on the document.
    if (!m_gzipInput) return false;
    // 256 << 20 is 268,435,456 bytes (256 MiB): past that much decompressed data no more is read,
    // and unless an error has shown up the syntax error stands.
    constexpr std::streamsize kMaxLookAhead = 256 << 20;
    char block[16384];
    std::streamsize seen = 0;
    // Each pass reads up to 16384 bytes, and a short final read still counts through gcount; the
    // loop stops at the first decompressor error, at the bound, or when no more data comes.
    while (!m_gzipInput->rdbuf()->hasError() && seen < kMaxLookAhead &&
           (m_gzipInput->read(block, sizeof block) || m_gzipInput->gcount() > 0))
        seen += m_gzipInput->gcount();
    // The rest of the input is consumed here; report calls this only on its way to throwing, so
    // nothing reads on after it.
    return m_gzipInput->rdbuf()->hasError();
}

void XmlParserImpl::setInput(VxUri& uri, const UnicodeString& encoding,
                             const UnicodeString& baseUri) {
    closeStream();
    resetState(false);
    // Every scheme the URI layer serves (files, the host's resolver, HTTP) arrives as a stream
    // this parser owns.
    VxUri::ContentInfo info;
    UnicodeString why;
    // The stream returned is taken over by m_ownedInput and freed by closeStream; why receives the
    // reason when none comes back.
    std::unique_ptr<std::istream> in(uri.getStream(&info, &why, true));
    // With no stream, the I/O error carries the URI layer's own description of the failure.
    if (!in) raiseIOError(IOERR_CANNOT_OPEN_FILE, LOC_PARSER_SET_INPUT, uri.describeFailure(why));
    m_ownedInput = std::move(in);
    m_inputUri = uri.toString();
    // A caller's base URI wins; otherwise relative references resolve against the URI itself.
    m_baseUri = baseUri.isEmpty() ? uri.getBaseString() : baseUri;
    // A charset the server declared stands in for a caller who requested no encoding; a
    // byte-order mark still overrides it.
    openInput(gunzipped(m_ownedInput.get()), true,
              encoding.isEmpty() ? htmlServerCharset(info) : encoding);
}

void XmlParserImpl::setStreamType(const VxUri::ContentInfo* info, const UnicodeString& extension) {
    if (info != nullptr) {
        // Media type and extension are lower-cased because isXHTMLSyntax and isHTMLSyntax compare
        // them with lower-case literals: "Application/XHTML+XML" or ".XHTML" still match. A null
        // info keeps the earlier media type and language.
        m_mediaType = info->contentType;
        m_mediaType.toLower();
        m_language = info->contentLanguage;
    }
    m_extension = extension;
    m_extension.toLower();
    // The new type can change the decision, so the flags are recomputed at once.
    updateSyntax();
}

void XmlParserImpl::rewind() {
    // Without an open raw input there is nothing to rewind.
    if (m_rawInput == nullptr) return;
    std::istream* raw = m_rawInput;
    // The owned stream, base URI, encoding name and byte-input kind are held across the reset and
    // put back after it, so the new pass reads the same input the same way.
    std::unique_ptr<std::istream> owned = std::move(m_ownedInput);
    UnicodeString base = m_baseUri;
    std::u16string enc = m_encodingName;
    int kind = m_bytes.kind();
    if (m_gzipInput) {
        // Decompression starts again from the source's start.
        m_gzipSource->clear();
        m_gzipInput = std::make_unique<VxGzipStream>(*m_gzipSource);
        raw = m_gzipInput.get();
    } else {
        // clear() comes first: reading to the end leaves failbit set, and seekg on a stream in
        // that state does nothing. The stream must be seekable for the restart to work.
        raw->clear();
        raw->seekg(0);
    }
    resetState(true);
    // The input URI is dropped, so positions after a rewind name the base URI.
    m_inputUri.remove();
    m_baseUri = base;
    m_ownedInput = std::move(owned);
    m_bytes.reset(raw);
    m_rawInput = raw;
    m_inputOpen = true;
    m_bytes.setKind(kind);
    m_encodingName = enc;
    // A recorded encoding is applied again, as not coming from a declaration; an empty name
    // applies nothing.
    if (!enc.empty())
        applyEncoding(UnicodeString(enc.data(), static_cast<int32_t>(enc.size())), false);
}

UnicodeString XmlParserImpl::getInputEncoding() {
    // Empty when no encoding name has been recorded for the input.
    return UnicodeString(m_encodingName.data(), static_cast<int32_t>(m_encodingName.size()));
}

void XmlParserImpl::defineEntityReplacementText(VxName name, const UnicodeString& text) {
    EntityDef d;
    // The text is stored as given and replaces any earlier definition of the name. setInput resets
    // the state, and a table holding more than the five predefined names is rebuilt there, so a
    // definition must be made after setInput to survive it.
    d.text.assign(text.getBuffer(), static_cast<size_t>(text.length()));
    m_genInt[name.getValue()] = d;
}

void XmlParserImpl::report(unsigned short code, const UnicodeString& a1, const UnicodeString& a2) {
    UnicodeString msg = xmlErrorMessage(code, a1, a2);
    // With a callback, every code, warning or error, goes to it in its unmasked form without a
    // position, and report returns so the caller continues.
    if (m_callback != nullptr) {
        VxError e(code, msg, UnicodeString(kSource), -1, -1, UnicodeString());
        m_callback(e, m_callbackUser);
        return;
    }
    // For codes without the warning bit, a damaged gzip input is reported as an I/O error rather
    // than as the syntax error its garbage produced.
    if (!(code & VX_ERROR_WARNING_BIT) && gzipInputCorrupt())
        raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_CHECK_STREAM);
    UnicodeString pos = getPositionDescription();
    if (!pos.isEmpty()) {
        msg += char16_t(0x0A);
        msg += pos;
    }
    // Clearing bits 0x0700 throws a warning form as its error: 0x1E3A becomes 0x183A. Without a
    // callback a warning also ends parsing.
    throw VxError(static_cast<unsigned short>(code & ~0x0700), msg, UnicodeString(kSource), -1, -1,
                  UnicodeString());
}

UnicodeString XmlParserImpl::getPositionDescription() {
    UnicodeString d = getEventTypeName(m_event);
    UnicodeString entityUri;
    int entityLine = 0, entityColumn = 0;
    // externalPosition answers only while the input is in an external entity's text; the
    // document's own position is then not given.
    if (externalPosition(entityUri, entityLine, entityColumn)) {
        // Inside an external entity: the position in that resource.
        d += u", '";
        d += quoteInput(entityUri);
        d += u"', Line ";
        d += UnicodeString::fromUTF8(std::to_string(entityLine));
        d += u", Col ";
        d += UnicodeString::fromUTF8(std::to_string(entityColumn));
        d += u".";
        return d;
    }
    // The input URI, set only by setInput with a URI, is preferred; a stream input names its base
    // URI, if any.
    if (!m_inputUri.isEmpty()) {
        d += u", '";
        d += quoteInput(m_inputUri);
        d += u"'";
    } else if (!m_baseUri.isEmpty()) {
        d += u", '";
        d += quoteInput(m_baseUri);
        d += u"'";
    }
    int line = getLineNumber();
    int col = getColumnNumber();
    // A negative line or column (none counted yet, or after a reset) is left out, so the text can
    // shrink to "START_DOCUMENT.".
    if (line >= 0) {
        d += u", Line ";
        d += UnicodeString::fromUTF8(std::to_string(line));
    }
    if (col >= 0) {
        d += u", Col ";
        d += UnicodeString::fromUTF8(std::to_string(col));
    }
    d += u".";
    return d;
}

int XmlParserImpl::getLineNumber() {
    // Lines are counted lazily: updateLines brings m_line and m_column up to the current position
    // before either is read.
    updateLines();
    return m_line;
}

int XmlParserImpl::getColumnNumber() {
    updateLines();
    return m_column;
}

void XmlParserImpl::checkEvent(bool ok, int location) {
    // Accessors meaningful only at certain events call this; a wrong event raises a system error
    // tagged with the caller's location.
    if (!ok) raiseSystemError(SYSERR_CANNOT_SET_VALUE, location);
}

bool XmlParserImpl::isWhitespace() {
    // IGNORABLE_WHITESPACE is blank by its nature and needs no scan; TEXT and CDSECT are scanned,
    // and any other event raises.
    if (m_event == IGNORABLE_WHITESPACE) return true;
    checkEvent(m_event == TEXT || m_event == CDSECT, LOC_PARSER_IS_WHITESPACE);
    const char16_t* text = textData();
    for (size_t i = 0, n = textLength(); i < n; ++i) {
        const char16_t c = text[i];
        // Only the four XML blanks count: a no-break space (0xA0) makes the text non-blank, while
        // empty text counts as blank.
        if (c != 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
    }
    return true;
}

namespace {
// The events whose text getText() reports.
bool carriesText(VxXmlParser::EventType event) {
    // START_DOCUMENT, END_DOCUMENT, START_TAG and END_TAG carry none, so getText and getTextBuffer
    // give empty text for them.
    switch (event) {
    case VxXmlParser::TEXT:
    case VxXmlParser::CDSECT:
    case VxXmlParser::ENTITY_REF:
    case VxXmlParser::IGNORABLE_WHITESPACE:
    case VxXmlParser::PROCESSING_INSTRUCTION:
    case VxXmlParser::COMMENT:
    case VxXmlParser::DOCDECL:
        return true;
    default:
        return false;
    }
}
} // namespace

UnicodeString XmlParserImpl::getText() {
    if (!carriesText(m_event)) return UnicodeString();
    // A text that fits the string object's own storage is built in place: one copy, where
    // keeping it would take two. A longer one is kept, and the copies handed out share it.
    constexpr size_t kInObject = (UNISTR_OBJECT_SIZE - sizeof(void*) - 2) / sizeof(char16_t);
    const size_t n = textLength();
    // Short text gets a fresh copy each call: 20 units, say, go straight into the returned
    // string's own storage.
    if (n <= kInObject) return copyOf(textData(), n);
    // The first long call copies into m_cachedText; later calls return copies that share its heap
    // buffer, ICU counting references instead of copying the text.
    if (m_cachedText.isBogus()) m_cachedText.setTo(textData(), static_cast<int32_t>(n));
    return m_cachedText;
}

const char16_t* XmlParserImpl::getTextBuffer(int32_t& length) {
    if (!carriesText(m_event)) {
        length = 0;
        return u"";
    }
    // The pointer may lie in the document's buffer (lent text) and holds only until the parser
    // reads input again; the text need not end in a null, so length must be used.
    length = static_cast<int32_t>(textLength());
    return textData();
}

const char16_t* XmlParserImpl::getAttributeValueBuffer(int index, int32_t& length) {
    // attributeLimit is zero outside a START_TAG, so any index raises there.
    if (index < 0 || static_cast<size_t>(index) >= attributeLimit())
        raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_PARSER_GET_ATTRIBUTE_VALUE);
    const std::u16string& v = m_attrs[static_cast<size_t>(index)].value;
    length = static_cast<int32_t>(v.size());
    return v.data();
}

VxName XmlParserImpl::getName() {
    // ENTITY_REF reports the entity's name here; other events give a null name.
    if (m_event == START_TAG || m_event == END_TAG || m_event == ENTITY_REF) return m_name;
    return VxName();
}

VxName XmlParserImpl::getPrefix() {
    if (m_event == START_TAG || m_event == END_TAG) return m_prefix;
    return VxName();
}

VxName XmlParserImpl::getNamespace() {
    if (m_event == START_TAG || m_event == END_TAG) return m_ns;
    return VxName();
}

bool XmlParserImpl::isEmptyElementTag() {
    checkEvent(m_event == START_TAG, LOC_PARSER_IS_EMPTY_ELEMENT_TAG);
    return m_emptyElement;
}

int XmlParserImpl::getAttributeCount() {
    // -1 outside a start tag, 0 for a start tag without attributes.
    return m_event == START_TAG ? static_cast<int>(m_attrCount) : -1;
}

VxName XmlParserImpl::getAttributeNamespace(int index) {
    if (index < 0 || static_cast<size_t>(index) >= attributeLimit())
        raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_PARSER_GET_ATTRIBUTE_NAMESPACE);
    return m_attrs[static_cast<size_t>(index)].ns;
}

VxName XmlParserImpl::getAttributeName(int index) {
    if (index < 0 || static_cast<size_t>(index) >= attributeLimit())
        raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_PARSER_GET_ATTRIBUTE_NAME);
    return m_attrs[static_cast<size_t>(index)].local;
}

VxName XmlParserImpl::getAttributePrefix(int index) {
    if (index < 0 || static_cast<size_t>(index) >= attributeLimit())
        raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_PARSER_GET_ATTRIBUTE_PREFIX);
    return m_attrs[static_cast<size_t>(index)].prefix;
}

UnicodeString XmlParserImpl::getAttributeValue(int index) {
    int32_t length = 0;
    // Range checking happens in getAttributeValueBuffer.
    const char16_t* value = getAttributeValueBuffer(index, length);
    return copyOf(value, static_cast<size_t>(length));
}

UnicodeString XmlParserImpl::getAttributeValue(VxName ns, VxName name) {
    // Unlike the index forms, a call outside a start tag raises rather than finding nothing.
    if (m_event != START_TAG) raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_PARSER_GET_ATTRIBUTE_VALUE);
    for (size_t i = 0; i < m_attrCount; ++i) {
        const Attribute& a = m_attrs[i];
        // Attributes are matched on local name first; the namespace is checked only for those.
        if (a.local != name) continue;
        // A namespace declaration, whose namespace is the xmlns namespace, matches on that
        // namespace directly; any other attribute matches on the namespace its prefix resolves to
        // in the current scope.
        if (a.ns == m_xmlnsNs ? a.ns == ns : getNamespace(a.prefix) == ns)
            return UnicodeString(a.value.data(), static_cast<int32_t>(a.value.size()));
    }
    // Not found gives a bogus string, which callers tell apart from an empty value with isBogus().
    return VxBogusString::BOGUS_VALUE;
}

int XmlParserImpl::getDepth() {
    return static_cast<int>(m_elements.size());
}

int XmlParserImpl::getNamespaceCount(int depth) {
    // Before the shared namespace context is created these answer 0 and null names.
    return m_namespaces ? m_namespaces->getNamespaceCount(depth) : 0;
}

VxName XmlParserImpl::getNamespacePrefix(int index) {
    return m_namespaces ? m_namespaces->getNamespacePrefix(index) : VxName();
}

VxName XmlParserImpl::getNamespaceUri(int index) {
    return m_namespaces ? m_namespaces->getNamespaceUri(index) : VxName();
}

VxName XmlParserImpl::getNamespace(VxName prefix) {
    if (prefix.isEmpty())
        return m_defaultBinding < 0 ? VxName()
                                    : m_bindings[static_cast<size_t>(m_defaultBinding)].uri;
    // The hash look-up is skipped when nothing has been bound.
    if (!m_bindings.empty()) {
        auto it = m_prefixIndex.find(prefix.getValue());
        // The index gives the innermost binding of the prefix; a negative entry counts as unbound.
        if (it != m_prefixIndex.end() && it->second >= 0)
            return m_bindings[static_cast<size_t>(it->second)].uri;
    }
    // The two reserved prefixes resolve without a declaration; a binding found above is returned
    // before this.
    if (prefix == m_xmlName) return m_xmlNs;
    if (prefix == m_xmlnsName) return m_xmlnsNs;
    return VxName();
}

bool XmlParserImpl::isXHTMLSyntax() {
    // Interned once, at the first call.
    static const VxName autoName(u"auto"), xhtml(u"xhtml"), html(u"html");
    // The first rule that applies decides: an explicit parser type, the media type, the extension
    // (only with default type html), a DOCTYPE containing " HTML " without an XML declaration, and
    // last the root. E.g. auto type, no media type, ".xhtml" and default "html" give true.
    if (m_parserType != autoName) return m_parserType == xhtml;
    if (!m_mediaType.isEmpty()) return m_mediaType == UnicodeString(u"application/xhtml+xml");
    if (m_defaultType == html && !m_extension.isEmpty()) {
        if (m_extension == UnicodeString(u".xht") || m_extension == UnicodeString(u".xhtm") ||
            m_extension == UnicodeString(u".xhtml"))
            return true;
        if (m_extension == UnicodeString(u".html") || m_extension == UnicodeString(u".htm"))
            return false;
    }
    if (!m_xmlDeclSeen && m_doctypeId.indexOf(UnicodeString(u" HTML ")) >= 0) return false;
    // Only a root already seen in the XHTML namespace, with "xhtml" as default type, makes the
    // document XHTML here; before the root this is false.
    return m_defaultType == xhtml && m_rootSeen &&
           m_rootNamespace == VxName(u"http://www.w3.org/1999/xhtml");
}

bool XmlParserImpl::isHTMLSyntax() {
    static const VxName autoName(u"auto"), html(u"html");
    if (m_parserType != autoName) return m_parserType == html;
    // In auto mode XHTML excludes HTML; an explicit type is taken as given.
    if (isXHTMLSyntax()) return false;
    if (!m_mediaType.isEmpty()) return m_mediaType == UnicodeString(u"text/html");
    if (m_defaultType == html &&
        (m_extension == UnicodeString(u".html") || m_extension == UnicodeString(u".htm")))
        return true;
    if (!m_xmlDeclSeen && m_doctypeId.indexOf(UnicodeString(u" HTML ")) >= 0) return true;
    // A root named html in any ASCII case, with no namespace and no XML declaration, means HTML:
    // <HTML> lower-cases to "html" and matches.
    if (!m_xmlDeclSeen && m_rootSeen && m_rootNamespace.isEmpty() &&
        UnicodeString(m_rootLocal.toString()).toLower() == UnicodeString(u"html"))
        return true;
    return false;
}

void XmlParserImpl::finishDocument() {
    // Input that broke off is reported as such, not as the end tags it never reached.
    if (m_bytes.streamFailed()) raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_CHECK_STREAM);
    // Throws unless a callback takes the report; with one, the document still ends below.
    if (!m_elements.empty()) report(XERR_MISSING_END_TAG);
    m_event = END_DOCUMENT;
    m_docEnded = true;
    m_name = m_prefix = m_ns = VxName();
    m_attrCount = 0;
    // The position is brought up to the end before the input can go.
    updateLines();
    if (m_autoClose) {
        // Keep the position for getPositionDescription() after the input is gone.
        int line = m_line, col = m_column;
        closeStream();
        m_line = line;
        m_column = col;
        m_lineScan = nullptr;
    }
}

} // namespace VornCommon
