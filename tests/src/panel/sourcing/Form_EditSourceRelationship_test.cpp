// The source relationship dialog, the supplier item browser and the supplier item details frame
// over the sourcing fixture store: the lone-item questions, an unchanged edit, the reset and
// browse buttons, the browser's supplier, keywords and focus, and the item's picture.
#include "tests/support/BuildPaths.h"
#include "src/panel/sourcing/Form_EditSourceRelationship.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/sourcing/Form_BrowseSupplierItems.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"
#include "src/panel/sourcing/Frame_SupplierItemDetails.h"
#include "tests/src/panel/sourcing/SourcingFrameTesting.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora {
namespace {

namespace sfx = test::sourcing;
using records::Text;

// The dialogs run modally through the queued steps; the details frame sits on the test panel.
class SourceRelationshipDialog : public test::TSourcingFrameTest<TSourcingManagerFrame> {
public:
    // The fixture store's own picture, read in place from the source tree; the picture tests below
    // expect it to load with a width of 48.
    std::string PngFile() {
        return velmora::test::SourceDir() + "/tests/fixtures/stores/sourcing/" + sfx::Beta + "/" + sfx::Pn1Png;
    }
    // The dialog's browser answers Answer and records what it was opened with.
    void Browse(TEditSourceRelationshipDialog& Dialog, std::string Answer) {
        // Answer is captured by value because Browse has returned long before a button click calls
        // the function. Only the fixture is reached through this, and it outlives the dialog. An
        // empty Answer plays a cancelled browse.
        Dialog.BrowseItems = [this, Answer](const std::string& Workspace, const std::string& Current,
                                            std::string& Selected) {
            // One entry per opening: the workspace, a space, then the current item. Without a
            // current item the entry ends in the space, which the first test below expects.
            Browsed.push_back(Workspace + " " + Current);
            Selected = Answer;
        };
    }
    // A picture document named FileName linked to PN-1 after pn1.png: its revision's GUID.
    std::string LinkPicture(const std::string& FileName) {
        // The document goes into the store first, because the link needs the GUID that its Add
        // returns.
        ComPtr<IULB_DocumentRevision> photo;
        ULB->NewDocumentRevision(photo.Put());
        Set(photo, &IULB_DocumentRevision::SetFilename, FileName);
        Set(photo, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, sfx::Beta);
        const std::string photoGUID = Add(&IManualCache_ULB::AddDocumentRevisions, photo);
        ComPtr<IULB_SupplierItemDocument> link;
        ULB->NewSupplierItemDocument(link.Put());
        Set(link, &IULB_SupplierItemDocument::SetSupplierItemGUID, sfx::PN1);
        Set(link, &IULB_SupplierItemDocument::SetDocumentRevisionGUID, photoGUID);
        Set(link, &IULB_SupplierItemDocument::SetOwnerWorkspaceGUID, sfx::Beta);
        // An ASSERT cannot be used in a function that returns a value, so a failed add is only
        // recorded here; the callers check HasFailure before they go on.
        EXPECT_FALSE(Add(&IManualCache_ULB::AddSupplierItemDocuments, link).empty());
        return photoGUID;
    }
    std::vector<std::string> Browsed;
};

// OnDialog only queues these steps. They run inside RunAddSourceRelationshipDialog, so the record
// can be checked only after that call returns.
TEST_F(SourceRelationshipDialog, AVendorItemAloneStandsForBothOnceTheUserAgrees) {
    OnDialog<TEditSourceRelationshipDialog>([this](TEditSourceRelationshipDialog& Dialog) {
        EXPECT_EQ("Add Source Relationship", Dialog.Caption());
        EXPECT_EQ("Proposed", Dialog.Combo_Status->GetText());
        EXPECT_FALSE(Dialog.Button_Ok->Enabled());
        // The replacement must be in place before the click, which opens the browser at once and
        // takes over its answer.
        Browse(Dialog, sfx::PN1);
        Dialog.Button_ChangeVItem->Click();
        EXPECT_TRUE(Dialog.Button_Ok->Enabled());
        // The OK click asks its question before it returns, so the answer has to be waiting
        // already.
        vcl::HeadlessMessageDialogs().QueueAnswer(mrOk);
        Dialog.Button_Ok->Click();
    });
    ComPtr<IULB_SourceRelationship> relationship;
    ASSERT_TRUE(RunAddSourceRelationshipDialog(sfx::Beta, relationship));
    ASSERT_TRUE(relationship);
    // A new relationship has no vendor item yet, so the browser is opened with the workspace and
    // an empty current item.
    EXPECT_EQ(std::vector<std::string>{std::string(sfx::Beta) + " "}, Browsed);
    EXPECT_EQ((std::vector<std::string>{
                  "Confirm: The manufacturer item will be the same as the vendor item.\r\nDo you wish to proceed?"}),
              Boxes);
    // Only the vendor item was chosen; after the agreed question the same GUID stands in both
    // fields.
    EXPECT_EQ(sfx::PN1, Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID));
    EXPECT_EQ(sfx::PN1, Text(relationship.Get(), &IULB_SourceRelationship::GetMItemGUID));
    EXPECT_EQ("Proposed", Text(relationship.Get(), &IULB_SourceRelationship::GetRelationshipStatus));
    EXPECT_EQ(sfx::Beta, Text(relationship.Get(), &IULB_SourceRelationship::GetOwnerWorkspaceGUID));
}

