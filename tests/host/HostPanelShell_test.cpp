// The docked panel end to end: velmora-host headless over the fixture store with the workspaces
// Alpha, Beta and Gamma, the panel's options in the host's options folder, driven by a script as
// a user and the host would: sign-in, the portal events, the five-minute refresh, hide and show,
// the settings written at the stop and read by the next run, and the panel's pictures.
#include "tests/support/FixtureStores.h"
#include "tests/support/HasTools.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

const std::string AlphaGUID = "00A10000-0000-4000-8000-000000000001";
const std::string BetaGUID = "00B20000-0000-4000-8000-000000000002";

class HostPanelShell : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("PanelWorkspaces", Store, Folder));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        // Alpha and Beta activated, Gamma not; Beta focused, euros, 250 pieces.
        TTempFolder::Write(Options + "/Velmora.ini",
                           "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + AlphaGUID + "," + BetaGUID +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + BetaGUID +
                               "\r\nPreferredCurrency=EUR\r\nProductionQuantity=250\r\n");
    }
    THostRun Run(const std::string& Body, int Exit = 0) {
        THostRun run = Runner.Run("portal-store \"" + Store + "\"\n" + Body, {"--options-folder", Options});
        EXPECT_EQ(Exit, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }

    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

TEST_F(HostPanelShell, TheSelectorFillsOnTheCachesTheRefreshFollowsItAndTheSettingsReachTheNextRun) {
    THostRun run = Run(
        "portal-log on\n"
        "start\n"
        "echo started\n"
        "items WorkspaceCombo\n"
        "check RefreshButton Enabled False\n"
        "echo signing-in\n"
        "sign-in\n"
        "pump\n"
        "echo signed-in\n"
        "items WorkspaceCombo\n"
        "check WorkspaceCombo Text Beta\n"
        "check CurrencyCombo Text EUR\n"
        "check ProductionQuantityEdit Value 250\n"
        "check RefreshButton Enabled True\n"
        "check SignInButton Hint \"Sign Out\"\n"
        "sign-out\n"
        "sign-in\n"
        "pump\n"
        "echo tick-1\n"
        "pump 300000\n"
        "echo tick-2\n"
        "select WorkspaceCombo Alpha\n"
        "pump 300000\n"
        "echo hiding\n"
        "panel hide\n"
        "echo hidden\n"
        "pump 300000\n"
        "echo showing\n"
        "panel show\n"
        "echo shown\n"
        "focus ProductionQuantityEdit\n"
        "set ProductionQuantityEdit Text 500\n"
        "echo stopping\n"
        "stop\n");
    // Before the caches: an empty selector, no Refresh, only the base's focus callback.
    EXPECT_TRUE(run.Between("echo started", "echo signing-in").empty()) << run.Text();
    EXPECT_TRUE(run.InOrder({"callback register cookie=1 interval=500 state=0", "echo started", "echo signing-in",
                             "callback register cookie=2 interval=300000 state=1"}));
    EXPECT_EQ(3u, run.Starting("callback register").size()) << "the base's, the refresh's, and the refresh's after show";
    // Signed in: the portal events 0, then 5 for FIN, PRT and ULB, and one refresh callback.
    EXPECT_TRUE(run.InOrder({"echo signing-in", "host notifies portal 0", "host notifies portal 5 FIN",
                             "host notifies portal 5 PRT", "host notifies portal 5 ULB",
                             "callback register cookie=2 interval=300000 state=1", "echo signed-in", "0 Alpha", "1 Beta"}))
        << run.Text();
    EXPECT_EQ(1, run.Count("callback register cookie=2 interval=300000 state=1")) << "signed out and in: no second one";
    EXPECT_EQ((std::vector<std::string>{"0 Alpha", "1 Beta"}), run.Between("echo signed-in", "portal SignOut"));

    // Each tick refreshes the selected workspace, stops the timer, and the portal's answer starts it once.
    const struct {
        const char *From, *To;
        std::string GUID;
    } ticks[] = {{"echo tick-1", "echo tick-2", BetaGUID}, {"echo tick-2", "echo hiding", AlphaGUID}};
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.From);
        const std::vector<std::string> lines = run.Between(tick.From, tick.To);
        std::vector<std::string> callbacks;
        for (const std::string& line : lines)
            if (line.rfind("callback ", 0) == 0 || line.rfind("portal request RefreshULB_Universe", 0) == 0)
                callbacks.push_back(line);
        EXPECT_EQ((std::vector<std::string>{"callback fire cookie=2", "portal request RefreshULB_Universe " + tick.GUID + " 0",
                                            "callback state cookie=2 state=0", "callback state cookie=2 state=1"}),
                  callbacks);
    }
    // Hidden: unregistered and silent; shown: registered again.
    EXPECT_EQ((std::vector<std::string>{"callback unregister cookie=2"}), run.Starting("callback unregister cookie=2"));
    EXPECT_TRUE(run.InOrder({"echo hiding", "callback unregister cookie=2", "echo hidden"}));
    for (const std::string& line : run.Between("echo hidden", "echo showing")) EXPECT_NE(0u, line.rfind("callback fire", 0)) << line;
    EXPECT_TRUE(run.InOrder({"echo showing", "callback register cookie=3 interval=300000 state=1", "echo shown"}));

    // At the stop, in this order: the five band widths, then the panel's values.
    std::vector<std::string> keys, values;
    for (const std::string& line : run.Starting("option Velmora [DesignLibraryForm] ")) {
        const std::string pair = line.substr(std::string("option Velmora [DesignLibraryForm] ").size());
        keys.push_back(pair.substr(0, pair.find('=')));
        values.push_back(pair.substr(pair.find('=') + 1));
    }
    EXPECT_EQ((std::vector<std::string>{"TopLevelCoolBar.WorkspacePanel", "TopLevelCoolBar.TopLevelToolBar",
                                        "TopLevelCoolBar.CurrencyCombo", "TopLevelCoolBar.ProductionQuantityEdit",
                                        "TopLevelCoolBar.PreferencesToolBar", "ProductionQuantity", "SupplierQuotes",
                                        "SupplierQuoteLifetime", "PreferredCurrency", "FocusedWorkspaceGUID"}),
              keys);
    ASSERT_EQ(10u, values.size());
    EXPECT_EQ((std::vector<std::string>{"\"500\"", "\"-1\"", "\"7\"", "\"EUR\"", "\"" + AlphaGUID + "\""}),
              std::vector<std::string>(values.begin() + 5, values.end()));

    THostRun second = Run(
        "start\nsign-in\npump\n"
        "check WorkspaceCombo Text Alpha\n"
        "check CurrencyCombo Text EUR\n"
        "check ProductionQuantityEdit Value 500\n"
        "stop\n");
    EXPECT_EQ(0, second.ExitCode) << second.Text();
}

