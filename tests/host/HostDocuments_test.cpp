// The Documents tab end to end: velmora-host headless over the Documents tab's fixture store with
// its files on the local S3 server, the workspace Beta focused, driven by scripts as a user
// would: the folders, documents and coloured revisions with their lock images, the focused
// revision's PDF after one download and the pages of its users, and the links to the D-Items tab
// and back.
#include "host/HostLog.h"
#include "tests/support/DocumentsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace dfx = velmora::test::documents;

class HostDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(dfx::DocumentsStoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini", std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + dfx::Beta +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + dfx::Beta +
                                                         "\r\nPreferredCurrency=USD\r\nProductionQuantity=1000\r\n");
    }
    // The module's S3 settings, the store and the sign-in, with the panel wide enough for the grids
    // (unless Dock says otherwise) and the Documents tab shown. The storage signs its requests with
    // the date, and its server wants today's: the clock runs on the real date. Prologue runs before
    // the module starts.
    std::string SetUpLines(const std::string& Dock = "dock-width 1000\n", const std::string& Prologue = "") {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        return "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" + "registry " + settings +
               " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" + "portal-store \"" + Store + "\"\nclock-date real\n" +
               Prologue + "start\n" + Dock + "sign-in\npump\n" + "select TopLevelTabs Documents\npump\n";
    }
    // The script after the set-up lines.
    THostRun Run(const std::string& Body, const std::string& Dock = "dock-width 1000\n", const std::string& Prologue = "") {
        THostRun run = Runner.Run(SetUpLines(Dock, Prologue) + Body, {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // A person's typed session (the lines Typed) after the set-up lines in a script file; a line
    // that fails is reported and the session goes on.
    THostRun RunTyped(const std::string& Typed) {
        const std::string setup = Folder.File("setup.txt"), typed = Folder.File("typed.txt");
        TTempFolder::Write(setup, SetUpLines());
        TTempFolder::Write(typed, Typed);
        return Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + typed + "\"", "sh"},
                                  {"--headless", "--options-folder", Options, "--script", setup, "--script", "-", "--interactive"});
    }
    // The GETs of a revision's object in the server's log (the key's hyphens escaped).
    int Downloads(const std::string& RevisionGUID) {
        std::string key = RevisionGUID;
        for (size_t at = key.find('-'); at != std::string::npos; at = key.find('-', at)) key.replace(at, 1, "%2D");
        int gets = 0;
        for (const velmora::test::TLoggedRequest& request : Server.Log())
            if (request.Method == "GET" && request.Url.find(key) != std::string::npos) ++gets;
        return gets;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

using velmora::test::ScriptLines;

// A tree list's dump between "echo NAME" and "echo end-NAME".
std::string Dumped(const std::string& Name, const std::string& Tree) {
    return ScriptLines({"echo " + Name, "treelist-dump " + Tree, "echo end-" + Name});
}

const std::string Folders = "DocumentManagerFrame.Grid_Folders";
const std::string Documents = "DocumentManagerFrame.Grid_Documents";
const std::string Revisions = "DocumentManagerFrame.Grid_Revisions";
const std::string DItemUsers = "DocumentManagerFrame.Grid_UsageDItemRevisions";
const std::string SupplierItemUsers = "DocumentManagerFrame.Grid_UsageSupplierItems";

TEST_F(HostDocuments, SpecsShowsDOC1ItsColouredRevisionsThePdfAfterOneDownloadAndItsUsers) {
    const std::string png = Folder.File("documents.png");
    THostRun run = Run(Dumped("misc", Folders) + Dumped("misc-documents", Documents) +
                       ScriptLines({"treelist-click " + Folders + " \"Document Folders=Specs\"", "pump"}) +
                       Dumped("documents", Documents) + Dumped("revisions", Revisions) +
                       ScriptLines({// The working row's colour and the effective row's, beside their texts.
                              "pixel " + Revisions + " 700 46 $00C2E0E7", "pixel " + Revisions + " 700 65 $00D2DECF",
                              "png \"" + png + "\"", "select PageControl_DocRevDetails \"D-Item Revisions\"", "pump"}) +
                       Dumped("ditem-users", DItemUsers) +
                       ScriptLines({"select PageControl_DocRevDetails \"Supplier Items\"", "pump"}) +
                       Dumped("supplier-users", SupplierItemUsers) + "stop\n");
    const std::vector<std::string> folders = run.Between("echo misc", "echo end-misc");
    ASSERT_GE(folders.size(), 3u) << run.Text();
    EXPECT_EQ("row 0 level 0 . image 8 focused selected: \"Misc\"", folders[2]);
    const std::vector<std::string> miscDocuments = run.Between("echo misc-documents", "echo end-misc-documents");
    ASSERT_GE(miscDocuments.size(), 1u) << run.Text();
    EXPECT_EQ("bands: \"Documents In [Misc]\"", miscDocuments[0]);
    for (const std::string& line : miscDocuments) EXPECT_EQ(std::string::npos, line.find("row ")) << line;

    const std::vector<std::string> documents = run.Between("echo documents", "echo end-documents");
    ASSERT_GE(documents.size(), 3u) << run.Text();
    EXPECT_EQ("bands: \"Documents In [Specs]\"", documents[0]);
    EXPECT_NE(std::string::npos, documents[2].find("focused selected: \"DOC-1\" | \"A\" | \"Product requirements\" | "
                                                   "\"spec.pdf\" | \"Local User\" | \"First release of the requirements\""))
        << documents[2];

    const std::vector<std::string> revisions = run.Between("echo revisions", "echo end-revisions");
    ASSERT_GE(revisions.size(), 4u) << run.Text();
    EXPECT_EQ("bands: \"Document Revisions For [DOC-1]\"", revisions[0]);
    EXPECT_EQ("row 0 level 0 . image 2: \"Working\" | \"Product requirements (draft)\" | \"Local User\" | "
              "\"2023-10-03 09:15:00\" | \"\"",
              revisions[2]);
    EXPECT_EQ("row 1 level 0 . focused selected: \"A\" | \"Product requirements\" | \"Local User\" | "
              "\"2023-10-02 08:30:00\" | \"\"",
              revisions[3]);

    // A's PDF came down once and shows in the preview.
    EXPECT_EQ(1, Downloads(dfx::DOC1_A));
    EXPECT_EQ(0, Downloads(dfx::DOC1_Working));
    // The tab's own area, below the panel's tool bar and tabs.
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/documents_tab.png", RECT{8, 108, 1000, 730}));

    const std::vector<std::string> ditemUsers = run.Between("echo ditem-users", "echo end-ditem-users");
    ASSERT_GE(ditemUsers.size(), 2u) << run.Text();
    EXPECT_NE(std::string::npos, ditemUsers[1].find("\"RES0001-W\" | \"Thick film resistor 0603\"")) << ditemUsers[1];
    EXPECT_NE(std::string::npos, ditemUsers[1].find("\"Chip\"")) << ditemUsers[1];
    const std::vector<std::string> supplierUsers = run.Between("echo supplier-users", "echo end-supplier-users");
    ASSERT_GE(supplierUsers.size(), 2u) << run.Text();
    EXPECT_NE(std::string::npos, supplierUsers[1].find("\"PN-1\" | \"Acme\" | \"Resistor 0603 5% 0.1 W\""))
        << supplierUsers[1];
}

// A section splitter dragged as far as it goes stops where the sections it squeezes are at their
// least height, 24 pixels for each of the three. Up, the dragged splitter's own section gives way;
// down, "Revisions" gives way first and then "Details".
TEST_F(HostDocuments, ASectionSplitterStopsAtTheLeastHeightOfEachSection) {
    // The splitter under "Documents" up, the one under "Revisions" up, the first one down.
    THostRun run = Run(velmora::test::DragsLooking("DocumentManagerFrame.SectionsPanel",
                                                   {"DocumentsSection", "DocumentManagerFrame.RevisionsSection",
                                                    "DocumentManagerFrame.DetailsSection"},
                                                   {{"400 183", "400 0"}, {"400 324", "400 0"}, {"400 29", "400 590"}}) +
                       "stop\n");
    std::vector<std::string> bounds;
    for (const std::string& line : run.Starting("bounds ")) bounds.push_back(line);
    // The panel's client is 595 high; its sections lie from 110 to 703 (a margin of 1), 8 between.
    // Down, the splitter stops at 595 - 1 - 8 - (24 + 8 + 24) = 530 in the panel, 639 here.
    EXPECT_EQ((std::vector<std::string>{"bounds DocumentManagerFrame.SectionsPanel 213 109 994 704",
                                        "bounds DocumentsSection 214 110 981 288",
                                        "bounds DocumentManagerFrame.RevisionsSection 214 296 981 429",
                                        "bounds DocumentManagerFrame.DetailsSection 214 437 981 703",
                                        "bounds DocumentsSection 214 110 981 134",
                                        "bounds DocumentManagerFrame.RevisionsSection 214 142 981 429",
                                        "bounds DocumentManagerFrame.DetailsSection 214 437 981 703",
                                        "bounds DocumentsSection 214 110 981 134",
                                        "bounds DocumentManagerFrame.RevisionsSection 214 142 981 166",
                                        "bounds DocumentManagerFrame.DetailsSection 214 174 981 703",
                                        "bounds DocumentsSection 214 110 981 639",
                                        "bounds DocumentManagerFrame.RevisionsSection 214 647 981 671",
                                        "bounds DocumentManagerFrame.DetailsSection 214 679 981 703"}),
              bounds)
        << run.Text();
}

// At the dock's own width: the document IDs whole, and the focused revision A selected and framed
// while its list has the focus.
TEST_F(HostDocuments, AtTheDocksOwnWidthTheIdsShowWholeAndTheFocusedRevisionShowsItsSelection) {
    const std::string png = Folder.File("documents-own-width.png");
    THostRun run = Run(ScriptLines({"treelist-click " + Folders + " \"Document Folders=Specs\"", "pump",
                              "treelist-click " + Revisions + " Revision=A", "pump", "png \"" + png + "\"", "stop"}),
                       "");
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/documents_own_width.png")) << run.Text();
}

TEST_F(HostDocuments, AUsersLinkLeadsToTheDItemsTabAndTheDocumentsTitleLinkBack) {
    THostRun run = Run(ScriptLines({"treelist-click " + Folders + " \"Document Folders=Specs\"", "pump",
                              "select PageControl_DocRevDetails Preview", "pump",
                              "select PageControl_DocRevDetails \"D-Item Revisions\"", "pump",
                              // On the link's text, at the start of the cell.
                              "click " + DItemUsers + " 30 27", "pump",
                              "check DItemsTabSheet Visible True", "check DocumentsTabSheet Visible False",
                              "check TabSheet_Specs Visible True", "echo ditem-revisions",
                              "treelist-dump VelmoraFrame.Grid_Revisions", "echo end-ditem-revisions",
                              "echo ditems", "treelist-dump VelmoraFrame.Grid_DItemDocuments", "echo end-ditems",
                              // The title's text in the second row (the titles sort by name).
                              "click VelmoraFrame.Grid_DItemDocuments 40 45", "pump",
                              "check DocumentsTabSheet Visible True", "check TabSheet_UsageDItemRev Visible True",
                              "check TabSheet_DocPreview Visible False"}) +
                       Dumped("back", Revisions) + "stop\n");
    bool focused = false;
    for (const std::string& line : run.Between("echo ditem-revisions", "echo end-ditem-revisions"))
        focused = focused || (line.find("focused") != std::string::npos && line.find("\"RES0001-W\"") != std::string::npos);
    EXPECT_TRUE(focused) << run.Text();
    const std::vector<std::string> ditems = run.Between("echo ditems", "echo end-ditems");
    ASSERT_GE(ditems.size(), 3u) << run.Text();
    EXPECT_EQ(0u, ditems[2].find("row 1 level 0 . image ")) << ditems[2];
    EXPECT_NE(std::string::npos, ditems[2].find(": \"Product requirements\"")) << ditems[2];
    const std::vector<std::string> back = run.Between("echo back", "echo end-back");
    ASSERT_GE(back.size(), 4u) << run.Text();
    EXPECT_NE(std::string::npos, back[3].find("focused selected: \"A\"")) << back[3];
}

// A person's typed session on the Documents tab: an expect-modal that names another form fails
// its line (the form closes as cancelled) and leaves nothing behind, so the next menu and form,
// announced again, the form by its caption as the messages print it, are driven as usual. A short
// name that the hidden D-Items tab has too means the Documents tab's grid, which shows.
TEST_F(HostDocuments, ATypedSessionGoesOnAfterAFailedExpectationAndShortNamesMeanTheShownControl) {
    THostRun session = RunTyped(ScriptLines({"expect-menu", "rclick " + Folders + " 60 64", "expect-modal \"Save As\"",
                                             "select menu \"Rename Folder...\"", "echo after-the-mismatch", "expect-menu",
                                             "rclick " + Folders + " 60 64", "expect-modal \"Rename Folder\" cancel",
                                             "select menu \"Rename Folder...\"", "echo renamed-cancelled",
                                             "treelist-click " + Folders + " \"Document Folders=Specs\"", "pump",
                                             "treelist-click Grid_Revisions Revision=A", "pump", "echo revisions",
                                             "treelist-dump Grid_Revisions", "echo end-revisions"}));
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    // The one failed line, and what it dropped; nothing after it fails, nor the end.
    EXPECT_EQ("velmora-host: (standard input):4: unexpected modal form TDocumentFolderNameDialog \"Rename Folder\" "
              "(expected Save As) (dropped: (standard input):3: expect-modal Save As)\n",
              session.Errors);
    EXPECT_TRUE(session.InOrder({"echo after-the-mismatch", "echo renamed-cancelled", "echo revisions"})) << session.Text();
    const std::vector<std::string> revisions = session.Between("echo revisions", "echo end-revisions");
    bool selected = false;
    for (const std::string& line : revisions) selected = selected || line.find("focused selected: \"A\"") != std::string::npos;
    EXPECT_TRUE(selected) << session.Text();
}

// The Create Document wizard's path of an existing file is read-only (its browse button chooses
// the file): a path typed into it in a person's typed session, named by the line or with the focus
// on it, by keys or by an input method, fails its line, which says so, and the path stays empty;
// the session goes on in the wizard, which is cancelled as usual.
TEST_F(HostDocuments, ATypedSessionRefusesAPathTypedIntoTheCreateDocumentWizardsReadOnlyPath) {
    THostRun session = RunTyped(ScriptLines({"treelist-click " + Folders + " \"Document Folders=Specs\"", "pump", "expect-menu",
                                             "expect-modal TCreateDocumentWizard", "rclick " + Documents + " 60 46",
                                             "select menu \"Create Document...\"", "click RadioButton_ExistingFile",
                                             "check Edit_FilePath ReadOnly True", "type Edit_FilePath report.pdf",
                                             "focus Edit_FilePath", "type report.pdf", "ime report.pdf", "echo refused",
                                             "check Edit_FilePath Text \"\"", "click CancelButton", "pump", "echo cancelled"}));
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_EQ("velmora-host: (standard input):9: Edit_FilePath is read-only\n"
              "velmora-host: (standard input):11: Edit_FilePath is read-only\n"
              "velmora-host: (standard input):12: Edit_FilePath is read-only\n",
              session.Errors);
    EXPECT_TRUE(session.InOrder({"echo refused", "echo cancelled", "host shut-down ends"})) << session.Text();
}

// A downloads list that is a FIFO (which a plain open would wait on for ever) and a workspace's
// file-cache index of 100 GiB (sparse) are refused unread, each with its message; the FIFO stays
// as it is, the index is moved aside, and the tab goes on: A's PDF comes down and is recorded in a
// new index.
TEST_F(HostDocuments, ADownloadsListThatIsAFifoAndAnIndexTooLargeAreRefusedAndTheTabGoesOn) {
    const std::string data = Runner.Root().File(".local/share");
    const std::string downloads = data + "/KorvexDownloads/Downloads.xml";
    const std::string index = data + "/KorvexFileCache/Cache/" + dfx::Beta + ".xml";
    std::filesystem::create_directories(data + "/KorvexDownloads");
    std::filesystem::create_directories(data + "/KorvexFileCache/Cache");
    ASSERT_EQ(0, ::mkfifo(downloads.c_str(), 0600));
    TTempFolder::Write(index, "");
    std::filesystem::resize_file(index, uintmax_t(100) << 30);
    THostRun run = Run(ScriptLines({"treelist-click " + Folders + " \"Document Folders=Specs\"", "pump"}) +
                           Dumped("revisions", Revisions) + "stop\n",
                       "dock-width 1000\n", "answer-dialog ok ok\n");
    const std::vector<std::string> errors = run.Starting("dialog mtError");
    ASSERT_EQ(2u, errors.size()) << run.Text();
    EXPECT_NE(std::string::npos, errors[0].find(Quoted("The file \"" + downloads + "\" is no readable cache list: it is a "
                                                             "FIFO, not a file.\r\nIt was left as it is, and the list is "
                                                             "not saved over it.")))
        << errors[0];
    EXPECT_NE(std::string::npos, errors[1].find(Quoted("The file \"" + index + "\" is no readable cache list: it is "
                                                             "larger than 512 MiB.\r\nIt was moved to \"" + index +
                                                             ".bad\".")))
        << errors[1];
    EXPECT_TRUE(std::filesystem::is_fifo(downloads));
    EXPECT_EQ(std::filesystem::file_size(index + ".bad"), uintmax_t(100) << 30);
    // The session went on past both: the folder's revisions, A's PDF once, a new index, the stop.
    const std::vector<std::string> revisions = run.Between("echo revisions", "echo end-revisions");
    ASSERT_GE(revisions.size(), 4u) << run.Text();
    EXPECT_NE(std::string::npos, revisions[3].find("focused selected: \"A\"")) << revisions[3];
    EXPECT_EQ(1, Downloads(dfx::DOC1_A));
    EXPECT_NE(std::string::npos, TTempFolder::Read(index).find(dfx::DOC1_A));
    EXPECT_TRUE(run.Has("host unloaded the module")) << run.Text();
}

}  // namespace
