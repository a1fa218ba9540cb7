// "Add New Category" and "Edit Category" over the D-Items commands' store, answered as a user
// would: the kinds offered and listed, the moves between the lists, the name check, trimming,
// and what the run routines hand back (never the snapshot's record).
#include "src/panel/ditems/Form_EditCategory.h"

#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPTreeList.h"
#include "tests/src/panel/ditems/DItemsCommandsTesting.h"

namespace velmora::test {
namespace {

using records::Text;

// Checks how categories are created and edited, with parameter kinds moved between a list of
// available ones and a list of those in the category. Texts are typed by the script, while the
// list moves are made in a queued step that works on the dialog's grids and buttons directly.
// After OK the tests compare the returned flag, the category copy and the GUID strings that tell
// the caller which kinds to add or remove.
class EditCategoryDialog : public TDItemsCommandsTest {
protected:
    static TEditCategoryDialog* DialogOf(TCustomForm* Form) { return dynamic_cast<TEditCategoryDialog*>(Form); }
    // The names of a list's rows, in row order.
    static std::vector<std::string> Names(TXPTreeList* Grid) {
        // Column 1 holds the name shown in a row.
        std::vector<std::string> names;
        for (int i = 0; i < Grid->Count(); ++i) names.push_back(Grid->Items(i)->Strings(1));
        return names;
    }
    // Replaces the grid's selection with the rows whose name matches exactly, case included. The
    // old selection is cleared first, because otherwise rows left selected by an earlier call
    // would move along with the wanted ones. A name that is not in the grid is passed over
    // silently, so callers compare the lists afterwards.
    static void SelectNames(TXPTreeList* Grid, std::initializer_list<std::string> Wanted) {
        Grid->ClearSelection();
        for (const auto& name : Wanted)
            for (int i = 0; i < Grid->Count(); ++i)
                if (Grid->Items(i)->Strings(1) == name) Grid->Items(i)->SetSelected(true);
    }
};

// Follows a new category from the offered kinds to the values handed back. Tolerance and Power are
// moved to the category, while Package goes over and comes back and so must not appear in the
// result.
TEST_F(EditCategoryDialog, AddingOffersTheWorkspacesKindsAndHandsBackANewCategoryWithTheMovedOnes) {
    ComPtr<IULB_Category> category;
    // Seeded with text so that the final comparison also proves the old content was replaced.
    std::string kinds = "stale";
    bool result = false;
    Action = [&] { result = RunAddCategoryDialog(ditems::Beta, category, kinds); };
    std::vector<std::string> offered, listed;
    Steps.push_back([&](TCustomForm* Form) {
        TEditCategoryDialog* dialog = DialogOf(Form);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("Add New Category", dialog->Caption());
        EXPECT_EQ("New Category", dialog->Edit_CategoryName->GetText());
        // Read before any move, so it holds everything the workspace offers.
        offered = Names(dialog->Grid_AllParameters);
        // Named in the order Tolerance, Power, yet listed later as Power, Tolerance: the
        // category's list is sorted by name and does not follow the order of this call.
        SelectNames(dialog->Grid_AllParameters, {"Tolerance", "Power"});
        dialog->Button_Add->Click();
        // Taken before Package makes its round trip, so it shows only the first move.
        listed = Names(dialog->Grid_CategoryParameters);
        // Moved right and back again: no change for Package.
        SelectNames(dialog->Grid_AllParameters, {"Package"});
        dialog->Button_Add->Click();
        SelectNames(dialog->Grid_CategoryParameters, {"Package"});
        dialog->Button_Remove->Click();
    });
    RunScript(
        "expect-modal TEditCategoryDialog\n"
        "test-run\n"
        "test-step\n"
        "set Edit_CategoryName Text \"  Capacitors \"\n"
        "set Edit_CategoryPrefix Text \" CAP \"\n"
        "click Button_Ok\n");
    ASSERT_TRUE(result);
    ASSERT_TRUE(category);
    EXPECT_EQ((std::vector<std::string>{"Package", "Power", "Tolerance"}), offered) << "sorted by name";
    EXPECT_EQ((std::vector<std::string>{"Power", "Tolerance"}), listed);
    EXPECT_EQ("Capacitors", Text(category.Get(), &IULB_Category::GetCategoryName));
    EXPECT_EQ("CAP", Text(category.Get(), &IULB_Category::GetPrefix));
    EXPECT_EQ(ditems::Beta, Text(category.Get(), &IULB_Category::GetOwnerWorkspaceGUID));
    EXPECT_TRUE(Text(category.Get(), &IULB_Category::GetGUID).empty()) << "a new record";
    // The kinds come back as GUIDs joined by a comma in ascending GUID order, which need not be
    // the order of their names. The left side is made a std::string so that the comparison is of
    // text and not of addresses.
    const std::string expected = std::string(ditems::Tolerance) < ditems::Power
                                     ? std::string(ditems::Tolerance) + "," + ditems::Power
                                     : std::string(ditems::Power) + "," + ditems::Tolerance;
    EXPECT_EQ(expected, kinds);
}

// The Cancel line only finds its button if the refused OK left the dialog open. The result starts
// as true, so the false must come from the run routine.
TEST_F(EditCategoryDialog, ABlankNameIsRefusedAndTheDialogStaysOpen) {
    ComPtr<IULB_Category> category;
    std::string kinds;
    bool result = true;
    Action = [&] { result = RunAddCategoryDialog(ditems::Beta, category, kinds); };
    RunScript(
        "expect-modal TEditCategoryDialog\n"
        "test-run\n"
        "set Edit_CategoryName Text \"   \"\n"
        "click Button_Ok\n"
        "click Button_Cancel\n");
    EXPECT_FALSE(result);
    EXPECT_FALSE(category);
    EXPECT_EQ(std::vector<std::string>{"Please enter a name for the category."}, Messages());
    EXPECT_EQ(std::vector<std::string>{"Error"}, Captions());
}

TEST_F(EditCategoryDialog, EditingListsTheCategorysKindsAndReportsOnlyRealChanges) {
    // Runs the edit dialog once on Chip and returns its four results. Lines is the extra script
    // input and Step the optional work on the grids. The two strings start as "stale", so an empty
    // string afterwards shows that the routine cleared it.
    const auto edit = [&](const std::string& Lines, std::function<void(TEditCategoryDialog*)> Step) {
        ComPtr<IULB_Category> copy;
        std::string add = "stale", remove = "stale";
        bool result = false;
        Action = [&] { result = RunEditCategoryDialog(ditems::Chip, copy, add, remove); };
        // Queued even when Step is empty, because the script below has a "test-step" line in every
        // run. Step is captured by value and so does not depend on the helper's parameter.
        Steps.push_back([Step](TCustomForm* Form) {
            ASSERT_NE(nullptr, DialogOf(Form));
            // Calling an empty std::function would throw, and the rename case passes nullptr.
            if (Step) Step(DialogOf(Form));
        });
        RunScript("expect-modal TEditCategoryDialog\ntest-run\ntest-step\n" + Lines + "click Button_Ok\n");
        return std::make_tuple(result, copy, add, remove);
    };
    // Nothing changed: False and nothing handed back.
    std::vector<std::string> listed, offered;
    auto [same, sameCopy, sameAdd, sameRemove] = edit("", [&](TEditCategoryDialog* Dialog) {
        EXPECT_EQ("Edit Category", Dialog->Caption());
        listed = Names(Dialog->Grid_CategoryParameters);
        offered = Names(Dialog->Grid_AllParameters);
    });
    EXPECT_FALSE(same);
    EXPECT_FALSE(sameCopy);
    EXPECT_EQ("", sameAdd);
    EXPECT_EQ("", sameRemove);
    EXPECT_EQ((std::vector<std::string>{"Package", "Power", "Tolerance"}), listed);
    // Chip already has all three kinds, and a kind in the category is not offered a second time.
    EXPECT_TRUE(offered.empty());

    // A case-only rename is a change; the snapshot's record keeps its name.
    auto [renamed, renamedCopy, renamedAdd, renamedRemove] = edit("set Edit_CategoryName Text chip\n", nullptr);
    // "Chip" became "chip", so the comparison for changes must respect case.
    EXPECT_TRUE(renamed);
    ASSERT_TRUE(renamedCopy);
    EXPECT_EQ("chip", Text(renamedCopy.Get(), &IULB_Category::GetCategoryName));
    EXPECT_EQ(ditems::Chip, Text(renamedCopy.Get(), &IULB_Category::GetGUID));
    // Read from the store again: the new name is in the copy only.
    EXPECT_EQ("Chip", Text(CategoryRecord(ditems::Chip).Get(), &IULB_Category::GetCategoryName));
    EXPECT_EQ("", renamedAdd);

    // A kind taken away reports its category parameter for removal.
    auto [removed, removedCopy, removedAdd, removedRemove] = edit("", [](TEditCategoryDialog* Dialog) {
        // Power is taken out of the category and nothing else is touched, so just one removal is
        // due.
        SelectNames(Dialog->Grid_CategoryParameters, {"Power"});
        Dialog->Button_Remove->Click();
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ("", removedAdd);
    // Must hold before the next two checks, since an empty string has no comma either and would
    // pass both.
    ASSERT_FALSE(removedRemove.empty());
    EXPECT_EQ(std::string::npos, removedRemove.find(',')) << "one parameter: " << removedRemove;
    // A removal names the link between category and kind. The kind itself has another GUID, and
    // handing that back would point at the wrong record.
    EXPECT_NE(removedRemove, ditems::Power) << "by the category parameter's GUID, not the kind's";
}

// A GUID that is not in the store, an empty category GUID and an empty workspace GUID each end in
// false, with neither a dialog nor a message.
TEST_F(EditCategoryDialog, NothingIsShownForAMissingCategoryOrWorkspace) {
    ComPtr<IULB_Category> category;
    std::string a, b;
    EXPECT_FALSE(RunEditCategoryDialog("0D110000-0000-4000-8000-0000000000FF", category, a, b));
    EXPECT_FALSE(RunEditCategoryDialog("", category, a, b));
    EXPECT_FALSE(RunAddCategoryDialog("", category, a));
    EXPECT_TRUE(Shown.empty());
}

}  // namespace
}  // namespace velmora::test