// Ctrl+Tab and Ctrl+Shift+Tab with the focus on each control of the panel that can take it, on
// each tab, are handled at once: the preview holders pass Tab back to the panel, which handed it
// round again for every order of the holders, so that the host never answered again. The runs are
// bounded: a host that hangs on a key is killed and the test fails.
TEST_F(HostPanelShell, CtrlTabAndCtrlShiftTabAreHandledOnceWhereverTheFocusIs) {
    Runner.SetTimeLimit(120000);
    const auto signedIn = [&](const std::string& Body) { return Run("start\nsign-in\npump\n" + Body + "stop\n"); };
    const THostRun tabs = signedIn("echo tabs\nitems TopLevelTabs\necho end-tabs\n");
    std::vector<std::string> pages;
    for (const std::string& line : tabs.Between("echo tabs", "echo end-tabs")) pages.push_back(line.substr(line.find(' ') + 1));
    ASSERT_FALSE(pages.empty()) << tabs.Text();

    std::string listing;
    for (const std::string& page : pages)
        listing += "select TopLevelTabs \"" + page + "\"\npump\necho \"on " + page + "\"\nfocusable DesignLibraryForm\necho \"end " +
                   page + "\"\n";
    const THostRun listed = signedIn(listing);
    std::map<std::string, std::vector<std::string>> focusable;
    for (const std::string& page : pages) {
        for (const std::string& line : listed.Between("echo on " + page, "echo end " + page))
            if (line.rfind("focusable ", 0) == 0) focusable[page].push_back(line.substr(std::string("focusable ").size()));
        // The cool bar's boxes, the tabs and what the page shows.
        EXPECT_GT(focusable[page].size(), 3u) << page << "\n" << listed.Text();
    }

    std::string keys;
    std::vector<std::string> done;
    for (const std::string& page : pages)
        for (const std::string& control : focusable[page])
            for (const char* key : {"Ctrl+Tab", "Ctrl+Shift+Tab"}) {
                const std::string what = std::string(key) + " on " + control + " in " + page;
                done.push_back("echo " + what);
                keys += "select TopLevelTabs \"" + page + "\"\npump\nfocus " + control + "\nkey " + key + "\npump\necho \"" + what + "\"\n";
            }
    const THostRun run = signedIn(keys);
    EXPECT_TRUE(run.InOrder(done)) << run.Text().substr(run.Text().size() > 4000 ? run.Text().size() - 4000 : 0);
}

