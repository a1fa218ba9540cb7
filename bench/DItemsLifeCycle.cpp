// The D-Items tab's completions, CSV import and parameter rewrites against their targets, by the
// best run: an import of 10,000 designators (100 batches of 100, each completed inside its call)
// at most 2 s; a completion that refreshes one revision in a D-Items list of 5,000 rows at most
// 1 ms; rewriting a parameter text for one change linear in its length (1,000 pairs at most 2.5
// times 500 pairs).
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/ditems/DItemsParameterEdits.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using namespace velmora;

// No workspace is added in this program's setup: the category, the items, their revisions and the
// frame all refer to this GUID, so they have to keep using the same one for the frame to list the
// records.
constexpr const char* SeedWorkspace = "5EED0800-0000-4000-8000-000000000001";

// Each benchmark that needs records builds its own environment in an inner block. The store is the
// base class, so it exists before the client and the form are made and outlives both.
struct TEnvironment : bench::TBenchStore {
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    TForm* Form = nullptr;
    TVelmoraFrame* Frame = nullptr;
    std::string Category;

    TEnvironment() {
        SetClient(Client.Get());
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBounds(0, 0, 1000, 700);
        Frame = Create<TVelmoraFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetAlign(alClient);
        Frame->WorkspaceGUID = SeedWorkspace;
        Form->Show();
        // The frame is already shown at this point and has not been told of this category. A
        // benchmark that needs rows in the list must call LoadCategories and LoadDItems itself.
        Category = AddCategory("Bench", SeedWorkspace);
    }
    // The form is the frame's owner, so freeing it frees the frame too. The frame goes before the
    // manager it works with, and the client is unset last, while the Client member still holds it.
    ~TEnvironment() {
        Form->Free();
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
    // Items with one working revision each in the bench category; the revisions' GUIDs.
    std::vector<std::string> AddItems(const std::string& Prefix, int Count) {
        // Works in two passes, because a revision refers to its item by a GUID that is known only
        // once the item has been added. With Prefix "BEN" and Count 2 it makes items BEN0 and
        // BEN1, then revisions BEN0-W and BEN1-W, and revision i belongs to item i.
        ComPtr<IInterfaceList> items = NewInterfaceList();
        for (int i = 0; i < Count; ++i) {
            ComPtr<IULB_DItem> item;
            ULB->NewDItem(item.Put());
            bench::Text(item.Get(), &IULB_DItem::SetDItemId, Prefix + std::to_string(i));
            bench::Text(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, std::string(SeedWorkspace));
            items->Add(item.Get());
        }
        const std::vector<std::string> itemGUIDs = AddAll(&IManualCache_ULB::AddDItems, items.Get());
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        // Runs over the GUIDs that came back, not over Count: if items were refused, fewer
        // revisions are made and the size check below throws.
        for (int i = 0; i < int(itemGUIDs.size()); ++i) {
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            bench::Text(revision.Get(), &IULB_DItemRevision::SetDItemGUID, itemGUIDs[size_t(i)]);
            bench::Text(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, Category);
            bench::Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, Prefix + std::to_string(i) + "-W");
            bench::Text(revision.Get(), &IULB_DItemRevision::SetRevisionId, std::string("Working"));
            bench::Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, std::string(SeedWorkspace));
            revisions->Add(revision.Get());
        }
        const std::vector<std::string> guids = AddAll(&IManualCache_ULB::AddDItemRevisions, revisions.Get());
        if (guids.size() != size_t(Count)) throw std::runtime_error("the items were not added");
        return guids;
    }
};

void BM_ImportOf10000Designators(benchmark::State& state) {
    // The clock is declared outside the inner block so that it is still in place while the
    // environment's form and manager are being freed.
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        // The first item's revision receives the imported BOM lines; the second item, BEN1, is the
        // part that each CSV line names.
        const std::vector<std::string> revisions = environment.AddItems("BEN", 2);
        const std::string csv = environment.Folder.File("bom.csv");
        std::string text = "D-Item,Quantity,Designators\r\n";
        const int lines = int(bench::Size(100, 1));
        for (int line = 0; line < lines; ++line) {
            text += "BEN1,100,\"";
            for (int i = 0; i < 100; ++i) text += (i ? "," : "") + std::string("R") + std::to_string(line * 100 + i);
            text += "\"\r\n";
        }
        test::TTempFolder::Write(csv, text);
        std::string box;
        // Keeps the text of the latest dialog for the check after the loop. The observer refers to
        // the local box, so it is removed before box goes out of scope.
        vcl::HeadlessMessageDialogs().SetObserver(
            [&box](const vcl::TMessageDialog& Dialog, TModalResult, vcl::TDialogAnswer) { box = Dialog.Message; });
        for (auto _ : state) {
            // The import reports through a message box, so its answer has to be waiting before the
            // call; one is queued per import.
            vcl::HeadlessMessageDialogs().QueueAnswer(mrOk);
            environment.Frame->ImportBomFile(csv, revisions[0]);
        }
        vcl::HeadlessMessageDialogs().SetObserver(nullptr);
        // Searching backwards from position 0 makes this a test of the beginning only, so text
        // after the item's name does not matter. With 100 lines the message must begin "Added:
        // 10000 BOM-Items Added To BEN0-W".
        if (box.rfind("Added: " + std::to_string(100 * lines) + " BOM-Items Added To BEN0-W", 0) != 0) state.SkipWithError(("the import said: " + box).c_str());
    }
    FreeApplicationAndScreen();
}
// One iteration per repetition, so that each timed import starts in a newly built environment and
// not on a BOM that already holds the same designators.
VELMORA_BENCHMARK(BM_ImportOf10000Designators)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Owner is the address of the caller's ComPtr, handed over as the last argument of the update;
// storing the result there lets it be used after the callback has returned.
void KeepResult(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList*) {
    *static_cast<ComPtr<IResult_AddUpdateList>*>(Owner) = ComPtr<IResult_AddUpdateList>(Result);
}

