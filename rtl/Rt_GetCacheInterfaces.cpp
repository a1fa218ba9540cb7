/*
 * Finds the portal-cache library and turns its exports into interface getters. A getter takes its
 * binding from the shared state, making it on first need, asks it for the export's address, and
 * calls that through a boundary that turns exceptions into result codes. The Bound functions go
 * the other way and raise a failure code for callers inside the module. Moving the library drops
 * the bindings, so the next getter starts over from the new place.
 */
#include "rtl/Rt_GetCacheInterfaces.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/SysUtils.h"

#include <memory>

namespace velmora::portal {

bool IsHostExecutableName(std::string_view FileName) { return SameText(FileName, HostExecutableFileName); }

// Only records where to look; nothing is looked up or loaded until the first Export.
TPortalLibraryBinding::TPortalLibraryBinding(TLibrarySearch Search, std::string Library)
    : FSearch(Search), FLibrary(std::move(Library)) {}

void* TPortalLibraryBinding::Export(const char* Name) {
    if (!FHandle) {
        FHandle =
            FSearch == TLibrarySearch::LookUpLoaded ? GetModuleHandle(FLibrary.c_str()) : LoadLibrary(FLibrary.c_str());
        if (!FHandle) return nullptr;
    }
    auto found = FExports.find(std::string_view(Name));
    if (found != FExports.end()) return found->second;
    void* address = GetProcAddress(FHandle, Name);
    // Only addresses that were found are kept, so a missing export is asked for again on the next
    // call.
    if (address) FExports.emplace(Name, address);
    return address;
}

namespace {

struct TBindingState {
    // Set by SetPortalCacheLibrary; otherwise decided when a binding is made.
    bool Placed = false;
    TLibrarySearch Search = TLibrarySearch::LoadByPath;
    std::string Library;
    // The getters of the caches share one handle; the portal object getter keeps its own.
    std::unique_ptr<TPortalLibraryBinding> Caches;
    std::unique_ptr<TPortalLibraryBinding> PortalObject;
};

TBindingState& BindingState() {
    static TBindingState state;
    return state;
}

std::unique_ptr<TPortalLibraryBinding> NewBinding() {
    const TBindingState& state = BindingState();
    // An explicit placement wins even inside the host; the host check applies only without one.
    if (state.Placed) return std::make_unique<TPortalLibraryBinding>(state.Search, state.Library);
    // Inside the host the library is only looked up, never loaded.
    if (IsHostExecutable())
        return std::make_unique<TPortalLibraryBinding>(TLibrarySearch::LookUpLoaded, PortalCacheLibraryName);
    return std::make_unique<TPortalLibraryBinding>(TLibrarySearch::LoadByPath, DefaultPortalCacheLibraryPath());
}

// Takes the slot by reference so that the new binding is stored in the shared state and later
// calls reuse its handle and exports.
TPortalLibraryBinding& Binding(std::unique_ptr<TPortalLibraryBinding>& slot) {
    if (!slot) slot = NewBinding();
    return *slot;
}

template <class I>
HRESULT CallExport(TPortalLibraryBinding& Binding, const char* Name, I** Out) {
    return SafeCallBoundary(
        [&] {
            // The cast is unchecked: the export under Name must have exactly this signature for
            // the interface I, so name and type have to be changed together.
            auto proc = reinterpret_cast<HRESULT (*)(I**)>(Binding.Export(Name));
            if (!proc) return;
            // The local pointer owns the reference until the call has succeeded; Detach then
            // passes it to the caller. If OleCheck raises, the local releases whatever was filled
            // in.
            ComPtr<I> result;
            OleCheck(proc(result.Put()));
            *Out = result.Detach();
        },
        Out);
}

// Goes through the public getter and raises its failure code, so an empty pointer here means that
// the call succeeded without an object.
template <class I>
ComPtr<I> Bound(HRESULT (*Getter)(I**)) {
    ComPtr<I> result;
    OleCheck(Getter(result.Put()));
    return result;
}

}  // namespace

std::string DefaultPortalCacheLibraryPath() {
    std::string own = win::ModuleFileName(win::ThisModule());
    size_t slash = own.rfind('/');
    // The slash is kept: for "/opt/app/x.so" it is at 8, and the first 9 characters, "/opt/app/",
    // go before the library name.
    return (slash == std::string::npos ? std::string() : own.substr(0, slash + 1)) + PortalCacheLibraryName;
}

void SetPortalCacheLibrary(TLibrarySearch Search, const std::string& Library) {
    TBindingState& state = BindingState();
    state.Placed = true;
    state.Search = Search;
    state.Library = Library;
    // Handles already obtained stay loaded; the next getter binds again from the new place.
    state.Caches.reset();
    state.PortalObject.reset();
}

void ResetPortalCacheLibrary() {
    TBindingState& state = BindingState();
    // Search can keep its old value, because NewBinding reads it only while Placed is set.
    state.Placed = false;
    state.Library.clear();
    // The bindings must go too, since each keeps the search and path it was made with.
    state.Caches.reset();
    state.PortalObject.reset();
}

ComPtr<IPortal> BoundPortal() { return Bound(&GetPortalInterface); }
ComPtr<IManualCache_ULB> BoundULBCache() { return Bound(&GetULBCache); }
ComPtr<IAutoCache_FIN> BoundFINCache() { return Bound(&GetFINCache); }
ComPtr<IManualCache_PRT> BoundPRTCache() { return Bound(&GetPRTCache); }

}  // namespace velmora::portal

using namespace velmora::portal;

bool IsHostExecutable() { return IsHostExecutableName(velmora::win::ModuleBaseName(nullptr)); }

HRESULT GetPortalObject(IPortal** Portal) {
    // Asks for the same export as GetPortalInterface, but through the separate binding with its
    // own handle and export map.
    return CallExport(Binding(BindingState().PortalObject), "GetPortal", Portal);
}

HRESULT GetPortalInterface(IPortal** Portal) { return CallExport(Binding(BindingState().Caches), "GetPortal", Portal); }

HRESULT GetULBCache(IManualCache_ULB** Cache) {
    return CallExport(Binding(BindingState().Caches), "GetCache_ULB", Cache);
}

HRESULT GetFINCache(IAutoCache_FIN** Cache) {
    return CallExport(Binding(BindingState().Caches), "GetCache_FIN", Cache);
}

HRESULT GetPRTCache(IManualCache_PRT** Cache) {
    return CallExport(Binding(BindingState().Caches), "GetCache_PRT", Cache);
}
