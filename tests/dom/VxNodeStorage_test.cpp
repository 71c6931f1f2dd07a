// Node storage and the loader's fast paths: nodes carved from shared blocks outlive their
// document and may be freed on any thread; attributes appended without a search stay unique.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <vorncommon/dom/VxDocument.h>

#include "support/VxTestSupport.h"
#include "common/VxSystemError.h"
#include "xml/XmlParserImpl.h"

using namespace VornCommon;
using vxtest::utf8;

namespace {

std::string bigDocument(int items) {
    std::string xml = "<r xmlns:p='urn:p'>";
    for (int i = 0; i < items; ++i)
        xml += "<e id='i" + std::to_string(i) + "' p:v='" + std::string(40, 'x') + "'>t" +
               std::to_string(i) + "</e>\n";
    return xml + "</r>";
}

VxPtr<VxDocument> loaded(const std::string& xml) {
    VxPtr<VxDocument> doc(new VxDocument());
    doc->loadXml(UnicodeString::fromUTF8(xml));
    return doc;
}

} // namespace

TEST(VxNodeStorage, NodesOutliveTheirDocument) {
    // Enough nodes to fill several blocks, so that the held ones sit in blocks whose other
    // nodes are all freed with the document.
    VxPtr<VxDocument> doc = loaded(bigDocument(3000));
    VxElement* r = doc->getDocumentElement();
    ASSERT_TRUE(r);
    VxPtr<VxNode> first = r->getFirstChild();
    VxPtr<VxNode> last = r->getLastChild()->getPreviousSibling(); // before the last newline
    VxPtr<VxNode> text = last->getFirstChild();
    VxPtr<VxAttr> attr = static_cast<VxElement*>(last.get())->getAttributeNode(VxName(u"id"));
    ASSERT_TRUE(first && last && text && attr);
    r->removeAllChildNodes();
    doc.reset();

    EXPECT_EQ("i0", utf8(static_cast<VxElement*>(first.get())->getAttribute(VxName(u"id"))));
    EXPECT_EQ("t2999", utf8(text->getText()));
    EXPECT_EQ("i2999", utf8(attr->getText()));
    EXPECT_EQ(last.get(), attr->getOwnerElement());
    // A new document reuses the heap while the old nodes are still held.
    VxPtr<VxDocument> other = loaded(bigDocument(3000));
    EXPECT_EQ(3000, other->getDocumentElement()->getChildNodeCount() / 2);
    EXPECT_EQ("t2999", utf8(text->getText()));
}

TEST(VxNodeStorage, NodesFreedOnOtherThreads) {
    // Made on a thread that ends before they are freed, and the other way round.
    std::vector<VxPtr<VxNode>> kept;
    std::thread maker([&] {
        VxPtr<VxDocument> doc = loaded(bigDocument(500));
        for (VxNode* c = doc->getDocumentElement()->getFirstChild(); c; c = c->getNextSibling())
            kept.push_back(c);
    });
    maker.join();
    ASSERT_EQ(1000u, kept.size());
    EXPECT_EQ("i499", utf8(static_cast<VxElement*>(kept[998].get())->getAttribute(VxName(u"id"))));
    kept.clear();

    VxPtr<VxDocument> doc = loaded(bigDocument(500));
    VxPtr<VxNode> r = doc->getDocumentElement();
    std::thread freer([&] {
        r->removeAllChildNodes();
        r.reset();
    });
    freer.join();
    EXPECT_FALSE(doc->getDocumentElement()->hasChildNodes());
}

TEST(VxNodeStorage, NodesMoveBetweenParentsAcrossBlocks) {
    VxPtr<VxDocument> doc = loaded(bigDocument(2000));
    VxElement* r = doc->getDocumentElement();
    VxPtr<VxElement> box = doc->createElementNS(VxName(), VxName(), VxName(u"box"));
    r->appendChild(box);
    // The first child was made in the load's first block, the box in a later one.
    while (r->getFirstChild() != box.get()) box->appendChild(r->getFirstChild());
    EXPECT_EQ(4000, box->getChildNodeCount());
    EXPECT_EQ(1, r->getChildNodeCount());
    VxPtr<VxNode> moved = box->removeChild(box->getFirstChild());
    box.reset();
    doc.reset();
    EXPECT_EQ("t0", utf8(moved->getInnerText()));
}

