// "Create New Design Item" over the D-Items commands' store, in-process: the proposed and custom
// IDs, the property checks, the summary rows, and the run step by step with its failures: an
// unsent request, a refused link, no answer within the request time-out (and the late answer
// after it), and an ID the workspace already has.
#include "src/panel/ditems/Form_CreateDItemWizard.h"

#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPTreeList.h"
#include "rtl/xp/XPWizard.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/model/ULB_Transactions_Engine.h"
#include "src/panel/documents/Form_CreateDocumentWizard.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "tests/support/PictureCompare.h"
#include "tests/src/panel/ditems/DItemsCommandsTesting.h"

namespace velmora::test {
namespace {

using records::GUIDOf;
using records::Text;

// Gives each test a freshly prepared wizard over the commands' store, with a recording caller
// standing in for the part of the program that asked for the new item. The helpers fill the pages
// and read back the state the tests compare.
class CreateDItemWizard : public TDItemsCommandsTest {
protected:
    // The base fixture goes first because the requester is built on its Manager and Prepare reads
    // the category from its store.
    void SetUp() override {
        TDItemsCommandsTest::SetUp();
        Requester = MakeInterfaced<TRecordingCaller>(Manager);
        Wizard = Create<TCreateDItemWizard>(nullptr);
        UserData = NewInterfaceList();
        Wizard->Prepare(ditems::Beta, ditems::Resistors, Requester.Get(), UserData.Get());
    }
    // The wizard is freed first, and the pump then runs what is still pending while the base
    // fixture is in place. Clearing the pointer keeps a freed wizard from being reached during
    // that pump.
    void TearDown() override {
        if (Wizard) Wizard->Free();
        Wizard = nullptr;
        Pump();
        TDItemsCommandsTest::TearDown();
    }
    // Fills the first page and lists DS-100 A, as the user would.
    void FillIn(const std::string& CustomID = {}) {
        // Without an argument the proposed ID stays in use. AutoClick follows the radio button
        // because it switches the ID edits over to the custom entry.
        if (!CustomID.empty()) {
            Wizard->RadioButton_Custom->SetChecked(true);
            Wizard->AutoClick();
            Wizard->Edit_DItemIDCustom->SetText(CustomID);
        }
        Wizard->Edit_PriceProduction->SetText("12.5");
        Wizard->Edit_Comment->SetText("c");
        ComPtr<IULB_DocumentRevision> revision;
        Manager->GetDocumentRevision(WideString(std::string(ditems_commands::DS100_A)), revision);
        ComPtr<IULB_Document> document;
        Manager->GetDocument(WideString(std::string(ditems_commands::DS100)), document);
        // A null result means no row was added, as for a revision already listed. ASSERT leaves
        // only this helper, so after a failure here the calling test still runs on.
        ASSERT_NE(nullptr, Wizard->AddDocumentRow(revision.Get(), document.Get()));
        ASSERT_TRUE(Wizard->CheckProperties());
        // Next, Next: the documents page's forward step builds the summary.
        Wizard->Wizard->NextPage();
        Wizard->Wizard->NextPage();
        // Pages count from 0, so 2 is the summary.
        ASSERT_EQ(2, Wizard->Wizard->GetCurrentPage());
    }
    // One image index per summary row, in row order. The tests below see 117 on a row whose step
    // has not finished, 3 on a completed one and 4 on a failed one.
    std::vector<int> Images() {
        std::vector<int> images;
        for (int i = 0; i < Wizard->TreeList_Summary->Count(); ++i)
            images.push_back(Wizard->TreeList_Summary->Items(i)->ImageIndex());
        return images;
    }
    // Values other than Cancel and Finish fall through to the Back button, so a new button needs
    // its own case here.
    bool Enabled(int Button) {
        TXPWizard* w = Wizard->Wizard;
        switch (Button) {
            case TXPWizard::wbCancel: return w->CancelButton().Enabled();
            case TXPWizard::wbFinish: return w->FinishButton().Enabled();
            default: return w->BackButton().Enabled();
        }
    }
    // The index is fetched on each call, so the lookup sees what a run has just added. The pointer
    // starts out null, and callers must test it before use.
    ComPtr<IULB_DItem> ItemWithID(const std::string& ID) {
        TLifeCycleIndexPtr index = Manager->Index();
        ComPtr<IULB_DItem> item;
        FindDItemByID(index.get(), WideString(ID), WideString(std::string(ditems::Beta)), item);
        return item;
    }

