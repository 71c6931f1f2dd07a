// Child and tree node lists, node iterators and tree iterators.
#include "dom/DomTestUtil.h"

using namespace VornCommon;
using namespace VornCommon::domtest;

namespace {

// Walks the list forward from getFirstNode through getNextNode until it gets null, and appends
// each name followed by one space. Every expected string in these tests therefore ends in a space,
// and an empty list gives "".
template <class List> std::string listNames(const List* list) {
    std::string s;
    for (VxNode* n = list->getFirstNode(); n; n = list->getNextNode(n)) s += nameOf(n) + " ";
    return s;
}

// Mirrors listNames but starts at getLastNode and steps with getPreviousNode, so a sound list
// gives the same names in reverse order.
template <class List> std::string listNamesBackward(const List* list) {
    std::string s;
    for (VxNode* n = list->getLastNode(); n; n = list->getPreviousNode(n)) s += nameOf(n) + " ";
    return s;
}

// The list is taken while the element has no children and is checked again after three appends.
// The same object then reports length 3, so it reads the element's current children rather than a
// copy made when it was created. Any index outside 0..length-1, including -1, gives nullptr.
TEST(ChildNodeList, IsLive) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    VxPtr<VxNodeList> list = e->getChildNodes();
    EXPECT_EQ(list->getLength(), 0);
    EXPECT_EQ(list->item(0), nullptr);
    e->appendChild(doc->createElement(VxName(u"a")));
    e->appendChildText(u"t");
    e->appendChild(doc->createElement(VxName(u"b")));
    EXPECT_EQ(list->getLength(), 3);
    EXPECT_EQ(nameOf(list->item(1)), "'t'");
    EXPECT_EQ(list->item(3), nullptr);
    EXPECT_EQ(list->item(-1), nullptr);
    EXPECT_EQ(listNames(list.get()), "a 't' b ");
    EXPECT_EQ(listNamesBackward(list.get()), "b 't' a ");
    // The child list must report itself as a VxNodeIterable, and its type name must read
    // "ChildNodeList".
    EXPECT_TRUE(list->isA(VxNodeIterable::getStaticTypeID()));
    EXPECT_EQ(utf8(list->getTypeName()), "ChildNodeList");
}

// r xmlns:p="urn:p" ( a ( 't1' p:a ( b ) ) p:b ( 't2' ) a )
struct ListTree {
    VxPtr<VxDocument> doc{new VxDocument};
    VxPtr<VxElement> r;
    VxPtr<VxElement> add(const char16_t* qname, VxNode* parent) {
        VxPtr<VxElement> e = doc->createElement(VxName(qname));
        parent->appendChild(e);
        return e;
    }
    ListTree() {
        // r is appended to the document itself, so a search started from the document also finds
        // r.
        r = add(u"r", doc);
        // The prefix declaration is set before any p: element is added. The namespace cases below
        // expect p:a and p:b to match urn:p.
        r->setAttribute(VxName(u"xmlns:p"), VxValue(u"urn:p"));
        VxPtr<VxElement> a = add(u"a", r);
        a->appendChildText(u"t1");
        add(u"b", add(u"p:a", a));
        add(u"p:b", r)->appendChildText(u"t2");
        add(u"a", r);
    }
};

TEST(TreeNodeList, ModesAndWildcards) {
    ListTree t;
    struct Case {
        VxPtr<VxNodeList> list;
        const char* expected;
    };
    const VxName star(u"*");
    // Descendant lists include text nodes and tag-name lists do not. A search from r leaves out r,
    // while a search from the document includes it. The plain name "a" matches the local name, so
    // p:a is found but "p:a" finds nothing. An empty VxName namespace matches only the two
    // unprefixed a elements.
    const Case cases[] = {
        {t.r->getDescendantNodes(), "a 't1' p:a b p:b 't2' a "},
        {t.r->getElementsByTagName(star), "a p:a b p:b a "},
        {t.doc->getElementsByTagName(star), "r a p:a b p:b a "},
        {t.r->getElementsByTagName(VxName(u"a")), "a p:a a "}, // local names
        {t.r->getElementsByTagName(VxName(u"p:a")), ""},
        {t.r->getElementsByTagNameNS(VxName(u"urn:p"), VxName(u"a")), "p:a "},
        {t.r->getElementsByTagNameNS(VxName(u"urn:p"), star), "p:a p:b "},
        {t.r->getElementsByTagNameNS(star, VxName(u"b")), "b p:b "},
        {t.r->getElementsByTagNameNS(VxName(), VxName(u"a")), "a a "},
        {t.r->getElementsByTagNameNS(star, star), "a p:a b p:b a "},
        {t.r->getElementsByTagName(VxName(u"zz")), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(listNames(c.list.get()), c.expected);
        // Backward walks give the same nodes in reverse.
        std::string fwd = c.expected, back;
        std::vector<std::string> parts;
        // j is the next space at or after i, and the text between them is one name. A name with no
        // space after it would be dropped, which is why every expected string ends in a space. For
        // "" no space is found, parts stays empty and back stays "".
        for (size_t i = 0, j; (j = fwd.find(' ', i)) != std::string::npos; i = j + 1)
            parts.push_back(fwd.substr(i, j - i));
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) back += *it + " ";
        EXPECT_EQ(listNamesBackward(c.list.get()), back);
        // The length must equal the number of names, item(length-1) must be the last name, and
        // item(length) must be nullptr.
        EXPECT_EQ(c.list->getLength(), (int)parts.size());
        if (!parts.empty()) {
            EXPECT_EQ(nameOf(c.list->item((int)parts.size() - 1)), parts.back());
        }
        EXPECT_EQ(c.list->item((int)parts.size()), nullptr);
    }
}

