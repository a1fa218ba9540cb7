// The panel's tool buttons, the chevron's submenu, a grid's links and the mouse's back and forward
// buttons under a person's pointer: the real host in its window on an X server of the test's own
// with no window manager, on the real clock, signed in to a seeded store. What the screen shows is
// read back from the server.
#include "platform/vcl/ComCtrls_ToolBar.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RealHostTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using velmora::test::MiddleOf;
using velmora::test::ScreenPixelsEqual;
using velmora::test::ShrunkRect;
using velmora::test::TBusyMachine;
using velmora::test::THostRun;
using velmora::test::TRealHostOnXvfb;
using velmora::test::TRealHostTest;
using velmora::test::TTempFolder;
using velmora::test::TXWindow;

// The seed's workspace, activated and focused as a new `make run` has it.
const char* const Options =
    "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=5EED0800-0000-4000-8000-000000000001\r\n"
    "[DesignLibraryForm]\r\nFocusedWorkspaceGUID=5EED0800-0000-4000-8000-000000000001\r\n";

class PanelPointerOnXvfb : public TRealHostTest {
protected:
    explicit PanelPointerOnXvfb(const std::string& screen = "1024x768x24") : TRealHostTest(screen) {}
    void SetUp() override { StartSignedIn({}); }
    // The places most tests use, printed by the start script.
    static constexpr const char* Places =
        "bounds WorkspacesButton\nbounds RefreshButton\n"
        "coolbar-chevron-bounds TopLevelCoolBar TopLevelToolBar\n"
        "bounds DockTitle\nbounds TopLevelTabs\nbounds DItemsTabSheet\nbounds CurrencyCombo\n";
    // Starts the host on a new store (with the records of Samples, files under the source tree,
    // loaded) and signs in; the start script then runs More (by default: prints the places).
    void StartSignedIn(const std::vector<std::string>& samples, const std::string& more = Places) {
        const std::string store = Host.Folder().File("portal.db");
        ASSERT_TRUE(velmora::test::RunFixtureTool("velmora-portal", {"--store", store, "create"}, Host.Folder()));
        // A sample under the source tree, or a file a test wrote.
        for (const std::string& records : samples)
            ASSERT_TRUE(velmora::test::RunFixtureTool(
                "velmora-portal",
                {"--store", store, "load", records.starts_with("/") ? records : velmora::test::SourceDir() + "/" + records},
                Host.Folder()));
        const std::string options = Host.Folder().File("root/.local/share/Korvex2004/Options/Velmora.ini");
        std::filesystem::create_directories(std::filesystem::path(options).parent_path());
        TTempFolder::Write(options, Options);
        StartHost("portal-store \"" + store + "\"\nstart\npump\nsign-in\npump 500\n" + more);
    }
    // The popups shown, once there are Count of them (bounded).
    std::vector<TXWindow> PopupsOnceThereAre(size_t count) {
        std::vector<TXWindow> popups;
        TRealHostOnXvfb::WaitUntil(
            [&] {
                popups = Host.Popups();
                return popups.size() == count;
            },
            5000);
        return popups;
    }
    // The host asked whether it has settled, and its answer waited for: the input so far handled
    // and drawn, whatever the machine's delay.
    testing::AssertionResult Settled() {
        std::string why;
        if (Host.Settle(why)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << why;
    }
    // Pixels of R once the host has settled.
    std::vector<COLORREF> SettledPixels(RECT r) {
        EXPECT_TRUE(Settled());
        return Host.Pixels(r);
    }
    // Whether the screen shows Expected in R once the host has settled, or a few seconds after (a
    // timer's work); if not, both pictures are kept.
    testing::AssertionResult ShowsWithin(RECT r, const std::vector<COLORREF>& expected) {
        if (testing::AssertionResult settled = Settled(); !settled) return settled;
        if (TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(r) == expected; }, 5000)) return testing::AssertionSuccess();
        return ScreenPixelsEqual(Host.Pixels(r), expected, r, testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Clicks "Import Quillmark Libraries..." in the chevron's "Import Wizards" submenu and waits
    // for its wizard. The pointer goes into the submenu as a person's hand does, slantwise across
    // the menu's margin in steps of Step pixels, or in one jump (0).
    void ImportQuillmarkThroughTheChevron(RECT chevron, int step, std::optional<TXWindow>& wizard) {
        Host.Click(MiddleOf(chevron));
        const std::vector<TXWindow> menu = PopupsOnceThereAre(1);
        ASSERT_EQ(1u, menu.size()) << "the chevron's menu";
        // "Import Wizards", its one item, near its left end.
        const POINT item{menu[0].Bounds.left + 20, (menu[0].Bounds.top + menu[0].Bounds.bottom) / 2};
        Host.MoveTo(item);
        ASSERT_EQ(2u, PopupsOnceThereAre(2).size()) << "the submenu";
        // Where both lie once the host has placed them; the submenu is the one that is not the
        // menu (their order on the X screen follows the host's a moment later).
        ASSERT_TRUE(Settled());
        const std::vector<TXWindow> open = Host.Popups();
        const auto sub = std::find_if(open.begin(), open.end(), [&](const TXWindow& w) { return w.Id != menu[0].Id; });
        ASSERT_TRUE(open.size() == 2 && sub != open.end()) << "the submenu; " << Host.State();
        const RECT submenu = sub->Bounds;
        // Its rows are 19 pixels under a frame and a margin of 4: two imports, a line of 9, then
        // "Import Quillmark Libraries...".
        const POINT target{submenu.left + 40, submenu.top + 4 + 2 * 19 + 9 + 9};
        if (step > 0) {
            const int n = std::max(std::abs(target.x - item.x), std::abs(target.y - item.y)) / step;
            for (int i = 1; i < n; ++i) {
                Host.MoveTo(POINT{item.x + (target.x - item.x) * i / n, item.y + (target.y - item.y) * i / n});
                TRealHostOnXvfb::Pause(3);
            }
        }
        Host.MoveTo(target);
        TRealHostOnXvfb::Pause(200);
        ASSERT_EQ(2u, Host.Popups().size()) << "the submenu stays open";
        Host.Click(target);
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil(
            [&] { return (wizard = Host.Shown("Quillmark library Import Wizard")).has_value(); }, 10000))
            << "the wizard; " << Host.State();
        EXPECT_TRUE(Host.Popups().empty()) << "the menu closed";
    }
    // Whether the window of that title comes to lie at Offset from Start (bounded); Shows says
    // where it lay last.
    bool LiesAt(const std::string& title, const RECT& start, POINT offset, std::string& shows, int ms = 10000) {
        return TRealHostOnXvfb::WaitUntil(
            [&] {
                const std::optional<TXWindow> w = Host.Shown(title);
                shows = w ? std::to_string(w->Bounds.left) + " " + std::to_string(w->Bounds.top) : "nothing";
                return w && w->Bounds.left == start.left + offset.x && w->Bounds.top == start.top + offset.y;
            },
            ms);
    }
    void ExpectAClosedWindowEndsTheHostCleanly() {
        ASSERT_TRUE(Host.Running());
        const THostRun run = Host.Close();
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        EXPECT_TRUE(run.InOrder({"host window closed", "host exits 0"})) << run.Text();
    }

};

