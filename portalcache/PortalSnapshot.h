#pragma once
// The local copy of the store that the caches hand out: for each record kind its records in
// insertion order, mirrored in its service's container (the object GetClassInfo hands out),
// with a hash index by GUID and, built when first asked for after a change, one by name.
// A record changed in the store is changed in place, so the container keeps its order and
// every holder of the record sees the new values. Each service keeps a log of its latest
// changes (which record, where in its list), so a reader with its own indexes over the
// container can follow them instead of reading every record again.
#include "platform/rtl/TextHash.h"
#include "platform/rtl/TextIndex.h"
#include "portalcache/PortalKinds.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora::portalcache {

using rtl::TTextHash;
using TTextSet = std::unordered_set<std::u16string, TTextHash, std::equal_to<>>;

// The letters a to z as capitals; every other character as it is.
std::u16string FoldKey(std::u16string_view text);

class TSnapshot {
public:
    TSnapshot();
    TSnapshot(const TSnapshot&) = delete;
    TSnapshot& operator=(const TSnapshot&) = delete;

    // The container of a service, as its own interface (nil for a service without one).
    IUnknown* Container(TService service) const { return FContainers[size_t(service)].Get(); }
    // Raised by one with every change of the service's records.
    int64_t Version(TService service) const { return FVersions[size_t(service)]; }

    // One change of the log. A reread kind (a refresh that reads it anew, a store closed or
    // opened) names no record: its readers read the whole kind again.
    enum class TChange : int32_t { Added = 0, Changed = 1, Deleted = 2, Reread = 3 };
    struct TLoggedChange {
        TChange Change;
        int Kind;
        // The record's place in its kind's list: where it went (added), is (changed) or was
        // (deleted); -1 for a reread kind.
        int Position;
        ComPtr<IPRT_Object> Record;
    };
    // The number of the service's changes after version Since; -1 when the log no longer
    // reaches back that far (or Since lies ahead).
    int64_t ChangeCountAfter(TService service, int64_t since) const;
    // The Index-th of those changes, oldest first; nil outside them.
    const TLoggedChange* ChangeAfter(TService service, int64_t since, int64_t index) const;
    static constexpr size_t LogLimit = 65536;

    int Count(int kind) const { return int(FKinds[size_t(kind)].Records.size()); }
    const std::vector<ComPtr<IPRT_Object>>& Records(int kind) const { return FKinds[size_t(kind)].Records; }
    IPRT_Object* Find(int kind, std::u16string_view guid) const;
    // The first record in order whose name field matches, ignoring the case of a to z.
    IPRT_Object* FindByKey(int kind, std::u16string_view key);
    // Whether the kind has been read from the store since the snapshot was emptied.
    bool Loaded(int kind) const { return FKinds[size_t(kind)].Loaded; }

    // Takes the row in: a new record at its place in insertion order, or the values of the
    // record of that GUID replaced. Answers the record.
    IPRT_Object* Put(int kind, const TStoreRow& row);
    bool Remove(int kind, std::u16string_view guid);
    // What Remove of each GUID in turn does (the changes it tells, their positions), with the
    // lists closed up once rather than after every record.
    void RemoveAll(int kind, const std::vector<std::u16string>& guids);
    // Replaces every record of the kind by the rows (in insertion order) and marks it loaded.
    void Reset(int kind, const std::vector<TStoreRow>& rows);
    // Empties every kind.
    void Clear();

private:
    struct TEntry {
        int64_t Seq;
        IPRT_Object* Record;
    };
    struct TKindList {
        std::vector<int64_t> Seqs;
        std::vector<ComPtr<IPRT_Object>> Records;
        rtl::TTextIndex<TEntry, char16_t> ByGUID;
        std::unordered_map<std::u16string, IPRT_Object*> ByKey;
        int64_t KeyVersion = -1;
        int64_t Version = 0;
        bool Loaded = false;
    };
    void Changed(int kind, TChange change, int position, IPRT_Object* record);
    void RebuildContainer(int kind);

    std::vector<TKindList> FKinds;
    ComPtr<IUnknown> FContainers[3];
    int64_t FVersions[3] = {0, 0, 0};
    // The latest changes of each service; the last one made the service's current version.
    std::deque<TLoggedChange> FLogs[3];
};

}  // namespace velmora::portalcache
