/*
 * Declares a label that draws itself in Paint and windowed buttons, edits and check boxes that
 * draw in PaintWindow on the HDC they are given. Messages reach the controls through Dispatch,
 * which updates the state that the painting later reads. The edit carries the most state: its
 * text, caret, selection, scroll offset and undo text depend on each other, so they should change
 * through its private helpers. TLabel, TEdit and TCheckBox add only a class record to their
 * TCustom base, so behaviour belongs in that base.
 */
#pragma once
// The standard controls, drawn by the toolkit in the classic look: labels, push buttons, edits
// and check boxes.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ModalResult.h"

using TLeftRight = TAlignment;
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    // Has no field of its own: it is the inverse of csOpaque in FControlStyle, so a change to that
    // style changes this answer too.
    bool Transparent() const { return !FControlStyle.Contains(csOpaque); }
    void SetTransparent(bool value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value);
    void SetAutoSize(bool value) override;
    void Dispatch(TMessage& message) override;

    // Draws the caption into rect with DrawText flags (DT_CALCRECT measures).
    virtual void DoDrawText(RECT& rect, UINT flags);
    // Virtual, so a subclass can show text that differs from its Caption.
    virtual std::string GetLabelText() const { return Caption(); }
    void AdjustBounds();

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    // Null when no control is linked. The pointer is a plain reference and does not keep the
    // control alive.
    TWinControl* FFocusControl = nullptr;
};

// Without its own ClassType override a TLabel would report the record of TCustomLabel.
class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// Common base of TButton and TCustomCheckBox, holding the word-wrap flag they share; painting is
// left to them.
class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

protected:
    bool FWordWrap = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    // Clicks as a user's click does (the form takes the button's modal result first).
    void Click() override;
    void Dispatch(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;

protected:
    void PaintWindow(HDC dc) override;
    // FActive is held apart from FDefault, so the two can differ.
    bool IsActive() const { return FActive; }

    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
    bool FPressed = false;
    bool FSpacePressed = false;
    TModalResult FModalResult = mrNone;
};

// Edits and paints its text itself instead of wrapping the system's edit window, which is why it
// answers messages such as WM_SETTEXT, WM_UNDO and WM_PASTE in Dispatch.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    bool ReadOnly() const { return FReadOnly; }
    // Typing, cut, paste and undo check this flag. ReplaceSelection does not, so SetSelText still
    // writes into a read-only edit.
    void SetReadOnly(bool value) { FReadOnly = value; }
    char16_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    // Positions count UTF-16 units of the text.
    int SelStart() const { return FSelStart; }
    // Drops the current selection, so set SelStart before SelLength.
    void SetSelStart(int value);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int value);
    // Returns UTF-8, so its byte count can differ from SelLength: a selected "é" has length 1 but
    // gives 2 bytes.
    std::string SelText() const;
    void SetSelText(const std::string& value);
    void SelectAll();
    void ClearSelection();
    void Clear();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    std::u16string WideText() const { return FWide; }
    // One step of undo (Ctrl+Z, Alt+Backspace, WM_UNDO): back to the text before the run of
    // edits since the text was set or last undone; undoing again goes forward. Setting the text
    // by code forgets it; a read-only edit cannot undo.
    bool CanUndo() const { return FCanUndo && !FReadOnly; }
    void Undo();
    void ClearUndo();

    // Runs after the text has really changed, whether by the user or by code; storing an equal
    // text does not call it.
    TNotifyEvent OnChange;

    void Dispatch(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

protected:
    void TextChanged(const std::string& value) override;
    void PaintWindow(HDC dc) override;
    virtual void Change();
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void AdjustHeight();

private:
    std::u16string Displayed() const;
    int TextX(int index) const;
    int IndexAt(int x) const;
    // The common path of typing, deleting and pasting; it applies the case and length rules and
    // saves the undo text.
    void ReplaceSelection(const std::u16string& text);
    // The one place that stores FWide, and with it the UTF-8 copy in FText.
    void SetWide(std::u16string text, bool notify);
    void MoveCaret(int index, bool extend);
    void UpdateCaret();
    void ScrollToCaret();

    // The text that all positions index into. A password character changes only what is drawn and
    // measured, not this string.
    std::u16string FWide;
    // Counts UTF-16 units; 0 means no limit.
    int FMaxLength = 0;
    bool FReadOnly = false;
    char16_t FPasswordChar = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FModified = false;
    int FSelStart = 0;
    int FSelLength = 0;
    // The end of the selection that stays put while FCaret moves. FSelStart is the smaller of the
    // two and FSelLength their distance: anchor 5 and caret 2 give start 2 and length 3.
    int FAnchor = 0;
    int FCaret = 0;
    // Pixels of text hidden to the left of the client area.
    int FScroll = 0;
    // True from a left press until the button is released, while mouse moves extend the selection.
    bool FSelecting = false;
    // The text the next Undo brings back; each Undo swaps it with the current text.
    std::u16string FUndoText;
    bool FCanUndo = false;
    bool FUndoPending = true;  // the next edit first saves the text
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TCustomCheckBox : public TButtonControl {
public:
    explicit TCustomCheckBox(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value);
    // A grayed box counts as not checked, so read State where the third state matters.
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return FAllowGrayed; }
    // Stores the flag only; a box that is already grayed stays so when this is turned off.
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    // TLeftRight is just another name for TAlignment, so the compiler accepts any TAlignment value
    // here.
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight value);
    virtual void Toggle();
    void Dispatch(TMessage& message) override;

protected:
    void PaintWindow(HDC dc) override;

    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightJustify;
    bool FPressed = false;
};

class TCheckBox : public TCustomCheckBox {
public:
    using TCustomCheckBox::TCustomCheckBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// Draws a caption with its accelerator underlined, greyed when disabled (the classic look).
void DrawCaptionText(HDC dc, const std::string& caption, RECT& rect, UINT flags, bool enabled, TColor color);
