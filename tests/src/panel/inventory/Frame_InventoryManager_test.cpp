// The Inventory tab over the sourcing fixture store: the locations, the items at, from and to a
// location with the columns of each choice, navigation, the location and inventory-item commands
// with their dialogs, and the refused delete of a location that items still name.
#include "src/panel/inventory/Frame_InventoryManager.h"

#include "platform/vcl/DateTimePicker.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/inventory/Form_EditInventoryItem.h"
#include "src/panel/inventory/Form_EditLocation.h"
#include "tests/src/panel/sourcing/SourcingFrameTesting.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace velmora {
namespace {

namespace sfx = test::sourcing;
using records::GUIDOf;
using records::Text;
using sourcing::TInventoryView;

// The base supplies the frame, the store's Manager, the request log and the list of message boxes.
// Tests compare Log->Writes() and Boxes as whole lists, so an extra request or an unexpected
// question fails them just as a missing one does.
class InventoryFrame : public test::TSourcingFrameTest<TInventoryManagerFrame> {
public:
    // The workspace has to be set first, since the locations are loaded from it; the GUID passed
    // to LoadLocations then says which of them gets the focus, and the items follow from that.
    void ShowA() {
        Frame->SetWorkspace(Workspace().Get());
        Frame->LoadLocations(sfx::LocationA);
    }
    // Sorting takes the grid's own order out of the comparison. Expected lists must therefore be
    // written in ascending GUID order, as AtA1, AtA2, AtA3 are.
    std::vector<std::string> ItemGUIDs() {
        auto guids = ColumnTexts(Frame->Grid_InventoryItems, Frame->InventoryItemColumn_InventoryItemGUID);
        std::sort(guids.begin(), guids.end());
        return guids;
    }
    static bool Shown(TdxTreeListColumn* Column) { return Column->Visible(); }
};

// The view at the start is the items at rest, so AToB, which is on its way from A to B, is not
// among the three rows although A is its present location.
TEST_F(InventoryFrame, TheLocationsAndTheItemsAtRestAtTheFocusedOneShow) {
    ShowA();
    auto names = ColumnTexts(Frame->Grid_Locations, Frame->LocationColumn_Name);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "New Location", "New Location (2)"}), names);
    EXPECT_EQ("Inventory Items At [A]", Frame->Grid_InventoryItems->Bands()->Items(0)->Caption());
    EXPECT_EQ((std::vector<std::string>{sfx::AtA1, sfx::AtA2, sfx::AtA3}), ItemGUIDs());
    // The row is looked up by its GUID and not by position, because the order of the items is not
    // fixed by this test.
    TdxTreeListNode* row = Row(Frame->Grid_InventoryItems, Frame->InventoryItemColumn_InventoryItemGUID, sfx::AtA2);
    EXPECT_EQ("RES0001-A", CellText(row, Frame->InventoryItemColumn_DItemRevision));
    EXPECT_EQ("Thick film resistor 0603", CellText(row, Frame->InventoryItemColumn_Description));
    EXPECT_EQ("200", CellText(row, Frame->InventoryItemColumn_Quantity));
    EXPECT_EQ("Reel 2", CellText(row, Frame->InventoryItemColumn_Note));
    // A date never set shows nothing rather than a day in 1899.
    EXPECT_EQ("", CellText(row, Frame->InventoryItemColumn_ExpectedAtNext));
}

