/*
 * Declares the theme object that a framed form asks for its measures, its window region and the
 * painting of each frame part. It keeps no per-window state: rectangle, DC, active flag and button
 * state come with each call, so one instance can serve many forms.
 */
#pragma once
// The one drawing of the skinned frame: the emulated XP look's blue caption bar, frame parts,
// caption buttons and "Trebuchet MS" caption text, from eleven alpha skin images loaded once.
#include "rtl/xp/XPThemeForm.h"

#include <memory>

class TAlphaImage;

class TFormThemeData_WinXP : public TFormThemeData {
public:
    TFormThemeData_WinXP();
    ~TFormThemeData_WinXP() override;
    // The shared instance: made on first use, freed when the library finishes.
    static TFormThemeData_WinXP* Instance();
    static void FreeInstance();

    // Gives the shared instance whichever object is asked.
    TFormThemeData* GetInstance() override { return Instance(); }
    void DrawFrameBottom(const RECT& Rect, HDC DC, bool Active) override;
    void DrawCaption(const RECT& Rect, HDC DC, bool Active) override;
    void DrawCaptionText(const RECT& Rect, HDC DC, bool Active, const std::string& Text) override;
    void DrawCloseButton(const RECT& Rect, HDC DC, bool Active, int State) override;
    void DrawHelpButton(const RECT& Rect, HDC DC, bool Active, int State) override;
    void DrawFrameLeft(const RECT& Rect, HDC DC, bool Active) override;
    void DrawMaxButton(const RECT& Rect, HDC DC, bool Active, int State) override;
    void DrawMinButton(const RECT& Rect, HDC DC, bool Active, int State) override;
    void DrawRestoreButton(const RECT& Rect, HDC DC, bool Active, int State) override;
    void DrawFrameRight(const RECT& Rect, HDC DC, bool Active) override;
    void DrawIcon(const RECT& Rect, HDC DC, bool Active, HICON Icon) override;
    HRGN CreateWindowRegion(int Width, int Height) override;
    // TColor holds red in the low byte, so this is red 236, green 233, blue 216.
    TColor GetFaceColor() override { return TColor(0xD8E9EC); }
    int GetSystemCaptionHeight() override { return FSystemCaptionHeight; }
    int GetMetric(BYTE Kind) override;

    // The theme keeps the font; the reference ends with FreeInstance.
    TFont& CaptionFont() { return *FCaptionFont; }
    int CaptionTextHeight() const { return FCaptionTextHeight; }
    int CaptionHeight() const { return FCaptionHeight; }

private:
    void DrawFramePart(const TAlphaImage& Image, const RECT& Inner, const RECT& Rect, HDC DC, bool Active);
    // State runs from 0 to 3: normal, hot, pressed, disabled.
    void DrawCaptionButton(const RECT& Rect, HDC DC, const TAlphaImage& Background, const TAlphaImage& Glyph,
                           bool Active, int State);

    // Initialised before the constructor body, which computes FCaptionHeight from it.
    int FFrameWidth = 4;
    std::unique_ptr<TFont> FCaptionFont;
    int FCaptionTextHeight = 0;
    int FCaptionHeight = 0;
    int FSystemCaptionHeight = 0;
    // All are filled by the constructor, so the drawing methods dereference them without a check.
    std::unique_ptr<TAlphaImage> FFrameBottom, FCaptionButton, FFrameCaption, FCloseButton, FCloseButtonGlyph,
        FHelpButtonGlyph, FFrameLeft, FMaxButtonGlyph, FMinButtonGlyph, FRestoreButtonGlyph, FFrameRight;
};
