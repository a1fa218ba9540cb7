// The cell editors: the contract, the text and spin editors, and the drop-down editors with their
// list window.
#include "platform/dx/TreeListEdit.h"

#include "platform/dx/TreeList.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Each class record holds the address of its parent's record, so a class with a new base must also
// name that base here.
const TClassInfo TdxInplaceEdit::Class = ClassInfoOf<TdxInplaceEdit>("TdxInplaceEdit", &TCustomEdit::Class);
const TClassInfo TdxInplaceTreeListTextEdit::Class =
    ClassInfoOf<TdxInplaceTreeListTextEdit>("TdxInplaceTreeListTextEdit", &TdxInplaceEdit::Class);
const TClassInfo TdxInplaceTreeListSpinEdit::Class =
    ClassInfoOf<TdxInplaceTreeListSpinEdit>("TdxInplaceTreeListSpinEdit", &TdxInplaceEdit::Class);
const TClassInfo TdxInplaceDropDownEdit::Class =
    ClassInfoOf<TdxInplaceDropDownEdit>("TdxInplaceDropDownEdit", &TdxInplaceEdit::Class);
const TClassInfo TdxInplaceTreeListPickEdit::Class =
    ClassInfoOf<TdxInplaceTreeListPickEdit>("TdxInplaceTreeListPickEdit", &TdxInplaceDropDownEdit::Class);
const TClassInfo TdxInplaceTreeListImageEdit::Class =
    ClassInfoOf<TdxInplaceTreeListImageEdit>("TdxInplaceTreeListImageEdit", &TdxInplaceDropDownEdit::Class);

namespace {

// Tab, Enter and Esc are missing because PassKeyToTree has separate conditions for them. Left,
// Right, Home and End stay out so that they move the caret in the text.
bool IsNavigationKey(WORD key) { return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT; }

template <class THook>
THook& WideSlot(TdxWideEditorKind kind) {
    // A local static is built on first use, so a factory can be registered even while other static
    // objects are still being constructed. The clamp turns a kind outside the enum into the
    // nearest slot: 3 ends up in slot 2, wekPick.
    static THook slots[3];
    return slots[std::clamp(int(kind), 0, 2)];
}

}  // namespace

// Replaces whatever the slot held; an empty factory clears it.
void SetWideInplaceEditor(TdxWideEditorKind kind, TdxInplaceEditFactory factory) {
    WideSlot<TdxInplaceEditFactory>(kind) = std::move(factory);
}
const TdxInplaceEditFactory& WideInplaceEditor(TdxWideEditorKind kind) { return WideSlot<TdxInplaceEditFactory>(kind); }

// ---- The contract ----

TdxInplaceEdit::TdxInplaceEdit(TComponent* owner) : TCustomEdit(owner) {
    SetBorderStyle(bsNone);
    SetAutoSelect(false);
}

TdxInplaceEdit::~TdxInplaceEdit() = default;

// Changes the control reports come through here to DoChange, so code that sets the text without
// meaning an edit must hold the change lock around it.
void TdxInplaceEdit::Change() {
    TCustomEdit::Change();
    DoChange();
}

void TdxCellEditor::DoChange() {
    // Loading or a held lock suppresses the modified flag as well as the handler. The lock is a
    // counter, so locks nest and each LockChange needs its own UnlockChange.
    if (FLoading || FChangeLock > 0) return;
    FIsModified = true;
    if (OnEditChange) OnEditChange(&EditorControl());
}

// WantsKey is asked first, so an open drop-down list or a spin editor keeps its keys. Without a
// tree no key is taken, and a false result leaves the key as it was for the control to handle.
bool TdxCellEditor::PassKeyToTree(WORD& key, TShiftState shift) {
    if (!FTreeList || WantsKey(key, shift)) return false;
    const bool tab = key == VK_TAB && FTreeList->Options().Contains(aoTabThrough) && !shift.Contains(ssCtrl);
    if (key == VK_RETURN || key == VK_ESCAPE || tab || (IsNavigationKey(key) && !shift.Contains(ssAlt))) {
        // The key is cleared and the tree copied to a local before the call, because the tree may
        // end the edit inside EditorKey. Nothing of this editor is touched afterwards; keep it
        // that way.
        TdxTreeList* tree = FTreeList;
        const WORD pressed = std::exchange(key, WORD(0));
        tree->EditorKey(pressed, shift);
        return true;
    }
    return false;
}

