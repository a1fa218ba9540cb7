/*
 * Checks the drawing classes by drawing on memory bitmaps and reading pixels back. Two colour
 * layouts meet here: TColor keeps red in its low byte, as Canvas().Pixel returns it, while
 * ScanLine gives words with red in bits 16 to 23. The file tests write to memory streams, then
 * load or damage the bytes at fixed header offsets. The tests build their own objects, but the
 * list of picture classes is shared by the program, so the test that registers a class also
 * withdraws it.
 */
#include "platform/vcl/Graphics.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Colors, SystemColoursResolveWhenAskedAndNamesRoundTrip) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ColorToRGB(clBtnFace));
    EXPECT_EQ(COLORREF(0x123456), ColorToRGB(0x123456));
    EXPECT_EQ("clBtnFace", ColorToString(clBtnFace));
    // A colour without a name is written as a dollar sign and eight hex digits, a form
    // StringToColor reads back below.
    EXPECT_EQ("$00ABCDEF", ColorToString(0xABCDEF));
    EXPECT_EQ(clHotLight, StringToColor("clHotLight"));
    // Names are matched without regard to case.
    EXPECT_EQ(clCream, StringToColor("CLCREAM"));
    EXPECT_EQ(0x00ABCDEF, StringToColor("$00ABCDEF"));
    EXPECT_EQ(14347504, StringToColor("14347504"));
    EXPECT_EQ(clBtnFace, StringToColor(ColorToString(clBtnFace)));
    EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
    EXPECT_EQ(0x20000000, clDefault);
    // A system colour has 0xFF in its high byte and the GetSysColor index in its low one, here
    // 0x0F for COLOR_BTNFACE. As a signed value it is negative.
    EXPECT_EQ(int32_t(0xFF00000F), clBtnFace);
}

TEST(Fonts, SizeAndHeightFollowEachOtherAtTheScreenResolution) {
    TFont f;
    EXPECT_EQ("MS Sans Serif", f.Name());
    // Height is minus the size times 96 / 72, rounded to nearest: 8 points give 10.67, so -11, and
    // 10 points give 13.33, so -13. The other way, 16 * 72 / 96 is 12.
    EXPECT_EQ(-11, f.Height());
    EXPECT_EQ(8, f.Size());
    f.SetSize(10);
    EXPECT_EQ(-13, f.Height());
    f.SetHeight(-16);
    EXPECT_EQ(12, f.Size());
    EXPECT_EQ(-13, MulDiv(-10, 96, 72) );
    // A zero divisor gives -1 and doesn't trap.
    EXPECT_EQ(-1, MulDiv(1, 2, 0));
}

TEST(Fonts, HandleCarriesTheStyleAndChangesMakeANewOne) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetName("Tahoma");
    f.SetStyle({fsBold, fsUnderline});
    LOGFONTW lf;
    // GetObjectW returns the number of bytes it filled in, so lf is worth reading only if this
    // holds.
    ASSERT_EQ(int(sizeof lf), GetObjectW(f.Handle(), sizeof lf, &lf));
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
    EXPECT_EQ(1, lf.lfUnderline);
    EXPECT_EQ(0, lf.lfItalic);
    EXPECT_EQ(std::u16string(u"Tahoma"), std::u16string(lf.lfFaceName));
    f.SetStyle(f.Style() - TFontStyles{fsBold});
    // The handle is asked for again, since one fetched before the style changed describes the old
    // font.
    GetObjectW(f.Handle(), sizeof lf, &lf);
    EXPECT_EQ(FW_NORMAL, lf.lfWeight);
    // SetName and the two SetStyle calls count once each; asking for the handle is no change.
    EXPECT_EQ(3, changes);
    TFont copy;
    copy.Assign(&f);
    EXPECT_EQ("Tahoma", copy.Name());
    EXPECT_TRUE(copy.Style().Contains(fsUnderline));
    TPen pen;
    // Assign takes only a source it can convert, and a pen has nothing to give a font.
    EXPECT_THROW(copy.Assign(&pen), EConvertError);
}

