// The Documents tab and "Choose Folder" under load:
// - RefreshView of a workspace of 200 folders (40 at the top with 4 subfolders each), 50
//   documents per folder and 5 revisions per document, with a folder, a document and a revision
//   focused, under 100 ms: the folder tree's state comes back through the tree state's hashed
//   levels, and each document's history from the model's indexes;
// - a folder of 10,000 documents filling "Documents In [...]" under 200 ms, and End in it with
//   the repaint of the last page under 10 ms;
// - a folder of 100,000 documents filling in at most 12 times the time of 10,000: the fill grows
//   linearly (with the sort's logarithm), not with the square of the folder;
// - "Choose Folder" filled over a workspace of 5,000 folders under 20 ms.
// Each judged figure is the best single run (processor time); after the runs the program prints
// the figures and fails (exit 1) when a target is missed.
#include "bench/BenchClock.h"
#include "bench/BenchStore.h"
#include "bench/BenchVerdict.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/Frame_WorkspaceExplorer.h"
#include "src/panel/documents/Frame_DocumentManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using bench::Text;
using bench::ThreadSeconds;

constexpr int TopFolders = 40;
// Together 40 + 40 * 4 = 200 folders. With 50 documents in each and 5 revisions per document, a
// full run holds 10,000 documents and 50,000 revisions here. A short run keeps the folders and
// revisions and cuts the documents to 5 per folder.
constexpr int SubfoldersEach = 4;
constexpr int RevisionsPerDocument = 5;
int DocumentsPerFolder() { return int(bench::Size(50, 5)); }
int BigFolderDocuments() { return int(bench::Size(10000, 100)); }
int HugeFolderDocuments() { return int(bench::Size(100000, 1000)); }
// Must stay above 100, the fixed number of top folders in the chooser's workspace; the rest become
// subfolders.
int ChooserFolders() { return int(bench::Size(5000, 200)); }

// Pads to five digits, so up to 99999 the order of the texts is that of the numbers: 7 gives
// "DOC-00007". Larger numbers simply take more digits, as in "DOC-100000".
std::string Numbered(const char* Prefix, int Number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%05d", Prefix, Number);
    return text;
}

// Holds the filled store and the window shown over it. The store is filled first and the frame
// created last, so the loading benchmarks find their records in place.
struct TEnvironment : bench::TBenchStore {
    win::TVirtualClockScope Clock;
    std::string User, WorkspaceGUID, BigFolderGUID, HugeFolderGUID, ChooserWorkspaceGUID, FocusFolderGUID;
    TForm* Form = nullptr;
    TDocumentManagerFrame* Frame = nullptr;

