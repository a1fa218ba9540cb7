#pragma once
// What the Admin tab shows and changes of a workspace's security: the access level of each of
// the 26 record tables of a contact's permission record, the portal's contact query for a
// permission record, and the public or private switch of a workspace.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <array>
#include <string>

namespace velmora {

// One row of the permission list: its text and the level field it shows.
struct TPermissionRow {
    const char* Text;
    HRESULT (IULB_PermissionData::*Level)(double*);
};
inline constexpr int PermissionRowCount = 26;
const std::array<TPermissionRow, PermissionRowCount>& PermissionRows();

// The pick items of a level.
inline constexpr const char* ReadOnlyLevelText = "Read Only";
inline constexpr const char* FullControlLevelText = "Full Control";
// A level rounded to the nearest integer, ties to even: 0 "Read Only", 1 "Full Control", a
// higher level its number; a negative or unreadable level shows nothing.
std::string AccessLevelText(double Level);

// The contact query's condition for a contact GUID, its single quotes doubled.
std::string ContactCondition(const std::string& ContactGUID);

// The items of the public or private switch.
inline constexpr int PublicItem = 0;
inline constexpr int PrivateItem = 1;
inline constexpr const char* PublicStatusQuestionCaption = "World Readable Workspace";

// Sends the workspace with its status changed to the chosen item's, as an edited copy (the
// snapshot's record stays as it is until the portal answers), with a context naming the
// workspace, through Caller. Nothing is sent when the item is the workspace's status already,
// or when a workspace that holds storage keys is to become public and the user answers No to
// the question of the risk. True when it was sent.
bool SendWorkspacePublicStatus(IULB_Workspace* Workspace, int Item, IPortalCaller* Caller);
// The text of a failed status change: "Unable to change Workspace public status." and the
// portal's reason on a line of its own.
std::string PublicStatusFailureText(IResult_AddUpdateList* Result);

}  // namespace velmora
