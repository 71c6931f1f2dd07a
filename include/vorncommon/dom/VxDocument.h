// The document: root of a tree, owner and factory of its nodes, and driver of lazy loading.
#ifndef VORNCOMMON_DOM_VXDOCUMENT_H
#define VORNCOMMON_DOM_VXDOCUMENT_H

#include <iosfwd>
#include <memory>

#include <vorncommon/common/VxLock.h>
#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxDocumentFragment.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/dom/VxTextNode.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlSerializer.h>

namespace VornCommon {

class VxNameTable;
class VxUri;

/// A document. It creates every node of its tree (nodes keep a plain pointer to it, so it must
/// outlive them) and can be linked under like any node. Factories return new unlinked nodes
/// held by the returned pointer.
class VxDocument : public VxNode {
public:
    VX_DECLARE_TYPE(VxDocument, VxNode)

    /// An empty document with no URIs.
    VxDocument();
    ~VxDocument() override;

    /// "#document".
    VxName getLocalName() const override;
    VxNodeType getNodeType() const override { return DOCUMENT_NODE; }
    /// Null: a document has no owner.
    VxDocument* getOwnerDocument() const override { return nullptr; }
    /// The base URI if set, else the document URI.
    UnicodeString getBaseUri() const override;

    /// The first child that is an element, or null.
    virtual VxElement* getDocumentElement() const;
    /// An Element named by the qualified name.
    virtual VxPtr<VxElement> createElement(VxName qname);
    /// An ElementNS.
    virtual VxPtr<VxElement> createElementNS(VxName namespaceUri, VxName prefix, VxName localName);
    virtual VxPtr<VxElement> createElementNS(VxName namespaceUri, VxName qname);
    virtual VxPtr<VxTextNode> createTextNode(const UnicodeString& text);
    virtual VxPtr<VxPINode> createProcessingInstruction(const UnicodeString& content);
    virtual VxPtr<VxDocumentFragment> createDocumentFragment();
    /// An Attr for a plain name; an AttrNS for a prefixed name or "xmlns" (in the reserved
    /// namespaces for the prefixes "xml" and "xmlns" and the name "xmlns").
    virtual VxPtr<VxAttr> createAttribute(VxName qname);
    /// An Attr when namespace and prefix are both null, else an AttrNS.
    virtual VxPtr<VxAttr> createAttributeNS(VxName namespaceUri, VxName prefix, VxName localName);
    virtual VxPtr<VxAttr> createAttributeNS(VxName namespaceUri, VxName qname);
    /// The node a piece of loaded text becomes (a text node here; `parent` is a hint for
    /// subclasses, which may answer null to drop the text).
    virtual VxPtr<VxNode> createTextNodeElement(const UnicodeString& text, VxNode* parent);

    /// Builds one more node of a load in progress and returns it; null when nothing more can be
    /// loaded. Runs under the document's lock.
    virtual VxNode* loadNextNode();
    VxNode* getLastLoadingNode() const { return lastLoadingNode; }
    /// Ends a load in progress: further loadNextNode() calls answer null.
    void abort();

    /// Stores the URI text in its normalised form.
    void setBaseUri(const UnicodeString& uri);
    bool isBaseUriSpecified() const { return !baseUri.isEmpty(); }
    /// The URI of the last resource loaded into the whole document, else the base URI.
    UnicodeString getDocumentUri() const { return documentUri.isEmpty() ? baseUri : documentUri; }
    bool getPullMode() const { return pullMode; }
    void setPullMode(bool on) { pullMode = on; }

    /// The document's lock (serializes loading).
    VxLock& getLock() { return lock; }

    // ---- loading and saving ----

    /// The parser (an XmlParserImpl made on first use unless one was set). Owned by the document.
    VxXmlParser* getParser();
    /// The serializer (an XmlSerializerImpl made on first use unless one was set).
    VxXmlSerializer* getSerializer();
    /// Takes a reference on `p` (may be null), releases the old parser and forgets the document
    /// URI.
    void setParser(VxXmlParser* p);
    void setSerializer(VxXmlSerializer* s);

