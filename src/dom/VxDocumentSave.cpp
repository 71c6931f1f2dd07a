// Saving: walking a tree and driving the serializer; the stylesheet namespace probe.
#include <vorncommon/dom/VxDocument.h>

#include <sstream>
#include <typeinfo>

#include <vorncommon/dom/VxAttr.h>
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

// Writes the attributes of an element whose start tag is open; `scratch` is a buffer reused
// from attribute to attribute.
void writeAttributes(VxXmlSerializer* s, VxNode* element, bool svg, UnicodeString& scratch) {
    // The library's own elements are walked without making their attribute maps.
    const std::type_info& elementType = typeid(*element);
    const VxElement* own = elementType == typeid(ElementNS) || elementType == typeid(Element)
                               ? static_cast<const VxElement*>(element)
                               : nullptr;
    VxNamedNodeMap* map = own ? nullptr : element->getAttributes();
    if (!own && !map) return;
    for (VxNode* a = own ? own->getFirstAttributeFast() : map->getFirstNode(); a;
         a = own ? own->getNextAttributeFast(a) : map->getNextNode(a)) {
        const std::type_info& type = typeid(*a);
        if (type == typeid(AttrNS) || type == typeid(Attr)) {
            // The library's own attribute holding a plain string (nearly every loaded one): its
            // text lent as it is stored, without copying the value (a locked count up and down).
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
                continue;
            }
            const VxValue& stored = static_cast<Attr*>(a)->storedValue();
            if (stored.isString() && !stored.isLiteralString() && !stored.isUriString()) {
                s->attribute(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(),
                             stored.getStringAlias());
                continue;
            }
        }
        VxValue v = a->getNodeValue();
        if (v.isNull()) continue;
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
}

} // namespace

void VxDocument::doSave(VxNode* node, bool startOnly) {
    VxXmlSerializer* s = getSerializer();
    VxElement* root = getDocumentElement();
    bool svg = root && root->getNamespaceUri() == VxName(VxN::http___www_w3_org_2000_svg);
    VxTreeIterator it(node, nullptr, false, VxTreeIterator::PrePostOrder);
    UnicodeString scratch; // text of plain text nodes, reused from node to node
    // The library's own serializer (not a subclass, which may change how text is written) takes
    // UTF-8 text as it is stored.
    XmlSerializerImpl* fast =
        s->getTypeID() == TypeId::XmlSerializerImpl ? static_cast<XmlSerializerImpl*>(s) : nullptr;
    while (VxNode* n = it.nextNode()) {
        switch (n->getNodeType()) {
        case ELEMENT_NODE:
            if (it.atPostVisit()) {
                s->endTag(n->getNamespaceUri(), n->getLocalName());
                break;
            }
            if (n->isText() && n->getLocalName() == VxName(VxN::_text)) {
                // An element standing for text: its text, not its markup.
                s->text(n->getText());
                it.setAtPostVisit(true);
                break;
            }
            s->startTag(n->getNamespaceUri(), n->getPrefix(), n->getLocalName());
            n->finishAttributes();
            writeAttributes(s, n, svg, scratch);
            if (startOnly) return;
            break;
        case TEXT_NODE:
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
            break;
        case PROCESSING_INSTRUCTION_NODE:
            s->processingInstruction(n->getText());
            break;
        case DOCUMENT_NODE:
        case DOCUMENT_FRAGMENT_NODE:
            break;
        default:
            raiseSystemError(SYSERR_UNSUPPORTED_NODE_TYPE, LOC_DOCUMENT_DO_SAVE);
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
