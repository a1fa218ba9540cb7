// The D-Items tab end to end: velmora-host headless over the D-Items fixture store with its
// files on the local S3 server, the workspace Beta focused, 1,000 pieces in US dollars, driven by
// scripts as a user would: the lists with their colours, a live quote answered by the supplier
// manager, the bill of material and its links, the sourcing and inventory links, the supporting documents with
// their previews, and a currency change, a refresh and a restart.
#include "tests/support/DItemsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace fx = velmora::test::ditems;

// Acme answers for PN-1 in euros: 4.00 from one piece, 3.68 from a thousand.
const char* const Suppliers =
    "[Supplier Acme]\n"
    "Available=1\n"
    "Currency=EUR\n"
    "[Part Acme|PN-1]\n"
    "Manufacturer=Acme\n"
    "ManufacturerPartNumber=PN-1\n"
    "Description=Chip resistor\n"
    "Breaks=1:4.00;1000:3.68\n";

class HostDItems : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(fx::StoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        WriteOptions();
        TTempFolder::Write(Folder.File("suppliers.ini"), Suppliers);
    }
    // The module's options as a first run finds them; a later run reads what the last one kept.
    void WriteOptions() {
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + fx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + fx::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1000\r\n");
    }
    // The script after the module's S3 settings, the store and the sign-in, with the panel wide
    // enough for the lists; the clock stays on its fixed date unless the script says otherwise.
    THostRun Run(const std::string& Body, int Exit = 0) { return RunStarted("dock-width 1000\nsign-in\npump\n" + Body, Exit); }
    // The same from the host's start, before anything else happens.
    THostRun RunStarted(const std::string& Body, int Exit = 0) {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string script = "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +
                                   "portal-store \"" + Store + "\"\n" + "supplier-file \"" + Folder.File("suppliers.ini") +
                                   "\"\nstart\n" + Body;
        THostRun run = Runner.Run(script, {"--options-folder", Options});
        EXPECT_EQ(Exit, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

// Grid_DItems' client points of RES0001-W's cells (the first row), as the panel lays them out
// 1,000 pixels wide: over the texts of its "Best Quote", "On Hand" and, once shown, "Transit"
// (links follow a click on their text only).
const char* const BestQuoteCell = "653 46";
const char* const OnHandCell = "703 46";
// "Transit" when shown in place of "Description".
const char* const TransitCell = "752 46";

// Script lines, one per entry.
using velmora::test::ScriptLines;

// What the tab shows once "Chip" is clicked, with the details on Page: the category opened and
// clicked as a user does.
std::string ChipRowClicked(const std::string& Page) {
    return ScriptLines({"select DItemTabs \"" + Page + "\"", "treelist-expand Grid_Categories 0",
                  "treelist-click Grid_Categories Categories=Chip", "pump"});
}

// The lines of one treelist-dump, from its "bands:" (or "header:") line to its "selection:" line.
std::vector<std::string> Dump(const THostRun& Run, const std::string& Echo) {
    std::vector<std::string> lines = Run.Between("echo " + Echo, "echo end-" + Echo);
    return lines;
}

TEST_F(HostDItems, ChipListsItsItemsWithPricesStockAndModelsInTheirColours) {
    const std::string png = Folder.File("ditems.png");
    THostRun run = Run("check WorkspaceCombo Text Beta\n" + ChipRowClicked("Bill of Material") +
                       ScriptLines({"echo items", "treelist-dump Grid_DItems", "echo end-items",
                              "treelist-click Grid_DItems \"D-Item ID=RES0002-B\"", "pump",
                              // RES0001-W's best quote equals no target: below it, light green;
                              // 500 on hand and 800 travelling against 1,000 pieces, light yellow.
                              std::string("pixel Grid_DItems ") + BestQuoteCell + " $00F0FFF0",
                              std::string("pixel Grid_DItems ") + OnHandCell + " $00F0FFFF",
                              // RES0002's rows: working, superseded, effective.
                              "pixel Grid_Revisions 300 46 $00C2E0E7", "pixel Grid_Revisions 300 65 $00E6E7F0",
                              "pixel Grid_Revisions 300 84 $00D2DECF", "png \"" + png + "\"", "stop"}));
    const std::vector<std::string> items = Dump(run, "items");
    ASSERT_GE(items.size(), 3u) << run.Text();
    EXPECT_EQ("bands: \"D-Items In [Chip]\" | \"Pricing\" | \"Inventory\"", items[0]);
    EXPECT_EQ("row 0 level 0 . image 37 focused selected: \"RES0001-W\" | \"Chip resistor\" | "
              "\"Thick film resistor 0603\" | \"Local User\" | \"2023-11-01 09:00:00\" | \"RES.SymLib\" | "
              "\"R0603.FpLib\" | <4> \"\" | \"6.00\" | \"5.00\" | \"500\" | \"\"",
              items[2]);
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_tab.png"));
}

// A person signs in with the panel's own "Sign in" at the dock's width as the host opens it, and
// at 320 and 682 pixels: the preferences' band is too narrow for its buttons there, so its
// chevron's menu holds "Sign in".
TEST_F(HostDItems, APersonSignsInWithThePanelsSignInButtonAtTheDocksOwnWidthAnd320And682) {
    for (const std::string width : {"", "dock-width 320\n", "dock-width 682\n"}) {
        SCOPED_TRACE(width.empty() ? "the dock's own width" : width);
        THostRun run = RunStarted(width + "pump\n"
                                          "check SignInButton Hint \"Sign In\"\n"
                                          "expect-menu\n"
                                          "coolbar-chevron TopLevelCoolBar PreferencesToolBar\n"
                                          "select menu \"Sign in\"\n"
                                          "pump\n"
                                          "check SignInButton Hint \"Sign Out\"\n"
                                          "check WorkspaceCombo Text Beta\n" +
                                  ChipRowClicked("Bill of Material") +
                                  ScriptLines({"echo items", "items Grid_DItems", "echo end-items", "stop"}));
        EXPECT_TRUE(run.InOrder({"portal SignIn 1 0 false", "host notifies portal 0"})) << run.Text();
        const std::vector<std::string> items = Dump(run, "items");
        ASSERT_EQ(2u, items.size()) << run.Text();
        EXPECT_EQ(0u, items[0].find("0 RES0001-W\t")) << items[0];
        EXPECT_EQ(0u, items[1].find("1 RES0002-B\t")) << items[1];
    }
}

// What a person sees at the dock's own width: the IDs whole in the items, revisions and bill of
// material, and the focused revision RES0002-B selected and framed while its list has the focus.
TEST_F(HostDItems, AtTheDocksOwnWidthTheIdsShowWholeAndTheFocusedRevisionShowsItsSelection) {
    const std::string png = Folder.File("ditems-own-width.png");
    THostRun run = RunStarted("sign-in\npump\n" + ChipRowClicked("Bill of Material") +
                              ScriptLines({"treelist-click Grid_DItems \"D-Item ID=RES0002-B\"", "pump",
                                     "treelist-click Grid_Revisions \"Full Revision ID=RES0002-B\"", "pump",
                                     "png \"" + png + "\"", "stop"}));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_own_width.png")) << run.Text();
}

TEST_F(HostDItems, TheSupplierManagersAnswerForPN1BecomesALiveQuoteAndTheBestQuote) {
    THostRun run = Run(ChipRowClicked("Life Cycle") +
                       ScriptLines({"echo before", "treelist-dump Grid_DItems", "echo end-before",
                              // The stand-in answers after its delay on the host's clock.
                              "pump 1000", "echo after", "treelist-dump Grid_DItems", "echo end-after", "stop"}));
    // Asked for the vendor items shown: PN-1 of Acme; Bolt is no supplier the host knows.
    EXPECT_EQ((std::vector<std::string>{"supplier RequestQuotes \"Acme\" \"PN-1\" 22"}), run.Starting("supplier RequestQuotes"));
    const std::vector<std::string> before = Dump(run, "before"), after = Dump(run, "after");
    ASSERT_GE(before.size(), 3u) << run.Text();
    ASSERT_GE(after.size(), 3u) << run.Text();
    EXPECT_NE(std::string::npos, before[2].find("| \"6.00\" | \"5.00\" |")) << before[2];
    // 3.68 EUR from 1,000 pieces is 4.00 USD.
    EXPECT_NE(std::string::npos, after[2].find("| \"6.00\" | \"4.00\" |")) << after[2];

    // The store holds the live quote in Beta with its two items.
    const velmora::test::TProgramRun quotes =
        velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", "ULB_Quote"}, Folder);
    ASSERT_EQ(0, quotes.Exit) << quotes.Err;
    size_t live = 0;
    for (size_t at = quotes.Out.find("<Live>true</Live>"); at != std::string::npos; at = quotes.Out.find("<Live>true</Live>", at + 1))
        ++live;
    EXPECT_EQ(1u, live) << quotes.Out;
    const velmora::test::TProgramRun items =
        velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", "ULB_QuoteItem"}, Folder);
    ASSERT_EQ(0, items.Exit) << items.Err;
    for (const char* price : {"<Price>4</Price>", "<Price>3.68</Price>"})
        EXPECT_NE(std::string::npos, items.Out.find(price)) << price << "\n" << items.Out;
    EXPECT_NE(std::string::npos, quotes.Out.find(std::string("<OwnerWorkspaceGUID>") + fx::Beta)) << quotes.Out;
}

TEST_F(HostDItems, TheBillOfMaterialCountsAndTotalsAndItsChildLeadsToWhereItIsUsed) {
    THostRun run = Run(ChipRowClicked("Bill of Material") +
                       ScriptLines({"pump 1000", "treelist-click Grid_DItems \"D-Item ID=RES0002-B\"", "pump",
                              "check Label_BomHeader Caption \"Bill Of Materials (2 Items)\"", "echo bom",
                              "treelist-dump Grid_BomItems", "echo end-bom",
                              // A click on the text of "RES0001-W" in the first row.
                              "click Grid_BomItems 40 46", "pump",
                              "echo used", "treelist-dump Grid_WhereUsed", "echo end-used", "echo revisions",
                              "treelist-dump Grid_Revisions", "echo end-revisions", "stop"}));
    const std::vector<std::string> bom = Dump(run, "bom");
    std::vector<std::string> rows, footer;
    for (const std::string& line : bom) {
        if (line.rfind("row ", 0) == 0) rows.push_back(line);
        if (line.rfind("footer:", 0) == 0) footer.push_back(line);
    }
    ASSERT_EQ(2u, rows.size()) << run.Text();
    for (const std::string& row : rows) EXPECT_NE(std::string::npos, row.find("| \"6.00\" | \"4.00\" |")) << row;
    ASSERT_EQ(1u, footer.size()) << run.Text();
    EXPECT_NE(std::string::npos, footer[0].find("\"TOTAL\"")) << footer[0];
    EXPECT_NE(std::string::npos, footer[0].find("\"12.00\" | \"8.00\"")) << footer[0];

    std::vector<std::string> used;
    for (const std::string& line : Dump(run, "used"))
        if (line.rfind("row ", 0) == 0) used.push_back(line);
    ASSERT_EQ(2u, used.size()) << run.Text();
    EXPECT_NE(std::string::npos, used[0].find("\"RES0002-B\"")) << used[0];
    EXPECT_NE(std::string::npos, used[0].find("\"R1\"")) << used[0];
    EXPECT_NE(std::string::npos, used[1].find("\"RES0002-B\"")) << used[1];
    EXPECT_NE(std::string::npos, used[1].find("\"R2\"")) << used[1];
    const std::vector<std::string> revisions = Dump(run, "revisions");
    ASSERT_FALSE(revisions.empty());
    EXPECT_EQ("bands: \"D-Item Revisions For [RES0001]\"", revisions[0]);
}

// The rows a dump shows selected ("selection: 0 2" -> {0, 2}) and the row it shows focused.
std::string Selection(const std::vector<std::string>& Dump) {
    for (const std::string& line : Dump)
        if (line.rfind("selection:", 0) == 0) return line;
    return "<no selection line>";
}

// The first row of a dump whose text holds Text; -1 when none does.
int RowHolding(const std::vector<std::string>& Dump, const std::string& Text) {
    for (const std::string& line : Dump)
        if (line.rfind("row ", 0) == 0 && line.find(Text) != std::string::npos) return std::stoi(line.substr(4));
    return -1;
}

TEST_F(HostDItems, BestQuoteOnHandAndTransitLeadToSourcingAndInventoryWithTheirRows) {
    THostRun run = Run(ChipRowClicked("Life Cycle") +
                       ScriptLines({std::string("click Grid_DItems ") + BestQuoteCell, "pump", "echo sourcing",
                              "treelist-dump Grid_SourceRelationships", "echo end-sourcing",
                              std::string("click Grid_DItems ") + OnHandCell, "pump", "echo onhand",
                              "treelist-dump Grid_Inventory", "echo end-onhand",
                              // "Transit" shown through the column chooser, "Description" hidden to make room.
                              "expect-menu", "rclick Grid_DItems 150 28", "select menu Transit", "pump",
                              "expect-menu", "rclick Grid_DItems 150 28", "select menu Description", "pump",
                              "echo items", "treelist-dump Grid_DItems", "echo end-items",
                              std::string("click Grid_DItems ") + TransitCell, "pump", "echo transit",
                              "treelist-dump Grid_Inventory", "echo end-transit", "stop"}));
    const std::vector<std::string> sourcing = Dump(run, "sourcing");
    const int pn1 = RowHolding(sourcing, "\"PN-1\"");
    ASSERT_GE(pn1, 0) << run.Text();
    EXPECT_NE(std::string::npos, std::string(sourcing[size_t(pn1) + 2]).find("focused")) << sourcing[size_t(pn1) + 2];

    const std::vector<std::string> onHand = Dump(run, "onhand"), transit = Dump(run, "transit");
    const int atRest = RowHolding(onHand, "\"500\""), travelling = RowHolding(onHand, "\"800\"");
    ASSERT_GE(atRest, 0) << run.Text();
    ASSERT_GE(travelling, 0) << run.Text();
    EXPECT_EQ("selection: " + std::to_string(atRest), Selection(onHand));
    EXPECT_EQ("selection: " + std::to_string(RowHolding(transit, "\"800\"")), Selection(transit)) << run.Text();
    const std::vector<std::string> items = Dump(run, "items");
    ASSERT_GE(items.size(), 2u);
    EXPECT_NE(std::string::npos, items[1].find("\"Transit\"")) << items[1];
    EXPECT_EQ(std::string::npos, items[1].find("\"Description\"")) << items[1];
}


// The value the run wrote for an option of the D-Items frame at its stop.
std::string FrameOption(const THostRun& Run, const std::string& Key) {
    const std::string prefix = "option Velmora [VelmoraFrame] " + Key + "=";
    const std::vector<std::string> lines = Run.Starting(prefix);
    return lines.empty() ? std::string("<not written>") : lines.back().substr(prefix.size());
}

TEST_F(HostDItems, EurosRewriteTargetAndBestQuoteARefreshKeepsTheFocusAndARestartTheLayout) {
    // The refresh lists the workspace's S3 files, and the S3 server checks request times: the
    // real date, or the refresh shows the server's error.
    THostRun run = Run("clock-date real\n" + ChipRowClicked("Life Cycle") +
                       ScriptLines({"pump 1000", "select CurrencyCombo EUR", "pump", "echo eur", "treelist-dump Grid_DItems",
                              "echo end-eur", "treelist-click Grid_DItems \"D-Item ID=RES0002-B\"", "pump",
                              "treelist-click Grid_Revisions \"Full Revision ID=RES0002-A\"", "pump",
                              "portal-log on", "echo refreshing", "expect-menu", "click RefreshButton 30 10",
                              "select menu Refresh", "pump", "echo refreshed", "treelist-dump Grid_Categories", "treelist-dump Grid_DItems",
                              "treelist-dump Grid_Revisions", "echo end-refreshed",
                              // The layout a user makes: "Transit" shown, the sections resized.
                              "expect-menu", "rclick Grid_DItems 150 28", "select menu Transit", "pump",
                              "drag SectionsPanel 400 167 400 117", "pump", "stop"}));
    const std::vector<std::string> eur = Dump(run, "eur");
    ASSERT_GE(eur.size(), 3u) << run.Text();
    // 6.00 USD at 0.92 is 5.52 EUR; the live 3.68 EUR from 1,000 pieces is the best quote.
    EXPECT_NE(std::string::npos, eur[2].find("| \"5.52\" | \"3.68\" |")) << eur[2];

    // Refreshed from the portal: category, item and revision as they were.
    EXPECT_TRUE(run.InOrder({"echo refreshing", "portal request RefreshULB_Universe " + std::string(fx::Beta) + " 0",
                             "echo refreshed"}))
        << run.Text();
    const std::vector<std::string> refreshed = Dump(run, "refreshed");
    std::vector<std::string> focused;
    for (const std::string& line : refreshed)
        if (line.rfind("row ", 0) == 0 && line.find(" focused") != std::string::npos) focused.push_back(line);
    ASSERT_EQ(3u, focused.size()) << run.Text();
    EXPECT_NE(std::string::npos, focused[0].find("\"Chip\"")) << focused[0];
    EXPECT_NE(std::string::npos, focused[1].find("\"RES0002-B\"")) << focused[1];
    EXPECT_NE(std::string::npos, focused[2].find("\"RES0002-A\"")) << focused[2];

    const std::string columns = FrameOption(run, "Grid_DItemsColumnWidths"), sections = FrameOption(run, "SectionsPanelSectionHeights");
    EXPECT_EQ(std::string::npos, columns.find("Transit=-")) << columns;
    // The splitter under "D-Items" moved up by 50 pixels.
    EXPECT_EQ("\"D-Items=110,\\\"D-Item Revisions=174\\\",Details=293\"", sections);

    // The next run shows what this one left, and keeps it.
    THostRun second = Run(ChipRowClicked("Life Cycle") + ScriptLines({"echo items", "treelist-dump Grid_DItems", "echo end-items", "stop"}));
    const std::vector<std::string> items = Dump(second, "items");
    ASSERT_GE(items.size(), 2u) << second.Text();
    EXPECT_NE(std::string::npos, items[1].find("\"Transit\"")) << items[1];
    EXPECT_EQ(columns, FrameOption(second, "Grid_DItemsColumnWidths"));
    EXPECT_EQ(sections, FrameOption(second, "SectionsPanelSectionHeights"));
}


TEST_F(HostDItems, SpecsShowSymbolAndFootprintForTheLibraryAndThePictureAfterOneDownload) {
    const std::string png = Folder.File("datasheet-preview.png");
    // The storage signs its requests with the date; its server wants today's.
    THostRun run = Run(ScriptLines({"clock-date real"}) + ChipRowClicked("Specs") +
                       ScriptLines({"echo symbol", "treelist-click Grid_DItemDocuments \"Title=RES.SymLib\"", "pump",
                              "echo end-symbol", "echo picture", "treelist-click Grid_DItemDocuments \"Title=datasheet.jpg\"",
                              "pump", "echo end-picture", "png \"" + png + "\"", "stop"}));
    const std::vector<std::string> symbol = Dump(run, "symbol");
    auto has = [&](const std::string& text) {
        for (const std::string& line : symbol)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("preview component ShowComponent \"RES\" ")) << run.Text();
    EXPECT_TRUE(has("pcb Export_ToPainter \"R0603\"")) << run.Text();
    // One GET of the picture's object (its key's hyphens escaped in the address), whatever was
    // shown before it, and the picture in the preview.
    std::string key = fx::DatasheetRevision;
    for (size_t at = key.find('-'); at != std::string::npos; at = key.find('-', at)) key.replace(at, 1, "%2D");
    int gets = 0;
    for (const velmora::test::TLoggedRequest& request : Server.Log())
        if (request.Method == "GET" && request.Url.find(key) != std::string::npos) ++gets;
    std::string all;
    for (const velmora::test::TLoggedRequest& request : Server.Log()) all += request.Method + " " + request.Url + " " + request.Operation + "\n";
    EXPECT_EQ(1, gets) << all;
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/ditems_datasheet_preview.png", RECT{640, 486, 981, 715}));
}

// A section splitter's drag re-lays the sections at every move, before the button is let go, and
// draws no line over them: the screen while the button is held is the screen after the release.
TEST_F(HostDItems, ASectionSplittersDragReLaysTheSectionsAtOnceAndDrawsNoLine) {
    const std::string held = Folder.File("held.png"), released = Folder.File("released.png"), before = Folder.File("before.png");
    THostRun run = Run(velmora::test::ScriptLines(
        {"pump", "png \"" + before + "\"", "bounds DItemsSection", "bounds RevisionsSection", "press SectionsPanel 400 167",
         "move SectionsPanel 400 192", "move SectionsPanel 400 217", "pump", "bounds DItemsSection", "bounds RevisionsSection",
         "png \"" + held + "\"", "release SectionsPanel 400 217", "pump", "bounds DItemsSection", "bounds RevisionsSection",
         "png \"" + released + "\"", "stop"}));
    std::vector<std::string> bounds;
    for (const std::string& line : run.Starting("bounds ")) bounds.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"bounds DItemsSection 214 110 981 270", "bounds RevisionsSection 214 278 981 402",
                                        "bounds DItemsSection 214 110 981 320", "bounds RevisionsSection 214 328 981 402",
                                        "bounds DItemsSection 214 110 981 320", "bounds RevisionsSection 214 328 981 402"}),
              bounds)
        << run.Text();
    EXPECT_EQ(0, velmora::test::DifferingPixels(held, released)) << "a line drawn while the button is held";
    EXPECT_GT(velmora::test::DifferingPixels(before, held), 0);
}

