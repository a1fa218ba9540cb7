// The combo box itself: its items and current item (kept by the list), dropping down and closing
// up, its two buttons, the text kept in step with the list, its keys, wheel and characters with
// completion and incremental search, and the list styles' focused look.
#include "rtl/xp/XPCombo.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

using velmora::rtl::Utf16ToUtf8;
using velmora::rtl::Utf8ToUtf16;

namespace {

// Holds a counter up for a scope, also when an exception passes.
class TLock {
public:
    // Counting instead of setting a flag lets locks on one counter nest: it returns to zero when
    // the outermost scope ends. The counter is held by reference and must outlive the lock.
    explicit TLock(int& counter) : FCounter(counter) { ++FCounter; }
    ~TLock() { --FCounter; }
    // A copy would decrement the counter a second time without having raised it.
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    int& FCounter;
};

bool IsCaretKey(WORD key) {
    return key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT || key == VK_INSERT;
}

}  // namespace

// ---- Construction ----

TXPCustomComboBox::TXPCustomComboBox(TComponent* owner, const TClassInfo& listClass)
    : TCustomXPButtonEdit(owner), FListClass(&listClass) {
    // The class arrives as an argument because a virtual call made here would not reach a
    // descendant's override. The cast is unchecked, so listClass must describe TXPPopupListBox or
    // a descendant, and FListClass keeps its address for the combo box's lifetime.
    FListBox = static_cast<TXPPopupListBox*>(listClass.CreateComponent(this));
    FListBox->SetParent(this);
    FListBox->SetItemIndexQuietly(-1);
    FListBox->OnClick = [this](TObject*) { ListClicked(); };
    FButton2 = new TXPEditButton(this);
    FButton2->SetLeft(Width());
    FButton2->SetAlign(alRight);
    FButton2->SetParent(this);
    // An assigned OnButton2Click replaces the virtual Button2Click instead of adding to it, and
    // its sender is the button, not the combo box.
    FButton2->OnClick = [this](TObject*) {
        if (OnButton2Click)
            OnButton2Click(FButton2);
        else
            Button2Click();
    };
    UpdateButton();
}

TXPCustomComboBox::~TXPCustomComboBox() {
    // The list closes first, so no hook outlives the combo box.
    if (FListBox) {
        // The handler captures this combo box, so it is dropped before closing; otherwise a late
        // click could run ListClicked during destruction.
        FListBox->OnClick = nullptr;
        if (FDroppedDown || FListBox->Hooked()) {
            // With the flag already cleared, a SetDroppedDown(false) that arrives while the list
            // closes returns early and raises no OnCloseUp from the destructor.
            FDroppedDown = false;
            FListBox->CloseUp(false);
        }
    }
}

const TClassInfo& TXPCustomComboBox::GetPopupListClass() { return *FListClass; }

void TXPCustomComboBox::CreateWnd() {
    TCustomXPButtonEdit::CreateWnd();
    FButton->SetWidth(XPPalette.ButtonSize);
    // FButton must get its width first, since the second button copies it.
    FButton2->SetWidth(FButton->Width());
}

// ---- Items ----

void TXPCustomComboBox::SetItems(const TStrings& value) { FListBox->SetItems(value); }

// The text is read back from the list, not looked up by value, so it matches whatever index the
// list settled on. Without a current item the edit becomes empty.
void TXPCustomComboBox::SetItemIndex(int value) {
    FListBox->SetItemIndex(value);
    SetWideText(FListBox->CurrentText());
}

void TXPCustomComboBox::SetSorted(bool value) { FListBox->SetSorted(value); }

void TXPCustomComboBox::SetAlphaNumericSorting(bool value) { FListBox->SetAlphaNumericSorting(value); }

void TXPCustomComboBox::SetItemHeight(int value) { FListBox->SetItemHeight(value); }

void TXPCustomComboBox::SetOnDrawItem(TDrawItemEvent value) { FListBox->OnDrawItem = std::move(value); }

void TXPCustomComboBox::SetCaseSensitive(bool value) {
    if (value == FCaseSensitive) return;
    FCaseSensitive = value;
    FListBox->Items().SetCaseSensitive(value);
}

