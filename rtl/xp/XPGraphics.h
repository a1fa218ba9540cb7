#pragma once
// The library's drawing routines: its one text routine and its measuring twin, the placement of
// glyph and caption in a button, gradients, colour-keyed and alpha blits, the nine-grid drawing
// of skins, and the string routines of accelerators, paths and value sorting.
#include "platform/vcl/Graphics.h"

#include <string>
#include <string_view>
#include <vector>

// Text flags of DrawXPText, DrawXPTextDC, MeasureXPText and SmoothDrawText.
constexpr int xtfFocusRect = 1;
constexpr int xtfDisabled = 2;
constexpr int xtfWordWrap = 4;
constexpr int xtfNoPrefix = 8;
constexpr int xtfSmooth = 16;
constexpr int xtfVertical = 32;
constexpr int xtfClockwise = 64;

// The DrawTextW value of an ellipsis position.
UINT EllipsisFlags(TEllipsisPosition ellipsis);

void DrawXPText(TCanvas& canvas, RECT rect, std::u16string_view text, TFont& font, TColor color,
                TAlignment alignment, TTextLayout layout, int flags, TEllipsisPosition ellipsis);
void DrawXPTextDC(HDC dc, RECT rect, std::u16string_view text, TFont& font, TColor color, TAlignment alignment,
                  TTextLayout layout, int flags, TEllipsisPosition ellipsis);
void MeasureXPText(TCanvas& canvas, RECT rect, std::u16string_view text, TFont& font, int flags,
                   TEllipsisPosition ellipsis, POINT& size);
void CalcXPButtonLayout(TCanvas& canvas, const RECT& client, TFont& font, std::u16string_view caption,
                        POINT glyphSize, TButtonLayout layout, int margin, int spacing, POINT& totalSize,
                        POINT& glyphPos, RECT& textBounds, int flags);

// Gradients: the strategies chosen at start-up (the platform's GradientFill when present).
void GradientFillRect(TCanvas& canvas, const RECT& rect, TColor beginColor, TColor endColor, bool horizontal);
void GradientFillCorners(HDC dc, const RECT& rect, TColor color1, TColor color2, float weightTopLeft,
                         float weightTopRight, float weightBottomLeft, float weightBottomRight);
// Chooses the library's own pixel strategies, or the platform's GradientFill when it offers one.
void LoadGradientFill(bool platformGradientFill = true);

void DrawTransparentBitmap(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY,
                           COLORREF transparentColor);
void StretchTransparentBitmap(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX,
                              int sourceY, int sourceWidth, int sourceHeight, COLORREF transparentColor);
BOOL AlphaBitBlt(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY, DWORD rop);
BOOL AlphaStretchBlt(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, DWORD rop);
BOOL AlphaBlendConstant(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, BYTE constantAlpha, BYTE alphaFormat);
// Nine-grid drawing: Inner's left and top are the border widths, its right and bottom where the
// right and bottom borders begin, in the source cell's own coordinates.
void DrawSkinBitmap(const RECT& destRect, const RECT& inner, const RECT& sourceRect, HDC dc, HBITMAP bitmap,
                    bool useAlpha);

// Strings.
std::string StripAccelChars(std::string_view text);
std::u16string StripAccelChars(std::u16string_view text);
// Removes the markers in place; the 1-based position of the accelerator character in the result
// (one beyond the end for a final single "&"), 0 when there is none.
int RemoveAccelChars(std::string& text);
int RemoveAccelChars(std::u16string& text);
std::string RemoveTrailingBackslash(std::string_view path);
// -1, 0 or 1. Plain decimals compare as numbers, texts with digits run by run, others as text;
// the order is total, so sorts with it are well defined.
int CompareValueStrings(std::string_view s1, std::string_view s2);
// What CompareValueStrings compares a text by, built once for a text compared often (sort keys):
// its numbers and texts encoded in one run of bytes that orders as the texts do, so comparing two
// keys compares bytes.
struct TValueStringKey {
    std::string Bytes;
};
TValueStringKey MakeValueStringKey(std::string_view s);
// The same key's bytes appended to Out, for many keys kept in one block.
void AppendValueStringKey(std::string& Out, std::string_view s);
int CompareValueStringKeys(const TValueStringKey& a, const TValueStringKey& b);
// A plain decimal: optional sign, digits, optional "." and digits ("" reads as 0).
bool TryParseNumber(std::string_view text, double& value);
