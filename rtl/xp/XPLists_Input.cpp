// The list box's input: mouse selection and check boxes, drag selection with auto-scroll, the
// wheel, keys, incremental search and the window text messages; its messages' dispatch.
//
// A change of the current item by typing fires OnClick once (the search's own click), also for
// the empty search text that returns to the first item.
#include "rtl/xp/XPLists.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Clock.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

POINT MessagePoint(const TMessage& message) { return POINT{message.XPos(), message.YPos()}; }

// Folds only A to Z, so other letters must match exactly: "É" and "é" count as different.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The size test comes first because the loop indexes item by text's length. An empty text matches
// every item, so callers that need a real match must rule it out themselves.
bool StartsWithFolded(const std::u16string& item, const std::u16string& text) {
    if (item.size() < text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (FoldAscii(item[i]) != FoldAscii(text[i])) return false;
    return true;
}

bool EqualFolded(const std::u16string& a, const std::u16string& b) { return a.size() == b.size() && StartsWithFolded(a, b); }

// Holds off OnClick from SetItemIndex for a scope.
class TNoClick {
public:
    // Counts rather than sets a flag, so scopes can nest and clicks stay held off until the
    // outermost one ends. The counter is held by reference and must outlive the guard.
    explicit TNoClick(int& count) : FCount(count) { ++FCount; }
    ~TNoClick() { --FCount; }
    TNoClick(const TNoClick&) = delete;
    TNoClick& operator=(const TNoClick&) = delete;

private:
    int& FCount;
};

}  // namespace

// ---- Positions ----