void TXPCustomComboBox::SetStyle(TXPComboBoxStyle value) {
    // csSimple is never stored here; it turns into csDropDown, so setting it on a csDropDown box
    // changes nothing.
    if (value == csSimple) value = csDropDown;
    if (value == FStyle) return;
    FStyle = value;
    FListBox->SetStyle(value == csOwnerDrawFixed ? lbOwnerDrawFixed : lbStandard);
    // A list style may show only an item's text. With the items Red and Green, the text "Green"
    // selects index 1, while "Gre" gives -1, which leaves no current item and empties the text.
    if (FStyle != csDropDown) {
        const int index = FListBox->Items().IndexOf(GetText());
        FListBox->SetItemIndexQuietly(index);
        if (index < 0) StoreText(std::u16string());
    }
    Invalidate();
}

void TXPCustomComboBox::SetShowButton2(bool value) {
    FShowButton2 = value;
    UpdateButton();
    Invalidate();
}

int TXPCustomComboBox::GetItemWidth(int index) {
    if (index < 0 || index >= FListBox->Count() || !HandleAllocated()) return 0;
    const std::u16string text = Utf8ToUtf16(FListBox->Items().Strings(index));
    if (text.empty()) return 0;
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT makes the call fill in r without drawing anything.
    DrawTextW(MeasureDC(), text.c_str(), int(text.size()), &r, DT_CALCRECT);
    return r.right - r.left;
}

int TXPCustomComboBox::DropWidth() {
    // The cached width is good while it is not -1 and the items' text version is the one it was
    // measured for. Changes that leave that version alone, such as a new font, must call
    // ForgetItemWidths.
    if (FWidestItem < 0 || FWidthsVersion != FListBox->Items().TextsVersion()) {
        FWidthsVersion = FListBox->Items().TextsVersion();
        int widest = 0;
        for (int i = 0; i < FListBox->Count(); ++i)
            widest = std::max(widest, GetItemWidth(i));
        FWidestItem = widest;
    }
    const bool classic = EditThemeMode() == 0;
    int width = FWidestItem;
    // More items than DropDownCount need a scroll bar: with the default of 8, the ninth item adds
    // its width.
    if (FListBox->Count() > FDropDownCount) width += XPPalette.ButtonSize;
    width += (GetSystemMetrics(SM_CXBORDER) + 3 - (classic ? 1 : 0)) * 2;
    // The 400 limit applies to the items, not to the edit: content of 500 under an edit 150 wide
    // gives 400, but under an edit 450 wide it gives 450.
    return std::max(std::min(width, 400), Width());
}

// ---- Dropping down and closing up ----

void TXPCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TXPCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TXPCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
}

// Opening and closing both pass through here. The flag changes before any handler or list call, so
// a nested call asking for the same state returns at once, and a handler can reverse the state and
// be noticed.
void TXPCustomComboBox::SetDroppedDown(bool show) {
    SetHotLook(false);
    // The suppression works once: the next call uses it up, whichever state it asked for, and acts
    // as a request to close.
    if (FSuppressDropDown) {
        FSuppressDropDown = false;
        show = false;
    }
    if (show == FDroppedDown) return;
    // Loading and read-only block opening alone; a list that is already open can still be closed.
    if (show && (FComponentState.Contains(csLoading) || FReadOnly)) return;
    FDroppedDown = show;
    if (show) {
        // OnDropDown runs before the list is placed and shown, so a handler can still fill or
        // change the items.
        DropDown();
        if (!FDroppedDown) return;  // OnDropDown closed it again
        TakeFocus();
        const POINT p = DropDownCorner();
        FListBox->ShowAt(p.x, p.y);
    } else {
        // Closing this way accepts nothing. A chosen item is taken over by calling the list's
        // CloseUp(true), as ChooseItem does.
        FListBox->CloseUp(false);
        TakeFocus();
        FListBox->SetTabStop(false);
    }
    Invalidate();
    if (!FDroppedDown) CloseUp();
}

POINT TXPCustomComboBox::DropDownCorner() {
    POINT p = ClientToScreen(POINT{0, Height()});
    // In classic mode the corner moves back by one edge in both directions. With 2-pixel edges, a
    // client origin of (102, 202) and a height of 21, the point (102, 223) becomes (100, 221).
    if (EditThemeMode() == 0) {
        p.x -= GetSystemMetrics(SM_CXEDGE);
        p.y -= GetSystemMetrics(SM_CYEDGE);
    }
    return p;
}

