// The repository browsers end to end: velmora-host headless over the D-Items fixture store with
// its files on the local S3 server, the host preference that lets previews load servers off, and
// the lifecycle manager's browse operations called as other host modules call them: the
// revision browser for a part to place (30) and for a revision of an item (31), and the
// category browser (32), driven by scripts as a user would.
#include "tests/support/DItemsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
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

using velmora::test::ScriptLines;

class HostBrowsers : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(fx::StoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + fx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + fx::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1000\r\n");
    }
    // The storage signs its requests with the date, and its server wants today's.
    THostRun Run(const std::string& Body) {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string script = "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +
                                   "portal-store \"" + Store + "\"\npreference AutoShowComponentSymbols off\n" +
                                   "start\ndock-width 1000\nsign-in\npump\nclock-date real\n" + Body;
        THostRun run = Runner.Run(script, {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // GETs of a document revision's object in the S3 request log.
    int Gets(std::string Key) {
        for (size_t at = Key.find('-'); at != std::string::npos; at = Key.find('-', at)) Key.replace(at, 1, "%2D");
        int gets = 0;
        for (const velmora::test::TLoggedRequest& request : Server.Log())
            if (request.Method == "GET" && request.Url.find(Key) != std::string::npos) ++gets;
        return gets;
    }
    static bool HasLine(const std::vector<std::string>& Lines, const std::string& Text) {
        for (const std::string& line : Lines)
            if (line.find(Text) != std::string::npos) return true;
        return false;
    }
    static std::string Joined(const std::vector<std::string>& Lines) {
        std::string text;
        for (const std::string& line : Lines) text += line + "\n";
        return text;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

// The D-Items tab shows RES0001-W's symbol and footprint first, which starts the host's
// schematic and PCB servers: the browser may then draw at once.
const std::string ShowChipPreviews =
    ScriptLines({"select DItemTabs \"Specs\"", "treelist-expand Grid_Categories 0",
           "treelist-click Grid_Categories Categories=Chip", "pump",
           "treelist-click Grid_DItemDocuments \"Title=RES.SymLib\"", "pump"});

TEST_F(HostBrowsers, BrowsingForAPartToPlaceAnswersItsSymbolAndLibraryFile) {
    const std::string png = Folder.File("browse-repository.png");
    THostRun run = Run(
        ShowChipPreviews +
        ScriptLines({"expect-modal TBrowseForDItemRevisionForm", "echo opened",
               "lifecycle BrowseForItemRevision 0 Beta RES0001-W", "echo end-opened"}) +
        ScriptLines({"check WorkspaceCombo Text Beta", "check CategoryCombo Text Chip",
               "check CountLabel Caption \"4 D-Item Revisions\"", "echo rows", "treelist-dump DItemRevisionsGrid",
               "echo end-rows", "echo typed", "type MaskEdit RES0002", "pump", "treelist-dump DItemRevisionsGrid",
               "echo end-typed", "echo bracket", "set MaskEdit Text [", "pump", "treelist-dump DItemRevisionsGrid",
               "echo end-bracket", "echo empty", "set MaskEdit Text \"\"", "pump", "treelist-dump DItemRevisionsGrid",
               "echo end-empty", "treelist-click DItemRevisionsGrid \"Full Revision ID=RES0001-W\"", "pump",
               "png \"" + png + "\" BrowseForDItemRevisionForm", "echo pin", "pin-click 1", "echo end-pin",
               "echo model", "model-click 2", "echo end-model",
               "click OKButton", "pump", "stop"}));
    const std::vector<std::string> opened = run.Between("echo opened", "echo end-opened");
    // The servers were started by the tab's previews: the symbol is drawn without a click.
    EXPECT_TRUE(HasLine(opened, "preview component ShowComponent \"RES\"")) << Joined(opened);
    EXPECT_TRUE(HasLine(opened, "editor FPLIB ShowModel \"R0603\"")) << Joined(opened);
    EXPECT_TRUE(HasLine(opened, "pcb Export_ToPainter \"R0603\"")) << Joined(opened);
    const auto rows = [&](const std::string& echo) { return Joined(run.Between("echo " + echo, "echo end-" + echo)); };
    for (const char* id : {"RES0001-W", "RES0002-A", "RES0002-B", "RES0002-W"}) {
        EXPECT_NE(std::string::npos, rows("rows").find(id)) << id;
        EXPECT_NE(std::string::npos, rows("empty").find(id)) << id;
    }
    EXPECT_EQ(std::string::npos, rows("typed").find("RES0001-W")) << rows("typed");
    for (const char* id : {"RES0002-A", "RES0002-B", "RES0002-W"}) EXPECT_NE(std::string::npos, rows("typed").find(id));
    EXPECT_EQ(std::string::npos, rows("bracket").find("RES000")) << rows("bracket");
    // The pin clicked in the symbol selects the footprint's item of that name.
    const std::vector<std::string> pin = run.Between("echo pin", "echo end-pin");
    EXPECT_TRUE(HasLine(pin, "editor FPLIB SelectModel \"1\"")) << Joined(pin);
    EXPECT_TRUE(HasLine(pin, "listener answers success")) << Joined(pin);
    // And the reverse: a pad picked in the footprint highlights the pin of that name.
    const std::vector<std::string> model = run.Between("echo model", "echo end-model");
    EXPECT_TRUE(HasLine(model, "preview component SelectPin \"2\"")) << Joined(model);
    // OK: the workspace, the revision, its symbol and the symbol library's local file.
    const std::vector<std::string> answer = run.Starting("lifecycle BrowseForItemRevision -> ");
    ASSERT_EQ(1u, answer.size()) << run.Text();
    EXPECT_NE(std::string::npos, answer[0].find("LibraryName=\"Beta\" ItemId=\"RES0001-W\" SymbolName=\"RES\""))
        << answer[0];
    EXPECT_NE(std::string::npos, answer[0].find("RES.SymLib\" Selected=1")) << answer[0];
    EXPECT_EQ(1, Gets(fx::SymLibRevision));
    EXPECT_EQ(1, Gets(fx::FpLibRevision));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/browse_repository.png"));
}

TEST_F(HostBrowsers, BrowsingForARevisionOfAnItemMasksTheItemAndAnswersTheState) {
    THostRun run = Run(ScriptLines({"expect-modal TBrowseForDItemRevisionForm", "lifecycle BrowseForRevisionOfItem 0 Beta RES0002",
                              "check MaskEdit Text RES0002", "check CountLabel Caption \"3 D-Item Revisions\"",
                              "treelist-click DItemRevisionsGrid \"Full Revision ID=RES0002-B\"", "pump",
                              "click OKButton", "pump", "stop"}));
    const std::vector<std::string> answer = run.Starting("lifecycle BrowseForRevisionOfItem -> ");
    ASSERT_EQ(1u, answer.size()) << run.Text();
    EXPECT_NE(std::string::npos, answer[0].find("ItemId=\"RES0002-B\"")) << answer[0];
    EXPECT_NE(std::string::npos, answer[0].find("RevisionState=\"Effective\" Selected=1")) << answer[0];
}

TEST_F(HostBrowsers, TheCategoryBrowserFillsOnExpandingAndRemembersIt) {
    const std::string png = Folder.File("category-browser.png");
    const std::string browse = std::string("lifecycle BrowseForCategory \"Browse Repository\" \"\" ") + fx::Beta;
    THostRun run = Run(ScriptLines({"expect-modal TBrowseForCategoryForm", browse + " 0", "echo top", "treelist-dump MainGrid",
                              "echo end-top", "treelist-expand MainGrid 0", "pump", "echo expanded",
                              "treelist-dump MainGrid", "echo end-expanded", "treelist-click MainGrid Name=Chip",
                              "png \"" + png + "\" BrowseForCategoryForm", "key Return", "pump"}) +
                       ScriptLines({"echo second", "expect-modal TBrowseForCategoryForm", browse + " 1",
                              "check WorkspaceCombo Enabled False", "echo before", "treelist-dump MainGrid",
                              "echo end-before", "click RefreshButton", "pump", "echo after", "treelist-dump MainGrid",
                              "echo end-after", "click CancelButton", "pump", "stop"}));
    const auto dump = [&](const std::string& echo) { return Joined(run.Between("echo " + echo, "echo end-" + echo)); };
    EXPECT_NE(std::string::npos, dump("top").find("Resistors")) << dump("top");
    EXPECT_EQ(std::string::npos, dump("top").find("Chip"));
    EXPECT_NE(std::string::npos, dump("expanded").find("Chip")) << dump("expanded");
    EXPECT_NE(std::string::npos, dump("expanded").find("RES0003-W")) << dump("expanded");
    const std::vector<std::string> answers = run.Starting("lifecycle BrowseForCategory -> ");
    ASSERT_EQ(2u, answers.size()) << run.Text();
    EXPECT_NE(std::string::npos, answers[0].find(std::string("CategoryGUID=\"") + fx::Chip + "\" Selected=-1"))
        << answers[0];
    EXPECT_NE(std::string::npos, answers[1].find("Selected=0")) << answers[1];
    EXPECT_TRUE(run.Has(std::string("option Velmora [TBrowseForCategoryForm] ExpandedNodes=\"") + fx::Resistors + "\""))
        << run.Text();
    // The second call: the fill before showing knows no remembered set; Refresh applies it.
    EXPECT_EQ(std::string::npos, dump("before").find("Chip")) << dump("before");
    EXPECT_NE(std::string::npos, dump("after").find("Chip")) << dump("after");
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/category_browser.png"));
}

}  // namespace
