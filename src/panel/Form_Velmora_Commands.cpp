// The panel's commands: the available workspaces, sign-in and sign-out, the account preferences,
// the clean-up of S3 documents, live supplier quotes and the cross-tab links.
#include "src/panel/Form_Velmora.h"

#include "platform/rtl/DateTime.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_WorkspaceAccess.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_Navigation.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPTabs.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/LiveQuotes.h"
#include "src/panel/PanelDropDown.h"
#include "src/panel/PanelLinks.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/workspaces/Form_ActivatedWorkspaces.h"

namespace {

constexpr const char* AccountPreferencesAddress =
    "ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement";

// A missing client or a failed query counts as "not shutting down", so this check does not throw.
bool HostShuttingDown() {
    ComPtr<IClient> client = GetClient();
    bool shuttingDown = false;
    return client && SUCCEEDED(client->GetIsShuttingDown(&shuttingDown)) && shuttingDown;
}

}  // namespace

// The menu items share two handlers and differ only in the number passed: 1 or 2 is the import
// kind handed to the project, 0 or 1 is cast to TLibraryMode. The handlers that capture this may
// run only while the form exists.
void TDesignLibraryForm::PublishCommands() {
    PublishMethod("WorkspacesButtonClick", TNotifyEvent([this](TObject*) { WorkspacesButtonClick(); }));
    PublishMethod("SignInButtonClick", TNotifyEvent([this](TObject*) { SignInButtonClick(); }));
    PublishMethod("AccountButtonClick", TNotifyEvent([this](TObject*) { AccountButtonClick(); }));
    PublishMethod("SuppliersButtonClick", TNotifyEvent([this](TObject*) { SuppliersButtonClick(); }));
    PublishMethod("ImportSourceMenuItemClick", TNotifyEvent([this](TObject*) { ImportFromFocusedProject(1); }));
    PublishMethod("ImportBOMMenuItemClick", TNotifyEvent([this](TObject*) { ImportFromFocusedProject(2); }));
    PublishMethod("CleanUpS3DocumentsClick",
                  TNotifyEvent([](TObject*) { velmora::GetDocumentManager()->CleanUpS3Documents(); }));
    PublishMethod("ImportDesignLibraryMenuItemClick", TNotifyEvent([this](TObject*) { ImportFolderLibrary(0); }));
    PublishMethod("ImportDeviceSheetsMenuItemClick", TNotifyEvent([this](TObject*) { ImportFolderLibrary(1); }));
}

// Made on first use and then kept, so that requests, window messages and quote notifications all
// work on the same object.
velmora::TLiveQuotes& TDesignLibraryForm::LiveQuotes() {
    if (!FLiveQuotes) FLiveQuotes = std::make_unique<velmora::TLiveQuotes>(velmora::LifeCycleManagerInstance());
    return *FLiveQuotes;
}

// The dialog gets the suspend and resume calls as callbacks, so it can hold the periodic refresh
// while it needs to. When it returns false, neither the saved list nor the combo is touched.
void TDesignLibraryForm::WorkspacesButtonClick() {
    std::string guid;
    if (!velmora::RunAvailableWorkspacesDialog(guid, [this] { SuspendAutoRefresh(); }, [this] { ResumeAutoRefresh(); }))
        return;
    if (TActivatedWorkspaces* activated = velmora::LifeCycleManagerInstance()->ActivatedWorkspaces()) activated->Save();
    FillWorkspaceCombo(guid);
}

// One button does both jobs: it signs out when signed in and signs in otherwise. A failed call
// throws from OleCheck, so the state update below is skipped; without a client or service the
// update still runs.
void TDesignLibraryForm::SignInButtonClick() {
    ComPtr<IClient> client = GetClient();
    ComPtr<IPortalAccountService> service;
    if (client && SUCCEEDED(client->GetPortalAccountService(service.Put())) && service) {
        if (velmora::LifeCycleManagerInstance()->IsSignedIn()) {
            int32_t result = 0;
            OleCheck(service->SignOut(&result));
        } else {
            OleCheck(service->SignIn(1, 0, false));
        }
    }
    UpdateSignInState();
}

