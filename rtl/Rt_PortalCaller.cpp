#include "rtl/Rt_PortalCaller.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <new>
#include <set>
#include <vector>

// ---- TPortalNotification ---------------------------------------------------------------------

TPortalNotification::TPortalNotification(const WideString& Name, IInterfaceList* Data) : FName(Name), FData(Data) {}

HRESULT TPortalNotification::GetName(BSTR* Name) {
    return SafeCallBoundary([&] { *Name = FName.Copy(); }, Name);
}

HRESULT TPortalNotification::GetData(IInterfaceList** Data) {
    return SafeCallBoundary([&] { *Data = ComPtr<IInterfaceList>(FData).Detach(); }, Data);
}

// ---- TPortalCaller ---------------------------------------------------------------------------

TPortalCaller::TPortalCaller(const WideString& Name, IPortalCallManager* Manager) : FName(Name) {
    if (Manager) {
        bool added = false;
        OleCheck(Manager->RegisterCaller(this, &added));
    }
}

HRESULT TPortalCaller::GetName(BSTR* Name) {
    return SafeCallBoundary([&] { *Name = FName.Copy(); }, Name);
}

HRESULT TPortalCaller::GetManager(IPortalCallManager** Manager) {
    return SafeCallBoundary([&] { *Manager = ComPtr<IPortalCallManager>(FManager).Detach(); }, Manager);
}

HRESULT TPortalCaller::SetName(BSTR Name) {
    return SafeCallBoundary([&] { FName = WideString::FromBSTR(Name); });
}

HRESULT TPortalCaller::SetManager(IPortalCallManager* Manager) {
    return SafeCallBoundary([&] { FManager = Manager; });
}

HRESULT TPortalCaller::Disconnect() {
    return SafeCallBoundary([&] {
        if (!FManager) return;
        // Held for the call: unregistering may drop the manager's last other reference.
        ComPtr<IPortalCallManager> manager = FManager;
        bool removed = false;
        manager->UnregisterCaller(this, &removed);
        FManager = nullptr;
    });
}

HRESULT TPortalCaller::HandleNotification(IPortalNotification* Notification) {
    return SafeCallBoundary([&] {
        // The caller may be released by what the notification makes its owner do.
        ComPtr<IPortalCaller> self(this);
        DoHandleNotification(Notification);
    });
}

HRESULT TPortalCaller::Notify(IPortalNotification* Notification, bool* Delivered) {
    return SafeCallBoundary(
        [&] {
            if (!Notification || !FManager) return;
            bool delivered = false;
            OleCheck(FManager->DispatchToCaller(this, Notification, &delivered));
            *Delivered = delivered;
        },
        Delivered);
}

void TPortalCaller::DoHandleNotification(IPortalNotification*) {}

// ---- TPortalCallManager ----------------------------------------------------------------------

namespace {

WideString CallerNameOf(IPortalCaller* Caller) {
    WideString name;
    OleCheck(Caller->GetName(name.Put()));
    return name;
}

// The managers alive now, by the Owner their requests carry: a completion that arrives for a
// manager that is gone finds it missing here and is dropped without touching it.
// Never destroyed: a manager released while the library unloads (after the statics made since
// it loaded are gone) still finds it. It lives in the library's own storage, not on the heap, so
// nothing of it outlasts the unloaded library.
std::set<const void*>& LiveManagers() {
    alignas(std::set<const void*>) static unsigned char storage[sizeof(std::set<const void*>)];
    static auto* managers = new (storage) std::set<const void*>;
    return *managers;
}

}  // namespace

bool SameAsciiText(const WideString& A, const WideString& B) { return SameText(A.ToUtf8(), B.ToUtf8()); }

TPortalCallManager::TPortalCallManager() : FCallers(NewInterfaceList()) { LiveManagers().insert(CompletionOwner()); }

// A caller still listed here cannot hold this manager any more (its reference would have kept
// it alive), so there is nobody left to disconnect: the entries just go with the list.
TPortalCallManager::~TPortalCallManager() {
    LiveManagers().erase(CompletionOwner());
    FCallers->Clear();
}

void TPortalCallManager::DisconnectAll() {
    // Held for the loop: the callers' references may be the last ones.
    ComPtr<IPortalCallManager> self(this);
    while (FCallers->GetCount() > 0) {
        const int last = FCallers->GetCount() - 1;
        ComPtr<IPortalCaller> caller = GetCaller(last);
        ComPtr<IPortalCallManager> itsManager;
        if (caller) caller->GetManager(itsManager.Put());
        // Disconnect takes the caller out by name; an entry whose caller let go of this manager,
        // or that a failing Disconnect left behind, is dropped here.
        if (itsManager.Get() == static_cast<IPortalCallManager*>(this)) caller->Disconnect();
        if (FCallers->GetCount() > last) FCallers->Delete(last);
    }
}

