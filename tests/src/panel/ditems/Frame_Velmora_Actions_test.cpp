// The D-Items frame's actions with the document manager and the local S3 server: placing a
// revision through the host's process launcher (the test client records every run) and
// downloading a source tree's documents into a chosen folder.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager_Editors.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/DocumentManagerTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// Drives two document actions of the frame: PlaceRevision, whose outcome is read from the runs
// recorded in Client->Processes, and DownloadSourceTreeDocuments, whose outcome is read from files
// on disk and from the choosers a test workspace records. A test fills the model through the Add
// helpers, links item revisions to document revisions, stores an object where a file should exist,
// and then hands the frame a record looked up in the index. The message boxes are gathered in
// Errors, so an empty Errors means that none was shown. The folder dialog is modal, so its answer
// must be queued before the download is started.
class VelmoraFrameActions : public test::TDocumentManagerTest {
public:
    // The application, the screen and the window system are renewed before the base fixture builds
    // on them. The frame comes after the XP library has started and the dialog observer is in
    // place, so a box raised while it is being created is recorded too.
    void SetUp() override {
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        test::TDocumentManagerTest::SetUp();
        StartXPLibrary();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& Dialog, TModalResult, vcl::TDialogAnswer) {
                // A box is kept as caption, colon and message, for example "Error Placing D-Item
                // Revision: The file of ...", which is the form the tests compare from position 0.
                Errors.push_back(Dialog.Caption + ": " + Dialog.Message);
            });
        Frame = Create<TVelmoraFrame>(nullptr);
        Category = AddCategory();
    }
    // The observers point into this fixture, so they are taken off first. The frame is freed while
    // the XP library and the base fixture still stand, and the global window state goes last.
    void TearDown() override {
        SetModalObserver(nullptr);
        vcl::HeadlessMessageDialogs().SetObserver(nullptr);
        Frame->Free();
        FinishXPLibrary();
        test::TDocumentManagerTest::TearDown();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }

    // Returns the GUID that Add gives back. A revision reaches its workspace through this
    // category, which is what the "no workspace" case below cuts off.
    std::string AddCategory() {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetCategoryName, "Amplifiers");
        Set(category, &IULB_Category::SetWorkspaceGUID, WorkspaceGUID);
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddCategories, category);
    }
    // Each call adds a design item of its own and then one revision of it, whose full id is the
    // item id plus "-W": AMP-1 becomes AMP-1-W, the name seen in the parameters and error texts.
    // CategoryGUID is stored as given, so a GUID of no category leaves the revision without a way
    // to a workspace.
    std::string AddRevision(const std::string& ItemId, const std::string& CategoryGUID,
                            const std::string& Description = "Dual op amp") {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetDItemGUID, AddItem(ItemId, WorkspaceGUID));
        Set(revision, &IULB_DItemRevision::SetFullItemId, ItemId + "-W");
        Set(revision, &IULB_DItemRevision::SetRevisionId, "Working");
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
        Set(revision, &IULB_DItemRevision::SetDescription, Description);
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    void Link(const std::string& ItemRevision, const std::string& DocumentRevision) {
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, ItemRevision);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevision);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
        // An ASSERT leaves only this helper: a failed add marks the test as failed, but the
        // calling test runs on.
        ASSERT_FALSE(Add(&IManualCache_ULB::AddDItemDocuments, link).empty());
    }
    // Both arguments are revision GUIDs as AddRevision returns them, the parent first. The
    // download starts at the parent and finds the child through this record.
    void AddSource(const std::string& Parent, const std::string& Child) {
        ComPtr<IULB_SourceItem> item;
        ULB->NewSourceItem(item.Put());
        Set(item, &IULB_SourceItem::SetParentItemGUID, Parent);
        Set(item, &IULB_SourceItem::SetChildItemGUID, Child);
        Set(item, &IULB_SourceItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddSourceItems, item).empty());
    }
    // Looks the record up anew in the manager's current index on each call; without an index the
    // result is null.
    ComPtr<IULB_DItemRevision> ItemRevision(const std::string& GUID) {
        TLifeCycleIndexPtr index = Manager->Index();
        return index ? ComPtr<IULB_DItemRevision>(index->Find<IULB_DItemRevision>(WideString(GUID))) : nullptr;
    }
    // The next modal form (the folder dialog) is closed with its OK button, or by Escape.
    void AnswerFolderDialog(bool Confirm) {
        // The step runs later, when the dialog is already showing, so Confirm is captured by
        // value: by then this function has returned.
        Steps.Steps.push_back([Confirm] {
            auto* form = static_cast<TForm*>(Screen()->FocusedForm());
            ASSERT_TRUE(form);
            EXPECT_EQ("Choose a folder to store the downloaded documents:", form->Caption());
            if (!Confirm) {
                // Setting the modal result ends the dialog as cancelled without any posted input.
                form->SetModalResult(mrCancel);
                return;
            }
            auto* ok = dynamic_cast<TControl*>(form->FindComponent("Button_OK"));
            ASSERT_TRUE(ok);
            // The centre is worked out in the button's own coordinates and then mapped to the
            // screen, where the posted mouse events are aimed: a button of 80 by 24 gives (40, 12)
            // before mapping.
            const POINT centre = ok->ClientToScreen(POINT{ok->Width() / 2, ok->Height() / 2});
            // The pointer is moved onto the button first, then pressed and released at the same
            // point, which makes one click.
            win::PostMouseMove(centre);
            win::PostMouseButton(win::TMouseButton::Left, true, centre);
            win::PostMouseButton(win::TMouseButton::Left, false, centre);
        });
        SetModalObserver(&Steps);
    }
    // The tests type no other folder into the dialog, so a confirmed dialog is expected to give
    // back this default one.
    std::string DownloadFolder() {
        std::string folder;
        Docs->GetDefaultDownloadFolder(folder);
        return folder;
    }

    // Created without an owner, so TearDown has to free it.
    TVelmoraFrame* Frame = nullptr;
    std::string Category;
    std::vector<std::string> Errors;
    vcl::test::TStepObserver Steps;
};

