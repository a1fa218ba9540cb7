#pragma once
// The columns of a tree list and its bands. A column is a component owned by the form and
// parented to its tree (form files list columns as child objects of the tree); the tree keeps
// them in index order, which is also the index of their texts in every node. Display order is
// separate: band by band, in the order the user or code moved them.
//
// Kinds: text (TdxTreeListColumn), check (values that read as checked or unchecked), image
// (parallel values, image indexes and descriptions), spin (a numeric range), pick (a list of
// items) and date. How a kind edits its cells is in TreeListColumns_Editing.cpp; how it draws is here.
#include "platform/dx/TreeListTypes.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>
#include <string>

class TdxCellEditor;
struct TdxCellDisplaySettings;

class TdxTreeListColumn : public TComponent {
public:
    explicit TdxTreeListColumn(TComponent* owner);
    ~TdxTreeListColumn() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TdxTreeList* TreeList() const { return FTreeList; }
    void SetTreeList(TdxTreeList* tree);
    // Position in the tree's column collection (-1 while in no tree); setting it moves the
    // column and its texts in every node.
    int Index() const { return FIndex; }
    void SetIndex(int value);
    // Position among the visible columns from left to right; -1 when hidden.
    int VisibleIndex() const;
    // Position among the columns of its band in display order.
    int ColIndex() const;

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    // The width shown. Under aoAutoWidth it is the column's share of the client width, so a
    // narrow tree squeezes it; StoredWidth is the width as set, by which the shares are made.
    int Width() const { return FWidth; }
    int StoredWidth() const { return FStoredWidth; }
    void SetWidth(int value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value);
    // Under aoAutoWidth a fixed column is shown at its own width and the others share the rest
    // of the client width, so narrowing the tree never squeezes it; sizing it still changes it.
    bool FixedInAutoWidth() const { return FFixedInAutoWidth; }
    void SetFixedInAutoWidth(bool value);
    bool Sizable() const { return FSizable; }
    void SetSizable(bool value) { FSizable = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    int BandIndex() const { return FBandIndex; }
    void SetBandIndex(int value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TAlignment HeaderAlignment() const { return FHeaderAlignment; }
    void SetHeaderAlignment(TAlignment value);
    // Cells draw with the column's own font while ParentFont is off.
    TFont& Font() { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    TdxTreeListColumnSort Sorted() const { return FSorted; }
    void SetSorted(TdxTreeListColumnSort value);
    // Rank among the sorted columns (0 first); -1 when not sorted.
    int SortIndex() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool DisableEditor() const { return FDisableEditor; }
    void SetDisableEditor(bool value) { FDisableEditor = value; }
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = value < 0 ? 0 : value; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value) { FCharCase = value; }
    std::string FooterText() const { return FFooterText; }
    void SetFooterText(const std::string& value);
    // Typed and shown text keeps only what the OEM code page holds (handed to the editor).
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool value) { FOEMConvert = value; }
    TdxVerticalAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(TdxVerticalAlignment value);
    // Long texts break into lines at word ends instead of ending at the cell's edge.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

    // While set (>= 0), the column reads and writes node texts at that index instead of its own.
    int DataIndexOverride() const { return FDataIndexOverride; }
    void SetDataIndexOverride(int value) { FDataIndexOverride = value < 0 ? -1 : value; }
    int DataIndex() const { return FDataIndexOverride >= 0 ? FDataIndexOverride : Index(); }
    // The node whose cell the tree is drawing or editing for this column (nil otherwise).
    TdxTreeListNode* CurrentNode() const { return FCurrentNode; }
    void SetCurrentNode(TdxTreeListNode* node) { FCurrentNode = node; }

    // The text a cell of this column holds and shows.
    std::u16string CellValue(TdxTreeListNode* node) const;
    virtual std::u16string DisplayText(TdxTreeListNode* node) const { return CellValue(node); }
    // What a cell of this kind draws beside or instead of its text.
    enum TCellGlyph { cgNone, cgCheck, cgImage };
    virtual TCellGlyph CellGlyph() const { return cgNone; }

    // ---- Editing ----
    // The column's change and validation handlers, handed to its editor.
    TNotifyEvent OnChange;
    TdxTreeListValidateEvent OnValidate;
    // The editor of a cell of this column (nil: none), made while CurrentNode is the cell's node.
    virtual TdxCellEditor* CreateEditor(TComponent* owner);
    // Hands the editor the column's settings: read-only, handlers, character case, maximum length.
    virtual void PrepareEditor(TdxCellEditor& editor);
    virtual void LoadEditorValue(TdxCellEditor& editor, TdxTreeListNode* node);
    // Writes a committed value into the node (at the data index in force).
    virtual void StoreValue(TdxTreeListNode* node, const std::u16string& value);

    // ---- Drawing and per-node behaviour ----
    // The tree asks these while CurrentNode is the node concerned, so a column may answer per
    // node (or let another column answer for it).
    // How cells of the column draw: the kind's glyph, alignments, word wrap, images, check texts
    // and the painter of the editor kind the column makes.
    virtual void GetDisplaySettings(TdxCellDisplaySettings& settings);
    // What one cell shows: its text, image and check state.
    virtual void FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings);
    // Told when its editor stored a value into a node, its check cell of a node flipped, or a
    // node is about to go.
    virtual void NotifyNode(TdxTreeListNode* node, TdxNodeNotification what) {}
    // Whether a press at a point of the current node's cell acts on the cell at once (a check
    // box flips) instead of focusing it and opening an editor.
    virtual bool IsCellEvent(TMouseButton button, TShiftState shift, POINT cellPoint);