// A question whether the host has settled is answered only once what the input before it brought
// is on the screen, while the machine is busy beside the host: a click on the Workspaces button,
// the question, and the Available Workspaces dialog shows at the answer, drawn as it stays; Return,
// the question, and the dialog is gone, the panel under it drawn again as it was. Each read once.
TEST_F(PanelPointerOnXvfb, TheHostSaysItSettledOnlyOnceWhatTheInputBroughtIsOnTheScreen) {
    const char* const Dialog = "Available Workspaces";
    const POINT workspaces = MiddleOf(Place("bounds WorkspacesButton"));
    const POINT corner{1022, 766};  // the screen's, away from the dialog and the button
    // Where the dialog shows, found once by looking for it.
    Host.Click(workspaces);
    std::optional<TXWindow> dialog;
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (dialog = Host.Shown(Dialog)).has_value(); }, 10000)) << Host.State();
    const RECT at = dialog->Bounds;
    Host.Key("Return");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(Dialog); }, 10000)) << Host.State();
    TBusyMachine busy;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Host.MoveTo(corner);
        ASSERT_TRUE(Settled());
        const std::vector<COLORREF> under = Host.Pixels(at);
        Host.Click(workspaces);
        ASSERT_TRUE(Settled());
        dialog = Host.Shown(Dialog);
        ASSERT_TRUE(dialog.has_value()) << "the dialog at the answer; " << Host.State();
        EXPECT_EQ(at, dialog->Bounds);
        const std::vector<COLORREF> shown = Host.Pixels(at);
        EXPECT_NE(under, shown) << "the dialog drawn at the answer";
        // Drawn as it stays: a rest and a second question change nothing.
        TRealHostOnXvfb::Pause(300);
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(ScreenPixelsEqual(Host.Pixels(at), shown, at, "settled-dialog")) << "the dialog changed after the answer";
        Host.MoveTo(corner);
        Host.Key("Return");
        ASSERT_TRUE(Settled());
        EXPECT_FALSE(Host.Shown(Dialog).has_value()) << "the dialog gone at the answer";
        EXPECT_TRUE(ScreenPixelsEqual(Host.Pixels(at), under, at, "settled-panel")) << "the panel under the dialog drawn again";
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The pointer rests on a tool button, which shows its hover frame, then goes: elsewhere on the
// panel, into the menu the button's arrow dropped (the face without its arrow part, while the
// menu is open), or into the dialog the button's click opened. Each time the button's pixels on
// the X screen come back to what they were before the pointer came.
TEST_F(PanelPointerOnXvfb, AToolButtonsHoverFrameIsGoneOnceThePointerLeftIt) {
    const RECT workspaces = Place("bounds WorkspacesButton");
    const RECT refresh = Place("bounds RefreshButton");
    // The refresh button's face: the button less its arrow part on the right.
    const RECT refreshFace{refresh.left, refresh.top, refresh.right - TToolButton::DropDownWidth, refresh.bottom};
    const POINT elsewhere{refresh.left + 60, refresh.bottom + 300};
    const struct {
        const char* Way;
        RECT Face;
        std::function<void()> Leave;
        const char* CloseKey;  // what closes the window the pointer went into
    } cases[] = {
        {"elsewhere on the panel", workspaces, [&] { Host.MoveTo(elsewhere); }, nullptr},
        {"into the menu the arrow dropped", refreshFace,
         [&] {
             Host.Click(POINT{refresh.right - 6, (refresh.top + refresh.bottom) / 2});
             const std::vector<TXWindow> menu = PopupsOnceThereAre(1);
             ASSERT_EQ(1u, menu.size()) << "the refresh menu";
             Host.MoveTo(POINT{menu[0].Bounds.left + 30, menu[0].Bounds.top + 12});
         },
         "Escape"},
        {"into the dialog its click opened", workspaces,
         [&] {
             Host.Click(MiddleOf(workspaces));
             std::optional<TXWindow> dialog;
             ASSERT_TRUE(TRealHostOnXvfb::WaitUntil(
                 [&] {
                     for (const TXWindow& w : Host.Windows())
                         if (w.Viewable && !w.Popup && w.Name != "Velmora host") dialog = w;
                     return dialog.has_value();
                 },
                 10000))
                 << "the available workspaces dialog";
             Host.MoveTo(MiddleOf(dialog->Bounds));
         },
         "Return"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        Host.MoveTo(elsewhere);
        TRealHostOnXvfb::Pause(300);
        const std::vector<COLORREF> plain = Host.Pixels(c.Face);
        Host.MoveTo(MiddleOf(c.Face));
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(c.Face) != plain; }, 5000)) << "the hover frame";
        c.Leave();
        EXPECT_TRUE(ShowsWithin(c.Face, plain));
        if (c.CloseKey) Host.Key(c.CloseKey);
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil(
            [&] {
                for (const TXWindow& w : Host.Windows())
                    if (w.Viewable && w.Name != "Velmora host") return false;
                return true;
            },
            5000));
        ASSERT_TRUE(Host.Running());
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// At the default width "Import Wizards" is in the chevron's menu, its menu a submenu. The pointer
// goes into the submenu in steps of 10 or 2 pixels, or in one jump, and clicks "Import Quillmark
// Libraries...": its wizard opens.
TEST_F(PanelPointerOnXvfb, TheChevronsImportWizardsSubmenuIsReachedAndClickedWithTheMouse) {
    const RECT chevron = Place("chevron TopLevelToolBar");
    const struct {
        const char* Way;
        int Step;  // pixels a move; 0: one jump
    } cases[] = {{"steps of 10 pixels", 10}, {"steps of 2 pixels", 2}, {"one jump", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        std::optional<TXWindow> wizard;
        ImportQuillmarkThroughTheChevron(chevron, c.Step, wizard);
        if (HasFatalFailure()) return;
        Host.Key("Escape");
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(wizard->Name).has_value(); }, 10000))
            << "Escape cancels the wizard";
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The chevron shows pressed while its menu is open, and its pixels on the X screen come back to
// what they were before the pointer came once the menu has closed: unchosen (Escape), or through
// "Import Wizards" into the wizard its menu opened, while the wizard shows with the pointer on it.
TEST_F(PanelPointerOnXvfb, TheChevronShowsReleasedOnceItsMenuClosedAlsoWhileTheWizardItOpenedShows) {
    const RECT chevron = Place("chevron TopLevelToolBar");
    Host.MoveTo(POINT{chevron.left, chevron.bottom + 400});
    TRealHostOnXvfb::Pause(300);
    const std::vector<COLORREF> plain = Host.Pixels(chevron);
    Host.Click(MiddleOf(chevron));
    ASSERT_EQ(1u, PopupsOnceThereAre(1).size()) << "the chevron's menu";
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(chevron) != plain; }, 5000))
        << "pressed while its menu is open";
    Host.Key("Escape");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000)) << "Escape closes the menu";
    EXPECT_TRUE(ShowsWithin(chevron, plain)) << "released once its menu closed unchosen";

    std::optional<TXWindow> wizard;
    ImportQuillmarkThroughTheChevron(chevron, 0, wizard);
    if (HasFatalFailure()) return;
    Host.MoveTo(MiddleOf(wizard->Bounds));
    EXPECT_TRUE(ShowsWithin(chevron, plain)) << "released while the wizard shows";
    Host.Key("Escape");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(wizard->Name).has_value(); }, 10000))
        << "Escape cancels the wizard";
    EXPECT_TRUE(ShowsWithin(chevron, plain));
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The currency box clicked (its list drops), Escape (the list closes, the box keeps the focus),
// then Ctrl+Tab or Ctrl+Shift+Tab on the keyboard: the host answers the next click as before, and
// ends cleanly. The preview holders passed Tab back to the panel, which handed it round again
// for every order of the holders: the host spun for good.
TEST_F(PanelPointerOnXvfb, CtrlTabOnTheCurrencyBoxLeavesTheHostAnswering) {
    const RECT currency = Place("bounds CurrencyCombo");
    const auto dropsItsList = [&] {
        Host.Click(MiddleOf(currency));
        return PopupsOnceThereAre(1).size() == 1u;
    };
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Ctrl+Shift+Tab" : "Ctrl+Tab");
        ASSERT_TRUE(dropsItsList()) << "the currency list; " << Host.State();
        Host.Key("Escape");
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000)) << "Escape closes the list";
        if (shift) Host.Chord({"Control_L", "Shift_L", "Tab"});
        else Host.Chord({"Control_L", "Tab"});
        ASSERT_TRUE(dropsItsList()) << "the host answers after the key; " << Host.State();
        Host.Key("Escape");
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000));
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// While the Quillmark wizard shows, a click on the chevron behind it opens no menu: Escape goes to
// the wizard and cancels it. The chevron then opens the wizard again as the first time.
TEST_F(PanelPointerOnXvfb, TheChevronBehindTheWizardItOpenedOpensNoMenu) {
    const RECT chevron = Place("chevron TopLevelToolBar");
    for (const char* time : {"the first time", "again"}) {
        SCOPED_TRACE(time);
        std::optional<TXWindow> wizard;
        ImportQuillmarkThroughTheChevron(chevron, 0, wizard);
        if (HasFatalFailure()) return;
        Host.Click(MiddleOf(chevron));
        Host.Key("Escape");
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(wizard->Name).has_value(); }, 10000))
            << "Escape cancels the wizard; " << Host.State();
        EXPECT_TRUE(Host.Popups().empty()) << "no menu of the chevron";
        EXPECT_FALSE(Host.Shown("Error").has_value());
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// A modal form holds the pointer and the keys: what lies behind it (the panel's tabs, its tool bar's
// chevron, a grid's menu, the main window's caption buttons) does nothing while it shows, also
// while an error box stands over it; closed, it gives the input back to the form under it.
class ModalFormOnXvfb : public PanelPointerOnXvfb {
protected:
    void SetUp() override {
        // The wizard opened once by the script, for the places of its controls; it opens centred
        // on the screen, where a person's click opens it again.
        StartSignedIn({"tools/run-samples/documents.xml", "tools/run-samples/ditems.xml"},
                      std::string(Places) + "pump 500\nbounds Grid_DItems\nbounds TopLevelTabs\n"
                      "expect-menu\nrclick Grid_DItems 300 100\nexpect-modal TCreateDItemWizard\n"
                      "select menu \"Create Design Item...\"\nbounds Wizard.NextButton\nbounds Wizard.CancelButton\n"
                      "bounds Edit_Comment\nbounds Edit_Category\nbounds Combo_Currency\nclick Wizard.CancelButton\npump\n");
    }
    // "Create Design Item..." in the D-Items grid's menu, as a person chooses it.
    std::optional<TXWindow> OpenWizard() {
        const RECT grid = Place("bounds Grid_DItems");
        Host.Click(POINT{grid.left + 300, grid.top + 100}, 3);
        const std::vector<TXWindow> menu = PopupsOnceThereAre(1);
        EXPECT_EQ(1u, menu.size()) << "the grid's menu; " << Host.State();
        if (menu.size() != 1) return std::nullopt;
        // Its rows are 19 pixels under a frame and a margin of 4: two items, a line of 9, then
        // "Create Design Item...".
        Host.Click(POINT{menu[0].Bounds.left + 40, menu[0].Bounds.top + 4 + 2 * 19 + 9 + 9});
        std::optional<TXWindow> wizard;
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (wizard = Host.Shown(Wizard)).has_value(); }, 10000))
            << "the wizard; " << Host.State();
        return wizard;
    }
    int Shown(const std::string& name) {
        int count = 0;
        for (const TXWindow& w : Host.Windows())
            if (w.Viewable && w.Name == name) ++count;
        return count;
    }
    // The tab headers of the panel, whose look tells which tab is open.
    RECT TabHeaders() {
        const RECT tabs = Place("bounds TopLevelTabs");
        return RECT{tabs.left, tabs.top, tabs.right, tabs.top + 20};
    }
    POINT DocumentsTab() {
        const RECT tabs = Place("bounds TopLevelTabs");
        return POINT{tabs.left + 131, tabs.top + 9};
    }
    // The right end of the wizard's Comment, clear of a message box in the middle of the screen.
    POINT CommentEdit() {
        const RECT comment = Place("bounds Edit_Comment");
        return POINT{comment.right - 12, (comment.top + comment.bottom) / 2};
    }
    POINT CloseButtonOfTheMainWindow() {
        const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
        return main ? POINT{main->Bounds.right - 12, main->Bounds.top + 12} : POINT{};
    }
    // A message box's one button, OK, in the middle of its foot.
    static POINT OkOf(const TXWindow& box) { return POINT{(box.Bounds.left + box.Bounds.right) / 2, box.Bounds.bottom - 26}; }

    static constexpr const char* Wizard = "Create New Design Item";
};

