// The D-Items tab's Life Cycle page, the completions of its BOM item, category and
// create-design-item commands, its parameter edits and its BOM import end to end:
// velmora-host headless over the life-cycle store (the D-Items store with a category "Old",
// RES0009 without revisions and the workspace Alpha with ALP0001), the workspace Beta focused,
// driven by scripts as a user would, with the portal's requests logged and the store read back.
#include "tests/support/BuildPaths.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace fx = velmora::test::ditems;

constexpr const char* StoreName = "ditems-lifecycle";
constexpr const char* PartnerUser = "partner.user@velmora.invalid";
// The category "Old" the store adds to Beta.
constexpr const char* OldCategory = "0D390000-0000-4000-8000-000000000001";

using velmora::test::ScriptLines;

// "Chip" opened and clicked with the details on Page, as a user does.
std::string ChipClicked(const std::string& Page) {
    return ScriptLines({"select DItemTabs \"" + Page + "\"", "treelist-expand Grid_Categories Categories=Resistors",
                  "treelist-click Grid_Categories Categories=Chip", "pump"});
}

// The revision of RES0002 focused, by its full ID.
std::string Res0002Revision(const std::string& FullId) {
    return ScriptLines({"treelist-click Grid_DItems \"D-Item ID=RES0002-B\"", "pump",
                  "treelist-click Grid_Revisions \"Full Revision ID=" + FullId + "\"", "pump"});
}

class HostDItemLifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(StoreName, Store, Folder));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + fx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + fx::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1000\r\n");
    }
    // The script after the store and the sign-in (as User when given), the panel 1,000 pixels wide
    // unless a test clears DockWidth for the dock's default width.
    THostRun Run(const std::string& Body, const std::string& User = {}) {
        const std::string user = User.empty() ? std::string() : "portal-user " + User + "\n";
        const std::string script = "portal-store \"" + Store + "\"\n" + user + "start\n" + DockWidth + "sign-in\npump\n" + Body;
        THostRun run = Runner.Run(script, {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // What the store holds of a record kind, as velmora-portal dumps it.
    std::string Dump(const std::string& Kind) {
        const velmora::test::TProgramRun dump = velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", Kind}, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        return dump.Out;
    }
    // The portal requests of an operation the run logged.
    static std::vector<std::string> Requests(const THostRun& Run, const std::string& Operation) {
        return Run.Starting("portal request " + Operation);
    }

    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
    std::string DockWidth = "dock-width 1000\n";
};

size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + Part.size())) ++count;
    return count;
}

// The number of records a logged write carried (each GUID a word, a new record's as "").
size_t RecordsOf(const std::string& Request, const std::string& Operation) {
    const std::string words = Request.substr(("portal request " + Operation).size());
    size_t count = 0;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == ' ' && i + 1 < words.size()) ++count;
    return count;
}

// ---- The Life Cycle page ------------------------------------------------------------------------

TEST_F(HostDItemLifeCycle, AWorkingRevisionShowsUnreleasedWithReleaseAndDeleteAndDeleteOnlySaysSo) {
    THostRun run = Run(ChipClicked("Life Cycle") +
                       ScriptLines({"portal-log on",
                              // RES0001-W is the item's only revision: Unreleased, In Design reachable.
                              "check Panel_LifeCycleState_WorkingRevision Kind epkGradient",
                              "check Panel_LifeCycleState_InDesign Kind epkSimple",
                              "pixel Panel_LifeCycleState_InDesign 5 5 $00DFE9F2",
                              "pixel Panel_LifeCycleState_InProduction 5 5 $00E8E8E8",
                              "check Label_LifeCycleAction_ReleaseToDesign Visible True",
                              "check Label_LifeCycleAction_DeleteUnreleased Visible True",
                              "check Label_LifeCycleAction_ReleaseToProduction Visible False",
                              "check Image_LifeCycleAction_Abandon Visible False",
                              "check Label_RevisionKind_InDesign Visible False",
                              "answer-dialog yes ok", "echo deleting", "click Label_LifeCycleAction_DeleteUnreleased",
                              "echo deleted", "pump", "answer-dialog ok", "echo design-world",
                              "click Label_LifeCycleAction_UpdateWorkingFromVCS", "echo design-world-end", "stop"}));
    EXPECT_EQ((std::vector<std::string>{
                  "dialog mtConfirmation \"Confirm Delete Design Item Revision\" \"Are you sure you wish to delete the "
                  "design item revision: RES0001-W?\" -> mrYes",
                  "dialog mtInformation \"Information\" \"Delete not yet supported.\" -> mrOk"}),
              run.Between("echo deleting", "echo deleted"));
    EXPECT_TRUE(run.Starting("portal request").empty()) << run.Text();
    EXPECT_EQ((std::vector<std::string>{"dialog mtInformation \"Information\" \"Not yet implemented.\" -> mrOk"}),
              run.Between("echo design-world", "echo design-world-end"));
}

