// Colours, fonts, pens, brushes and the canvas.
#include "platform/vcl/Graphics.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/VclHookPoints.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Pairs a colour with its identifier. Name points at a string literal, so the table below can be
// constexpr and nothing in it needs freeing.
struct TColorName {
    TColor Color;
    const char* Name;
};

// Searched both ways, by value in DefaultColorToString and by name in IdentToColor, and the first
// match wins. clLtGray and clDkGray have no entry: they equal clSilver and clGray, so those are
// the names written for these values.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"},
    {clNone, "clNone"}, {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

// Sizes are compared first because std::equal takes its length from a alone and would read past a
// shorter b. The casts keep tolower off negative char values, for which it is undefined.
bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int PenModeToRop2(TPenMode m) {
    // Indexed by the mode's ordinal, so the entries must stay in the order of TPenMode: pmCopy is
    // 4 and finds R2_COPYPEN.
    static constexpr int table[] = {R2_BLACK,       R2_WHITE,      R2_NOP,        R2_NOT,
                                    R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                    R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                    R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    return table[m];
}

}  // namespace

const TClassInfo TGraphicsObject::Class = ClassInfoOf<TGraphicsObject>("TGraphicsObject", &TPersistent::Class);
const TClassInfo TFont::Class = ClassInfoOf<TFont>("TFont", &TGraphicsObject::Class);
const TClassInfo TPen::Class = ClassInfoOf<TPen>("TPen", &TGraphicsObject::Class);
const TClassInfo TBrush::Class = ClassInfoOf<TBrush>("TBrush", &TGraphicsObject::Class);
const TClassInfo TCanvas::Class = ClassInfoOf<TCanvas>("TCanvas", &TPersistent::Class);

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t p = int64_t(a) * b;
    const int64_t half = std::llabs(c) / 2;
    // Works on magnitudes and puts the sign back afterwards, so halves round away from zero on
    // both sides. For 10 x 96 / 72 this is (960 + 36) / 72 = 13; for -11 x 72 / 96 it is -((792 +
    // 48) / 96) = -8. The 64-bit product cannot overflow.
    const int64_t q = (p >= 0) == (c > 0) ? (std::llabs(p) + half) / std::llabs(c) : -((std::llabs(p) + half) / std::llabs(c));
    return int(q);
}

COLORREF ColorToRGB(TColor color) {
    // System colours have the top bit set and are therefore negative as TColor; the low byte is
    // the index. clNone and clDefault are positive and pass through as plain numbers.
    if (color < 0) return GetSysColor(color & 0xFF);
    return COLORREF(color);
}

std::string ColorToString(TColor color) { return VclHookPoints().ColorToString(color); }

std::string DefaultColorToString(TColor color) {
    for (const TColorName& n : ColorNames)
        if (n.Color == color) return n.Name;
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "$";
    // Eight digits, highest first. The unsigned cast keeps the shift from depending on the sign,
    // so 0x00123456 gives "$00123456" and system colours unknown to the table still print as
    // FF......
    for (int shift = 28; shift >= 0; shift -= 4) s += hex[(uint32_t(color) >> shift) & 0xF];
    return s;
}

// Ignores case. On failure color is left untouched, so a caller must look at the result before
// reading it.
bool IdentToColor(std::string_view ident, TColor& color) {
    for (const TColorName& n : ColorNames)
        if (SameAscii(ident, n.Name)) {
            color = n.Color;
            return true;
        }
    return false;
}

// Tries the names first, then "$" as hexadecimal, then decimal. Raises EConvertError when none of
// them fits.
TColor StringToColor(std::string_view text) {
    TColor c;
    if (IdentToColor(text, c)) return c;
    std::string s(text);
    char* end = nullptr;
    long long v = 0;
    if (!s.empty() && s[0] == '$')
        v = std::strtoll(s.c_str() + 1, &end, 16);
    else
        v = std::strtoll(s.c_str(), &end, 10);
    // Empty text needs its own test, since strtoll also stops at the terminator there. The range
    // spans signed and unsigned 32-bit values, so both spellings of a system colour are accepted:
    // "$FF00000F" is 4278190095 and becomes -16777201, which is clBtnFace.
    if (s.empty() || !end || *end != '\0' || v < INT32_MIN || v > UINT32_MAX)
        throw EConvertError("'" + s + "' is not a valid integer value");
    return TColor(uint32_t(v));
}

