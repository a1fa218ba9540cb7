// The D-Items tab's context commands end to end: velmora-host headless over the D-Items
// commands' store (the D-Items store with RES0002-W using RES0001-W as R1, R2 and R3, RES0003-W
// using RES0002-W, the released DS-100 A and Acme's V1) with its files on the local S3 server,
// Beta focused, driven by scripts as a user would: the categories' menu and the category dialog,
// the BOM tree's menu with a submenu per designator, "Properties...", "Delete Design Item..."
// and "Place Revision".
#include "tests/support/DItemsCommandsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace fx = velmora::test::ditems;
namespace cx = velmora::test::ditems_commands;

class HostDItemCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(cx::StoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + fx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + fx::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1000\r\n");
    }
    THostRun Run(const std::string& Body, int Exit = 0) {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string script = "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +
                                   "portal-store \"" + Store + "\"\nstart\ndock-width 1000\nsign-in\npump\n" + Body;
        THostRun run = Runner.Run(script, {"--options-folder", Options});
        EXPECT_EQ(Exit, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // Line, run while the wizard shows, fails naming Control and nothing after it runs; with the
    // wizard cancelled the same line runs.
    void ExpectRefusedBehindTheWizard(const std::string& Line, const std::string& Control);
    // The store's records of a kind, as `velmora-portal dump` writes them.
    std::string Dump(const std::string& Kind) {
        const velmora::test::TProgramRun dump = velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", Kind}, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        return dump.Out;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

using velmora::test::ScriptLines;

// Shows Chip's items with the details on Page, clicks the item's row and then its revision's.
std::string RevisionClicked(const std::string& Page, const std::string& ItemRow, const std::string& FullId) {
    return ScriptLines({"select DItemTabs \"" + Page + "\"", "treelist-expand Grid_Categories 0",
                  "treelist-click Grid_Categories Categories=Chip", "pump",
                  "treelist-click Grid_DItems \"D-Item ID=" + ItemRow + "\"", "pump",
                  "treelist-click Grid_Revisions \"Full Revision ID=" + FullId + "\"", "pump 500"});
}

// A right click on the first row of the D-Items list, on the cell RevisionClicked focused.
const char* const FirstItemRow = "rclick Grid_DItems 60 46";

size_t Count(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++count;
    return count;
}

// A right click on the focused cell (the one the row was last clicked on) opens the list's menu
// as anywhere else in the row: the grid keeps its selection of cells then, but the panel hears
// the press.
TEST_F(HostDItemCommands, ARightClickOnTheFocusedCellOpensTheDItemsMenu) {
    struct Case {
        const char* Clicked;
        const char* Right;
    } cases[] = {{"60", "60"}, {"300", "300"}, {"60", "300"}, {"300", "60"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Clicked) + " then " + c.Right);
        THostRun run = Run(RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                           ScriptLines({std::string("click Grid_DItems ") + c.Clicked + " 46", "pump", "treelist-dump Grid_DItems",
                                  "echo menu", "expect-menu", std::string("rclick Grid_DItems ") + c.Right + " 46",
                                  "items menu", "key Esc", "echo end-menu", "stop"}));
        const std::vector<std::string> items = run.Between("echo menu", "echo end-menu");
        ASSERT_FALSE(items.empty()) << run.Text() << run.Errors;
        EXPECT_EQ("0 Properties...", items[0]) << run.Text();
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "1 Place Revision")) << run.Text();
        EXPECT_FALSE(run.Starting("focus: row 0 column").empty()) << run.Text();
    }
}