TEST_F(ModalFormOnXvfb, ClicksBehindAModalFormChangeNothingThereAndTheKeysGoToTheForm) {
    const RECT headers = TabHeaders();
    const std::vector<COLORREF> dItemsOpen = Host.Pixels(headers);
    const std::optional<TXWindow> wizard = OpenWizard();
    ASSERT_TRUE(wizard.has_value());
    const RECT comment = Place("bounds Edit_Comment");
    const std::vector<COLORREF> emptyComment = Host.Pixels(comment);
    const RECT chevron = Place("chevron TopLevelToolBar");
    const RECT grid = Place("bounds Grid_DItems");
    Host.Click(DocumentsTab());
    Host.Click(MiddleOf(chevron));
    Host.Click(POINT{grid.left + 80, grid.top + 20}, 3);
    Host.Click(CloseButtonOfTheMainWindow());
    // Keys typed after the clicks show in the wizard's Comment once everything before them was
    // handled.
    Host.Click(CommentEdit());
    Host.Key("x");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(comment) != emptyComment; }, 10000))
        << "the key reached the wizard; " << Host.State();
    EXPECT_TRUE(Host.Popups().empty()) << "no menu opened behind the wizard";
    EXPECT_TRUE(ScreenPixelsEqual(Host.Pixels(headers), dItemsOpen, headers, "clicks-behind-the-wizard-tab-headers"))
        << "the D-Items tab stays open";
    EXPECT_EQ(1, Shown(Wizard));
    ASSERT_TRUE(Host.Running()) << Host.State();
    ASSERT_TRUE(Host.Shown(TRealHostOnXvfb::MainWindow).has_value());

    Host.Key("Escape");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Shown(Wizard) == 0; }, 10000)) << "Escape cancels the wizard";
    Host.Click(DocumentsTab());
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(headers) != dItemsOpen; }, 10000))
        << "the panel answers again: the Documents tab opens";
    ExpectAClosedWindowEndsTheHostCleanly();
}

// A drag in the D-Items grid, the button still held below the grid, given a right click there: the
// grid holds the mouse for the left button alone, so no menu opens (nor, from it, the wizard). Let go
// elsewhere, the drag is over: the pointer over another row with no button held selects nothing
// there. The right click opened the grid's menu in the middle of the drag.
TEST_F(ModalFormOnXvfb, ARightClickDuringADragInAGridOpensNoMenuAndTheDragEndsAtTheRelease) {
    const RECT grid = Place("bounds Grid_DItems");
    const RECT rows{grid.left, grid.top + 20, grid.right, grid.top + 100};
    Host.MoveTo(POINT{grid.left + 80, grid.top + 48});
    Host.Button(1, true);
    const POINT below{grid.left + 80, grid.bottom + 30};
    Host.MoveTo(below);
    TRealHostOnXvfb::Pause(300);
    Host.Click(below, 3);
    EXPECT_TRUE(Settled());
    EXPECT_FALSE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Popups().empty() || Shown(Wizard) > 0; }, 1500))
        << "a menu or the wizard opened; " << Host.State();
    Host.MoveTo(POINT{grid.right + 40, grid.bottom + 60});
    Host.Button(1, false);
    const std::vector<COLORREF> before = SettledPixels(rows);
    Host.MoveTo(POINT{grid.left + 80, grid.top + 84});
    EXPECT_TRUE(Settled());
    EXPECT_FALSE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(rows) != before; }, 1500))
        << "a move with no button held changed the grid's rows";
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The wizard's currency list, open, closes on a click on the main window behind the wizard, as a
// menu there does; the click reaches nothing behind.
TEST_F(ModalFormOnXvfb, AnOpenListInTheWizardClosesOnAClickBehindIt) {
    const RECT headers = TabHeaders();
    const std::vector<COLORREF> dItemsOpen = Host.Pixels(headers);
    ASSERT_TRUE(OpenWizard().has_value());
    const RECT currency = Place("bounds Combo_Currency");
    Host.Click(POINT{currency.right - 8, (currency.top + currency.bottom) / 2});
    ASSERT_EQ(1u, PopupsOnceThereAre(1).size()) << "the currency list; " << Host.State();
    Host.Click(DocumentsTab());
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000))
        << "the list closed; " << Host.State();
    EXPECT_TRUE(ScreenPixelsEqual(Host.Pixels(headers), dItemsOpen, headers, "open-list-in-the-wizard-tab-headers"))
        << "the D-Items tab stays open";
    EXPECT_EQ(1, Shown(Wizard));
    Host.Key("Escape");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Shown(Wizard) == 0; }, 10000)) << "Escape cancels the wizard";
    ExpectAClosedWindowEndsTheHostCleanly();
}

