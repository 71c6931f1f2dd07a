// Live collections of nodes: the iterable base, node lists over children or descendants, and the
// named map of an element's attributes.
#ifndef VORNCOMMON_DOM_VXNODELIST_H
#define VORNCOMMON_DOM_VXNODELIST_H

#include <vector>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

class VxAttr;
class VxNodeIterator;

/// Anything a VxNodeIterator can walk. Collections answer from the tree at the time of each
/// call, so they see later changes and may make a lazily loaded document read more.
class VxNodeIterable : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxNodeIterable, VxRCObject)

    /// An iterator positioned at the first node; it keeps this collection alive.
    virtual VxNodeIterator getIterator() const;
    virtual VxNode* getFirstNode() const = 0;
    virtual VxNode* getLastNode() const = 0;
    /// The node after / before `node`, or null.
    virtual VxNode* getNextNode(VxNode* node) const = 0;
    virtual VxNode* getPreviousNode(VxNode* node) const = 0;
};

/// An ordered list of nodes; length and item(i) walk the tree on each call.
class VxNodeList : public VxNodeIterable {
public:
    VX_DECLARE_TYPE(VxNodeList, VxNodeIterable)

    virtual int getLength() const = 0;
    /// The node at `index` counted from 0, or null when out of range.
    virtual VxNode* item(int index) const = 0;
};

/// The children of one node. Holds the node by a plain pointer: it must not outlive it.
class ChildNodeList : public VxNodeList {
public:
    VX_DECLARE_TYPE(ChildNodeList, VxNodeList)

    explicit ChildNodeList(const VxNode* node) : node(node) {}

    VxNode* getFirstNode() const override;
    VxNode* getLastNode() const override;
    VxNode* getNextNode(VxNode* n) const override;
    VxNode* getPreviousNode(VxNode* n) const override;
    int getLength() const override;
    VxNode* item(int index) const override;

private:
    const VxNode* node;
};

/// The descendants of a root (never the root) in document order: every node, elements by local
/// name, or elements by namespace URI and local name; "*" matches any name or namespace.
/// Holds the root by a plain pointer: it must not outlive it.
class TreeNodeList : public VxNodeList {
public:
    VX_DECLARE_TYPE(TreeNodeList, VxNodeList)

    enum MatchMode : int { MATCH_ALL = 0, MATCH_NAME = 1, MATCH_NAME_NS = 2 };

    /// Every descendant.
    explicit TreeNodeList(const VxNode* root);
    /// Descendant elements by local name.
    TreeNodeList(const VxNode* root, VxName name);
    /// Descendant elements by namespace URI and local name.
    TreeNodeList(const VxNode* root, VxName namespaceUri, VxName name);

    VxNode* getFirstNode() const override;
    VxNode* getLastNode() const override;
    VxNode* getNextNode(VxNode* n) const override;
    VxNode* getPreviousNode(VxNode* n) const override;
    int getLength() const override;
    VxNode* item(int index) const override;

    MatchMode getMatchMode() const { return static_cast<MatchMode>(mode); }

private:
    bool matches(const VxNode* n) const;
    VxNode* stepNext(VxNode* n) const;
    VxNode* stepPrevious(VxNode* n) const;

    const VxNode* root;
    int mode;
    VxName namespaceUri;
    VxName name;
    // The wildcard tests, worked out once from the names' text.
    bool anyNamespace = false;
    bool anyName = false;
};

/// A collection of nodes addressed by name: an element's attributes.
class VxNamedNodeMap : public VxNodeIterable {
public:
    VX_DECLARE_TYPE(VxNamedNodeMap, VxNodeIterable)

    virtual int getLength() const = 0;
    virtual VxNode* item(int index) const = 0;
    /// The first item whose qualified name is `name`, or null.
    virtual VxNode* getNamedItem(VxName name) const = 0;
    virtual VxNode* getNamedItemNS(VxName namespaceUri, VxName localName) const = 0;
    /// Appends every item with that local name, whatever its namespace; nothing when `out` is
    /// null.
    virtual void getNamedItemLocal(VxName localName, std::vector<VxPtr<VxAttr>>* out) const = 0;
    /// Adds `arg`, replacing an item of the same qualified name, which is returned (the caller
    /// owns it); an empty pointer when nothing was replaced.
    virtual VxPtr<VxNode> setNamedItem(VxNode* arg) = 0;
    /// As setNamedItem, matching on namespace URI and local name.
    virtual VxPtr<VxNode> setNamedItemNS(VxNode* arg) = 0;
    /// Removes and returns the item (the caller owns it); an empty pointer when absent.
    virtual VxPtr<VxNode> removeNamedItem(VxName name) = 0;
    virtual VxPtr<VxNode> removeNamedItemNS(VxName namespaceUri, VxName localName) = 0;
};

} // namespace VornCommon

#endif
