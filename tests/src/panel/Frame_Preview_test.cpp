// The document preview: the page each extension gets in either case, the temporary copies and
// the empty files their names were reserved with (all gone after the next show, a clear or the
// frame's end), the blank page for what cannot be shown, revisions loaded once until reloaded or
// cleared, the browser told the copy, the host's component and sheet previews, and the fitted
// drawing of pictures.
#include "src/panel/Frame_Preview.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/WebPage.h"
#include "platform/win/Registry.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_HostPreviews.h"
#include "rtl/RT_ServerImplementation_Views.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "src/panel/Frame_PreviewFpLib.h"
#include "src/panel/Frame_PreviewSchSheet.h"
#include "src/panel/Frame_PreviewSymLib.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/src/panel/PreviewPictureFiles.h"
#include "tests/support/SheetTesting.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// ---- Fitting

TEST(PreviewFittedRect, PicturesKeepTheirAspectAndAreCentred) {
    // Want has exclusive right and bottom edges, as RECTs do. Halves round to the even neighbour,
    // so 6.5 goes down to 6 while 7.5 and 19.5 go up to 8 and 20; the leftover space is then
    // halved with integer division. For a 13 by 20 panel and a 2 by 1 picture the height is 6, the
    // top (20 - 6) div 2 = 7 and the bottom 13.
    struct Case {
        int W, H, ImageWidth, ImageHeight;
        RECT Want;
        const char* Why;
    } cases[] = {
        {100, 100, 200, 100, {0, 25, 100, 75}, "wider picture: full width, centred vertically"},
        {10, 10, 4, 3, {0, 1, 10, 9}, "height 7.5 rounds to 8 (even), y = 2 div 2"},
        {100, 100, 100, 200, {25, 0, 75, 100}, "taller picture: full height, centred horizontally"},
        {200, 100, 100, 100, {50, 0, 150, 100}, "wide panel"},
        {100, 200, 100, 100, {0, 50, 100, 150}, "tall panel"},
        {300, 150, 200, 100, {0, 0, 300, 150}, "equal aspects fill the panel"},
        {400, 300, 4, 3, {0, 0, 400, 300}, "small pictures are enlarged"},
        {13, 20, 2, 1, {0, 7, 13, 13}, "6.5 rounds to 6, y = 14 div 2"},
        {13, 20, 2, 3, {0, 0, 13, 20}, "19.5 rounds to 20"},
        {0, 100, 10, 10, {0, 0, 0, 0}, "no panel width"},
        {100, 0, 10, 10, {0, 0, 0, 0}, "no panel height"},
        {100, 100, 0, 10, {0, 0, 0, 0}, "no picture width"},
        {100, 100, 10, -1, {0, 0, 0, 0}, "negative picture height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const RECT r = FittedImageRect(c.W, c.H, c.ImageWidth, c.ImageHeight);
        EXPECT_EQ(c.Want.left, r.left);
        EXPECT_EQ(c.Want.top, r.top);
        EXPECT_EQ(c.Want.right, r.right);
        EXPECT_EQ(c.Want.bottom, r.bottom);
    }
}

class PreviewDrawingTest : public vcl::test::VclTest {};

// A 200 by 100 picture in a 100 by 100 area gets the rectangle 0, 25, 100, 75. The probes sit on
// both sides of its edges: rows 24 and 75 must keep the white background, rows 25 and 74 must be
// red.
TEST_F(PreviewDrawingTest, DrawImageFittedStretchesThePictureIntoItsRectangleOnly) {
    TBitmap picture(200, 100);
    picture.SetPixelFormat(pf32bit);
    picture.Canvas().Brush().SetColor(clRed);
    picture.Canvas().FillRect(RECT{0, 0, 200, 100});
    TBitmap target(100, 100);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(RECT{0, 0, 100, 100});
    DrawImageFitted(target.Canvas(), &picture, 100, 100);
    struct Probe {
        int X, Y;
        TColor Want;
    } probes[] = {{50, 24, clWhite}, {50, 25, clRed}, {0, 50, clRed}, {99, 74, clRed}, {50, 75, clWhite}, {50, 99, clWhite}};
    for (const Probe& p : probes) EXPECT_EQ(p.Want, target.Canvas().Pixel(p.X, p.Y)) << p.X << ", " << p.Y;

    // A small picture is enlarged into its rectangle.
    TBitmap small(4, 3);
    small.SetPixelFormat(pf32bit);
    small.Canvas().Brush().SetColor(clBlue);
    small.Canvas().FillRect(RECT{0, 0, 4, 3});
    TBitmap panel(10, 10);
    panel.Canvas().Brush().SetColor(clWhite);
    panel.Canvas().FillRect(RECT{0, 0, 10, 10});
    DrawImageFitted(panel.Canvas(), &small, 10, 10);
    // A 4 by 3 picture in a 10 by 10 panel is 8 rows high and starts at row 1, so rows 1 to 8 are
    // blue and rows 0 and 9 stay white.
    for (int y = 0; y < 10; ++y) EXPECT_EQ(y >= 1 && y < 9 ? clBlue : clWhite, panel.Canvas().Pixel(5, y)) << y;

    // Nothing for an empty area or picture.
    TBitmap empty;
    // A zero width, a bitmap without a size and a null picture all have to be accepted as nothing
    // to draw.
    DrawImageFitted(target.Canvas(), &picture, 0, 100);
    DrawImageFitted(target.Canvas(), &empty, 100, 100);
    DrawImageFitted(target.Canvas(), nullptr, 100, 100);
    EXPECT_EQ(clWhite, target.Canvas().Pixel(50, 10));
}

// ---- Host stand-ins

// A host preview form: it records what the module shows in it. (The footprint form's drawing is
// the PCB editor's and is tested with the host.)
class TFakePreviewForm : public TImplements<TExternalForm, ISymLibraryPreview, ISchSheetPreview> {
public:
    // The log belongs to the server that makes the form and is held by reference, so the form may
    // record only while that server lives. Sharing it puts the server's entries and the form's
    // into one sequence, which lets the tests check their order.
    explicit TFakePreviewForm(std::vector<std::string>& Log) : TImplements(nullptr, true), FLog(Log) {}
    // A call is recorded like "component 'RES' 'path' 1". The word "reserved" is added when the
    // last argument is not null, so a test that expects the plain text also proves that null was
    // passed.
    HRESULT ShowComponent(BSTR Name, BSTR Library, int32_t Mode, IUnknown* Reserved) override {
        FLog.push_back("component '" + WideString::FromBSTR(Name).ToUtf8() + "' '" +
                       WideString::FromBSTR(Library).ToUtf8() + "' " + std::to_string(Mode) +
                       (Reserved ? " reserved" : ""));
        return S_OK;
    }
    HRESULT SetSheet(IUnknown* Sheet) override {
        FLog.push_back(Sheet ? "sheet" : "no sheet");
        return S_OK;
    }
    HRESULT SheetSet() override {
        FLog.push_back("sheet set");
        return S_OK;
    }

private:
    std::vector<std::string>& FLog;
};

// A schematic server that makes recording preview forms for components and sheets and notes each
// request in its own log.
class TPreviewSchServer : public test::TFakeSchServer {
public:
    // When false, the create calls still return S_OK but give a null form, so the frame has to
    // look at the pointer and not just at the result. Set it before the frame is made, because the
    // forms are asked for during creation.
    bool MakesForms = true;
    HRESULT CreateComponentPreviewForm(IExternalForm** Form) override { return Make(Form, "component form"); }
    HRESULT CreateSheetPreviewForm(IExternalForm** Form) override { return Make(Form, "sheet form"); }

private:
    HRESULT Make(IExternalForm** Form, const char* What) {
        // The request is logged before the choice is made, so it shows up even when no form is
        // given. Detach passes the new form's reference to the caller.
        Log.push_back(What);
        *Form = MakesForms ? static_cast<IExternalForm*>(MakeInterfaced<TFakePreviewForm>(Log).Detach()) : nullptr;
        return S_OK;
    }
};

// The base supplies the log and the module interface, and this class adds the footprint form. Its
// two library calls share their names with functions of the base and would hide them, which is why
// the using declarations below bring the base's overloads back.
class TPreviewPcbServer : public TImplements<test::TFakeSchServer, IPCB_ServerInterface> {
public:
    HRESULT CreateFootprintPreviewForm(IExternalForm** Form) override {
        Log.push_back("footprint form");
        *Form = static_cast<IExternalForm*>(MakeInterfaced<TFakePreviewForm>(Log).Detach());
        return S_OK;
    }
    // Library components are not provided here: the result is cleared before the error is
    // returned, so a caller does not read a stale pointer.
    HRESULT GetLibComponent(BSTR, BSTR, IPCB_LibComponent** Component) override {
        *Component = nullptr;
        return E_NOTIMPL;
    }
    HRESULT ReleaseLibComponent(IPCB_LibComponent**) override { return E_NOTIMPL; }
    using test::TFakeSchServer::GetLibComponent;
    using test::TFakeSchServer::ReleaseLibComponent;
};

// Servers "SCH" and "PCB" with preview forms; documents it opens answer UseCount.
class TPreviewClient : public test::TSheetClient {
public:
    ComPtr<TPreviewSchServer> SchPreviews = MakeInterfaced<TPreviewSchServer>();
    ComPtr<TPreviewPcbServer> Pcb = MakeInterfaced<TPreviewPcbServer>();
    std::vector<std::string> Started;
    // Copied into a document when it is opened, so a change affects the documents opened
    // afterwards and not the ones already open.
    int32_t UseCount = 0;
    // Holds a reference to each opened document, so the test objects stay alive after the frame
    // has let go of them.
    std::vector<ComPtr<test::TTestDocument>> Documents;

    // Starting a server is recorded but gives no object; the frame gets at the servers through
    // GetServerModuleByName.
    HRESULT StartServer(BSTR Name, IUnknown** Result) override {
        *Result = nullptr;
        Started.push_back(WideString::FromBSTR(Name).ToUtf8());
        return S_OK;
    }
    // The answer is "SCH" for whatever path is asked about, so the tests' sheets open as that kind
    // without a real file type lookup.
    HRESULT GetDocumentKindFromPath(BSTR, BSTR* Kind) override {
        *Kind = WideString("SCH").Detach();
        return S_OK;
    }
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override {
        HRESULT result = test::TSheetClient::OpenDocument(Kind, Path, Document);
        if (*Document) {
            // The cast relies on the base class making its documents as TTestDocument; a base that
            // returned another type would break it.
            auto* document = static_cast<test::TTestDocument*>(*Document);
            document->UseCount = UseCount;
            Documents.emplace_back(document);
        }
        return result;
    }
    // The name is compared exactly, so "SCH" finds the server and "Sch" does not. An unknown name
    // gives S_OK with a null module. The temporary ComPtr adds a reference that Detach hands to
    // the caller, while the client keeps its own.
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override {
        const std::string name = WideString::FromBSTR(Name).ToUtf8();
        *Module = nullptr;
        if (name == "SCH") *Module = ComPtr<IServerModule>(static_cast<IServerModule*>(SchPreviews.Get())).Detach();
        if (name == "PCB") *Module = ComPtr<IServerModule>(static_cast<IServerModule*>(Pcb.Get())).Detach();
        return S_OK;
    }
};

// ---- The frame

class PreviewFrameTest : public vcl::test::VclTest {
protected:
    PreviewFrameTest() { StartXPLibrary(); }
    ~PreviewFrameTest() override {
        // A test that frees the frame itself must set Frame to nullptr, or it would be freed here
        // a second time. The frame has to go before the XP library is finished.
        if (Frame) Frame->Free();
        FinishXPLibrary();
    }
    TPreviewFrame* Make() {
        Frame = Create<TPreviewFrame>(nullptr);
        // Stands in for the download of a revision: it records the request, with " forced" added
        // when a fresh load is demanded, and returns the path the test registered. An empty string
        // means that there is no local file. The lambda uses the fixture, so the frame must not
        // outlive it.
        Frame->SetRevisionFileSource([this](const std::string& GUID, bool Force) {
            Loads.push_back(GUID + (Force ? " forced" : ""));
            auto found = RevisionFiles.find(GUID);
            return found == RevisionFiles.end() ? std::string() : found->second;
        });
        return Frame;
    }
    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::string file = Folder.File(Name);
        test::TTempFolder::Write(file, Bytes);
        return file;
    }
    // The folder the temporary names come from, and the files in it now.
    static std::string TemporaryFolder() {
        // Asking for a temporary name also creates an empty file to reserve it. The probe is
        // deleted at once, or it would be counted among the files the tests compare.
        const std::string probe = GetTemporaryFileName();
        DeleteFile(probe);
        return ExtractFilePath(probe);
    }
    static std::set<std::string> TemporaryFiles() {
        std::set<std::string> files;
        // The folder is looked up before the listing starts, so the probe made for that is already
        // gone and does not appear in the set.
        for (const auto& entry : fs::directory_iterator(TemporaryFolder())) files.insert(entry.path().string());
        return files;
    }
    // A name instead of a pointer makes a failed comparison readable, and "(none)" keeps it from
    // dereferencing a null page.
    std::string PageName() const { return Frame->ActivePage() ? Frame->ActivePage()->Name() : "(none)"; }

    test::TTempFolder Folder;
    TPreviewFrame* Frame = nullptr;
    std::map<std::string, std::string> RevisionFiles;
    std::vector<std::string> Loads;
};