    std::string AddUsersWorkspace(const std::string& Name) { return AddWorkspace(Name, User); }
    // Only prepares the record; the caller adds it with AddAll. The owner workspace is set in both
    // cases.
    ComPtr<IULB_DocumentFolder> NewFolder(const std::string& Name, const std::string& Workspace, const std::string& Parent) {
        ComPtr<IULB_DocumentFolder> folder;
        ULB->NewDocumentFolder(folder.Put());
        Text(folder.Get(), &IULB_DocumentFolder::SetDocumentFolderName, Name);
        Text(folder.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, Workspace);
        // A top folder names its workspace, a subfolder its parent folder instead. This choice is
        // what builds the tree's levels.
        if (Parent.empty())
            Text(folder.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, Workspace);
        else
            Text(folder.Get(), &IULB_DocumentFolder::SetParentDocumentFolderGUID, Parent);
        folder->SetActive(true);
        return folder;
    }
    // Documents with their revisions, oldest first, in the folder; Count documents.
    void AddDocuments(const std::string& Folder, int First, int Count, int Revisions) {
        // The document numbers start at First, so calls with separate ranges give separate ids.
        // The revisions below find their document by position: guids[i] belongs to number First +
        // i.
        const std::vector<std::string> guids =
            AddDocumentRecords(WorkspaceGUID, Count, [&](int i) { return Numbered("DOC-", First + i); });
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (int i = 0; i < Count; ++i)
            for (int r = 0; r < Revisions; ++r) {
                ComPtr<IULB_DocumentRevision> revision;
                ULB->NewDocumentRevision(revision.Put());
                Text(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, guids.at(size_t(i)));
                Text(revision.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, Folder);
                // The first revision is "Working", the following ones are letters: r = 1 gives "A"
                // and r = 4 gives "D".
                Text(revision.Get(), &IULB_DocumentRevision::SetRevisionId, r == 0 ? std::string("Working") : std::string(1, char('A' + r - 1)));
                Text(revision.Get(), &IULB_DocumentRevision::SetTitle, Numbered("Title ", First + i));
                Text(revision.Get(), &IULB_DocumentRevision::SetFilename, "file.pdf");
                Text(revision.Get(), &IULB_DocumentRevision::SetOwnedByGUID, User);
                Text(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
                // Dates one apart, rising with r, so no two revisions of a document share a
                // creation date.
                revision->SetCreatedDate(45000.0 + r);
                revisions->Add(revision.Get());
            }
        AddAll(&IManualCache_ULB::AddDocumentRevisions, revisions.Get());
    }

    TEnvironment() {
        BSTR me = nullptr;
        Portal->GetCurrentContactGUID(&me);
        User = WideString::Adopt(me).ToUtf8();
        WorkspaceGUID = AddUsersWorkspace("Bench");
        ChooserWorkspaceGUID = AddUsersWorkspace("Many folders");

        // 40 top folders, then 4 subfolders under each.
        ComPtr<IInterfaceList> tops = NewInterfaceList();
        for (int i = 0; i < TopFolders; ++i) tops->Add(NewFolder(Numbered("Folder ", i), WorkspaceGUID, {}).Get());
        // The two large folders go in last, as they are picked out below by their positions from
        // the end and left out of the ordinary folders.
        tops->Add(NewFolder("Big", WorkspaceGUID, {}).Get());
        tops->Add(NewFolder("Huge", WorkspaceGUID, {}).Get());
        const std::vector<std::string> topGUIDs = AddAll(&IManualCache_ULB::AddDocumentFolders, tops.Get());
        BigFolderGUID = topGUIDs.at(topGUIDs.size() - 2);
        HugeFolderGUID = topGUIDs.back();
        ComPtr<IInterfaceList> subs = NewInterfaceList();
        for (int i = 0; i < TopFolders; ++i)
            for (int s = 0; s < SubfoldersEach; ++s)
                subs->Add(NewFolder(Numbered("Sub ", i * SubfoldersEach + s), WorkspaceGUID, topGUIDs.at(size_t(i))).Get());
        const std::vector<std::string> subGUIDs = AddAll(&IManualCache_ULB::AddDocumentFolders, subs.Get());
        // The 40 top folders without Big and Huge, followed by the 160 subfolders.
        std::vector<std::string> folders(topGUIDs.begin(), topGUIDs.end() - 2);
        folders.insert(folders.end(), subGUIDs.begin(), subGUIDs.end());
        // Folder f gets the numbers from f * 50 on in a full run, folder 3 for instance 150 to
        // 199. The ranges therefore end at 9,999, clear of Big, which starts at 20,000 and ends at
        // 29,999, and of Huge, which starts at 100,000.
        for (size_t f = 0; f < folders.size(); ++f)
            AddDocuments(folders[f], int(f) * DocumentsPerFolder(), DocumentsPerFolder(), RevisionsPerDocument);
        // Subfolder 7 is the last one under top folder 1 (1 * 4 + 3), so the refresh has to bring
        // back a focus on the second level of the tree.
        FocusFolderGUID = subGUIDs.at(7);
        AddDocuments(BigFolderGUID, 20000, BigFolderDocuments(), 1);
        AddDocuments(HugeFolderGUID, 100000, HugeFolderDocuments(), 1);

        // 5,000 folders of another workspace for the chooser: 100 at the top, 49 under each (1 in a
        // short run).
        ComPtr<IInterfaceList> chooserTops = NewInterfaceList();
        for (int i = 0; i < 100; ++i) chooserTops->Add(NewFolder(Numbered("Top ", i), ChooserWorkspaceGUID, {}).Get());
        const std::vector<std::string> chooserTopGUIDs = AddAll(&IManualCache_ULB::AddDocumentFolders, chooserTops.Get());
        ComPtr<IInterfaceList> chooserSubs = NewInterfaceList();
        // The remainder deals the subfolders out evenly: number 205 goes under top folder 5. A
        // full run has 4,900 of them, a short one 100.
        for (int i = 0; i < ChooserFolders() - 100; ++i)
            chooserSubs->Add(NewFolder(Numbered("Inner ", i), ChooserWorkspaceGUID, chooserTopGUIDs.at(size_t(i % 100))).Get());
        AddAll(&IManualCache_ULB::AddDocumentFolders, chooserSubs.Get());

        // The window system is reset and the XP library started before the first window is made;
        // the destructor ends the library after the form is gone.
        win::ResetWindowSystem();
        StartXPLibrary();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 1200, 800);
        Frame = Create<TDocumentManagerFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetAlign(alClient);
        // No preview downloads in a bench: the preview shows nothing.
        Frame->PreviewFrame->SetRevisionFileSource([](const std::string&, bool) { return std::string(); });
        // Showing and painting the form here keeps the first layout and paint out of the timings.
        Form->Show();
        win::ProcessPaintMessages();
    }
    // The form goes first and takes the frame it owns with it, while the library, the application
    // and the manager still exist. The base store is destroyed after this body.
    ~TEnvironment() {
        Form->Free();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        FreeLifeCycleManager();
    }
    static TLifeCycleManager& Manager() { return *LifeCycleManagerInstance(); }
    IULB_Workspace* Workspace() { return Manager().Index()->Find<IULB_Workspace>(WideString(WorkspaceGUID)); }
};