TEST(VxNodeStorage, LoadedAttributesKeepOrderAndStayUnique) {
    VxPtr<VxDocument> doc = loaded("<r xmlns:p='urn:p' b='1' a='2' p:a='3' c=''/>");
    VxElement* r = doc->getDocumentElement();
    VxNamedNodeMap* map = r->getAttributes();
    std::string seen;
    for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
        seen += utf8(a->getNodeName().toString()) + "=" + utf8(a->getText()) + " ";
    EXPECT_EQ("xmlns:p=urn:p b=1 a=2 p:a=3 c= ", seen);
    EXPECT_TRUE(r->getAttribute(VxName(u"c")).isString());
    // After the load the element's setters search again.
    r->setAttributeEx(VxName(), VxName(), VxName(u"a"), u"9");
    EXPECT_EQ(5, map->getLength());
    EXPECT_EQ("9", utf8(r->getAttribute(VxName(u"a"))));
}

// A lenient parser that reports every attribute under one name.
class SameNameParser : public XmlParserImpl {
public:
    VxName getAttributeNamespace(int) override { return VxName(); }
    VxName getAttributePrefix(int) override { return VxName(); }
    VxName getAttributeName(int) override { return VxName(u"same"); }
};

TEST(VxNodeStorage, RepeatedAttributesFromALenientParserReplace) {
    VxPtr<VxDocument> doc(new VxDocument());
    doc->setParser(new SameNameParser());
    doc->loadXml(u"<r x='1' y='2' z='3'><c w='4'/></r>");
    VxElement* r = doc->getDocumentElement();
    ASSERT_TRUE(r);
    EXPECT_EQ(1, r->getAttributes()->getLength());
    EXPECT_EQ("3", utf8(r->getAttribute(VxName(u"same"))));
    EXPECT_EQ("4",
              utf8(static_cast<VxElement*>(r->getFirstChild())->getAttribute(VxName(u"same"))));
}

// A lenient parser that folds attribute names to lower case, so that "a7" and "A7" repeat.
class FoldingParser : public XmlParserImpl {
public:
    VxName getAttributeName(int i) override {
        UnicodeString name = XmlParserImpl::getAttributeName(i).toString();
        return VxName(name.toLower());
    }
};

// Past the tag size whose names are compared pairwise: with and without a repeat, near the
// start and at the end of the tag.
TEST(VxNodeStorage, LongTagsKeepOrderAndTakeTheLastValueOfARepeat) {
    struct Case {
        int count;
        int repeated; // -1: none
    };
    for (const Case c : {Case{33, -1}, Case{300, -1}, Case{33, 0}, Case{300, 7}, Case{300, 299}}) {
        std::string xml = "<r";
        for (int i = 0; i < c.count; ++i)
            xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        if (c.repeated >= 0) xml += " A" + std::to_string(c.repeated) + "='x'";
        xml += "/>";
        VxPtr<VxDocument> doc(new VxDocument());
        doc->setParser(new FoldingParser());
        doc->loadXml(UnicodeString::fromUTF8(xml));
        VxElement* r = doc->getDocumentElement();
        ASSERT_TRUE(r) << c.count;
        VxNamedNodeMap* map = r->getAttributes();
        ASSERT_EQ(c.count, map->getLength()) << c.count << " " << c.repeated;
        int i = 0;
        for (VxNode* a = map->getFirstNode(); a; a = map->getNextNode(a), ++i) {
            EXPECT_EQ("a" + std::to_string(i), utf8(a->getNodeName().toString()));
            EXPECT_EQ(i == c.repeated ? "x" : std::to_string(i), utf8(a->getText()))
                << c.count << " " << c.repeated;
        }
    }
}

TEST(VxNodeStorage, LongTextAndValuesRoundTrip) {
    // Past the inline size of a string, past ICU's growth reserve, and with non-BMP text.
    for (int n : {27, 28, 200, 5000}) {
        std::string body(static_cast<size_t>(n), 'a');
        body += "\xF0\x9D\x94\x98"; // U+1D518
        VxPtr<VxDocument> doc = loaded("<r v='" + body + "'>" + body + "</r>");
        VxElement* r = doc->getDocumentElement();
        EXPECT_EQ(body, utf8(r->getFirstChild()->getText())) << n;
        VxValue v = r->getAttribute(VxName(u"v"));
        VxValue copy = v;
        v = VxValue();
        EXPECT_EQ(body, utf8(copy.getStringValue())) << n;
        EXPECT_EQ(n + 2, r->getFirstChild()->getText().length());
    }
}