TEST_F(HostDItemLifeCycle, ReleaseAsksCreateNewRevisionAndTheModelReleasesRevisionAInDesign) {
    THostRun run = Run(ChipClicked("Life Cycle") +
                       ScriptLines({"portal-log on", "expect-modal TNewRevisionForm", "click Label_LifeCycleAction_ReleaseToDesign",
                              "check Label_EffectiveRevision Caption \"Working Revision\"",
                              "check Edit_EffectiveStage Text Preliminary", "check Edit_NewStage Text Design",
                              "check Edit_EffectivePhase Text Unreleased", "check Edit_NewPhase Text \"In Design\"",
                              "check Edit_NewRevisionID Text A", "check NewRevisionForm Height 350",
                              "click Button_NewRevision", "pump", "echo revisions", "items Grid_Revisions",
                              "echo revisions-end", "stop"}));
    const std::string revisions = Dump("ULB_DItemRevision");
    const size_t a = revisions.find("<FullItemId>RES0001-A</FullItemId>");
    ASSERT_NE(std::string::npos, a) << revisions;
    const std::string record = revisions.substr(a, revisions.find("</ULB_DItemRevision>", a) - a);
    // In Design, with the working revision's parameters.
    EXPECT_NE(std::string::npos, record.find("<PhaseGUID>5EED0200-0000-4000-8000-000000000020</PhaseGUID>")) << record;
    EXPECT_NE(std::string::npos, record.find("<Parameters>Tolerance=5%|Power=0.1W|Package=0603</Parameters>")) << record;
    EXPECT_EQ(1u, Occurrences(Dump("ULB_PhaseChange"), "<ULB_PhaseChange "));
    const std::vector<std::string> rows = run.Between("echo revisions", "echo revisions-end");
    EXPECT_EQ(1, std::count_if(rows.begin(), rows.end(), [](const std::string& Row) {
                  return Row.find("RES0001-A") != std::string::npos;
              })) << run.Text();
}

TEST_F(HostDItemLifeCycle, ASupersededRevisionShowsItsOwnPhaseWithoutArrows) {
    Run(ChipClicked("Life Cycle") + Res0002Revision("RES0002-A") +
        ScriptLines({"check Panel_LifeCycleState_Deprecated Kind epkGradient", "check Label_RevisionKind_Deprecated Visible True",
               "check Label_RevisionKind_Deprecated Caption Superseded",
               "pixel Panel_LifeCycleState_WorkingRevision 5 5 $00E8E8E8",
               "pixel Panel_LifeCycleState_Obsoleted 5 5 $00E8E8E8", "check Image_LifeCycleAction_ObsoleteDeprecatedItem Visible False",
               "check Image_LifeCycleAction_UpdateWorkingFromVCS Visible False", "stop"}));
}

TEST_F(HostDItemLifeCycle, ARevisionInProductionShowsItsActionsAsTheGoldenPictureDoes) {
    const std::string png = Folder.File("lifecycle.png");
    Run(ChipClicked("Life Cycle") + Res0002Revision("RES0002-B") +
        ScriptLines({"check Panel_LifeCycleState_InProduction Kind epkGradient", "check Label_RevisionKind_InProduction Caption Effective",
               "check Label_LifeCycleAction_Deprecate Visible True", "check Label_LifeCycleAction_ObsoleteProductionItem Visible True",
               "check Label_LifeCycleAction_MakeEffectiveProduction Visible True",
               "check Label_LifeCycleAction_ReleaseToDesign Visible False", "png \"" + png + "\"", "stop"}));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_lifecycle.png"));
}

// ---- The diagram at the dock's default width ----------------------------------------------------
// The page is narrower than the diagram there: its box shows a horizontal bar along the bottom.

// A point of the Life Cycle box's horizontal bar, X from its left edge. The box is 447 x 227
// pixels; the diagram of a revision in production reaches 730 to the right (the right edge of
// Deprecated) and 216 down (Obsolete), so the vertical bar shows too, 16 pixels wide at the right.
constexpr int LifeCycleBoxWidth = 447, LifeCycleBoxHeight = 227, LifeCycleBarWidth = 16;
constexpr int LifeCycleRoom = 730 - (LifeCycleBoxWidth - LifeCycleBarWidth);
std::string OnTheBar(int X) { return "ScrollBox_LifeCycle " + std::to_string(X) + " " + std::to_string(LifeCycleBoxHeight - 8); }

// The box's layout at the default width, then its thumb dragged to the right end.
std::string ScrolledToTheRightEnd() {
    return ScriptLines({"check ScrollBox_LifeCycle Height " + std::to_string(LifeCycleBoxHeight),
                        "check ScrollBox_LifeCycle Width " + std::to_string(LifeCycleBoxWidth),
                        "check ScrollBox_LifeCycle HorzScrollBar.Position 0",
                        // Out of sight before the scroll: the label's place lies right of the box.
                        "check Label_LifeCycleAction_Deprecate Left 540",
                        // The right arrow moves a step, which only a bar there can do.
                        "click " + OnTheBar(LifeCycleBoxWidth - LifeCycleBarWidth - 8), "check ScrollBox_LifeCycle HorzScrollBar.Position 8",
                        // The thumb, held and moved past the right end.
                        "press " + OnTheBar(40), "move " + OnTheBar(LifeCycleBoxWidth - LifeCycleBarWidth - 1),
                        "release " + OnTheBar(LifeCycleBoxWidth - LifeCycleBarWidth - 1),
                        "check ScrollBox_LifeCycle HorzScrollBar.Position " + std::to_string(LifeCycleRoom),
                        "check Label_LifeCycleAction_Deprecate Left " + std::to_string(540 - LifeCycleRoom),
                        "check Panel_LifeCycleState_Obsoleted Left " + std::to_string(630 - LifeCycleRoom)});
}

TEST_F(HostDItemLifeCycle, AtTheDefaultWidthTheDiagramScrollsToDeprecatedAndObsoleteAsTheGoldenPictureDoes) {
    DockWidth.clear();
    const std::string png = Folder.File("lifecycle-scrolled.png");
    Run(ChipClicked("Life Cycle") + Res0002Revision("RES0002-B") + ScrolledToTheRightEnd() +
        ScriptLines({"png \"" + png + "\"", "stop"}));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_lifecycle_scrolled.png"));
}