void TdxCellEditor::FocusLost(HWND newFocus) {
    if (FTreeList) FTreeList->EditorLostFocus(this, newFocus);
}

// Converts to the OEM page and back. A character the page lacks comes back as its substitute, so
// the user sees while editing what the page can hold.
std::u16string TdxCellEditor::Oem(std::u16string text) const {
    if (!OemConvert() || text.empty()) return text;
    std::string oem(text.size(), '\0');
    CharToOemBuffW(text.data(), oem.data(), uint32_t(text.size()));
    OemToCharBuffW(oem.data(), text.data(), uint32_t(text.size()));
    return text;
}

std::u16string TdxInplaceEdit::GetEditingText() { return Oem(WideText()); }

void TdxInplaceEdit::SetEditingText(const std::u16string& value) {
    // The comparison is made after the conversion, so a value that differs only in characters the
    // OEM page cannot keep counts as equal, and the caret and selection stay untouched.
    const std::u16string text = Oem(value);
    if (text == WideText()) return;
    // The lock keeps this from counting as a user edit. Callers that do mean an edit, such as
    // CloseUp, must set the modified flag and call DoChange themselves.
    LockChange();
    SetText(velmora::rtl::Utf16ToUtf8(text));
    UnlockChange();
    Invalidate();
}

bool TdxInplaceEdit::DrawCell(TdxTreeList& tree, TdxEditCellViewData& data) {
    RECT r = data.Rect;
    if (data.FullCellLayout) {
        InflateRect(&r, -2, -2);
    } else {
        // A pixel goes on every side, then the cell's own offsets, and one more at the right for
        // right-aligned text. A cell from 0 to 100 with both side offsets 2, aligned right, leaves
        // 3 to 96 for the text.
        InflateRect(&r, -1, -1);
        r.left += data.LeftOffset;
        r.top += data.TopOffset;
        r.right -= data.RightOffset + (data.Alignment == taRightJustify ? 1 : 0);
    }
    // This exit comes before the measuring, so TextHeight and LineCount keep the values the caller
    // put there.
    if (r.right <= r.left || r.bottom <= r.top || !data.Canvas) return false;
    const int height = tree.PaintCellText(*data.Canvas, r, data.Value, data.Alignment, data.VertAlignment, data.WordWrap,
                                          data.EndEllipsis, data.Measuring);
    if (data.Measuring) {
        // The text's height is what lies below the text's top edge in the cell.
        const int bottom = int(r.top) + height;
        // The subtracted inset is the one added to the top above, so the result is the painter's
        // height, never below 0. With the cell top at 10, TopOffset 2 and a height of 26, the text
        // starts at 13 and ends at 39, and 39 - 10 - 3 gives 26.
        data.TextHeight = std::max(0, bottom - int(data.Rect.top) - (data.FullCellLayout ? 2 : 1 + data.TopOffset));
        TEXTMETRICW metrics{};
        GetTextMetricsW(data.Canvas->Handle(), &metrics);
        // Whole lines only, by the font now selected in the canvas: a height of 26 with a 13 pixel
        // font is 2 lines.
        data.LineCount = metrics.tmHeight > 0 ? data.TextHeight / metrics.tmHeight : 0;
    }
    return true;
}

void TdxInplaceEdit::SelectAllText() { SelectAll(); }

// Navigation keys and Tab leave the editor for the tree, which commits first; Enter commits and
// Esc cancels.
void TdxInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
    if (PassKeyToTree(key, shift)) return;
    TCustomEdit::KeyDown(key, shift);
}

void TdxInplaceEdit::KeyPress(char16_t& key) {
    // Enter, Esc (27) and Tab also arrive as characters after their key-down. They are dropped so
    // that the edit control neither beeps nor inserts a tab.
    if (key == u'\r' || key == 27 || key == u'\t') {
        key = 0;
        return;
    }
    TCustomEdit::KeyPress(key);
}

void TdxInplaceEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_GETDLGCODE:
            TCustomEdit::Dispatch(message);
            // Added to the flags the base reports. Without them dialog key handling could take
            // Tab, Enter and Esc before KeyDown sees them.
            message.Result |= DLGC_WANTALLKEYS | DLGC_WANTTAB;
            return;
        case WM_KILLFOCUS: {
            // The control finishes its own focus handling first, because FocusLost may make the
            // tree end the edit. WParam carries the window that receives the focus.
            TCustomEdit::Dispatch(message);
            // The focus went elsewhere (not to a list of this editor): the edit ends as a commit.
            FocusLost(reinterpret_cast<HWND>(message.WParam));
            return;
        }
        default:
            TCustomEdit::Dispatch(message);
    }
}

// ---- Spin editor ----

void TdxInplaceTreeListSpinEdit::SetRange(double minValue, double maxValue, double increment) {
    FMin = minValue;
    FMax = maxValue;
    // A zero or negative increment becomes 1, so Up always means a larger number and Down a
    // smaller one.
    FIncrement = increment > 0 ? increment : 1;
}

double TdxInplaceTreeListSpinEdit::Clamp(double value) const {
    if (FMin == 0 && FMax == 0) return value;  // no range
    // std::clamp needs its upper bound not below the lower one, so a reversed range shrinks to its
    // minimum: 10 to 5 turns every value into 10.
    return std::clamp(value, FMin, std::max(FMin, FMax));
}

namespace {
std::u16string NumberText(double value) {
    // Whole numbers are written without a point or exponent, so 5.0 gives "5". The 1e15 bound
    // keeps the cast to int64_t in range. Other values get 15 significant digits, which hides
    // binary rounding: 0.1 + 0.2 gives "0.3".
    if (std::floor(value) == value && std::fabs(value) < 1e15) return velmora::rtl::Utf8ToUtf16(std::to_string(int64_t(value)));
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.15g", value);
    return velmora::rtl::Utf8ToUtf16(buffer);
}

// The whole trimmed text must be one finite number: " 12 " is read, while "12abc", "inf" and an
// empty text are refused. After a refusal the value may already hold the part that was read, so
// callers must set it again.
bool ReadNumber(const std::u16string& text, double& value) {
    const std::string s = Trim(velmora::rtl::Utf16ToUtf8(text));
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}
}  // namespace

std::u16string TdxInplaceTreeListSpinEdit::CommitValue() {
    double value = 0;
    // Text that is no number falls back to the minimum. In a range of 1 to 10, "25" commits as
    // "10" and "abc" as "1".
    if (!ReadNumber(GetEditingText(), value)) value = FMin;
    return NumberText(Clamp(value));
}

void TdxInplaceTreeListSpinEdit::Step(int direction) {
    if (ReadOnly()) return;
    double value = 0;
    if (!ReadNumber(GetEditingText(), value)) value = FMin;
    // The sum is clamped, so the last step may be shorter: 9 plus 3 in a range of 0 to 10 gives
    // 10. From unreadable text the step starts at the minimum, so "abc" in a range of 1 to 10 goes
    // up by 1 to 2.
    SetText(velmora::rtl::Utf16ToUtf8(NumberText(Clamp(value + direction * FIncrement))));
    SetIsModified(true);
    DoChange();
    SelectAllText();
}

void TdxInplaceTreeListSpinEdit::KeyDown(WORD& key, TShiftState shift) {
    // Taken before the base can offer the key to the tree, and cleared even when Step does nothing
    // in a read-only editor. Page Up and Page Down still go to the tree.
    if (key == VK_UP || key == VK_DOWN) {
        Step(key == VK_UP ? 1 : -1);
        key = 0;
        return;
    }
    TdxInplaceEdit::KeyDown(key, shift);
}

// Digits, a sign and the decimal point; control characters pass.
void TdxInplaceTreeListSpinEdit::KeyPress(char16_t& key) {
    if (key >= 32 && !(key >= u'0' && key <= u'9') && key != u'-' && key != u'+' && key != u'.') key = 0;
    TdxInplaceEdit::KeyPress(key);
}

void TdxInplaceTreeListSpinEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The button is the last ButtonWidth pixels: in an editor 100 wide, x from 84 on. PaintWindow
    // draws its two halves in the same places, so change both together.
    if (button == mbLeft && x >= ClientWidth() - TdxInplaceDropDownEdit::ButtonWidth) {
        Step(y < ClientHeight() / 2 ? 1 : -1);
        return;
    }
    TdxInplaceEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceTreeListSpinEdit::PaintWindow(HDC dc) {
    TdxInplaceEdit::PaintWindow(dc);
    const int w = TdxInplaceDropDownEdit::ButtonWidth, h = ClientHeight();
    RECT up{ClientWidth() - w, 0, ClientWidth(), h / 2};
    RECT down{ClientWidth() - w, h / 2, ClientWidth(), h};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
}

