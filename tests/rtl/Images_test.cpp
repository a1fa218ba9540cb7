/*
 * Exercises the module's main image list: the designed images it starts with, the bitmaps and
 * shell icons appended when a name is first asked for, and the image a host names for a document
 * kind. A fixture points the temporary, special and host folders into one scratch folder and frees
 * the list around each test, so added indexes start again after the designed images. Lookups
 * answer an index or -1, and several tests confirm one by drawing it and reading a pixel. The
 * tests without the fixture rerun the packing tool and ask the shell directly.
 */
#include "tests/support/BuildPaths.h"
#include "rtl/Images.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/win/Modules.h"
#include "platform/win/Shell.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace velmora;
using velmora::test::TTempFolder;
using velmora::test::TTestClient;
namespace fs = std::filesystem;

// A 16 x 16 bitmap file: Colour inside, fuchsia (its key) at the edge.
void WriteBitmap(const std::string& file, uint32_t colour) {
    fs::create_directories(fs::path(file).parent_path());
    TTempFolder::Write(file, gdi::BitmapFileBytes(16, 16, 24, [&](int x, int y) {
                           // Column 0 and row 15 get fuchsia, so a test samples (5, 5) for the
                           // picture's colour and (0, 5) for a transparent spot.
                           return (x == 0 || y == 15) ? 0xFFFF00FFu : colour;
                       }));
}

// The colour of a pixel of an image of the main list drawn on white.
COLORREF DrawnPixel(int index, int x, int y) {
    // The image is drawn over white in memory, so a transparent pixel reads back as RGB(255, 255,
    // 255) and a painted one as its own colour.
    HBITMAP bitmap = gdi::CreateSurfaceBitmap(16, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    ImageList_Draw(GetMainImageList()->Handle(), index, dc, 0, 0, ILD_NORMAL);
    const COLORREF c = gdi::BitmapPixels(bitmap).ColorAt(x, y);
    // The DC goes first: GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(dc);
    DeleteObject(bitmap);
    return c;
}

// Gives each test its own folders, a fresh image list and a test client. All of these are settings
// of the whole process, so the destructor has to put them back.
class ImagesTest : public ::testing::Test {
protected:
    ImagesTest() {
        const char* tmp = std::getenv("TMPDIR");
        FSavedTmp = tmp ? tmp : "";
        // An unset TMPDIR and an empty one are told apart, since the destructor must unset the
        // first and restore the second.
        FHadTmp = tmp != nullptr;
        fs::create_directories(TempRoot());
        setenv("TMPDIR", TempRoot().c_str(), 1);
        win::SetSpecialFolderRoot(FTemp.File("home"));
        velmora::SetHostFolder(FTemp.Path().string() + "/");
        // A list left by an earlier test would still hold its added bitmaps and shift the indexes
        // expected here.
        FreeMainImageList();
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
    }
    ~ImagesTest() override {
        // The client is withdrawn while the Client member still holds its reference; members are
        // destroyed after this body has run.
        SetClient(nullptr);
        FreeMainImageList();
        velmora::SetHostFolder("");
        win::SetSpecialFolderRoot("");
        if (FHadTmp) setenv("TMPDIR", FSavedTmp.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    std::string TempRoot() const { return FTemp.File("tmp"); }
    std::string DocumentImages() const { return FTemp.File("System/DocumentImages") + "/"; }
    std::string Buttons() const { return FTemp.File("System/Buttons") + "/"; }
    // Every file under the test's folder but the host's bitmaps.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(FTemp.Path()))
            if (entry.is_regular_file() && entry.path().string().find("/System/") == std::string::npos)
                files.insert(fs::relative(entry.path(), FTemp.Path()).string());
        return files;
    }

    TTempFolder FTemp;
    ComPtr<TTestClient> Client;
    std::string FSavedTmp;
    bool FHadTmp = false;
};

TEST_F(ImagesTest, TheDesignedImagesLoadAndTheTableDescribesEach) {
    TCustomImageList* list = GetMainImageList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(MainImageCount, list->Count());
    EXPECT_EQ(16, list->Width());
    EXPECT_EQ(16, list->Height());
    EXPECT_EQ(list, GetMainImageList());
    for (int i = 0; i < MainImageCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i, MainImages[i].Index);
        EXPECT_NE(std::string(), MainImages[i].Picture);
        EXPECT_NE(std::string(), MainImages[i].Meaning);
    }
    for (int i : {3, 4, 6, 8, 9, 24, 37, 94, 114, 115, 117, 150, 182}) EXPECT_STRNE("spare", MainImages[i].Meaning) << i;
    // rfind from position 0 can match at 0 alone, so 0 means that the meaning starts with
    // "currency " and npos that it does not.
    for (int i = MainImage::FirstCurrencyFlag; i <= MainImage::LastCurrencyFlag; ++i)
        EXPECT_EQ(0, std::string(MainImages[i].Meaning).rfind("currency ", 0)) << i;
}

TEST_F(ImagesTest, DesignedPicturesFitTheirUse) {
    // Done is green, failed red, both transparent at the corner.
    const COLORREF done = DrawnPixel(MainImage::StepDone, 6, 12);
    EXPECT_GT(GetGValue(done), 2 * GetRValue(done));
    const COLORREF failed = DrawnPixel(MainImage::StepFailed, 8, 8);
    EXPECT_GT(GetRValue(failed), 2 * GetGValue(failed));
    EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(MainImage::StepDone, 0, 0));
    // The Japanese flag has its red disc in the middle on white.
    EXPECT_EQ(RGB(0xD0, 0x20, 0x20), DrawnPixel(195, 7, 7));
    EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(195, 3, 4));
}

