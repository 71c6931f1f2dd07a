#include <vorncommon/common/VxObject.h>

#include <gtest/gtest.h>

using namespace VornCommon;

namespace {

// Stand-ins for a small slice of the node hierarchy, written the way library classes are,
// with the library's real identities. A class that does not override reports its parent's.
class TestNode : public VxRCObject {
public:
    static unsigned int getStaticTypeID() { return TypeId::VxNode; }
    unsigned int getTypeID() const override { return TypeId::VxNode; }
    bool isA(unsigned int id) const override { return id == TypeId::VxNode || VxRCObject::isA(id); }
    UnicodeString getTypeName() const override { return u"VxNode"; }
};
class TestTextNode : public TestNode {
public:
    static unsigned int getStaticTypeID() { return TypeId::VxTextNode; }
    unsigned int getTypeID() const override { return TypeId::VxTextNode; }
    bool isA(unsigned int id) const override {
        return id == TypeId::VxTextNode || TestNode::isA(id);
    }
    UnicodeString getTypeName() const override { return u"VxTextNode"; }
};
class TestPINode : public TestTextNode {
public:
    static unsigned int getStaticTypeID() { return TypeId::VxPINode; }
    unsigned int getTypeID() const override { return TypeId::VxPINode; }
    bool isA(unsigned int id) const override {
        return id == TypeId::VxPINode || TestTextNode::isA(id);
    }
    UnicodeString getTypeName() const override { return u"VxPINode"; }
};
class TestElement : public TestNode {
public:
    static unsigned int getStaticTypeID() { return TypeId::VxElement; }
    unsigned int getTypeID() const override { return TypeId::VxElement; }
    bool isA(unsigned int id) const override {
        return id == TypeId::VxElement || TestNode::isA(id);
    }
    UnicodeString getTypeName() const override { return u"VxElement"; }
};
class TestAttr : public TestNode {
public:
    static unsigned int getStaticTypeID() { return TypeId::VxAttr; }
    unsigned int getTypeID() const override { return TypeId::VxAttr; }
    bool isA(unsigned int id) const override { return id == TypeId::VxAttr || TestNode::isA(id); }
    UnicodeString getTypeName() const override { return u"VxAttr"; }
};
class TestPlainAttr : public TestAttr {}; // uses its parent's identity

TEST(TypeIdentity, PINodeChainAcceptsEveryAncestorOnly) {
    VxPtr<TestPINode> pi(new TestPINode);
    const VxObjectBase* base = pi.get();
    for (unsigned int id : {0x1A6FA3CFu, 0x92151179u, 0x74DC3393u, 0x90AF0240u, 0xA4EBD8C4u})
        EXPECT_TRUE(base->isA(id)) << std::hex << id;
    for (unsigned int id : {TypeId::VxElement, TypeId::VxAttr, TypeId::VxDocument, 0u, 0xFFFFFFFFu})
        EXPECT_FALSE(base->isA(id)) << std::hex << id;
    EXPECT_EQ(base->getTypeID(), TestPINode::getStaticTypeID());
    EXPECT_EQ(base->getTypeName(), UnicodeString(u"VxPINode"));
}

TEST(TypeIdentity, SiblingsAreNotEachOther) {
    VxPtr<TestNode> element(new TestElement);
    VxPtr<TestNode> text(new TestTextNode);
    EXPECT_TRUE(element->isA(TestNode::getStaticTypeID()));
    EXPECT_FALSE(element->isA(TestTextNode::getStaticTypeID()));
    EXPECT_FALSE(text->isA(TestElement::getStaticTypeID()));
    EXPECT_FALSE(text->isA(TestPINode::getStaticTypeID()));
    EXPECT_EQ(vx_cast<TestElement>(element.get()), static_cast<TestElement*>(element.get()));
    EXPECT_EQ(vx_cast<TestElement>(text.get()), nullptr);
    EXPECT_EQ(vx_cast<TestElement>(static_cast<TestNode*>(nullptr)), nullptr);
}

TEST(TypeIdentity, ClassWithoutOverrideReportsParent) {
    VxPtr<TestNode> attr(new TestPlainAttr);
    EXPECT_EQ(attr->getTypeID(), 0xC5B6A2E2u);
    EXPECT_EQ(attr->getTypeName(), UnicodeString(u"VxAttr"));
    EXPECT_TRUE(attr->isA(TypeId::VxAttr));
    EXPECT_TRUE(attr->isA(VxRCObject::getStaticTypeID()));
    EXPECT_TRUE(attr->isA(VxObjectBase::getStaticTypeID()));
}

} // namespace
