// The D-Items tab's completion steps in-process on the D-Items fixture store: requests sent with
// the frame's caller and the context values its commands give, completed by the portal cache,
// and what each step changes in the lists or shows as its failure.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/vcl/MessageDialogs.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"

#include <algorithm>

namespace velmora::test {
namespace {

using records::GUIDOf;
using records::Text;

class VelmoraCompletions : public TDItemsFrameTest {
protected:
    void SetUp() override {
        TDItemsFrameTest::SetUp();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        FPrevious = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& Dialog, TModalResult, vcl::TDialogAnswer) { Shown.push_back(Dialog); });
    }
    void TearDown() override {
        vcl::HeadlessMessageDialogs().SetObserver(FPrevious);
        TDItemsFrameTest::TearDown();
    }
    // A context list with the named values.
    static ComPtr<IInterfaceList> Context(std::initializer_list<std::pair<const char*, std::string>> Values) {
        ComPtr<IInterfaceList> context = NewInterfaceList();
        for (const auto& [name, value] : Values) TLifeCycleManager::SetContextValue(context.Get(), name, value);
        return context;
    }
    ComPtr<IULB_DItemRevision> Revision(const std::string& GUID) {
        ComPtr<IULB_DItemRevision> revision;
        Manager->GetDItemRevision(WideString(GUID), revision);
        return revision;
    }
    ComPtr<IULB_Category> Category(const std::string& GUID) {
        ComPtr<IULB_Category> category;
        Manager->GetCategory(WideString(GUID), category);
        return category;
    }
    // A model notification as the model closes a chain.
    void Deliver(uint8_t Command, bool Success, const std::string& Ids, const std::string& Text = {}) {
        ComPtr<TLifeCycleManagerNotification> notification =
            MakeInterfaced<TLifeCycleManagerNotification>(WideString(Text), nullptr, Success, Command);
        notification->SetIdsCommaText(Ids);
        Frame->HandleNotification(notification.Get());
    }
    std::vector<std::string> Column(TdxTreeList* Tree, const char* Name) {
        std::vector<std::string> texts;
        TdxTreeListColumn* column = Tree->ColumnByName(Name);
        for (int i = 0; i < Tree->AbsoluteCount(); ++i) texts.push_back(Tree->AbsoluteItems(i)->Strings(column->Index()));
        return texts;
    }
    // A design item Id with its working revision in Category, added straight to the cache; answers
    // the revision's GUID (empty when the cache refused either).
    std::string AddItemWithRevision(const std::string& Id, const std::string& Category) {
        ComPtr<IManualCache_ULB> cache;
        if (FAILED(GetULBCache(cache.Put())) || !cache) return {};
        const auto added = [](void* GUID, BSTR, IResult_AddUpdateList* Result, IInterfaceList*) {
            ComPtr<IResult_AddUpdate> record;
            if (AddUpdateSucceeded(Result) && SUCCEEDED(Result->GetRecord(0, record.Put())) && record)
                *static_cast<std::string*>(GUID) = Text(record.Get(), &IResult_AddUpdate::GetGUID);
        };
        ComPtr<IULB_DItem> item;
        Manager->NewDItem(item.Put());
        records::SetText(item.Get(), &IULB_DItem::SetDItemId, Id);
        records::SetText(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, ditems::Beta);
        std::string itemGUID, revisionGUID;
        if (FAILED(cache->AddDItems(1, records::ListOfOne(item.Get()).Get(), nullptr, added, &itemGUID)) || itemGUID.empty())
            return {};
        ComPtr<IULB_DItemRevision> revision;
        Manager->NewDItemRevision(revision.Put());
        records::SetText(revision.Get(), &IULB_DItemRevision::SetDItemGUID, itemGUID);
        records::SetText(revision.Get(), &IULB_DItemRevision::SetFullItemId, Id + "-W");
        records::SetText(revision.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
        records::SetText(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, Category);
        records::SetText(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, ditems::Beta);
        if (FAILED(cache->AddDItemRevisions(1, records::ListOfOne(revision.Get()).Get(), nullptr, added, &revisionGUID)))
            return {};
        Pump();
        return revisionGUID;
    }
    std::string BomHeader() { return Frame->Find<TControl>("Label_BomHeader")->Caption(); }

    std::vector<vcl::TMessageDialog> Shown;

private:
    vcl::THeadlessMessageDialogs::TObserver FPrevious;
};

TEST_F(VelmoraCompletions, AnAddedBomItemShowsInTheBillOfMaterialWithoutARefresh) {
    ShowChip(ditems::RES0002_W);
    Frame->ShowDetailsPage("TabSheet_BOM");
    Frame->ShowRevisionDetails(ditems::RES0002_W);
    ASSERT_EQ("Bill Of Materials", BomHeader());
    ASSERT_EQ(ditems::RES0002_W, Frame->GetFocusedRevisionGUID());
    ComPtr<IULB_BomItem> item;
    Manager->NewBomItem(item);
    ASSERT_TRUE(item);
    records::SetText(item.Get(), &IULB_BomItem::SetParentItemGUID, ditems::RES0002_W);
    records::SetText(item.Get(), &IULB_BomItem::SetChildItemGUID, ditems::RES0001_W);
    records::SetText(item.Get(), &IULB_BomItem::SetDesignator, "R4");
    records::SetText(item.Get(), &IULB_BomItem::SetOwnerWorkspaceGUID, ditems::Beta);
    ASSERT_TRUE(Manager->AddBomItems(false, records::ListOfOne(item.Get()).Get(), Frame->Caller().Get(),
                                     Context({{"BOMItemDesignator", "R4"}, {"FullRevisionID", "RES0002-W"}}).Get()));
    Pump();
    EXPECT_EQ((std::vector<std::string>{"R4"}), Column(Frame->Grid_BomItems, "BomItemColumn_Designator"));
    EXPECT_EQ("Bill Of Materials (1 Item)", BomHeader());
    EXPECT_TRUE(Shown.empty());
}

TEST_F(VelmoraCompletions, AFailedBomItemDeletionNamesTheItemAndTheRevisionWithThePortalsMessage) {
    ShowChip(ditems::RES0002_B);
    Fail("DeleteBomItems", "denied");
    ASSERT_TRUE(Manager->DeleteBomItems(false, WideString(std::string(ditems::BomR1)), Frame->Caller().Get(),
                                        Context({{"BOMItemDesignator", "R1"},
                                                 {"FullRevisionID", "RES0002-B"},
                                                 {"DItemRevisionGUID", ditems::RES0002_B}})
                                            .Get()));
    Pump();
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("Error Deleting BOM Item", Shown[0].Caption);
    EXPECT_EQ("Unable to delete BOM item \"R1\" for design item revision: RES0002-B.\r\ndenied", Shown[0].Message);
}

// (The category tree sorts its nodes by name, so where a moved node is put among its new
// siblings does not show.)
TEST_F(VelmoraCompletions, AMovedCategoryGoesToTheTopOrUnderItsNewParentExpanded) {
    ShowChip();
    const auto move = [&](const std::string& Parent, const std::string& Workspace) {
        ComPtr<IULB_Category> copy = records::CloneRecord(Category(ditems::Chip).Get());
        records::SetText(copy.Get(), &IULB_Category::SetParentCategoryGUID, Parent);
        records::SetText(copy.Get(), &IULB_Category::SetWorkspaceGUID, Workspace);
        ASSERT_TRUE(Manager->UpdateCategories(false, records::ListOfOne(copy.Get()).Get(), Frame->Caller().Get(),
                                              Context({{"CategoryName", "Chip"}}).Get()));
        Pump();
    };
    move("", ditems::Beta);
    TdxTreeListNode* chip = Frame->FindCategoryNode(ditems::Chip);
    ASSERT_TRUE(chip);
    EXPECT_EQ(nullptr, chip->Parent());
    EXPECT_EQ(2, Frame->Grid_Categories->Count());
    Frame->FindCategoryNode(ditems::Resistors)->SetExpanded(false);
    move(ditems::Resistors, "");
    chip = Frame->FindCategoryNode(ditems::Chip);
    TdxTreeListNode* resistors = Frame->FindCategoryNode(ditems::Resistors);
    ASSERT_TRUE(chip && resistors);
    EXPECT_EQ(resistors, chip->Parent());
    EXPECT_EQ(1, Frame->Grid_Categories->Count());
    EXPECT_TRUE(resistors->Expanded());
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown[0].Message);
}

