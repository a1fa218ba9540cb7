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
    THostRun run = Run(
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
        "pump\n"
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

}  // namespace
