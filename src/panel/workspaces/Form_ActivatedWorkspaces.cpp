/*
 * Runs a modal dialog that lists the workspaces with a check mark for activation and lets a
 * signed-in user add, edit and delete them. RunAvailableWorkspacesDialog creates the form,
 * requests the workspaces and shows it; completions come back through HandleNotification, and the
 * grid is then rebuilt from the life cycle manager's index, not from the notification. Check marks
 * live only in the grid's cells until the dialog closes with mrOk. ApplyActivation then compares
 * them with the list of activated workspaces and carries out the differences, so it has to run
 * before the form is freed.
 */
#include "src/panel/workspaces/Form_ActivatedWorkspaces.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Graphics.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_ManualManager_PRT.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPPanels.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Dialog.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/workspaces/Form_EditWorkspace.h"

#include <vector>

namespace velmora {

const TClassInfo TActivatedWorkspacesForm::Class =
    ClassInfoOf<TActivatedWorkspacesForm>("TActivatedWorkspacesForm", &TPortalServerDialog::Class);

namespace {

// The event names in this text have to match the names the constructor publishes, and the object
// names those AfterConstruction looks up, so rename them on both sides. The hidden GUID column is
// what leads from a row back to its record. CloseButton carries mrOk, so closing with it applies
// the check marks.
const TFormFileRegistrar ActivatedWorkspacesFile("Form_ActivatedWorkspaces.dfm", R"(object ActivatedWorkspacesForm: TActivatedWorkspacesForm
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsSizeable
  BorderWidth = 1
  Caption = 'Available Workspaces'
  ClientHeight = 441
  ClientWidth = 572
  Constraints.MinWidth = 357
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  Scaled = False
  OnClose = FormClose
  OnShow = FormShow
  object WorkspacesPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 572
    Height = 400
    Align = alTop
    Alignment = taCenter
    Anchors = [akLeft, akTop, akRight, akBottom]
    Color = clWindow
    Layout = tlCenter
    TabOrder = 0
    OnPaint = WorkspacesPanelPaint
    object WhirlyImage: TImage
      Left = 0
      Top = 0
      Width = 572
      Height = 400
      Align = alClient
      Center = True
      Visible = False
    end
    object WorkspacesGrid: TdxTreeList
      Left = 0
      Top = 0
      Width = 572
      Height = 400
      Anchors = [akLeft, akTop, akRight, akBottom]
      BorderStyle = bsNone
      LookAndFeel = lfFlat
      Options = [aoColumnSizing, aoColumnMoving, aoEditing, aoTabThrough, aoMultiSelect, aoImmediateEditor, aoAutoWidth, aoAutoSort]
      PopupMenu = WorkspacesMenu
      ShowLines = False
      ShowRoot = False
      TabOrder = 0
      OnCustomDrawCell = WorkspacesGridCustomDrawCell
      OnEdited = WorkspacesGridEdited
      OnEditing = WorkspacesGridEditing
      OnSelectionChanged = WorkspacesGridSelectionChanged
      OnToggleClick = ActivatedColumnToggleClick
      object WorkspaceNameColumn: TdxTreeListColumn
        Caption = 'Workspace Name'
        Width = 146
        DisableEditor = True
        ReadOnly = True
        Sorted = csUp
      end
      object DescriptionColumn: TdxTreeListColumn
        Caption = 'Description'
        Width = 200
        DisableEditor = True
      end
      object OwnedByNameColumn: TdxTreeListColumn
        Caption = 'Owner'
        DisableEditor = True
      end
      object ActivatedColumn: TdxTreeListCheckColumn
        Caption = 'Activated'
        Width = 56
        ValueChecked = 'True'
        ValueUnchecked = 'False'
      end
      object WorkspaceGUIDColumn: TdxTreeListColumn
        Caption = 'GUID'
        Visible = False
      end
    end
  end
  object NewButton: TXPBitBtn
    Left = 8
    Top = 408
    Width = 75
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = '&New'
    TabOrder = 1
    OnClick = NewButtonClick
  end
  object EditButton: TXPBitBtn
    Left = 89
    Top = 408
    Width = 75
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = '&Edit'
    TabOrder = 2
    OnClick = EditButtonClick
  end
  object DeleteButton: TXPBitBtn
    Left = 170
    Top = 408
    Width = 75
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = '&Delete'
    TabOrder = 3
    OnClick = DeleteButtonClick
  end
  object CloseButton: TXPBitBtn
    Left = 489
    Top = 408
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = '&Close'
    Default = True
    ModalResult = mrOk
    TabOrder = 4
  end
  object WorkspacesMenu: TPopupMenu
    OnPopup = WorkspacesMenuPopup
    object NewWorkspaceMenuItem: TMenuItem
      Caption = 'New...'
      OnClick = NewWorkspaceMenuItemClick
    end
    object EditWorkspaceMenuItem: TMenuItem
      Caption = 'Edit...'
      OnClick = EditWorkspaceMenuItemClick
    end
    object DeleteWorkspaceMenuItem: TMenuItem
      Caption = 'Delete...'
      OnClick = DeleteWorkspaceMenuItemClick
    end
  end
end
)");

// Position in the main image list, which the grid receives when the form is shown; rows use it for
// both their normal and their selected image.
constexpr int WorkspaceImageIndex = 94;
// The key under which add and edit store the workspace's name in the request context, and under
// which WorkspaceRequestFailureText finds it again.
constexpr const char* WorkspaceNameValue = "WorkspaceName";

// Resolves the owner to a display name through the contact records; a workspace without an owner
// gets an empty cell and costs no lookup.
std::string OwnerName(const std::string& OwnerGUID) {
    if (OwnerGUID.empty()) return {};
    ComPtr<IPRT_Contact> contact;
    GetManualManager_PRT()->GetContact(WideString(OwnerGUID), contact);
    std::string name;
    ContactDisplayName(contact.Get(), name);
    return name;
}

// Callers test the pointer before using it: without a list the rows start unchecked and no
// activation is applied.
TActivatedWorkspaces* ActivatedList() { return LifeCycleManagerInstance()->ActivatedWorkspaces(); }

}  // namespace

// Joins what was attempted with the portal's reason. Verb "add" and the name "Lab" from the
// context give "Unable to add workspace: Lab.", and the portal's message follows on a new line
// when the result reports a failure and has one. A null Result leaves just the first part.
std::string WorkspaceRequestFailureText(const std::string& Verb, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    std::string name;
    // The condition fills name before the first branch reads it.
    std::string text = TLifeCycleManager::GetContextValue(Context, WorkspaceNameValue, name)
                           ? "Unable to " + Verb + " workspace: " + name + "."
                           : "Unable to  " + Verb + " workspace.";
    if (Result && !ReportsSuccess(Result)) {
        const std::string message = records::Text(Result, &IPRT_Result::GetMessage);
        if (!message.empty()) text += "\r\n" + message;
    }
    return text;
}

// Publishes the handlers under the names the form text uses. They read the control pointers when
// the event occurs, not here, because AfterConstruction sets those pointers later.
TActivatedWorkspacesForm::TActivatedWorkspacesForm(TComponent* AOwner)
    : TPortalServerDialog(AOwner, LifeCycleManagerInstance()) {
    const auto handler = [this](void (TActivatedWorkspacesForm::*method)()) {
        return TNotifyEvent([this, method](TObject*) { (this->*method)(); });
    };
    // The rows may not have arrived by now, so the buttons get a state that fits the grid as it
    // is; FillWorkspaces updates them again.
    PublishMethod("FormShow", TNotifyEvent([this](TObject*) {
                      if (WorkspacesGrid) WorkspacesGrid->SetImages(GetMainImageList());
                      UpdateButtons();
                  }));
    // The form text names this event, so it is published although there is nothing to do; the same
    // holds for the empty grid handlers below.
    PublishMethod("FormClose", TCloseEvent([](TObject*, TCloseAction&) {}));
    PublishMethod("NewButtonClick", handler(&TActivatedWorkspacesForm::AddNewWorkspace));
    PublishMethod("NewWorkspaceMenuItemClick", handler(&TActivatedWorkspacesForm::AddNewWorkspace));
    // Shared by the button and the menu item. The temporary ComPtr holds the record until
    // EditWorkspace returns, so the raw pointer stays valid while the modal edit dialog is open.
    const auto editFocused = TNotifyEvent([this](TObject*) {
        EditWorkspace(WorkspaceOf(WorkspacesGrid ? WorkspacesGrid->FocusedNode() : nullptr).Get());
    });
    PublishMethod("EditButtonClick", editFocused);
    PublishMethod("EditWorkspaceMenuItemClick", editFocused);
    PublishMethod("DeleteButtonClick", handler(&TActivatedWorkspacesForm::DeleteSelectedWorkspaces));
    PublishMethod("DeleteWorkspaceMenuItemClick", handler(&TActivatedWorkspacesForm::DeleteSelectedWorkspaces));
    PublishMethod("WorkspacesGridSelectionChanged", handler(&TActivatedWorkspacesForm::UpdateButtons));
    PublishMethod("WorkspacesMenuPopup", handler(&TActivatedWorkspacesForm::WorkspacesMenuPopup));
    PublishMethod("WorkspacesPanelPaint", handler(&TActivatedWorkspacesForm::WorkspacesPanelPaint));
    // Only the check column has an editor; a toggle changes the cell until the dialog closes.
    PublishMethod("WorkspacesGridEditing",
                  TdxTreeListCanNodeEvent([](TObject*, TdxTreeListNode*, bool& Allow) { Allow = true; }));
    PublishMethod("WorkspacesGridEdited", TdxTreeListNodeEvent([](TObject*, TdxTreeListNode*) {}));
    PublishMethod("WorkspacesGridCustomDrawCell", TdxTreeListDrawCellEvent([](TObject*, TdxTreeListDrawCellInfo&) {}));
    PublishMethod("ActivatedColumnToggleClick",
                  TdxTreeListToggleClickEvent([](TObject*, TdxTreeListNode*, TdxTreeListColumn*, const std::string&) {}));
}

// The base call comes first, because the lookups by name need the controls the form text
// describes.
void TActivatedWorkspacesForm::AfterConstruction() {
    TPortalServerDialog::AfterConstruction();
    WorkspacesPanel = Find<TXPExtPanel>("WorkspacesPanel");
    WhirlyImage = Find<TImage>("WhirlyImage");
    WorkspacesGrid = Find<TdxTreeList>("WorkspacesGrid");
    CloseButton = Find<TXPBitBtn>("CloseButton");
    NewButton = Find<TXPBitBtn>("NewButton");
    EditButton = Find<TXPBitBtn>("EditButton");
    DeleteButton = Find<TXPBitBtn>("DeleteButton");
    WorkspacesMenu = Find<TPopupMenu>("WorkspacesMenu");
    NewWorkspaceMenuItem = Find<TMenuItem>("NewWorkspaceMenuItem");
    EditWorkspaceMenuItem = Find<TMenuItem>("EditWorkspaceMenuItem");
    DeleteWorkspaceMenuItem = Find<TMenuItem>("DeleteWorkspaceMenuItem");
    LoadSpinner(WhirlyImage);
}

// Picks the handling by the interface the notification supports. Add and update completions bring
// back the context stored with the request, which names the workspace in a failure. Delete
// completions are not taken here, as DeleteSelectedWorkspaces refills the grid itself.
void TActivatedWorkspacesForm::HandleNotification(IPortalNotification* Notification) {
    ComPtr<IPortalNotification> notification(Notification);
    if (auto all = notification.As<IPortalNotification_GetAllULB_Workspaces>()) {
        FillWorkspaces(Notification);
    } else if (auto added = notification.As<IPortalNotification_AddULB_Workspaces>()) {
        ComPtr<IResult_AddUpdateList> result;
        ComPtr<IInterfaceList> context;
        OleCheck(added->GetResult(result.Put()));
        OleCheck(added->GetData(context.Put()));
        WorkspaceAdded(result.Get(), context.Get());
    } else if (auto updated = notification.As<IPortalNotification_UpdateULB_Workspaces>()) {
        ComPtr<IResult_AddUpdateList> result;
        ComPtr<IInterfaceList> context;
        OleCheck(updated->GetResult(result.Put()));
        OleCheck(updated->GetData(context.Put()));
        WorkspaceUpdated(result.Get(), context.Get());
    }
}

// Grid and picture fill the same panel, so one is hidden while the other shows. The leading ::
// reaches the global function that this member's name hides.
void TActivatedWorkspacesForm::ShowSpinner(bool On) {
    if (WorkspacesGrid) WorkspacesGrid->SetVisible(!On);
    ::ShowSpinner(WhirlyImage, On);
}

// Serves the answer to GetAllWorkspaces as well as the refills after an add, edit or delete, which
// pass null. The rows are always built anew from the current index, so the notification only
// decides whether to wait or to fill.
void TActivatedWorkspacesForm::FillWorkspaces(IPortalNotification* Notification) {
    if (Notification) {
        WideString name;
        OleCheck(Notification->GetName(name.Put()));
        // This notification only announces a wait: the rows stay as they are and the spinner
        // remains until a later call gets past this point.
        if (SameText(name.ToUtf8(), "Cache results")) {
            ShowSpinner(true);
            return;
        }
    }
    ShowSpinner(false);
    if (!WorkspacesGrid) return;
    TActivatedWorkspaces* activated = ActivatedList();
    // Needs its EndUpdate on every path, or the grid would stay locked; hence the catch that ends
    // the update and passes the exception on.
    WorkspacesGrid->BeginUpdate();
    try {
        WorkspacesGrid->Clear();
        ::TPortalList list;
        // Holding the pointer keeps this index alive while its workspaces are read. Without an
        // index the grid ends up empty.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        if (index) GetWorkspaces(index.get(), &list);
        for (const ComPtr<IULB_Workspace>& workspace : records::ItemsOf<IULB_Workspace>(list)) {
            const std::string guid = records::GUIDOf(workspace.Get());
            TdxTreeListNode* node = WorkspacesGrid->Add();
            node->SetStrings(wcName, records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName));
            node->SetStrings(wcDescription, records::Text(workspace.Get(), &IULB_Workspace::GetDescription));
            node->SetStrings(wcOwner, OwnerName(records::Text(workspace.Get(), &IULB_Workspace::GetOwnedByGUID)));
            // The check mark starts from the activated list, the same list ApplyActivation later
            // compares it with.
            node->SetStrings(wcActivated, activated && activated->Contains(guid) ? "True" : "False");
            node->SetStrings(wcGUID, guid);
            node->SetImageIndex(WorkspaceImageIndex);
            node->SetSelectedIndex(WorkspaceImageIndex);
        }
    } catch (...) {
        WorkspacesGrid->EndUpdate();
        throw;
    }
    WorkspacesGrid->EndUpdate();
    // Rows were added in the order of the list, so the column order is applied again; the form
    // starts with the name column ascending.
    WorkspacesGrid->SortAll();
    // Clearing the rows changed the selection on which the buttons depend.
    UpdateButtons();
}

