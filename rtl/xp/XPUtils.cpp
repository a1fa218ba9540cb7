/*
 * Keeps what the library's controls share: a theme mode worked out from fixed platform constants
 * and UseLuna picks the palette, and helpers convert colours, paint a parent's background and
 * locate the pointer. StartXPLibrary fills the palette and creates a listener; a WM_SYSCOLORCHANGE
 * reaching it runs XPSysColorsChanged, which refills the palette and reloads the registered
 * images. The palette is stored, not computed when read, so a new UseLuna shows only after the
 * next UpdateXPPalette. FinishXPLibrary takes down the hooks, the listener and the cursors.
 */
#include "rtl/xp/XPUtils.h"

#include "rtl/ModuleLifetime.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPControls.h"
#include "rtl/xp/XPTreeList.h"
#include "platform/gdi/Resources.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Modules.h"

#include <algorithm>
#include <cmath>

bool UseLuna = true;
std::function<void(std::string& Key)> SectionsPanelLayoutRoot;
TXPPalette XPPalette;

namespace {

// The platform reports Windows 2000 and offers no visual styles.
constexpr int ReportedMajorVersion = 5;
constexpr int ReportedMinorVersion = 0;
constexpr bool VisualStylesAvailable = false;
// The width of a horizontal scroll bar's arrow in the classic metrics.
constexpr int ClassicScrollArrowWidth = 16;

// Clamping comes before the cast because converting an out-of-range double to BYTE is undefined.
// By default nearbyint takes halves to the even neighbour: 2.5 gives 2, 3.5 gives 4.
BYTE RoundByte(double v) { return BYTE(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// Made when the library loads, before the library's lifetime object, so that it is still there
// when that object goes and runs the unit finalizations that take the images out (a list made on
// first use would go first).
std::vector<TAlphaImage*> SysColorImages;

std::vector<TAlphaImage*>& Images() { return SysColorImages; }

// The library's palette is filled when the unit starts.
struct TPaletteStart {
    // Must stay below UseLuna and XPPalette: objects of one file are built in order, and this
    // constructor reads the first and writes the second. StartXPLibrary fills the palette again,
    // as UseLuna may have changed by then.
    TPaletteStart() { UpdateXPPalette(); }
} PaletteStart;

// Owned here, from StartXPLibrary to FinishXPLibrary; null means the library is not started.
TCustomWndProcObject* SysColorListener = nullptr;

const velmora::TUnitStartupRegistrar XPLibraryUnit(velmora::TStartupStep::ControlLibrary, "XPUtils", StartXPLibrary,
                                                   FinishXPLibrary);

}  // namespace

// Windows 2000 is 5.0 and XP is 5.1, so within major version 5 a minor above 0 decides.
bool IsWindowsXPOrLaterVersion(int major, int minor) { return major > 5 || (major == 5 && minor > 0); }

bool IsWindowsXPOrLater() { return IsWindowsXPOrLaterVersion(ReportedMajorVersion, ReportedMinorVersion); }

int XPThemeModeFor(bool visualStylesEnabled, bool useLuna, bool windowsXPOrLater) {
    // Visual styles outrank UseLuna. With the constants above, version 5.0 is not XP, so UseLuna
    // alone chooses between mode 1 and mode 0.
    if (visualStylesEnabled) return 2;
    if (useLuna && !windowsXPOrLater) return 1;
    return 0;
}

int GetXPThemeMode() { return XPThemeModeFor(VisualStylesAvailable, UseLuna, IsWindowsXPOrLater()); }

TXPPalette XPPaletteForMode(int mode) {
    // Mode 1 is the struct's own default values. The other modes store system colour constants,
    // which ColorToRGB resolves when they are used.
    if (mode == 1) return TXPPalette{};
    TXPPalette p;
    p.ButtonSize = ClassicScrollArrowWidth;
    p.WindowColor = clWindow;
    p.FaceColor = clBtnFace;
    p.HighlightColor = clHighlight;
    p.HighlightTextColor = clHighlightText;
    p.ShadowColor = clBtnShadow;
    p.LightColor = clBtnHighlight;
    p.GrayTextColor = clGrayText;
    return p;
}

void UpdateXPPalette() { XPPalette = XPPaletteForMode(GetXPThemeMode()); }

POINT GetCheckBoxSize() {
    static const POINT size = [] {
        POINT p{13, 13};
        HBITMAP b = LoadSystemBitmap(OBM_CHECKBOXES);
        BITMAP bm;
        // The bitmap is a grid of 4 glyphs across and 3 down, so 52 by 39 pixels would give 13 by
        // 13. That size also stands when the bitmap cannot be loaded or read.
        if (b && GetObjectW(b, sizeof bm, &bm) >= int(sizeof bm)) p = POINT{bm.bmWidth / 4, bm.bmHeight / 3};
        if (b) DeleteObject(b);
        return p;
    }();
    return size;
}

// Finds the strongest channel, then places the hue in sixths of a turn from it. Blue (0, 0, 255)
// has lightness 0.5, saturation 1 and hue 4/6, which gives 170, 255, 128.
void ColorToHSL(TColor color, BYTE& h, BYTE& s, BYTE& l) {
    const COLORREF c = ColorToRGB(color);
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double lightness = (mx + mn) / 2;
    // Equal channels must leave here: d would be 0 and the hue would divide by it.
    if (mx == mn) {
        s = 0;
        l = RoundByte(mx * 255);
        return;
    }
    const double d = mx - mn;
    const double sat = lightness < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double hue;
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    hue /= 6;
    // When red is strongest and blue exceeds green the hue is negative: magenta gives -1/6, which
    // a full turn makes 5/6.
    if (hue < 0) hue += 1;
    h = RoundByte(hue * 255);
    s = RoundByte(sat * 255);
    l = RoundByte(lightness * 255);
}

TColor HSLToColor(BYTE h, BYTE s, BYTE l) {
    // Without saturation the lightness fills all three channels: 0x80 gives 0x808080.
    if (s == 0) return TColor(l) * 0x010101;
    const double sat = s / 255.0, light = l / 255.0;
    const double m2 = light >= 0.5 ? light + sat - light * sat : light * (1 + sat);
    const double m1 = 2 * light - m2;
    // Reads one channel off the hue circle, after wrapping x into 0..1; red and blue sit a third
    // of a turn either side of green. Hue 0, saturation 255, lightness 128 gives 255, 1, 1 and not
    // pure red, because ColorToHSL had rounded 127.5 up to 128.
    auto channel = [m1, m2](double x) {
        if (x < 0) x += 1;
        if (x > 1) x -= 1;
        if (6 * x < 1) return m1 + (m2 - m1) * 6 * x;
        if (2 * x < 1) return m2;
        if (3 * x >= 2) return m1;
        return m1 + (m2 - m1) * (2.0 / 3 - x) * 6;
    };
    const double hue = h / 255.0;
    return TColor(RGB(RoundByte(channel(hue + 1.0 / 3) * 255), RoundByte(channel(hue) * 255),
                      RoundByte(channel(hue - 1.0 / 3) * 255)));
}

// The weights add up to 256, so the shift by 8 keeps the result in a byte: white stays 255.
BYTE GrayLevel(BYTE r, BYTE g, BYTE b) { return BYTE((77 * r + 151 * g + 28 * b) >> 8); }

TColor GrayColor(TColor color) {
    const COLORREF c = ColorToRGB(color);
    return TColor(GrayLevel(GetRValue(c), GetGValue(c), GetBValue(c))) * 0x010101;
}

// Fraction 0 gives color1 and 1 gives color2; beyond that range each byte runs on along the line
// and is clamped. Bytes 0 and 255 at 0.5 give 128.
TColor MixColors(TColor color1, TColor color2, double fraction) {
    const uint32_t a = ColorToRGB(color1), b = ColorToRGB(color2);
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int ca = int((a >> (8 * i)) & 0xFF), cb = int((b >> (8 * i)) & 0xFF);
        const int v = ca + int(std::nearbyint(fraction * (cb - ca)));
        out |= uint32_t(std::clamp(v, 0, 255)) << (8 * i);
    }
    return TColor(out);
}

const std::vector<TAlphaImage*>& SysColorAlphaImages() { return Images(); }

void AddSysColorAlphaImage(TAlphaImage* image) {
    // Null and an image already listed are ignored, so each image is reloaded once per colour
    // change.
    if (image && std::find(Images().begin(), Images().end(), image) == Images().end()) Images().push_back(image);
}

void RemoveSysColorAlphaImage(TAlphaImage* image) {
    Images().erase(std::remove(Images().begin(), Images().end(), image), Images().end());
}

void XPSysColorsChanged() {
    UpdateXPPalette();
    // Walks the live list, so a reload must not add or remove an entry; adding an image already
    // listed changes nothing.
    for (TAlphaImage* image : Images()) LoadSysColorAlphaImage(*image, image->ResourceName());
}

// ---- Shared services of the controls ----

TColor GetParentColor(TControl* control) {
    if (!control) return clNone;
    return control->Parent() ? control->Parent()->Color() : control->Color();
}

void PaintParentBackground(TControl* control, HDC dc, const RECT* clipRect) {
    TWinControl* parent = control ? control->Parent() : nullptr;
    if (!parent) return;
    const int saved = SaveDC(dc);
    const bool doubleBuffered = parent->DoubleBuffered();
    parent->SetDoubleBuffered(false);
    HRGN savedClip = nullptr;
    // Done before the origin moves, so clipRect counts in the caller's coordinates and not in the
    // parent's.
    if (clipRect) SaveClipRegion(dc, *clipRect, savedClip, false);
    // The parent draws at its own coordinates; its pixel at the control's corner lands at 0, 0.
    OffsetViewportOrgEx(dc, -control->Left(), -control->Top(), nullptr);
    try {
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // A VCL parent's WM_PAINT also draws its non-windowed children, so for such a control it
        // would lead back here; that control gets the erase alone.
        if (control->IsWindowed()) parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
        // The same undoing as on the normal path, so an exception leaves neither the dc nor the
        // parent's buffering flag changed.
        OffsetViewportOrgEx(dc, control->Left(), control->Top(), nullptr);
        if (clipRect) RestoreClipRegion(dc, savedClip);
        parent->SetDoubleBuffered(doubleBuffered);
        RestoreDC(dc, saved);
        throw;
    }
    OffsetViewportOrgEx(dc, control->Left(), control->Top(), nullptr);
    if (clipRect) RestoreClipRegion(dc, savedClip);
    parent->SetDoubleBuffered(doubleBuffered);
    RestoreDC(dc, saved);
}

bool PointerStillOnControl(TControl* control, const TMessage& leave, POINT& client) {
    POINT screen;
    // An LParam of 0 names no child, so the leave is the control's own. client is written only
    // when the result is true.
    if (!control || leave.LParam == 0 || !GetCursorPos(&screen) || FindDragTarget(screen, true) != control)
        return false;
    client = control->ScreenToClient(screen);
    return true;
}

void ListResourceModules(std::vector<HMODULE>& list) {
    list.clear();
    list.push_back(velmora::win::ThisModule());
}

HMODULE FindResourceModule(const std::string& name, int resourceType) {
    std::vector<HMODULE> modules;
    ListResourceModules(modules);
    for (HMODULE module : modules)
        if (FindResourceA(module, name, resourceType)) return module;
    return nullptr;
}

void GetThemedEditColors(bool, bool, TColor&, TColor&) {
    // Only visual styles (mode 2) have an edit part to ask, and this platform offers none: both
    // colours stay the caller's.
}

// ---- Start-up and shut-down ----

void StartXPLibrary() {
    UpdateXPPalette();
    // Called only to have the size read and kept now.
    GetCheckBoxSize();
    // A repeated start keeps the listener it has instead of leaking it.
    if (!SysColorListener) {
        SysColorListener = new TCustomWndProcObject;
        // Default processing follows: the message is not marked handled.
        SysColorListener->OnMessage = [](TMessage& message, bool&) {
            if (message.Msg == WM_SYSCOLORCHANGE) XPSysColorsChanged();
        };
    }
    for (const auto& [cursor, name] : {std::pair{crMagnifierIn, u"MAGNIFIERIN"}, std::pair{crMagnifierOut, u"MAGNIFIEROUT"}})
        if (HCURSOR handle = LoadCursorW(velmora::win::ThisModule(), name)) Screen()->SetCursors(TCursor(cursor), handle);
    InstallWindowDCHook();
    InstallXPTreeListSort();
}

void FinishXPLibrary() {
    // Goes in the reverse order of StartXPLibrary. Setting the listener to null lets a later start
    // create a new one.
    RemoveXPTreeListSort();
    RemoveWindowDCHook();
    delete SysColorListener;
    SysColorListener = nullptr;
    // The screen outlives the library: the cursors loaded from its resources go with it.
    for (int cursor : {crMagnifierIn, crMagnifierOut}) Screen()->SetCursors(TCursor(cursor), nullptr);
}

HWND XPSysColorListener() { return SysColorListener ? SysColorListener->WindowHandle() : nullptr; }
