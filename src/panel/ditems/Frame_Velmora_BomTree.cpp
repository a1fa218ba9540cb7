/*
 * Folds the links into rows in a single forward pass, using a map from child GUID to row index
 * that lives only for the call.
 */
#include "src/panel/ditems/Frame_Velmora_BomTree.h"

#include <unordered_map>

namespace velmora::ditems {

std::vector<TBomTreeChild> MergeBomLinks(const std::vector<TBomLink>& Links) {
    std::vector<TBomTreeChild> rows;
    std::unordered_map<std::string, size_t> rowOfChild;
    rowOfChild.reserve(Links.size());
    for (size_t i = 0; i < Links.size(); ++i) {
        // An index stays valid when push_back moves the rows; designators R1, R2 of one child give
        // "R1, R2", quantity 2.
        const auto [found, added] = rowOfChild.try_emplace(Links[i].ChildRevisionGUID, rows.size());
        if (added) {
            rows.push_back(TBomTreeChild{i, Links[i].Designator, 1});
            continue;
        }
        TBomTreeChild& row = rows[found->second];
        row.Designators += ", ";
        row.Designators += Links[i].Designator;
        ++row.Quantity;
    }
    return rows;
}

}  // namespace velmora::ditems
