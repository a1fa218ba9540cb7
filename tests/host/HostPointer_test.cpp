// A person's pointer over the real host's window, on an X server of the test's own with no window
// manager, on the real clock: hints drawn on the screen, moves between hinted buttons, into a
// submenu and out, menus closed by Escape and the window closed after, X errors another client
// provokes, and a long random walk. Where timing matters the machine is made busy beside the Host.
#include "platform/vcl/Graphics.h"
#include "tests/support/RealHostTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

using velmora::test::MiddleOf;
using velmora::test::ShrunkRect;
using velmora::test::TBusyMachine;
using velmora::test::THostRun;
using velmora::test::TRealHostOnXvfb;
using velmora::test::TRealHostTest;
using velmora::test::TXWindow;

// The panel's places a pointer goes to, printed by the script before the window shows.
const char* const PlacesScript =
    "start\n"
    "pump\n"
    "dock-rect\n"
    "bounds WorkspacesButton\n"
    "bounds RefreshButton\n"
    "bounds Grid_DItems\n"
    "coolbar-chevron-bounds TopLevelCoolBar TopLevelToolBar\n";

class HostPointerOnXvfb : public TRealHostTest {
protected:
    void SetUp() override { StartHost(PlacesScript); }
    // The hint window of that text once it shows, drawn: most of its inside in the hint's colour
    // on the X screen. None when it did not within Ms.
    std::optional<TXWindow> DrawnHint(const std::string& text, int ms) {
        std::optional<TXWindow> hint;
        const COLORREF background = ColorToRGB(clInfoBk);
        const bool drawn = TRealHostOnXvfb::WaitUntil(
            [&] {
                hint = Host.Shown(text);
                if (!hint) return false;
                const RECT inside = ShrunkRect(hint->Bounds, 1);
                const int area = (inside.right - inside.left) * (inside.bottom - inside.top);
                return Host.PixelsOf(inside, background) * 2 > area;
            },
            ms);
        return drawn ? hint : std::nullopt;
    }
    // The menus shown: popups without a title (a hint's is its text).
    std::vector<TXWindow> Menus() {
        std::vector<TXWindow> menus = Host.Popups();
        std::erase_if(menus, [](const TXWindow& w) { return !w.Name.empty(); });
        return menus;
    }
    // The menus shown, once their number is Count (bounded).
    std::vector<TXWindow> MenusOnceThereAre(size_t count, int ms = 5000) {
        std::vector<TXWindow> menus;
        TRealHostOnXvfb::WaitUntil(
            [&] {
                menus = Menus();
                return menus.size() == count;
            },
            ms);
        return menus;
    }
    // The host went on to the end: no X error logged, a clean shut-down when its window closed.
    void ExpectAClosedWindowEndsTheHostCleanly() {
        ASSERT_TRUE(Host.Running()) << Host.State();
        const THostRun run = Host.Close();
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        EXPECT_TRUE(run.InOrder({"host window closed", "host shut-down begins", "host exits 0"})) << run.Text();
        EXPECT_TRUE(run.Starting("host X error").empty()) << run.Text();
        EXPECT_EQ(std::string::npos, run.Errors.find("X Error")) << run.Errors;
    }

};

