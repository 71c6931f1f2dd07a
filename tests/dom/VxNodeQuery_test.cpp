// Namespace look-ups, base URIs, source positions, inner text and position queries.
#include "dom/DomTestUtil.h"

#include <vorncommon/values/VxBuiltinNames.h>

using namespace VornCommon;
using namespace VornCommon::domtest;

namespace {

// XML namespace name passed to setAttributeNS so that xml:base is stored as a namespaced attribute
// rather than under a plain "xml:base" name.
const VxName kXmlNs(VxN::http___www_w3_org_XML_1998_namespace);
const VxName kXmlnsNs(VxN::http___www_w3_org_2000_xmlns_);

// <root xmlns="urn:default" xmlns:p="urn:p">
//   <p:child xmlns:q="urn:q">text</p:child>
//   <plain xmlns=""/>
//   <ns:bound xmlns:ns="urn:ns"/>   (an ElementNS: namespace stored)
// </root>
struct NsTree {
    // Declared before the element pointers so that the document exists when the constructor body
    // calls createElement on it.
    VxPtr<VxDocument> doc{new VxDocument};
    VxPtr<VxElement> root, child, plain, bound;
    VxPtr<VxTextNode> text;

    // Namespace declarations are added with setAttribute as ordinary attributes, so every look-up
    // must find them by walking the tree; only bound also stores a namespace from createElementNS.
    NsTree() {
        root = doc->createElement(VxName(u"root"));
        doc->appendChild(root);
        root->setAttribute(VxName(u"xmlns"), VxValue(u"urn:default"));
        root->setAttribute(VxName(u"xmlns:p"), VxValue(u"urn:p"));
        child = doc->createElement(VxName(u"p:child"));
        root->appendChild(child);
        child->setAttribute(VxName(u"xmlns:q"), VxValue(u"urn:q"));
        text = doc->createTextNode(u"text");
        child->appendChild(text);
        plain = doc->createElement(VxName(u"plain"));
        root->appendChild(plain);
        plain->setAttribute(VxName(u"xmlns"), VxValue(u""));
        bound = doc->createElementNS(VxName(u"urn:ns"), VxName(u"ns:bound"));
        root->appendChild(bound);
    }
};

// An empty VxName stands for the default namespace, so passing none asks for the xmlns binding in
// scope.
TEST(VxNodeNamespaces, LookupNamespaceUri) {
    NsTree t;
    const VxName none;
    EXPECT_EQ(t.root->lookupNamespaceUri(none), VxName(u"urn:default"));
    EXPECT_EQ(t.root->lookupNamespaceUri(VxName(u"p")), VxName(u"urn:p"));
    EXPECT_EQ(t.root->lookupNamespaceUri(VxName(u"q")), none); // declared below, not in scope
    EXPECT_EQ(t.child->lookupNamespaceUri(VxName(u"q")), VxName(u"urn:q"));
    EXPECT_EQ(t.child->lookupNamespaceUri(none), VxName(u"urn:default"));
    EXPECT_EQ(t.text->lookupNamespaceUri(VxName(u"q")), VxName(u"urn:q"));    // asks its parent
    EXPECT_EQ(t.plain->lookupNamespaceUri(none), none);                       // xmlns="" undeclares
    EXPECT_EQ(t.bound->lookupNamespaceUri(VxName(u"ns")), VxName(u"urn:ns")); // its own binding
    EXPECT_EQ(t.doc->lookupNamespaceUri(VxName(u"p")), VxName(u"urn:p"));     // document element
    VxAttr* attr = t.child->getAttributeNode(VxName(u"xmlns:q"));
    // An attached attribute resolves through its owner element; here child, which sees p from
    // root.
    EXPECT_EQ(attr->lookupNamespaceUri(VxName(u"p")), VxName(u"urn:p")); // owner element
    VxPtr<VxAttr> loose = t.doc->createAttribute(VxName(u"x"));
    // An attribute made by the document but never set on an element has no owner, so nothing is in
    // scope.
    EXPECT_EQ(loose->lookupNamespaceUri(VxName(u"p")), none);
    VxPtr<VxDocumentFragment> frag = t.doc->createDocumentFragment();
    // A fragment finds nothing, even though it was made by a document whose element declares p.
    EXPECT_EQ(frag->lookupNamespaceUri(VxName(u"p")), none);
}

// Elements made without createElementNS resolve their prefix against the declarations above them
// at the time of the call, not at creation.
TEST(VxNodeNamespaces, PlainElementsResolveTheirNamespaceWhereTheyStand) {
    NsTree t;
    EXPECT_EQ(t.child->getNamespaceUri(), VxName(u"urn:p"));
    EXPECT_EQ(t.root->getNamespaceUri(), VxName(u"urn:default"));
    EXPECT_EQ(t.plain->getNamespaceUri(), VxName());
    EXPECT_EQ(t.bound->getNamespaceUri(), VxName(u"urn:ns"));

    // Moved under another declaration of "p", the same element reports the new namespace.
    t.bound->setAttribute(VxName(u"xmlns:p"), VxValue(u"urn:other"));
    // The nearer xmlns:p on bound now shadows root's binding, so child reports urn:other.
    t.bound->appendChild(t.child);
    EXPECT_EQ(t.child->getNamespaceUri(), VxName(u"urn:other"));
    VxPtr<VxNode> out = t.bound->removeChild(t.child);
    // Once detached, child has no ancestor that declares p, so its namespace is empty.
    EXPECT_EQ(t.child->getNamespaceUri(), VxName());
}

TEST(VxNodeNamespaces, PrefixedAttributesResolveThroughTheirOwner) {
    NsTree t;
    VxPtr<VxAttr> a = t.doc->createAttribute(VxName(u"p:attr"));
    EXPECT_EQ(a->getPrefix(), VxName(u"p"));
    EXPECT_EQ(a->getNamespaceUri(), VxName()); // unattached
    t.child->setAttributeNode(a);
    EXPECT_EQ(a->getNamespaceUri(), VxName(u"urn:p"));
    // createAttribute leaves the value unset, so the namespaced read yields a null value until
    // setValue runs.
    EXPECT_EQ(t.child->getAttributeNS(VxName(u"urn:p"), VxName(u"attr")).isNull(), true);
    a->setValue(VxValue(u"v"));
    EXPECT_EQ(utf8(t.child->getAttributeNS(VxName(u"urn:p"), VxName(u"attr")).toString()), "v");
}

TEST(VxNodeNamespaces, LookupPrefix) {
    NsTree t;
    EXPECT_EQ(t.child->lookupPrefix(VxName(u"urn:p")), VxName(u"p"));
    EXPECT_EQ(t.child->lookupPrefix(VxName(u"urn:q")), VxName(u"q"));
    EXPECT_EQ(t.root->lookupPrefix(VxName(u"urn:q")), VxName());
    EXPECT_EQ(t.bound->lookupPrefix(VxName(u"urn:ns")), VxName(u"ns"));
    EXPECT_EQ(t.text->lookupPrefix(VxName(u"urn:q")), VxName(u"q"));
    EXPECT_EQ(t.doc->lookupPrefix(VxName(u"urn:p")), VxName(u"p"));

    // A prefix redeclared below is not an answer for the outer namespace.
    t.child->setAttribute(VxName(u"xmlns:p"), VxValue(u"urn:inner"));
    // child now binds p to urn:inner, which hides root's binding of p to urn:p, so no prefix in
    // scope at child maps to urn:p.
    EXPECT_EQ(t.child->lookupPrefix(VxName(u"urn:p")), VxName());
    EXPECT_EQ(t.child->lookupPrefix(VxName(u"urn:inner")), VxName(u"p"));
}

TEST(VxNodeNamespaces, IsDefaultNamespace) {
    NsTree t;
    EXPECT_TRUE(t.root->isDefaultNamespace(VxName(u"urn:default")));
    EXPECT_FALSE(t.root->isDefaultNamespace(VxName(u"urn:p")));
    EXPECT_TRUE(t.child->isDefaultNamespace(VxName(u"urn:default"))); // prefixed: asks up
    EXPECT_TRUE(t.text->isDefaultNamespace(VxName(u"urn:default")));
    // xmlns="" on plain makes the empty name its default namespace.
    EXPECT_TRUE(t.plain->isDefaultNamespace(VxName()));
    EXPECT_TRUE(t.doc->isDefaultNamespace(VxName(u"urn:default")));
    VxPtr<VxDocumentFragment> frag = t.doc->createDocumentFragment();
    // A fragment has no default namespace, so even the empty name is rejected.
    EXPECT_FALSE(frag->isDefaultNamespace(VxName()));
}

// Each xml:base resolves against the base of the ancestors above it, e.g. "sub/" on mid against
// .../dir/doc.xml gives .../dir/sub/, then "x.xml" on leaf gives .../dir/sub/x.xml.
TEST(VxNodeBaseUri, XmlBaseResolvesAgainstTheAncestors) {
    VxPtr<VxDocument> doc(new VxDocument);
    EXPECT_EQ(utf8(doc->getBaseUri()), "");
    doc->setBaseUri(u"http://example.com/dir/doc.xml");
    EXPECT_TRUE(doc->isBaseUriSpecified());
    VxPtr<VxElement> root = doc->createElement(VxName(u"root"));
    doc->appendChild(root);
    VxPtr<VxElement> mid = doc->createElement(VxName(u"mid"));
    root->appendChild(mid);
    VxPtr<VxElement> leaf = doc->createElement(VxName(u"leaf"));
    mid->appendChild(leaf);
    VxPtr<VxTextNode> text = doc->createTextNode(u"t");
    leaf->appendChild(text);

    EXPECT_EQ(utf8(text->getBaseUri()), "http://example.com/dir/doc.xml");
    mid->setAttributeNS(kXmlNs, VxName(u"xml"), VxName(u"base"), VxValue(u"sub/"));
    EXPECT_EQ(utf8(leaf->getBaseUri()), "http://example.com/dir/sub/");
    leaf->setAttributeNS(kXmlNs, VxName(u"xml"), VxName(u"base"), VxValue(u"x.xml"));
    EXPECT_EQ(utf8(text->getBaseUri()), "http://example.com/dir/sub/x.xml");
    // Written under the plain name, this replaces the value set through setAttributeNS; the
    // absolute URI then discards the document's base, and leaf's "x.xml" resolves against it.
    mid->setAttribute(VxName(u"xml:base"), VxValue(u"http://other.org/a/"));
    EXPECT_EQ(utf8(text->getBaseUri()), "http://other.org/a/x.xml");

    VxPtr<VxElement> loose = doc->createElement(VxName(u"loose"));
    // A detached element still takes the base URI of the document that made it.
    EXPECT_EQ(utf8(loose->getBaseUri()), "http://example.com/dir/doc.xml");
    loose->setAttribute(VxName(u"xml:base"), VxValue(u"rel/"));
    EXPECT_EQ(utf8(loose->getBaseUri()), "rel/"); // no parent: taken as it is
}

// The expected positions match the nearest element before the node in document order, its parent
// included.
TEST(VxNodeSourcePosition, TextReportsTheNearestElement) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> root = doc->createElement(VxName(u"root"));
    doc->appendChild(root);
    root->setSourceLineNumber(3);
    root->setSourceColumnNumber(4);
    VxPtr<VxTextNode> first = doc->createTextNode(u"a");
    root->appendChild(first);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    root->appendChild(e);
    e->setSourceLineNumber(5);
    e->setSourceColumnNumber(6);
    VxPtr<VxTextNode> after = doc->createTextNode(u"b");
    root->appendChild(after);
    VxPtr<VxTextNode> after2 = doc->createTextNode(u"c");
    root->appendChild(after2);

