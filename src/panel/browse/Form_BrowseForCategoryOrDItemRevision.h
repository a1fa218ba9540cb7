#pragma once
// "Browse Repository" for a category or a design-item revision: a workspace chooser and a tree
// of the workspace's categories filled as the user expands them (a placeholder child until
// then), each category with its subcategories and revisions. The categories the user expanded
// are remembered in the options of the server "Velmora" ("Velmora.INI"), section
// "TBrowseForCategoryForm", key "ExpandedNodes", as comma text; the remembered set is applied by
// the fills that follow the dialog's showing.
#include "platform/rtl/StringList.h"
#include "rtl/Rt_PortalCallerForms.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <memory>
#include <string>

class TXPComboBox;
class TXPBitBtn;
class TXPTreeList;
class TdxTreeListNode;

namespace velmora {

class TWorkspacesComboAdapter;

// The comma text of the remembered GUIDs: an item that is empty or holds a comma, a blank, a
// control character or a double quote is written in double quotes, inner quotes doubled.
std::string ExpandedNodesText(const TStringList& GUIDs);
// Reads such a text back into a sorted, case-sensitive set without duplicates.
void ReadExpandedNodes(const std::string& Text, TStringList& GUIDs);

class TBrowseForCategoryForm : public TPortalServerDialog {
public:
    static constexpr const char* OptionsServer = "Velmora";
    static constexpr const char* OptionsFile = "Velmora.INI";
    static constexpr const char* OptionsSection = "TBrowseForCategoryForm";
    static constexpr const char* ExpandedNodesKey = "ExpandedNodes";
    static constexpr int CategoryImage = 6;
    static constexpr int RevisionImage = 37;

    explicit TBrowseForCategoryForm(TComponent* AOwner);
    ~TBrowseForCategoryForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void HandleNotification(IPortalNotification* Notification) override;

    // Fills the tree for the selected workspace (the Refresh button, and a change of workspace).
    void Refresh();
    // The loaded node of that GUID, depth first in tree order; nil when none is loaded and for
    // an empty GUID.
    TdxTreeListNode* FindLoadedNode(const std::string& GUID) const;
    // Focuses and selects the loaded node of GUID and expands its ancestors; false when none.
    bool Preselect(const std::string& GUID);
    // The focused node's GUID; false when no node is focused.
    bool FocusedGUID(std::string& GUID) const;

    void FormShow();
    void FormDestroy();
    // The fills the two completions run, with their context lists.
    void FillTopLevel(IInterfaceList* Context);
    void FillCategory(IInterfaceList* Context);

    TXPComboBox* WorkspaceCombo = nullptr;
    TXPBitBtn* RefreshButton = nullptr;
    TXPTreeList* MainGrid = nullptr;
    TXPBitBtn* OKButton = nullptr;
    TXPBitBtn* CancelButton = nullptr;
    TWorkspacesComboAdapter* WorkspacesAdapter() const { return FWorkspacesAdapter.get(); }
    const TStringList& ExpandedNodes() const { return FExpandedNodes; }
    const TStringList& SelectedNodes() const { return FSelectedNodes; }

private:
    TdxTreeListNode* AddCategoryNode(TdxTreeListNode* Parent, IULB_Category* Category);
    void ApplyRemembered(TdxTreeListNode* Node);
    void GridExpanding(TdxTreeListNode* Node);
    void GridCollapsing(TdxTreeListNode* Node);
    void GridSelectionChanged();
    void GridKeyDown(WORD& Key, TShiftState Shift);
    std::string NodeGUID(TdxTreeListNode* Node) const;

    std::unique_ptr<TWorkspacesComboAdapter> FWorkspacesAdapter;
    TStringList FExpandedNodes;
    TStringList FSelectedNodes;
    int FNameIndex = 0, FDescriptionIndex = 1, FGUIDIndex = 2;
};

// The dialog for the model's browse operation: True on OK with GUID the focused node's (left as
// given when no node is focused); False on Cancel, GUID unchanged.
bool BrowseForCategory(const std::string& Caption, std::string& GUID, const std::string& WorkspaceGUID,
                       bool LockWorkspace);

}  // namespace velmora
