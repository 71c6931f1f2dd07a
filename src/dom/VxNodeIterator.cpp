/*
 * Two cursors over nodes. VxNodeIterator walks a flat VxNodeIterable, and `current` is the node
 * nextNode will hand out next, so calling previousNode right after nextNode returns that same
 * node. VxTreeIterator walks the subtree under root depth-first from its state alone: `current`
 * plus postVisit, which is false on entering a node and true on leaving it. PreOrder reports each
 * node on entry and PostOrder on leaving. PrePostOrder reports both, except that a leaf which is
 * not an element is reported once. A null current means before the start when postVisit is false,
 * and past the end when it is true.
 */
#include <vorncommon/dom/VxNodeIterator.h>

namespace VornCommon {

// ---- VxNodeIterator ----

VxNodeIterator::VxNodeIterator(const VxNodeIterable* it)
    : iterable(const_cast<VxNodeIterable*>(it)), current(it ? it->getFirstNode() : nullptr) {}

// Iterates the root's descendant list; with start given, the first node returned is the one after
// start.
VxNodeIterator::VxNodeIterator(const VxNode* root, VxNode* start) {
    if (!root) return;
    iterable = root->getDescendantNodes();
    current = start ? iterable->getNextNode(start) : iterable->getFirstNode();
}

VxNode* VxNodeIterator::nextNode() {
    VxNode* n = current;
    if (n) current = iterable->getNextNode(n);
    return n;
}

VxNode* VxNodeIterator::previousNode() {
    if (!iterable) return nullptr;
    // From past the end (null current), stepping back lands on the list's last node.
    current = current ? iterable->getPreviousNode(current) : iterable->getLastNode();
    return current;
}

bool VxNodeIterator::hasPreviousNode() const {
    return iterable && current != iterable->getFirstNode();
}

void VxNodeIterator::setToStart() {
    current = iterable ? iterable->getFirstNode() : nullptr;
}

// ---- VxTreeIterator ----

VxTreeIterator::VxTreeIterator(const VxNode* root, const VxNode* current, bool atPostVisit,
                               TraversalOrder order)
    : root(root), current(const_cast<VxNode*>(current)), postVisit(atPostVisit), order(order) {}

bool VxTreeIterator::reportsLeafTwice(const VxNode* n) const {
    return order == PrePostOrder && n->isElementNode();
}

// For a root R with one text child T in PrePostOrder, successive calls return R, T, R and then
// null. T is a leaf but not an element, so leaving it reports nothing, and climbing back up
// reports R's exit.
VxNode* VxTreeIterator::nextNode() {
    for (;;) {
        if (!current) {
            if (!root || postVisit) return nullptr;
            current = const_cast<VxNode*>(root);
            if (order != PostOrder) return current;
            continue;
        }
        if (!postVisit) {
            if (VxNode* child = current->getFirstChild()) {
                current = child;
                if (order != PostOrder) return current;
                continue;
            }
            postVisit = true;
            if (order == PostOrder || reportsLeafTwice(current)) return current;
            continue;
        }
        // Leaving the root ends the walk. postVisit stays true, so later calls keep returning
        // null.
        if (current == root) {
            current = nullptr;
            return nullptr;
        }
        if (VxNode* next = current->getNextSibling()) {
            current = next;
            postVisit = false;
            if (order != PostOrder) return current;
            continue;
        }
        current = current->getParentNode();
        if (!current) return nullptr; // left the tree: the iterator was set outside the root
        if (order != PreOrder) return current;
    }
}

// Mirrors nextNode, starting from the past-end state. getLastChild finishes loading a node that is
// still loading, so a backward step can read all of that node's remaining content.
VxNode* VxTreeIterator::previousNode() {
    for (;;) {
        if (!current) {
            if (!root || !postVisit) return nullptr;
            current = const_cast<VxNode*>(root);
            if (order != PreOrder) return current;
            continue;
        }
        if (postVisit) {
            if (VxNode* child = current->getLastChild()) {
                current = child;
                if (order != PreOrder) return current;
                continue;
            }
            postVisit = false;
            if (order == PreOrder || reportsLeafTwice(current)) return current;
            continue;
        }
        if (current == root) {
            current = nullptr;
            return nullptr;
        }
        if (VxNode* prev = current->getPreviousSibling()) {
            current = prev;
            postVisit = true;
            if (order != PreOrder) return current;
            continue;
        }
        current = current->getParentNode();
        if (!current) return nullptr;
        if (order != PostOrder) return current;
    }
}

bool VxTreeIterator::hasNextNode() const {
    if (!root) return false;
    if (!current) return !postVisit;
    if (current == root) {
        if (postVisit) return false;
        // A childless root is still reported on leaving it in these orders.
        return root->hasChildNodes() || order == PostOrder || reportsLeafTwice(root);
    }
    // In the orders that report leaving, the root's own exit still lies ahead whenever the cursor
    // is below it.
    if (order != PreOrder) return true;
    if (!postVisit && current->hasChildNodes()) return true;
    // PreOrder has a next node only if some node from here up to, but not including, the root has
    // a later sibling; the root's own siblings do not count.
    for (const VxNode* n = current; n && n != root; n = n->getParentNode())
        if (n->getNextSibling()) return true;
    return false;
}

bool VxTreeIterator::hasPreviousNode() const {
    if (!root) return false;
    if (!current) return postVisit;
    if (current == root) {
        if (!postVisit) return false;
        return root->hasChildNodes() || order == PreOrder || reportsLeafTwice(root);
    }
    // In the orders that report entry, the root's entry lies behind any node below it.
    if (order != PostOrder) return true;
    if (postVisit && current->hasChildNodes()) return true;
    for (const VxNode* n = current; n && n != root; n = n->getParentNode())
        if (n->getPreviousSibling()) return true;
    return false;
}

} // namespace VornCommon
