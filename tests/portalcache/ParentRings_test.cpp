// Rings of parents among records: which records stand on one, each record's parent asked once.
#include "portalcache/ParentRings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velmora::portalcache {
namespace {

struct TTree {
    std::vector<std::string> Starts;
    std::map<std::string, std::string> Parents;  // a node missing here has none
    void Link(const std::string& child, const std::string& parent) { Parents[child] = parent; }
};

std::string Node(const char* prefix, int i) { return prefix + std::to_string(i); }

// c0 under c1 under c2 ... under the top, each a start, listed from the bottom up or the top down.
TTree Chain(int length, bool bottomUp) {
    TTree tree;
    for (int i = 0; i < length; ++i) {
        if (i + 1 < length) tree.Link(Node("c", i), Node("c", i + 1));
        tree.Starts.push_back(Node("c", bottomUp ? i : length - 1 - i));
    }
    return tree;
}

TTree ChainBelowRing(int length) {
    TTree tree = Chain(length, true);
    tree.Link(Node("c", length - 1), "x");
    tree.Link("x", "y");
    tree.Link("y", "x");
    tree.Starts.push_back("y");
    tree.Starts.push_back("x");
    return tree;
}

TEST(ParentRings, OnlyStartsOnARingAreMarkedAndEachParentIsAskedOnce) {
    constexpr int Long = 20000;
    const struct Case {
        const char* What;
        TTree Tree;
        std::vector<std::string> OnRing;
    } cases[] = {
        {"a long chain listed from the bottom up", Chain(Long, true), {}},
        {"a long chain listed from the top down", Chain(Long, false), {}},
        {"its own parent", {{"a"}, {{"a", "a"}}}, {"a"}},
        {"three in a ring below a start", {{"t", "a", "b", "c"}, {{"t", "a"}, {"a", "b"}, {"b", "c"}, {"c", "a"}}}, {"a", "b", "c"}},
        {"a long chain below a ring", ChainBelowRing(Long), {"y", "x"}},
        // The ring's records are the store's, not the load's: those below it are no part of it.
        {"a ring above that no start stands on", {{"a", "b"}, {{"a", "b"}, {"b", "s1"}, {"s1", "s2"}, {"s2", "s1"}}}, {}},
        {"a ring closed through a record not among the starts", {{"a", "b"}, {{"a", "s"}, {"s", "a"}, {"b", "a"}}}, {"a"}},
        {"a parent that is unknown", {{"a", "b"}, {{"a", "b"}, {"b", "gone"}}}, {}},
        {"two rings and a tree between them",
         {{"r1", "t1", "t2", "q1", "q2", "r2"}, {{"r1", "r2"}, {"r2", "r1"}, {"t1", "t2"}, {"t2", "q1"}, {"q1", "q2"}, {"q2", "q1"}}},
         {"r1", "q1", "q2", "r2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::map<std::string, int> asked;
        const std::vector<bool> onRing = StartsOnParentRings(c.Tree.Starts, [&](const std::string& node) {
            ++asked[node];
            const auto it = c.Tree.Parents.find(node);
            return it == c.Tree.Parents.end() ? std::string() : it->second;
        });
        ASSERT_EQ(c.Tree.Starts.size(), onRing.size());
        std::vector<std::string> marked;
        for (size_t i = 0; i < onRing.size(); ++i)
            if (onRing[i]) marked.push_back(c.Tree.Starts[i]);
        EXPECT_EQ(c.OnRing, marked);
        int most = 0;
        for (const auto& [node, times] : asked) most = std::max(most, times);
        EXPECT_EQ(1, most) << "a node's parent is asked once, however many starts lie below it";
    }
}

}  // namespace
}  // namespace velmora::portalcache
