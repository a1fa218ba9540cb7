// The check that keeps a folder or category from being moved under itself.
#include "src/panel/ParentChainCheck.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

TEST(ParentChainCheck, OnlyTheNodeAndItsDescendantsAreRefused) {
    // Specs > Old > Older; Misc; and a stored cycle X > Y > X off the tree.
    const std::map<std::string, std::string> parents{
        {"Specs", ""}, {"Old", "Specs"}, {"Older", "Old"}, {"Misc", ""}, {"X", "Y"}, {"Y", "X"}};
    auto parentOf = [&](const std::string& GUID) {
        auto found = parents.find(GUID);
        return found == parents.end() ? std::string() : found->second;
    };
    const struct {
        const char* Node;
        const char* Candidate;
        bool Refused;
    } rows[] = {
        {"Specs", "Specs", true},  {"Specs", "Old", true},   {"Specs", "Older", true}, {"Old", "Older", true},
        {"Old", "Specs", false},   {"Specs", "Misc", false}, {"Specs", "", false},     {"Specs", "Gone", false},
        {"Specs", "X", false},  // a stored cycle ends the walk
        {"X", "Y", true},          {"", "Specs", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Node) + " <- " + row.Candidate);
        EXPECT_EQ(row.Refused, IsSelfOrDescendant(row.Node, row.Candidate, parentOf));
    }
}

}  // namespace
}  // namespace velmora