// A section splitter dragged as far as it goes stops where the sections it squeezes are at their
// least height: 24 pixels for "D-Items" and "Details", 50 for "D-Item Revisions". Up, the dragged
// splitter's own section gives way; down, "D-Item Revisions" gives way first and then "Details".
TEST_F(HostDItems, ASectionSplitterStopsAtTheLeastHeightOfEachSection) {
    // The splitter under "D-Items" up, the one under "D-Item Revisions" up, the first one down.
    THostRun run = Run("pump\n" +
                       velmora::test::DragsLooking("SectionsPanel", {"DItemsSection", "RevisionsSection", "DetailsSection"},
                                                   {{"400 167", "400 0"}, {"400 297", "400 0"}, {"400 29", "400 590"}}) +
                       "stop\n");
    std::vector<std::string> bounds;
    for (const std::string& line : run.Starting("bounds ")) bounds.push_back(line);
    // The panel's client is 595 high; its sections lie from 110 to 703 (a margin of 1), 8 between.
    // Down, the splitter stops at 595 - 1 - 8 - (50 + 8 + 24) = 504 in the panel, 613 here.
    EXPECT_EQ((std::vector<std::string>{
                  "bounds SectionsPanel 213 109 994 704", "bounds DItemsSection 214 110 981 270",
                  "bounds RevisionsSection 214 278 981 402", "bounds DetailsSection 214 410 981 703",
                  "bounds DItemsSection 214 110 981 134", "bounds RevisionsSection 214 142 981 402",
                  "bounds DetailsSection 214 410 981 703", "bounds DItemsSection 214 110 981 134",
                  "bounds RevisionsSection 214 142 981 192", "bounds DetailsSection 214 200 981 703",
                  "bounds DItemsSection 214 110 981 613", "bounds RevisionsSection 214 621 981 671",
                  "bounds DetailsSection 214 679 981 703"}),
              bounds)
        << run.Text();
}