void TXPCustomComboBox::TakeFocus() {
    // Not while the form is hidden: that is when a list closes because its form goes.
    TCustomForm* form = GetParentForm(this);
    if (CanFocus() && form && form->Visible() && form->Enabled() && !Focused()) SetFocus();
}

void TXPCustomComboBox::ListClicked() {
    {
        // While FChangeLock is up, WMSetText skips SyncListToText. With the items A, B, A, a click
        // on the third therefore stays on index 2 instead of jumping to the first A. The explicit
        // Change follows once the lock is gone.
        TLock lock(FChangeLock);
        SetWideText(FListBox->CurrentText());
    }
    Change();
    Select();
}

// An index outside the items is ignored. FDroppedDown is read after the choice, because handlers
// run by it may already have closed the list.
void TXPCustomComboBox::ChooseItem(int index) {
    if (index < 0 || index >= FListBox->Count()) return;
    FListBox->ChooseItem(index);
    if (FDroppedDown) FListBox->CloseUp(true);
}

void TXPCustomComboBox::SyncListToText() { FListBox->SetItemIndexQuietly(FListBox->Items().IndexOf(GetText())); }

// ---- Buttons ----

TBitmap* TXPCustomComboBox::GetButtonGlyph(TXPEditButton* button) {
    if (button == FButton2) return XPEditGlyphs::Ellipsis();
    return EditThemeMode() == 0 ? XPEditGlyphs::StdComboArrow() : XPEditGlyphs::ComboArrow();
}

void TXPCustomComboBox::ButtonClick() {
    if (FComponentState.Contains(csLoading) || FReadOnly) return;
    // The click whose press closed the list only closes it.
    if (FClosedByClick) {
        // The mark is traded for a one-time suppression, which turns the SetDroppedDown(true)
        // below into a close. As the list is already closed, nothing opens, and the next click
        // works normally.
        FClosedByClick = false;
        FSuppressDropDown = true;
    }
    SetDroppedDown(true);
}

// This clicks the second button; the drop-down button goes through ButtonClick.
void TXPCustomComboBox::ClickButton() { FButton2->Click(); }

void TXPCustomComboBox::UpdateButton() {
    if (FButton2) {
        const bool visible = GetButtonVisible(FButton2, FShowButton2);
        if (visible != FButton2->Visible()) {
            // The far-right place.
            FButton2->SetLeft(Width());
            FButton2->SetVisible(visible);
        }
    }
    TCustomXPButtonEdit::UpdateButton();
}

RECT TXPCustomComboBox::GetEditRect() {
    RECT r = TCustomXPButtonEdit::GetEditRect();
    if (FShowButton2 && FButton2) r.right -= FButton2->Width();
    return r;
}

RECT TXPCustomComboBox::GetButtonRect() {
    // With both buttons shown, the result spans them: 150 to 167 and 167 to 184 give 150 to 184.
    RECT r = TCustomXPButtonEdit::GetButtonRect();
    if (FShowButton2 && FButton2) {
        const RECT second = FButton2->BoundsRect();
        if (IsRectEmpty(&r))
            r = second;
        else
            UnionRect(&r, &r, &second);
    }
    return r;
}

int TXPCustomComboBox::GetAutoWidth() {
    return TCustomXPButtonEdit::GetAutoWidth() + (FButton2 && FButton2->Visible() ? FButton2->Width() : 0);
}

void TXPCustomComboBox::Click() {
    TCustomXPButtonEdit::Click();
    // In the list styles the whole box is the button.
    if (ListStyle()) ButtonClick();
}

void TXPCustomComboBox::Invalidate() {
    if (FTransparent && FButton2) UpdateButton();
    TCustomXPButtonEdit::Invalidate();
}

// ---- The edit's operations, per style ----

void TXPCustomComboBox::SetText(const std::string& value) {
    // In csDropDownList the text is a way to name an item: it is looked up, and the edit then
    // shows the item found.
    if (FStyle == csDropDownList)
        SetItemIndex(FListBox->Items().IndexOf(value));
    else
        TCustomXPButtonEdit::SetText(value);
}

void TXPCustomComboBox::SetCaretPos(int p) { TCustomXPButtonEdit::SetCaretPos(FStyle == csDropDownList ? 0 : p); }

