// Cursors over node collections and over subtrees.
#ifndef VORNCOMMON_DOM_VXNODEITERATOR_H
#define VORNCOMMON_DOM_VXNODEITERATOR_H

#include <vorncommon/common/VxObject.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/dom/VxNodeList.h>

namespace VornCommon {

/// Walks any VxNodeIterable. Keeps the collection alive (counted) but not the collection's
/// node. The current node is the one nextNode() returns next; null means past the end.
class VxNodeIterator {
public:
    VxNodeIterator() = default;
    /// Positioned at the first node; at the end for a null iterable.
    explicit VxNodeIterator(const VxNodeIterable* iterable);
    /// Iterates root->getDescendantNodes() from the node after `start` (from the first
    /// descendant when `start` is null).
    VxNodeIterator(const VxNode* root, VxNode* start);

    /// Returns the current node and advances; null at the end.
    VxNode* nextNode();
    /// Steps back (to the last node when at the end) and returns the new current node.
    VxNode* previousNode();
    bool hasNextNode() const { return current != nullptr; }
    bool hasPreviousNode() const;
    void setToStart();
    void setToEnd() { current = nullptr; }

private:
    VxPtr<VxNodeIterable> iterable;
    VxNode* current = nullptr;
};

/// Walks a subtree entering and leaving each node. PreOrder reports nodes when entered,
/// PostOrder when left, PrePostOrder both (a childless node that is not an element once).
/// Holds no references: the tree must outlive the iterator.
class VxTreeIterator {
public:
    enum TraversalOrder { PreOrder = 1, PostOrder = 2, PrePostOrder = 3 };

    /// No root: iterates nothing.
    VxTreeIterator() = default;
    /// With `current` null and `atPostVisit` false, the first nextNode() enters the root.
    VxTreeIterator(const VxNode* root, const VxNode* current, bool atPostVisit,
                   TraversalOrder order);

    VxNode* nextNode();
    VxNode* previousNode();
    bool hasNextNode() const;
    bool hasPreviousNode() const;

    const VxNode* getRoot() const { return root; }
    VxNode* getCurrentNode() const { return current; }
    TraversalOrder getTraversalOrder() const { return order; }
    bool atPreVisit() const { return !postVisit; }
    bool atPostVisit() const { return postVisit; }
    void setAtPreVisit(bool pre) { postVisit = !pre; }
    void setAtPostVisit(bool post) { postVisit = post; }
    void setCurrentNode(const VxNode* node, bool atPostVisit) {
        current = const_cast<VxNode*>(node);
        postVisit = atPostVisit;
    }
    void setTraversalOrder(TraversalOrder o) { order = o; }
    /// The root, being entered.
    void setToStart() { setCurrentNode(root, false); }
    /// The root, being left.
    void setToEnd() { setCurrentNode(root, true); }

    bool operator==(const VxTreeIterator& o) const {
        return root == o.root && current == o.current && order == o.order &&
               postVisit == o.postVisit;
    }
    bool operator!=(const VxTreeIterator& o) const { return !(*this == o); }

private:
    bool reportsLeafTwice(const VxNode* n) const;

    const VxNode* root = nullptr;
    VxNode* current = nullptr;
    bool postVisit = true;
    TraversalOrder order = PrePostOrder;
};

} // namespace VornCommon

#endif
