// The "Update Repository" dialog, headless, over updates of the test's own: how it groups and
// shows them, the order it runs them in, its question before removals, its Done and Message
// cells and "Finish", re-runs, what stays disabled while it runs, the enable commands, the links
// and the cells' colours.
#include "src/import/Form_RepositoryUpdate.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Shell.h"
#include "platform/win/WindowSystem.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "src/import/Form_ViewReport.h"
#include "src/import/OldDesignLibrary.h"
#include "src/import/RepositoryUpdates.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <deque>

namespace velmora {
namespace {

using vcl::HeadlessMessageDialogs;
using vcl::TDialogAnswer;
using vcl::TMessageDialog;
using Texts = std::vector<std::string>;

// An update whose kind, key and answers the test gives; each execution takes the next answer
// (empty: done) and notes itself in the run log. Kinds differ by the template's number.
class TFakeUpdateBase : public TRepositoryUpdate {
public:
    // Runs belongs to the fixture and is only pointed to, so it has to outlive the update.
    TFakeUpdateBase(std::string Kind, std::string Key, std::string Text, Texts* Runs)
        : FKind(std::move(Kind)), FKey(std::move(Key)), FText(std::move(Text)), FRuns(Runs) {}
    std::string KindName() const override { return FKind; }
    std::string SortKey() const override { return FKey; }
    std::string Description() const override { return FText; }
    std::string RecordLink() const override { return Link; }
    // Compared as text, which works because the keys used here all have three digits: "000" and
    // "040" count as removals, "100" and "140" do not.
    bool DeletesRecords() const override { return FKey < "100"; }
    std::string Execute() override {
        // Noted before the answer is taken, so a run that fails also appears in the log.
        FRuns->push_back(FText);
        if (Answers.empty()) return {};
        std::string answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // Failure texts for the coming executions, one each. Once the queue is empty the update
    // succeeds, so a single entry means it fails the first time and works the second.
    std::deque<std::string> Answers;
    std::string Link;

private:
    std::string FKind, FKey, FText;
    Texts* FRuns;
};
template <int Kind>
class TFakeUpdate final : public TFakeUpdateBase {
    using TFakeUpdateBase::TFakeUpdateBase;
};

class RepositoryUpdateForm : public ::testing::Test {
protected:
    void SetUp() override {
        Client = MakeInterfaced<test::TTestClient>();
        Scope = std::make_unique<test::TClientScope>(Client.Get());
        HeadlessMessageDialogs().ClearAnswers();
        // Collects the text of each message dialog, so a test can check what was asked and also
        // that nothing was.
        HeadlessMessageDialogs().SetObserver([this](const TMessageDialog& dialog, TModalResult, TDialogAnswer) {
            Questions.push_back(dialog.Message);
        });
    }
    void TearDown() override {
        // Removed first, because the observer holds a pointer to this fixture and must not be
        // called after it is gone.
        HeadlessMessageDialogs().SetObserver(nullptr);
        HeadlessMessageDialogs().ClearAnswers();
        // The form is created without an owner, so it is freed here, while the client scope and
        // the updates it shows still exist. It is null when the test never called Open.
        if (Form) Form->Free();
        Scope.reset();
        FreeMainImageList();
    }
    template <int Kind>
    TFakeUpdateBase* AddUpdate(const std::string& KindName, const std::string& Key, const std::string& Text) {
        // List takes ownership; the pointer returned stays usable for setting Answers or Link
        // while the list holds the update.
        return static_cast<TFakeUpdateBase*>(List.Add(std::make_unique<TFakeUpdate<Kind>>(KindName, Key, Text, &Runs)));
    }
    // Two adds of one kind, one of another, and a removal.
    void AddTheUsualUpdates() {
        // Added out of order on purpose: neither the rows shown nor the execution may follow the
        // order of the adds.
        AddUpdate<1>("Add DItem", "140", "RES0002 Resistors");
        AddUpdate<2>("Add Category", "100", "Resistors");
        AddUpdate<1>("Add DItem", "140", "RES0001 Resistors");
        AddUpdate<3>("Remove Document", "000", "old.pdf");
    }
    // Updates have to be added before this, since the rows are built in LoadUpdates. The form
    // works on the same objects as the test, so an answer or link set afterwards still takes
    // effect.
    TRepositoryUpdateForm& Open() {
        Form = Create<TRepositoryUpdateForm>(nullptr);
        Form->LoadUpdates(&Library, List);
        return *Form;
    }
    TdxTreeList& Grid() { return *Form->MainGrid; }
    // Each row shown: its Action text as drawn, indented for update rows, with its Enable, Done
    // and Message cells.
    Texts Rows() {
        // An update row reads "  action | enable | done | message", and empty cells leave their
        // place blank. A row without an update behind it is a kind row and appears with its count,
        // as in "Add DItem (2 Items)".
        Texts rows;
        for (int i = 0; i < Grid().VisibleRowCount(); ++i) {
            TdxTreeListNode* row = Grid().VisibleRow(i);
            if (!TRepositoryUpdateForm::UpdateOf(row)) {
                rows.push_back(TRepositoryUpdateForm::KindRowText(row));
                continue;
            }
            rows.push_back("  " + row->Strings(ucAction) + " | " + row->Strings(ucEnable) + " | " + row->Strings(ucDone) +
                           " | " + row->Strings(ucMessage));
        }
        return rows;
    }
    // Finds the first visible row with this Action text. If there is none, the failure names the
    // text and the result is null.
    TdxTreeListNode* Row(const std::string& Action) {
        for (int i = 0; i < Grid().VisibleRowCount(); ++i)
            if (Grid().VisibleRow(i)->Strings(ucAction) == Action) return Grid().VisibleRow(i);
        ADD_FAILURE() << Action;
        return nullptr;
    }
    void ClickMenu(TMenuItem* Item) { Item->Click(); }

