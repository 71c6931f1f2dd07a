#include <gtest/gtest.h>

#include <vorncommon/dom/NamespaceManager.h>
#include <vorncommon/xml/VxXmlUtil.h>

using namespace VornCommon;

namespace {

VxName N(const char16_t* s) {
    return VxName(UnicodeString(s));
}
std::string S(VxName n) {
    std::string out;
    n.toString().toUTF8String(out);
    return out;
}

class NamespaceManagerTest : public ::testing::Test {
protected:
    VxPtr<NamespaceManager> ns{new NamespaceManager()};
    const VxName a = N(u"urn:a"), b = N(u"urn:b"), c = N(u"urn:c");
    const VxName p = N(u"p"), q = N(u"q");
};

TEST_F(NamespaceManagerTest, OutermostScopeBindsXmlAndXmlns) {
    EXPECT_EQ(ns->getDepth(), 0);
    EXPECT_EQ(S(ns->getNamespace(N(u"xml"))), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(S(ns->getNamespace(N(u"xmlns"))), "http://www.w3.org/2000/xmlns/");
    EXPECT_EQ(ns->getNamespaceCount(0), 2);
    EXPECT_TRUE(ns->getNamespace(VxName()).isEmpty()) << "no default namespace";
    EXPECT_TRUE(ns->getNamespace(p).isEmpty());
    EXPECT_TRUE(ns->isA(NamespaceManager::getStaticTypeID()));
    EXPECT_TRUE(ns->isA(VxRCObject::getStaticTypeID()));
    EXPECT_EQ(ns->getTypeID(), 0x6066CC3Au);
    EXPECT_EQ(ns->getTypeName(), UnicodeString(u"NamespaceManager"));
}

TEST_F(NamespaceManagerTest, ScopesRedeclarationAndUndeclaration) {
    ns->pushScope(); // <root xmlns="urn:a" xmlns:p="urn:b">
    ns->declareNamespace(VxName(), a);
    ns->declareNamespace(p, b);
    EXPECT_EQ(ns->getDepth(), 1);
    EXPECT_EQ(ns->getNamespace(VxName()), a);
    EXPECT_EQ(ns->getNamespace(p), b);

    ns->pushScope(); // <p:x xmlns:p="urn:c" xmlns="">
    ns->declareNamespace(p, c);
    ns->declareNamespace(VxName(), VxName());
    EXPECT_EQ(ns->getNamespace(p), c) << "the inner declaration wins";
    EXPECT_TRUE(ns->getNamespace(VxName()).isEmpty()) << "the default namespace is undeclared";
    EXPECT_EQ(ns->getNamespaceCount(2), 2);

    ns->pushScope(); // <y> inherits both
    EXPECT_EQ(ns->getNamespaceCount(3), 0);
    EXPECT_EQ(ns->getNamespace(p), c);
    EXPECT_TRUE(ns->getNamespace(VxName()).isEmpty());
    ns->popScope();

    ns->popScope();
    EXPECT_EQ(ns->getNamespace(p), b) << "popping restores the outer bindings";
    EXPECT_EQ(ns->getNamespace(VxName()), a);
    ns->popScope();
    EXPECT_TRUE(ns->getNamespace(p).isEmpty());
    ns->popScope(); // the outermost scope stays
    EXPECT_EQ(ns->getDepth(), 0);
    EXPECT_FALSE(ns->getNamespace(N(u"xml")).isEmpty());
}

TEST_F(NamespaceManagerTest, SameScopeRedeclarationReplaces) {
    ns->pushScope();
    ns->declareNamespace(p, a);
    ns->declareNamespace(p, b);
    EXPECT_EQ(ns->getNamespaceCount(1), 1);
    EXPECT_EQ(ns->getNamespace(p), b);
}

TEST_F(NamespaceManagerTest, BindingsOfTheInnermostScopeInPrefixOrder) {
    ns->pushScope();
    // Declared out of order: listed by the prefixes' name values.
    const VxName first = p.getValue() < q.getValue() ? p : q, second = first == p ? q : p;
    ns->declareNamespace(second, b);
    ns->declareNamespace(VxName(), c);
    ns->declareNamespace(first, a);
    ASSERT_EQ(ns->getNamespaceCount(ns->getDepth()), 3);
    EXPECT_TRUE(ns->getNamespacePrefix(0).isEmpty());
    EXPECT_EQ(ns->getNamespaceUri(0), c);
    EXPECT_EQ(ns->getNamespacePrefix(1), first);
    EXPECT_EQ(ns->getNamespaceUri(1), a);
    EXPECT_EQ(ns->getNamespacePrefix(2), second);
    EXPECT_TRUE(ns->getNamespacePrefix(3).isEmpty());
    EXPECT_TRUE(ns->getNamespaceUri(-1).isEmpty());
    EXPECT_EQ(ns->getNamespaceCount(-1), 0);
    EXPECT_EQ(ns->getNamespaceCount(5), 0);
    ns->pushScope();
    EXPECT_TRUE(ns->getNamespacePrefix(0).isEmpty()) << "a scope without bindings";
}

TEST_F(NamespaceManagerTest, ElementPrefixAnswersLookups) {
    ns->pushScope(p, N(u"x"), a); // the element's own prefix, resolved elsewhere
    EXPECT_EQ(ns->getNamespace(p), a);
    ns->pushScope();
    ns->setScopeElement(q, N(u"y"), VxName()); // no URI: does not answer
    EXPECT_TRUE(ns->getNamespace(q).isEmpty());
    EXPECT_EQ(ns->getNamespace(p), a);
}

TEST_F(NamespaceManagerTest, RecycledScopesStartEmpty) {
    for (int round = 0; round < 3; ++round) {
        for (int d = 1; d <= 40; ++d) {
            ns->pushScope();
            EXPECT_EQ(ns->getNamespaceCount(d), 0) << "round " << round << " depth " << d;
            if (d % 3 == 0) ns->declareNamespace(p, round == 1 ? b : a);
        }
        EXPECT_EQ(ns->getNamespace(p), round == 1 ? b : a);
        for (int d = 40; d >= 1; --d) ns->popScope();
        EXPECT_TRUE(ns->getNamespace(p).isEmpty());
    }
    ns->pushScope();
    ns->pushScope();
    ns->reset();
    EXPECT_EQ(ns->getDepth(), 0);
}

TEST(VxXmlUtilQName, SplitsAndBuildsNames) {
    EXPECT_EQ(S(VxXmlUtil::getPrefixFromQName(N(u"fo:block"))), "fo");
    EXPECT_EQ(S(VxXmlUtil::getLocalPartFromQName(N(u"fo:block"))), "block");
    EXPECT_TRUE(VxXmlUtil::getPrefixFromQName(N(u":block")).isEmpty());
    EXPECT_EQ(S(VxXmlUtil::getLocalPartFromQName(N(u":block"))), "block");
    EXPECT_TRUE(VxXmlUtil::getPrefixFromQName(N(u"block")).isEmpty());
    EXPECT_EQ(VxXmlUtil::getLocalPartFromQName(N(u"block")), N(u"block"));
    EXPECT_EQ(S(VxXmlUtil::getLocalPartFromQName(N(u"a:b:c"))), "b:c");
    EXPECT_TRUE(VxXmlUtil::getPrefixFromQName(VxName()).isEmpty());

    EXPECT_EQ(VxXmlUtil::getPrefixFromQNameStr(u"svg:rect"), UnicodeString(u"svg"));
    EXPECT_EQ(VxXmlUtil::getPrefixFromQNameStr(u":rect"), UnicodeString());
    EXPECT_EQ(VxXmlUtil::getLocalPartFromQNameStr(u":rect"), UnicodeString(u"rect"));
    EXPECT_EQ(VxXmlUtil::getLocalPartFromQNameStr(u"rect"), UnicodeString(u"rect"));

    EXPECT_EQ(VxXmlUtil::makeQName(VxName(), N(u"block")), N(u"block"));
    EXPECT_EQ(VxXmlUtil::makeQName(N(u"fo"), N(u"block")), N(u"fo:block"));
    EXPECT_EQ(VxXmlUtil::makeQNameStr(u"", u"x"), UnicodeString(u"x"));
    EXPECT_EQ(VxXmlUtil::makeQNameStr(u"p", u"x"), UnicodeString(u"p:x"));
}

TEST(VxXmlUtilQName, NamespaceQualifiedText) {
    EXPECT_EQ(VxXmlUtil::makeNSQNameStr(u"", u"x"), UnicodeString(u"x"));
    EXPECT_EQ(VxXmlUtil::makeNSQNameStr(u"http://www.w3.org/XML/1998/namespace", u"lang"),
              UnicodeString(u"xml:lang"));
    EXPECT_EQ(VxXmlUtil::makeNSQNameStr(u"http://www.w3.org/2000/xmlns/", u"xmlns"),
              UnicodeString(u"xmlns"));
    EXPECT_EQ(VxXmlUtil::makeNSQNameStr(u"http://www.w3.org/2000/xmlns/", u"fo"),
              UnicodeString(u"xmlns:fo"));
    EXPECT_EQ(VxXmlUtil::makeNSQNameStr(u"urn:x", u"y"), UnicodeString(u"{urn:x}:y"));
}

} // namespace

namespace {

// Declarations arriving in descending prefix order, with repeats, on one element: the map must
// list each prefix once with its last binding, and stay fast enough for hostile documents.
TEST_F(NamespaceManagerTest, ManyOutOfOrderDeclarationsOnOneElement) {
    std::vector<VxName> prefixes;
    for (int i = 0; i < 20000; ++i)
        prefixes.push_back(VxName(UnicodeString::fromUTF8("n" + std::to_string(i))));
    ns->pushScope();
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) ns->declareNamespace(*it, a);
    ns->declareNamespace(prefixes[7], b);
    EXPECT_EQ(ns->getNamespaceCount(ns->getDepth()), 20000);
    EXPECT_EQ(ns->getNamespace(prefixes[7]), b);
    EXPECT_EQ(ns->getNamespace(prefixes[19999]), a);
    for (int i = 1; i < 20000; ++i)
        ASSERT_LT(ns->getNamespacePrefix(i - 1).getValue(), ns->getNamespacePrefix(i).getValue());
}

} // namespace
