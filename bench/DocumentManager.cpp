// The document manager's speed against the portal-cache stand-in and the local S3 server: the
// lock state of every revision of a workspace of 10,000 document revisions and 2,000 edit
// records; a document created with a 5 MB file against a bare upload of the same file to the
// same server; 1,000 folder adds through the manager (Wait 0, completions pumped) against 1,000
// bare adds to the stand-in.
// Each judged figure is the best of several repetitions. After the runs it prints the figures
// and fails (exit 1) when a target is missed: all lock states under 50 ms; the creation at most
// 1.3 times the bare upload; the folder adds at most 1.5 times the bare ones.
#include "BenchS3.h"
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/rtl/FileUtils.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/SpecialFolders.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/PortalCacheExports.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// The server is created with this one bucket and the workspace's S3 account names it too, so both
// must keep using the same constant.
constexpr const char* Bucket = "velmora-bench";
// Owns the even-numbered locks in FillLocks. It has to differ from the current contact's GUID, or
// the locks would no longer be split between two users.
constexpr const char* OtherUser = "5EED0500-0000-4000-8000-000000000002";

using bench::Text;

std::string TextOf(BSTR text) { return WideString::Adopt(text).ToUtf8(); }

// The documents of the lock states' workspace (a working and a released revision each) and how
// many are locked; the folders added at once; the file a creation uploads.
int Documents() { return int(bench::Size(5000, 50)); }
// Must not exceed Documents(): lock i takes the working revision of document i, so a larger number
// would run past the end of Revisions and make at() throw.
int Locks() { return int(bench::Size(2000, 20)); }
int FolderAdds() { return int(bench::Size(1000, 10)); }
// Both sizes are whole multiples of the 64 KB block that FiveMegabyteFile writes: 80 blocks in a
// full run, one in a short run.
int64_t FileBytes() { return bench::Size(5 * 1024 * 1024, 64 * 1024); }

// Completion callback of the bare folder adds. The owner is the address of the caller's int, which
// must stay alive until the last callback has run. A failed add isn't counted, so a wait for the
// full number then ends in PumpUntil's exception.
void CountAdded(void* owner, BSTR, IResult_AddUpdateList* result, IInterfaceList*) {
    TPortalBoolean success = 0;
    if (result && result->GetSuccess(&success) == S_OK && success) ++*static_cast<int*>(owner);
}

// A store with a workspace on the local S3 server, the module's lifecycle and document managers
// bound to it, and a registered requester.
struct TEnvironment : bench::TBenchStore {
    // Built from a lambda called on the spot, as the bucket list has to be set before the server
    // exists. Being a member, the server is ready before the constructor body asks for its
    // endpoints, and it is destroyed only after the destructor body has freed the managers.
    test::TS3TestServer Server{[] {
        test::TS3ServerOptions options;
        options.Buckets = {Bucket};
        return options;
    }()};
    std::string WorkspaceGUID;
    // Two entries for each document, the working revision at 2 * i and the released one at 2 * i +
    // 1. A non-empty list also tells FillLocks that its work is done.
    std::vector<std::string> Revisions;
    // Collects the notifications of the document manager. The benchmarks wait for its count to
    // grow and read the outcome from the entry at the old count.
    ComPtr<test::TRecordingCaller> Caller;

    // The endpoints are set before the workspace is added and before a benchmark can ask for the
    // file provider, so the transfers go to the local server.
    TEnvironment() {
        bench::UseS3Endpoints(Server.RestEndpoint(), Server.SoapEndpoint());

        WorkspaceGUID = AddWorkspace("Bench WS", {}, [](IULB_Workspace* workspace) {
            bench::SetS3Account(workspace, test::TS3TestServer::AccessKeyId, test::TS3TestServer::SecretKey, Bucket);
        });
        Caller = MakeInterfaced<test::TRecordingCaller>(LifeCycleManagerInstance());
    }
    // The requester lets go of its notifications and disconnects first, while the managers still
    // exist. The server and the base store outlive this body, so the managers are freed with both
    // still there.
    ~TEnvironment() {
        Caller->Received.clear();
        Caller->Disconnect();
        FreeDocumentManager();
        FreeFileCacheManager();
        FreeLifeCycleManager();
        FreeAmazonFileProvider();
    }


