// Elements, attributes and their map, text nodes, factories and cloning.
#include "common/VxSystemError.h"
#include "dom/DomTestUtil.h"

#include <vorncommon/dom/AttrNodeMap.h>
#include <vorncommon/values/VxBuiltinNames.h>

using namespace VornCommon;
using namespace VornCommon::domtest;

namespace {

// Namespace names of the xml and xmlns prefixes, used as the expected results for the attributes
// created below.
const VxName kXmlNs(VxN::http___www_w3_org_XML_1998_namespace);
const VxName kXmlnsNs(VxN::http___www_w3_org_2000_xmlns_);

// Lists attributes in map order as "name=value " with a trailing space after each, so tests can
// check order, names and text values in one comparison; empty when the element has none.
std::string attrNames(const VxElement* e) {
    std::string s;
    if (!e->hasAttributes()) return s;
    const VxNamedNodeMap* map = e->getAttributes();
    for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
        s += nameOf(a) + "=" + utf8(a->getText()) + " ";
    return s;
}

// Checks the node class, name parts and node type chosen by each document factory, and that the
// document element is the first element child.
TEST(VxDocumentFactories, ClassesAndNames) {
    VxPtr<VxDocument> doc(new VxDocument);
    // A prefixed name given to createElement is split into prefix and local name, but the node
    // stays a plain Element.
    VxPtr<VxElement> plain = doc->createElement(VxName(u"p:x"));
    EXPECT_EQ(plain->getTypeID(), TypeId::Element);
    EXPECT_EQ(plain->getPrefix(), VxName(u"p"));
    EXPECT_EQ(plain->getLocalName(), VxName(u"x"));
    EXPECT_EQ(plain->getNodeName(), VxName(u"p:x"));
    EXPECT_EQ(plain->getNodeType(), VxNode::ELEMENT_NODE);
    // A count of 1 means only this VxPtr holds the element; nothing in the document keeps it yet.
    EXPECT_EQ(plain->getRefCount(), 1);
    EXPECT_EQ(plain->getOwnerDocument(), doc.get());

    // The two-argument NS form splits the qualified name itself and makes an ElementNS, which is
    // still an Element.
    VxPtr<VxElement> ns = doc->createElementNS(VxName(u"urn:a"), VxName(u"q:y"));
    EXPECT_EQ(ns->getTypeID(), TypeId::ElementNS);
    EXPECT_TRUE(ns->isA(TypeId::Element));
    EXPECT_EQ(ns->getNamespaceUri(), VxName(u"urn:a"));
    EXPECT_EQ(ns->getPrefix(), VxName(u"q"));
    EXPECT_EQ(ns->getLocalName(), VxName(u"y"));

    struct AttrCase {
        VxPtr<VxAttr> attr;
        unsigned int typeId;
        const char16_t* nodeName;
        const char16_t* prefix;
        const char16_t* local;
        VxName ns;
    };
    // createAttribute makes an AttrNS for any prefixed name and for xmlns. Only xmlns, xmlns: and
    // xml: get a fixed namespace; z:w keeps an empty one. createAttributeNS with an empty
    // namespace makes a plain VxAttr.
    const AttrCase cases[] = {
        {doc->createAttribute(VxName(u"a")), TypeId::VxAttr, u"a", u"", u"a", VxName()},
        {doc->createAttribute(VxName(u"xmlns")), TypeId::AttrNS, u"xmlns", u"", u"xmlns", kXmlnsNs},
        {doc->createAttribute(VxName(u"xmlns:p")), TypeId::AttrNS, u"xmlns:p", u"xmlns", u"p",
         kXmlnsNs},
        {doc->createAttribute(VxName(u"xml:lang")), TypeId::AttrNS, u"xml:lang", u"xml", u"lang",
         kXmlNs},
        {doc->createAttribute(VxName(u"z:w")), TypeId::AttrNS, u"z:w", u"z", u"w", VxName()},
        {doc->createAttributeNS(VxName(), VxName(), VxName(u"b")), TypeId::VxAttr, u"b", u"", u"b",
         VxName()},
        {doc->createAttributeNS(VxName(u"urn:n"), VxName(u"c")), TypeId::AttrNS, u"c", u"", u"c",
         VxName(u"urn:n")},
        {doc->createAttributeNS(VxName(u"urn:n"), VxName(u"n:d")), TypeId::AttrNS, u"n:d", u"n",
         u"d", VxName(u"urn:n")},
    };
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(utf8(c.nodeName));
        EXPECT_EQ(c.attr->getTypeID(), c.typeId);
        EXPECT_EQ(c.attr->getNodeName(), VxName(c.nodeName));
        EXPECT_EQ(c.attr->getPrefix(), VxName(c.prefix));
        EXPECT_EQ(c.attr->getLocalName(), VxName(c.local));
        EXPECT_EQ(c.attr->getNamespaceUri(), c.ns);
        EXPECT_EQ(c.attr->getNodeType(), VxNode::ATTRIBUTE_NODE);
        // A new attribute has a null value, not an empty string.
        EXPECT_TRUE(c.attr->getValue().isNull());
    }
    EXPECT_EQ(utf8(cases[0].attr->getTypeName()), "VxAttr");