int TCustomXPListBox::ItemAtPos(POINT p, bool allowOutside) {
    const RECT items = GetItemsRect();
    const int x = p.x - items.left;
    const int y = p.y - items.top;
    const int64_t height = std::max(FRowHeight, 1);
    int64_t result;
    if (ColumnsMode()) {
        const int64_t rows = std::max(FRowsPerColumn, 1);
        if (y < 0)
            result = int64_t(FTopIndex) - 1;
        else if (!allowOutside && y >= rows * height)
            result = int64_t(FTopIndex) + rows * int64_t(FColumns);
        else
            result = (x / int64_t(GetItemWidth())) * rows + y / height + FTopIndex;
    } else {
        if (!allowOutside && y < 0)
            result = int64_t(FTopIndex) - 1;
        else if (!allowOutside && y >= std::min<int64_t>(int64_t(FVisibleCount) + 1, int64_t(Count()) - FTopIndex) * height)
            result = -1;
        else
            result = y / height + FTopIndex;
    }
    return int(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
}

bool TCustomXPListBox::InScrollBars(POINT p) {
    for (TControl* c : {static_cast<TControl*>(FVertBar), static_cast<TControl*>(FBottomPanel)}) {
        if (!c->Visible()) continue;
        const RECT r = c->BoundsRect();
        if (PtInRect(&r, p)) return true;
    }
    return false;
}

// In columns mode each column has its own check strip, found by the remainder: with item width 100
// and check width 18, x = 210 leaves 10 and hits. The x >= 0 test is needed because a negative
// remainder would pass too. Otherwise horizontal scrolling moves the strip left, so with an offset
// of 10 only x below 8 hits.
bool TCustomXPListBox::InCheckColumn(POINT p) {
    if (!FUseCheckBoxes) return false;
    const RECT items = GetItemsRect();
    const int x = p.x - items.left;
    if (ColumnsMode()) return x >= 0 && x % GetItemWidth() < GetCheckWidth();
    return x < GetCheckWidth() - FHorzOffset;
}

int TCustomXPListBox::FindItem(const std::u16string& text, bool shorten, int after) {
    std::u16string search = text;
    const int count = Count();
    if (count == 0) return -1;
    // Keeps (after + k) from going negative, so the remainder is a valid index. -1 starts the
    // search at item 0.
    after = std::clamp(after, -1, count - 1);
    while (!search.empty()) {
        // Visits every item once and tries the one at after last: with 5 items and after = 3 the
        // order is 4, 0, 1, 2, 3.
        for (int k = 1; k <= count; ++k) {
            const int i = (after + k) % count;
            if (StartsWithFolded(velmora::rtl::Utf8ToUtf16(FItems->Strings(i)), search)) return i;
        }
        if (!shorten) break;
        // Each shorter prefix gets a full pass over the list, so a longer match anywhere wins over
        // a shorter one nearby. Only the local copy shrinks.
        search.pop_back();
    }
    return -1;
}

// ---- Mouse ----

void TCustomXPListBox::SetHotIndex(int index) {
    if (index == FHotIndex) return;
    const int old = FHotIndex;
    FHotIndex = index;
    InvalidateCheck(old);
    InvalidateCheck(index);
}

void TCustomXPListBox::WMLButtonDown(TMessage& message) {
    TXPCustomControl::Dispatch(message);
    FButtonDown = true;
    if (CanFocus()) SetFocus();
    const POINT p = MessagePoint(message);
    if (InScrollBars(p)) return;
    // A press on a check box only marks it as pressed and leaves the selection alone; the state
    // changes in WMLButtonUp.
    if (InCheckColumn(p)) {
        FPressedCheckIndex = ItemAtPos(p, false);
        InvalidateCheck(FPressedCheckIndex);
        return;
    }
    const TShiftState shift = KeysToShiftState(WORD(message.WParam));
    FMouseFlag = true;
    const int index = ItemAtPos(p, false);
    if (index >= 0) SetItemIndex(index);
    // Shift in a multi-select list keeps the earlier anchor so that the range grows from there.
    // Any other press starts a new range at the current item.
    if (!(FMultiSelect && shift.Contains(ssShift))) FAnchor = FItemIndex;
    FLastIndex = FItemIndex;
    // Toggles the one item and leaves the rest of the selection as it is. FSelectValue keeps the
    // new state for a following drag, so a Ctrl press on a selected item makes an extended drag
    // deselect.
    if ((shift.Contains(ssCtrl) && !shift.Contains(ssShift)) || (FMultiSelect && !FExtendedSelect)) {
        FSelectValue = FMultiSelect ? !IsSelected(FItemIndex) : true;
        SetSelected(FItemIndex, FSelectValue);
        return;
    }
    SelectOnlyCurrent();
    FSelectValue = true;
    // Without FMultiSelect the anchor was set to the current item above, so this range is that
    // single item.
    if (shift.Contains(ssShift)) SelectRange(FAnchor, FItemIndex, FSelectValue);
}

void TCustomXPListBox::WMMouseMove(TMessage& message) {
    TXPCustomControl::Dispatch(message);
    const POINT p = MessagePoint(message);
    const RECT client = ClientRect();
    SetHotIndex(PtInRect(&client, p) ? ItemAtPos(p, false) : -1);
    if (FButtonDown && FDragMode == dmAutomatic && !Dragging()) BeginDrag(false);
    if (!FButtonDown || InScrollBars(p)) return;
    int distance = 0;
    if (p.y < client.top) distance = client.top - p.y;
    // The bottom edge is exclusive, hence the + 1: a pointer exactly on it is already one pixel
    // outside.
    if (p.y >= client.bottom) distance = p.y - client.bottom + 1;
    if (distance > 0) {
        // The farther out the pointer, the faster the ticks: 30 pixels gives 300 ms, 60 gives 75
        // ms and 120 gives 25 ms. The timer is needed because a pointer held still sends no more
        // moves.
        FAutoScrollTimer->SetInterval(distance > 100 ? 25 : distance > 50 ? 75 : 300);
        FAutoScrollTimer->SetEnabled(true);
    } else {
        FAutoScrollTimer->SetEnabled(false);
    }
    DragSelectTo(ItemAtPos(p, false));
}

// Reads the pointer afresh, since no mouse message comes with a tick. Allowing outside positions
// projects it onto rows beyond the view: with 16-pixel rows and top index 10, y = 200 gives item
// 22.
void TCustomXPListBox::AutoScrollTick(TObject*) {
    POINT p{0, 0};
    GetCursorPos(&p);
    DragSelectTo(ItemAtPos(ScreenToClient(p), true));
}

// Takes the ends in either order and includes both. Clipping lets callers pass an anchor of -1 or
// an index past the end, and on an empty list the loop does not run.
void TCustomXPListBox::SelectRange(int from, int to, bool value) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, Count() - 1);
    for (int i = from; i <= to; ++i)
        SetSelected(i, value);
}

