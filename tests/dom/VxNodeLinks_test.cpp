// Child rings after every kind of linking, moves, reference counts, errors and teardown.
#include <functional>

#include "common/VxSystemError.h"
#include "dom/DomTestUtil.h"

using namespace VornCommon;
using namespace VornCommon::domtest;

namespace {

struct Tree {
    VxPtr<VxDocument> doc{new VxDocument};
    VxPtr<VxElement> parent;
    VxPtr<VxElement> kids[4];
    VxPtr<VxElement> x;

    // p is appended to the document with the first count children a..d, and any kids slot past
    // count stays null. x is created but not linked.
    explicit Tree(int count = 4) {
        parent = doc->createElement(VxName(u"p"));
        doc->appendChild(parent);
        const char16_t* names[] = {u"a", u"b", u"c", u"d"};
        for (int i = 0; i < count; ++i) {
            kids[i] = doc->createElement(VxName(names[i]));
            parent->appendChild(kids[i]);
        }
        x = doc->createElement(VxName(u"x"));
    }
};

TEST(VxNodeLinks, RingAfterEachInsertionAndRemoval) {
    using Op = std::function<void(Tree&)>;
    struct Case {
        const char* what;
        Op op;
        const char* expected;
    };
    // Linking a node that is already a child moves it rather than copying it. Inserting or
    // replacing a node with itself changes nothing. Replacing a by d takes d out of its old slot,
    // giving three children.
    const Case cases[] = {
        {"remove first", [](Tree& t) { t.parent->removeChild(t.kids[0]); }, "b c d"},
        {"remove middle", [](Tree& t) { t.parent->removeChild(t.kids[1]); }, "a c d"},
        {"remove last", [](Tree& t) { t.parent->removeChild(t.kids[3]); }, "a b c"},
        {"insert before first", [](Tree& t) { t.parent->insertBefore(t.x, t.kids[0]); },
         "x a b c d"},
        {"insert in the middle", [](Tree& t) { t.parent->insertBefore(t.x, t.kids[2]); },
         "a b x c d"},
        {"insert before null appends", [](Tree& t) { t.parent->insertBefore(t.x, nullptr); },
         "a b c d x"},
        {"insert a sibling first", [](Tree& t) { t.parent->insertBefore(t.kids[2], t.kids[0]); },
         "c a b d"},
        {"insert the first before the last",
         [](Tree& t) { t.parent->insertBefore(t.kids[0], t.kids[3]); }, "b c a d"},
        {"insert a node before itself",
         [](Tree& t) { t.parent->insertBefore(t.kids[1], t.kids[1]); }, "a b c d"},
        {"append moves the first to the end", [](Tree& t) { t.parent->appendChild(t.kids[0]); },
         "b c d a"},
        {"append the last again", [](Tree& t) { t.parent->appendChild(t.kids[3]); }, "a b c d"},
        {"replace first", [](Tree& t) { t.parent->replaceChild(t.x, t.kids[0]); }, "x b c d"},
        {"replace middle", [](Tree& t) { t.parent->replaceChild(t.x, t.kids[1]); }, "a x c d"},
        {"replace last", [](Tree& t) { t.parent->replaceChild(t.x, t.kids[3]); }, "a b c x"},
        {"replace first by the last", [](Tree& t) { t.parent->replaceChild(t.kids[3], t.kids[0]); },
         "d b c"},
        {"replace last by the first", [](Tree& t) { t.parent->replaceChild(t.kids[0], t.kids[3]); },
         "b c a"},
        {"replace by a neighbour", [](Tree& t) { t.parent->replaceChild(t.kids[2], t.kids[1]); },
         "a c d"},
        {"replace a node by itself", [](Tree& t) { t.parent->replaceChild(t.kids[2], t.kids[2]); },
         "a b c d"},
    };
    // Each case gets a fresh Tree so the cases cannot affect one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        c.op(t);
        EXPECT_EQ(childNames(t.parent), c.expected);
        EXPECT_TRUE(ringIsSound(t.parent));
        EXPECT_EQ(t.parent->getFirstChild(), t.parent->getFirstChildFast());
        // All names are one letter, so the last character of the expected string is the last
        // child's name.
        EXPECT_EQ(nameOf(t.parent->getLastChild()),
                  std::string(c.expected).substr(std::string(c.expected).size() - 1));
        // Names and spaces alternate, so n names take 2n-1 characters. For "a b c", (5+1)/2 = 3.
        EXPECT_EQ(t.parent->getChildNodeCount(), (int)(std::string(c.expected).size() + 1) / 2);
    }
}

