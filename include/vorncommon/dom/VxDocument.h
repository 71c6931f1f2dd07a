// The document: root of a tree, owner and factory of its nodes, and driver of lazy loading.
#ifndef VORNCOMMON_DOM_VXDOCUMENT_H
#define VORNCOMMON_DOM_VXDOCUMENT_H

#include <vorncommon/common/VxLock.h>
#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxDocumentFragment.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/dom/VxTextNode.h>

namespace VornCommon {

class VxNameTable;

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

protected:
    VxNameTable* nameTable;
    UnicodeString baseUri;
    UnicodeString documentUri;
    VxNode* lastLoadingNode = nullptr;
    int skipDepth = 0;
    bool pullMode = false;
    VxLock lock;
};

} // namespace VornCommon

#endif
