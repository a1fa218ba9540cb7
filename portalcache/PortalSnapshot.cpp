/*
 * Holds the store's records in memory, one list per kind, and mirrors them in one container object
 * per service. In a list, Seqs and Records run in parallel, sorted by Seq, and ByGUID leads from a
 * GUID to its Seq and record; positions are found by binary search over Seqs. Put, Remove,
 * RemoveAll, Reset and Clear update list and container first and then call Changed, which raises
 * the versions and logs the step. Readers holding an older service version catch up through
 * ChangeCountAfter and ChangeAfter.
 */
#include "portalcache/PortalSnapshot.h"

#include "platform/rtl/Unicode.h"

#include <algorithm>

namespace velmora::portalcache {

// Folds only a to z, so "usd" becomes "USD" while accented letters stay as they are. Stored and
// searched keys must both pass through here to meet.
std::u16string FoldKey(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return folded;
}

TSnapshot::TSnapshot() : FKinds(RecordKinds().size()) {
    for (TService service : {TService::ULB, TService::PRT, TService::FIN})
        FContainers[size_t(service)] = NewContainer(service);
}

// Each call raises the service's version by one and logs one entry, so the newest entry belongs to
// the current version and earlier ones count back from it. The raised kind version also makes
// FindByKey rebuild its index. The log holds its own reference, which keeps a deleted record alive
// for readers.
void TSnapshot::Changed(int kind, TChange change, int position, IPRT_Object* record) {
    ++FKinds[size_t(kind)].Version;
    const size_t service = size_t(RecordKind(kind).Service);
    ++FVersions[service];
    std::deque<TLoggedChange>& log = FLogs[service];
    if (log.size() == LogLimit) log.pop_front();
    log.push_back({change, kind, position, ComPtr<IPRT_Object>(record)});
}

// Answers -1 when the log no longer reaches back to since, or since lies ahead. At version 10 with
// 4 entries, since 6 gives 4, since 10 gives 0, and 5 or 11 gives -1.
int64_t TSnapshot::ChangeCountAfter(TService service, int64_t since) const {
    const int64_t now = FVersions[size_t(service)];
    const int64_t oldest = now - int64_t(FLogs[size_t(service)].size());
    return since < oldest || since > now ? -1 : now - since;
}

const TSnapshot::TLoggedChange* TSnapshot::ChangeAfter(TService service, int64_t since, int64_t index) const {
    const int64_t count = ChangeCountAfter(service, since);
    // A count of -1 ends here too, as no index from 0 up is below it.
    if (index < 0 || index >= count) return nullptr;
    const std::deque<TLoggedChange>& log = FLogs[size_t(service)];
    // Counts from the back: with 4 entries and a count of 3, index 0 is log[1] and index 2 the
    // newest, log[3].
    return &log[log.size() - size_t(count - index)];
}

// The pointer carries no reference of its own; a caller that keeps the record has to take one.
IPRT_Object* TSnapshot::Find(int kind, std::u16string_view guid) const {
    const TEntry* found = FKinds[size_t(kind)].ByGUID.Find(guid);
    return found ? found->Record : nullptr;
}

IPRT_Object* TSnapshot::FindByKey(int kind, std::u16string_view key) {
    const TRecordKind& k = RecordKind(kind);
    if (k.SecondKey < 0) return nullptr;
    TKindList& list = FKinds[size_t(kind)];
    // The key index is rebuilt on the first lookup after a change. It holds plain pointers, so it
    // must not be searched while the versions differ.
    if (list.KeyVersion != list.Version) {
        list.ByKey.clear();
        for (const auto& record : list.Records) list.ByKey.emplace(FoldKey(FieldText(k, k.SecondKey, record.Get())), record.Get());
        list.KeyVersion = list.Version;
    }
    auto found = list.ByKey.find(FoldKey(key));
    return found == list.ByKey.end() ? nullptr : found->second;
}

IPRT_Object* TSnapshot::Put(int kind, const TStoreRow& row) {
    const TRecordKind& k = RecordKind(kind);
    TKindList& list = FKinds[size_t(kind)];
    const std::u16string guid = rtl::Utf8ToUtf16(row.GUID);
    // A known record is rewritten in place, so pointers to it and its place in the container stay
    // valid. It keeps its old Seq whatever the row says, and fields beyond a shorter row keep
    // their values.
    if (const TEntry* found = list.ByGUID.Find(guid)) {
        IPRT_Object* record = found->Record;
        for (size_t i = 0; i < k.Fields.size() && i < row.Values.size(); ++i) k.Fields[i].Write(record, row.Values[i]);
        const auto at = std::lower_bound(list.Seqs.begin(), list.Seqs.end(), found->Seq);
        Changed(kind, TChange::Changed, int(at - list.Seqs.begin()), record);
        return record;
    }
    ComPtr<IPRT_Object> record = RecordOf(kind, row);
    // With Seqs 3, 5, 9, a row of Seq 7 goes to index 2 and forces a rebuild, while Seq 12 goes
    // last and is appended. Both facts are taken before the insert, which invalidates the
    // iterator.
    auto at = std::upper_bound(list.Seqs.begin(), list.Seqs.end(), row.Seq);
    const bool last = at == list.Seqs.end();
    const size_t index = size_t(at - list.Seqs.begin());
    list.Seqs.insert(at, row.Seq);
    list.Records.insert(list.Records.begin() + ptrdiff_t(index), record);
    list.ByGUID.Slot(guid) = TEntry{row.Seq, record.Get()};
    // The container only appends: a record that belongs before others means building it anew.
    if (k.ContainerAdd) {
        if (last)
            k.ContainerAdd(Container(k.Service), record.Get());
        else
            RebuildContainer(kind);
    }
    Changed(kind, TChange::Added, int(index), record.Get());
    return record.Get();
}

bool TSnapshot::Remove(int kind, std::u16string_view guid) {
    TKindList& list = FKinds[size_t(kind)];
    const TEntry* found = list.ByGUID.Find(guid);
    if (!found) return false;
    // The Seq is read before the GUID is erased, since found points into that index. Finding the
    // right place relies on no two records of a kind sharing a Seq.
    auto at = std::lower_bound(list.Seqs.begin(), list.Seqs.end(), found->Seq);
    const size_t index = size_t(at - list.Seqs.begin());
    list.ByGUID.Erase(guid);
    list.Seqs.erase(at);
    const TRecordKind& k = RecordKind(kind);
    // Deletes by position, which works only while the container keeps the order of Records.
    if (k.ContainerDelete) k.ContainerDelete(Container(k.Service), int(index));
    ComPtr<IPRT_Object> record = std::move(list.Records[index]);
    list.Records.erase(list.Records.begin() + ptrdiff_t(index));
    Changed(kind, TChange::Deleted, int(index), record.Get());
    return true;
}

// Logs the same positions as calling Remove for each GUID in turn, but closes up the lists and
// refills the container just once. Unknown GUIDs are passed over.
void TSnapshot::RemoveAll(int kind, const std::vector<std::u16string>& guids) {
    if (guids.size() < 2) {
        for (const std::u16string& guid : guids) Remove(kind, guid);
        return;
    }
    TKindList& list = FKinds[size_t(kind)];
    // Where each record stands now, in the order asked; a GUID given twice is found once.
    std::vector<size_t> places;
    for (const std::u16string& guid : guids) {
        const TEntry* found = list.ByGUID.Find(guid);
        if (!found) continue;
        places.push_back(size_t(std::lower_bound(list.Seqs.begin(), list.Seqs.end(), found->Seq) - list.Seqs.begin()));
        list.ByGUID.Erase(guid);
    }
    if (places.empty()) return;
    // The position each removal in turn tells: its place less the records before it already gone,
    // counted with a Fenwick tree over the places' ranks.
    std::vector<size_t> sorted = places;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> before(places.size() + 1, 0);
    std::vector<int> positions;
    positions.reserve(places.size());
    for (size_t place : places) {
        // Ranks start at 1, as the tree needs. Removing places 4, 1, 3 gives ranks 3, 1, 2 and
        // tells positions 4, 1, 2: the last drops by one because place 1 has already gone.
        const size_t rank = size_t(std::lower_bound(sorted.begin(), sorted.end(), place) - sorted.begin()) + 1;
        int gone = 0;
        for (size_t i = rank - 1; i > 0; i -= i & (~i + 1)) gone += before[i];
        positions.push_back(int(place) - gone);
        for (size_t i = rank; i < before.size(); i += i & (~i + 1)) ++before[i];
    }
    std::vector<ComPtr<IPRT_Object>> removed;
    removed.reserve(places.size());
    // References are taken in the order asked before the lists are closed up, so the records
    // survive to be logged.
    for (size_t place : places) removed.push_back(list.Records[place]);
    std::vector<char> going(list.Records.size(), 0);
    for (size_t place : places) going[place] = 1;
    size_t kept = 0;
    for (size_t i = 0; i < list.Records.size(); ++i) {
        if (going[i]) continue;
        list.Seqs[kept] = list.Seqs[i];
        list.Records[kept] = std::move(list.Records[i]);
        ++kept;
    }
    list.Seqs.resize(kept);
    list.Records.resize(kept);
    // The container is filled again once, not closed up after every record.
    RebuildContainer(kind);
    for (size_t i = 0; i < removed.size(); ++i) Changed(kind, TChange::Deleted, positions[i], removed[i].Get());
}

// Rows must come in ascending Seq order, since they are appended unsorted and later searched by
// halves. The new list is complete before it replaces the old one, so a failure while making
// records leaves the old list standing.
void TSnapshot::Reset(int kind, const std::vector<TStoreRow>& rows) {
    TKindList& list = FKinds[size_t(kind)];
    TKindList fresh;
    fresh.Seqs.reserve(rows.size());
    fresh.Records.reserve(rows.size());
    fresh.ByGUID.Reserve(rows.size());
    for (const TStoreRow& row : rows) {
        ComPtr<IPRT_Object> record = RecordOf(kind, row);
        fresh.Seqs.push_back(row.Seq);
        fresh.ByGUID.Slot(rtl::Utf8ToUtf16(row.GUID)) = TEntry{row.Seq, record.Get()};
        fresh.Records.push_back(std::move(record));
    }
    // Carrying the version on keeps it from falling back to a value the kind had before.
    fresh.Version = list.Version;
    fresh.Loaded = true;
    list = std::move(fresh);
    RebuildContainer(kind);
    Changed(kind, TChange::Reread, -1, nullptr);
}

void TSnapshot::RebuildContainer(int kind) {
    const TRecordKind& k = RecordKind(kind);
    if (!k.ContainerClear) return;
    IUnknown* container = Container(k.Service);
    // Only this kind's records are added back, so ContainerClear must leave the service's other
    // kinds alone. A kind with ContainerClear must have ContainerAdd as well.
    k.ContainerClear(container);
    for (const auto& record : FKinds[size_t(kind)].Records) k.ContainerAdd(container, record.Get());
}

// Old log entries are overwritten, not dropped, so the log's length still fits the version
// arithmetic in ChangeCountAfter.
void TSnapshot::Clear() {
    // The records the log names belong to the store that goes: its earlier changes are told as
    // their lists read anew, which a reader still behind them has to do anyway, and the log
    // keeps none of those records alive.
    for (std::deque<TLoggedChange>& log : FLogs)
        for (TLoggedChange& change : log) change = {TChange::Reread, change.Kind, -1, nullptr};
    for (size_t kind = 0; kind < FKinds.size(); ++kind) {
        // A kind that was loaded but empty is still told as reread; one neither loaded nor filled
        // has nothing to tell.
        if (FKinds[kind].Records.empty() && !FKinds[kind].Loaded) continue;
        FKinds[kind].Seqs.clear();
        FKinds[kind].Records.clear();
        FKinds[kind].ByGUID.Clear();
        FKinds[kind].Loaded = false;
        RebuildContainer(int(kind));
        Changed(int(kind), TChange::Reread, -1, nullptr);
    }
}

}  // namespace velmora::portalcache
