// The abstract document node: four link words, ownership of children, navigation that may pull
// more of a lazily loaded document, and the DOM Level 3 namespace look-ups.
#ifndef VORNCOMMON_DOM_VXNODE_H
#define VORNCOMMON_DOM_VXNODE_H

#include <unicode/unistr.h>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/common/VxSmallAlloc.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

class VxValue;
class VxDocument;
class VxNodeList;
class VxNamedNodeMap;
class VxNodeIterator;

/// A node of a document tree. Nodes are created by their document's factories and owned from
/// the root down: a parent holds one counted reference on each child; parent, sibling and owner
/// document pointers are not counted. Children form a ring through `nextSibling` (the last
/// child's successor is the first child); `previousSibling` is null for the first child.
/// Linking errors are thrown as VxError (category 0x0800) before any link changes.
class VxNode : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxNode, VxRCObject)
    // A tree is made of many small nodes: they come from the size-class pools.
    VX_SMALL_ALLOC_OPERATORS

    enum VxNodeType {
        ELEMENT_NODE = 1,
        ATTRIBUTE_NODE = 2,
        TEXT_NODE = 3,
        CDATA_SECTION_NODE = 4,
        ENTITY_REFERENCE_NODE = 5,
        ENTITY_NODE = 6,
        PROCESSING_INSTRUCTION_NODE = 7,
        COMMENT_NODE = 8,
        DOCUMENT_NODE = 9,
        DOCUMENT_TYPE_NODE = 10,
        DOCUMENT_FRAGMENT_NODE = 11,
        NOTATION_NODE = 12,
    };

    /// Bits of the flags word; other bits are free for subclasses and callers.
    enum : unsigned int {
        FLAG_LOADING = 1,      ///< content still being read by the document's loader
        FLAG_LOADED = 2,       ///< content completely read
        FLAG_COMPLEMENTAL = 4, ///< skipped by getParentNodeUncomplemental and the loader
    };

    /// An unlinked node with no flags; `ownerDocument` is fixed for the node's life.
    explicit VxNode(VxDocument* ownerDocument) : ownerDocument(ownerDocument) {}
    /// Releases the children (and so, unless held elsewhere, their subtrees).
    ~VxNode() override;

    VxNode(const VxNode&) = delete;
    VxNode& operator=(const VxNode&) = delete;

    // ---- names and values ----
    /// The qualified name made from getPrefix() and getLocalName().
    virtual VxName getNodeName() const;
    virtual VxName getLocalName() const = 0;
    virtual VxName getFOName() const;
    virtual VxName getNamespaceUri() const;
    virtual VxName getPrefix() const;
    virtual void setPrefix(VxName prefix);
    virtual VxValue getNodeValue() const;
    /// Throws 2059 here: most kinds of node carry no value.
    virtual void setNodeValue(const VxValue& value);
    virtual VxNodeType getNodeType() const = 0;

    // ---- navigation (may ask the owner document to load more) ----
    virtual VxNode* getParentNode() const;
    virtual bool hasChildNodes() const;
    /// A live list of the children; it must not outlive this node.
    virtual VxPtr<VxNodeList> getChildNodes() const;
    virtual VxNode* getFirstChild() const;
    virtual VxNode* getLastChild() const;
    virtual VxNode* getPreviousSibling() const;
    virtual VxNode* getNextSibling() const;
    /// The owner document; the document itself answers null.
    virtual VxDocument* getOwnerDocument() const;

    // ---- linking ----
    /// Links `newChild` before `refChild` (appends when `refChild` is null), first removing it
    /// from its old parent. Throws 2051, 2057, 2054, or 2067 when the link would make a cycle
    /// or `newChild` is an attribute. The tree holds the node.
    virtual VxNode* insertBefore(VxNode* newChild, VxNode* refChild);
    /// Puts `newChild` in `oldChild`'s place; returns `oldChild`, which the caller now owns.
    virtual VxPtr<VxNode> replaceChild(VxNode* newChild, VxNode* oldChild);
    /// Unlinks `oldChild`; returns it, and the caller now owns the tree's reference.
    virtual VxPtr<VxNode> removeChild(VxNode* oldChild);
    virtual VxNode* appendChild(VxNode* newChild);

    // ---- attributes and cloning ----
    /// The attribute map of an element, owned by it; null for other nodes.
    virtual VxNamedNodeMap* getAttributes() const;
    virtual bool hasAttributes() const;
    /// A new unlinked copy; an empty pointer for kinds that cannot be cloned.
    virtual VxPtr<VxNode> cloneNode(bool deep) const;

    // ---- namespaces ----
    virtual VxName lookupPrefix(VxName namespaceUri) const;
    virtual bool isDefaultNamespace(VxName namespaceUri) const;
    virtual VxName lookupNamespaceUri(VxName prefix) const;
    /// Called by the saver after an element's start tag, before its attributes are read.
    virtual void finishAttributes();

    // ---- classification ----
    virtual bool isElementNode() const;
    virtual bool isText() const;
    virtual bool isVRNO() const;
    virtual bool isArea() const;
    virtual bool isBidiOverride() const;
    virtual bool isBlock() const;
    virtual bool isCSS() const;
    virtual bool isFO() const;
    virtual bool isHTML() const;
    virtual bool isHTMLSyntax() const;
    virtual bool isInline() const;
    virtual bool isInlineBlock() const;
    virtual bool isNeutral() const;
    virtual bool isOutOfLine() const;
    virtual bool isXHTMLSyntax() const;

    // ---- text ----
    virtual UnicodeString getText() const;
    virtual void setText(const UnicodeString& text);

    // ---- collections ----
    /// Live lists of descendant elements by local name ("*" for any), by namespace and local
    /// name, or of every descendant; they must not outlive this node.
    virtual VxPtr<VxNodeList> getElementsByTagName(VxName name) const;
    virtual VxPtr<VxNodeList> getElementsByTagNameNS(VxName namespaceUri, VxName localName) const;
    virtual VxPtr<VxNodeList> getDescendantNodes() const;
    /// An iterator over getDescendantNodes().
    virtual VxNodeIterator getIterator() const;

    /// Hooks for subclasses: by default appendChild, and append of the owner document's
    /// createTextNodeElement (null when it declines the text).
    virtual VxNode* appendChildEx(VxNode* newChild);
    virtual VxNode* appendChildText(const UnicodeString& text);

    /// The base URI from xml:base attributes, the ancestors and the owner document.
    virtual UnicodeString getBaseUri() const;
    /// The source position: elements store theirs; other nodes report the nearest element
    /// before or around them; -1 when unknown.
    virtual int getSourceLineNumber() const;
    virtual void setSourceLineNumber(int line);
    virtual int getSourceColumnNumber() const;
    virtual void setSourceColumnNumber(int column);

    virtual bool isXML() const;
    virtual bool isBlockOrBdo(bool checkBdo) const;
    virtual bool isBidiDone() const;
    virtual void bidiDone(int level);

    // ---- flags ----
    bool getFlag(int mask) const { return (flags & static_cast<unsigned int>(mask)) != 0; }
    void setFlag(int mask, bool on) {
        if (on)
            flags |= static_cast<unsigned int>(mask);
        else
            flags &= ~static_cast<unsigned int>(mask);
    }
    bool isLoading() const { return (flags & FLAG_LOADING) != 0; }
    bool isLoaded() const { return (flags & (FLAG_LOADING | FLAG_LOADED)) != 0; }
    void setLoadDone() {
        if (flags & FLAG_LOADING) flags = (flags & ~FLAG_LOADING) | FLAG_LOADED;
    }

    // ---- links without loading or dispatch ----
    VxNode* getParentNodeFast() const { return parent; }
    VxNode* getParentNodeUncomplemental() const;
    bool hasChildNodesFast() const { return lastChild != nullptr; }
    VxNode* getFirstChildFast() const { return lastChild ? lastChild->nextSibling : nullptr; }
    VxNode* getLastChildFast() const { return lastChild; }
    /// Null without a parent or for the last child (and for attributes, which are no children).
    VxNode* getNextSiblingFast() const {
        if (!parent || parent->lastChild == this) return nullptr;
        return (nextSibling && nextSibling->previousSibling == this) ? nextSibling : nullptr;
    }

    // ---- position ----
    bool isDescendantOf(const VxNode* other) const;
    bool isDescendantOrSelfOf(const VxNode* other) const;
    /// On the XPath following axis of `other`: after it and not its descendant.
    bool isFollowingOf(const VxNode* other) const;
    /// On the XPath preceding axis of `other`: before it and not its ancestor.
    bool isPrecedingOf(const VxNode* other) const;
    VxNode* getCommonAncestor(const VxNode* other) const;
    VxNode* getCommonAncestorOrSelf(const VxNode* other) const;
    /// Proper ancestors below the document: 0 for the document element and detached nodes.
    int getNodeDepth() const;
    int countPrecedingSiblings() const;
    int countFollowingSiblings() const;
    int getChildNodeCount() const;

    // ---- searches (children may load) ----
    VxNode* getChildNodeByTypeID(unsigned int typeId) const;
    VxNode* getAncestorByTypeID(unsigned int typeId) const;
    VxNode* getChildNodeByName(VxName localName) const;
    VxNode* getChildNodeByNameNS(VxName namespaceUri, VxName localName) const;
    VxNode* getAncestorByName(VxName localName) const;
    VxNode* getAncestorByNameNS(VxName namespaceUri, VxName localName) const;
    VxNode* getAncestorOrSelfByName(VxName localName) const;

    /// For an element, the text of every descendant text node in document order; otherwise
    /// getText().
    UnicodeString getInnerText() const;

    /// Unlinks and releases every child; returns how many were released.
    long removeAllChildNodes();
    /// Tears the whole subtree down, also where others still hold nodes of it (their links are
    /// cleared); requires that no other thread uses those nodes. Returns the nodes visited.
    long deleteAllChildNodes();

