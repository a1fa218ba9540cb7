// "Create New Design Item" run at its largest expected size: a design item and its working
// revision, 20 new documents with their files on the local S3 server, and 50 document revisions
// linked (30 existing ones and the 20 new). Each step's completion starts the next, so the run
// must take no longer than the same requests sent one after another by hand, each as soon as the
// previous one has answered: a wait or a poll of the wizard's own would show at once (the
// transactions' wait alone is 100 ms a step, 23 steps against a few milliseconds each).
// Each judged figure is the best of several repetitions; the program fails (exit 1) when the
// wizard's run takes more than 1.25 times the bare sequence.
#include "BenchS3.h"
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/MessageQueue.h"
#include "rtl/Images.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPTreeList.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/panel/ditems/Form_CreateDItemWizard.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";
int NewDocuments() { return int(bench::Size(20, 2)); }
int ExistingRevisions() { return int(bench::Size(30, 3)); }

using bench::Text;

// A workspace on the local S3 server with a category "Bench" (prefix "BEN"), 30 released
// document revisions to link and 20 small files for the new documents; the module's managers
// bound to it and a test client, as inside the host.
struct TEnvironment : bench::TBenchStore {
    test::TS3TestServer Server{[] {
        test::TS3ServerOptions options;
        options.Buckets = {Bucket};
        return options;
    }()};
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    std::string WorkspaceGUID, CategoryGUID;
    std::vector<std::string> Revisions;
    std::vector<std::string> Files;
    ComPtr<test::TRecordingCaller> Caller;

    TEnvironment() {
        SetClient(Client.Get());
        bench::UseS3Endpoints(Server.RestEndpoint(), Server.SoapEndpoint());

        WorkspaceGUID = AddWorkspace("Bench WS", {}, [](IULB_Workspace* workspace) {
            bench::SetS3Account(workspace, test::TS3TestServer::AccessKeyId, test::TS3TestServer::SecretKey, Bucket);
        });
        CategoryGUID = AddCategory("Bench", WorkspaceGUID, {}, "BEN");

        const std::vector<std::string> documentGUIDs =
            AddDocumentRecords(WorkspaceGUID, ExistingRevisions(), [](int i) { return "DS-" + std::to_string(i); });
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (const std::string& document : documentGUIDs) {
            ComPtr<IULB_DocumentRevision> revision;
            ULB->NewDocumentRevision(revision.Put());
            Text(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, document);
            Text(revision.Get(), &IULB_DocumentRevision::SetRevisionId, "A");
            Text(revision.Get(), &IULB_DocumentRevision::SetFilename, "ds.pdf");
            Text(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
            revisions->Add(revision.Get());
        }
        Revisions = AddAll(&IManualCache_ULB::AddDocumentRevisions, revisions.Get());
        if (Revisions.size() != size_t(ExistingRevisions())) throw std::runtime_error("the revisions were not added");

        for (int i = 0; i < NewDocuments(); ++i) {
            Files.push_back(Folder.File("new-" + std::to_string(i) + ".txt"));
            test::TTempFolder::Write(Files.back(), "document " + std::to_string(i) + "\r\n" + std::string(2000, 'x'));
        }
        Caller = MakeInterfaced<test::TRecordingCaller>(LifeCycleManagerInstance());
        LifeCycleManagerInstance()->ReloadLifeCycleDefinitions();
        Pump([] { return true; });
        // The server's first transfers are slower (its script warms up): neither side gets them.
        ComPtr<IULB_Workspace> stored = LifeCycleManagerInstance()->GetWorkspace(WorkspaceGUID);
        for (int i = 0; i < bench::Size(10, 1); ++i) {
            TDateTime date = 0;
            std::string error;
            GetAmazonFileProvider()->PutFile(stored.Get(), "warm-up", Files[0], date, error);
        }
    }
    ~TEnvironment() {
        Caller->Received.clear();
        Caller->Disconnect();
        FreeDocumentManager();
        FreeFileCacheManager();
        FreeLifeCycleManager();
        FreeAmazonFileProvider();
        FreeApplicationAndScreen();
        SetClient(nullptr);
    }

    static void Pump(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        do {
            win::ProcessMessages();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120))
                throw std::runtime_error("the completions did not come");
        } while (!done());
    }
    // Sends one request and pumps until the caller has heard its answer; the index of that answer,
    // or -1 when the request did not go out.
    int Answered(const std::function<bool()>& send) {
        const size_t before = Caller->Count();
        if (!send()) return -1;
        Pump([&] { return Caller->Count() > before; });
        return int(before);
    }
    // The GUID of the first record an add of notification kind N made; empty when it failed.
    template <class N>
    std::string Added(int Index) {
        ComPtr<N> added = Index < 0 ? nullptr : Caller->As<N>(size_t(Index));
        ComPtr<IResult_AddUpdateList> result;
        if (!added || FAILED(added->GetResult(result.Put())) || !AddUpdateSucceeded(result.Get())) return {};
        ComPtr<IResult_AddUpdate> record;
        WideString guid;
        if (FAILED(result->GetRecord(0, record.Put())) || !record || FAILED(record->GetGUID(guid.Put()))) return {};
        return guid.ToUtf8();
    }
    // The new revision's GUID of a document manager's creation; empty when it failed.
    std::string Created(int Index) {
        ComPtr<IDocumentManagerNotification> done = Index < 0 ? nullptr : Caller->As<IDocumentManagerNotification>(size_t(Index));
        bool success = false;
        WideString guid;
        if (!done || FAILED(done->GetSuccess(&success)) || !success || FAILED(done->GetId(0, guid.Put()))) return {};
        return guid.ToUtf8();
    }
    ComPtr<IULB_DocumentRevision> Revision(const std::string& GUID) {
        ComPtr<IULB_DocumentRevision> revision;
        LifeCycleManagerInstance()->GetDocumentRevision(WideString(GUID), revision);
        return revision;
    }
};

