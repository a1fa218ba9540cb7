#pragma once
// The tool bar: a row of flat tool buttons laid out left to right in the order they were put on
// it. In list style a button shows its image with its caption to the right and is as wide as
// both; otherwise every button has ButtonWidth. A drop-down button keeps an arrow part at its
// right end: pressing the arrow opens its DropdownMenu below the button, pressing the rest
// clicks it. A separator is an empty gap of its own width with an etched line in the middle.
// On a flat bar a button shows a raised frame only while the pointer is over it (not while a
// menu holds the mouse); a transparent bar shows its parent under its buttons. A button shows
// released before its click runs, and an arrow pressed only while its menu is open: a dialog the
// click or a menu item opens finds the button as the pointer left it.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

#include <vector>

class TPopupMenu;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The width of the arrow part of a drop-down button.
    static constexpr int DropDownWidth = 14;

    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool IsSeparator() const { return FStyle == tbsSeparator || FStyle == tbsDivider; }
    // The bar it stands on; nil while it has none.
    TToolBar* ToolBar() const;
    // The open state of the arrow part (its menu is showing).
    bool DroppedDown() const { return FDroppedDown; }
    // The pressed look of a press not yet released.
    bool Pressed() const { return FPressed; }

    void SetParent(TWinControl* parent) override;
    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DropDown();
    void Relayout();
    TToolButtonStyle FStyle = tbsButton;
    int FImageIndex = -1;
    TPopupMenu* FDropdownMenu = nullptr;
    bool FDown = false;
    bool FPressed = false;
    bool FHot = false;
    bool FDroppedDown = false;
};

class TToolBar : public TCustomControl {
public:
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    bool List() const { return FList; }
    void SetList(bool value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int value);
    int Indent() const { return FIndent; }
    void SetIndent(int value);

    int ButtonCount() const { return int(FButtons.size()); }
    TToolButton* Buttons(int index) const;
    // The width a button takes in the current style (its own Width for separators).
    int ButtonExtent(TToolButton& button);
    // The width its visible buttons take side by side, the indent included.
    int ButtonsWidth();
    // Places the buttons again; the bar's width follows them when AutoSize is on.
    void ArrangeButtons();

    void Loaded() override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TToolButton;
    void InsertButton(TToolButton* button);
    void RemoveButton(TToolButton* button);
    void ImageListChange(TObject* sender);

    std::vector<TToolButton*> FButtons;
    TCustomImageList* FImages = nullptr;
    TChangeLink FImageChangeLink;
    bool FList = false;
    bool FShowCaptions = false;
    bool FFlat = true;
    bool FTransparent = false;
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    int FIndent = 0;
    bool FArranging = false;
};