TEST_F(VelmoraCompletions, ARevisionUpdateRefreshesItsRowsOnlyWhenSentAsARevisionEdit) {
    ShowChip(ditems::RES0001_W);
    const auto edit = [&](const std::string& Description, ComPtr<IInterfaceList> Values) {
        ComPtr<IULB_DItemRevision> copy = records::CloneRecord(Revision(ditems::RES0001_W).Get());
        records::SetText(copy.Get(), &IULB_DItemRevision::SetDescription, Description);
        ASSERT_TRUE(Manager->UpdateDItemRevisions(false, records::ListOfOne(copy.Get()).Get(), Frame->Caller().Get(),
                                                  Values.Get()));
        Pump();
    };
    const auto shown = [&] {
        return CellText(Row(Frame->Grid_DItems, Frame->DItemColumn_RevisionGUID, ditems::RES0001_W), Frame->DItemColumn_Description);
    };
    // Sent by another part of the program with this caller: no routine, no refresh.
    edit("Changed elsewhere", Context({}));
    EXPECT_EQ("Thick film resistor 0603", shown());
    edit("Edited here", Context({{"DesignLibraryForm_TargetRoutine", "Notify_EditDItemRevision"}, {"FullRevisionID", "RES0001-W"}}));
    EXPECT_EQ("Edited here", shown());
    // A failed edit says so in its words.
    Fail("UpdateDItemRevisions", "read only");
    edit("Refused", Context({{"DesignLibraryForm_TargetRoutine", "Notify_EditDItemRevision"}, {"FullRevisionID", "RES0001-W"}}));
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("Error Editing D-Item Revision", Shown[0].Caption);
    EXPECT_EQ("Unable to edit design item revision: RES0001-W.\r\nread only", Shown[0].Message);
    EXPECT_EQ("Edited here", shown());
}