TEnvironment& Environment() {
    static TEnvironment environment;
    return environment;
}

// The wizard on its summary page, as the user leaves it: the 30 existing revisions listed, the
// 20 new documents described (each with its file), a target price and a comment.
TCreateDItemWizard* PreparedWizard(TEnvironment& env, int Round) {
    auto* wizard = Create<TCreateDItemWizard>(nullptr);
    wizard->Prepare(env.WorkspaceGUID, env.CategoryGUID, nullptr, nullptr);
    wizard->Edit_PriceProduction->SetText("12.5");
    wizard->Edit_Comment->SetText("bench");
    for (const std::string& guid : env.Revisions) {
        ComPtr<IULB_DocumentRevision> revision = env.Revision(guid);
        ComPtr<IULB_Document> document;
        LifeCycleManagerInstance()->GetDocument(
            WideString(records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID)), document);
        wizard->AddDocumentRow(revision.Get(), document.Get());
    }
    for (int i = 0; i < NewDocuments(); ++i) {
        auto data = std::make_unique<TNewDocumentData>(env.WorkspaceGUID);
        records::SetText(data->Document.Get(), &IULB_Document::SetDocumentID,
                         "W" + std::to_string(Round) + "-" + std::to_string(i));
        records::SetText(data->Revision.Get(), &IULB_DocumentRevision::SetFilename, ExtractFileName(env.Files[size_t(i)]));
        data->LocalFilePath = env.Files[size_t(i)];
        wizard->AddNewDocument(std::move(data));
    }
    if (!wizard->CheckProperties()) throw std::runtime_error("the wizard's properties are refused");
    wizard->BuildSummary();
    return wizard;
}

