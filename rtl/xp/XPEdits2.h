#pragma once
// The library's single-line edit. TCustomXPEdit is no wrapper of a system edit: it keeps its own
// UTF-16 text and draws it itself, with its own caret, selection, scrolling, one-level undo,
// clipboard transfer, input-method handling and a context menu shared by all edits. TXPEdit
// publishes it with number formats; the spin edits add a pair of spin buttons that step an
// integer.
//
// Positions count UTF-16 units (position p lies between unit p-1 and unit p), but every caret
// step, deletion and cut moves over whole characters, so no edit leaves half a surrogate pair.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/xp/XPControls.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPTypes.h"

#include <array>
#include <string>

class TPopupMenu;

enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese, imSHanguel, imHanguel };

// States of the themed edit element (visual styles), as GetThemedEditState answers them.
enum TThemedEditState {
    teEditTextNormal = 1,
    teEditTextHot,
    teEditTextSelected,
    teEditTextDisabled,
    teEditTextFocused,
    teEditTextReadOnly,
    teEditTextAssist
};

// One run of visible text drawn in one colour pair: units [Start, End), drawn from unit DrawFrom
// (one early, so the overhang of the character before the run shows).
struct TEditTextRun {
    int Start = 0;
    int End = 0;
    int DrawFrom = 0;
    bool operator==(const TEditTextRun&) const = default;
};
// The visible units [first, end) split around the selection [selStart, selEnd): before it, the
// selection, after it (empty runs where the selection lies outside the visible part).
std::array<TEditTextRun, 3> SplitEditTextRuns(int first, int end, int selStart, int selEnd);

// Whole characters of UTF-16 text.
namespace XPEditText {
// The position after the character at p (p itself at the end).
int NextCharPos(const std::u16string& text, int p);
// The position before the character that ends at p (0 at the start).
int PrevCharPos(const std::u16string& text, int p);
// p, or p - 1 when p lies inside a surrogate pair.
int CharStart(const std::u16string& text, int p);
// At most n units of text from its start, one fewer when the n-th would split a pair.
int WholeCharUnits(const std::u16string& text, int n);
// Lone surrogates replaced by U+FFFD.
std::u16string ReplaceLoneSurrogates(std::u16string text);
}  // namespace XPEditText

class TCustomXPEdit : public TXPCustomControl {
public:
    explicit TCustomXPEdit(TComponent* owner);
    ~TCustomXPEdit() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- New virtual operations, in their slot order ----
    // Text in the system code page (UTF-8); clears the undo state.
    virtual void SetText(const std::string& value);
    virtual void SetTransparent(bool value);
    // Moves the caret; with Shift down or a mouse selection running the selection follows it.
    virtual void SetCaretPos(int p);
    virtual void CreateEditCaret();
    virtual void DestroyEditCaret();
    virtual void SetHotLook(bool hot);
    // The area of the edit's buttons, which painting leaves alone (empty here).
    virtual RECT GetButtonRect();
    // Typing, pasting and input-method results: replaces the selection, filtered and cut.
    virtual void InsertText(std::u16string s);
    virtual void StopMouseSelection();
    // The text area: the client area less border and margin (and 2 pixels at the bottom in
    // the XP look).
    virtual RECT GetEditRect();
    virtual void DrawTextPart(const RECT& r, TColor background, TColor frameColour, TColor selTextColour,
                              TColor selBackground, TColor textColour);
    virtual TThemedEditState GetThemedEditState();
    virtual void UpdateCursor();
    virtual int GetTextHeight();
    virtual void NumberFormatChanged() {}
    // Empties the text without notification.
    virtual void Clear();
    virtual void PasteFromClipboard(TObject* sender);
    virtual void SelectAll();
    // The width that shows the whole text.
    virtual int GetAutoWidth();
    // Raises OnChange unless loading or locked.
    virtual void Change();

    // The look the edit draws in: the library's theme mode, unless a descendant keeps one look.
    virtual int EditThemeMode() const;

