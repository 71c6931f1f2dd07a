// Saving: walking a tree and driving the serializer; the stylesheet namespace probe.
#include <vorncommon/dom/VxDocument.h>

#include <sstream>
#include <typeinfo>

#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/dom/VxNodeIterator.h>
#include <vorncommon/dom/VxNodeList.h>
#include <vorncommon/dom/VxTextNode.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxValueArray.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "common/VxSystemError.h"

namespace VornCommon {

namespace {

// The serializer's file output takes a local path.
UnicodeString outputPath(const UnicodeString& uriText) {
    return VxUri(uriText).getLocalPath();
}

// Writes one attribute of the open start tag through the serializer's interface; `scratch` is a
// buffer reused from attribute to attribute.
void writeAttribute(VxXmlSerializer* s, VxNode* a, bool svg, UnicodeString& scratch) {
    const std::type_info& type = typeid(*a);
    if (type == typeid(AttrNS) || type == typeid(Attr)) {
        VxCompactText::View compact;
        if (static_cast<Attr*>(a)->compactText(compact)) {
            // Text kept compactly (nearly every loaded value).
            if (compact.utf16) {
                s->attribute(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(),
                             UnicodeString(false, static_cast<const char16_t*>(compact.data),
                                           static_cast<int32_t>(compact.size / 2)));
            } else {
                char16_t* out = scratch.getBuffer(static_cast<int32_t>(compact.size) + 1);
                const int32_t n = VxCompactText::decodeUtf8(compact.data, compact.size, out);
                scratch.releaseBuffer(n);
                s->attribute(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(), scratch);
            }
            return;
        }
        // The library's own attribute holding a plain string: its text lent as it is stored,
        // without copying the value (a locked count up and down).
        const VxValue& stored = static_cast<Attr*>(a)->storedValue();
        if (stored.isString() && !stored.isLiteralString() && !stored.isUriString()) {
            s->attribute(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(),
                         stored.getStringAlias());
            return;
        }
    }
    VxValue v = a->getNodeValue();
    if (v.isNull()) return;
    VxName ns = a->getNamespaceUri();
    VxName prefix = a->getPrefix();
    VxName local = a->getLocalName();
    if (v.isColor()) {
        s->attribute(ns, prefix, local, v.getColorValue().toString(svg));
    } else if (v.isCompound()) {
        // One attribute per component: "space-before.minimum" and so on.
        VxNamedValueMap* parts = v.getNamedValueMap();
        int n = parts->getCount();
        for (int i = 0; i < n; ++i) {
            VxNamedValue part = parts->item(i);
            VxName name = local;
            if (!part.getName().isEmpty())
                name = VxName(local.toString() + u"." + part.getName().toString());
            s->attribute(ns, prefix, name, part.getValue().toValueText());
        }
    } else if (v.isString() && !v.isLiteralString() && !v.isUriString()) {
        // A plain string's text is written as it stands: lend it instead of copying it.
        s->attribute(ns, prefix, local, v.getStringAlias());
    } else if (!v.isRCObject()) {
        s->attribute(ns, prefix, local, v.toValueText());
    }
}

// Writes the attributes of an element whose start tag is open.
void writeAttributes(VxXmlSerializer* s, VxNode* element, bool svg, UnicodeString& scratch) {
    // The library's own elements are walked without making their attribute maps.
    const std::type_info& elementType = typeid(*element);
    const VxElement* own = elementType == typeid(ElementNS) || elementType == typeid(Element)
                               ? static_cast<const VxElement*>(element)
                               : nullptr;
    VxNamedNodeMap* map = own ? nullptr : element->getAttributes();
    if (!own && !map) return;
    for (VxNode* a = own ? own->getFirstAttributeFast() : map->getFirstNode(); a;
         a = own ? own->getNextAttributeFast(a) : map->getNextNode(a))
        writeAttribute(s, a, svg, scratch);
}

// What a visit ended with.
enum VisitResult { VISITED, SKIP_CHILDREN, STARTED_ELEMENT };

// What one visit of a node writes through the serializer's interface, as the tree iterator
// reports it (elements entered and left).
VisitResult visitNode(VxXmlSerializer* s, XmlSerializerImpl* fast, VxNode* n, bool post, bool svg,
                      UnicodeString& scratch) {
    switch (n->getNodeType()) {
    case VxNode::ELEMENT_NODE:
        if (post) {
            s->endTag(n->getNamespaceUri(), n->getLocalName());
            return VISITED;
        }
        if (n->isText() && n->getLocalName() == VxName(VxN::_text)) {
            // An element standing for text: its text, not its markup.
            s->text(n->getText());
            return SKIP_CHILDREN;
        }
        s->startTag(n->getNamespaceUri(), n->getPrefix(), n->getLocalName());
        n->finishAttributes();
        writeAttributes(s, n, svg, scratch);
        return STARTED_ELEMENT;
    case VxNode::TEXT_NODE:
        if (n->getTypeID() == TypeId::VxTextNode) {
            // The library's own text node: its stored text as it stands, without a new
            // string per node.
            const VxCompactText::View v = static_cast<VxTextNode*>(n)->getDataView();
            if (!v.utf16 && fast) {
                fast->textUtf8(static_cast<const char*>(v.data), v.size);
            } else if (v.utf16) {
                s->text(UnicodeString(false, static_cast<const char16_t*>(v.data),
                                      static_cast<int32_t>(v.size / 2)));
            } else {
                scratch.remove();
                static_cast<VxTextNode*>(n)->appendDataTo(scratch);
                s->text(scratch);
            }
        } else {
            s->text(n->getText());
        }
        return VISITED;
    case VxNode::PROCESSING_INSTRUCTION_NODE:
        s->processingInstruction(n->getText());
        return VISITED;
    case VxNode::DOCUMENT_NODE:
    case VxNode::DOCUMENT_FRAGMENT_NODE:
        return VISITED;
    default:
        raiseSystemError(SYSERR_UNSUPPORTED_NODE_TYPE, LOC_DOCUMENT_DO_SAVE);
    }
}

// The node classes the direct walk knows to the letter: none of them overrides navigation,
// names or the saving hooks, so their links and fields stand for the virtual calls.
enum class OwnKind : uint8_t { Other, ElementNS, Element, Text };

// Asked on entering and on leaving each node: inlined into the walk.
inline __attribute__((always_inline)) OwnKind ownKind(const VxNode* n) {
    const std::type_info& t = typeid(*n);
    // One type_info per class in the library: pointers settle the common case.
    if (&t == &typeid(ElementNS)) return OwnKind::ElementNS;
    if (&t == &typeid(VxTextNode)) return OwnKind::Text;
    if (&t == &typeid(Element)) return OwnKind::Element;
    if (t == typeid(ElementNS)) return OwnKind::ElementNS;
    if (t == typeid(VxTextNode)) return OwnKind::Text;
    if (t == typeid(Element)) return OwnKind::Element;
    return OwnKind::Other;
}

} // namespace

void VxDocument::doSave(VxNode* node, bool startOnly) {
    VxXmlSerializer* s = getSerializer();
    VxElement* root = getDocumentElement();
    bool svg = root && root->getNamespaceUri() == VxName(VxN::http___www_w3_org_2000_svg);
    UnicodeString scratch; // text of plain text nodes, reused from node to node
    // The library's own serializer (not a subclass, which may change how text is written) takes
    // UTF-8 text as it is stored, and its calls are made directly.
    XmlSerializerImpl* fast =
        s->getTypeID() == TypeId::XmlSerializerImpl ? static_cast<XmlSerializerImpl*>(s) : nullptr;
    if (!fast || typeid(*s) != typeid(XmlSerializerImpl)) {
        VxTreeIterator it(node, nullptr, false, VxTreeIterator::PrePostOrder);
        while (VxNode* n = it.nextNode()) {
            const VisitResult r = visitNode(s, fast, n, it.atPostVisit(), svg, scratch);
            if (r == SKIP_CHILDREN) it.setAtPostVisit(true);
            if (r == STARTED_ELEMENT && startOnly) return;
        }
        return;
    }

    // The same walk as the tree iterator's (pre and post visits, a childless element left at
    // once), through the links of the library's own nodes and the virtual calls for others.
    // Loading goes as the virtual navigation does it: a loading node's first child, and the
    // sibling after the last child so far, are read in first.
    auto firstChild = [](VxNode* n, OwnKind k) -> VxNode* {
        if (k == OwnKind::Other) return n->getFirstChild();
        if (n->lastChild) return n->lastChild->nextSibling;
        return n->isLoading() ? n->VxNode::getFirstChild() : nullptr;
    };
    auto nextSibling = [](VxNode* n, OwnKind k) -> VxNode* {
        if (k == OwnKind::Other) return n->getNextSibling();
        if (!n->parent) return nullptr;
        if (n->parent->lastChild != n) return n->nextSibling;
        return n->VxNode::getNextSibling();
    };
    auto elementNs = [](VxNode* n, OwnKind k) {
        return k == OwnKind::ElementNS ? static_cast<ElementNS*>(n)->ElementNS::getNamespaceUri()
                                       : static_cast<Element*>(n)->Element::getNamespaceUri();
    };
    auto startElement = [&](VxNode* n, OwnKind k) {
        Element* e = static_cast<Element*>(n);
        fast->startTagFast(elementNs(n, k), e->Element::getPrefix(), e->Element::getLocalName());
        // Element classes keep the no-op finishAttributes; the attributes are walked without
        // making the map.
        for (VxNode* a = e->getFirstAttributeFast(); a; a = e->getNextAttributeFast(a)) {
            const std::type_info& type = typeid(*a);
            const bool ns = &type == &typeid(AttrNS);
            if (!ns && &type != &typeid(Attr)) {
                writeAttribute(fast, a, svg, scratch);
                continue;
            }
            Attr* at = static_cast<Attr*>(a);
            const VxName uri = ns ? static_cast<AttrNS*>(a)->AttrNS::getNamespaceUri()
                                  : a->VxNode::getNamespaceUri();
            const VxName prefix =
                ns ? static_cast<AttrNS*>(a)->AttrNS::getPrefix() : a->VxNode::getPrefix();
            VxCompactText::View compact;
            if (at->compactText(compact)) {
                // Text kept compactly (nearly every loaded value), written as it is stored.
                if (!compact.utf16)
                    fast->attributeUtf8(uri, prefix, at->Attr::getLocalName(),
                                        static_cast<const char*>(compact.data), compact.size);
                else
                    fast->attributeFast(uri, prefix, at->Attr::getLocalName(),
                                        UnicodeString(false,
                                                      static_cast<const char16_t*>(compact.data),
                                                      static_cast<int32_t>(compact.size / 2)));
                continue;
            }
            const VxValue& stored = at->storedValue();
            if (stored.isString() && !stored.isLiteralString() && !stored.isUriString())
                fast->attributeFast(uri, prefix, at->Attr::getLocalName(), stored.getStringAlias());
            else
                writeAttribute(fast, a, svg, scratch);
        }
    };
    auto endElement = [&](VxNode* n, OwnKind k) {
        fast->endTagFast(elementNs(n, k), static_cast<Element*>(n)->Element::getLocalName());
    };
    auto writeText = [&](VxNode* n) {
        const VxCompactText::View v = static_cast<VxTextNode*>(n)->getDataView();
        if (!v.utf16)
            fast->XmlSerializerImpl::textUtf8(static_cast<const char*>(v.data), v.size);
        else
            fast->XmlSerializerImpl::text(UnicodeString(false, static_cast<const char16_t*>(v.data),
                                                        static_cast<int32_t>(v.size / 2)));
    };
    // Leaves a node (its post visit).
    auto leave = [&](VxNode* n, OwnKind k) {
        if (k == OwnKind::ElementNS || k == OwnKind::Element)
            endElement(n, k);
        else if (k == OwnKind::Text)
            writeText(n); // a text node with children is reported again, as by the iterator
        else
            visitNode(s, fast, n, true, svg, scratch);
    };

    VxNode* n = node;
    for (;;) {
        OwnKind k = ownKind(n);
        // Enter n.
        bool skipChildren = false;
        if (k == OwnKind::ElementNS || k == OwnKind::Element) {
            startElement(n, k);
            if (startOnly) return;
        } else if (k == OwnKind::Text) {
            writeText(n);
        } else {
            const VisitResult r = visitNode(s, fast, n, false, svg, scratch);
            if (r == STARTED_ELEMENT && startOnly) return;
            skipChildren = r == SKIP_CHILDREN;
        }
        if (!skipChildren) {
            if (VxNode* child = firstChild(n, k)) {
                n = child;
                continue;
            }
            // A childless element is left at once.
            if (k == OwnKind::ElementNS || k == OwnKind::Element ||
                (k == OwnKind::Other && n->isElementNode()))
                leave(n, k);
        }
        // Move on from the left node n: its next sibling, or else leave its parent.
        for (;;) {
            if (n == node) return;
            if (VxNode* next = nextSibling(n, k)) {
                n = next;
                break;
            }
            n = k == OwnKind::Other ? n->getParentNode() : n->parent;
            if (!n) return; // the walk left the tree
            k = ownKind(n);
            leave(n, k);
        }
    }
}

// ---- whole documents and subtrees ----

namespace {
// Detaches the serializer from a stream that is about to go away, also when writing failed.
struct StreamOutputGuard {
    VxXmlSerializer* s;
    ~StreamOutputGuard() {
        try {
            s->setOutput(static_cast<std::ostream*>(nullptr), UnicodeString());
        } catch (...) {
        }
    }
};
} // namespace

void VxDocument::save(const UnicodeString& uriText, VxNode* node, const UnicodeString& encoding,
                      const UnicodeString& processingInstruction) {
    VxXmlSerializer* s = getSerializer();
    s->setOutput(outputPath(uriText), encoding);
    s->startDocument(UnicodeString(), UnicodeString());
    if (!processingInstruction.isEmpty()) s->processingInstruction(processingInstruction);
    doSave(node ? node : this, false);
    s->endDocument();
}

void VxDocument::save(std::ostream& stream, VxNode* node, const UnicodeString& encoding,
                      const UnicodeString& processingInstruction) {
    VxXmlSerializer* s = getSerializer();
    StreamOutputGuard guard{s};
    s->setOutput(&stream, encoding);
    s->startDocument(UnicodeString(), UnicodeString());
    if (!processingInstruction.isEmpty()) s->processingInstruction(processingInstruction);
    doSave(node ? node : this, false);
    s->endDocument();
}

void VxDocument::save(const UnicodeString& uriText, VxNode* node, const UnicodeString& encoding) {
    save(uriText, node, encoding, UnicodeString());
}

void VxDocument::save(std::ostream& stream, VxNode* node, const UnicodeString& encoding) {
    save(stream, node, encoding, UnicodeString());
}

void VxDocument::save(const UnicodeString& uriText, VxNode* node) {
    save(uriText, node, UnicodeString(), UnicodeString());
}

void VxDocument::save(const UnicodeString& comment, const UnicodeString& docTypeDeclaration,
                      std::ostream& stream, VxNode* node, const UnicodeString& encoding) {
    VxXmlSerializer* s = getSerializer();
    StreamOutputGuard guard{s};
    s->setOutput(&stream, encoding);
    s->startDocument(UnicodeString(), UnicodeString());
    if (!comment.isEmpty()) s->comment(comment);
    if (!docTypeDeclaration.isEmpty()) s->docdecl(docTypeDeclaration);
    doSave(node ? node : this, false);
    s->endDocument();
}

UnicodeString VxDocument::saveXml(VxNode* node) {
    if (!node) node = this;
    std::ostringstream out;
    {
        VxXmlSerializer* s = getSerializer();
        StreamOutputGuard guard{s};
        s->setOutput(&out, u"UTF-8");
        if (node == this) s->startDocument(UnicodeString(), UnicodeString());
        doSave(node, false);
        s->endDocument();
    }
    return UnicodeString::fromUTF8(out.str());
}

// ---- streaming output ----

void VxDocument::saveDocumentElement(const UnicodeString& uriText) {
    VxXmlSerializer* s = getSerializer();
    s->setOutput(outputPath(uriText), UnicodeString());
    s->startDocument(UnicodeString(), UnicodeString());
    if (VxElement* root = getDocumentElement()) doSave(root, true);
}

void VxDocument::saveDocumentElement(std::ostream& stream) {
    VxXmlSerializer* s = getSerializer();
    s->setOutput(&stream, UnicodeString());
    s->startDocument(UnicodeString(), UnicodeString());
    if (VxElement* root = getDocumentElement()) doSave(root, true);
}

void VxDocument::saveChildElement(VxNode* node) {
    doSave(node, false);
}

void VxDocument::closeDocumentElement() {
    VxXmlSerializer* s = getSerializer();
    if (VxElement* root = getDocumentElement())
        s->endTag(root->getNamespaceUri(), root->getLocalName());
    s->endDocument();
}

// ---- stylesheet probe ----

namespace {
VxName stylesheetNamespace(VxName& rootName, VxXmlParser* p) {
    if (!p) {
        rootName = VxName();
        return VxName();
    }
    rootName = p->getName();
    VxName ns = p->getNamespace();
    const VxName xslt(VxN::http___www_w3_org_1999_XSL_Transform);
    if (ns == VxName(VxN::http___www_w3_org_1999_XSL_Format) && rootName == VxName(VxN::root)) {
        // An fo:root carrying xsl:version is a simplified stylesheet.
        for (int i = p->getAttributeCount() - 1; i >= 0; --i)
            if (p->getAttributeName(i) == VxName(VxN::version) &&
                p->getAttributeNamespace(i) == xslt)
                return xslt;
    }
    return ns;
}
} // namespace

VxName VxXmlUtil::getXSLStylesheetNamespace(VxName& rootName, std::istream& stream) {
    VxPtr<VxXmlParser> p = getRootParser(stream, nullptr, UnicodeString());
    return stylesheetNamespace(rootName, p.get());
}

VxName VxXmlUtil::getXSLStylesheetNamespace(VxName& rootName, const UnicodeString& uriText) {
    VxPtr<VxXmlParser> p = getRootParser(uriText);
    return stylesheetNamespace(rootName, p.get());
}

} // namespace VornCommon
