#pragma once
// The in-place editors of tree-list cells. TdxInplaceEdit is the contract every cell editor
// keeps (the control library's wide-text editors derive from it too); the tree's own editors are
// a text editor (text and date columns), a spin editor, and two drop-down editors: the pick
// editor (the column's items) and the image editor (values shown with image and description).
//
// The tree opens an editor over the focused cell, hands it the column's settings and the cell's
// text, and takes the text back on a commit. The editor passes navigation keys (Up, Down, Page
// Up, Page Down, Tab with aoTabThrough) to the tree after committing; Enter commits, Esc cancels.
//
// Each kind of editor also draws the cells it is not editing (its DrawCell, which columns hand the
// tree as their painter), so a cell looks the same before, during and after an edit.
//
// A drop-down list shows in a window of its own that is never activated and never takes the
// focus; the keys stay with the editor, and a mouse hook closes the list on a click outside.
#include "platform/dx/TreeListTypes.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the tree asks of the editor of a cell, whatever control it is: the tree's own editors
// below keep it through TdxInplaceEdit, and the control library's wide-text editors keep it too.
class TdxCellEditor {
public:
    // The editor's window, which the tree places, shows, focuses and frees.
    virtual TWinControl& EditorControl() = 0;

    // The tree the editor works for (set when the tree opens it).
    TdxTreeList* TreeList() const { return FTreeList; }
    void SetTreeList(TdxTreeList* tree) { FTreeList = tree; }

    // ---- Settings the column hands over ----
    // The column's change handler, run by the change notification.
    TNotifyEvent OnEditChange;
    // The column's validation handler: may change the value or refuse it.
    TdxTreeListValidateEvent OnValidate;
    bool OemConvert() const { return FOemConvert; }
    void SetOemConvert(bool value) { FOemConvert = value; }
    virtual bool EditorReadOnly() const = 0;
    virtual void SetEditorReadOnly(bool value) = 0;
    virtual void SetEditorCharCase(TEditCharCase value) = 0;
    virtual void SetEditorMaxLength(int value) = 0;
    virtual void ClearEditorUndo() = 0;
    // A pick column's list: its items (sorted as it says), the case rule of lookups and the rows
    // the drop-down shows. Editors without a list ignore it.
    virtual void SetPickList(const std::vector<std::u16string>& items, bool caseSensitive, int dropDownRows) {}

    // ---- The contract ----
    // Unless loading or under the change lock: set modified and run the change handler.
    virtual void DoChange();
    virtual bool IsModified() const { return FIsModified; }
    virtual void SetIsModified(bool value) { FIsModified = value; }
    virtual std::u16string GetEditingText() = 0;
    // Sets the text without marking it modified; a different text repaints.
    virtual void SetEditingText(const std::u16string& text) = 0;
    // The whole text selected, the caret at its end.
    virtual void SelectAllText() = 0;
    virtual bool IsTextEditor() const { return true; }
    // Holds the change notification off while code changes the text.
    void LockChange() { ++FChangeLock; }
    void UnlockChange() { --FChangeLock; }
    bool ChangeLocked() const { return FChangeLock > 0; }
    bool Loading() const { return FLoading; }
    void SetLoading(bool value) { FLoading = value; }

    // The value the commit stores: the editor may correct it (a spin editor clamps it).
    virtual std::u16string CommitValue() { return GetEditingText(); }
    // Whether a key belongs to the editor rather than to the tree's navigation.
    virtual bool WantsKey(WORD key, TShiftState shift) { return false; }

protected:
    ~TdxCellEditor() = default;
    // The text as the OEM code page keeps it, while OEM conversion is on.
    std::u16string Oem(std::u16string text) const;
    // Navigation keys and Tab leave the editor for the tree, which commits first; Enter commits
    // and Esc cancels. True (the key cleared) when the tree took the key.
    bool PassKeyToTree(WORD& key, TShiftState shift);
    // The focus went elsewhere (not to a list of this editor): the edit ends as a commit.
    void FocusLost(HWND newFocus);

private:
    TdxTreeList* FTreeList = nullptr;
    bool FOemConvert = false;
    bool FIsModified = false;
    bool FLoading = false;
    int FChangeLock = 0;
};

class TdxInplaceEdit : public TCustomEdit, public TdxCellEditor {
public:
    explicit TdxInplaceEdit(TComponent* owner);
    ~TdxInplaceEdit() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TWinControl& EditorControl() override { return *this; }
    bool EditorReadOnly() const override { return ReadOnly(); }
    void SetEditorReadOnly(bool value) override { SetReadOnly(value); }
    void SetEditorCharCase(TEditCharCase value) override { SetCharCase(value); }
    void SetEditorMaxLength(int value) override { SetMaxLength(value); }
    void ClearEditorUndo() override { ClearUndo(); }
    std::u16string GetEditingText() override;
    void SetEditingText(const std::u16string& text) override;
    void SelectAllText() override;

