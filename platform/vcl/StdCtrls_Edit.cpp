// The single-line edit: text in UTF-16 units, caret and selection by keyboard and mouse,
// clipboard, password characters, case conversion and the height that fits its font.
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cwctype>
#include <utility>

using namespace velmora;

const TClassInfo TCustomEdit::Class = ClassInfoOf<TCustomEdit>("TCustomEdit", &TWinControl::Class);
const TClassInfo TEdit::Class = ClassInfoOf<TEdit>("TEdit", &TCustomEdit::Class);

namespace {
constexpr int EditMargin = 1;

// Maps unit by unit, so the length stays the same and caret positions remain valid after a
// conversion.
std::u16string Converted(std::u16string text, TEditCharCase charCase) {
    if (charCase == ecNormal) return text;
    for (char16_t& c : text) c = char16_t(charCase == ecUpperCase ? std::towupper(wint_t(c)) : std::towlower(wint_t(c)));
    return text;
}
}  // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    FControlStyle = {csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    // FColor was assigned directly, so the brush that PaintWindow fills with has to be given the
    // colour here.
    FBrush.SetColor(FColor);
    FCursor = crIBeam;
    FAutoSize = true;
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (FCtl3D) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
    // Without these class styles a resize does not force a repaint of the whole client area.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomEdit::CreateWnd() {
    TWinControl::CreateWnd();
    AdjustHeight();
}

// Fits the height to one line of the font. With a text height of 13 and an edge of 2, the 3D
// border gives 13 + (2 * 2 + 2) + 2 = 21; the flat border gives 13 + 4 + 2 = 19.
void TCustomEdit::AdjustHeight() {
    // While loading, the font and border that the height depends on may not be set yet.
    if (!FAutoSize || FComponentState.Contains(csLoading)) return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The old font goes back before the DC is released, so the DC does not keep hold of this
    // control's font.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    int frame = 0;
    if (FBorderStyle == bsSingle) frame = FCtl3D ? GetSystemMetrics(SM_CYEDGE) * 2 + 2 : 4;
    SetHeight(metrics.tmHeight + frame + 2);
}

// A negative value becomes 0, meaning no limit. Text that is too long is cut at once: a limit of 3
// turns "abcde" into "abc" and notifies.
void TCustomEdit::SetMaxLength(int value) {
    FMaxLength = std::max(0, value);
    if (FMaxLength > 0 && int(FWide.size()) > FMaxLength) SetWide(FWide.substr(0, size_t(FMaxLength)), true);
}

void TCustomEdit::SetPasswordChar(char16_t value) {
    FPasswordChar = value;
    Invalidate();
}

// Going back to ecNormal leaves the text as it is; the case it was typed in is not kept.
void TCustomEdit::SetCharCase(TEditCharCase value) {
    FCharCase = value;
    SetWide(Converted(FWide, value), true);
}

void TCustomEdit::SetHideSelection(bool value) {
    FHideSelection = value;
    Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border is turned into window styles in CreateParams, so it needs a new window to take
    // effect.
    RecreateWnd();
}

// Takes text set by code or by WM_SETTEXT. The modified flag and undo state are reset last, so
// edits made by an OnChange handler during SetWide are also counted as unmodified and cannot be
// undone.
void TCustomEdit::TextChanged(const std::string& value) {
    SetWide(Converted(rtl::Utf8ToUtf16(value), FCharCase), true);
    FModified = false;
    ClearUndo();
}

void TCustomEdit::ClearUndo() {
    FUndoText.clear();
    FCanUndo = false;
    FUndoPending = true;
}

void TCustomEdit::Undo() {
    if (!CanUndo()) return;
    // Swapping the texts makes a second undo a redo: after "ab" becomes "abc", the first call
    // restores "ab" and keeps "abc" for the next.
    std::u16string previous = std::exchange(FUndoText, FWide);
    // Typing after an undo starts a new run, so it must save the restored text first.
    FUndoPending = true;
    FModified = true;
    SetWide(std::move(previous), true);
    SelectAll();
}

