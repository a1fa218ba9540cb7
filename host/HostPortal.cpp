/*
 * Loads the portal-cache library, opens its store, and signs the configured user in and out
 * through the interfaces the library exports. LoadPortalCache fills one shared record of interface
 * pointers, and the account service reads that record on each call, so it also works, with
 * failures shown to the person, when nothing was loaded. The outcome of a sign-in or sign-out
 * reaches the notification handlers through a queue that a hidden window empties, one event per
 * message. The store path has to be in the settings before LoadPortalCache runs, because it is
 * read there as the store opens.
 */
#include "host/HostPortal.h"
#include "host/HostPortalStore.h"

#include "host/HostApplication.h"
#include "host/HostLog.h"
#include "host/HostPortalHooks.h"
#include "host/HostSettings.h"
#include "platform/com/InterfacedObject.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Modules.h"
#include "portalcache/PortalCacheControl.h"

#include <dlfcn.h>
#include <cstdlib>

#include <deque>

namespace {

// The interface pointers run code inside the library, so they are usable only while Handle stays
// open. A pointer is null when the library is not loaded or lacks that export, which is why users
// of this record test the one they need.
struct TPortalCacheLibrary {
    void* Handle = nullptr;
    ComPtr<IPortalCacheControl> Control;
    ComPtr<IPortal> Portal;
    ComPtr<IManualCache_ULB> ULB;
    ComPtr<IManualCache_PRT> PRT;
    ComPtr<IAutoCache_FIN> FIN;
    ComPtr<IPortalCacheTestHooks> Hooks;
};

TPortalCacheLibrary& Library() {
    static TPortalCacheLibrary library;
    return library;
}

// A missing symbol gives a null pointer instead of an error. TProc must match the signature of the
// export exactly: the cast from dlsym's untyped address lets the compiler check nothing.
template <class I, class TProc>
ComPtr<I> Export(void* handle, const char* name) {
    ComPtr<I> result;
    if (auto proc = reinterpret_cast<TProc>(dlsym(handle, name))) proc(result.Put());
    return result;
}

class THostPortalSessionNotification : public TImplements<TInterfacedObject, IPortalSessionNotification> {
public:
    THostPortalSessionNotification(int32_t code, std::string service) : FCode(code), FService(std::move(service)) {}
    HRESULT GetCode(int32_t* Code) override {
        if (!Code) return E_POINTER;
        *Code = FCode;
        return S_OK;
    }
    HRESULT GetServiceName(BSTR* Name) override {
        if (!Name) return E_POINTER;
        *Name = WideString(FService).Detach();
        return S_OK;
    }

private:
    int32_t FCode;
    std::string FService;
};

// Events go out from the message loop, after the call that caused them has returned.
class TPortalEvents {
public:
    void Post(int32_t code, std::string service = {}) {
        FPending.emplace_back(code, std::move(service));
        // The window is made at the first event, and made again if the old one no longer takes
        // messages. The queue lives outside the window, so events already waiting in it are kept.
        if (!FTarget || !velmora::win::IsMessageTarget(FTarget))
            FTarget = velmora::win::AllocateHWnd([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                if (message == WM_APP) Deliver();
                return 0;
            });
        PostMessage(FTarget, WM_APP, 0, 0);
    }

private:
    void Deliver() {
        if (FPending.empty()) return;
        // The event is copied and taken off the queue before it is sent. A handler that posts
        // another event, or runs a message loop of its own, therefore cannot get the same event
        // twice.
        auto [code, service] = FPending.front();
        FPending.pop_front();
        HostLog().Write("host notifies portal " + std::to_string(code) + (service.empty() ? "" : " " + service));
        ComPtr<THostPortalSessionNotification> event = MakeInterfaced<THostPortalSessionNotification>(code, service);
        HostApplication().SendNotification(static_cast<IPortalSessionNotification*>(event.Get()));
    }
    HWND FTarget = nullptr;
    std::deque<std::pair<int32_t, std::string>> FPending;
};

TPortalEvents& Events() {
    static TPortalEvents events;
    return events;
}

// A null cache counts as not ready. The comparison is with S_OK itself, so another success code
// such as S_FALSE also means not ready, whatever the flag says.
template <class I>
bool Ready(const ComPtr<I>& cache) {
    TPortalBoolean ready = 0;
    return cache && cache->IsCacheReady(&ready) == S_OK && ready;
}

// The account service tells the person why a sign-in failed, as the host application does; the
// module only asked for it and hears of a success alone.
void ShowSignInFailure(const std::string& reason) {
    velmora::vcl::TMessageDialog dialog;
    dialog.DialogType = mtError;
    dialog.Caption = "Sign In";
    dialog.Message = "Cannot sign in to the portal: " + reason;
    dialog.Buttons = {mbOK};
    velmora::vcl::ShowMessageDialog(dialog);
}

class THostPortalAccountService : public TImplements<TInterfacedObject, IPortalAccountService> {
public:
    // Returns S_OK on failure too: the person has been told by then, and the caller learns of a
    // success from the events posted below. The two numbers and the flag are only logged; the user
    // comes from the settings.
    HRESULT SignIn(int32_t Value1, int32_t Value2, bool Flag) override {
        HostLog().Write("portal SignIn " + std::to_string(Value1) + " " + std::to_string(Value2) + " " +
                        (Flag ? "true" : "false"));
        TPortalCacheLibrary& library = Library();
        if (!library.Portal) {
            HostLog().Write("portal sign-in: no portal-cache library");
            ShowSignInFailure("the portal-cache library is not loaded.");
            return S_OK;
        }
        const std::string& user = HostSettings().PortalUser;
        TPortalBoolean signedIn = 0;
        HRESULT result = library.Portal->SignIn(WideString(user).c_bstr(), &signedIn);
        if (FAILED(result) || !signedIn) {
            HostLog().Write("portal sign-in of " + Quoted(user) + " failed");
            // An error kept from opening the store goes first, since it explains the failed
            // sign-in better than the portal's own answer, which would otherwise read as an
            // unknown user or a bare result code.
            const std::string& storeError = HostSettings().PortalStoreError;
            if (!storeError.empty())
                ShowSignInFailure(storeError);
            else if (FAILED(result))
                ShowSignInFailure("the portal answered " + HexResult(result) + ".");
            else
                ShowSignInFailure("no user has the e-mail address or name \"" + user + "\".");
            return S_OK;
        }
        HostLog().Write("portal signed in " + Quoted(user));
        // Posted ahead of the cache events so that handlers hear of the sign-in first. With FIN
        // and ULB ready and PRT not, they get 0, then 5 FIN, then 5 ULB.
        Events().Post(0);
        // Every cache the session made ready says so, in the order the host's services start.
        const struct {
            const char* Service;
            bool Ready;
        } caches[] = {
            {"FIN", Ready(library.FIN)},
            {"PRT", Ready(library.PRT)},
            {"ULB", Ready(library.ULB)},
        };
        for (const auto& cache : caches)
            if (cache.Ready) Events().Post(5, cache.Service);
        return S_OK;
    }
    // The event is posted even when no library is loaded or nobody was signed in, so handlers can
    // hear of a sign-out that changed nothing.
    HRESULT SignOut(int32_t* Result) override {
        if (!Result) return E_POINTER;
        *Result = 0;
        HostLog().Write("portal SignOut");
        if (Library().Portal) Library().Portal->SignOut();
        Events().Post(1);
        return S_OK;
    }
    HRESULT AccountReserved05() override { return E_NOTIMPL; }
    // A missing portal or a failed query reads as signed out, and the call still succeeds.
    HRESULT GetSignedIn(bool* SignedIn) override {
        if (!SignedIn) return E_POINTER;
        int32_t value = 0;
        *SignedIn = Library().Portal && Library().Portal->IsSignedIn(&value) == S_OK && value != 0;
        return S_OK;
    }
};

}  // namespace