TEST_F(SourceRelationshipDialog, AManufacturerItemAloneRefusedKeepsTheDialogOpen) {
    // Starts as mrOk so that the mrNone expected below can only come from reading the dialog after
    // the refusal.
    TModalResult afterRefusal = mrOk;
    OnDialog<TEditSourceRelationshipDialog>([&](TEditSourceRelationshipDialog& Dialog) {
        Browse(Dialog, sfx::PN1);
        Dialog.Button_ChangeMItem->Click();
        vcl::HeadlessMessageDialogs().QueueAnswer(mrCancel);
        Dialog.Button_Ok->Click();
        // Read between the two clicks: the next one closes the dialog with a result of its own.
        afterRefusal = Dialog.ModalResult();
        // The refused OK left the dialog open, so this click is what ends the modal run.
        Dialog.Button_Cancel->Click();
    });
    ComPtr<IULB_SourceRelationship> relationship;
    // A cancelled dialog answers false and leaves the caller's record null, so a caller needs to
    // test only one of the two.
    EXPECT_FALSE(RunAddSourceRelationshipDialog(sfx::Beta, relationship));
    EXPECT_FALSE(relationship);
    EXPECT_EQ(mrNone, afterRefusal);
    EXPECT_EQ((std::vector<std::string>{
                  "Confirm: The vendor item will be the same as the manufacturer item.\r\nDo you wish to proceed?"}),
              Boxes);
}

// OK on an unchanged edit answers the caller just as Cancel does: false and no record. Both items
// are already set, so neither lone-item question comes up and Boxes stays empty.
TEST_F(SourceRelationshipDialog, AnEditThatChangesNothingGivesNoRecord) {
    OnDialog<TEditSourceRelationshipDialog>([](TEditSourceRelationshipDialog& Dialog) {
        EXPECT_EQ("Edit Source Relationship", Dialog.Caption());
        EXPECT_EQ("Approved", Dialog.Combo_Status->GetText());
        EXPECT_EQ(sfx::PN1, Dialog.VendorFrame()->SupplierItemGUID);
        EXPECT_EQ(sfx::PN1, Dialog.ManufacturerFrame()->SupplierItemGUID);
        Dialog.Button_Ok->Click();
    });
    ComPtr<IULB_SourceRelationship> relationship;
    EXPECT_FALSE(RunEditSourceRelationshipDialog(sfx::UsesPN1, relationship));
    EXPECT_FALSE(relationship);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SourceRelationshipDialog, AnEditOfTheStatusAloneGivesTheEditedCopy) {
    OnDialog<TEditSourceRelationshipDialog>([](TEditSourceRelationshipDialog& Dialog) {
        // Entry 2 of the status list is "Do Not Use", as the returned record shows; the fixture's
        // relationship starts as "Approved".
        Dialog.Combo_Status->SetItemIndex(2);
        Dialog.Button_Ok->Click();
    });
    ComPtr<IULB_SourceRelationship> relationship;
    ASSERT_TRUE(RunEditSourceRelationshipDialog(sfx::UsesPN1, relationship));
    EXPECT_EQ("Do Not Use", Text(relationship.Get(), &IULB_SourceRelationship::GetRelationshipStatus));
    // The copy keeps the GUID of the record it was made from, so it still names the stored
    // relationship.
    EXPECT_EQ(sfx::UsesPN1, Text(relationship.Get(), &IULB_SourceRelationship::GetGUID));
    // The snapshot's record is untouched.
    EXPECT_EQ("Approved",
              Text(Stored<IULB_SourceRelationship>(sfx::UsesPN1).Get(), &IULB_SourceRelationship::GetRelationshipStatus));
}