TEST_F(PreviewFrameTest, TheFormFileMakesSixPagesWithTheBlankOneShown) {
    Make();
    ASSERT_EQ(6, Frame->PageControl_Previews->GetPageCount());
    // With the tabs hidden a user cannot change the page, so what is shown depends on the frame
    // alone.
    EXPECT_FALSE(Frame->PageControl_Previews->TabsVisible());
    EXPECT_EQ("PreviewPage_Blank", PageName());
    EXPECT_EQ("No Preview Available", Frame->Label_NoPreview->Caption());
    EXPECT_EQ(Frame->PreviewPage_SymLib, Frame->SymLibFrame->Parent());
    EXPECT_EQ(Frame->PreviewPage_FpLib, Frame->FpLibFrame->Parent());
    EXPECT_EQ(Frame->PreviewPage_SchSheet, Frame->SchSheetFrame->Parent());
    EXPECT_EQ(DefaultPreviewFileSizeLimit, Frame->FileSizeLimit());
    EXPECT_EQ(int64_t(50) * 1024 * 1024, DefaultPreviewFileSizeLimit);
}

TEST_F(PreviewFrameTest, TheBlankPageKeepsItsWhiteTextWhenTheHostFontIsApplied) {
    Make();
    // The label's font holds on to its name, height and colour, whatever is assigned later. The
    // first three checks give the values that must survive the assignment below.
    TFont& font = Frame->Label_NoPreview->Font();
    EXPECT_EQ("Arial", font.Name());
    EXPECT_EQ(-13, font.Height());
    EXPECT_EQ(clWhite, font.Color());
    // The host's font is assigned to every font of a control placed on the panel.
    TFont host;
    host.SetName("Tahoma");
    host.SetHeight(-11);
    host.SetColor(clWindowText);
    host.SetStyle(TFontStyles{fsBold});
    font.Assign(&host);
    EXPECT_EQ("Arial", font.Name());
    EXPECT_EQ(-13, font.Height());
    EXPECT_EQ(clWhite, font.Color());
    EXPECT_TRUE(font.Style().Contains(fsBold));  // what the page does not set follows the host
    // The colour is held against a direct change too, not just against Assign.
    font.SetColor(clBlack);
    EXPECT_EQ(clWhite, font.Color());
}