// ---- PlaceRevision ----

TEST_F(VelmoraFrameActions, APartIsPlacedWithItsParametersInABufferOfExactlyTheirLength) {
    // The file has to be on the server before the part is placed; the next test shows that a part
    // without its file ends in an error box.
    StoreObject(Working, "[LM358]\nDescription=Dual op amp\n");
    const std::string part = AddRevision("AMP-1", Category);
    Link(part, Working);
    Frame->PlaceRevision(ItemRevision(part).Get());
    // Stops the test when nothing ran, since the next line reads the first run, and prints the
    // first error box as the likely reason.
    ASSERT_EQ(1u, Client->Processes.size()) << (Errors.empty() ? "" : Errors[0]);
    const auto& run = Client->Processes[0];
    EXPECT_EQ("Sch:PlaceVudirezovoComponent", run.Process);
    EXPECT_TRUE(run.WithResults);
    // No terminator is counted: a text of 40 characters must be announced as 40, not 41.
    EXPECT_EQ(int32_t(run.Parameters.size()), run.SizeOrCapacity) << "the capacity is the text's length";
    std::string expected;
    // The expected text is composed from the same workspace and revision, so the comparison shows
    // that the launcher got it unaltered. The two searches below check the content itself.
    GetPlacementParameters(Manager->Index()->Find<IULB_Workspace>(WideString(WorkspaceGUID)),
                           ItemRevision(part).Get(), expected);
    EXPECT_EQ(expected, run.Parameters);
    EXPECT_NE(std::string::npos, run.Parameters.find("DesignItemId=AMP-1-W")) << run.Parameters;
    EXPECT_NE(std::string::npos, run.Parameters.find("LibReference=LM358")) << run.Parameters;
    EXPECT_TRUE(Errors.empty());
}

TEST_F(VelmoraFrameActions, WhatCannotBePlacedSaysSoOrDoesNothing) {
    const std::string sheet = AddDocumentRevision("AMP.SchSheet", "Working", Opamps);
    const std::string pdf = AddDocumentRevision("AMP.pdf", "Working", Opamps);
    // Only this document gets a file. The PDF has none either, yet its case expects no box, so the
    // kind of document has to be judged before the file is missed.
    StoreObject(Working, "[LM358]\n");
    const struct Case {
        const char* Name;
        std::string Document;   // linked to the revision
        bool InWorkspace;       // the revision's category leads to a workspace
        const char* Description;
        std::string Error;      // the error box's text starts so; empty: no box
    } cases[] = {
        // The symbol file is not on the server: the host would place nothing.
        {"part without its file", RevisionB, true, "Dual op amp",
         "Error Placing D-Item Revision: The file of AMP-1-W could not be had, so it cannot be placed."},
        {"sheet without its file", sheet, true, "Dual op amp",
         "Error Placing D-Item Revision: The file of AMP-2-W could not be had, so it cannot be placed."},
        {"parameter that cannot be composed", Working, true, "Dual | op amp",
         "Error Placing D-Item Revision: Cannot compose the parameter"},
        {"neither part nor sheet", pdf, true, "Dual op amp", ""},
        {"no workspace", Working, false, "Dual op amp", ""},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        // The number is raised before use, so the first case is AMP-1 and the second AMP-2, the
        // ids their error texts name.
        const std::string revision =
            AddRevision("AMP-" + std::to_string(++number), c.InWorkspace ? Category : std::string("NOWHERE"),
                        c.Description);
        Link(revision, c.Document);
        Frame->PlaceRevision(ItemRevision(revision).Get());
        // The recorded runs are not cleared between the cases, so this also covers those before
        // it.
        EXPECT_TRUE(Client->Processes.empty());
        if (c.Error.empty()) {
            EXPECT_TRUE(Errors.empty()) << Errors[0];
        } else {
            ASSERT_EQ(1u, Errors.size());
            // Position 0 makes this a prefix test, as the text about the parameter goes on after
            // the part given in the table.
            EXPECT_EQ(0u, Errors[0].find(c.Error)) << Errors[0];
        }
    }
    // A null revision must be accepted and start nothing.
    Frame->PlaceRevision(nullptr);
    EXPECT_TRUE(Client->Processes.empty());
}

