// The streaming XML writer: the abstract interface and the library's implementation.
#ifndef VORNCOMMON_XML_VXXMLSERIALIZER_H
#define VORNCOMMON_XML_VXXMLSERIALIZER_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/values/VxName.h>

struct UConverter;

namespace VornCommon {

using icu::UnicodeString;

/// A streaming XML writer. Calls out of order raise system errors (0x080C to 0x0810); writing
/// without an output raises the I/O error 0x1005, into a failed stream 0x1007. One thread at
/// a time.
class VxXmlSerializer : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxXmlSerializer, VxRCObject)

    /// Closes any current output, then opens (truncating) the file at `path`, owned by the
    /// serializer. Raises the I/O error 0x1003 when the file cannot be opened.
    virtual void setOutput(const UnicodeString& path, const UnicodeString& encoding) = 0;
    /// Closes any current output and writes to the caller's stream (not owned). Null leaves
    /// the serializer without output.
    virtual void setOutput(std::ostream* output, const UnicodeString& encoding) = 0;
    /// Writes the XML declaration (and the generator comment); only directly after setOutput.
    /// A non-empty `encoding` replaces the one given to setOutput.
    virtual void startDocument(const UnicodeString& encoding, const UnicodeString& standalone) = 0;
    /// Ends every open element, flushes, and closes an owned output.
    virtual void endDocument() = 0;
    /// Binds a prefix (null: the default namespace) for the next start tag.
    virtual void setPrefix(VxName prefix, VxName ns) = 0;
    /// The prefix bound to `ns`; when there is none and `generate` is true a new one is made
    /// and declared on the current (or next) element. Null for a null `ns`.
    virtual VxName getPrefix(VxName ns, bool generate) = 0;
    /// Number of open elements.
    virtual int getDepth() = 0;
    /// Namespace and local name of the innermost open element (null names outside any).
    virtual VxName getNamespace() = 0;
    virtual VxName getName() = 0;
    /// Starts an element with the given prefix (null: no prefix).
    virtual void startTag(VxName ns, VxName prefix, VxName name) = 0;
    /// Starts an element, choosing (or generating) the prefix for `ns`.
    virtual void startTag(VxName ns, VxName name) = 0;
    /// Writes an attribute of the open start tag; namespace declarations are collected and
    /// written with the tag. Raises 0x080D unless a start tag is open.
    virtual void attribute(VxName ns, VxName prefix, VxName name, const UnicodeString& value) = 0;
    virtual void attribute(VxName ns, VxName name, const UnicodeString& value) = 0;
    /// Ends the innermost element (as "/>" when it has no content). Raises 0x080E with no open
    /// element, 0x080F when `ns` and `name` are not the innermost element's.
    virtual void endTag(VxName ns, VxName name) = 0;
    /// Character data, markup characters escaped. Raises 0x0803/0x0804 for a bad buffer range.
    virtual void text(const UChar* buffer, int start, int length) = 0;
    virtual void text(const UnicodeString& text) = 0;
    /// The text unescaped inside "<![CDATA[" and "]]>".
    virtual void cdsect(const UnicodeString& text) = 0;
    /// "&" + name + ";".
    virtual void entityRef(const UnicodeString& name) = 0;
    /// "<?" + target and data + "?>".
    virtual void processingInstruction(const UnicodeString& text) = 0;
    /// "<!--" + text + "-->".
    virtual void comment(const UnicodeString& text) = 0;
    /// "<!DOCTYPE" + text + ">"; only directly after startDocument, else 0x0810.
    virtual void docdecl(const UnicodeString& text) = 0;
    /// The text unescaped.
    virtual void ignorableWhitespace(const UnicodeString& text) = 0;
    virtual void flush() = 0;
    /// Replaces the text of the comment written after the XML declaration; empty: no comment.
    virtual void setGenerator(const UnicodeString&) {}
};

class XmlNamespaceBindings;

/// The library's serializer. Markup is ASCII; characters beyond ASCII are written as UTF-8,
/// as numeric references (US-ASCII and its aliases), or as Shift_JIS bytes where cp932 maps
/// them both ways (numeric references otherwise).
///
/// Output is buffered: it reaches the stream in blocks of about 64 KiB, after every call that
/// leaves no element open, and at flush(), endDocument(), setOutput() and destruction. Call
/// flush() before writing to the same stream directly. A stream that fails while taking a
/// block raises 0x1007 from the call that handed it over (at the latest flush() or
/// endDocument(); setOutput() raises it for the output it closes, and then sets no new output);
/// only the destructor cannot report it.
class XmlSerializerImpl : public VxXmlSerializer {
public:
    VX_DECLARE_TYPE(XmlSerializerImpl, VxXmlSerializer)