void BM_CompletionRefreshingOneRevisionOf5000Rows(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        const int rows = int(bench::Size(5000, 50));
        const std::vector<std::string> revisions = environment.AddItems("ROW", rows);
        TVelmoraFrame* frame = environment.Frame;
        frame->LoadCategories(SeedWorkspace, environment.Category, false);
        frame->LoadDItems(environment.Category, {}, true);
        // A revision edit of a row in the middle, completed as the portal completes it.
        const std::string target = revisions[size_t(rows / 2)];
        ComPtr<IULB_DItemRevision> copy;
        LifeCycleManagerInstance()->GetDItemRevision(WideString(target), copy);
        // The edit is made on a clone, so the record the manager handed out does not itself carry
        // the new description.
        ComPtr<IULB_DItemRevision> edited = records::CloneRecord(copy.Get());
        bench::Text(edited.Get(), &IULB_DItemRevision::SetDescription, std::string("Edited"));
        ComPtr<IResult_AddUpdateList> result;
        // The update goes straight to ULB, without the frame. The result is used in the next
        // statements, so KeepResult must have run by the time this call returns.
        environment.ULB->UpdateDItemRevisions(1, records::ListOfOne(edited.Get()).Get(), nullptr, &KeepResult, &result);
        ComPtr<IInterfaceList> context = NewInterfaceList();
        // The context names the routine that the completion belongs to; the frame receives it
        // inside the notification, as it would after an edit of its own.
        TLifeCycleManager::SetContextValue(context.Get(), TargetRoutineKey, EditRevisionRoutine);
        ComPtr<IPortalNotification> notification =
            MakeInterfaced<TPortalNotification_UpdateULB_DItemRevisions>(WideString(), result.Get(), context.Get())
                .As<IPortalNotification>();
        IPortalNotification* delivered = notification.Get();
        // The same notification is delivered in every iteration. The first delivery brings in the
        // new text and the later ones repeat the refresh, while building the notification stays
        // outside the timing.
        for (auto _ : state) frame->HandleNotification(delivered);
        TdxTreeListNode* row = frame->FindDItemNodeByRevision(target);
        // The row count must be unchanged as well as the text being new: a refresh that added or
        // dropped a row would fail here.
        if (frame->Grid_DItems->Count() != rows || !row ||
            row->Strings(frame->DItemColumn_Description->Index()) != "Edited")
            state.SkipWithError("the row was not refreshed");
        state.counters["rows"] = frame->Grid_DItems->Count();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_CompletionRefreshingOneRevisionOf5000Rows)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

// Three pairs give "Name0=Value0|Name1=Value1|Name2=Value2"; zero pairs give an empty text.
std::string ParameterText(int Pairs) {
    std::string text;
    for (int i = 0; i < Pairs; ++i) text += (i ? "|" : "") + std::string("Name") + std::to_string(i) + "=Value" + std::to_string(i);
    return text;
}

void BM_RewriteParameterText(benchmark::State& state) {
    const int pairs = int(bench::ArgumentSize(state));
    const std::string text = ParameterText(pairs);
    // The changed pair sits in the middle, Name250 of 500 or Name500 of 1,000, so the text before
    // and after it grows in step with the length.
    const std::string name = "Name" + std::to_string(pairs / 2);
    for (auto _ : state) benchmark::DoNotOptimize(SetParameterText(text, name, "Changed"));
    if (SetParameterText(text, name, "Changed").find(name + "=Changed") == std::string::npos) state.SkipWithError("no change");
}
VELMORA_BENCHMARK(BM_RewriteParameterText)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        verdict.AtMost("Import of 10,000 designators (s)", best.Seconds("BM_ImportOf10000Designators"), 2);
        verdict.AtMost("Completion refreshing one revision of 5,000 rows (ms)",
                       best.Seconds("BM_CompletionRefreshingOneRevisionOf5000Rows") * 1000, 1);
        // Doubling the pairs doubles linear work, a ratio of about 2, and quadruples quadratic
        // work, a ratio of about 4; 2.5 leaves room for noise and still tells them apart. The
        // suffixes are the Arg values the library appends to the benchmark's name.
        verdict.AtMost("Parameter rewrite, 1,000 pairs / 500 pairs",
                       best.Seconds("BM_RewriteParameterText/1000") / best.Seconds("BM_RewriteParameterText/500"), 2.5);
    });
}
