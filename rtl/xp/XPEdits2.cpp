// The edit's text model and editing: storing and undo, caret, selection and scrolling, words,
// keys, characters, the input method, the clipboard, the mouse and the shared context menu.
#include "rtl/xp/XPEdits2.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <cstring>

using namespace velmora;

namespace {

// The two halves of a UTF-16 surrogate pair. Positions in the edit count units, so a character
// outside the basic plane takes two, and the helpers in XPEditText keep positions from falling
// between them.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The unit's shared context menu, made by the first edit and bound to the edit that shows it.
struct TEditMenu {
    TPopupMenu* Menu = nullptr;
    TMenuItem* Undo = nullptr;
    TMenuItem* Cut = nullptr;
    TMenuItem* Copy = nullptr;
    TMenuItem* Paste = nullptr;
    TMenuItem* Delete = nullptr;
    TMenuItem* SelectAll = nullptr;
};

// A local static is built on first use, so it does not depend on the order in which units
// initialise their globals.
TEditMenu& EditMenu() {
    static TEditMenu menu;
    return menu;
}

void FreeEditMenu() {
    delete EditMenu().Menu;
    // Emptying the struct leaves no dangling item pointers; DoContextPopup then finds no menu, and
    // the next edit constructed makes a new one.
    EditMenu() = TEditMenu{};
}

TMenuItem* AddMenuItem(TPopupMenu* menu, const char* caption) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
}

void CreateEditMenu() {
    TEditMenu& m = EditMenu();
    // Each edit's constructor comes through here, and the first one makes the menu for the others.
    if (m.Menu) return;
    m.Menu = new TPopupMenu(nullptr);
    m.Undo = AddMenuItem(m.Menu, "&Undo");
    AddMenuItem(m.Menu, "-");
    m.Cut = AddMenuItem(m.Menu, "Cu&t");
    m.Copy = AddMenuItem(m.Menu, "&Copy");
    m.Paste = AddMenuItem(m.Menu, "&Paste");
    m.Delete = AddMenuItem(m.Menu, "&Delete");
    AddMenuItem(m.Menu, "-");
    m.SelectAll = AddMenuItem(m.Menu, "Select &All");
}

std::u16string ToUpperOrLower(std::u16string s, TEditCharCase charCase) {
    // Only ASCII letters change case, as the system code page's conversion does.
    for (char16_t& c : s) {
        // Upper and lower case lie 32 apart: 'a' (97) becomes 'A' (65). The length stays the same,
        // so InsertText can convert after it has applied the length limit.
        if (charCase == ecUpperCase && c >= u'a' && c <= u'z') c = char16_t(c - 32);
        if (charCase == ecLowerCase && c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    }
    return s;
}

// The high bit, and so a negative value, means the key is down. This reads the key's present
// state, which lets SetCaretPos do without a shift argument.
bool ShiftDown() { return GetAsyncKeyState(VK_SHIFT) < 0; }

const velmora::TUnitStartupRegistrar XPEditsUnit(velmora::TStartupStep::ControlLibrary, "XPEdits2", nullptr,
                                                 FinishXPEdits);

}  // namespace

void FinishXPEdits() {
    FreeEditMenu();
    XPEditGlyphs::Free();
    TCustomXPEdit::ReleaseTransparentEdits();
}

// ---- Whole characters ----