    /// Loads the resource into `target` (null or the document: the whole document), replacing
    /// its children. In pull mode only the first step is done and navigation builds the rest.
    /// Throws the parser's errors (0x1003 when the resource cannot be opened); what was built
    /// before a parse error stays in the tree.
    void load(VxUri& uri, VxNode* target = nullptr);
    void load(const UnicodeString& uriText, VxNode* target = nullptr);
    /// The stream is the caller's; in pull mode it must stay alive until the load ends.
    void load(std::istream& stream, VxNode* target = nullptr);
    /// Loads the whole document from the input already given to the parser.
    void load();
    /// Loads XML text completely (pull mode does not apply).
    void loadXml(const UnicodeString& xml, VxNode* target = nullptr);

    /// Writes `node` (null: the document) as an XML document to a file or a stream, with an
    /// XML declaration and, when not empty, a processing instruction before the tree.
    /// Throws the serializer's errors (0x1003 when the file cannot be created).
    void save(const UnicodeString& uriText, VxNode* node, const UnicodeString& encoding,
              const UnicodeString& processingInstruction);
    void save(std::ostream& stream, VxNode* node, const UnicodeString& encoding,
              const UnicodeString& processingInstruction);
    void save(const UnicodeString& uriText, VxNode* node, const UnicodeString& encoding);
    void save(std::ostream& stream, VxNode* node, const UnicodeString& encoding);
    void save(const UnicodeString& uriText, VxNode* node);
    /// As save, with a comment and a document type declaration (each when not empty) first.
    void save(const UnicodeString& comment, const UnicodeString& docTypeDeclaration,
              std::ostream& stream, VxNode* node, const UnicodeString& encoding);
    /// The markup of `node` (null: the document); only the document gets an XML declaration.
    UnicodeString saveXml(VxNode* node = nullptr);

    /// Streaming output: the XML declaration and the document element's start tag, then any
    /// number of saveChildElement calls, then closeDocumentElement.
    void saveDocumentElement(const UnicodeString& uriText);
    void saveDocumentElement(std::ostream& stream);
    void saveChildElement(VxNode* node);
    void closeDocumentElement();

protected:
    /// Writes the subtree of `node`; with `startOnly` just its start tag and attributes.
    /// Throws 0x0812 for a node kind that cannot be written.
    void doSave(VxNode* node, bool startOnly);
    /// Puts the load target in place and empties it.
    void startLoad(VxNode* target);
    void loadAll();
    /// loadNextNode's work; the caller holds the lock.
    VxNode* loadNextNodeLocked();

    VxPtr<VxXmlParser> parser;
    VxPtr<VxXmlSerializer> serializer;
    /// The node a load fills (null when no load is in progress).
    VxNode* loadTarget = nullptr;
    /// Ends the load in progress.
    void endLoad();

    // ---- end of loading and saving ----

protected:
    VxNameTable* nameTable;
    UnicodeString baseUri;
    UnicodeString documentUri;
    VxNode* lastLoadingNode = nullptr;
    int skipDepth = 0;
    bool pullMode = false;
    VxLock lock;

private:
    friend class VxElement;
    /// Gives a new element the attributes of the parser's start tag.
    void loadAttributes(VxXmlParser* ps, VxElement* e, int count);
    /// The element the loader is giving attributes that it checked to be unique: its
    /// setAttributeEx appends without searching the map.
    VxElement* uniqueAttributeTarget = nullptr;
    /// The parser loadNextNode last looked at, whether it is the library's own and whether
    /// this document is a VxDocument itself (not a subclass).
    const VxXmlParser* checkedParser = nullptr;
    bool checkedOwnParser = false;
    bool checkedPlainDocument = false;
};

} // namespace VornCommon

#endif
