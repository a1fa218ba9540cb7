#pragma once
// Pop-up hint windows: a borderless window that shows a few lines of text near a screen point
// after a delay, never takes the focus, and goes on request.
//
// THintForm is the generic part (the delay timer, the placement, the showing); a subclass says
// how big the lines are, where the window goes and how it looks. TGoldenHintForm draws a beige
// box with a thin grey frame and a soft drop shadow falling on a copy of the screen behind it,
// painted once per ShowHint into one bitmap that an image shows.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <string>
#include <vector>

class THintForm : public TForm {
public:
    // Needs no form file.
    explicit THintForm(TComponent* AOwner);
    ~THintForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Sets the bounds and paints at once, and shows the window when the delay has run out (at
    // once for a delay of 0). With Wait the call runs its own message loop until the window was
    // shown and hidden again, or the loop is told to quit.
    void ShowHint(POINT Point, const std::string& Text, bool Wait = false);
    // Cancels a pending showing and hides the window.
    void HideHint();
    UINT GetDelay() const;
    void SetDelay(UINT Milliseconds);

    bool TimerDone() const { return FTimerDone; }
    bool KeepInWorkArea() const { return FKeepInWorkArea; }
    void SetKeepInWorkArea(bool Value) { FKeepInWorkArea = Value; }
    POINT LastPoint() const { return FPoint; }
    // Whether a showing is pending (the delay is running).
    bool Waiting() const;
    // The control the hints are shown for: a hint, waiting or shown, goes when it is hidden, moved
    // to another parent or destroyed. Without one any change of the activation takes it away.
    void SetOpener(TWinControl* Opener);
    TWinControl* Opener() const { return FOpener; }

    void CreateParams(TCreateParams& Params) override;

protected:
    // Called once by the constructor: the timer and the defaults.
    virtual void InitializeHint();
    virtual SIZE MeasureLines(const std::vector<std::string>& Lines);
    // The window rectangle for the rectangle from the point to the point plus the lines' size.
    virtual RECT AdjustBounds(const RECT& Rect);
    virtual void PaintLines(const RECT& WindowRect, const std::vector<std::string>& Lines);
    virtual void ClearPaint() {}
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void TimerFired();

    TTimer* FTimer = nullptr;
    bool FTimerDone = false;
    bool FKeepInWorkArea = true;
    POINT FPoint{-1, -1};

private:
    // From the moment a hint is asked for: a modal form, a menu or another window taking over, or
    // the opener going, takes it away, whether it shows yet or not.
    void WatchHint();
    TWinControl* FOpener = nullptr;
};

class TGoldenHintForm : public THintForm {
public:
    explicit TGoldenHintForm(TComponent* AOwner);
    ~TGoldenHintForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The whole painted window.
    TImage* Image() const { return FImage; }

    // Between the window's edges and the box: the room of the drop shadow.
    static constexpr int ShadowLeft = 4;
    static constexpr int ShadowTop = 4;
    static constexpr int ShadowRight = 8;
    static constexpr int ShadowBottom = 8;

protected:
    SIZE MeasureLines(const std::vector<std::string>& Lines) override;
    RECT AdjustBounds(const RECT& Rect) override;
    void PaintLines(const RECT& WindowRect, const std::vector<std::string>& Lines) override;
    void ClearPaint() override;

private:
    TImage* FImage = nullptr;
};

// The lines of a hint text as a string list reads them: CR LF, CR and LF each end a line, and
// an empty text has none.
std::vector<std::string> SplitHintLines(const std::string& Text);
