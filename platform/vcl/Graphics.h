#pragma once
// The form toolkit's graphics: colours (TColor with the cl* constants and the system colours),
// fonts, pens, brushes, the canvas over a device context, graphics with their class registry,
// pictures and bitmaps.
#include "platform/gdi/Gdi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// ---- Colours ----
// 0x00BBGGRR for plain colours; 0xFF000000 plus an index for the system colours, which are
// resolved when drawn (ColorToRGB).
using TColor = int32_t;
constexpr TColor clSystemColor = int32_t(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// A system colour becomes its current value; other colours are returned as they are.
COLORREF ColorToRGB(TColor color);
// "clBtnFace" or "$00C0C0C0"; IdentToColor reads the names back.
std::string ColorToString(TColor color);  // through VclHookPoints().ColorToString
std::string DefaultColorToString(TColor color);
bool IdentToColor(std::string_view ident, TColor& color);
TColor StringToColor(std::string_view text);

// ---- Styles ----
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Text placement, shared by the graphics routines and the controls.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitmap;

// A font, pen or brush: properties with a system object made when first asked for.
class TGraphicsObject : public TPersistent {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TFont : public TGraphicsObject {
public:
    // Takes the runtime's default font data (DefFontData).
    TFont();
    ~TFont() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;

    const std::string& Name() const { return FName; }
    void SetName(std::string_view name);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return FHeight; }
    void SetHeight(int height);
    // Points at PixelsPerInch.
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch pitch);
    BYTE Charset() const { return FCharset; }
    void SetCharset(BYTE charset);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi) { FPixelsPerInch = ppi; }
    BYTE Quality() const { return FQuality; }
    void SetQuality(BYTE quality);

    HFONT Handle();
    // Takes the properties of a system font (and the handle, which the font then owns).
    void SetHandle(HFONT font);
    LOGFONTW LogFont() const;

private:
    void Release();
    void Touch();
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontPitch FPitch = fpDefault;
    BYTE FCharset = DEFAULT_CHARSET;
    BYTE FQuality = DEFAULT_QUALITY;
    int FPixelsPerInch = 96;
    HFONT FHandle = nullptr;
};

// What a new font starts with.
struct TFontData {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    BYTE Charset = DEFAULT_CHARSET;
};
TFontData& DefFontData();

class TPen : public TGraphicsObject {
public:
    ~TPen() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    int Width() const { return FWidth; }
    void SetWidth(int width);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode mode);
    HPEN Handle();

private:
    void Touch();
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
    HPEN FHandle = nullptr;
};

class TBrush : public TGraphicsObject {
public:
    ~TBrush() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap, not owned; nullptr for a colour brush.
    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* bitmap);
    HBRUSH Handle();

private:
    void Touch();
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
    HBRUSH FHandle = nullptr;
};

class TGraphic;

// Drawing on a device context with a font, pen and brush selected as needed.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The DC, made by CreateHandle when the canvas has none.
    HDC Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Takes a DC the canvas does not own; its own objects are taken out of the previous one.
    void SetHandle(HDC dc);

    TFont& Font() { return FFont; }
    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }
    DWORD CopyMode() const { return FCopyMode; }
    void SetCopyMode(DWORD rop) { FCopyMode = rop; }
    POINT PenPos();
    void SetPenPos(POINT p);
    RECT ClipRect();

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const RECT& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void RoundRect(int left, int top, int right, int bottom, int w, int h);
    void Ellipse(int left, int top, int right, int bottom);
    void Polygon(const std::vector<POINT>& points);
    void Polyline(const std::vector<POINT>& points);
    void FillRect(const RECT& r);
    void FrameRect(const RECT& r);
    void DrawFocusRect(const RECT& r);
    void TextOut(int x, int y, std::string_view text);
    void TextOutW(int x, int y, std::u16string_view text);
    void TextRect(const RECT& r, int x, int y, std::string_view text);
    SIZE TextExtent(std::string_view text);
    SIZE TextExtentW(std::u16string_view text);
    int TextWidth(std::string_view text) { return TextExtent(text).cx; }
    int TextHeight(std::string_view text) { return TextExtent(text).cy; }
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const RECT& r, TGraphic* graphic);
    void CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect);
    void Refresh();
    void Lock() {}
    void Unlock() {}

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    enum TState : unsigned { csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8 };
    // Makes sure the DC exists and has the canvas's objects selected.
    void RequiredState(unsigned state);
    void Changing();
    void Changed();

protected:
    // Descendants obtain a DC here (a bitmap's memory DC, a control's window DC).
    virtual void CreateHandle() {}
    void DeselectHandles();

private:
    HDC FHandle = nullptr;
    unsigned FState = 0;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    POINT FPenPos;
    DWORD FCopyMode = SRCCOPY;
    HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
};

// ---- Graphics and their class registry ----
struct TGraphicClassInfo {
    const char* Name;  // the class's TClassInfo name
    TGraphic* (*Create)();
};
using TGraphicClass = const TGraphicClassInfo*;