TEST_F(HostDItemLifeCycle, AtTheDefaultWidthDeprecateScrolledIntoSightRunsItsAction) {
    DockWidth.clear();
    THostRun run = Run(ChipClicked("Life Cycle") + Res0002Revision("RES0002-B") + ScrolledToTheRightEnd() +
                       ScriptLines({"expect-modal TNewRevisionForm", "click Label_LifeCycleAction_Deprecate",
                                    "check Edit_EffectivePhase Text \"In Production\"", "check Edit_NewPhase Text Deprecated",
                                    "answer-dialog ok", "echo releasing", "click Button_NewRevision",
                                    "echo released", "stop"}));
    // The model's rule for the fixture's RES0002 (its child RES0001 is not in production yet)
    // answers, as for any release of it: the label reached the action.
    EXPECT_EQ((std::vector<std::string>{"dialog mtError \"Error Releasing D-Item Revision\" \"Unable to create new revision "
                                        "for design item RES0002-B.\\r\\nChild design item revision RES0001-W needs to be "
                                        "at the Production stage or \\r\\nlater.\" -> mrOk"}),
              run.Between("echo releasing", "echo released"));
    EXPECT_EQ(0u, Occurrences(Dump("ULB_PhaseChange"), "<ULB_PhaseChange "));
}

TEST_F(HostDItemLifeCycle, APartnerWithoutTheRightToReleaseSeesTheArrowsButNoLabel) {
    Run(ChipClicked("Life Cycle") +
            ScriptLines({"check Image_LifeCycleAction_ReleaseToDesign Visible True", "check Image_LifeCycleAction_DeleteUnreleased Visible True",
                   "check Label_LifeCycleAction_ReleaseToDesign Visible False",
                   "check Label_LifeCycleAction_DeleteUnreleased Visible False",
                   "check Label_LifeCycleAction_UpdateWorkingFromVCS Visible False", "stop"}),
        PartnerUser);
}

// ---- Completions of the tab's commands ------------------------------------------------------------

// R4 (child RES0001-W) added to the working RES0002-W with "Add Item..." on its Bill of Material
// page, the child picked in the revision browser: the header's count rises from none to one with
// no refresh, and the rows shown after the add are echoed between "echo added" and "echo added-end".
std::string R4Added() {
    return ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") +
           ScriptLines({"check Label_BomHeader Caption \"Bill Of Materials\"", "expect-menu", "rclick Grid_BomItems 200 120",
                  "expect-modal TEditBOMItemDialog", "select menu \"Add Item...\"",
                  "check EditBOMItemDialog Caption \"Add BOM Item\"", "expect-modal TBrowseForDItemRevisionForm",
                  "click Edit_ChildRevision 100 10", "select DItemRevisionsGrid RES0001-W", "click OKButton",
                  "check Edit_ChildRevision Text RES0001-W", "set Edit_Designator Text R4", "click Button_Ok", "pump",
                  "check Label_BomHeader Caption \"Bill Of Materials (1 Item)\"", "echo added", "items Grid_BomItems",
                  "echo added-end"});
}

// The rows the Bill of Material page showed after R4's add, child and designator of each.
std::vector<std::string> AddedRows(const THostRun& Run) {
    std::vector<std::string> rows;
    for (const std::string& row : Run.Between("echo added", "echo added-end")) {
        std::vector<std::string> cells;
        for (size_t at = 0; at != std::string::npos;) {
            const size_t tab = row.find('\t', at);
            cells.push_back(row.substr(at, tab == std::string::npos ? tab : tab - at));
            at = tab == std::string::npos ? tab : tab + 1;
        }
        rows.push_back(cells.size() > 2 ? cells[0] + " " + cells[2] : row);
    }
    return rows;
}

const char* const DeleteR4[] = {"expect-menu", "rclick Grid_BomItems 200 46", "select menu \"Delete Item...\""};

TEST_F(HostDItemLifeCycle, ADeletedBomItemLeavesThePageInPlace) {
    Run(R4Added() + ScriptLines({"answer-dialog yes", DeleteR4[0], DeleteR4[1], DeleteR4[2], "pump",
                           "check Label_BomHeader Caption \"Bill Of Materials\"", "stop"}));
    EXPECT_EQ(0u, Occurrences(Dump("ULB_BomItem"), std::string("<ParentItemGUID>") + fx::RES0002_W));
}

TEST_F(HostDItemLifeCycle, AFailedBomItemDeletionNamesTheItemAndTheRevisionWithThePortalsMessage) {
    THostRun run = Run(R4Added() +
                       ScriptLines({"portal-fail DeleteBomItems denied", "answer-dialog yes ok", "echo failing", DeleteR4[0], DeleteR4[1],
                              DeleteR4[2], "pump", "echo failed", "check Label_BomHeader Caption \"Bill Of Materials (1 Item)\"",
                              "stop"}));
    EXPECT_EQ((std::vector<std::string>{"0 RES0001-W R4"}), AddedRows(run)) << run.Text();
    const std::vector<std::string> failing = run.Between("echo failing", "echo failed");
    EXPECT_NE(failing.end(),
              std::find(failing.begin(), failing.end(),
                        "dialog mtError \"Error Deleting BOM Item\" \"Unable to delete BOM item \\\"R4\\\" for design "
                        "item revision: RES0002-W.\\r\\ndenied\" -> mrOk"))
        << run.Text();
    EXPECT_EQ(1u, Occurrences(Dump("ULB_BomItem"), std::string("<ParentItemGUID>") + fx::RES0002_W));
}