// Made by main before the runs and freed after them.
TEnvironment* Shared = nullptr;

// Loads the tree with a subfolder focused, then times RefreshView alone: painting and the checks
// lie outside the measured stretch.
void BM_RefreshView(benchmark::State& state) {
    TEnvironment& env = *Shared;
    env.Frame->SetWorkspace(env.Workspace());
    env.Frame->LoadFolders(env.WorkspaceGUID, env.FocusFolderGUID, true);
    win::ProcessPaintMessages();
    // Remembered before the loop, so that each refresh is compared with the document focused at
    // the start and not with what the previous refresh left.
    const std::string document = env.Frame->GetFocusedDocumentGUID();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        env.Frame->RefreshView();
        best = std::min(best, ThreadSeconds() - start);
        // A refresh that lost its place could be fast for the wrong reason, so the folder, the
        // document and the full history of that document must all be back.
        if (env.Frame->GetFocusedFolderGUID() != env.FocusFolderGUID || env.Frame->GetFocusedDocumentGUID() != document ||
            env.Frame->Grid_Revisions->Count() != RevisionsPerDocument)
            state.SkipWithError("the refresh lost the focus");
    }
    // The shortest single run, whereas the framework's own time is an average over the iterations.
    state.counters["best_s"] = best;
    state.counters["folders"] = env.Frame->Grid_Folders->AbsoluteCount();
}
VELMORA_BENCHMARK(BM_RefreshView)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FillFolderOf10000(benchmark::State& state) {
    TEnvironment& env = *Shared;
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        env.Frame->LoadDocuments(env.BigFolderGUID, {}, false);
        best = std::min(best, ThreadSeconds() - start);
        // Checked after the clock is read. A fill that drops rows would otherwise pass as a quick
        // one.
        if (env.Frame->Grid_Documents->Count() != BigFolderDocuments()) state.SkipWithError("rows are missing");
    }
    // The fills are timed without painting. The pending paint is done here, so that it doesn't
    // fall into the next benchmark's measurements.
    win::ProcessPaintMessages();
    state.counters["best_s"] = best;
    state.counters["rows"] = env.Frame->Grid_Documents->Count();
}
VELMORA_BENCHMARK(BM_FillFolderOf10000)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FillFolderOf100000(benchmark::State& state) {
    TEnvironment& env = *Shared;
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        env.Frame->LoadDocuments(env.HugeFolderGUID, {}, false);
        best = std::min(best, ThreadSeconds() - start);
        if (env.Frame->Grid_Documents->Count() != HugeFolderDocuments()) state.SkipWithError("rows are missing");
    }
    win::ProcessPaintMessages();
    state.counters["best_s"] = best;
    state.counters["rows"] = env.Frame->Grid_Documents->Count();
}
// Three runs instead of ten, as each one fills ten times as many rows.
VELMORA_BENCHMARK(BM_FillFolderOf100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EndWithRepaint(benchmark::State& state) {
    TEnvironment& env = *Shared;
    TdxTreeList* tree = env.Frame->Grid_Documents;
    // The benchmark before this one leaves the huge folder in the grid, and with a filter the grid
    // may hold something else again. The row count tells whether the big folder has to be loaded.
    if (tree->Count() != BigFolderDocuments()) env.Frame->LoadDocuments(env.BigFolderGUID, {}, false);
    double best = 1e9;
    for (auto _ : state) {
        env.Frame->BeginViewUpdate();
        // Each run starts from the first row, already painted, so that End has the whole way to
        // go. Without this the second run would start on the last row and measure next to nothing.
        tree->TopNode()->SetFocused(true);
        env.Frame->EndViewUpdate();
        win::ProcessPaintMessages();
        // As a user's End: the focus moves, the last document's revisions and details follow.
        const double start = ThreadSeconds();
        // Perform hands the key straight to the control, so its handling is finished on return;
        // the paint it causes is then run inside the timed stretch.
        tree->Perform(WM_KEYDOWN, VK_END, 0);
        win::ProcessPaintMessages();
        best = std::min(best, ThreadSeconds() - start);
        if (tree->FocusedNode() != tree->LastNode()) state.SkipWithError("End did not reach the last row");
    }
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_EndWithRepaint)->Iterations(10)->Unit(benchmark::kMillisecond);

// Uses a window of its own with the chooser's frame in it. Unlike the document fills, the time
// includes the repaint.
void BM_ChooseFolderOf5000(benchmark::State& state) {
    TEnvironment& env = *Shared;
    TForm* host = Create<TForm>(nullptr, TCustomForm::TNew{});
    host->SetBounds(0, 0, 238, 333);
    auto* explorer = Create<TWorkspaceExplorerFrame>(host, env.ChooserWorkspaceGUID);
    explorer->SetParent(host);
    explorer->SetAlign(alClient);
    host->Show();
    win::ProcessPaintMessages();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        explorer->FillFolders(env.ChooserWorkspaceGUID);
        win::ProcessPaintMessages();
        best = std::min(best, ThreadSeconds() - start);
        // The tree holds one node more than there are folders, so a full run expects 5,001.
        if (explorer->Grid_Names->AbsoluteCount() != ChooserFolders() + 1) state.SkipWithError("folders are missing");
    }
    state.counters["best_s"] = best;
    // Frees the explorer as well, since the form owns it.
    host->Free();
}
VELMORA_BENCHMARK(BM_ChooseFolderOf5000)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the environment is made: its constructor already asks for the sizes,
    // which depend on whether this is a short run.
    bench::NoteShortFlag(argc, argv);
    Shared = new TEnvironment;
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("RefreshView, 200 folders of 50 documents of 5 revisions (ms)", ms("BM_RefreshView"), 100);
        verdict.AtMost("a folder of 10,000 documents filled (ms)", ms("BM_FillFolderOf10000"), 200);
        // Ten times the rows would take 10 times as long if the fill were strictly linear and 100
        // times if it were quadratic. The limit of 12 leaves a little room for the sort. The short
        // run keeps the same tenfold step, 100 against 1,000 documents.
        verdict.AtMost("a folder of 100,000 documents against one of 10,000 (times)",
                       ms("BM_FillFolderOf100000") / ms("BM_FillFolderOf10000"), 12);
        verdict.AtMost("End with the repaint of the last page (ms)", ms("BM_EndWithRepaint"), 10);
        verdict.AtMost("Choose Folder filled over 5,000 folders (ms)", ms("BM_ChooseFolderOf5000"), 20);
    });
    // The environment is freed while main is still running, after the figures have been judged;
    // the exit code is kept until that is done.
    delete Shared;
    return code;
}
