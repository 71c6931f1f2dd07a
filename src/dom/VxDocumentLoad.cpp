// Loading: feeding a parser's events into a tree, all at once or one node per request.
#include <vorncommon/dom/VxDocument.h>

#include <new>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <vorncommon/dom/VxElement.h>

#include <vorncommon/streams/VxStrStream.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "common/VxSystemError.h"
#include "xml/XmlParserImpl.h"

namespace VornCommon {

VxXmlParser* VxDocument::getParser() {
    if (!parser) parser = VxXmlUtil::createXmlParser();
    return parser.get();
}

VxXmlSerializer* VxDocument::getSerializer() {
    if (!serializer) serializer = VxXmlUtil::createXmlSerializer();
    return serializer.get();
}

void VxDocument::setParser(VxXmlParser* p) {
    parser = p;
    documentUri.remove();
}

void VxDocument::setSerializer(VxXmlSerializer* s) {
    serializer = s;
}

void VxDocument::setBaseUri(const UnicodeString& uri) {
    VxUri u(uri);
    u.checkRedirection();
    baseUri = u.toString();
}

// ---- starting a load ----

void VxDocument::load(VxUri& uri, VxNode* target) {
    VxMutex guard(lock);
    VxXmlParser* p = getParser();
    try {
        p->setInput(uri, UnicodeString(), baseUri);
    } catch (...) {
        p->closeStream();
        endLoad();
        throw;
    }
    if (!target || target == this) documentUri = uri.toString();
    startLoad(target);
    if (!pullMode) loadAll();
}

void VxDocument::load(const UnicodeString& uriText, VxNode* target) {
    VxUri uri(uriText);
    load(uri, target);
}

void VxDocument::load(std::istream& stream, VxNode* target) {
    VxMutex guard(lock);
    if (!target || target == this) documentUri.remove();
    VxXmlParser* p = getParser();
    try {
        p->setInput(stream, UnicodeString(), baseUri);
    } catch (...) {
        p->closeStream();
        endLoad();
        throw;
    }
    startLoad(target);
    if (!pullMode) loadAll();
}

void VxDocument::load() {
    VxMutex guard(lock);
    getParser();
    startLoad(nullptr);
    if (!pullMode) loadAll();
}

void VxDocument::loadXml(const UnicodeString& xml, VxNode* target) {
    VxMutex guard(lock);
    if (!target || target == this) documentUri.remove();
    VxStrStream stream(xml);
    VxXmlParser* p = getParser();
    try {
        p->setInput(stream, u"UTF-16", baseUri);
        startLoad(target);
        loadAll();
    } catch (...) {
        // The stream dies with this call: the parser must not keep reading it.
        p->closeStream();
        endLoad();
        throw;
    }
    p->closeStream();
}

void VxDocument::startLoad(VxNode* target) {
    VxNode* t = target ? target : this;
    t->removeAllChildNodes();
    t->setFlag(FLAG_LOADING, true);
    lastLoadingNode = t;
    loadTarget = t;
    skipDepth = 0;
}

void VxDocument::loadAll() {
    // Called with the lock held: this class's loadNextNode need not take it again for each
    // node. A subclass's loadNextNode is called as such.
    if (typeid(*this) == typeid(VxDocument)) {
        while (loadNextNodeLocked()) {
        }
        return;
    }
    while (loadNextNode()) {
    }
}

void VxDocument::abort() {
    VxMutex guard(lock);
    endLoad();
}

void VxDocument::endLoad() {
    lastLoadingNode = nullptr;
    loadTarget = nullptr;
}

// ---- building nodes ----

namespace {
inline void markLoaded(VxNode* n) {
    n->setFlag(VxNode::FLAG_LOADING, false);
    n->setFlag(VxNode::FLAG_LOADED, true);
}

// The parser's current text without a copy when it can lend it: the node that keeps it stores
// its own compact copy, and a subclass that keeps the string gets a real copy (copying a
// read-only alias copies the text).
UnicodeString currentText(VxXmlParser* ps) {
    int32_t length = 0;
    if (const char16_t* text = ps->getTextBuffer(length)) return UnicodeString(false, text, length);
    return ps->getText();
}

UnicodeString attributeValue(VxXmlParser* ps, int index) {
    int32_t length = 0;
    if (const char16_t* value = ps->getAttributeValueBuffer(index, length))
        return UnicodeString(false, value, length);
    return ps->getAttributeValue(index);
}

// The library's own element and document classes, none of which overrides the loader's hooks
// (appendChildEx, appendChildText, setAttributeEx).
bool isLibraryClass(const VxNode* p) {
    const std::type_info& type = typeid(*p);
    return type == typeid(ElementNS) || type == typeid(Element) || type == typeid(VxDocument);
}

// Clears the document's unique-attribute mark on every way out.
struct UniqueAttributeScope {
    VxElement*& slot;
    UniqueAttributeScope(VxElement*& slot, VxElement* e) : slot(slot) { slot = e; }
    ~UniqueAttributeScope() { slot = nullptr; }
};
} // namespace

void VxDocument::loadAttributes(VxXmlParser* ps, VxElement* e, int count) {
    // The library's own parser is read directly (no virtual calls, no string in between).
    const XmlParserImpl* own =
        typeid(*ps) == typeid(XmlParserImpl) ? static_cast<const XmlParserImpl*>(ps) : nullptr;
    // Names are compared here (cheap interned names) so that every attribute is appended
    // without a search of the map. An XML parser rejects a start tag that repeats an attribute,
    // but a lenient one may not: a repeated name keeps its first place and takes the value and
    // prefix of its last occurrence, which is what setting the attributes one by one gives.
    constexpr int kStack = 32;
    // Left unset: each start tag fills only its own count of them (clearing both arrays cost
    // more than the rest of this function for a tag of a few attributes).
    static_assert(std::is_trivially_copyable<VxName>::value &&
                      std::is_trivially_destructible<VxName>::value,
                  "names are stored into unset room");
    union Names {
        Names() {}
        VxName at[kStack];
    } nsStack, localStack;
    std::vector<VxName> nsHeap, localHeap;
    VxName* ns = nsStack.at;
    VxName* local = localStack.at;
    if (count > kStack) {
        nsHeap.resize(static_cast<size_t>(count));
        localHeap.resize(static_cast<size_t>(count));
        ns = nsHeap.data();
        local = localHeap.data();
    }
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        ::new (&ns[i]) VxName(own ? own->attributeNamespaceAt(at) : ps->getAttributeNamespace(i));
        ::new (&local[i]) VxName(own ? own->attributeNameAt(at) : ps->getAttributeName(i));
    }
    // source[i]: the occurrence whose value attribute i takes, -1 for a repeat (empty when
    // every name differs, the usual case).
    std::vector<int> source;
    auto key = [&](int i) {
        return static_cast<uint64_t>(static_cast<uint32_t>(ns[i].getValue())) << 32 |
               static_cast<uint32_t>(local[i].getValue());
    };
    bool unique = true;
    if (count <= kStack) {
        for (int i = 1; unique && i < count; ++i)
            for (int j = 0; j < i; ++j)
                if (local[j] == local[i] && ns[j] == ns[i]) {
                    unique = false;
                    break;
                }
    } else {
        // Open addressing over one flat array of keys: no allocation per attribute and half
        // the memory of a node-based set, whose scattered nodes made a long tag's check miss
        // the cache on nearly every insertion.
        int bits = 6;
        while ((size_t(1) << bits) < static_cast<size_t>(count) * 2) ++bits;
        const size_t mask = (size_t(1) << bits) - 1;
        // Marks a free slot. A tag whose key equals it is only taken for one with a repeat,
        // and the general path below gives the same tree.
        constexpr uint64_t kEmpty = ~uint64_t(0);
        std::vector<uint64_t> slots(mask + 1, kEmpty);
        for (int i = 0; unique && i < count; ++i) {
            const uint64_t k = key(i);
            size_t h = static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - bits));
            while (slots[h] != kEmpty && slots[h] != k) h = (h + 1) & mask;
            unique = slots[h] != k;
            slots[h] = k;
        }
    }
    if (!unique) {
        std::unordered_map<uint64_t, int> first;
        source.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto ins = first.emplace(key(i), i);
            source[static_cast<size_t>(i)] = i;
            if (!ins.second) {
                source[static_cast<size_t>(ins.first->second)] = i;
                source[static_cast<size_t>(i)] = -1;
            }
        }
    }
    if (own && isLibraryClass(e)) {
        // What setAttributeEx does in these classes, each value made straight from the
        // parser's buffer.
        for (int i = 0; i < count; ++i) {
            const int k = source.empty() ? i : source[static_cast<size_t>(i)];
            if (k < 0) continue;
            const std::u16string& v = own->attributeValueAt(static_cast<size_t>(k));
            e->appendNewTextAttribute(ns[i], own->attributePrefixAt(static_cast<size_t>(k)),
                                      local[i], v.data(), static_cast<int32_t>(v.size()));
        }
        return;
    }
    UniqueAttributeScope scope(uniqueAttributeTarget, e);
    for (int i = 0; i < count; ++i) {
        const int k = source.empty() ? i : source[static_cast<size_t>(i)];
        if (k < 0) continue;
        e->setAttributeEx(ns[i], ps->getAttributePrefix(k), local[i], attributeValue(ps, k));
    }
}

