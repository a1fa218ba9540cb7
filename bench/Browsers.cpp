// The repository browsers over large data, by the best run of each:
// - BM_RevisionListKeystroke: a keystroke in the mask of the revision browser over a category of
//   10,000 revisions with 20 parametric columns (the list refilled and its first row focused,
//   which refreshes the documents and previews) - 50 ms;
// - BM_RevisionListEnd: End in that list with the repaint of the last page - 10 ms;
// - BM_CategoryComboReload: the category combo reloaded over a workspace of 2,000 categories
//   (100 top-level ones with 19 subcategories each) - 10 ms;
// - BM_CategoryBrowserFill: the category browser's tree filled for a workspace of 500 categories,
//   all remembered as expanded (50 with 9 subcategories each, every one filled) - 50 ms.
#include "bench/BenchClock.h"
#include "bench/BenchStore.h"
#include "bench/BenchVerdict.h"

#include "platform/dx/TreeList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPTreeList.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/browse/Form_BrowseForCategoryOrDItemRevision.h"
#include "src/panel/browse/Form_BrowseForDItemRevision.h"
#include "src/panel/browse/LifeCycleAdapters.h"
#include "src/panel/browse/LifeCycleAdapters_Lists.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using bench::Text;
using bench::ThreadSeconds;

// Times four browser operations against one set of seeded records. The environment adds three
// workspaces to a temporary store and opens the revision browser, and main publishes it through
// Shared before the benchmarks run. The two revision benchmarks share that open browser, while the
// combo and category benchmarks create and free their own form. Each benchmark times single steps
// with ThreadSeconds, checks the result outside the timed span and reports its least step as
// best_s, which the verdict takes in place of the mean iteration time.
int Revisions() { return int(bench::Size(10000, 100)); }
constexpr int ParameterColumns = 20;
// The combo's top categories, 19 subcategories each.
int ComboTops() { return int(bench::Size(100, 10)); }

// Deriving from the store fixes the lifetimes: the store is open before these members are built,
// and it closes only after this destructor has freed the windows and managers that use it.
struct TEnvironment : bench::TBenchStore {
    win::TVirtualClockScope Clock;
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    std::string BenchGUID, ComboGUID, TreeGUID;
    TBrowseForDItemRevisionForm* Browser = nullptr;

    std::string AddActivatedWorkspace(const std::string& Name) {
        const std::string guid = AddWorkspace(Name);
        LifeCycleManagerInstance()->ActivatedWorkspaces()->Add(guid);
        return guid;
    }
    // Top top-level categories with Children subcategories each; all GUIDs.
    std::vector<std::string> AddCategoryTree(const std::string& Workspace, int Top, int Children) {
        // The top categories go in a request of their own, because each subcategory record needs
        // the GUID its parent got from that add.
        ComPtr<IInterfaceList> tops = NewInterfaceList();
        for (int i = 0; i < Top; ++i) tops->Add(NewCategory("Top " + std::to_string(i), Workspace).Get());
        std::vector<std::string> guids = AddAll(&IManualCache_ULB::AddCategories, tops.Get());
        // AddedGUIDs leaves out records it gets no GUID for, so with a short list guids[i] could
        // belong to another category than the i-th.
        if (int(guids.size()) != Top) throw std::runtime_error("the categories were not added");
        ComPtr<IInterfaceList> subs = NewInterfaceList();
        for (int i = 0; i < Top; ++i)
            for (int j = 0; j < Children; ++j)
                subs->Add(NewCategory("Sub " + std::to_string(i) + "." + std::to_string(j), Workspace, guids[size_t(i)]).Get());
        std::vector<std::string> children = AddAll(&IManualCache_ULB::AddCategories, subs.Get());
        if (int(children.size()) != Top * Children) throw std::runtime_error("the subcategories were not added");
        // The top GUIDs come first, then the subcategories grouped by parent: 50 tops with 9 each
        // give 50 + 450 = 500.
        guids.insert(guids.end(), children.begin(), children.end());
        return guids;
    }