// Short texts share their node's block: every length across that limit and the inline one, in
// both stored forms, comes back unchanged, also after being replaced and in a clone.
TEST(VxNodeStorage, TextSharingItsNodesBlockRoundTrips) {
    VxPtr<VxDocument> doc(new VxDocument());
    VxPtr<VxElement> parent = doc->createElement(VxName(u"p"));
    long made = 0;
    for (int n = 0; n <= 260; n += (n < 16 || (n > 180 && n < 200)) ? 1 : 7) {
        for (const char16_t unit : {u'a', u'\u6771'}) {
            const UnicodeString text = UnicodeString(n, unit, n);
            VxPtr<VxTextNode> t = doc->createTextNode(text);
            parent->appendChild(t);
            ++made;
            EXPECT_EQ(t->getData(), text) << n;
            EXPECT_EQ(t->getLength(), n);
            const UnicodeString longer = text + UnicodeString(u" and some more text after it");
            t->setData(longer);
            EXPECT_EQ(t->getData(), longer) << n;
            t->setData(text);
            EXPECT_EQ(t->getData(), text) << n;
            t->bidiDone(3);
            VxPtr<VxNode> clone = t->cloneNode(false);
            EXPECT_EQ(clone->getText(), text) << n;
            EXPECT_TRUE(clone->isBidiDone());
        }
    }
    EXPECT_EQ(parent->removeAllChildNodes(), made);
}

TEST(VxNodeStorage, FreeingTheDocumentLeavesHeldNodesWhole) {
    // Freed as a whole: the held element keeps its subtree and loses its parent and siblings;
    // the held attribute of a freed element keeps its value and loses its owner.
    VxPtr<VxDocument> doc =
        loaded("<r><a><b k='v'><c>1</c><c>2</c></b><d/></a><a><b k='w'/></a></r>");
    VxNode* a = doc->getDocumentElement()->getFirstChild();
    VxPtr<VxNode> b = a->getFirstChild();
    VxPtr<VxAttr> k = static_cast<VxElement*>(a->getNextSibling()->getFirstChild())
                          ->getAttributeNode(VxName(u"k"));
    ASSERT_TRUE(b && k);
    doc.reset();

    EXPECT_EQ(nullptr, b->getParentNode());
    EXPECT_EQ(nullptr, b->getNextSibling());
    EXPECT_EQ(nullptr, b->getPreviousSibling());
    EXPECT_EQ(2, b->getChildNodeCount());
    EXPECT_EQ("2", utf8(b->getLastChild()->getInnerText()));
    EXPECT_EQ(b.get(), b->getFirstChild()->getParentNode());
    EXPECT_EQ("v", utf8(static_cast<VxElement*>(b.get())->getAttribute(VxName(u"k"))));
    EXPECT_EQ(1, b->getRefCount());
    EXPECT_EQ("w", utf8(k->getText()));
    EXPECT_EQ(nullptr, k->getOwnerElement());
}

// Loaded attribute values are kept as compact text in the attribute's block (or a block of
// their own when long): every length around the inline and in-block limits, in both stored
// forms and with an unpaired surrogate, reads back as the same string value, saves unchanged,
// and gives way to a typed value set later.
TEST(VxNodeStorage, LoadedAttributeValuesRoundTripInEveryStoredForm) {
    const UnicodeString units[] = {UnicodeString(u"a"), UnicodeString(u"\u00E9"),
                                   UnicodeString(u"\u6771"), UnicodeString(u"<&\"'\t\n")};
    for (const UnicodeString& unit : units) {
        for (int n : {0, 1, 7, 8, 9, 100, 150, 160, 170, 200, 300, 70000}) {
            UnicodeString value;
            for (int i = 0; i < n; ++i) value += unit;
            VxPtr<VxDocument> doc(new VxDocument());
            VxPtr<VxElement> r = doc->createElement(VxName(u"r"));
            r->setAttribute(VxName(u"v"), VxValue(value));
            doc->appendChild(r);
            // Through markup, so that the loader stores it.
            VxPtr<VxDocument> loadedDoc(new VxDocument());
            loadedDoc->loadXml(doc->saveXml());
            VxElement* e = loadedDoc->getDocumentElement();
            VxAttr* attr = e->getAttributeNode(VxName(u"v"));
            ASSERT_TRUE(attr) << n;
            const VxValue v = e->getAttribute(VxName(u"v"));
            EXPECT_TRUE(v.isString()) << n;
            EXPECT_TRUE(v.getStringValue() == value) << n;
            EXPECT_TRUE(attr->getText() == value) << n;
            EXPECT_TRUE(loadedDoc->saveXml() == doc->saveXml()) << n;
            VxPtr<VxNode> clone = e->cloneNode(false);
            EXPECT_TRUE(
                static_cast<VxElement*>(clone.get())->getAttribute(VxName(u"v")).getStringValue() ==
                value)
                << n;
            attr->setValue(VxValue(42));
            EXPECT_EQ(42, e->getAttribute(VxName(u"v")).getIntegerValue()) << n;
            attr->setText(value + u"!");
            EXPECT_TRUE(attr->getText() == value + u"!") << n;
        }
    }
    // An unpaired surrogate (which markup cannot carry) in both stored forms.
    for (const char16_t other : {u'y', u'\u6771'}) {
        const char16_t units16[] = {u'x', 0xD800, other, other, other, other};
        const UnicodeString value(units16, 6);
        VxPtr<VxDocument> doc(new VxDocument());
        VxPtr<Attr> attr = VxPtr<Attr>::fromNew(
            Attr::make(doc.get(), VxName(), VxName(), VxName(u"v"), units16, 6));
        EXPECT_TRUE(attr->getValue().getStringValue() == value);
        EXPECT_TRUE(attr->getText() == value);
    }
}

