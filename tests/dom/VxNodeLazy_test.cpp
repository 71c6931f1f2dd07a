// Navigation pulls nodes from the document on demand: a test document feeds a fixed script of
// start tags, texts and end tags, one node per loadNextNode() call, and counts the calls.
#include <string>
#include <vector>

#include "dom/DomTestUtil.h"

using namespace VornCommon;
using namespace VornCommon::domtest;

namespace {

// Starts in the loading state with itself as the open node. Each loadNextNode call creates at most
// one node, taken from the script.
class ScriptDocument : public VxDocument {
public:
    /// Items: "<name" starts an element, ">" ends the open one, anything else is text.
    explicit ScriptDocument(std::vector<std::string> script) : script(std::move(script)) {
        setFlag(FLAG_LOADING, true);
        lastLoadingNode = this;
    }

    // Runs under the document lock and counts every call. A ">" item is consumed without
    // returning: it closes the open node and moves up one level. Any other item appends one node
    // under the open node and returns it. After "<a", "1", ">", the ">" first steps from the text
    // '1' up to a, marks a done, and makes root the open node.
    VxNode* loadNextNode() override {
        VxMutex guard(lock);
        ++calls;
        while (lastLoadingNode && pos < script.size()) {
            const std::string& item = script[pos++];
            VxNode* p = lastLoadingNode;
            // Text nodes are not flagged as loading here, so a text that was last created cannot
            // take children, and its parent stays the open node.
            if (p->isText() && !p->isLoading()) p = p->getParentNodeFast();
            if (item == ">") {
                p->setLoadDone();
                lastLoadingNode = p->getParentNodeFast();
                continue;
            }
            VxNode* made;
            if (item[0] == '<') {
                VxPtr<VxElement> e = createElement(VxName(UnicodeString::fromUTF8(item.substr(1))));
                // Only elements are flagged loading, so only they are later closed by ">".
                e->setFlag(FLAG_LOADING, true);
                made = p->appendChildEx(e);
            } else {
                made = p->appendChildText(UnicodeString::fromUTF8(item));
            }
            lastLoadingNode = made;
            return made;
        }
        // The script is used up, or nothing is open. The document is marked done once and
        // lastLoadingNode is cleared, so later calls return null at once.
        if (lastLoadingNode) {
            setLoadDone();
            lastLoadingNode = nullptr;
        }
        return nullptr;
    }