void TXPCustomComboBox::CreateEditCaret() {
    if (FStyle == csDropDown) TCustomXPButtonEdit::CreateEditCaret();
}

void TXPCustomComboBox::DestroyEditCaret() {
    if (FStyle == csDropDown) TCustomXPButtonEdit::DestroyEditCaret();
}

void TXPCustomComboBox::SelectAll() {
    if (FStyle == csDropDown) TCustomXPButtonEdit::SelectAll();
}

void TXPCustomComboBox::UpdateCursor() {
    if (FStyle == csDropDown)
        TCustomXPButtonEdit::UpdateCursor();
    else
        ::SetCursor(Screen()->Cursors(crDefault));
}

void TXPCustomComboBox::SetHotLook(bool hot) {
    // The look is frozen while the list is open. That is why SetDroppedDown removes the hot look
    // before it sets the flag.
    if (!FDroppedDown) TCustomXPButtonEdit::SetHotLook(hot);
}

// Clearing removes the items as well as the text.
void TXPCustomComboBox::Clear() {
    TCustomXPButtonEdit::Clear();
    FListBox->Items().Clear();
}

void TXPCustomComboBox::PasteFromClipboard(TObject* sender) {
    // The old item is let go first, since the pasted text need not belong to it.
    FListBox->SetItemIndex(-1);
    TCustomXPButtonEdit::PasteFromClipboard(sender);
}

void TXPCustomComboBox::DoContextPopup(POINT mousePos, bool& handled) {
    if (FStyle == csDropDown)
        TCustomXPButtonEdit::DoContextPopup(mousePos, handled);
    else if (FPopupMenu)
        TXPCustomControl::DoContextPopup(mousePos, handled);
}

// ---- Keys, the wheel and characters ----

void TXPCustomComboBox::MoveItem(int delta) {
    const int last = FListBox->Count() - 1;
    if (last < 0) return;
    // The index stops at both ends without wrapping: of five items, index 4 plus 1 stays 4.
    // Without a current item, either direction lands on item 0.
    const int index = GetItemIndex() < 0 && delta > 0 ? 0 : std::clamp(GetItemIndex() + delta, 0, last);
    SetItemIndex(index);
}

void TXPCustomComboBox::KeyDown(WORD& key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    if (FReadOnly) {
        if (FStyle == csDropDown && IsCaretKey(key))
            TCustomXPButtonEdit::KeyDown(key, shift);
        else
            key = 0;
        return;
    }
    if (FStyle == csDropDown) {
        // The edit sees the key first, so an arrow key it has set to 0 no longer moves the item.
        TCustomXPButtonEdit::KeyDown(key, shift);
        if (key == VK_UP || key == VK_DOWN) {
            if (alt) {
                FButton->Click();
            } else {
                MoveItem(key == VK_UP ? -1 : 1);
                // Selecting the whole text lets the next typed character replace the item just
                // shown.
                SelectAll();
            }
            key = 0;
        }
        return;
    }
    switch (key) {
        case VK_END: SetItemIndex(FListBox->Count() - 1); break;
        case VK_HOME: SetItemIndex(0); break;
        case VK_LEFT:
        case VK_UP:
            if (alt && key == VK_UP) FButton->Click();
            else MoveItem(-1);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            if (alt && key == VK_DOWN) FButton->Click();
            else MoveItem(1);
            break;
        default: return;
    }
    key = 0;
}