TEST(Canvas, DrawsWithItsPenBrushAndFontOnABitmap) {
    TBitmap b(20, 12);
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(clYellow);
    c.FillRect(RECT{0, 0, 20, 12});
    EXPECT_EQ(clYellow, c.Pixel(5, 5));
    c.Pen().SetColor(clRed);
    c.MoveTo(0, 0);
    c.LineTo(10, 0);
    EXPECT_EQ(clRed, c.Pixel(9, 0));
    // LineTo leaves out its end point: x runs from 0 to 9, yet the pen position still moves to
    // (10, 0).
    EXPECT_EQ(clYellow, c.Pixel(10, 0));
    EXPECT_EQ((POINT{10, 0}), c.PenPos());
    // pmNot inverts what is already there and ignores the pen's colour. The line from (0, 1) to
    // (1, 1) covers one pixel, as its end is left out.
    c.Pen().SetMode(pmNot);
    c.MoveTo(0, 1);
    c.LineTo(1, 1);
    EXPECT_EQ(TColor(0xFF0000), c.Pixel(0, 1));  // yellow inverted is blue
    c.SetPixel(3, 3, clBtnShadow);
    // A system colour is resolved when it is drawn, so the pixel reads back as plain RGB.
    EXPECT_EQ(TColor(GetSysColor(COLOR_BTNSHADOW)), c.Pixel(3, 3));
    EXPECT_EQ((RECT{0, 0, 20, 12}), c.ClipRect());
}

TEST(Canvas, TextUsesTheFontColourAndAClearBrushLeavesTheBackground) {
    TBitmap b(60, 20);
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(RECT{0, 0, 60, 20});
    c.Font().SetColor(clBlue);
    c.Brush().SetStyle(bsClear);
    c.TextOut(2, 2, "Hi");
    bool blue = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const TColor p = c.Pixel(x, y);
            // Only two colours may occur: a blend would mean smoothed glyph edges, any other
            // colour a painted background.
            EXPECT_TRUE(p == clWhite || p == clBlue) << x << "," << y;
            blue = blue || p == clBlue;
        }
    EXPECT_TRUE(blue);
    // TextOut moves the pen to the end of the text, so its x is the start, 2, plus the text's
    // width.
    EXPECT_EQ(c.TextWidth("Hi"), c.PenPos().x - 2);
    c.Brush().SetColor(clLime);  // a colour makes the brush solid again: the text gets a background
    c.TextOut(30, 2, "Hi");
    // The top-left corner of the text's cell, which the background fills even where no glyph
    // reaches.
    EXPECT_EQ(clLime, c.Pixel(30, 2));
}

TEST(Canvas, ATransparentBitmapSkipsItsBottomLeftColour) {
    TBitmap glyph(2, 2);
    glyph.Canvas().Brush().SetColor(clFuchsia);
    glyph.Canvas().FillRect(RECT{0, 0, 2, 2});
    glyph.Canvas().SetPixel(1, 0, clNavy);
    glyph.SetTransparent(true);
    // The transparent colour is taken from the bottom-left pixel, (0, 1), which the navy pixel at
    // (1, 0) leaves fuchsia.
    EXPECT_EQ(clFuchsia, glyph.TransparentColor());
    TBitmap target(4, 4);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(RECT{0, 0, 4, 4});
    target.Canvas().Draw(1, 1, &glyph);
    EXPECT_EQ(clWhite, target.Canvas().Pixel(1, 1));
    EXPECT_EQ(clNavy, target.Canvas().Pixel(2, 1));
    glyph.SetTransparent(false);
    target.Canvas().StretchDraw(RECT{0, 0, 4, 4}, &glyph);
    EXPECT_EQ(clFuchsia, target.Canvas().Pixel(0, 0));
    // Stretched to twice its size, glyph pixel (1, 0) covers x 2 to 3 and y 0 to 1.
    EXPECT_EQ(clNavy, target.Canvas().Pixel(3, 1));
}

TEST(Bitmaps, ResizingKeepsWhatFitsAndScanLinesRunFromTheTop) {
    TBitmap b(3, 2);
    b.Canvas().SetPixel(2, 0, clRed);
    b.Canvas().SetPixel(0, 1, clBlue);
    // The same red is 0x0000FF as a TColor and 0xFF0000 in a scan line.
    EXPECT_EQ(0x00FF0000u, b.ScanLine(0)[2] & 0xFFFFFF);
    EXPECT_EQ(0x000000FFu, b.ScanLine(1)[0] & 0xFFFFFF);
    b.SetSize(5, 4);
    EXPECT_EQ(clRed, b.Canvas().Pixel(2, 0));
    EXPECT_EQ(clBlue, b.Canvas().Pixel(0, 1));
    EXPECT_EQ(clBlack, b.Canvas().Pixel(4, 3));
    // Rows run from 0 to 3 after the resize.
    EXPECT_THROW(b.ScanLine(4), EInvalidGraphicOperation);
    b.SetPixelFormat(pf1bit);
    EXPECT_TRUE(b.Monochrome());
    // Row 0 exists, but a one-bit bitmap offers no scan lines at all.
    EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);
}