// Closed before signing in, the panel never had a workspace or a currency to show: what the
// person chose in an earlier session stays stored (the other settings are written as always).
TEST_F(HostPanelShell, AHostClosedBeforeSigningInKeepsTheStoredCurrencyAndWorkspace) {
    THostRun early = Run("start\npump\nstop\n");
    EXPECT_TRUE(early.Has("option Velmora [DesignLibraryForm] ProductionQuantity=\"250\"")) << early.Text();
    EXPECT_EQ(std::vector<std::string>{}, early.Starting("option Velmora [DesignLibraryForm] PreferredCurrency="));
    EXPECT_EQ(std::vector<std::string>{}, early.Starting("option Velmora [DesignLibraryForm] FocusedWorkspaceGUID="));
    const std::string stored = TTempFolder::Read(Options + "/Velmora.ini");
    EXPECT_NE(std::string::npos, stored.find("PreferredCurrency=EUR")) << stored;
    EXPECT_NE(std::string::npos, stored.find("FocusedWorkspaceGUID=" + BetaGUID)) << stored;

    THostRun next = Run(
        "start\nsign-in\npump\n"
        "check WorkspaceCombo Text Beta\n"
        "check CurrencyCombo Text EUR\n"
        "stop\n");
    EXPECT_TRUE(next.Has("option Velmora [DesignLibraryForm] PreferredCurrency=\"EUR\"")) << next.Text();
    EXPECT_TRUE(next.Has("option Velmora [DesignLibraryForm] FocusedWorkspaceGUID=\"" + BetaGUID + "\""));
}

// The section heights a person gave the Sourcing and Documents tabs in an earlier session stay
// stored through sessions that never open those tabs; an entry that stores no height (zero, not a
// number) gets the design height, as when the tab is opened. A tab that is opened stores its
// heights as laid out.
TEST_F(HostPanelShell, SectionHeightsOfTabsNotOpenedStayAsStored) {
    const std::string sourcing = "\"Supplier Items=123\",Details=-77";
    TTempFolder::Write(Options + "/Velmora.ini",
                       TTempFolder::Read(Options + "/Velmora.ini") +
                           "[SourcingManagerFrame]\r\nSectionsPanelSectionHeights=" + sourcing +
                           "\r\n[DocumentManagerFrame]\r\nSectionsPanelSectionHeights=Documents=140,Revisions=0,Details=x9\r\n");
    auto written = [](const THostRun& Run, const std::string& Frame) {
        const std::string prefix = "option Velmora [" + Frame + "] SectionsPanelSectionHeights=";
        const std::vector<std::string> lines = Run.Starting(prefix);
        return lines.empty() ? std::string("<not written>") : lines.back().substr(prefix.size());
    };
    for (const char* body : {"start\npump\nstop\n", "start\nsign-in\npump\nselect TopLevelTabs Inventory\npump\nstop\n"}) {
        SCOPED_TRACE(body);
        THostRun run = Run(body);
        EXPECT_EQ("\"\\\"Supplier Items=123\\\",Details=-77\"", written(run, "SourcingManagerFrame")) << run.Text();
        const std::string documents = written(run, "DocumentManagerFrame");
        EXPECT_EQ(0u, documents.find("\"Documents=140,Revisions=")) << documents;
        // The design heights where nothing usable was stored.
        EXPECT_EQ(std::string::npos, documents.find("Revisions=0,")) << documents;
        EXPECT_EQ(std::string::npos, documents.find("x9")) << documents;
        EXPECT_NE(std::string::npos, TTempFolder::Read(Options + "/Velmora.ini").find("SectionsPanelSectionHeights=" + sourcing));
    }

    // Opened, a tab stores what it shows: the collapsed details and the rest of the height for
    // the supplier items.
    THostRun opened = Run("start\nsign-in\npump\nselect TopLevelTabs Sourcing\npump\nstop\n");
    const std::string laidOut = written(opened, "SourcingManagerFrame");
    EXPECT_EQ(std::string::npos, laidOut.find("Supplier Items=123")) << laidOut;
    EXPECT_NE(std::string::npos, laidOut.find("Details=-")) << laidOut;
}