// Script 1: a top-level category with its prefix and two parameter kinds.
TEST_F(HostDItemCommands, AddTopLevelCategoryStoresTheCategoryAndItsParameters) {
    const std::string png = Folder.File("category.png");
    THostRun run = Run(ScriptLines({"pump 500", "portal-log on", "expect-menu", "rclick Grid_Categories 60 60",
                              "expect-modal TEditCategoryDialog", "select menu \"Add Top Level Category...\"",
                              "check Edit_CategoryName Text \"New Category\"", "set Edit_CategoryName Text Capacitors",
                              "set Edit_CategoryPrefix Text CAP", "select Grid_AllParameters Tolerance",
                              "click Button_Add", "select Grid_AllParameters Power", "click Button_Add", "pump",
                              "png \"" + png + "\" EditCategoryDialog", "click Button_Ok", "pump 1000", "stop"}));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_category_dialog.png"));
    const std::string categories = Dump("ULB_Category");
    const size_t at = categories.find("<CategoryName>Capacitors</CategoryName>");
    ASSERT_NE(std::string::npos, at) << run.Text() << categories;
    const std::string record = categories.substr(categories.rfind("<ULB_Category", at), categories.find("</ULB_Category>", at) - categories.rfind("<ULB_Category", at));
    EXPECT_NE(std::string::npos, record.find("<Prefix>CAP</Prefix>")) << record;
    EXPECT_NE(std::string::npos, record.find(std::string("<WorkspaceGUID>") + fx::Beta)) << record;
    const size_t guidAt = record.find("<GUID>") + 6;
    const std::string guid = record.substr(guidAt, record.find("</GUID>", guidAt) - guidAt);
    const std::string parameters = Dump("ULB_CategoryParameter");
    EXPECT_EQ(2u, Count(parameters, "<CategoryGUID>" + guid + "</CategoryGUID>")) << parameters;
    for (const char* kind : {fx::Tolerance, fx::Power})
        EXPECT_NE(std::string::npos, parameters.find(std::string("<ParameterTypeGUID>") + kind)) << kind;
}