void TDesignLibraryForm::AccountButtonClick() { NavigateToAddress(WideString(AccountPreferencesAddress)); }

void TDesignLibraryForm::SuppliersButtonClick() {
    if (!SupplierOptionsPanel || !SuppliersButton || !PreferencesToolBar) return;
    // A click while the list is open closes it, which makes the button a toggle. The drop-down
    // object itself is kept and used again for the next opening.
    if (FSupplierDropDown && FSupplierDropDown->DroppedDown()) {
        FSupplierDropDown->CloseUp();
        return;
    }
    if (!FSupplierDropDown) FSupplierDropDown = Create<TPanelDropDown>(this);
    // Under the button: its left edge, its height.
    const POINT corner =
        PreferencesToolBar->ClientToScreen(POINT{SuppliersButton->Left(), SuppliersButton->Top() + SuppliersButton->Height()});
    // The anchor is the button's rectangle on the screen. With the toolbar's client origin at
    // (100, 200) and a button at left 40, top 2, 60 wide and 22 high, corner is (140, 224) and
    // anchor is (140, 202, 200, 224).
    const POINT buttonTopLeft = PreferencesToolBar->ClientToScreen(POINT{SuppliersButton->Left(), SuppliersButton->Top()});
    const RECT anchor{buttonTopLeft.x, buttonTopLeft.y, buttonTopLeft.x + SuppliersButton->Width(), corner.y};
    FSupplierDropDown->DropDown(SupplierOptionsPanel, corner, anchor);
}

void TDesignLibraryForm::CloseSupplierDropDown() {
    if (FSupplierDropDown) FSupplierDropDown->CloseUp(TDropDownFocus::Leave);
}

// No host workspace, no focused project, or a project that does not support IProjectImport ends
// the command silently. Only a failure of the import itself is raised, through OleCheck.
void TDesignLibraryForm::ImportFromFocusedProject(int32_t Kind) {
    ComPtr<IHostWorkspace> workspace;
    if (FAILED(GetWorkspaceIntf(workspace.Put())) || !workspace) return;
    ComPtr<IWorkspaceProject> project;
    if (FAILED(workspace->GetFocusedProject(project.Put())) || !project) return;
    ComPtr<IProjectImport> import = project.As<IProjectImport>();
    if (!import) return;
    int32_t changed = 0;
    OleCheck(import->ImportIntoWorkspace(Kind, &changed));
    // Hands the active tab its workspace again so that it shows the imported records; an import
    // that changed nothing spares the reload.
    if (changed) WorkspaceComboChange();
}

// ---- Live supplier quotes ----

void TDesignLibraryForm::RequestSupplierLiveQuotes(const std::string& SupplierItemGUID) {
    // The check box is read at each request, and a panel without it counts as quotes switched off.
    const bool enabled = SupplierQuotesCheckBox && SupplierQuotesCheckBox->Checked();
    LiveQuotes().Request(SupplierItemGUID, enabled, Handle(), NowUTC());
}

void TDesignLibraryForm::Dispatch(TMessage& Message) {
    // These two messages are consumed here and never reach the base class; every other message
    // goes on to it unchanged.
    if (Message.Msg == SupplierQuoteReplyMessage || Message.Msg == SupplierSecondMessage) {
        // The reference in WParam is the panel's from here on, whatever happens to it.
        LiveQuotes().HandleMessage(Message.Msg, Message.WParam, GetQuoteLifetime(), Now(), Caller().Get(),
                                   HostShuttingDown());
        Message.Result = 0;
        return;
    }
    TPortalServerPanelForm::Dispatch(Message);
}

// Called from HandleNotification when the portal reports added quotes.
void TDesignLibraryForm::LiveQuoteAdded(IPortalNotification_AddULB_Quotes* Notification) {
    LiveQuotes().QuoteAdded(Notification, Caller().Get());
}

// ---- Cross-tab links ----