// A missing portal or a failed call counts as signed out, so commands are refused when the state
// cannot be determined.
bool TActivatedWorkspacesForm::SignedIn() {
    ComPtr<IPortal> portal;
    if (FAILED(GetPortalObject(portal.Put())) || !portal) return false;
    int32_t signedIn = 0;
    return SUCCEEDED(portal->IsSignedIn(&signedIn)) && signedIn != 0;
}

// Looks the record up afresh by the GUID in the row's hidden column. The result can be null, for
// no node or a workspace no longer found, so callers have to test it.
ComPtr<IULB_Workspace> TActivatedWorkspacesForm::WorkspaceOf(TdxTreeListNode* Node) {
    if (!Node) return {};
    ComPtr<IULB_Workspace> workspace;
    LifeCycleManagerInstance()->GetWorkspace(WideString(Node->Strings(wcGUID)), workspace);
    return workspace;
}

// The owner decides, by one rule for both editing and deleting; a workspace that was not found
// cannot be modified.
bool TActivatedWorkspacesForm::CanModifyWorkspace(IULB_Workspace* Workspace) {
    if (!Workspace) return false;
    return CommandManagerInstance()->CanModifyRecordOwnedBy(records::Text(Workspace, &IULB_Workspace::GetOwnedByGUID));
}