// ---- Drop-down editors ----

namespace {
// The one list open at a time, closed by a click outside it and its editor.
TdxInplaceDropDownEdit* OpenDropDown = nullptr;
// Set by DropDown and removed by CloseUp along with OpenDropDown, so the hook lasts only as long
// as a list is open.
HHOOK DropDownHook = nullptr;
}  // namespace

TdxInplaceDropDownEdit::TdxInplaceDropDownEdit(TComponent* owner) : TdxInplaceEdit(owner) {}

TdxInplaceDropDownEdit::~TdxInplaceDropDownEdit() {
    // The hook and the popup watch both lead back to this editor, so they must be gone before it
    // is.
    if (OpenDropDown == this) CloseUp(false);
}

bool TdxInplaceDropDownEdit::DroppedDown() const { return OpenDropDown == this && FList && FList->Visible(); }

int TdxInplaceDropDownEdit::FindItem(const std::u16string& text) const {
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::u16string& v = FItems[i].Value;
        // The first match wins, so of duplicate values only the first is ever found.
        if (FCaseSensitive ? v == text
                           : AnsiSameText(velmora::rtl::Utf16ToUtf8(v), velmora::rtl::Utf16ToUtf8(text)))
            return int(i);
    }
    return -1;
}

void TdxInplaceDropDownEdit::SetPickList(const std::vector<std::u16string>& items, bool caseSensitive, int) {
    // FItemIndex is left alone and may now lie past the end. DropDown looks it up afresh and
    // CloseUp checks it before use.
    FItems.clear();
    FItems.reserve(items.size());
    for (const std::u16string& item : items) FItems.push_back(TdxDropDownItem{item, -1, {}});
    FCaseSensitive = caseSensitive;
}

void TdxInplaceDropDownEdit::SetItemIndex(int index) {
    // The clamp lets the key handler add or subtract without checking the end of the list. This
    // moves only the highlight; the text changes when CloseUp accepts.
    FItemIndex = FItems.empty() ? -1 : std::clamp(index, -1, int(FItems.size()) - 1);
    if (FList) {
        FList->MakeVisible(FItemIndex);
        FList->Invalidate();
    }
}

void TdxInplaceDropDownEdit::DropDown() {
    if (DroppedDown() || FItems.empty()) return;
    // The other editor's list closes without accepting, since OpenDropDown and the hook serve a
    // single list.
    if (OpenDropDown) OpenDropDown->CloseUp(false);
    if (!FList) FList = std::make_unique<TdxDropDownList>(this);
    FItemIndex = FindItem(GetEditingText());
    // Between 1 and DropDownRows lines; the 2 added below is for the border. Twenty items 17
    // pixels high give 8 * 17 + 2 = 138. The position is in screen coordinates because the list
    // has no parent window.
    const int rows = std::clamp(int(FItems.size()), 1, DropDownRows);
    RECT r;
    GetWindowRect(Handle(), &r);
    FList->SetBounds(r.left, r.bottom, std::max<int>(r.right - r.left, 120), rows * FList->ItemHeight() + 2);
    // Must follow SetBounds, since MakeVisible counts the rows from the window's height.
    FList->MakeVisible(FItemIndex);
    OpenDropDown = this;
    FList->SetVisible(true);
    // Shown without activation so the focus stays in the editor; losing it would close the list at
    // once through WM_KILLFOCUS.
    ShowWindow(FList->Handle(), SW_SHOWNOACTIVATE);
    // The lambda captures nothing and finds the editor through OpenDropDown. The click is passed
    // on in any case, so it still does its work where it landed.
    DropDownHook = velmora::win::SetHook(WH_MOUSE, [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code >= 0 && OpenDropDown &&
            (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN || wParam == WM_NCLBUTTONDOWN)) {
            const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
            const HWND target = info ? info->hwnd : nullptr;
            const HWND list = OpenDropDown->FList ? OpenDropDown->FList->Handle() : nullptr;
            // Clicks on the editor are left to its MouseDown. If the hook closed the list for them
            // too, a click on the button would find it closed and open it again.
            if (target != list && target != OpenDropDown->Handle()) OpenDropDown->CloseUp(false);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    });
    // A modal form, a menu or another window taking over closes it without accepting.
    velmora::win::WatchPopup(FList->Handle(), Handle(), [this] { CloseUp(false); });
}