    EXPECT_EQ(first->getSourceLineNumber(), 3);
    EXPECT_EQ(first->getSourceColumnNumber(), 4);
    // after2's previous siblings are the text after and then element e, so it reports e's 5 and 6
    // rather than root's position.
    EXPECT_EQ(after2->getSourceLineNumber(), 5);
    EXPECT_EQ(after2->getSourceColumnNumber(), 6);
    VxPtr<VxTextNode> loose = doc->createTextNode(u"x");
    // With no element to take a position from, -1 is returned.
    EXPECT_EQ(loose->getSourceLineNumber(), -1);
    VxPtr<VxElement> unset = doc->createElement(VxName(u"u"));
    root->appendChild(unset);
    EXPECT_EQ(unset->getSourceLineNumber(), 5); // falls back like any node
}

TEST(VxNodeText, InnerTextConcatenatesDescendantText) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> root = doc->createElement(VxName(u"root"));
    // root is never appended to the document; inner text does not need the node to be in a tree.
    root->appendChildText(u"a");
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    root->appendChild(e);
    e->appendChildText(u"b");
    VxPtr<VxElement> deeper = doc->createElement(VxName(u"d"));
    e->appendChild(deeper);
    deeper->appendChildText(u"c");
    // An element with no text contributes nothing to the concatenation.
    root->appendChild(doc->createElement(VxName(u"empty")));
    root->appendChildText(u"d");
    EXPECT_EQ(utf8(root->getInnerText()), "abcd");
    EXPECT_EQ(utf8(e->getInnerText()), "bc");
    // The first child is the text node "a", whose inner text is its own data.
    EXPECT_EQ(utf8(root->getFirstChild()->getInnerText()), "a");
    EXPECT_EQ(utf8(doc->createElement(VxName(u"x"))->getInnerText()), "");
}

