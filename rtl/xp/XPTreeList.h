#pragma once
// TXPTreeList: the library's grid. A tree list whose selection is a block of cells (a range of
// column positions over the selected rows), kept by keyboard and mouse; a drag selection scrolls
// the grid while the pointer is outside it. It paints that selection in one of four styles, can
// give odd rows their own colour, frames itself in BorderColor with the ultra-flat look, copies
// the selected cells as tab-separated text and tells when an edit really changed a cell's text.
//
// Rows are counted by visible index (the position among the rows shown): in a flat list that is
// the row number, and in a tree a drag between two children selects the rows between them.
//
// The unit also holds the module's column sort, which the library's start-up installs as the
// comparison of every tree list without OnCompare and aoAnsiSort: the sorted columns' texts by
// CompareValueStrings, then every column's text ignoring case, then insertion order.
#include "platform/dx/TreeList.h"

#include <functional>
#include <string>
#include <vector>

enum TSelectionDrawStyle { sdsDefault, sdsCellsOnly, sdsRowColumn, sdsSpreadsheet };

using TXPTreeListEditedAndChanged = std::function<void(TObject* Sender, TdxTreeListNode* Node)>;

// The selected nodes in display order, refilled by TXPTreeList::GetRowList.
class TRowList {
public:
    int Count() const { return int(FItems.size()); }
    // Nil outside the range.
    TdxTreeListNode* Items(int index) const {
        return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
    }
    void Clear() { FItems.clear(); }
    void Add(TdxTreeListNode* node) { FItems.push_back(node); }
    std::vector<TdxTreeListNode*>& List() { return FItems; }

private:
    std::vector<TdxTreeListNode*> FItems;
};

// The id of the grid's scroll timer while a drag selection is outside it.
constexpr UINT_PTR XPTreeListAutoScrollTimer = 99;

class TXPTreeList : public TdxTreeList {
public:
    explicit TXPTreeList(TComponent* owner);
    ~TXPTreeList() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- Selected cells ----
    virtual int SelectedColumnCount();
    // The column at position FSelFirstColumn + index; nil outside the selected columns.
    virtual TdxTreeListColumn* GetSelectedColumn(int index);
    // Texts of (selected column, selected row in display order); empty, or nothing written,
    // outside the selection.
    virtual std::string GetSelectionCellText(int col, int row);
    virtual void SetSelectionCellText(int col, int row, const std::string& text);
    // Texts of (column index, top-level node); empty, or nothing written, outside the bounds.
    virtual std::string GetCellText(int col, int row);
    virtual void SetCellText(int col, int row, const std::string& text);

    TRowList& GetRowList();
    // A nestable bracket: one refresh at the end, with aoAutoSortRefresh held off inside.
    void BeginCellUpdate();
    void EndCellUpdate();
    // Whether the cell (node, column position) is in the selection.
    bool IsCellSelected(TdxTreeListNode* node, int position);
    // Puts the selected cells on the clipboard as text (TAB between cells, CR LF after rows) with
    // a picture of the selected columns; False when no row is selected.
    bool CopySelectionToClipboard();
    bool CopyToClipboard(bool selectedOnly) override;

    // ---- Published ----
    TSelectionDrawStyle SelectionDrawStyle() const { return FSelectionDrawStyle; }
    void SetSelectionDrawStyle(TSelectionDrawStyle value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);
    void SetDrawTransparent(bool value) override;
    bool RectangularSelection() const { return FRectangularSelection; }
    void SetRectangularSelection(bool value);
    TColor OddRowColor() const { return FOddRowColor; }
    void SetOddRowColor(TColor value);
    bool ShowOddRowColor() const { return FShowOddRowColor; }
    void SetShowOddRowColor(bool value);
    TXPTreeListEditedAndChanged OnEditedAndChanged;

    // ---- The selection's state (column positions, row = visible index) ----
    int SelFirstColumn() const { return FSelFirstColumn; }
    int SelLastColumn() const { return FSelLastColumn; }
    int SelFirstRow() const { return FSelFirstRow; }
    int SelLastRow() const { return FSelLastRow; }
    int AnchorRow() const { return FAnchorRow; }
    int AnchorColumn() const { return FAnchorColumn; }
    bool MouseSelecting() const { return FMouseSelecting; }
    bool SpansSeveralCells() const { return FSpansSeveralCells; }
    UINT_PTR AutoScrollTimer() const { return FAutoScrollTimer; }

    // ---- Tree list notifications ----
    void DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) override;
    void DoChangeColumn(TdxTreeListNode* node, int column) override;
    void DoDeletion(TdxTreeListNode* node) override;
    void DoColumnRemoved(TdxTreeListColumn* column) override;
    void SelectAll() override;
    void PrepareCell(TdxTreeListDrawCellInfo& info) override;
    bool CanProcessKey(WORD& key, TShiftState shift) override;
    bool DoEditing(TdxTreeListNode* node) override;
    void DoEdited(TdxTreeListNode* node) override;

    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyPress(char16_t& key) override;

protected:
    void Paint() override;
    void DrawBorder(HDC windowDC) override;
    std::vector<TdxTreeListColumn*> PictureColumns() override;
    bool ShowsSelectionColors() override { return !FCopying; }
    void UpdateMouseSelection(int x, int y);
    void AutoScroll();

private:
    // The row (visible index) of a node; -1 for none or one in a collapsed branch.
    static int RowOf(TdxTreeListNode* node) { return node ? node->VisibleIndex() : -1; }
    // The node and column position under a client point, when it lies on a row's cells.
    bool CellAt(int x, int y, TdxTreeListNode*& node, int& position);
    void StopAutoScroll();
    // Ends a drag selection without a release: the timer stops and the mouse is let go.
    void EndMouseSelection();
    void PaintSpreadsheetBlock();
    void RefreshView();

    TRowList FRowList;
    TSelectionDrawStyle FSelectionDrawStyle = sdsRowColumn;
    UINT_PTR FAutoScrollTimer = 0;
    std::string FEditTextBefore, FEditTextAfter;
    TColor FBorderColor = clWindowFrame;
    TColor FOddRowColor = TColor(0xFAFAFA);
    bool FShowOddRowColor = false;
    int FCellUpdateLock = 0;
    bool FAutoSortRefreshSaved = false;
    bool FRectangularSelection = true;
    bool FUpdatingSelection = false;
    bool FCopying = false;
    int FSelFirstColumn = -1;
    int FSelLastColumn = -1;
    int FSelFirstRow = -1;
    int FSelLastRow = -1;
    int FAnchorRow = -1;
    int FAnchorColumn = -1;
    int FMouseAnchorColumn = -1;
    TdxTreeListNode* FMouseAnchorNode = nullptr;
    bool FMouseSelecting = false;
    bool FSpansSeveralCells = false;
};

// ---- The module's column sort ----
// <0, 0 or >0 for two rows of a tree (ties broken by the rows' positions among their siblings).
int XPTreeListCompareRows(TdxTreeList& tree, TdxTreeListNode* a, TdxTreeListNode* b);
// The order of a run of siblings (positions into nodes); each row's keys are built once.
std::vector<int> XPTreeListSortOrder(TdxTreeList& tree, const std::vector<TdxTreeListNode*>& nodes);
// Make it the comparison of every tree list (the library's start-up), and take it away again.
void InstallXPTreeListSort();
void RemoveXPTreeListSort();
