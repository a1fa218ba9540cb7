#pragma once
// A ULB snapshot that changes the way the cache's live container does, for tests and benchmarks
// of the lifecycle index: records are appended, changed in place or deleted, each change raises
// the version by one and is logged (what, which list, where), so an index cache can follow it.
// Records go in through Builder and are then announced with Added; nothing is logged until then.
#include "src/model/LifeCycleManager_Index.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <functional>
#include <vector>

namespace velmora::test {

class TChangingUlbSnapshot final : public TULBSnapshotSource {
public:
    TUlbSnapshotBuilder Builder;

    bool SnapshotVersion(int64_t& Value) override {
        Value = FVersion;
        return true;
    }
    ComPtr<IULB_ClassInfo> Snapshot() override {
        ++Reads;
        return ComPtr<IULB_ClassInfo>(Builder.Snapshot());
    }
    bool Changes(int64_t Since, std::vector<TULBSnapshotChange>& Changes) override {
        Changes.clear();
        if (!TellsChanges || Since < FLogStart || Since > FVersion) return false;
        Changes.assign(FLog.begin() + (Since - FLogStart), FLog.end());
        return true;
    }

    int64_t Version() const { return FVersion; }
    // A record Builder has just appended at the end of its list.
    template <class I>
    void Added(I* Record) {
        const TULBList list = TULBListOf<I>::Value;
        Log(TULBChange::Added, list, Count(list) - 1, static_cast<IPRT_Object*>(Record));
    }
    // A new, empty record of the list's kind.
    static ComPtr<IPRT_Object> NewRecord(TULBList List) {
        switch (List) {
#define VELMORA_CHANGING_NEW(P, List, Record, RecordIid, Query, QueryIid) \
    case TULBList::List: {                                                \
        ComPtr<I##Record> record(NewPortalObject<T##Record>());           \
        return ComPtr<IPRT_Object>(static_cast<IPRT_Object*>(record.Get())); \
    }
            VELMORA_ULB_TABLES(VELMORA_CHANGING_NEW, _)
#undef VELMORA_CHANGING_NEW
        }
        return {};
    }
    // Appends Object (a record of the list's kind) at the end of List.
    void Add(TULBList List, IPRT_Object* Object) {
        switch (List) {
#define VELMORA_CHANGING_APPEND(P, List, Record, RecordIid, Query, QueryIid) \
    case TULBList::List: Builder.Snapshot()->Add##List##Item(static_cast<I##Record*>(Object)); break;
            VELMORA_ULB_TABLES(VELMORA_CHANGING_APPEND, _)
#undef VELMORA_CHANGING_APPEND
        }
        Log(TULBChange::Added, List, Count(List) - 1, Object);
    }
    // Changes the record at Position of List in place.
    void Change(TULBList List, int32_t Position, const std::function<void(IPRT_Object*)>& Edit) {
        ComPtr<IPRT_Object> record = Item(List, Position);
        Edit(record.Get());
        Log(TULBChange::Changed, List, Position, record.Get());
    }
    void Delete(TULBList List, int32_t Position) {
        ComPtr<IPRT_Object> record = Item(List, Position);
        Remove(List, Position);
        Log(TULBChange::Deleted, List, Position, record.Get());
    }
    // The whole list read anew (its records stay, as new objects would).
    void Reread(TULBList List) { Log(TULBChange::ListReread, List, -1, nullptr); }
    // Forgets the changes logged so far, as a cache whose log no longer reaches back does.
    void ForgetChanges() {
        FLog.clear();
        FLogStart = FVersion;
    }

    int32_t Count(TULBList List) const {
        int32_t count = 0;
        switch (List) {
#define VELMORA_CHANGING_COUNT(P, List, Record, RecordIid, Query, QueryIid) \
    case TULBList::List: Builder.Snapshot()->Get##List##Count(&count); break;
            VELMORA_ULB_TABLES(VELMORA_CHANGING_COUNT, _)
#undef VELMORA_CHANGING_COUNT
        }
        return count;
    }
    ComPtr<IPRT_Object> Item(TULBList List, int32_t Position) const {
        switch (List) {
#define VELMORA_CHANGING_ITEM(P, List, Record, RecordIid, Query, QueryIid)  \
    case TULBList::List: {                                                  \
        ComPtr<I##Record> record;                                           \
        Builder.Snapshot()->Get##List##Item(Position, record.Put());        \
        return ComPtr<IPRT_Object>(static_cast<IPRT_Object*>(record.Get())); \
    }
            VELMORA_ULB_TABLES(VELMORA_CHANGING_ITEM, _)
#undef VELMORA_CHANGING_ITEM
        }
        return {};
    }

    bool TellsChanges = true;
    int Reads = 0;

private:
    void Remove(TULBList List, int32_t Position) {
        switch (List) {
#define VELMORA_CHANGING_DELETE(P, List, Record, RecordIid, Query, QueryIid) \
    case TULBList::List: Builder.Snapshot()->Delete##List##Item(Position); break;
            VELMORA_ULB_TABLES(VELMORA_CHANGING_DELETE, _)
#undef VELMORA_CHANGING_DELETE
        }
    }
    void Log(TULBChange Change, TULBList List, int32_t Position, IPRT_Object* Record) {
        FLog.push_back({Change, List, Position, ComPtr<IPRT_Object>(Record)});
        ++FVersion;
    }

    int64_t FVersion = 1;
    int64_t FLogStart = 1;
    std::vector<TULBSnapshotChange> FLog;
};

}  // namespace velmora::test