// The location that all rows share is left out of the columns: leaving A, only the next location
// is shown, and heading for B, only the present one. Items at rest show neither, nor an expected
// date. The UTC zone fixes the time text checked at the end.
TEST_F(InventoryFrame, EachTransitChoiceListsItsItemsAndShowsItsColumns) {
    test::TZoneGuard zone("UTC");
    ShowA();
    struct Case {
        // The third case has no items but still expects its columns, so they must follow from the
        // choice and not from the rows. The last two return to the items at rest, which shows that
        // the transit columns are hidden again.
        TInventoryView View;
        const char* Location;
        std::vector<std::string> Items;
        bool Now, Next, Expected;
    } const cases[] = {
        {TInventoryView::InTransitFrom, sfx::LocationA, {sfx::AToB}, false, true, true},
        {TInventoryView::InTransitTo, sfx::LocationB, {sfx::AToB}, true, false, true},
        {TInventoryView::InTransitTo, sfx::LocationA, {}, true, false, true},
        {TInventoryView::AtLocation, sfx::LocationB, {}, false, false, false},
        {TInventoryView::AtLocation, sfx::LocationA, {sfx::AtA1, sfx::AtA2, sfx::AtA3}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.View));
        // The location is loaded while the choice of the previous case is still active, and
        // SetView then refills the items. Only the state after both calls is checked.
        Frame->LoadLocations(c.Location);
        Frame->SetView(c.View);
        EXPECT_EQ(c.Items, ItemGUIDs());
        EXPECT_EQ(c.Now, Shown(Frame->InventoryItemColumn_Location_Now));
        EXPECT_EQ(c.Next, Shown(Frame->InventoryItemColumn_Location_Next));
        EXPECT_EQ(c.Expected, Shown(Frame->InventoryItemColumn_ExpectedAtNext));
    }
    Frame->LoadLocations(sfx::LocationB);
    Frame->SetView(TInventoryView::InTransitTo);
    TdxTreeListNode* row = Frame->Grid_InventoryItems->Items(0);
    EXPECT_EQ("A", CellText(row, Frame->InventoryItemColumn_Location_Now));
    // The next location's column is hidden in this view, as the table above states, but its cell
    // is filled all the same.
    EXPECT_EQ("B", CellText(row, Frame->InventoryItemColumn_Location_Next));
    EXPECT_EQ("2030-02-01 12:00:00", CellText(row, Frame->InventoryItemColumn_ExpectedAtNext));
}

// The same item is reached by two kinds of link. Kind 17 goes to where it is heading, B, and kind
// 16 to where it is leaving, A; each also has to switch the radio button, because the item appears
// in neither list otherwise.
TEST_F(InventoryFrame, ALinkToAnItemInTransitSelectsItsNextLocationAndTheChoice) {
    Frame->NavigateTo(Workspace().Get(), sfx::AToB, 17);
    EXPECT_TRUE(Frame->RadioButton_InTransitTo->Checked());
    EXPECT_EQ(sfx::LocationB, CellText(Frame->Grid_Locations->FocusedNode(), Frame->LocationColumn_GUID));
    EXPECT_EQ(sfx::AToB,
              CellText(Frame->Grid_InventoryItems->FocusedNode(), Frame->InventoryItemColumn_InventoryItemGUID));
    Frame->NavigateTo(Workspace().Get(), sfx::AToB, 16);
    EXPECT_TRUE(Frame->RadioButton_InTransitFrom->Checked());
    EXPECT_EQ(sfx::LocationA, CellText(Frame->Grid_Locations->FocusedNode(), Frame->LocationColumn_GUID));
    std::string hint;
    Frame->GetLinkHint(sfx::AToB, 17, hint);
    EXPECT_EQ("Click to view inventory item for d-item revision RES0001-A in Inventory tab", hint);
}

