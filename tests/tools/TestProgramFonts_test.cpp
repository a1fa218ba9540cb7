// The test programs draw with the fonts tools/setup.sh installs and no others, whatever else the
// machine holds and whatever language the environment names: a desktop's ghostscript fonts would
// draw a PDF's Helvetica, which the sample documents do not embed, as Nimbus Sans instead of
// Liberation Sans, and under zh_CN fontconfig would take WenQuanYi Micro Hei for it; the pictures
// would differ. Their fontconfig cache is the build's, never the system's or the user's.
#include "platform/gdi/Surface.h"
#include "platform/vcl/PdfPageRenderer.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DocumentsFixture.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// The font files a configuration offers (the program's own by default).
std::set<std::string> OfferedFontFiles(FcConfig* configuration = nullptr) {
    std::set<std::string> files;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(configuration, any, objects);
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

const std::string SystemFontFolder = "/usr/share/fonts/truetype/";

// The test programs' configuration read for a copy of the set-up's font folders in `root`, with its
// file and cache in `folder`: the build's configuration with the system's font folder replaced.
std::unique_ptr<FcConfig, void (*)(FcConfig*)> ConfigurationOver(const std::string& root, const TTempFolder& folder) {
    std::string text = TTempFolder::Read(test::TestFontsConfiguration());
    for (size_t at = text.find(SystemFontFolder); at != std::string::npos; at = text.find(SystemFontFolder, at + root.size()))
        text.replace(at, SystemFontFolder.size(), root);
    const std::string cache = "<cachedir>" + test::BinaryDir() + "/test-fonts/cache</cachedir>";
    const size_t at = text.find(cache);
    if (at != std::string::npos) text.replace(at, cache.size(), "<cachedir>" + folder.File("cache") + "</cachedir>");
    const std::string file = folder.File("fonts.conf");
    TTempFolder::Write(file, text);
    std::unique_ptr<FcConfig, void (*)(FcConfig*)> configuration(FcConfigCreate(), FcConfigDestroy);
    if (!FcConfigParseAndLoad(configuration.get(), reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
        !FcConfigBuildFonts(configuration.get()))
        configuration.reset();
    return configuration;
}

// Another package's font in a set-up package's folder (fonts-wqy-zenhei beside fonts-wqy-microhei,
// fonts-dejavu-extra beside fonts-dejavu-core) is not offered: the configuration names the set-up's
// files, not their folders. Shown on a copy of the folders in the test's own.
TEST(TestProgramFonts, AFontAnotherPackagePutsBesideTheSetUpsFilesIsNotOffered) {
    TTempFolder folder;
    const std::string root = folder.File("truetype") + "/";
    std::set<std::string> copied;
    for (const std::string& file : SetUpFontFiles) {
        const std::string copy = root + file.substr(SystemFontFolder.size());
        std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
        std::filesystem::copy_file(file, copy);
        copied.insert(copy);
    }
    const struct {
        const char* From;
        const char* To;
    } others[] = {
        {"wqy/wqy-microhei.ttc", "wqy/wqy-zenhei.ttc"},
        {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Oblique.ttf"},
        {"liberation2/LiberationSans-Regular.ttf", "liberation2/LiberationSansNarrow-Regular.ttf"},
    };
    for (const auto& other : others) std::filesystem::copy_file(root + other.From, root + other.To);

    const auto configuration = ConfigurationOver(root, folder);
    ASSERT_TRUE(configuration) << TTempFolder::Read(folder.File("fonts.conf"));
    EXPECT_EQ(copied, OfferedFontFiles(configuration.get()));
}

// The sample documents' PDF (DOC-1's revision A: Helvetica, not embedded) as the preview draws it
// (poppler asks fontconfig for the face), against its picture drawn with Liberation Sans.
TEST(TestProgramFonts, ThePdfPreviewDrawsAFontThePdfDoesNotEmbedWithTheSetUpsFont) {
    const std::string pdf = TTempFolder::Read(test::documents::DocumentsStoredFile(test::documents::DOC1_A));
    std::string error;
    const auto document = web::TPdfDocument::FromBytes(pdf, &error);
    ASSERT_TRUE(document) << error;
    double width = 0, height = 0;
    document->PageSize(0, width, height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    cairo_t* cr = cairo_create(surface);
    EXPECT_TRUE(document->Render(0, cr, 1));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    HBITMAP picture = gdi::CreateSurfaceBitmap(int(width), int(height));
    const gdi::TPixelAccess pixels = gdi::BitmapPixels(picture);
    for (int y = 0; y < int(height); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                            y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < int(width); ++x) pixels.Row(y)[x] = from[x] | 0xFF000000u;
    }
    cairo_surface_destroy(surface);
    // The two lines of text.
    EXPECT_TRUE(test::MatchesGolden(picture, "fonts/sample_pdf_page.png", RECT{40, 50, 580, 150}));
    DeleteObject(picture);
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