void TDesignLibraryForm::CreateHyperLinks() {
    // The list is rebuilt from nothing, which frees the links of an earlier call.
    FHyperLinks.clear();
    // The position in this array is the tab's index, so DItems is tab 0 and Inventory is tab 3.
    // The order must match TPanelTab and the like array in FollowHyperLink, or links open the
    // wrong tab.
    const velmora::TLinkTab targets[] = {velmora::TLinkTab::DItems, velmora::TLinkTab::Documents,
                                         velmora::TLinkTab::Sourcing, velmora::TLinkTab::Inventory};
    for (const velmora::THyperLinkDef& def : velmora::HyperLinkDefs()) {
        // The frame is matched by class name, and the last match wins. A definition whose frame or
        // tree is not there is skipped.
        TAbstractManagerFrame* frame = nullptr;
        for (TAbstractManagerFrame* candidate : FFrames)
            if (candidate && candidate->ClassName() == def.Frame) frame = candidate;
        if (!frame) continue;
        auto* tree = frame->Find<TdxTreeList>(def.Tree);
        if (!tree) continue;
        auto link = std::make_unique<THyperLink>();
        link->Tree = tree;
        link->DisplayColumn = frame->Find<TdxTreeListColumn>(def.LinkColumn);
        link->GuidColumn = frame->Find<TdxTreeListColumn>(def.GuidColumn);
        for (size_t i = 0; i < std::size(targets); ++i)
            if (targets[i] == def.Target) link->TabSheet = TabSheet(TPanelTab(i));
        link->LinkKind = def.Kind;
        // A link is kept only when both columns and the target tab were found, so code that walks
        // FHyperLinks need not test these three for null.
        if (link->DisplayColumn && link->GuidColumn && link->TabSheet) FHyperLinks.push_back(std::move(link));
    }
}

// Works in three steps: checks which workspace the record belongs to, selects it and shows the tab
// inside one update bracket, then lets the frame navigate to the record.
void TDesignLibraryForm::FollowHyperLink(TWinControl* TabSheet, const std::string& GUID, uint8_t LinkKind) {
    auto* sheet = dynamic_cast<TXPTabSheet*>(TabSheet);
    TAbstractManagerFrame* frame = FrameOfTab(TabSheet);
    if (!sheet || !frame) return;
    // Inventory is the value left standing when the sheet matches none of the four tabs.
    velmora::TLinkTab tab = velmora::TLinkTab::Inventory;
    const velmora::TLinkTab tabs[] = {velmora::TLinkTab::DItems, velmora::TLinkTab::Documents,
                                      velmora::TLinkTab::Sourcing, velmora::TLinkTab::Inventory};
    for (size_t i = 0; i < std::size(tabs); ++i)
        if (this->TabSheet(TPanelTab(i)) == sheet) tab = tabs[i];
    bool shown = false;
    // Selecting a workspace and showing a tab would each touch the frames; the bracket must be
    // closed on the exception path too, or the update would stay open.
    BeginWorkspaceUpdate();
    try {
        ComPtr<IULB_Workspace> workspace;
        std::string text;
        const auto state = velmora::CheckLinkWorkspace(
            tab, GUID, GetSelectedWorkspaceGUID(),
            [this](const std::string& guid) { return IndexOfGuid(WorkspaceCombo, guid) >= 0; }, workspace, text);
        switch (state) {
            case velmora::TLinkWorkspace::Selected: shown = true; break;
            // The record lies in a workspace other than the selected one, so that one is selected
            // before the tab is shown.
            case velmora::TLinkWorkspace::Activated:
                SelectWorkspace(workspace.Get());
                shown = true;
                break;
            case velmora::TLinkWorkspace::NotInstalled: ShowWrappedError(text, "Error", 80); break;
            // Nothing is shown and no message appears; the panel stays on its current tab.
            case velmora::TLinkWorkspace::Missing: break;
        }
        if (shown) ShowTab(sheet);
    } catch (...) {
        EndWorkspaceUpdate();
        throw;
    }
    // The navigation loads the frame from the selected workspace by itself: the bracket ends
    // without the refresh that would load it once more.
    EndWorkspaceUpdate(shown ? TFrameReload::None : TFrameReload::Refresh);
    // Runs after the bracket has ended, and only when the tab was really shown.
    if (shown) frame->NavigateTo(GetSelectedWorkspace().Get(), GUID, LinkKind);
}
