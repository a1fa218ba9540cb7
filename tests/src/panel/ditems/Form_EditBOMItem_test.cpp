// "Add BOM Item" and "Edit BOM Item" over the D-Items commands' store: the proposed designator,
// the order of the checks, the child chosen in the revision browser (answered by the test), the
// refusal of the parent itself and of a child whose bill of materials uses the parent, and what
// the run routines hand back.
#include "src/panel/ditems/Form_EditBOMItem.h"

#include "rtl/xp/XPEdits2.h"
#include "src/panel/ditems/DItemsCommandRules.h"
#include "rtl/xp/XPExtEdits.h"
#include "tests/src/panel/ditems/DItemsCommandsTesting.h"

namespace velmora::test {
namespace {

using records::Text;

// Drives the add and edit dialogs for a bill-of-materials item from start to finish. A test stores
// the call under test in Action, queues callbacks in Steps for the "test-step" lines, and then
// RunScript plays the user's input. The revision browser is replaced by a chooser that hands out
// prepared GUIDs, so a test decides which child is picked. Results are judged by the returned
// flag, by the record left in the caller's pointer and by the message boxes collected on the way.
class EditBOMItemDialog : public TDItemsCommandsTest {
protected:
    // The browser answers with these GUIDs, one per opening; it remembers what it was asked.
    TDItemsChoosers Browser(std::vector<std::string> Answers) {
        // The returned chooser owns its answers, because they are moved into the lambda. It also
        // holds this, so it must not be called after the fixture is gone.
        TDItemsChoosers choosers;
        choosers.SelectDItemRevision = [this, Answers = std::move(Answers)](
                                           const std::string& Workspace, const std::string& Initial,
                                           std::string& Chosen) mutable {
            // Recorded before the answers are looked at, so an opening that ends without a choice
            // is remembered too.
            Asked.push_back(Workspace + "|" + Initial);
            // With no answers left the chooser returns false and leaves Chosen as it was, as if
            // the user had cancelled the browser.
            if (Answers.empty()) return false;
            Chosen = Answers.front();
            Answers.erase(Answers.begin());
            return true;
        };
        return choosers;
    }
    std::vector<std::string> Asked;
};

// One dialog takes three refused OK clicks and a fourth that succeeds, so the order of the
// messages shows the order of the checks. "  " fails as blank, "R1,R2" fails on the comma, and "
// R4 " passes both and gets as far as the missing child. Only after the step has picked a child
// does OK close the dialog.
TEST_F(EditBOMItemDialog, AddingChecksDesignatorThenChildAndGivesANewItemUnderTheParent) {
    TDItemsChoosersOverride browser(Browser({ditems::RES0001_W}));
    ComPtr<IULB_BomItem> item;
    bool result = false;
    Action = [&] { result = RunAddBOMItemDialog(Revision(ditems::RES0002_W).Get(), item); };
    // This runs at the "test-step" line, after the third refusal. Picking the child any earlier
    // would let " R4 " close the dialog and the third message would never appear.
    Steps.push_back([](TCustomForm* Form) { dynamic_cast<TEditBOMItemDialog*>(Form)->ChildRevisionButtonClick(); });
    RunScript(
        "expect-modal TEditBOMItemDialog\n"
        "test-run\n"
        "check Edit_Designator Text Designator\n"
        "check Edit_ParentRevision Text RES0002-W\n"
        "set Edit_Designator Text \"  \"\n"
        "click Button_Ok\n"
        "set Edit_Designator Text \"R1,R2\"\n"
        "click Button_Ok\n"
        "set Edit_Designator Text \" R4 \"\n"
        "click Button_Ok\n"
        "test-step\n"
        "check Edit_ChildRevision Text RES0001-W\n"
        "set Edit_Note Text \" near U1 \"\n"
        "click Button_Ok\n");
    ASSERT_TRUE(result);
    ASSERT_TRUE(item);
    EXPECT_EQ((std::vector<std::string>{"Please enter a designator.", DesignatorCommaText,
                                        "Please select a child design item revision."}),
              Messages());
    // Typed as " R4 " and " near U1 ", so both texts are stored without their outer spaces.
    EXPECT_EQ("R4", Text(item.Get(), &IULB_BomItem::GetDesignator));
    EXPECT_EQ("near U1", Text(item.Get(), &IULB_BomItem::GetNote));
    EXPECT_EQ(ditems::RES0001_W, Text(item.Get(), &IULB_BomItem::GetChildItemGUID));
    EXPECT_EQ(ditems::RES0002_W, Text(item.Get(), &IULB_BomItem::GetParentItemGUID));
    EXPECT_EQ(ditems::Beta, Text(item.Get(), &IULB_BomItem::GetOwnerWorkspaceGUID));
    // A single entry means the browser opened once. The part after the bar is empty because no
    // child had been chosen by then.
    EXPECT_EQ((std::vector<std::string>{std::string(ditems::Beta) + "|"}), Asked) << "the parent's workspace";
}

// Both children are refused as soon as the browser returns them, before OK is clicked: the edit
// still shows RES0001-W. The OK that follows therefore finds nothing changed and the run routine
// returns false.
TEST_F(EditBOMItemDialog, TheParentAndAChildThatUsesItAreRefusedAndThePreviousChildStays) {
    struct Case {
        const char* Name;
        const char* Child;
        const char* Message;
    } cases[] = {
        {"the parent itself", ditems::RES0002_W, ParentAsChildText},
        {"RES0003-W uses RES0002-W", ditems::RES0003_W, ChildUsesParentText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case expects exactly one message, so what the previous case showed has to go first.
        Shown.clear();
        // Fetched again for each case because the run routine takes the pointer by reference and
        // may replace it.
        ComPtr<IULB_BomItem> item(Record<IULB_BomItem>(&TLifeCycleManager::GetBomItem, ditems_commands::BomR3));
        ASSERT_TRUE(item);
        TDItemsChoosersOverride browser(Browser({c.Child}));
        // Starts as true, so the false expected below must have been written by the run routine.
        bool result = true;
        Action = [&] { result = RunEditBOMItemDialog(item); };
        Steps.push_back([](TCustomForm* Form) { dynamic_cast<TEditBOMItemDialog*>(Form)->ChildRevisionButtonClick(); });
        RunScript(
            "expect-modal TEditBOMItemDialog\n"
            "test-run\n"
            "test-step\n"
            "check Edit_ChildRevision Text RES0001-W\n"
            "click Button_Ok\n");
        EXPECT_FALSE(result) << "nothing changed";
        EXPECT_EQ(std::vector<std::string>{c.Message}, Messages());
        EXPECT_EQ(std::vector<std::string>{"Error"}, Captions());
    }
}

// Runs the dialog twice on the same record. The first OK changes nothing and must leave the
// pointer alone, which is why the second run can start from the original again. The second changes
// the note and must put a different object into item.
TEST_F(EditBOMItemDialog, EditingOnlyTheNoteGivesACopyAndEditingNothingLeavesTheRecord) {
    ComPtr<IULB_BomItem> original = Record<IULB_BomItem>(&TLifeCycleManager::GetBomItem, ditems_commands::BomR2);
    ComPtr<IULB_BomItem> item(original);
    bool result = true;
    Action = [&] { result = RunEditBOMItemDialog(item); };
    RunScript("expect-modal TEditBOMItemDialog\ntest-run\ncheck Edit_Designator Text R2\nclick Button_Ok\n");
    EXPECT_FALSE(result);
    // Compares addresses, not contents: an equal copy handed back here would fail.
    EXPECT_EQ(original.Get(), item.Get()) << "the caller's record is left as it was";

    Action = [&] { result = RunEditBOMItemDialog(item); };
    RunScript("expect-modal TEditBOMItemDialog\ntest-run\nset Edit_Note Text \"fitted last\"\nclick Button_Ok\n");
    ASSERT_TRUE(result);
    // The edit lands in a separate object. Writing into the original would change the record that
    // the store still holds.
    EXPECT_NE(original.Get(), item.Get());
    EXPECT_EQ("fitted last", Text(item.Get(), &IULB_BomItem::GetNote));
    EXPECT_EQ("R2", Text(item.Get(), &IULB_BomItem::GetDesignator));
    // The copy keeps the GUID, so it still stands for the same stored item and not for a new one.
    EXPECT_EQ(ditems_commands::BomR2, Text(item.Get(), &IULB_BomItem::GetGUID));
    EXPECT_EQ("", Text(original.Get(), &IULB_BomItem::GetNote)) << "the snapshot's record is untouched";
}

// A designator of 100 characters must come back at full length, with nothing cut by the edit or by
// the record. It has no comma and no blank, so the designator checks let it through.
TEST_F(EditBOMItemDialog, ALongDesignatorIsKeptWhole) {
    TDItemsChoosersOverride browser(Browser({ditems::RES0001_W}));
    ComPtr<IULB_BomItem> item;
    Action = [&] { RunAddBOMItemDialog(Revision(ditems::RES0002_W).Get(), item); };
    // A child is picked first, since without one OK would be refused and item would stay empty.
    Steps.push_back([](TCustomForm* Form) { dynamic_cast<TEditBOMItemDialog*>(Form)->ChildRevisionButtonClick(); });
    const std::string designator(100, 'R');
    RunScript("expect-modal TEditBOMItemDialog\ntest-run\ntest-step\nset Edit_Designator Text " + designator +
              "\nclick Button_Ok\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(designator, Text(item.Get(), &IULB_BomItem::GetDesignator));
}

// The captions, in the form's Tahoma 8 pt, end before the edits beside them: none is cut.
TEST_F(EditBOMItemDialog, EachCaptionEndsBeforeTheEditBesideIt) {
    ComPtr<IULB_BomItem> item;
    Action = [&] { RunAddBOMItemDialog(Revision(ditems::RES0002_W).Get(), item); };
    // The positions are measured inside a step, while the dialog is open and its controls exist.
    Steps.push_back([](TCustomForm* Form) {
        const std::pair<const char*, const char*> rows[] = {{"Label_ParentRevision", "Edit_ParentRevision"},
                                                            {"Label_ChildRevision", "Edit_ChildRevision"},
                                                            {"Label_Designator", "Edit_Designator"},
                                                            {"Label_Note", "Edit_Note"}};
        for (const auto& [labelName, editName] : rows) {
            SCOPED_TRACE(labelName);
            auto* label = dynamic_cast<TControl*>(Form->FindComponent(labelName));
            auto* edit = dynamic_cast<TControl*>(Form->FindComponent(editName));
            // A failed ASSERT leaves only this lambda. The script then goes on to its Cancel
            // click, so the dialog is still closed.
            ASSERT_TRUE(label && edit);
            EXPECT_EQ("Tahoma", label->Font().Name());
            // A label of width 0 would pass the next check without proving anything.
            EXPECT_GT(label->Width(), 0);
            // Equality is allowed: a caption may end exactly where its edit begins.
            EXPECT_LE(label->Left() + label->Width(), edit->Left());
        }
    });
    RunScript("expect-modal TEditBOMItemDialog\ntest-run\ntest-step\nclick Button_Cancel\n");
    // Cancel leaves the caller's pointer empty.
    EXPECT_FALSE(item);
}

// Without a parent revision, or without an item to edit, both run routines return false before any
// dialog or message appears, so no script is needed here.
TEST_F(EditBOMItemDialog, NoDialogWithoutAParent) {
    ComPtr<IULB_BomItem> item;
    EXPECT_FALSE(RunAddBOMItemDialog(nullptr, item));
    EXPECT_FALSE(RunEditBOMItemDialog(item));
    EXPECT_TRUE(Shown.empty());
}

}  // namespace
}  // namespace velmora::test
