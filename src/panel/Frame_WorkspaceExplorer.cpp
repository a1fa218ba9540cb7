/*
 * Builds a tree of folders or categories under one workspace root and reports which node is
 * focused. Both public fills run through Fill, which takes a record tree from the manager's index,
 * cuts it down to the frame's workspace and copies it recursively into grid nodes, noting the one
 * to select. Hidden columns carry the GUIDs, which the queries read back from the focused node.
 * AfterConstruction must have bound the grid and its columns before a fill.
 */
#include "src/panel/Frame_WorkspaceExplorer.h"

#include "platform/vcl/FormReader.h"
#include "rtl/Images.h"
#include "rtl/PortalLists.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/TreeListScopes.h"

#include <memory>

namespace velmora {

const TClassInfo TWorkspaceExplorerFrame::Class =
    ClassInfoOf<TWorkspaceExplorerFrame>("TWorkspaceExplorerFrame", &TFrame::Class);

namespace {

// AfterConstruction looks the panel, grid and columns up by these names, so both must change
// together. The two invisible columns are storage for GUIDs. Column_Name starts with Sorted = csUp
// and the grid has aoAutoSort, which is why the fill code does no sorting of its own.
constexpr std::string_view ExplorerFormText = R"(object WorkspaceExplorerFrame: TWorkspaceExplorerFrame
  Left = 0
  Top = 0
  Width = 218
  Height = 280
  object Panel_Border: TXPExtPanel
    Align = alClient
    BorderWidth = 1
    Color = clWhite
    Kind = epkSimple
    ShowBorder = True
    BorderColor = clSilver
    object Grid_Names: TdxTreeList
      Align = alClient
      Bands = <
        item
          Caption = 'Identification'
        end>
      BorderStyle = bsNone
      Color = clWhite
      Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
      OptionsEx = [aoBandSizing, aoBandMoving, aoShowHourGlass, aoAutoSortRefresh, aoAutoSearch]
      ShowBands = False
      ShowRoot = True
      ShowLines = True
      object Column_GUID: TdxTreeListColumn
        Caption = '-'
        Visible = False
      end
      object Column_Name: TdxTreeListColumn
        Caption = 'Name'
        Width = 186
        Sorted = csUp
      end
      object Column_WorkspaceGUID: TdxTreeListColumn
        Caption = '-'
        Visible = False
      end
    end
  end
end
)";

const TFormFileRegistrar ExplorerFormFile("Frame_WorkspaceExplorer.dfm", ExplorerFormText);

using records::GUIDOf;

// What differs between a folder tree and a category tree.
struct TTreeKind {
    // Heads the name column, and also names the root when the workspace record is not found.
    const char* RootName;
    int RootImage;
    int NodeImage;
};
constexpr TTreeKind FolderKind{"Document Folders", MainImage::FolderRoot, MainImage::DocumentFolder};
constexpr TTreeKind CategoryKind{"Categories", MainImage::CategoryRoot, MainImage::Category};

// Passed by reference through the whole recursion, so a match found deep in one branch is known to
// all nodes added later. SelectGUID is itself a reference, so the caller's string must outlive the
// fill.
struct TFillTarget {
    int NameColumn;
    int GuidColumn;
    int Image;
    const std::string& SelectGUID;
    // The first node added whose GUID matches; null while there is none.
    TdxTreeListNode* Selected = nullptr;
};

// The name goes into its cell as the record holds it (UTF-16), without a way through UTF-8.
TdxTreeListNode* AddNamedNode(TdxTreeListNode* Parent, const WideString& Name, const std::string& GUID,
                              TFillTarget& Target) {
    TdxTreeListNode* node = Parent->AddChild();
    node->SetValues(Target.NameColumn, Name.View());
    node->SetStrings(Target.GuidColumn, GUID);
    SetRowImage(node, Target.Image);
    // An empty SelectGUID selects nothing, even when a record has an empty GUID. With duplicate
    // GUIDs the first node added wins.
    if (!Target.Selected && !Target.SelectGUID.empty() && GUID == Target.SelectGUID) Target.Selected = node;
    return node;
}

// Works depth first: a folder's node is made before its children, since they need it as their
// parent. A folder without children passes an empty list, which ends the recursion.
void AddFolders(TdxTreeListNode* Parent, const TDocumentFolderList& Folders, TFillTarget& Target) {
    for (int i = 0; i < Folders.Count(); ++i) {
        const TDocumentFolder* folder = Folders.GetNode(i);
        TdxTreeListNode* node =
            AddNamedNode(Parent, FieldText(folder->Folder.Get(), &IULB_DocumentFolder::GetDocumentFolderName),
                         folder->NodeGUID(), Target);
        AddFolders(node, folder->Children, Target);
    }
}

// Follows the same scheme as AddFolders; only the record type and the name getter differ.
void AddCategories(TdxTreeListNode* Parent, const TCategoryList& Categories, TFillTarget& Target) {
    for (int i = 0; i < Categories.Count(); ++i) {
        const TCategory* category = Categories.GetNode(i);
        TdxTreeListNode* node = AddNamedNode(
            Parent, FieldText(category->Category.Get(), &IULB_Category::GetCategoryName), category->NodeGUID(), Target);
        AddCategories(node, category->Children, Target);
    }
}

}  // namespace