void TCustomXPListBox::InvertRange(int from, int to) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, Count() - 1);
    for (int i = from; i <= to; ++i)
        SetSelected(i, !IsSelected(i));
}

// A negative index is only recorded in FDragIndex; the selection and the current item stay as they
// were.
void TCustomXPListBox::DragSelectTo(int index) {
    FDragIndex = index;
    if (index < 0) return;
    if (index != FLastIndex) {
        if (!FMultiSelect) {
            SelectOnlyCurrent();
        } else if (FExtendedSelect) {
            // Inverting the stretch since the last position drops the items the drag has backed
            // away from, and the range from the anchor is then set again. With anchor 3, last
            // index 6 and new index 5, items 5 and 6 go off and then 3 to 5 go on, leaving 6
            // deselected.
            InvertRange(FLastIndex, index);
            SelectRange(FAnchor, index, FSelectValue);
        }
        FLastIndex = index;
    }
    SetItemIndex(index);
}

void TCustomXPListBox::WMLButtonUp(TMessage& message) {
    FButtonDown = false;
    FPressedCheckIndex = -1;
    const POINT p = MessagePoint(message);
    if (InCheckColumn(p)) {
        const int index = ItemAtPos(p, false);
        // ItemAtPos can give -1 or an index past the last item, and neither has a state to change.
        if (index >= 0 && index < Count()) {
            TCheckBoxState next = cbUnchecked;
            switch (GetState(index)) {
                // With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it
                // a click does not lead to grayed, but an item already grayed still moves on to
                // checked.
                case cbUnchecked: next = FAllowGrayed ? cbGrayed : cbChecked; break;
                case cbChecked: next = cbUnchecked; break;
                case cbGrayed: next = cbChecked; break;
            }
            SetState(index, next);
            InvalidateCheck(index);
        }
    }
    FAutoScrollTimer->SetEnabled(false);
    TXPCustomControl::Dispatch(message);
}

void TCustomXPListBox::WMMouseWheel(TMessage& message) {
    const int notches = int16_t(HIWORD(message.WParam)) / WHEEL_DELTA;
    const WORD keys = LOWORD(message.WParam);
    int64_t lines;
    // An exact comparison: Ctrl held together with another key or mouse button does not page. One
    // row is kept in view as overlap.
    if (keys == MK_CONTROL) {
        lines = FVisibleCount - 1;
    } else if (ColumnsMode()) {
        lines = 1;
    } else {
        // The preset 3 stands if the system setting can't be read.
        UINT system = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &system, 0);
        lines = system;
    }
    // In columns mode the view moves by whole columns: with 10 rows, one notch up from top index
    // 30 gives 20.
    if (ColumnsMode()) lines *= std::max(FRowsPerColumn, 1);
    // The system setting can be as large as a UINT holds, so the product is formed in 64 bits and
    // clamped before it becomes an index.
    if (notches != 0)
        SetTopIndex(int(std::clamp<int64_t>(int64_t(FTopIndex) - notches * lines, INT_MIN, INT_MAX)));
    // Scrolling has moved other items under a pointer that stayed still, so the hot and drag items
    // are worked out again.
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    const POINT p = ScreenToClient(cursor);
    FDragIndex = ItemAtPos(p, false);
    const RECT client = ClientRect();
    SetHotIndex(PtInRect(&client, p) ? FDragIndex : -1);
    message.Result = 1;
}

// ---- Keys ----

