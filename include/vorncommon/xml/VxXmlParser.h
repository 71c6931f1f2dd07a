// The abstract XML pull parser: open an input, pull events, read the current event's details.
#ifndef VORNCOMMON_XML_VXXMLPARSER_H
#define VORNCOMMON_XML_VXXMLPARSER_H

#include <istream>

#include <unicode/unistr.h>

#include <vorncommon/common/VxError.h>
#include <vorncommon/common/VxObject.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

/// Pull parser interface. Well-formedness errors are thrown as VxError (category 0x1800) unless
/// an error callback is installed; misuse of the accessors (wrong event, index out of range)
/// always throws a system error (category 0x0800) at once.
class VxXmlParser : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxXmlParser, VxRCObject)

    /// Event kinds; the values are fixed.
    enum EventType {
        START_DOCUMENT = 0,
        END_DOCUMENT = 1,
        START_TAG = 2,
        END_TAG = 3,
        TEXT = 4,
        CDSECT = 5,
        ENTITY_REF = 6,
        IGNORABLE_WHITESPACE = 7,
        PROCESSING_INSTRUCTION = 8,
        COMMENT = 9,
        DOCDECL = 10,
    };

    /// Boolean switches, all false after construction.
    enum Feature {
        FEATURE_SKIP_DOCTYPE = 0,             ///< no external DTD, no entity sets switched on by it
        FEATURE_IGNORE_UNDEFINED_ENTITY = 1,  ///< undefined entities expand to nothing, unreported
        FEATURE_IGNORE_UNDECLARED_PREFIX = 2, ///< an unbound prefix serves as its own namespace
        FEATURE_IGNORE_DTD_FAILURE = 3,       ///< failures reading the external DTD are swallowed
        FEATURE_IGNORE_BAD_ENCODING = 4,      ///< an undecodable encoding reads the bytes undecoded
        FEATURE_STRICT_ENCODING = 5,          ///< encodings not decoded built-in are reported first
        /// attribute-list declarations of the internal and external subsets apply: default and
        /// fixed values are supplied (namespace declarations included), values of types other
        /// than CDATA are normalised
        FEATURE_DTD_ATTRIBUTE_DEFAULTS = 6,
    };

    /// Error callback: receives each parse error and the user pointer; parsing goes on.
    using ErrorCallback = void (*)(const VxError&, void*);

    /// The printed name of an event ("START_TAG"...); empty for other values.
    static UnicodeString getEventTypeName(int type);

    virtual void setFeature(Feature feature, bool value) = 0;
    virtual bool getFeature(Feature feature) = 0;
    /// Records the media type and language of fetched content (a null `info` leaves them) and
    /// the resource's file extension (with its dot), for the HTML/XHTML decision.
    virtual void setStreamType(const VxUri::ContentInfo* info, const UnicodeString& extension) {
        (void)info;
        (void)extension;
    }
    /// Installs (or, with a null function, removes) the error callback.
    virtual void setCallbackError(ErrorCallback callback, void* user) {
        (void)callback;
        (void)user;
    }
    /// Opens a resource (owned by the parser) and reads it; throws 0x1003 when it yields no
    /// stream. An empty encoding means detect.
    virtual void setInput(VxUri& uri, const UnicodeString& encoding,
                          const UnicodeString& baseUri) = 0;
    /// Reads a caller-owned stream (never closed by the parser). An empty encoding means detect.
    /// Throws 0x1004 / 0x1006 when the stream yields no first byte.
    virtual void setInput(std::istream& stream, const UnicodeString& encoding,
                          const UnicodeString& baseUri) = 0;
    /// Builds a VxUri from the text and reads that resource.
    void setInput(const UnicodeString& uri, const UnicodeString& encoding,
                  const UnicodeString& baseUri) {
        VxUri u(uri);
        setInput(u, encoding, baseUri);
    }
    /// Releases the current input; a caller's stream is left alone.
    virtual void closeStream() = 0;
    virtual UnicodeString getInputEncoding() { return UnicodeString(); }
    /// Defines or redefines a general entity.
    virtual void defineEntityReplacementText(VxName name, const UnicodeString& text) {
        (void)name;
        (void)text;
    }
    /// Number of namespace bindings declared on the element at nesting level `depth`.
    virtual int getNamespaceCount(int depth) = 0;
    /// One binding by index (bindings in scope, numbered from 0 in declaration order).
    virtual VxName getNamespacePrefix(int index) = 0;
    virtual VxName getNamespaceUri(int index) = 0;
    /// Namespace of the current element (START_TAG, END_TAG), else the null name.
    virtual VxName getNamespace() = 0;
    /// Resolves a prefix in the current context; the null name when unbound.
    virtual VxName getNamespace(VxName prefix) = 0;
    virtual int getDepth() = 0;
    /// Event name, URI, line and column, e.g. "START_TAG, 'a.xml', Line 3, Col 5."
    virtual UnicodeString getPositionDescription() = 0;
    virtual int getLineNumber() = 0;
    virtual int getColumnNumber() = 0;
    /// TEXT, CDSECT, IGNORABLE_WHITESPACE only; else system error 0x080B.
    virtual bool isWhitespace() = 0;
    virtual UnicodeString getText() = 0;
    virtual VxName getName() = 0;
    virtual VxName getPrefix() = 0;
    /// START_TAG only; else system error 0x080B.
    virtual bool isEmptyElementTag() = 0;
    /// Attributes of the current START_TAG (namespace declarations included); -1 otherwise.
    virtual int getAttributeCount() = 0;
    /// Index outside 0..count-1 raises system error 0x0804.
    virtual VxName getAttributeNamespace(int index) = 0;
    virtual VxName getAttributeName(int index) = 0;
    virtual VxName getAttributePrefix(int index) = 0;
    /// START_TAG only (else 0x0804): first attribute with that namespace and local name; the
    /// bogus string when there is none.
    virtual UnicodeString getAttributeValue(VxName ns, VxName name) = 0;
    virtual UnicodeString getAttributeValue(int index) = 0;
    virtual EventType getEventType() = 0;
    /// Event mode: START_TAG, END_TAG, TEXT (coalesced, references expanded), END_DOCUMENT.
    virtual EventType next() = 0;
    /// Token mode: every token as its own event.
    virtual EventType nextToken() = 0;
    virtual UnicodeString getBaseUri() { return UnicodeString(); }
    /// Makes the built-in MathML entity set known to this parser (its names resolve after the
    /// document's own entities).
    virtual void addMathMLEntityMap() {}
    /// The MathML entity set's value for a name (the set is built on first use); an empty text
    /// for a name not in the set. The reference stays valid for the life of the process.
    static const UnicodeString& getMathMLEntity(const UnicodeString& name);
    /// Restarts parsing of the same input from its first byte.
    virtual void rewind() {}
    /// When true, reaching END_DOCUMENT closes the input at once.
    virtual void setAutoClose(bool value) { (void)value; }
    virtual bool isXML() { return false; }
    virtual bool isHTMLSyntax() { return false; }
    virtual bool isXHTMLSyntax() { return false; }
    /// Parser type ("auto", "html", "xhtml", else XML) and the default type for "auto".
    virtual void setParserType(VxName parserType, VxName defaultType) {
        (void)parserType;
        (void)defaultType;
    }
    virtual void setHtmlDefaultCharset(const UnicodeString& charset) { (void)charset; }
    virtual UnicodeString getLanguage() { return UnicodeString(); }

    // Beyond the interface above, after its last operation so that its order stays as it is:
    /// The current event's text (as getText()) or the value of attribute `index` (as
    /// getAttributeValue(int)) in place: valid until the next call that moves the parser.
    /// Null when the parser keeps no such buffer; callers then use the copying forms.
    virtual const char16_t* getTextBuffer(int32_t& length) {
        length = 0;
        return nullptr;
    }
    virtual const char16_t* getAttributeValueBuffer(int index, int32_t& length) {
        (void)index;
        length = 0;
        return nullptr;
    }

protected:
    VxXmlParser() = default;
    ~VxXmlParser() override = default;
};

} // namespace VornCommon

#endif
