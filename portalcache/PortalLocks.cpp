/*
 * Decides row by row which writes of edit records are refused, and answers the messages in a list
 * aligned with the batch. Stored records are read from the store itself rather than from the
 * snapshot, which may lag behind other processes. Adds are also compared with the earlier adds of
 * the same batch, as the store does not hold those yet. Nothing is written here.
 */
#include "portalcache/PortalLocks.h"

#include "platform/rtl/Unicode.h"
#include "portalcache/PortalKinds.h"
#include "portalcache/PortalLibrary.h"

#include <map>

namespace velmora::portalcache {

namespace {

// A value that is null or not an integer counts as inactive, so such a record locks nothing.
bool IsActive(const TStoreValue& value) {
    auto* flag = std::get_if<int64_t>(&value);
    return flag && *flag != 0;
}

}  // namespace

std::string LockedMessage(const std::string& holder, const std::string& me) {
    return holder == me ? std::string("The document revision is already locked.")
                        : "The document revision is locked by another user (contact \"" + holder + "\").";
}

std::vector<std::string> EditRecordRefusals(const TWriteBatch& batch, bool add) {
    std::vector<std::string> refusals(batch.Rows.size());
    const int edits = KindIndex("ULB_DocumentEditRecord");
    TPortalLibrary& library = TPortalLibrary::Instance();
    TPortalStore* store = library.Store();
    // A batch of another kind, or no open store, gives a list of empty messages, one per row.
    if (batch.Kind != edits || !store) return refusals;
    const TRecordKind& kind = RecordKind(edits);
    const size_t active = size_t(kind.FieldIndex("Active")), owner = size_t(kind.FieldIndex("OwnedByGUID")),
                 revision = size_t(kind.FieldIndex("DocumentWorkingRevisionGUID"));
    const std::string me = rtl::Utf16ToUtf8(library.ContactGUID());
    // Revision -> holder of the active records this batch adds.
    std::map<std::string, std::string> added;
    for (size_t i = 0; i < batch.Rows.size(); ++i) {
        const TStoreRow& row = batch.Rows[i];
        if (add) {
            if (!IsActive(row.Values.at(active))) continue;
            const std::string target = TextOf(row.Values.at(revision));
            std::string holder;
            bool locked = false;
            for (const std::string& guid : store->FindByField(edits, int(revision), target, 1000)) {
                TStoreRow stored;
                if (store->Read(edits, guid, stored) && IsActive(stored.Values.at(active))) {
                    holder = TextOf(stored.Values.at(owner));
                    locked = true;
                    break;
                }
            }
            // Two active adds for one revision, owned by A and then B: the first enters the map
            // under A, the second finds A there and is refused.
            if (!locked && added.count(target)) {
                holder = added[target];
                locked = true;
            }
            if (locked)
                refusals[i] = LockedMessage(holder, me);
            else
                added[target] = TextOf(row.Values.at(owner));
        } else {
            TStoreRow stored;
            // A record that is missing or inactive in the store protects nobody, so its update
            // passes this check.
            if (!store->Read(edits, row.GUID, stored) || !IsActive(stored.Values.at(active))) continue;
            const std::string holder = TextOf(stored.Values.at(owner));
            if (holder == me) continue;
            // Changes to other fields of another user's active record pass.
            if (!IsActive(row.Values.at(active)) || TextOf(row.Values.at(owner)) != holder ||
                TextOf(row.Values.at(revision)) != TextOf(stored.Values.at(revision)))
                refusals[i] = LockedMessage(holder, me);
        }
    }
    return refusals;
}

}  // namespace velmora::portalcache
