// A person's session at the headless host: every typed line is answered and the session goes on.
// A line aimed at a control no person could reach now (hidden itself, in a hidden or undocked
// panel, disabled, while a caption drag, a held caption button, an open menu or the button press
// holds keeps the mouse, also one that took no capture) fails at its line saying why and changes
// nothing, the hold said before anything about the control; the keys go where the system sends
// them. Random walks of hiding, docking, focusing and
// typing end as they should. Over the D-Items commands' store, signed in to its workspace.
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

class HostTypedLines : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Runner.Root().File("portal.db");
        ASSERT_TRUE(velmora::test::RunFixtureTool(
            "velmora-portal", {"--store", Store, "load", velmora::test::FixtureStoreFile("ditems-commands")}, Runner.Root()));
        const std::string beta = "0D100000-0000-4000-8000-000000000001";
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini", "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + beta +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + beta + "\r\n");
        SetUpFile = Runner.Root().File("setup.txt");
        TTempFolder::Write(SetUpFile, "portal-store \"" + Store + "\"\nstart\ndock-width 1000\nsign-in\npump\n");
    }
    // The lines typed after the set-up, then stop.
    THostRun Typed(std::vector<std::string> lines) {
        lines.push_back("stop");
        const std::string typed = Runner.Root().File("typed.txt");
        TTempFolder::Write(typed, velmora::test::ScriptLines(lines));
        return Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + typed + "\"", "sh"},
                                  {"--headless", "--options-folder", Options, "--script", SetUpFile, "--script", "-",
                                   "--interactive"});
    }

    THostRunner Runner;
    std::string Store, Options, SetUpFile;
};

// Where the control stands when the line comes.
enum class TPlace {
    Hidden,
    HiddenPanel,
    UndockedPanel,
    Disabled,
    CaptionDrag,
    Menu,
    HeldButton,
    CaptionButton,
    UncapturedButton,
    Shown
};

struct TPlaceCase {
    TPlace Place;
    const char* Name;  // one word, as the session's echo lines name it
    std::vector<std::string> (*Apply)(const std::string& control);
    std::vector<std::string> (*Undo)(const std::string& control);
};

const TPlaceCase Places[] = {
    {TPlace::Hidden, "hidden", [](const std::string& c) { return std::vector<std::string>{"set " + c + " Visible False"}; },
     [](const std::string& c) { return std::vector<std::string>{"set " + c + " Visible True"}; }},
    {TPlace::HiddenPanel, "hidden-panel", [](const std::string&) { return std::vector<std::string>{"panel hide"}; },
     [](const std::string&) { return std::vector<std::string>{"panel show"}; }},
    {TPlace::UndockedPanel, "undocked-panel", [](const std::string&) { return std::vector<std::string>{"panel undock"}; },
     [](const std::string&) { return std::vector<std::string>{"panel dock"}; }},
    {TPlace::Disabled, "disabled", [](const std::string& c) { return std::vector<std::string>{"set " + c + " Enabled False"}; },
     [](const std::string& c) { return std::vector<std::string>{"set " + c + " Enabled True"}; }},
    {TPlace::CaptionDrag, "caption-drag",
     [](const std::string&) { return std::vector<std::string>{"press HostMainWindow 300 -10"}; },
     [](const std::string&) { return std::vector<std::string>{"release HostMainWindow"}; }},
    // The grid's command menu, open until Escape: it keeps the clicks and the keys.
    {TPlace::Menu, "menu",
     [](const std::string&) { return std::vector<std::string>{"expect-menu", "rclick Grid_DItems 300 100"}; },
     [](const std::string&) { return std::vector<std::string>{"key Escape"}; }},
    // The button held down on the categories grid, which keeps the mouse until the release and
    // takes the focus, so the keys go there.
    {TPlace::HeldButton, "held-button",
     [](const std::string&) { return std::vector<std::string>{"press Grid_Categories"}; },
     [](const std::string&) { return std::vector<std::string>{"release Grid_Categories"}; }},
    // The minimise button held, let go off it: nothing is minimised.
    {TPlace::CaptionButton, "caption-button",
     [](const std::string&) { return std::vector<std::string>{"press HostMainWindow 1012 -11"}; },
     [](const std::string&) {
         return std::vector<std::string>{"release HostMainWindow 500 300", "check HostMainWindow WindowState wsNormal"};
     }},
    // The second press of a double click on the caption maximises the main window and takes no
    // capture: the button it holds keeps the mouse all the same. The grid has the focus, so the
    // keys go there, as they do while the press on it holds.
    {TPlace::UncapturedButton, "uncaptured-button",
     [](const std::string&) {
         return std::vector<std::string>{"focus Grid_Categories", "click HostMainWindow 300 -10", "press HostMainWindow 300 -10",
                                         "check HostMainWindow WindowState wsMaximized"};
     },
     [](const std::string&) {
         return std::vector<std::string>{"release HostMainWindow", "set HostMainWindow WindowState wsNormal"};
     }},
    // Last: what acts here changes what the checks of the others read.
    {TPlace::Shown, "shown", [](const std::string&) { return std::vector<std::string>{}; },
     [](const std::string&) { return std::vector<std::string>{}; }},
};