TEST_F(ImagesTest, ANameInAnyCaseLoadsItsBitmapOnce) {
    WriteBitmap(DocumentImages() + "X.bmp", 0xFF2050D0);
    const int count = GetMainImageList()->Count();
    const int index = GetImageIndexByName("X");
    // An added picture goes to the end, so its index equals the count before it: after 200 images
    // it would get 200.
    EXPECT_EQ(count, index);
    EXPECT_EQ(index, GetImageIndexByName("x"));
    EXPECT_EQ(count + 1, GetMainImageList()->Count());
    EXPECT_EQ(RGB(0x20, 0x50, 0xD0), DrawnPixel(index, 5, 5));
    EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(index, 0, 5));  // the key colour is transparent
}

TEST_F(ImagesTest, ANameOnlyInTheButtonsFolderLoadsFromThere) {
    WriteBitmap(Buttons() + "Refresh.bmp", 0xFF20A020);
    const int index = GetImageIndexByName("Refresh");
    ASSERT_GE(index, MainImageCount);
    EXPECT_EQ(RGB(0x20, 0xA0, 0x20), DrawnPixel(index, 5, 5));
    // The document images folder comes first.
    WriteBitmap(DocumentImages() + "Both.bmp", 0xFFD02020);
    WriteBitmap(Buttons() + "Both.bmp", 0xFF20A020);
    EXPECT_EQ(RGB(0xD0, 0x20, 0x20), DrawnPixel(GetImageIndexByName("Both"), 5, 5));
}

TEST_F(ImagesTest, AMissIsNotRememberedSoTheFileIsFoundOnceItAppears) {
    const int count = GetMainImageList()->Count();
    EXPECT_EQ(-1, GetImageIndexByName("Later"));
    EXPECT_EQ(-1, GetImageIndexByName(""));
    EXPECT_EQ(count, GetMainImageList()->Count());
    WriteBitmap(DocumentImages() + "Later.bmp", 0xFF2050D0);
    // The index equals the old count, so the failed lookups left no placeholder in the list.
    EXPECT_EQ(count, GetImageIndexByName("Later"));
}

