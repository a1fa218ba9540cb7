/*
 * Gives forms a skinned window frame in theme mode 1 and does that frame's drawing. At startup the
 * unit registers an installer that attaches one TThemeForm to a form and hands it the shared theme
 * object. That object's constructor prepares the caption font, its measures and the skin images,
 * and the drawing methods only pick a cell and paint it into the caller's DC. Frame parts go
 * through DrawFramePart and caption buttons through DrawCaptionButton, so the cell layout of each
 * kind of strip is known in one place.
 */
#include "rtl/xp/WinXPFormTheme.h"

#include "platform/gdi/ImageList.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/Icons.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <cstring>

namespace {

std::unique_ptr<TFormThemeData_WinXP> Shared;

// Frames every dialog in the emulated XP look; the classic look keeps the system's frame.
void InstallFrame(TCustomForm* form) {
    if (GetXPThemeMode() != 1 || !form) return;
    // A form that already holds a TThemeForm is left alone, so calling this twice does not frame
    // it twice.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (dynamic_cast<TThemeForm*>(form->Components(i))) return;
    // The form is passed as owner and no pointer is kept here; the search above finds the object
    // through the form's component list.
    new TThemeForm(form, TFormThemeData_WinXP::Instance());
}

void StartUnit() { SetXPFormThemeInstaller(&InstallFrame); }
void FinishUnit() {
    // The installer goes first: InstallFrame calls Instance(), which would build the theme anew
    // after it was freed.
    SetXPFormThemeInstaller(nullptr);
    TFormThemeData_WinXP::FreeInstance();
}

const velmora::TUnitStartupRegistrar FormThemeStartup(velmora::TStartupStep::ControlLibrary, "WinXPFormTheme", &StartUnit,
                                             &FinishUnit);

// Inner rectangles of the skins.
constexpr RECT FrameBottomInner{4, 1, 45, 4};
constexpr RECT FrameCaptionInner{27, 9, 31, 13};
constexpr RECT FrameSideInner{1, 0, 4, 31};
// One rectangle serves all eight cells of a button strip, so it counts from the cell's corner and
// not from the image's.
constexpr RECT ButtonInner{4, 4, 17, 17};

}  // namespace

TFormThemeData_WinXP::TFormThemeData_WinXP() {
    NONCLIENTMETRICSW metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfCaptionFont;
    const char16_t face[] = u"Trebuchet MS";
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    // std::end(face) takes the terminating zero along: 13 characters in all, well within the 32 of
    // lfFaceName.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    // A negative height asks for a character height of 13 pixels; a positive one would mean the
    // cell height, internal leading included.
    font.lfHeight = -13;
    FCaptionFont = std::make_unique<TFont>();
    FCaptionFont->SetHandle(CreateFontIndirectW(&font));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FCaptionFont->Handle());
    TEXTMETRICW text{};
    GetTextMetricsW(dc, &text);
    SelectObject(dc, old);
    DeleteDC(dc);
    FCaptionTextHeight = text.tmHeight;
    // Three frame widths of 4 are added to the text height: a text height of 18 gives a caption of
    // 30.
    FCaptionHeight = FCaptionTextHeight + 3 * FFrameWidth;
    FSystemCaptionHeight = metrics.iCaptionHeight;
    auto load = [](const char* name) { return std::make_unique<TAlphaImage>(name); };
    FFrameBottom = load("FRAMEBOTTOM");
    FCaptionButton = load("CAPTIONBUTTON");
    FFrameCaption = load("FRAMECAPTION");
    FCloseButton = load("CLOSEBUTTON");
    FCloseButtonGlyph = load("CLOSEBUTTONGLYPH");
    FHelpButtonGlyph = load("HELPBUTTONGLYPH");
    FFrameLeft = load("FRAMELEFT");
    FMaxButtonGlyph = load("MAXBUTTONGLYPH");
    FMinButtonGlyph = load("MINBUTTONGLYPH");
    FRestoreButtonGlyph = load("RESTOREBUTTONGLYPH");
    FFrameRight = load("FRAMERIGHT");
}