// The setting counts in megabytes, so 3 becomes 3 << 20 = 3145728 bytes. The 4096 case gives 2 to
// the power of 32, which does not fit 32 bits and so proves that the arithmetic is done in 64.
// Zero, negative and missing values, and a value of the wrong type, fall back to the default.
TEST_F(PreviewFrameTest, TheSizeLimitIsASettingInMegabytes) {
    struct Case {
        const char* Why;
        std::function<void(TRegistry&)> Write;
        int64_t Want;
    } cases[] = {
        {"set", [](TRegistry& r) { r.WriteInteger("MaxFileSizeMB", 3); }, int64_t(3) << 20},
        {"large", [](TRegistry& r) { r.WriteInteger("MaxFileSizeMB", 4096); }, int64_t(4096) << 20},
        {"zero", [](TRegistry& r) { r.WriteInteger("MaxFileSizeMB", 0); }, DefaultPreviewFileSizeLimit},
        {"negative", [](TRegistry& r) { r.WriteInteger("MaxFileSizeMB", -5); }, DefaultPreviewFileSizeLimit},
        {"text", [](TRegistry& r) { r.WriteString("MaxFileSizeMB", "3"); }, DefaultPreviewFileSizeLimit},
        {"missing", [](TRegistry&) {}, DefaultPreviewFileSizeLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        {
            TRegistry registry;
            registry.SetRootKey(HKEY_CURRENT_USER);
            // The key is deleted first, or the value of the case before would still be there and
            // "missing" would not test a missing value.
            registry.DeleteKey(PreviewSettingsKey());
            ASSERT_TRUE(registry.OpenKey(PreviewSettingsKey(), true));
            c.Write(registry);
        }
        EXPECT_EQ(c.Want, ReadPreviewFileSizeLimit());
        Make();
        EXPECT_EQ(c.Want, Frame->FileSizeLimit());
        // The frame passes its limit on to the browser at creation, so both must agree without a
        // call to SetFileSizeLimit.
        EXPECT_EQ(c.Want, Frame->WebBrowser->MaxFileSize());
        // Make() overwrites Frame without freeing it, so the frame of this pass is released before
        // the next one.
        Frame->Free();
        Frame = nullptr;
    }
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // Leaves no setting behind that would change the limit in tests that expect the default.
    registry.DeleteKey(PreviewSettingsKey());
    EXPECT_EQ(DefaultPreviewFileSizeLimit, ReadPreviewFileSizeLimit());
}

// The extension alone chooses the page. The .jpeg, .png and .tif cases hold valid picture bytes
// and still get the blank page, and "o.jpg.txt" is judged by its last extension. The library files
// get their pages even though no host is present.
TEST_F(PreviewFrameTest, EachExtensionGetsItsPageInEitherCase) {
    Make();
    const std::string jpeg = test::EncodeJpeg(8, 6, {255, 0, 0});
    const std::string gif = test::EncodeGif(8, 6, {0, 255, 0});
    const std::string bmp = test::EncodeBmp(8, 6, {0, 0, 255});
    const std::string png = test::EncodePng(8, 6, {255, 255, 0});
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Page;
    } cases[] = {
        {"a.jpg", jpeg, "PreviewPage_Image"},        {"b.JPG", jpeg, "PreviewPage_Image"},
        {"c.Gif", gif, "PreviewPage_Image"},         {"d.GIF", gif, "PreviewPage_Image"},
        {"e.bmp", bmp, "PreviewPage_Image"},         {"f.BMP", bmp, "PreviewPage_Image"},
        {"g.htm", "<p>x</p>", "PreviewPage_Browser"}, {"h.HTML", "<p>x</p>", "PreviewPage_Browser"},
        {"i.pdf", "%PDF-1.4", "PreviewPage_Browser"}, {"j.Pdf", "%PDF-1.4", "PreviewPage_Browser"},
        {"RES.SymLib", "[RES]", "PreviewPage_SymLib"}, {"RES.SYMLIB", "[RES]", "PreviewPage_SymLib"},
        {"R0603.fplib", "[R0603]", "PreviewPage_FpLib"}, {"R0603.FpLib", "[R0603]", "PreviewPage_FpLib"},
        // The host cannot open a sheet without a client: blank.
        {"top.SchSheet", "sheet", "PreviewPage_Blank"},
        {"k.jpeg", jpeg, "PreviewPage_Blank"},       {"l.JPEG", jpeg, "PreviewPage_Blank"},
        {"m.png", png, "PreviewPage_Blank"},         {"n.tif", jpeg, "PreviewPage_Blank"},
        {"noextension", jpeg, "PreviewPage_Blank"},  {"o.jpg.txt", jpeg, "PreviewPage_Blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame->ShowFile(Write(c.Name, c.Bytes));
        EXPECT_EQ(c.Page, PageName());
        // The picture has to be dropped as soon as another page is shown, so it may be set on the
        // image page and nowhere else.
        EXPECT_EQ(std::string(c.Page) == "PreviewPage_Image", Frame->Image() != nullptr);
    }
}

TEST_F(PreviewFrameTest, ATemporaryCopyAndItsReservedNameLastUntilTheNextShowClearOrTheEnd) {
    Make();
    const std::set<std::string> before = TemporaryFiles();
    const std::string picture = Write("datasheet.jpg", test::EncodeJpeg(4, 4, {1, 2, 3}));

    Frame->ShowFile(picture);
    const std::string copy = Frame->TemporaryCopy();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(".JPG", ExtractFileExt(copy));
    EXPECT_EQ(test::TTempFolder::Read(picture), test::TTempFolder::Read(copy));
    // The copy's name is the reserved name with the upper case extension added, so cutting the 4
    // characters of ".JPG" gives the empty file that reserved it.
    const std::string reserved = copy.substr(0, copy.size() - 4);
    // Two files more than before: the empty one that reserves the name and the copy itself.
    EXPECT_EQ(before.size() + 2, TemporaryFiles().size());
    EXPECT_TRUE(FileExists(reserved));

    // The next picture replaces both files.
    Frame->ShowFile(Write("other.bmp", test::EncodeBmp(4, 4, {1, 2, 3})));
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(FileExists(reserved));
    EXPECT_NE(copy, Frame->TemporaryCopy());
    EXPECT_EQ(before.size() + 2, TemporaryFiles().size());

    // A file that needs no copy, a page, a clear.
    Frame->ShowFile(Write("RES.SymLib", "[RES]"));
    EXPECT_TRUE(Frame->TemporaryCopy().empty());
    EXPECT_EQ(before, TemporaryFiles());
    Frame->ShowFile(Write("page.html", "<p>x</p>"));
    EXPECT_EQ(before.size() + 2, TemporaryFiles().size());
    Frame->ClearPreview();
    EXPECT_EQ(before, TemporaryFiles());
    EXPECT_EQ(nullptr, Frame->Image());

    // A picture that cannot be read keeps its copy until the next release.
    Frame->ShowFile(Write("broken.gif", "GIF89a broken"));
    EXPECT_EQ("PreviewPage_Blank", PageName());
    EXPECT_EQ(before.size() + 2, TemporaryFiles().size());

    // The frame's end takes the last ones.
    Frame->ShowFile(picture);
    // The picture shown just before has made two files again, and freeing the frame without a
    // clear has to remove them.
    Frame->Free();
    Frame = nullptr;
    EXPECT_EQ(before, TemporaryFiles());
}

// Links planted at the names the copy takes next (the temporary names follow one another) are
// replaced, never written through: their targets keep their bytes and the copy is a file.
TEST_F(PreviewFrameTest, ATemporaryCopyReplacesALinkAtItsNameAndLeavesTheTargetAsItWas) {
    Make();
    const std::string probe = GetTemporaryFileName();
    ASSERT_FALSE(probe.empty());
    DeleteFile(probe);
    const std::string folder = ExtractFilePath(probe);
    // A temporary name looks like "Pro0005.tmp", so the four characters after "Pro" are the number
    // in hexadecimal. It is parsed to foresee the names that come next.
    const unsigned probed = unsigned(std::stoul(ExtractFileName(probe).substr(3, 4), nullptr, 16));
    const std::string target = Write("someone-elses.txt", "not a picture");
    std::set<std::string> planted;
    // The frame may use up some names before it makes its copy. Planting 32 in a row spares the
    // test from knowing how many.
    for (unsigned step = 1; step <= 32; ++step) {
        // The numbers run from 1 to 0xFFFF and then start again at 1, leaving out 0. After 5 comes
        // (5 - 1 + 1) % 0xFFFF + 1 = 6; after 0xFFFF the remainder is 0 and the result is 1.
        const unsigned number = (probed - 1 + step) % 0xFFFF + 1;
        const std::string name = folder + "Pro" + IntToHex(uint32_t(number), 4) + ".tmp.JPG";
        fs::create_symlink(target, name);
        planted.insert(name);
    }
    const std::string picture = Write("datasheet.jpg", test::EncodeJpeg(4, 4, {1, 2, 3}));

    Frame->ShowFile(picture);
    const std::string copy = Frame->TemporaryCopy();
    EXPECT_EQ("PreviewPage_Image", PageName());
    // Guards the test itself: if the copy had taken a name without a link, the checks that follow
    // would pass without proving anything.
    EXPECT_EQ(1u, planted.count(copy)) << copy << " was not one of the planted names";
    EXPECT_EQ("not a picture", test::TTempFolder::Read(target));
    // symlink_status does not follow links, so a link left at the name would be reported as a link
    // and not as the regular file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
    EXPECT_EQ(test::TTempFolder::Read(picture), test::TTempFolder::Read(copy));

    Frame->ClearPreview();
    // Clearing has already removed the copy, which had one of these names; fs::remove accepts a
    // missing file. For the others it deletes the link and not its target.
    for (const std::string& name : planted) fs::remove(name);
}

TEST_F(PreviewFrameTest, WithoutATemporaryNamePicturesAndPagesGetTheBlankPage) {
    Make();
    // The folder has to be found before its mode is changed, because afterwards no temporary name
    // can be had.
    const std::string folder = TemporaryFolder();
    // A temporary folder that others could read is not used.
    ASSERT_EQ(0, chmod(folder.c_str(), 0755));
    // Both files hold JPEG bytes. That does not matter for b.html, since it must fail at the copy,
    // before its content is looked at.
    for (const char* name : {"a.jpg", "b.html"}) {
        SCOPED_TRACE(name);
        Frame->ShowFile(Write(name, test::EncodeJpeg(4, 4, {1, 2, 3})));
        EXPECT_EQ("PreviewPage_Blank", PageName());
        EXPECT_TRUE(Frame->TemporaryCopy().empty());
        EXPECT_EQ(nullptr, Frame->Image());
    }
    // The private mode is restored so that names can be made again. The same a.jpg now shows,
    // which proves that the folder and not the file caused the blank page.
    ASSERT_EQ(0, chmod(folder.c_str(), 0700));
    Frame->ShowFile(Folder.File("a.jpg"));
    EXPECT_EQ("PreviewPage_Image", PageName());
}

TEST_F(PreviewFrameTest, WhatCannotBeShownGetsTheBlankPage) {
    Make();
    const std::string jpeg = test::EncodeJpeg(8, 8, {9, 9, 9});
    // The limit is exactly the size of the good picture, so a file of that size is still shown and
    // one with a single byte more is not.
    Frame->SetFileSizeLimit(int64_t(jpeg.size()));
    const std::string fits = Write("fits.jpg", jpeg);
    const std::string tooLarge = Write("large.jpg", jpeg + std::string(1, '\0'));
    // The cases fail at different stages: no usable file, a file over the limit, a picture whose
    // declared 900 million pixels are refused, and bytes that do not decode.
    struct Case {
        const char* Why;
        std::string File;
    } cases[] = {
        {"no name", ""},
        {"no file", Folder.File("missing.jpg")},
        {"a folder", Folder.Path().string() + "/"},
        {"over the size limit", tooLarge},
        {"declares 30000 x 30000", Write("huge.jpg", test::DeclareJpegSize(jpeg, 30000, 30000))},
        {"corrupt", Write("corrupt.bmp", "BM not really")},
        {"empty", Write("empty.gif", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // A good picture comes first, so that the blank page and the missing image are the work of
        // the case itself and not left over from the one before.
        Frame->ShowFile(fits);
        ASSERT_EQ("PreviewPage_Image", PageName());
        Frame->ShowFile(c.File);
        EXPECT_EQ("PreviewPage_Blank", PageName());
        EXPECT_EQ(nullptr, Frame->Image());
    }
}

// The source is asked again only when the wanted revision is not the one shown, or when a reload
// or a clear comes between. The second request for {A} therefore adds nothing to Loads.
TEST_F(PreviewFrameTest, ARevisionLoadsOnceUntilReloadedOrCleared) {
    Make();
    RevisionFiles["{A}"] = Write("a.jpg", test::EncodeJpeg(4, 4, {1, 2, 3}));
    RevisionFiles["{B}"] = Write("b.html", "<p>b</p>");
    Frame->ShowRevision("{A}");
    Frame->ShowRevision("{A}");
    EXPECT_EQ((std::vector<std::string>{"{A}"}), Loads);
    EXPECT_EQ("{A}", Frame->ShownRevisionGUID());
    EXPECT_EQ("PreviewPage_Image", PageName());

    Frame->ReloadRevision();
    Frame->ShowRevision("{B}");
    EXPECT_EQ("PreviewPage_Browser", PageName());
    Frame->ShowRevision("{A}");
    Frame->ClearPreview();
    EXPECT_EQ("", Frame->ShownRevisionGUID());
    EXPECT_EQ("PreviewPage_Blank", PageName());
    Frame->ShowRevision("{A}");
    Frame->LoadRevision("{B}", true);
    // In order: the first show, the reload, {B}, back to {A}, {A} after the clear, and the forced
    // {B}. A plain reload is not marked as forced.
    EXPECT_EQ((std::vector<std::string>{"{A}", "{A}", "{B}", "{A}", "{A}", "{B} forced"}), Loads);

    // No local file: blank, and the revision is forgotten, so it is asked for again.
    Frame->ShowRevision("{gone}");
    EXPECT_EQ("PreviewPage_Blank", PageName());
    EXPECT_EQ("", Frame->ShownRevisionGUID());
    Frame->ShowRevision("{gone}");
    EXPECT_EQ(2, std::count(Loads.begin(), Loads.end(), "{gone}"));
    // A path that is not there any more counts as none.
    RevisionFiles["{C}"] = Folder.File("deleted.jpg");
    Frame->ShowRevision("{C}");
    EXPECT_EQ("PreviewPage_Blank", PageName());
}

TEST_F(PreviewFrameTest, PagesAreShownFromTheirCopyInTheBrowser) {
    Make();
    Frame->ShowFile(Write("Page.Html", "<h1>Title</h1>"));
    EXPECT_EQ("PreviewPage_Browser", PageName());
    const std::string copy = Frame->TemporaryCopy();
    EXPECT_EQ(".HTML", ExtractFileExt(copy));
    // An empty history ends the test here, since back() on an empty container is undefined.
    ASSERT_FALSE(Frame->WebBrowser->History().empty());
    // The browser is sent to the copy and not to the user's file. Its history holds UTF-16, so the
    // path is converted before it is compared.
    EXPECT_EQ(rtl::Utf8ToUtf16(copy), Frame->WebBrowser->History().back().Text);
    EXPECT_EQ(web::TWebPageKind::Html, Frame->WebBrowser->PageKind());

    // A damaged PDF keeps the browser page, unlike a damaged picture, which gets the blank one:
    // the frame leaves judging the content to the browser.
    Frame->ShowFile(Write("scan.PDF", "%PDF-1.4 damaged"));
    EXPECT_EQ("PreviewPage_Browser", PageName());
    EXPECT_EQ(rtl::Utf8ToUtf16(Frame->TemporaryCopy()), Frame->WebBrowser->History().back().Text);

    // The browser keeps to the frame's size limit.
    EXPECT_EQ(DefaultPreviewFileSizeLimit, Frame->WebBrowser->MaxFileSize());
    Frame->SetFileSizeLimit(1000);
    EXPECT_EQ(1000, Frame->WebBrowser->MaxFileSize());
}

TEST_F(PreviewFrameTest, TheImagePagePaintsThePictureFittedOnWhite) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(0, 0, 320, 220);
    Make();
    Frame->SetParent(form);
    Frame->SetAlign(alClient);
    form->Show();
    Frame->ShowFile(Write("wide.bmp", test::EncodeBmp(200, 100, {255, 0, 0})));
    Pump();
    ASSERT_EQ("PreviewPage_Image", PageName());
    TXPExtPanel* panel = Frame->Panel_Image;
    const int w = panel->ClientWidth(), h = panel->ClientHeight();
    ASSERT_GT(w, 2 * 10);
    // The picture is twice as wide as high, so this condition makes it fill the width. In a panel
    // of 300 by 200, for example, it would be 150 high, from row 25 up to but not including row
    // 175.
    ASSERT_LT(w, 2 * h);  // the picture is relatively wider: white bands above and below
    const RECT fitted = FittedImageRect(w, h, 200, 100);
    const POINT origin = panel->ClientToScreen(POINT{0, 0});
    // The probes lie on both sides of the upper and lower edges, and at the left and right ends of
    // the picture, so an error of one pixel in any direction shows.
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(origin.x + w / 2, origin.y + fitted.top - 1));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(origin.x + w / 2, origin.y + fitted.top));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(origin.x, origin.y + h / 2));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(origin.x + w - 1, origin.y + fitted.bottom - 1));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(origin.x + w / 2, origin.y + fitted.bottom));

    // A resize fits it again.
    form->SetBounds(0, 0, 220, 320);
    Pump();
    const int w2 = panel->ClientWidth(), h2 = panel->ClientHeight();
    const RECT refitted = FittedImageRect(w2, h2, 200, 100);
    const POINT origin2 = panel->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(origin2.x + w2 / 2, origin2.y + refitted.top));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(origin2.x + w2 / 2, origin2.y + refitted.top - 1));

    Frame->ClearPreview();
    // The frame is freed before the form that is its parent, and the pointer is cleared so that
    // the fixture does not free it again.
    Frame->Free();
    Frame = nullptr;
    form->Free();
}

