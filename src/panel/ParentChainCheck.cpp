/*
 * Climbs parent links to tell whether a record lies at or below another, with one step function
 * for folders and one for categories.
 */
#include "src/panel/ParentChainCheck.h"

#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"

#include <set>

namespace velmora {

bool IsSelfOrDescendant(const std::string& Node, const std::string& Candidate, const TParentOf& ParentOf) {
    if (Node.empty()) return false;
    std::set<std::string> seen;
    // With A and B stored as each other's parent, a search for C from A visits A and B, fails to
    // insert A again and ends false.
    for (std::string current = Candidate; !current.empty() && seen.insert(current).second;) {
        if (current == Node) return true;
        // Without a step function only Candidate itself is compared.
        if (!ParentOf) break;
        current = ParentOf(current);
    }
    return false;
}

std::string DocumentFolderParentOf(const std::string& FolderGUID) {
    ComPtr<IULB_DocumentFolder> folder;
    LifeCycleManagerInstance()->GetDocumentFolder(WideString(FolderGUID), folder);
    return records::Text(folder.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID);
}

std::string CategoryParentOf(const std::string& CategoryGUID) {
    ComPtr<IULB_Category> category;
    if (!CategoryGUID.empty()) LifeCycleManagerInstance()->GetCategory(WideString(CategoryGUID), category);
    return records::Text(category.Get(), &IULB_Category::GetParentCategoryGUID);
}

}  // namespace velmora