    // Records go in first, then the index call, and the windows come last, since the browser is
    // prepared on a workspace taken from the lifecycle manager.
    TEnvironment() {
        SetClient(Client.Get());
        BenchGUID = AddActivatedWorkspace("Bench");
        const std::string big = AddCategory("Big", BenchGUID);
        // Builds one text that every revision shares: "P0=0 units|P1=17 units" and so on up to
        // "P19=323 units", as 19 * 17 = 323. BM_RevisionListKeystroke looks for that last value.
        std::string parameters;
        for (int p = 0; p < ParameterColumns; ++p)
            parameters += (p ? "|" : "") + std::string("P") + std::to_string(p) + "=" + std::to_string(p * 17) + " units";
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (int i = 0; i < Revisions(); ++i) {
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            // Starting at 100000 keeps the IDs equally long, REV100000 to REV109999 in a full run,
            // and all of them begin with the "REV" that the masks look for.
            const std::string id = "REV" + std::to_string(100000 + i);
            Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, id + "-W");
            Text(revision.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
            Text(revision.Get(), &IULB_DItemRevision::SetDescription, "Part number " + std::to_string(i));
            Text(revision.Get(), &IULB_DItemRevision::SetParameters, parameters);
            Text(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, big);
            Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, BenchGUID);
            revisions->Add(revision.Get());
        }
        if (AddAll(&IManualCache_ULB::AddDItemRevisions, revisions.Get()).size() != size_t(Revisions()))
            throw std::runtime_error("the revisions were not added");
        ComboGUID = AddActivatedWorkspace("Combo");
        AddCategoryTree(ComboGUID, ComboTops(), 19);
        TreeGUID = AddActivatedWorkspace("Tree");
        // This tree keeps its size in a short run too, and BM_CategoryBrowserFill checks for
        // exactly 50 and 9, so these numbers must change together.
        const std::vector<std::string> tree = AddCategoryTree(TreeGUID, 50, 9);
        TStringList expanded;
        for (const std::string& guid : tree) expanded.Add(guid);
        // Stored under the server, section and key that the form itself names; it must be in place
        // before BM_CategoryBrowserFill calls FormShow.
        Client->Options->Values[{TBrowseForCategoryForm::OptionsServer, TBrowseForCategoryForm::OptionsSection,
                                 TBrowseForCategoryForm::ExpandedNodesKey}] = ExpandedNodesText(expanded);
        LifeCycleManagerInstance()->Index();

        win::ResetWindowSystem();
        StartXPLibrary();
        ComPtr<IULB_Workspace> bench;
        LifeCycleManagerInstance()->GetWorkspace(WideString(BenchGUID), bench);
        Browser = Create<TBrowseForDItemRevisionForm>(nullptr);
        Browser->Prepare(bench.Get(), "", false);
        Browser->Show();
        win::ProcessPaintMessages();
        std::string names;
        // The parametric columns are named ahead of the three fixed ones, so column 19, counted
        // from 0, is P19.
        for (int p = 0; p < ParameterColumns; ++p) names += "P" + std::to_string(p) + ", ";
        Browser->RevisionsAdapter()->SetColumns(names + "Description, Revision, Phase", "");
        // Handles the paint messages of the new columns here, so that they do not fall into the
        // first timed step.
        win::ProcessPaintMessages();
    }
    // The browser goes before the libraries and managers beneath it, and the client is unset last,
    // while the Client member still holds it.
    ~TEnvironment() {
        Browser->Free();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
};

// Null until main sets it, and the benchmarks use it unchecked. A pointer lets main create the
// environment after the short flag is noted and delete it after the run.
TEnvironment* Shared = nullptr;

