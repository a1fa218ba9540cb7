/*
 * Forwards the readiness check and the contact look-up to the PRT cache and keeps the one manager
 * in a function-local static. Each call asks BoundPRTCache again and holds the result just for
 * that call, so no cache reference stays behind here. The static is filled on first use and
 * emptied by ReleaseManualManager_PRT, which is registered for both shut-down and unloading.
 */
#include "rtl/Rt_ManualManager_PRT.h"

#include "rtl/ModuleLifetime.h"

using velmora::portal::BoundPRTCache;

bool TAutoManager_PRT::IsCacheReady() {
    TPortalBoolean ready = 0;
    if (ComPtr<IManualCache_PRT> cache = BoundPRTCache()) OleCheck(cache->IsCacheReady(&ready));
    return ready != 0;
}

void TAutoManager_PRT::GetContact(const WideString& ContactGUID, ComPtr<IPRT_Contact>& Contact) {
    // Cleared first, so without a cache the caller gets nil, not a contact left from an earlier
    // look-up.
    Contact = nullptr;
    if (ComPtr<IManualCache_PRT> cache = BoundPRTCache())
        OleCheck(cache->GetContact(ContactGUID.c_bstr(), Contact.Put()));
}

namespace {

struct TManagerSingleton {
    TManualManager_PRT* Manager = nullptr;
    ComPtr<IManualManager_PRT> Reference;
};

TManagerSingleton& Singleton() {
    static TManagerSingleton singleton;
    return singleton;
}

velmora::TReleaseRoutineRegistrar releaseOnShutDown(velmora::TReleaseStep::ReleaseManualManager_PRT,
                                                    "ReleaseManualManager_PRT", &ReleaseManualManager_PRT);
velmora::TUnitStartupRegistrar releaseOnUnload(velmora::TStartupStep::PortalCacheClient, "Rt_ManualManager_PRT",
                                               nullptr, &ReleaseManualManager_PRT);

}  // namespace

TManualManager_PRT* GetManualManager_PRT() {
    TManagerSingleton& singleton = Singleton();
    if (!singleton.Manager) {
        singleton.Manager = NewInterfaced<TManualManager_PRT>();
        singleton.Reference = static_cast<IManualManager_PRT*>(singleton.Manager);
    }
    return singleton.Manager;
}

void ReleaseManualManager_PRT() {
    TManagerSingleton& singleton = Singleton();
    // The plain pointer goes first, so nothing that runs while the reference is let go can pick up
    // the old manager. A second release finds both nil and changes nothing.
    singleton.Manager = nullptr;
    singleton.Reference = nullptr;
}