class TGraphic : public TPersistent {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    virtual TGraphicClass GraphicClass() const = 0;

    virtual void Draw(TCanvas& canvas, const RECT& rect) = 0;
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    bool Modified() const { return FModified; }
    void SetModified(bool value);

    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Graphics that have no clipboard form raise EInvalidGraphicOperation.
    virtual void LoadFromClipboardFormat(WORD format, HANDLE data, HPALETTE palette);
    virtual void SaveToClipboardFormat(WORD& format, HANDLE& data, HPALETTE& palette);

    // The graphic's part of form data (after the class name a picture writes), and its "Data"
    // property where a graphic is itself a property.
    virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
    virtual void WriteData(TStream& stream) { SaveToStream(stream); }
    void DefineProperties(TFiler& filer) override;

    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    bool FTransparent = false;
    bool FModified = false;
};

// A picture holds one graphic of any registered class, chosen by file extension or by the
// class name in form data.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;

    TGraphic* Graphic() const { return FGraphic.get(); }
    // A copy of the graphic (of its class); nullptr empties the picture.
    void SetGraphic(const TGraphic* graphic);
    // The picture's bitmap, made (empty) when it holds something else.
    TBitmap* Bitmap();
    int Width() const;
    int Height() const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Form data: the class name (one length byte and the name), then the graphic's data.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream);
    // The "Data" property of form files.
    void DefineProperties(TFiler& filer) override;

    TNotifyEvent OnChange;

    static void RegisterFileFormat(std::string_view extension, std::string_view description, TGraphicClass cls);
    // Withdraws every extension of the class.
    static void UnregisterGraphicClass(TGraphicClass cls);
    // nullptr when no class is registered for the extension (without the dot, any case).
    static TGraphicClass FindFileFormat(std::string_view extension);
    // Classes of form data are found among the registered file formats only.
    static TGraphicClass FindClassName(std::string_view className);
    static std::string FileFormatDescription(std::string_view extension);

private:
    void Changed(TObject* sender);
    std::unique_ptr<TGraphic> FGraphic;
};

// ---- Bitmaps ----
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A canvas on a memory DC into which a bitmap is selected while the canvas has a handle.
class TMemoryBitmapCanvas : public TCanvas {
public:
    ~TMemoryBitmapCanvas() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Takes the bitmap out and frees the DC: done before the bitmap is replaced or read directly.
    void FreeContext();

protected:
    // The bitmap to select; nullptr leaves the DC's own.
    virtual HBITMAP CanvasBitmap() const = 0;
    void CreateHandle() override;

private:
    HGDIOBJ FOldBitmap = nullptr;
};

class TBitmapCanvas;

// A bitmap: a bottom-up 32-bit DIB section (a monochrome bitmap for pf1bit), its canvas, and the
// bitmap file format (1, 4, 8, 24 and 32 bits read; 1, 24 and 32 written by pixel format).
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    static TGraphicClass GraphicClassOf();
    TGraphicClass GraphicClass() const override { return GraphicClassOf(); }
    void Assign(const TPersistent* source) override;

    void Draw(TCanvas& canvas, const RECT& rect) override;
    bool Empty() const override { return FWidth == 0 || FHeight == 0; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetWidth(int width) override { SetSize(width, FHeight); }
    void SetHeight(int height) override { SetSize(FWidth, height); }
    // Keeps the pixels that still fit; new pixels are black.
    void SetSize(int width, int height);
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // Form data: a 32-bit length, then the bitmap file.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;
    void LoadFromResourceName(HMODULE module, std::string_view name);

    HBITMAP Handle();
    // Takes ownership of a bitmap (its size and depth become the bitmap's).
    void SetHandle(HBITMAP bitmap);
    // Hands the bitmap out; the TBitmap becomes empty.
    HBITMAP ReleaseHandle();
    TCanvas& Canvas();
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat format);
    bool Monochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool value) { SetPixelFormat(value ? pf1bit : pfDevice); }
    // Row y from the top, 32-bit pixels (0xAARRGGBB); not for monochrome bitmaps.
    uint32_t* ScanLine(int row);
    TColor TransparentColor();
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode mode) { FTransparentMode = mode; }
    void Dormant() {}
    void FreeImage() {}

private:
    friend class TBitmapCanvas;
    void NewImage(int width, int height, TPixelFormat format);
    void FreeContext();
    HBITMAP FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    TTransparentMode FTransparentMode = tmAuto;
    TColor FTransparentColor = clDefault;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

class TBitmapCanvas : public TMemoryBitmapCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    HBITMAP CanvasBitmap() const override { return FBitmap.FHandle; }

private:
    TBitmap& FBitmap;
};

// Integer a x b / c rounded to nearest, as the system's MulDiv; -1 when c is 0.
int MulDiv(int a, int b, int c);