// ---- Graphics objects ----

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

TFontData& DefFontData() {
    // Built on the first call, so fonts constructed during static initialisation can use it too.
    // The caller gets the shared instance itself; changing it affects only fonts created
    // afterwards.
    static TFontData data;
    return data;
}

TFont::TFont() : FName(DefFontData().Name), FHeight(DefFontData().Height), FCharset(DefFontData().Charset) {}
TFont::~TFont() { Release(); }

void TFont::Release() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

// For changes that are part of the system font. The old handle goes before the notification, so a
// handler that asks for Handle() already gets the new font.
void TFont::Touch() {
    Release();
    Changed();
}

void TFont::Assign(const TPersistent* source) {
    if (auto* f = dynamic_cast<const TFont*>(source)) {
        FName = f->FName;
        // With a different PixelsPerInch the point size is kept, not the pixel height: -13 at 96
        // is 10 points, which becomes -17 at 120. This font keeps its own PixelsPerInch.
        FHeight = f->FPixelsPerInch == FPixelsPerInch ? f->FHeight : -MulDiv(f->Size(), FPixelsPerInch, 72);
        FStyle = f->FStyle;
        FColor = f->FColor;
        FPitch = f->FPitch;
        FCharset = f->FCharset;
        FQuality = f->FQuality;
        Touch();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TFont::SetName(std::string_view name) {
    if (name.empty() || name == FName) return;
    FName = name;
    Touch();
}

void TFont::SetHeight(int height) {
    if (height == FHeight) return;
    FHeight = height;
    Touch();
}

// The minus turns a character height into positive points: -11 at 96 per inch gives 792 / 96,
// rounded to 8. SetSize(8) leads back to -11. A positive cell height yields a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, FPixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles style) {
    if (style == FStyle) return;
    FStyle = style;
    Touch();
}

void TFont::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    Changed();  // the colour is no part of the system font
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == FPitch) return;
    FPitch = pitch;
    Touch();
}

void TFont::SetCharset(BYTE charset) {
    if (charset == FCharset) return;
    FCharset = charset;
    Touch();
}

void TFont::SetQuality(BYTE quality) {
    if (quality == FQuality) return;
    FQuality = quality;
    Touch();
}

LOGFONTW TFont::LogFont() const {
    LOGFONTW lf;
    lf.lfHeight = FHeight;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfQuality = FQuality;
    lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    const std::u16string name = velmora::rtl::Utf8ToUtf16(FName);
    // Longer names are cut so that the last element of lfFaceName is left for the terminator.
    std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), lf.lfFaceName);
    return lf;
}

// Creates the font on first use and keeps it until Touch, SetHandle or the destructor releases it.
// The font stays the owner; callers must not delete the result.
HFONT TFont::Handle() {
    if (!FHandle) {
        const LOGFONTW lf = LogFont();
        FHandle = CreateFontIndirectW(&lf);
    }
    return FHandle;
}

void TFont::SetHandle(HFONT font) {
    LOGFONTW lf;
    // GetObjectW fills a whole LOGFONTW only for a font. For a null or other handle nothing
    // changes and ownership is not taken.
    if (!font || GetObjectW(font, sizeof lf, &lf) != int(sizeof lf)) return;
    Release();
    FHandle = font;
    FHeight = lf.lfHeight;
    TFontStyles s;
    // The weight is reduced to bold or not. A font of weight 900 is used as it is while its handle
    // lives, but one rebuilt after a later property change has FW_BOLD.
    s.Set(fsBold, lf.lfWeight >= 600);
    s.Set(fsItalic, lf.lfItalic != 0);
    s.Set(fsUnderline, lf.lfUnderline != 0);
    s.Set(fsStrikeOut, lf.lfStrikeOut != 0);
    FStyle = s;
    FCharset = lf.lfCharSet;
    FQuality = lf.lfQuality;
    FName = velmora::rtl::Utf16ToUtf8(std::u16string_view(lf.lfFaceName));
    // Not Touch(), which would delete the handle just taken over.
    Changed();
}