// A childless element gives an empty descendant list. The same list counts the text appended
// later, so it is live.
TEST(TreeNodeList, LeafRootAndLiveness) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    VxPtr<VxNodeList> all = e->getDescendantNodes();
    EXPECT_EQ(all->getFirstNode(), nullptr);
    EXPECT_EQ(all->getLastNode(), nullptr);
    EXPECT_EQ(all->getLength(), 0);
    e->appendChildText(u"x");
    EXPECT_EQ(all->getLength(), 1);
}

// The iterator sits between nodes. When it is exhausted, nextNode returns null and the iterator
// stays at the end. previousNode then returns the last node, and a following nextNode returns that
// same node again. This is why the next two previousNode calls give "a" again and then "p:b".
TEST(VxNodeIterator, ForwardBackwardAndEnds) {
    ListTree t;
    VxPtr<VxNodeList> list = t.r->getElementsByTagName(VxName(u"*"));
    VxNodeIterator it(list.get());
    EXPECT_FALSE(it.hasPreviousNode());
    std::string s;
    while (it.hasNextNode()) s += nameOf(it.nextNode()) + " ";
    EXPECT_EQ(s, "a p:a b p:b a ");
    EXPECT_EQ(it.nextNode(), nullptr);
    EXPECT_TRUE(it.hasPreviousNode());
    VxNode* last = it.previousNode(); // at the end: the last node
    EXPECT_EQ(last, list->getLastNode());
    EXPECT_EQ(it.nextNode(), last); // and nextNode gives it again
    EXPECT_EQ(nameOf(it.previousNode()), "a");
    EXPECT_EQ(nameOf(it.previousNode()), "p:b");
    // setToStart makes the next nextNode return the first node; setToEnd leaves nothing ahead.
    it.setToStart();
    EXPECT_EQ(nameOf(it.nextNode()), "a");
    it.setToEnd();
    EXPECT_FALSE(it.hasNextNode());

    // The iterator keeps the list alive.
    VxNode* first = list->getFirstNode();
    // The list from getElementsByTagName is a temporary. Only the iterator holds it after this
    // statement. The copy starts at the same position as held, so both return the first node.
    VxNodeIterator held = t.r->getElementsByTagName(VxName(u"*"))->getIterator();
    VxNodeIterator copy = held;
    EXPECT_EQ(held.nextNode(), first);
    EXPECT_EQ(copy.nextNode(), first);

    // From a start node: the node after it.
    VxNodeIterator from(t.r, first);
    EXPECT_EQ(nameOf(from.nextNode()), "'t1'");
    VxNodeIterator whole(t.r, nullptr);
    EXPECT_EQ(whole.nextNode(), first);
    // An iterator over a null iterable has nothing in either direction, and each call returns null
    // or false.
    VxNodeIterator none(static_cast<const VxNodeIterable*>(nullptr));
    EXPECT_FALSE(none.hasNextNode());
    EXPECT_EQ(none.nextNode(), nullptr);
    EXPECT_EQ(none.previousNode(), nullptr);

    // A node can be iterated directly. Its first step gives the same first descendant as the list
    // built from it.
    VxNodeIterator viaNode = t.r->getIterator();
    EXPECT_EQ(viaNode.nextNode(), first);
}

// r ( a ( 'x' ) b 'y' )
struct IterTree {
    VxPtr<VxDocument> doc{new VxDocument};
    VxPtr<VxElement> r;
    IterTree() {
        r = doc->createElement(VxName(u"r"));
        VxPtr<VxElement> a = doc->createElement(VxName(u"a"));
        r->appendChild(a);
        a->appendChildText(u"x");
        r->appendChild(doc->createElement(VxName(u"b")));
        r->appendChildText(u"y");
    }
};

// Checks that hasNextNode predicted each nextNode result, and records each name with "/" added
// when the iterator reports a post visit. The walk ends at the first null.
std::string walkForward(VxTreeIterator& it) {
    std::string s;
    for (;;) {
        bool announced = it.hasNextNode();
        VxNode* n = it.nextNode();
        EXPECT_EQ(announced, n != nullptr) << "hasNextNode before " << nameOf(n);
        if (!n) return s;
        s += nameOf(n) + (it.atPostVisit() ? "/ " : " ");
    }
}