namespace XPEditText {

// With "A" followed by a surrogate pair (three units), 0 leads to 1 and 1 leads to 3. A high half
// without its low half counts as one character.
int NextCharPos(const std::u16string& text, int p) {
    const int n = int(text.size());
    if (p >= n) return n;
    if (p < 0) return 0;
    return (IsHigh(text[size_t(p)]) && p + 1 < n && IsLow(text[size_t(p) + 1])) ? p + 2 : p + 1;
}

int PrevCharPos(const std::u16string& text, int p) {
    if (p <= 0) return 0;
    p = std::min(p, int(text.size()));
    return (p >= 2 && IsLow(text[size_t(p) - 1]) && IsHigh(text[size_t(p) - 2])) ? p - 2 : p - 1;
}

// Moves a position that falls inside a pair back to the pair's start: with a pair at units 1 and
// 2, 2 becomes 1. Positions outside the text are pulled to its nearer end.
int CharStart(const std::u16string& text, int p) {
    if (p <= 0 || p >= int(text.size())) return std::clamp(p, 0, int(text.size()));
    return (IsLow(text[size_t(p)]) && IsHigh(text[size_t(p) - 1])) ? p - 1 : p;
}

// Gives the longest whole-character prefix of at most n units, so a cut drops a pair entirely
// instead of leaving half of it.
int WholeCharUnits(const std::u16string& text, int n) {
    n = std::clamp(n, 0, int(text.size()));
    return CharStart(text, n);
}

std::u16string ReplaceLoneSurrogates(std::u16string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            // Steps over the low half, which would otherwise be taken for a lone one on the next
            // turn.
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            // One unit replaces one unit, so the length and the positions after it do not change.
            text[i] = 0xFFFD;
        }
    }
    return text;
}

}  // namespace XPEditText

using namespace XPEditText;

// ---- Construction ----

TCustomXPEdit::TCustomXPEdit(TComponent* owner) : TXPCustomControl(owner) {
    CreateEditMenu();
    FControlStyle.Include(csClickEvents);
    FControlStyle.Include(csDoubleClicks);
    FControlStyle.Exclude(csOpaque);
    FWidth = 121;
    FHeight = 21;
    FParentColor = false;
    FColor = clWindow;
    FCursor = crDefault;
    FTabStop = true;
    FParentFont = true;
    FAutoSize = true;
    FBorderStyle = bsSingle;
    // Border and margin follow the look of the moment of construction.
    if (GetXPThemeMode() != 0) {
        FBorderWidth = 1;
        FMargin = 2;
    } else {
        FBorderWidth = 0;
        FMargin = 1;
    }
    ClearUndo();
}

TCustomXPEdit::~TCustomXPEdit() {
    if (FTransparent) ReleaseTransparency();
}

void TCustomXPEdit::Loaded() {
    TXPCustomControl::Loaded();
    // Text read in while loading is the starting point, not an edit that Undo could take back.
    ClearUndo();
}

void TCustomXPEdit::CreateWnd() {
    TXPCustomControl::CreateWnd();
    // The window's frame may have narrowed the client area the children were placed in.
    Realign();
    // MoveCaret does not scroll while there is no window, so positions set earlier are brought
    // into view here.
    MoveCaret(FCaretPos);
    SetFirstVisible(FFirstVisible);
    UpdateCaretPos();
    AdjustHeight();
}

int TCustomXPEdit::EditThemeMode() const { return GetXPThemeMode(); }

// ---- Text ----

std::string TCustomXPEdit::GetText() const { return rtl::Utf16ToUtf8(GetWideText()); }

std::u16string TCustomXPEdit::GetWideText() const { return FText; }

void TCustomXPEdit::SetText(const std::string& value) {
    SetWideText(rtl::Utf8ToUtf16(value));
    // This must follow the storing, which marks undo as available; text assigned by the program is
    // not undoable.
    ClearUndo();
}

void TCustomXPEdit::TextChanged(const std::string& value) { SetText(value); }

void TCustomXPEdit::SetWideText(const std::u16string& s) {
    const std::u16string before = FText;
    StoreText(ReplaceLoneSurrogates(s));
    // The comparison uses the stored text, not s, because lone surrogates and the OEM conversion
    // may have changed what was passed in.
    if (FText != before) {
        Perform(CM_TEXTCHANGED);
        Invalidate();
    }
}

