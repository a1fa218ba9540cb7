/*
 * Holds the one open store, an in-memory snapshot of its records, the signed-in contact and the
 * test hooks. Store opens the default store on first need, LoadSnapshot fills the snapshot, and
 * Sync brings it up to date from whole tables or from the store's list of changes. FSeen holds,
 * for each kind, the number of the last change taken in. Reset drops what depends on the current
 * store, so it comes before a store is replaced or closed.
 */
#include "portalcache/PortalLibrary.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/Clock.h"
#include "platform/win/SpecialFolders.h"
#include "portalcache/PortalSeed.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace velmora::portalcache {

namespace {

// The lifecycle definitions reach the snapshot when they are asked for, as from a portal.
bool LoadedOnRequest(int kind) {
    const std::string& name = RecordKind(kind).Name;
    return name == "ULB_LifeCycleStage" || name == "ULB_LifeCyclePhase" || name == "ULB_LifeCycleAction";
}

}  // namespace

// A new failure replaces the operation's earlier one, and Times of 0 only removes it. A positive
// count runs down; a negative one lasts until it is replaced or cleared.
void TPortalHooks::SetFailure(const std::string& operation, TInjectedFailure failure) {
    std::erase_if(FFailures, [&](const auto& entry) { return entry.first == operation; });
    if (failure.Times != 0) FFailures.emplace_back(operation, std::move(failure));
}

std::optional<TInjectedFailure> TPortalHooks::TakeFailure(const std::string& operation) {
    for (auto it = FFailures.begin(); it != FFailures.end(); ++it) {
        if (it->first != operation) continue;
        TInjectedFailure failure = it->second;
        // With Times at 2, the first take leaves 1 and the second reaches 0 and erases the entry.
        // The copy above is made first because the erase destroys the original.
        if (it->second.Times > 0 && --it->second.Times == 0) FFailures.erase(it);
        return failure;
    }
    return std::nullopt;
}

void TPortalHooks::SetShortAnswer(const std::string& operation, int records) {
    for (auto it = FShortAnswers.begin(); it != FShortAnswers.end(); ++it)
        if (it->first == operation) {
            FShortAnswers.erase(it);
            break;
        }
    if (records >= 0) FShortAnswers.emplace_back(operation, records);
}

// A short answer serves one call and is gone. Since 0 records is a valid answer, -1 stands for
// none.
int TPortalHooks::TakeShortAnswer(const std::string& operation) {
    for (auto it = FShortAnswers.begin(); it != FShortAnswers.end(); ++it) {
        if (it->first != operation) continue;
        const int records = it->second;
        FShortAnswers.erase(it);
        return records;
    }
    return -1;
}

void TPortalHooks::Clear() {
    FFailures.clear();
    FShortAnswers.clear();
    Strict = false;
}

TPortalLibrary& TPortalLibrary::Instance() {
    static TPortalLibrary library;
    return library;
}

TPortalLibrary::TPortalLibrary()
    : FSnapshot(std::make_unique<TSnapshot>()), FQueue(std::make_unique<TPortalRequestQueue>()),
      FSeen(RecordKinds().size(), 0) {}

std::string TPortalLibrary::DefaultStorePath() {
    if (const char* path = std::getenv("VELMORA_PORTAL_STORE"); path && *path) return path;
    return velmora::win::SpecialFolderPath(CSIDL_COMMON_APPDATA) + "/Velmora/Portal/portal.db";
}

// The test must match the one in DefaultStorePath, where an empty variable also counts as unset,
// so that path and mode belong together.
TStoreOpen TPortalLibrary::DefaultStoreCreation() {
    const char* path = std::getenv("VELMORA_PORTAL_STORE");
    return path && *path ? TStoreOpen::CreateInExistingFolder : TStoreOpen::CreateOwnIfMissing;
}

// Noon on 1970-01-02 is 129600000 ms, which gives 1.5 + 25569 = 25570.5.
double TPortalLibrary::NowUTC() {
    // OLE Automation dates count days from 1899-12-30; 1970-01-01 is day 25569.
    return double(velmora::win::UtcNowMs()) / 86400000.0 + 25569.0;
}

