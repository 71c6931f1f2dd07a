#include <vorncommon/dom/VxNode.h>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxNodeIterator.h>
#include <vorncommon/dom/VxNodeList.h>
#include <vorncommon/values/VxValue.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "common/VxSystemError.h"

namespace VornCommon {

VxNode::~VxNode() {
    removeAllChildNodes();
}

// ---- names and values ----

VxName VxNode::getNodeName() const {
    return VxXmlUtil::makeQName(getPrefix(), getLocalName());
}
VxName VxNode::getFOName() const {
    return getLocalName();
}
VxName VxNode::getNamespaceUri() const {
    return VxName();
}
VxName VxNode::getPrefix() const {
    return VxName();
}
void VxNode::setPrefix(VxName) {}
VxValue VxNode::getNodeValue() const {
    return VxValue::NULL_VALUE;
}
void VxNode::setNodeValue(const VxValue&) {
    raiseSystemError(SYSERR_CANNOT_SET_VALUE, LOC_NODE_SET_NODE_VALUE, getTypeName());
}

// ---- navigation ----

VxNode* VxNode::getParentNode() const {
    return parent;
}

bool VxNode::hasChildNodes() const {
    if (lastChild) return true;
    if (isLoading() && ownerDocument) ownerDocument->loadNextNode();
    return lastChild != nullptr;
}

VxPtr<VxNodeList> VxNode::getChildNodes() const {
    return VxPtr<VxNodeList>(new ChildNodeList(this));
}

VxNode* VxNode::getFirstChild() const {
    if (!lastChild && isLoading() && ownerDocument) ownerDocument->loadNextNode();
    return lastChild ? lastChild->nextSibling : nullptr;
}

VxNode* VxNode::getLastChild() const {
    if (ownerDocument)
        while (isLoading() && ownerDocument->loadNextNode()) {
        }
    return lastChild;
}

VxNode* VxNode::getPreviousSibling() const {
    return previousSibling;
}

VxNode* VxNode::getNextSibling() const {
    if (!parent) return nullptr;
    if (parent->lastChild != this) return nextSibling;
    if (ownerDocument) {
        // Finish this node's own content first: its siblings come after it in the source.
        while (isLoading() && ownerDocument->loadNextNode()) {
        }
        if (parent && parent->lastChild == this && parent->isLoading())
            ownerDocument->loadNextNode();
    }
    return (parent && parent->lastChild != this) ? nextSibling : nullptr;
}

VxDocument* VxNode::getOwnerDocument() const {
    return ownerDocument;
}

// ---- linking ----

bool VxNode::isChild(const VxNode* node) const {
    return node->parent == this && node->getNodeType() != ATTRIBUTE_NODE;
}

void VxNode::checkLinkable(const VxNode* newChild, int location) const {
    if (newChild->ownerDocument != ownerDocument && newChild->ownerDocument != this)
        raiseSystemError(SYSERR_WRONG_DOCUMENT, location, u"newChild");
    // A node under itself or its own descendant would close a cycle that is never freed; an
    // attribute's links belong to its element's attribute chain. A node without children has
    // no descendants, so building a tree never walks up it.
    if (newChild == this || (newChild->lastChild && isDescendantOf(newChild)) ||
        newChild->getNodeType() == ATTRIBUTE_NODE)
        raiseSystemError(SYSERR_HIERARCHY_REQUEST, location, u"newChild");
}

void VxNode::detach(VxNode* child) {
    if (child->parent) child->parent->removeChild(child); // the returned pointer releases
}

void VxNode::linkBefore(VxNode* child, VxNode* refChild) {
    child->parent = this;
    if (!refChild) {
        if (!lastChild) {
            child->nextSibling = child;
            child->previousSibling = nullptr;
        } else {
            child->previousSibling = lastChild;
            child->nextSibling = lastChild->nextSibling;
            lastChild->nextSibling = child;
        }
        lastChild = child;
        return;
    }
    VxNode* prev = refChild->previousSibling;
    child->previousSibling = prev;
    child->nextSibling = refChild;
    refChild->previousSibling = child;
    if (prev)
        prev->nextSibling = child;
    else
        lastChild->nextSibling = child; // new first child: close the ring
}

void VxNode::unlink(VxNode* child) {
    VxNode* prev = child->previousSibling;
    VxNode* next = child->nextSibling;
    if (child == lastChild) {
        lastChild = prev;
        if (prev) prev->nextSibling = next; // next is the first child
    } else {
        next->previousSibling = prev;
        if (prev)
            prev->nextSibling = next;
        else
            lastChild->nextSibling = next;
    }
    child->parent = nullptr;
    child->nextSibling = nullptr;
    child->previousSibling = nullptr;
}

VxPtr<VxNode> VxNode::adopt(VxNode* node) {
    VxPtr<VxNode> p(node);
    node->removeRef();
    return p;
}

VxNode* VxNode::appendChild(VxNode* newChild) {
    if (!newChild) raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_NODE_APPEND_CHILD, u"newChild");
    checkLinkable(newChild, LOC_NODE_APPEND_CHILD);
    newChild->addRef();
    detach(newChild);
    linkBefore(newChild, nullptr);
    return newChild;
}