// Navigation changes both the location and the choice, and each change could cause a fill of its
// own. The rows removed show how often that happened: in the last case a second fill would list
// the three GUIDs twice, giving six entries and not three.
TEST_F(InventoryFrame, ALinkFillsTheItemsOnceEachRowShownBeforeGoingOnce) {
    ShowA();
    // Every item row taken away, by its GUID: a fill takes away the rows of the fill before.
    std::vector<std::string> removed;
    // The handler reads the GUID from the node's cell, so it has to run while the row still has
    // its texts.
    Frame->Grid_InventoryItems->OnDeletion = [&](TObject*, TdxTreeListNode* Node) {
        removed.push_back(CellText(Node, Frame->InventoryItemColumn_InventoryItemGUID));
    };
    struct Case {
        const char* Why;
        std::string GUID;
        uint8_t Kind;
        const char *Location, *Focused;
        // Removed is what the step before left in the grid, so the cases depend on their order:
        // the first removes the three rows of ShowA, the second the one row shown by the first,
        // and so on.
        std::vector<std::string> Shown, Removed;
    } const cases[] = {
        {"in transit to B", sfx::AToB, 17, sfx::LocationB, sfx::AToB, {sfx::AToB}, {sfx::AtA1, sfx::AtA2, sfx::AtA3}},
        {"in transit from A", sfx::AToB, 16, sfx::LocationA, sfx::AToB, {sfx::AToB}, {sfx::AToB}},
        {"at A", sfx::AtA2, 15, sfx::LocationA, sfx::AtA2, {sfx::AtA1, sfx::AtA2, sfx::AtA3}, {sfx::AToB}},
        // The focused row stays.
        {"an item that is gone", "{GONE}", 15, sfx::LocationA, sfx::AtA2, {sfx::AtA1, sfx::AtA2, sfx::AtA3},
         {sfx::AtA1, sfx::AtA2, sfx::AtA3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // Only the deletions of this case may count, so the list is emptied just before
        // navigating; it is sorted afterwards because the order of deletion does not matter.
        removed.clear();
        Frame->NavigateTo(Workspace().Get(), c.GUID, c.Kind);
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(c.Removed, removed);
        EXPECT_EQ(c.Location, CellText(Frame->Grid_Locations->FocusedNode(), Frame->LocationColumn_GUID));
        EXPECT_EQ(c.Shown, ItemGUIDs());
        EXPECT_EQ(c.Focused,
                  CellText(Frame->Grid_InventoryItems->FocusedNode(), Frame->InventoryItemColumn_InventoryItemGUID));
    }
    // The handler writes to a local vector, so it must be gone before the frame is torn down and
    // its rows are deleted.
    Frame->Grid_InventoryItems->OnDeletion = nullptr;
}

// The fixture already has "New Location" and "New Location (2)", so 3 is the first number free.
// The dialog's steps are registered before AddLocation, which opens the dialog and returns only
// when it has been closed.
TEST_F(InventoryFrame, AddLocationProposesTheFirstFreeNameAndSelectsTheNewOne) {
    ShowA();
    OnDialog<TEditLocationDialog>([](TEditLocationDialog& Dialog) {
        EXPECT_EQ("Location Properties", Dialog.Caption());
        EXPECT_EQ("New Location (3)", Dialog.Edit_Name->GetText());
        Dialog.Edit_Description->SetText("Third");
        Dialog.Button_OK->Click();
    });
    Frame->AddLocation();
    EXPECT_EQ("New Location (3)", CellText(Frame->Grid_Locations->FocusedNode(), Frame->LocationColumn_Name));
    ComPtr<IULB_Location> added;
    // The location is read back from the store by its name, which proves that the description was
    // saved and not just shown in the grid.
    Manager->GetLocationByName(WideString("New Location (3)"), added);
    ASSERT_TRUE(added);
    EXPECT_EQ("Third", Text(added.Get(), &IULB_Location::GetDescription));
}

TEST_F(InventoryFrame, DeletingSeveralItemsAsksOnceAndSendsOneDeleteOfAllTheirGUIDs) {
    ShowA();
    Frame->Grid_InventoryItems->SelectAll();
    // The answer is queued before the command because the question is asked inside it. Three rows
    // are selected, so the text has to use the plural, and there must be one question for all of
    // them.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Frame->DeleteInventoryItems();
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("Confirm: Are you sure you want to delete these inventory items?", Boxes[0]);
    const auto writes = Log->Writes();
    ASSERT_EQ(1u, writes.size());
    // One request naming the three (the request log gives them one word each).
    std::vector<std::string> guids;
    // The command word and the space after it are cut off, and the rest is split at white space
    // into GUIDs. They are sorted because the order within the request is not fixed.
    std::istringstream words(writes[0].substr(std::string("DeleteInventoryItems ").size()));
    for (std::string word; words >> word;) guids.push_back(word);
    std::sort(guids.begin(), guids.end());
    EXPECT_EQ((std::vector<std::string>{sfx::AtA1, sfx::AtA2, sfx::AtA3}), guids);
    EXPECT_EQ(0, Frame->Grid_InventoryItems->Count());
}

TEST_F(InventoryFrame, NoToTheQuestionSendsNothing) {
    ShowA();
    // The selection is cleared first so that exactly one row is selected, which also brings out
    // the singular wording of the question.
    Frame->Grid_InventoryItems->ClearSelection();
    Frame->Grid_InventoryItems->Items(0)->SetSelected(true);
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    Frame->DeleteInventoryItems();
    EXPECT_EQ(std::vector<std::string>{"Confirm: Are you sure you want to delete this inventory item?"}, Boxes);
    EXPECT_TRUE(Log->Writes().empty());
}

TEST_F(InventoryFrame, ALocationItemsStillNameIsNotDeletedAndOneNobodyNamesIs) {
    ShowA();
    // No answer is queued here: the references are counted before anything is asked, so the error
    // is the only box and no request is sent.
    Frame->DeleteLocation(Stored<IULB_Location>(sfx::LocationA).Get());
    // Three items at rest and the one leaving A.
    EXPECT_EQ(std::vector<std::string>{"Error Deleting Location: The location \"A\" cannot be deleted: 4 records still "
                                       "refer to it."},
              Boxes);
    EXPECT_TRUE(Log->Writes().empty());
    // The boxes add up over the whole test, so the error is removed before the second delete is
    // checked.
    Boxes.clear();
    ComPtr<IULB_Location> spare;
    Manager->GetLocationByName(WideString("New Location (2)"), spare);
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Frame->DeleteLocation(spare.Get());
    EXPECT_EQ(std::vector<std::string>{"Confirm: Are you sure you want to delete this location?"}, Boxes);
    // The GUID can still be read after the delete because spare holds its own reference to the
    // record.
    EXPECT_EQ(std::vector<std::string>{"DeleteLocations " + GUIDOf(spare.Get())}, Log->Writes());
    EXPECT_EQ(3, Frame->Grid_Locations->Count());
}

// The test follows one item from the dialog to the stored record: a refused OK, the choice of a
// revision, a next location with a local time, and finally the fields as they were saved. A zone
// with summer time is used so that a missing conversion would show.
TEST_F(InventoryFrame, AnItemAddedAtALocationGoesOnToTheChosenNextLocationAtTheLocalTimeGiven) {
    test::TZoneGuard zone("Europe/Berlin");
    ShowA();
    // The browser opens in the panel's selected workspace, whatever the frame was last given.
    Panel->SelectedWorkspace = sfx::Alpha;
    std::string browsedIn;
    // This function takes the place of the revision browser. It notes the workspace it was asked
    // to open in, always picks RES0001-A, and returns true as if the user had confirmed.
    Frame->SetRevisionChooser([&](const std::string& WorkspaceGUID, const std::string&, std::string& Revision) {
        browsedIn = WorkspaceGUID;
        Revision = sfx::RES0001_A;
        return true;
    });
    OnDialog<TEditInventoryItemDialog>([](TEditInventoryItemDialog& Dialog) {
        // The refusal must leave ModalResult at mrNone, because any other value would close the
        // dialog before the remaining steps. It also produces the one message box checked below.
        Dialog.Button_OK->Click();  // no revision yet: refused
        EXPECT_EQ(mrNone, Dialog.ModalResult());
        Dialog.ChooseRevisionClick();
        EXPECT_EQ("RES0001-A", Dialog.Edit_DItemRevision->GetText());
        ASSERT_TRUE(SelectGuid(Dialog.Combo_Location_Next, sfx::LocationB));
        Dialog.LocationNextChanged();
        // The date can be edited only once a next location is chosen, so the location has to be
        // set before the date and time.
        EXPECT_TRUE(Dialog.Edit_ExpectedAtNextDate->Enabled());
        Dialog.Edit_ExpectedAtNextDate->SetDateTime(EncodeDate(2030, 6, 1));
        Dialog.Edit_ExpectedAtNextTime->SetText("12:00");
        Dialog.Edit_ExpectedAtNextTime->TakeText();
        Dialog.Edit_Quantity->SetValue(25);
        Dialog.Button_OK->Click();
    });
    Frame->AddInventoryItem(Workspace().Get());
    EXPECT_EQ(std::vector<std::string>{"Information: Please select a design item revision."}, Boxes);
    EXPECT_EQ(sfx::Alpha, browsedIn);
    const auto writes = Log->Writes();
    ASSERT_EQ(1u, writes.size());
    // Finding the name at position 0 means that the request starts with it. The rest is not
    // compared, since the new item's GUID is not known beforehand.
    EXPECT_EQ(0u, writes[0].rfind("AddInventoryItems", 0));
    ComPtr<IULB_InventoryItem> item;
    ::TPortalList leaving;
    {
        // The index pointer is held for as long as the query works with it and released at the end
        // of the block; the items found stay in the list.
        const TLifeCycleIndexPtr index = Manager->Index();
        GetInventoryItemsDueAtLocation(index.get(), WideString(sfx::LocationB), &leaving);
    }
    // Two items are now due at B, the fixture's AToB and the new one, so the new item is the one
    // whose GUID is different.
    for (const auto& candidate : records::ItemsOf<IULB_InventoryItem>(leaving))
        if (GUIDOf(candidate.Get()) != sfx::AToB) item = candidate;
    ASSERT_TRUE(item);
    EXPECT_EQ(sfx::LocationA, Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Now));
    EXPECT_EQ(sfx::LocationB, Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Next));
    EXPECT_EQ(sfx::RES0001_A, Text(item.Get(), &IULB_InventoryItem::GetDItemRevisionGUID));
    TPortalDateTime expected = 0;
    int32_t quantity = 0;
    item->GetExpectedAtNext(&expected);
    item->GetQuantity(&quantity);
    // Noon in Berlin's summer is 10:00 UTC.
    EXPECT_EQ(EncodeDateTime(2030, 6, 1, 10, 0, 0, 0), expected);
    EXPECT_EQ(25, quantity);
    // Finally the grid is asked as a user would: the new item must appear among those in transit
    // to B.
    Frame->LoadLocations(sfx::LocationB);
    Frame->SetView(TInventoryView::InTransitTo);
    EXPECT_NE(nullptr, Row(Frame->Grid_InventoryItems, Frame->InventoryItemColumn_InventoryItemGUID, GUIDOf(item.Get())));
}