// Script 3: the BOM tree's menu of a row gathering three BOM items, and one of them deleted
// through its designator's entry.
TEST_F(HostDItemCommands, TheBOMTreeMenuOfARowWithThreeItemsHasASubmenuPerDesignator) {
    const std::string png = Folder.File("bomtree.png");
    THostRun run = Run(RevisionClicked("BOM Tree", "RES0002-B", "RES0002-W") +
                       // The row is clicked on its description: its whole ID is a link under the pointer.
                       ScriptLines({"treelist-expand Grid_BOMTree 1",
                              "treelist-click Grid_BOMTree \"Full Revision ID=RES0001-W\" Description", "pump", "echo tree", "treelist-dump Grid_BOMTree", "echo end-tree", "expect-menu",
                              "rclick Grid_BOMTree 200 65", "echo menu", "items menu", "echo end-menu",
                              // Down to "Edit Item..." and its submenu open.
                              "key Down Down Down Down", "key Right", "pump", "png \"" + png + "\"", "key Esc",
                              "key Esc", "answer-dialog yes", "expect-menu", "rclick Grid_BOMTree 200 65",
                              "select menu \"Delete Item.../R2\"", "pump 1000", "stop"}));
    std::vector<std::string> rows;
    for (const auto& line : run.Between("echo tree", "echo end-tree"))
        if (line.rfind("row ", 0) == 0) rows.push_back(line);
    ASSERT_EQ(3u, rows.size()) << run.Text();
    EXPECT_NE(std::string::npos, rows[2].find("\"RES0001-W\" | \"Thick film resistor 0603\" | \"3\" | \"R1, R2, R3\""))
        << rows[2];
    EXPECT_EQ((std::vector<std::string>{"0 Properties...", "1 Place Revision", "2 -", "3 Add Item...", "4 Edit Item...",
                                        "5 Delete Item..."}),
              run.Between("echo menu", "echo end-menu"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_bom_tree_menu.png"));
    const std::vector<std::string> asked = run.Starting("dialog mtConfirmation \"Confirm Delete BOM Item\"");
    ASSERT_EQ(1u, asked.size()) << run.Text();
    EXPECT_NE(std::string::npos, asked[0].find("R2?")) << asked[0];
    const std::string bom = Dump("ULB_BomItem");
    EXPECT_EQ(std::string::npos, bom.find(cx::BomR2)) << bom;
    EXPECT_NE(std::string::npos, bom.find(cx::BomR1));
    EXPECT_NE(std::string::npos, bom.find(cx::BomR3));
}

// Script 1, second half: "Move Category..." of Resistors into its own Chip sends nothing.
TEST_F(HostDItemCommands, MovingACategoryIntoItsOwnSubcategoryIsRefusedAndNothingIsSent) {
    THostRun run = Run(ScriptLines({"pump 500", "treelist-expand Grid_Categories 0", "treelist-click Grid_Categories Categories=Resistors",
                              "pump", "portal-log on", "echo move", "expect-menu", "rclick Grid_Categories 60 120",
                              "expect-modal TWorkspaceSelectorDialog", "select menu \"Move Category...\"",
                              "check WorkspaceSelectorDialog Caption \"Choose Category\"", "treelist-expand Grid_Names 0",
                              "treelist-expand Grid_Names 1", "treelist-click Grid_Names Categories=Chip", "answer-dialog ok",
                              "click Button_Ok", "pump 500", "echo end-move", "stop"}));
    const std::vector<std::string> lines = run.Between("echo move", "echo end-move");
    std::vector<std::string> errors, requests;
    for (const auto& line : lines) {
        if (line.rfind("dialog mtError", 0) == 0) errors.push_back(line);
        if (line.rfind("portal request", 0) == 0) requests.push_back(line);
    }
    ASSERT_EQ(1u, errors.size()) << run.Text();
    EXPECT_NE(std::string::npos,
              errors[0].find("\"Error Moving Category\" \"A category cannot be moved into its own subcategory.\""))
        << errors[0];
    EXPECT_TRUE(requests.empty()) << requests[0];
    EXPECT_NE(std::string::npos, Dump("ULB_Category").find(std::string("<ParentCategoryGUID>") + fx::Resistors))
        << "Chip stays under Resistors";
}

// The wizard's lines from the first page on: price 12.5, comment "c", DS-100 A listed, the summary.
// NewDocument: the file of a document "Datasheet" created with "C&reate New..." (none: no new one).
std::string WizardToSummary(const std::string& CustomID = {}, const std::string& NewDocument = {}) {
    std::string lines = ScriptLines({"set Edit_PriceProduction Text 12.5", "set Edit_Comment Text c"});
    if (!CustomID.empty())
        lines += ScriptLines({"click RadioButton_Custom", "set Edit_DItemIDCustom Text " + CustomID});
    lines += ScriptLines({"key Alt+N", "pump", "expect-modal TBrowseDocumentRevisionsDialog", "click Button_BrowseDocuments",
                    "treelist-expand Grid_Names 0", "treelist-click Grid_Names \"Document Folders=Resistors\"",
                    "pump", "treelist-click Grid_Documents \"Document ID=DS-100\"", "click Button_Ok"});
    if (!NewDocument.empty())
        lines += ScriptLines({"expect-modal TEditDocumentRevisionDialog", "click Button_CreateNewDocument",
                        "set Edit_DocumentID Text Datasheet", "expect-modal TWorkspaceSelectorDialog",
                        "click Edit_Folder 188 10", "treelist-expand Grid_Names 0",
                        "treelist-click Grid_Names \"Document Folders=Resistors\"", "click Button_Ok",
                        "set Edit_FilePath Text \"" + NewDocument + "\"", "set Edit_Title Text Datasheet",
                        "click Button_Ok", "pump"});
    return lines + ScriptLines({"key Alt+N", "pump"});
}

// The wizard opened on the focused category from the D-Items list's menu.
const char* const OpenWizard[] = {"expect-menu", "rclick Grid_DItems 300 100", "expect-modal TCreateDItemWizard",
                                  "select menu \"Create Design Item...\""};

std::string Opened() {
    std::string lines;
    for (const char* line : OpenWizard) lines += std::string(line) + "\n";
    return lines;
}

void HostDItemCommands::ExpectRefusedBehindTheWizard(const std::string& Line, const std::string& Control) {
    SCOPED_TRACE(Line);
    const THostRun behind = Run(Opened() + ScriptLines({"echo behind", Line, "echo acted", "stop"}), 2);
    EXPECT_TRUE(behind.Has("echo behind")) << behind.Text();
    EXPECT_FALSE(behind.Has("echo acted")) << behind.Text();
    EXPECT_NE(std::string::npos, behind.Errors.find(Control + " takes no input")) << behind.Errors;

    const THostRun after = Run(Opened() + ScriptLines({"click Wizard.CancelButton", "pump", Line, "pump", "echo acted", "stop"}));
    EXPECT_TRUE(after.Has("echo acted")) << after.Text() << after.Errors;
}

// The script's clicks behind the wizard reach nothing there, as a person's do not: neither grid's
// menu opens (the script would fail on a menu it does not expect) while the wizard shows, and
// once it is cancelled the D-Items list's menu opens again.
TEST_F(HostDItemCommands, TheScriptsClicksBehindTheWizardReachNothingThere) {
    THostRun run = Run(ScriptLines({"treelist-expand Grid_Categories 0", "treelist-click Grid_Categories Categories=Chip",
                                    "pump"}) +
                       Opened() +
                       ScriptLines({"rclick Grid_DItems 700 30", "rclick Grid_Categories 60 120", "click Grid_DItems 700 30",
                                    "echo behind", "click Wizard.CancelButton", "pump", "echo menu", "expect-menu",
                                    "rclick Grid_DItems 300 100", "items menu", "key Esc", "echo end-menu", "stop"}));
    EXPECT_TRUE(run.InOrder({"echo behind", "echo menu"})) << run.Text();
    const std::vector<std::string> items = run.Between("echo menu", "echo end-menu");
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "3 Create Design Item...")) << run.Text();
}

