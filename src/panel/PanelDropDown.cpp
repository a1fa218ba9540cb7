#include "src/panel/PanelDropDown.h"

#include "platform/win/Hooks.h"

#include <utility>

const TClassInfo TPanelDropDown::Class = ClassInfoOf<TPanelDropDown>("TPanelDropDown", &TForm::Class);

TPanelDropDown::TPanelDropDown(TComponent* AOwner) : TForm(AOwner, TNew{}) { SetBorderStyle(bsNone); }

TPanelDropDown::~TPanelDropDown() { CloseUp(TDropDownFocus::Leave); }

void TPanelDropDown::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    // Borderless, owned by the window of the content's home, so it stays on top of it. It is
    // not top-most: the window system keeps the focus out of top-most caption-less pop-ups, and
    // the content's check boxes and edits need it.
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_TOOLWINDOW;
    Params.WndParent = FOwnerWindow;
}

void TPanelDropDown::DropDown(TControl* Content, POINT ScreenPoint, const RECT& Anchor) {
    CloseUp();
    if (!Content) return;
    FContent = Content;
    FHomeParent = Content->Parent();
    FHomeBounds = RECT{Content->Left(), Content->Top(), Content->Left() + Content->Width(),
                       Content->Top() + Content->Height()};
    FAnchor = Anchor;
    FPreviousFocus = GetFocus();
    const HWND owner = FHomeParent && FHomeParent->HandleAllocated() ? GetAncestor(FHomeParent->Handle(), GA_ROOT) : nullptr;
    if (owner != FOwnerWindow) {
        FOwnerWindow = owner;
        if (HandleAllocated()) RecreateWnd();
    }
    Content->FreeNotification(this);
    Content->SetParent(this);
    Content->SetBounds(0, 0, FHomeBounds.right - FHomeBounds.left, FHomeBounds.bottom - FHomeBounds.top);
    Content->SetVisible(true);
    SetBounds(ScreenPoint.x, ScreenPoint.y, Content->Width(), Content->Height());
    Show();

    FMouseHook = velmora::win::SetHook(WH_MOUSE, [this](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The rest of the chain first: closing unhooks this one.
        const LRESULT next = CallNextHookEx(FMouseHook, code, wParam, lParam);
        if (code >= 0 && (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN ||
                          wParam == WM_NCLBUTTONDOWN || wParam == WM_NCRBUTTONDOWN)) {
            const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
            const HWND target = info ? info->hwnd : nullptr;
            const bool inside = target && (target == Handle() || IsChild(Handle(), target));
            const bool onAnchor = info && PtInRect(&FAnchor, info->pt);
            if (!inside && !onAnchor) CloseUp();
        }
        return next;
    });
    FKeyHook = velmora::win::SetHook(WH_GETMESSAGE, [this](int code, WPARAM removing, LPARAM param) -> LRESULT {
        const LRESULT next = CallNextHookEx(FKeyHook, code, removing, param);
        auto* m = reinterpret_cast<MSG*>(param);
        // A window disabled under a modal form has no say in the keys: that form's Escape is its own.
        if (code >= 0 && removing == PM_REMOVE && m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE &&
            IsWindowEnabled(Handle())) {
            m->message = WM_NULL;
            CloseUp();
        }
        return next;
    });
    // A modal form, a menu or another window taking over closes it as Esc does; so does its content's
    // home going (hidden, moved to another parent, destroyed), as the panel is closed or undocked.
    const HWND opener = FHomeParent && FHomeParent->HandleAllocated() ? FHomeParent->Handle() : FOwnerWindow;
    velmora::win::WatchPopup(Handle(), opener, [this] { CloseUp(TDropDownFocus::Leave); });
}

void TPanelDropDown::CloseUp(TDropDownFocus Focus) {
    if (HandleAllocated()) velmora::win::ForgetPopup(Handle());
    if (FMouseHook) UnhookWindowsHookEx(std::exchange(FMouseHook, nullptr));
    if (FKeyHook) UnhookWindowsHookEx(std::exchange(FKeyHook, nullptr));
    // Taken first: hiding moves the activation, which closes again.
    TControl* content = std::exchange(FContent, nullptr);
    TWinControl* home = std::exchange(FHomeParent, nullptr);
    const HWND previous = std::exchange(FPreviousFocus, nullptr);
    if (Visible()) SetVisible(false);
    if (!content) return;
    content->RemoveFreeNotification(this);
    content->SetVisible(false);
    // A home that is going away takes the content with it; until then it belongs nowhere.
    if (home && home->ComponentState().Contains(csDestroying)) home = nullptr;
    content->SetParent(home);
    if (home) content->SetBoundsRect(FHomeBounds);
    // The focus goes back where the user left it.
    if (Focus == TDropDownFocus::Restore && home && previous && IsWindow(previous) && IsWindowVisible(previous))
        ::SetFocus(previous);
}

void TPanelDropDown::Dispatch(TMessage& Message) {
    TForm::Dispatch(Message);
    // Another window took the activation: the drop-down has had its time, unless the press on
    // its opener gave it to the opener's window, and that press's click closes it.
    if (FContent && Message.Msg == WM_ACTIVATE && LOWORD(Message.WParam) == WA_INACTIVE &&
        !PressedOnOpener(reinterpret_cast<HWND>(Message.LParam)))
        CloseUp(TDropDownFocus::Leave);
}

bool TPanelDropDown::PressedOnOpener(HWND Activated) const {
    if (!Activated || GetAncestor(Activated, GA_ROOT) != FOwnerWindow || GetKeyState(VK_LBUTTON) >= 0) return false;
    POINT cursor{};
    GetCursorPos(&cursor);
    return PtInRect(&FAnchor, cursor) != FALSE;
}

void TPanelDropDown::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove || !FContent || AComponent != FContent) return;
    FContent = nullptr;
    FHomeParent = nullptr;
    CloseUp(TDropDownFocus::Leave);
}
