// The combo box's drop-down list: made as a child of the combo box and moved to the desktop, so
// it floats above the form and never becomes active; shown under the edit, inside the nearest
// monitor; hooked to the combo box while it shows (its keys, the thread's mouse, the
// application's deactivation) and closed accepting or cancelling.
#include "rtl/xp/XPCombo.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Hooks.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

namespace {

TXPPopupListBox*& Current() {
    static TXPPopupListBox* list = nullptr;
    return list;
}

// The keyboard messages the list takes while it shows: WM_KEYDOWN up to $0109.
constexpr UINT LastKeyboardMessage = 0x0109;

// A double click's second press is a press: the list closes at it, before the control under it
// holds the mouse, and not at its release, whose close would cancel that control's click.
bool IsLeftButtonMessage(WPARAM message) {
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP ||
           message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK || message == WM_NCLBUTTONUP;
}

}  // namespace

TXPPopupListBox* CurrentDropDownList() { return Current(); }

// ---- TXPPopupListBox ----

TXPPopupListBox::TXPPopupListBox(TComponent* owner) : TCustomXPListBox(owner) {
    FControlStyle.Include(csNoDesignVisible);
    FVisible = false;
    FTabStop = false;
    SetBorderColor(clWindowFrame);
}

TXPPopupListBox::~TXPPopupListBox() { Unhook(); }

TXPCustomComboBox* TXPPopupListBox::Combo() const { return dynamic_cast<TXPCustomComboBox*>(Owner()); }

void TXPPopupListBox::CreateParams(TCreateParams& params) {
    TCustomXPListBox::CreateParams(params);
    params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS;
}

void TXPPopupListBox::CreateWnd() {
    TCustomXPListBox::CreateWnd();
    // On the desktop the list floats above its form; it stays a child in style, so it is never
    // activated and never takes the focus.
    ::SetParent(Handle(), nullptr);
}

void TXPPopupListBox::DestroyWnd() {
    Unhook();
    TCustomXPListBox::DestroyWnd();
}

std::u16string TXPPopupListBox::CurrentText() {
    const int i = ItemIndex();
    if (i < 0 || i >= Count()) return std::u16string();
    return velmora::rtl::Utf8ToUtf16(Items().Strings(i));
}

void TXPPopupListBox::ItemAdded() {
    const int before = ItemIndex();
    TCustomXPListBox::ItemAdded();
    TXPCustomComboBox* combo = Combo();
    if (before >= 0 || ItemIndex() < 0 || !combo) return;
    // A combo box filled by code shows its first item at once, without OnChange.
    ++combo->ChangeLock();
    try {
        combo->SetText(Items().Strings(ItemIndex()));
    } catch (...) {
        --combo->ChangeLock();
        throw;
    }
    --combo->ChangeLock();
}

