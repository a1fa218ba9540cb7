#pragma once
// A drop-down window of the panel: a borderless pop-up that stays on top of the window of the
// control it holds while it is open. The control is moved into it when it drops down and
// returned, hidden, to its parent and place when it closes. A mouse press outside it (other than
// on the control that opened it), Esc, another window's activation, or a modal form or menu
// taking the input closes it; nothing is applied on closing: the content's controls keep their
// values where the panel reads them.
#include "platform/vcl/Forms.h"

// Whether closing gives the focus back to the control that had it when the window dropped down.
enum class TDropDownFocus { Restore, Leave };

class TPanelDropDown : public TForm {
public:
    explicit TPanelDropDown(TComponent* AOwner);
    ~TPanelDropDown() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Shows Content with the window's top-left corner at the screen point. A press inside
    // Anchor (screen rectangle) does not close it, so the opener's own click can toggle it.
    void DropDown(TControl* Content, POINT ScreenPoint, const RECT& Anchor);
    void CloseUp(TDropDownFocus Focus = TDropDownFocus::Restore);
    bool DroppedDown() const { return FContent != nullptr; }
    TControl* Content() const { return FContent; }

protected:
    void CreateParams(TCreateParams& Params) override;
    // Content freed while it shows: the window lets go of it.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Dispatch(TMessage& Message) override;

private:
    // Whether the activation went to the opener's window under a press on the opener.
    bool PressedOnOpener(HWND Activated) const;
    TControl* FContent = nullptr;
    TWinControl* FHomeParent = nullptr;
    RECT FHomeBounds{};
    RECT FAnchor{};
    HHOOK FMouseHook = nullptr;
    HHOOK FKeyHook = nullptr;
    HWND FOwnerWindow = nullptr;
    HWND FPreviousFocus = nullptr;
};