std::string_view WorkspaceExplorerFrameFormText() { return ExplorerFormText; }

// Only remembers the workspace. The grid and column pointers stay null until AfterConstruction.
TWorkspaceExplorerFrame::TWorkspaceExplorerFrame(TComponent* AOwner, const std::string& WorkspaceGUID)
    : TFrame(AOwner), FWorkspaceGUID(WorkspaceGUID) {}

void TWorkspaceExplorerFrame::AfterConstruction() {
    TFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Panel_Border = NeedComponent<TXPExtPanel>(root, "Panel_Border");
    Grid_Names = NeedComponent<TdxTreeList>(root, "Grid_Names");
    Column_GUID = NeedColumn(root, Grid_Names, "Column_GUID");
    Column_Name = NeedColumn(root, Grid_Names, "Column_Name");
    Column_WorkspaceGUID = NeedColumn(root, Grid_Names, "Column_WorkspaceGUID");
    Grid_Names->SetImages(GetMainImageList());
    // OnChange is looked at when the event fires, not now, so an owner may set or replace it at
    // any time after construction. The double click below works alike.
    Grid_Names->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (OnChange) OnChange(this);
    };
    Grid_Names->OnDblClick = [this](TObject*) {
        if (OnDblClick) OnDblClick(this);
    };
}

void TWorkspaceExplorerFrame::FillFolders(const std::string& SelectGUID) { Fill(TKind::Folders, SelectGUID); }

void TWorkspaceExplorerFrame::FillCategories(const std::string& SelectGUID) { Fill(TKind::Categories, SelectGUID); }

void TWorkspaceExplorerFrame::Fill(TKind Kind, const std::string& SelectGUID) {
    const TTreeKind& kind = Kind == TKind::Folders ? FolderKind : CategoryKind;
    // Declared outside the update block because the node may be focused only after the update has
    // ended.
    TdxTreeListNode* focus = nullptr;
    TdxTreeListNode* rootNode = nullptr;
    {
        TTreeUpdate update(Grid_Names);
        Grid_Names->Clear();
        Column_Name->SetCaption(kind.RootName);
        TLifeCycleManager* manager = LifeCycleManagerInstance();
        TLifeCycleIndexPtr index = manager ? manager->Index() : TLifeCycleIndexPtr();
        ComPtr<IULB_Workspace> workspace;
        // With no manager, no workspace GUID or no such record, workspace stays null and the root
        // takes the generic name.
        if (manager && !FWorkspaceGUID.empty()) workspace = manager->GetWorkspace(FWorkspaceGUID);
        rootNode = Grid_Names->Add();
        rootNode->SetStrings(Column_Name->Index(),
                             workspace ? records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName)
                                       : std::string(kind.RootName));
        // Only the root gets this cell, and its Column_GUID cell stays unset. The two GUID queries
        // depend on that split.
        rootNode->SetStrings(Column_WorkspaceGUID->Index(), FWorkspaceGUID);
        SetRowImage(rootNode, kind.RootImage);
        TFillTarget target{Column_Name->Index(), Column_GUID->Index(), kind.NodeImage, SelectGUID};
        if (Kind == TKind::Folders) {
            std::unique_ptr<TDocumentFolderList> folders = GetDocumentFolderTree(index.get());
            // Must come before AddFolders, which adds every folder left in the list without
            // looking at its workspace.
            folders->KeepWorkspace(FWorkspaceGUID);
            AddFolders(rootNode, *folders, target);
        } else {
            std::unique_ptr<TCategoryList> categories = GetCategoryTree(index.get());
            categories->KeepWorkspace(FWorkspaceGUID);
            AddCategories(rootNode, *categories, target);
        }
        focus = target.Selected;
        // The root does not pass through AddNamedNode, so it is matched here, by the workspace
        // GUID. It takes precedence over a match further down.
        if (!SelectGUID.empty() && SelectGUID == FWorkspaceGUID) focus = rootNode;
        rootNode->SetExpanded(true);
    }
    // After the update: the levels are sorted and the rows laid out, so the node scrolls into view.
    if (focus) {
        focus->SetFocused(true);
        focus->SetSelected(true);
        focus->MakeVisible();
    }
}

// Gives empty text before the grid is bound and when no node is focused. Column is used only once
// a node is found, so it may be null before AfterConstruction.
std::string TWorkspaceExplorerFrame::FocusedText(TdxTreeListColumn* Column) const {
    TdxTreeListNode* node = Grid_Names ? Grid_Names->FocusedNode() : nullptr;
    return node ? node->Strings(Column->Index()) : std::string();
}

std::string TWorkspaceExplorerFrame::GetSelectedNodeGUID() const { return FocusedText(Column_GUID); }

std::string TWorkspaceExplorerFrame::GetRootWorkspaceGUID() const { return FocusedText(Column_WorkspaceGUID); }

void TWorkspaceExplorerFrame::FocusFirstChild() {
    TdxTreeListNode* rootNode = Grid_Names->TopNode();
    TdxTreeListNode* child = rootNode ? rootNode->GetFirstChild() : nullptr;
    // An unfilled grid has no root and an empty workspace has no child; both leave the focus as it
    // was.
    if (!child) return;
    child->SetFocused(true);
    child->SetSelected(true);
    child->MakeVisible();
}

}  // namespace velmora