void TXPPopupListBox::ShowAt(int x, int y) {
    TXPCustomComboBox* combo = Combo();
    if (!combo) return;
    if (FSilencesHints) {
        FSavedShowHint = combo->ShowHint();
        FSavedParentShowHint = combo->ParentShowHint();
        combo->SetShowHint(false);
    }
    SetParentFont(true);
    if (combo->HotTrack() && Font().Style().Contains(fsUnderline)) Font().SetStyle(Font().Style() - TFontStyles{fsUnderline});
    HandleNeeded();
    const bool classic = combo->EditThemeMode() == 0;
    const int width = combo->AutoDropWidth() ? combo->DropWidth() : combo->Width();
    // The width first: whether the horizontal bar shows depends on it.
    SetBounds(x, y, width, Height());
    UpdateRowHeight();
    UpdateScrollBars();
    const int rows = std::clamp(Count(), 1, combo->DropDownCount());
    int height = RowHeight() * rows + (GetSystemMetrics(SM_CYBORDER) + (classic ? 0 : 1)) * 2;
    if (BottomPanel() && BottomPanel()->Visible()) height += BottomPanel()->Height();

    MONITORINFO monitor;
    GetWorkAreaAtPoint(POINT{x, y}, monitor);
    const RECT& area = monitor.rcMonitor;
    if (area.right > area.left) {
        if (x + width > area.right) x -= x + width - area.right;
        if (y + height > area.bottom) y -= y + height - area.bottom;
    }
    // The bounds are the window's on the desktop, so the toolkit keeps them when it shows it.
    SetBounds(x, y, width, height);
    SetWindowPos(Handle(), HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetVisible(true);
    SetTopIndex(ItemIndex());
    combo->SyncListToText();
    Hook();
}

void TXPPopupListBox::Hook() {
    if (FHooked) return;
    TXPCustomComboBox* combo = Combo();
    if (!combo) return;
    if (Current() && Current() != this) Current()->CloseUp(false);
    Current() = this;
    FMouseHook = velmora::win::SetHook(WH_MOUSE, [this](int code, WPARAM w, LPARAM l) { return MouseHook(code, w, l); });
    FActivationHook =
        velmora::win::SetHook(WH_CALLWNDPROC, [this](int code, WPARAM w, LPARAM l) { return ActivationHook(code, w, l); });
    FPreviousWndProc = combo->WindowProc;
    combo->WindowProc = [this](TMessage& m) { ComboWindowProc(m); };
    FHooked = true;
    // A modal form, a menu or another window taking over closes it without accepting.
    velmora::win::WatchPopup(Handle(), combo->HandleAllocated() ? combo->Handle() : nullptr, [this] { CloseUp(false); });
}

void TXPPopupListBox::Unhook() {
    if (!FHooked) return;
    FHooked = false;
    if (HandleAllocated()) velmora::win::ForgetPopup(Handle());
    if (TXPCustomComboBox* combo = Combo()) combo->WindowProc = std::move(FPreviousWndProc);
    FPreviousWndProc = nullptr;
    if (FActivationHook) UnhookWindowsHookEx(FActivationHook);
    FActivationHook = nullptr;
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
    if (FMouseHook) UnhookWindowsHookEx(FMouseHook);
    FMouseHook = nullptr;
    if (Current() == this) Current() = nullptr;
}

// The application loses activation: its top-level windows hear WM_ACTIVATEAPP.
LRESULT TXPPopupListBox::ActivationHook(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT next = CallNextHookEx(FActivationHook, code, wParam, lParam);
    const auto* info = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && info && info->message == WM_ACTIVATEAPP && !info->wParam && FHooked) CloseUp(false);
    return next;
}

LRESULT TXPPopupListBox::MouseHook(int code, WPARAM wParam, LPARAM lParam) {
    const HHOOK self = FMouseHook;
    if (code == HC_ACTION && FHooked && IsLeftButtonMessage(wParam)) {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        RECT mine;
        GetWindowRect(Handle(), &mine);
        if (info && !PtInRect(&mine, info->pt)) {
            TXPCustomComboBox* combo = Combo();
            RECT comboRect{};
            if (combo && combo->HandleAllocated()) GetWindowRect(combo->Handle(), &comboRect);
            // Only a press whose click will reach the drop-down button (the main button, or
            // anywhere on a list style) is remembered, so no later click is swallowed.
            bool onCombo = combo && PtInRect(&comboRect, info->pt);
            if (onCombo && combo->Style() == csDropDown) {
                const RECT b = combo->Button()->BoundsRect();
                const POINT origin = combo->ClientToScreen(POINT{0, 0});
                const RECT button{origin.x + b.left, origin.y + b.top, origin.x + b.right, origin.y + b.bottom};
                onCombo = combo->Button()->Visible() && PtInRect(&button, info->pt);
            }
            CloseUp(false);
            if (combo) {
                combo->ClosedByClick() = onCombo;
                combo->SuppressDropDown() = false;
            }
        }
    }
    // Every other mouse hook sees the message too, moves outside the list included.
    return CallNextHookEx(self, code, wParam, lParam);
}

