// The portal-cache library's speed: look-ups in a snapshot of 100,000 records, adds in batches
// of 20 with their completions pumped, reading a store of 100,000 records, and loading typed XML
// of 25,000 and 100,000 records into a fresh store as velmora-portal load does. Its one target:
// four times the records load in no more than about four times the time (best of three).
#include "bench/BenchVerdict.h"
#include "tests/support/BuildPaths.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "platform/win/MessageQueue.h"
#include "portalcache/PortalCacheControl.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gets an interface from the library by the name of its exported function. The caller must pair
// the name with the right TProc, since the cast from dlsym is unchecked. A missing export and a
// failing call both throw with that name.
template <class I, class TProc>
ComPtr<I> FromExport(const char* name) {
    // Static per instantiation, so the library is opened once for each pair of types. dlopen gives
    // the same handle for a library already loaded, so the instantiations share one copy. It is
    // never closed, which keeps the code behind the returned interfaces mapped.
    static void* library = [] {
        void* handle = dlopen((velmora::test::BinaryDir() + "/bin/libvelmora-portalcache.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(dlerror());
        return handle;
    }();
    ComPtr<I> result;
    auto proc = reinterpret_cast<TProc>(dlsym(library, name));
    if (!proc || proc(result.Put()) != S_OK) throw std::runtime_error(name);
    return result;
}

// The three interfaces come from one library, so a store opened through Control is the one that
// ULB then reads and writes.
struct TPortal {
    ComPtr<IPortalCacheControl> Control = FromExport<IPortalCacheControl, TGetPortalCacheControlProc>("GetPortalCacheControl");
    ComPtr<IPortal> Portal = FromExport<IPortal, TGetPortalProc>("GetPortal");
    ComPtr<IManualCache_ULB> ULB = FromExport<IManualCache_ULB, TGetCacheULBProc>("GetCache_ULB");

    // Serves new and existing files alike: the benchmarks of the big store reopen its file with
    // the same flags. Signing in follows the opening, as the user is looked up in a store.
    void Open(const std::string& path) {
        if (Control->OpenStore(WideString(path).c_bstr(), PortalStoreCreate | PortalStoreSeed) != S_OK)
            throw std::runtime_error("cannot open " + path);
        TPortalBoolean signedIn = 0;
        Portal->SignIn(WideString("local.user@velmora.invalid").c_bstr(), &signedIn);
    }
    // Only builds the records; adding them is left to the caller, so it can be kept out of the
    // timing. Names run on from first: Categories(20, 40) gives "Category 40" to "Category 59".
    ComPtr<IInterfaceList> Categories(int count, int first) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (int i = 0; i < count; ++i) {
            ComPtr<IULB_Category> category;
            ULB->NewCategory(category.Put());
            category->SetCategoryName(WideString("Category " + std::to_string(first + i)).c_bstr());
            category->SetOwnerWorkspaceGUID(WideString("5EED0800-0000-4000-8000-000000000001").c_bstr());
            list->Add(category.Get());
        }
        return list;
    }
};

// The categories of the big store, in batches of 1,000; the batches of 20 added at once.
int BigStoreBatches() { return int(velmora::bench::Size(100, 2)); }
// At full size 500 batches of 20 make the 10,000 records in the benchmark's name.
int AddedBatches() { return int(velmora::bench::Size(500, 5)); }

// A store of 100,000 categories, made once for all benchmarks.
struct TBigStore {
    // Must stay declared before Path, whose initializer uses it. As a member of a static object it
    // also keeps the file in place until the program ends.
    velmora::test::TTempFolder Folder;
    std::string Path = Folder.File("big.db");
    std::vector<std::string> GUIDs;

    TBigStore() {
        TPortal portal;
        portal.Open(Path);
        for (int batch = 0; batch < BigStoreBatches(); ++batch)
            portal.ULB->AddCategories(1, portal.Categories(1000, batch * 1000).Get(), nullptr, nullptr, nullptr);
        // The GUIDs are assigned by the store, so they are read back by listing the categories
        // once the batches are in.
        ComPtr<IULB_ClassInfo> info;
        portal.ULB->GetClassInfo(info.Put());
        int32_t count = 0;
        info->GetCategoriesCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IULB_Category> category;
            info->GetCategoriesItem(i, category.Put());
            BSTR guid = nullptr;
            // The caller owns the returned string; Adopt takes it over and frees it after the
            // conversion.
            category->GetGUID(&guid);
            GUIDs.push_back(WideString::Adopt(guid).ToUtf8());
        }
        // The adds above are made without a callback, so this count is what reveals a failed
        // batch. It is exact: 100 batches must give 100,000 GUIDs.
        if (GUIDs.size() != size_t(BigStoreBatches()) * 1000) throw std::runtime_error("the big store holds " + std::to_string(GUIDs.size()));
    }
};

// Built at the first call, so a run that needs no big store does not pay for one. Benchmarks call
// it before their loop to keep the building out of the time.
TBigStore& BigStore() {
    static TBigStore store;
    return store;
}

