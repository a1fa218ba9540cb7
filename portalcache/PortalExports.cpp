// The library's exports: each fills one interface and answers a result code.
#include "platform/com/SafeCall.h"
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalControl.h"
#include "rtl/KorvexPortalService.h"

#include <mutex>

namespace velmora::portalcache {

// The first caller runs the registration while callers on other threads wait for it to end. If it
// throws, the flag stays unset and the next call tries again.
void RegisterPortalClassesOnce() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterPortalClasses(); });
}

namespace {
template <class I>
HRESULT Hand(I* object, I** out) {
    // The work runs inside the boundary because a C++ exception must not cross a COM-style export;
    // the caller sees an HRESULT instead.
    return SafeCallBoundary(
        [&] {
            // The reference is counted before the pointer is handed over, so the caller's later
            // Release does not take one the library still holds.
            object->AddRef();
            *out = object;
        },
        out);
}
}  // namespace

}  // namespace velmora::portalcache

using namespace velmora::portalcache;

extern "C" {

[[gnu::visibility("default")]] HRESULT GetPortal(IPortal** Portal) { return Hand(PortalObject(), Portal); }
[[gnu::visibility("default")]] HRESULT GetCache_ULB(IManualCache_ULB** Cache) { return Hand(ULBCache(), Cache); }
[[gnu::visibility("default")]] HRESULT GetCache_FIN(IAutoCache_FIN** Cache) { return Hand(FINCache(), Cache); }
[[gnu::visibility("default")]] HRESULT GetCache_PRT(IManualCache_PRT** Cache) { return Hand(PRTCache(), Cache); }
[[gnu::visibility("default")]] HRESULT GetPortalCacheControl(IPortalCacheControl** Control) {
    return Hand(PortalCacheControl(), Control);
}
[[gnu::visibility("default")]] HRESULT GetPortalCacheTestHooks(IPortalCacheTestHooks** Hooks) {
    return Hand(PortalCacheTestHooks(), Hooks);
}
}
