/*
 * Checks the host's translation table and its font changes, first by direct calls and then through
 * whole scripted runs of the host. The direct tests load a table file, ask the manager for texts
 * by section and key, and look for the matching lines in the host's log. The scripted ones set
 * everything up before "start" and judge the run by its exit code and the order of its log lines.
 * Table, font change and log are shared beyond a single test, so the fixture clears them around
 * each one. While no table is loaded there is no manager at all.
 */
#include "host/HostTranslation.h"

#include "host/HostLog.h"
#include "platform/com/WideString.h"
#include "rtl/RT_ClientServerInterface.h"
#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

class HostTranslation : public ::testing::Test {
protected:
    // Lines left by an earlier test could otherwise satisfy the searches in the log.
    HostTranslation() { HostLog().Clear(); }
    ~HostTranslation() override {
        // The table test begins by expecting no manager and the font test by expecting no change,
        // so neither setting may outlive its test.
        ClearTranslationTable();
        HostFontUpdate() = THostFontUpdate{};
    }
    // The manager's answer for a key in a section ("" when it has none).
    std::string Lookup(const std::string& section, const std::string& key) {
        // The manager remembers the section between calls, so it is set anew for each lookup and
        // the order of the cases does not matter. A missing manager gives a text of its own, which
        // keeps it apart from a missing key.
        auto manager = HostTranslationManager().As<ITranslationManager>();
        if (!manager) return "(no manager)";
        EXPECT_EQ(S_OK, manager->SetSection(WideString(section).c_bstr()));
        WideString text;
        int32_t found = -1;
        EXPECT_EQ(S_OK, manager->Translate(WideString("Context").c_bstr(), WideString(key).c_bstr(), text.Put(), &found));
        // The found flag decides, not the text. An entry with an empty text would therefore look
        // like a miss here.
        return found ? text.ToUtf8() : "";
    }
    TTempFolder FTemp;
};

TEST_F(HostTranslation, TheTableAnswersBySectionAndKey) {
    EXPECT_FALSE(HostTranslationManager());
    const std::string file = FTemp.File("table.txt");
    // Mixes both kinds of line ending, and no text may keep a stray "\r". It also holds a ";"
    // comment, a repeated key, "=" inside quotes, a doubled quote that stays doubled in the key, a
    // line without "=" and the same key in two sections.
    TTempFolder::Write(file,
                       "; translations of the module's forms\r\n"
                       "[DesignLibraryForm]\r\n"
                       "Caption.'Velmora'=Welmora\r\n"
                       "Caption.'a=b'=c=d\n"
                       "Caption.'Don''t'=Nicht\n"
                       "Caption.'Velmora'=Second\n"
                       "no equals sign here\n"
                       "\n"
                       "[Other]\n"
                       "Caption.'Velmora'=Anders\n"
                       "Hint.''=Tafel\n");
    std::string error;
    ASSERT_TRUE(LoadTranslationTable(file, error)) << error;
    struct Case {
        const char* Section;
        const char* Key;
        const char* Text;
    };
    // The last three are misses: a key that only another section has, the empty section, and a
    // section the file lacks.
    const Case cases[] = {
        {"DesignLibraryForm", "Caption.'Velmora'", "Welmora"},  // the first of two equal keys counts
        {"DesignLibraryForm", "Caption.'a=b'", "c=d"},          // "=" inside the quotes belongs to the key
        {"DesignLibraryForm", "Caption.'Don''t'", "Nicht"},
        {"Other", "Caption.'Velmora'", "Anders"},
        {"Other", "Hint.''", "Tafel"},
        {"DesignLibraryForm", "Hint.''", ""},
        {"", "Caption.'Velmora'", ""},
        {"Missing", "Caption.'Velmora'", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Text, Lookup(c.Section, c.Key)) << c.Section << " " << c.Key;
    auto manager = HostTranslationManager().As<ITranslationManager>();
    int32_t active = 0;
    EXPECT_EQ(S_OK, manager->GetActive(&active));
    EXPECT_EQ(1, active);
    const auto& log = HostLog().Lines();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "translation table line 7 has no \"=\": \"no equals sign here\""));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "translation SetSection \"Other\""));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                   "translation Translate section=\"Other\" context=\"Context\" key=\"Hint.''\" -> \"Tafel\""));
    // A file that cannot be read fails the load, and the error names it.
    EXPECT_FALSE(LoadTranslationTable(FTemp.File("missing.txt"), error));
    EXPECT_NE(std::string::npos, error.find("missing.txt"));
}

TEST_F(HostTranslation, TheHostChangesAFontsFaceOrCharacterSetAsTold) {
    LOGFONTA font;
    std::strcpy(font.lfFaceName, "Arial");
    font.lfCharSet = 0;
    // With the default THostFontUpdate nothing is changed, and the result says so.
    EXPECT_FALSE(UpdateHostFont(font));
    EXPECT_STREQ("Arial", font.lfFaceName);
    HostFontUpdate() = {THostFontUpdate::NewFace, "MS Mincho", 0};
    EXPECT_TRUE(UpdateHostFont(font));
    EXPECT_STREQ("MS Mincho", font.lfFaceName);
    // The empty face belongs to an update of the character set only, so it must not overwrite the
    // "MS Mincho" set just before.
    HostFontUpdate() = {THostFontUpdate::NewCharset, "", 128};
    EXPECT_TRUE(UpdateHostFont(font));
    EXPECT_EQ(128, font.lfCharSet);
    EXPECT_STREQ("MS Mincho", font.lfFaceName);
}