TPen::~TPen() {
    if (FHandle) DeleteObject(FHandle);
}

void TPen::Touch() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    Changed();
}

// Copies the properties only; each pen creates and owns its own handle.
void TPen::Assign(const TPersistent* source) {
    if (auto* p = dynamic_cast<const TPen*>(source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        Touch();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color) {
    if (color != FColor) {
        FColor = color;
        Touch();
    }
}
void TPen::SetWidth(int width) {
    if (width >= 0 && width != FWidth) {
        FWidth = width;
        Touch();
    }
}
void TPen::SetStyle(TPenStyle style) {
    if (style != FStyle) {
        FStyle = style;
        Touch();
    }
}
void TPen::SetMode(TPenMode mode) {
    if (mode != FMode) {
        FMode = mode;
        // The mode belongs to the device context, not to the system pen, so the handle stays. A
        // canvas applies it with SetROP2 when it next needs the pen.
        Changed();
    }
}

HPEN TPen::Handle() {
    if (!FHandle) {
        // In the order of TPenStyle, whose ordinal is the index. System colours are resolved here
        // and stay fixed in the handle until the next Touch.
        static constexpr int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        FHandle = CreatePen(styles[FStyle], FWidth, ColorToRGB(FColor));
    }
    return FHandle;
}

TBrush::~TBrush() {
    if (FHandle) DeleteObject(FHandle);
}

void TBrush::Touch() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    Changed();
}

void TBrush::Assign(const TPersistent* source) {
    if (auto* b = dynamic_cast<const TBrush*>(source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        // Only the pointer is copied: both brushes then refer to one bitmap, which must outlive
        // its use by either.
        FBitmap = b->FBitmap;
        Touch();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor color) {
    // Setting the same colour still has an effect on a clear brush, because it turns solid below.
    if (color == FColor && FStyle != bsClear) return;
    FColor = color;
    if (FStyle == bsClear) FStyle = bsSolid;  // giving a clear brush a colour makes it solid
    Touch();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style != FStyle) {
        FStyle = style;
        Touch();
    }
}

void TBrush::SetBitmap(TBitmap* bitmap) {
    // There is no test for an equal pointer, so setting the same bitmap again rebuilds the pattern
    // from its current pixels.
    FBitmap = bitmap;
    Touch();
}

// A non-empty bitmap takes precedence over style and colour. The stock brush is returned without
// being stored, so FHandle holds only brushes created here. Hatch styles count from bsHorizontal:
// bsDiagCross is 7 - 2 = 5, HS_DIAGCROSS.
HBRUSH TBrush::Handle() {
    if (FHandle) return FHandle;
    if (FBitmap && !FBitmap->Empty())
        FHandle = CreatePatternBrush(FBitmap->Handle());
    else if (FStyle == bsClear)
        return GetStockObject(NULL_BRUSH);
    else if (FStyle == bsSolid)
        FHandle = CreateSolidBrush(ColorToRGB(FColor));
    else
        FHandle = CreateHatchBrush(int(FStyle) - int(bsHorizontal), ColorToRGB(FColor));
    // If creation failed, drawing goes on with the null brush; FHandle stays empty, so the next
    // call tries again.
    return FHandle ? FHandle : GetStockObject(NULL_BRUSH);
}

// ---- Canvas ----

TCanvas::TCanvas() {
    // A change only marks the object as no longer selected; RequiredState selects it again before
    // the next drawing. Whoever replaces one of these OnChange handlers must clear the bit as
    // well, or the canvas keeps drawing with the old settings.
    FFont.OnChange = [this](TObject*) { FState &= ~unsigned(csFontValid); };
    FPen.OnChange = [this](TObject*) { FState &= ~unsigned(csPenValid); };
    FBrush.OnChange = [this](TObject*) { FState &= ~unsigned(csBrushValid); };
}

// Runs before the member font, pen and brush are destroyed, so the DC has its original objects
// back when their handles are deleted. The DC itself is not freed here.
TCanvas::~TCanvas() { DeselectHandles(); }

HDC TCanvas::Handle() {
    RequiredState(csHandleValid);
    return FHandle;
}

void TCanvas::DeselectHandles() {
    if (FHandle) {
        if (FOldFont) SelectObject(FHandle, FOldFont);
        if (FOldPen) SelectObject(FHandle, FOldPen);
        if (FOldBrush) SelectObject(FHandle, FOldBrush);
    }
    FOldFont = FOldPen = FOldBrush = nullptr;
    // csHandleValid stays set: the DC is still usable, only its objects must be selected anew.
    FState &= ~unsigned(csFontValid | csPenValid | csBrushValid);
}

// The previous DC gets its own objects back but is not released; that is up to its owner. Passing
// nullptr detaches the canvas, and the next drawing goes through CreateHandle again.
void TCanvas::SetHandle(HDC dc) {
    if (dc == FHandle) return;
    DeselectHandles();
    FHandle = dc;
    FState = dc ? unsigned(csHandleValid) : 0u;
}

void TCanvas::RequiredState(unsigned state) {
    // Only what is missing gets done. With handle, font and brush valid (1 + 2 + 8 = 11), a
    // request for handle, pen and brush (13) leaves 4, the pen alone.
    const unsigned needed = state & ~FState;
    if (!needed) return;
    // Must come first, since the selections below need FHandle. A canvas whose CreateHandle
    // supplies no DC raises here.
    if (needed & csHandleValid) {
        CreateHandle();
        if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
        FState |= csHandleValid;
    }
    if (needed & csFontValid) {
        HGDIOBJ old = SelectObject(FHandle, FFont.Handle());
        // Only the first object replaced is the DC's own. Later ones are earlier selections of
        // this canvas and must not overwrite it, or DeselectHandles would restore the wrong
        // object.
        if (!FOldFont) FOldFont = old;
        SetTextColor(FHandle, ColorToRGB(FFont.Color()));
        FState |= csFontValid;
    }
    if (needed & csPenValid) {
        HGDIOBJ old = SelectObject(FHandle, FPen.Handle());
        if (!FOldPen) FOldPen = old;
        SetROP2(FHandle, PenModeToRop2(FPen.Mode()));
        FState |= csPenValid;
    }
    if (needed & csBrushValid) {
        HGDIOBJ old = SelectObject(FHandle, FBrush.Handle());
        if (!FOldBrush) FOldBrush = old;
        SetBkColor(FHandle, ColorToRGB(FBrush.Color()));
        // Solid brushes fill the background behind text and in the gaps of broken lines; clear,
        // hatched and other styles leave it showing through.
        SetBkMode(FHandle, FBrush.Style() == bsSolid ? OPAQUE : TRANSPARENT);
        FState |= csBrushValid;
    }
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

POINT TCanvas::PenPos() {
    RequiredState(csHandleValid);
    POINT p;
    GetCurrentPositionEx(FHandle, &p);
    return p;
}

void TCanvas::SetPenPos(POINT p) { MoveTo(p.x, p.y); }

RECT TCanvas::ClipRect() {
    RequiredState(csHandleValid);
    RECT r{};
    GetClipBox(FHandle, &r);
    return r;
}

void TCanvas::MoveTo(int x, int y) {
    RequiredState(csHandleValid);
    MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    Changing();
    // The brush is needed too, as the gaps of dashed and dotted pens follow the background colour
    // and mode set along with it.
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::LineTo(FHandle, x, y);
    Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Rectangle(FHandle, left, top, right, bottom);
    Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int w, int h) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::RoundRect(FHandle, left, top, right, bottom, w, h);
    Changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Ellipse(FHandle, left, top, right, bottom);
    Changed();
}

void TCanvas::Polygon(const std::vector<POINT>& points) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polygon(FHandle, points.data(), int(points.size()));
    Changed();
}

void TCanvas::Polyline(const std::vector<POINT>& points) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polyline(FHandle, points.data(), int(points.size()));
    Changed();
}