// The five-minute refresh fails here (the S3 server refuses the fixed clock's date) and its error
// box takes the mouse from a splitter a person is dragging: the drag ends there as Escape ends it
// (a section splitter where the drag had put the sections, the dock's at the width it began with), Escape in the
// box closes the box and moves nothing behind it, the button let go elsewhere moves nothing, and
// the next drag and key on the splitter work as before. The dock's Escape filter outlived its drag
// and took that Escape from the box; a section splitter's drag left running hooked the grid's keys
// a second time at the next press, and the next key called itself until the host crashed.
TEST_F(HostDItems, ASplittersDragEndsWhenTheRefreshsErrorBoxTakesTheMouse) {
    const struct {
        const char* Splitter;
        // Pressed and moved; let go elsewhere once the box has closed; then pressed, moved and let go again.
        std::string Press;
        std::vector<std::string> Moves;
        std::string ReleaseElsewhere, Again, MoveAgain, ReleaseAgain;
        // The control whose bounds show where the splitter is, and those bounds: before the press,
        // held, in the box, after Escape, after the release, and after the next drag.
        std::string Look;
        std::vector<std::string> Bounds;
    } cases[] = {
        {"a section splitter", "SectionsPanel 400 167", {"SectionsPanel 400 217"}, "SectionsPanel 400 400", "SectionsPanel 400 217",
         "SectionsPanel 400 227", "SectionsPanel 400 227", "DItemsSection",
         {"214 110 981 270", "214 110 981 320", "214 110 981 320", "214 110 981 320", "214 110 981 320", "214 110 981 330"}},
        {"a section splitter moved back", "SectionsPanel 400 167", {"SectionsPanel 400 217", "SectionsPanel 400 167"},
         "SectionsPanel 400 400", "SectionsPanel 400 167", "SectionsPanel 400 177", "SectionsPanel 400 177", "DItemsSection",
         {"214 110 981 270", "214 110 981 270", "214 110 981 270", "214 110 981 270", "214 110 981 270", "214 110 981 280"}},
        {"the dock's splitter", "DockSplitter 2 300", {"DockTitle 800 10"}, "DockTitle 300 10", "DockSplitter 2 300",
         "DockTitle 900 10", "DockSplitter 2 300", "DockTitle",
         {"4 23 1004 43", "4 23 802 43", "4 23 1004 43", "4 23 1004 43", "4 23 1004 43", "4 23 902 43"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Splitter);
        WriteOptions();
        const std::string look = "bounds " + c.Look;
        std::vector<std::string> lines{"message-dialogs forms", "focus Grid_DItems", look, "press " + c.Press};
        for (const std::string& move : c.Moves) lines.push_back("move " + move);
        lines.insert(lines.end(), {"pump", look, "expect-modal *", "advance 300000", "echo in-box", look, "key Esc", "echo escaped",
                                   look, "release " + c.ReleaseElsewhere, look, "focus Grid_DItems", "press " + c.Again, "key A",
                                   "move " + c.MoveAgain, "release " + c.ReleaseAgain, look, "stop"});
        std::string script;
        for (const std::string& line : lines) script += line + "\n";
        THostRun run = Run(script);
        EXPECT_TRUE(run.InOrder({"echo in-box", "callback state cookie=2 state=1", "echo escaped"}))
            << "Escape closed the box, and the refresh went on\n"
            << run.Text();
        std::vector<std::string> bounds;
        for (const std::string& line : run.Starting(look + " ")) bounds.push_back(line.substr(look.size() + 1));
        EXPECT_EQ(c.Bounds, bounds);
    }
}

// Every message box the host shows goes into its log, the one shown as a form (in the window, or
// here as the window would show it) as well as the one answered headless: the refresh's error box
// (the S3 server refuses the fixed clock's date), closed with Escape (its one button, OK).
TEST_F(HostDItems, AMessageBoxShownAsAFormIsLogged) {
    THostRun run = Run("message-dialogs forms\nexpect-modal *\nadvance 300000\necho in-box\nkey Esc\necho escaped\nstop\n");
    const std::vector<std::string> dialogs = run.Starting("dialog ");
    ASSERT_EQ(1u, dialogs.size()) << run.Text();
    EXPECT_EQ(0u, dialogs[0].find("dialog mtError \"")) << dialogs[0];
    EXPECT_NE(std::string::npos, dialogs[0].find("Amazon S3: ")) << dialogs[0];
    EXPECT_TRUE(dialogs[0].ends_with("\" -> mrOk")) << dialogs[0];
    EXPECT_TRUE(run.InOrder({"echo in-box", dialogs[0], "echo escaped"})) << run.Text();
}

// The refresh's error box opens while the mouse holds one of the window system's own loops: moving
// the main window by its caption, sizing it by its frame, its close button, or the revisions
// grid's scroll bar (made short enough for one of RES0002's three revisions, so that its thumb
// shows which is at the top): its down arrow, which repeats while held, or its thumb. The loop ends as
// the box takes the mouse, as Escape ends it: the box closes on its first Escape or OK, the main
// window is where the drag began and the button let go elsewhere moves or closes nothing, the grid
// scrolled no further than the arrow's own press (the thumb back where it was), and the grid
// answers a click on its up arrow and a key as before. The move loop's filter outlived the loss
// of the mouse and ate the box's clicks and Escape (which put the window back); the arrow's repeat
// scrolled the grid to its end behind the box, and the dragged thumb's place was applied once the
// box had closed.
TEST_F(HostDItems, TheWindowSystemsOwnLoopsEndWhenTheRefreshsErrorBoxTakesTheMouse) {
    // Where the thumb's face shows with the first or the second revision at the top.
    const std::string first = "755 22", second = "755 32";
    const struct {
        const char* Name;
        std::string Press, Move, Close;
        bool Drags;         // the held loop moves or sizes the main window
        std::string InBox;  // the thumb's place while the box shows
    } cases[] = {
        {"the caption, Escape", "HostMainWindow 300 -10", "HostMainWindow 340 20", "key Esc", true, first},
        {"the caption, OK", "HostMainWindow 300 -10", "HostMainWindow 340 20", "click OK", true, first},
        {"the right frame", "HostMainWindow 1018 300", "HostMainWindow 900 320", "key Esc", true, first},
        {"the bottom frame", "HostMainWindow 500 713", "HostMainWindow 500 600", "click OK", true, first},
        {"the close button", "HostMainWindow 1008 -11", "HostMainWindow 1007 -10", "key Esc", false, first},
        {"the grid's down arrow", "Grid_Revisions 755 57", "Grid_Revisions 755 58", "key Esc", false, second},
        {"the grid's thumb", "Grid_Revisions 755 22", "Grid_Revisions 755 53", "click OK", false, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteOptions();
        const std::string look = "bounds HostMainWindow";
        auto top = [](const std::string& at) { return "pixel Grid_Revisions " + at + " clBtnFace"; };
        THostRun run = Run(ChipRowClicked("Bill of Material") +
                           ScriptLines({"treelist-click Grid_DItems \"D-Item ID=RES0002-B\"", "pump",
                                        "drag SectionsPanel 400 296 400 240", "pump", "message-dialogs forms", top(first), look,
                                        "press " + c.Press, "move " + c.Move, "pump", look, "expect-modal *", "advance 300000",
                                        "echo in-box", "pump 2000", look, top(c.InBox), c.Close, "echo closed", look,
                                        "move HostMainWindow 600 200", "release HostMainWindow 600 200", "pump 2000", look,
                                        top(c.InBox), "click Grid_Revisions 755 10", top(first), "focus Grid_Revisions",
                                        "key Home", "echo rows", "treelist-dump Grid_Revisions", "echo end-rows", "stop"}));
        EXPECT_TRUE(run.InOrder({"echo in-box", "echo closed", "echo rows"})) << "the box closed at once\n" << run.Text();
        // Before the press, held, in the box, after it closed and after the release elsewhere.
        const std::vector<std::string> bounds = run.Starting(look + " ");
        if (bounds.size() != 5u) {
            ADD_FAILURE() << "a look is missing\n" << run.Text();
            continue;
        }
        EXPECT_EQ(c.Drags, bounds[1] != bounds[0]) << "the held loop moves or sizes the window";
        for (size_t i : {2u, 3u, 4u}) EXPECT_EQ(bounds[0], bounds[i]) << "the main window is where the drag began (" << i << ")";
        bool focusedFirst = false;
        for (const std::string& line : Dump(run, "rows"))
            if (line.rfind("row 0 ", 0) == 0) focusedFirst = line.find(" focused") != std::string::npos;
        EXPECT_TRUE(focusedFirst) << "Home focuses the first revision\n" << run.Text();
    }
}

// The refresh's error box opens while the grid's right-click menu is open: the menu closes as on
// Escape, choosing nothing, and the box gets its first Escape. The menu's filter outlived it and
// took that Escape (closing the menu instead), so the box stayed.
TEST_F(HostDItems, AnOpenMenuClosesWhenTheRefreshsErrorBoxOpensAndTheBoxGetsItsEscape) {
    THostRun run = Run(ChipRowClicked("Bill of Material") +
                       ScriptLines({"message-dialogs forms", "expect-menu", "rclick Grid_DItems 300 40", "expect-modal *",
                                    "advance 300000", "echo in-box", "key Esc", "echo closed", "focus Grid_DItems", "key End",
                                    "echo rows", "treelist-dump Grid_DItems", "echo end-rows", "stop"}));
    EXPECT_TRUE(run.InOrder({"echo in-box", "echo closed", "echo rows"})) << run.Text();
    bool focusedLast = false;
    for (const std::string& line : Dump(run, "rows"))
        if (line.rfind("row 1 ", 0) == 0) focusedLast = line.find(" focused") != std::string::npos;
    EXPECT_TRUE(focusedLast) << "End, after the box, focuses the last row\n" << run.Text();
}

// Points of the tab strip's empty end where the workspace box's list shows its current item
// (highlighted) and the currency box's list its rows (white) when dropped down, and the strip's own
// colour there once they are gone.
const char* const WorkspaceListShows = "pixel TopLevelTabs 496 3 $00C56A31";
const char* const WorkspaceListGone = "pixel TopLevelTabs 496 3 $00C8D0D4";
const char* const CurrencyListShows = "pixel TopLevelTabs 556 3 clWhite";
const char* const CurrencyListGone = "pixel TopLevelTabs 556 3 $00C8D0D4";

// The panel's popups end with the panel: hidden, or undocked, while the help for the grid (F1),
// the supplier options' drop-down or a box's list is open, then shown or docked again, the panel
// shows none of them, and the first key reaches the grid. The help popup and the drop-down stayed
// on the screen, and the help popup then ate that key.
TEST_F(HostDItems, APopupOfThePanelEndsWhenThePanelIsHiddenOrUndocked) {
    const struct {
        const char* Name;
        std::vector<std::string> Open, Gone;
    } popups[] = {
        {"the help for the grid (F1)", {"focus Grid_DItems", "key F1", "pixel Grid_DItems 85 74 clInfoBk"}, {}},
        {"the supplier options' drop-down",
         {"click SuppliersButton", "check SupplierOptionsPanel Visible True"},
         {"check SupplierOptionsPanel Visible False"}},
        {"the workspace box's list", {"click WorkspaceCombo", WorkspaceListShows}, {WorkspaceListGone}},
        {"the currency box's list", {"click CurrencyCombo", CurrencyListShows}, {CurrencyListGone}},
    };
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
    } events[] = {
        {"hidden", {"panel hide", "pump", "panel show"}},
        {"undocked", {"panel undock", "pump", "panel dock"}},
    };
    for (const auto& event : events)
        for (const auto& popup : popups) {
            SCOPED_TRACE(std::string(popup.Name) + ", the panel " + event.Name);
            WriteOptions();
            std::vector<std::string> lines = popup.Open;
            lines.insert(lines.end(), event.Lines.begin(), event.Lines.end());
            lines.insert(lines.end(), {"pump", "echo back"});
            lines.insert(lines.end(), popup.Gone.begin(), popup.Gone.end());
            lines.insert(lines.end(), {"focus Grid_DItems", "key End", "echo rows", "treelist-dump Grid_DItems", "echo end-rows", "stop"});
            std::string script;
            for (const std::string& line : lines) script += line + "\n";
            THostRun run = Run(ChipRowClicked("Bill of Material") + script);
            EXPECT_TRUE(run.InOrder({"echo back", "echo rows"})) << run.Text();
            bool focusedLast = false;
            for (const std::string& line : Dump(run, "rows"))
                if (line.rfind("row 1 ", 0) == 0) focusedLast = line.find(" focused") != std::string::npos;
            EXPECT_TRUE(focusedLast) << "End reaches the grid and focuses the last row\n" << run.Text();
        }
}

// The refresh's error box opens while a popup that a press or a key opened is open: the help for
// the D-Items grid (F1), the help asked with the help button of Available Workspaces and a click
// in it, the supplier options' drop-down, and the lists of the workspace and currency boxes. Each
// row sees its popup on the screen before the box opens; the popup closes as the box opens (the
// drop-down's content and the lists are gone while the box shows), the box takes its first Escape,
// and the keys reach the grid as before once it closed. The help popup stayed over the box and took that Escape: the box stayed
// until a second one.
TEST_F(HostDItems, APopupOpenClosesWhenTheRefreshsErrorBoxOpensAndTheBoxGetsItsFirstEscape) {
    const struct {
        const char* Name;
        std::vector<std::string> Open, InBox, After;
    } cases[] = {
        {"the help for the grid (F1)", {"focus Grid_DItems", "key F1", "pixel Grid_DItems 85 74 clInfoBk"}, {}, {}},
        {"the help asked in Available Workspaces",
         {"expect-modal TActivatedWorkspacesForm", "click WorkspacesButton", "pump", "click ActivatedWorkspacesForm 541 -11",
          "click ActivatedWorkspacesForm 200 200", "pixel ActivatedWorkspacesForm 376 222 clInfoBk"},
         {}, {"click CloseButton"}},
        {"the supplier options' drop-down",
         {"click SuppliersButton", "check SupplierOptionsPanel Visible True"},
         {"check SupplierOptionsPanel Visible False"}, {}},
        // A list drops over the tab strip's empty end, its current item at its top, highlighted.
        {"the workspace box's list", {"click WorkspaceCombo", WorkspaceListShows}, {WorkspaceListGone}, {}},
        {"the currency box's list", {"click CurrencyCombo", CurrencyListShows}, {CurrencyListGone}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteOptions();
        std::vector<std::string> lines = {"message-dialogs forms"};
        lines.insert(lines.end(), c.Open.begin(), c.Open.end());
        lines.insert(lines.end(), {"expect-modal *", "advance 300000", "echo in-box"});
        lines.insert(lines.end(), c.InBox.begin(), c.InBox.end());
        lines.insert(lines.end(), {"key Esc", "echo escaped"});
        lines.insert(lines.end(), c.After.begin(), c.After.end());
        lines.insert(lines.end(), {"focus Grid_DItems", "key End", "echo rows", "treelist-dump Grid_DItems", "echo end-rows", "stop"});
        std::string script;
        for (const std::string& line : lines) script += line + "\n";
        THostRun run = Run(ChipRowClicked("Bill of Material") + script);
        EXPECT_TRUE(run.InOrder({"echo in-box", "callback state cookie=2 state=1", "echo escaped"}))
            << "the first Escape closed the box, and the refresh went on\n"
            << run.Text();
        bool focusedLast = false;
        for (const std::string& line : Dump(run, "rows"))
            if (line.rfind("row 1 ", 0) == 0) focusedLast = line.find(" focused") != std::string::npos;
        EXPECT_TRUE(focusedLast) << "End, after the box, focuses the last row\n" << run.Text();
    }
}

}  // namespace