// Insertions, deletions, undo and assignments all store their text here. It keeps the undo text,
// the display text and the positions in step, but neither notifies nor repaints; that is left to
// the callers.
void TCustomXPEdit::StoreText(std::u16string s) {
    if (FOEMConvert) {
        // The text keeps only what the OEM code page holds.
        std::string oem(s.size(), '\0');
        CharToOemBuffW(s.data(), oem.data(), uint32_t(s.size()));
        OemToCharBuffW(oem.data(), s.data(), uint32_t(s.size()));
    }
    // Sizes first: the library's generic comparison walks the common prefix, which typing at
    // the end of a long text would pay on every key.
    if (s.size() == FText.size() && s == FText) return;
    // The undo text is taken once for a run of edits. Typing "c" and "d" after "ab" leaves
    // FUndoText at "ab", so one Undo removes both. A new run starts when FUndoPending is set
    // again.
    if (FUndoPending) {
        FUndoText = FText;
        FUndoPending = false;
    }
    FText = std::move(s);
    FUndoAvailable = true;
    RebuildDisplayText();
    // Positions never point past the text, whoever replaced it.
    const int length = int(FText.size());
    FCaretPos = std::min(FCaretPos, length);
    FSelAnchor = std::min(FSelAnchor, length);
    FSelEnd = std::min(FSelEnd, length);
    FFirstVisible = std::min(FFirstVisible, length);
}

void TCustomXPEdit::RebuildDisplayText() {
    // The mask has one character for each unit of the text, so caret and selection positions fit
    // both. Without a mask the display text is left empty instead of holding a second copy.
    if (FPasswordChar)
        FDisplayText.assign(FText.size(), FPasswordChar);
    else
        FDisplayText.clear();
}

void TCustomXPEdit::Clear() { StoreText(std::u16string()); }

void TCustomXPEdit::Change() {
    // Loading and a positive FChangeLock hold the event back; it is dropped, not sent later.
    if (FComponentState.Contains(csLoading) || FChangeLock > 0) return;
    if (OnChange) OnChange(this);
}

// Compares contents, not a flag, so typing a letter and deleting it again leaves the edit
// unmodified.
bool TCustomXPEdit::IsModified() { return FText != FSavedText; }

void TCustomXPEdit::ResetModified() { FSavedText = FText; }

// ---- Undo ----

void TCustomXPEdit::ClearUndo() {
    FUndoText.clear();
    FUndoAvailable = false;
    FUndoPending = true;
}

void TCustomXPEdit::Undo() {
    if (!CanUndo()) return;
    // Setting the flag makes StoreText save the present text, so a second Undo brings it back:
    // with "abcd" shown and "ab" saved, the two change places. StoreText takes its argument by
    // value, so FUndoText may be overwritten while it is being restored.
    FUndoPending = true;
    StoreText(FUndoText);
    // The next edit starts a new run and saves the text that was just restored.
    FUndoPending = true;
    Perform(CM_TEXTCHANGED);
    SelectAll();
    Invalidate();
}

// ---- Properties ----

void TCustomXPEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    Invalidate();
}

void TCustomXPEdit::SetPasswordChar(char16_t value) {
    FPasswordChar = value;
    RebuildDisplayText();
    // Mask characters can differ in width from the text they hide, so the scroll position is
    // worked out again.
    if (HandleAllocated()) SetFirstVisible(FFirstVisible);
    Invalidate();
}

void TCustomXPEdit::SetHideSelection(bool value) {
    FHideSelection = value;
    Invalidate();
}

// ---- Caret and selection ----

void TCustomXPEdit::SetCaretPos(int p) {
    // Clamps first, then moves off the middle of a pair, so what follows works with a valid
    // position.
    p = CharStart(FText, std::clamp(p, 0, int(Shown().size())));
    // While Shift is down or the mouse is selecting, the anchor stays and only the end moves: from
    // 2, Shift+End in a text of five units selects 2 to 5. Otherwise both ends go to the caret.
    const bool extend = ShiftDown() || FMouseSelecting;
    if (!extend) {
        if (FSelAnchor != FSelEnd) Invalidate();
        FSelAnchor = FSelEnd = p;
    }
    if (p == FCaretPos) {
        UpdateCaretPos();
        return;
    }
    if (extend) {
        FSelEnd = p;
        Invalidate();
    }
    MoveCaret(p);
}

// Moves the caret and scrolls just enough to show it, leaving the selection to the caller. It does
// no clamping, so p must already be a valid character start. With FFirstVisible 10 and
// FFullVisibleCount 20, position 30 needs no scrolling and 31 does.
void TCustomXPEdit::MoveCaret(int p) {
    FCaretPos = p;
    if (HandleAllocated()) {
        if (p < FFirstVisible)
            SetFirstVisible(p);
        else if (p > FFirstVisible + FFullVisibleCount)
            SetFirstVisible(FirstVisibleForCaret(p));
    }
    UpdateCaretPos();
}

