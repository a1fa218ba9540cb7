#pragma once
// The library's edits as tree-list cell editors. A grid with EnableUnicodeSupport edits its text
// cells with TdxInplaceTreeListTextEditW, the library's own wide-text edit (TCustomXPEdit: its
// caret, selection, undo, clipboard, input method and shared context menu), which keeps the
// tree's cell-editor contract besides:
// - the tree's key handling runs first: navigation keys, Tab, Enter and Esc go to the tree;
// - it always draws the classic look, whatever the library's theme mode, and never erases;
// - typed and pasted text is filtered only by read-only and the maximum length;
// - it reports itself modified while its text differs from the text the tree loaded into it.
// TXPDXCustomButtonEdit is the same over the button edit (Ctrl+Enter clicks the button).
//
// The unit's start-up puts the three wide editors (text here, drop-down and pick in XPDXCombo)
// into the tree list's wide-editor slots; its shut-down empties them.
#include "platform/dx/TreeListEdit.h"
#include "rtl/xp/XPEdits2.h"

#include <string>
#include <utility>

// The cell-editor contract over one of the library's edits.
template <class TEdit>
class TXPDXInplace : public TEdit, public TdxCellEditor {
public:
    template <class... TArgs>
    explicit TXPDXInplace(TComponent* owner, TArgs&&... args) : TEdit(owner, std::forward<TArgs>(args)...) {
        this->SetBorderStyle(bsNone);
        // Frame widths of the classic look: no border, a margin of one pixel.
        this->FBorderWidth = 0;
        this->FMargin = 1;
        this->ClearUndo();
    }

    TWinControl& EditorControl() override { return *this; }
    bool EditorReadOnly() const override { return this->ReadOnly(); }
    void SetEditorReadOnly(bool value) override { this->SetReadOnly(value); }
    void SetEditorCharCase(TEditCharCase value) override { this->SetCharCase(value); }
    void SetEditorMaxLength(int value) override { this->SetMaxLength(value); }
    void ClearEditorUndo() override { this->ClearUndo(); }
    std::u16string GetEditingText() override { return Oem(this->WideText()); }
    // A different text replaces the edit's, with its text-changed notification, and repaints.
    void SetEditingText(const std::u16string& value) override {
        const std::u16string text = Oem(value);
        if (text == this->WideText()) return;
        LockChange();
        try {
            this->SetWideText(text);
        } catch (...) {
            UnlockChange();
            throw;
        }
        UnlockChange();
        this->Invalidate();
    }
    void SelectAllText() override { this->SelectAll(); }
    // Modified: the text differs from the one the tree loaded (cleared by SetIsModified(False)).
    bool IsModified() override { return TEdit::IsModified(); }
    bool IsModified() const override { return const_cast<TXPDXInplace*>(this)->TEdit::IsModified(); }
    void SetIsModified(bool value) override {
        TdxCellEditor::SetIsModified(value);
        if (!value) this->ResetModified();
    }
    void Change() override {
        TEdit::Change();
        DoChange();
    }
    int EditThemeMode() const override { return 0; }

protected:
    void KeyDown(WORD& key, TShiftState shift) override {
        if (PassKeyToTree(key, shift)) return;
        TEdit::KeyDown(key, shift);
    }
    void KeyPress(char16_t& key) override {
        // Enter, Esc and Tab did their work as keys.
        if (this->TreeList() && (key == u'\r' || key == 27 || key == u'\t')) {
            key = 0;
            return;
        }
        TEdit::KeyPress(key);
    }
    void Dispatch(TMessage& message) override {
        switch (message.Msg) {
            case WM_ERASEBKGND:
                message.Result = 1;
                return;
            case WM_GETDLGCODE:
                TEdit::Dispatch(message);
                message.Result |= DLGC_WANTALLKEYS | DLGC_WANTTAB;
                return;
            case WM_KILLFOCUS:
                TEdit::Dispatch(message);
                FocusLost(reinterpret_cast<HWND>(message.WParam));
                return;
            default: TEdit::Dispatch(message);
        }
    }
};

class TCustomXPDXEdit : public TXPDXInplace<TCustomXPEdit> {
public:
    using TXPDXInplace<TCustomXPEdit>::TXPDXInplace;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TXPDXEdit : public TCustomXPDXEdit {
public:
    using TCustomXPDXEdit::TCustomXPDXEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// The button of the in-place button edits: the edit library's button.
using TXPDXEditButton = TXPEditButton;

// The in-place edit with a button at its right edge; Ctrl+Enter clicks it and stays with the edit.
class TXPDXCustomButtonEdit : public TXPDXInplace<TCustomXPButtonEdit> {
public:
    using TXPDXInplace<TCustomXPButtonEdit>::TXPDXInplace;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TBitmap* GetButtonGlyph(TXPEditButton* button) override { return XPEditGlyphs::Ellipsis(); }
    bool WantsKey(WORD key, TShiftState shift) override { return IsButtonKey(key, shift); }
    // Ctrl+Enter alone (the library's button edit already claims it from the form).
    static bool IsButtonKey(WORD key, TShiftState shift);
};

// Puts the three wide editors into the tree list's slots (the unit's start-up), and takes them out.
void InstallXPDXEditors();
void RemoveXPDXEditors();

// The wide-text editor of a grid's text columns.
class TdxInplaceTreeListTextEditW : public TXPDXEdit {
public:
    using TXPDXEdit::TXPDXEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
