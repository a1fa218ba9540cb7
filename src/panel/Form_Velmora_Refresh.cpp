// The panel's start-up on the host's portal events, the sign-in state, the refresh machinery with
// its host callback, and the completions the panel acts on.
#include "platform/com/SafeCall.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_Currency.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_ManualNotifications_ULB.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtCombo.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Form_Velmora.h"
#include "src/panel/Rt_PanelUtils.h"

namespace {

// Gives null when there is no client, which callers must test; a client that fails to hand out the
// service throws.
ComPtr<ICallbackService> CallbackService() {
    ComPtr<ICallbackService> service;
    if (ComPtr<IClient> client = GetClient()) OleCheck(client->GetCallbackService(service.Put()));
    return service;
}

// Without a client the answer is false, but a failed query throws.
bool HostIsShuttingDown() {
    bool flag = false;
    if (ComPtr<IClient> client = GetClient()) OleCheck(client->GetIsShuttingDown(&flag));
    return flag;
}

bool IsSignedIn() { return velmora::LifeCycleManagerInstance()->IsSignedIn() != 0; }

template <class IResult, class INotification>
ComPtr<IResult> ResultOf(INotification* Notification) {
    ComPtr<IResult> result;
    OleCheck(Notification->GetResult(result.Put()));
    return result;
}

}  // namespace

// ---- Start-up when shown, and the host's portal events ----

void TDesignLibraryForm::FormShow() {
    // Each of the three steps returns at once when it is already done or its cache is not ready,
    // so showing the panel repeatedly does no harm. A step that came too early is tried again by
    // CacheAvailable or at the next show.
    InitializeCurrencies();
    InitializeContacts();
    InitializeWorkspaces();
    // Hidden and shown again, the panel has its refresh back.
    if (FWorkspacesReady) StartRefreshTimer();
}

void TDesignLibraryForm::FormHide() { StopRefreshTimer(); }

void TDesignLibraryForm::InitializeCurrencies() {
    if (FCurrenciesReady) return;
    ComPtr<IAutoCache_FIN> cache = velmora::portal::BoundFINCache();
    TPortalBoolean ready = 0;
    if (!cache || FAILED(cache->IsCacheReady(&ready)) || !ready) return;
    FillCurrencyCombo(CurrencyCombo);
    ComPtr<IOptionsReader> reader = PanelOptionsReader();
    // USD stands when there is no options reader, and it is also the default passed to the reader.
    WideString code("USD");
    if (reader)
        OleCheck(reader->ReadOptionString(WideString(OptionsSection).c_bstr(), WideString("PreferredCurrency").c_bstr(),
                                          WideString("USD").c_bstr(), code.Put()));
    SelectCurrency(CurrencyCombo, code.ToUtf8());
    // Set last, so an exception above leaves the step undone and it is tried again.
    FCurrenciesReady = true;
}

// Only the active frame is told, and the flag is set even when there is none.
void TDesignLibraryForm::InitializeContacts() {
    if (FContactsReady) return;
    ComPtr<IManualCache_PRT> cache = velmora::portal::BoundPRTCache();
    TPortalBoolean ready = 0;
    if (!cache || FAILED(cache->IsCacheReady(&ready)) || !ready) return;
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->ContactsChanged();
    FContactsReady = true;
}

void TDesignLibraryForm::InitializeWorkspaces() {
    if (FWorkspacesReady || !velmora::LifeCycleManagerInstance()->IsCacheReady()) return;
    // Filling the combo and then selecting the stored workspace are two changes; the bracket joins
    // them into one update and is closed on failure as well.
    BeginWorkspaceUpdate();
    try {
        FillWorkspaceCombo(std::string());
        ComPtr<IOptionsReader> reader = PanelOptionsReader();
        WideString focused;
        if (reader)
            OleCheck(reader->ReadOptionString(WideString(OptionsSection).c_bstr(),
                                              WideString("FocusedWorkspaceGUID").c_bstr(), WideString().c_bstr(),
                                              focused.Put()));
        SelectGuid(WorkspaceCombo, focused.ToUtf8());
    } catch (...) {
        EndWorkspaceUpdate();
        throw;
    }
    EndWorkspaceUpdate();
    // Must come before UpdateSignInState, which reads this flag to enable the workspace and import
    // buttons and to refresh the active frame.
    FWorkspacesReady = true;
    UpdateSignInState();
    StartRefreshTimer();
}

// Events that arrive while the panel is hidden are dropped, because FormShow runs the same three
// steps. Otherwise the service name, compared without regard to case, picks the step.
void TDesignLibraryForm::CacheAvailable(IUnknown* Notification) {
    if (!Visible() || !Notification) return;
    ComPtr<IPortalSessionNotification> event = ComPtr<IUnknown>(Notification).As<IPortalSessionNotification>();
    if (!event) return;
    WideString name;
    OleCheck(event->GetServiceName(name.Put()));
    const std::string service = name.ToUtf8();
    if (SameText(service, "FIN")) InitializeCurrencies();
    else if (SameText(service, "PRT")) InitializeContacts();
    else if (SameText(service, "ULB")) InitializeWorkspaces();
}