// Nor does the script's select behind the wizard choose anything there: it fails the script,
// naming the control, as no person could choose there; with the wizard gone the same lines choose.
TEST_F(HostDItemCommands, TheScriptsSelectBehindTheWizardFailsAndChoosesNothingThere) {
    const struct {
        const char* Line;
        const char* Control;
    } cases[] = {{"select CurrencyCombo EUR", "CurrencyCombo"}, {"select TopLevelTabs Documents", "TopLevelTabs"}};
    for (const auto& c : cases) ExpectRefusedBehindTheWizard(c.Line, c.Control);
}

// Nor does any other command that acts on a control by name: behind the wizard each fails as
// select does, naming the control, and acts on nothing there (the folder tree behind an error box
// expanded and loaded its folder); with the wizard gone the same line acts. The controls that can
// take the focus there now are none.
TEST_F(HostDItemCommands, TheScriptsCommandsOnAControlBehindTheWizardFailAndActOnNothingThere) {
    const struct {
        const char* Line;
        const char* Control;
    } cases[] = {
        {"treelist-expand Grid_Categories 0", "Grid_Categories"},
        {"treelist-collapse Grid_Categories 0", "Grid_Categories"},
        {"focus Grid_DItems", "Grid_DItems"},
        {"type ProductionQuantityEdit 7", "ProductionQuantityEdit"},
        {"set ProductionQuantityEdit Value 700", "ProductionQuantityEdit"},
    };
    for (const auto& c : cases) ExpectRefusedBehindTheWizard(c.Line, c.Control);
    const THostRun listed = Run(Opened() + ScriptLines({"echo behind", "focusable DesignLibraryForm", "echo listed",
                                                        "click Wizard.CancelButton", "pump", "focusable DesignLibraryForm",
                                                        "echo after", "stop"}));
    const auto focusable = [&](const char* From, const char* To) {
        const std::vector<std::string> lines = listed.Between(From, To);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("focusable ", 0) == 0; });
    };
    EXPECT_EQ(0, focusable("echo behind", "echo listed")) << listed.Text();
    EXPECT_GT(focusable("echo listed", "echo after"), 3) << listed.Text();
}