// Defined here, where TAlphaImage is complete; the header only declares it, and unique_ptr needs
// the full type to delete the images.
TFormThemeData_WinXP::~TFormThemeData_WinXP() = default;

// Builds the object again if it is called after FreeInstance. Callers borrow the pointer and must
// not delete it.
TFormThemeData_WinXP* TFormThemeData_WinXP::Instance() {
    if (!Shared) Shared = std::make_unique<TFormThemeData_WinXP>();
    return Shared.get();
}

void TFormThemeData_WinXP::FreeInstance() { Shared.reset(); }

// The two caption heights come from the measured font, the rest are fixed pixel counts; an unknown
// kind gives 0.
int TFormThemeData_WinXP::GetMetric(BYTE Kind) {
    switch (Kind) {
        case fmFrameWidth: return FFrameWidth;
        case fmCaptionHeight: return FCaptionHeight;
        case fmCaptionTextHeight: return FCaptionTextHeight;
        case fmButtonGap: return 2;
        case fmCloseRight: return 6;
        case fmButtonTop: return 6;
        case fmButtonBottom: return 3;
        case fmIconSize: return 16;
        case fmTextIndent: return 8;
        case fmTextGap: return 4;
        case fmIconIndent: return 2;
        default: return 0;
    }
}

// Frame parts hold the active state in their upper half and the inactive one in the lower.
void TFormThemeData_WinXP::DrawFramePart(const TAlphaImage& Image, const RECT& Inner, const RECT& Rect, HDC DC,
                                         bool Active) {
    // An image 62 pixels high has its active cell in rows 0 to 30 and its inactive one in rows 31
    // to 61. With an odd height the last row is unused.
    const int half = Image.Height() / 2;
    const RECT cell{0, Active ? 0 : half, Image.Width(), Active ? half : 2 * half};
    DrawSkinBitmap(Rect, Inner, cell, DC, Image.Handle(), false);
}

void TFormThemeData_WinXP::DrawFrameBottom(const RECT& Rect, HDC DC, bool Active) {
    DrawFramePart(*FFrameBottom, FrameBottomInner, Rect, DC, Active);
}

void TFormThemeData_WinXP::DrawCaption(const RECT& Rect, HDC DC, bool Active) {
    DrawFramePart(*FFrameCaption, FrameCaptionInner, Rect, DC, Active);
}

void TFormThemeData_WinXP::DrawFrameLeft(const RECT& Rect, HDC DC, bool Active) {
    DrawFramePart(*FFrameLeft, FrameSideInner, Rect, DC, Active);
}

void TFormThemeData_WinXP::DrawFrameRight(const RECT& Rect, HDC DC, bool Active) {
    DrawFramePart(*FFrameRight, FrameSideInner, Rect, DC, Active);
}

// Draws the text twice, first the dark blue shadow one pixel down and right, then white over it.
// Only the font is put back; the DC keeps the transparent background mode and the white text
// colour.
void TFormThemeData_WinXP::DrawCaptionText(const RECT& Rect, HDC DC, bool, const std::string& Text) {
    const std::u16string text = velmora::rtl::Utf8ToUtf16(Text);
    HGDIOBJ old = SelectObject(DC, FCaptionFont->Handle());
    SetBkMode(DC, TRANSPARENT);
    // Without DT_NOPREFIX an ampersand in a title would turn into an underline. No vertical
    // centring is asked for, so the text starts at the top of Rect and the caller must place it.
    constexpr UINT flags = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
    RECT shadow = Rect;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(DC, 0x83180A);
    DrawTextW(DC, text.c_str(), int(text.size()), &shadow, flags);
    RECT r = Rect;
    SetTextColor(DC, RGB(255, 255, 255));
    DrawTextW(DC, text.c_str(), int(text.size()), &r, flags);
    SelectObject(DC, old);
}

