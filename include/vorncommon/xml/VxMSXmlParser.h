// The second parser behind the pull-parser interface: a DOM-building XML component (libxml2)
// loads the whole document into its own tree, and the tree is walked to produce the events.
#ifndef VORNCOMMON_XML_VXMSXMLPARSER_H
#define VORNCOMMON_XML_VXMSXMLPARSER_H

#include <memory>
#include <vector>

#include <vorncommon/dom/NamespaceManager.h>
#include <vorncommon/xml/VxXmlParser.h>

struct _xmlDoc;
struct _xmlNode;

namespace VornCommon {

/// A pull parser over a document tree built by the platform's XML component (libxml2). The
/// document is loaded whole when the input is set; events then come from a walk of the tree:
/// nodes in front of the root element are not visited, there is no DOCDECL event, and next()
/// merges adjacent text and CDATA sections into one TEXT event. External DTDs and entities are
/// loaded and substituted (feature 0 off) only through VxUri::getStream, so host resolvers and
/// the library's HTTP rules apply; the component never reaches a file or the network itself.
/// Only features 0, 3 and 6 are kept. Feature 6 (the document type's attribute defaults
/// supplied) is on unless turned off, as the component applies them; the component applies
/// declared namespace defaults and token normalisation in any case. Errors are thrown at once (no
/// error callback): 0x1881 when the component cannot be created, 0x1883 with the reason when
/// the document does not load (also when the resource cannot be opened or read, is empty, or
/// holds damaged compressed data); a failed load leaves the parser without input
/// (END_DOCUMENT). Used by one thread at a time.
class VxMSXmlParser : public VxXmlParser {
public:
    VX_DECLARE_TYPE(VxMSXmlParser, VxXmlParser)

    /// One row of the table of XML components the parser may use, best first.
    struct Component {
        const char* name;
        int level;
    };
    /// The first component, in table order, whose level is not above `level` and which can be
    /// created; null when none can.
    static const Component* searchMSXml(int level);

    VxMSXmlParser();
    ~VxMSXmlParser() override;
    VxMSXmlParser(const VxMSXmlParser&) = delete;
    VxMSXmlParser& operator=(const VxMSXmlParser&) = delete;

    void setFeature(Feature feature, bool value) override;
    bool getFeature(Feature feature) override;
    using VxXmlParser::setInput;
    /// Loads the resource (fetched through VxUri::getStream, following redirections; `uri`
    /// itself is left as given). The encoding argument is not used: the component detects the
    /// encoding itself.
    void setInput(VxUri& uri, const UnicodeString& encoding, const UnicodeString& baseUri) override;
    /// Copies the stream into a temporary file and loads that; the file is removed when the
    /// input is closed. `baseUri`, when given, resolves relative external references.
    void setInput(std::istream& stream, const UnicodeString& encoding,
                  const UnicodeString& baseUri) override;
    /// Walks a document the host has already loaded with libxml2; the host keeps owning it and
    /// must keep it alive until the input is closed.
    virtual void setInput(_xmlDoc* document);
    void closeStream() override;
    void rewind() override;

    int getNamespaceCount(int depth) override;
    VxName getNamespacePrefix(int index) override;
    VxName getNamespaceUri(int index) override;
    VxName getNamespace() override;
    VxName getNamespace(VxName prefix) override;
    int getDepth() override;
    /// The event name, the URI of the loaded resource (not of the parser's temporary copy), ".".
    UnicodeString getPositionDescription() override;
    /// Line and column of the last load error; -1 when there is none.
    int getLineNumber() override;
    int getColumnNumber() override;
    /// TEXT only (else system error 0x080B).
    bool isWhitespace() override;
    UnicodeString getText() override;
    VxName getName() override;
    VxName getPrefix() override;
    /// START_TAG only: true for an element without content (the tree keeps no tag syntax).
    bool isEmptyElementTag() override;
    int getAttributeCount() override;
    VxName getAttributeNamespace(int index) override;
    VxName getAttributeName(int index) override;
    VxName getAttributePrefix(int index) override;
    UnicodeString getAttributeValue(VxName ns, VxName name) override;
    UnicodeString getAttributeValue(int index) override;
    EventType getEventType() override { return eventType; }
    EventType next() override;
    EventType nextToken() override;
    UnicodeString getBaseUri() override { return baseUri; }

private:
    struct Attribute {
        VxName prefix;
        VxName local;
        VxName ns;
        UnicodeString value;
    };
    struct Loaded; // the component's document and the temporary copy of a stream input

    void load(const UnicodeString& uriText, const std::string& bytes, const std::string& url);
    [[noreturn]] void throwError(unsigned short code, const UnicodeString& detail);
    /// Leaves the parser without input and raises 0x1883 with the reason and position.
    [[noreturn]] void failLoad(const UnicodeString& reason, int line, int column);
    /// The next event of the walk after the current node and event, and its node.
    EventType step(_xmlNode*& node) const;
    /// Makes an event of the walk the current one: its text, or its attributes and scope.
    void makeCurrent(_xmlNode* node, EventType e);
    void startElement(_xmlNode* element);
    const Attribute& attributeAt(int index);

    std::unique_ptr<Loaded> loaded;
    _xmlDoc* document = nullptr; // the tree walked (owned through `loaded`, or the host's)
    UnicodeString inputUri;
    UnicodeString baseUri;
    bool inputIsTempFile = false;
    _xmlNode* currentNode = nullptr;
    // next() reads one event ahead to end a run of text; that event waits here.
    _xmlNode* pendingNode = nullptr;
    EventType pendingEvent = END_DOCUMENT;
    bool hasPending = false;
    UnicodeString text;
    std::vector<Attribute> attributes;
    VxPtr<NamespaceManager> namespaces;
    bool featureSkipDocType = false;
    bool featureIgnoreDtdFailure = false;
    bool featureAttributeDefaults = true;
    EventType eventType = START_DOCUMENT;
    int errorLine = -1;
    int errorColumn = -1;
};

} // namespace VornCommon

#endif
