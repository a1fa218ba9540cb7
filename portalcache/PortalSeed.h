#pragma once
// The records a new store starts with: the lifecycle stages, phases and actions, the accounts
// and contacts of the local users, the currencies with their exchange rates, and a first
// workspace owned by the first user. Each has a fixed GUID, so seeding twice adds nothing.
#include "portalcache/PortalStore.h"

#include <string_view>

namespace velmora::portalcache {

// The e-mail address of the first user, the one a new installation signs in as.
inline constexpr std::string_view SeedUserEmail = "local.user@velmora.invalid";
inline constexpr std::string_view SeedUserGUID = "5EED0500-0000-4000-8000-000000000001";
inline constexpr std::string_view SeedWorkspaceGUID = "5EED0800-0000-4000-8000-000000000001";

// Adds the seed records the store lacks; answers how many it added.
int SeedStore(TPortalStore& store);

}  // namespace velmora::portalcache