// Backgrounds and glyphs are strips of eight square cells: active normal, hot, pressed,
// disabled, then the same inactive.
void TFormThemeData_WinXP::DrawCaptionButton(const RECT& Rect, HDC DC, const TAlphaImage& Background,
                                             const TAlphaImage& Glyph, bool Active, int State) {
    // States outside 0 to 3 are clamped. Pressed is 2, so an inactive pressed button takes cell 6.
    const int cell = std::clamp(State, 0, 3) + (Active ? 0 : 4);
    const int bw = Background.Width();
    // Cells are square, so the width also gives the row offset: with a width of 21, cell 6 covers
    // rows 126 to 146.
    DrawSkinBitmap(Rect, ButtonInner, RECT{0, cell * bw, bw, (cell + 1) * bw}, DC, Background.Handle(), true);
    const int gw = Glyph.Width();
    RECT glyph = Rect;
    InflateRect(&glyph, -4, -4);
    // A button of 8 pixels or less in either direction has no room left after the inset and shows
    // its background only.
    if (glyph.right <= glyph.left || glyph.bottom <= glyph.top) return;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, Glyph.Handle());
    SetStretchBltMode(DC, HALFTONE);
    AlphaBlendConstant(DC, glyph.left, glyph.top, glyph.right - glyph.left, glyph.bottom - glyph.top, mem, 0, cell * gw,
                       gw, gw, 255, AC_SRC_ALPHA);
    // A bitmap can be selected into only one DC at a time, so the glyph must be released before
    // the next draw.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// The close button has a background strip of its own; the other four share FCaptionButton and
// differ in the glyph.
void TFormThemeData_WinXP::DrawCloseButton(const RECT& Rect, HDC DC, bool Active, int State) {
    DrawCaptionButton(Rect, DC, *FCloseButton, *FCloseButtonGlyph, Active, State);
}
void TFormThemeData_WinXP::DrawHelpButton(const RECT& Rect, HDC DC, bool Active, int State) {
    DrawCaptionButton(Rect, DC, *FCaptionButton, *FHelpButtonGlyph, Active, State);
}
void TFormThemeData_WinXP::DrawMaxButton(const RECT& Rect, HDC DC, bool Active, int State) {
    DrawCaptionButton(Rect, DC, *FCaptionButton, *FMaxButtonGlyph, Active, State);
}
void TFormThemeData_WinXP::DrawMinButton(const RECT& Rect, HDC DC, bool Active, int State) {
    DrawCaptionButton(Rect, DC, *FCaptionButton, *FMinButtonGlyph, Active, State);
}
void TFormThemeData_WinXP::DrawRestoreButton(const RECT& Rect, HDC DC, bool Active, int State) {
    DrawCaptionButton(Rect, DC, *FCaptionButton, *FRestoreButtonGlyph, Active, State);
}

// Through an image list of the rectangle's size, so that any icon comes out at that size.
void TFormThemeData_WinXP::DrawIcon(const RECT& Rect, HDC DC, bool, HICON Icon) {
    const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    if (!Icon || w <= 0 || h <= 0) return;
    HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (!list) return;
    // Index -1 appends the icon. The list works on its own copy, so Icon stays the caller's; if
    // adding fails, nothing is drawn and the list is still destroyed.
    if (ImageList_ReplaceIcon(list, -1, Icon) >= 0) ImageList_Draw(list, 0, DC, Rect.left, Rect.top, ILD_NORMAL);
    ImageList_Destroy(list);
}

// Rounds the two top corners and leaves the bottom ones square. The caller receives the region and
// must delete it or hand it to a window.
HRGN TFormThemeData_WinXP::CreateWindowRegion(int Width, int Height) {
    HRGN region = CreateRectRgn(0, 0, Width, Height);
    // Pixels removed at each end of the top five rows: with a width of 100, row 0 keeps 5 to 94
    // and row 1 keeps 3 to 96.
    constexpr int cut[] = {5, 3, 2, 1, 1};
    for (int y = 0; y < 5; ++y) {
        HRGN corners = CreateRectRgn(0, y, cut[y], y + 1);
        HRGN right = CreateRectRgn(Width - cut[y], y, Width, y + 1);
        CombineRgn(corners, corners, right, RGN_OR);
        CombineRgn(region, region, corners, RGN_DIFF);
        DeleteObject(right);
        DeleteObject(corners);
    }
    return region;
}