VxNode* VxNode::insertBefore(VxNode* newChild, VxNode* refChild) {
    if (!newChild) raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_NODE_INSERT_BEFORE, u"newChild");
    if (!refChild) return appendChild(newChild);
    if (!isChild(refChild)) raiseSystemError(SYSERR_NOT_CHILD, LOC_NODE_INSERT_BEFORE, u"refChild");
    if (newChild == refChild) return newChild;
    checkLinkable(newChild, LOC_NODE_INSERT_BEFORE);
    newChild->addRef();
    detach(newChild);
    linkBefore(newChild, refChild);
    return newChild;
}

VxPtr<VxNode> VxNode::replaceChild(VxNode* newChild, VxNode* oldChild) {
    if (!newChild) raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_NODE_REPLACE_CHILD, u"newChild");
    if (!oldChild) raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_NODE_REPLACE_CHILD, u"oldChild");
    if (!isChild(oldChild)) raiseSystemError(SYSERR_NOT_CHILD, LOC_NODE_REPLACE_CHILD, u"oldChild");
    if (newChild == oldChild) return VxPtr<VxNode>(oldChild);
    checkLinkable(newChild, LOC_NODE_REPLACE_CHILD);
    newChild->addRef();
    detach(newChild); // may be oldChild's sibling: read oldChild's neighbours afterwards
    VxNode* prev = oldChild->previousSibling;
    VxNode* next = oldChild->nextSibling;
    newChild->parent = this;
    newChild->previousSibling = prev;
    if (oldChild == lastChild) {
        lastChild = newChild;
        newChild->nextSibling = (next == oldChild) ? newChild : next;
    } else {
        newChild->nextSibling = next;
        next->previousSibling = newChild;
    }
    if (prev)
        prev->nextSibling = newChild;
    else
        lastChild->nextSibling = newChild;
    oldChild->parent = nullptr;
    oldChild->nextSibling = nullptr;
    oldChild->previousSibling = nullptr;
    return adopt(oldChild);
}

VxPtr<VxNode> VxNode::removeChild(VxNode* oldChild) {
    if (!oldChild) raiseSystemError(SYSERR_NULL_ARGUMENT, LOC_NODE_REMOVE_CHILD, u"oldChild");
    if (!isChild(oldChild)) raiseSystemError(SYSERR_NOT_CHILD, LOC_NODE_REMOVE_CHILD, u"oldChild");
    unlink(oldChild);
    return adopt(oldChild);
}

// ---- defaults ----

VxNamedNodeMap* VxNode::getAttributes() const {
    return nullptr;
}
bool VxNode::hasAttributes() const {
    return false;
}
VxPtr<VxNode> VxNode::cloneNode(bool) const {
    return VxPtr<VxNode>();
}
void VxNode::finishAttributes() {}
bool VxNode::isElementNode() const {
    return false;
}
bool VxNode::isText() const {
    return false;
}
bool VxNode::isVRNO() const {
    return false;
}
bool VxNode::isArea() const {
    return false;
}
bool VxNode::isBidiOverride() const {
    return false;
}
bool VxNode::isBlock() const {
    return false;
}
bool VxNode::isCSS() const {
    return false;
}
bool VxNode::isFO() const {
    return false;
}
bool VxNode::isHTML() const {
    return false;
}
bool VxNode::isHTMLSyntax() const {
    return false;
}
bool VxNode::isInline() const {
    return false;
}
bool VxNode::isInlineBlock() const {
    return false;
}
bool VxNode::isNeutral() const {
    return false;
}
bool VxNode::isOutOfLine() const {
    return false;
}
bool VxNode::isXHTMLSyntax() const {
    return false;
}
bool VxNode::isXML() const {
    return false;
}
bool VxNode::isBlockOrBdo(bool) const {
    return false;
}
bool VxNode::isBidiDone() const {
    return false;
}
void VxNode::bidiDone(int) {}
UnicodeString VxNode::getText() const {
    return UnicodeString();
}
void VxNode::setText(const UnicodeString&) {}
void VxNode::setSourceLineNumber(int) {}
void VxNode::setSourceColumnNumber(int) {}