TEST_F(ModalFormOnXvfb, AnErrorBoxOverTheWizardHoldsTheInputUntilItsOKGivesItBackToTheWizard) {
    const RECT headers = TabHeaders();
    const std::vector<COLORREF> dItemsOpen = Host.Pixels(headers);
    ASSERT_TRUE(OpenWizard().has_value());
    const RECT next = Place("bounds Wizard.NextButton");
    const RECT cancel = Place("bounds Wizard.CancelButton");
    const RECT category = Place("bounds Edit_Category");
    // Next with an empty Comment: "Please enter a comment."
    Host.Click(MiddleOf(next));
    std::optional<TXWindow> box;
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (box = Host.Shown("Error")).has_value(); }, 10000))
        << "the error box; " << Host.State();
    // Behind the box: the wizard's Next again, its category button, its Comment with keys typed.
    Host.Click(MiddleOf(next));
    Host.Click(POINT{category.right - 8, (category.top + category.bottom) / 2});
    Host.Click(CommentEdit());
    Host.Key("x");
    Host.Click(DocumentsTab());
    Host.Click(OkOf(*box));
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Shown("Error") == 0; }, 10000))
        << "OK closes the box, the only one; " << Host.State();
    EXPECT_EQ(0, Shown("Choose Category"));
    EXPECT_EQ(1, Shown(Wizard));
    EXPECT_TRUE(ScreenPixelsEqual(Host.Pixels(headers), dItemsOpen, headers, "error-box-over-the-wizard-tab-headers"))
        << "the D-Items tab stays open";

    // The wizard's own buttons work again: its Comment is still empty, so Next shows the box
    // again, and Enter, which goes to the box, closes it.
    Host.Click(MiddleOf(next));
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Shown("Error") == 1; }, 10000))
        << "Next answers again; " << Host.State();
    Host.Key("Return");
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Shown("Error") == 0; }, 10000)) << "Enter closes the box";
    Host.Click(MiddleOf(cancel));
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Shown(Wizard) == 0; }, 10000))
        << "Cancel closes the wizard; " << Host.State();
    Host.Click(DocumentsTab());
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(headers) != dItemsOpen; }, 10000))
        << "the panel answers again: the Documents tab opens";
    ExpectAClosedWindowEndsTheHostCleanly();
}

// A right-click on a caption, the dock's title (the panel's caption "Velmora") or the main
// window's, opens nothing and leaves nothing holding the mouse: the next left click reaches its
// control as a first click does. The chevron's menu opens, a tab becomes the active page, and at
// last the main window's X closes the window.
TEST_F(PanelPointerOnXvfb, AfterARightClickOnACaptionTheNextClickReachesItsControl) {
    const RECT title = Place("bounds DockTitle");
    const RECT chevron = Place("chevron TopLevelToolBar");
    const RECT tabs = Place("bounds TopLevelTabs");
    const RECT sheet = Place("bounds DItemsTabSheet");
    const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    const RECT window = main->Bounds;
    // The tabs stand above the pages, "D-Items" first, then "Documents"; the active one is black,
    // the others dark grey, along their top edges too.
    const int middle = (tabs.top + sheet.top) / 2;
    const POINT itemsTab{tabs.left + 40, middle};
    const POINT documentsTab{tabs.left + 130, middle};
    const RECT itemsTop{tabs.left + 20, tabs.top + 2, tabs.left + 70, tabs.top + 3};
    const RECT documentsTop{tabs.left + 100, tabs.top + 2, tabs.left + 170, tabs.top + 3};
    const auto active = [&](const RECT& top) { return Host.PixelsOf(top, RGB(0, 0, 0)) == top.right - top.left; };
    // The main window's caption is 19 pixels high inside its 4-pixel frame; its X, 16 pixels wide,
    // ends 6 pixels short of the window's right edge.
    const POINT closeButton{window.right - 14, window.top + 13};
    // Where the right-click went, at the default width (490,30): the title's empty part.
    const POINT onTitle{title.left + 486, (title.top + title.bottom) / 2};
    const POINT onMainCaption{window.left + 400, window.top + 12};
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return active(itemsTop) && !active(documentsTop); }, 5000))
        << "D-Items is the active page at start";
    const struct {
        const char* Caption;
        POINT At;
    } captions[] = {{"the dock's title", onTitle}, {"the main window's caption", onMainCaption}};
    const struct {
        const char* Control;
        std::function<void()> ClickAndCheck;
    } controls[] = {
        {"the chevron",
         [&] {
             Host.Click(MiddleOf(chevron));
             EXPECT_EQ(1u, PopupsOnceThereAre(1).size()) << "its menu opens";
             Host.Key("Escape");
             ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000));
         }},
        {"a tab",
         [&] {
             Host.Click(documentsTab);
             EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return active(documentsTop) && !active(itemsTop); }, 5000))
                 << "Documents becomes the active page";
             Host.Click(itemsTab);
             ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return active(itemsTop) && !active(documentsTop); }, 5000))
                 << "D-Items is the active page again";
         }},
    };
    for (const auto& caption : captions)
        for (const auto& control : controls) {
            SCOPED_TRACE(std::string("a right-click on ") + caption.Caption + ", then a click on " + control.Control);
            Host.Click(caption.At, 3);
            TRealHostOnXvfb::Pause(300);
            EXPECT_TRUE(Host.Popups().empty()) << "the right-click opens nothing";
            control.ClickAndCheck();
            if (HasFatalFailure()) return;
            ASSERT_TRUE(Host.Running()) << Host.State();
        }
    Host.Click(onTitle, 3);
    TRealHostOnXvfb::Pause(300);
    Host.Click(closeButton);
    const THostRun run = Host.Finish(20000);
    EXPECT_EQ(0, run.ExitCode) << "the X closes the window at its first click" << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"host window closed", "host exits 0"})) << run.Text();
}

// The panel's dialogs, each opened as a person opens it, signed in to the samples.
class CaptionButtonsOnXvfb : public PanelPointerOnXvfb {
protected:
    void SetUp() override {
        StartSignedIn({"tools/run-samples/documents.xml", "tools/run-samples/ditems.xml"},
                      std::string(Places) + "pump 500\nbounds Grid_DItems\n");
    }
    // The dialogs' caption buttons: close at the right end, help on its left.
    static POINT CloseButtonOf(const TXWindow& w) { return POINT{w.Bounds.right - 13, w.Bounds.top + 12}; }
    static POINT HelpButtonOf(const TXWindow& w) { return POINT{w.Bounds.right - 31, w.Bounds.top + 12}; }
    // A person's quick click: the button goes down 50 ms after the pointer arrived.
    void QuickClick(POINT at) {
        Host.MoveTo(at);
        TRealHostOnXvfb::Pause(50);
        Host.Button(1, true);
        Host.Button(1, false);
    }
    // The D-Items grid's menu, and its item at Row (items of 19 pixels; a line of 9 after the second).
    void ChooseInTheGridsMenu(int row) {
        const RECT grid = Place("bounds Grid_DItems");
        Host.Click(POINT{grid.left + 300, grid.top + 100}, 3);
        const std::vector<TXWindow> menu = PopupsOnceThereAre(1);
        ASSERT_EQ(1u, menu.size()) << "the grid's menu; " << Host.State();
        Host.Click(POINT{menu[0].Bounds.left + 40, menu[0].Bounds.top + 4 + row * 19 + (row >= 2 ? 9 : 0) + 9});
    }
};