// Needs exactly one selected row and then takes the focused node for it, the same node the edit
// handler opens.
bool TActivatedWorkspacesForm::CanEditSelection() {
    return WorkspacesGrid && SignedIn() && WorkspacesGrid->SelectedCount() == 1 &&
           CanModifyWorkspace(WorkspaceOf(WorkspacesGrid->FocusedNode()).Get());
}

// One row that may not be modified refuses the whole selection: with three selected and one of
// them refused, none can be deleted.
bool TActivatedWorkspacesForm::CanDeleteSelection() {
    if (!WorkspacesGrid || !SignedIn() || WorkspacesGrid->SelectedCount() == 0) return false;
    for (int i = 0; i < WorkspacesGrid->SelectedCount(); ++i)
        if (!CanModifyWorkspace(WorkspaceOf(WorkspacesGrid->SelectedNodes(i)).Get())) return false;
    return true;
}

// The New button is not switched here; AddNewWorkspace returns by itself when nobody is signed in.
void TActivatedWorkspacesForm::UpdateButtons() {
    if (EditButton) EditButton->SetEnabled(CanEditSelection());
    if (DeleteButton) DeleteButton->SetEnabled(CanDeleteSelection());
}

// Asks again each time the menu opens, so a sign-in or sign-out since the last selection change is
// taken into account. Delete is hidden when it does not apply, while New and Edit are only
// disabled.
void TActivatedWorkspacesForm::WorkspacesMenuPopup() {
    if (NewWorkspaceMenuItem) NewWorkspaceMenuItem->SetEnabled(SignedIn());
    if (EditWorkspaceMenuItem) EditWorkspaceMenuItem->SetEnabled(CanEditSelection());
    if (DeleteWorkspaceMenuItem) DeleteWorkspaceMenuItem->SetVisible(CanDeleteSelection());
}