void TCustomXPEdit::SetSelStart(int p) {
    p = CharStart(FText, std::clamp(p, 0, int(Shown().size())));
    // If the selection already starts here, its length and the caret stay as they are; otherwise
    // it collapses to p. A caller setting both values must therefore set the start before the
    // length.
    if (p == SelStart()) return;
    MoveCaret(p);
    FSelAnchor = p;
    FSelEnd = p;
    Invalidate();
}

void TCustomXPEdit::SetSelLength(int n) {
    const int start = SelStart();
    n = std::clamp(n, 0, int(Shown().size()) - start);
    // An end inside a pair moves back to the pair's start, so the selection can come out one unit
    // shorter than asked.
    n = CharStart(FText, start + n) - start;
    if (n == SelLength()) return;
    // A selection made backwards is turned round first. With the anchor at 5 and the end at 2, a
    // length of 1 gives anchor 2 and end 3.
    if (FSelEnd < FSelAnchor) FSelAnchor = start;
    FSelEnd = FSelAnchor + n;
    Invalidate();
}

void TCustomXPEdit::SelectAll() {
    SetSelStart(0);
    SetSelLength(int(Shown().size()));
    // SetSelLength does not move the caret, so it is put at the end of the selection here.
    MoveCaret(FSelEnd);
}

void TCustomXPEdit::ScrollToCaret() {
    SetFirstVisible(FirstVisibleForCaret(FCaretPos));
    UpdateCaretPos();
}

// ---- Words ----

int TCustomXPEdit::WordLeftPos() {
    // Starting one unit to the left lets a caret at a word's start go on to the previous word. In
    // "ab cd", 5 leads to 3 and 3 leads to 0.
    int p = FCaretPos - 1;
    if (p <= 0) return 0;
    while (p > 0 && FText[size_t(p)] == u' ') --p;
    while (p > 0 && FText[size_t(p) - 1] != u' ') --p;
    return p;
}

int TCustomXPEdit::WordRightPos() {
    const int n = int(FText.size());
    // Passes the rest of the word and then the spaces after it: in "ab  cd", 1 leads to 4.
    int p = FCaretPos;
    while (p < n && FText[size_t(p)] != u' ') ++p;
    while (p < n && FText[size_t(p)] == u' ') ++p;
    return p;
}

void TCustomXPEdit::SelectWordAt(int p) {
    const int n = int(FText.size());
    p = std::clamp(p, 0, n);
    auto space = [&](int i) { return FText[size_t(i)] == u' '; };
    int start = -1, end = -1;
    // The word under p is taken first, then the nearest one before it, then the nearest one after
    // it. In "ab  cd", position 3 is a space and selects "ab".
    if (p < n && !space(p)) {
        start = p;
        while (start > 0 && !space(start - 1)) --start;
        end = p;
        while (end < n && !space(end)) ++end;
    } else {
        int before = p;
        while (before > 0 && space(before - 1)) --before;
        if (before > 0) {
            end = before;
            start = before;
            while (start > 0 && !space(start - 1)) --start;
        } else {
            int after = p;
            while (after < n && space(after)) ++after;
            // Reached when there are just spaces, or nothing, before p: in "  ab", position 1
            // selects units 2 to 4.
            if (after < n) {
                start = after;
                end = after;
                while (end < n && !space(end)) ++end;
            }
        }
    }
    // An empty text, or one made of spaces alone, has no word, and the selection stays as it was.
    if (start < 0) return;
    // The ends are set directly because SetCaretPos would act differently with Shift held.
    FSelAnchor = start;
    FSelEnd = end;
    MoveCaret(end);
    Invalidate();
}

// ---- Editing ----

void TCustomXPEdit::RefreshView() {
    // With the caret at the text's end and also first in view, the edit would look empty although
    // it has text to its left, so it scrolls back.
    if (FFirstVisible == FCaretPos && FCaretPos == int(FText.size()))
        ScrollToCaret();
    else
        SetFirstVisible(FFirstVisible);
}