// Each dialog's help button puts it in context help mode: a click in the dialog then shows the
// help for what is there. Its close button stays the close button: a quick click on it closes the
// dialog at once, after help was asked too, and shows no help. Last the main window's close
// button ends the host at its first click, the window gone from the screen by the time the host
// says it closed.
TEST_F(CaptionButtonsOnXvfb, TheCloseButtonClosesEachDialogAtTheFirstClickAfterItsHelpButton) {
    const RECT chevron = Place("chevron TopLevelToolBar");
    const struct {
        const char* Window;
        std::function<void()> Open;
    } dialogs[] = {
        {"Available Workspaces", [&] { Host.Click(MiddleOf(Place("bounds WorkspacesButton"))); }},
        {"Quillmark library Import Wizard",
         [&] {
             std::optional<TXWindow> wizard;
             ImportQuillmarkThroughTheChevron(chevron, 0, wizard);
         }},
        {"Create New Design Item", [&] { ChooseInTheGridsMenu(2); }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.Window);
        std::optional<TXWindow> shown;
        auto open = [&] {
            dialog.Open();
            ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (shown = Host.Shown(dialog.Window)).has_value(); }, 10000))
                << Host.State();
            TRealHostOnXvfb::Pause(300);
        };
        open();
        if (HasFatalFailure()) return;
        // Help asked, then given for the dialog's middle: its popup shows, and a key closes it.
        Host.Click(HelpButtonOf(*shown));
        TRealHostOnXvfb::Pause(300);
        Host.Click(MiddleOf(shown->Bounds));
        ASSERT_EQ(1u, PopupsOnceThereAre(1).size()) << "the help button asks for help; " << Host.State();
        Host.Key("Escape");
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000));
        ASSERT_TRUE(Host.Shown(dialog.Window).has_value()) << "the key closed the help only";
        // Help asked again, then the close button.
        Host.Click(HelpButtonOf(*shown));
        TRealHostOnXvfb::Pause(300);
        QuickClick(CloseButtonOf(*shown));
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(dialog.Window).has_value(); }, 10000))
            << "the first click on X closes the dialog";
        EXPECT_TRUE(Host.Popups().empty()) << "and shows no help";
        if (Host.Shown(dialog.Window)) {
            // Whatever the click showed goes, and the dialog with a second click.
            Host.Key("Escape");
            TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 5000);
            Host.Click(CloseButtonOf(*shown));
            ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(dialog.Window).has_value(); }, 10000));
        }
        // Without help asked the close button closes at its first click too.
        open();
        if (HasFatalFailure()) return;
        QuickClick(CloseButtonOf(*shown));
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown(dialog.Window).has_value(); }, 10000))
            << "the first click on X closes the dialog";
        ASSERT_TRUE(Host.Running()) << Host.State();
    }
    const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    QuickClick(POINT{main->Bounds.right - 12, main->Bounds.top + 12});
    // The window leaves the screen as it closes, before the module stops and the host ends.
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.LogStarting("host window closed").empty(); }, 20000))
        << Host.State();
    EXPECT_FALSE(Host.Shown(TRealHostOnXvfb::MainWindow).has_value()) << "the closed window still shows";
    const THostRun run = Host.Finish(20000);
    EXPECT_EQ(0, run.ExitCode) << "the X closes the main window at its first click" << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"host window closed", "host exits 0"})) << run.Text();
}

// Available Workspaces moved by its caption, a key pressed while the button is held: Enter ends
// the move where the dialog is and reaches none of its buttons (the dialog stays, the pointer's
// further way with the button held moves it no more, and a second drag by its caption moves it
// again); Escape puts it back where the drag began. Enter reached the dialog's Close button: the
// dialog followed the pointer until the release and closed there.
TEST_F(CaptionButtonsOnXvfb, AKeyWhileADialogIsMovedByItsCaptionReachesNoButton) {
    const struct {
        const char* Key;
        POINT Stays;  // where the dialog is after the key, from where the drag began
    } keys[] = {{"Return", POINT{40, 30}}, {"Escape", POINT{0, 0}}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key);
        Host.Click(MiddleOf(Place("bounds WorkspacesButton")));
        std::optional<TXWindow> shown;
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (shown = Host.Shown("Available Workspaces")).has_value(); }, 10000))
            << Host.State();
        TRealHostOnXvfb::Pause(300);
        const RECT start = Host.Shown("Available Workspaces").value_or(*shown).Bounds;
        // Whether the dialog comes to lie at that offset from where it began.
        auto lies = [&](POINT offset) {
            std::string shows;
            return LiesAt("Available Workspaces", start, offset, shows, 5000);
        };
        const POINT grip{start.left + 60, start.top + 10};
        Host.MoveTo(grip);
        Host.Button(1, true);
        Host.MoveTo(POINT{grip.x + 40, grip.y + 30});
        ASSERT_TRUE(lies(POINT{40, 30})) << "the dialog follows the pointer; " << Host.State();
        Host.Key(k.Key);
        Host.MoveTo(POINT{grip.x + 120, grip.y + 90});
        Host.Button(1, false);
        ASSERT_TRUE(lies(k.Stays)) << "the key ended the move; " << Host.State();
        // A person's hand rests before the next press, which is no double click on the caption.
        TRealHostOnXvfb::Pause(600);
        const POINT again{grip.x + k.Stays.x, grip.y + k.Stays.y};
        Host.MoveTo(again);
        Host.Button(1, true);
        Host.MoveTo(POINT{again.x + 10, again.y + 10});
        Host.Button(1, false);
        EXPECT_TRUE(lies(POINT{k.Stays.x + 10, k.Stays.y + 10})) << "the dialog stays and moves by its caption again; " << Host.State();
        if (!(shown = Host.Shown("Available Workspaces"))) continue;
        QuickClick(CloseButtonOf(*shown));
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown("Available Workspaces").has_value(); }, 10000));
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The arrows of a caption drag, a real key each, never take a window where the pointer could not
// go: the main window pressed on its caption, moved, then 60 x Up, 200 x Left and Return, the button
// let go: the caption's point held lies at the screen's top-left corner, the rest of the window
// off the screen's left and top, and the caption can be taken again there and moves the window back.
// While Available Workspaces' X is held, Return reaches none of its buttons: let go off the X, the
// dialog stays. The arrows took the main window wholly off the screen (to -1586 -447), and Return
// reached the dialog's Close button, closing it at the release.
TEST_F(CaptionButtonsOnXvfb, TheArrowsOfACaptionDragKeepTheCaptionOnTheScreenAndAHeldXTakesEveryKey) {
    std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    const RECT start = main->Bounds;
    ASSERT_EQ((RECT{0, 0, 1024, 768}), start) << "the main window fills the screen";
    // The part of the main window on the screen (the X window shows only that), as it comes to be.
    std::string shows;
    auto mainShows = [&](const RECT& r) {
        return TRealHostOnXvfb::WaitUntil(
            [&] {
                const std::optional<TXWindow> w = Host.Shown(TRealHostOnXvfb::MainWindow);
                shows = w ? std::to_string(w->Bounds.left) + " " + std::to_string(w->Bounds.top) + " " +
                                std::to_string(w->Bounds.right) + " " + std::to_string(w->Bounds.bottom)
                          : "nothing";
                return w && w->Bounds == r;
            },
            10000);
    };
    const POINT grip{300, 10};
    Host.MoveTo(grip);
    Host.Button(1, true);
    Host.MoveTo(POINT{grip.x + 10, grip.y + 10});
    ASSERT_TRUE(mainShows(RECT{10, 10, 1024, 768})) << "the window follows the pointer, not " << shows << "; " << Host.State();
    for (int i = 0; i < 60; ++i) Host.Key("Up");
    for (int i = 0; i < 200; ++i) Host.Key("Left");
    Host.Key("Return");
    Host.Button(1, false);
    // The point held went with the keys no further than the screen's corner: the window lies at
    // (-300, -10), its caption along the screen's top.
    ASSERT_TRUE(mainShows(RECT{0, 0, 1024 - grip.x, 768 - grip.y})) << "the caption's point held is at the screen's corner, not "
                                                                     << shows << "; " << Host.State();
    TRealHostOnXvfb::Pause(600);
    // Taken again where it lies, the caption brings the window back.
    Host.MoveTo(POINT{0, 0});
    Host.Button(1, true);
    Host.MoveTo(grip);
    Host.Button(1, false);
    ASSERT_TRUE(mainShows(start)) << "the caption is taken again at the corner, not " << shows << "; " << Host.State();
    TRealHostOnXvfb::Pause(600);

    Host.Click(MiddleOf(Place("bounds WorkspacesButton")));
    std::optional<TXWindow> shown;
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (shown = Host.Shown("Available Workspaces")).has_value(); }, 10000))
        << Host.State();
    TRealHostOnXvfb::Pause(300);
    const POINT x = CloseButtonOf(*shown);
    Host.MoveTo(x);
    Host.Button(1, true);
    for (const char* key : {"Return", "space", "Escape", "Tab", "a"}) Host.Key(key);
    Host.MoveTo(POINT{x.x - 120, x.y + 90});
    Host.Button(1, false);
    TRealHostOnXvfb::Pause(1000);
    EXPECT_TRUE(Host.Shown("Available Workspaces").has_value()) << "no key reached a button of the dialog; " << Host.State();
    if ((shown = Host.Shown("Available Workspaces"))) {
        QuickClick(CloseButtonOf(*shown));
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Host.Shown("Available Workspaces").has_value(); }, 10000));
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The samples' D-Items grid with its prices in view: the panel 1,000 pixels wide on a screen with
// room for the document area beside it. RES0001-W's best quote, "0.02", links to its sourcing.
class LinksOnXvfb : public PanelPointerOnXvfb {
protected:
    LinksOnXvfb() : PanelPointerOnXvfb("1600x900x24") {}
    void SetUp() override {
        StartSignedIn({"tools/run-samples/documents.xml", "tools/run-samples/ditems.xml"},
                      "dock-width 1000\npump 500\nbounds WorkspacesButton\nbounds RefreshButton\n"
                      "bounds DItemTabs\ndock-rect\ntreelist-bounds Grid_DItems 0 DItemColumn_BestQuotePrice\n"
                      "treelist-bounds Grid_DItems 2 DItemColumn_Description\n");
        if (HasFatalFailure() || IsSkipped()) return;
        const RECT cell = Place("treelist-bounds Grid_DItems 0 DItemColumn_BestQuotePrice");
        // The price stands at the cell's right, a few pixels in.
        Link = POINT{cell.right - 8, (cell.top + cell.bottom) / 2};
        const RECT plain = Place("treelist-bounds Grid_DItems 2 DItemColumn_Description");
        Plain = MiddleOf(plain);
        const RECT panel = Place("dock panel");
        Workspaces = MiddleOf(Place("bounds WorkspacesButton"));
        Refresh = MiddleOf(Place("bounds RefreshButton"));
        const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
        ASSERT_TRUE(main.has_value());
        Document = POINT{(panel.right + main->Bounds.right) / 2, (panel.top + panel.bottom) / 2};
        ASSERT_LT(panel.right + 100, main->Bounds.right) << "the document area shows beside the panel";
    }
    // The golden hint's colour.
    static COLORREF HintColour() { return RGB(196, 183, 157); }
    // A popup drawn in the hint's colour over most of its inside.
    std::optional<TXWindow> DrawnLinkHint() {
        for (const TXWindow& w : Host.Popups()) {
            const RECT box = ShrunkRect(w.Bounds, 12);
            const int area = (box.right - box.left) * (box.bottom - box.top);
            if (area > 0 && Host.PixelsOf(box, HintColour()) * 2 > area) return w;
        }
        return std::nullopt;
    }
    // Whether the hint's colour shows anywhere under the link, where its hint comes.
    bool HintColourBelowTheLink() {
        const RECT below{Link.x - 10, Link.y + 10, Link.x + 400, Link.y + 80};
        return Host.PixelsOf(below, HintColour()) > 0;
    }
    // The application's hint of the Refresh button drawn: it comes 500 ms after the pointer rests
    // there, so a link hint asked for before has had its 400 ms by then.
    testing::AssertionResult RestOnRefreshUntilItsHint() {
        Host.MoveTo(Refresh);
        if (TRealHostOnXvfb::WaitUntil([&] { return Host.Shown("Refresh").has_value(); }, 15000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no Refresh hint; " << Host.State();
    }
    // The D-Items grid's menu opens on a right click off its links, and Escape closes it: every
    // pointer event sent before has been handled, and no modal form holds the input.
    testing::AssertionResult TheGridsMenuOpensAndCloses() {
        Host.Click(Plain, 3);
        if (!TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().size() == 1 && !DrawnLinkHint(); }, 10000))
            return testing::AssertionFailure() << "the grid's menu did not open; " << Host.State();
        Host.Key("Escape");
        if (!TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000))
            return testing::AssertionFailure() << "the grid's menu did not close; " << Host.State();
        return testing::AssertionSuccess();
    }

    // The dialog of that title shown (not a hint of that text).
    std::optional<TXWindow> Dialog(const std::string& title) {
        for (const TXWindow& w : Host.Windows())
            if (w.Viewable && !w.Popup && w.Name == title) return w;
        return std::nullopt;
    }

    POINT Link{}, Plain{}, Document{}, Workspaces{}, Refresh{};
};