namespace {

// Adds the attributes of repeated html, head or body start tags (HTML) to the elements already
// open that they belong to; `p` is the innermost open node. An attribute the element has keeps
// its value.
void mergeHtmlAttributes(VxNode* p, XmlParserImpl* xp) {
    std::vector<VxElement*> open; // the open elements, innermost first
    for (VxNode* n = p; n; n = n->getParentNodeFast())
        if (n->isElementNode()) open.push_back(static_cast<VxElement*>(n));
    for (const XmlHtmlRecovery::MergedAttribute& a : xp->takeHtmlMergedAttributes()) {
        if (a.depth < 1 || static_cast<size_t>(a.depth) > open.size()) continue;
        VxElement* e = open[open.size() - static_cast<size_t>(a.depth)];
        if (!e->hasAttributeNS(a.ns, a.local))
            e->setAttributeEx(a.ns, a.prefix, a.local,
                              UnicodeString(a.value.data(), static_cast<int32_t>(a.value.size())));
    }
}

} // namespace

VxNode* VxDocument::loadNextNode() {
    VxMutex guard(lock);
    return loadNextNodeLocked();
}

VxNode* VxDocument::loadNextNodeLocked() {
    if (!lastLoadingNode) return nullptr;
    VxNode* p = lastLoadingNode;
    if (p->isText() && !p->isLoading()) p = p->getParentNodeFast();
    VxXmlParser* ps = getParser();

    // The library's own parser: text is taken from its buffer directly. Both answers are kept
    // from node to node (this runs once per node); a new parser is looked at again.
    if (ps != checkedParser) {
        checkedParser = ps;
        checkedOwnParser = typeid(*ps) == typeid(XmlParserImpl);
        checkedPlainDocument = typeid(*this) == typeid(VxDocument);
    }
    const bool ownParser = checkedOwnParser;
    const bool plainDocument = checkedPlainDocument;
    VxXmlParser::EventType ev = ps->next();
    for (;;) {
        if (ownParser && static_cast<XmlParserImpl*>(ps)->hasHtmlMergedAttributes())
            mergeHtmlAttributes(p, static_cast<XmlParserImpl*>(ps));
        if (skipDepth) {
            if (ev == VxXmlParser::END_TAG && ps->getDepth() == skipDepth) {
                skipDepth = 0;
                ev = ps->next();
                continue;
            }
            if (ev != VxXmlParser::END_DOCUMENT) {
                ev = ps->next();
                continue;
            }
            skipDepth = 0;
        }
        switch (ev) {
        case VxXmlParser::END_TAG:
            markLoaded(p);
            p = p->getParentNodeUncomplemental();
            if (!p) {
                endLoad();
                return nullptr;
            }
            // Keep the position current so that a parse error thrown below leaves a load
            // that would go on in the right element.
            lastLoadingNode = p;
            ev = ps->next();
            continue;
        case VxXmlParser::END_DOCUMENT:
            // Elements left open (the parser reported their missing end tags to a callback)
            // are finished too, so that navigation stops asking for more.
            for (VxNode* n = p; n; n = n->getParentNodeFast()) {
                markLoaded(n);
                if (n == loadTarget) break;
            }
            endLoad();
            return nullptr;
        case VxXmlParser::START_TAG: {
            VxPtr<VxElement> e;
            int line, column, count;
            if (ownParser && plainDocument) {
                // The same calls, without the virtual ones.
                XmlParserImpl* xp = static_cast<XmlParserImpl*>(ps);
                e = VxDocument::createElementNS(xp->startTagNamespace(), xp->startTagPrefix(),
                                                xp->startTagName());
                xp->position(line, column);
                count = xp->startTagAttributeCount();
            } else {
                e = createElementNS(ps->getNamespace(), ps->getPrefix(), ps->getName());
                line = ps->getLineNumber();
                column = ps->getColumnNumber();
                count = ps->getAttributeCount();
            }
            e->setFlag(FLAG_LOADING, true);
            e->setSourceLineNumber(line);
            e->setSourceColumnNumber(column);
            if (count > 0) loadAttributes(ps, e, count);
            VxNode* added;
            if (!e->parent && isLibraryClass(p)) {
                // What appendChildEx does in these classes, except that the tree takes over
                // the reference the element was made with: no count changes. An element this
                // document just made, going under one of its own nodes, needs no checks.
                if (!(ownParser && plainDocument && (p == this || p->ownerDocument == this)))
                    p->checkLinkable(e.get(), LOC_NODE_APPEND_CHILD);
                added = e.detach();
                p->linkBefore(added, nullptr);
            } else {
                added = p->appendChildEx(e.get());
            }
            if (added && added->isElementNode()) {
                lastLoadingNode = added;
                return added;
            }
            // Refused by a subclass: drop the element with everything inside it.
            skipDepth = ps->getDepth();
            ev = ps->next();
            continue;
        }
        case VxXmlParser::TEXT: {
            if (ownParser && plainDocument && p->ownerDocument == this && isLibraryClass(p)) {
                // What appendChildText and createTextNodeElement do in these classes, without
                // a string in between: the node is made straight from the parser's buffer.
                XmlParserImpl* xp = static_cast<XmlParserImpl*>(ps);
                VxPtr<VxTextNode> t = VxPtr<VxTextNode>::fromNew(
                    VxTextNode::make(this, xp->textData(), static_cast<int32_t>(xp->textLength())));
                // A new node of this document under one of its own: nothing to check.
                VxNode* added = t.detach();
                p->linkBefore(added, nullptr);
                lastLoadingNode = added;
                return added;
            }
            VxNode* t = p->appendChildText(currentText(ps));
            if (t) {
                lastLoadingNode = t;
                return t;
            }
            ev = ps->next();
            continue;
        }
        default:
            raiseSystemError(SYSERR_CANNOT_SET_VALUE, LOC_DOCUMENT_LOAD_NEXT_NODE);
        }
    }
}

} // namespace VornCommon