// Chip's own row right-clicked (left of its text) for "Move Category...", "Old" chosen: Chip is
// Old's last child with Old expanded and stays focused, and the store holds the move.
TEST_F(HostDItemLifeCycle, ChipMovedUnderOldWithTheCategoryMenuBecomesOldsLastChildWithOldExpanded) {
    THostRun run = Run(ScriptLines({"treelist-expand Grid_Categories Categories=Resistors", "treelist-click Grid_Categories Categories=Chip",
                              "pump", "portal-log on", "expect-menu", "rclick Grid_Categories 30 66",
                              "expect-modal TWorkspaceSelectorDialog", "select menu \"Move Category...\"",
                              "check WorkspaceSelectorDialog Caption \"Choose Category\"", "treelist-expand Grid_Names 0",
                              "treelist-click Grid_Names Categories=Old", "click Button_Ok", "pump", "echo moved",
                              "treelist-dump Grid_Categories", "echo moved-end", "stop"}));
    EXPECT_EQ((std::vector<std::string>{std::string("portal request UpdateCategories ") + fx::Chip}),
              Requests(run, "UpdateCategories"));
    std::vector<std::string> rows;
    for (const std::string& line : run.Between("echo moved", "echo moved-end"))
        if (line.rfind("row ", 0) == 0) rows.push_back(line);
    // Old expanded ("-") with Chip, focused, as its last child; Resistors left without children.
    EXPECT_EQ((std::vector<std::string>{"row 0 level 0 - image 6: \"Old\"",
                                        "row 1 level 1 . image 6 focused selected: \"Chip\"",
                                        "row 2 level 0 . image 6: \"Resistors\""}),
              rows)
        << run.Text();
    const std::string categories = Dump("ULB_Category");
    const size_t chip = categories.find(std::string("<GUID>") + fx::Chip + "</GUID>");
    ASSERT_NE(std::string::npos, chip) << categories;
    const std::string record = categories.substr(chip, categories.find("</ULB_Category>", chip) - chip);
    EXPECT_NE(std::string::npos, record.find(std::string("<ParentCategoryGUID>") + OldCategory + "</ParentCategoryGUID>"))
        << record;
}

// However the wizard closes, it is asked and told first, so the size a person gave it is kept for
// the next time it opens: closed by Finish, or closing itself when done (its "close when done" box
// ticked), in a line that pumps or between two lines (the portal's last answers let go by a line
// that does not pump, as a window on the real clock takes them).
TEST_F(HostDItemLifeCycle, TheWizardKeepsItsSizeHoweverItClosesWhenDone) {
    // A width of each case's own: what one case stored is no other's.
    const struct {
        const char* What;
        const char* AutoClose;
        std::vector<std::string> Done;
        const char* Width;
    } cases[] = {
        {"Finish", "False", {"click Button_Execute", "pump 1000", "key Alt+F", "pump"}, "720"},
        {"by itself in a pump", "True", {"click Button_Execute", "pump 1000"}, "740"},
        {"by itself between lines", "True",
         {"portal-hold AddDItems", "click Button_Execute", "pump 500", "portal-fail off"}, "760"},
    };
    const std::vector<std::string> open = {"expect-menu", "rclick Grid_DItems 300 100", "expect-modal TCreateDItemWizard",
                                           "select menu \"Create Design Item...\""};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> lines = {"treelist-click Grid_Categories Categories=Resistors", "pump"};
        lines.insert(lines.end(), open.begin(), open.end());
        // The box shows on the last page.
        lines.insert(lines.end(), {"set CreateDItemWizard Width " + std::string(c.Width), "set Edit_Comment Text \"New resistor\"", "key Alt+N",
                                   "pump", "key Alt+N", "pump", "set CheckBox_AutoClose Checked " + std::string(c.AutoClose)});
        lines.insert(lines.end(), c.Done.begin(), c.Done.end());
        lines.push_back("echo closed");
        lines.insert(lines.end(), open.begin(), open.end());
        lines.insert(lines.end(), {"check CreateDItemWizard Width " + std::string(c.Width), "click Wizard.CancelButton", "pump",
                                   "echo again", "stop"});
        THostRun run = Run(ScriptLines(lines));
        // Closed when done: the lines after it run behind no wizard.
        EXPECT_TRUE(run.InOrder({"echo closed", "echo again"})) << run.Text();
    }
}

// A design item made with "Create Design Item..." on Resistors (which lists RES0003-W) shows in
// the list when the wizard's Finish is pressed, not before.
TEST_F(HostDItemLifeCycle, ADesignItemMadeWithTheWizardShowsInTheListAtFinish) {
    THostRun run = Run(ScriptLines({"treelist-click Grid_Categories Categories=Resistors", "pump", "expect-menu",
                              "rclick Grid_DItems 300 100", "expect-modal TCreateDItemWizard",
                              "select menu \"Create Design Item...\"", "check Edit_Category Text Resistors",
                              "check Edit_FullRevisionID Text RES0010-W", "check CheckBox_AutoClose Checked False",
                              "set Edit_Comment Text \"New resistor\"", "key Alt+N", "pump", "key Alt+N", "pump",
                              "portal-log on", "click Button_Execute", "pump 1000", "check Wizard.FinishButton Enabled True",
                              "echo executed", "items Grid_DItems", "echo executed-end", "key Alt+F", "pump", "echo finished",
                              "items Grid_DItems", "echo finished-end", "stop"}));
    const auto ids = [&](const char* Begin, const char* End) {
        std::vector<std::string> shown;
        for (const std::string& row : run.Between(Begin, End)) shown.push_back(row.substr(0, row.find('\t')));
        return shown;
    };
    EXPECT_EQ(1u, Requests(run, "AddDItems").size()) << run.Text();
    EXPECT_EQ(1u, Requests(run, "AddDItemRevisions").size());
    EXPECT_EQ((std::vector<std::string>{"0 RES0003-W"}), ids("echo executed", "echo executed-end")) << run.Text();
    EXPECT_EQ((std::vector<std::string>{"0 RES0003-W", "1 RES0010-W"}), ids("echo finished", "echo finished-end")) << run.Text();
    EXPECT_NE(std::string::npos, Dump("ULB_DItemRevision").find("<FullItemId>RES0010-W</FullItemId>"));
}

