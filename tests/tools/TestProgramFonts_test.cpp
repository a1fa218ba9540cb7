// The test programs draw with the fonts tools/setup.sh installs and no others, whatever else the
// machine holds: a desktop's ghostscript fonts would draw a PDF's Helvetica, which the sample
// documents do not embed, as Nimbus Sans instead of Liberation Sans, and the pictures would differ.
// Their fontconfig cache is the build's, never the system's or the user's.
#include "tests/support/BuildPaths.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::HandRunEnvironment;
using test::RunProgramWithEnvironment;
using test::TTempFolder;

// The files of fonts-dejavu-core, fonts-liberation2 and fonts-wqy-microhei. (fonts-wine's faces are
// opened by path, outside fontconfig: see platform/gdi/FontPackage.h.)
const std::set<std::string> SetUpFontFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

std::set<std::string> OfferedFontFiles() {
    std::set<std::string> files;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, any, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.insert(reinterpret_cast<const char*>(file));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(any);
    return files;
}

std::vector<std::string> CacheFolders() {
    std::vector<std::string> folders;
    FcStrList* list = FcConfigGetCacheDirs(nullptr);
    while (FcChar8* folder = FcStrListNext(list)) folders.emplace_back(reinterpret_cast<const char*>(folder));
    FcStrListDone(list);
    return folders;
}

// The file fontconfig draws a family with (as poppler draws a font a PDF does not embed).
std::string MatchedFile(const char* pattern) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    FcPatternDestroy(wanted);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    return file;
}

TEST(TestProgramFonts, ATestProgramSeesTheSetUpsFontsOnlyAndCachesThemInTheBuild) {
    EXPECT_EQ(SetUpFontFiles, OfferedFontFiles());
    EXPECT_EQ(std::vector<std::string>{test::BinaryDir() + "/test-fonts/cache"}, CacheFolders());

    // PDF's standard faces and the generic families go to the set-up's metric-compatible fonts;
    // an italic DejaVu Sans is the upright face slanted (fonts-dejavu-extra's oblique is not set up).
    const struct {
        const char* Pattern;
        const char* File;
    } cases[] = {
        {"Helvetica", "liberation2/LiberationSans-Regular.ttf"},
        {"Helvetica:bold", "liberation2/LiberationSans-Bold.ttf"},
        {"Times", "liberation2/LiberationSerif-Regular.ttf"},
        {"Courier", "liberation2/LiberationMono-Regular.ttf"},
        {"Arial", "liberation2/LiberationSans-Regular.ttf"},
        {"sans-serif", "dejavu/DejaVuSans.ttf"},
        {"serif", "dejavu/DejaVuSerif.ttf"},
        {"monospace", "dejavu/DejaVuSansMono.ttf"},
        {"DejaVu Sans:italic", "dejavu/DejaVuSans.ttf"},
        {"sans-serif:lang=zh-cn", "wqy/wqy-microhei.ttc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string("/usr/share/fonts/truetype/") + c.File, MatchedFile(c.Pattern)) << c.Pattern;
}

// A test program run by hand, or started by a test with an environment of its own choosing, even
// one naming another configuration, still takes the tests' fonts.
TEST(TestProgramFonts, AProgramStartedWithAnotherEnvironmentStillSeesTheSetUpsFonts) {
    TTempFolder folder, home, temporary;
    const std::string everyFont = folder.File("every-font.conf");
    TTempFolder::Write(everyFont, "<fontconfig><dir>/usr/share/fonts</dir><cachedir>" + folder.File("cache") +
                                      "</cachedir></fontconfig>");
    std::vector<std::string> environment = HandRunEnvironment(home, temporary);
    environment.push_back("FONTCONFIG_FILE=" + everyFont);
    const auto run = RunProgramWithEnvironment(
        "tools_tests", {"--gtest_filter=TestProgramFonts.ATestProgramSeesTheSetUpsFontsOnlyAndCachesThemInTheBuild"},
        folder, environment);
    EXPECT_EQ(0, run.Exit) << run.Out << run.Err;
    EXPECT_NE(std::string::npos, run.Out.find("[  PASSED  ] 1 test")) << run.Out;
}

}  // namespace
}  // namespace velmora