// What a person sees: resting on a tool button past the hint pause brings its hint, drawn on the
// X screen, also while the machine is busy with other work.
TEST_F(HostPointerOnXvfb, AHintIsDrawnOnTheScreenAfterThePauseWhileTheMachineIsBusy) {
    TBusyMachine busy;
    const struct {
        const char* Button;
        const char* Hint;
    } cases[] = {{"bounds RefreshButton", "Refresh"}, {"bounds WorkspacesButton", "Available Workspaces"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        Host.MoveTo(MiddleOf(Place(c.Button)));
        const std::optional<TXWindow> hint = DrawnHint(c.Hint, 15000);
        ASSERT_TRUE(hint.has_value()) << "no hint drawn on the X screen";
        EXPECT_EQ(c.Hint, hint->Name);
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// Each move to the other button releases the hint window of the one left while the server may
// still hold requests naming it: the host keeps running, and nothing reaches the X error handling.
TEST_F(HostPointerOnXvfb, TwentyMovesBetweenTwoHintedButtonsLeaveTheHostRunning) {
    TBusyMachine busy;
    const POINT buttons[] = {MiddleOf(Place("bounds WorkspacesButton")), MiddleOf(Place("bounds RefreshButton"))};
    const char* const hints[] = {"Available Workspaces", "Refresh"};
    for (int move = 0; move < 20 && Host.Running(); ++move) {
        SCOPED_TRACE("move " + std::to_string(move + 1));
        Host.MoveTo(buttons[move % 2]);
        // Resting until the hint shows (or a second has gone): the next move releases it.
        TRealHostOnXvfb::WaitUntil([&] { return Host.Shown(hints[move % 2]).has_value(); }, 1000);
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The chevron's menu holds the tool buttons the bar has no room for; "Import Wizards" opens its
// submenu as the pointer rests on it. Moves into the submenu (in 10-pixel steps, 2-pixel steps or
// at once) and back, again and again, leave the host running whatever the submenu does.
TEST_F(HostPointerOnXvfb, MovesIntoAndOutOfTheChevronMenusSubmenuLeaveTheHostRunning) {
    TBusyMachine busy;
    const RECT chevron = Place("chevron TopLevelToolBar");
    for (const int step : {10, 2, 0}) {
        SCOPED_TRACE("steps of " + std::to_string(step) + " pixels");
        Host.Click(MiddleOf(chevron));
        const std::vector<TXWindow> menu = MenusOnceThereAre(1);
        ASSERT_EQ(1u, menu.size()) << "the chevron's menu; " << Host.State();
        const POINT item = MiddleOf(menu[0].Bounds);
        for (int time = 0; time < 10; ++time) {
            Host.MoveTo(item);
            const std::vector<TXWindow> open = MenusOnceThereAre(2, 2000);
            // Where the submenu is, or where it would be: right of the menu.
            const RECT& at = menu[0].Bounds;
            // The submenu is the menu that is not the first one (their order on the X screen
            // follows the host's a moment later).
            const auto sub = std::find_if(open.begin(), open.end(), [&](const TXWindow& w) { return w.Id != menu[0].Id; });
            const POINT inside = MiddleOf(open.size() == 2 && sub != open.end() ? sub->Bounds : RECT{at.right, at.top, at.right + 100, at.bottom});
            for (LONG x = item.x + step; step > 0 && x < inside.x; x += step)
                Host.MoveTo(POINT{x, item.y + (inside.y - item.y) * (x - item.x) / (inside.x - item.x)});
            Host.MoveTo(inside);
            TRealHostOnXvfb::Pause(150);
        }
        Host.Key("Escape");
        Host.Key("Escape");
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Menus().empty(); }, 5000));
        ASSERT_TRUE(Host.Running()) << Host.State();
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// Escape closes a right-click menu, again and again; the window closed right after the last
// Escape ends the host cleanly.
TEST_F(HostPointerOnXvfb, ClosingTheWindowRightAfterEscapeOnARightClickMenuEndsTheHostCleanly) {
    TBusyMachine busy;
    const RECT grid = Place("bounds Grid_DItems");
    for (int time = 0; time < 5; ++time) {
        SCOPED_TRACE("menu " + std::to_string(time + 1));
        Host.Click(POINT{grid.left + 60 + 40 * time, grid.top + 30}, 3);
        ASSERT_EQ(1u, MenusOnceThereAre(1).size()) << "the column chooser; " << Host.State();
        Host.Key("Escape");
        if (time < 4) {
            ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Menus().empty(); }, 5000)) << Host.State();
        }
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// Another X client destroys the host's shown hint window, then its open menu: each request of the
// host naming them fails at the server. Each error is logged with its request and resource, the
// host goes on (the next hint is drawn, the menu closes) and ends cleanly.
TEST_F(HostPointerOnXvfb, XErrorsAnotherClientProvokesAreLoggedAndTheHostGoesOn) {
    Host.MoveTo(MiddleOf(Place("bounds RefreshButton")));
    const std::optional<TXWindow> refresh = DrawnHint("Refresh", 10000);
    ASSERT_TRUE(refresh.has_value()) << Host.State();
    Host.DestroyWindow(refresh->Id);
    Host.MoveTo(MiddleOf(Place("bounds WorkspacesButton")));
    EXPECT_TRUE(DrawnHint("Available Workspaces", 10000).has_value()) << "the host goes on drawing hints; " << Host.State();

    Host.Click(MiddleOf(Place("chevron TopLevelToolBar")));
    const std::vector<TXWindow> menu = MenusOnceThereAre(1);
    ASSERT_EQ(1u, menu.size()) << "the chevron's menu; " << Host.State();
    Host.DestroyWindow(menu[0].Id);
    Host.MoveTo(POINT{menu[0].Bounds.left + 10, menu[0].Bounds.bottom + 60});
    // The menu is still open: it shows again in a window of its own.
    const std::vector<TXWindow> again = MenusOnceThereAre(1);
    ASSERT_EQ(1u, again.size()) << Host.State();
    EXPECT_NE(menu[0].Id, again[0].Id);
    EXPECT_EQ(menu[0].Bounds.left, again[0].Bounds.left);
    EXPECT_EQ(menu[0].Bounds.top, again[0].Bounds.top);
    Host.Key("Escape");
    Host.Key("Escape");
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Menus().empty(); }, 5000));

    ASSERT_TRUE(Host.Running()) << Host.State();
    const THostRun run = Host.Close();
    EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"host window closed", "host shut-down begins", "host exits 0"})) << run.Text();
    for (const TXWindow& gone : {*refresh, menu[0]}) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", gone.Id);
        bool logged = false;
        for (const std::string& line : run.Starting("host X error"))
            logged = logged || line.find(std::string("resource ") + id) != std::string::npos;
        EXPECT_TRUE(logged) << "no error naming " << id << " (" << gone.Name << ")\n" << run.Text();
    }
    EXPECT_EQ(std::string::npos, run.Errors.find("X Error")) << run.Errors;
}

