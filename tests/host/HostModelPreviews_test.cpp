// The D-Items tab's model previews end to end: velmora-host headless over the D-Items fixture store
// with its files in the local S3 server; a user picks "Chip", RES0001 and the symbol library among
// its supporting documents, and the page shows the host's symbol and footprint previews side by
// side, drawn from the two library files as the host's servers read them.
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
using velmora::test::TS3TestServer;
using velmora::test::TTempFolder;

class HostModelPreviews : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(velmora::test::ditems::StoreName, Store, Folder, &S3));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + velmora::test::ditems::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + velmora::test::ditems::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1000\r\n");
    }
    // The lines that sign in and show RES0001-W's Specs page, whose documents the tests pick.
    static constexpr const char* ToTheSpecsPage =
        "screen 1280 800\n"
        "start\n"
        "set HostMainWindow Width 1280\n"
        "set HostMainWindow Height 770\n"
        "dock-width 1260\n"
        "sign-in\n"
        "pump\n"
        "treelist-expand Grid_Categories CategoryColumn_Name=Resistors\n"
        "treelist-click Grid_Categories CategoryColumn_Name=Chip\n"
        "pump\n"
        "treelist-click Grid_DItems DItemColumn_ItemId=RES0001-W\n"
        "pump\n"
        "select DItemTabs Specs\n"
        "pump\n";

    THostRun Run(const std::string& Body) {
        const std::string settings = "Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3";
        THostRun run = Runner.Run("registry \"" + settings + "\" RestEndpoint \"" + S3.RestEndpoint() + "\"\n" +
                                      "registry \"" + settings + "\" SoapEndpoint \"" + S3.SoapEndpoint() + "\"\n" +
                                      "portal-store \"" + Store + "\"\n" +
                                      // The storage signs with the date; its server wants today's.
                                      "clock-date real\n" + Body,
                                  {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }

    TTempFolder Folder;
    TS3TestServer S3;
    THostRunner Runner;
    std::string Store, Options;
};

TEST_F(HostModelPreviews, TheSymbolLibraryShowsSymbolAndFootprintSideBySide) {
    const std::string picture = Folder.File("model-previews.png");
    THostRun run = Run(std::string(ToTheSpecsPage) +
        "echo picking\n"
        "treelist-click Grid_DItemDocuments DItemDocumentColumn_Title=RES.SymLib\n"
        "pump\n"
        "echo picked\n"
        "png \"" + picture + "\"\n"
        "stop\n");
    // The host drew both from the files the module brought from the workspace's storage.
    const std::vector<std::string> picked = run.Between("echo picking", "echo picked");
    auto has = [&](const std::string& start, const std::string& end = "") {
        for (const std::string& line : picked)
            if (line.rfind(start, 0) == 0 && line.size() >= end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has("preview component ShowComponent \"RES\" ", "RES.SymLib\" 1 nil -> drawn, 2 pins")) << run.Text();
    EXPECT_TRUE(has("pcb Export_ToPainter \"R0603\" -> 2 pads")) << run.Text();
    EXPECT_TRUE(has("preview footprint EndFootprint \"R0603\" -> 2 pads, 4 outline segments")) << run.Text();
    // The details page alone: the lists above it show figures of their own.
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(picture, "panel/ditems-model-previews.png",
                                                   RECT{215, 487, 1242, 748}));
}

// A host whose file-size limit (`ulimit -f`) is below a file it brings into its cache says so once
// and goes on, rather than ending by SIGXFSZ without a word; the file picked again is not fetched
// again.
TEST_F(HostModelPreviews, AFileOverTheHostsFileSizeLimitIsSaidOnceAndTheHostGoesOn) {
    constexpr const char* Symbols = "0D210000-0000-4000-8000-000000000001";  // RES.SymLib's working revision
    const std::string large = Folder.File("large.SymLib");
    TTempFolder::Write(large, std::string(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(velmora::test::RunFixtureTool("velmora-s3",
                                              {"--endpoint", S3.RestEndpoint(), "--bucket", "velmora-test", "--prefix",
                                               velmora::test::ditems::Beta, "--keys-file", Folder.File("fixture-s3.keys"),
                                               "put", large, Symbols},
                                              Folder));
    const size_t logged = S3.Log().size();
    Runner.SetFileSizeLimit(1024 * 1024);
    const std::string pick = "treelist-click Grid_DItemDocuments DItemDocumentColumn_Title=";
    THostRun run = Run(std::string(ToTheSpecsPage) +
        "answer-dialog ok\n" +
        pick + "RES.SymLib\npump\necho picked\n" + pick + "R0603.FpLib\npump\n" + pick + "RES.SymLib\npump\n" +
        "echo again\nstop\n");
    const std::vector<std::string> said = run.Starting("dialog mtError");
    ASSERT_EQ(1u, said.size()) << run.Text() << run.Errors;
    EXPECT_NE(std::string::npos, said[0].find("could not be brought into the file cache")) << said[0];
    EXPECT_NE(std::string::npos, said[0].find("File too large")) << said[0];
    EXPECT_TRUE(run.InOrder({said[0], "echo picked", "echo again"})) << run.Text();
    // The key as the request names it, its dashes escaped.
    std::string key;
    for (const char c : std::string(Symbols)) key += c == '-' ? std::string("%2D") : std::string(1, c);
    size_t fetched = 0;
    std::string seen;
    const auto log = S3.Log();
    for (size_t i = logged; i < log.size(); ++i) {
        fetched += log[i].Method == "GET" && log[i].Url.find(key) != std::string::npos;
        seen += log[i].Method + " " + log[i].Url + "\n";
    }
    EXPECT_EQ(1u, fetched) << seen;
}

}  // namespace