    /// Writer states.
    enum State {
        STATE_NO_OUTPUT = 0,
        STATE_OUTPUT_SET = 1,
        STATE_DECLARATION = 2,
        STATE_DOCUMENT_ENDED = 3,
        STATE_OUTPUT_CLOSED = 4,
        STATE_PREFIX_PENDING = 5,
        STATE_START_TAG = 6,
        STATE_ATTRIBUTES = 7,
        STATE_START_TAG_CLOSED = 8,
        STATE_END_TAG = 9,
        STATE_EMPTY_TAG = 10,
        STATE_TEXT = 11,
    };
    /// Escape option bits for the character writer.
    enum EscapeOption {
        ESCAPE_MARKUP = 0x01,     ///< any bit: & < > as entity references
        ESCAPE_QUOT = 0x02,       ///< " as &quot;
        ESCAPE_APOS = 0x04,       ///< ' as a numeric reference
        ESCAPE_CONTROL = 0x08,    ///< below U+0020 and U+007F as numeric references
        ESCAPE_WHITESPACE = 0x10, ///< TAB, LF, CR as numeric references
        ESCAPE_TEXT = 0x01,
        ESCAPE_ATTRIBUTE = 0x13,
        ESCAPE_NAMESPACE = 0x03,
    };
    /// How characters beyond ASCII are written.
    enum OutputForm { FORM_UTF8 = 0, FORM_ASCII = 1, FORM_SHIFT_JIS = 2 };

    XmlSerializerImpl();
    /// Flushes the output and closes it when owned.
    ~XmlSerializerImpl() override;
    XmlSerializerImpl(const XmlSerializerImpl&) = delete;
    XmlSerializerImpl& operator=(const XmlSerializerImpl&) = delete;

    void setOutput(const UnicodeString& path, const UnicodeString& encoding) override;
    void setOutput(std::ostream* output, const UnicodeString& encoding) override;
    void startDocument(const UnicodeString& encoding, const UnicodeString& standalone) override;
    void endDocument() override;
    void setPrefix(VxName prefix, VxName ns) override;
    VxName getPrefix(VxName ns, bool generate) override;
    int getDepth() override;
    VxName getNamespace() override;
    VxName getName() override;
    void startTag(VxName ns, VxName prefix, VxName name) override;
    void startTag(VxName ns, VxName name) override;
    void attribute(VxName ns, VxName prefix, VxName name, const UnicodeString& value) override;
    void attribute(VxName ns, VxName name, const UnicodeString& value) override;
    void endTag(VxName ns, VxName name) override;
    void text(const UChar* buffer, int start, int length) override;
    void text(const UnicodeString& text) override;
    void cdsect(const UnicodeString& text) override;
    void entityRef(const UnicodeString& name) override;
    void processingInstruction(const UnicodeString& text) override;
    void comment(const UnicodeString& text) override;
    void docdecl(const UnicodeString& text) override;
    void ignorableWhitespace(const UnicodeString& text) override;
    void flush() override;
    void setGenerator(const UnicodeString& generator) override;

    /// The current writer state.
    State getState() const { return state; }
    /// Writes character data given as UTF-8, as text() does (an encoded surrogate code point
    /// becomes U+FFFD). The bytes must be well-formed apart from such code points: they come
    /// from the library's own stores. UTF-8 output copies them; the other forms convert.
    void textUtf8(const char* bytes, std::size_t length);
    /// Writes an attribute whose value is given as UTF-8, as attribute() does with the same text
    /// (escaped alike; an encoded surrogate code point becomes U+FFFD). The bytes are as for
    /// textUtf8.
    void attributeUtf8(VxName ns, VxName prefix, VxName name, const char* bytes,
                       std::size_t length);
    /// attribute() without the virtual call, for the library's own savers: a name needing no
    /// namespace work (neither namespace nor prefix, or a prefix in force for its namespace)
    /// goes the short way.
    void attributeFast(VxName ns, VxName prefix, VxName name, const UnicodeString& value);
    /// startTag(ns, prefix, name) and endTag() without the virtual call, for the library's own
    /// savers; the same output and errors.
    void startTagFast(VxName ns, VxName prefix, VxName name);
    void endTagFast(VxName ns, VxName name);
    /// The output encoding name as stored (trimmed and upper-cased by startDocument).
    const UnicodeString& getEncoding() const { return encoding; }
    /// The generator text written after the XML declaration.
    const UnicodeString& getGenerator() const { return generator; }
    /// The bytes the character writer makes of `text` with the escape `options` in the current
    /// output form (what a call writing that text with those options puts out).
    std::string encodeText(const UnicodeString& text, unsigned options);
    /// The output form an encoding name selects (case and surrounding blanks ignored).
    static OutputForm outputFormOf(const UnicodeString& encodingName);

private:
    // One level per open element (or one opened ahead by setPrefix/getPrefix); its prefix
    // bindings are kept in `bindings`, level for level.
    struct Level {
        VxName prefix;
        VxName name;
        VxName ns;
    };