void TDesignLibraryForm::PortalSignedIn() {
    if (!HostIsShuttingDown()) UpdateSignInState();
}

void TDesignLibraryForm::PortalSignedOut() {
    if (!HostIsShuttingDown()) UpdateSignInState();
}

// The supplier button needs only the sign-in, while the workspace and import buttons also need the
// workspaces to be loaded.
void TDesignLibraryForm::UpdateSignInState() {
    const bool signedIn = IsSignedIn();
    WorkspacesButton->SetEnabled(signedIn && FWorkspacesReady);
    ImportWizardsButton->SetEnabled(signedIn && FWorkspacesReady);
    SuppliersButton->SetEnabled(signedIn);
    SignInButton->SetHint(signedIn ? "Sign Out" : "Sign In");
    SignInButton->SetImageIndex(signedIn ? 6 : 4);
    UpdateRefreshButton();
    if (FWorkspacesReady)
        if (TAbstractManagerFrame* frame = ActiveFrame()) frame->RefreshView();
}

// ---- Refresh ----

void TDesignLibraryForm::RefreshSelectedWorkspace(TRefreshMode Mode) {
    if (!IsSignedIn()) return;
    ComPtr<IULB_Workspace> workspace = GetSelectedWorkspace();
    if (!workspace) return;
    const std::string guid = velmora::records::GUIDOf(workspace.Get());
    TLifeCycleManager* manager = velmora::LifeCycleManagerInstance();
    if (Mode == TRefreshMode::FullRefresh) {
        TActivatedWorkspaces* activated = manager->ActivatedWorkspaces();
        if (!activated) return;
        // The activation waits for the portal's answer, which resumes through the count.
        SuspendAutoRefresh();
        ++FPendingRefreshes;
        // When activation fails no answer will take the count back, so it is undone here. The test
        // for a count above zero covers an answer handled during the call, which has already
        // lowered it.
        if (!activated->Activate(guid, velmora::records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName), true) &&
            FPendingRefreshes > 0) {
            --FPendingRefreshes;
            ResumeAutoRefresh();
        }
        return;
    }
    // False means that no refresh was started, so nothing is suspended.
    if (manager->RefreshWorkspace(guid, Mode == TRefreshMode::AfterImport)) {
        SuspendAutoRefresh();
        ++FPendingRefreshes;
    }
}

// Suspensions nest, and only the first and the last touch the host callback. A dialog raises the
// count to 1 and a refresh to 2; the answer lowers it to 1, and the callback runs again only when
// the dialog brings it to 0.
void TDesignLibraryForm::SuspendAutoRefresh() {
    if (FSuspendCount == 0) SetRefreshState(0);
    ++FSuspendCount;
}

// A resume without a matching suspension is ignored, so the count never goes below zero.
void TDesignLibraryForm::ResumeAutoRefresh() {
    if (FSuspendCount <= 0) return;
    if (--FSuspendCount == 0) SetRefreshState(1);
}

// Without a registered callback only the button is updated; the suspension lives on in
// FSuspendCount and StartRefreshTimer applies it later.
void TDesignLibraryForm::SetRefreshState(int32_t State) {
    if (FRefreshCookie)
        if (ComPtr<ICallbackService> service = CallbackService()) OleCheck(service->SetCallbackState(FRefreshCookie, State));
    UpdateRefreshButton();
}

void TDesignLibraryForm::StartRefreshTimer() {
    // A nonzero cookie means the callback is registered, so a second start does nothing.
    if (FRefreshCookie) return;
    ComPtr<ICallbackService> service = CallbackService();
    if (!service) return;
    // The callback object is made once and used again after hiding and showing. The host is given
    // a raw pointer to it, so it must outlive the registration.
    if (!FRefreshCallback) FRefreshCallback = std::make_unique<TRefreshCallback>(*this);
    DWORD cookie = 0;
    OleCheck(service->RegisterCallback(FRefreshCallback.get(), RefreshInterval, 1, &cookie));
    FRefreshCookie = cookie;
    // A suspension made while no callback was registered holds for the new one too.
    if (FSuspendCount > 0) OleCheck(service->SetCallbackState(FRefreshCookie, 0));
    UpdateRefreshButton();
}

void TDesignLibraryForm::StopRefreshTimer() {
    if (!FRefreshCookie) return;
    const DWORD cookie = FRefreshCookie;
    // Cleared before the host is called: a tick that still arrives is then ignored by RefreshTick,
    // and the panel counts as stopped even if unregistering fails.
    FRefreshCookie = 0;
    try {
        if (ComPtr<ICallbackService> service = CallbackService()) service->UnregisterCallback(cookie);
    } catch (const std::exception&) {
        // A host that cannot be reached any more has nothing left to unregister.
    }
    // During destruction the button may no longer be usable, so it is left alone.
    if (RefreshButton && !ComponentState().Contains(csDestroying)) UpdateRefreshButton();
}