TEST(VxNodeLinks, OnlyChild) {
    Tree t(1);
    VxNode* a = t.kids[0];
    EXPECT_EQ(a->getNextSiblingFast(), nullptr);
    EXPECT_EQ(a->getNextSibling(), nullptr);
    EXPECT_EQ(t.parent->getFirstChild(), a);
    EXPECT_EQ(t.parent->getLastChild(), a);
    EXPECT_TRUE(ringIsSound(t.parent));

    t.parent->replaceChild(t.x, a);
    EXPECT_EQ(t.parent->getFirstChild(), t.x.get());
    EXPECT_EQ(t.parent->getLastChild(), t.x.get());
    EXPECT_EQ(t.x->getNextSibling(), nullptr);
    EXPECT_TRUE(ringIsSound(t.parent));

    VxPtr<VxNode> removed = t.parent->removeChild(t.x);
    EXPECT_EQ(removed.get(), t.x.get());
    EXPECT_FALSE(t.parent->hasChildNodes());
    EXPECT_EQ(t.parent->getFirstChild(), nullptr);
    EXPECT_EQ(t.parent->getLastChild(), nullptr);
    EXPECT_EQ(t.x->getParentNode(), nullptr);
    EXPECT_EQ(t.x->getPreviousSibling(), nullptr);
}

TEST(VxNodeLinks, MovingBetweenParentsKeepsTheCount) {
    Tree t;
    VxPtr<VxElement> other = t.doc->createElement(VxName(u"o"));
    t.doc->appendChild(other);
    VxNode* b = t.kids[1];
    // The parent's reference moves with the node, so a move between parents leaves the count
    // unchanged.
    const int before = b->getRefCount();
    other->appendChild(b);
    EXPECT_EQ(b->getRefCount(), before);
    EXPECT_EQ(childNames(t.parent), "a c d");
    EXPECT_EQ(childNames(other), "b");
    EXPECT_EQ(b->getParentNode(), other.get());
    EXPECT_TRUE(ringIsSound(t.parent));
    EXPECT_TRUE(ringIsSound(other));

    other->insertBefore(t.kids[3], b);
    EXPECT_EQ(childNames(other), "d b");
    other->replaceChild(t.kids[0], b);
    EXPECT_EQ(childNames(other), "d a");
    EXPECT_EQ(childNames(t.parent), "c");
    // replaceChild drops b from other, and its returned VxPtr is discarded at once, so only
    // kids[1] still holds b.
    EXPECT_EQ(b->getRefCount(), before - 1); // only the test holds it now
}

TEST(VxNodeLinks, ReferenceCountsAfterRemovalAndReplacement) {
    Tree t;
    VxNode* a = t.kids[0];
    EXPECT_EQ(a->getRefCount(), 2); // the test and the parent
    {
        // removeChild's result takes over the reference the tree held, so the count stays 2 while
        // the result lives and falls to 1 once it goes.
        VxPtr<VxNode> removed = t.parent->removeChild(a);
        EXPECT_EQ(a->getRefCount(), 2); // the result adopted the tree's reference
    }
    EXPECT_EQ(a->getRefCount(), 1);

    VxNode* b = t.kids[1];
    {
        VxPtr<VxNode> old = t.parent->replaceChild(t.x, b);
        EXPECT_EQ(old.get(), b);
        EXPECT_EQ(b->getRefCount(), 2);
        EXPECT_EQ(t.x->getRefCount(), 2);
    }
    EXPECT_EQ(b->getRefCount(), 1);
    {
        // Replacing x by itself still returns x in a new VxPtr. That adds one reference, 3 in all,
        // while it is held.
        VxPtr<VxNode> same = t.parent->replaceChild(t.x, t.x);
        EXPECT_EQ(t.x->getRefCount(), 3);
    }
    EXPECT_EQ(t.x->getRefCount(), 2);

    // A node held only by the tree dies with its removal.
    VxNode* tmp = t.parent->appendChild(t.doc->createTextNode(u"t"));
    EXPECT_EQ(tmp->getRefCount(), 1);
    VxPtr<VxNode> r = t.parent->removeChild(tmp);
    EXPECT_EQ(r->getRefCount(), 1);
}