    // ---- Text ----
    std::string GetText() const override;
    std::u16string GetWideText() const;
    // Stores the text; when it changed, CM_TEXTCHANGED moves the caret to its end and raises Change.
    void SetWideText(const std::u16string& s);
    // The one place that replaces the text, without notification.
    void StoreText(std::u16string s);
    const std::u16string& WideText() const { return FText; }
    // What is drawn and measured: the text, or the password character once per unit of it.
    const std::u16string& DisplayText() const { return Shown(); }

    // ---- Selection and caret ----
    int SelStart() const { return std::min(FSelAnchor, FSelEnd); }
    int SelLength() const { return std::abs(FSelEnd - FSelAnchor); }
    std::u16string GetSelText() const { return FText.substr(size_t(SelStart()), size_t(SelLength())); }
    void SetSelStart(int p);
    void SetSelLength(int n);
    int CaretPos() const { return FCaretPos; }
    int SelAnchor() const { return FSelAnchor; }
    int SelEnd() const { return FSelEnd; }
    void MoveCaret(int p);
    void ScrollToCaret();
    int FirstVisible() const { return FFirstVisible; }
    int VisibleCount() const { return FVisibleCount; }
    int FullVisibleCount() const { return FFullVisibleCount; }
    void SetFirstVisible(int i);
    // The x (client coordinates) where the caret stands at a position.
    int PositionX(int p);
    // The character boundary nearest to x (client coordinates); may lie left of the first
    // visible character.
    int CharIndexAt(int x);
    int WordLeftPos();
    int WordRightPos();
    void SelectWordAt(int p);

    // ---- Editing ----
    void DeleteSelection();
    // n units before or after the caret, widened to whole characters.
    void DeleteBackward(int n);
    void DeleteForward(int n);
    void Undo();
    bool CanUndo() const { return FUndoAvailable && !FReadOnly; }
    void ClearUndo();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteText();