void TdxInplaceDropDownEdit::CloseUp(bool accept) {
    // Makes repeated calls harmless. OpenDropDown is cleared before anything else, so a call that
    // comes back here while the list is being hidden returns at once.
    if (OpenDropDown != this) return;
    OpenDropDown = nullptr;
    if (FList && FList->HandleAllocated()) velmora::win::ForgetPopup(FList->Handle());
    if (DropDownHook) UnhookWindowsHookEx(std::exchange(DropDownHook, nullptr));
    if (FList) FList->SetVisible(false);
    if (accept && FItemIndex >= 0 && FItemIndex < int(FItems.size())) {
        const std::u16string value = FItems[size_t(FItemIndex)].Value;
        // Choosing the value already in the text is no edit: neither the modified flag nor the
        // change handler is touched.
        if (value != GetEditingText()) {
            SetEditingText(value);
            SetIsModified(true);
            DoChange();
        }
        SelectAllText();
    }
    Invalidate();
}

void TdxInplaceDropDownEdit::KeyDown(WORD& key, TShiftState shift) {
    // Closing with these keys accepts the highlighted item, whereas closing with the button does
    // not.
    const bool toggle = key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && shift.Contains(ssAlt));
    if (toggle) {
        if (DroppedDown())
            CloseUp(true);
        else
            DropDown();
        key = 0;
        return;
    }
    if (DroppedDown()) {
        switch (key) {
            // With nothing chosen (-1), Up gives max(0, -2) and so the first item, and Down gives
            // -1 + 1, the first as well.
            case VK_UP: SetItemIndex(std::max(0, FItemIndex - 1)); break;
            case VK_DOWN: SetItemIndex(FItemIndex + 1); break;
            case VK_PRIOR: SetItemIndex(std::max(0, FItemIndex - DropDownRows)); break;
            case VK_NEXT: SetItemIndex(FItemIndex + DropDownRows); break;
            case VK_RETURN: CloseUp(true); break;
            case VK_ESCAPE: CloseUp(false); break;
            // WantsKey is true while the list shows, so the base does not pass these keys to the
            // tree; Tab, for instance, does not leave the cell.
            default: TdxInplaceEdit::KeyDown(key, shift); return;
        }
        key = 0;
        return;
    }
    TdxInplaceEdit::KeyDown(key, shift);
}

void TdxInplaceDropDownEdit::KeyPress(char16_t& key) {
    if (DroppedDown() && (key == u'\r' || key == 27)) {
        key = 0;
        return;
    }
    TdxInplaceEdit::KeyPress(key);
}

void TdxInplaceDropDownEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && x >= ClientWidth() - ButtonWidth) {
        if (DroppedDown())
            CloseUp(false);
        else
            DropDown();
        return;
    }
    TdxInplaceEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceDropDownEdit::PaintWindow(HDC dc) {
    TdxInplaceEdit::PaintWindow(dc);
    RECT button{ClientWidth() - ButtonWidth, 0, ClientWidth(), ClientHeight()};
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (DroppedDown() ? DFCS_PUSHED : 0));
}

void TdxInplaceDropDownEdit::Dispatch(TMessage& message) {
    // Closed before the base runs, because the base reports the lost focus and the tree then
    // commits. The highlighted item is not taken, so the commit stores the text as it stood.
    if (message.Msg == WM_KILLFOCUS) CloseUp(false);
    TdxInplaceEdit::Dispatch(message);
}

TdxInplaceTreeListImageEdit::TdxInplaceTreeListImageEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
    // Stops typing only: CloseUp sets the chosen value from code.
    SetReadOnly(true);
}