void TPortalLibrary::TellRequest(const TPortalRequest& request) {
    if (!FObserver) return;
    // Held while it is told: the observer may let itself go.
    ComPtr<IPortalRequestObserver> observer = FObserver;
    observer->RequestTaken(WideString(request.Operation()).c_bstr(), WideString(request.Arguments()).c_bstr());
}

// Leaves FStore and the observer alone; callers replace or drop the store themselves.
void TPortalLibrary::Reset() {
    // Whatever was queued belongs to the store that goes: none of it is delivered.
    FQueue->Shutdown();
    FQueue = std::make_unique<TPortalRequestQueue>();
    FHooks.Clear();
    FExternal.reset();
    FContactGUID.clear();
    FUserName.clear();
    FSnapshot->Clear();
    std::fill(FSeen.begin(), FSeen.end(), 0);
}

void TPortalLibrary::OpenStore(const std::string& path, TStoreOpen mode, bool seed) {
    Reset();
    FStore.reset();
    // Set before the attempt, so that after a failure Store does not quietly open the default
    // store instead.
    FDefaultTried = true;
    try {
        // A new store is put in place with its seed records, or not at all.
        TPortalStore::TFill fill;
        if (seed) fill = [](TPortalStore& store) { SeedStore(store); };
        FStore = std::make_unique<TPortalStore>(path, StoreSchema(), mode, fill);
        LoadSnapshot();
        FLastError.clear();
    } catch (const Exception& e) {
        // A failed open leaves no store and an empty snapshot. The error goes on as
        // EPortalStoreError, the type that Store catches.
        FStore.reset();
        FSnapshot->Clear();
        FLastError = e.Message();
        throw EPortalStoreError(e.Message());
    }
}

void TPortalLibrary::CloseStore() {
    Reset();
    FStore.reset();
    // Keeps the next call of Store from opening the default store again.
    FDefaultTried = true;
}

// Tries the default store at most once, since OpenStore sets FDefaultTried even when it fails.
// Callers must expect null.
TPortalStore* TPortalLibrary::Store() {
    if (!FStore && !FDefaultTried) {
        try {
            OpenStore(DefaultStorePath(), DefaultStoreCreation(), true);
        } catch (const EPortalStoreError&) {
            // FLastError tells why; every cache answers as one that is not ready.
        }
    }
    return FStore.get();
}

int TPortalLibrary::Seed() {
    TPortalStore* store = Store();
    if (!store) throw EPortalStoreError("No portal store is open: " + FLastError);
    const int added = SeedStore(*store);
    // Only kinds already in the snapshot are read again; the lifecycle kinds stay unloaded until
    // they are asked for.
    if (added > 0)
        for (size_t kind = 0; kind < RecordKinds().size(); ++kind)
            if (FSnapshot->Loaded(int(kind))) FSnapshot->Reset(int(kind), store->ReadAll(int(kind)));
    return added;
}

TPortalStore& TPortalLibrary::ExternalStore() {
    TPortalStore* store = Store();
    if (!store) throw EPortalStoreError("No portal store is open: " + FLastError);
    // A second store object on the same path, kept until Reset so that it does not outlive the
    // store it doubles.
    if (!FExternal) FExternal = std::make_unique<TPortalStore>(store->Path(), StoreSchema(), TStoreOpen::Existing);
    return *FExternal;
}

void TPortalLibrary::LoadSnapshot() {
    FSnapshot->Clear();
    // Read before the tables: a change that lands in between is then applied twice and not missed.
    const int64_t last = FStore->LastChange();
    for (size_t kind = 0; kind < RecordKinds().size(); ++kind) {
        FSeen[kind] = last;
        if (!LoadedOnRequest(int(kind))) FSnapshot->Reset(int(kind), FStore->ReadAll(int(kind)));
    }
}

