#pragma once
// The BOM tree's rule for one parent row: BOM items that use the same child revision share one
// child row, whose designators are theirs joined by ", " and whose quantity counts them. One pass
// with a hash of the child revisions met so far, so a parent with thousands of BOM items costs
// time in proportion to them.
#include <cstddef>
#include <string>
#include <vector>

namespace velmora::ditems {

// One BOM item below a parent.
struct TBomLink {
    std::string ChildRevisionGUID;
    std::string Designator;
};

// One child row: the link that made it (its BOM item and its child node fill the row), the
// designators of every link that joined it and how many links it stands for.
struct TBomTreeChild {
    size_t FirstLink = 0;
    std::string Designators;
    int Quantity = 1;
};

// The child rows in the order their first link comes; child revision GUIDs compare exactly.
std::vector<TBomTreeChild> MergeBomLinks(const std::vector<TBomLink>& Links);

}  // namespace velmora::ditems
