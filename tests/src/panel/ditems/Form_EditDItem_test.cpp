// "Design Item Revision Properties" over the D-Items commands' store: the mode of each command,
// the order of the checks, and which edited copies come back.
#include "src/panel/ditems/Form_EditDItem.h"

#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtCombo.h"
#include "tests/src/panel/ditems/DItemsCommandsTesting.h"

namespace velmora::test {
namespace {

using records::Text;

// Checks the properties dialog that edits a design item and its revision together. The command
// number decides which fields may be edited, both directly through SetMode and through the run
// routine. The run routine takes both records by reference and reports through them: after an
// accepted edit a changed record is replaced by a copy and an unchanged one by an empty pointer,
// while Cancel and view mode leave both pointers as they were passed in.
class EditDItemRevisionDialog : public TDItemsCommandsTest {
protected:
    // Fetches the store's own record. Tests compare its address with the caller's pointer to tell
    // that record from an edited copy.
    ComPtr<IULB_DItem> Item() { return Record<IULB_DItem>(&TLifeCycleManager::GetDItem, ditems::RES0001); }
};

// Command 13 opens the price only, 14 the price and the texts, and 15 nothing. The values are
// loaded the same way in all three modes.
TEST_F(EditDItemRevisionDialog, EachCommandEditsItsOwnFields) {
    struct Case {
        uint8_t Command;
        bool Price, Texts;
    } cases[] = {{13, true, false}, {14, true, true}, {15, false, false}};
    for (const auto& c : cases) {
        // Without the cast a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.Command));
        // A new dialog for each case, so that no mode inherits read-only flags from the one
        // before.
        auto* dialog = Create<TEditDItemRevisionDialog>(nullptr);
        dialog->LoadFromRecords(Item().Get(), Revision(ditems::RES0001_W).Get());
        dialog->SetMode(c.Command);
        EXPECT_EQ("RES0001", dialog->Edit_DItemID->GetText());
        EXPECT_EQ("6", dialog->Edit_PriceProduction->GetText());
        EXPECT_EQ("USD", dialog->Combo_Currency->GetText());
        EXPECT_EQ("RES0001-W", dialog->Edit_FullRevisionID->GetText());
        EXPECT_EQ("Chip resistor", dialog->Edit_Comment->GetText());
        EXPECT_EQ(!c.Price, dialog->Edit_PriceProduction->ReadOnly());
        // The tab stop follows the edit right: a read-only field is skipped by the Tab key. Under
        // command 13 the price is writable and a tab stop, while the comment is read-only.
        EXPECT_EQ(c.Price, dialog->Edit_PriceProduction->TabStop());
        EXPECT_EQ(!c.Texts, dialog->Edit_Comment->ReadOnly());
        EXPECT_EQ(!c.Texts, dialog->Edit_Description->ReadOnly());
        EXPECT_EQ(c.Texts, dialog->Edit_Description->TabStop());
        // The item ID is locked in all three modes, hence no use of the case's flags.
        EXPECT_TRUE(dialog->Edit_DItemID->ReadOnly());
        EXPECT_FALSE(dialog->Edit_DItemID->TabStop());
        dialog->Free();
    }
}

// The comment is blank from the start, yet the first two OK clicks complain about the price, so
// the price is checked first. "1,5" and "-1" are refused. "0" is a valid price, and only then does
// the comment's message appear.
TEST_F(EditDItemRevisionDialog, BadPricesAndABlankCommentAreRefusedInThatOrder) {
    ComPtr<IULB_DItem> item = Item();
    ComPtr<IULB_DItemRevision> revision = Revision(ditems::RES0001_W);
    bool result = true;
    Action = [&] { result = ExecuteDItemRevisionDialog(item, revision, 14); };
    RunScript(
        "expect-modal TEditDItemRevisionDialog\n"
        "test-run\n"
        "set Edit_Comment Text \"  \"\n"
        "set Edit_PriceProduction Text \"1,5\"\n"
        "click Button_OK\n"
        "set Edit_PriceProduction Text \"-1\"\n"
        "click Button_OK\n"
        "set Edit_PriceProduction Text \"0\"\n"
        "click Button_OK\n"
        "click Button_Cancel\n");
    EXPECT_FALSE(result);
    EXPECT_EQ((std::vector<std::string>{"Please enter a valid target price.", "Please enter a valid target price.",
                                        "Please enter a comment."}),
              Messages());
    EXPECT_EQ(Item().Get(), item.Get()) << "Cancel keeps what was passed in";
}

// Each row makes at most one edit and states which pointer must come back filled. The currency and
// the price belong to the item, the description to the revision.
TEST_F(EditDItemRevisionDialog, OnlyTheChangedRecordsComeBack) {
    struct Case {
        const char* Name;
        uint8_t Command;
        const char* Lines;
        bool Result, ItemBack, RevisionBack;
    } cases[] = {
        {"nothing changed", 14, "", false, false, false},
        {"only the currency", 14, "select Combo_Currency EUR\n", true, true, false},
        {"only the price", 13, "set Edit_PriceProduction Text 6.5\n", true, true, false},
        {"only the description", 14, "set Edit_Description Text \" New words \"\n", true, false, true},
        {"view mode sends nothing", 15, "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ComPtr<IULB_DItem> item = Item();
        ComPtr<IULB_DItemRevision> revision = Revision(ditems::RES0001_W);
        // Starts as the opposite of what is expected, so a result that was never written fails.
        bool result = !c.Result;
        Action = [&] { result = ExecuteDItemRevisionDialog(item, revision, c.Command); };
        RunScript(std::string("expect-modal TEditDItemRevisionDialog\ntest-run\n") + c.Lines + "click Button_OK\n");
        EXPECT_EQ(c.Result, result);
        // View mode returns false like an unchanged edit, but it keeps the caller's pointers, so
        // the checks for emptied ones below do not apply.
        if (c.Command == 15) {
            EXPECT_EQ(Item().Get(), item.Get()) << "view mode keeps what was passed in";
            continue;
        }
        // With "only the currency" the item is a copy and the revision is empty. With "nothing
        // changed" both are empty, so a caller must not go on using its pointers after OK without
        // checking them.
        EXPECT_EQ(c.ItemBack, bool(item));
        EXPECT_EQ(c.RevisionBack, bool(revision));
        if (item) {
            EXPECT_NE(Item().Get(), item.Get()) << "a copy";
        }
    }
    // The copies carry the edits; the snapshot keeps its values.
    ComPtr<IULB_DItem> item = Item();
    ComPtr<IULB_DItemRevision> revision = Revision(ditems::RES0001_W);
    // Edits both records in one run, so this time both pointers must come back filled.
    Action = [&] { ExecuteDItemRevisionDialog(item, revision, 14); };
    RunScript(
        "expect-modal TEditDItemRevisionDialog\ntest-run\nselect Combo_Currency EUR\n"
        "set Edit_PriceProduction Text \" 12.5 \"\nset Edit_Comment Text \" c \"\nclick Button_OK\n");
    ASSERT_TRUE(item);
    ASSERT_TRUE(revision);
    EXPECT_EQ("EUR", Text(item.Get(), &IULB_DItem::GetCurrencyCode));
    double price = 0;
    item->GetEstimatedPrice_Production(&price);
    // 12.5 has an exact binary form, so comparing with plain equality is sound. The spaces typed
    // around it were dropped before the conversion.
    EXPECT_EQ(12.5, price);
    EXPECT_EQ("c", Text(revision.Get(), &IULB_DItemRevision::GetComment));
    EXPECT_EQ("USD", Text(Item().Get(), &IULB_DItem::GetCurrencyCode));
    EXPECT_EQ("Chip resistor", Text(Revision(ditems::RES0001_W).Get(), &IULB_DItemRevision::GetComment));
}

// The comment check does not depend on the mode: OK is refused even where nothing can be edited,
// and Cancel is the way out.
TEST_F(EditDItemRevisionDialog, ViewModeWithABlankCommentStillChecksItAndCancelCloses) {
    // The comment is blanked on a clone, which leaves the store's own revision as it was.
    ComPtr<IULB_DItemRevision> blank = records::CloneRecord(Revision(ditems::RES0001_W).Get());
    records::SetText(blank.Get(), &IULB_DItemRevision::SetComment, "");
    ComPtr<IULB_DItem> item = Item();
    bool result = true;
    Action = [&] { result = ExecuteDItemRevisionDialog(item, blank, 15); };
    RunScript("expect-modal TEditDItemRevisionDialog\ntest-run\nclick Button_OK\nclick Button_Cancel\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(std::vector<std::string>{"Please enter a comment."}, Messages());
}

// One missing record is enough to stop the dialog, and the revision that was passed in stays with
// the caller.
TEST_F(EditDItemRevisionDialog, NoDialogForMissingRecords) {
    ComPtr<IULB_DItem> item;
    ComPtr<IULB_DItemRevision> revision = Revision(ditems::RES0001_W);
    EXPECT_FALSE(ExecuteDItemRevisionDialog(item, revision, 14));
    EXPECT_TRUE(revision);
    EXPECT_TRUE(Shown.empty());
}

}  // namespace
}  // namespace velmora::test
