/*
 * Declares a GDI-style interface in which drawing goes through a device context. Callers create
 * objects, select them with SelectObject, draw, then select the previous objects back before
 * deleting their own. Colours, modes, origins, the current position and the clip are state of the
 * DC, and SaveDC and RestoreDC keep and bring back that state as a whole. Shapes, text and blits
 * take logical coordinates that pass through the DC's mapping, whereas regions are in device
 * coordinates.
 */
#pragma once
// The drawing interface the module's code is written against: device contexts, objects,
// regions, raster operations, blits, msimg32's blends and gradients, edges and frame controls,
// and text. Everything runs on the one UI thread; handles are checked, so a stale or foreign
// handle makes a call fail (FALSE, nullptr or ERROR) instead of crashing.
#include "platform/gdi/GdiTypes.h"

// ---- Objects ----
HGDIOBJ GetStockObject(int index);
// An object still held by a DC, or by a state saved with SaveDC, is not freed until the last
// holder lets go of it.
BOOL DeleteObject(HGDIOBJ object);
// Returns the object that was replaced. Keep it and select it back when done, as the frame-drawing
// code does with its pens and bitmaps.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int GetObjectW(HGDIOBJ object, int size, void* buffer);
// As GetObjectW, but a font answers its LOGFONTA.
int GetObjectA(HGDIOBJ object, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ object);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The brush copies the bitmap's pixels, so the bitmap may be deleted at once. A monochrome pattern
// takes the DC's text and background colours at the time it is drawn.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 32 bits per pixel only; rows bottom-up for a positive height, top-down for a negative one.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// ---- Device contexts ----
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// A positive savedDC names a level returned by SaveDC; a negative one counts back from the newest,
// so -1 undoes the latest save.
BOOL RestoreDC(HDC dc, int savedDC);

// A COLORREF has red in its low byte, the reverse of a stored pixel: pure red is 0x0000FF here and
// 0xFFFF0000 in a bitmap. The setter returns the former colour so it can be put back.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
// Shifts where pattern tiles begin. With an origin of 3 and a tile 8 wide, x = 1 gives (1 - 3) % 8
// = -2, which wraps to column 6.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* point);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);

// The window origin is subtracted and the viewport origin added: with 10 and 4, logical x = 15
// lands on device x = 9 when there is no world transform.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* point);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* point);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
// World transforms belong to GM_ADVANCED, and a DC starts in GM_COMPATIBLE, so set the graphics
// mode first.
BOOL SetWorldTransform(HDC dc, const XFORM* xform);
BOOL GetWorldTransform(HDC dc, XFORM* xform);
// The mode decides which transform applies first. Doubling and a shift of 3 take x = 1 to 5 in one
// order and to 8 in the other.
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* point);
int GetDeviceCaps(HDC dc, int index);
// These constants are indexes to pass to GetDeviceCaps, not the capabilities themselves.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
// Used to turn point sizes into pixels: at 96 per inch, 9 points are 9 * 96 / 72 = 12 pixels.
constexpr int LOGPIXELSY = 90;

// ---- Regions (device coordinates) ----
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// dest must be an existing region, whose contents are replaced; it may also be one of the sources.
// RGN_COPY reads src1 alone.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, RECT* rect);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN rgn);
BOOL PaintRgn(HDC dc, HRGN rgn);

// ---- Clipping ----
int SelectClipRgn(HDC dc, HRGN rgn);
// The DC takes a copy, so the caller still owns rgn. A null region with RGN_COPY removes the clip.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// 1 and a copy in rgn when the DC has a clip region of its own, 0 when it has none, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
int GetClipBox(HDC dc, RECT* rect);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// Can only narrow the clip. To widen it again, restore a saved state or select another clip
// region.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---- Shapes ----
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Stops short of (x, y) and makes it the current position, so a chain of calls does not draw the
// joints twice.
BOOL LineTo(HDC dc, int x, int y);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Inverts pixels, so a second call with the same rectangle erases the first.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// ---- Blits ----
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop);
// With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: half-transparent
// white is stored as 0x80808080.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend);
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent);
// The mode decides whether mesh points to GRADIENT_RECT or GRADIENT_TRIANGLE entries, which index
// into vertices. Vertex channels have 16 bits, so full intensity is written 0xFF00.
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode);

// ---- Edges and frame controls (the classic look) ----
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
// The system bitmaps by number (OBM_CHECKBOXES): a new bitmap the caller deletes; nullptr for others.
HBITMAP LoadSystemBitmap(int id);

// ---- System colours ----
DWORD GetSysColor(int index);
// The brush is shared and follows later colour changes; callers do not delete it.
HBRUSH GetSysColorBrush(int index);
// Changes system colours; the window system broadcasts WM_SYSCOLORCHANGE afterwards.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);
// Puts back the colours of the classic scheme.
void ResetSysColors();

// ---- Text ----
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const int* dx);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// A count of -1 means null-terminated text. DT_CALCRECT resizes rect to fit the text and draws
// nothing.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// Entries in dx are running totals from the start of the text, not single widths: characters 5, 6
// and 4 wide give 5, 11 and 15.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
// The range includes last, so widths needs last - first + 1 entries.
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, int* widths);
int GetTextFaceW(HDC dc, int count, LPWSTR name);
BOOL GetStringTypeW(DWORD infoType, LPCWSTR text, int count, WORD* types);