// Fills the whole client area before drawing the caption, so no earlier text shows through. The
// size is read at each paint and follows a resize; the caption is converted because the drawing
// takes UTF-16.
void TActivatedWorkspacesForm::WorkspacesPanelPaint() {
    if (!WorkspacesPanel) return;
    TCanvas& canvas = WorkspacesPanel->Canvas();
    const RECT client{0, 0, WorkspacesPanel->ClientWidth(), WorkspacesPanel->ClientHeight()};
    canvas.Brush().SetColor(WorkspacesPanel->Color());
    canvas.FillRect(client);
    const std::string caption = WorkspacesPanel->Caption();
    DrawXPText(canvas, client, rtl::Utf8ToUtf16(caption), WorkspacesPanel->Font(), WorkspacesPanel->Font().Color(),
               WorkspacesPanel->Alignment(), WorkspacesPanel->Layout(), 0, epNone);
}

// Leaves the grid alone: the new row appears when the completion reaches WorkspaceAdded. The name
// goes along in the context because a failed add has no stored record to read it from.
void TActivatedWorkspacesForm::AddNewWorkspace() {
    if (!SignedIn()) return;
    ComPtr<IULB_Workspace> workspace;
    if (!ExecuteAddWorkspaceDialog(workspace)) return;
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), WorkspaceNameValue,
                                       records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName));
    LifeCycleManagerInstance()->AddWorkspaces(true, records::ListOfOne(workspace.Get()).Get(), Caller().Get(),
                                              context.Get());
}

