// The find dialog and the grid's wide-text editor. Targets, judged by the best of the repetitions:
// - opening the find dialog (made, prepared for the find command, shown and closed): under 20 ms;
// - typing 1,000 characters into a text cell's wide in-place editor costs at most 1.2 times typing
//   them into a TXPEdit of the same size, in the same run.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/FindReplInFilesDlg.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPUtils.h"
#include "rtl/xp/xpdxEdit.h"

#include "bench/BenchVerdict.h"

#include <memory>

namespace {

using namespace velmora;

// Each benchmark makes one as a local ahead of its loop, so starting and finishing the libraries
// stays out of the timed iterations. The destructor takes things down in reverse: search dialogs,
// then the grid's editors, then the edits and the library under them, and the application and
// screen last.
struct TLibrary {
    TLibrary() {
        win::ResetWindowSystem();
        UseLuna = true;
        StartXPLibrary();
        InstallXPDXEditors();
        InstallSearchDialogs();
    }
    ~TLibrary() {
        FreeSearchSettings();
        RemoveSearchDialogs();
        RemoveXPDXEditors();
        FinishXPEdits();
        FinishXPExtEdits();
        FinishXPLibrary();
        FreeApplicationAndScreen();
    }
};

void BM_OpenFindDialog(benchmark::State& state) {
    TLibrary library;
    for (auto _ : state) {
        // Made without an owner, so the loop has to free the form itself; the making and the
        // freeing are both part of the time measured.
        TCustomForm* form = FindDialogClass()(nullptr);
        form->Perform(EM_PREPARESEARCHDIALOG, 0, ecSearchFind);
        form->Show();
        // Handles what showing the form has queued while the clock runs, so that work counts as
        // opening.
        win::ProcessMessages();
        form->Hide();
        form->Free();
    }
}
VELMORA_BENCHMARK(BM_OpenFindDialog)->Unit(benchmark::kMillisecond)->Repetitions(3);

// A shown form with a grid of one text column and a TXPEdit as wide as the column.
struct TTypingView {
    // The column and the edit are both 200 wide, to keep the two typing figures comparable. The
    // form owns both controls, so freeing it frees them too.
    TTypingView() {
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 400, 200);
        Tree = new TdxTreeList(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(0, 0, 300, 120);
        Tree->CreateColumn(TdxTreeListColumn::Class)->SetWidth(200);
        Tree->SetOptions(TdxTreeListOptions{aoEditing});
        Tree->SetEnableUnicodeSupport(true);
        // The one row starts empty, so the text's length after typing equals the number of
        // characters sent.
        Tree->Add()->SetStrings(0, "");
        Edit = new TXPEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(0, 150, 200, 18);
        Form->Show();
        win::ProcessMessages();
    }
    ~TTypingView() { Form->Free(); }
    // Focus, row and column are set before ShowEditor, which opens the editor on the focused cell.
    // Gives the handle of the editor's inner control, the window that takes the characters, or
    // null when no editor opened.
    HWND OpenCellEditor() {
        Tree->SetFocus();
        Tree->SetFocusedNode(Tree->Items(0));
        Tree->SetFocusedColumn(0);
        Tree->ShowEditor();
        win::ProcessMessages();
        return Tree->InplaceEditor() ? Tree->InplaceEditor()->EditorControl().Handle() : nullptr;
    }
    TForm* Form;
    TdxTreeList* Tree;
    TXPEdit* Edit;
};

// The characters typed.
int Typed() { return int(bench::Size(1000, 10)); }

// SendMessage returns only after the window has handled the character, so no typing is left over
// when the clock stops. The letters run from a to z and start again: i = 25 sends z, i = 26 sends
// a.
void TypeInto(HWND window) {
    for (int i = 0; i < Typed(); ++i) SendMessage(window, WM_CHAR, WPARAM(u'a' + i % 26), 1);
}

void BM_TypeInWideEditor(benchmark::State& state) {
    TLibrary library;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TTypingView>();
        HWND editor = view->OpenCellEditor();
        // Any other editor class would make the ratio compare the wrong control, so the run is
        // marked as failed.
        if (!editor || !dynamic_cast<TdxInplaceTreeListTextEditW*>(view->Tree->InplaceEditor())) {
            state.SkipWithError("no wide editor opened");
            break;
        }
        state.ResumeTiming();
        TypeInto(editor);
        state.PauseTiming();
        // Lost characters would make the typing look cheaper than it is.
        if (int(view->Tree->InplaceEditor()->GetEditingText().size()) != Typed()) state.SkipWithError("not all typed");
        view.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise repeat until the timed part alone filled
// its minimum time, building an untimed view for every pass.
VELMORA_BENCHMARK(BM_TypeInWideEditor)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_TypeInXPEdit(benchmark::State& state) {
    TLibrary library;
    for (auto _ : state) {
        state.PauseTiming();
        // The same view as for the cell editor, grid included, so both runs type on a like form.
        auto view = std::make_unique<TTypingView>();
        view->Edit->SetFocus();
        win::ProcessMessages();
        state.ResumeTiming();
        TypeInto(view->Edit->Handle());
        state.PauseTiming();
        if (int(view->Edit->WideText().size()) != Typed()) state.SkipWithError("not all typed");
        view.reset();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_TypeInXPEdit)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("opening the find dialog (ms)", best.Seconds("BM_OpenFindDialog") * 1000, 20);
        // Both runs type the same number of characters, so the units cancel: 6 ms against 5 ms
        // gives 1.2, the limit itself.
        verdict.AtMost("typing in the wide cell editor / typing in TXPEdit",
                       best.Seconds("BM_TypeInWideEditor") / best.Seconds("BM_TypeInXPEdit"), 1.2);
    });
}