// Typed characters, input-method results and pasted text all come through here. The new text
// replaces the selection after it has been filtered, cut to the length limit and changed in case,
// and the whole insertion raises one Change.
void TCustomXPEdit::InsertText(std::u16string s) {
    if (FReadOnly || s.empty()) return;
    FInternalEdit = true;
    try {
        const int start = SelStart();
        const int removed = SelLength();
        SetCaretPos(start);
        // SetCaretPos extends the selection while Shift is held, as it is when typing a capital
        // letter, so both ends are set by hand.
        FSelAnchor = FSelEnd = start;
        // Runs backwards so that erasing a unit does not shift those still to be checked. Control
        // characters become spaces: a pasted carriage return and line feed give two.
        for (size_t i = s.size(); i-- > 0;) {
            if (s[i] < u' ')
                s[i] = u' ';
            else if (FNumberType != ntNone && !IsNumberChar(s[i], FNumberType, FNumberRadix))
                s.erase(i, 1);
        }
        s = ReplaceLoneSurrogates(std::move(s));
        // The replaced selection does not count against the limit. With a limit of 10, nine units
        // of text and three selected, six are kept and four may be inserted.
        const int kept = int(FText.size()) - removed;
        if (FMaxLength > 0 && kept + int(s.size()) > FMaxLength)
            s.resize(size_t(WholeCharUnits(s, std::max(0, FMaxLength - kept))));
        if (FCharCase != ecNormal) s = ToUpperOrLower(std::move(s), FCharCase);
        const int caret = start;
        // One copy of the text per insertion: typing into a long text stays cheap.
        std::u16string text;
        text.reserve(FText.size() - size_t(removed) + s.size());
        text.append(FText, 0, size_t(start)).append(s).append(FText, size_t(start + removed), std::u16string::npos);
        StoreText(std::move(text));
        FCaretPos = caret;
        RefreshView();
        MoveCaret(caret + int(s.size()));
        FSelAnchor = FSelEnd = FCaretPos;
        Invalidate();
    } catch (...) {
        // Left set, the flag would make later CM_TEXTCHANGED messages do nothing.
        FInternalEdit = false;
        throw;
    }
    FInternalEdit = false;
    // Runs after the flag is cleared, so an OnChange handler that assigns a new text gets the
    // normal CM_TEXTCHANGED handling.
    Change();
}

void TCustomXPEdit::DeleteSelection() {
    if (FReadOnly) return;
    // The length is read before the caret moves, since collapsing the selection loses it.
    const int start = SelStart(), length = SelLength();
    SetCaretPos(start);
    FSelAnchor = FSelEnd = start;
    DeleteForward(length);
}

void TCustomXPEdit::DeleteForward(int n) {
    if (FReadOnly) return;
    const int from = CharStart(FText, FCaretPos);
    int to = std::min(int(FText.size()), from + std::max(0, n));
    // An end inside a pair moves forward over its second half. With a pair at units 1 and 2, the
    // caret at 1 and n of 1, the end goes from 2 to 3 and the pair goes whole.
    if (to > from && to < int(FText.size()) && CharStart(FText, to) != to) ++to;
    if (to > from) {
        std::u16string text = FText;
        text.erase(size_t(from), size_t(to - from));
        FInternalEdit = true;
        StoreText(std::move(text));
        FInternalEdit = false;
        Invalidate();
    }
    FSelAnchor = FSelEnd = FCaretPos;
    RefreshView();
    UpdateCaretPos();
    Change();
}

void TCustomXPEdit::DeleteBackward(int n) {
    if (FReadOnly || FCaretPos <= 0) return;
    // A start inside a pair moves back to the pair's start: from 3, just after a pair at 1 and 2,
    // one unit back gives 1, and two units are deleted.
    const int from = CharStart(FText, FCaretPos - std::max(0, n));
    const int count = FCaretPos - from;
    SetCaretPos(from);
    FSelAnchor = FSelEnd = from;
    DeleteForward(count);
}

// ---- Clipboard ----