// ---- DownloadSourceTreeDocuments ----

TEST_F(VelmoraFrameActions, TheSourceTreesDocumentsLandInTheChosenFolderWhichTheChooserOpens) {
    ComPtr<test::TTestWorkspace> workspace = MakeInterfaced<test::TTestWorkspace>();
    test::RegisterTestWorkspaceModule(workspace.Get());
    StoreObject(RevisionB, "revision B");
    StoreObject(Working, "working");
    const std::string root = AddRevision("ASM-1", Category), child = AddRevision("AMP-1", Category);
    // Only the root is passed to the download, so the child's file can arrive only if the source
    // items are followed.
    AddSource(root, child);
    Link(root, RevisionB);
    Link(child, Working);
    // Gives the child's document a file name of its own, so the two downloads can be told apart in
    // one folder.
    UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "child.SymLib");
    const std::string folder = DownloadFolder();
    AnswerFolderDialog(true);
    Frame->DownloadSourceTreeDocuments(ItemRevision(root).Get());
    // Taken back before the ASSERT below, which may leave the test early, so that the next test
    // does not find this workspace registered.
    test::RegisterTestWorkspaceModule(nullptr);
    EXPECT_TRUE(Errors.empty()) << Errors[0];
    EXPECT_EQ("revision B", TTempFolder::Read(IncludeTrailingPathDelimiter(folder) + "LM358.SymLib"));
    EXPECT_EQ("working", TTempFolder::Read(IncludeTrailingPathDelimiter(folder) + "child.SymLib"));
    ASSERT_EQ(1u, workspace->FileChoosers.size());
    // The chooser opens on the folder as the folder dialog gave it back.
    EXPECT_EQ("Choose Document To Open|" + ExcludeTrailingPathDelimiter(folder) + "|0|0|1", workspace->FileChoosers[0]);
}

TEST_F(VelmoraFrameActions, ACancelledFolderDownloadsNothingAndAFailureShowsItsText) {
    ComPtr<test::TTestWorkspace> workspace = MakeInterfaced<test::TTestWorkspace>();
    test::RegisterTestWorkspaceModule(workspace.Get());
    const std::string root = AddRevision("ASM-1", Category);
    Link(root, RevisionB);
    AnswerFolderDialog(false);
    Frame->DownloadSourceTreeDocuments(ItemRevision(root).Get());
    EXPECT_TRUE(Errors.empty());
    // Cancelling has to stop before any transfer is queued, not merely before a file is written.
    EXPECT_EQ(0, Docs->Transfers().Downloads().Count());
    // RevisionB is not on the server.
    AnswerFolderDialog(true);
    Frame->DownloadSourceTreeDocuments(ItemRevision(root).Get());
    ASSERT_EQ(1u, Errors.size());
    EXPECT_EQ(0u, Errors[0].find("Error Downloading Source Tree: Unable to download file \"LM358.SymLib\".")) << Errors[0];
    test::RegisterTestWorkspaceModule(nullptr);
    // One check covers both runs: neither a cancelled dialog nor a failed download may open the
    // chooser.
    EXPECT_TRUE(workspace->FileChoosers.empty());
}

// A tree without documents downloads nothing, shows no error and still opens the chooser; the
// command "Download Source Tree..." (18) runs it on its target.
TEST_F(VelmoraFrameActions, ATreeWithoutDocumentsOpensTheChooserOnTheFolder) {
    ComPtr<test::TTestWorkspace> workspace = MakeInterfaced<test::TTestWorkspace>();
    test::RegisterTestWorkspaceModule(workspace.Get());
    const std::string bare = AddRevision("ASM-2", Category), child = AddRevision("AMP-2", Category);
    // Neither revision is linked to a document, so there is a child to visit but nothing to fetch.
    AddSource(bare, child);
    const std::string folder = DownloadFolder();
    AnswerFolderDialog(true);
    ComPtr<IULB_DItemRevision> target = ItemRevision(bare);
    TDesignLibraryCommandDetails details(true, 18, target.Get());
    Frame->ExecuteCommand(&details);
    test::RegisterTestWorkspaceModule(nullptr);
    EXPECT_TRUE(Errors.empty()) << Errors[0];
    EXPECT_EQ(0, Docs->Transfers().Downloads().Count());
    ASSERT_EQ(1u, workspace->FileChoosers.size());
    EXPECT_EQ("Choose Document To Open|" + ExcludeTrailingPathDelimiter(folder) + "|0|0|1", workspace->FileChoosers[0]);
}

}  // namespace
}  // namespace velmora