// The dialog is given the GUID and hands back the record to send. As with an add, the grid changes
// only when the completion arrives, in WorkspaceUpdated.
void TActivatedWorkspacesForm::EditWorkspace(IULB_Workspace* Workspace) {
    if (!SignedIn() || !Workspace) return;
    // The name before the edit names the workspace in a failure.
    const std::string name = records::Text(Workspace, &IULB_Workspace::GetWorkspaceName);
    ComPtr<IULB_Workspace> edited;
    if (!RunEditWorkspaceDialog(records::GUIDOf(Workspace), edited)) return;
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), WorkspaceNameValue, name);
    LifeCycleManagerInstance()->UpdateWorkspaces(true, records::ListOfOne(edited.Get()).Get(), Caller().Get(),
                                                 context.Get());
}

// Asks once for the whole selection, then deletes one workspace after another with the auto
// refresh suspended. The grid is refilled from the index however the loop ends, so it shows what
// is left after a partial delete.
void TActivatedWorkspacesForm::DeleteSelectedWorkspaces() {
    if (!WorkspacesGrid || !SignedIn() || WorkspacesGrid->SelectedCount() == 0) return;
    // The records are collected before the question is shown, because a refill during the modal
    // dialog would clear the nodes and the selection.
    std::vector<ComPtr<IULB_Workspace>> selected;
    for (int i = 0; i < WorkspacesGrid->SelectedCount(); ++i)
        selected.push_back(WorkspaceOf(WorkspacesGrid->SelectedNodes(i)));
    std::string question, caption;
    if (selected.size() == 1) {
        caption = "Confirm Delete Workspace";
        question = "Are you sure you want to delete the workspace " +
                   records::Text(selected[0].Get(), &IULB_Workspace::GetWorkspaceName) + " and all its contents?";
    } else {
        caption = "Confirm Delete Workspaces";
        question = "Are you sure you want to delete the workspaces\r\n\r\n";
        for (const auto& workspace : selected)
            question += "    " + records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName) + "\r\n";
        question += "\r\n and all their contents?";
    }
    if (!ConfirmWithCaption(caption, question)) return;
    // Both callbacks are optional, and calling an empty std::function would throw. A suspend has
    // to be matched by a resume on the exception path too, or the auto refresh would stay off.
    if (SuspendAutoRefresh) SuspendAutoRefresh();
    try {
        // Stops at the first workspace that was not found or whose delete returns false; those
        // before it stay deleted and those after it are not tried.
        for (const auto& workspace : selected)
            if (!workspace || !DeleteObjectWithDependents(workspace.Get())) break;
    } catch (...) {
        if (ResumeAutoRefresh) ResumeAutoRefresh();
        FillWorkspaces(nullptr);
        throw;
    }
    // Resumed before the refill, so that an error while filling cannot leave it suspended.
    if (ResumeAutoRefresh) ResumeAutoRefresh();
    FillWorkspaces(nullptr);
}