TEST_F(ImagesTest, BadNamesAndBadFilesGiveNoPicture) {
    // This is a real bitmap one level above DocumentImages, where ../Secret would lead. The -1
    // below therefore means that the name was refused, not that the file is absent.
    WriteBitmap(FTemp.File("System/Secret.bmp"), 0xFF2050D0);
    fs::create_directories(DocumentImages());
    TTempFolder::Write(DocumentImages() + "Broken.bmp", "not a bitmap at all");
    const int count = GetMainImageList()->Count();
    for (const char* name : {"../Secret", "..\\Secret", "/etc/passwd", "Broken", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(-1, GetImageIndexByName(name));
    }
    EXPECT_EQ(count, GetMainImageList()->Count());
}

TEST_F(ImagesTest, AnUnknownKindGetsTheShellsIconAndLeavesNoFile) {
    const std::set<std::string> before = Files();
    const int index = GetImageIndexByName("UNKNOWN.xyz");
    ASSERT_GE(index, MainImageCount);
    EXPECT_EQ(index, GetImageIndexByName("unknown.XYZ"));
    // Getting the icon may need a file of that kind for a moment; equal sets before and after show
    // that nothing stays behind.
    EXPECT_EQ(before, Files());
    // The shell's icon for ".xyz" files: a page (white inside) with the kind's band.
    EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(index, 5, 3));
    const int other = GetImageIndexByName("UNKNOWN.abc");
    EXPECT_NE(DrawnPixel(index, 6, 7), DrawnPixel(other, 6, 7));
}

TEST_F(ImagesTest, AnUnknownNameWithSeparatorsWritesNothingOutsideTheTemporaryFolder) {
    const std::set<std::string> before = Files();
    // From the temporary folder tmp, UNKNOWN/../../x climbs out of UNKNOWN and then out of tmp,
    // and would end as x beside it, which is the path looked for below. Each name must still give
    // an icon, so a plain -1 would fail.
    for (const char* name : {"UNKNOWN/../../x", "UNKNOWN\\..\\..\\y.txt", "UNKNOWN/..", "UNKNOWN"}) {
        SCOPED_TRACE(name);
        EXPECT_GE(GetImageIndexByName(name), MainImageCount);
        EXPECT_EQ(before, Files());
        EXPECT_FALSE(fs::exists(FTemp.File("x")));
        EXPECT_FALSE(fs::exists(FTemp.File("y.txt")));
    }
}

// A file of the kind's name already in the temporary folder is someone's: the shell's icon is
// not asked for through it, since moving the probe there would replace it and removing the probe
// would delete it.
TEST_F(ImagesTest, AnUnknownKindLeavesAFileOfItsNameInTheTemporaryFolderAlone) {
    const std::string probe = GetTemporaryFileName();
    ASSERT_FALSE(probe.empty());
    fs::remove(probe);
    const std::string theirs = fs::path(probe).parent_path().string() + "/UNKNOWN";
    TTempFolder::Write(theirs, "a preview being written");
    EXPECT_EQ(-1, GetImageIndexByName("UNKNOWN"));
    EXPECT_EQ("a preview being written", TTempFolder::Read(theirs));
}

TEST_F(ImagesTest, AListThatCouldNotBeMadeIsTriedAgainOnTheNextUse) {
    const HMODULE module = win::ModuleOfAddress(reinterpret_cast<const void*>(&GetMainImageList));
    HRSRC resource = FindResourceA(module, "MAINIMAGES", RT_RCDATA);
    ASSERT_TRUE(resource);
    const void* pictures = LockResource(resource);
    const DWORD size = SizeofResource(module, resource);
    FreeMainImageList();
    gdi::UnregisterResource(module, RT_RCDATA, "MAINIMAGES");
    // EXPECT, not ASSERT: a failed check must not leave the test before the resource is registered
    // again, or later tests in this process would find no pictures.
    EXPECT_EQ(nullptr, GetMainImageList());
    EXPECT_EQ(-1, GetImageIndexByName("UNKNOWN.xyz"));
    gdi::RegisterResource(module, RT_RCDATA, "MAINIMAGES", pictures, size);
    // The list is not freed in between, so a remembered failure would show up here as a null list.
    ASSERT_NE(nullptr, GetMainImageList());
    EXPECT_EQ(MainImageCount, GetMainImageList()->Count());
}