// Enter takes the default button with the focus still in the edit: a quantity typed below zero
// is stored as zero all the same.
TEST_F(InventoryFrame, AQuantityTypedBelowZeroAndConfirmedWithEnterIsStoredAsZero) {
    ShowA();
    OnDialog<TEditInventoryItemDialog>([](TEditInventoryItemDialog& Dialog) {
        Dialog.Edit_Quantity->SetFocus();
        // With everything selected, the typed text replaces the old quantity and is not inserted
        // into it.
        Dialog.Edit_Quantity->SelectAll();
        Dialog.Edit_Quantity->InsertText(u"-5");
        // The edit itself accepts -5, so the change to zero has to happen when the dialog is
        // confirmed, not while typing.
        ASSERT_EQ(-5, Dialog.Edit_Quantity->GetValue()) << "as typed";
        // The key is sent to the dialog and not by clicking OK, so the edit keeps the focus and no
        // exit handler has had a chance to correct the value.
        Dialog.Perform(CM_DIALOGKEY, VK_RETURN, 0);
        EXPECT_EQ(mrOk, Dialog.ModalResult());
    });
    Frame->EditInventoryItem(Stored<IULB_InventoryItem>(sfx::AToB).Get());
    // The start value of -1 makes sure that the zero comes from the stored record and not from a
    // getter that left the variable alone. The record is fetched again after the edit for the same
    // reason.
    int32_t quantity = -1;
    Stored<IULB_InventoryItem>(sfx::AToB)->GetQuantity(&quantity);
    EXPECT_EQ(0, quantity);
}