    VxPtr<VxTextNode> text = doc->createTextNode(u"hi");
    EXPECT_EQ(text->getNodeName(), VxName(u"#text"));
    EXPECT_EQ(text->getNodeType(), VxNode::TEXT_NODE);
    // A processing instruction counts as text and reports #text as its local name.
    VxPtr<VxPINode> pi = doc->createProcessingInstruction(u"target data");
    EXPECT_EQ(pi->getNodeType(), VxNode::PROCESSING_INSTRUCTION_NODE);
    EXPECT_TRUE(pi->isText());
    EXPECT_EQ(pi->getLocalName(), VxName(u"#text"));
    VxPtr<VxDocumentFragment> frag = doc->createDocumentFragment();
    EXPECT_EQ(frag->getNodeName(), VxName(u"#document-fragment"));
    EXPECT_EQ(frag->getNodeType(), VxNode::DOCUMENT_FRAGMENT_NODE);
    EXPECT_EQ(doc->getNodeName(), VxName(u"#document"));
    EXPECT_EQ(doc->getOwnerDocument(), nullptr);
    // A text-node element returns the text it was created with.
    EXPECT_EQ(utf8(doc->createTextNodeElement(u"t", nullptr)->getText()), "t");

    EXPECT_EQ(doc->getDocumentElement(), nullptr);
    // The processing instruction is appended first, so getDocumentElement must skip non-element
    // children.
    doc->appendChild(pi);
    doc->appendChild(plain);
    EXPECT_EQ(doc->getDocumentElement(), plain.get());
}