    // Declared before Scope, so the client is destroyed after the scope that refers to it.
    ComPtr<test::TTestClient> Client;
    std::unique_ptr<test::TClientScope> Scope;
    // Has no account behind it; the fake updates never touch the library, and one test reads its
    // Report.
    TDesignItemLibrary Library{nullptr};
    TRepositoryUpdateList List;
    Texts Runs, Questions;
    TRepositoryUpdateForm* Form = nullptr;
};

TEST_F(RepositoryUpdateForm, KindRowsShowAlphabeticallyWithTheirCountsAndEveryUpdateEnabled) {
    AddTheUsualUpdates();
    Open();
    // The kinds are listed by name, so the removal is shown last although it will run first.
    // Within "Add DItem" the two rows are ordered by their text.
    EXPECT_EQ("Update Repository", Form->Caption());
    EXPECT_EQ((Texts{"Add Category (1 Item)", "  Resistors | True |  | ", "Add DItem (2 Items)",
                     "  RES0001 Resistors | True |  | ", "  RES0002 Resistors | True |  | ",
                     "Remove Document (1 Item)", "  old.pdf | True |  | "}),
              Rows());
    EXPECT_TRUE(Form->UpdateRepositoryButton->Enabled());
    // Before anything has run, closing the dialog counts as cancelling; the next test shows how
    // this changes.
    EXPECT_EQ("Cancel", Form->CloseButton->Caption());
    EXPECT_EQ(mrCancel, Form->CloseButton->ModalResult());
}

TEST_F(RepositoryUpdateForm, RemovalsRunFirstAfterTheQuestionAndEachRowShowsItsOutcome) {
    AddTheUsualUpdates();
    // Item(2) is RES0001, the third update added. It gets one failure text, so its first execution
    // fails and its second succeeds.
    static_cast<TFakeUpdateBase*>(List.Item(2))->Answers = {"Failed To Add DItem: RES0001"};
    Open();
    // The answer has to be queued before the click, because the dialog asks its question during
    // it.
    HeadlessMessageDialogs().QueueAnswer(mrYes);
    Form->UpdateRepositoryButton->Click();
    EXPECT_EQ((Texts{"1 of the enabled updates delete records that the library does not have, with everything that "
                     "depends on them. Continue?"}),
              Questions);
    // Execution follows the sort key: "000", then "100", then the two with "140", which are
    // ordered by their text. RES0002 still runs after RES0001 has failed.
    EXPECT_EQ((Texts{"old.pdf", "Resistors", "RES0001 Resistors", "RES0002 Resistors"}), Runs);
    EXPECT_EQ((Texts{"Add Category (1 Item)", "  Resistors | True | True | ", "Add DItem (2 Items)",
                     "  RES0001 Resistors | True | False | Failed To Add DItem: RES0001",
                     "  RES0002 Resistors | True | True | ", "Remove Document (1 Item)", "  old.pdf | True | True | "}),
              Rows());
    // Once something has run, closing is no longer a cancel: the caption and the modal result
    // change together.
    EXPECT_EQ("Finish", Form->CloseButton->Caption());
    EXPECT_EQ(mrOk, Form->CloseButton->ModalResult());
    EXPECT_TRUE(Form->UpdateRepositoryButton->Enabled()) << "the failed row can run again";

    // Again: only the failed row runs, no question (no removal left), and its message stays.
    Runs.clear();
    ClickMenu(Form->MenuItem_ExecuteChanges);
    EXPECT_EQ(Texts{"RES0001 Resistors"}, Runs);
    // The count stays at one because the removal is already done and no longer counts among those
    // to run.
    EXPECT_EQ(1u, Questions.size());
    // Index 3 is RES0001: the Category row, its update and the DItem row come before it. Done
    // turns to True, while the Message cell keeps the earlier text.
    EXPECT_EQ("  RES0001 Resistors | True | True | Failed To Add DItem: RES0001", Rows()[3]);
    EXPECT_FALSE(Form->UpdateRepositoryButton->Enabled());
}

TEST_F(RepositoryUpdateForm, NoToTheQuestionRunsNothing) {
    AddTheUsualUpdates();
    AddUpdate<4>("Remove Category", "040", "Old");
    Open();
    HeadlessMessageDialogs().QueueAnswer(mrNo);
    Form->ExecuteEnabledUpdates();
    ASSERT_EQ(1u, Questions.size());
    // The count takes in both removals, old.pdf with key "000" and Old with "040".
    EXPECT_EQ(0u, Questions[0].find("2 of the enabled updates delete records")) << Questions[0];
    EXPECT_EQ(Texts{}, Runs);
    // Refusing leaves the dialog as if nothing had been started, so it can still be cancelled.
    EXPECT_EQ("Cancel", Form->CloseButton->Caption());
    // With the removals disabled nothing is asked.
    Form->SetUpdateEnabled(false, Row("old.pdf"));
    Form->SetUpdateEnabled(false, Row("Old"));
    Form->ExecuteEnabledUpdates();
    // The earlier question is still the only one, and no further answer was queued for another.
    EXPECT_EQ(1u, Questions.size());
    EXPECT_EQ((Texts{"Resistors", "RES0001 Resistors", "RES0002 Resistors"}), Runs);
}

TEST_F(RepositoryUpdateForm, WhileAnUpdateRunsNothingCanStartAnother) {
    AddUpdate<2>("Add Category", "100", "Resistors");
    AddUpdate<1>("Add DItem", "140", "RES0001 Resistors");
    Open();
    int checked = 0;
    // Called as each update is about to run, so the checks inside see the form in the middle of an
    // execution. The counter proves that they ran at all: two updates make two calls.
    Form->OnUpdateStarting = [&](TRepositoryUpdate*) {
        ++checked;
        EXPECT_TRUE(Form->Executing());
        EXPECT_FALSE(Form->UpdateRepositoryButton->Enabled());
        for (TMenuItem* item : {Form->MenuItem_ExecuteChanges, Form->MenuItem_EnableAll, Form->MenuItem_DisableAll,
                                Form->MenuItem_EnableSelected, Form->MenuItem_DisableSelected,
                                Form->MenuItem_EnableGroup, Form->MenuItem_DisableGroup})
            EXPECT_FALSE(item->Enabled()) << item->Caption();
        // A second execution and the enable commands do nothing meanwhile.
        Form->ExecuteEnabledUpdates();
        // The handler is called directly, past the item's disabled state, so it has to check for a
        // running execution by itself.
        Form->MenuItem_DisableAll->OnClick(Form->MenuItem_DisableAll);
    };
    Form->ExecuteEnabledUpdates();
    EXPECT_EQ(2, checked);
    // Had the nested call started a run, the names would appear here more than once.
    EXPECT_EQ((Texts{"Resistors", "RES0001 Resistors"}), Runs);
    EXPECT_FALSE(Form->Executing());
    EXPECT_TRUE(Form->MenuItem_ExecuteChanges->Enabled());
    // Had the DisableAll called during the run taken effect, this cell would read "False".
    EXPECT_EQ("True", Row("Resistors")->Strings(ucEnable));
}

TEST_F(RepositoryUpdateForm, TheEnableCommandsActOnAllOnTheSelectionAndOnTheFocusedRowsKind) {
    AddTheUsualUpdates();
    Open();
    // By kind: the focused update row's kind only.
    Row("RES0001 Resistors")->SetFocused(true);
    // The focus is on one row of the kind, yet both of its updates change, while the row of
    // another kind keeps its value.
    Form->MenuItem_DisableGroup->OnClick(Form->MenuItem_DisableGroup);
    EXPECT_EQ("False", Row("RES0001 Resistors")->Strings(ucEnable));
    EXPECT_EQ("False", Row("RES0002 Resistors")->Strings(ucEnable));
    EXPECT_EQ("True", Row("Resistors")->Strings(ucEnable));
    // The focused kind row stands for its updates.
    Grid().Items(1)->SetFocused(true);
    // Items counts the kind rows in their alphabetical order, so index 1 is "Add DItem".
    Form->MenuItem_EnableGroup->OnClick(Form->MenuItem_EnableGroup);
    EXPECT_EQ("True", Row("RES0002 Resistors")->Strings(ucEnable));
    // The selection.
    Grid().ClearSelection();
    // The two selected rows belong to different kinds, which shows that this command goes by the
    // selection and not by the focused row's kind.
    Row("old.pdf")->SetSelected(true);
    Row("Resistors")->SetSelected(true);
    Form->MenuItem_DisableSelected->OnClick(Form->MenuItem_DisableSelected);
    EXPECT_EQ("False", Row("old.pdf")->Strings(ucEnable));
    EXPECT_EQ("False", Row("Resistors")->Strings(ucEnable));
    EXPECT_EQ("True", Row("RES0001 Resistors")->Strings(ucEnable));
    // All, and the button follows.
    Form->MenuItem_DisableAll->OnClick(Form->MenuItem_DisableAll);
    EXPECT_FALSE(Form->UpdateRepositoryButton->Enabled());
    // Called directly although the button is disabled: with no update enabled it runs nothing, and
    // the dialog stays on "Cancel".
    Form->ExecuteEnabledUpdates();
    EXPECT_EQ(Texts{}, Runs);
    EXPECT_EQ("Cancel", Form->CloseButton->Caption());
    Form->MenuItem_EnableAll->OnClick(Form->MenuItem_EnableAll);
    EXPECT_TRUE(Form->UpdateRepositoryButton->Enabled());
}

TEST_F(RepositoryUpdateForm, AClickOnAnEnableCellFlipsUpdateRowsAndLeavesKindRows) {
    AddTheUsualUpdates();
    Open();
    Form->Show();
    TdxTreeListNode* row = Row("Resistors");
    TdxTreeListNode* kindRow = Grid().Items(0);
    auto clickEnable = [&](TdxTreeListNode* node) {
        // The centre of the cell is passed to the grid's mouse handler, so the form has to find
        // the row and column from the coordinates, as with a real click.
        const RECT cell = Grid().CellRect(node, Grid().Columns(ucEnable));
        Grid().OnMouseDown(&Grid(), mbLeft, TShiftState(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    };
    clickEnable(row);
    EXPECT_EQ("False", row->Strings(ucEnable));
    clickEnable(row);
    EXPECT_EQ("True", row->Strings(ucEnable));
    clickEnable(kindRow);
    // A kind row has no value of its own to flip, and clicking it does not pass on to its updates.
    EXPECT_EQ("", kindRow->Strings(ucEnable));
    EXPECT_EQ("True", row->Strings(ucEnable));
}

TEST_F(RepositoryUpdateForm, ADoneAddBecomesALinkThatCopiesAndOpens) {
    TFakeUpdateBase* add = AddUpdate<1>("Add DItem", "140", "RES0001 Resistors");
    Open();
    Form->Show();
    TdxTreeListNode* row = Row("RES0001 Resistors");
    row->SetFocused(true);
    // The popup handler sets which items are enabled, so it has to be called again after the run
    // before the item is checked.
    Form->MainMenu->OnPopup(Form->MainMenu);
    EXPECT_FALSE(Form->MenuItem_CopyShortcut->Enabled()) << "no link before the add";
    // Set only now, as for a record that gets its link by being added. The form asks for the link
    // after the execution and puts it into the URL column.
    add->Link = "https://portal.invalid/record/{GUID}";
    Form->ExecuteEnabledUpdates();
    EXPECT_EQ("https://portal.invalid/record/{GUID}", row->Strings(ucURL));
    Form->MainMenu->OnPopup(Form->MainMenu);
    EXPECT_TRUE(Form->MenuItem_CopyShortcut->Enabled());
    Form->MenuItem_CopyShortcut->OnClick(Form->MenuItem_CopyShortcut);
    EXPECT_EQ(u"https://portal.invalid/record/{GUID}", velmora::win::ClipboardText());

    // A click on the link's text opens it; the opener failing says so.
    std::vector<std::string> opened;
    bool opens = true;
    // Replaces the opener with one that notes the target, so no browser starts. The previous
    // opener is kept and put back at the end, since the setting is global.
    const win::TShellOpener previous = win::SetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        return opens;
    });
    const RECT cell = Grid().CellRect(row, Grid().Columns(ucAction));
    // 30 pixels in from the cell's left edge lies on the text. The text ends before the right
    // edge, so a point there is in the same cell but not on the link.
    const int x = cell.left + 30, y = (cell.top + cell.bottom) / 2;
    EXPECT_TRUE(Form->IsOverLinkText(row, x, y));
    EXPECT_FALSE(Form->IsOverLinkText(row, cell.right - 2, y)) << "right of the text";
    Grid().OnMouseDown(&Grid(), mbLeft, TShiftState(), x, y);
    EXPECT_EQ(Texts{"https://portal.invalid/record/{GUID}"}, opened);
    Grid().OnMouseMove(&Grid(), TShiftState(), x, y);
    // Moving over the link shows its address and the hand cursor; this needs no click.
    EXPECT_EQ("https://portal.invalid/record/{GUID}", Form->DebugLabel->Caption());
    EXPECT_EQ(crHandPoint, Grid().Cursor());
    opens = false;
    Form->OpenLink("https://portal.invalid/record/{GUID}");
    EXPECT_EQ(Texts{"Cannot Start Internet Explorer"}, Questions);
    // Only web addresses are opened.
    Form->OpenLink("file:///etc/passwd");
    // The two entries are the click and the attempt that failed. The file address never reached
    // the opener.
    EXPECT_EQ(2u, opened.size());
    win::SetShellOpener(previous);
}

TEST_F(RepositoryUpdateForm, CellsAreColouredByRowKindStateAndSelection) {
    AddTheUsualUpdates();
    Open();
    Form->SetUpdateEnabled(false, Row("old.pdf"));
    // Filling the URL cell is enough to make this a row with a link, without running its update.
    Row("RES0002 Resistors")->SetStrings(ucURL, "https://portal.invalid/record/x");
    Grid().ClearSelection();
    TBitmap bitmap;
    // The same size as the cell rectangle below, so the handler fills the whole bitmap.
    bitmap.SetSize(200, 20);
    // The colour a cell is drawn with, and whether its font is underlined.
    auto draw = [&](TdxTreeListNode* node, int column, TColor* font = nullptr) {
        TdxTreeListDrawCellInfo info;
        info.Canvas = &bitmap.Canvas();
        info.Rect = RECT{0, 0, 200, 20};
        info.Node = node;
        info.Column = Grid().Columns(column);
        Grid().OnCustomDrawCell(&Grid(), info);
        // Done tells the grid that the handler has drawn the cell itself.
        EXPECT_TRUE(info.Done);
        if (font) *font = info.Canvas->Font().Color();
        // Read at the right edge, past the end of the text, so the pixel shows the background and
        // not a letter.
        return ColorToRGB(bitmap.Canvas().Pixel(199, 10));
    };
    TColor font = clNone;
    EXPECT_EQ(RGB(128, 128, 128), draw(Grid().Items(0), ucAction, &font)) << "kind row";
    EXPECT_EQ(ColorToRGB(clWhite), ColorToRGB(font));
    EXPECT_EQ(ColorToRGB(clSilver), draw(Row("old.pdf"), ucAction)) << "disabled";
    EXPECT_EQ(ColorToRGB(Form->RowColor), draw(Row("Resistors"), ucAction));
    EXPECT_EQ(ColorToRGB(Form->DoneColumnColor), draw(Row("Resistors"), ucDone));
    EXPECT_FALSE(bitmap.Canvas().Font().Style().Contains(fsUnderline));
    draw(Row("RES0002 Resistors"), ucAction);
    EXPECT_TRUE(bitmap.Canvas().Font().Style().Contains(fsUnderline)) << "a row with a link";
    Row("Resistors")->SetStrings(ucDone, "False");
    // The update is still enabled, so here the silver comes from the "False" in the Done cell.
    EXPECT_EQ(ColorToRGB(clSilver), draw(Row("Resistors"), ucMessage)) << "failed";
    Row("Resistors")->SetSelected(true);
    // This row is also the failed one, so the check shows that selection wins over the failed
    // colour.
    EXPECT_EQ(ColorToRGB(clHighlight), draw(Row("Resistors"), ucMessage, &font)) << "selected";
    EXPECT_EQ(ColorToRGB(clHighlightText), ColorToRGB(font));
    // If the two colours were equal, the checks above could not tell the Done column from the
    // others.
    EXPECT_NE(Form->RowColor, Form->DoneColumnColor);
}

TEST_F(RepositoryUpdateForm, ViewReportShowsTheLibrarysReportLines) {
    Library.Report = {"Missing Category: Misc", "Unused Document : y.pdf"};
    AddUpdate<2>("Add Category", "100", "Resistors");
    Open();
    // The report dialog is modal: read while it starts, then refused.
    struct TReportWatch : TModalObserver {
        bool ModalStarted(TCustomForm& form) override {
            Caption = form.Caption();
            if (auto* report = dynamic_cast<TViewReportForm*>(&form))
                for (int i = 0; i < report->ReportRichEdit->Lines()->Count(); ++i)
                    Lines.push_back(report->ReportRichEdit->Lines()->Get(i));
            // Returning false ends the dialog at once, so the lines have to be copied above, while
            // the form still exists.
            return false;
        }
        bool ModalStep(TCustomForm&) override { return false; }
        std::string Caption;
        Texts Lines;
    } watch;
    TModalObserver* previous = SetModalObserver(&watch);
    Form->MenuItem_ViewReport->OnClick(Form->MenuItem_ViewReport);
    // The watch is a local object, so the previous observer is put back before it goes out of
    // scope.
    SetModalObserver(previous);
    EXPECT_EQ("View Report", watch.Caption);
    EXPECT_EQ(Library.Report, watch.Lines);
}

}  // namespace
}  // namespace velmora