VxPtr<VxNodeList> VxNode::getElementsByTagName(VxName name) const {
    return VxPtr<VxNodeList>(new TreeNodeList(this, name));
}
VxPtr<VxNodeList> VxNode::getElementsByTagNameNS(VxName namespaceUri, VxName localName) const {
    return VxPtr<VxNodeList>(new TreeNodeList(this, namespaceUri, localName));
}
VxPtr<VxNodeList> VxNode::getDescendantNodes() const {
    return VxPtr<VxNodeList>(new TreeNodeList(this));
}
VxNodeIterator VxNode::getIterator() const {
    return VxNodeIterator(getDescendantNodes().get());
}

VxNode* VxNode::appendChildEx(VxNode* newChild) {
    return appendChild(newChild);
}

VxNode* VxNode::appendChildText(const UnicodeString& text) {
    if (!ownerDocument) return nullptr;
    VxPtr<VxNode> node = ownerDocument->createTextNodeElement(text, this);
    if (!node) return nullptr;
    if (node->parent || node->lastChild) return appendChild(node);
    // A new node (the usual case while loading): the tree takes over this pointer's reference
    // instead of adding one and dropping this one.
    checkLinkable(node, LOC_NODE_APPEND_CHILD);
    VxNode* child = node.detach();
    linkBefore(child, nullptr);
    return child;
}

// ---- teardown ----

void VxNode::dropChild(VxNode* child, VxNode*& pending) {
    // The caller has read the child's successor; `pending` is the rest of the walk.
    child->parent = nullptr;
    child->nextSibling = nullptr;
    child->previousSibling = nullptr;
    if (child->getRefCount() != 1) {
        child->release(); // held elsewhere too: it stays, with its subtree
        return;
    }
    // Only the parent holds it, so this drop frees it. Its children go first in the walk: the
    // ring is opened at its last child, which leads on to the rest. Nodes are so taken in
    // document order, the order a load made them in, so the walk reads memory forwards instead
    // of jumping between subtrees. The count goes down without a locked instruction: nobody
    // else owns the node.
    if (VxNode* last = child->lastChild) {
        child->lastChild = nullptr;
        VxNode* first = last->nextSibling;
        last->nextSibling = pending;
        pending = first;
    }
    child->decrementRefCount();
    delete child;
}

long VxNode::removeAllChildNodes() {
    VxNode* last = lastChild;
    if (!last) return 0;
    lastChild = nullptr;
    // The children, first to last, then (as dropChild adds them) their own children: one list
    // through nextSibling.
    VxNode* pending = last->nextSibling;
    last->nextSibling = nullptr;
    long count = 0;
    while (pending) {
        VxNode* c = pending;
        pending = c->nextSibling;
        if (c->parent == this) ++count; // one of this node's own children
        dropChild(c, pending);
    }
    return count;
}

long VxNode::deleteAllChildNodes() {
    long count = 0;
    VxNode* pending = lastChild; // chained through previousSibling
    lastChild = nullptr;
    while (pending) {
        VxNode* c = pending;
        pending = c->previousSibling;
        ++count;
        if (c->lastChild) {
            VxNode* last = c->lastChild;
            last->nextSibling->previousSibling = pending;
            pending = last;
        }
        c->parent = nullptr;
        c->nextSibling = nullptr;
        c->previousSibling = nullptr;
        c->lastChild = nullptr;
        if (c->decrementRefCount() <= 0) delete c;
    }
    return count;
}

} // namespace VornCommon
