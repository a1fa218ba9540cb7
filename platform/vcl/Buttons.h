/*
 * Declares a button without a window of its own, which takes its input from the mouse overrides
 * and Dispatch. Most setters store a value and have the button redrawn; those for the group also
 * tell its other members through the parent. The button needs a parent for the group to work, as
 * the broadcast goes through it.
 */
#pragma once
// Speed buttons: windowless buttons with a glyph and a caption, flat or raised, that can stay
// down alone or in a group.
#include "platform/vcl/Controls.h"

// bsDown is the look while the mouse holds the button; bsExclusive is that of a button staying
// down in its group.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    // The button's own bitmap, deleted with it; changing it repaints the button.
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmap* value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TButtonState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }

    void Click() override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    // Does nothing without a group or a parent.
    void UpdateExclusive();
    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    bool FDown = false;
    // True from a left press until the release, the loss of the mouse or a paint while disabled.
    bool FDragging = false;
    bool FFlat = false;
    bool FMouseInControl = false;
    TBitmap* FGlyph;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = blGlyphLeft;
    // In pixels from the edge on the glyph's or caption's side; -1 centres both together.
    int FMargin = -1;
    int FSpacing = 4;
    bool FTransparent = true;
    TButtonState FState = bsUp;
};