bool TdxInplaceTreeListImageEdit::DrawCell(TdxTreeList& tree, TdxEditCellViewData& data) {
    // The text is drawn from a copy, so the caller's cell rectangle stays whole. The measured
    // height and line count have to be copied back below.
    TdxEditCellViewData text = data;
    const RECT cell = data.Rect;
    if (data.Images && data.ImageIndex >= 0) {
        if (!data.Measuring && data.Canvas && data.ImageIndex < data.Images->Count())
            data.Images->Draw(*data.Canvas, cell.left + 1, (cell.top + cell.bottom - data.Images->Height()) / 2, data.ImageIndex);
        // Room is kept even when the index lies past the end of the image list and nothing is
        // drawn. A cell starting at 10 with 16 pixel images has its text part start at 28, never
        // beyond the cell's right edge.
        text.Rect.left = std::min<LONG>(cell.right, cell.left + data.Images->Width() + 2);
    }
    const bool drawn = TdxInplaceEdit::DrawCell(tree, text);
    data.TextHeight = text.TextHeight;
    data.LineCount = text.LineCount;
    return drawn || (data.Images && data.ImageIndex >= 0);
}

// ---- Pick editor ----

int TdxInplaceTreeListPickEdit::FindPrefix(const std::u16string& prefix) {
    const std::vector<TdxDropDownItem>& items = Items();
    const int count = int(items.size());
    if (count == 0 || prefix.empty()) return -1;
    // Past the current item, unless the text only begins it.
    int start = ItemIndex();
    // Start -1 makes item 0 the first one tried, as it also is when nothing is chosen.
    if (start == 0 && items[0].Value != WideText()) start = -1;
    const std::string wanted = velmora::rtl::Utf16ToUtf8(prefix);
    const std::string wantedUpper = AnsiUpperCase(wanted);
    // Tries every item once, the current one last. With three items and start 1 the order is 2, 0,
    // 1; with start -1 it is 0, 1, 2.
    for (int step = 1; step <= count; ++step) {
        const int i = (start + step + count) % count;
        const std::u16string& value = items[size_t(i)].Value;
        if (value.size() < prefix.size()) continue;
        const std::u16string head = value.substr(0, prefix.size());
        if (CaseSensitive() ? head == prefix : AnsiUpperCase(velmora::rtl::Utf16ToUtf8(head)) == wantedUpper) return i;
    }
    return -1;
}

void TdxInplaceTreeListPickEdit::KeyPress(char16_t& key) {
    const bool printable = key >= 32 && key != 127;
    // Only typing at the end completes; elsewhere the character is typed as in any edit.
    const bool atEnd = SelStart() + SelLength() >= int(WideText().size());
    if (!printable || ReadOnly() || !atEnd || !TreeList()) {
        // Backspace forgets the chosen item, so the next lookup begins at the top of the list.
        if (key == 8) SetItemIndex(-1);
        TdxInplaceDropDownEdit::KeyPress(key);
        return;
    }
    const std::u16string before = WideText();
    // The typed character and its completion are to count as one change, reported at the end. The
    // catch releases the lock before rethrowing; otherwise later edits would go unreported.
    LockChange();
    try {
        TdxInplaceDropDownEdit::KeyPress(key);
    } catch (...) {
        UnlockChange();
        throw;
    }
    const std::u16string typed = WideText();
    const int caret = SelStart();
    // A key that changed nothing, or one that left the caret before the end, is not completed.
    const int found = typed != before && caret == int(typed.size()) ? FindPrefix(typed) : -1;
    if (found >= 0) {
        const std::u16string& value = Items()[size_t(found)].Value;
        SetItemIndex(found);
        if (value.size() > typed.size()) {
            // Only the missing rest is inserted, so the typed letters keep their case: "ap" with
            // the item "Apple" becomes "apple", with "ple" selected.
            SetSelText(velmora::rtl::Utf16ToUtf8(value.substr(typed.size())));
            SetSelStart(caret);
            SetSelLength(int(value.size()) - caret);
        }
    }
    UnlockChange();
    // Typing the letter that was already completed may leave the text the same: "Ap" with "ple"
    // selected, then "p", can give "Apple" again, and nothing is reported.
    if (WideText() != before) DoChange();
}

// ---- The list window ----

TdxDropDownList::TdxDropDownList(TdxInplaceDropDownEdit* edit) : TCustomControl(nullptr), FEdit(edit) {
    // Created hidden and without an owner; the editor's unique_ptr frees it.
    SetVisible(false);
    SetColor(clWindow);
    Font().Assign(&edit->Font());
}

TdxDropDownList::~TdxDropDownList() = default;