// Off the tree is off its link cell: the pointer goes from "0.02" to the document area while the
// link's hint shows, or while it still waits out its 400 ms, and no hint is on the screen after,
// once a hint asked for then would long have shown. The hint stayed on the screen, top-most, and
// one that was waiting showed after the pointer had left.
TEST_F(LinksOnXvfb, TheLinkHintGoesWhenThePointerLeavesTheTreeShownOrWaiting) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "the hint shown" : "the hint waiting for its delay");
        Host.MoveTo(Plain);
        Host.MoveTo(Link);
        std::optional<TXWindow> hint;
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (hint = DrawnLinkHint()).has_value(); }, 15000))
            << "the link's hint shows; " << Host.State();
        EXPECT_GE(hint->Bounds.top, Link.y) << "below the pointer";
        if (!shown) {
            // A move on the link's text asks for its hint again: the shown one goes at once, the new
            // one waits.
            Host.MoveTo(POINT{Link.x + 1, Link.y});
            ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000)) << Host.State();
        }
        Host.MoveTo(Document);
        ASSERT_TRUE(RestOnRefreshUntilItsHint());
        for (const TXWindow& w : Host.Popups()) EXPECT_EQ("Refresh", w.Name) << "a popup stays on the screen";
        EXPECT_FALSE(DrawnLinkHint().has_value()) << "the link's hint is on the screen";
        EXPECT_FALSE(HintColourBelowTheLink()) << "the link's hint is drawn below it";
        Host.MoveTo(Plain);
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000)) << Host.State();
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// The mouse's back and forward buttons (X buttons 8 and 9) are no clicks: on the Workspaces
// button they open no dialog, on Available Workspaces' X they close nothing, on a link they
// switch no page; during a drag of the main window by its caption they end nothing, and the
// window follows the pointer until the left button is let go. Each was a left click: button 8
// opened Available Workspaces, 9 closed it, 8 followed the link, and 8 ended the drag.
TEST_F(LinksOnXvfb, TheBackAndForwardButtonsClickNothingAndEndNoDrag) {
    const RECT tabs = Place("bounds DItemTabs");
    const RECT strip{tabs.left, tabs.top, tabs.right, tabs.top + 22};
    Host.MoveTo(Document);
    const std::vector<COLORREF> pages = SettledPixels(strip);
    const POINT workspaces = Workspaces;
    for (const unsigned button : {8u, 9u}) {
        SCOPED_TRACE("button " + std::to_string(button));
        Host.Click(workspaces, button);
        Host.Click(Link, button);
        ASSERT_TRUE(TheGridsMenuOpensAndCloses());
        EXPECT_FALSE(Dialog("Available Workspaces").has_value()) << "on the Workspaces button";
        Host.MoveTo(Document);
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(strip) == pages; }, 5000))
            << "on the link: the details show the page they showed";
    }

    // On the dialog's X; the dialog then moves by its caption, as it stays.
    Host.Click(workspaces);
    std::optional<TXWindow> dialog;
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return (dialog = Dialog("Available Workspaces")).has_value(); }, 10000))
        << Host.State();
    const RECT at = dialog->Bounds;
    const POINT x{at.right - 13, at.top + 12};
    Host.Click(x, 8);
    Host.Click(x, 9);
    const POINT grip{at.left + 60, at.top + 10};
    Host.MoveTo(grip);
    Host.Button(1, true);
    Host.MoveTo(POINT{grip.x + 20, grip.y + 20});
    Host.Button(1, false);
    std::string lies;
    EXPECT_TRUE(LiesAt("Available Workspaces", at, POINT{20, 20}, lies)) << "the dialog stays, not " << lies << "; " << Host.State();
    if ((dialog = Dialog("Available Workspaces"))) {
        Host.Click(POINT{dialog->Bounds.right - 13, dialog->Bounds.top + 12});
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return !Dialog("Available Workspaces").has_value(); }, 10000));
    }

    // The checks can tell: a left click on the link switches the details' page.
    Host.Click(Link);
    Host.MoveTo(Document);
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(strip) != pages; }, 10000)) << "the link leads on";

    // During a drag of the main window by its caption.
    const RECT start = Host.Shown(TRealHostOnXvfb::MainWindow).value_or(TXWindow{}).Bounds;
    std::string shows;
    auto mainLiesAt = [&](POINT offset) { return LiesAt(TRealHostOnXvfb::MainWindow, start, offset, shows); };
    const POINT caption{start.left + 300, start.top + 10};
    Host.MoveTo(caption);
    Host.Button(1, true);
    Host.MoveTo(POINT{caption.x + 10, caption.y + 10});
    ASSERT_TRUE(mainLiesAt(POINT{10, 10})) << "the window follows the pointer, not " << shows << "; " << Host.State();
    Host.Click(POINT{caption.x + 10, caption.y + 10}, 8);
    Host.MoveTo(POINT{caption.x + 40, caption.y + 30});
    EXPECT_TRUE(mainLiesAt(POINT{40, 30})) << "after button 8, not " << shows;
    Host.Click(POINT{caption.x + 40, caption.y + 30}, 9);
    Host.MoveTo(POINT{caption.x + 60, caption.y + 50});
    EXPECT_TRUE(mainLiesAt(POINT{60, 50})) << "after button 9, not " << shows;
    Host.Button(1, false);
    // Let go, the drag is over: the pointer's further way leaves the window, whose caption takes
    // it back where it began.
    Host.MoveTo(POINT{caption.x + 80, caption.y + 70});
    const POINT held{caption.x + 60, caption.y + 50};
    Host.MoveTo(held);
    Host.Button(1, true);
    Host.MoveTo(caption);
    Host.Button(1, false);
    EXPECT_TRUE(mainLiesAt(POINT{0, 0})) << "the window is back, not " << shows << "; " << Host.State();
    ExpectAClosedWindowEndsTheHostCleanly();
}