// ---- Parameters ---------------------------------------------------------------------------------

// The parameter text of RES0001-W as the store holds it.
std::string StoredParameters(const std::string& Revisions) {
    const size_t at = Revisions.find("<FullItemId>RES0001-W</FullItemId>");
    if (at == std::string::npos) return "<no RES0001-W>";
    const size_t end = Revisions.find("</ULB_DItemRevision>", at);
    const size_t start = Revisions.find("<Parameters>", at);
    if (start == std::string::npos || start > end) return "";
    const size_t stop = Revisions.find("</Parameters>", start);
    return Revisions.substr(start + 12, stop - start - 12);
}

// A right click on the Attributes list and an item of its menu, the dialog expected when given.
// Rows of the Attributes list, sorted by name: Package, Power, Tolerance.
constexpr int PackageRow = 28, PowerRow = 46, ToleranceRow = 66;

// A right click on a row of the Attributes list (which focuses it, or keeps a selection it is
// in) and an item of its menu, the dialog expected when given.
std::string ParameterMenu(const std::string& Item, int Row, const std::string& Dialog = "TEditParameterDialog") {
    return ScriptLines({"expect-menu", "rclick Grid_Parameters 40 " + std::to_string(Row)}) + (Dialog.empty() ? "" : "expect-modal " + Dialog + "\n") +
           "select menu \"" + Item + "\"\n";
}

TEST_F(HostDItemLifeCycle, AParameterIsAddedOfTheCategorysKindsWithItsAllowedValues) {
    const std::string png = Folder.File("parameter.png");
    THostRun run = Run(ChipClicked("Specs") +
                       ScriptLines({"portal-log on"}) + ParameterMenu("Add Parameter...", PackageRow) +
                       ScriptLines({"echo names", "items ComboBox_Name", "echo names-end", "select ComboBox_Name Tolerance",
                              "echo values", "items ComboBox_Value", "echo values-end", "select ComboBox_Value 1%",
                              "png \"" + png + "\" EditParameterDialog", "click Button_Ok", "pump", "echo params",
                              "items Grid_Parameters", "echo params-end", "stop"}));
    EXPECT_EQ((std::vector<std::string>{"0 Package", "1 Power", "2 Tolerance"}), run.Between("echo names", "echo names-end"));
    EXPECT_EQ((std::vector<std::string>{"0 1%", "1 5%", "2 10%"}), run.Between("echo values", "echo values-end"));
    EXPECT_EQ((std::vector<std::string>{std::string("portal request UpdateDItemRevisions ") + fx::RES0001_W}),
              Requests(run, "UpdateDItemRevisions"));
    EXPECT_EQ("Tolerance=1%|Power=0.1W|Package=0603", StoredParameters(Dump("ULB_DItemRevision")));
    // The completion refreshed the list in place.
    const std::vector<std::string> rows = run.Between("echo params", "echo params-end");
    EXPECT_EQ((std::vector<std::string>{"0 Package\t0603", "1 Power\t0.1W", "2 Tolerance\t1%"}), rows) << run.Text();
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_parameter_dialog.png"));
}

TEST_F(HostDItemLifeCycle, EditsDeletesRefusalsAndFailuresOfParameters) {
    // A screen 20 pixels taller, the main window with it: the parameters' list shows its three
    // rows above the host's status bar, as the clicks below need.
    THostRun run = Run(
        ScriptLines({"screen 1024 788", "set HostMainWindow Height 758"}) + ChipClicked("Specs") + ScriptLines({"portal-log on"}) +
        // The same value again: nothing is sent.
        ParameterMenu("Edit Parameter...", ToleranceRow) + ScriptLines({"check ComboBox_Value Text 5%", "click Button_Ok", "pump", "echo unchanged"}) +
        // Two rows deleted in one update.
        ScriptLines({"treelist-click Grid_Parameters Name=Power", "keydown Ctrl", "treelist-click Grid_Parameters Name=Package",
               "keyup Ctrl", "answer-dialog yes", "echo deleting"}) +
        ParameterMenu("Delete Parameter...", PowerRow, "") +
        ScriptLines({"pump", "echo deleted"}) +
        // "|" in a value is refused before anything is sent.
        ParameterMenu("Add Parameter...", PackageRow) +
        ScriptLines({"select ComboBox_Name Power", "type Edit_Value \"a|b\"", "answer-dialog ok", "echo refusing", "click Button_Ok",
               "echo refused", "click Button_Cancel", "pump"}) +
        // A failed edit names the parameter and the revision, with the portal's message; Tolerance
        // is the list's only row now.
        ScriptLines({"portal-fail UpdateDItemRevisions denied", "echo one-row", "items Grid_Parameters", "echo one-row-end"}) +
        ParameterMenu("Edit Parameter...", PackageRow) +
        ScriptLines({"select ComboBox_Value 10%", "answer-dialog ok", "echo failing", "click Button_Ok", "pump", "echo failed", "stop"}));
    const std::vector<std::string> updates = Requests(run, "UpdateDItemRevisions");
    ASSERT_EQ(2u, updates.size()) << run.Text();
    EXPECT_TRUE(run.InOrder({"echo unchanged", "echo deleting", updates[0], "echo deleted", "echo failing", updates[1], "echo failed"}))
        << run.Text();
    EXPECT_TRUE(run.Has("dialog mtConfirmation \"Confirm Delete Parameter\" \"Are you sure you want to delete these 2 "
                        "parameters?\" -> mrYes"))
        << run.Text();
    EXPECT_EQ((std::vector<std::string>{"dialog mtError \"Error\" \"A parameter value cannot contain \\\"|\\\".\" -> mrOk"}),
              run.Between("echo refusing", "echo refused"));
    const std::vector<std::string> failure = run.Between("echo failing", "echo failed");
    EXPECT_NE(failure.end(),
              std::find(failure.begin(), failure.end(),
                        "dialog mtError \"Error Editing Parameter\" \"Unable to edit parameter \\\"Tolerance\\\" for design item "
                        "revision: RES0001-W.\\r\\ndenied\" -> mrOk"))
        << run.Text();
    EXPECT_EQ((std::vector<std::string>{"0 Tolerance\t5%"}), run.Between("echo one-row", "echo one-row-end"));
    EXPECT_EQ("Tolerance=5%", StoredParameters(Dump("ULB_DItemRevision")));
}