// Judged by whether the result holds records: if so the grid is refilled, otherwise the message
// names the workspace from the context.
void TActivatedWorkspacesForm::WorkspaceAdded(IResult_AddUpdateList* Result, IInterfaceList* Context) {
    if (ResultHasRecords(Result)) {
        FillWorkspaces(nullptr);
        return;
    }
    ShowErrorMessage(WorkspaceRequestFailureText("add", Result, Context), "Error Adding Workspace");
}

void TActivatedWorkspacesForm::WorkspaceUpdated(IResult_AddUpdateList* Result, IInterfaceList* Context) {
    if (!ResultHasRecords(Result)) {
        ShowErrorMessage(WorkspaceRequestFailureText("edit", Result, Context), "Error Editing Workspace");
        return;
    }
    // EditWorkspace sends a single record, so the first entry is the edited one. Its GUID leads to
    // the stored workspace; if either is missing the grid keeps its rows.
    ComPtr<IResult_AddUpdate> first;
    if (FAILED(Result->GetRecord(0, first.Put())) || !first) return;
    ComPtr<IULB_Workspace> workspace;
    LifeCycleManagerInstance()->GetWorkspace(WideString(records::Text(first.Get(), &IResult_AddUpdate::GetGUID)),
                                             workspace);
    if (!workspace) return;
    // Changed credentials take effect with the next transfer.
    GetAmazonFileProvider()->RemoveAccount(records::GUIDOf(workspace.Get()));
    FillWorkspaces(nullptr);
}

