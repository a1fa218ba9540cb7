#pragma once
// The cool bar: bands side by side, each with a gripper at its left and one control after it.
// A band asks for Width (gripper included) and never goes below its MinWidth of control plus
// the gripper; a row too narrow for its bands takes the excess from the last band leftwards, a
// row wider than its bands gives the rest to its last band. Break starts a new row, and a band
// whose minimum no longer fits beside the ones before it goes down to a row of its own as well
// (its Break flag stays as it is), so no band is ever placed out of sight. A row is as high as
// the highest of its bands (MinHeight, else the control's own height); the control takes
// MinHeight when it is set and is centred in its row.
// A tool bar narrower than its buttons leaves room for a chevron at its band's right end; the
// chevron drops a menu of the buttons that do not show whole (a drop-down button as a submenu
// of its menu's items), each doing what its button does. The chevron shows pressed only while
// its menu is open: released before a chosen item's click runs. Unless FixedOrder is set, a band is
// dragged by its gripper: across its row to resize the band before it, to another place in a
// row, onto a new row below the others and back; its Break flag, and that of the band taking
// its place at the start of a row, follow. The gripper shows the move cursor; Escape (or a
// cancelled mode) during a drag gives every band its order, row and width back.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"

#include <vector>

class TCoolBar;

class TCoolBand : public TCollectionItem {
public:
    explicit TCoolBand(TCollection* collection);
    ~TCoolBand() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;

    // The width of the gripper part before the control, and of the chevron after it.
    static constexpr int GripperWidth = 10;
    static constexpr int ChevronWidth = 14;

    TWinControl* Control() const { return FControl; }
    // The control moves onto the cool bar; one control belongs to one band only.
    void SetControl(TWinControl* value);
    // The band's width as laid out; the width asked for while the bar has not laid it out.
    int Width() const { return FActualWidth > 0 ? FActualWidth : FWidth; }
    int RequestedWidth() const { return FWidth; }
    void SetWidth(int value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value);
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int value);
    bool Break() const { return FBreak; }
    void SetBreak(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& value);
    // The band's rectangle in the cool bar's client area (empty until laid out).
    RECT BandRect() const { return FRect; }
    // The chevron's rectangle in the cool bar's client area; empty while the control shows whole.
    RECT ChevronRect() const { return FChevron; }
    int Height() const;
    TCoolBar* CoolBar() const;

    std::string GetDisplayName() const override;

private:
    friend class TCoolBar;
    TWinControl* FControl = nullptr;
    int FWidth = 0;
    int FMinWidth = 0;
    int FMinHeight = 25;
    bool FBreak = true;
    bool FVisible = true;
    bool FFixedSize = false;
    std::string FText;
    int FActualWidth = 0;
    RECT FRect{0, 0, 0, 0};
    RECT FChevron{0, 0, 0, 0};
};

class TCoolBands : public TOwnedCollection {
public:
    explicit TCoolBands(TCoolBar* coolBar);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TCoolBand* Items(int index) const;
    TCoolBand* Add() { return static_cast<TCoolBand*>(TCollection::Add()); }
    // The band holding the control, nil when none does.
    TCoolBand* FindBand(const TControl* control) const;
    TCoolBar* CoolBar() const { return FCoolBar; }
    // Set while a band is being made.
    bool FBuilding = false;

protected:
    void Update(TCollectionItem* item) override;

private:
    TCoolBar* FCoolBar;
};

enum TCoolBandMaximize { bmNone, bmClick, bmDblClick };

class TCoolBar : public TCustomControl {
public:
    explicit TCoolBar(TComponent* owner);
    ~TCoolBar() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TCoolBands* Bands() const { return FBands; }
    TCoolBandMaximize BandMaximize() const { return FBandMaximize; }
    void SetBandMaximize(TCoolBandMaximize value) { FBandMaximize = value; }
    bool FixedOrder() const { return FFixedOrder; }
    void SetFixedOrder(bool value) { FFixedOrder = value; }
    bool ShowText() const { return FShowText; }
    void SetShowText(bool value);

    // Places the bands and their controls again.
    void ArrangeBands();
    // The band whose gripper, or whose chevron, holds a point of the client area; nil when none.
    TCoolBand* BandAtGripper(POINT point) const;
    TCoolBand* BandAtChevron(POINT point) const;
    // Drops the chevron's menu of a band below its chevron and runs it until it closes.
    void ShowChevronMenu(TCoolBand* band);
    // Where a band dragged by its gripper goes when let go at a point of the client area.
    void MoveBand(TCoolBand* band, POINT point);

    void Loaded() override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;
    void AlignControls(TControl* control, RECT& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    friend class TCoolBand;
    // What a band drag may have to give back: each band in its order with its flag and width.
    struct TBandPlace {
        TCoolBand* Band;
        bool Break;
        int Width;
    };
    // The bands as laid out, row by row (visible bands only).
    std::vector<std::vector<TCoolBand*>> LaidOutRows() const;
    void BeginBandDrag(TCoolBand* band, int x);
    // Ends a drag where it is; CancelBandDrag first gives back the layout it started from.
    void EndBandDrag();
    void CancelBandDrag();
    TCoolBands* FBands;
    TCoolBand* FDragBand = nullptr;
    int FDragOffset = 0;
    std::vector<TBandPlace> FDragStart;
    HHOOK FEscapeFilter = nullptr;
    TCoolBand* FChevronBand = nullptr;
    TCoolBandMaximize FBandMaximize = bmClick;
    bool FFixedOrder = false;
    bool FShowText = true;
    bool FArranging = false;
};