// Named set, get and remove of attributes, in plain and namespace-aware forms.
TEST(VxElementAttributes, SetGetRemove) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    EXPECT_FALSE(e->hasAttributes());
    EXPECT_TRUE(e->getAttribute(VxName(u"a")).isNull());
    EXPECT_EQ(e->getAttributeNode(VxName(u"a")), nullptr);
    EXPECT_NE(e->getAttributes(), nullptr); // always answers a map
    EXPECT_EQ(e->getAttributes()->getLength(), 0);
    EXPECT_FALSE(e->hasAttributes());

    // Attributes keep insertion order; setting "a" again changes its value but leaves it first.
    e->setAttribute(VxName(u"a"), VxValue(u"1"));
    e->setAttribute(VxName(u"b"), VxValue(2));
    e->setAttribute(VxName(u"a"), VxValue(u"3")); // same name: one attribute, new value
    EXPECT_EQ(attrNames(e), "a=3 b=2 ");
    EXPECT_TRUE(e->hasAttribute(VxName(u"b")));
    EXPECT_EQ(e->getAttribute(VxName(u"b")).getIntegerValue(), 2);

    // Typed values are kept as they were set; text goes through their text form.
    e->setAttribute(VxName(u"w"), VxValue(12.5f, VX_UNIT_PT));
    VxValue w = e->getAttribute(VxName(u"w"));
    EXPECT_TRUE(w.isReal());
    EXPECT_EQ(w.getUnitType(), VX_UNIT_PT);
    EXPECT_EQ(utf8(e->getAttributeNode(VxName(u"w"))->getText()), "12.5pt");
    e->getAttributeNode(VxName(u"w"))->setText(u"3cm");
    EXPECT_TRUE(e->getAttribute(VxName(u"w")).isString());
    // setAttributeEx takes namespace, prefix and local name separately plus a text value, stored
    // as a string.
    e->setAttributeEx(VxName(), VxName(), VxName(u"s"), u"text");
    EXPECT_TRUE(e->getAttribute(VxName(u"s")).isString());
    EXPECT_EQ(attrNames(e), "a=3 b=2 w=3cm s=text ");

    // An attribute with the same local name as "a" but in a namespace is a separate attribute.
    e->setAttributeNS(VxName(u"urn:x"), VxName(u"x"), VxName(u"a"), VxValue(u"ns"));
    EXPECT_EQ(attrNames(e), "a=3 b=2 w=3cm s=text x:a=ns ");
    // Same namespace and local name with a new prefix: renamed in place.
    e->setAttributeNS(VxName(u"urn:x"), VxName(u"y:a"), VxValue(u"ns2"));
    EXPECT_EQ(attrNames(e), "a=3 b=2 w=3cm s=text y:a=ns2 ");
    EXPECT_EQ(utf8(e->getAttributeNS(VxName(u"urn:x"), VxName(u"a")).toString()), "ns2");
    EXPECT_TRUE(e->hasAttributeNS(VxName(u"urn:x"), VxName(u"a")));
    EXPECT_TRUE(e->hasAttributeLocal(VxName(u"a")));

    std::vector<VxPtr<VxAttr>> nodes;
    // Collects every attribute with the local name whatever its namespace, in map order; a null
    // output vector is accepted.
    e->getAttributeNodeLocal(VxName(u"a"), &nodes);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nameOf(nodes[1]), "y:a");
    e->getAttributeNodeLocal(VxName(u"a"), nullptr);
    std::vector<VxValue> values;
    e->getAttributeLocal(VxName(u"a"), &values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(utf8(values[0].toString()), "3");

    e->removeAttribute(VxName(u"b"));
    // Removing a name that is not present is a no-op and does not throw.
    e->removeAttribute(VxName(u"nothing"));
    e->removeAttributeNS(VxName(u"urn:x"), VxName(u"a"));
    EXPECT_EQ(attrNames(e), "a=3 w=3cm s=text ");
}