TEST_F(VelmoraCompletions, ModelCompletionsReloadTheListsOrLeaveThemByTheirCommand) {
    ShowChip(ditems::RES0001_W);
    // A revision added behind the tab's back shows once a release completes.
    ComPtr<IULB_DItemRevision> added = records::CloneRecord(Revision(ditems::RES0001_W).Get());
    records::SetText(added.Get(), &IULB_DItemRevision::SetGUID, "");
    records::SetText(added.Get(), &IULB_DItemRevision::SetFullItemId, "RES0001-A");
    records::SetText(added.Get(), &IULB_DItemRevision::SetRevisionId, "A");
    // Written straight to the cache, as another user's release reaches the snapshot.
    ComPtr<IManualCache_ULB> cache;
    ASSERT_TRUE(SUCCEEDED(GetULBCache(cache.Put())) && cache);
    ASSERT_TRUE(SUCCEEDED(cache->AddDItemRevisions(1, records::ListOfOne(added.Get()).Get(), nullptr,
                                                   [](void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {}, nullptr)));
    Pump();
    EXPECT_EQ((std::vector<std::string>{"RES0001-W"}), Column(Frame->Grid_Revisions, "RevisionColumn_FullItemId"));
    // Ids the snapshot does not hold, empty id lists and commands without a step change nothing.
    Deliver(5, true, "");
    Deliver(7, true, "no-such-category");
    Deliver(10, true, "no-such-link");
    Deliver(6, true, ditems::Chip);
    EXPECT_EQ((std::vector<std::string>{"RES0001-W"}), Column(Frame->Grid_Revisions, "RevisionColumn_FullItemId"));
    EXPECT_TRUE(Frame->FindCategoryNode(ditems::Chip));
    Deliver(17, true, "");
    const std::vector<std::string> revisions = Column(Frame->Grid_Revisions, "RevisionColumn_FullItemId");
    EXPECT_NE(revisions.end(), std::find(revisions.begin(), revisions.end(), "RES0001-A")) << revisions.size();
    EXPECT_TRUE(Shown.empty());
    // A failed release is shown once, by the base, under the command's caption.
    Deliver(17, false, "", "Unable to create new revision for design item RES0001-W.");
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("Error Releasing D-Item Revision", Shown[0].Caption);
}

// The completion the create-design-item wizard sends at Finish (command 8, the new revision's
// GUID first) reloads the lists only for a revision of the category shown.
TEST_F(VelmoraCompletions, ADesignItemCreatedInTheShownCategoryShowsWhenTheWizardFinishes) {
    ShowChip(ditems::RES0001_W);
    const std::vector<std::string> before = Column(Frame->Grid_DItems, "DItemColumn_ItemId");
    ASSERT_EQ(before.end(), std::find(before.begin(), before.end(), "RES0010-W"));
    // Two new items with their working revisions, one in Chip and one in Resistors, written
    // straight to the cache as the wizard's steps leave them: nothing shows yet.
    const std::string inChip = AddItemWithRevision("RES0010", ditems::Chip);
    const std::string inResistors = AddItemWithRevision("RES0011", ditems::Resistors);
    ASSERT_FALSE(inChip.empty());
    ASSERT_FALSE(inResistors.empty());
    EXPECT_EQ(before, Column(Frame->Grid_DItems, "DItemColumn_ItemId"));
    // Failures (the base's), ids the snapshot lacks, an empty id list and a revision of another
    // category leave the list as it is: a reload would show RES0010-W.
    Deliver(8, false, inChip, "Unable to create design item.");
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("Unable to create design item.", Shown[0].Message);
    Shown.clear();
    Deliver(8, true, "no-such-revision");
    Deliver(8, true, "");
    Deliver(8, true, inResistors);
    EXPECT_EQ(before, Column(Frame->Grid_DItems, "DItemColumn_ItemId"));
    Deliver(8, true, inChip);
    const std::vector<std::string> after = Column(Frame->Grid_DItems, "DItemColumn_ItemId");
    EXPECT_EQ(before.size() + 1, after.size());
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "RES0010-W"));
    EXPECT_EQ(after.end(), std::find(after.begin(), after.end(), "RES0011-W"));
    // The item and revision the user had focused stay focused.
    EXPECT_EQ(ditems::RES0001_W, Frame->GetFocusedRevisionGUID());
    EXPECT_EQ(ditems::RES0001, Frame->GetFocusedDItemGUID());
    EXPECT_TRUE(Shown.empty()) << Shown[0].Message;
}

