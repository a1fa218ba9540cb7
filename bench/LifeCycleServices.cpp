// The model's services for the panel and the host's editors against the portal-cache stand-in
// and the local S3 server: the context-menu commands of 1,000 selected records (design-item
// revisions and document revisions, some locked); the placement parameters of a revision whose
// symbol and footprint files are cached; one delivery of a universe refresh of a workspace of
// 10,000 records to the registered callers, without the file-cache reconcile (the delivery from
// the snapshot, which does not reconcile).
// Each judged figure is the best of several repetitions. After the runs it prints the figures
// and fails (exit 1) when a target is missed: the commands under 20 ms, the placement
// parameters under 200 µs, the delivery under 10 ms.
#include "BenchS3.h"
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/SpecialFolders.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/PortalCacheExports.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// The server's options, the workspace's account and the upload in FillPlacement all take the
// bucket's name from here, since they have to agree on it.
constexpr const char* Bucket = "velmora-bench";
// Owner of the even-numbered locks in FillSelection, so that the selection holds records locked by
// somebody other than the current contact.
constexpr const char* OtherUser = "5EED0500-0000-4000-8000-000000000002";

using bench::Text;

// The payloads of the universe refresh's first delivery.
struct TUniverse {
    // These references keep the payloads alive after the callback has returned, so that
    // BM_UniverseDelivery can hand the same objects over in every pass.
    ComPtr<IResult_ULB_Records> Records;
    ComPtr<IResult_ULB_DeleteRecords> Deleted;
    ComPtr<IInterfaceList> Context;
};

// Callback of the refresh that FillUniverse starts; owner is the TUniverse passed there. Once
// records are kept, later deliveries are ignored, as are those with another text.
void KeepUniverse(void* owner, BSTR text, IResult_ULB_Records* records, IResult_ULB_DeleteRecords* deleted,
                  IInterfaceList* context) {
    auto* universe = static_cast<TUniverse*>(owner);
    if (universe->Records || WideString::FromBSTR(text).ToUtf8() != "Cache results") return;
    universe->Records = records;
    universe->Deleted = deleted;
    universe->Context = context;
}

// One instance serves all benchmarks of the process. The constructor makes only what they share
// (workspace, folder, callers); each Fill method adds the records of its own benchmark on first
// use.
struct TEnvironment : bench::TBenchStore {
    // As a member, the server is up before the constructor's body asks for its endpoints, and it
    // is destroyed only after the destructor's body has freed the managers.
    test::TS3TestServer Server{[] {
        test::TS3ServerOptions options;
        options.Buckets = {Bucket};
        return options;
    }()};
    std::string WorkspaceGUID, Folder1, PlacedItem;
    std::vector<ComPtr<IUnknown>> Selected;
    std::vector<ComPtr<test::TRecordingCaller>> Callers;
    TUniverse Universe;

    TEnvironment() {
        bench::UseS3Endpoints(Server.RestEndpoint(), Server.SoapEndpoint());

        WorkspaceGUID = AddWorkspace("Main", CurrentUser(), [](IULB_Workspace* workspace) {
            bench::SetS3Account(workspace, test::TS3TestServer::AccessKeyId, test::TS3TestServer::SecretKey, Bucket);
        });
        ComPtr<IULB_DocumentFolder> folder;
        ULB->NewDocumentFolder(folder.Put());
        Text(folder.Get(), &IULB_DocumentFolder::SetDocumentFolderName, "Parts");
        Text(folder.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, WorkspaceGUID);
        Text(folder.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, WorkspaceGUID);
        folder->SetActive(1);
        // AddDocuments files its revisions under this folder's GUID, so the folder has to be
        // stored before any document is added.
        Folder1 = AddOne(&IManualCache_ULB::AddDocumentFolders, folder.Get());
        // Five callers attach to the life cycle manager, so a timed delivery includes the cost of
        // reaching five receivers.
        for (int i = 0; i < 5; ++i) Callers.push_back(MakeInterfaced<test::TRecordingCaller>(LifeCycleManagerInstance()));
    }
    // The order matters: callers disconnect and the kept records and selection are let go while
    // the managers still exist. Left to the members' own destruction, these references would be
    // released only after the managers had been freed.
    ~TEnvironment() {
        for (auto& caller : Callers) {
            caller->Received.clear();
            caller->Disconnect();
        }
        Universe = {};
        Selected.clear();
        FreeCommandManager();
        FreeDocumentManager();
        FreeFileCacheManager();
        FreeLifeCycleManager();
        FreeAmazonFileProvider();
    }