// Keyboard messages go to the list, everything else to the combo box as before.
void TXPPopupListBox::ComboWindowProc(TMessage& message) {
    if (message.Msg >= WM_KEYDOWN && message.Msg <= LastKeyboardMessage) {
        WindowProc(message);
        return;
    }
    const TWndMethod previous = FPreviousWndProc;
    if (previous) previous(message);
}

namespace {
bool IsListKey(WPARAM key) {
    switch (key) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN: return true;
        default: return false;
    }
}
}  // namespace

void TXPPopupListBox::WndProc(TMessage& message) {
    if (FHooked && message.Msg >= WM_KEYDOWN && message.Msg <= LastKeyboardMessage) {
        if (message.Msg == WM_KEYDOWN && IsListKey(message.WParam)) {
            TCustomXPListBox::WndProc(message);
            return;
        }
        if (message.Msg == WM_SYSKEYDOWN) {
            if (message.WParam == VK_UP || message.WParam == VK_DOWN)
                CloseUp(true);
            else
                TCustomXPListBox::WndProc(message);
            return;
        }
        // Other keys and the characters stay with the combo box: Left, Right and Delete edit
        // its text, and typing completes and searches while the list shows.
        const TWndMethod previous = FPreviousWndProc;
        if (previous) previous(message);
        return;
    }
    switch (message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The press chooses the row under it (also the one hovering made current), and the
            // item goes into the edit at once; the list never asks for the focus.
            const int index = ItemAtPos(POINT{message.XPos(), message.YPos()}, false);
            if (index >= 0) ChooseItem(index);
            return;
        }
        case WM_MOUSEMOVE: {
            // Hovering moves the current row without a click.
            const int index = ItemAtPos(POINT{message.XPos(), message.YPos()}, false);
            if (index >= 0 && index != ItemIndex()) {
                SetMouseFlag();
                SetItemIndex(index);
            }
            return;
        }
        case WM_LBUTTONUP:
            if (FHooked) CloseUp(true);
            return;
        case WM_MOUSEACTIVATE: message.Result = MA_NOACTIVATE; return;
        default: break;
    }
    TCustomXPListBox::WndProc(message);
}

void TXPPopupListBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_WANTSPECIALKEY:
            if (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) {
                message.Result = 1;
                return;
            }
            break;
        case CM_FONTCHANGED:
            TCustomXPListBox::Dispatch(message);
            if (TXPCustomComboBox* combo = Combo()) combo->ForgetItemWidths();
            return;
        default: break;
    }
    TCustomXPListBox::Dispatch(message);
}

void TXPPopupListBox::KeyDown(WORD& key, TShiftState shift) {
    const bool plain = (shift * TShiftState{ssShift, ssAlt, ssCtrl}).Empty();
    if ((key == VK_RETURN || key == VK_ESCAPE) && plain) {
        const bool accept = key == VK_RETURN;
        key = 0;
        CloseUp(accept);
        return;
    }
    TCustomXPListBox::KeyDown(key, shift);
}

void TXPPopupListBox::CloseUp(bool accept) {
    TXPCustomComboBox* combo = Combo();
    // The item the mouse or the keys left current: Enter takes it.
    const int chosen = ItemIndex();
    Unhook();
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    SetVisible(false);
    if (!combo) return;
    // A nested cancelling close puts the list back on the edit's item and raises OnCloseUp.
    if (combo->DroppedDown()) combo->SetDroppedDown(false);
    if (accept) {
        if (chosen >= 0 && chosen < Count() && chosen != ItemIndex()) SetItemIndex(chosen);
        if (ItemIndex() >= 0) combo->SetWideText(CurrentText());
        if (combo->HandleAllocated() && GetFocus() == combo->Handle()) combo->CreateEditCaret();
        if (combo->Style() == csDropDown) combo->SelectAll();
    } else {
        ++combo->ChangeLock();
        try {
            combo->SyncListToText();
        } catch (...) {
            --combo->ChangeLock();
            throw;
        }
        --combo->ChangeLock();
    }
    if (!FSilencesHints) return;
    combo->SetShowHint(FSavedShowHint);
    if (FSavedParentShowHint) combo->SetParentShowHint(true);
}