    // ---- Properties ----
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = value; }
    char16_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value) { FCharCase = value; }
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool value) { FOEMConvert = value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value);
    bool Transparent() const { return FTransparent; }
    void SetAutoSize(bool value) override;
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode value) { FImeMode = value; }
    const std::string& ImeName() const { return FImeName; }
    void SetImeName(const std::string& value) { FImeName = value; }
    TNumberTypeEx NumberType() const { return FNumberType; }
    void SetNumberType(TNumberTypeEx value);
    TRadix NumberRadix() const { return FNumberRadix; }
    void SetNumberRadix(TRadix value);
    TPrecision NumberPrecision() const { return FNumberPrecision; }
    void SetNumberPrecision(TPrecision value);
    // The text read and written as a number of the current format ("." separates decimals).
    long double GetNumberValue();
    void SetNumberValue(long double value);

    int BorderWidthMetric() const { return FBorderWidth; }
    int MarginMetric() const { return FMargin; }
    int TextHeightMetric() const { return FTextHeight; }
    bool Hot() const { return FHot; }
    // While above 0, Change raises nothing / typed characters are left alone.
    int& ChangeLock() { return FChangeLock; }
    int& KeyPressLock() { return FKeyPressLock; }

    bool IsModified() override;
    void ResetModified() override;
    void Invalidate() override;
    void Dispatch(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;

    TNotifyEvent OnChange;

    // The shared context menu while it exists (nil before the first edit), for scripts and tests.
    static TPopupMenu* SharedEditMenu();
    // The transparent edits the window hook watches, and whether the hook is installed.
    static int TransparentEditCount();
    static bool TransparentEditHookInstalled();
    // Removes the hook and forgets the list (the unit's shut-down).
    static void ReleaseTransparentEdits();

protected:
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoContextPopup(POINT mousePos, bool& handled) override;
    void TextChanged(const std::string& value) override;

    // The height the font needs, applied when AutoSize is set or the control is lower.
    void AdjustHeight();
    HDC MeasureDC();
    // Widths of display units [from, to) with the canvas font.
    int TextWidth(int from, int to);
    // Characters from i that fit into the text area: wholly, or with the one crossing its edge.
    int CountFittingChars(int i, bool partial);
    int FirstVisibleForCaret(int p);
    void UpdateCaretPos();
    void RefreshView();
    void EditColours(TColor& background, TColor& frame, TColor& selText, TColor& selBackground, TColor& text);
    void SetEditFont();

    const std::u16string& Shown() const { return FPasswordChar ? FDisplayText : FText; }
    // The edit's own handling of a typed character (OnKeyPress has run already).
    void TypeChar(char16_t c) { CharTyped(c); }

    std::u16string FText;
    // The password characters while PasswordChar is set (empty otherwise).
    std::u16string FDisplayText;
    int FCaretPos = 0;
    int FSelAnchor = 0;
    int FSelEnd = 0;
    int FFirstVisible = 0;
    int FVisibleCount = 0;
    int FFullVisibleCount = 0;
    bool FMouseSelecting = false;
    std::u16string FUndoText;
    bool FUndoAvailable = false;
    bool FUndoPending = true;
    std::u16string FSavedText;
    std::u16string FImeResult;
    int FImeResultBytes = 0;
    // A high surrogate typed on its own, waiting for the low one that completes it.
    char16_t FPendingHighSurrogate = 0;
    bool FInternalEdit = false;
    bool FHot = false;
    int FChangeLock = 0;
    int FKeyPressLock = 0;
    int FBorderWidth = 0;
    int FMargin = 1;
    int FTextHeight = 0;

    bool FReadOnly = false;
    int FMaxLength = 0;
    char16_t FPasswordChar = 0;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    TEditCharCase FCharCase = ecNormal;
    bool FOEMConvert = false;
    TBorderStyle FBorderStyle = bsSingle;
    bool FHotTrack = false;
    bool FTransparent = false;
    TImeMode FImeMode = imDontCare;
    std::string FImeName;
    TNumberTypeEx FNumberType = ntNone;
    TRadix FNumberRadix = rdxDecimal;
    TPrecision FNumberPrecision = 3;

private:
    void WMGetText(TMessage& message);
    void DispatchPaintMessage(TMessage& message);
    void WMImeComposition(TMessage& message);
    void WMImeNotify(TMessage& message);
    void CharTyped(char16_t c);
    void RebuildDisplayText();
    void EraseParentUnderEdit();
    void PaintWhatLiesBehind(HDC dc);
    // Takes the edit out of the transparent-edit list.
    void ReleaseTransparency();
    void ConvertNumberText(const std::function<void()>& change);
};