TEST_F(ImagesTest, DocumentKindsTakeTheImageTheHostNames) {
    WriteBitmap(DocumentImages() + "PcbDocument.bmp", 0xFF2050D0);
    Client->DocumentKindImages["Board.PcbDoc|1"] = "PcbDocument";
    Client->DocumentKindImages["Board.PcbDoc|0"] = "Missing";
    const int index = GetDocumentKindImageIndex("Board.PcbDoc");
    EXPECT_GE(index, MainImageCount);
    EXPECT_EQ(index, GetKindImageIndex("Board.PcbDoc", true));
    // A name without a bitmap ends in -1, just like no name at all.
    EXPECT_EQ(-1, GetKindImageIndex("Board.PcbDoc", false));
    EXPECT_EQ(-1, GetKindImageIndex("Notes.txt", true));  // the host names nothing
    // A host that fails is not treated like a host that names nothing: the error code comes out as
    // an exception, while having no client gives -1.
    Client->Failing["GetDocumentKindImageName"] = E_FAIL;
    EXPECT_THROW(GetKindImageIndex("Board.PcbDoc", true), Exception);
    SetClient(nullptr);
    EXPECT_EQ(-1, GetKindImageIndex("Board.PcbDoc", true));
}

TEST(MainImagePictures, TheToolReproducesTheCommittedSource) {
    const fs::path source = velmora::test::SourceDir();
    const fs::path tool = fs::path(velmora::test::BinaryDir()) / "bin" / "skinpack";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    TTempFolder temp;
    // The command goes through a shell, so the --about text is quoted to arrive as one argument.
    // The output lands in the scratch folder and leaves the committed file untouched.
    const std::string command = tool.string() +
                                " --about \"The module's main image list, packed by tools/skinpack from "
                                "rtl/skins/MainImages.skin.\" " +
                                temp.File("Pictures.cpp") + " " + temp.Path().string() + " " +
                                (source / "rtl/skins/MainImages.skin").string();
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ(TTempFolder::Read((source / "rtl/Images_Pictures.cpp").string()), TTempFolder::Read(temp.File("Pictures.cpp")))
        << "rtl/Images_Pictures.cpp is out of date: run skinpack over rtl/skins/MainImages.skin";
}

TEST(ShellIcons, OnePerKindAndNoneForAMissingFile) {
    TTempFolder temp;
    // Empty files will do, since the icon follows the extension and not the content.
    TTempFolder::Write(temp.File("a.txt"), "");
    TTempFolder::Write(temp.File("b.TXT"), "");
    TTempFolder::Write(temp.File("c.pdf"), "");
    SHFILEINFOA a, b, c, d;
    // With SHGFI_SYSICONINDEX the return value is the handle of the system image list and iIcon
    // the position in it, so icons can be compared by index once the lists are known to be the
    // same.
    const DWORD_PTR list = SHGetFileInfoA(temp.File("a.txt").c_str(), 0, &a, sizeof a, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    ASSERT_NE(0u, list);
    EXPECT_EQ(list, SHGetFileInfoA(temp.File("b.TXT").c_str(), 0, &b, sizeof b, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    EXPECT_EQ(a.iIcon, b.iIcon);
    SHGetFileInfoA(temp.File("c.pdf").c_str(), 0, &c, sizeof c, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    EXPECT_NE(a.iIcon, c.iIcon);
    SHGetFileInfoA(temp.Path().string().c_str(), 0, &d, sizeof d, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    EXPECT_NE(a.iIcon, d.iIcon);
    // Without SHGFI_USEFILEATTRIBUTES the path must exist. With it the shell goes by the name
    // alone, so missing.txt gets the same icon as a.txt.
    EXPECT_EQ(0u, SHGetFileInfoA(temp.File("missing.txt").c_str(), 0, &d, sizeof d, SHGFI_SYSICONINDEX));
    EXPECT_NE(0u, SHGetFileInfoA("missing.txt", 0, &d, sizeof d, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES));
    EXPECT_EQ(a.iIcon, d.iIcon);
}

}  // namespace