TEST_F(HostDItemLifeCycle, AReleasedRevisionsAttributesOfferNoCommand) {
    // With no item to show the menu does not open (a menu the script does not expect fails it),
    // where the working revision's opens with its three items.
    THostRun run = Run(ChipClicked("Specs") + ScriptLines({"expect-menu", "rclick Grid_Parameters 40 28", "echo menu", "items menu",
                                                     "echo menu-end", "key Esc"}) +
                       Res0002Revision("RES0002-A") + ScriptLines({"rclick Grid_Parameters 40 28", "pump", "stop"}));
    EXPECT_EQ((std::vector<std::string>{"0 Add Parameter...", "1 Edit Parameter...", "2 Delete Parameter..."}),
              run.Between("echo menu", "echo menu-end"));
}

// ---- Import CSV... ------------------------------------------------------------------------------

TEST_F(HostDItemLifeCycle, ImportCsvReadsTheChosenFileIntoTheShownRevisionInBatchesAndLogsBesideIt) {
    const std::string csv = Folder.File("boms/lifecycle-bom.csv");
    std::filesystem::create_directories(Folder.File("boms"));
    std::filesystem::copy_file(velmora::test::SourceDir() + "/tests/fixtures/bomimport/lifecycle-bom.csv", csv);
    // A log of an earlier import is replaced.
    TTempFolder::Write(Folder.File("boms/ImportBOM_Errors.Txt"), "old\r\n");
    THostRun run = Run(ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") +
                       ScriptLines({"portal-log on", "dialog-result \"Result=True|Path=" + csv + "\"", "answer-dialog ok",
                              "echo importing", "click Label_ImportCSV", "echo imported", "pump",
                              // Shown when the revision's details load again.
                              "treelist-click Grid_Revisions \"Full Revision ID=RES0002-B\"", "pump",
                              "treelist-click Grid_Revisions \"Full Revision ID=RES0002-W\"", "pump",
                              "check Label_BomHeader Caption \"Bill Of Materials (250 Items)\"", "stop"}));
    const std::vector<std::string> imported = run.Between("echo importing", "echo imported");
    ASSERT_FALSE(imported.empty()) << run.Text();
    EXPECT_EQ(1u, std::count_if(imported.begin(), imported.end(), [](const std::string& Line) {
                  return Line.rfind("process Client:RunCommonDialog \"Dialog=FileOpenSave|Prompt=Choose BOM File to Import|", 0) == 0;
              })) << run.Text();
    const std::vector<std::string> batches = Requests(run, "AddBomItems");
    ASSERT_EQ(3u, batches.size()) << run.Text();
    EXPECT_EQ(100u, RecordsOf(batches[0], "AddBomItems"));
    EXPECT_EQ(100u, RecordsOf(batches[1], "AddBomItems"));
    EXPECT_EQ(50u, RecordsOf(batches[2], "AddBomItems"));
    EXPECT_EQ("dialog mtInformation \"Information\" \"Added: 250 BOM-Items Added To RES0002-W (Resistor array)\" -> mrOk",
              imported.back());
    const std::string bom = Dump("ULB_BomItem");
    EXPECT_EQ(250u, Occurrences(bom, std::string("<ParentItemGUID>") + fx::RES0002_W + "</ParentItemGUID>"));
    EXPECT_EQ(TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/bomimport/lifecycle-bom-errors.txt"),
              TTempFolder::Read(Folder.File("boms/ImportBOM_Errors.Txt")));
}

// Between two batches the window answers: the script runs inside the import after its first
// batch, where a second click on "Import CSV..." neither asks for a file nor starts an import;
// the import then goes on to its end.
TEST_F(HostDItemLifeCycle, ImportCsvAnswersTheWindowBetweenBatchesAndIgnoresAClickMeanwhile) {
    const std::string csv = Folder.File("boms/lifecycle-bom.csv");
    std::filesystem::create_directories(Folder.File("boms"));
    std::filesystem::copy_file(velmora::test::SourceDir() + "/tests/fixtures/bomimport/lifecycle-bom.csv", csv);
    THostRun run = Run(ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") +
                       ScriptLines({"portal-log on", "dialog-result \"Result=True|Path=" + csv + "\"", "answer-dialog ok",
                              "echo importing", "stop-at Label_ImportCSV Visible True", "click Label_ImportCSV",
                              "echo between-batches", "click Label_ImportCSV", "pump", "echo clicked-again", "resume",
                              "echo imported", "pump", "stop"}));
    const auto requests = [](const std::vector<std::string>& Lines, const std::string& Prefix) {
        return std::count_if(Lines.begin(), Lines.end(),
                             [&](const std::string& Line) { return Line.rfind(Prefix, 0) == 0; });
    };
    const std::vector<std::string> before = run.Between("echo importing", "echo between-batches");
    EXPECT_EQ(1, requests(before, "process Client:RunCommonDialog")) << run.Text();
    EXPECT_EQ(1, requests(before, "portal request AddBomItems")) << run.Text();
    const std::vector<std::string> meanwhile = run.Between("echo between-batches", "echo clicked-again");
    EXPECT_EQ(0, requests(meanwhile, "process Client:RunCommonDialog")) << run.Text();
    EXPECT_EQ(0, requests(meanwhile, "portal request AddBomItems")) << run.Text();
    EXPECT_EQ(0, requests(meanwhile, "dialog ")) << run.Text();
    const std::vector<std::string> after = run.Between("echo clicked-again", "echo imported");
    EXPECT_EQ(2, requests(after, "portal request AddBomItems")) << run.Text();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ("dialog mtInformation \"Information\" \"Added: 250 BOM-Items Added To RES0002-W (Resistor array)\" -> mrOk",
              after.back());
    EXPECT_EQ(250u, Occurrences(Dump("ULB_BomItem"), std::string("<ParentItemGUID>") + fx::RES0002_W + "</ParentItemGUID>"));
}