    // A name's bytes in the current output form, cached per name value.
    struct NameSlot {
        VxNameEnum key = -1;
        uint8_t length = 0; // kNameTooLong: not cached, converted at each use
        char bytes[27] = {};
    };
    static constexpr uint8_t kNameTooLong = 0xFF;
    static constexpr size_t kNameSlots = 256;
    static constexpr size_t kFlushSize = 64 * 1024;

    bool closeOutput();
    void setForm(OutputForm f);
    void checkStream();
    // Ends a writing call: its bytes are kept, and handed to the stream in large blocks, or at
    // once when no element is open (so a prolog or a finished document never waits here).
    void emit() {
        committed = bufLength;
        if (committed >= kFlushSize || levelCount - (levelPending ? 1 : 0) <= 1) flushBuffer();
    }
    void flushBuffer();
    void closeStartTag(bool empty);
    // The checks and namespace handling of an attribute and its markup up to the opening quote;
    // false when nothing more is to be written (a namespace declaration, whose `value` is read).
    bool startAttribute(VxName ns, VxName& prefix, VxName name, const UnicodeString* value);
    // The short way of attributeFast and attributeUtf8: for a name needing no namespace work
    // (see attributeFast) whose names are cached, writes the markup up to the opening quote and
    // answers true; answers false, having written nothing, for the general way.
    bool startPlainAttribute(VxName ns, VxName prefix, VxName name);
    // The closing quote, and the call's end.
    void endAttribute() {
        writeAscii("\"");
        state = STATE_ATTRIBUTES;
        emit();
    }
    void writeUtf8Chars(const unsigned char* s, std::size_t length, unsigned options);
    // Character data given as UTF-8 in the UTF-8 form: a short plain run (most texts between
    // tags are indentation) copied in blocks, the rest by writeUtf8Chars.
    void writeTextUtf8(const unsigned char* s, std::size_t length);
    /// Ends the element of `lv`: as an empty-element tag when its start tag is still open.
    void writeEndOf(const Level& lv);
    Level& openLevel();
    /// Binds the element's namespace to its prefix where needed (or leaves the default
    /// namespace) and records the element in its level.
    void enterElement(Level& lv, VxName ns, VxName prefix, VxName name);
    void closeLevel();
    void closeAllLevels();
    VxName choosePrefix(VxName ns, bool forAttribute);
    VxName generatePrefix();
    void writeChars(const UChar* s, int length, unsigned options);
    void writeChars(const UnicodeString& s, unsigned options) {
        writeChars(s.getBuffer(), s.length(), options);
    }
    void writeName(VxName name);
    // An attribute value, escaped: plain ASCII units copied in one tight loop, the rest by
    // writeChars.
    void writeAttributeValue(const UChar* s, int length);
    void writeAttributeValueUtf8(const char* s, std::size_t length);
    /// Raises 0x1008 when the output form cannot carry the name, before a call changes anything.
    void requireWritable(VxName name);
    void fillNameSlot(NameSlot& slot, VxName name);
    template <size_t N> void writeAscii(const char (&s)[N]) {
        char* p = reserve(N - 1);
        for (size_t i = 0; i + 1 < N; ++i) p[i] = s[i];
        bufLength += N - 1;
    }
    // Room for `n` more bytes at outBuffer.data() + bufLength; the pointer is valid until the next
    // call.
    char* reserve(size_t n) {
        if (bufLength + n > outBuffer.size()) growBuffer(n);
        return outBuffer.data() + bufLength;
    }
    void growBuffer(size_t n);
    char* writeCodePoint(char* p, UChar32 c);
    UnicodeString qualifiedName(VxName prefix, VxName name) const;

    State state = STATE_NO_OUTPUT;
    std::vector<Level> levels; // levels[0] is the outermost context binding "xml"
    int levelCount = 1;        // levels in use (recycled)
    std::unique_ptr<XmlNamespaceBindings> bindings;
    bool levelPending = false; // the innermost level was opened ahead of its start tag
    std::ostream* output = nullptr;
    bool ownsOutput = false;
    UnicodeString encoding;
    UnicodeString generator;
    OutputForm form = FORM_UTF8;
    // Output not yet handed to the stream: bytes [0, committed) belong to finished calls, the
    // rest to the call in progress (dropped if that call fails).
    std::vector<char> outBuffer;
    size_t bufLength = 0;
    size_t committed = 0;
    std::vector<NameSlot> nameCache; // kNameSlots entries once used; emptied per output
    UConverter* sjis = nullptr;      // cp932, opened on first use
    std::vector<uint32_t> sjisCache; // per BMP unit: 0 unknown, 1 no round trip, else bytes
};

} // namespace VornCommon

#endif
