#pragma once
// The library's control and test-hook objects, and the one registration of the portal classes
// its typed XML needs.
#include "portalcache/PortalCacheControl.h"

namespace velmora::portalcache {

IPortalCacheControl* PortalCacheControl();
IPortalCacheTestHooks* PortalCacheTestHooks();
void RegisterPortalClassesOnce();

}  // namespace velmora::portalcache