// Adds a fake host to the frame's fixture. Client is declared before Scope because members are
// built in that order and the scope takes the client's pointer.
class PreviewHostTest : public PreviewFrameTest {
protected:
    PreviewHostTest() : Scope(Client.Get()) {}
    std::vector<std::string>& SchLog() { return Client->SchPreviews->Log; }

    ComPtr<TPreviewClient> Client = MakeInterfaced<TPreviewClient>();
    test::TClientScope Scope;
};

TEST_F(PreviewHostTest, CreationStartsTheServersAndHoldsTheirPreviewForms) {
    Make();
    EXPECT_EQ((std::vector<std::string>{"Sch", "PCB"}), Client->Started);
    EXPECT_NE(nullptr, Frame->SymLibFrame->PreviewForm());
    EXPECT_NE(nullptr, Frame->SchSheetFrame->PreviewForm());
    EXPECT_NE(nullptr, Frame->FpLibFrame->PreviewForm());
    // Both entries come from the one schematic server, the component form first; the footprint
    // form is made by the other server and appears in its log.
    EXPECT_EQ((std::vector<std::string>{"component form", "sheet form"}), SchLog());
    EXPECT_EQ((std::vector<std::string>{"footprint form"}), Client->Pcb->Log);
}

TEST_F(PreviewHostTest, AComponentLibraryShowsTheComponentOfItsFileName) {
    Make();
    // Creation has logged the requests for the forms, so the log is emptied to leave just what
    // showing the file adds.
    SchLog().clear();
    const std::string library = Write("RES.SymLib", "[RES]");
    Frame->ShowFile(library);
    EXPECT_EQ("PreviewPage_SymLib", PageName());
    // The form is emptied before it is filled, so the first entry has no names. The component is
    // named after the file without its extension: RES.SymLib gives 'RES'.
    EXPECT_EQ((std::vector<std::string>{"component '' '' 1", "component 'RES' '" + library + "' 1"}), SchLog());
    // A picture hides it; only a clear empties it.
    Frame->ShowFile(Write("a.gif", test::EncodeGif(2, 2, {1, 1, 1})));
    EXPECT_EQ(2u, SchLog().size());
    Frame->ClearPreview();
    // The clear empties the component form and the sheet form, in that order, although no sheet
    // was shown.
    EXPECT_EQ("component '' '' 1", SchLog().at(2));
    EXPECT_EQ("no sheet", SchLog().at(3));
}

