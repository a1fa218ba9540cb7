// How each column kind edits its cells: the editor it makes, the settings it hands over, and how
// a value goes in and out. With the tree's EnableUnicodeSupport the library's wide-text editors
// take the place of the own ones for text, drop-down (image) and pick columns, when registered.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

#include <algorithm>

namespace {
// The library's editor of the kind when the tree asks for wide editing and one is registered.
TdxCellEditor* WideEditor(TdxTreeListColumn& column, TdxWideEditorKind kind, TComponent* owner) {
    // A column in no tree has no such setting to ask for, so it ends up with its own editor.
    if (!column.TreeList() || !column.TreeList()->EnableUnicodeSupport()) return nullptr;
    const TdxInplaceEditFactory& factory = WideInplaceEditor(kind);
    // Nil, from an empty factory too, sends the caller on to its own editor class.
    return factory ? factory(owner) : nullptr;
}
}  // namespace

TdxCellEditor* TdxTreeListColumn::CreateEditor(TComponent* owner) {
    if (TdxCellEditor* wide = WideEditor(*this, wekText, owner)) return wide;
    return new TdxInplaceTreeListTextEdit(owner);
}

void TdxTreeListColumn::PrepareEditor(TdxCellEditor& editor) {
    // The flag is or-ed in, so the column can make an editor read-only but never lifts a read-only
    // state the editor already has.
    editor.SetEditorReadOnly(editor.EditorReadOnly() || FReadOnly);
    editor.OnEditChange = OnChange;
    editor.OnValidate = OnValidate;
    editor.SetEditorCharCase(FCharCase);
    editor.SetEditorMaxLength(FMaxLength);
    editor.SetOemConvert(FOEMConvert);
    // In no tree there is no parent font to take, and the editor keeps the one it has.
    if (FTreeList) editor.EditorControl().Font().Assign(FParentFont ? &FTreeList->Font() : &FFont);
}

void TdxTreeListColumn::LoadEditorValue(TdxCellEditor& editor, TdxTreeListNode* node) {
    // Loads CellValue, not DisplayText: for an image column the latter is the text drawn beside
    // the image, while editing works on the stored value.
    editor.SetEditingText(CellValue(node));
}

void TdxTreeListColumn::StoreValue(TdxTreeListNode* node, const std::u16string& value) {
    // With Index 2 and DataIndexOverride 5 the value goes to text 5 of the node; without an
    // override it goes to text 2.
    if (node) node->SetValues(DataIndex(), value);
}

// ---- Spin ----

TdxCellEditor* TdxTreeListSpinColumn::CreateEditor(TComponent* owner) { return new TdxInplaceTreeListSpinEdit(owner); }

void TdxTreeListSpinColumn::PrepareEditor(TdxCellEditor& editor) {
    TdxTreeListColumn::PrepareEditor(editor);
    // An editor of another class gets the common settings only.
    if (auto* spin = dynamic_cast<TdxInplaceTreeListSpinEdit*>(&editor)) spin->SetRange(FMinValue, FMaxValue, FIncrement);
}

// ---- Pick ----

TdxCellEditor* TdxTreeListPickColumn::CreateEditor(TComponent* owner) {
    if (TdxCellEditor* wide = WideEditor(*this, wekPick, owner)) return wide;
    return new TdxInplaceTreeListPickEdit(owner);
}

void TdxTreeListPickColumn::PrepareEditor(TdxCellEditor& editor) {
    TdxTreeListColumn::PrepareEditor(editor);
    std::vector<std::u16string> items;
    items.reserve(size_t(FItems->Count()));
    for (int i = 0; i < FItems->Count(); ++i) items.push_back(velmora::rtl::Utf8ToUtf16(FItems->Strings(i)));
    if (FItemsSorted) {
        const bool caseSensitive = FCaseSensitive;
        // Sorts the converted copy, so FItems keeps its own order here. The sort is stable: items
        // that compare equal stay in list order, so without case sensitivity "b", "A", "a" becomes
        // "A", "a", "b".
        std::stable_sort(items.begin(), items.end(), [caseSensitive](const std::u16string& a, const std::u16string& b) {
            const std::string x = velmora::rtl::Utf16ToUtf8(a), y = velmora::rtl::Utf16ToUtf8(b);
            return (caseSensitive ? AnsiCompareStr(x, y) : AnsiCompareText(x, y)) < 0;
        });
    }
    // Called through the base class, with no cast, because the editor may be the library's wide
    // one.
    editor.SetPickList(items, FCaseSensitive, FDropDownRows);
}

// ---- Image ----

TdxCellEditor* TdxTreeListImageColumn::CreateEditor(TComponent* owner) {
    if (TdxCellEditor* wide = WideEditor(*this, wekDropDown, owner)) return wide;
    return new TdxInplaceTreeListImageEdit(owner);
}

void TdxTreeListImageColumn::PrepareEditor(TdxCellEditor& editor) {
    TdxTreeListColumn::PrepareEditor(editor);
    // A wide editor need not derive from this class; then the item list, images and case setting
    // below are skipped.
    auto* list = dynamic_cast<TdxInplaceDropDownEdit*>(&editor);
    if (!list) return;
    std::vector<TdxDropDownItem>& items = list->Items();
    // Without this, preparing the same editor again would list each value twice.
    items.clear();
    for (int i = 0; i < FValues->Count(); ++i) {
        TdxDropDownItem item;
        item.Value = velmora::rtl::Utf8ToUtf16(FValues->Strings(i));
        // FValues sets the count and the other lists may be shorter: three values with image
        // indexes "4" and "x" give 4, -1 and -1. A missing description stays empty.
        item.ImageIndex = i < FImageIndexes->Count() ? StrToIntDef(FImageIndexes->Strings(i), -1) : -1;
        if (i < FDescriptions->Count()) item.Description = velmora::rtl::Utf8ToUtf16(FDescriptions->Strings(i));
        items.push_back(std::move(item));
    }
    // The column's own images win over the tree's; with neither, the editor gets nil.
    list->SetImages(FImages ? FImages : (TreeList() ? TreeList()->Images() : nullptr));
    list->SetCaseSensitive(true);
}