    // A plain pointer that the fixture must free: TearDown does so, and a test that replaces the
    // wizard has to free the old one itself.
    TCreateDItemWizard* Wizard = nullptr;
    ComPtr<TRecordingCaller> Requester;
    ComPtr<IInterfaceList> UserData;
};

// The proposed ID is prefix plus suffix, "RES" and "0004", and the full revision ID adds "-W".
// Choosing a custom ID swaps which edit is enabled and which one GetDItemID reads.
TEST_F(CreateDItemWizard, TheCategoryProposesTheNextIDAndACustomIDTakesItsPlace) {
    EXPECT_EQ("Resistors", Wizard->Edit_Category->GetText());
    EXPECT_EQ("RES", Wizard->Edit_DItemIDPrefix->GetText());
    EXPECT_EQ("0004", Wizard->Edit_DItemIDSuffix->GetText()) << "RES0001 to RES0003 are taken";
    EXPECT_EQ("RES0004-W", Wizard->Edit_FullRevisionID->GetText());
    EXPECT_EQ("RES0004", Wizard->GetDItemID());
    EXPECT_EQ("RES0004-W", Wizard->GetFullRevisionID());
    EXPECT_EQ("0", Wizard->Edit_PriceProduction->GetText());
    EXPECT_EQ(0, Wizard->GetItemType()) << "the hidden type reads None";

    Wizard->RadioButton_Custom->SetChecked(true);
    Wizard->AutoClick();
    EXPECT_TRUE(Wizard->Edit_DItemIDCustom->Enabled());
    EXPECT_FALSE(Wizard->Edit_DItemIDSuffix->Enabled());
    // The blanks around the custom ID are dropped before use, so " C " gives "C" and then "C-W",
    // not " C -W".
    Wizard->Edit_DItemIDCustom->SetText(" C ");
    EXPECT_EQ("C", Wizard->GetDItemID());
    EXPECT_EQ("C-W", Wizard->GetFullRevisionID());
}

// The price is checked before the comment: the row "no price" lacks both and expects only the
// price message. Prices take a point, not a comma, and zero passes.
TEST_F(CreateDItemWizard, ThePropertiesAreCheckedInOrder) {
    // Custom is null to keep the proposed ID. Message has three meanings: a text is the exact
    // refusal, an empty one means the check passes, and null means a refusal whose wording is left
    // open.
    struct Case {
        const char* Name;
        const char* Price;
        const char* Custom;
        const char* Comment;
        const char* Message;
    } cases[] = {
        {"a price with a comma", "1,5", nullptr, "c", "Please enter a valid target price."},
        {"a negative price", "-1", nullptr, "c", "Please enter a valid target price."},
        {"no price", "", nullptr, "", "Please enter a valid target price."},
        {"a blank custom ID", "0", "   ", "c", "Please enter a design item ID."},
        {"a custom ID ending in -W", "0", "C-W", "c", nullptr},
        {"a custom ID with a blank", "0", "C 1", "c", nullptr},
        {"no comment", "0", nullptr, " ", "Please enter a comment."},
        {"zero and a comment pass", "0", nullptr, "c", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // One wizard serves all the rows, so the message list, both radio buttons and the edits
        // are set afresh each time; otherwise a custom ID or a message would carry over into the
        // next row.
        Shown.clear();
        Wizard->RadioButton_Custom->SetChecked(c.Custom != nullptr);
        Wizard->RadioButton_Auto->SetChecked(c.Custom == nullptr);
        Wizard->AutoClick();
        Wizard->Edit_DItemIDCustom->SetText(c.Custom ? c.Custom : "");
        Wizard->Edit_PriceProduction->SetText(c.Price);
        Wizard->Edit_Comment->SetText(c.Comment);
        const bool passed = Wizard->CheckProperties();
        // Only the empty, non-null message stands for a pass; a null one makes this expectation
        // false, just as a text does.
        EXPECT_EQ(c.Message && !*c.Message, passed);
        if (c.Message && *c.Message) {
            EXPECT_EQ(std::vector<std::string>{c.Message}, Messages());
        }
        if (!c.Message) {
            EXPECT_EQ(1u, Shown.size()) << "a message of ours";
        }
    }
}

TEST_F(CreateDItemWizard, AllDocumentsAreLinkedOnceAndTheSummaryNamesEveryOperation) {
    FillIn();
    ComPtr<IULB_DocumentRevision> revision;
    Manager->GetDocumentRevision(WideString(std::string(ditems_commands::DS100_A)), revision);
    ComPtr<IULB_Document> document;
    Manager->GetDocument(WideString(std::string(ditems_commands::DS100)), document);
    // FillIn has already listed this revision, so the second attempt adds no row. That keeps the
    // link count below at 2: DS-100 A and the new Datasheet.
    EXPECT_EQ(nullptr, Wizard->AddDocumentRow(revision.Get(), document.Get())) << "listed once";
    auto data = std::make_unique<TNewDocumentData>(ditems::Beta);
    records::SetText(data->Document.Get(), &IULB_Document::SetDocumentID, "Datasheet");
    Wizard->AddNewDocument(std::move(data));
    // FillIn built the summary before Datasheet was added, so it has to be built again for the
    // document row and the new count to appear.
    Wizard->BuildSummary();
    std::vector<std::string> rows;
    for (int i = 0; i < Wizard->TreeList_Summary->Count(); ++i) rows.push_back(Wizard->TreeList_Summary->Items(i)->Strings(0));
    EXPECT_EQ((std::vector<std::string>{
                  "A design item with ID \"RES0004\" will be created.",
                  "A working revision with ID \"RES0004-W\" will be created.",
                  "A document with ID \"Datasheet\" will be created.",
                  "2 document revisions will be linked to the design item working revision RES0004-W."}),
              rows);
    EXPECT_EQ((std::vector<int>{117, 117, 117, 117}), Images());
    // The document still to be created is drawn in grey italics, the existing one as usual.
    for (int row = 0; row < 2; ++row) {
        // The handler changes the font it is handed through info.Font, so each row starts with a
        // fresh TFont; a shared one could carry the italics of one row into the next. Row 1 is
        // Datasheet, added after DS-100 A.
        TFont font;
        TdxTreeListDrawCellInfo info;
        info.Node = Wizard->TreeList_Documents->Items(row);
        info.Font = &font;
        Wizard->DocumentsDrawCell(info);
        EXPECT_EQ(row == 1, font.Style().Contains(fsItalic)) << row;
        EXPECT_EQ(row == 1, font.Color() == cl3DDkShadow) << row;
    }
    // Before a run only Execute is offered; Finish is enabled once the run has completed.
    EXPECT_FALSE(Enabled(TXPWizard::wbFinish));
    EXPECT_TRUE(Wizard->Button_Execute->Enabled());
}

TEST_F(CreateDItemWizard, TheSummaryPageLooksAsItsCommittedPicture) {
    FillIn();
    auto data = std::make_unique<TNewDocumentData>(ditems::Beta);
    records::SetText(data->Document.Get(), &IULB_Document::SetDocumentID, "Datasheet");
    Wizard->AddNewDocument(std::move(data));
    Wizard->BuildSummary();
    Wizard->Show();
    // The window has to be painted before the screen is composed, so the pump comes between Show
    // and the copy.
    Pump();
    const int width = Wizard->Width(), height = Wizard->Height();
    HBITMAP screen = win::ComposeScreen();
    HBITMAP part = gdi::CreateSurfaceBitmap(width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, part);
    HDC screenDC = CreateCompatibleDC(nullptr);
    SelectObject(screenDC, screen);
    // Copies just the wizard's rectangle out of the full screen, with its Left and Top as the
    // source offset, so the picture does not depend on where the window stands.
    BitBlt(dc, 0, 0, width, height, screenDC, Wizard->Left(), Wizard->Top(), SRCCOPY);
    // Both contexts go before the bitmap is compared and deleted: GDI does not delete a bitmap
    // that is still selected into a device context.
    DeleteDC(screenDC);
    DeleteDC(dc);
    EXPECT_TRUE(MatchesGolden(part, "panel/ditems_create_item_summary.png"));
    DeleteObject(part);
    Wizard->Hide();
}

TEST_F(CreateDItemWizard, ARunCreatesTheItemItsWorkingRevisionAndTheLinksThenTellsTheRequester) {
    FillIn();
    // Mark remembers the place in the record of requests, and Taken(mark) returns only those sent
    // after it.
    const size_t mark = Mark();
    const uint64_t started = Clock.TickCountMs();
    Wizard->ExecuteClick();
    // The run advances as messages are pumped. The limit of 20 rounds turns a run that hangs into
    // a failed expectation instead of an endless loop.
    for (int i = 0; i < 20 && Wizard->Executing; ++i) Pump();
    EXPECT_FALSE(Wizard->Executing);
    EXPECT_EQ(started, Clock.TickCountMs()) << "each completion starts the next step: no waiting of its own";
    // The order matters: the revision belongs to the new item and the links belong to the new
    // revision. With no new document listed there are three requests, matching the three summary
    // rows.
    EXPECT_EQ((std::vector<std::string>{"AddDItems", "AddDItemRevisions", "AddDItemDocuments"}), Taken(mark));
    EXPECT_EQ((std::vector<int>{3, 3, 3}), Images());
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown[0].Message);
    ComPtr<IULB_DItem> item = ItemWithID("RES0004");
    ASSERT_TRUE(item);
    double price = 0;
    item->GetEstimatedPrice_Production(&price);
    EXPECT_EQ(12.5, price);
    EXPECT_EQ(SeedUserGUID, Text(item.Get(), &IULB_DItem::GetOwnedByGUID));
    ASSERT_TRUE(Wizard->CreatedRevision);
    EXPECT_EQ("RES0004-W", Text(Wizard->CreatedRevision.Get(), &IULB_DItemRevision::GetFullItemId));
    EXPECT_EQ("Working", Text(Wizard->CreatedRevision.Get(), &IULB_DItemRevision::GetRevisionId));
    EXPECT_EQ(Manager->GetPhaseGUID(TLifeCyclePhase::Unreleased),
              Text(Wizard->CreatedRevision.Get(), &IULB_DItemRevision::GetPhaseGUID));
    EXPECT_TRUE(Enabled(TXPWizard::wbFinish));

    // The requester is told at Finish with one notification, whose first ID is the GUID of the
    // created revision rather than that of the item.
    Wizard->FinishClick();
    ASSERT_EQ(1u, Requester->Count());
    ComPtr<IManagerNotification> done = Requester->As<IManagerNotification>(0);
    ASSERT_TRUE(done);
    uint8_t command = 0;
    done->GetCommandId(&command);
    EXPECT_EQ(8, command);
    WideString id;
    done->GetId(0, id.Put());
    EXPECT_EQ(GUIDOf(Wizard->CreatedRevision.Get()), id.ToUtf8());
}

// Finish tells the requester through its manager: one that has left it hears nothing, and the
// wizard still closes with OK.
TEST_F(CreateDItemWizard, ARequesterThatLeftItsManagerIsNotToldAtFinish) {
    FillIn();
    Wizard->ExecuteClick();
    for (int i = 0; i < 20 && Wizard->Executing; ++i) Pump();
    // Makes sure the run succeeded, so that the silence checked below comes from the disconnected
    // requester and not from a missing revision.
    ASSERT_TRUE(Wizard->CreatedRevision);
    Requester->Disconnect();
    Wizard->FinishClick();
    EXPECT_EQ(0u, Requester->Count());
    EXPECT_EQ(mrOk, Wizard->ModalResult());
}

// The custom ID differs from the stored RES0001 only in case. The check runs before the first
// request, so the refusal leaves the store untouched and Execute enabled.
TEST_F(CreateDItemWizard, ATakenIDIgnoringCaseRefusesTheRunAndSendsNothing) {
    FillIn("res0001");
    const size_t mark = Mark();
    Wizard->ExecuteClick();
    Pump();
    EXPECT_FALSE(Wizard->Executing);
    EXPECT_TRUE(Taken(mark).empty());
    EXPECT_EQ(std::vector<std::string>{"A design item with ID \"res0001\" already exists in this workspace."},
              Messages());
    EXPECT_TRUE(Wizard->Button_Execute->Enabled()) << "the user may go back and change it";
}

TEST_F(CreateDItemWizard, ARefusedLinkFailsTheRunWithThePortalsReasonAndOnlyCancelIsLeft) {
    FillIn();
    // The record number -1 makes the request fail as a whole, which is why the reason "denied"
    // reaches the message.
    Hooks->SetFailure(WideString("AddDItemDocuments").c_bstr(), -1, WideString("denied").c_bstr(), 1);
    Wizard->ExecuteClick();
    for (int i = 0; i < 20 && Wizard->Executing; ++i) Pump();
    // The first two steps succeeded and only the link step failed. Nothing is rolled back, as the
    // last expectation confirms by finding the item.
    EXPECT_EQ((std::vector<int>{3, 3, 4}), Images());
    EXPECT_EQ(std::vector<std::string>{"Unable to link 1 document revisions to the working revision.\r\ndenied"},
              Messages());
    EXPECT_EQ(std::vector<std::string>{"Error"}, Captions());
    EXPECT_TRUE(Enabled(TXPWizard::wbCancel));
    EXPECT_FALSE(Enabled(TXPWizard::wbFinish));
    EXPECT_TRUE(Wizard->CloseQuery());
    EXPECT_TRUE(ItemWithID("RES0004")) << "what was made before the failure stays";
}

// The portal's reason follows a step's text only when the whole request failed with one; a
// refused record is named by the step's text alone.
TEST_F(CreateDItemWizard, AFailedStepShowsThePortalsReasonOnlyForARequestThatFailedWhole) {
    const struct {
        const char* Operation;
        int32_t Record;
        const char* Reason;
        const char* Shown;
    } cases[] = {
        {"AddDItems", -1, "denied", "Unable to add new design item.\r\ndenied"},
        {"AddDItems", 0, "denied", "Unable to add new design item."},
        {"AddDItemRevisions", -1, "no revisions today", "Unable to add design item working revision.\r\nno revisions today"},
        {"AddDItemRevisions", 0, "no revisions today", "Unable to add design item working revision."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Operation) + " " + std::to_string(c.Record) + " " + c.Reason);
        // A failed run leaves only Cancel, so each case needs a new wizard. Items made in an
        // earlier case stay in the store and the proposed ID may move on, which does no harm
        // because the expected messages name no ID.
        Wizard->Free();
        Wizard = Create<TCreateDItemWizard>(nullptr);
        Wizard->Prepare(ditems::Beta, ditems::Resistors, Requester.Get(), UserData.Get());
        Shown.clear();
        FillIn();
        // Record -1 fails the whole request and 0 refuses its first record. The failure is set
        // after FillIn, just before the run it is meant for.
        Hooks->SetFailure(WideString(c.Operation).c_bstr(), c.Record, WideString(c.Reason).c_bstr(), 1);
        Wizard->ExecuteClick();
        for (int i = 0; i < 20 && Wizard->Executing; ++i) Pump();
        EXPECT_EQ(std::vector<std::string>{c.Shown}, Messages());
        // Removes the failure so that it cannot reach the next case, which may fail a different
        // operation.
        Hooks->ClearFailures();
    }
}

TEST_F(CreateDItemWizard, AStepWithoutAnAnswerFailsAfterTheRequestTimeOutAndTheLateAnswerIsIgnored) {
    FillIn();
    // Holds back the answer to AddDItems, so the step stays open until the hold is lifted or the
    // time-out strikes.
    Hooks->SetHold(WideString("AddDItems").c_bstr(), 1);
    Wizard->ExecuteClick();
    Pump();
    EXPECT_TRUE(Wizard->Executing);
    EXPECT_FALSE(Wizard->CloseQuery()) << "the window stays while a step runs";
    EXPECT_FALSE(Enabled(TXPWizard::wbCancel));
    // The two advances add up to exactly the time-out: one second short of it the run still waits,
    // and on reaching it the step fails.
    Clock.Advance(PortalRequestTimeoutMs() - 1000);
    Pump();
    EXPECT_TRUE(Wizard->Executing) << "not yet";
    Clock.Advance(1000);
    Pump();
    EXPECT_FALSE(Wizard->Executing);
    EXPECT_EQ(std::vector<std::string>{NoPortalAnswerText}, Messages());
    EXPECT_TRUE(Enabled(TXPWizard::wbCancel));
    EXPECT_EQ((std::vector<int>{4, 117, 117}), Images());

    // The mark is taken before the answer is let go, so a further step started by the late answer
    // would show up in Taken.
    const size_t mark = Mark();
    Hooks->SetHold(WideString("AddDItems").c_bstr(), 0);
    Pump();
    Pump();
    EXPECT_EQ((std::vector<int>{4, 117, 117}), Images()) << "the late answer changes nothing";
    EXPECT_TRUE(Taken(mark).empty()) << "and starts no further step";
    // The late answer carries a success, yet the wizard must not adopt the item once the step has
    // been reported as failed.
    EXPECT_FALSE(Wizard->CreatedItem);
}

TEST_F(CreateDItemWizard, ANewDocumentWhoseFileIsGoneFailsItsStepAtOnce) {
    FillIn();
    auto data = std::make_unique<TNewDocumentData>(ditems::Beta);
    records::SetText(data->Document.Get(), &IULB_Document::SetDocumentID, "Datasheet");
    // The path names a file that was never written. The wizard accepts the document and the
    // summary; the missing file comes to light only when the document's own step runs.
    data->LocalFilePath = Folder.File("gone.pdf");
    Wizard->AddNewDocument(std::move(data));
    Wizard->BuildSummary();
    Wizard->ExecuteClick();
    for (int i = 0; i < 20 && Wizard->Executing; ++i) Pump();
    EXPECT_FALSE(Wizard->Executing);
    // There are four rows here because the new document has a step of its own between the revision
    // and the links. Its failure stops the run, so the link row keeps 117.
    EXPECT_EQ((std::vector<int>{3, 3, 4, 117}), Images());
    // The box wraps its text at 80 columns, so where the line breaks depends on the folder's path.
    const std::vector<std::string> shown = Messages();
    ASSERT_EQ(1u, shown.size());
    std::string unwrapped = shown[0];
    // Each line break is erased, not replaced by a blank, so the result equals the message only
    // because wrapping adds breaks without removing characters.
    for (size_t at; (at = unwrapped.find("\r\n")) != std::string::npos;) unwrapped.erase(at, 2);
    EXPECT_EQ("The file \"" + Folder.File("gone.pdf") + "\" does not exist.", unwrapped);
    EXPECT_EQ(std::vector<std::string>{"Error Creating Document"}, Captions());
    EXPECT_TRUE(Enabled(TXPWizard::wbCancel));
}

TEST_F(CreateDItemWizard, ARequestThatCannotGoOutFailsItsStepAtOnce) {
    FillIn();
    bool removed = false;
    // Taking the wizard's own caller off the manager means its requests can no longer be sent,
    // which differs from a request that goes out and gets no answer.
    Manager->UnregisterCaller(Wizard->Caller().Get(), &removed);
    ASSERT_TRUE(removed);
    Wizard->ExecuteClick();
    // There is no pump between the click and this check, so the failure has to be handled within
    // ExecuteClick itself, without the clock moving.
    EXPECT_FALSE(Wizard->Executing) << "no waiting for an answer that cannot come";
    EXPECT_EQ(std::vector<std::string>{docmgr::UnsentText}, Messages());
    EXPECT_EQ((std::vector<int>{4, 117, 117}), Images());
    EXPECT_TRUE(Enabled(TXPWizard::wbCancel));
}

}  // namespace
}  // namespace velmora::test