// Attribute nodes set by node: ownership, refused arguments with their error codes, replacement
// and removal.
TEST(VxElementAttributes, NodeSettersAndTheirErrors) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxDocument> other(new VxDocument);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    VxPtr<VxElement> f = doc->createElement(VxName(u"f"));
    VxPtr<VxAttr> a1 = doc->createAttribute(VxName(u"a"));
    a1->setValue(VxValue(u"1"));
    // Null comes back because no attribute of that name was replaced.
    EXPECT_EQ(e->setAttributeNode(a1).get(), nullptr);
    EXPECT_EQ(a1->getOwnerElement(), e.get());
    EXPECT_EQ(a1->getParentNode(), nullptr); // not a child
    // Two references: the test's pointer and the element holding the attribute.
    EXPECT_EQ(a1->getRefCount(), 2);

    VxPtr<VxAttr> foreign = other->createAttribute(VxName(u"a"));
    VxPtr<VxElement> notAttr = doc->createElement(VxName(u"a"));
    struct Case {
        const char* what;
        VxNode* arg;
        unsigned short code;
    };
    const Case cases[] = {
        {"null", nullptr, SYSERR_NULL_ARGUMENT},
        {"other document", foreign, SYSERR_WRONG_DOCUMENT},
        {"not an attribute", notAttr, SYSERR_NOT_ATTR},
        {"already here", a1, SYSERR_ATTR_IN_USE},
    };
    AttrNodeMap* map = static_cast<AttrNodeMap*>(e->getAttributes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each bad argument is tried through both map setters, and each must throw with the
        // setter's own source name.
        for (int ns = 0; ns < 2; ++ns) {
            try {
                if (ns)
                    map->setNamedItemNS(c.arg);
                else
                    map->setNamedItem(c.arg);
                ADD_FAILURE() << "no error";
            } catch (const VxError& err) {
                EXPECT_EQ(err.getErrorCode(), c.code);
                EXPECT_EQ(utf8(err.getSource()), ns ? "VornCommon::AttrNodeMap::setNamedItemNS"
                                                    : "VornCommon::AttrNodeMap::setNamedItem");
            }
            // A refused set leaves the map exactly as it was.
            EXPECT_EQ(attrNames(e), "a=1 ");
        }
    }
    // Attached elsewhere counts as well.
    EXPECT_EQ(errorCodeOf([&] { f->setAttributeNode(a1); }), SYSERR_ATTR_IN_USE);
    EXPECT_FALSE(f->hasAttributes());

    // Replacing by qualified name returns the old attribute, now unowned.
    VxPtr<VxAttr> a2 = doc->createAttribute(VxName(u"a"));
    a2->setValue(VxValue(u"2"));
    // Replacement by qualified name returns the old node and clears its owner; its count of 2 is
    // the test's a1 and old, the element no longer holding it.
    VxPtr<VxAttr> old = e->setAttributeNode(a2);
    EXPECT_EQ(old.get(), a1.get());
    EXPECT_EQ(a1->getOwnerElement(), nullptr);
    EXPECT_EQ(a1->getRefCount(), 2); // the test's two pointers
    EXPECT_EQ(attrNames(e), "a=2 ");
    f->setAttributeNode(a1); // free again: may be set elsewhere
    EXPECT_EQ(attrNames(f), "a=1 ");

    VxPtr<VxAttr> n1 = doc->createAttributeNS(VxName(u"urn:n"), VxName(u"p:n"));
    VxPtr<VxAttr> n2 = doc->createAttributeNS(VxName(u"urn:n"), VxName(u"q:n"));
    e->setAttributeNodeNS(n1);
    e->setAttribute(VxName(u"z"), VxValue(u"z"));
    // Namespace replacement matches namespace and local name, so q:n replaces p:n and takes its
    // position before z; its value prints empty because it was never set.
    EXPECT_EQ(e->setAttributeNodeNS(n2).get(), n1.get()); // same namespace and local name
    EXPECT_EQ(attrNames(e), "a=2 q:n= z=z ");

    EXPECT_EQ(errorCodeOf([&] { e->removeAttributeNode(nullptr); }), SYSERR_NULL_ARGUMENT);
    // Removing an attribute owned by another element returns null without an error and leaves the
    // other element unchanged.
    EXPECT_EQ(e->removeAttributeNode(a1).get(), nullptr); // f's, not e's
    EXPECT_EQ(attrNames(f), "a=1 ");
    VxPtr<VxAttr> removed = e->removeAttributeNode(n2);
    EXPECT_EQ(removed.get(), n2.get());
    EXPECT_EQ(n2->getOwnerElement(), nullptr);
    EXPECT_EQ(attrNames(e), "a=2 z=z ");
}