TEST(VxNodeLinks, ErrorsLeaveTheTreeUnchanged) {
    Tree t;
    VxPtr<VxDocument> otherDoc(new VxDocument);
    VxPtr<VxElement> foreign = otherDoc->createElement(VxName(u"f"));
    VxPtr<VxElement> stranger = t.doc->createElement(VxName(u"s"));
    VxPtr<VxAttr> attr = t.doc->createAttribute(VxName(u"at"));
    VxNode* p = t.parent;
    VxNode* a = t.kids[0];
    VxNode* d = t.kids[3];

    struct Case {
        const char* what;
        std::function<void()> op;
        unsigned short code;
        const char* source;
    };
    // All cases run on the same Tree. Each expects a VxError with the given code, the source
    // "VornCommon::VxNode::" followed by the method name, and a message that starts "SYSTEM ERROR:
    // ". In "insert an ancestor" the document element is p itself, and in "remove a grandchild" a
    // belongs to p, not to the document.
    const Case cases[] = {
        {"append null", [&] { p->appendChild(nullptr); }, SYSERR_NULL_ARGUMENT, "appendChild"},
        {"append foreign", [&] { p->appendChild(foreign); }, SYSERR_WRONG_DOCUMENT, "appendChild"},
        {"append itself", [&] { p->appendChild(p); }, SYSERR_HIERARCHY_REQUEST, "appendChild"},
        {"append an ancestor", [&] { a->appendChild(p); }, SYSERR_HIERARCHY_REQUEST, "appendChild"},
        {"append the document", [&] { a->appendChild(t.doc); }, SYSERR_HIERARCHY_REQUEST,
         "appendChild"},
        {"append an attribute", [&] { p->appendChild(attr); }, SYSERR_HIERARCHY_REQUEST,
         "appendChild"},
        {"insert null", [&] { p->insertBefore(nullptr, a); }, SYSERR_NULL_ARGUMENT, "insertBefore"},
        {"insert before a stranger", [&] { p->insertBefore(t.x, stranger); }, SYSERR_NOT_CHILD,
         "insertBefore"},
        {"insert foreign", [&] { p->insertBefore(foreign, a); }, SYSERR_WRONG_DOCUMENT,
         "insertBefore"},
        {"insert an ancestor", [&] { p->insertBefore(t.doc->getDocumentElement(), a); },
         SYSERR_HIERARCHY_REQUEST, "insertBefore"},
        {"replace with null", [&] { p->replaceChild(nullptr, a); }, SYSERR_NULL_ARGUMENT,
         "replaceChild"},
        {"replace null", [&] { p->replaceChild(t.x, nullptr); }, SYSERR_NULL_ARGUMENT,
         "replaceChild"},
        {"replace a stranger", [&] { p->replaceChild(t.x, stranger); }, SYSERR_NOT_CHILD,
         "replaceChild"},
        {"replace with foreign", [&] { p->replaceChild(foreign, d); }, SYSERR_WRONG_DOCUMENT,
         "replaceChild"},
        {"replace with the parent", [&] { p->replaceChild(p, d); }, SYSERR_HIERARCHY_REQUEST,
         "replaceChild"},
        {"remove null", [&] { p->removeChild(nullptr); }, SYSERR_NULL_ARGUMENT, "removeChild"},
        {"remove a stranger", [&] { p->removeChild(stranger); }, SYSERR_NOT_CHILD, "removeChild"},
        {"remove a grandchild", [&] { t.doc->removeChild(a); }, SYSERR_NOT_CHILD, "removeChild"},
        {"set value on an element", [&] { p->setNodeValue(VxValue(1)); }, SYSERR_CANNOT_SET_VALUE,
         "setNodeValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.op();
            ADD_FAILURE() << "no error";
        } catch (const VxError& e) {
            EXPECT_EQ(e.getErrorCode(), c.code);
            EXPECT_EQ(utf8(e.getSource()), std::string("VornCommon::VxNode::") + c.source);
            // rfind with position 0 can match only at the start, so a result of 0 means the
            // message begins with the prefix.
            EXPECT_EQ(utf8(e.getRawMessage()).rfind("SYSTEM ERROR: ", 0), 0u);
        }
        // Each failed call must leave both child lists, their rings and the unlinked nodes as they
        // were, or later cases would start from a changed tree.
        EXPECT_EQ(childNames(p), "a b c d");
        EXPECT_EQ(childNames(t.doc), "p");
        EXPECT_TRUE(ringIsSound(p));
        EXPECT_EQ(t.x->getParentNode(), nullptr);
        EXPECT_EQ(foreign->getParentNode(), nullptr);
    }
}

TEST(VxNodeLinks, ErrorMessagesNameTheArgument) {
    Tree t;
    try {
        t.parent->removeChild(nullptr);
        FAIL();
    } catch (const VxError& e) {
        EXPECT_EQ(utf8(e.getRawMessage()), "SYSTEM ERROR: oldChild is null.");
    }
    try {
        t.parent->setNodeValue(VxValue(1));
        FAIL();
    } catch (const VxError& e) {
        EXPECT_EQ(utf8(e.getRawMessage()),
                  "SYSTEM ERROR: Cannot set a value on node type: Element");
    }
}

TEST(VxNodeLinks, FragmentIsLinkedAsOneNode) {
    Tree t;
    VxPtr<VxDocumentFragment> frag = t.doc->createDocumentFragment();
    frag->appendChild(t.x);
    // The fragment becomes one child named #document-fragment, and x stays under it.
    t.parent->appendChild(frag);
    EXPECT_EQ(childNames(t.parent), "a b c d #document-fragment");
    EXPECT_EQ(childNames(frag), "x");
}

