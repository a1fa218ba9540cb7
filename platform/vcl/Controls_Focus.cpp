// Focus, tab order and keys of windowed controls: which control can take the focus, the order
// Tab follows, the way key messages reach a control (dialog keys first, then the form's key
// preview, then the control) and entering and leaving controls.
#include "platform/vcl/Controls.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"

#include <algorithm>

// Each control from this one up to the form must be visible and enabled. When GetParentForm
// returns this control itself, the loop takes no step and the answer is true; with no form it is
// false.
bool TWinControl::CanFocus() {
    TCustomForm* form = GetParentForm(this);
    if (!form) return false;
    // The form itself may still be hidden: its controls can be chosen before it shows.
    for (TWinControl* c = this; c != form; c = c->FParent) {
        if (!c || !c->FVisible || !c->FEnabled) return false;
    }
    return true;
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

// Inside a form the request goes through FocusControl, so the form takes part in the change. A
// control placed straight in a foreign window takes the system focus itself, and Handle() makes
// its window first if there is none.
void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this)) {
        form->FocusControl(this);
    } else if (FParentWindow) {
        ::SetFocus(Handle());
    } else {
        ValidParentForm(this);
    }
}

int TWinControl::TabOrder() {
    if (!FParent) return -1;
    auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!FParent) return;
    auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The limit is taken after the erase, so the list is one shorter. With four entries, a value
    // of 10 becomes 3, which puts the control last; a negative value puts it first.
    value = std::clamp(value, 0, int(list.size()));
    list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
    if (FTabStop == value) return;
    FTabStop = value;
    // A live window gets the new style in place. Without a window the field is enough, because
    // CreateParams reads it when one is made.
    if (FHandle) {
        LONG style = GetWindowLongW(FHandle, GWL_STYLE);
        SetWindowLongW(FHandle, GWL_STYLE, value ? style | LONG(WS_TABSTOP) : style & ~LONG(WS_TABSTOP));
    }
    Perform(CM_TABSTOPCHANGED);
}

// Lists depth first: a control, then everything inside it, then its next sibling. If A holds A1
// and A2 and is followed by B, the result is A, A1, A2, B.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    auto found = std::find(list.begin(), list.end(), current);
    // A current control that is null or not in the list starts at the end opposite to the
    // direction of travel, so the first step wraps. Of five entries, going forward starts at 4 and
    // tests 0 first; going back starts at 0 and tests 4 first.
    int start = found == list.end() ? (goForward ? int(list.size()) - 1 : 0) : int(found - list.begin());
    int i = start;
    do {
        if (goForward) {
            if (++i == int(list.size())) i = 0;
        } else {
            if (i == 0) i = int(list.size());
            --i;
        }
        TWinControl* c = list[size_t(i)];
        // The starting entry is tested last, after a full circle, so current itself can be
        // returned when nothing else qualifies.
        if (c->CanFocus() && (!checkTabStop || c->FTabStop) && (!checkParent || c->FParent == this)) return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    // When tab stops are ignored, the search is held to direct children of this control; when they
    // count, it takes in controls at any depth.
    TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
    if (next) next->SetFocus();
}

void TWinControl::SelectFirst() {
    TCustomForm* form = GetParentForm(this);
    if (!form) return;
    TWinControl* c = form->ActiveControl();
    c = FindNextControl(c, true, true, false);
    // With no tab stop to be found, any control that can take the focus will do, searched from the
    // start of the list.
    if (!c) c = FindNextControl(nullptr, true, false, false);
    if (c) c->SetFocus();
}

void TWinControl::RemoveFocus(bool removing) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

// ---- Keys ----

bool TWinControl::DoKeyDown(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    // The test against this keeps a form from previewing its own key, which would call this method
    // again without end.
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(message)) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        WORD key = WORD(message.WParam);
        KeyDown(key, KeyDataToShiftState(message.LParam));
        // The handler may have changed the key, so it is written back for the default handling
        // that follows. A key set to 0 is used up: true makes Dispatch skip DefaultHandler.
        message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(message)) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        WORD key = WORD(message.WParam);
        KeyUp(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(message)) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        char16_t key = char16_t(message.WParam);
        KeyPress(key);
        message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

bool TWinControl::DoMouseWheel(TShiftState shift, int delta, POINT pos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, delta, pos, handled);
    return handled;
}

// A key the application sees before the control: menus' shortcuts, then the chain of parents
// (CM_CHILDKEY), then the form's dialog keys unless the control wants the key itself.
void TWinControl::CNKeyDown(TMessage& message) {
    // The key counts as taken from here on: the returns after the design-time check leave 1, and
    // only reaching the end sets 0 and lets the key go on to the control.
    message.Result = 1;
    if (FComponentState.Contains(csDesigning)) {
        message.Result = 0;
        return;
    }
    TCustomForm* form = GetParentForm(this);
    if (form && form->IsShortCut(message)) return;
    if (Perform(CM_CHILDKEY, message.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    LRESULT mask = 0;
    switch (message.WParam) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
    }
    // A key outside the switch leaves mask at 0 and skips the form. For Tab the mask is
    // DLGC_WANTTAB, so the form gets it only if the control's WM_GETDLGCODE answer lacks that bit
    // and CM_WANTSPECIALKEY returned 0.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, message.WParam, 0) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0 && form &&
        form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
        return;
    message.Result = 0;
}

void TWinControl::CNChar(TMessage& message) {
    message.Result = 1;
    if (FComponentState.Contains(csDesigning)) {
        message.Result = 0;
        return;
    }
    TCustomForm* form = GetParentForm(this);
    // A control that asks for characters keeps them; otherwise the form may use the character
    // first, and a nonzero answer ends its journey.
    if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0 && form &&
        form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
        return;
    message.Result = 0;
}

// ---- Reading ----

void TWinControl::Loaded() {
    TControl::Loaded();
    if (FHandle) UpdateBounds();
    FDesignSize = POINT{ClientRect().right, ClientRect().bottom};
    for (TControl* c : FControls) c->UpdateAnchorRules();
    // SetBounds does not realign the children while csLoading is set, so they are laid out here,
    // after their anchor rules have been worked out.
    Realign();
}

void TWinControl::ReadState() { FDesignSize = POINT{ClientRect().right, ClientRect().bottom}; }
