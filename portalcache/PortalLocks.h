#pragma once
// The store's rule on the locks of document revisions, checked against the store itself so that
// the locks another process wrote count: a working revision has at most one active edit record,
// and another user's active edit record changes only at its holder's hand (it may be deleted).
#include "portalcache/PortalWrites.h"

#include <string>
#include <vector>

namespace velmora::portalcache {

// One entry per row of the batch: why the store refuses that row (empty: it does not). Only
// writes of ULB_DocumentEditRecord are looked at: an add of an active record for a revision
// that already has one (in the store, or earlier in the batch), and an update that clears
// Active of another user's active record or gives it another owner or revision.
std::vector<std::string> EditRecordRefusals(const TWriteBatch& batch, bool add);

// Why a lock is refused while Holder (a contact's GUID) holds it; Me is the asking contact.
// The lock query and the store's write check say it in the same words.
std::string LockedMessage(const std::string& holder, const std::string& me);

}  // namespace velmora::portalcache