// Document links (10, 11) and source relationships (44, 45) added or changed refresh the rows of
// their revision; ids the snapshot lacks change nothing.
TEST_F(VelmoraCompletions, LinksAndRelationshipsRefreshTheRowsOfTheirRevision) {
    ShowChip(ditems::RES0001_W);
    ComPtr<IManualCache_ULB> cache;
    ASSERT_TRUE(SUCCEEDED(GetULBCache(cache.Put())) && cache);
    TdxTreeListNode* row = Row(Frame->Grid_DItems, TDItemsFrameTest::Column("DItemColumn_RevisionGUID"), ditems::RES0001_W);
    ASSERT_NE(nullptr, row);
    const struct Case {
        uint8_t Command;
        const char* Id;
    } cases[] = {{10, "0D220000-0000-4000-8000-000000000001"},
                 {11, "0D220000-0000-4000-8000-000000000002"},
                 {44, ditems::SourcePN1},
                 {45, ditems::SourcePN2}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Command));
        // The revision's comment changed behind the tab's back, as another user's edit reaches the snapshot.
        const std::string comment = "Comment " + std::to_string(++n);
        ComPtr<IULB_DItemRevision> changed = records::CloneRecord(Revision(ditems::RES0001_W).Get());
        records::SetText(changed.Get(), &IULB_DItemRevision::SetComment, comment);
        ASSERT_TRUE(SUCCEEDED(cache->UpdateDItemRevisions(1, records::ListOfOne(changed.Get()).Get(), nullptr,
                                                          [](void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {},
                                                          nullptr)));
        Pump();
        const std::string before = CellText(row, TDItemsFrameTest::Column("DItemColumn_Comment"));
        ASSERT_NE(comment, before);
        Deliver(c.Command, true, "no-such-record");
        EXPECT_EQ(before, CellText(row, TDItemsFrameTest::Column("DItemColumn_Comment")));
        Deliver(c.Command, true, c.Id);
        EXPECT_EQ(comment, CellText(row, TDItemsFrameTest::Column("DItemColumn_Comment")));
    }
    EXPECT_TRUE(Shown.empty());
}