struct TCommandCase {
    const char* Command;
    const char* Control;  // what the place hides, disables or undocks
    const char* Prepare;  // a line before the place is made, or ""
    const char* Line;
    // Where the line names the control, its refusals; where it does not (the keys), it acts
    // everywhere and goes where the system sends it.
    bool Aimed;
    const char* Check;     // a property of Control that shows whether the line acted, or ""
    const char* Before;    // its value before
    const char* Acted;     // its value after the line acted
    const char* Name = "";  // the case's name where another case has the same command
};

const TCommandCase Commands[] = {
    {"click", "Grid_Categories", "", "click Grid_Categories", true, "", "", ""},
    {"press", "Grid_Categories", "", "press Grid_Categories", true, "", "", ""},
    {"focus", "ProductionQuantityEdit", "", "focus ProductionQuantityEdit", true, "", "", ""},
    {"type", "ProductionQuantityEdit", "", "type ProductionQuantityEdit 5", true, "Text", "1000", "5"},
    {"ime", "ProductionQuantityEdit", "focus ProductionQuantityEdit", "ime 5", false, "Text", "1000", "5"},
    {"select", "CurrencyCombo", "", "select CurrencyCombo EUR", true, "Text", "USD", "EUR"},
    {"set", "ProductionQuantityEdit", "", "set ProductionQuantityEdit Value 42", true, "Text", "1000", "42"},
    {"key", "CurrencyCombo", "focus CurrencyCombo", "key Up", false, "Text", "USD", "JPY"},
    {"drop", "Grid_Categories", "", "drop Grid_Categories notes.txt", true, "", "", ""},
    {"treelist-click", "Grid_Categories", "", "treelist-click Grid_Categories 0", true, "", "", ""},
    // A cell and a header of the grid's hidden column, and the chevron of a band that shows none at
    // this width: what stands in their way is said after the hold and the grid's own state.
    {"treelist-click", "Grid_DItems", "", "treelist-click Grid_DItems 0 Transit", true, "", "", "", "treelistclickhidden"},
    {"treelist-header", "Grid_DItems", "", "treelist-header Grid_DItems Transit", true, "", "", ""},
    {"coolbar-chevron", "TopLevelCoolBar", "", "coolbar-chevron TopLevelCoolBar TopLevelToolBar", true, "", "", ""},
    {"wheel", "CurrencyCombo", "focus CurrencyCombo", "wheel CurrencyCombo 1", true, "Text", "USD", "JPY"},
};

// The refusal of an aimed line at a place; empty where it acts.
std::string Refusal(const TCommandCase& c, TPlace place) {
    const std::string control = c.Control;
    // set still sets a hidden or disabled control's own properties.
    const bool set = std::string(c.Command) == "set";
    switch (place) {
        case TPlace::Hidden:
            if (set) return std::string();
            [[fallthrough]];
        case TPlace::HiddenPanel:
        case TPlace::UndockedPanel: return control + " is not visible";
        case TPlace::Disabled: return set ? std::string() : control + " is disabled";
        case TPlace::CaptionDrag:
            // The press of the drag holds the button already.
            if (std::string(c.Command) == "press") return "press while the button is held (release it first)";
            return control + " is out of reach: moving or sizing holds the mouse";
        case TPlace::Menu: return control + " is out of reach: the open menu holds the mouse";
        case TPlace::HeldButton:
        case TPlace::UncapturedButton:
            if (std::string(c.Command) == "press") return "press while the button is held (release it first)";
            return control + " is out of reach: the button held by press holds the mouse (release it first)";
        case TPlace::CaptionButton:
            if (std::string(c.Command) == "press") return "press while the button is held (release it first)";
            return control + " is out of reach: the caption button holds the mouse";
        case TPlace::Shown: break;
    }
    // Reached, the control's own state answers.
    if (std::string(c.Command) == "coolbar-chevron") return "the band TopLevelToolBar of TopLevelCoolBar shows no chevron";
    if (std::string(c.Line).ends_with("Transit")) return "that cell of " + control + " is not shown";
    return std::string();
}

void PrintTo(const TCommandCase& c, std::ostream* out) { *out << c.Line; }

