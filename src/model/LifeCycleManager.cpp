/*
 * Keeps the module's one lifecycle manager from first use to unload and brings the outcome of
 * portal requests back to whoever asked. The constructor binds the caches, subscribes to host
 * events and loads the activated workspaces; ReleaseHostLinks undoes the host side, and must run
 * while the host's services can still be called. A request travels with a context list:
 * WrapCallData puts the requester in it, and the Notify methods find it there at the end and
 * deliver a notification if it is still registered. Host events arrive through a small handler
 * object and lead to a type refresh or a call on the panel.
 */
#include "src/model/LifeCycleManager.h"

#include "rtl/ModuleLifetime.h"
#include "src/model/LifeCycleManager_Panel.h"

using namespace velmora;

namespace velmora {

// Receives the host's portal events for the manager. The host holds this object, not the
// manager, so the manager can go when the module lets go of it.
class TLifeCycleHostHandler : public TImplements<TInterfacedObject, IHostNotificationHandler> {
public:
    // The manager is held without a reference, so Forget must be called before it is destroyed.
    explicit TLifeCycleHostHandler(TLifeCycleManager* Manager) : FManager(Manager) {}
    void Forget() { FManager = nullptr; }
    // After Forget an event is accepted and ignored. The work runs inside SafeCallBoundary because
    // the manager's handling can throw, and the host expects an HRESULT.
    HRESULT HandleNotification(IUnknown* Notification) override {
        return SafeCallBoundary([&] {
            if (FManager) FManager->HandleHostNotification(Notification);
        });
    }

private:
    TLifeCycleManager* FManager;
};

}  // namespace velmora

namespace {

// The module's instance; Interface is the reference that keeps it alive. Plain pointers, so no
// static destructor releases the object after the units it uses are gone.
struct TInstanceState {
    // Instance is not counted; Interface is the one counted reference. The two are set and cleared
    // together.
    TLifeCycleManager* Instance = nullptr;
    ILifeCycleManager* Interface = nullptr;
};

// A local static is built on the first call, so the state is ready even if another unit's static
// initialization asks for it.
TInstanceState& State() {
    static TInstanceState state;
    return state;
}

TReleaseRoutineRegistrar ReleaseRegistration(TReleaseStep::FreeLifeCycleManager, "LifeCycleManager",
                                             &velmora::FreeLifeCycleManager);

// A missing library leaves the cache nil; a cache that fails to bind is no reason for the model
// not to exist.
template <class TBind>
void BindQuietly(TBind&& Bind) {
    try {
        Bind();
    } catch (...) {
    }
}

// Folds a to z and leaves other bytes as they are, so the result does not depend on the locale.
bool SameAscii(char A, char B) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return up(A) == up(B);
}