// r(a(a1 a2) b(b1) c)
struct PosTree {
    VxPtr<VxDocument> doc{new VxDocument};
    VxPtr<VxElement> r, a, a1, a2, b, b1, c;
    // Creates the element and appends it to parent at once, so children follow their parent in
    // document order.
    VxPtr<VxElement> make(const char16_t* n, VxNode* parent) {
        VxPtr<VxElement> e = doc->createElement(VxName(n));
        parent->appendChild(e);
        return e;
    }
    PosTree() {
        // r sits directly under the document yet has depth 0, the same as a detached element.
        r = make(u"r", doc);
        a = make(u"a", r);
        a1 = make(u"a1", a);
        a2 = make(u"a2", a);
        b = make(u"b", r);
        b1 = make(u"b1", b);
        c = make(u"c", r);
    }
};

// Ancestors, descendants and the node itself are neither following nor preceding; only nodes in
// separate branches are ordered.
TEST(VxNodePosition, AxesAndAncestors) {
    PosTree t;
    EXPECT_TRUE(t.a1->isDescendantOf(t.r));
    EXPECT_FALSE(t.a1->isDescendantOf(t.a1));
    EXPECT_TRUE(t.a1->isDescendantOrSelfOf(t.a1));

    struct Case {
        VxNode* self;
        VxNode* other;
        bool following;
        bool preceding;
    };
    // For example, b follows a because a ends before b starts, while a against a1 is false both
    // ways, as a contains a1.
    const Case cases[] = {
        {t.b, t.a, true, false},   {t.b1, t.a2, true, false}, {t.c, t.a1, true, false},
        {t.a, t.b1, false, true},  {t.a2, t.c, false, true},  {t.a1, t.a2, false, true},
        {t.a1, t.a, false, false}, {t.a, t.a1, false, false}, {t.a, t.a, false, false},
        {t.b1, t.b, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(nameOf(k.self) + " vs " + nameOf(k.other));
        EXPECT_EQ(k.self->isFollowingOf(k.other), k.following);
        EXPECT_EQ(k.self->isPrecedingOf(k.other), k.preceding);
    }

    EXPECT_EQ(t.a1->getCommonAncestor(t.a2), t.a.get());
    EXPECT_EQ(t.a1->getCommonAncestor(t.b1), t.r.get());
    EXPECT_EQ(t.a1->getCommonAncestor(t.a), t.r.get()); // proper ancestors only
    EXPECT_EQ(t.a1->getCommonAncestorOrSelf(t.a), t.a.get());
    EXPECT_EQ(t.a->getCommonAncestorOrSelf(t.a1), t.a.get());
    // A null argument gives null rather than failing.
    EXPECT_EQ(t.a->getCommonAncestorOrSelf(nullptr), nullptr);
    VxPtr<VxElement> loose = t.doc->createElement(VxName(u"l"));
    // A detached element shares no ancestor with the tree, so the result is null.
    EXPECT_EQ(loose->getCommonAncestorOrSelf(t.a), nullptr);

    EXPECT_EQ(t.r->getNodeDepth(), 0);
    EXPECT_EQ(t.a->getNodeDepth(), 1);
    EXPECT_EQ(t.a2->getNodeDepth(), 2);
    EXPECT_EQ(loose->getNodeDepth(), 0);
    // b stands between a and c, so one sibling lies on each side.
    EXPECT_EQ(t.b->countPrecedingSiblings(), 1);
    EXPECT_EQ(t.b->countFollowingSiblings(), 1);
    EXPECT_EQ(t.r->getChildNodeCount(), 3);
}

TEST(VxNodePosition, Searches) {
    PosTree t;
    // Adds a text node as b's last child, after b1, for the type search below.
    t.b->appendChildText(u"t");
    EXPECT_EQ(t.r->getChildNodeByName(VxName(u"b")), t.b.get());
    EXPECT_EQ(t.r->getChildNodeByName(VxName(u"b1")), nullptr);
    EXPECT_EQ(t.b->getChildNodeByTypeID(VxTextNode::getStaticTypeID()), t.b->getLastChild());
    // The search returns the first matching child in order, a, not b or c.
    EXPECT_EQ(t.r->getChildNodeByTypeID(VxElement::getStaticTypeID()), t.a.get());
    // The type search continues past element ancestors up to the document itself.
    EXPECT_EQ(t.a1->getAncestorByTypeID(VxDocument::getStaticTypeID()), t.doc.get());
    EXPECT_EQ(t.a1->getAncestorByName(VxName(u"r")), t.r.get());
    // Ancestor searches skip the node itself; the OrSelf form below includes it.
    EXPECT_EQ(t.a1->getAncestorByName(VxName(u"a1")), nullptr);
    EXPECT_EQ(t.a1->getAncestorOrSelfByName(VxName(u"a1")), t.a1.get());
    // An empty namespace matches c, which was created without one.
    EXPECT_EQ(t.r->getChildNodeByNameNS(VxName(), VxName(u"c")), t.c.get());
    // The name r matches, but the namespace does not, so nothing is found.
    EXPECT_EQ(t.a1->getAncestorByNameNS(VxName(u"urn:x"), VxName(u"r")), nullptr);
}

} // namespace