// The dialog is used here without being opened: it is loaded, changed and saved by direct calls,
// and so has to be freed by hand at the end.
TEST_F(InventoryFrame, TheItemDialogOffersEveryLocationByNameAndStoresTheOneChosen) {
    ShowA();
    ComPtr<IULB_InventoryItem> item = Stored<IULB_InventoryItem>(sfx::AToB);
    auto* dialog = Create<TEditInventoryItemDialog>(nullptr);
    dialog->LoadFromItem(item.Get());
    EXPECT_EQ("B", dialog->Combo_Location_Next->GetText());
    EXPECT_EQ("RES0001-A", dialog->Edit_DItemRevision->GetText());
    std::vector<std::string> names;
    for (int i = 0; i < dialog->Combo_Location_Next->GetItems().Count(); ++i)
        names.push_back(dialog->Combo_Location_Next->GetItems()[i]);
    // The list starts with an empty entry, which stands for no next location, and it includes A
    // although the item is there now.
    EXPECT_EQ((std::vector<std::string>{"", "A", "B", "New Location", "New Location (2)"}), names);
    ASSERT_TRUE(SelectGuid(dialog->Combo_Location_Next, ""));
    dialog->LocationNextChanged();
    EXPECT_FALSE(dialog->Edit_ExpectedAtNextTime->Enabled());
    // Saving goes to a clone, so the fixture's stored record is not altered by the test.
    ComPtr<IULB_InventoryItem> copy = records::CloneRecord(item.Get());
    dialog->SaveToItem(copy.Get());
    // Choosing the empty entry removes only the next location; the present one must survive the
    // save, and the item is then at rest at A.
    EXPECT_EQ("", Text(copy.Get(), &IULB_InventoryItem::GetLocationGUID_Next));
    EXPECT_EQ(sfx::LocationA, Text(copy.Get(), &IULB_InventoryItem::GetLocationGUID_Now));
    dialog->Free();
}