void TCustomXPEdit::CopyToClipboard() {
    // Masked text is not put on the clipboard.
    if (FPasswordChar || SelLength() == 0) return;
    const std::u16string text = GetSelText();
    if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(0, (text.size() + 1) * sizeof(char16_t));
    if (void* p = GlobalLock(memory)) {
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        GlobalUnlock(memory);
        // Once this call succeeds the memory belongs to the system, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
}

// A read-only edit still copies, as DeleteSelection returns without a change; a masked edit copies
// nothing but does lose its selection.
void TCustomXPEdit::CutToClipboard() {
    CopyToClipboard();
    DeleteSelection();
}

void TCustomXPEdit::PasteText() {
    std::u16string text;
    if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const char16_t*>(GlobalLock(data))) {
            // The block's size bounds the search for the terminator, so data without one is not
            // read past its end.
            const size_t units = GlobalSize(data) / sizeof(char16_t);
            size_t length = 0;
            while (length < units && p[length]) ++length;
            text.assign(p, length);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // The text was copied out and the clipboard closed first, so an OnChange handler can open the
    // clipboard itself.
    InsertText(text);
}

void TCustomXPEdit::PasteFromClipboard(TObject*) { PasteText(); }

// ---- Keys and characters ----

void TCustomXPEdit::KeyDown(WORD& key, TShiftState shift) {
    // The inherited call comes first: a handler that sets key to 0 has consumed it, and no case
    // below matches.
    TXPCustomControl::KeyDown(key, shift);
    const bool ctrl = shift.Contains(ssCtrl);
    // Drops the other members of the set, such as mouse buttons, so that the comparisons below
    // match exact key combinations.
    const TShiftState modifiers = shift * TShiftState{ssShift, ssAlt, ssCtrl};
    switch (key) {
        case VK_BACK:
            if (modifiers == TShiftState{ssAlt}) Undo();
            break;
        case VK_END: SetCaretPos(int(Shown().size())); break;
        case VK_HOME: SetCaretPos(0); break;
        case VK_LEFT: SetCaretPos(ctrl ? WordLeftPos() : PrevCharPos(FText, FCaretPos)); break;
        case VK_RIGHT: SetCaretPos(ctrl ? WordRightPos() : NextCharPos(FText, FCaretPos)); break;
        case VK_INSERT:
            if (modifiers == TShiftState{ssShift}) PasteText();
            else if (modifiers == TShiftState{ssCtrl}) CopyToClipboard();
            break;
        case VK_DELETE:
            if (modifiers.Empty()) {
                if (SelLength() > 0) DeleteSelection();
                else DeleteForward(NextCharPos(FText, FCaretPos) - FCaretPos);
            } else if (modifiers == TShiftState{ssShift}) {
                CutToClipboard();
            }
            break;
        default: break;
    }
}

void TCustomXPEdit::KeyPress(char16_t& key) {
    TXPCustomControl::KeyPress(key);
    // A key set to 0 by the inherited handling has been consumed, and a positive FKeyPressLock
    // discards characters.
    if (FKeyPressLock > 0 || key == 0) return;
    CharTyped(key);
}

void TCustomXPEdit::CharTyped(char16_t c) {
    // The units of an input-method result come as characters after it: the whole result is
    // inserted once, when the last of them arrives.
    if (FImeResultBytes > 0) {
        // Each arriving character stands for two bytes of the result. Three units start the count
        // at 6, which goes to 4, 2 and 0, and the third character inserts the whole result.
        FImeResultBytes -= 2;
        if (FImeResultBytes <= 0) {
            FImeResultBytes = 0;
            if (!FImeResult.empty()) {
                std::u16string result = std::move(FImeResult);
                FImeResult.clear();
                InsertText(std::move(result));
            }
        }
        return;
    }
    if (IsHigh(c)) {
        // A second high half shows that the first has lost its partner, so U+FFFD is inserted for
        // the first and the new one waits.
        if (FPendingHighSurrogate) InsertText(std::u16string(1, char16_t(0xFFFD)));
        FPendingHighSurrogate = c;
        return;
    }
    if (FPendingHighSurrogate) {
        const char16_t high = std::exchange(FPendingHighSurrogate, char16_t(0));
        if (IsLow(c)) {
            InsertText(std::u16string{high, c});
            return;
        }
        // The waiting half stays unpaired and is replaced, while c itself is still handled below.
        InsertText(std::u16string(1, char16_t(0xFFFD)));
    }
    if (c >= u' ') {
        InsertText(std::u16string(1, c));
        return;
    }
    // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is 24
    // and Z is 26. Backspace is 8.
    switch (c) {
        case 3: CopyToClipboard(); break;
        case 8:
            if (SelLength() > 0) DeleteSelection();
            else DeleteBackward(FCaretPos - PrevCharPos(FText, FCaretPos));
            break;
        case 22: PasteText(); break;
        case 24: CutToClipboard(); break;
        case 26: Undo(); break;
        default: break;
    }
}

void TCustomXPEdit::WMImeComposition(TMessage& message) {
    if (message.LParam & GCS_RESULTSTR) {
        HIMC context = ImmGetContext(Handle());
        // The first call asks for the size in bytes. It can be negative on failure, and the text
        // then stays empty.
        const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        std::u16string text(size_t(std::max<LONG>(0, bytes)) / 2, u'\0');
        if (bytes > 0) ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), DWORD(bytes));
        ImmReleaseContext(Handle(), context);
        // Stored before the message is passed on, because the default handling is what produces
        // the characters CharTyped counts off.
        FImeResult = text;
        FImeResultBytes = int(text.size() * 2);
    }
    TXPCustomControl::Dispatch(message);
}