// Removes listed workspaces whose mark was cleared and activates marked ones not yet listed; rows
// that already agree are skipped. With A listed but unmarked, B listed and marked, and C marked
// but not listed, A is removed, B is left alone, C is activated and C's GUID is returned. The
// result is empty when nothing was newly activated.
std::string TActivatedWorkspacesForm::ApplyActivation() {
    std::string last;
    TActivatedWorkspaces* activated = ActivatedList();
    if (!WorkspacesGrid || !activated) return last;
    // The rows first: an activation pumps messages, and a completion may refill the grid.
    struct TRow {
        std::string GUID, Name;
        bool Activated;
    };
    std::vector<TRow> rows;
    for (int i = 0; i < WorkspacesGrid->Count(); ++i) {
        TdxTreeListNode* node = WorkspacesGrid->Items(i);
        // Compares with the check column's ValueChecked text; anything else, an empty cell
        // included, counts as unchecked.
        rows.push_back({node->Strings(wcGUID), node->Strings(wcName), SameText(node->Strings(wcActivated), "True")});
    }
    for (const TRow& row : rows) {
        // Asked at the row's turn and not while copying, since the list changes as earlier rows
        // are handled.
        const bool listed = activated->Contains(row.GUID);
        if (listed && !row.Activated) {
            activated->Remove(row.GUID);
        } else if (row.Activated && !listed && activated->Activate(row.GUID, row.Name, false)) {
            // Reached only after Activate returned true, so a failed activation is neither listed
            // nor returned, and the loop goes on with the next row.
            activated->Add(row.GUID);
            last = row.GUID;
        }
    }
    return last;
}

// True means the dialog was closed with mrOk, not that something was activated: GUID can still be
// empty then. It is cleared first, so a cancelled dialog does not leave the caller's old value.
bool RunAvailableWorkspacesDialog(std::string& GUID, std::function<void()> SuspendAutoRefresh,
                                  std::function<void()> ResumeAutoRefresh) {
    GUID.clear();
    // Created without an owner, so it has to be freed here on both the normal and the exception
    // path.
    auto* dialog = Create<TActivatedWorkspacesForm>(nullptr);
    bool ok = false;
    try {
        dialog->SuspendAutoRefresh = std::move(SuspendAutoRefresh);
        dialog->ResumeAutoRefresh = std::move(ResumeAutoRefresh);
        // Sent before the modal loop starts, with the dialog as caller, so that the answer goes to
        // its HandleNotification.
        LifeCycleManagerInstance()->GetAllWorkspaces(dialog->Caller().Get(), nullptr);
        ok = dialog->ShowModal() == mrOk;
        if (ok) GUID = dialog->ApplyActivation();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

}  // namespace velmora