// An element keeps its attributes itself until someone asks for its map; the map then takes
// them over. Held attributes, a held map and held elements stay whole on every order of
// freeing, also when the document goes on another thread while a node is held.
TEST(VxNodeStorage, AttributesKeptByTheElementAndByItsMapOutliveTheDocument) {
    for (const bool askMap : {false, true}) {
        VxPtr<VxDocument> doc = loaded("<r><e a='1' b='two' p:c='three' xmlns:p='urn:p'/></r>");
        VxPtr<VxElement> e = static_cast<VxElement*>(doc->getDocumentElement()->getFirstChild());
        VxPtr<VxNamedNodeMap> map;
        if (askMap) map = e->getAttributes();
        VxPtr<VxAttr> b = e->getAttributeNode(VxName(u"b"));
        ASSERT_TRUE(b);
        std::thread freer([&] { doc.reset(); });
        freer.join();
        EXPECT_EQ(nullptr, e->getParentNode()) << askMap;
        EXPECT_EQ("two", utf8(b->getText())) << askMap;
        EXPECT_EQ(e.get(), b->getOwnerElement()) << askMap;
        EXPECT_EQ("three", utf8(e->getAttributeNS(VxName(u"urn:p"), VxName(u"c")))) << askMap;
        // Asking for the map now moves the chain into it; the walk is the same either way.
        std::string names;
        for (VxNode* a = e->getFirstAttributeFast(); a; a = e->getNextAttributeFast(a))
            names += utf8(a->getNodeName().toString()) + " ";
        EXPECT_EQ(4, e->getAttributes()->getLength()) << askMap;
        EXPECT_EQ("a b p:c xmlns:p ", names) << askMap;
        // (Making nodes needs the document; taking them away does not.)
        e->removeAttribute(VxName(u"a"));
        EXPECT_EQ(3, e->getAttributes()->getLength()) << askMap;
        std::thread dropper([&] { e.reset(); });
        dropper.join();
        // The element is gone: its attributes lost their owner and the map is empty.
        EXPECT_EQ(nullptr, b->getOwnerElement()) << askMap;
        EXPECT_EQ("two", utf8(b->getText())) << askMap;
        if (map) EXPECT_EQ(0, map->getLength());
    }
}

// Nodes cannot be linked into another document's tree: the attempt is refused with both trees
// unchanged, and a subtree taken out of one document and held lives on after it.
TEST(VxNodeStorage, SubtreesStayInTheirDocument) {
    VxPtr<VxDocument> one = loaded("<r><a k='v'><b>x</b></a></r>");
    VxPtr<VxDocument> two = loaded("<s/>");
    VxPtr<VxNode> a =
        one->getDocumentElement()->removeChild(one->getDocumentElement()->getFirstChild());
    try {
        two->getDocumentElement()->appendChild(a);
        ADD_FAILURE() << "linked into another document";
    } catch (const VxError& e) {
        EXPECT_EQ(SYSERR_WRONG_DOCUMENT, e.getErrorCode());
    }
    EXPECT_FALSE(two->getDocumentElement()->hasChildNodes());
    one.reset();
    EXPECT_EQ("x", utf8(a->getInnerText()));
    EXPECT_EQ("v", utf8(static_cast<VxElement*>(a.get())->getAttribute(VxName(u"k"))));
    EXPECT_EQ("<s/>", utf8(two->saveXml(two->getDocumentElement())));
}
