#pragma once
// The host's side of the portal: the portal-cache library it loads at start from its own folder
// (with the store it opens), the portal account service that signs the configured user in and
// out, and the portal events that tell the notification handlers about it afterwards.
#include "platform/com/ComPtr.h"
#include "rtl/RT_ClientServerInterface.h"

// Loads the library beside the host and opens the store (HostSettings().PortalStore, else the
// library's default, made and seeded when missing). False, with the reason logged, when the
// library is configured absent, is missing or cannot open the store.
bool LoadPortalCache();
// Stops every delivery of the library: the module it would deliver to is going.
void ShutDownPortalCache();
ComPtr<IPortalAccountService> HostPortalAccountService();
// The library's test hooks; nil until it is loaded.
struct IPortalCacheTestHooks;
ComPtr<IPortalCacheTestHooks> HostPortalTestHooks();
