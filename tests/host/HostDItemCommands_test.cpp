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

std::string Lines(std::initializer_list<std::string> lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script;
}

// Shows Chip's items with the details on Page, clicks the item's row and then its revision's.
std::string RevisionClicked(const std::string& Page, const std::string& ItemRow, const std::string& FullId) {
    return Lines({"select DItemTabs \"" + Page + "\"", "treelist-expand Grid_Categories 0",
                  "treelist-click Grid_Categories Categories=Chip", "pump",
                  "treelist-click Grid_DItems \"D-Item ID=" + ItemRow + "\"", "pump",
                  "treelist-click Grid_Revisions \"Full Revision ID=" + FullId + "\"", "pump 500"});
}

// A right click on the first row of the D-Items list, away from the texts that show link hints.
const char* const FirstItemRow = "rclick Grid_DItems 300 46";

size_t Count(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++count;
    return count;
}

// Script 1: a top-level category with its prefix and two parameter kinds.
TEST_F(HostDItemCommands, AddTopLevelCategoryStoresTheCategoryAndItsParameters) {
    const std::string png = Folder.File("category.png");
    THostRun run = Run(Lines({"pump 500", "portal-log on", "expect-menu", "rclick Grid_Categories 60 60",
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
                       Lines({"treelist-expand Grid_BOMTree 1", "treelist-click Grid_BOMTree \"Full Revision ID=RES0001-W\"",
                              "pump", "echo tree", "treelist-dump Grid_BOMTree", "echo end-tree", "expect-menu",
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

// Script 5: a change of the currency alone updates the design item and not its revision.
TEST_F(HostDItemCommands, PropertiesWithOnlyTheCurrencyChangedUpdateTheItemAlone) {
    THostRun run = Run(RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       Lines({"portal-log on", "echo props", "expect-menu", FirstItemRow,
                              "expect-modal TEditDItemRevisionDialog", "select menu Properties...", "select Combo_Currency EUR",
                              "click Button_OK", "pump 500", "echo end-props", "stop"}));
    const std::vector<std::string> lines = run.Between("echo props", "echo end-props");
    std::vector<std::string> requests;
    for (const auto& line : lines)
        if (line.rfind("portal request ", 0) == 0) requests.push_back(line.substr(15, line.find(' ', 15) - 15));
    EXPECT_EQ(std::vector<std::string>{"UpdateDItems"}, requests) << run.Text();
    EXPECT_NE(std::string::npos, Dump("ULB_DItem").find("<CurrencyCode>EUR</CurrencyCode>"));
}

// Script 6: a design item deleted with everything that names it.
TEST_F(HostDItemCommands, DeleteDesignItemRemovesTheItemItsRevisionBOMItemsAndRelationships) {
    THostRun run = Run(RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       Lines({"answer-dialog yes", "expect-menu", FirstItemRow, "expect-modal TTransactionProgressForm",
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
    THostRun run = Run(Lines({"clock-date real"}) + RevisionClicked("Life Cycle", "RES0001-W", "RES0001-W") +
                       Lines({"expect-menu", FirstItemRow, "select menu \"Place Revision\"",
                              "pump 2000", "stop"}));
    const std::vector<std::string> placed = run.Starting("process Sch:PlaceVudirezovoComponent");
    ASSERT_EQ(1u, placed.size()) << run.Text();
    EXPECT_NE(std::string::npos, placed[0].find("DesignItemId=RES0001-W")) << placed[0];
    EXPECT_NE(std::string::npos, placed[0].find("LibReference=RES")) << placed[0];
}

}  // namespace