TEST_F(HostTranslation, TheFormRuntimeAsksTheManagerAtStartUp) {
    const std::string file = FTemp.File("table.txt");
    TTempFolder::Write(file, "[DesignLibraryForm]\nCaption.'Velmora'=Welmora\n");
    THostRunner runner;
    // The settings come before "start"; the last test shows system-charset being refused after it.
    THostRun run = runner.Run("preference UseLocalizedDialogs on\ntranslation-table " + file +
                              "\nfont-update charset 128\nsystem-charset 128\nstart\nstop\n");
    EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    // The manager is fetched and asked whether it is active after Rt_forms starts and before
    // Rt_RecentExpressions does.
    EXPECT_TRUE(run.InOrder({"module start Rt_forms", "export ClientAPI_GetTranslationManager",
                             "translation GetActive -> 1", "module start Rt_RecentExpressions"}))
        << run.Text();
    // Rt_forms finishes between the host's release of the module and its unloading.
    EXPECT_TRUE(run.InOrder({"host released the module", "module finish Rt_forms", "host unloaded the module"}));
    // Without a table the host has no manager and the start-up asks nothing more.
    THostRun plain = runner.Run("start\nstop\n");
    EXPECT_EQ(0, plain.ExitCode);
    EXPECT_FALSE(plain.Has("translation GetActive -> 1"));
    // Wider than the check before it: no log line at all may begin with "translation ".
    EXPECT_TRUE(plain.Starting("translation ").empty());
}

// The panel form is read at start-up under the manager's section of its name; with localized
// dialogs on its caption, and so the dock's title, is the table's; with them off it stays.
TEST_F(HostTranslation, TheDockShowsThePanelsTranslatedTitleWithLocalizedDialogsOn) {
    const std::string file = FTemp.File("table.txt");
    TTempFolder::Write(file, "[DesignLibraryForm]\nCaption.'Velmora'=Welmora\n");
    THostRunner runner;
    // Both runs load the same table, so only the preference can account for a different title.
    for (const bool localized : {true, false}) {
        SCOPED_TRACE(localized ? "localized dialogs on" : "localized dialogs off");
        const std::string title = localized ? "Welmora" : "Velmora";
        THostRun run = runner.Run(std::string("preference UseLocalizedDialogs ") + (localized ? "on" : "off") +
                                  "\ntranslation-table " + file + "\nstart\ndock-rect\nstop\n");
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        // The view is docked under the name "Velmora" in both runs. Only its title is translated.
        EXPECT_TRUE(run.InOrder({"module start Rt_forms", "module start Rt_RecentExpressions", "client RegisterPanelView",
                                 "host docks panel view \"Velmora\"", "ServerFactory -> 0x00000000"}))
            << run.Text();
        // The form's texts are read between its section and the empty one, before it is docked.
        EXPECT_TRUE(run.InOrder({"translation SetSection \"DesignLibraryForm\"",
                                 "translation Translate section=\"DesignLibraryForm\" context=\"DesignLibraryForm\" "
                                 "key=\"Caption.'Velmora'\" -> \"Welmora\"",
                                 "translation SetSection \"\"", "client RegisterPanelView", "host dock title \"" + title + "\""}))
            << run.Text();
        // The form's section is entered exactly once, with localized dialogs off as well: the
        // table is asked in both runs, and the preference decides whether its answer reaches the
        // title.
        EXPECT_EQ(1, run.Count("translation SetSection \"DesignLibraryForm\""));
        EXPECT_TRUE(run.Has("dock panel 4 43 686 714 title \"" + title + "\""));
        // The other title must not show up even for a moment, for example "Velmora" docked first
        // and replaced by "Welmora" later.
        EXPECT_FALSE(run.Has(std::string("host dock title \"") + (localized ? "Velmora" : "Welmora") + "\""));
        EXPECT_TRUE(run.InOrder({"host released the module", "module finish Rt_forms", "host unloaded the module"}));
    }
}

TEST_F(HostTranslation, BadWordsOfTheNewCommandsAreScriptErrors) {
    THostRunner runner;
    // In turn: a file that does not exist, a character set beyond the 255 that the one-byte
    // lfCharSet can hold, a word font-update does not take, a value that is no number, and a valid
    // command given too late, after "start".
    for (const char* script : {"translation-table /nonexistent/table.txt\n", "font-update charset 300\n",
                               "font-update size 12\n", "system-charset x\n", "start\nsystem-charset 128\n"}) {
        SCOPED_TRACE(script);
        // Exit code 2 marks the script error; the good runs above end with 0.
        EXPECT_EQ(2, runner.Run(script).ExitCode);
    }
}

}  // namespace
