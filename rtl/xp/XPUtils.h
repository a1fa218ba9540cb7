#pragma once
// What every control of the library shares: the theme mode and the palette it picks, the size of
// the system check box, colour conversions, and the images that follow the system colours.
#include "platform/vcl/Graphics.h"

#include <functional>
#include <string>
#include <vector>

class TAlphaImage;
class TControl;

// ---- Theme mode ----
// The host's preference for the emulated XP look; the form runtime sets it at start-up.
extern bool UseLuna;
// The registry root of section-panel layouts (the panel's own path follows it after "\"); nil:
// the panel's own path alone. The form runtime sets it at start-up.
extern std::function<void(std::string& Key)> SectionsPanelLayoutRoot;
// 0 classic, 1 emulated XP look, 2 visual styles; computed on every call.
int GetXPThemeMode();
// The theme-mode rule itself, for a platform with or without visual styles and a Windows version.
int XPThemeModeFor(bool visualStylesEnabled, bool useLuna, bool windowsXPOrLater);
bool IsWindowsXPOrLater();
bool IsWindowsXPOrLaterVersion(int major, int minor);

// ---- Palette ----
struct TXPPalette {
    int ButtonSize = 17;
    TColor WindowColor = clWhite;
    TColor FaceColor = 0xDEEBEF;
    TColor HighlightColor = 0xC56A31;
    TColor HighlightTextColor = clWhite;
    TColor ShadowColor = 0xBFC3C4;
    TColor LightColor = 0xEDF1F1;
    TColor GrayTextColor = 0x92A1A1;
};
extern TXPPalette XPPalette;
// Fills the palette for the current theme mode.
void UpdateXPPalette();
// The palette of a mode: the XP colours for mode 1, the system colours otherwise.
TXPPalette XPPaletteForMode(int mode);

// The size of one glyph of the system check-box bitmap (X width, Y height), read once.
POINT GetCheckBoxSize();

// ---- Colours ----
// Hue, saturation and lightness of ColorToRGB(color), each 0..255. A grey leaves hue as it was.
void ColorToHSL(TColor color, BYTE& h, BYTE& s, BYTE& l);
TColor HSLToColor(BYTE h, BYTE s, BYTE l);
BYTE GrayLevel(BYTE r, BYTE g, BYTE b);
TColor GrayColor(TColor color);
TColor MixColors(TColor color1, TColor color2, double fraction);

// ---- Images that follow the system colours ----
// The images registered by CreateSysColorAlphaImage, in registration order (not owned).
const std::vector<TAlphaImage*>& SysColorAlphaImages();
void AddSysColorAlphaImage(TAlphaImage* image);
void RemoveSysColorAlphaImage(TAlphaImage* image);
// What the library does when the system colours change: the palette is filled again and every
// registered image is reloaded from its resource with the colours of that moment.
void XPSysColorsChanged();

// ---- Shared services of the controls ----
// The parent's colour, or the control's own when it has none.
TColor GetParentColor(TControl* control);
// Paints the parent's background (and, behind a windowed control, the parent's painting) into
// dc at the control's place; clipRect (may be nil) limits it. Nothing without a parent.
void PaintParentBackground(TControl* control, HDC dc, const RECT* clipRect);
// At a CM_MOUSELEAVE: whether the mouse pointer is on the control itself all the same. A child's
// leave reaches its parents too (LParam names the child), and the pointer may have gone from the
// child onto the parent, whose move came first. client is then the pointer's place in the
// control's client coordinates.
bool PointerStillOnControl(TControl* control, const TMessage& leave, POINT& client);
// The modules that may hold the library's resources, in search order: here, the module itself.
void ListResourceModules(std::vector<HMODULE>& list);
// The first of those modules holding the named resource of that type; nil when none does.
HMODULE FindResourceModule(const std::string& name, int resourceType);
// The visual style's edit colours; only in theme mode 2, which this platform never reports, so
// the caller's colours stay as given.
void GetThemedEditColors(bool enabled, bool readOnly, TColor& fillColor, TColor& textColor);

// ---- Cursors of the library ----
// The module's group cursors "MAGNIFIERIN" and "MAGNIFIEROUT", registered with the screen when
// the library starts (when the module holds them).
constexpr int crMagnifierIn = 92;
constexpr int crMagnifierOut = 93;

// ---- Start-up and shut-down of the library ----
// Fills the palette, starts listening for system colour changes, registers the library's cursors
// installs the GetWindowDC hook of printing and makes the module's column sort that of every tree
// list; the shut-down undoes them. Run from the module's start-up list.
void StartXPLibrary();
void FinishXPLibrary();
// The hidden window that hears of system colour changes (nil while the library is not started).
HWND XPSysColorListener();