// Indexed access, chain navigation, the iterator and removal at each end of the attribute map.
TEST(AttrNodeMap, ChainOperations) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    for (const char16_t* n : {u"a", u"b", u"c"}) e->setAttribute(VxName(n), VxValue(n));
    VxNamedNodeMap* map = e->getAttributes();
    EXPECT_EQ(map->getLength(), 3);
    EXPECT_EQ(nameOf(map->item(0)), "a");
    EXPECT_EQ(nameOf(map->item(2)), "c");
    // Indexes past the end and negative indexes both give null instead of throwing.
    EXPECT_EQ(map->item(3), nullptr);
    EXPECT_EQ(map->item(-1), nullptr);
    EXPECT_EQ(nameOf(map->getLastNode()), "c");
    EXPECT_EQ(map->getNextNode(map->getLastNode()), nullptr);
    EXPECT_EQ(nameOf(map->getPreviousNode(map->getLastNode())), "b");
    EXPECT_EQ(map->getPreviousNode(map->getFirstNode()), nullptr);
    EXPECT_EQ(nameOf(map->getNamedItem(VxName(u"b"))), "b");
    EXPECT_EQ(map->getNamedItemNS(VxName(u"urn:none"), VxName(u"b")), nullptr);
    EXPECT_EQ(map->removeNamedItem(VxName(u"zz")).get(), nullptr);

    // Iterating the map as a collection.
    std::string s;
    VxNodeIterator it = map->getIterator();
    while (VxNode* n = it.nextNode()) s += nameOf(n);
    EXPECT_EQ(s, "abc");

    // Remove last, first, then the only one: the map returns to empty and accepts more.
    for (const char16_t* n : {u"c", u"a", u"b"}) {
        VxPtr<VxNode> r = map->removeNamedItem(VxName(n));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->getRefCount(), 1);
        EXPECT_EQ(static_cast<VxAttr*>(r.get())->getOwnerElement(), nullptr);
    }
    EXPECT_FALSE(e->hasAttributes());
    EXPECT_EQ(map->getFirstNode(), nullptr);
    EXPECT_EQ(map->getLength(), 0);
    e->setAttribute(VxName(u"n"), VxValue(u"new"));
    EXPECT_TRUE(e->hasAttributes());
    EXPECT_EQ(attrNames(e), "n=new ");

    // Attributes outlive their element when held; their owner is cleared.
    VxPtr<VxAttr> held(e->getAttributeNode(VxName(u"n")));
    e = nullptr;
    EXPECT_EQ(held->getOwnerElement(), nullptr);
    EXPECT_EQ(held->getRefCount(), 1);
}

// Length in UTF-16 units, the bidi-done level, and conversion between data, text and node value.
TEST(VxTextNode, DataLengthBidiAndValues) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxTextNode> t = doc->createTextNode(UnicodeString(u"a\U0001F600"));
    // 'a' plus a surrogate pair gives 1 + 2 = 3 units.
    EXPECT_EQ(t->getLength(), 3); // a surrogate pair counts two
    EXPECT_FALSE(t->isBidiDone());
    t->bidiDone(0);
    EXPECT_TRUE(t->isBidiDone());
    // Levels out of the byte's range keep their sign, and text changes keep the level.
    t->bidiDone(1000);
    t->setData(u"a longer text than fits in the node itself");
    EXPECT_TRUE(t->isBidiDone());
    t->bidiDone(-1000);
    // A negative level reads as not done, so the sign survives the large value given.
    EXPECT_FALSE(t->isBidiDone());
    t->bidiDone(126);
    EXPECT_TRUE(t->getNodeValue().isString());
    // A non-string node value is stored as its text, so 7 is read back as "7".
    t->setNodeValue(VxValue(7));
    EXPECT_EQ(utf8(t->getData()), "7");
    t->setData(u"d");
    EXPECT_EQ(utf8(t->getText()), "d");
    t->setText(u"e");
    EXPECT_EQ(utf8(t->getNodeValue().toString()), "e");
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    EXPECT_EQ(utf8(e->getText()), "");
    EXPECT_TRUE(e->getNodeValue().isNull());
}