void BM_WizardRun20Documents50Links(benchmark::State& state) {
    TEnvironment& env = Environment();
    int round = 0, steps = 0;
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        TCreateDItemWizard* wizard = PreparedWizard(env, round++);
        steps = wizard->TreeList_Summary->Count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        wizard->ExecuteClick();
        TEnvironment::Pump([&] { return !wizard->Executing; });
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        int done = 0;
        for (int i = 0; i < steps; ++i) done += wizard->TreeList_Summary->Items(i)->ImageIndex() == MainImage::StepDone;
        const bool created = wizard->CreatedRevision != nullptr;
        wizard->Free();
        state.ResumeTiming();
        if (!created || done != steps) {
            state.SkipWithError("the wizard's run failed");
            break;
        }
    }
    state.counters["steps"] = steps;
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_WizardRun20Documents50Links)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The same requests, each sent as soon as the previous one has answered.
void BM_SameRequestsByHand(benchmark::State& state) {
    TEnvironment& env = Environment();
    TLifeCycleManager* model = LifeCycleManagerInstance();
    int round = 0;
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string id = "HAND" + std::to_string(round);
        ComPtr<IULB_DItem> item;
        model->NewDItem(item);
        records::SetText(item.Get(), &IULB_DItem::SetDItemId, id);
        records::SetText(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
        const std::string itemGUID = env.Added<IPortalNotification_AddULB_DItems>(env.Answered(
            [&] { return model->AddDItems(false, records::ListOfOne(item.Get()).Get(), env.Caller.Get(), nullptr); }));
        ComPtr<IULB_DItemRevision> revision;
        model->NewDItemRevision(revision);
        records::SetText(revision.Get(), &IULB_DItemRevision::SetFullItemId, id + "-W");
        records::SetText(revision.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
        records::SetText(revision.Get(), &IULB_DItemRevision::SetDItemGUID, itemGUID);
        records::SetText(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, env.CategoryGUID);
        records::SetText(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
        const std::string revisionGUID = env.Added<IPortalNotification_AddULB_DItemRevisions>(env.Answered([&] {
            return model->AddDItemRevisions(false, records::ListOfOne(revision.Get()).Get(), env.Caller.Get(), nullptr);
        }));
        std::vector<std::string> linked = env.Revisions;
        for (int i = 0; i < NewDocuments(); ++i) {
            ComPtr<IULB_Document> document;
            model->NewDocument(document);
            records::SetText(document.Get(), &IULB_Document::SetDocumentID, "H" + std::to_string(round) + "-" + std::to_string(i));
            records::SetText(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
            ComPtr<IULB_DocumentRevision> working;
            model->NewDocumentRevision(working);
            records::SetText(working.Get(), &IULB_DocumentRevision::SetRevisionId, "Working");
            records::SetText(working.Get(), &IULB_DocumentRevision::SetFilename, ExtractFileName(env.Files[size_t(i)]));
            records::SetText(working.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
            linked.push_back(env.Created(env.Answered([&] {
                return GetDocumentManager()->AddDocument(env.Caller.Get(), nullptr, document.Get(), working.Get(),
                                                         env.Files[size_t(i)], TEditFile::No);
            })));
        }
        ComPtr<IInterfaceList> links = NewInterfaceList();
        for (const std::string& guid : linked) {
            ComPtr<IULB_DItemDocument> link;
            model->NewDItemDocument(link);
            records::SetText(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, env.WorkspaceGUID);
            records::SetText(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, guid);
            records::SetText(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, revisionGUID);
            links->Add(link.Get());
        }
        const int answer = env.Answered([&] { return model->AddDItemDocuments(false, links.Get(), env.Caller.Get(), nullptr); });
        const bool ok = !itemGUID.empty() && !revisionGUID.empty() &&
                        std::find(linked.begin(), linked.end(), std::string()) == linked.end() &&
                        !env.Added<IPortalNotification_AddULB_DItemDocuments>(answer).empty();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++round;
        env.Caller->Received.clear();
        if (!ok || linked.size() != size_t(ExistingRevisions() + NewDocuments())) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_SameRequestsByHand)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        verdict.AtMost("wizard run of 20 documents and 50 links / the same requests by hand",
                       best.Seconds("BM_WizardRun20Documents50Links") / best.Seconds("BM_SameRequestsByHand"), 1.25);
    });
}