protected:
    unsigned int flags = 0;
    /// For an attribute: its owner element.
    VxNode* parent = nullptr;
    VxNode* nextSibling = nullptr;
    VxNode* previousSibling = nullptr;
    VxNode* lastChild = nullptr;
    VxDocument* ownerDocument;

    /// True when `node` is linked as a child of this node (attributes are not children).
    bool isChild(const VxNode* node) const;
    /// The owner-document test (2054) and the cycle test (2067) for linking `newChild` here.
    void checkLinkable(const VxNode* newChild, int location) const;
    /// Detaches a linked node from its parent through the parent's removeChild.
    static void detach(VxNode* child);
    /// Links a detached node before `refChild` (a child of this node), or last when null.
    void linkBefore(VxNode* child, VxNode* refChild);
    /// Unlinks a child; the caller takes over the tree's reference.
    void unlink(VxNode* child);
    /// Wraps a pointer whose reference the caller gives up into a VxPtr.
    static VxPtr<VxNode> adopt(VxNode* node);
    /// Clears a child's links and drops the reference its parent held; a child freed by this
    /// puts its own children at the front of `pending` (a list through nextSibling), so that
    /// freeing a deep tree never recurses and goes in document order.
    static void dropChild(VxNode* child, VxNode*& pending);

    friend class AttrNodeMap;
    friend class VxDocument;
};

} // namespace VornCommon

#endif
