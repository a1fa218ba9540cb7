#pragma once
// The cool bar: bands side by side, each with a gripper at its left and one control after it.
// A band asks for Width (gripper included) and never goes below its MinWidth of control plus
// the gripper; a row too narrow for its bands takes the excess from the last band leftwards, a
// row wider than its bands gives the rest to its last band. Break starts a new row. A row is
// as high as the highest of its bands (MinHeight, else the control's own height); the control
// takes MinHeight when it is set and is centred in its row.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"

class TCoolBar;

class TCoolBand : public TCollectionItem {
public:
    explicit TCoolBand(TCollection* collection);
    ~TCoolBand() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;

    // The width of the gripper part before the control.
    static constexpr int GripperWidth = 10;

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

    void Loaded() override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;
    void AlignControls(TControl* control, RECT& rect) override;

private:
    friend class TCoolBand;
    TCoolBands* FBands;
    TCoolBandMaximize FBandMaximize = bmClick;
    bool FFixedOrder = false;
    bool FShowText = true;
    bool FArranging = false;
};
