#pragma once
// The skinned window frame of the emulated XP look: TThemeForm hooks a form's window procedure and
// answers the non-client messages itself (size, hit test, painting, caption buttons, the window
// region with cut top corners); TFormThemeData is the drawing interface it paints through. The
// caption bar is composed off screen and copied in one step, so hover and press do not flicker.
#include "platform/vcl/Forms.h"

class TFormThemeData {
public:
    virtual ~TFormThemeData() = default;
    // State: 0 normal, 1 hot, 2 pressed, 3 disabled; Active: the form is the active window.
    virtual TFormThemeData* GetInstance() = 0;
    virtual void DrawFrameBottom(const RECT& Rect, HDC DC, bool Active) = 0;
    virtual void DrawCaption(const RECT& Rect, HDC DC, bool Active) = 0;
    virtual void DrawCaptionText(const RECT& Rect, HDC DC, bool Active, const std::string& Text) = 0;
    virtual void DrawCloseButton(const RECT& Rect, HDC DC, bool Active, int State) = 0;
    virtual void DrawHelpButton(const RECT& Rect, HDC DC, bool Active, int State) = 0;
    virtual void DrawFrameLeft(const RECT& Rect, HDC DC, bool Active) = 0;
    virtual void DrawMaxButton(const RECT& Rect, HDC DC, bool Active, int State) = 0;
    virtual void DrawMinButton(const RECT& Rect, HDC DC, bool Active, int State) = 0;
    virtual void DrawRestoreButton(const RECT& Rect, HDC DC, bool Active, int State) = 0;
    virtual void DrawFrameRight(const RECT& Rect, HDC DC, bool Active) = 0;
    virtual void DrawIcon(const RECT& Rect, HDC DC, bool Active, HICON Icon) = 0;
    // A new region the caller owns.
    virtual HRGN CreateWindowRegion(int Width, int Height) = 0;
    virtual TColor GetFaceColor() = 0;
    virtual int GetSystemCaptionHeight() = 0;
    virtual int GetMetric(BYTE Kind) = 0;
};

// Metric kinds of GetMetric.
enum : BYTE {
    fmFrameWidth = 0,        // the left, right and bottom frame
    fmCaptionHeight = 1,     // the caption bar, frame top included
    fmCaptionTextHeight = 2,
    fmButtonGap = 3,         // between neighbouring caption buttons
    fmCloseRight = 4,        // the close button from the window's right edge
    fmButtonTop = 5,         // the caption buttons from the window's top edge
    fmButtonBottom = 6,      // below the caption buttons inside the caption
    fmIconSize = 7,
    fmTextIndent = 8,        // the caption text from both sides without an icon
    fmTextGap = 9,           // between icon and text, text and the first button
    fmIconIndent = 10,       // the icon from the left frame
};

// Caption buttons.
enum : BYTE { cbNone = 0, cbHelp = 1, cbMinimize = 2, cbMaximize = 3, cbClose = 4 };

class TThemeForm : public TComponent {
public:
    TThemeForm(TCustomForm* Form, TFormThemeData* ThemeData);
    ~TThemeForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void DefaultHandler(TMessage& Message) override;

    // Geometry, in screen coordinates from the form's place and the window size last seen.
    int ButtonSize();
    bool HasButton(BYTE Button);
    bool HasIcon();
    RECT ButtonRect(BYTE Button);
    RECT IconRect();
    RECT CaptionTextRect();
    BYTE HitTestButton(POINT Screen);
    int ButtonState(BYTE Button);
    HICON FormIcon();

    // Caption bar, frames and border band on the window.
    void PaintNonClient(bool Active);
    void PaintCaptionBar(HDC WindowDC, bool Active);

    TCustomForm* Form() const { return FForm; }
    BYTE HotButton() const { return FHotButton; }
    BYTE PressedButton() const { return FPressedButton; }
    BYTE CapturedButton() const { return FCapturedButton; }
    int WindowWidth() const { return FWindowWidth; }
    int WindowHeight() const { return FWindowHeight; }

private:
    void ThemeWindowProc(TMessage& Message);
    void Inherited(TMessage& Message);
    void SetRegion(int Width, int Height, bool Redraw);
    void SetHotButton(BYTE Button);
    void SetPressedButton(BYTE Button);
    void RepaintCaption();
    bool Zoomed();
    bool FormActive();
    RECT WindowBounds();

    TCustomForm* FForm;
    TFormThemeData* FThemeData;
    TControl::TWndMethod FOldWindowProc;
    int FWindowWidth = 0;
    int FWindowHeight = 0;
    BYTE FHotButton = cbNone;
    BYTE FPressedButton = cbNone;
    BYTE FCapturedButton = cbNone;
    bool FRegionDirty = false;
    bool FInPosChanging = false;
};
