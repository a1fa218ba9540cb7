// The BOM tree's merge of BOM items that use one child revision.
#include "src/panel/ditems/Frame_Velmora_BomTree.h"

#include <gtest/gtest.h>

namespace velmora::ditems {
namespace {

// Checks that MergeBomLinks makes one row per child GUID, with the designators joined by a comma
// and a space, the number of links as the quantity and the index of the child's first link. Rows
// copies these three fields into Row, whose defaulted equality lets whole lists be compared, order
// included.
struct Row {
    size_t FirstLink;
    std::string Designators;
    int Quantity;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const std::vector<TBomLink>& Links) {
    std::vector<Row> rows;
    for (const TBomTreeChild& child : MergeBomLinks(Links)) rows.push_back({child.FirstLink, child.Designators, child.Quantity});
    return rows;
}

TEST(MergeBomLinks, JoinsTheLinksOfOneChildInTheirOrder) {
    struct Case {
        const char* Name;
        std::vector<TBomLink> Links;
        std::vector<Row> Expected;
    };
    // In the interleaved case A stands at 0, 2 and 4 and B at 1 and 3, so A's row starts at link 0
    // with quantity 3 and B's at link 1 with quantity 2.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {{"A", "R1"}}, {{0, "R1", 1}}},
        {"two of one child", {{"A", "R1"}, {"A", "R2"}}, {{0, "R1, R2", 2}}},
        {"distinct children keep their own rows", {{"A", "R1"}, {"B", "C1"}}, {{0, "R1", 1}, {1, "C1", 1}}},
        {"interleaved", {{"A", "R1"}, {"B", "C1"}, {"A", "R2"}, {"B", "C2"}, {"A", "R3"}},
         {{0, "R1, R2, R3", 3}, {1, "C1, C2", 2}}},
        {"GUIDs compare exactly", {{"a", "R1"}, {"A", "R2"}}, {{0, "R1", 1}, {1, "R2", 1}}},
        {"empty designators still join", {{"A", ""}, {"A", ""}}, {{0, ", ", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Expected, Rows(c.Links));
    }
}

TEST(MergeBomLinks, CountsThousandsOfLinksOfOneChild) {
    std::vector<TBomLink> links;
    for (int i = 0; i < 5000; ++i) links.push_back({"A", "R" + std::to_string(i + 1)});
    links.push_back({"B", "C1"});
    const std::vector<TBomTreeChild> rows = MergeBomLinks(links);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(5000, rows[0].Quantity);
    EXPECT_EQ(0u, rows[0].Designators.find("R1, R2, R3, "));
    // The searched text is 7 characters long, so this position means that the list ends with it.
    EXPECT_EQ(rows[0].Designators.size() - 7, rows[0].Designators.rfind(", R5000"));
    // The links of A fill indexes 0 to 4999, which puts B's first link at 5000.
    EXPECT_EQ(5000u, rows[1].FirstLink);
}

}  // namespace
}  // namespace velmora::ditems
