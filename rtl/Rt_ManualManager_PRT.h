#pragma once
// The managers of the PRT cache, which holds the portal's people (contacts). One process-wide
// manager reads contacts from it; callers that receive the refresh of all contacts register with it.
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_PortalCaller.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRT.h"

struct IAutoManager_PRT : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{D5845412-A6B4-42F6-92E5-506423E76716}");
};
inline constexpr GUID IID_IAutoManager_PRT = IAutoManager_PRT::IID;

struct IManualManager_PRT : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{B337A0EA-2C11-47A8-A5BF-115B71087D72}");
};
inline constexpr GUID IID_IManualManager_PRT = IManualManager_PRT::IID;

class TAutoManager_PRT : public TImplements<TPortalCallManager, IAutoManager_PRT> {
public:
    // False without the PRT cache.
    virtual bool IsCacheReady();
    // Nil without the PRT cache or when no contact has that GUID.
    void GetContact(const WideString& ContactGUID, ComPtr<IPRT_Contact>& Contact);
};

class TManualManager_PRT : public TImplements<TAutoManager_PRT, IManualManager_PRT> {};

// The one manager, made (with no callers) on first use.
TManualManager_PRT* GetManualManager_PRT();
// Lets go of it (the host's shut-down and the module's unloading); the next GetManualManager_PRT
// makes a new one.
void ReleaseManualManager_PRT();