// Script 2 (without a new document): Capacitors made, then CAP0001 with its working revision and
// the link to DS-100 A; a second run with "cap0001" is refused before anything is sent.
TEST_F(HostDItemCommands, CreateDesignItemMakesTheItemItsWorkingRevisionAndTheLinkAndRefusesATakenID) {
    const std::string datasheet = Folder.File("datasheet.txt");
    TTempFolder::Write(datasheet, "Capacitor datasheet\r\n");
    // The S3 server checks request times: the new document's file is put on the real date.
    const size_t logged = Server.Log().size();
    THostRun run = Run(
        ScriptLines({"clock-date real", "pump 500", "expect-menu", "rclick Grid_Categories 60 120", "expect-modal TEditCategoryDialog",
               "select menu \"Add Top Level Category...\"", "set Edit_CategoryName Text Capacitors",
               "set Edit_CategoryPrefix Text CAP", "click Button_Ok", "pump 1000",
               "treelist-click Grid_Categories Categories=Capacitors", "pump", "portal-log on"}) +
        Opened() +
        ScriptLines({"check Edit_Category Text Capacitors", "check Edit_DItemIDPrefix Text CAP", "check Edit_DItemIDSuffix Text 0001",
               "check Edit_FullRevisionID Text CAP0001-W"}) +
        WizardToSummary({}, datasheet) +
        ScriptLines({"echo summary", "treelist-dump TreeList_Summary", "echo end-summary", "click Button_Execute", "pump 3000",
               "key Alt+F", "pump 1000", "echo again"}) +
        Opened() + WizardToSummary("cap0001") +
        ScriptLines({"answer-dialog ok", "click Button_Execute", "pump 1000", "click Wizard.CancelButton", "pump", "echo end-again",
               "stop"}));
    std::vector<std::string> summary;
    for (const auto& line : run.Between("echo summary", "echo end-summary"))
        if (line.rfind("row ", 0) == 0) summary.push_back(line.substr(line.find(": ") + 2));
    EXPECT_EQ((std::vector<std::string>{"\"A design item with ID \\\"CAP0001\\\" will be created.\"",
                                        "\"A working revision with ID \\\"CAP0001-W\\\" will be created.\"",
                                        "\"A document with ID \\\"Datasheet\\\" will be created.\"",
                                        "\"2 document revisions will be linked to the design item working revision CAP0001-W.\""}),
              summary)
        << run.Text();
    EXPECT_FALSE(run.Starting("portal request AddDItemDocuments").empty()) << run.Text();
    const std::vector<std::string> again = run.Between("echo again", "echo end-again");
    std::vector<std::string> sent, refused;
    for (const auto& line : again) {
        if (line.rfind("portal request", 0) == 0) sent.push_back(line);
        if (line.find("already exists in this workspace") != std::string::npos) refused.push_back(line);
    }
    EXPECT_TRUE(sent.empty()) << sent[0];
    ASSERT_EQ(1u, refused.size()) << run.Text();
    EXPECT_NE(std::string::npos, refused[0].find("A design item with ID \\\"cap0001\\\" already exists in this workspace."))
        << refused[0];

    const std::string items = Dump("ULB_DItem");
    const size_t at = items.find("<DItemId>CAP0001</DItemId>");
    ASSERT_NE(std::string::npos, at) << items;
    EXPECT_EQ(1u, Count(items, "<DItemId>CAP0001</DItemId>"));
    const std::string item = items.substr(items.rfind("<ULB_DItem ", at), items.find("</ULB_DItem>", at) - items.rfind("<ULB_DItem ", at));
    EXPECT_NE(std::string::npos, item.find("<EstimatedPrice_Production>12.5</EstimatedPrice_Production>")) << item;
    EXPECT_NE(std::string::npos, item.find("<OwnedByGUID>5EED0500-0000-4000-8000-000000000001</OwnedByGUID>")) << item;
    const std::string revisions = Dump("ULB_DItemRevision");
    const size_t rat = revisions.find("<FullItemId>CAP0001-W</FullItemId>");
    ASSERT_NE(std::string::npos, rat) << revisions;
    const std::string revision = revisions.substr(revisions.rfind("<ULB_DItemRevision ", rat),
                                                  revisions.find("</ULB_DItemRevision>", rat) - revisions.rfind("<ULB_DItemRevision ", rat));
    EXPECT_NE(std::string::npos, revision.find("<RevisionId>Working</RevisionId>")) << revision;
    EXPECT_NE(std::string::npos, revision.find("<PhaseGUID>5EED0200-0000-4000-8000-000000000010</PhaseGUID>")) << revision;
    const std::string links = Dump("ULB_DItemDocument");
    EXPECT_NE(std::string::npos, links.find(std::string("<DocumentRevisionGUID>") + cx::DS100_A));
    const std::string documents = Dump("ULB_Document");
    ASSERT_NE(std::string::npos, documents.find("<DocumentID>Datasheet</DocumentID>")) << documents;
    // Its working revision is the other linked one, and its file went to the bucket.
    EXPECT_EQ(2u, Count(links, "<DItemRevisionGUID>" + revision.substr(revision.find("<GUID>") + 6, 36))) << links;
    const auto log = Server.Log();
    size_t puts = 0;
    for (size_t i = logged; i < log.size(); ++i) puts += log[i].Method == "PUT" ? 1 : 0;
    EXPECT_EQ(1u, puts) << "the new document's file, once";
}

