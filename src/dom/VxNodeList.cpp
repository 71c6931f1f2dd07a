/*
 * Two lazy node lists over the DOM, both driven through VxNodeIterable. ChildNodeList follows the
 * sibling links under one node. TreeNodeList walks the subtree under a root in document order
 * (pre-order), never yielding the root itself, and keeps only nodes that pass its match mode.
 * Neither list caches anything: getLength and item walk from the first node on every call, so they
 * see tree changes at once but cost time linear in the walk.
 */
#include <vorncommon/dom/VxNodeList.h>

#include <vorncommon/dom/VxNodeIterator.h>

namespace VornCommon {

VxNodeIterator VxNodeIterable::getIterator() const {
    return VxNodeIterator(this);
}

// ---- ChildNodeList ----

VxNode* ChildNodeList::getFirstNode() const {
    return node->getFirstChild();
}
VxNode* ChildNodeList::getLastNode() const {
    return node->getLastChild();
}
VxNode* ChildNodeList::getNextNode(VxNode* n) const {
    // A null node yields null, so stepping past either end stays at the end.
    return n ? n->getNextSibling() : nullptr;
}
VxNode* ChildNodeList::getPreviousNode(VxNode* n) const {
    return n ? n->getPreviousSibling() : nullptr;
}

int ChildNodeList::getLength() const {
    int count = 0;
    // The count is rebuilt on each call by walking every child.
    for (VxNode* c = node->getFirstChild(); c; c = c->getNextSibling()) ++count;
    return count;
}

VxNode* ChildNodeList::item(int index) const {
    // A negative index yields null. An index past the end runs off the sibling chain and also
    // yields null, e.g. index 2 with two children steps twice and reaches null.
    if (index < 0) return nullptr;
    VxNode* c = node->getFirstChild();
    while (c && index-- > 0) c = c->getNextSibling();
    return c;
}

// ---- TreeNodeList ----

namespace {
bool isWildcard(VxName name) {
    const UnicodeString& text = name.toString();
    // Only the single-character text "*" is a wildcard; "" and "**" match literally.
    return text.length() == 1 && text.charAt(0) == u'*';
}
} // namespace

// In MATCH_ALL the name fields are left unset; matches returns before reading them.
TreeNodeList::TreeNodeList(const VxNode* root) : root(root), mode(MATCH_ALL) {}

TreeNodeList::TreeNodeList(const VxNode* root, VxName name)
    : root(root), mode(MATCH_NAME), name(name), anyName(isWildcard(name)) {}

TreeNodeList::TreeNodeList(const VxNode* root, VxName namespaceUri, VxName name)
    : root(root), mode(MATCH_NAME_NS), namespaceUri(namespaceUri), name(name),
      anyNamespace(isWildcard(namespaceUri)), anyName(isWildcard(name)) {}

bool TreeNodeList::matches(const VxNode* n) const {
    if (mode == MATCH_ALL) return true;
    // Named modes match elements only, so "*" still skips text, comments and other non-element
    // nodes.
    if (n->getNodeType() != VxNode::ELEMENT_NODE) return false;
    if (!anyName && n->getLocalName() != name) return false;
    // The mode test comes first, so anyNamespace and namespaceUri are read only in MATCH_NAME_NS.
    return mode == MATCH_NAME || anyNamespace || n->getNamespaceUri() == namespaceUri;
}

VxNode* TreeNodeList::stepNext(VxNode* n) const {
    // Pre-order: go down first, then to the next sibling, then climb.
    if (n->hasChildNodes()) return n->getFirstChild();
    if (n == root) return nullptr;
    for (;;) {
        if (VxNode* s = n->getNextSibling()) return s;
        n = n->getParentNode();
        // Climbing back to the root ends the walk, so the root's own siblings are never visited.
        if (!n || n == root) return nullptr;
    }
}

VxNode* TreeNodeList::stepPrevious(VxNode* n) const {
    // Reverse pre-order: the previous sibling's deepest last descendant, else the parent. A parent
    // equal to the root gives null because the root is excluded.
    if (n == root) return nullptr;
    if (VxNode* p = n->getPreviousSibling()) {
        while (p->hasChildNodes()) p = p->getLastChild();
        return p;
    }
    VxNode* up = n->getParentNode();
    return up == root ? nullptr : up;
}

VxNode* TreeNodeList::getNextNode(VxNode* n) const {
    if (!n) return nullptr;
    // The loop steps at least once, so the given node is never returned, and it steps over nodes
    // that fail matches.
    do {
        n = stepNext(n);
    } while (n && !matches(n));
    return n;
}

VxNode* TreeNodeList::getPreviousNode(VxNode* n) const {
    if (!n) return nullptr;
    do {
        n = stepPrevious(n);
    } while (n && !matches(n));
    return n;
}

VxNode* TreeNodeList::getFirstNode() const {
    // The first step from the root goes into its first child, which is why the root is never an
    // item.
    return getNextNode(const_cast<VxNode*>(root));
}

VxNode* TreeNodeList::getLastNode() const {
    VxNode* n = const_cast<VxNode*>(root);
    while (n->hasChildNodes()) n = n->getLastChild();
    if (n == root) return nullptr;
    return matches(n) ? n : getPreviousNode(n);
}

int TreeNodeList::getLength() const {
    int count = 0;
    // Each call walks the whole subtree, so calling item(i) for every i up to getLength costs
    // quadratic time.
    for (VxNode* n = getFirstNode(); n; n = getNextNode(n)) ++count;
    return count;
}

VxNode* TreeNodeList::item(int index) const {
    if (index < 0) return nullptr;
    VxNode* n = getFirstNode();
    while (n && index-- > 0) n = getNextNode(n);
    return n;
}

} // namespace VornCommon