void TCustomXPEdit::WMImeNotify(TMessage& message) {
    if (message.WParam == IMN_SETOPENSTATUS || message.WParam == IMN_SETCOMPOSITIONWINDOW) {
        HIMC context = ImmGetContext(Handle());
        if (context) {
            LOGFONTW font{};
            GetObjectW(Font().Handle(), sizeof(font), &font);
            // Gives the composition window the edit's own font, so text being composed matches the
            // text around it.
            ImmSetCompositionFontW(context, &font);
            ImmReleaseContext(Handle(), context);
        }
    }
    TXPCustomControl::Dispatch(message);
}

// ---- Mouse ----

void TCustomXPEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if ((button == mbLeft || button == mbRight) && HandleAllocated() && GetFocus() != Handle()) ::SetFocus(Handle());
    // The second press of a double click is left out, as it would start a drag; Dispatch selects
    // the word instead.
    if (button == mbLeft && !shift.Contains(ssDouble)) {
        const RECT r = GetEditRect();
        const POINT pt{x, y};
        if (PtInRect(&r, pt)) {
            // FMouseSelecting is set afterwards, so this click starts a new selection unless Shift
            // is held, and later moves extend it.
            SetCaretPos(CharIndexAt(x));
            SetCapture(Handle());
            FMouseSelecting = true;
        }
    }
    TXPCustomControl::MouseDown(button, shift, x, y);
}

void TCustomXPEdit::MouseMove(TShiftState shift, int x, int y) {
    if (FMouseSelecting) SetCaretPos(CharIndexAt(x));
    TXPCustomControl::MouseMove(shift, x, y);
}

void TCustomXPEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Tests the capture as well as the flag, because the selection may already have been stopped
    // while the mouse is still captured.
    if (FMouseSelecting || GetCapture() == Handle()) {
        ReleaseCapture();
        StopMouseSelection();
    }
    TXPCustomControl::MouseUp(button, shift, x, y);
}

void TCustomXPEdit::StopMouseSelection() { FMouseSelecting = false; }

// ---- Context menu ----