    void SetName(const std::string& name) override;
    bool HasParent() const { return true; }
    void SetParentComponent(TComponent* value) override;

protected:
    void Changed();

private:
    friend class TdxTreeList;
    friend class TdxTreeListBand;
    TdxTreeList* FTreeList = nullptr;
    int FIndex = -1;  // kept by the tree
    std::string FCaption;
    int FWidth = 100;
    int FStoredWidth = 100;  // as set; aoAutoWidth shares the client width by these
    int FMinWidth = 20;
    bool FFixedInAutoWidth = false;
    bool FSizable = true;
    bool FVisible = true;
    int FBandIndex = 0;
    TAlignment FAlignment = taLeftJustify;
    TAlignment FHeaderAlignment = taLeftJustify;
    TFont FFont;
    bool FParentFont = true;
    TdxTreeListColumnSort FSorted = csNone;
    bool FReadOnly = false;
    bool FDisableEditor = false;
    int FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    std::string FFooterText;
    bool FOEMConvert = false;
    TdxVerticalAlignment FVertAlignment = tlvaCenter;
    bool FWordWrap = false;
    int FDataIndexOverride = -1;
    TdxTreeListNode* FCurrentNode = nullptr;
    bool FCaptionIsName = true;
};

// A cell holding ValueChecked reads as checked, ValueUnchecked as unchecked, anything else as
// grayed.
class TdxTreeListCheckColumn : public TdxTreeListColumn {
public:
    explicit TdxTreeListCheckColumn(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Check cells flip instead of opening an editor.
    TdxCellEditor* CreateEditor(TComponent* owner) override { return nullptr; }
    std::string ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& value);
    std::string ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& value);
    enum TCheckState { csUnchecked, csChecked, csGrayed };
    TCheckState CheckState(TdxTreeListNode* node) const;
    TCellGlyph CellGlyph() const override { return cgCheck; }
    void GetDisplaySettings(TdxCellDisplaySettings& settings) override;
    void FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) override;

private:
    std::string FValueChecked = "True";
    std::string FValueUnchecked = "False";
};