// Ten more design items in the samples' category "Resistors", so that the D-Items grid shows its
// scroll bar.
std::string MoreDesignItems() {
    std::string records =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PortalStore xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    const std::string owner = "<OwnedByGUID>5EED0500-0000-4000-8000-000000000001</OwnedByGUID>"
                              "<OwnerWorkspaceGUID>5EED0800-0000-4000-8000-000000000001</OwnerWorkspaceGUID>";
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(100 + i), guid = "0000-4000-8000-000000000" + n;
        records += "<ULB_DItem xsi:type=\"ns1:ULB_DItem\"><GUID>0E390000-" + guid + "</GUID><DItemId>RES0" + n +
                   "</DItemId>" + owner + "</ULB_DItem>\n<ULB_DItemRevision xsi:type=\"ns1:ULB_DItemRevision\"><GUID>0E3A0000-" +
                   guid + "</GUID><FullItemId>RES0" + n + "-W</FullItemId><RevisionId>Working</RevisionId><DItemGUID>0E390000-" +
                   guid + "</DItemGUID><CategoryGUID>0E380000-0000-4000-8000-000000000001</CategoryGUID>"
                   "<PhaseGUID>5EED0200-0000-4000-8000-000000000010</PhaseGUID>" + owner + "</ULB_DItemRevision>\n";
    }
    return records + "</PortalStore>\n";
}

// Where a hold of the mouse begins, where the pointer rests while the left button holds it, and
// where the button is let go (the pointer goes there with the button still down).
struct THoldPoints {
    POINT Press, Held, Release;
    RECT Shows;  // what looks otherwise while the button holds, so the hold has begun
};

// The places of the screen the holds are on.
struct THoldPlaces {
    RECT Main;       // the main window on the X screen
    RECT Grid;       // the D-Items grid, its vertical scroll bar at its right
    RECT FirstCell;  // the first row's "D-Item ID"
    RECT Refresh;    // the Refresh button
};

struct THold {
    const char* Name;
    THoldPoints (*Points)(const THoldPlaces&);
};

// A hold of the mouse, given every other button of the mouse and the wheel while it lasts: the
// real pointer's left button pressed on the place and held there, then a click of X button N
// (2 the middle button, 3 the right, 4 to 7 the wheel up, down, left and right, 8 and 9 back and
// forward), then the button let go. The D-Items grid has the keyboard and nothing reaches it: it
// shows the rows it showed. No menu opens (the
// grid's, a right click there would open): the currency box's list, dropped by a click after the
// release, shows alone and as before. The hold ends at the release as it does alone: the window
// moved by its caption is back where the drag began with the pointer, nothing is minimised,
// refreshed or scrolled back. The wheel scrolled the grid while the main window's minimise button,
// the grid's scroll bar or a press held by the capture alone (the splitters, a column's edge, a
// tool button) held the mouse, and a right click on the held scroll bar opened the grid's menu,
// which stayed.
class HeldMouseOnXvfb : public PanelPointerOnXvfb, public ::testing::WithParamInterface<THold> {
protected:
    void SetUp() override {
        const std::string more = Host.Folder().File("more-ditems.xml");
        TTempFolder::Write(more, MoreDesignItems());
        StartSignedIn({"tools/run-samples/documents.xml", "tools/run-samples/ditems.xml", more},
                      "dock-width 1000\npump 500\nbounds CurrencyCombo\nbounds Grid_DItems\nbounds RefreshButton\n"
                      "treelist-bounds Grid_DItems 0 \"D-Item ID\"\n");
        if (HasFatalFailure() || IsSkipped()) return;
        const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
        ASSERT_TRUE(main.has_value());
        Places = THoldPlaces{main->Bounds, Place("bounds Grid_DItems"), Place("treelist-bounds Grid_DItems 0 D-Item ID"),
                             Place("bounds RefreshButton")};
        Currency = Place("bounds CurrencyCombo");
        // The currency box's list, its current row (USD) drawn in the selection's colour; the grid
        // without the keyboard beside it.
        ASSERT_TRUE(DropTheCurrencyList());
        List = Host.Popups()[0].Bounds;
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.PixelsOf(List, RGB(0x31, 0x6A, 0xC5)) > 0; }, 10000))
            << "the list is drawn; " << Host.State();
        ListShows = SettledPixels(List);
        const std::vector<COLORREF> unfocused = SettledPixels(GridRows());
        Host.Key("Escape");
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000)) << Host.State();
        // A click on the first row gives the grid the keyboard, and the wheel scrolls its rows
        // down and back.
        FocusTheGrid();
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(GridRows()) != unfocused; }, 10000))
            << "the grid shows it has the keyboard; " << Host.State();
        Focused = SettledPixels(GridRows());
        Host.Click(MiddleOf(Places.FirstCell), 5);
        ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(GridRows()) != Focused; }, 10000))
            << "the wheel scrolls the grid; " << Host.State();
        // Its rows settled first, as after each step before: a change seen is not yet the scroll's end.
        SettledPixels(GridRows());
        Host.Click(MiddleOf(Places.FirstCell), 4);
        ASSERT_TRUE(ShowsWithin(GridRows(), Focused)) << "and back";
    }
    // A click on the first row's first cell gives the grid the keyboard.
    void FocusTheGrid() { Host.Click(MiddleOf(Places.FirstCell)); }
    // A click on the currency box drops its list, the only popup.
    testing::AssertionResult DropTheCurrencyList() {
        Host.Click(MiddleOf(Currency));
        if (TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().size() == 1u && (List.right == 0 || Host.Popups()[0].Bounds == List); }, 10000))
            return testing::AssertionSuccess();
        std::string popups;
        for (const TXWindow& w : Host.Popups())
            popups += " [" + std::to_string(w.Bounds.left) + " " + std::to_string(w.Bounds.top) + " " + std::to_string(w.Bounds.right) +
                      " " + std::to_string(w.Bounds.bottom) + "]";
        return testing::AssertionFailure() << "the currency list did not drop alone; popups:" << popups << "; " << Host.State();
    }
    // The grid's rows, left of its scroll bar.
    RECT GridRows() const { return RECT{Places.Grid.left + 2, Places.Grid.top + 40, Places.Grid.right - 20, Places.Grid.bottom - 2}; }

    THoldPlaces Places{};
    RECT Currency{}, List{};
    std::vector<COLORREF> Focused, ListShows;
};