HRESULT TDesignLibraryForm::RefreshTick(DWORD Cookie) {
    return SafeCallBoundary([&] {
        // A tick from an earlier registration carries another cookie and is dropped.
        if (!FRefreshCookie || Cookie != FRefreshCookie) return;
        // Converted prices follow the portal's current rates.
        InvalidateExchangeRates();
        // A refresh that is really started suspends the callback, so further ticks wait for the
        // portal's answer.
        RefreshSelectedWorkspace(TRefreshMode::Refresh);
    });
}

// The button is enabled only with a registered and running callback, a sign-in and a workspace in
// the combo. A suspended refresh therefore greys it out, and a failed state query counts as not
// running.
void TDesignLibraryForm::UpdateRefreshButton() {
    if (!RefreshButton) return;
    bool enabled = false;
    if (FRefreshCookie) {
        int32_t running = 0;
        if (ComPtr<ICallbackService> service = CallbackService())
            if (FAILED(service->GetCallbackState(FRefreshCookie, &running))) running = 0;
        enabled = running != 0 && IsSignedIn() && !WorkspaceCombo->GetText().empty();
    }
    RefreshButton->SetEnabled(enabled);
}

// ---- Completions ----

void TDesignLibraryForm::HandleNotification(IPortalNotification* Notification) {
    ComPtr<IPortalNotification> notification(Notification);
    if (!notification) return;
    if (notification.As<IPortalNotification_RefreshULB_Universe>()) {
        WideString text;
        OleCheck(notification->GetName(text.Put()));
        // Only the portal's answer to a refresh this panel sent ends that refresh's suspension.
        if (!SameText(text.ToUtf8(), "Cache results") && FPendingRefreshes > 0) {
            --FPendingRefreshes;
            ResumeAutoRefresh();
        }
        // Done for every answer of this kind, also for those that did not end a suspension.
        if (TAbstractManagerFrame* frame = ActiveFrame()) frame->RefreshView();
        return;
    }
    if (auto added = notification.As<IPortalNotification_AddULB_Workspaces>()) {
        if (AddUpdateSucceeded(ResultOf<IResult_AddUpdateList>(added.Get()).Get()))
            FillWorkspaceCombo(GetSelectedWorkspaceGUID());
        return;
    }
    if (auto updated = notification.As<IPortalNotification_UpdateULB_Workspaces>()) {
        ComPtr<IResult_AddUpdateList> result = ResultOf<IResult_AddUpdateList>(updated.Get());
        if (!AddUpdateSucceeded(result.Get())) return;
        // Only the first record of the result is looked up. If the manager does not know it,
        // neither the combo nor the frame is updated.
        ComPtr<IULB_Workspace> workspace = velmora::LifeCycleManagerInstance()->GetWorkspace(FirstRecordGUID(result.Get()));
        if (!workspace) return;
        FillWorkspaceCombo(GetSelectedWorkspaceGUID());
        if (TAbstractManagerFrame* frame = ActiveFrame()) frame->WorkspaceChanged(workspace.Get());
        return;
    }
    if (auto deleted = notification.As<IPortalNotification_DeleteULB_Workspaces>()) {
        if (DeleteSucceeded(ResultOf<IResult_DeleteRecords>(deleted.Get()).Get()))
            FillWorkspaceCombo(GetSelectedWorkspaceGUID());
        return;
    }
    if (auto quotes = notification.As<IPortalNotification_AddULB_Quotes>()) {
        LiveQuoteAdded(quotes.Get());
        return;
    }
    // The frame needs the quote, not the item: the first changed item is looked up in the index
    // and its quote's GUID is passed on. An item missing from the index is ignored.
    if (auto items = notification.As<IPortalNotification_AddULB_QuoteItems>()) {
        ComPtr<IResult_AddUpdateList> result = ResultOf<IResult_AddUpdateList>(items.Get());
        if (!ResultHasRecords(result.Get())) return;
        velmora::TLifeCycleIndexPtr index = velmora::LifeCycleManagerInstance()->Index();
        IULB_QuoteItem* item = index ? index->Find<IULB_QuoteItem>(WideString(FirstRecordGUID(result.Get()))) : nullptr;
        if (!item) return;
        if (TAbstractManagerFrame* frame = ActiveFrame())
            frame->PricesChanged(velmora::records::Text(item, &IULB_QuoteItem::GetQuoteGUID));
        return;
    }
    if (notification.As<IPortalNotification_RefreshPRT_Contacts>()) {
        if (TAbstractManagerFrame* frame = ActiveFrame()) frame->ContactsChanged();
    }
}