TEST(VxNodeLinks, RemoveAndDeleteAllChildNodes) {
    Tree t;
    t.kids[0]->appendChild(t.x);
    VxPtr<VxNode> keep = t.kids[1];
    // removeAllChildNodes counts only the direct children, 4, and leaves their own subtrees
    // linked, so x is still under a.
    EXPECT_EQ(t.parent->removeAllChildNodes(), 4);
    EXPECT_FALSE(t.parent->hasChildNodes());
    EXPECT_EQ(keep->getParentNode(), nullptr);
    EXPECT_EQ(keep->getNextSibling(), nullptr);
    EXPECT_EQ(t.x->getParentNode(), t.kids[0].get()); // a is still held by the test

    Tree u;
    u.kids[0]->appendChild(u.x);
    u.kids[0]->appendChild(u.doc->createTextNode(u"t"));
    // deleteAllChildNodes counts and unlinks every descendant at every depth. Here that is 7, and
    // afterwards a has no children and only the test holds it.
    EXPECT_EQ(u.doc->deleteAllChildNodes(), 7); // p, a, b, c, d, x and the text
    EXPECT_FALSE(u.doc->hasChildNodes());
    EXPECT_EQ(u.x->getParentNode(), nullptr);
    EXPECT_FALSE(u.kids[0]->hasChildNodes());
    EXPECT_EQ(u.kids[0]->getRefCount(), 1);
}

TEST(VxNodeLinks, DeepTreesAreFreedWithoutRecursion) {
    // A chain of 200000 nested elements.
    const int depth = 200000;
    VxPtr<VxDocument> doc(new VxDocument);
    VxNode* n = doc;
    for (int i = 0; i < depth; ++i) n = n->appendChild(doc->createElement(VxName(u"e")));
    VxPtr<VxNode> leaf = n;
    doc = nullptr; // would overflow the stack if each level freed the next recursively
    EXPECT_EQ(leaf->getParentNode(), nullptr);
    // leaf outlives the chain. It is left detached and held only by the test.
    EXPECT_EQ(leaf->getRefCount(), 1);
    leaf = nullptr;

    VxPtr<VxDocument> doc2(new VxDocument);
    n = doc2;
    for (int i = 0; i < depth; ++i) n = n->appendChild(doc2->createElement(VxName(u"e")));
    // On a chain, deleteAllChildNodes counts one node per level, so it returns depth.
    EXPECT_EQ(doc2->deleteAllChildNodes(), depth);
}

TEST(VxNodeLinks, FlagsAndLoadingBits) {
    Tree t;
    VxNode* a = t.kids[0];
    EXPECT_FALSE(a->isLoaded());
    // setLoadDone changes nothing on a node that is not loading, and it sets FLAG_LOADED only when
    // it clears FLAG_LOADING.
    a->setLoadDone(); // not loading: no change
    EXPECT_FALSE(a->getFlag(VxNode::FLAG_LOADED));
    a->setFlag(VxNode::FLAG_LOADING, true);
    EXPECT_TRUE(a->isLoading());
    EXPECT_TRUE(a->isLoaded());
    a->setLoadDone();
    EXPECT_FALSE(a->isLoading());
    EXPECT_TRUE(a->getFlag(VxNode::FLAG_LOADED));
    // setFlag takes a mask, so several bits can be set in one call. The check then clears 0x100 by
    // itself.
    a->setFlag(0x100 | 0x4, true);
    EXPECT_TRUE(a->getFlag(0x100));
    a->setFlag(0x100, false);
    EXPECT_FALSE(a->getFlag(0x100));

    // Complemental ancestors are passed over.
    t.x->setFlag(VxNode::FLAG_COMPLEMENTAL, false);
    t.kids[1]->appendChild(t.x);
    VxPtr<VxElement> y = t.doc->createElement(VxName(u"y"));
    t.x->appendChild(y);
    t.x->setFlag(VxNode::FLAG_COMPLEMENTAL, true);
    EXPECT_EQ(y->getParentNodeUncomplemental(), t.kids[1].get());
    EXPECT_EQ(t.x->getParentNodeUncomplemental(), t.kids[1].get());
}

} // namespace

namespace {
// Nodes are the bulk of a formatter's data: four link words, flags, owner and the count.
static_assert(sizeof(VxNode) <= sizeof(void*) * 7, "a node must stay at its link words");
// The build fails if ElementNS grows beyond eleven pointer-sized words.
static_assert(sizeof(ElementNS) <= sizeof(void*) * 11, "an element must stay small");
} // namespace