    // A cell of a column using this kind of editor, drawn while no editor is open over it: the
    // value as stored (no character case, no password) through the tree's text painter. False
    // when the cell has no room for text. When measuring, stores the text's height and lines.
    static bool DrawCell(TdxTreeList& tree, TdxEditCellViewData& data);

protected:
    void Change() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void Dispatch(TMessage& message) override;
};

// The editor of text and date columns.
class TdxInplaceTreeListTextEdit : public TdxInplaceEdit {
public:
    using TdxInplaceEdit::TdxInplaceEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// A number within the column's range: Up and Down (and the two halves of the button at the
// right) step by the increment; the commit clamps what was typed to the range.
class TdxInplaceTreeListSpinEdit : public TdxInplaceEdit {
public:
    using TdxInplaceEdit::TdxInplaceEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void SetRange(double minValue, double maxValue, double increment);
    std::u16string CommitValue() override;
    bool WantsKey(WORD key, TShiftState shift) override { return key == VK_UP || key == VK_DOWN; }
    void Step(int direction);

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void PaintWindow(HDC dc) override;

private:
    double Clamp(double value) const;
    double FMin = 0, FMax = 0, FIncrement = 1;
};

// One line of a drop-down list.
struct TdxDropDownItem {
    std::u16string Value;        // what the cell takes
    int ImageIndex = -1;         // -1: no image
    std::u16string Description;  // shown instead of the value when not empty
};

class TdxDropDownList;

// An editor with a list under it: Alt+Down, F4 or the button at the right open and close it;
// while it shows, Up and Down choose, Enter takes the item, Esc closes it; a click on an item
// takes it, a click elsewhere closes it.
class TdxInplaceDropDownEdit : public TdxInplaceEdit {
public:
    explicit TdxInplaceDropDownEdit(TComponent* owner);
    ~TdxInplaceDropDownEdit() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    std::vector<TdxDropDownItem>& Items() { return FItems; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* images) { FImages = images; }
    // Lookups of the typed text among the items.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }
    bool DroppedDown() const;
    void DropDown();
    void CloseUp(bool accept);
    // The list's chosen line (-1 none).
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    TdxDropDownList* List() const { return FList.get(); }
    bool WantsKey(WORD key, TShiftState shift) override { return DroppedDown(); }
    void SetPickList(const std::vector<std::u16string>& items, bool caseSensitive, int dropDownRows) override;
    static constexpr int DropDownRows = 8;
    static constexpr int ButtonWidth = 16;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void PaintWindow(HDC dc) override;
    void Dispatch(TMessage& message) override;
    // The line of the text, by the editor's case rule; -1 when none.
    int FindItem(const std::u16string& text) const;

private:
    friend class TdxDropDownList;
    std::vector<TdxDropDownItem> FItems;
    TCustomImageList* FImages = nullptr;
    bool FCaseSensitive = false;
    int FItemIndex = -1;
    std::unique_ptr<TdxDropDownList> FList;
};

// The pick column's editor: its items, sorted and compared as the column says.
class TdxInplaceTreeListPickEdit : public TdxInplaceDropDownEdit {
public:
    using TdxInplaceDropDownEdit::TdxInplaceDropDownEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    // Typing at the end of the text completes it with the next item that begins with the text
    // typed so far; the completed rest is selected, so the next character types over it.
    void KeyPress(char16_t& key) override;

private:
    // The first item after the current one (wrapping round) that begins with the prefix; -1 none.
    int FindPrefix(const std::u16string& prefix);
};

// The image column's editor: the text is the value (not typed); the list shows each value's
// image and description.
class TdxInplaceTreeListImageEdit : public TdxInplaceDropDownEdit {
public:
    explicit TdxInplaceTreeListImageEdit(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    bool IsTextEditor() const override { return false; }
    // The cell's image at the left, then its text as the text editor draws it.
    static bool DrawCell(TdxTreeList& tree, TdxEditCellViewData& data);
};

// The list window of a drop-down editor.
class TdxDropDownList : public TCustomControl {
public:
    explicit TdxDropDownList(TdxInplaceDropDownEdit* edit);
    ~TdxDropDownList() override;
    int TopIndex() const { return FTopIndex; }
    int ItemHeight() const;
    int RowsShown() const;
    // The line under a client point (-1 none).
    int ItemAt(int y) const;
    void MakeVisible(int index);
    void CreateParams(TCreateParams& params) override;

protected:
    void Paint() override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheel(TShiftState shift, int delta, POINT pos) override;
    void Dispatch(TMessage& message) override;

private:
    TdxInplaceDropDownEdit* FEdit;
    int FTopIndex = 0;
};

// ---- Editors of the library's wide-text editing ----
// With EnableUnicodeSupport on, text, drop-down and pick columns make their editors from these
// process-wide slots; an empty slot keeps the tree's own editor.
enum TdxWideEditorKind { wekText, wekDropDown, wekPick };
using TdxInplaceEditFactory = std::function<TdxCellEditor*(TComponent* Owner)>;
void SetWideInplaceEditor(TdxWideEditorKind kind, TdxInplaceEditFactory factory);
const TdxInplaceEditFactory& WideInplaceEditor(TdxWideEditorKind kind);