// A file that cannot be read added nothing: the closing box counts nothing added, then the
// file's error reaches the error handling.
TEST_F(HostDItemLifeCycle, ImportCsvOfAFolderShowsTheClosingBoxThenTheError) {
    const std::string folder = Folder.File("boms.csv");
    std::filesystem::create_directories(folder);
    THostRun run = Run(ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") +
                       ScriptLines({"dialog-result \"Result=True|Path=" + folder + "\"", "answer-dialog ok", "answer-dialog ok", "echo importing",
                              "click Label_ImportCSV", "echo imported", "pump", "stop"}));
    const std::vector<std::string> imported = run.Between("echo importing", "echo imported");
    std::vector<std::string> dialogs;
    std::copy_if(imported.begin(), imported.end(), std::back_inserter(dialogs),
                 [](const std::string& Line) { return Line.rfind("dialog ", 0) == 0; });
    ASSERT_EQ(2u, dialogs.size()) << run.Text();
    EXPECT_EQ("dialog mtInformation \"Information\" \"Added: 0 BOM-Items Added To RES0002-W (Resistor array)\" -> mrOk",
              dialogs[0]);
    EXPECT_EQ(0u, dialogs[1].rfind("dialog mtError", 0)) << dialogs[1];
    EXPECT_NE(std::string::npos, dialogs[1].find(folder)) << dialogs[1];
    EXPECT_TRUE(Requests(run, "AddBomItems").empty()) << run.Text();
}

// A file that cannot be read imported nothing: the closing box counts nothing added and its error
// box follows; its log, empty as nothing was logged, replaces the last import's all the same. Each file sits in a folder of its
// own beside an earlier log: a FIFO, a file past the size limit (its log path a link planted to
// another file, which is replaced, not followed) and a device node (made in the test's own
// folder, as root only).
TEST_F(HostDItemLifeCycle, ImportCsvOfAFileThatCannotBeReadShowsItsErrorAndReplacesTheLastLogWithAnEmptyOne) {
    struct Case {
        std::string Name;
        bool LinkedLog;
    };
    std::vector<Case> cases = {{"fifo", false}, {"large", true}};
    if (::geteuid() == 0)
        cases.push_back({"device", false});
    else
        std::printf("not root: no device node can be made, the FIFO and the large file alone are tried\n");
    const std::string earlier = "Line:4 Invalid File Format [RES0001,2]\r\n";
    TTempFolder::Write(Folder.File("precious.txt"), earlier);
    std::string body = ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") + ScriptLines({"portal-log on"});
    for (const Case& c : cases) {
        const std::string folder = Folder.File("boms-" + c.Name), file = folder + "/" + c.Name + ".csv";
        std::filesystem::create_directories(folder);
        if (c.LinkedLog)
            std::filesystem::create_symlink(Folder.File("precious.txt"), folder + "/ImportBOM_Errors.Txt");
        else
            TTempFolder::Write(folder + "/ImportBOM_Errors.Txt", earlier);
        if (c.Name == "fifo") {
            ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
        } else if (c.Name == "large") {
            // Sparse: one byte past the limit without writing the rest.
            std::ofstream large(file, std::ios::binary);
            large.seekp(16 << 20);
            large.put('x');
        } else {
            ASSERT_EQ(0, ::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)));
        }
        body += ScriptLines({"dialog-result \"Result=True|Path=" + file + "\"", "answer-dialog ok", "answer-dialog ok",
                             "echo importing-" + c.Name,
                             "click Label_ImportCSV", "echo imported-" + c.Name, "pump"});
    }
    THostRun run = Run(body + "stop\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = Folder.File("boms-" + c.Name), file = folder + "/" + c.Name + ".csv";
        const std::vector<std::string> imported = run.Between("echo importing-" + c.Name, "echo imported-" + c.Name);
        std::vector<std::string> dialogs;
        std::copy_if(imported.begin(), imported.end(), std::back_inserter(dialogs),
                     [](const std::string& Line) { return Line.rfind("dialog ", 0) == 0; });
        ASSERT_EQ(2u, dialogs.size()) << run.Text();
        EXPECT_EQ(0u, dialogs[0].rfind("dialog mtInformation \"Information\" \"Added: 0 BOM-Items", 0)) << dialogs[0];
        EXPECT_EQ(0u, dialogs[1].rfind("dialog mtError", 0)) << dialogs[1];
        EXPECT_NE(std::string::npos, dialogs[1].find(file)) << dialogs[1];
        EXPECT_FALSE(std::filesystem::is_symlink(folder + "/ImportBOM_Errors.Txt"));
        EXPECT_EQ("", TTempFolder::Read(folder + "/ImportBOM_Errors.Txt"));
    }
    EXPECT_EQ(earlier, TTempFolder::Read(Folder.File("precious.txt")));
    EXPECT_TRUE(Requests(run, "AddBomItems").empty()) << run.Text();
}