TEST_F(SourceRelationshipDialog, ResettingBothItemsDisablesOkAndACancelledBrowseChangesNothing) {
    OnDialog<TEditSourceRelationshipDialog>([this](TEditSourceRelationshipDialog& Dialog) {
        // With the empty answer the vendor item must stay PN-1, although the browser was opened
        // and told the current item.
        Browse(Dialog, "");
        Dialog.Button_ChangeVItem->Click();
        EXPECT_EQ(sfx::PN1, Dialog.VendorFrame()->SupplierItemGUID);
        EXPECT_EQ(std::vector<std::string>{std::string(sfx::Beta) + " " + sfx::PN1}, Browsed);
        Dialog.Button_ResetVItem->Click();
        // One item left is enough for OK, since the lone-item question can fill the other. Only
        // when the second reset leaves both empty is the button disabled.
        EXPECT_TRUE(Dialog.Button_Ok->Enabled());
        Dialog.Button_ResetMItem->Click();
        EXPECT_FALSE(Dialog.Button_Ok->Enabled());
        // A reset empties the item's description rows as well as its GUID.
        EXPECT_EQ(0, Dialog.VendorFrame()->TreeList_Description->Count());
        Dialog.Button_Cancel->Click();
    });
    ComPtr<IULB_SourceRelationship> relationship;
    EXPECT_FALSE(RunEditSourceRelationshipDialog(sfx::UsesPN1, relationship));
    // No relationship has this GUID. The one queued dialog step was used up by the call before,
    // and the answer is again false.
    EXPECT_FALSE(RunEditSourceRelationshipDialog("5C370600-0000-4000-8000-00000000FFFF", relationship));
}

TEST_F(SourceRelationshipDialog, TheBrowserOpensAtTheCurrentItemWithItsSupplierAndDetails) {
    OnDialog<TBrowseSupplierItemsDialog>([](TBrowseSupplierItemsDialog& Dialog) {
        EXPECT_EQ("Select Supplier Item", Dialog.Caption());
        EXPECT_EQ("Acme", Dialog.Combo_Supplier->GetText());
        EXPECT_EQ(sfx::PN1, Dialog.GetFocusedItemGUID());
        TdxTreeList* rows = Dialog.Details()->TreeList_Description;
        // An ASSERT, because the rows up to index 6 are read below. In each row column 0 holds the
        // name and column 1 the value.
        ASSERT_EQ(8, rows->Count());
        EXPECT_EQ("Supplier", rows->Items(0)->Strings(0));
        EXPECT_EQ("Acme", rows->Items(0)->Strings(1));
        EXPECT_EQ("PN-1", rows->Items(3)->Strings(1));
        EXPECT_EQ("1", rows->Items(6)->Strings(1));
        // OK without moving the focus hands back the item the browser was opened at.
        Dialog.Button_Ok->Click();
    });
    std::string chosen;
    BrowseSupplierItems(sfx::Beta, sfx::PN1, chosen);
    EXPECT_EQ(sfx::PN1, chosen);
}