void TdxDropDownList::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // The style is replaced, not extended, so the child style is gone. As a popup without a parent
    // the list can reach beyond the form's edges.
    params.Style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = nullptr;
}

int TdxDropDownList::ItemHeight() const {
    int image = FEdit->FImages ? FEdit->FImages->Height() + 2 : 0;
    // A font height may be negative, hence the abs: -13 gives 17. With 16 pixel images the line is
    // 18, the larger of the two.
    return std::max(image, std::abs(int(const_cast<TdxDropDownList*>(this)->Font().Height())) + 4);
}

int TdxDropDownList::RowsShown() const {
    return std::max(1, (const_cast<TdxDropDownList*>(this)->ClientHeight()) / std::max(1, ItemHeight()));
}

int TdxDropDownList::ItemAt(int y) const {
    const int index = FTopIndex + y / std::max(1, ItemHeight());
    // The test for a negative y is needed because division rounds towards zero: -5 / 17 is 0 and
    // would name the top line.
    return y >= 0 && index < int(FEdit->FItems.size()) ? index : -1;
}

void TdxDropDownList::MakeVisible(int index) {
    if (index < 0) return;
    if (index < FTopIndex) FTopIndex = index;
    // Scrolls just far enough to make the item the last full row: with 8 rows and top 0, item 10
    // moves the top to 3.
    if (index >= FTopIndex + RowsShown()) FTopIndex = index - RowsShown() + 1;
    FTopIndex = std::clamp(FTopIndex, 0, std::max(0, int(FEdit->FItems.size()) - RowsShown()));
}

void TdxDropDownList::Paint() {
    TCanvas& canvas = Canvas();
    const RECT client = ClientRect();
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(client);
    const int h = ItemHeight();
    // The loop below runs one row past RowsShown so that a partly visible line at the bottom is
    // painted too.
    const std::vector<TdxDropDownItem>& items = FEdit->FItems;
    // Only the rows shown are drawn, whatever the number of items.
    for (int row = 0; row <= RowsShown() && FTopIndex + row < int(items.size()); ++row) {
        const int index = FTopIndex + row;
        const TdxDropDownItem& item = items[size_t(index)];
        RECT r{client.left, row * h, client.right, row * h + h};
        const bool chosen = index == FEdit->FItemIndex;
        canvas.Brush().SetColor(chosen ? clHighlight : clWindow);
        canvas.FillRect(r);
        canvas.Font().SetColor(chosen ? clHighlightText : clWindowText);
        int x = r.left + 2;
        if (FEdit->FImages) {
            if (item.ImageIndex >= 0 && item.ImageIndex < FEdit->FImages->Count())
                FEdit->FImages->Draw(canvas, x, r.top + (h - FEdit->FImages->Height()) / 2, item.ImageIndex);
            // Lines without an image are indented as well, so the texts stay aligned.
            x += FEdit->FImages->Width() + 4;
        }
        // The text is drawn without a background of its own. The brush goes back to solid
        // afterwards for the next line's fill.
        canvas.Brush().SetStyle(bsClear);
        const std::u16string& text = item.Description.empty() ? item.Value : item.Description;
        canvas.TextOutW(x, r.top + 2, text);
        canvas.Brush().SetStyle(bsSolid);
    }
}

void TdxDropDownList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    const int index = ItemAt(y);
    if (button != mbLeft || index < 0) return;
    // The index must be set first, as CloseUp takes the value at FItemIndex. A release beyond the
    // last item does nothing and leaves the list open.
    FEdit->SetItemIndex(index);
    FEdit->CloseUp(true);
}

bool TdxDropDownList::DoMouseWheel(TShiftState shift, int delta, POINT pos) {
    // One notch moves three lines: a delta of 120 takes the top from 5 to 2. The chosen item stays
    // the same even when it scrolls out of view.
    FTopIndex = std::clamp(FTopIndex - delta / WHEEL_DELTA * 3, 0, std::max(0, int(FEdit->FItems.size()) - RowsShown()));
    Invalidate();
    return true;
}

void TdxDropDownList::Dispatch(TMessage& message) {
    if (message.Msg == WM_MOUSEACTIVATE) {
        // The click is still delivered, but the window is not activated. If it were, the editor
        // would lose the focus and close the list before MouseUp could take the item.
        message.Result = MA_NOACTIVATE;
        return;
    }
    TCustomControl::Dispatch(message);
}