void TCustomXPListBox::KeyDown(WORD& key, TShiftState shift) {
    TXPCustomControl::KeyDown(key, shift);
    // A handler run by the inherited call can set the key to zero to consume it.
    if (key == 0) return;
    const bool multi = FMultiSelect;
    // In a multi-select list, OnClick waits until the selection matches the new current item, then
    // fires once at the end. Every way out must lower the count again.
    if (multi) ++FNoClickCount;
    int next = FItemIndex;
    bool handled = true;
    switch (key) {
        case VK_SPACE:
            if (FUseCheckBoxes) SetChecked(FItemIndex, !IsChecked(FItemIndex));
            if (!FExtendedSelect) SetSelected(FItemIndex, !IsSelected(FItemIndex));
            break;
        // Pages keep one row of overlap: with 10 visible rows, item 25 goes to 16.
        case VK_PRIOR: next = std::max(0, FItemIndex - (FVisibleCount - 1)); break;
        case VK_NEXT: next = FItemIndex + FVisibleCount - 1; break;
        case VK_END: next = Count() - 1; break;
        case VK_HOME: next = 0; break;
        case VK_LEFT: next = std::max(0, FItemIndex - FRowsPerColumn); break;
        case VK_UP: next = std::max(0, FItemIndex - 1); break;
        case VK_RIGHT: next = FItemIndex + FRowsPerColumn; break;
        case VK_DOWN: next = FItemIndex + 1; break;
        default: handled = false;
    }
    if (!handled) {
        if (multi) --FNoClickCount;
        return;
    }
    try {
        if (key != VK_SPACE) SetItemIndex(next);
        if (!multi || !shift.Contains(ssShift)) {
            if (FExtendedSelect) SelectOnlyCurrent();
            FAnchor = FItemIndex;
        } else if (FExtendedSelect) {
            // Clears what the last step covered before selecting from the anchor, so the range can
            // shrink. With anchor 2 and last index 5, Shift+Up to 4 clears 4 to 5 and then selects
            // 2 to 4.
            SelectRange(FLastIndex, FItemIndex, false);
            SelectRange(FAnchor, FItemIndex, true);
        }
        FLastIndex = FItemIndex;
    } catch (...) {
        // Handlers run by the selection changes may throw; a count left raised would keep later
        // clicks held off.
        if (multi) --FNoClickCount;
        throw;
    }
    if (multi) {
        --FNoClickCount;
        // A count still above zero means an outer scope is holding clicks off.
        if (FNoClickCount == 0 && FItemIndex >= 0 && !FMouseFlag) Click();
    }
}

void TCustomXPListBox::KeyPress(char16_t& key) {
    TXPCustomControl::KeyPress(key);
    if (key == 0 || !FAutoComplete) return;
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms, which clears the text at the default delay of 500.
    if (DWORD(now - FLastKeyTick) >= FAutoCompleteDelay) FSearchText.clear();
    FLastKeyTick = now;
    if (key == u'\b') {
        if (!FSearchText.empty()) FSearchText.pop_back();
    } else {
        FSearchText += key;
    }
    if (FSearchText.empty()) {
        {
            // The inner scope ends before Click, so the hold covers only the change of item.
            TNoClick quiet(FNoClickCount);
            SetItemIndex(0);
        }
        if (FItemIndex >= 0) Click();
    } else {
        // The search starts after the current item and comes back to it last. If "abx" matches
        // nothing, "ab" is tried, but FSearchText keeps the full text as typed.
        const int match = FindItem(FSearchText, true, FItemIndex);
        if (match >= 0) {
            {
                TNoClick quiet(FNoClickCount);
                if (FMultiSelect) ClearSelection();
                SetItemIndex(match);
            }
            // A following Shift+arrow extends the range from the item found.
            FAnchor = FItemIndex;
            if (FMultiSelect) SetSelected(FItemIndex, true);
            Click();
        }
    }
    // Backspace, Enter and Escape stay available to whoever handles the key next; other characters
    // count as used by the search.
    if (key != u'\b' && key != u'\r' && key != 27) key = 0;
}

// ---- Window text ----

void TCustomXPListBox::WMGetTextLength(TMessage& message) {
    FTextCache = FItemIndex >= 0 && FItemIndex < Count() ? velmora::rtl::Utf8ToUtf16(FItems->Strings(FItemIndex)) : std::u16string();
    message.Result = LRESULT(FTextCache.size());
}

void TCustomXPListBox::WMGetText(TMessage& message) {
    auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
    const size_t size = size_t(message.WParam);
    if (!buffer || size == 0) {
        message.Result = 0;
        return;
    }
    // The buffer size includes the terminating zero: "Monday" into 5 characters becomes "Mond"
    // with a result of 4.
    const size_t n = std::min(FTextCache.size(), size - 1);
    std::copy_n(FTextCache.data(), n, buffer);
    buffer[n] = 0;
    message.Result = LRESULT(n);
}