    // Counts every loadNextNode call, including those that return null.
    int calls = 0;

private:
    std::vector<std::string> script;
    // Index of the next script item to consume.
    size_t pos = 0;
};

std::vector<std::string> sample() {
    // <root><a>1</a><b/><c>3</c></root>
    return {"<root", "<a", "1", ">", "<b", ">", "<c", "3", ">", ">"};
}

TEST(VxNodeLazy, FirstChildLoadsOneNodeAtATime) {
    VxPtr<ScriptDocument> doc(new ScriptDocument(sample()));
    // Nothing is loaded at construction, and hasChildNodesFast does not load.
    EXPECT_FALSE(doc->hasChildNodesFast());
    EXPECT_EQ(doc->calls, 0);

    VxNode* root = doc->getFirstChild();
    EXPECT_EQ(nameOf(root), "root");
    EXPECT_EQ(doc->calls, 1);
    EXPECT_EQ(doc->getFirstChild(), root); // answered from the links
    EXPECT_EQ(doc->calls, 1);

    // root has no linked children yet, so hasChildNodes loads one node, a. getFirstChild is then
    // answered from the links.
    EXPECT_TRUE(root->hasChildNodes());
    EXPECT_EQ(doc->calls, 2);
    VxNode* a = root->getFirstChild();
    EXPECT_EQ(nameOf(a), "a");
    EXPECT_EQ(doc->calls, 2);

    // The fast accessors and backward links never load.
    EXPECT_EQ(a->getFirstChildFast(), nullptr);
    EXPECT_EQ(a->getNextSiblingFast(), nullptr);
    EXPECT_EQ(a->getPreviousSibling(), nullptr);
    EXPECT_EQ(a->getParentNode(), root);
    EXPECT_EQ(doc->calls, 2);

    // a's next sibling: finish a's content ("1"), then read one node more for the parent.
    VxNode* b = a->getNextSibling();
    EXPECT_EQ(nameOf(b), "b");
    EXPECT_EQ(nameOf(a->getFirstChildFast()), "'1'");
    EXPECT_TRUE(a->getFlag(VxNode::FLAG_LOADED));
    EXPECT_EQ(a->getNextSibling(), b); // no longer the last child: no load
    const int afterB = doc->calls;
    EXPECT_EQ(a->getNextSibling(), b);
    EXPECT_EQ(doc->calls, afterB);
}

TEST(VxNodeLazy, LastChildAndCountsLoadTheWholeList) {
    VxPtr<ScriptDocument> doc(new ScriptDocument(sample()));
    VxNode* root = doc->getFirstChild();
    // Counting children and asking for the last child both load until root's own ">" is consumed,
    // so root is no longer loading.
    EXPECT_EQ(root->getChildNodeCount(), 3);
    EXPECT_EQ(childNames(root), "a b c");
    EXPECT_FALSE(root->isLoading());
    EXPECT_TRUE(root->isLoaded());

    VxPtr<ScriptDocument> doc2(new ScriptDocument(sample()));
    VxNode* root2 = doc2->getFirstChild();
    EXPECT_EQ(nameOf(root2->getLastChild()), "c");
    EXPECT_FALSE(root2->isLoading());
    EXPECT_EQ(nameOf(root2->getLastChild()->getFirstChildFast()), "'3'");
    const int calls = doc2->calls;
    EXPECT_EQ(root2->getLastChild()->getNextSibling(), nullptr);
    // c is already closed, but checking for a further sibling may take one more call.
    EXPECT_LE(doc2->calls, calls + 1); // at most one look for more of the document
    EXPECT_EQ(doc2->getLastChild(), root2);
    // With the script used up and lastLoadingNode cleared, another call returns null.
    EXPECT_EQ(doc2->loadNextNode(), nullptr);
}

TEST(VxNodeLazy, LoadedTreeMatchesTheScript) {
    VxPtr<ScriptDocument> doc(new ScriptDocument(sample()));
    std::string walk;
    // A full preorder walk from the document loads every node in script order and leaves the
    // document done.
    VxTreeIterator it(doc, nullptr, false, VxTreeIterator::PreOrder);
    while (VxNode* n = it.nextNode()) walk += nameOf(n) + " ";
    EXPECT_EQ(walk, "#document root a '1' b c '3' ");
    EXPECT_FALSE(doc->isLoading());
    EXPECT_EQ(doc->getDocumentElement()->getInnerText(), "13");
}

TEST(VxNodeLazy, AbortStopsLoading) {
    VxPtr<ScriptDocument> doc(new ScriptDocument(sample()));
    VxNode* root = doc->getFirstChild();
    // After abort, lastLoadingNode is null, so loadNextNode's loop never runs. root gets no
    // children and keeps its loading flag.
    doc->abort();
    EXPECT_EQ(doc->getLastLoadingNode(), nullptr);
    EXPECT_EQ(root->getFirstChild(), nullptr);
    EXPECT_TRUE(root->isLoading()); // stays marked
}

TEST(VxNodeLazy, PlainDocumentHasNothingToLoad) {
    VxPtr<VxDocument> doc(new VxDocument);
    // The base document has nothing to load. Even with the loading flag set, child queries find
    // nothing.
    EXPECT_EQ(doc->loadNextNode(), nullptr);
    doc->setFlag(VxNode::FLAG_LOADING, true);
    EXPECT_FALSE(doc->hasChildNodes());
    EXPECT_EQ(doc->getLastChild(), nullptr);
    EXPECT_FALSE(doc->getPullMode());
    doc->setPullMode(true);
    EXPECT_TRUE(doc->getPullMode());
}

} // namespace