void TCustomXPEdit::DoContextPopup(POINT mousePos, bool& handled) {
    // A menu assigned to the edit takes precedence over the shared one.
    if (FPopupMenu) {
        TXPCustomControl::DoContextPopup(mousePos, handled);
        return;
    }
    if (OnContextPopup) OnContextPopup(this, mousePos, handled);
    if (handled) return;
    TEditMenu& m = EditMenu();
    if (!m.Menu) return;
    handled = true;
    const bool selected = SelLength() > 0;
    m.Undo->SetEnabled(CanUndo());
    m.Cut->SetEnabled(selected);
    m.Copy->SetEnabled(selected);
    m.Paste->SetEnabled(IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT));
    m.Delete->SetEnabled(selected);
    m.SelectAll->SetEnabled(SelLength() != int(FText.size()));
    // The menu serves many edits, so its handlers are bound to this one each time it opens. They
    // hold a plain pointer, so the edit must exist for as long as they can be called.
    m.Undo->OnClick = [this](TObject*) { Undo(); };
    m.Cut->OnClick = [this](TObject*) { CutToClipboard(); };
    m.Copy->OnClick = [this](TObject*) { CopyToClipboard(); };
    m.Paste->OnClick = [this](TObject* sender) { PasteFromClipboard(sender); };
    m.Delete->OnClick = [this](TObject*) { DeleteSelection(); };
    m.SelectAll->OnClick = [this](TObject*) { SelectAll(); };
    const POINT screen = ClientToScreen(mousePos);
    m.Menu->SetPopupComponent(this);
    m.Menu->Popup(screen.x, screen.y);
}

TPopupMenu* TCustomXPEdit::SharedEditMenu() { return EditMenu().Menu; }

// ---- Messages ----

void TCustomXPEdit::WMGetText(TMessage& message) {
    auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
    const int size = int(message.WParam);
    if (!buffer || size <= 0) {
        message.Result = 0;
        return;
    }
    const std::u16string text = GetWideText();
    // The size includes the terminator, so one unit is set aside. For "A" and a surrogate pair, a
    // buffer of 3 leaves room for 2 units, and only "A" is copied, since half a pair would not be
    // a character.
    const int count = WholeCharUnits(text, std::min(int(text.size()), size - 1));
    std::copy_n(text.data(), size_t(count), buffer);
    buffer[count] = 0;
    message.Result = count;
}

void TCustomXPEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_GETTEXT: WMGetText(message); return;
        case WM_GETTEXTLENGTH: message.Result = LRESULT(GetWideText().size()); return;
        case WM_SETTEXT:
            SetText(message.LParam ? rtl::Utf16ToUtf8(reinterpret_cast<const char16_t*>(message.LParam)) : std::string());
            message.Result = 1;
            return;
        case WM_GETDLGCODE:
            TXPCustomControl::Dispatch(message);
            // Without these flags a dialog would use the arrow keys to move between controls.
            message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
            return;
        case CM_TEXTCHANGED:
            // Text set from outside is shown with the caret at its end and reported. InsertText
            // and DeleteForward place the caret and call Change themselves, so nothing happens
            // during their edits.
            if (!FInternalEdit) {
                SetFirstVisible(0);
                SetCaretPos(int(Shown().size()));
                Change();
            }
            return;
        case CM_ENTER:
            TXPCustomControl::Dispatch(message);
            // A non-negative state means the left button is up. When the edit is entered by a
            // click, the mouse decides the selection.
            if (FAutoSelect && GetKeyState(VK_LBUTTON) >= 0)
                SelectAll();
            else
                ScrollToCaret();
            return;
        case WM_SETFOCUS:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            // Windows has one caret for each message queue, so an edit holds it just while it has
            // the focus.
            CreateEditCaret();
            return;
        case WM_KILLFOCUS:
            TXPCustomControl::Dispatch(message);
            DestroyEditCaret();
            Invalidate();
            return;
        case WM_SIZE:
            TXPCustomControl::Dispatch(message);
            // A new width changes how much text fits, so the caret may need scrolling back into
            // view.
            if (HandleAllocated()) ScrollToCaret();
            return;
        case WM_LBUTTONDBLCLK: {
            TXPCustomControl::Dispatch(message);
            const RECT r = GetEditRect();
            const POINT pt{message.XPos(), message.YPos()};
            if (PtInRect(&r, pt)) SelectWordAt(CharIndexAt(pt.x));
            return;
        }
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // A menu taking the mouse ends the selection as a modal form does: no later move
            // with no button held moves the caret.
            if (LosesHeldMouse(message)) StopMouseSelection();
            TXPCustomControl::Dispatch(message);
            return;
        case WM_IME_COMPOSITION: WMImeComposition(message); return;
        case WM_IME_NOTIFY: WMImeNotify(message); return;
        default: break;
    }
    DispatchPaintMessage(message);
}