bool SameAsciiString(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (!SameAscii(A[i], B[i])) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Module routines

namespace velmora {

// The state is written after the constructor has finished. If that throws, both pointers stay nil
// and the next call tries again.
TLifeCycleManager* LifeCycleManagerInstance() {
    TInstanceState& state = State();
    if (!state.Instance) {
        ComPtr<TLifeCycleManager> manager = MakeInterfaced<TLifeCycleManager>();
        ILifeCycleManager* reference = manager.Get();
        // This extra reference outlives the local ComPtr, which drops its own at the end of the
        // block. FreeLifeCycleManager gives it back.
        reference->AddRef();
        state.Instance = manager.Get();
        state.Interface = reference;
    }
    return state.Instance;
}

void FreeLifeCycleManager() {
    TInstanceState& state = State();
    // The state is emptied before the teardown, so FromCompletionOwner gives nil for a completion
    // that arrives while the manager is going down.
    TLifeCycleManager* instance = std::exchange(state.Instance, nullptr);
    ILifeCycleManager* reference = std::exchange(state.Interface, nullptr);
    if (instance) {
        instance->ReleaseHostLinks();
        // Windows still registered at shut-down would keep the manager alive through their
        // references to it; the reference held here keeps it alive while they let go.
        instance->DisconnectAll();
    }
    // Comes last because it may destroy the object. The destructor then calls ReleaseHostLinks
    // again, which returns at once.
    if (reference) reference->Release();
}

bool WideStringsEqual(const WideString& A, const WideString& B) { return A.View() == B.View(); }
bool WideStringsEqual(const std::string& A, const std::string& B) { return A == B; }

TDateTime LocalTimeToUTC(TDateTime Time) { return LocalTimeToUniversal(Time); }
TDateTime UTCToLocalTime(TDateTime Time) { return UniversalTimeToLocal(Time); }

// The position of a name in RevisionStateNames is its TRevisionState value, so the two must keep
// the same order. Letter case is ignored, and unknown or empty text counts as Superseded.
TRevisionState RevisionStateFromText(std::string_view Text) {
    for (int i = 0; i < RevisionStateCount; ++i)
        if (SameAsciiString(Text, RevisionStateNames[i])) return TRevisionState(i);
    return TRevisionState::Superseded;
}

}  // namespace velmora

extern "C" void GetLifeCycleManager(ILifeCycleManager** Manager) {
    if (!Manager) return;
    *Manager = nullptr;
    // No result code to carry a failure: the caller sees nil.
    try {
        // Creates the manager if needed. The caller receives a reference of its own and must
        // release it.
        LifeCycleManagerInstance();
        if (ILifeCycleManager* reference = State().Interface) {
            reference->AddRef();
            *Manager = reference;
        }
    } catch (...) {
    }
}

// Does not create a manager. Owner is compared and not followed, so a completion that was started
// for a manager already freed gets nil here.
TLifeCycleManager* TLifeCycleManager::FromCompletionOwner(void* Owner) {
    TLifeCycleManager* instance = State().Instance;
    return instance && Owner && instance->CompletionOwner() == Owner ? instance : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction and end

TLifeCycleManager::TLifeCycleManager() {
    // The list is sorted because dupIgnore takes effect on sorted lists. An id added twice, even
    // in another letter case, is kept once.
    FReservedIds.SetSorted(true);
    FReservedIds.SetDuplicates(dupIgnore);
    FReservedIds.SetCaseSensitive(false);

    // Bound one by one, so that a failure of one cache does not keep the others from binding.
    BindQuietly([] { portal::BoundULBCache(); });
    BindQuietly([] { portal::BoundFINCache(); });
    BindQuietly([] { portal::BoundPRTCache(); });

    if (ComPtr<IClient> client = GetClient()) {
        ComPtr<TLifeCycleHostHandler> handler = MakeInterfaced<TLifeCycleHostHandler>(this);
        // The handler is kept if the host accepted it, so a non-nil FHostHandler means there is a
        // registration to take back.
        if (SUCCEEDED(client->AddNotificationHandler(static_cast<IHostNotificationHandler*>(handler.Get()))))
            FHostHandler = handler;
        // The sign-in may have happened before the handler was registered, and its event would
        // then be missed. The present state is asked for, and a signed-in portal gets the same
        // reload as event code 0.
        ComPtr<IPortalAccountService> account;
        bool signedIn = false;
        if (SUCCEEDED(client->GetPortalAccountService(account.Put())) && account &&
            SUCCEEDED(account->GetSignedIn(&signedIn)) && signedIn) {
            // A cache that cannot refresh now is asked again at the next sign-in.
            try {
                ReloadLifeCycleDefinitions();
            } catch (...) {
            }
        }
    }

    FActivatedWorkspaces = MakeInterfaced<TActivatedWorkspaces>(this);
    // The callback captures the bare manager pointer, which is why ReleaseHostLinks clears it
    // before it lets the workspaces go.
    FActivatedWorkspaces->SetRefreshWorkspace(
        [this](const std::string& WorkspaceGUID, bool Flag) { RefreshWorkspace(WorkspaceGUID, Flag); });
    // Options the host cannot read leave the list empty; the model is needed all the same.
    try {
        FActivatedWorkspaces->Load();
    } catch (...) {
    }
    // Last, so the provider never holds a manager whose construction failed.
    HandToFileProvider();
}

TLifeCycleManager::~TLifeCycleManager() { ReleaseHostLinks(); }

void TLifeCycleManager::ReleaseHostLinks() {
    // Both FreeLifeCycleManager and the destructor come here. The flag is set before any work, so
    // a repeated or nested call does nothing.
    if (FHostLinksReleased) return;
    FHostLinksReleased = true;
    // The provider received the manager last in the constructor and gives it up first here.
    TakeBackFromFileProvider();
    if (ComPtr<TActivatedWorkspaces> workspaces = std::move(FActivatedWorkspaces)) {
        try {
            // Saved before the callback and the connection are cut. A failed save is dropped so
            // that the remaining links are still released.
            workspaces->Save();
        } catch (...) {
        }
        workspaces->SetRefreshWorkspace(nullptr);
        workspaces->Disconnect();
    }
    if (ComPtr<TLifeCycleHostHandler> handler = std::move(FHostHandler)) {
        // Forget comes before the removal, so the handler no longer reaches the manager even if
        // the host is gone, refuses the removal or still holds a reference.
        handler->Forget();
        if (ComPtr<IClient> client = GetClient())
            client->RemoveNotificationHandler(static_cast<IHostNotificationHandler*>(handler.Get()));
    }
}

// The cache is asked for on each call, so one that could not be bound at start can still turn up
// later. Without it the stored index is cleared and the result is nil, which callers must allow
// for.
TLifeCycleIndexPtr TLifeCycleManager::Index() {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    if (!cache) {
        FIndexCache.Clear();
        return nullptr;
    }
    return FIndexCache.Current(cache.Get());
}

// ---------------------------------------------------------------------------------------------
// Context values and the end of a chain

void TLifeCycleManager::SetContextValue(IInterfaceList* Context, const std::string& Name, const std::string& Value) {
    if (!Context || Name.empty()) return;
    ComPtr<IDataWrapper> item;
    WideString value(Value);
    // A name already in the context has its value overwritten, so setting it twice leaves one
    // entry.
    if (FindDataWrapper(WideString(Name), Context, item)) {
        OleCheck(item->SetValue(value.c_bstr()));
        return;
    }
    ComPtr<TDataWrapper> wrapper = MakeInterfaced<TDataWrapper>(WideString(Name), nullptr, value);
    Context->Add(static_cast<IDataWrapper*>(wrapper.Get()));
}

// The result tells a missing name (false) from one with an empty value (true). Value is cleared
// first and is thus empty whenever false is returned.
bool TLifeCycleManager::GetContextValue(IInterfaceList* Context, const std::string& Name, std::string& Value) {
    Value.clear();
    ComPtr<IDataWrapper> item;
    if (!Context || Name.empty() || !FindDataWrapper(WideString(Name), Context, item)) return false;
    WideString value;
    OleCheck(item->GetValue(value.Put()));
    Value = value.ToUtf8();
    return true;
}

// Gives an empty string for both a missing name and an empty value; use GetContextValue where the
// difference matters.
std::string TLifeCycleManager::ContextValue(IInterfaceList* Context, const std::string& Name) {
    std::string value;
    GetContextValue(Context, Name, value);
    return value;
}

// The call data shares the list with named values, so the items are asked in turn for the
// interface and the first that has it wins.
bool TLifeCycleManager::FindCallDataInContext(IInterfaceList* Context, ComPtr<IManagerCallData>& CallData) {
    CallData = nullptr;
    if (!Context) return false;
    for (int i = 0, n = Context->GetCount(); i < n; ++i) {
        ComPtr<IUnknown> item = Context->Get(i);
        if (item && SUCCEEDED(item->QueryInterface(IManagerCallData::IID, CallData.PutVoid())) && CallData) return true;
    }
    return false;
}

void TLifeCycleManager::WrapCallData(ComPtr<IInterfaceList>& Context, IPortalCaller* Caller, uint8_t CommandId) {
    // The requester's own list moves into the call data and the chain continues with a new one.
    // Values set along the chain therefore do not land in the requester's list, which comes back
    // to it in the notification.
    ComPtr<IInterfaceList> requesters = std::move(Context);
    Context = NewInterfaceList();
    ComPtr<TManagerCallData> callData = MakeInterfaced<TManagerCallData>(Caller, requesters.Get(), CommandId);
    Context->Add(static_cast<IManagerCallData*>(callData.Get()));
}

namespace {

// The requester of a chain, when it is still registered with Manager; nil otherwise.
ComPtr<IManagerCallData> LiveRequester(TLifeCycleManager& Manager, IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    if (!TLifeCycleManager::FindCallDataInContext(Context, callData)) return {};
    IPortalCaller* caller = callData->GetCaller();
    if (!caller) return {};
    WideString name;
    OleCheck(caller->GetName(name.Put()));
    int index = -1;
    // A window may close while its request is still running. If its name is no longer registered,
    // the outcome is dropped without an error.
    if (!Manager.IndexOfName(name, index)) return {};
    return callData;
}

// The common end of a chain for success and failure. Fill adds the record ids before the requester
// sees the notification, and nothing is built when there is no live requester.
template <class TFill>
void Deliver(TLifeCycleManager& Manager, IInterfaceList* Context, const std::string& Message, bool Success,
             TFill&& Fill) {
    ComPtr<IManagerCallData> callData = LiveRequester(Manager, Context);
    if (!callData) return;
    ComPtr<TLifeCycleManagerNotification> notification = MakeInterfaced<TLifeCycleManagerNotification>(
        WideString(Message), callData->GetContext(), Success, callData->GetCommandId());
    Fill(*notification);
    // An error returned by the requester is raised here and reaches the code that reported the
    // outcome.
    OleCheck(callData->GetCaller()->HandleNotification(notification.Get()));
}

}  // namespace

void TLifeCycleManager::NotifyFailure(IInterfaceList* Context, const std::string& Message) {
    Deliver(*this, Context, Message, false, [](TLifeCycleManagerNotification&) {});
}

void TLifeCycleManager::NotifySuccessWithGUID(IInterfaceList* Context, const std::string& GUID) {
    Deliver(*this, Context, std::string(), true,
            [&](TLifeCycleManagerNotification& Notification) { Notification.SetIdsCommaText(GUID); });
}

void TLifeCycleManager::NotifyResult(IInterfaceList* Context, IUnknown* Result) {
    // A nil result sends nothing at all, neither success nor failure.
    if (!Result) return;
    Deliver(*this, Context, std::string(), true, [&](TLifeCycleManagerNotification& Notification) {
        // Ids come from an add/update list or from a delete result. Any other result is still
        // reported as a success, but without ids.
        ComPtr<IUnknown> result(Result);
        if (ComPtr<IResult_AddUpdateList> list = result.As<IResult_AddUpdateList>())
            Notification.SetIdsFromAddUpdate(list.Get());
        else if (ComPtr<IResult_DeleteRecords> deleted = result.As<IResult_DeleteRecords>())
            Notification.SetIdsFromDelete(deleted.Get());
    });
}

// Asked from the portal on each call and not stored, so a change of user takes effect at once.
// Without a portal the result is empty.
std::string TLifeCycleManager::GetCurrentUserGUID() {
    ComPtr<IPortal> portal = portal::BoundPortal();
    if (!portal) return {};
    WideString guid;
    OleCheck(portal->GetCurrentContactGUID(guid.Put()));
    return guid.ToUtf8();
}

// ---------------------------------------------------------------------------------------------
// Host events

void TLifeCycleManager::HandleHostNotification(IUnknown* Notification) {
    // Notifications of other kinds do not have this interface and are ignored.
    ComPtr<IPortalSessionNotification> event = ComPtr<IUnknown>(Notification).As<IPortalSessionNotification>();
    if (!event) return;
    int32_t code = -1;
    OleCheck(event->GetCode(&code));
    switch (code) {
        case 0:
            ReloadLifeCycleDefinitions();
            break;
        case 1:
            if (TDesignLibraryPanel* panel = DesignLibraryPanel()) panel->PortalSignedOut();
            break;
        case 5:
            if (TDesignLibraryPanel* panel = DesignLibraryPanel()) panel->CacheAvailable(Notification);
            break;
        default:
            break;
    }
}

// The refresh is requested before the panel hears of the sign-in; if the request throws, the panel
// is not told. The panel may not exist yet, as when this is called from the constructor.
void TLifeCycleManager::ReloadLifeCycleDefinitions() {
    RefreshTypes(WideString("ULB_LifeCyclePhase, ULB_LifeCycleAction"), false);
    if (TDesignLibraryPanel* panel = DesignLibraryPanel()) panel->PortalSignedIn();
}

bool TLifeCycleManager::IsCacheReady() { return TAutoManager_ULB::IsCacheReady(); }