TEST_F(HostPanelShell, ThePanelAfterSignInShowsItsSelectorAndItsRefreshMenuAsReviewed) {
    const std::string dropped = Folder.File("dropped.png"), menu = Folder.File("menu.png");
    THostRun run = Run(
        "start\n"
        "dock-width 900\n"
        "sign-in\n"
        "pump\n"
        // The inactive tabs' fill, the active tab's, and the euro's flag (image 192's blue).
        "pixel TopLevelTabs 108 6 $003C3C3C\n"
        "pixel TopLevelTabs 13 10 $00000000\n"
        "pixel CurrencyCombo 10 11 $00702810\n"
        "click WorkspaceCombo\n"
        "pump\n"
        "png \"" + dropped + "\"\n"
        "key Escape\n"
        "pump\n"
        "expect-menu\n"
        "click RefreshButton 30 10\n"
        "png \"" + menu + "\"\n"
        "select menu Refresh\n"
        "pump\n"
        "stop\n");
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(dropped, "panel/selector-dropped.png"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(menu, "panel/refresh-menu.png"));
}

// The mouse resting on "Sign in" shows its hint (the panel's one word of the sign-in state)
// below the pointer after the hint pause, in the host, whose window the application borrows;
// the host ends cleanly after a hint has shown.
TEST_F(HostPanelShell, TheSignInButtonShowsItsHintAfterThePause) {
    const std::string before = Folder.File("before.png"), shown = Folder.File("shown.png");
    Run("start\n"
        "dock-width 900\n"
        "sign-in\n"
        "pump\n"
        "move SignInButton 10 10\n"
        "pump 400\n"
        "png \"" + before + "\"\n"
        "pump 200\n"
        "png \"" + shown + "\"\n"
        "stop\n");
    EXPECT_GT(velmora::test::DifferingPixels(before, shown), 0) << "no hint before the pause, one after it";
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(shown, "panel/sign-in-hint.png"));
}

// The currency list, sorted, shows every code beside its own flag: CHF's white cross on red,
// EUR's stars on blue, GBP's union flag, JPY's red disc on white, USD's stripes.
TEST_F(HostPanelShell, TheCurrencyListShowsEachCodeBesideItsOwnFlag) {
    const std::string dropped = Folder.File("currencies.png");
    THostRun run = Run(
        "start\n"
        "dock-width 900\n"
        "sign-in\n"
        "pump\n"
        "echo currencies\n"
        "items CurrencyCombo\n"
        "echo listed\n"
        "click CurrencyCombo\n"
        "pump\n"
        "png \"" + dropped + "\"\n"
        "key Escape\n"
        "pump\n"
        "stop\n");
    EXPECT_EQ((std::vector<std::string>{"0 CHF", "1 EUR", "2 GBP", "3 JPY", "4 USD"}), run.Between("echo currencies", "echo listed"))
        << run.Text();
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(dropped, "panel/currency-list.png"));
}

// On an Xvfb the host's SDL window shows the panel after sign-in as the headless run of the same
// script draws it, within the demo's tolerance.
TEST_F(HostPanelShell, UnderXvfbThePanelAfterSignInMatchesTheHeadlessPicture) {
    std::string missing;
    if (!velmora::test::HasTools({"Xvfb"}, missing))
        GTEST_SKIP() << missing << " is missing (tools/setup.sh installs it): no Xvfb comparison";
    const std::string body = "start\ndock-width 900\nsign-in\npump\n";
    const std::string headless = Folder.File("headless.png"), capture = Folder.File("capture.png");
    THostRun plain = Runner.Run("portal-store \"" + Store + "\"\n" + body, {"--options-folder", Options, "--png", headless});
    ASSERT_EQ(0, plain.ExitCode) << plain.Text() << plain.Errors;
    const std::string script = Folder.File("script");
    TTempFolder::Write(script, "portal-store \"" + Store + "\"\n" + body);
    const velmora::test::TXvfbServer server(Runner.Root(), "1024x768x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start: " << server.Log();
    // No session bus: libdbus, which SDL starts, would launch one on the X display otherwise.
    THostRun window = Runner.RunWindowed(
        {}, {"--script", script, "--options-folder", Options, "--capture", capture, "--xwd", server.Framebuffer()},
        {server.DisplayVariable(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + Runner.Root().File("no-session-bus")});
    if (window.Errors.find("no window (") != std::string::npos || window.Errors.find("built without SDL2") != std::string::npos)
        GTEST_SKIP() << "the host has no window under Xvfb here: " << window.Errors;
    ASSERT_EQ(0, window.ExitCode) << window.Text() << window.Errors;
    EXPECT_TRUE(window.InOrder({"host shows its window", "host capture \"" + capture + "\"", "host window closed"}))
        << window.Text();
    EXPECT_TRUE(velmora::test::PngScreensMatch(capture, headless, "velmora-host-panel", RECT{0, 0, 1024, 738}));
}

}  // namespace