// An edited category (5) shows its new name, in the D-Items band too when it is the focused
// one; an added subcategory (3) goes under its parent, which is expanded.
TEST_F(VelmoraCompletions, AnEditedCategoryShowsItsNameAndASubcategoryGoesUnderItsParent) {
    ShowChip(ditems::RES0001_W);
    ComPtr<IManualCache_ULB> cache;
    ASSERT_TRUE(SUCCEEDED(GetULBCache(cache.Put())) && cache);
    ComPtr<IULB_Category> renamed = records::CloneRecord(Category(ditems::Chip).Get());
    records::SetText(renamed.Get(), &IULB_Category::SetCategoryName, "Chips");
    ASSERT_TRUE(SUCCEEDED(cache->UpdateCategories(1, records::ListOfOne(renamed.Get()).Get(), nullptr,
                                                  [](void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {}, nullptr)));
    Pump();
    TdxTreeListNode* chip = Frame->FindCategoryNode(ditems::Chip);
    ASSERT_NE(nullptr, chip);
    const int name = Frame->Grid_Categories->ColumnByName("CategoryColumn_Name")->Index();
    EXPECT_EQ("Chip", chip->Strings(name));
    Deliver(5, true, ditems::Chip);
    EXPECT_EQ("Chips", chip->Strings(name));
    EXPECT_EQ("D-Items In [Chips]", Frame->Grid_DItems->Bands()->Items(0)->Caption());

    std::string added;
    ComPtr<IULB_Category> sub;
    Manager->NewCategory(sub.Put());
    records::SetText(sub.Get(), &IULB_Category::SetCategoryName, "Thin film");
    records::SetText(sub.Get(), &IULB_Category::SetParentCategoryGUID, ditems::Chip);
    records::SetText(sub.Get(), &IULB_Category::SetOwnerWorkspaceGUID, ditems::Beta);
    ASSERT_TRUE(SUCCEEDED(cache->AddCategories(
        1, records::ListOfOne(sub.Get()).Get(), nullptr,
        [](void* GUID, BSTR, IResult_AddUpdateList* Result, IInterfaceList*) {
            ComPtr<IResult_AddUpdate> record;
            if (AddUpdateSucceeded(Result) && SUCCEEDED(Result->GetRecord(0, record.Put())) && record)
                *static_cast<std::string*>(GUID) = Text(record.Get(), &IResult_AddUpdate::GetGUID);
        },
        &added)));
    Pump();
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(nullptr, Frame->FindCategoryNode(added));
    Deliver(3, true, added);
    TdxTreeListNode* node = Frame->FindCategoryNode(added);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(chip, node->Parent());
    EXPECT_EQ("Thin film", node->Strings(name));
    EXPECT_TRUE(chip->Expanded());
    EXPECT_EQ(6, chip->ImageIndex());
    EXPECT_TRUE(Shown.empty());
}

// A document notification reloads the focused revision's supporting documents, for a file
// uploaded to (33) or copied into (34) a working revision as for any other document command.
TEST_F(VelmoraCompletions, DocumentCompletionsReloadTheSupportingDocuments) {
    ShowChip(ditems::RES0001_W);
    Frame->ShowDetailsPage("TabSheet_Specs");
    Frame->ShowRevisionDetails(ditems::RES0001_W);
    ComPtr<IManualCache_ULB> cache;
    ASSERT_TRUE(SUCCEEDED(GetULBCache(cache.Put())) && cache);
    int n = Frame->Grid_DItemDocuments->Count();
    for (uint8_t command : {uint8_t(33), uint8_t(34)}) {
        SCOPED_TRACE(int(command));
        ComPtr<IULB_DItemDocument> link;
        Manager->NewDItemDocument(link.Put());
        records::SetText(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, ditems::RES0001_W);
        records::SetText(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, ditems::DatasheetRevision);
        records::SetText(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, ditems::Beta);
        ASSERT_TRUE(SUCCEEDED(cache->AddDItemDocuments(1, records::ListOfOne(link.Get()).Get(), nullptr,
                                                       [](void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {},
                                                       nullptr)));
        Pump();
        EXPECT_EQ(n, Frame->Grid_DItemDocuments->Count());
        ComPtr<TDocumentManagerNotification> notification =
            MakeInterfaced<TDocumentManagerNotification>(WideString(), nullptr, true, command);
        notification->SetIdsCommaText(ditems::DatasheetRevision);
        Frame->HandleNotification(notification.Get());
        EXPECT_EQ(++n, Frame->Grid_DItemDocuments->Count());
    }
    EXPECT_TRUE(Shown.empty());
}

// Every document notification refills the supporting documents, and the refill, which empties
// the list and focuses its row again, shows the focused document's preview anew: one load. A new
// file of the document whose preview shows (uploaded, 33, or copied, 34) is loaded once more, so
// that it shows at once.
TEST_F(VelmoraCompletions, ARefillLoadsThePreviewAgainAndANewFileOfTheShownDocumentOnceMore) {
    Frame->SetLocalFileSource([](const std::string& GUID) { return ditems::StoredFile(GUID); });
    ShowChip(ditems::RES0001_W);
    Frame->ShowDetailsPage("TabSheet_Specs");
    // The datasheet focused among the supporting documents, so its preview shows.
    TdxTreeListColumn* document = Frame->Grid_DItemDocuments->ColumnByName("DItemDocumentColumn_DocRevGUID");
    for (int i = 0; i < Frame->Grid_DItemDocuments->Count(); ++i)
        if (Frame->Grid_DItemDocuments->Items(i)->Strings(document->Index()) == ditems::DatasheetRevision)
            Frame->Grid_DItemDocuments->Items(i)->SetFocused(true);
    ASSERT_TRUE(Frame->GeneralPreview->Visible());
    ASSERT_EQ(ditems::DatasheetRevision, Frame->GeneralPreview->ShownRevisionGUID());
    // Every load of the preview asks its file source.
    std::vector<std::string> loads;
    Frame->GeneralPreview->SetRevisionFileSource([&loads](const std::string& GUID, bool) {
        loads.push_back(GUID);
        return ditems::StoredFile(GUID);
    });
    const struct {
        uint8_t Command;
        const char* Document;
        std::vector<std::string> Loads;
    } cases[] = {
        {33, ditems::DatasheetRevision, {ditems::DatasheetRevision, ditems::DatasheetRevision}},
        {34, ditems::DatasheetRevision, {ditems::DatasheetRevision, ditems::DatasheetRevision}},
        // A new file of another document: the refill's load alone.
        {33, ditems::SymLibRevision, {ditems::DatasheetRevision}},
        {34, ditems::FpLibRevision, {ditems::DatasheetRevision}},
        // Another document command: the refill's load alone.
        {36, ditems::DatasheetRevision, {ditems::DatasheetRevision}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Command) + " " + c.Document);
        loads.clear();
        ComPtr<TDocumentManagerNotification> notification =
            MakeInterfaced<TDocumentManagerNotification>(WideString(), nullptr, true, c.Command);
        notification->SetIdsCommaText(c.Document);
        Frame->HandleNotification(notification.Get());
        EXPECT_EQ(c.Loads, loads);
        EXPECT_EQ(ditems::DatasheetRevision, Frame->GeneralPreview->ShownRevisionGUID());
    }
}

TEST_F(VelmoraCompletions, ADeletedCategoryGoesAndOneAddedInAnotherWorkspaceDoesNotShow) {
    ShowChip();
    Deliver(7, true, ditems::Chip);
    EXPECT_EQ(nullptr, Frame->FindCategoryNode(ditems::Chip));
    EXPECT_TRUE(Frame->FindCategoryNode(ditems::Resistors));
    // Resistors names Beta: as if it were added to another workspace, it is not shown again.
    Frame->WorkspaceGUID = "another workspace";
    Deliver(4, true, ditems::Resistors);
    int resistors = 0;
    for (int i = 0; i < Frame->Grid_Categories->AbsoluteCount(); ++i)
        resistors += Frame->Grid_Categories->AbsoluteItems(i)->Strings(Frame->CategoryColumn_GUID->Index()) == ditems::Resistors;
    EXPECT_EQ(1, resistors);
    // In the frame's workspace it becomes a new top-level node.
    Frame->WorkspaceGUID = ditems::Beta;
    Deliver(4, true, ditems::Resistors);
    EXPECT_EQ(ditems::Resistors, Frame->Grid_Categories->LastNode()->Strings(Frame->CategoryColumn_GUID->Index()));
}

}  // namespace
}  // namespace velmora::test