    // The items go to the store as one batch. Ids are the prefix and a running number from 0, such
    // as "SEL-0", and the returned GUIDs are what AddRevisions links its revisions to.
    std::vector<std::string> AddItems(int Count, const std::string& Prefix) {
        ComPtr<IInterfaceList> items = NewInterfaceList();
        for (int i = 0; i < Count; ++i) {
            ComPtr<IULB_DItem> item;
            ULB->NewDItem(item.Put());
            Text(item.Get(), &IULB_DItem::SetDItemId, Prefix + std::to_string(i));
            Text(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            items->Add(item.Get());
        }
        return AddAll(&IManualCache_ULB::AddDItems, items.Get());
    }
    // Per item a working revision and revision A; the revisions' GUIDs in that order.
    std::vector<std::string> AddRevisions(const std::vector<std::string>& Items, const std::string& Prefix) {
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (size_t i = 0; i < Items.size(); ++i)
            for (const char* id : {"Working", "A"}) {
                ComPtr<IULB_DItemRevision> revision;
                ULB->NewDItemRevision(revision.Put());
                Text(revision.Get(), &IULB_DItemRevision::SetDItemGUID, Items[i]);
                // For prefix "SEL-" and item 3 the ids are "SEL-3-W" for the working revision and
                // "SEL-3-A" for revision A. In the result they stand at 2 * 3 = 6 and at 7;
                // callers rely on this pairing when they index it.
                Text(revision.Get(), &IULB_DItemRevision::SetFullItemId,
                     Prefix + std::to_string(i) + (std::string(id) == "A" ? "-A" : "-W"));
                Text(revision.Get(), &IULB_DItemRevision::SetRevisionId, id);
                Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
                // Revision A gets the later date, so the two revisions of an item are never
                // equally old.
                revision->SetCreatedDate(std::string(id) == "A" ? 2.0 : 1.0);
                revisions->Add(revision.Get());
            }
        return AddAll(&IManualCache_ULB::AddDItemRevisions, revisions.Get());
    }
    // Documents with a working revision and revision B each; the revisions' GUIDs in that order.
    std::vector<std::string> AddDocuments(int Count, const std::string& Prefix, const std::string& Extension) {
        const std::vector<std::string> documentGUIDs =
            AddDocumentRecords(WorkspaceGUID, Count, [&](int i) { return Prefix + std::to_string(i); });
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (size_t i = 0; i < documentGUIDs.size(); ++i)
            for (const char* id : {"Working", "B"}) {
                ComPtr<IULB_DocumentRevision> revision;
                ULB->NewDocumentRevision(revision.Put());
                Text(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, documentGUIDs[i]);
                // Both revisions of a document carry the same file name, for example "RES0.SymLib"
                // for prefix "RES" and document 0.
                Text(revision.Get(), &IULB_DocumentRevision::SetFilename, Prefix + std::to_string(i) + Extension);
                Text(revision.Get(), &IULB_DocumentRevision::SetRevisionId, id);
                Text(revision.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, Folder1);
                Text(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
                revision->SetCreatedDate(std::string(id) == "B" ? 2.0 : 1.0);
                revisions->Add(revision.Get());
            }
        return AddAll(&IManualCache_ULB::AddDocumentRevisions, revisions.Get());
    }

    // 250 items (500 revisions) and 250 documents (500 revisions), 100 working revisions locked.
    void FillSelection() {
        // The benchmark library may call a benchmark function several times, for its repetitions
        // and to settle the number of passes; the records must be added only once.
        if (!Selected.empty()) return;
        const int each = int(bench::Size(250, 25));
        std::vector<std::string> revisions = AddRevisions(AddItems(each, "SEL-"), "SEL-");
        std::vector<std::string> documents = AddDocuments(each, "SELDOC-", ".SymLib");
        BSTR me = nullptr;
        // The call hands out a string that Adopt takes over and frees.
        Portal->GetCurrentContactGUID(&me);
        const std::string user = WideString::Adopt(me).ToUtf8();
        ComPtr<IInterfaceList> locks = NewInterfaceList();
        // With each = 250 this makes 2 * 250 / 5 = 100 locks. Odd ones belong to the current
        // contact and even ones to the other user, 50 apiece. Index 2 * i picks the working
        // revision of document i, so the last lock uses entry 198 of 500.
        for (int i = 0; i < 2 * each / 5; ++i) {
            ComPtr<IULB_DocumentEditRecord> lock;
            ULB->NewDocumentEditRecord(lock.Put());
            Text(lock.Get(), &IULB_DocumentEditRecord::SetOwnedByGUID, i % 2 ? user : std::string(OtherUser));
            Text(lock.Get(), &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, documents.at(size_t(i) * 2));
            Text(lock.Get(), &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, WorkspaceGUID);
            lock->SetActive(1);
            locks->Add(lock.Get());
        }
        AddAll(&IManualCache_ULB::AddDocumentEditRecords, locks.Get());
        // The index is fetched after the records and locks have been added, and one index serves
        // all the lookups. Item revisions fill the first half of the selection, document revisions
        // the second.
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        for (const std::string& guid : revisions)
            Selected.push_back(ComPtr<IUnknown>(index->Find<IULB_DItemRevision>(WideString(guid))));
        for (const std::string& guid : documents)
            Selected.push_back(ComPtr<IUnknown>(index->Find<IULB_DocumentRevision>(WideString(guid))));
        if (Selected.size() != size_t(4 * each)) throw std::runtime_error("the selection is incomplete");
    }

    // One revision linking a stored symbol and footprint file, fetched into the cache once.
    void FillPlacement() {
        if (!PlacedItem.empty()) return;
        std::vector<std::string> revisions = AddRevisions(AddItems(1, "RES-"), "RES-");
        // Entry 1 is revision B of the only document. Prefix and number give the name "RES0",
        // which is why the check at the end looks for "RES0 [B]".
        const std::string symbol = AddDocuments(1, "RES", ".SymLib")[1];
        const std::string footprint = AddDocuments(1, "RES0805-", ".FpLib")[1];
        for (const std::string& document : {symbol, footprint}) {
            ComPtr<IULB_DItemDocument> link;
            ULB->NewDItemDocument(link.Put());
            // Entry 1 is revision A, whose id is "RES-0-A"; both links hang on it, and PlacedItem
            // names the same revision.
            Text(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, revisions[1]);
            Text(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, document);
            Text(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
            AddOne(&IManualCache_ULB::AddDItemDocuments, link.Get());
            TAmazonAccount account;
            account.AccessKeyId = test::TS3TestServer::AccessKeyId;
            account.SecretKey = test::TS3TestServer::SecretKey;
            account.Settings = GetAmazonFileProvider()->Settings();
            TAmazonConnection connection;
            TStringStream source("library file");
            TDateTime date = 0;
            // The revision's GUID is part of the object's key, so the symbol and the footprint do
            // not overwrite each other.
            if (!S3PutObject(connection, account, Bucket, "bench/" + document, s3caPrivate, source, date))
                throw std::runtime_error("cannot store " + document);
        }
        PlacedItem = "RES-0-A";
        ComPtr<ILifeCycleManager> manager;
        GetLifeCycleManager(manager.Put());
        BSTR out = nullptr;
        // This first call runs outside the timing and checks the answer as well, so a setup that
        // yields no symbol reference stops the bench instead of giving a meaningless figure.
        manager->GetItemPlacementParameters(0, WideString("Main").c_bstr(), WideString(PlacedItem).c_bstr(), &out);
        if (WideString::Adopt(out).ToUtf8().find("LibReference=RES0 [B]") == std::string::npos)
            throw std::runtime_error("no placement parameters");
    }

    // 10,000 records of the workspace and the first delivery of its universe refresh.
    void FillUniverse() {
        if (Universe.Records) return;
        // 2,000 items with 4,000 revisions, 1,333 documents with 2,666 revisions, and the rest.
        AddRevisions(AddItems(int(bench::Size(2000, 20)), "UNI-"), "UNI-");
        // At full size the two calls add 2,000 + 4,000 + 1,333 + 2,666 = 9,999 records.
        AddDocuments(int(bench::Size(1333, 13)), "UNIDOC-", ".PcbLib");
        ComPtr<IInterfaceList> context = NewInterfaceList();
        // The context comes back with the delivery; KeepUniverse stores it, and the benchmark
        // passes it on with the records.
        TLifeCycleManager::SetContextValue(context.Get(), "WorkspaceGUID", WorkspaceGUID);
        ULB->RefreshULB_Universe(WideString(WorkspaceGUID).c_bstr(), &KeepUniverse, &Universe, context.Get(), 0);
        // The delivery may arrive through the message queue, so messages are pumped until
        // KeepUniverse has stored the records, for 100 rounds at most.
        for (int i = 0; i < 100 && !Universe.Records; ++i) win::ProcessMessages();
        if (!Universe.Records) throw std::runtime_error("no universe delivery");
    }
};

// Built on the first call and destroyed at the exit of the process, so a run whose filter selects
// no benchmark never sets up the store.
TEnvironment& Environment() {
    static TEnvironment environment;
    return environment;
}

void BM_BuildCommandList(benchmark::State& state) {
    TEnvironment& env = Environment();
    env.FillSelection();
    TCommandManager* commands = CommandManagerInstance();
    size_t items = 0;
    for (auto _ : state) {
        // All targets add to one list, which is new in each pass; its construction and destruction
        // are timed too.
        TDesignLibraryCommandList list;
        for (const auto& target : env.Selected) commands->BuildCommandList(&list, target.Get());
        items = size_t(list.Count());
        benchmark::DoNotOptimize(items);
    }
    state.counters["commands"] = double(items);
}
// The argument is never read by the function: it only puts "/1000" into the name that main looks
// up. The 10000 of BM_UniverseDelivery works the same way.
VELMORA_BENCHMARK(BM_BuildCommandList)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GetItemPlacementParameters(benchmark::State& state) {
    TEnvironment& env = Environment();
    env.FillPlacement();
    ComPtr<ILifeCycleManager> manager;
    GetLifeCycleManager(manager.Put());
    // Converted once before the loop, so the measured time holds the call and not the making of
    // its arguments.
    const WideString library("Main"), item(env.PlacedItem);
    for (auto _ : state) {
        BSTR out = nullptr;
        manager->GetItemPlacementParameters(0, library.c_bstr(), item.c_bstr(), &out);
        // The temporary takes over the returned string and frees it at once; without it every pass
        // would leak one.
        WideString::Adopt(out);
    }
}
VELMORA_BENCHMARK(BM_GetItemPlacementParameters)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_UniverseDelivery(benchmark::State& state) {
    TEnvironment& env = Environment();
    env.FillUniverse();
    void* owner = LifeCycleManagerInstance()->CompletionOwner();
    const WideString text("Cache results");
    for (auto _ : state) {
        // The completion is called directly with the kept payloads, so neither the request nor the
        // message queue is part of the figure. The text is the one KeepUniverse accepted.
        TLifeCycleManager::UniverseRefreshed(owner, text.c_bstr(), env.Universe.Records.Get(), env.Universe.Deleted.Get(),
                                             env.Universe.Context.Get());
        state.PauseTiming();
        // Emptied outside the timing; otherwise the recorded deliveries would pile up from pass to
        // pass.
        for (auto& caller : env.Callers) caller->Received.clear();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_UniverseDelivery)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        // Seconds are scaled to the unit of the limit: 0.018 s becomes 18 and passes against 20,
        // and 0.00015 s becomes 150 against 200 for the placement parameters. The names must match
        // the registered ones, with the argument where there is one.
        verdict.AtMost("BM_BuildCommandList/1000 (ms)", best.Seconds("BM_BuildCommandList/1000") * 1e3, 20);
        verdict.AtMost("BM_GetItemPlacementParameters (us)", best.Seconds("BM_GetItemPlacementParameters") * 1e6, 200);
        verdict.AtMost("BM_UniverseDelivery/10000 (ms)", best.Seconds("BM_UniverseDelivery/10000") * 1e3, 10);
    });
}