void TCanvas::FillRect(const RECT& r) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FillRect(FHandle, &r, FBrush.Handle());
    Changed();
}

void TCanvas::FrameRect(const RECT& r) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FrameRect(FHandle, &r, FBrush.Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const RECT& r) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::DrawFocusRect(FHandle, &r);
    Changed();
}

void TCanvas::TextOutW(int x, int y, std::u16string_view text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    ExtTextOutW(FHandle, x, y, 0, nullptr, text.data(), UINT(text.size()), nullptr);
    // ExtTextOutW is given explicit coordinates, so the pen is moved to the end of the text by
    // hand: text 40 wide drawn at x = 10 leaves PenPos at 50, y.
    MoveToEx(FHandle, x + TextExtentW(text).cx, y, nullptr);
    Changed();
}

void TCanvas::TextOut(int x, int y, std::string_view text) { TextOutW(x, y, velmora::rtl::Utf8ToUtf16(text)); }

void TCanvas::TextRect(const RECT& r, int x, int y, std::string_view text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    const std::u16string w = velmora::rtl::Utf8ToUtf16(text);
    UINT options = ETO_CLIPPED;
    // With a clear brush only the glyphs are drawn; otherwise the whole rectangle is first filled
    // with the background colour. Text is clipped to r in both cases, and PenPos is not moved.
    if (FBrush.Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOutW(FHandle, x, y, options, &r, w.data(), UINT(w.size()), nullptr);
    Changed();
}

// Measures with the canvas's font, so it needs a DC and may create one, but it draws nothing and
// fires no change events.
SIZE TCanvas::TextExtentW(std::u16string_view text) {
    RequiredState(csHandleValid | csFontValid);
    SIZE s{};
    GetTextExtentPoint32W(FHandle, text.data(), int(text.size()), &s);
    return s;
}

SIZE TCanvas::TextExtent(std::string_view text) { return TextExtentW(velmora::rtl::Utf8ToUtf16(text)); }

TColor TCanvas::Pixel(int x, int y) {
    RequiredState(csHandleValid);
    // GetPixel reports CLR_INVALID for a point outside the clipping region, which arrives here as
    // -1.
    return TColor(GetPixel(FHandle, x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    Changing();
    RequiredState(csHandleValid | csPenValid);
    ::SetPixel(FHandle, x, y, ColorToRGB(color));
    Changed();
}

// Draws at the graphic's own size through StretchDraw, which also fires the change events. A null
// or empty graphic fires none.
void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(RECT{x, y, x + graphic->Width(), y + graphic->Height()}, graphic);
}

void TCanvas::StretchDraw(const RECT& r, TGraphic* graphic) {
    if (!graphic) return;
    Changing();
    RequiredState(csHandleValid);
    // The graphic does the drawing and may call methods of this canvas, so OnChanging and OnChange
    // can fire again inside this pair.
    graphic->Draw(*this, r);
    Changed();
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect) {
    Changing();
    // StretchBlt converts between monochrome and colour with the text and background colours of
    // the DCs, which are set along with font and brush. Only the destination fires change events.
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    source.RequiredState(csHandleValid | csFontValid | csBrushValid);
    StretchBlt(FHandle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.FHandle,
               sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top,
               FCopyMode);
    Changed();
}

// For use after other code has selected its own objects into the DC: the next drawing selects
// font, pen and brush again. The DC is kept.
void TCanvas::Refresh() { DeselectHandles(); }