// Kinds that are not loaded, or all when `full` is set, are read whole; the others take only their
// changes. `deleted`, if given, has one list of GUIDs per kind number.
void TPortalLibrary::Sync(const std::vector<int>& kinds, bool full, std::vector<std::vector<std::u16string>>* deleted) {
    TPortalStore* store = Store();
    if (!store) throw EPortalStoreError("No portal store is open: " + FLastError);
    if (deleted) deleted->resize(RecordKinds().size());
    const int64_t last = store->LastChange();
    std::vector<int> incremental;
    for (int kind : kinds) {
        if (!full && FSnapshot->Loaded(kind)) {
            incremental.push_back(kind);
            continue;
        }
        std::vector<TStoreRow> rows = store->ReadAll(kind);
        // Deletions are found by comparing the old snapshot with the new rows, so this must come
        // before the snapshot's Reset.
        if (deleted) {
            std::unordered_set<std::string> kept;
            for (const TStoreRow& row : rows) kept.insert(row.GUID);
            for (const auto& record : FSnapshot->Records(kind)) {
                std::u16string guid = GUIDOf(record.Get());
                if (!kept.count(rtl::Utf16ToUtf8(guid))) (*deleted)[size_t(kind)].push_back(guid);
            }
        }
        FSnapshot->Reset(kind, rows);
        FSeen[size_t(kind)] = last;
    }
    if (incremental.empty()) return;
    // One query serves all kinds, from the oldest mark. With marks 40 and 55 it starts after 40,
    // and change 50 of the second kind is skipped below.
    int64_t after = last;
    for (int kind : incremental) after = std::min(after, FSeen[size_t(kind)]);
    int64_t newest = last;
    std::unordered_set<std::string> done;
    for (const TStoreChange& change : store->ChangesSince(after, incremental)) {
        newest = std::max(newest, change.Seq);
        if (change.Seq <= FSeen[size_t(change.Kind)]) continue;
        // The table holds the record's latest state: one read per record is enough.
        if (!done.insert(std::to_string(change.Kind) + ":" + change.GUID).second) continue;
        TStoreRow row;
        if (store->Read(change.Kind, change.GUID, row)) {
            FSnapshot->Put(change.Kind, row);
        } else {
            // No row means the record is gone; it is reported only if Remove answers true.
            std::u16string guid = rtl::Utf8ToUtf16(change.GUID);
            if (FSnapshot->Remove(change.Kind, guid) && deleted) (*deleted)[size_t(change.Kind)].push_back(guid);
        }
    }
    // Kinds without changes move on too, which keeps the next query short.
    for (int kind : incremental) FSeen[size_t(kind)] = newest;
}

// The earlier sign-in is cleared first, so a failed one leaves nobody signed in. The first contact
// whose e-mail or name matches wins.
bool TPortalLibrary::SignIn(std::u16string_view userName) {
    FContactGUID.clear();
    FUserName.clear();
    if (!Store()) return false;
    const int contacts = KindIndex("PRT_Contact");
    if (contacts < 0) return false;
    Sync({contacts}, false);
    const TRecordKind& kind = RecordKind(contacts);
    const int email = kind.FieldIndex("Email"), name = kind.FieldIndex("ContactName");
    const std::u16string wanted = FoldKey(userName);
    // An empty name would match a contact whose e-mail or name is empty.
    if (wanted.empty()) return false;
    for (const auto& contact : FSnapshot->Records(contacts)) {
        if (FoldKey(FieldText(kind, email, contact.Get())) != wanted &&
            FoldKey(FieldText(kind, name, contact.Get())) != wanted)
            continue;
        FContactGUID = GUIDOf(contact.Get());
        FUserName = userName;
        return true;
    }
    return false;
}

void TPortalLibrary::SignOut() {
    FContactGUID.clear();
    FUserName.clear();
}

// The sign-in is tested first, so asking while signed out does not open the store.
bool TPortalLibrary::IsCacheReady() { return IsSignedIn() && Store() != nullptr; }

}  // namespace velmora::portalcache
