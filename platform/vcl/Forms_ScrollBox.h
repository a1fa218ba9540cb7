#pragma once
// The scroll box: a container whose client shows its children offset by its scroll positions.
// A side's bar shows only while the children's extent there (the union of the visible children's
// bounds, taken at position 0) exceeds the client. The bars' clicks and thumb, and the wheel
// (vertical when that bar shows, else horizontal; Shift+wheel horizontal), scroll; a resize
// clamps the positions. As in the desktop toolkit, scrolling moves the children: while scrolled,
// a child's Left and Top are its place on the visible client, and they read as written in the
// form file again at position 0.
#include "platform/vcl/Forms.h"

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBox;

// One side of a scroll box: where it is scrolled to, how far a line moves, and whether the bar
// may show at all.
class TControlScrollBar : public TPersistent {
public:
    TControlScrollBar(TScrollBox& box, TScrollBarKind kind) : FBox(box), FKind(kind) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TScrollBarKind Kind() const { return FKind; }
    // Pixels the client is scrolled by; a new value is clamped to 0 .. Range less the client.
    int Position() const { return FPosition; }
    void SetPosition(int value);
    // The children's extent on this side, in pixels.
    int Range() const { return FRange; }
    // Pixels an arrow of the bar moves (a notch of the wheel moves three times as far).
    int Increment() const { return FIncrement; }
    void SetIncrement(int value);
    // False keeps the bar hidden and the position at 0 whatever the children need.
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // The bar shows now.
    bool IsScrollBarVisible() const { return FShown; }

private:
    friend class TScrollBox;
    TScrollBox& FBox;
    TScrollBarKind FKind;
    int FPosition = 0;
    int FRange = 0;
    int FIncrement = 8;
    bool FVisible = true;
    bool FShown = false;
};

class TScrollBox : public TScrollingWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    ~TScrollBox() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TControlScrollBar* HorzScrollBar() { return &FHorz; }
    TControlScrollBar* VertScrollBar() { return &FVert; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

    // Used by the form toolkit's own classes.
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void AdjustClientRect(RECT& rect) override;
    void AlignControls(TControl* control, RECT& rect) override;
    bool DoMouseWheel(TShiftState shift, int delta, POINT pos) override;

private:
    friend class TControlScrollBar;
    // Moves the children to new positions (each clamped to its bar's room) and the bars' thumbs.
    void ScrollTo(int horizontal, int vertical);
    // Measures the children, shows or hides the bars and clamps the positions.
    void UpdateScrollBars();
    void Scroll(TControlScrollBar& bar, WORD code);
    // How far a side can scroll with the client it has now.
    int Room(const TControlScrollBar& bar);

    TControlScrollBar FHorz{*this, sbHorizontal};
    TControlScrollBar FVert{*this, sbVertical};
    TBorderStyle FBorderStyle = bsSingle;
    bool FUpdatingBars = false;
};