    // 10,000 revisions of 5,000 documents (a working and a released one each), 2,000 of the
    // working ones locked, half by the user and half by another.
    void FillLocks() {
        // The benchmark function is entered again for each repetition; the records must be added
        // once, or the number of locks would no longer match Locks().
        if (!Revisions.empty()) return;
        const std::vector<std::string> documentGUIDs =
            AddDocumentRecords(WorkspaceGUID, Documents(), [](int i) { return "D" + std::to_string(i); });
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        // The order of the two ids matters: "Working" first puts the working revisions at the even
        // positions, on which the locks below rely.
        for (size_t i = 0; i < documentGUIDs.size(); ++i)
            for (const char* id : {"Working", "A"}) {
                ComPtr<IULB_DocumentRevision> revision;
                ULB->NewDocumentRevision(revision.Put());
                Text(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, documentGUIDs[i]);
                Text(revision.Get(), &IULB_DocumentRevision::SetRevisionId, id);
                Text(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
                revisions->Add(revision.Get());
            }
        Revisions = AddAll(&IManualCache_ULB::AddDocumentRevisions, revisions.Get());
        ComPtr<IInterfaceList> locks = NewInterfaceList();
        BSTR me = nullptr;
        Portal->GetCurrentContactGUID(&me);
        const std::string user = TextOf(me);
        for (int i = 0; i < Locks(); ++i) {
            ComPtr<IULB_DocumentEditRecord> lock;
            ULB->NewDocumentEditRecord(lock.Put());
            // Odd i gives the lock to the current user, even i to the other one: 1,000 each in a
            // full run.
            Text(lock.Get(), &IULB_DocumentEditRecord::SetOwnedByGUID, i % 2 ? user : std::string(OtherUser));
            // Lock 3, for example, takes Revisions[6], the working revision of D3. In a full run
            // documents 0 to 1,999 end up locked and 2,000 to 4,999 stay free.
            Text(lock.Get(), &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, Revisions.at(size_t(i) * 2));
            Text(lock.Get(), &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, WorkspaceGUID);
            lock->SetActive(1);
            locks->Add(lock.Get());
        }
        // A short list is caught here, as a set-up failure, rather than later as a wrong lock
        // state.
        if (int(AddAll(&IManualCache_ULB::AddDocumentEditRecords, locks.Get()).size()) != Locks())
            throw std::runtime_error("the locks were not added");
    }
};

// Built at the first call, which comes from inside a benchmark, and shared by all of them: records
// added by one benchmark are still in the store when the next one runs.
TEnvironment& Environment() {
    static TEnvironment environment;
    return environment;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the message queue until the condition holds, as the completions arrive through it. The loop
// doesn't sleep, so no waiting interval is added to the timed figures. After 120 seconds it
// throws, so a lost completion can't hang the program.
void PumpUntil(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        win::ProcessMessages();
        if (Since(start) > 120) throw std::runtime_error("the completions did not come");
    }
}

void BM_LockStatesOf10000(benchmark::State& state) {
    TEnvironment& env = Environment();
    env.FillLocks();
    TDocumentManager* docs = GetDocumentManager();
    // Asked for ahead of the loop and its result dropped, so that whatever the first request costs
    // isn't charged to the first timed pass.
    LifeCycleManagerInstance()->Index();
    int locked = 0;
    for (auto _ : state) {
        locked = 0;
        // States 0 and 1 count as locked. The loop also asks for the released revisions, which
        // must not count: 2,000 of the 10,000 answers are expected to be below 2.
        for (const std::string& revision : env.Revisions) locked += docs->GetRevisionLockState(revision) < 2;
    }
    state.counters["locked"] = locked;
    if (locked != Locks()) state.SkipWithError("the lock states are wrong");
}
VELMORA_BENCHMARK(BM_LockStatesOf10000)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Makes the file at the first call and returns the same path afterwards. The benchmarks call it
// before their loops, so neither the writing nor the warm-up is timed. The fixed seed gives the
// same bytes in each run of the program.
std::string FiveMegabyteFile() {
    TEnvironment& env = Environment();
    const std::string path = env.Folder.File("five.bin");
    if (!FileExists(path)) {
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 rng(5);
        std::vector<uint64_t> block(1 << 13);
        for (int64_t written = 0; written < FileBytes(); written += int64_t(block.size() * 8)) {
            for (auto& v : block) v = rng();
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
        }
        // The stream must be closed before the warm-up reads the file, or its last buffered bytes
        // could be missing from the upload.
        out.close();
        // The server's first transfers are slower (its script warms up): neither side gets them.
        ComPtr<IULB_Workspace> workspace = LifeCycleManagerInstance()->GetWorkspace(env.WorkspaceGUID);
        for (int i = 0; i < bench::Size(10, 1); ++i) {
            TDateTime date = 0;
            std::string error;
            GetAmazonFileProvider()->PutFile(workspace.Get(), "warm-up", path, date, error);
        }
    }
    return path;
}

// Times a creation from the call of AddDocument until its notification arrives. Building the two
// records is left out by pausing the clock.
void BM_Create5MB(benchmark::State& state) {
    TEnvironment& env = Environment();
    const std::string file = FiveMegabyteFile();
    TDocumentManager* docs = GetDocumentManager();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<IULB_Document> document;
        LifeCycleManagerInstance()->NewDocument(document);
        Text(document.Get(), &IULB_Document::SetDocumentID, "NEW-" + std::to_string(round++));
        Text(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
        ComPtr<IULB_DocumentRevision> revision;
        LifeCycleManagerInstance()->NewDocumentRevision(revision);
        Text(revision.Get(), &IULB_DocumentRevision::SetRevisionId, "Working");
        Text(revision.Get(), &IULB_DocumentRevision::SetFilename, "five.bin");
        Text(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
        // The position at which this creation's notification will land. That holds because the
        // previous round waited for its own notification before this one started.
        const size_t before = env.Caller->Count();
        state.ResumeTiming();
        // When the creation doesn't start, the loop is left at once instead of waiting 120 seconds
        // for a notification.
        if (!docs->AddDocument(env.Caller.Get(), nullptr, document.Get(), revision.Get(), file, TEditFile::No)) {
            state.SkipWithError("the creation did not start");
            break;
        }
        PumpUntil([&] { return env.Caller->Count() > before; });
        // Starts as false, so a notification that leaves the value untouched counts as a failure.
        bool success = false;
        env.Caller->As<IDocumentManagerNotification>(before)->GetSuccess(&success);
        if (!success) {
            state.SkipWithError(env.Caller->NameOf(before).c_str());
            break;
        }
    }
}
VELMORA_BENCHMARK(BM_Create5MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// The yardstick for BM_Create5MB: the same file sent to the same server through the same provider,
// with no records and no notification around it.
void BM_BarePut5MB(benchmark::State& state) {
    TEnvironment& env = Environment();
    const std::string file = FiveMegabyteFile();
    ComPtr<IULB_Workspace> workspace = LifeCycleManagerInstance()->GetWorkspace(env.WorkspaceGUID);
    int round = 0;
    for (auto _ : state) {
        TDateTime date = 0;
        std::string error;
        if (!GetAmazonFileProvider()->PutFile(workspace.Get(), "bare-" + std::to_string(round++), file, date, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
VELMORA_BENCHMARK(BM_BarePut5MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// The creation's own transfer: the stored file and its copy in the cache.
void BM_UploadRevisionFile5MB(benchmark::State& state) {
    TEnvironment& env = Environment();
    const std::string file = FiveMegabyteFile();
    ComPtr<IULB_Workspace> workspace = LifeCycleManagerInstance()->GetWorkspace(env.WorkspaceGUID);
    int round = 0;
    for (auto _ : state) {
        std::string error;
        // Reported but not judged by main. Set beside the other two figures, it shows how much of
        // a creation is its transfer and how much the records and the notification.
        if (!GetDocumentManager()->UploadRevisionFile(workspace.Get(), "upload-" + std::to_string(round++), file, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
VELMORA_BENCHMARK(BM_UploadRevisionFile5MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// Starts all the adds before pumping, so the figure covers both issuing the requests and
// delivering their completions. BM_1000BareFolderAdds follows the same pattern, which keeps the
// two comparable.
void BM_1000FolderAddsThroughTheManager(benchmark::State& state) {
    TEnvironment& env = Environment();
    TDocumentManager* docs = GetDocumentManager();
    int round = 0;
    for (auto _ : state) {
        const size_t before = env.Caller->Count();
        for (int i = 0; i < FolderAdds(); ++i)
            docs->AddRootDocumentFolder(env.Caller.Get(), nullptr, env.WorkspaceGUID,
                                        "M" + std::to_string(round) + "-" + std::to_string(i));
        ++round;
        // Counts notifications whatever their outcome, unlike CountAdded, which counts successes.
        PumpUntil([&] { return env.Caller->Count() >= before + size_t(FolderAdds()); });
        state.PauseTiming();
        // Releasing the collected notifications is no part of the adds, so it happens with the
        // clock paused. The next round takes its starting count afresh.
        env.Caller->Received.clear();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_1000FolderAddsThroughTheManager)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_1000BareFolderAdds(benchmark::State& state) {
    TEnvironment& env = Environment();
    int round = 0;
    for (auto _ : state) {
        // Lives for one round and is written by the callbacks; the wait at the end of the round
        // keeps it in scope until all the adds have reported.
        int added = 0;
        for (int i = 0; i < FolderAdds(); ++i) {
            ComPtr<IULB_DocumentFolder> folder;
            env.ULB->NewDocumentFolder(folder.Put());
            Text(folder.Get(), &IULB_DocumentFolder::SetDocumentFolderName,
                               "B" + std::to_string(round) + "-" + std::to_string(i));
            Text(folder.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, env.WorkspaceGUID);
            Text(folder.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
            folder->SetActive(1);
            // One list and one call for each folder, so that this side makes as many separate
            // requests as the manager's side is asked for.
            ComPtr<IInterfaceList> list = NewInterfaceList();
            list->Add(folder.Get());
            env.ULB->AddDocumentFolders(0, list.Get(), nullptr, &CountAdded, &added);
        }
        ++round;
        PumpUntil([&] { return added >= FolderAdds(); });
    }
}
VELMORA_BENCHMARK(BM_1000BareFolderAdds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        // An absolute limit: 50 ms for 10,000 revisions leaves 5 microseconds for each lock state.
        // The two limits below are ratios, so the speed of the machine largely cancels out; a bare
        // put of 100 ms allows a creation of 130 ms.
        verdict.AtMost("lock states of 10,000 revisions (s)", best.Seconds("BM_LockStatesOf10000"), 0.050);
        verdict.AtMost("creation with 5 MB / bare put of 5 MB",
                       best.Seconds("BM_Create5MB") / best.Seconds("BM_BarePut5MB"), 1.3);
        verdict.AtMost("1,000 folder adds through the manager / 1,000 bare adds",
                       best.Seconds("BM_1000FolderAddsThroughTheManager") / best.Seconds("BM_1000BareFolderAdds"), 1.5);
    });
}