struct TFormatCase {
    TPixelFormat Format;
    WORD Bits;
};

class BitmapFiles : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(BitmapFiles, SaveWritesTheDepthAndLoadReadsItBack) {
    // Five pixels make a row need padding to a multiple of four bytes: 15 bytes become 16 at 24
    // bits, and 1 becomes 4 at one bit.
    TBitmap b(5, 3);
    b.SetPixelFormat(GetParam().Format);
    b.Canvas().Brush().SetColor(clBlack);
    b.Canvas().FillRect(RECT{0, 0, 5, 3});
    // The white pixels sit in opposite corners, so a file read upside down or mirrored would put
    // them elsewhere. Black and white survive even the one-bit format.
    b.Canvas().SetPixel(4, 0, clWhite);
    b.Canvas().SetPixel(0, 2, clWhite);
    TMemoryStream s;
    b.SaveToStream(s);
    const auto* bytes = static_cast<const uint8_t*>(s.Memory());
    EXPECT_EQ('B', bytes[0]);
    EXPECT_EQ('M', bytes[1]);
    BITMAPINFOHEADER h;
    // The info header follows the 14-byte file header.
    std::memcpy(&h, bytes + 14, sizeof h);
    EXPECT_EQ(GetParam().Bits, h.biBitCount);
    EXPECT_EQ(3, h.biHeight);  // bottom-up
    // Saving leaves the stream at its end, so it is rewound before loading.
    s.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(s);
    EXPECT_EQ(5, back.Width());
    EXPECT_EQ(3, back.Height());
    EXPECT_EQ(GetParam().Format, back.PixelFormat());
    EXPECT_EQ(clWhite, back.Canvas().Pixel(4, 0));
    EXPECT_EQ(clWhite, back.Canvas().Pixel(0, 2));
    EXPECT_EQ(clBlack, back.Canvas().Pixel(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapFiles,
                         ::testing::Values(TFormatCase{pf32bit, 32}, TFormatCase{pf24bit, 24}, TFormatCase{pf1bit, 1}));

TEST(Bitmaps, FormDataIsALengthAndABitmapFile) {
    TBitmap b(2, 2);
    b.Canvas().SetPixel(1, 1, clTeal);
    TMemoryStream s;
    b.WriteData(s);
    uint32_t length = 0;
    std::memcpy(&length, s.Memory(), 4);
    // The length counts the bytes after itself, hence the size less its own four.
    EXPECT_EQ(uint32_t(s.Size() - 4), length);
    s.SetPosition(0);
    TBitmap back;
    back.ReadData(s);
    EXPECT_EQ(clTeal, back.Canvas().Pixel(1, 1));
}

TEST(Bitmaps, DamagedFilesRaiseAndLeaveTheBitmapAsItWas) {
    TBitmap b(2, 2);
    TMemoryStream good;
    b.SaveToStream(good);
    const std::string whole(static_cast<const char*>(good.Memory()), size_t(good.Size()));
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    std::string hugeSize = whole;
    const uint32_t huge = 0x7FFFFFFF;
    // Offset 2 holds bfSize, the file's declared length.
    std::memcpy(hugeSize.data() + 2, &huge, 4);
    std::string badDepth = whole;
    badDepth[14 + 14] = 7;  // biBitCount
    std::string wide = whole;
    const int32_t width = 100000;
    // Offset 18 is biWidth, four bytes into the info header; the file holds far too few pixels for
    // it.
    std::memcpy(wide.data() + 18, &width, 4);
    const TCase cases[] = {
        {"empty", ""},
        {"not a bitmap", "PK\x03\x04 and more bytes than a header"},
        {"cut short", whole.substr(0, whole.size() - 3)},
        {"huge length", hugeSize},
        {"odd depth", badDepth},
        {"pixels missing for the width", wide},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TStringStream s(k.Bytes);
        TBitmap target(3, 1);
        EXPECT_ANY_THROW(target.LoadFromStream(s));
        // The target is 3 wide and the good file 2, so a partly applied load would show here.
        EXPECT_EQ(3, target.Width());
    }
}

TEST(Bitmaps, EightBitPalettedFilesLoad) {
    // 2 x 1, 8 bits, two palette entries: red and green.
    std::string file(14 + 40 + 8 + 4, '\0');
    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;
    fh.bfSize = DWORD(file.size());
    fh.bfOffBits = 14 + 40 + 8;
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biBitCount = 8;
    // Left at 0, this would mean a full table of 256 entries.
    h.biClrUsed = 2;
    std::memcpy(file.data(), &fh, 14);
    std::memcpy(file.data() + 14, &h, 40);
    // Entries are stored as blue, green, red and a reserved byte.
    const uint8_t table[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    std::memcpy(file.data() + 54, table, 8);
    // Pixels start at 14 + 40 + 8 = 62. Index 1 comes first, so green is on the left; the last two
    // bytes pad the row to four.
    file[62] = 1;
    file[63] = 0;
    TStringStream s(file);
    TBitmap b;
    b.LoadFromStream(s);
    EXPECT_EQ(pf8bit, b.PixelFormat());
    EXPECT_EQ(clLime, b.Canvas().Pixel(0, 0));
    EXPECT_EQ(clRed, b.Canvas().Pixel(1, 0));
}

TEST(Pictures, FileFormatsAndFormDataFindTheirClass) {
    // Which class ".bmp" makes depends on the units loaded; bitmaps are always known by name.
    EXPECT_NE(nullptr, TPicture::FindFileFormat("BMP"));
    // The extension is found with or without its dot, in either case.
    EXPECT_EQ(TPicture::FindFileFormat("bmp"), TPicture::FindFileFormat(".bmp"));
    EXPECT_EQ(nullptr, TPicture::FindFileFormat("xyz"));
    EXPECT_EQ(TBitmap::GraphicClassOf(), TPicture::FindClassName("TBitmap"));
    TPicture p;
    p.Bitmap()->SetSize(3, 2);
    p.Bitmap()->Canvas().SetPixel(2, 1, clOlive);
    TMemoryStream s;
    p.WriteData(s);
    // Form data opens with the class name as a length byte and its letters, followed by the
    // graphic's own data.
    EXPECT_EQ(7, static_cast<const uint8_t*>(s.Memory())[0]);
    EXPECT_EQ(0, std::memcmp(static_cast<const char*>(s.Memory()) + 1, "TBitmap", 7));
    s.SetPosition(0);
    TPicture back;
    back.ReadData(s);
    ASSERT_NE(nullptr, back.Graphic());
    EXPECT_EQ(3, back.Width());
    EXPECT_EQ(clOlive, back.Bitmap()->Canvas().Pixel(2, 1));
    // Nine bytes: the length 8 and eight letters. No class has that name, so reading stops there
    // with an error.
    TStringStream unknown(std::string("\x08TUnknown", 9));
    EXPECT_THROW(back.ReadData(unknown), EInvalidGraphic);
}

TGraphic* NewTestGraphic() { return new TBitmap; }
// Lookups return the address of this record, so it has to outlive its registration; being static,
// it does.
const TGraphicClassInfo TestGraphicClass{"TTestGraphic", &NewTestGraphic};

TEST(Pictures, WithdrawnClassesAreNoLongerFound) {
    TPicture::RegisterFileFormat("tg1", "Test graphics", &TestGraphicClass);
    TPicture::RegisterFileFormat("TG2", "More test graphics", &TestGraphicClass);
    EXPECT_EQ(&TestGraphicClass, TPicture::FindFileFormat("tg1"));
    EXPECT_EQ(&TestGraphicClass, TPicture::FindFileFormat("tg2"));
    EXPECT_EQ(&TestGraphicClass, TPicture::FindClassName("ttestgraphic"));
    EXPECT_EQ("Test graphics", TPicture::FileFormatDescription("tg1"));
    // One call withdraws the class under both of its extensions and its name.
    TPicture::UnregisterGraphicClass(&TestGraphicClass);
    EXPECT_EQ(nullptr, TPicture::FindFileFormat("tg1"));
    EXPECT_EQ(nullptr, TPicture::FindFileFormat("tg2"));
    EXPECT_EQ(nullptr, TPicture::FindClassName("TTestGraphic"));
    EXPECT_EQ("", TPicture::FileFormatDescription("tg1"));
}

}  // namespace