TEST_F(SourceRelationshipDialog, WithoutAnItemTheBrowserListsEveryItemOfTheWorkspaceAndFiltersByKeywords) {
    // A second supplier's item in Beta, and PN-1A in Alpha that never shows.
    ComPtr<IULB_Supplier> bolt;
    ULB->NewSupplier(bolt.Put());
    Set(bolt, &IULB_Supplier::SetSupplierName, "Bolt");
    // The supplier is stored before its item, which has to carry the GUID given out here.
    const std::string boltGUID = Add(&IManualCache_ULB::AddSuppliers, bolt);
    ComPtr<IULB_SupplierItem> cap;
    ULB->NewSupplierItem(cap.Put());
    Set(cap, &IULB_SupplierItem::SetSupplierPartNo, "C-100");
    Set(cap, &IULB_SupplierItem::SetDescription, "Capacitor 100 nF");
    Set(cap, &IULB_SupplierItem::SetSupplierGUID, boltGUID);
    Set(cap, &IULB_SupplierItem::SetOwnerWorkspaceGUID, sfx::Beta);
    const std::string capGUID = Add(&IManualCache_ULB::AddSupplierItems, cap);
    OnDialog<TBrowseSupplierItemsDialog>([&](TBrowseSupplierItemsDialog& Dialog) {
        // Without a current item no supplier is implied, so the box stands at the entry for any of
        // them.
        EXPECT_EQ(AnySupplier, Dialog.Combo_Supplier->GetText());
        // Only the number of rows is compared: two, one for each item that Beta owns.
        EXPECT_EQ((std::vector<std::string>{"PN-1", "C-100"}).size(), size_t(Dialog.Grid_SupplierItems->Count()));
        EXPECT_EQ("Acme", Dialog.Grid_SupplierItems->Items(0)->Strings(Dialog.SupplierItemsColumn_SupplierName->Index()));
        Dialog.Edit_Filter->SetText("capacitor");
        // Setting the text does not filter by itself in this test; this call does what Enter in
        // the edit would do. The keyword is in lower case and still finds "Capacitor 100 nF".
        Dialog.FilterEnterHit();
        EXPECT_EQ(capGUID, Dialog.GetFocusedItemGUID());
        Dialog.Edit_Filter->SetText("resistor*");
        Dialog.FilterEnterHit();
        EXPECT_EQ(0, Dialog.Grid_SupplierItems->Count());
        // With no row left there is nothing to choose, so OK is off and the details are emptied
        // too, rather than still showing the capacitor.
        EXPECT_FALSE(Dialog.Button_Ok->Enabled());
        EXPECT_TRUE(Dialog.Details()->SupplierItemGUID.empty());
        // The keywords go first, so that the single row found below is due to the supplier alone.
        Dialog.Edit_Filter->SetText("");
        ASSERT_TRUE(SelectGuid(Dialog.Combo_Supplier, boltGUID));
        // The items are loaded explicitly for the supplier just selected, with no item named to
        // focus.
        Dialog.LoadItems(Dialog.GetSelectedSupplierGUID(), {});
        EXPECT_EQ(1, Dialog.Grid_SupplierItems->Count());
        Dialog.Button_Cancel->Click();
    });
    // Filled beforehand to show that a cancelled browse overwrites the caller's text with an empty
    // one, not merely leaves it alone.
    std::string chosen = "stale";
    BrowseSupplierItems(sfx::Beta, "", chosen);
    EXPECT_EQ("", chosen);
}

