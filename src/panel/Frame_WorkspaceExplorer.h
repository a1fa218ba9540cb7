#pragma once
// TWorkspaceExplorerFrame: the document folders or the categories of one workspace as a tree
// under a root node for the workspace itself. The root carries the workspace GUID in its hidden
// "workspace" cell and no GUID of its own; every folder or category node carries its GUID and no
// workspace GUID, so a reader of the focused node tells the two apart.
//
//   node                 name                                   image (main image list)
//   root of folders      the workspace's name, else "Document Folders"   115
//   root of categories   the workspace's name, else "Categories"         114
//   document folder      DocumentFolderName                              8
//   category             CategoryName                                    6
//
// Every level is sorted by name. The choosers, the document dialogs and the revision selector
// embed it.
#include "platform/dx/TreeList.h"
#include "platform/vcl/Forms.h"

#include <functional>
#include <string>

class TXPExtPanel;

namespace velmora {

class TWorkspaceExplorerFrame;
using TExplorerEvent = std::function<void(TWorkspaceExplorerFrame* Sender)>;

class TWorkspaceExplorerFrame : public TFrame {
public:
    TWorkspaceExplorerFrame(TComponent* AOwner, const std::string& WorkspaceGUID);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Refills the tree; the node whose GUID equals SelectGUID (the workspace GUID for the root)
    // is focused and scrolled into view. Nothing is focused when none matches.
    void FillFolders(const std::string& SelectGUID);
    void FillCategories(const std::string& SelectGUID);

    // The focused node's GUID; empty when nothing or the root is focused.
    std::string GetSelectedNodeGUID() const;
    // The workspace GUID when the root is focused, else empty.
    std::string GetRootWorkspaceGUID() const;
    // Focuses the root's first child, when there is one.
    void FocusFirstChild();

    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }

    // Run on every change of the focused node (fills included) and on a double click.
    TExplorerEvent OnChange;
    TExplorerEvent OnDblClick;

    TXPExtPanel* Panel_Border = nullptr;
    TdxTreeList* Grid_Names = nullptr;
    TdxTreeListColumn* Column_GUID = nullptr;
    TdxTreeListColumn* Column_Name = nullptr;
    TdxTreeListColumn* Column_WorkspaceGUID = nullptr;

private:
    enum class TKind { Folders, Categories };
    void Fill(TKind Kind, const std::string& SelectGUID);
    std::string FocusedText(TdxTreeListColumn* Column) const;

    std::string FWorkspaceGUID;
};

// The text of the frame's form file, as registered.
std::string_view WorkspaceExplorerFrameFormText();

}  // namespace velmora
