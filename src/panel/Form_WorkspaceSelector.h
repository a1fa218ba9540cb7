#pragma once
// "Choose Folder" and "Choose Category": a modal dialog over a workspace explorer frame that lets
// the user pick a document folder or a category of one workspace, or the workspace itself (the
// root) where a caller allows it. Each runner shows nothing and answers False when the workspace
// GUID is empty, and frees its dialog before it returns.
#include <string>

namespace velmora {

// A folder of the workspace; the root cannot be chosen. True and the folder's GUID on OK.
bool ChooseDocumentFolder(const std::string& WorkspaceGUID, const std::string& SelectGUID, std::string& FolderGUID);
// A folder or the root; ExcludeGUID (the folder being moved) cannot be chosen. On OK: True, the
// folder's GUID (empty for the root) and the workspace GUID (set only when the root was chosen).
bool ChooseDocumentFolderOrRoot(const std::string& WorkspaceGUID, const std::string& SelectGUID,
                                const std::string& ExcludeGUID, std::string& FolderGUID,
                                std::string& RootWorkspaceGUID);
// A category of the workspace; the root cannot be chosen. True and the category's GUID on OK.
bool ChooseCategory(const std::string& WorkspaceGUID, const std::string& SelectGUID, std::string& CategoryGUID);
// A category or the root, as for folders.
bool ChooseCategoryOrRoot(const std::string& WorkspaceGUID, const std::string& SelectGUID,
                          const std::string& ExcludeGUID, std::string& CategoryGUID,
                          std::string& RootWorkspaceGUID);

}  // namespace velmora