class HostTypedLineAt : public HostTypedLines, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(HostTypedLineAt, EachPlaceAnswersTheLineAndTheSessionGoesOn) {
    const TCommandCase& c = GetParam();
    std::vector<std::string> lines;
    std::string errors;
    bool acted = false;  // whether a line of an earlier place, or this one, acted
    auto add = [&](const std::string& line) {
        lines.push_back(line);
        return int(lines.size());
    };
    for (const TPlaceCase& place : Places) {
        const std::string name = place.Name;
        add("echo " + std::string(c.Command) + "-" + name);
        if (*c.Prepare) add(c.Prepare);
        for (const std::string& line : place.Apply(c.Control)) add(line);
        const int at = add(c.Line);
        if (std::string(c.Command) == "press" && place.Place == TPlace::Shown) add("release Grid_Categories");
        for (const std::string& line : place.Undo(c.Control)) add(line);
        // The host is alive and the next line runs.
        add("echo after-" + name);
        const std::string refusal = c.Aimed ? Refusal(c, place.Place) : std::string();
        // The keys act where they go: on the control only where it is shown.
        acted = acted || (c.Aimed ? refusal.empty() : place.Place == TPlace::Shown);
        if (*c.Check) add("check " + std::string(c.Control) + " " + c.Check + " " + (acted ? c.Acted : c.Before));
        if (!refusal.empty()) errors += "velmora-host: (standard input):" + std::to_string(at) + ": " + refusal + "\n";
    }
    THostRun session = Typed(lines);
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_EQ(errors, session.Errors);
    std::vector<std::string> order;
    for (const TPlaceCase& place : Places) {
        order.push_back("echo " + std::string(c.Command) + "-" + place.Name);
        order.push_back("echo after-" + std::string(place.Name));
    }
    order.push_back("host shut-down ends");
    EXPECT_TRUE(session.InOrder(order)) << session.Text();
}

INSTANTIATE_TEST_SUITE_P(Commands, HostTypedLineAt, ::testing::ValuesIn(Commands),
                         [](const ::testing::TestParamInfo<TCommandCase>& info) {
                             std::string name;
                             for (const char* p = *info.param.Name ? info.param.Name : info.param.Command; *p; ++p)
                                 if (*p != '-') name += *p;
                             return name;
                         });

// Whatever holds the mouse is said first, before the state of the control a line aims at: a hidden
// control during each hold answers with the hold, pointed at or acted on, and the session goes on.
TEST_F(HostTypedLines, AHoldIsSaidBeforeTheHiddenControlALineAimsAt) {
    const struct {
        const char* Name;
        std::vector<std::string> Apply, Undo;
        const char* Why;  // the refusal after "Grid_Categories is out of reach: "
    } holds[] = {
        {"caption-drag", {"press HostMainWindow 300 -10"}, {"release HostMainWindow"}, "moving or sizing holds the mouse"},
        {"menu", {"expect-menu", "rclick Grid_DItems 300 100"}, {"key Escape"}, "the open menu holds the mouse"},
        {"held-button", {"press Grid_DItems 300 100"}, {"release Grid_DItems 300 100"},
         "the button held by press holds the mouse (release it first)"},
        {"caption-button", {"press HostMainWindow 1012 -11"}, {"release HostMainWindow 500 300"},
         "the caption button holds the mouse"},
        {"uncaptured-button", {"click HostMainWindow 300 -10", "press HostMainWindow 300 -10"},
         {"release HostMainWindow", "set HostMainWindow WindowState wsNormal"},
         "the button held by press holds the mouse (release it first)"},
    };
    const std::vector<std::string> aimed = {"click Grid_Categories", "treelist-click Grid_Categories 0",
                                            "treelist-header Grid_Categories Categories",
                                            "wheel Grid_Categories 1", "focus Grid_Categories",
                                            "set Grid_Categories Visible True"};
    std::vector<std::string> lines = {"set Grid_Categories Visible False"};
    std::string errors;
    std::vector<std::string> order;
    for (const auto& hold : holds) {
        lines.push_back("echo " + std::string(hold.Name));
        order.push_back(lines.back());
        lines.insert(lines.end(), hold.Apply.begin(), hold.Apply.end());
        for (const std::string& line : aimed) {
            lines.push_back(line);
            errors += "velmora-host: (standard input):" + std::to_string(lines.size()) +
                      ": Grid_Categories is out of reach: " + hold.Why + "\n";
        }
        lines.insert(lines.end(), hold.Undo.begin(), hold.Undo.end());
    }
    // Still hidden: set, too, was refused each time.
    lines.push_back("check Grid_Categories Visible False");
    lines.push_back("echo held");
    order.push_back(lines.back());
    order.push_back("host shut-down ends");
    THostRun session = Typed(lines);
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_EQ(errors, session.Errors);
    EXPECT_TRUE(session.InOrder(order)) << session.Text();
}