// Does the same as walkForward, but with hasPreviousNode and previousNode.
std::string walkBackward(VxTreeIterator& it) {
    std::string s;
    for (;;) {
        bool announced = it.hasPreviousNode();
        VxNode* n = it.previousNode();
        EXPECT_EQ(announced, n != nullptr) << "hasPreviousNode before " << nameOf(n);
        if (!n) return s;
        s += nameOf(n) + (it.atPostVisit() ? "/ " : " ");
    }
}

TEST(VxTreeIterator, AllOrdersBothWays) {
    IterTree t;
    struct Case {
        VxTreeIterator::TraversalOrder order;
        const char* forward;
        const char* backward;
    };
    // PreOrder gives only entries and PostOrder only exits, marked "/". PrePostOrder gives both
    // visits for elements, even childless b, but a text leaf appears once: unmarked going forward
    // and marked going backward.
    const Case cases[] = {
        {VxTreeIterator::PreOrder, "r a 'x' b 'y' ", "'y' b 'x' a r "},
        {VxTreeIterator::PostOrder, "'x'/ a/ b/ 'y'/ r/ ", "r/ 'y'/ b/ a/ 'x'/ "},
        {VxTreeIterator::PrePostOrder, "r a 'x' a/ b b/ 'y' r/ ", "r/ 'y'/ b/ b a/ 'x'/ a r "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // The third argument false starts before the root and true starts after its end. After the
        // forward walk the current node is null, and walking back from there must match a fresh
        // iterator that starts at the end.
        VxTreeIterator it(t.r, nullptr, false, c.order);
        EXPECT_EQ(walkForward(it), c.forward);
        EXPECT_EQ(it.getCurrentNode(), nullptr);
        EXPECT_EQ(walkBackward(it), c.backward); // from the end straight back
        VxTreeIterator fromEnd(t.r, nullptr, true, c.order);
        EXPECT_EQ(walkBackward(fromEnd), c.backward);
        EXPECT_EQ(walkForward(fromEnd), c.forward);
    }
}

TEST(VxTreeIterator, SingleNodeAndStateAccessors) {
    VxPtr<VxDocument> doc(new VxDocument);
    VxPtr<VxElement> e = doc->createElement(VxName(u"e"));
    VxPtr<VxTextNode> txt = doc->createTextNode(u"t");
    struct Case {
        VxNode* root;
        VxTreeIterator::TraversalOrder order;
        const char* forward;
    };
    // A childless element in PrePostOrder still yields two visits, "e e/", but a text root yields
    // one. The result of walkBackward is not compared; the call only runs its hasPreviousNode
    // checks.
    const Case cases[] = {
        {e, VxTreeIterator::PreOrder, "e "},        {e, VxTreeIterator::PostOrder, "e/ "},
        {e, VxTreeIterator::PrePostOrder, "e e/ "}, {txt, VxTreeIterator::PrePostOrder, "'t' "},
        {txt, VxTreeIterator::PostOrder, "'t'/ "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forward);
        VxTreeIterator it(c.root, nullptr, false, c.order);
        EXPECT_EQ(walkForward(it), c.forward);
        walkBackward(it);
    }

    // A default iterator has no root, so it yields nothing. It reports a post visit and
    // PrePostOrder.
    VxTreeIterator none;
    EXPECT_FALSE(none.hasNextNode());
    EXPECT_EQ(none.nextNode(), nullptr);
    EXPECT_TRUE(none.atPostVisit());
    EXPECT_EQ(none.getTraversalOrder(), VxTreeIterator::PrePostOrder);

    IterTree t;
    VxTreeIterator a(t.r, nullptr, false, VxTreeIterator::PreOrder);
    // Equality compares the current node and the visit side. After one step a is entering r, which
    // b matches with setCurrentNode(r, false). Setting b to the post visit makes them differ, and
    // a.setToEnd matches again, so the end is the root's post visit.
    VxTreeIterator b = a;
    EXPECT_TRUE(a == b);
    a.nextNode();
    EXPECT_TRUE(a != b);
    b.setCurrentNode(t.r, false);
    EXPECT_TRUE(a == b);
    b.setAtPostVisit(true);
    EXPECT_FALSE(b.atPreVisit());
    EXPECT_TRUE(a != b);
    a.setToEnd();
    EXPECT_TRUE(a == b);
    a.setToStart(); // entering the root: the next step enters its first child
    EXPECT_EQ(nameOf(a.nextNode()), "a");
    // Changing the order mid-walk takes effect at once. From the entry of a, PostOrder's next stop
    // is the exit of 'x'.
    a.setTraversalOrder(VxTreeIterator::PostOrder);
    EXPECT_EQ(nameOf(a.nextNode()), "'x'");
}

} // namespace