// The portal ends the session as it takes the first batch: that batch fails, no later one is
// sent, and the closing box says how many BOM items were not added; the log says so too.
TEST_F(HostDItemLifeCycle, ImportCsvStopsSendingWhenThePortalSignsOutAndSaysHowManyWereNotAdded) {
    const std::string csv = Folder.File("boms/lifecycle-bom.csv");
    std::filesystem::create_directories(Folder.File("boms"));
    std::filesystem::copy_file(velmora::test::SourceDir() + "/tests/fixtures/bomimport/lifecycle-bom.csv", csv);
    THostRun run = Run(ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") +
                       ScriptLines({"portal-log on", "portal-sign-out-at AddBomItems",
                                    "dialog-result \"Result=True|Path=" + csv + "\"", "answer-dialog ok",
                                    "echo importing", "click Label_ImportCSV", "echo imported", "pump", "stop"}));
    EXPECT_EQ(1u, Requests(run, "AddBomItems").size()) << run.Text();
    const std::vector<std::string> imported = run.Between("echo importing", "echo imported");
    ASSERT_FALSE(imported.empty()) << run.Text();
    EXPECT_EQ("dialog mtInformation \"Information\" \"Added: 0 BOM-Items Added To RES0002-W (Resistor array)\\r\\n"
              "Signed out of the portal during the import: 250 BOM-Items were not added.\" -> mrOk",
              imported.back());
    EXPECT_EQ(0u, Occurrences(Dump("ULB_BomItem"), std::string("<ParentItemGUID>") + fx::RES0002_W + "</ParentItemGUID>"));
    const std::string log = TTempFolder::Read(Folder.File("boms/ImportBOM_Errors.Txt"));
    EXPECT_EQ(0u, log.find("Failed To Add Bom Items - Added 0 of 100\r\nSigned Out - No Further Bom Items Sent\r\n")) << log;
}

TEST_F(HostDItemLifeCycle, ImportCsvRefusesASelfReferenceAndACycleAndWritesNoLogThroughAPlantedLink) {
    // Under RES0001-W: RES0001 is the parent itself; RES0002's newest revision B uses RES0001-W in
    // its BOM, so adding it would close a cycle; RES0003 is a plain child.
    const std::string csv = Folder.File("boms/cycle.csv");
    std::filesystem::create_directories(Folder.File("boms"));
    TTempFolder::Write(csv, "D-Item,Quantity,Designators\r\nRES0001,1,R1\r\nRES0002,1,R2\r\nRES0003,1,R3\r\n");
    // Someone else's file, linked from where the log goes.
    TTempFolder::Write(Folder.File("precious.txt"), "precious");
    std::filesystem::create_symlink(Folder.File("precious.txt"), Folder.File("boms/ImportBOM_Errors.Txt"));
    THostRun run = Run(ChipClicked("Bill of Material") +
                       ScriptLines({"treelist-click Grid_DItems \"D-Item ID=RES0001-W\"", "pump",
                              "treelist-click Grid_Revisions \"Full Revision ID=RES0001-W\"", "pump",
                              "portal-log on", "dialog-result \"Result=True|Path=" + csv + "\"", "answer-dialog ok",
                              "echo importing", "click Label_ImportCSV", "echo imported", "pump", "stop"}));
    const std::vector<std::string> imported = run.Between("echo importing", "echo imported");
    ASSERT_FALSE(imported.empty()) << run.Text();
    EXPECT_EQ(0u, imported.back().rfind("dialog mtInformation \"Information\" \"Added: 1 BOM-Items Added To RES0001-W (", 0))
        << imported.back();
    EXPECT_EQ("Line:1 Child D-Item is the Parent Revision: RES0001\r\n"
              "Line:2 Child D-Item uses the Parent Revision in its BOM: RES0002\r\n",
              TTempFolder::Read(Folder.File("boms/ImportBOM_Errors.Txt")));
    EXPECT_FALSE(std::filesystem::is_symlink(Folder.File("boms/ImportBOM_Errors.Txt")));
    EXPECT_EQ("precious", TTempFolder::Read(Folder.File("precious.txt")));
    // The store holds the one plain BOM item under RES0001-W and nothing that closes a cycle.
    const std::string bom = Dump("ULB_BomItem");
    EXPECT_EQ(1u, Occurrences(bom, std::string("<ParentItemGUID>") + fx::RES0001_W + "</ParentItemGUID>")) << bom;
    size_t at = 0;
    while ((at = bom.find(std::string("<ParentItemGUID>") + fx::RES0001_W, at)) != std::string::npos) {
        const size_t begin = bom.rfind("<ULB_BomItem", at), end = bom.find("</ULB_BomItem>", at);
        ASSERT_NE(std::string::npos, begin);
        const std::string item = bom.substr(begin, end - begin);
        EXPECT_NE(std::string::npos, item.find(std::string("<ChildItemGUID>") + fx::RES0003_W)) << item;
        at = end;
    }
}

TEST_F(HostDItemLifeCycle, ImportCsvDoesNothingForAUserWhoMayNotAddBomItems) {
    THostRun run = Run(ChipClicked("Bill of Material") + Res0002Revision("RES0002-W") +
                           ScriptLines({"portal-log on", "echo importing", "click Label_ImportCSV", "echo imported", "pump", "stop"}),
                       PartnerUser);
    EXPECT_TRUE(run.Between("echo importing", "echo imported").empty()) << run.Text();
}

}  // namespace