// A panel undocked and shown has a window of its own, which the main window, activated by a
// click, covers: every line aimed at the panel's controls is refused and changes nothing. Docked
// again, the panel lies in the main window, and the same lines act.
TEST_F(HostTypedLines, ALineAimedUnderAnotherWindowIsRefused) {
    const std::vector<std::pair<std::string, std::string>> aimed = {
        {"type ProductionQuantityEdit 63", "ProductionQuantityEdit"},
        {"click ProductionQuantityEdit", "ProductionQuantityEdit"},
        {"dblclick ProductionQuantityEdit", "ProductionQuantityEdit"},
        {"rclick ProductionQuantityEdit", "ProductionQuantityEdit"},
        {"press ProductionQuantityEdit", "ProductionQuantityEdit"},
        {"drag ProductionQuantityEdit 2 2 20 2", "ProductionQuantityEdit"},
        {"focus ProductionQuantityEdit", "ProductionQuantityEdit"},
        {"select CurrencyCombo EUR", "CurrencyCombo"},
        {"wheel CurrencyCombo 1", "CurrencyCombo"},
        {"drop Grid_Categories notes.txt", "Grid_Categories"},
        {"treelist-click Grid_Categories 0", "Grid_Categories"},
        {"treelist-header Grid_Categories Categories", "Grid_Categories"},
        {"treelist-collapse Grid_Categories 0", "Grid_Categories"},
    };
    std::vector<std::string> lines = {"panel undock", "panel show", "click StatusBar", "echo covered"};
    std::string errors;
    for (const auto& [line, control] : aimed) {
        lines.push_back(line);
        errors += "velmora-host: (standard input):" + std::to_string(lines.size()) + ": " + control +
                  " lies under another window (HostMainWindow)\n";
    }
    lines.insert(lines.end(), {"check ProductionQuantityEdit Text 1000", "check CurrencyCombo Text USD", "panel dock",
                               "echo docked", "select CurrencyCombo EUR", "type ProductionQuantityEdit 63",
                               "check CurrencyCombo Text EUR", "check ProductionQuantityEdit Text 63"});
    THostRun session = Typed(lines);
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_EQ(errors, session.Errors);
    EXPECT_TRUE(session.InOrder({"echo covered", "echo docked", "host shut-down ends"})) << session.Text();
}

// A failed menu line closes the menu it ran in, as Escape would: no menu is open after it, and the
// next menu and modal form the session announces are met, not taken for the old menu's.
TEST_F(HostTypedLines, AFailedMenuLineClosesItsMenu) {
    THostRun session = Typed({"expect-menu", "rclick Grid_DItems 300 100", "select menu Lock", "echo after",
                              "items menu", "expect-menu", "rclick Grid_DItems 300 100",
                              "expect-modal TCreateDItemWizard cancel", "select menu \"Create Design Item...\"",
                              "echo chosen"});
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_EQ("velmora-host: (standard input):3: the menu has no enabled item Lock\n"
              "velmora-host: (standard input):5: no menu is open\n",
              session.Errors);
    EXPECT_TRUE(session.InOrder({"echo after", "echo chosen", "host shut-down ends"})) << session.Text();
}

// Seeded walks of a person's lines: the panel hidden, shown, undocked and docked between lines
// that focus its controls and type into them. Many lines are refused; none ends the host, and each
// walk runs to its last line.
TEST_F(HostTypedLines, SeededWalksOfHidingDockingFocusingAndTypingRunToTheirEnd) {
    const std::vector<std::string> steps = {
        "panel hide", "panel show", "panel undock", "panel dock",
        "focus CurrencyCombo", "focus Grid_DItems", "focus ProductionQuantityEdit", "focus WorkspaceCombo",
        "focus Grid_Categories", "type CurrencyCombo 1", "type ProductionQuantityEdit 7", "type Grid_DItems a",
        "type x", "key Tab", "key Down", "select TopLevelTabs Admin", "select TopLevelTabs D-Items",
        "select CurrencyCombo EUR", "click Grid_DItems", "click Grid_Categories", "set CurrencyCombo Enabled False",
        "set CurrencyCombo Enabled True",
    };
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<size_t> pick(0, steps.size() - 1);
        std::vector<std::string> lines;
        for (int i = 0; i < 2000; ++i) lines.push_back(steps[pick(random)]);
        // Shown again at the end, so that the stop finds the panel as it started.
        lines.insert(lines.end(), {"panel dock", "panel show", "echo walked"});
        THostRun walk = Typed(lines);
        EXPECT_EQ(0, walk.ExitCode) << walk.Errors.substr(walk.Errors.size() > 2000 ? walk.Errors.size() - 2000 : 0);
        EXPECT_TRUE(walk.InOrder({"echo walked", "host shut-down ends"})) << walk.Errors.substr(0, 2000);
        EXPECT_EQ(std::string::npos, walk.Errors.find("terminate called")) << walk.Errors.substr(0, 2000);
    }
}

}  // namespace