class TXPEdit : public TCustomXPEdit {
public:
    using TCustomXPEdit::TCustomXPEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// ---- Spin edits ----

class TBaseXPSpinEdit : public TCustomXPEdit, public TXPUpDownTarget {
public:
    explicit TBaseXPSpinEdit(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // New virtual operations, in their slot order.
    virtual void ValidateValue() = 0;
    virtual void StepUp() = 0;
    virtual void StepDown() = 0;
    virtual bool IsValidChar(char16_t key);

    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    TXPUpDown* UpDown() const { return FUpDown; }

    // What the pair asks of the edit it sits in.
    bool UpDownReadOnly() override;
    void UpDownStepUp() override;
    void UpDownStepDown() override;

    RECT GetEditRect() override;
    RECT GetButtonRect() override;
    int GetAutoWidth() override;
    void AdjustClientRect(RECT& rect) override;
    void Dispatch(TMessage& message) override;
    void SetTransparent(bool value) override;
    // The pair is shown unless the edit is transparent and neither it nor the pair is focused or hot.
    void UpdateButtonVisibility();

protected:
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;

    bool FEditorEnabled = true;
    TXPUpDown* FUpDown = nullptr;

private:
    bool ButtonsShown() const;
};

class TCustomXPSpinEdit : public TBaseXPSpinEdit {
public:
    explicit TCustomXPSpinEdit(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void ValidateValue() override;
    void StepUp() override;
    void StepDown() override;

    // V clamped to MinValue..MaxValue (first up to MinValue, then down to MaxValue, so MaxValue
    // wins when they cross); nothing is clamped while both are 0.
    int CheckValue(int64_t v) const;
    // The text as an integer, in or out of the bounds: MinValue for text that is no integer;
    // digits beyond the 32-bit range read as its nearest limit.
    int GetValue() const;
    // The value as it will read once the focus leaves: GetValue brought into the bounds.
    int BoundedValue() const { return CheckValue(GetValue()); }
    void SetValue(int64_t v);
    // The text as an integer as it stands, in or out of the bounds: where a step starts from.
    int64_t TextValue() const;
    int MinValue() const { return FMinValue; }
    void SetMinValue(int value) { FMinValue = value; }
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value) { FMaxValue = value; }
    int Increment() const { return FIncrement; }
    void SetIncrement(int value) { FIncrement = value; }

protected:
    int FMinValue = 0;
    int FMaxValue = 0;
    int FIncrement = 1;
};

class TXPSpinEdit : public TCustomXPSpinEdit {
public:
    using TCustomXPSpinEdit::TCustomXPSpinEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};


// ---- Button edits ----
// An edit with a small button glued to its right edge (a picker, a file chooser, a combo box's
// drop-down). The edit paints the button: in the classic look as a push button, in the XP look
// from a cell of the "XPCOMBOBUTTON" skin, then the glyph the edit names for it.

class TCustomXPButtonEdit;

class TXPEditButton : public TSpeedButton {
public:
    explicit TXPEditButton(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The mouse is over the button.
    bool Hot() const { return FHot; }
    // The skin cell: 4 disabled, 3 pressed, 2 hot, 1 otherwise.
    int GetButtonState() const;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    TCustomXPButtonEdit* Edit() const;
    bool FHot = false;
};

class TCustomXPButtonEdit : public TCustomXPEdit {
public:
    explicit TCustomXPButtonEdit(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- New virtual operations, in their slot order ----
    // The button's face in the current look, then its glyph.
    virtual void DrawButtonFrame(TXPEditButton* button);
    // The glyph's half for the edit's state, centred in r (one pixel lower and to the right while
    // pressed in the classic look).
    virtual void DrawButtonGlyph(TXPEditButton* button, const RECT& r);
    // Show, unless the edit is transparent and neither it nor its main button is focused or hot.
    virtual bool GetButtonVisible(TXPEditButton* button, bool show);
    // What a click on the main button does when OnButtonClick is not assigned.
    virtual void ButtonClick() {}
    // Presses the main button by code (Ctrl+Enter).
    virtual void ClickButton();
    virtual TBitmap* GetButtonGlyph(TXPEditButton* button) = 0;
    virtual void UpdateButton();

    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool value);
    TXPEditButton* Button() const { return FButton; }
    TNotifyEvent OnButtonClick;

    RECT GetButtonRect() override;
    RECT GetEditRect() override;
    int GetAutoWidth() override;
    void SetTransparent(bool value) override;
    void AdjustClientRect(RECT& rect) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    // Paints the margin lines left of a button at x = left.
    void PaintButtonMargin(int left);

    bool FShowButton = true;
    TXPEditButton* FButton = nullptr;
};

// The glyphs and the button skin the edits share, loaded by the first that draws.
namespace XPEditGlyphs {
TBitmap* ComboArrow();     // "XPCOMBO"
TBitmap* StdComboArrow();  // "STDCOMBO"
TBitmap* Ellipsis();       // "XPELLIPSIS"
TBitmap* FileName();       // "XPFILENAME"
TBitmap* Directory();      // "XPDIR"
HBITMAP ButtonSkin();      // "XPCOMBOBUTTON"
void Free();
}  // namespace XPEditGlyphs

// Frees the unit's shared context menu and window hook (the library's shut-down).
void FinishXPEdits();
