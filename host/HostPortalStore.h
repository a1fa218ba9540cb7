#pragma once
// Which file the host opens as the portal's store: the script's portal-store, else the one
// VELMORA_PORTAL_STORE names, else the library's default.
#include <string>

// Whether File may be the portal's store: its file may be made, the folders above it never are.
// False with the reason, which names the folder, when that folder does not exist.
bool CheckPortalStoreFolder(const std::string& File, std::string& Error);
// Takes the store VELMORA_PORTAL_STORE names, checked as the script's portal-store checks it;
// false with the reason when that store cannot be. Nothing set: the library's default store.
bool TakePortalStoreFromEnvironment(std::string& Error);
