// The serializer's namespace bindings against a plain model that walks every open level: random
// nesting, rebinding on one level and undeclaring, with enough prefixes and namespaces that
// their index tables grow, collide and shrink back as levels close.
#include "xml/XmlNamespaceBindings.h"

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace VornCommon;

namespace {

// Each level's bindings in declaration order; a prefix bound again on a level keeps its place.
struct Model {
    using Pair = std::pair<VxName, VxName>; // prefix, namespace
    VxName xml{UnicodeString(u"xml")}, xmlns{UnicodeString(u"xmlns")};
    VxName xmlNs{UnicodeString(u"http://www.w3.org/XML/1998/namespace")};
    VxName xmlnsNs{UnicodeString(u"http://www.w3.org/2000/xmlns/")};

    std::vector<std::vector<Pair>> levels{std::vector<Pair>{Pair(xml, xmlNs)}};

    bool bind(VxName prefix, VxName ns) {
        if (prefix == xml && ns == xmlNs) return true;
        if (prefix == xmlns || ns == xmlnsNs || prefix == xml || ns == xmlNs) return false;
        for (Pair& b : levels.back())
            if (b.first == prefix) {
                b.second = ns;
                return true;
            }
        levels.back().emplace_back(prefix, ns);
        return true;
    }
    std::vector<Pair> all() const {
        std::vector<Pair> r;
        for (const auto& l : levels) r.insert(r.end(), l.begin(), l.end());
        return r;
    }
    VxName lookupNamespace(VxName prefix) const {
        const std::vector<Pair> b = all();
        for (size_t i = b.size(); i-- > 0;)
            if (b[i].first == prefix) return b[i].second;
        return VxName();
    }
    // The innermost binding to ns whose prefix no binding further in takes over.
    bool lookupPrefix(VxName ns, bool forAttribute, VxName& prefix) const {
        const std::vector<Pair> b = all();
        std::set<VxNameEnum> further; // prefixes bound further in
        for (size_t i = b.size(); i-- > 0;) {
            if (!further.insert(b[i].first.getValue()).second) continue;
            if (b[i].second != ns || (forAttribute && b[i].first.isEmpty())) continue;
            prefix = b[i].first;
            return true;
        }
        return false;
    }
};

TEST(XmlNamespaceBindingsTest, MatchesAWalkOfTheOpenLevels) {
    XmlNamespaceBindings bindings;
    Model model;
    std::vector<VxName> prefixes{VxName(), model.xml, model.xmlns};
    std::vector<VxName> namespaces{VxName(), model.xmlNs, model.xmlnsNs};
    // Names are numbered as they are made: fifteen others between two of ours give them the
    // same few home slots in a small table, so that runs form and entries leave from inside them.
    auto spaced = [](const std::string& text) {
        for (int k = 0; k < 15; ++k)
            VxName(UnicodeString::fromUTF8(text + "-filler" + std::to_string(k)));
        return VxName(UnicodeString::fromUTF8(text));
    };
    for (int i = 0; i < 60; ++i) prefixes.push_back(spaced("bp" + std::to_string(i)));
    for (int i = 0; i < 20; ++i) namespaces.push_back(spaced("urn:bindings:" + std::to_string(i)));

    std::mt19937 random(20261213);
    auto pick = [&](const std::vector<VxName>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    for (int step = 0; step < 2000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 99)(random);
        // Mostly binding, opening a little more often than closing so that levels pile up
        // (a few hundred bindings) before a reset empties them.
        if (step % 250 == 249) {
            bindings.reset();
            model.levels.resize(1);
        } else if (op < 60) {
            const VxName prefix = pick(prefixes), ns = pick(namespaces);
            ASSERT_EQ(bindings.bind(prefix, ns), model.bind(prefix, ns)) << step;
        } else if (op < 82) {
            bindings.openLevel();
            model.levels.emplace_back();
        } else {
            bindings.closeLevel();
            if (model.levels.size() > 1) model.levels.pop_back();
        }

        std::vector<Model::Pair> innermost;
        for (auto* b = bindings.innermostBegin(); b != bindings.innermostEnd(); ++b)
            innermost.emplace_back(b->prefix, b->ns);
        ASSERT_EQ(innermost, model.levels.back()) << step;
        for (VxName prefix : prefixes) {
            ASSERT_EQ(bindings.lookupNamespace(prefix), model.lookupNamespace(prefix)) << step;
            for (VxName ns : {namespaces[3], namespaces[5]}) {
                bool here = false;
                for (const Model::Pair& b : model.levels.back())
                    here |= b.first == prefix && b.second != ns;
                ASSERT_EQ(bindings.boundHereToOther(prefix, ns), here) << step;
            }
        }
        for (VxName ns : namespaces)
            for (bool forAttribute : {false, true}) {
                VxName got, expected;
                const bool found = bindings.lookupPrefix(ns, forAttribute, got);
                ASSERT_EQ(found, model.lookupPrefix(ns, forAttribute, expected)) << step;
                if (found) {
                    ASSERT_EQ(got, expected) << step;
                }
            }
    }
}

} // namespace
