#pragma once
// The source relationship dialog: the status of a design item revision's source relationship and
// the two supplier items it names, the vendor item (where the part is bought) and the
// manufacturer item (who makes it), each shown in a supplier item details frame and chosen with
// the "Select Supplier Item" browser. The dialog sends nothing: its runners hand the caller a
// record to send, and the caller sets the record's DItemRevisionGUID.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <string>

namespace velmora {

// "Add Source Relationship" for the workspace: on OK a new record with the chosen status and
// items (a lone item stands for both after the user agreed); false on Cancel.
bool RunAddSourceRelationshipDialog(const std::string& WorkspaceGUID, ComPtr<IULB_SourceRelationship>& Relationship);
// "Edit Source Relationship" of the snapshot's record: on OK an edited copy. False, with no
// record, when the relationship is missing, on Cancel, or when status and both items are unchanged.
bool RunEditSourceRelationshipDialog(const std::string& RelationshipGUID,
                                     ComPtr<IULB_SourceRelationship>& Relationship);

}  // namespace velmora