class HostPointerSoak : public HostPointerOnXvfb {};

// A person's pointer is outside input: any path, speed and order of moves, clicks and Escape keeps
// the host running. A seeded walk over the whole panel for a minute, then the window closes.
TEST_F(HostPointerSoak, ASeededWalkWithClicksAndEscapeForAMinuteLeavesTheHostRunningUntilItsWindowCloses) {
    const std::optional<RECT> panel = Host.LoggedRect("dock panel");
    ASSERT_TRUE(panel.has_value());
    std::mt19937 walk(77);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(walk); };
    POINT at = MiddleOf(*panel);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int steps = 0;
    std::set<unsigned long> opened;  // the menus, lists, hints and dialogs the walk brought up
    while (std::chrono::steady_clock::now() < end && Host.Running()) {
        ++steps;
        const int kind = between(0, 99);
        if (kind < 50) {  // a small move
            at.x = std::clamp<LONG>(at.x + between(-12, 12), panel->left, panel->right - 1);
            at.y = std::clamp<LONG>(at.y + between(-12, 12), panel->top, panel->bottom - 1);
            Host.MoveTo(at);
        } else if (kind < 75) {  // a jump, often to the tool bars and tabs, where most is
            const LONG bottom = between(0, 1) ? panel->top + 70 : panel->bottom - 1;
            at = POINT{between(panel->left, panel->right - 1), between(panel->top, bottom)};
            Host.MoveTo(at);
        } else if (kind < 85) {
            Host.Click(at, 1);
        } else if (kind < 90) {
            Host.Click(at, 3);
        } else {
            Host.Key("Escape");
        }
        const int rest = between(0, 99) < 10 ? between(300, 900) : between(5, 60);
        TRealHostOnXvfb::Pause(rest);
        for (const TXWindow& w : Host.Windows())
            if (w.Viewable && w.Name != TRealHostOnXvfb::MainWindow) opened.insert(w.Id);
    }
    ASSERT_TRUE(Host.Running()) << "after " << steps << " steps: " << Host.State();
    EXPECT_FALSE(opened.empty()) << "the walk brought up no menu, hint or dialog in " << steps << " steps";
    // A menu the walk left open goes with Escape first; a dialog that Escape leaves (one whose
    // button is Close) goes with the window.
    TRealHostOnXvfb::WaitUntil(
        [&] {
            if (Menus().empty()) return true;
            Host.Key("Escape");
            return false;
        },
        3000);
    ExpectAClosedWindowEndsTheHostCleanly();
}

}  // namespace
