#include "platform/gdi/FontPackage.h"

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {
using velmora::gdi::test::TCanvasDC;
using velmora::gdi::test::TFontHolder;
using velmora::test::TTempFolder;

constexpr COLORREF Paper = RGB(255, 255, 255);

std::string Ascii(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// Points the look-up at another folder for one test, and back at the package's folder after it.
class TPackageFolderGuard {
public:
    explicit TPackageFolderGuard(std::string folder) : FOld(velmora::gdi::FontPackageFolder()) {
        velmora::gdi::SetFontPackageFolder(std::move(folder));
    }
    ~TPackageFolderGuard() { velmora::gdi::SetFontPackageFolder(FOld); }
    TPackageFolderGuard(const TPackageFolderGuard&) = delete;
    TPackageFolderGuard& operator=(const TPackageFolderGuard&) = delete;

private:
    std::string FOld;
};

const velmora::gdi::TFontFace& FaceOfFont(std::u16string_view name, LONG height, LONG weight = FW_NORMAL, bool italic = false) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return velmora::gdi::FaceFor(lf);
}

struct TDrawnCaption {
    int Extent = 0;    // what the label measures
    int InkRight = 0;  // one past the last column with ink, drawn from the left edge
};

// A caption drawn by DrawText as a label draws it, on a canvas with room to spare.
TDrawnCaption DrawCaptionAsLabel(const char16_t* face, LONG height, std::u16string_view caption) {
    TCanvasDC c(400, 24);
    TFontHolder font(face, height);
    SelectObject(c.DC(), font.Handle());
    SetBkMode(c.DC(), TRANSPARENT);
    RECT r{0, 0, 400, 24};
    DrawTextW(c.DC(), caption.data(), int(caption.size()), &r, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    SIZE size{};
    GetTextExtentPoint32W(c.DC(), caption.data(), int(caption.size()), &size);
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
    return {size.cx, c.InkBox(Paper).right};
}

// The dialogs' captions in 8 pt, each in the room its form gives it: from the label's left to the
// edit beside it.
TEST(FontPackage, TheDialogsCaptionsFitTheRoomTheirFormsGiveThem) {
    struct TCase {
        const char16_t* Face;
        std::u16string_view Caption;
        int Room;
    };
    const TCase cases[] = {
        {u"Tahoma", u"Supplier Part Number", 118},            // supplier dialog: label at 12, edit at 130
        {u"Tahoma", u"Parent D-Item Revision", 122},          // BOM item dialog: label at 8, edit at 130
        {u"MS Sans Serif", u"days.", 28},                     // the panel's supplier options, after the spin edit
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Ascii(c.Caption));
        const TDrawnCaption drawn = DrawCaptionAsLabel(c.Face, -11, c.Caption);
        EXPECT_GT(drawn.InkRight, drawn.Extent / 2);  // the text was drawn
        EXPECT_LE(drawn.Extent, c.Room);
        EXPECT_LE(drawn.InkRight, c.Room);
    }
}

// Tahoma from its two files; MS Sans Serif, a bitmap face, at its three sizes (cells of 13, 16
// and 20 pixels), emboldened as a bitmap face is; at other sizes, and slanted, Tahoma draws it.
TEST(FontPackage, EachFaceIsDrawnFromThePackagesFileAtTheSizesItHas) {
    struct TCase {
        std::u16string_view Face;
        LONG Height;
        LONG Weight;
        bool Italic;
        std::u16string_view Family;
        bool SyntheticBold;
        LONG CellHeight;  // 0: not checked
        LONG InternalLeading;
    };
    const TCase cases[] = {
        {u"Tahoma", -11, FW_NORMAL, false, u"Tahoma", false, 13, 2},
        {u"Tahoma", -11, FW_BOLD, false, u"Tahoma", false, 13, 2},
        {u"tahoma", -13, FW_NORMAL, true, u"Tahoma", false, 0, 0},
        {u"MS Sans Serif", -11, FW_NORMAL, false, u"MS Sans Serif", false, 13, 2},
        {u"MS Sans Serif", 13, FW_NORMAL, false, u"MS Sans Serif", false, 13, 2},
        {u"MS Sans Serif", -13, FW_NORMAL, false, u"MS Sans Serif", false, 16, 3},
        {u"MS Sans Serif", -16, FW_NORMAL, false, u"MS Sans Serif", false, 20, 4},
        {u"MS Sans Serif", -11, FW_BOLD, false, u"MS Sans Serif", true, 13, 2},
        {u"MS Sans Serif", -12, FW_NORMAL, false, u"Tahoma", false, 0, 0},
        {u"MS Sans Serif", 0, FW_NORMAL, false, u"Tahoma", false, 0, 0},
        {u"MS Sans Serif", -11, FW_NORMAL, true, u"Tahoma", false, 0, 0},
        {u"MS Sans Serif", -12, FW_BOLD, false, u"Tahoma", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Ascii(c.Face) + " " + std::to_string(c.Height) + (c.Weight == FW_BOLD ? " bold" : "") +
                     (c.Italic ? " italic" : ""));
        const velmora::gdi::TFontFace& face = FaceOfFont(c.Face, c.Height, c.Weight, c.Italic);
        EXPECT_EQ(c.Family, face.FamilyName);
        EXPECT_NE(nullptr, face.Face);
        EXPECT_EQ(c.SyntheticBold, face.SyntheticBold);
        EXPECT_GT(face.Glyph(U'W').Rows, 0);
        if (c.CellHeight) {
            EXPECT_EQ(c.CellHeight, face.Metrics.tmHeight);
            EXPECT_EQ(c.InternalLeading, face.Metrics.tmInternalLeading);
        }
    }
}

// A bitmap face's bold is its regular glyph drawn again one pixel to the right, one pixel wider.
TEST(FontPackage, ABitmapFacesBoldIsItsRegularGlyphWidened) {
    const velmora::gdi::TFontFace& regular = FaceOfFont(u"MS Sans Serif", -11);
    const velmora::gdi::TFontFace& bold = FaceOfFont(u"MS Sans Serif", -11, FW_BOLD);
    for (const char32_t cp : {U'l', U'H', U'm', U'.'}) {
        SCOPED_TRACE(std::string(1, char(cp)));
        const velmora::gdi::TGlyph& r = regular.Glyph(cp);
        const velmora::gdi::TGlyph& b = bold.Glyph(cp);
        ASSERT_GT(r.Width, 0);
        EXPECT_EQ(r.Advance + 1, b.Advance);
        ASSERT_EQ(r.Width + 1, b.Width);
        ASSERT_EQ(r.Rows, b.Rows);
        for (int y = 0; y < r.Rows; ++y)
            for (int x = 0; x <= r.Width; ++x) {
                const auto at = [&](int col) { return col >= 0 && col < r.Width ? r.Coverage[size_t(y) * r.Width + col] : 0; };
                EXPECT_EQ(std::max(at(x), at(x - 1)), b.Coverage[size_t(y) * b.Width + x]) << x << "," << y;
            }
    }
}

// Without the package, or with a face missing or damaged, the faces are drawn with the installed
// fonts as they were before the package, and nothing fails.
TEST(FontPackage, AMissingOrDamagedPackageFallsBackToTheInstalledFonts) {
    namespace fs = std::filesystem;
    const std::string package = velmora::gdi::FontPackageFolder();
    ASSERT_FALSE(velmora::gdi::PackagedFontFile("Tahoma", false).empty()) << "tools/setup.sh installs fonts-wine";
    enum TContent { Absent, Copied, Empty, OtherFamily };
    struct TFace {
        std::u16string_view Face;
        LONG Height;
        LONG Weight;
        std::u16string_view Family;
    };
    struct TCase {
        const char* Name;
        TContent Tahoma, TahomaBold, MsSansSerif;
        std::vector<TFace> Faces;
    };
    const TCase cases[] = {
        {"no package", Absent, Absent, Absent,
         {{u"Tahoma", -11, FW_NORMAL, u"DejaVu Sans"},
          {u"Tahoma", -11, FW_BOLD, u"DejaVu Sans"},
          {u"MS Sans Serif", -11, FW_NORMAL, u"DejaVu Sans"},
          {u"MS Sans Serif", -11, FW_BOLD, u"DejaVu Sans"}}},
        {"Tahoma without its bold", Copied, Absent, Absent,
         {{u"Tahoma", -11, FW_NORMAL, u"Tahoma"},
          {u"Tahoma", -11, FW_BOLD, u"DejaVu Sans"},
          {u"MS Sans Serif", -11, FW_NORMAL, u"Tahoma"},
          {u"MS Sans Serif", -11, FW_BOLD, u"DejaVu Sans"}}},
        {"MS Sans Serif alone", Absent, Absent, Copied,
         {{u"Tahoma", -11, FW_NORMAL, u"DejaVu Sans"},
          {u"MS Sans Serif", -11, FW_NORMAL, u"MS Sans Serif"},
          {u"MS Sans Serif", -11, FW_BOLD, u"MS Sans Serif"},
          {u"MS Sans Serif", -12, FW_NORMAL, u"DejaVu Sans"}}},
        {"empty and foreign files", Empty, OtherFamily, Empty,
         {{u"Tahoma", -11, FW_NORMAL, u"DejaVu Sans"},
          {u"Tahoma", -11, FW_BOLD, u"DejaVu Sans"},
          {u"MS Sans Serif", -11, FW_NORMAL, u"DejaVu Sans"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const auto place = [&](TContent content, const char* name) {
            const std::string to = folder.File(name);
            if (content == Copied) fs::copy_file(package + "/" + name, to);
            if (content == Empty) TTempFolder::Write(to, "");
            if (content == OtherFamily) fs::copy_file(package + "/ms_sans_serif.ttf", to);
        };
        place(c.Tahoma, "tahoma.ttf");
        place(c.TahomaBold, "tahomabd.ttf");
        place(c.MsSansSerif, "ms_sans_serif.ttf");
        TPackageFolderGuard guard(folder.Path().string());
        for (const TFace& f : c.Faces) {
            SCOPED_TRACE(Ascii(f.Face) + " " + std::to_string(f.Height) + (f.Weight == FW_BOLD ? " bold" : ""));
            const velmora::gdi::TFontFace& face = FaceOfFont(f.Face, f.Height, f.Weight);
            EXPECT_EQ(f.Family, face.FamilyName);
            EXPECT_NE(nullptr, face.Face);
            EXPECT_EQ(f.Family == u"MS Sans Serif" && f.Weight == FW_BOLD, face.SyntheticBold);
            EXPECT_GT(face.Glyph(U'W').Rows, 0);
        }
    }
    // A folder that is not there at all: the captions are as wide as the default face draws them.
    TPackageFolderGuard guard(package + "/no-such-folder");
    const velmora::gdi::TFontFace& tahoma = FaceOfFont(u"Tahoma", -11);
    const velmora::gdi::TFontFace& dejaVu = FaceOfFont(u"DejaVu Sans", -11);
    EXPECT_EQ(u"DejaVu Sans", tahoma.FamilyName);
    const std::u16string caption = u"Supplier Part Number";
    EXPECT_EQ(velmora::gdi::TextWidth(dejaVu, caption.data(), int(caption.size())),
              velmora::gdi::TextWidth(tahoma, caption.data(), int(caption.size())));
}

}  // namespace
