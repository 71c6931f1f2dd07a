// Helpers shared by the document-model tests.
#ifndef VORNCOMMON_TESTS_DOM_DOMTESTUTIL_H
#define VORNCOMMON_TESTS_DOM_DOMTESTUTIL_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxNodeIterator.h>

namespace VornCommon {
namespace domtest {

inline std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

inline std::string nameOf(const VxNode* n) {
    if (!n) return "-";
    if (n->isText()) return "'" + utf8(n->getText()) + "'";
    return utf8(n->getNodeName().toString());
}

/// The children's names in order, read from the links alone.
inline std::string childNames(const VxNode* parent) {
    std::string s;
    for (VxNode* c = parent->getFirstChildFast(); c; c = c->getNextSiblingFast()) {
        if (!s.empty()) s += ' ';
        s += nameOf(c);
    }
    return s;
}

/// Checks every ring invariant of a child list: the last child's successor is the first, the
/// first has no predecessor, the backward walk mirrors the forward walk, parents are right.
inline ::testing::AssertionResult ringIsSound(const VxNode* parent) {
    VxNode* last = parent->getLastChildFast();
    if (!last) return ::testing::AssertionSuccess();
    VxNode* first = parent->getFirstChildFast();
    if (first->getPreviousSibling() != nullptr)
        return ::testing::AssertionFailure() << "first child has a previous sibling";
    std::vector<VxNode*> forward;
    VxNode* n = first;
    for (int guard = 0; guard < 100000; ++guard) {
        if (n->getParentNodeFast() != parent)
            return ::testing::AssertionFailure() << "wrong parent at " << nameOf(n);
        forward.push_back(n);
        if (n == last) break;
        VxNode* next = n->getNextSiblingFast();
        if (!next) return ::testing::AssertionFailure() << "chain ends before the last child";
        if (next->getPreviousSibling() != n)
            return ::testing::AssertionFailure() << "back link broken at " << nameOf(next);
        n = next;
    }
    if (forward.back() != last) return ::testing::AssertionFailure() << "no end";
    std::vector<VxNode*> backward;
    for (VxNode* b = last; b; b = b->getPreviousSibling()) backward.push_back(b);
    if (std::vector<VxNode*>(backward.rbegin(), backward.rend()) != forward)
        return ::testing::AssertionFailure() << "backward walk differs";
    return ::testing::AssertionSuccess();
}

/// Runs `f` and returns the code of the VxError it throws (0 when it throws nothing).
template <class F> unsigned short errorCodeOf(F f) {
    try {
        f();
    } catch (const VxError& e) {
        return e.getErrorCode();
    }
    return 0;
}

/// Keeps the shared name table (and so the run-time names tests hold) alive across documents.
class NameTableHold : public ::testing::Environment {
public:
    void SetUp() override { VxNameTable::addRefSharedNameTable(); }
    void TearDown() override { VxNameTable::releaseSharedNameTable(); }
};

} // namespace domtest
} // namespace VornCommon

#endif