TEST_F(PreviewHostTest, ASheetIsOpenedShownAndClosedWhenNobodyElseUsesIt) {
    Make();
    const std::string sheet = Write("Top.SchSheet", "sheet");
    // Registers the path with the fake server as a sheet it knows. Without this entry the file
    // would open but have no sheet, as in the next test.
    Client->SchPreviews->Sheets[sheet] = {};
    SchLog().clear();
    Frame->ShowFile(sheet);
    EXPECT_EQ("PreviewPage_SchSheet", PageName());
    EXPECT_EQ((std::vector<std::string>{"SCH " + sheet}), Client->Opened);
    // The form is emptied first, then the server is asked for the sheet of this path, and at last
    // the form receives it through SetSheet and is told by SheetSet that it is in place.
    EXPECT_EQ((std::vector<std::string>{"no sheet", "sheet " + sheet, "sheet", "sheet set"}), SchLog());
    ASSERT_NE(nullptr, Frame->SchSheetFrame->Document());

    Frame->ClearPreview();
    EXPECT_EQ((std::vector<std::string>{sheet}), Client->Closed);
    EXPECT_EQ(nullptr, Frame->SchSheetFrame->Document());

    // Still used by the host: kept open.
    Client->UseCount = 1;
    Frame->ShowFile(sheet);
    Frame->ClearPreview();
    EXPECT_EQ(1u, Client->Closed.size());
}