// Selects the first item whose whole text matches, ignoring ASCII case. Null counts as empty text,
// and no match passes -1 to SetItemIndex.
void TCustomXPListBox::WMSetText(TMessage& message) {
    const auto* text = reinterpret_cast<const char16_t*>(message.LParam);
    const std::u16string wanted = text ? std::u16string(text) : std::u16string();
    int found = -1;
    for (int i = 0; i < Count() && found < 0; ++i)
        if (EqualFolded(velmora::rtl::Utf8ToUtf16(FItems->Strings(i)), wanted)) found = i;
    SetItemIndex(found);
    message.Result = 1;
}

// ---- Dispatch ----

void TCustomXPListBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN:
        // Windows sends this in place of the second press of a double click, so it must act as a
        // press too.
        case WM_LBUTTONDBLCLK: WMLButtonDown(message); return;
        case WM_MOUSEMOVE: WMMouseMove(message); return;
        case WM_LBUTTONUP: WMLButtonUp(message); return;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // A modal form or a menu taking the mouse ends the press: no release will stop the
            // scrolling, and no later move with no button held selects.
            if (FButtonDown && LosesHeldMouse(message)) {
                FButtonDown = false;
                // The field is reset before the repaint is requested, so the box is no longer
                // drawn from a stale pressed index.
                InvalidateCheck(std::exchange(FPressedCheckIndex, -1));
                FAutoScrollTimer->SetEnabled(false);
            }
            TXPCustomControl::Dispatch(message);
            return;
        case WM_MOUSEWHEEL: WMMouseWheel(message); return;
        case CM_MOUSELEAVE:
            TXPCustomControl::Dispatch(message);
            SetHotIndex(-1);
            FDragIndex = -1;
            return;
        case WM_GETDLGCODE:
            TXPCustomControl::Dispatch(message);
            // Inside a dialog the arrow keys would otherwise move the focus between controls, and
            // typed characters would not reach the incremental search.
            message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
            return;
        case WM_GETTEXTLENGTH: WMGetTextLength(message); return;
        case WM_GETTEXT: WMGetText(message); return;
        case WM_SETTEXT: WMSetText(message); return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TXPCustomControl::Dispatch(message);
            // With no current item there is no single row that could show the focus change, so the
            // whole control is repainted.
            if (FItemIndex < 0) Invalidate();
            InvalidateItem(FItemIndex);
            if (HandleAllocated()) UpdateWindow(FHandle);
            return;
        case WM_NCCALCSIZE:
            AdjustNCRect(message);
            TXPCustomControl::Dispatch(message);
            return;
        case WM_NCPAINT:
            // The inherited painting runs only when there is no window yet or PaintBorder reports
            // that it did not draw the frame.
            if (!HandleAllocated() || !PaintBorder()) TXPCustomControl::Dispatch(message);
            return;
        case WM_SIZE:
            TXPCustomControl::Dispatch(message);
            UpdateRowHeight();
            UpdateItemsWidth();
            UpdateItemsHeight();
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            FVertBar->SetEnabled(FEnabled);
            FHorzBar->SetEnabled(FEnabled);
            Invalidate();
            return;
        case CM_FONTCHANGED:
            TXPCustomControl::Dispatch(message);
            for (int i = 0; i < Count(); ++i)
                if (TXPListItem* item = FItems->Item(i)) item->TextWidth = -1;
            UpdateRowHeight();
            UpdateScrollBars();
            Invalidate();
            return;
        default: TXPCustomControl::Dispatch(message);
    }
}

void TCustomXPListBox::WndProc(TMessage& message) {
    // The list starts an automatic drag itself, from a mouse move after the press.
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic &&
        !FComponentState.Contains(csDesigning) && !Dragging()) {
        // Goes past the inherited WndProc, which would begin the drag at the press itself, so that
        // WMLButtonDown can select first. Design mode and a drag already under way take the normal
        // path.
        Dispatch(message);
        return;
    }
    TXPCustomControl::WndProc(message);
}