TEST_P(HeldMouseOnXvfb, NoOtherButtonAndNoWheelReachesAControlWhileTheLeftButtonHoldsTheMouse) {
    const THold& hold = GetParam();
    const THoldPoints at = hold.Points(Places);
    const RECT start = Places.Main;
    for (const unsigned button : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) {
        SCOPED_TRACE("X button " + std::to_string(button));
        const std::vector<COLORREF> before = Host.Pixels(at.Shows);
        Host.MoveTo(at.Press);
        Host.Button(1, true);
        Host.MoveTo(at.Held);
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(at.Shows) != before; }, 10000))
            << "the hold shows; " << Host.State();
        Host.Click(at.Held, button);
        Host.MoveTo(at.Release);
        Host.Button(1, false);
        std::string lies;
        EXPECT_TRUE(LiesAt(TRealHostOnXvfb::MainWindow, start, POINT{0, 0}, lies)) << "the main window lies at " << lies;
        // A click on the currency box comes after everything before it: its list drops, alone.
        EXPECT_TRUE(DropTheCurrencyList());
        EXPECT_TRUE(ShowsWithin(List, ListShows)) << "the list shows USD as before";
        Host.Key("Escape");
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000)) << Host.State();
        // Whatever a failure left open goes before the next button.
        if (!Host.Popups().empty()) {
            Host.Key("Escape");
            TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000);
        }
        // Its first row clicked again, the grid has the keyboard and shows its first rows as before.
        FocusTheGrid();
        EXPECT_TRUE(ShowsWithin(GridRows(), Focused)) << "the grid shows the rows it showed";
    }
    ExpectAClosedWindowEndsTheHostCleanly();
}

// Another X client taking the keyboard focus while the left button holds the mouse is to the host
// a lost activation: the hold ends there and then, as a lost activation ends it (a loop's drag
// undone as on Escape: the window back where the drag began, the thumb where it was, a button up;
// a column's edge and a splitter where they are), and the release where the button was held acts
// on nothing: nothing is minimised, moved, scrolled, sized or refreshed.
TEST_P(HeldMouseOnXvfb, AnotherClientTakingTheFocusEndsTheHoldAndTheReleaseActsOnNothing) {
    const THoldPoints at = GetParam().Points(Places);
    const RECT start = Places.Main;
    // A stretch of the main window's caption, which shows whether the window is active.
    const RECT caption{start.left + 120, start.top + 4, start.left + 240, start.top + 16};
    const std::vector<COLORREF> before = SettledPixels(at.Shows);
    Host.MoveTo(at.Press);
    Host.Button(1, true);
    Host.MoveTo(at.Held);
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(at.Shows) != before; }, 10000))
        << "the hold shows; " << Host.State();
    const std::vector<COLORREF> held = SettledPixels(caption);
    ASSERT_TRUE(Host.AnotherClient().TakeFocus()) << "the other client has the focus";
    // The window shows it lost the activation while the button is still down: the hold has ended.
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(caption) != held; }, 10000))
        << "the main window lost the activation; " << Host.State();
    const std::vector<COLORREF> ended = SettledPixels(Places.Grid);
    Host.Button(1, false);
    std::string lies;
    EXPECT_TRUE(LiesAt(TRealHostOnXvfb::MainWindow, start, POINT{0, 0}, lies)) << "the main window lies at " << lies;
    EXPECT_EQ(ended, SettledPixels(Places.Grid)) << "the release changed the grid";
    // The keyboard back with the host (the other client's window gone), the panel answers as before.
    Host.AnotherClient().GiveUpFocus();
    EXPECT_TRUE(DropTheCurrencyList());
    EXPECT_TRUE(ShowsWithin(List, ListShows)) << "the list shows USD as before";
    Host.Key("Escape");
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Popups().empty(); }, 10000)) << Host.State();
    ExpectAClosedWindowEndsTheHostCleanly();
}

const THold Holds[] = {
    {"TheMinimiseButton",
     [](const THoldPlaces& p) {
         // Released off the button, it minimises nothing.
         const POINT button{p.Main.right - 46, p.Main.top + 12};
         return THoldPoints{button, POINT{button.x + 1, button.y}, POINT{button.x, button.y + 80},
                            RECT{button.x - 7, button.y - 6, button.x + 7, button.y + 6}};
     }},
    {"TheCaption",
     [](const THoldPlaces& p) {
         const POINT caption{p.Main.left + 300, p.Main.top + 10};
         return THoldPoints{caption, POINT{caption.x + 20, caption.y + 20}, caption,
                            RECT{caption.x - 100, p.Main.top, caption.x + 100, p.Main.top + 8}};
     }},
    {"TheGridsUpArrow",
     [](const THoldPlaces& p) {
         // The grid shows its first rows: held, the arrow shows pressed and scrolls nothing.
         const POINT arrow{p.Grid.right - 9, p.Grid.top + 8};
         return THoldPoints{arrow, POINT{arrow.x, arrow.y + 1}, POINT{arrow.x, arrow.y + 1},
                            RECT{arrow.x - 7, arrow.y - 7, arrow.x + 7, arrow.y + 7}};
     }},
    {"TheGridsThumb",
     [](const THoldPlaces& p) {
         const POINT thumb{p.Grid.right - 9, p.Grid.top + 24};
         // Back where it was pressed, the thumb shows the first rows again.
         return THoldPoints{thumb, POINT{thumb.x, thumb.y + 30}, thumb,
                            RECT{p.Grid.left + 2, p.Grid.top + 40, p.Grid.right - 20, p.Grid.bottom - 2}};
     }},
    {"AColumnsEdge",
     [](const THoldPlaces& p) {
         const POINT edge{p.FirstCell.right, p.Grid.top + 28};
         return THoldPoints{edge, POINT{edge.x + 30, edge.y}, edge, RECT{p.Grid.left, p.Grid.top + 20, p.Grid.right - 20, p.Grid.top + 37}};
     }},
    {"TheSplitterBelowTheGrid",
     [](const THoldPlaces& p) {
         const POINT splitter{p.Grid.left + 200, p.Grid.bottom + 4};
         return THoldPoints{splitter, POINT{splitter.x, splitter.y + 30}, splitter,
                            RECT{p.Grid.left, p.Grid.bottom - 10, p.Grid.right, p.Grid.bottom + 60}};
     }},
    {"TheRefreshButton",
     [](const THoldPlaces& p) {
         // Released off the button, it refreshes nothing.
         const POINT button = MiddleOf(p.Refresh);
         return THoldPoints{button, POINT{button.x + 1, button.y}, POINT{button.x, button.y + 60}, p.Refresh};
     }},
};

// The panel undocked and shown has a window of its own, in front at first. A click on the main
// window activates it and brings it forward, on the X screen too: a person then sees the main window
// there, as the lines aimed at the panel's controls, refused as under another window, say.
class UndockedPanelOnXvfb : public PanelPointerOnXvfb {
protected:
    void SetUp() override { StartSignedIn({}, "panel undock\npanel show\npump 200\n"); }
    // Where the two windows stand on the X screen, bottom to top: -1 when either is not shown.
    int PanelBelowMain() {
        int panel = -1, main = -1, i = 0;
        for (const TXWindow& w : Host.Windows()) {
            if (w.Viewable && w.Name == "Velmora") panel = i;
            if (w.Viewable && w.Name == TRealHostOnXvfb::MainWindow) main = i;
            ++i;
        }
        return panel < 0 || main < 0 ? -1 : panel < main ? 1 : 0;
    }
};

TEST_F(UndockedPanelOnXvfb, TheMainWindowActivatedByAClickComesInFrontOfThePanelsOwnWindow) {
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return PanelBelowMain() == 0; }, 10000))
        << "the panel's window shows in front; " << Host.State();
    const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    // The document area, right of where the panel's window lies.
    Host.Click(POINT{main->Bounds.right - 100, (main->Bounds.top + main->Bounds.bottom) / 2});
    EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return PanelBelowMain() == 1; }, 10000))
        << "the main window comes in front; " << Host.State();
    ExpectAClosedWindowEndsTheHostCleanly();
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldMouseOnXvfb, ::testing::ValuesIn(Holds),
                         [](const testing::TestParamInfo<THold>& info) { return std::string(info.param.Name); });

}  // namespace