void BM_RevisionListKeystroke(benchmark::State& state) {
    TEnvironment& env = *Shared;
    double best = 1e9;
    int i = 0;
    for (auto _ : state) {
        // "RE" and "REV" both list every revision: the most a keystroke can cost.
        const double start = ThreadSeconds();
        // The first iteration sets "REV", the second "RE" and so on, so that each one changes the
        // mask's text.
        env.Browser->MaskEdit->SetText(++i % 2 ? "REV" : "RE");
        best = std::min(best, ThreadSeconds() - start);
        if (env.Browser->RevisionsAdapter()->GetRowCount() != Revisions()) state.SkipWithError("rows are missing");
        if (!env.Browser->RevisionsAdapter()->GetFocusedRevision()) state.SkipWithError("no row is focused");
    }
    TdxTreeList* grid = env.Browser->DItemRevisionsGrid;
    // Checked once, after the loop: the first row must show P19's value, which shows that the
    // parameters text was split into its columns.
    if (grid->TopNode()->Strings(env.Browser->RevisionsAdapter()->GetColumn(19)->Index()) != "323 units")
        state.SkipWithError("the parametric columns are not filled");
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_RevisionListKeystroke)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RevisionListEnd(benchmark::State& state) {
    TdxTreeList* tree = Shared->Browser->DItemRevisionsGrid;
    double best = 1e9;
    for (auto _ : state) {
        // Going back to the top and painting it stay outside the timing, so that each End crosses
        // the whole list and pays only for its own repaint.
        tree->TopNode()->SetFocused(true);
        win::ProcessPaintMessages();
        const double start = ThreadSeconds();
        tree->Perform(WM_KEYDOWN, VK_END, 0);
        win::ProcessPaintMessages();
        best = std::min(best, ThreadSeconds() - start);
        if (tree->FocusedNode() != tree->LastNode()) state.SkipWithError("End did not reach the last row");
    }
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_RevisionListEnd)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CategoryComboReload(benchmark::State& state) {
    auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    auto* combo = new TXPComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(csDropDownList);
    form->Show();
    {
        // The adapter works on the form's combo, so this inner block destroys it before the form
        // is freed.
        TCategoriesComboAdapter adapter(combo);
        ComPtr<IULB_Workspace> workspace;
        LifeCycleManagerInstance()->GetWorkspace(WideString(Shared->ComboGUID), workspace);
        adapter.SetWorkspace(workspace.Get());
        double best = 1e9;
        for (auto _ : state) {
            const double start = ThreadSeconds();
            adapter.Reload();
            best = std::min(best, ThreadSeconds() - start);
            // Each top category counts itself and its 19 subcategories: 100 * 20 = 2,000, or 10 *
            // 20 = 200 in a short run.
            if (adapter.GetCount() != ComboTops() * 20) state.SkipWithError("categories are missing");
        }
        state.counters["best_s"] = best;
    }
    form->Free();
}
VELMORA_BENCHMARK(BM_CategoryComboReload)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CategoryBrowserFill(benchmark::State& state) {
    auto* browser = Create<TBrowseForCategoryForm>(nullptr);
    browser->WorkspacesAdapter()->SelectWorkspace(Shared->TreeGUID);
    browser->FormShow();  // reads the remembered set
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        browser->Refresh();
        best = std::min(best, ThreadSeconds() - start);
        // Looks at the last top category only: it must be expanded with 9 children, the last of
        // which has none.
        if (browser->MainGrid->Count() != 50 || !browser->MainGrid->Items(49)->Expanded() ||
            browser->MainGrid->Items(49)->Count() != 9 || browser->MainGrid->Items(49)->Items(8)->Count() != 0)
            state.SkipWithError("the tree is not filled and expanded");
    }
    state.counters["best_s"] = best;
    browser->Free();
}
VELMORA_BENCHMARK(BM_CategoryBrowserFill)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the environment, whose constructor sizes its records through Revisions() and
    // ComboTops(). The arguments stay as they are, so RunAndJudge finds the flag again.
    bench::NoteShortFlag(argc, argv);
    Shared = new TEnvironment;
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        // A benchmark left out by a command-line filter is not asked for its seconds, which would
        // record it as not run and fail the verdict. One that ended in an error still fails it
        // through Errors().
        if (best.Ran("BM_RevisionListKeystroke"))
            verdict.AtMost("a mask keystroke over 10,000 revisions with 20 parametric columns (ms)",
                           ms("BM_RevisionListKeystroke"), 50);
        if (best.Ran("BM_RevisionListEnd"))
            verdict.AtMost("End with the repaint of the last page (ms)", ms("BM_RevisionListEnd"), 10);
        if (best.Ran("BM_CategoryComboReload"))
            verdict.AtMost("the category combo of 2,000 categories reloaded (ms)", ms("BM_CategoryComboReload"), 10);
        if (best.Ran("BM_CategoryBrowserFill"))
            verdict.AtMost("the category browser's 500 expanded categories filled (ms)", ms("BM_CategoryBrowserFill"), 50);
    });
    delete Shared;
    return code;
}