// Stores the text and brings everything that depends on it back in line before telling anyone, so
// handlers see a consistent edit.
void TCustomEdit::SetWide(std::u16string text, bool notify) {
    if (FMaxLength > 0 && int(text.size()) > FMaxLength) text.resize(size_t(FMaxLength));
    const bool changed = text != FWide;
    FWide = std::move(text);
    FText = rtl::Utf16ToUtf8(FWide);
    // Shorter text may leave the caret or anchor past its end; both are pulled back before the
    // selection is worked out from them.
    FCaret = std::min(FCaret, int(FWide.size()));
    FAnchor = std::min(FAnchor, int(FWide.size()));
    FSelStart = std::min(FCaret, FAnchor);
    FSelLength = std::abs(FCaret - FAnchor);
    ScrollToCaret();
    Invalidate();
    // Equal text is silent. This also stops a handler that sets the same text again from calling
    // itself without end.
    if (changed && notify) {
        Perform(CM_TEXTCHANGED);
        Change();
    }
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

std::string TCustomEdit::SelText() const {
    return rtl::Utf16ToUtf8(FWide.substr(size_t(FSelStart), size_t(FSelLength)));
}

void TCustomEdit::SetSelText(const std::string& value) { ReplaceSelection(rtl::Utf8ToUtf16(value)); }

void TCustomEdit::SetSelStart(int value) { MoveCaret(std::clamp(value, 0, int(FWide.size())), false); }

// Keeps the start as anchor and moves the caret: start 2 and length 3 in "abcdef" put the caret at
// 5. A length past the end stops at the end.
void TCustomEdit::SetSelLength(int value) {
    FAnchor = FSelStart;
    MoveCaret(std::clamp(FSelStart + value, 0, int(FWide.size())), true);
}

void TCustomEdit::SelectAll() {
    FAnchor = 0;
    MoveCaret(int(FWide.size()), true);
}

// With nothing selected it returns early, so FModified is not set.
void TCustomEdit::ClearSelection() {
    if (FSelLength > 0) ReplaceSelection(u"");
}

void TCustomEdit::Clear() { SetText(""); }

// Replaces the selection, or inserts at the caret when it is empty. With a limit of 5, "abcd" with
// "bc" selected and "xyzw" inserted, "ad" leaves room for 3 units, so the result is "axyzd" with
// the caret at 4.
void TCustomEdit::ReplaceSelection(const std::u16string& text) {
    std::u16string insert = Converted(text, FCharCase);
    std::u16string next = FWide;
    next.erase(size_t(FSelStart), size_t(FSelLength));
    if (FMaxLength > 0 && int(next.size() + insert.size()) > FMaxLength)
        insert.resize(size_t(std::max<int>(0, FMaxLength - int(next.size()))));
    next.insert(size_t(FSelStart), insert);
    const int caret = FSelStart + int(insert.size());
    // Set before SetWide, which derives the selection from these two and may run OnChange.
    FCaret = FAnchor = caret;
    FModified = true;
    if (next != FWide) {
        // Only the first edit of a run saves the text, so one undo takes back the whole run.
        if (FUndoPending) FUndoText = FWide;
        FUndoPending = false;
        FCanUndo = true;
    }
    SetWide(std::move(next), true);
    // SetWide does not move the system caret, so this does; it also clamps the position again in
    // case a handler shortened the text.
    MoveCaret(caret, false);
}

// Accepts any index and clamps it, so callers can pass FCaret - 1 at the start of the text. With
// extend the anchor stays and the selection grows or shrinks; without it the selection collapses.
void TCustomEdit::MoveCaret(int index, bool extend) {
    FCaret = std::clamp(index, 0, int(FWide.size()));
    if (!extend) FAnchor = FCaret;
    FSelStart = std::min(FCaret, FAnchor);
    FSelLength = std::abs(FCaret - FAnchor);
    ScrollToCaret();
    Invalidate();
    UpdateCaret();
}

// Gives one password character for each UTF-16 unit, so an index into the text is also an index
// into what is shown.
std::u16string TCustomEdit::Displayed() const {
    return FPasswordChar ? std::u16string(FWide.size(), FPasswordChar) : FWide;
}

// Pixel offset of a position from the start of the text, before scrolling. It measures the whole
// prefix rather than adding up single characters, so the result matches text drawn in one call.
int TCustomEdit::TextX(int index) const {
    if (index <= 0) return 0;
    const std::u16string shown = Displayed().substr(0, size_t(index));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, const_cast<TFont&>(FFont).Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// Finds the gap between characters nearest to a client x. With gaps at 0, 8 and 16, no scrolling
// and x = 13, the target is 12; gaps 1 and 2 are equally near and the lower index wins. Each step
// measures the text again, so the cost grows quickly with its length.
int TCustomEdit::IndexAt(int x) const {
    const int target = x - EditMargin + FScroll;
    int best = 0, bestDistance = std::abs(target);
    for (int i = 1; i <= int(FWide.size()); ++i) {
        const int distance = std::abs(TextX(i) - target);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Moves the view only when the caret has left it. At width 100 and scroll 0, a caret at 130 gives
// scroll 30.
void TCustomEdit::ScrollToCaret() {
    if (!FHandle) return;
    const int width = std::max<int>(1, ClientRect().right - 2 * EditMargin);
    const int x = TextX(FCaret);
    if (x - FScroll > width) FScroll = x - width;
    // Going left it shows about a third of the width before the caret, so that the view does not
    // shift on each key: caret 130, scroll 200 and width 100 give 97.
    if (x < FScroll) FScroll = std::max(0, x - width / 3);
}

void TCustomEdit::UpdateCaret() {
    // The system caret is shared by the thread's windows, so it is moved only while this one has
    // the focus.
    if (!FHandle || GetFocus() != FHandle) return;
    SetCaretPos(EditMargin + TextX(FCaret) - FScroll, 1);
}

void TCustomEdit::PaintWindow(HDC dc) {
    RECT r = ClientRect();
    FillRect(dc, &r, FBrush.Handle());
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    const std::u16string shown = Displayed();
    const bool showSelection = FSelLength > 0 && (!FHideSelection || Focused());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(FEnabled ? FFont.Color() : clGrayText));
    const int x = EditMargin - FScroll;
    ExtTextOutW(dc, x, 1, ETO_CLIPPED, &r, shown.c_str(), UINT(shown.size()), nullptr);
    // The whole line is drawn again at the same x but clipped to the selection, so the highlighted
    // letters lie exactly over the plain ones.
    if (showSelection) {
        RECT sel{x + TextX(FSelStart), 1, x + TextX(FSelStart + FSelLength), r.bottom - 1};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOutW(dc, x, 1, ETO_CLIPPED, &sel, shown.c_str(), UINT(shown.size()), nullptr);
    }
    SelectObject(dc, old);
}

void TCustomEdit::CopyToClipboard() {
    // Password text is not put on the clipboard.
    if (FSelLength == 0 || FPasswordChar) return;
    // CF_UNICODETEXT must end in a null, so it is added before the block is sized: "abc" takes 4
    // units, 8 bytes.
    const std::u16string text = FWide.substr(size_t(FSelStart), size_t(FSelLength)) + u'\0';
    if (!OpenClipboard(Handle())) return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() * 2);
    std::copy(text.begin(), text.end(), static_cast<char16_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

void TCustomEdit::CutToClipboard() {
    if (FReadOnly) return;
    CopyToClipboard();
    ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
    if (FReadOnly || !OpenClipboard(Handle())) return;
    std::u16string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // Copied into our own string while locked, because the data may not be used after the
        // clipboard is closed.
        text = static_cast<const char16_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    // One line only: the text ends at its first line break.
    text = text.substr(0, text.find_first_of(u"\r\n"));
    ReplaceSelection(text);
}

void TCustomEdit::KeyDown(WORD& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // A zero key means the inherited handler, or an event it ran, has already used it.
    if (key == 0) return;
    const bool extend = shift.Contains(ssShift);
    const bool ctrl = shift.Contains(ssCtrl);
    // Moves by words. Left skips spaces and then the word, right skips the word and then spaces:
    // in "ab cd", left from 5 gives 3 and right from 0 gives 3.
    auto wordStart = [&](int from, int direction) {
        int i = from;
        if (direction < 0) {
            while (i > 0 && std::iswspace(wint_t(FWide[size_t(i - 1)]))) --i;
            while (i > 0 && !std::iswspace(wint_t(FWide[size_t(i - 1)]))) --i;
        } else {
            while (i < int(FWide.size()) && !std::iswspace(wint_t(FWide[size_t(i)]))) ++i;
            while (i < int(FWide.size()) && std::iswspace(wint_t(FWide[size_t(i)]))) ++i;
        }
        return i;
    };
    switch (key) {
        // A plain arrow with a selection only collapses it to the edge on that side; the caret
        // does not step further.
        case VK_LEFT: MoveCaret(ctrl ? wordStart(FCaret, -1) : (!extend && FSelLength ? FSelStart : FCaret - 1), extend); break;
        case VK_RIGHT:
            MoveCaret(ctrl ? wordStart(FCaret, 1) : (!extend && FSelLength ? FSelStart + FSelLength : FCaret + 1), extend);
            break;
        case VK_HOME: MoveCaret(0, extend); break;
        case VK_END: MoveCaret(int(FWide.size()), extend); break;
        case VK_DELETE:
            if (FReadOnly) break;
            if (extend) {
                CutToClipboard();
            } else if (FSelLength == 0 && FCaret < int(FWide.size())) {
                // Selects the one unit after the caret by hand, so that deleting it takes the
                // usual path with undo and notification.
                FAnchor = FCaret + 1;
                FSelStart = FCaret;
                FSelLength = 1;
                ReplaceSelection(u"");
            } else {
                ClearSelection();
            }
            break;
        case VK_INSERT:
            if (ctrl) CopyToClipboard();
            else if (extend) PasteFromClipboard();
            break;
        case 'Z':
            // Returning leaves the key set, so a plain Z still counts as unhandled and can be
            // typed.
            if (!ctrl) return;
            Undo();
            break;
        case VK_BACK:
            if (!shift.Contains(ssAlt)) return;
            Undo();
            break;
        default: return;
    }
    // Reached by the keys handled above, even when they changed nothing, such as Delete in a
    // read-only edit.
    key = 0;
}

void TCustomEdit::KeyPress(char16_t& key) {
    TWinControl::KeyPress(key);
    if (key == 0) return;
    switch (key) {
        case 3: CopyToClipboard(); break;
        case 22: PasteFromClipboard(); break;
        case 24: CutToClipboard(); break;
        case 26: break;  // Ctrl+Z: undone on its key
        case 8:
            if (FReadOnly) break;
            if (FSelLength == 0 && FCaret > 0) {
                // Selects the unit before the caret. FCaret and FAnchor can stay as they are,
                // since ReplaceSelection sets both.
                FSelStart = FCaret - 1;
                FSelLength = 1;
            }
            ClearSelection();
            break;
        default:
            // The other control codes insert nothing.
            if (key < 32 || FReadOnly) break;
            ReplaceSelection(std::u16string(1, key));
            break;
    }
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // Focus comes first, since UpdateCaret does nothing without it.
        if (CanFocus() && !Focused()) SetFocus();
        MoveCaret(IndexAt(x), shift.Contains(ssShift));
        // A double click selects the run of non-space characters around the caret: position 4 in
        // "ab cd" selects 3 to 5. It does not start a drag, so later moves leave the word
        // selected.
        if (shift.Contains(ssDouble)) {
            int a = FCaret, b = FCaret;
            while (a > 0 && !std::iswspace(wint_t(FWide[size_t(a - 1)]))) --a;
            while (b < int(FWide.size()) && !std::iswspace(wint_t(FWide[size_t(b)]))) ++b;
            FAnchor = a;
            MoveCaret(b, true);
        } else {
            FSelecting = true;
            // With the mouse captured, the drag goes on outside the control and the release still
            // arrives here.
            SetCapture(Handle());
        }
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TCustomEdit::MouseMove(TShiftState shift, int x, int y) {
    if (FSelecting && GetCapture() == FHandle) MoveCaret(IndexAt(x), true);
    TWinControl::MouseMove(shift, x, y);
}

void TCustomEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; return;
        // PaintWindow fills the whole client area itself, so erasing first would only cause
        // flicker.
        case WM_ERASEBKGND: message.Result = 1; return;
        case WM_SETFOCUS: {
            TWinControl::Dispatch(message);
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, FFont.Handle());
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
            // The caret exists only while focused; WM_KILLFOCUS destroys it. It starts hidden, so
            // it is placed before ShowCaret.
            CreateCaret(FHandle, nullptr, 1, metrics.tmHeight);
            // When a click brings the focus, selecting all is skipped, because MouseDown is about
            // to place the caret.
            if (FAutoSelect && !(GetKeyState(VK_LBUTTON) & 0x8000)) SelectAll();
            UpdateCaret();
            ShowCaret(FHandle);
            Invalidate();
            return;
        }
        case WM_KILLFOCUS:
            DestroyCaret();
            Invalidate();
            break;
        case WM_LBUTTONUP:
            FSelecting = false;
            if (GetCapture() == FHandle) ReleaseCapture();
            break;
        case WM_SETTEXT: {
            const auto* in = reinterpret_cast<const char16_t*>(message.LParam);
            // A null pointer is taken as empty text.
            TextChanged(in ? rtl::Utf16ToUtf8(in) : std::string());
            message.Result = 1;
            return;
        }
        case WM_UNDO:
        case EM_UNDO:
            // Read before undoing, because an OnChange handler run by Undo may change the answer.
            message.Result = CanUndo();
            Undo();
            return;
        case EM_CANUNDO: message.Result = CanUndo(); return;
        case WM_CUT: CutToClipboard(); return;
        case WM_COPY: CopyToClipboard(); return;
        case WM_PASTE: PasteFromClipboard(); return;
        case WM_CLEAR: ClearSelection(); return;
        case CM_FONTCHANGED:
            TWinControl::Dispatch(message);
            AdjustHeight();
            return;
        case CM_ENABLEDCHANGED:
        case CM_COLORCHANGED: Invalidate(); break;
        case WM_SIZE:
            TWinControl::Dispatch(message);
            // A narrower edit may have left the caret out of view.
            ScrollToCaret();
            return;
        default: break;
    }
    TWinControl::Dispatch(message);
}