void LookUpByGUIDIn100000(benchmark::State& state) {
    TBigStore& store = BigStore();
    TPortal portal;
    portal.Open(store.Path);
    std::vector<WideString> keys;
    // Every 97th GUID, converted beforehand so that only the look-up is timed. From 100,000 GUIDs
    // this takes 1,031 keys spread over the whole store.
    for (size_t i = 0; i < store.GUIDs.size(); i += 97) keys.emplace_back(store.GUIDs[i]);
    size_t next = 0;
    for (auto _ : state) {
        ComPtr<IULB_Category> category;
        portal.ULB->GetCategory(keys[next].c_bstr(), category.Put());
        benchmark::DoNotOptimize(category.Get());
        // Starts again at the first key when the keys run out, as the number of iterations is not
        // known in advance.
        if (++next == keys.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
VELMORA_BENCHMARK(LookUpByGUIDIn100000);

// Counts only batches reported as successful. A null result, a failed query or a false flag leaves
// the count short, which the benchmark reports as an error.
void CountCompletion(void* owner, BSTR, IResult_AddUpdateList* result, IInterfaceList*) {
    TPortalBoolean success = 0;
    if (result && result->GetSuccess(&success) == S_OK && success) ++*static_cast<int*>(owner);
}

void Add10000InBatchesOf20(benchmark::State& state) {
    velmora::test::TTempFolder folder;
    TPortal portal;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round number gives each iteration a file of its own, so the adds do not meet the
        // records of the round before.
        portal.Open(folder.File("adds-" + std::to_string(round++) + ".db"));
        std::vector<ComPtr<IInterfaceList>> batches;
        for (int batch = 0; batch < AddedBatches(); ++batch) batches.push_back(portal.Categories(20, batch * 20));
        // The callbacks write to this local through a pointer, so the queue has to be drained
        // before the iteration ends.
        int completed = 0;
        state.ResumeTiming();
        for (int batch = 0; batch < AddedBatches(); ++batch) {
            portal.ULB->AddCategories(0, batches[size_t(batch)].Get(), nullptr, &CountCompletion, &completed);
            // As the transaction engine does: at most 100 records in flight, then the loop runs.
            if (batch % 5 == 4) velmora::win::ProcessMessages();
        }
        // Delivers what the last pump left. Needed whenever the number of batches is not a
        // multiple of five, and it must come before the check.
        velmora::win::ProcessMessages();
        if (completed != AddedBatches()) state.SkipWithError("not every add completed");
    }
    state.SetItemsProcessed(state.iterations() * AddedBatches() * 20);
}
VELMORA_BENCHMARK(Add10000InBatchesOf20)->Unit(benchmark::kMillisecond);

void OpenAStoreOf100000(benchmark::State& state) {
    TBigStore& store = BigStore();
    TPortal portal;
    for (auto _ : state) portal.Open(store.Path);
    // Counts records and not openings, so the reported rate is records read per second.
    state.SetItemsProcessed(state.iterations() * int64_t(store.GUIDs.size()));
}
VELMORA_BENCHMARK(OpenAStoreOf100000)->Unit(benchmark::kMillisecond);

// Typed XML of a workspace and Count categories in it, as velmora-portal load reads a file.
std::string CategoryRecords(int count) {
    const std::string workspace = "A1000000-0000-4000-8000-000000000001";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<PortalStore xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                      "    <ULB_Workspace>\n        <GUID>" + workspace + "</GUID>\n"
                      "        <WorkspaceName>Alpha</WorkspaceName>\n"
                      "        <OwnedByGUID>5EED0500-0000-4000-8000-000000000001</OwnedByGUID>\n    </ULB_Workspace>\n";
    for (int i = 0; i < count; ++i) {
        char guid[40];
        // Twelve hex digits keep the GUID at 36 characters, which fits the buffer with its ending
        // zero. The offset keeps clear of the workspace's GUID: record 0 ends in 000000010000,
        // while without the offset record 1 would get the workspace's own.
        std::snprintf(guid, sizeof guid, "A1000000-0000-4000-8000-%012X", 0x10000 + i);
        xml += "    <ULB_Category xsi:type=\"ns1:ULB_Category\">\n        <GUID>" + std::string(guid) +
               "</GUID>\n        <CategoryName>Resistors " + std::to_string(i) + "</CategoryName>\n        <WorkspaceGUID>" +
               workspace + "</WorkspaceGUID>\n        <OwnerWorkspaceGUID>" + workspace +
               "</OwnerWorkspaceGUID>\n    </ULB_Category>\n";
    }
    return xml + "</PortalStore>\n";
}

// The text is read once, a record at a time, and its records written in one transaction.
void LoadRecords(benchmark::State& state) {
    const int count = int(velmora::bench::ArgumentSize(state));
    // The text is made once, before the loop, and reused in each round.
    const std::string xml = CategoryRecords(count);
    velmora::test::TTempFolder folder;
    TPortal portal;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Loading the same GUIDs twice into one store would not be a fresh load, so each round
        // opens a new file while the timer is stopped.
        portal.Open(folder.File("load-" + std::to_string(round++) + ".db"));
        state.ResumeTiming();
        int32_t added = 0;
        BSTR notes = nullptr;
        const HRESULT result = portal.Control->LoadRecordsText(xml.data(), int64_t(xml.size()), &added, &notes);
        // The temporary takes over the notes and frees them at once; their text is not used.
        WideString::Adopt(notes);
        // One more than count, for the workspace record that precedes the categories: 25,000
        // categories add 25,001.
        if (result != S_OK || added != count + 1) state.SkipWithError("the records did not load");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * int64_t(xml.size()));
}
VELMORA_BENCHMARK(LoadRecords)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

// The run names carry the Arg values, so they must change together with the registration. Linear
// loading gives a ratio near 4; the limit of 6 leaves half as much again for noise and caches.
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& runs, auto& verdict) {
        // A walk over all records read so far at each record makes this sixteen.
        verdict.AtMost("load, 4x records, time x", runs.Seconds("LoadRecords/100000") / runs.Seconds("LoadRecords/25000"), 6);
    });
}