TEST_F(PreviewHostTest, ASheetTheServerHasNoSheetForIsClosedAndBlank) {
    Make();
    // No sheet is registered for this file, so the document opens but has nothing to show. It must
    // then be closed at once, or it would stay open in the host with no page that refers to it.
    Frame->ShowFile(Write("Broken.SCHSHEET", "not a sheet"));
    EXPECT_EQ("PreviewPage_Blank", PageName());
    EXPECT_EQ(1u, Client->Opened.size());
    EXPECT_EQ(1u, Client->Closed.size());
    EXPECT_EQ(nullptr, Frame->SchSheetFrame->Document());
}

TEST_F(PreviewHostTest, WithoutPreviewFormsTheLibrariesStillGetTheirPagesEmpty) {
    // The switch comes before Make(), because the frame asks for its forms while it is created.
    Client->SchPreviews->MakesForms = false;
    Make();
    EXPECT_EQ(nullptr, Frame->SymLibFrame->PreviewForm());
    Frame->ShowFile(Write("RES.SymLib", "[RES]"));
    EXPECT_EQ("PreviewPage_SymLib", PageName());
    // Clearing must also work when there is no form to empty.
    Frame->ClearPreview();
    EXPECT_EQ("PreviewPage_Blank", PageName());
}

}  // namespace
}  // namespace velmora
