/*
 * Runs a modal dialog in which the user picks a folder or a category from one workspace's tree, or
 * the workspace's root where that is allowed. The four public functions differ only in the tree
 * they ask for and the GUID they exclude; all go through RunSelector, which creates, fills, shows
 * and frees the dialog. The dialog hosts an explorer frame whose change and double-click events
 * come back to it, and a single validity check decides about the OK button, the double click and
 * the final result.
 */
#include "src/panel/Form_WorkspaceSelector.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Form_WorkspaceSelector_Dialog.h"
#include "src/panel/Frame_WorkspaceExplorer.h"

namespace velmora {

const TClassInfo TWorkspaceSelectorDialog::Class =
    ClassInfoOf<TWorkspaceSelectorDialog>("TWorkspaceSelectorDialog", &TServerDialog::Class);

namespace {

// AfterConstruction looks up Panel_FrameHolder, Button_Ok and Button_Cancel by these names, so a
// rename must be made in both places. OK is the default button and both buttons close the dialog
// through their ModalResult.
const TFormFileRegistrar SelectorFile("Form_WorkspaceSelector.dfm", R"(object WorkspaceSelectorDialog: TWorkspaceSelectorDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Choose ...'
  ClientHeight = 333
  ClientWidth = 238
  Constraints.MinHeight = 200
  Constraints.MinWidth = 200
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Panel_FrameHolder: TXPExtPanel
    Left = 0
    Top = 0
    Width = 238
    Height = 293
    Align = alClient
    BorderWidth = 8
    Kind = epkSimple
    TabOrder = 0
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 293
    Width = 238
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_Ok: TXPBitBtn
      Left = 74
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      ModalResult = mrOk
      TabOrder = 0
    end
    object Button_Cancel: TXPBitBtn
      Left = 155
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
end
)");

enum class TTreeOf { Folders, Categories };

// One chooser run: the dialog made, filled, shown and freed. True on OK with a valid choice.
bool RunSelector(TTreeOf Tree, const std::string& WorkspaceGUID, const std::string& SelectGUID,
                 const std::string& ExcludedGUID, std::string& NodeGUID, std::string& RootWorkspaceGUID) {
    // Cleared first, so a cancelled or refused run leaves both results empty and not with the
    // caller's old values.
    NodeGUID.clear();
    RootWorkspaceGUID.clear();
    if (WorkspaceGUID.empty()) return false;
    // Created without an owner, so it must be freed here on the normal and on the exception path.
    auto* dialog = Create<TWorkspaceSelectorDialog>(nullptr, WorkspaceGUID);
    bool chosen = false;
    try {
        // Set before the tree is filled, because a selection change during filling runs the
        // validity check, which reads it.
        dialog->FExcludedGUID = ExcludedGUID;
        if (Tree == TTreeOf::Folders) {
            dialog->SetCaption("Choose Folder");
            dialog->Explorer->FillFolders(SelectGUID);
        } else {
            dialog->SetCaption("Choose Category");
            dialog->Explorer->FillCategories(SelectGUID);
        }
        // The check made during construction ran on an unfilled tree and without the excluded
        // GUID, so the button is set again.
        dialog->UpdateOkButton();
        // OK is enabled only for a valid node, and Enter reaches it only then; checked again all
        // the same, so the root never slips through where it is excluded.
        if (dialog->ShowModal() == mrOk && dialog->IsSelectionValid()) {
            // Both values must be read before the dialog is freed. An empty node GUID means the
            // root was chosen.
            NodeGUID = dialog->Explorer->GetSelectedNodeGUID();
            RootWorkspaceGUID = dialog->Explorer->GetRootWorkspaceGUID();
            chosen = true;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return chosen;
}

}  // namespace

// The GUID is stored here because AfterConstruction needs it to create the explorer.
TWorkspaceSelectorDialog::TWorkspaceSelectorDialog(TComponent* AOwner, const std::string& WorkspaceGUID)
    : TServerDialog(AOwner), FWorkspaceGUID(WorkspaceGUID) {}

void TWorkspaceSelectorDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    using panel::NeedComponent;
    const TComponent& root = *this;
    Panel_FrameHolder = NeedComponent<TXPExtPanel>(root, "Panel_FrameHolder");
    Button_Ok = NeedComponent<TXPBitBtn>(root, "Button_Ok");
    Button_Cancel = NeedComponent<TXPBitBtn>(root, "Button_Cancel");
    Explorer = Create<TWorkspaceExplorerFrame>(this, FWorkspaceGUID);
    Explorer->SetName("Explorer");
    Explorer->SetParent(Panel_FrameHolder);
    Explorer->SetAlign(alClient);
    Explorer->OnChange = [this](TWorkspaceExplorerFrame*) { UpdateOkButton(); };
    Explorer->OnDblClick = [this](TWorkspaceExplorerFrame*) { AcceptOnDoubleClick(); };
    UpdateOkButton();
}

// A selected node is valid unless it is the excluded one. Without a node the root counts, judged
// by its workspace GUID: with workspace W excluded, folder F passes and the root fails; with F
// excluded, the root passes.
bool TWorkspaceSelectorDialog::IsSelectionValid() const {
    if (!Explorer) return false;
    const std::string guid = Explorer->GetSelectedNodeGUID();
    if (!guid.empty()) return guid != FExcludedGUID;
    const std::string workspace = Explorer->GetRootWorkspaceGUID();
    return !workspace.empty() && workspace != FExcludedGUID;
}

void TWorkspaceSelectorDialog::UpdateOkButton() {
    if (Button_Ok) Button_Ok->SetEnabled(IsSelectionValid());
}

// A double click on an excluded node does nothing, and the dialog stays open.
void TWorkspaceSelectorDialog::AcceptOnDoubleClick() {
    if (IsSelectionValid()) SetModalResult(mrOk);
}

// Passing the workspace's own GUID as the excluded one rules out the root, so the root result can
// be dropped.
bool ChooseDocumentFolder(const std::string& WorkspaceGUID, const std::string& SelectGUID, std::string& FolderGUID) {
    std::string root;
    return RunSelector(TTreeOf::Folders, WorkspaceGUID, SelectGUID, WorkspaceGUID, FolderGUID, root);
}

// The root may be chosen unless ExcludeGUID is the workspace itself. On true with an empty
// FolderGUID, the choice is the root named by RootWorkspaceGUID.
bool ChooseDocumentFolderOrRoot(const std::string& WorkspaceGUID, const std::string& SelectGUID,
                                const std::string& ExcludeGUID, std::string& FolderGUID,
                                std::string& RootWorkspaceGUID) {
    return RunSelector(TTreeOf::Folders, WorkspaceGUID, SelectGUID, ExcludeGUID, FolderGUID, RootWorkspaceGUID);
}

bool ChooseCategory(const std::string& WorkspaceGUID, const std::string& SelectGUID, std::string& CategoryGUID) {
    std::string root;
    return RunSelector(TTreeOf::Categories, WorkspaceGUID, SelectGUID, WorkspaceGUID, CategoryGUID, root);
}

// Follows the same result rule as ChooseDocumentFolderOrRoot, so callers must be ready for an
// empty CategoryGUID on true.
bool ChooseCategoryOrRoot(const std::string& WorkspaceGUID, const std::string& SelectGUID,
                          const std::string& ExcludeGUID, std::string& CategoryGUID,
                          std::string& RootWorkspaceGUID) {
    return RunSelector(TTreeOf::Categories, WorkspaceGUID, SelectGUID, ExcludeGUID, CategoryGUID, RootWorkspaceGUID);
}

}  // namespace velmora