// Values, ImageIndexes and Descriptions are parallel lists: a cell whose text equals a value
// shows the image at the same position, with the description beside it when ShowDescription is
// on. A text that is no value but a number is an image index itself; other texts show as text.
class TdxTreeListImageColumn : public TdxTreeListColumn {
public:
    explicit TdxTreeListImageColumn(TComponent* owner);
    ~TdxTreeListImageColumn() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TdxCellEditor* CreateEditor(TComponent* owner) override;
    void PrepareEditor(TdxCellEditor& editor) override;
    TStrings* Values() const { return FValues.get(); }
    TStrings* ImageIndexes() const { return FImageIndexes.get(); }
    TStrings* Descriptions() const { return FDescriptions.get(); }
    // The column's own images; the tree's Images when nil.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    bool ShowDescription() const { return FShowDescription; }
    void SetShowDescription(bool value);
    // The image of a cell (-1 none) and the text drawn beside it.
    int CellImage(TdxTreeListNode* node) const;
    std::u16string DisplayText(TdxTreeListNode* node) const override;
    TCellGlyph CellGlyph() const override { return cgImage; }
    void GetDisplaySettings(TdxCellDisplaySettings& settings) override;
    void FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    int ValuePosition(const std::u16string& text) const;
    std::unique_ptr<TStringList> FValues;
    std::unique_ptr<TStringList> FImageIndexes;
    std::unique_ptr<TStringList> FDescriptions;
    TCustomImageList* FImages = nullptr;
    bool FShowDescription = false;
};

class TdxTreeListSpinColumn : public TdxTreeListColumn {
public:
    explicit TdxTreeListSpinColumn(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TdxCellEditor* CreateEditor(TComponent* owner) override;
    void PrepareEditor(TdxCellEditor& editor) override;
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    double Increment() const { return FIncrement; }
    void SetIncrement(double value) { FIncrement = value; }

private:
    double FMinValue = 0;
    double FMaxValue = 0;  // no range while both are 0
    double FIncrement = 1;
};

class TdxTreeListPickColumn : public TdxTreeListColumn {
public:
    explicit TdxTreeListPickColumn(TComponent* owner);
    ~TdxTreeListPickColumn() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TdxCellEditor* CreateEditor(TComponent* owner) override;
    void PrepareEditor(TdxCellEditor& editor) override;
    TStrings* Items() const { return FItems.get(); }
    // The rows its drop-down list shows.
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int value) { FDropDownRows = value < 1 ? 1 : value; }
    void SetItemsSorted(bool value);
    bool ItemsSorted() const { return FItemsSorted; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);

private:
    std::unique_ptr<TStringList> FItems;
    bool FItemsSorted = false;
    bool FCaseSensitive = false;
    int FDropDownRows = 8;
};

class TdxTreeListDateColumn : public TdxTreeListColumn {
public:
    explicit TdxTreeListDateColumn(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// What the tree draws for a cell: the column's settings (GetDisplaySettings) and the cell's own
// (FillCellSettings).
struct TdxCellDisplaySettings {
    TdxTreeListColumn::TCellGlyph Glyph = TdxTreeListColumn::cgNone;
    TAlignment Alignment = taLeftJustify;
    TdxVerticalAlignment VertAlignment = tlvaCenter;
    bool WordWrap = false;
    // The editor kind's drawing of the text; nil: the tree draws no text (check cells).
    TdxInplaceEditPaintProc Painter = nullptr;
    TCustomImageList* Images = nullptr;
    std::string ValueChecked;
    std::string ValueUnchecked;
    // The cell's own.
    std::u16string Text;
    int ImageIndex = -1;
    TdxTreeListCheckColumn::TCheckState CheckState = TdxTreeListCheckColumn::csUnchecked;
};

// A band: a header over a run of columns.
class TdxTreeListBand : public TCollectionItem {
public:
    explicit TdxTreeListBand(TCollection* collection);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // The stored width; a band is drawn as wide as its visible columns.
    int Width() const { return FWidth; }
    void SetWidth(int value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    void SetIndex(int value) override;
    std::string GetDisplayName() const override { return FCaption; }

private:
    std::string FCaption;
    bool FVisible = true;
    int FWidth = 0;
    TAlignment FAlignment = taCenter;
};

class TdxTreeListBands : public TOwnedCollection {
public:
    explicit TdxTreeListBands(TdxTreeList* tree);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TdxTreeListBand* Add() { return static_cast<TdxTreeListBand*>(TCollection::Add()); }
    // Nil outside the range.
    TdxTreeListBand* Items(int index) const;
    TdxTreeList* TreeList() const { return FTree; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TdxTreeList* FTree;
};
