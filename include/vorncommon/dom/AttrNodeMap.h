// The attribute map of one element: a circular chain of attributes.
#ifndef VORNCOMMON_DOM_ATTRNODEMAP_H
#define VORNCOMMON_DOM_ATTRNODEMAP_H

#include <vorncommon/dom/VxNodeList.h>

namespace VornCommon {

class VxElement;

/// Keeps an element's attributes as a circular singly linked chain through their
/// `nextSibling` links, pointing at the last one (whose successor is the first). Each
/// attribute is held by one counted reference; its `parent` is the owner element. Setters throw
/// 2051 (null), 2054 (other document), 2055 (not an attribute) and 2056 (already owned) before
/// the map changes. An element keeps the chain itself until someone asks for its map (see
/// VxElement); the static members work on such a chain through its last attribute.
class AttrNodeMap : public VxNamedNodeMap {
public:
    VX_DECLARE_TYPE(AttrNodeMap, VxNamedNodeMap)
    VX_SMALL_ALLOC_OPERATORS

    explicit AttrNodeMap(VxElement* owner) : owner(owner) {}
    /// Unlinks and releases every attribute.
    ~AttrNodeMap() override;

    VxNode* getFirstNode() const override;
    VxNode* getLastNode() const override { return last; }
    VxNode* getNextNode(VxNode* n) const override;
    VxNode* getPreviousNode(VxNode* n) const override;

    int getLength() const override;
    VxNode* item(int index) const override;
    VxNode* getNamedItem(VxName name) const override;
    VxNode* getNamedItemNS(VxName namespaceUri, VxName localName) const override;
    void getNamedItemLocal(VxName localName, std::vector<VxPtr<VxAttr>>* out) const override;
    VxPtr<VxNode> setNamedItem(VxNode* arg) override;
    VxPtr<VxNode> setNamedItemNS(VxNode* arg) override;
    VxPtr<VxNode> removeNamedItem(VxName name) override;
    VxPtr<VxNode> removeNamedItemNS(VxName namespaceUri, VxName localName) override;

    bool isEmpty() const { return last == nullptr; }
    VxElement* getOwnerElement() const { return owner; }

    /// Appends an unowned attribute without checks (the element's own setters).
    void append(VxNode* attr);
    /// As append, taking over the caller's reference instead of adding one.
    void appendAdopted(VxNode* attr);
    /// Unlinks `attr` when it is in this map and returns it adopting the map's reference.
    VxPtr<VxNode> remove(VxNode* attr);
    /// Unlinks and releases every attribute and forgets the owner.
    void clear();

    // ---- a chain given by its last attribute ----
    static VxNode* firstOf(VxNode* last) { return last ? last->nextSibling : nullptr; }
    /// The attribute after `n` in the chain whose last attribute is `last`; null after the last.
    static VxNode* nextOf(VxNode* last, VxNode* n) { return n == last ? nullptr : n->nextSibling; }
    static VxNode* findNamed(VxNode* last, VxName name);
    static VxNode* findNamedNS(VxNode* last, VxName namespaceUri, VxName localName);
    /// Appends `attr` (whose reference the chain takes over) to `owner`'s chain.
    static void linkLast(VxNode*& last, VxNode* attr, VxElement* owner);
    /// Unlinks and releases every attribute of the chain; `last` becomes null.
    static void clearChain(VxNode*& last);

private:
    VxPtr<VxNode> setItem(VxNode* arg, bool byNamespace, int location);
    /// Replaces `old`, whose predecessor in the chain is `prev`, by `arg`.
    void replaceLinked(VxNode* prev, VxNode* old, VxNode* arg);
    VxPtr<VxNode> unlinkAfter(VxNode* prev);
    VxNode* findPrevious(VxNode* target) const;

    VxElement* owner;
    VxNode* last = nullptr;

    friend class VxElement;
};

} // namespace VornCommon

#endif