int TPortalCallManager::Count() const { return FCallers->GetCount(); }

ComPtr<IPortalCaller> TPortalCallManager::GetCaller(int Index) const { return FCallers->Get(Index).As<IPortalCaller>(); }

bool TPortalCallManager::IndexOfName(const WideString& Name, int& Index) const {
    const std::string name = Name.ToUtf8();
    for (int i = 0, n = FCallers->GetCount(); i < n; ++i) {
        ComPtr<IPortalCaller> caller = GetCaller(i);
        if (caller && SameText(CallerNameOf(caller.Get()).ToUtf8(), name)) {
            Index = i;
            return true;
        }
    }
    Index = -1;
    return false;
}

bool TPortalCallManager::IsRegistered(IPortalCaller* Caller) const {
    int index = -1;
    return Caller && IndexOfName(CallerNameOf(Caller), index);
}

HRESULT TPortalCallManager::RegisterCaller(IPortalCaller* Caller, bool* Added) {
    return SafeCallBoundary(
        [&] {
            if (!Caller || IsRegistered(Caller)) return;
            FCallers->Add(Caller);
            OleCheck(Caller->SetManager(this));
            *Added = true;
        },
        Added);
}

HRESULT TPortalCallManager::UnregisterCaller(IPortalCaller* Caller, bool* Removed) {
    return SafeCallBoundary(
        [&] {
            int index = -1;
            if (!Caller || !IndexOfName(CallerNameOf(Caller), index)) return;
            FCallers->Delete(index);
            *Removed = true;
        },
        Removed);
}

HRESULT TPortalCallManager::DispatchToCaller(IPortalCaller* Caller, IPortalNotification* Notification,
                                             bool* Delivered) {
    return SafeCallBoundary(
        [&] {
            if (!Caller || !Notification || !IsRegistered(Caller)) return;
            *Delivered = true;
            OleCheck(Caller->HandleNotification(Notification));
        },
        Delivered);
}

bool TPortalCallManager::AddCallerToCallData(ComPtr<IInterfaceList>& CallData, IPortalCaller* Caller) const {
    if (!IsRegistered(Caller)) return false;
    if (!CallData) CallData = NewInterfaceList();
    CallData->Add(Caller);
    return true;
}

bool TPortalCallManager::FindCallerInCallData(IInterfaceList* CallData, ComPtr<IPortalCaller>& Caller) const {
    Caller = nullptr;
    if (!CallData) return false;
    for (int i = 0, n = CallData->GetCount(); i < n; ++i) {
        ComPtr<IPortalCaller> caller = CallData->Get(i).As<IPortalCaller>();
        if (!caller) continue;
        if (!IsRegistered(caller.Get())) return false;
        Caller = caller;
        return true;
    }
    return false;
}

bool TPortalCallManager::FindRequester(void* Owner, IInterfaceList* CallData, ComPtr<IPortalCaller>& Caller) {
    Caller = nullptr;
    if (!Owner || !CallData || !LiveManagers().count(Owner)) return false;
    // Routed by the registered name, whatever the caller answers for its manager: a caller of
    // another module may keep no manager, or have been renamed.
    return static_cast<TPortalCallManager*>(static_cast<IPortalCallManager*>(Owner))->FindCallerInCallData(CallData,
                                                                                                           Caller);
}

void TPortalCallManager::BroadcastNotification(IPortalNotification* Notification) {
    // The callers as they stand now: a receiver that registers or disconnects callers changes
    // neither who else is told nor the order. Each is still asked for by name at its turn, so a
    // caller disconnected by an earlier receiver is skipped.
    std::vector<ComPtr<IPortalCaller>> callers;
    for (int i = 0, n = Count(); i < n; ++i) callers.push_back(GetCaller(i));
    // A receiver that fails stops the broadcast with its failure: the callers after it hear nothing.
    for (const auto& caller : callers) {
        bool delivered = false;
        OleCheck(DispatchToCaller(caller.Get(), Notification, &delivered));
    }
}

// ---- Names -----------------------------------------------------------------------------------

namespace {

struct TCallerStamps {
    std::string Last;
    // Never reset, so a suffixed name is never made twice, even after the clock went back.
    int Serial = 1;
};

TCallerStamps& CallerStamps() {
    static TCallerStamps stamps;
    return stamps;
}

}  // namespace

WideString NewCallerName(const std::string& ClassName) {
    int year, month, day, hour, minute, second, ms;
    DecodeDateTime(Now(), year, month, day, hour, minute, second, ms);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d.%03d", year, month, day, hour, minute, second, ms);
    // The stamps have a fixed width, so text order is time order.
    TCallerStamps& stamps = CallerStamps();
    std::string name = ClassName + stamp;
    if (std::string(stamp) > stamps.Last)
        stamps.Last = stamp;
    else
        name += "-" + std::to_string(++stamps.Serial);
    return WideString(name);
}
