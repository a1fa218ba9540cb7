#pragma once
// Whether a record of a tree (a document folder, a category) may be moved under another: never
// under itself or one of its own descendants, which would cut it and its subtree off the tree.
#include <functional>
#include <string>

namespace velmora {

// The parent GUID of a record; empty at the top or when the record is unknown.
using TParentOf = std::function<std::string(const std::string& GUID)>;

// True when Candidate is Node itself or lies below it. The walk up from Candidate visits each
// record once, so a cycle already stored ends it.
bool IsSelfOrDescendant(const std::string& Node, const std::string& Candidate, const TParentOf& ParentOf);

// The parent chain of document folders in the lifecycle model's snapshot.
std::string DocumentFolderParentOf(const std::string& FolderGUID);
// The parent chain of categories in the lifecycle model's snapshot.
std::string CategoryParentOf(const std::string& CategoryGUID);

}  // namespace velmora