TEST_F(InventoryFrame, TheInPlaceRenameSendsTheEditedName) {
    ShowA();
    EXPECT_TRUE(Frame->CanRenameFocusedLocation());
    Frame->RenameFocusedLocation("Shelf A");
    // The log shows only the command and the location's GUID, so the new name has to be checked in
    // the store on the next line.
    EXPECT_EQ(std::vector<std::string>{std::string("UpdateLocations ") + sfx::LocationA}, Log->Writes());
    EXPECT_EQ("Shelf A", Text(Stored<IULB_Location>(sfx::LocationA).Get(), &IULB_Location::GetLocationName));
}

// The published rename handler opens the name's in-place editor on the focused location.
TEST_F(InventoryFrame, TheRenameHandlerOpensTheNamesEditor) {
    ShowA();
    // The editor must be closed beforehand, or the check after the click would prove nothing.
    ASSERT_FALSE(Frame->Grid_Locations->Editing());
    Frame->MenuItem_RenameLocationClick(nullptr);
    ASSERT_TRUE(Frame->Grid_Locations->Editing());
    EXPECT_EQ(Frame->Grid_Locations->FocusedNode(), Frame->Grid_Locations->EditingNode());
    EXPECT_EQ(Frame->LocationColumn_Name->Index(), Frame->Grid_Locations->FocusedColumn());
    // Opening the editor changes no data; a request is sent only once an edited name is handed
    // over, as in the test above.
    EXPECT_TRUE(Log->Writes().empty());
}

}  // namespace
}  // namespace velmora