void TXPCustomComboBox::WMMouseWheel(TMessage& message) {
    if (FReadOnly) {
        TCustomXPButtonEdit::Dispatch(message);
        return;
    }
    if (FDroppedDown) {
        message.Result = FListBox->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    // The signed cast keeps the direction: a high word of 0xFF88 is -120 and moves to the next
    // item. Just the sign counts, so a delta of 240 also moves one item.
    const auto delta = int16_t(HIWORD(message.WParam));
    if (delta < 0) MoveItem(1);
    if (delta > 0) MoveItem(-1);
    if (FStyle == csDropDown) SelectAll();
    message.Result = 1;
}

void TXPCustomComboBox::Backspace() {
    const int start = SelStart();
    // A selection is removed whole, and the caret goes to where it began: "Green" with "een"
    // selected becomes "Gr". The start is read beforehand because setting the text may move it.
    if (SelLength() > 0) {
        FListBox->SetItemIndexQuietly(-1);
        std::u16string text = WideText();
        text.erase(size_t(start), size_t(SelLength()));
        SetWideText(text);
        SetSelStart(start);
        MoveCaret(start);
        return;
    }
    // Here just the search text gets shorter, "Gre" to "Gr"; no new search runs and the current
    // item stays.
    if (ListStyle() || WideText().empty()) {
        if (!FSearchText.empty()) FSearchText.pop_back();
        return;
    }
    if (CaretPos() <= 0) return;
    {
        // The lock covers the whole edit, so text, caret and search text agree before Change is
        // called.
        TLock lock(FChangeLock);
        FListBox->SetItemIndexQuietly(-1);
        const int caret = CaretPos();
        const int from = XPEditText::PrevCharPos(WideText(), caret);
        std::u16string text = WideText();
        text.erase(size_t(from), size_t(caret - from));
        SetWideText(text);
        SetSelStart(from);
        MoveCaret(from);
        FSearchText = WideText();
    }
    Change();
}

void TXPCustomComboBox::KeyPress(char16_t& key) {
    // A read-only combo box hears no characters at all.
    if (FReadOnly) {
        key = 0;
        return;
    }
    if (!FAutoComplete) {
        TCustomXPButtonEdit::KeyPress(key);
        return;
    }
    {
        // The base class gets the character first and may set it to 0 to consume it. What remains
        // is typed further down, by the completion or by TypeChar.
        TLock lock(FKeyPressLock);
        TCustomXPButtonEdit::KeyPress(key);
    }
    if (key == 0) return;
    if (ListStyle()) {
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32. With a delay of 500, a key after 499 ms extends the search and one after 500 ms
        // starts a new one.
        if (DWORD(now - FLastKeyTime) >= FAutoCompleteDelay) FSearchText.clear();
        FLastKeyTime = now;
    } else {
        FSearchText = WideText();
    }
    // Completion needs the caret or selection to reach the end of the text. In "Green" with the
    // caret at 2, the character is simply inserted.
    if (FStyle != csDropDownList && SelStart() + SelLength() < int(WideText().size())) {
        TypeChar(key);
        return;
    }
    if (key == u'\b') {
        Backspace();
        key = 0;
        return;
    }
    if (key == u'\t') {
        if (FAutoDropDown && FDroppedDown) SetDroppedDown(false);
        return;
    }
    if (key == 27) return;
    // Other control characters (the clipboard's) are the edit's, never a search.
    if (key < u' ') {
        if (FStyle != csDropDownList) TypeChar(key);
        return;
    }
    // The list opens before the search, so items added by an OnDropDown handler can be found.
    if (FAutoDropDown && !FDroppedDown) ButtonClick();
    // A selected tail is about to be replaced, so it is left out: "Green" with "een" selected and
    // "e" typed searches for "Gre". The min guards against a search text shorter than the
    // selection start.
    std::u16string s = SelLength() > 0 ? FSearchText.substr(0, std::min(size_t(SelStart()), FSearchText.size()))
                                       : FSearchText;
    s += key;
    if (AutoCompleteFind(s)) {
        key = 0;
        return;
    }
    // In csDropDownList an unmatched character is dropped, and FSearchText keeps its last match:
    // "Gr" followed by "x" is still "Gr".
    if (FStyle != csDropDownList) TypeChar(key);
}

bool TXPCustomComboBox::AutoCompleteFind(const std::u16string& s) {
    if (s.empty()) {
        FListBox->SetItemIndexQuietly(-1);
        Change();
        return false;
    }
    int start = GetItemIndex();
    // Item 0 counts as the starting point only if the edit really shows its text; otherwise the
    // search starts as if there were no current item.
    if (start == 0 && FListBox->Count() > 0 && Utf8ToUtf16(FListBox->Items().Strings(0)) != WideText()) start = -1;
    const int found = FListBox->FindItem(s, false, start);
    if (found < 0) return false;
    const int before = GetItemIndex();
    FListBox->SetItemIndex(found);
    if (ListStyle()) {
        FSearchText = s;
    } else {
        const std::u16string item = FListBox->CurrentText();
        {
            TLock lock(FChangeLock);
            // The typed part keeps its own spelling and the item supplies the rest: "Gre" on the
            // item Green gives "Green" with "en" selected, start 3 and length 2. The next
            // character then replaces that tail.
            SetWideText(s + item.substr(std::min(s.size(), item.size())));
        }
        SetSelStart(int(s.size()));
        SetSelLength(int(WideText().size()) - int(s.size()));
    }
    if (GetItemIndex() != before) Click();
    return true;
}

// ---- Messages ----

void TXPCustomComboBox::WMSetText(TMessage& message) {
    if (FTextSyncLock > 0) {
        TCustomXPButtonEdit::Dispatch(message);
        return;
    }
    const auto* in = reinterpret_cast<const char16_t*>(message.LParam);
    const std::string text = in ? Utf16ToUtf8(in) : std::string();
    // Loading, the free-text style and an empty text are exempt from having to match an item.
    const bool free = FComponentState.Contains(csLoading) || FStyle == csDropDown || text.empty();
    if (!free && FListBox->Items().IndexOf(text) < 0) {
        // A list style keeps its text when the new one is no item.
        message.Result = 1;
        return;
    }
    TCustomXPButtonEdit::Dispatch(message);
    if (FChangeLock == 0) {
        // Should the sync lead to another WM_SETTEXT, the raised counter sends it straight to the
        // base class instead of syncing again.
        TLock lock(FTextSyncLock);
        SyncListToText();
    }
}

void TXPCustomComboBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_SETTEXT: WMSetText(message); return;
        case WM_MOUSEWHEEL: WMMouseWheel(message); return;
        case WM_SETFOCUS:
            TCustomXPButtonEdit::Dispatch(message);
            if (ListStyle()) Invalidate();
            return;
        case WM_KILLFOCUS:
            if (FDroppedDown) SetDroppedDown(false);
            TCustomXPButtonEdit::Dispatch(message);
            if (ListStyle()) Invalidate();
            return;
        case CM_ENABLEDCHANGED:
            if (FDroppedDown) SetDroppedDown(false);
            TCustomXPButtonEdit::Dispatch(message);
            if (FButton2) FButton2->SetEnabled(FButton->Enabled());
            return;
        case CM_WANTSPECIALKEY:
            // While the list is open, Enter and Escape are claimed here, so the form does not use
            // them for its default and cancel buttons.
            if (FDroppedDown && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
                message.Result = 1;
                return;
            }
            break;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            // Posting lets the current mouse message finish before the repaint is handled.
            if (FTransparent && HandleAllocated()) PostMessage(Handle(), CM_INVALIDATE, 0, 0);
            break;
        case CM_INVALIDATE:
            if (FTransparent && FButton2) UpdateButton();
            break;
        case CM_FONTCHANGED:
            ForgetItemWidths();
            break;
        case WM_LBUTTONDBLCLK:
            // Words are selected only in the free-text style.
            if (FStyle != csDropDown) {
                TXPCustomControl::Dispatch(message);
                return;
            }
            break;
        default: break;
    }
    TCustomXPButtonEdit::Dispatch(message);
}

// ---- Painting ----

void TXPCustomComboBox::DrawTextPart(const RECT& r, TColor background, TColor frameColour, TColor selTextColour,
                                     TColor selBackground, TColor textColour) {
    // The selected look is for a list style that has the focus and is closed; everything else is
    // painted by the base class.
    if (!ListStyle() || !Focused() || FDroppedDown) {
        TCustomXPButtonEdit::DrawTextPart(r, background, frameColour, selTextColour, selBackground, textColour);
        return;
    }
    // Focused and closed, a list style shows its text selected, with a focus rectangle around.
    RECT area = r;
    area.bottom += 2;
    HDC dc = MeasureDC();
    if (!FTransparent) {
        HBRUSH brush = CreateSolidBrush(ColorToRGB(selBackground));
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    }
    // The selection colours stand in for the normal background and text colours, so the whole text
    // looks selected.
    TCustomXPButtonEdit::DrawTextPart(r, selBackground, frameColour, selTextColour, selBackground, selTextColour);
    RECT focus = area;
    InflateRect(&focus, 1, 1);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // DrawFocusRect combines with the pixels already there by XOR, so it has to come after the
    // fill and the text.
    DrawFocusRect(dc, &focus);
}