// Shallow and deep cloning of an element, and node kinds that cannot be cloned.
TEST(VxCloning, ElementsTextAndUnclonableNodes) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> root = doc->createElement(VxName(u"root"));
    doc->appendChild(root);
    // The xmlns:p declaration on the root is what lets the deep clone below resolve p:e to urn:p.
    root->setAttribute(VxName(u"xmlns:p"), VxValue(u"urn:p"));
    VxPtr<VxElement> e = doc->createElement(VxName(u"p:e"));
    root->appendChild(e);
    e->setAttribute(VxName(u"a"), VxValue(5));
    e->setAttribute(VxName(u"xml:lang"), VxValue(u"en"));
    e->setSourceLineNumber(9);
    // Both the loaded flag and an arbitrary flag bit are copied by the deep clone; the source line
    // number is not and comes back as -1.
    e->setFlag(VxNode::FLAG_LOADED | 0x100, true);
    e->appendChildText(u"hello");
    VxPtr<VxElement> inner = doc->createElement(VxName(u"i"));
    e->appendChild(inner);
    inner->appendChildText(u"world");
    VxPtr<VxTextNode> t = static_cast<VxTextNode*>(e->getFirstChild());
    t->bidiDone(2);

    VxPtr<VxNode> shallow = e->cloneNode(false);
    EXPECT_FALSE(shallow->hasChildNodes());

    VxPtr<VxNode> deep = e->cloneNode(true);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->getTypeID(), TypeId::ElementNS);
    EXPECT_EQ(deep->getNamespaceUri(), VxName(u"urn:p")); // resolved at cloning time
    EXPECT_EQ(deep->getNodeName(), VxName(u"p:e"));
    EXPECT_EQ(deep->getParentNode(), nullptr);
    EXPECT_EQ(attrNames(static_cast<VxElement*>(deep.get())), "a=5 xml:lang=en ");
    EXPECT_EQ(static_cast<VxElement*>(deep.get())->getAttribute(VxName(u"a")).getIntegerValue(), 5);
    EXPECT_EQ(
        static_cast<VxElement*>(deep.get())
            ->getAttributeNS(VxName(VxN::http___www_w3_org_XML_1998_namespace), VxName(u"lang"))
            .toString(),
        UnicodeString(u"en"));
    EXPECT_TRUE(deep->getFlag(0x100));
    EXPECT_TRUE(deep->getFlag(VxNode::FLAG_LOADED));
    EXPECT_EQ(deep->getSourceLineNumber(), -1);
    EXPECT_EQ(utf8(deep->getInnerText()), "helloworld");
    // The bidi state of the text child is copied, but the child is a new node, not the original.
    EXPECT_TRUE(deep->getFirstChild()->isBidiDone());
    EXPECT_NE(deep->getFirstChild(), t.get());
    EXPECT_TRUE(ringIsSound(deep));

    VxPtr<VxPINode> pi = doc->createProcessingInstruction(u"pi data");
    VxPtr<VxNode> piClone = pi->cloneNode(false);
    EXPECT_EQ(piClone->getNodeType(), VxNode::PROCESSING_INSTRUCTION_NODE);
    EXPECT_EQ(utf8(piClone->getText()), "pi data");

    // Attributes and fragments clone to null instead of throwing.
    EXPECT_FALSE(doc->createAttribute(VxName(u"a"))->cloneNode(true));
    EXPECT_FALSE(doc->createDocumentFragment()->cloneNode(true));
    // Because the fragment child clones to null, a deep clone of its parent fails with a
    // null-argument error.
    e->appendChild(doc->createDocumentFragment());
    EXPECT_EQ(errorCodeOf([&] { e->cloneNode(true); }), SYSERR_NULL_ARGUMENT);
}

} // namespace