// A cached picture that is a FIFO hung the details (opening it waits for a writer), and one that is
// a device of zeros was read until memory ran out: each is a picture that cannot be read, passed
// over without blocking on it or reading from it, and the next linked picture shows.
TEST_F(SourceRelationshipDialog, ACachedPictureThatIsAFifoOrADeviceShowsAsNone) {
    const std::string photoGUID = LinkPicture("PHOTO.PNG");
    // Stops here if the helper recorded a failure, since without the second linked picture the
    // results below would mean nothing.
    ASSERT_FALSE(HasFailure());
    const std::string fifo = Folder.File("fifo.png"), zeros = Folder.File("zeros.png");
    // No writer opens this FIFO during the test, so a plain blocking open for reading would never
    // return.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ("", test::MakeDeviceNode(zeros, test::TDevice::Zero));
    // Maps a revision's GUID to its cached file. The frame's source captures it by reference, so
    // later assignments take effect at the next ShowSupplierItem; a GUID not in the map gives an
    // empty path.
    std::map<std::string, std::string> files;
    auto* frame = Create<TSupplierItemDetailsFrame>(Panel);
    frame->SetParent(Panel);
    frame->SetRevisionFileSource([&](const std::string& GUID) { return files[GUID]; });
    for (const std::string& unreadable : {fifo, zeros}) {
        SCOPED_TRACE(unreadable);
        // In a child under a deadline and a memory cap: reading a FIFO or a device fails in
        // bounded time. The child answers what the details showed each time.
        const auto run = test::RunBounded([&] {
            // First only pn1.png is unreadable, so the picture linked after it shows with its
            // width of 48. Then both are unreadable, and nothing shows and the splitter is hidden.
            // That gives "shown 48, then none without the splitter".
            files = {{sfx::Pn1Png, unreadable}, {photoGUID, PngFile()}};
            frame->ShowSupplierItem(sfx::PN1);
            std::string seen = frame->PictureShown() ? "shown " + std::to_string(frame->Image_Item->Picture()->Width()) : "none";
            files[photoGUID] = unreadable;
            frame->ShowSupplierItem(sfx::PN1);
            seen += std::string(", then ") + (frame->PictureShown() ? "shown" : "none");
            return seen + (frame->Splitter->Visible() ? " with the splitter" : " without the splitter");
        });
        // Checked apart from the text, so that a child stopped by its deadline or memory cap is
        // told from one that finished with a wrong answer.
        EXPECT_EQ(test::TChildEnd::Returned, run.End);
        EXPECT_EQ("shown 48, then none without the splitter", run.Text);
    }
}

TEST_F(SourceRelationshipDialog, TheDetailsShowTheFirstLinkedPictureThatLoads) {
    // A second picture, named in capitals, linked after pn1.png.
    const std::string photoGUID = LinkPicture("PHOTO.PNG");
    ASSERT_FALSE(HasFailure());
    const std::string broken = Folder.File("broken.png");
    // An ordinary file that opens and reads but does not decode, unlike the FIFO and the device of
    // the test above.
    test::TTempFolder::Write(broken, "not a picture");
    std::map<std::string, std::string> files = {{sfx::Pn1Png, broken}, {photoGUID, PngFile()}};
    auto* frame = Create<TSupplierItemDetailsFrame>(Panel);
    frame->SetParent(Panel);
    frame->SetRevisionFileSource([&](const std::string& GUID) { return files[GUID]; });
    frame->ShowSupplierItem(sfx::PN1);
    EXPECT_TRUE(frame->PictureShown());
    EXPECT_EQ(48, frame->Image_Item->Picture()->Width());
    // Now neither linked picture loads. The item is the one already shown, so this also proves
    // that showing it again looks its pictures up anew.
    files[photoGUID] = broken;
    frame->ShowSupplierItem(sfx::PN1);
    EXPECT_FALSE(frame->PictureShown());
    EXPECT_FALSE(frame->Splitter->Visible());
    // A missing item leaves what was shown.
    frame->ShowSupplierItem("5C370500-0000-4000-8000-00000000FFFF");
    EXPECT_EQ(sfx::PN1, frame->SupplierItemGUID);
    // Clearing, unlike asking for a missing item, does drop the GUID and the rows.
    frame->ClearDetails();
    EXPECT_EQ("", frame->SupplierItemGUID);
    EXPECT_EQ(0, frame->TreeList_Description->Count());
}

}  // namespace
}  // namespace velmora