// Script 2's failures: a refused link of DS-100 A and a new document names the count of both and
// the portal's reason; an unanswered step fails after the request time-out of 120 s. Either way
// only Cancel is left.
TEST_F(HostDItemCommands, TheWizardsFailedStepsSayWhyAndLeaveOnlyCancel) {
    const std::string datasheet = Folder.File("datasheet.txt");
    TTempFolder::Write(datasheet, "Capacitor datasheet\r\n");
    struct Case {
        const char* Name;
        const char* Setup;
        bool NewDocument;
        const char* Wait;
        const char* Text;
        const char* Linked;
    } cases[] = {
        {"refused links", "portal-fail AddDItemDocuments \"denied\"", true, "pump 1000",
         "\"Error\" \"Unable to link 2 document revisions to the working revision.\\r\\ndenied\"",
         "2 document revisions will be linked"},
        {"no answer", "portal-hold AddDItems", false, "pump 120000", "\"Error\" \"No answer from the portal.\"",
         "1 document revision will be linked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The S3 server checks request times: a new document's file is put on the real date.
        THostRun run = Run(ScriptLines({c.NewDocument ? "clock-date real" : "pump", "pump 500", "treelist-expand Grid_Categories 0",
                                  "treelist-click Grid_Categories Categories=Resistors", "pump", c.Setup}) +
                           Opened() + WizardToSummary({}, c.NewDocument ? datasheet : std::string()) +
                           ScriptLines({"echo summary", "treelist-dump TreeList_Summary", "echo end-summary", "answer-dialog ok",
                                  "click Button_Execute", c.Wait, "echo after", "check Wizard.CancelButton Enabled True",
                                  "check Wizard.FinishButton Enabled False", "check Wizard.BackButton Enabled False",
                                  "check Button_Execute Enabled False", "click Wizard.CancelButton", "pump", "stop"}));
        const std::vector<std::string> errors = run.Starting("dialog mtError");
        ASSERT_EQ(1u, errors.size()) << run.Text();
        EXPECT_NE(std::string::npos, errors[0].find(c.Text)) << errors[0];
        std::vector<std::string> summary;
        for (const auto& line : run.Between("echo summary", "echo end-summary"))
            if (line.rfind("row ", 0) == 0) summary.push_back(line);
        ASSERT_FALSE(summary.empty()) << run.Text();
        EXPECT_NE(std::string::npos, summary.back().find(c.Linked)) << summary.back();
    }
}

// Script 3, second half: a BOM item added with the child chosen in the browser, and a child
// whose bill of materials uses the parent refused.
TEST_F(HostDItemCommands, AddItemStoresTheTrimmedDesignatorAndRefusesAChildThatUsesTheParent) {
    THostRun run = Run(RevisionClicked("Bill of Material", "RES0002-B", "RES0002-W") +
                       ScriptLines({"expect-menu", "rclick Grid_BomItems 200 120", "expect-modal TEditBOMItemDialog",
                              "select menu \"Add Item...\"", "check EditBOMItemDialog Caption \"Add BOM Item\"",
                              "expect-modal TBrowseForDItemRevisionForm", "click Edit_ChildRevision 100 10",
                              "check BrowseForDItemRevisionForm Caption \"Select Design Item Revision\"",
                              "select DItemRevisionsGrid RES0001-W", "click OKButton", "check Edit_ChildRevision Text RES0001-W",
                              "set Edit_Designator Text \" R4 \"", "click Button_Ok", "pump 500", "expect-menu",
                              "rclick Grid_BomItems 200 120", "expect-modal TEditBOMItemDialog", "select menu \"Add Item...\"",
                              "expect-modal TBrowseForDItemRevisionForm", "click Edit_ChildRevision 100 10",
                              "select CategoryCombo Resistors", "pump", "select DItemRevisionsGrid RES0003-W",
                              "answer-dialog ok", "click OKButton", "check Edit_ChildRevision Text \"\"",
                              "click Button_Cancel", "pump", "stop"}));
    const std::vector<std::string> errors = run.Starting("dialog mtError");
    ASSERT_EQ(1u, errors.size()) << run.Text();
    EXPECT_NE(std::string::npos, errors[0].find("\"Error\" \"The selected child uses the parent item in its bill of materials.\""))
        << errors[0];
    const std::string bom = Dump("ULB_BomItem");
    EXPECT_EQ(1u, Count(bom, "<Designator>R4</Designator>")) << bom;
    EXPECT_EQ(1u, Count(bom, std::string("<ParentItemGUID>") + fx::RES0003_W)) << "nothing added to RES0003-W's uses";
}

// A dialog shown by a click inside a modal form, and left unanswered, fails the script as one
// shown by any other command: in front of a user it would wait for ever.
TEST_F(HostDItemCommands, ADialogLeftUnansweredInsideAModalFormFailsTheScript) {
    THostRun run = Run(RevisionClicked("Bill of Material", "RES0002-B", "RES0002-W") +
                           ScriptLines({"expect-menu", "rclick Grid_BomItems 200 120", "expect-modal TEditBOMItemDialog",
                                  "select menu \"Add Item...\"", "expect-modal TBrowseForDItemRevisionForm",
                                  "click Edit_ChildRevision 100 10", "select CategoryCombo Resistors", "pump",
                                  "select DItemRevisionsGrid RES0003-W", "click OKButton", "echo after", "stop"}),
                       2);
    EXPECT_TRUE(run.Has("dialog mtError \"Error\" \"The selected child uses the parent item in its bill of materials.\" -> "
                        "mrOk (unanswered)"))
        << run.Text();
    EXPECT_NE(std::string::npos, run.Errors.find("a message dialog was shown that the script did not answer")) << run.Errors;
    EXPECT_FALSE(run.Has("echo after")) << "the script stops at the click";
}

// Script 4: a source relationship of V1 alone, agreed to stand for both items.
TEST_F(HostDItemCommands, AddSourceRelationshipWithOnlyTheVendorItemProposesItForBoth) {
    THostRun run = Run(RevisionClicked("Sourcing", "RES0001-W", "RES0001-W") +
                       ScriptLines({"expect-menu", "rclick Grid_SourceRelationships 200 120",
                              "expect-modal TEditSourceRelationshipDialog", "select menu \"Add Source Relationship...\"",
                              "expect-modal TBrowseSupplierItemsDialog", "click Button_ChangeVItem", "select Combo_Supplier Acme",
                              "pump", "treelist-click Grid_SupplierItems \"Part No.=V1\"", "click Button_Ok",
                              "answer-dialog ok", "click Button_Ok", "pump 500", "stop"}));
    const std::string relationships = Dump("ULB_SourceRelationship");
    const size_t at = relationships.find(std::string("<VItemGUID>") + cx::V1);
    ASSERT_NE(std::string::npos, at) << run.Text() << relationships;
    const size_t begin = relationships.rfind("<ULB_SourceRelationship ", at);
    const std::string record = relationships.substr(begin, relationships.find("</ULB_SourceRelationship>", at) - begin);
    EXPECT_NE(std::string::npos, record.find(std::string("<MItemGUID>") + cx::V1)) << record;
    EXPECT_NE(std::string::npos, record.find("<RelationshipStatus>Proposed</RelationshipStatus>")) << record;
    EXPECT_NE(std::string::npos, record.find(std::string("<DItemRevisionGUID>") + fx::RES0001_W)) << record;
}

// Script 5: a change of the currency alone updates the design item and not its revision.
TEST_F(HostDItemCommands, PropertiesWithOnlyTheCurrencyChangedUpdateTheItemAlone) {
    THostRun run = Run(RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       ScriptLines({"portal-log on", "echo props", "expect-menu", FirstItemRow,
                              "expect-modal TEditDItemRevisionDialog", "select menu Properties...", "select Combo_Currency EUR",
                              "click Button_OK", "pump 500", "echo end-props", "stop"}));
    const std::vector<std::string> lines = run.Between("echo props", "echo end-props");
    std::vector<std::string> requests;
    for (const auto& line : lines)
        if (line.rfind("portal request ", 0) == 0) requests.push_back(line.substr(15, line.find(' ', 15) - 15));
    EXPECT_EQ(std::vector<std::string>{"UpdateDItems"}, requests) << run.Text();
    EXPECT_NE(std::string::npos, Dump("ULB_DItem").find("<CurrencyCode>EUR</CurrencyCode>"));
}

// The keys reach the list again once "Properties..." from its menu is cancelled: Down moves to
// the next row.
TEST_F(HostDItemCommands, AfterThePropertiesDialogTheKeysReachTheListAgain) {
    THostRun run = Run(RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       ScriptLines({"treelist-click Grid_DItems \"D-Item ID=RES0001-W\"", "pump", "expect-menu",
                                    FirstItemRow, "expect-modal TEditDItemRevisionDialog cancel",
                                    "select menu Properties...", "pump", "echo before", "treelist-dump Grid_DItems",
                                    "key Down", "pump", "echo after", "treelist-dump Grid_DItems", "echo end", "stop"}));
    auto focusLine = [&](const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            if (line.rfind("focus: ", 0) == 0) return line;
        return std::string();
    };
    EXPECT_EQ("focus: row 0 column \"D-Item ID\"", focusLine(run.Between("echo before", "echo after"))) << run.Text();
    EXPECT_EQ("focus: row 1 column \"D-Item ID\"", focusLine(run.Between("echo after", "echo end"))) << run.Text();
}

// Script 6: a design item deleted with everything that names it.
TEST_F(HostDItemCommands, DeleteDesignItemRemovesTheItemItsRevisionBOMItemsAndRelationships) {
    THostRun run = Run(RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       ScriptLines({"answer-dialog yes", "expect-menu", FirstItemRow, "expect-modal TTransactionProgressForm",
                              "select menu \"Delete Design Item...\"", "pump 5000", "stop"}));
    EXPECT_FALSE(run.Starting("dialog mtConfirmation \"Confirm Delete D-Item\" \"Are you sure you want to delete the D-Item RES0001?\"").empty())
        << run.Text();
    EXPECT_EQ(std::string::npos, Dump("ULB_DItem").find(fx::RES0001)) << run.Text();
    EXPECT_EQ(std::string::npos, Dump("ULB_DItemRevision").find(fx::RES0001_W));
    const std::string bom = Dump("ULB_BomItem");
    EXPECT_EQ(std::string::npos, bom.find(fx::RES0001_W)) << bom;
    EXPECT_EQ(std::string::npos, Dump("ULB_SourceRelationship").find(fx::RES0001_W));
    EXPECT_NE(std::string::npos, bom.find(cx::BomU1)) << "RES0003-W's use of RES0002-W stays";
}

// Script 7: the revision placed through the host's schematic server.
TEST_F(HostDItemCommands, PlaceRevisionHasTheHostPlaceTheComponent) {
    // The S3 server checks request times: the symbol file is fetched on the real date.
    THostRun run = Run(ScriptLines({"clock-date real"}) + RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       ScriptLines({"expect-menu", FirstItemRow, "select menu \"Place Revision\"",
                              "pump 2000", "stop"}));
    const std::vector<std::string> placed = run.Starting("process Sch:PlaceVudirezovoComponent");
    ASSERT_EQ(1u, placed.size()) << run.Text();
    EXPECT_NE(std::string::npos, placed[0].find("DesignItemId=RES0001-W")) << placed[0];
    EXPECT_NE(std::string::npos, placed[0].find("LibReference=RES")) << placed[0];
}

}  // namespace