// Only the folder is tested, because opening the store can create the file itself. A bare file
// name has no folder part and passes.
bool CheckPortalStoreFolder(const std::string& File, std::string& Error) {
    const std::string folder = ExtractFileDir(File);
    if (folder.empty() || DirectoryExists(folder)) return true;
    Error = "the folder of the portal store does not exist: " + folder;
    return false;
}

// An unset or empty variable leaves the setting alone and counts as success. A bad folder also
// leaves it alone, but returns false with the variable's name and value put in front of the
// reason.
bool TakePortalStoreFromEnvironment(std::string& Error) {
    const char* store = std::getenv("VELMORA_PORTAL_STORE");
    if (!store || !*store) return true;
    if (!CheckPortalStoreFolder(store, Error)) {
        Error = "VELMORA_PORTAL_STORE=" + std::string(store) + ": " + Error;
        return false;
    }
    HostSettings().PortalStore = store;
    return true;
}

bool LoadPortalCache() {
    TPortalCacheLibrary& library = Library();
    if (library.Handle) return true;
    if (!HostSettings().PortalCacheLoaded) {
        HostLog().Write("host leaves the portal-cache library out");
        return false;
    }
    const std::string path =
        IncludeTrailingPathDelimiter(ExtractFileDir(velmora::win::ModuleFileName(nullptr))) + "libvelmora-portalcache.so";
    // RTLD_NOW makes an unresolved function fail here, where it can be logged, and not at some
    // later call. RTLD_LOCAL keeps the library's symbols from being used to resolve those of
    // libraries loaded afterwards.
    library.Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.Handle) {
        // Read once into a variable, because dlerror clears the message and a second call would
        // return null.
        const char* error = dlerror();
        HostLog().Write("host cannot load the portal-cache library: " + std::string(error ? error : "unknown reason"));
        return false;
    }
    library.Control = Export<IPortalCacheControl, TGetPortalCacheControlProc>(library.Handle, "GetPortalCacheControl");
    library.Portal = Export<IPortal, TGetPortalProc>(library.Handle, "GetPortal");
    library.ULB = Export<IManualCache_ULB, TGetCacheULBProc>(library.Handle, "GetCache_ULB");
    library.PRT = Export<IManualCache_PRT, TGetCachePRTProc>(library.Handle, "GetCache_PRT");
    library.FIN = Export<IAutoCache_FIN, TGetCacheFINProc>(library.Handle, "GetCache_FIN");
    library.Hooks = Export<IPortalCacheTestHooks, TGetPortalCacheTestHooksProc>(library.Handle, "GetPortalCacheTestHooks");
    HostLog().Write("host loads \"libvelmora-portalcache.so\"");
    // Without the control interface no store can be opened or hooks replayed here, yet the library
    // counts as loaded.
    if (!library.Control) return true;
    const std::string& store = HostSettings().PortalStore;
    if (FAILED(library.Control->OpenStore(WideString(store).c_bstr(), PortalStoreCreate | PortalStoreSeed))) {
        WideString error;
        library.Control->GetLastError(error.Put());
        HostLog().Write("portal store cannot be opened: " + error.ToUtf8());
        // Kept for SignIn, which shows it to the person. The fallback text matters, since SignIn
        // takes an empty string to mean that the store had no error.
        HostSettings().PortalStoreError = error.ToUtf8().empty() ? "unknown reason" : error.ToUtf8();
        return false;
    }
    WideString opened;
    library.Control->GetStorePath(opened.Put());
    HostLog().Write("portal store " + Quoted(store.empty() ? "default" : opened.ToUtf8()));
    // Opening a store resets the hooks: what the script asked for before holds from here on.
    if (library.Hooks) ApplyPortalHooks(library.Hooks.Get());
    return true;
}

// Does nothing when the library was not loaded. The handle and the interface pointers stay in
// place afterwards.
void ShutDownPortalCache() {
    if (!Library().Control) return;
    Library().Control->Shutdown();
    HostLog().Write("portal-cache library shut down");
}

ComPtr<IPortalCacheTestHooks> HostPortalTestHooks() { return Library().Hooks; }

// One service is made at the first call and shared by later callers; the static reference keeps it
// alive between them.
ComPtr<IPortalAccountService> HostPortalAccountService() {
    static ComPtr<IPortalAccountService> service = MakeInterfaced<THostPortalAccountService>();
    return service;
}
