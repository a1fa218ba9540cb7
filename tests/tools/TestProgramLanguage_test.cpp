// A test program runs in one language whatever the environment of the person running it names: it
// draws with the set-up's fonts (fontconfig matches for one language), the programs it starts run
// in a locale the machine has (bash warns on every start under one it lacks), and the product
// under test speaks US English.
#include "platform/win/Locale.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::HandRunEnvironment;
using test::RunProgramWithEnvironment;
using test::TTempFolder;

TEST(TestProgramLanguage, WhatATestStartsRunsInALocaleTheMachineHas) {
    // The locale the environment names ("" reads LC_ALL, LC_* and LANG) is one the machine has.
    const locale_t named = ::newlocale(LC_ALL_MASK, "", locale_t(0));
    EXPECT_NE(locale_t(0), named);
    if (named) ::freelocale(named);
    TTempFolder folder;
    const auto run = test::RunCommandIn({"/bin/bash", "-c", "echo started"}, folder, environ);
    EXPECT_EQ(0, run.Exit);
    EXPECT_EQ("started\n", run.Out);
    EXPECT_EQ("", run.Err);
    EXPECT_EQ(LOCALE_ENGLISH_US, GetUserDefaultLCID());
}

// The checks above and the fonts' run in a test program started, as a person would run it, under
// each environment.
TEST(TestProgramLanguage, UnderAnyLanguageATestProgramDrawsWithTheSetUpsFontsInALocaleTheMachineHas) {
    const std::vector<std::string> checks = {
        "TestProgramFonts.ATestProgramSeesTheSetUpsFontsOnlyAndCachesThemInTheBuild",
        "TestProgramFonts.ThePdfPreviewDrawsAFontThePdfDoesNotEmbedWithTheSetUpsFont",
        "TestProgramLanguage.WhatATestStartsRunsInALocaleTheMachineHas",
    };
    std::string filter = "--gtest_filter=";
    for (const std::string& check : checks) filter += check + ":";

    TTempFolder searched;
    TTempFolder::Write(searched.File("fonts.conf"), "<fontconfig><dir>/usr/share/fonts</dir><cachedir>" +
                                                        searched.File("cache") + "</cachedir></fontconfig>");
    const struct {
        const char* Name;
        std::vector<std::string> Variables;
    } cases[] = {
        {"Chinese", {"LANG=zh_CN.UTF-8"}},
        {"Japanese fonts", {"FC_LANG=ja"}},
        {"Korean characters", {"LC_CTYPE=ko_KR.UTF-8"}},
        {"Persian, messages in Hebrew or Arabic", {"LANG=fa_IR.UTF-8", "LANGUAGE=he:ar"}},
        {"a locale the machine lacks", {"LC_ALL=xx_YY.UTF-8"}},
        {"a font sysroot", {"FONTCONFIG_SYSROOT=/nonexistent"}},
        {"another configuration's folder", {"FONTCONFIG_PATH=" + searched.Path().string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder, home, temporary;
        std::vector<std::string> environment = HandRunEnvironment(home, temporary);
        environment.insert(environment.end(), c.Variables.begin(), c.Variables.end());
        const auto run = RunProgramWithEnvironment("tools_tests", {filter}, folder, environment);
        EXPECT_EQ(0, run.Exit) << run.Out << run.Err;
        for (const std::string& check : checks)
            EXPECT_NE(std::string::npos, run.Out.find("[       OK ] " + check)) << run.Out;
    }
}

}  // namespace
}  // namespace velmora
