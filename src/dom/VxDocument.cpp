/*
 * Implements the document node itself. It holds a reference on the shared name table for its whole
 * life, answers its own name and base URI, and finds its first element child. Its factories make
 * nodes owned by this document: the qualified-name ones split the name into prefix and local part
 * and pass them on, and the attribute factories choose the plain class when there is neither a
 * namespace nor a prefix.
 */
#include <vorncommon/dom/VxDocument.h>

#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/xml/VxXmlUtil.h>

namespace VornCommon {

VxDocument::VxDocument() : VxNode(this), nameTable(VxNameTable::addRefSharedNameTable()) {}

VxDocument::~VxDocument() {
    // Free the tree while the names its nodes use are still known.
    removeAllChildNodes();
    // Cleared before the release, so that the pointer does not outlive the reference taken in the
    // constructor.
    nameTable = nullptr;
    VxNameTable::releaseSharedNameTable();
}

VxName VxDocument::getLocalName() const {
    return VxName(VxN::_document);
}

UnicodeString VxDocument::getBaseUri() const {
    // An explicitly set base URI wins; otherwise the document's load URI is used, which is empty
    // after a load from a stream or a string.
    return baseUri.isEmpty() ? documentUri : baseUri;
}

VxElement* VxDocument::getDocumentElement() const {
    // Other children before the first element are skipped. The result is null when the document
    // has no element child.
    for (VxNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == ELEMENT_NODE) return vx_cast<VxElement>(c);
    return nullptr;
}

// ---- factories ----

VxPtr<VxElement> VxDocument::createElement(VxName qname) {
    // An element made here gets a prefix and a local part but is given no namespace URI.
    return VxPtr<VxElement>::fromNew(new Element(this, VxXmlUtil::getPrefixFromQName(qname),
                                                 VxXmlUtil::getLocalPartFromQName(qname)));
}

VxPtr<VxElement> VxDocument::createElementNS(VxName namespaceUri, VxName prefix, VxName localName) {
    return VxPtr<VxElement>::fromNew(new ElementNS(this, namespaceUri, prefix, localName));
}

VxPtr<VxElement> VxDocument::createElementNS(VxName namespaceUri, VxName qname) {
    return createElementNS(namespaceUri, VxXmlUtil::getPrefixFromQName(qname),
                           VxXmlUtil::getLocalPartFromQName(qname));
}

VxPtr<VxTextNode> VxDocument::createTextNode(const UnicodeString& text) {
    return VxPtr<VxTextNode>::fromNew(VxTextNode::make(this, text.getBuffer(), text.length()));
}

VxPtr<VxPINode> VxDocument::createProcessingInstruction(const UnicodeString& content) {
    return VxPtr<VxPINode>::fromNew(new VxPINode(this, content));
}

VxPtr<VxDocumentFragment> VxDocument::createDocumentFragment() {
    return VxPtr<VxDocumentFragment>::fromNew(new VxDocumentFragment(this));
}

VxPtr<VxAttr> VxDocument::createAttribute(VxName qname) {
    VxName prefix = VxXmlUtil::getPrefixFromQName(qname);
    // For example, "id" gives a plain Attr. "xmlns" and "xmlns:a" get the xmlns namespace,
    // "xml:lang" gets the XML namespace, and any other prefix, such as in "a:b", gets an empty
    // namespace.
    if (prefix.isEmpty() && qname != VxN::xmlns)
        return VxPtr<VxAttr>::fromNew(new Attr(this, qname));
    VxName ns;
    if (prefix == VxN::xmlns || qname == VxN::xmlns)
        ns = VxName(VxN::http___www_w3_org_2000_xmlns_);
    else if (prefix == VxN::xml)
        ns = VxName(VxN::http___www_w3_org_XML_1998_namespace);
    return VxPtr<VxAttr>::fromNew(
        new AttrNS(this, ns, prefix, VxXmlUtil::getLocalPartFromQName(qname)));
}

VxPtr<VxAttr> VxDocument::createAttributeNS(VxName namespaceUri, VxName prefix, VxName localName) {
    // A prefix without a namespace still yields AttrNS.
    if (namespaceUri.isEmpty() && prefix.isEmpty())
        return VxPtr<VxAttr>::fromNew(new Attr(this, localName));
    return VxPtr<VxAttr>::fromNew(new AttrNS(this, namespaceUri, prefix, localName));
}

VxPtr<VxAttr> VxDocument::createAttributeNS(VxName namespaceUri, VxName qname) {
    return createAttributeNS(namespaceUri, VxXmlUtil::getPrefixFromQName(qname),
                             VxXmlUtil::getLocalPartFromQName(qname));
}

// The node argument is ignored here.
VxPtr<VxNode> VxDocument::createTextNodeElement(const UnicodeString& text, VxNode*) {
    return createTextNode(text);
}

// Loading, saving and the base URI are in VxDocumentLoad.cpp and VxDocumentSave.cpp.

} // namespace VornCommon
