#pragma once
// TdxTreeList: the lists and trees of the module. A windowed control that owns its nodes and
// lists its columns and bands; it lays them out as a classic flat grid (band row, header row,
// rows, footer), sorts siblings by the sorted columns, keeps a focused node and column and a
// selection, scrolls on the window's scroll bars and answers hit tests.
//
// Inner working:
// - Nodes hang under a hidden root; each keeps its children in order and its row number. The
//   rows shown (visible rows) and the display order of all nodes are flat lists rebuilt on the
//   first question after a change, so a visible index or the node at one costs no walk.
// - BeginUpdate/EndUpdate nest; changes inside only mark what is stale (layout, sort, picture),
//   and the outermost EndUpdate sorts, lays out and repaints once.
// - Sorting is a stable merge sort of each parent's children, whatever the comparison answers.
// - Painting draws only the rows meeting the canvas's clip rectangle; scrolling moves the
//   picture with ScrollWindowEx so only the uncovered rows paint.
//
// The members the in-place editors and the grid with cell selection build on are virtual and
// listed under "Notifications".
#include "platform/dx/TreeListColumns.h"
#include "platform/dx/TreeListNode.h"

#include <memory>
#include <string>
#include <vector>

class TCustomImageList;

// Posted to itself: lay out after a run of changes.
constexpr UINT WM_TREELIST_LAYOUT = WM_APP + 0x7D1;
// Posted to itself: free the cell editors that closed.
constexpr UINT WM_TREELIST_FREEEDITORS = WM_APP + 0x7D2;

class TdxInplaceEdit;
class TdxCellEditor;

class TdxTreeList : public TCustomControl {
public:
    explicit TdxTreeList(TComponent* owner);
    ~TdxTreeList() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- Nodes ----
    int Count() const { return FRoot->Count(); }
    // Top-level nodes; nil outside the range.
    TdxTreeListNode* Items(int index) const { return FRoot->Items(index); }
    TdxTreeListNode* TopNode() const { return FRoot->GetFirstChild(); }
    TdxTreeListNode* LastNode() const { return FRoot->GetLastChild(); }
    TdxTreeListNode* Add();
    TdxTreeListNode* AddFirst();
    // Before a top-level node, or as a child of the parent given (nil: top level).
    TdxTreeListNode* Insert(TdxTreeListNode* before);
    TdxTreeListNode* AddChild(TdxTreeListNode* parent);
    void Clear();
    int AbsoluteCount();
    // The node at a display position of all nodes; nil outside the range.
    TdxTreeListNode* AbsoluteItems(int index);
    bool OwnsNode(const TdxTreeListNode* node) const { return node && node->FOwner == this && !node->FDeleting; }

    // ---- Update bracket ----
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }

    // ---- Expansion ----
    void FullExpand();
    void FullCollapse();

    // ---- Visible rows ----
    int VisibleRowCount();
    // Nil outside the range.
    TdxTreeListNode* VisibleRow(int index);
    // The first row shown; setting it clamps so that the last page is full.
    TdxTreeListNode* TopVisibleNode();
    void SetTopVisibleNode(TdxTreeListNode* node);
    int TopIndex();
    void SetTopIndex(int index);
    // Rows that fit wholly in the data area (at least 1).
    int RowsPerPage();
    int LeftCoord() const { return FLeftCoord; }
    void SetLeftCoord(int value);
    void MakeNodeVisible(TdxTreeListNode* node);

    // ---- Focus and selection ----
    TdxTreeListNode* FocusedNode() const { return FFocusedNode; }
    void SetFocusedNode(TdxTreeListNode* node);
    // The focused column's index (-1 none).
    int FocusedColumn() const { return FFocusedColumn; }
    void SetFocusedColumn(int index);
    int SelectedCount() const { return int(FSelection.size()); }
    // In the order they were selected; nil outside the range.
    TdxTreeListNode* SelectedNodes(int index) const;
    void ClearSelection();
    virtual void SelectAll();
    TdxTreeListNode* SelectionAnchor() const { return FAnchor; }
    void SetSelectionAnchor(TdxTreeListNode* node);
    // Selects the nodes shown from the anchor to the node (keeping others when add).
    void SelectRange(TdxTreeListNode* from, TdxTreeListNode* to, bool add);

    // ---- Columns and bands ----
    int ColumnCount() const { return int(FColumns.size()); }
    TdxTreeListColumn* Columns(int index) const;
    TdxTreeListColumn* ColumnByName(const std::string& name) const;
    // A new column of the class given, owned by the tree's owner.
    TdxTreeListColumn* CreateColumn(const TClassInfo& columnClass);
    void DestroyColumns();
    int VisibleColumnCount();
    // The column at a visible position; nil outside the range.
    TdxTreeListColumn* VisibleColumns(int position);
    int ColumnIndexToPosition(int index);
    int PositionToColumnIndex(int position);
    TdxTreeListBands* Bands() const { return FBands.get(); }
    // Moves a column before the column at a visible position (or to the end of a band).
    void MoveColumn(TdxTreeListColumn* column, int bandIndex, int colIndexInBand);
    int SortedColumnCount() const { return int(FSortedColumns.size()); }
    TdxTreeListColumn* SortedColumns(int index) const;
    void ClearSortedColumns();
    // Fits the visible columns to the client width in proportion (aoAutoWidth does it always);
    // fixed columns keep their own widths.
    void ApplyAutoWidth();
    // The width a column needs to show a text whole in a row of the level given (0 the top
    // level), and its caption whole beside the sort mark; measured in the column's and the
    // header's fonts.
    int WholeTextWidth(TdxTreeListColumn* column, const std::string& text, int level = 0);
    // The same with the row's text in the font given (a cell's own font: CellFont).
    int WholeTextWidth(TdxTreeListColumn* column, const std::string& text, int level, const TFont& font);
    // The font a row's cell is drawn in: the column's, as the custom-draw handlers leave it for
    // the row in its present state (they are asked as for painting, on an off-screen canvas).
    void CellFont(TdxTreeListNode* node, TdxTreeListColumn* column, TFont& font);

    // ---- Sorting ----
    void SortAll();
    void SortChildren(TdxTreeListNode* parent, bool recurse);
    // The comparison in force for two rows: OnCompare, else the process-wide hook (without
    // aoAnsiSort), else the texts of the sorted columns.
    int CompareNodes(TdxTreeListNode* a, TdxTreeListNode* b);

    // ---- Hit tests and geometry (client coordinates) ----
    TdxTreeListHitInfo GetHitInfo(POINT pt);
    TdxTreeListHitTest GetHitTestInfoAt(int x, int y) { return GetHitInfo(POINT{x, y}).Kind; }
    TdxTreeListNode* GetNodeAt(int x, int y) { return GetHitInfo(POINT{x, y}).Node; }
    TdxTreeListColumn* GetColumnAt(int x, int y) { return GetHitInfo(POINT{x, y}).Column; }
    // The cell of a shown row (empty when the row or column is not shown); the cell of the first
    // column begins after the indent and image.
    RECT CellRect(TdxTreeListNode* node, TdxTreeListColumn* column);
    RECT HeaderRect(TdxTreeListColumn* column);
    RECT BandRect(int bandIndex);
    RECT FooterCellRect(TdxTreeListColumn* column);
    // Where the rows lie: below the headers, above the footer.
    RECT DataRect();
    int RowHeight();
    int HeaderHeight();
    int BandHeight();
    int FooterHeight();
    int IndentWidth() const { return FIndent; }
    // The full width of all visible columns.
    int ColumnsWidth();
    // The rectangle the text of a cell is drawn in (inset 2 pixels) and the text's extent in it.
    RECT CellTextRect(TdxTreeListNode* node, TdxTreeListColumn* column);
    // Where a row cell's text lies in a cell rectangle that still holds the grid line (an empty
    // rectangle answers the insets, negated on the right).
    RECT CellTextArea(RECT cell, TAlignment alignment);
    // The rectangle the footer of a column draws a text of the width given in: the sunken face,
    // or, for a text too wide for it that a row cell would show whole, as wide as a row cell's
    // text area.
    RECT FooterTextRect(TdxTreeListColumn* column, int textWidth, TAlignment alignment);

    // ---- Cell drawing ----
    // What the column says of a cell, asked with the node as the column's current one.
    TdxCellDisplaySettings CellSettings(TdxTreeListNode* node, TdxTreeListColumn* column);
    // The text painter of cells: the text in the rectangle by the cell's alignments, word wrap
    // and end ellipsis. Answers the text's height; with measure set it draws nothing.
    int PaintCellText(TCanvas& canvas, RECT r, const std::u16string& text, TAlignment alignment, TdxVerticalAlignment vertAlignment,
                      bool wordWrap, bool endEllipsis, bool measure);
    // How high a cell's text is and how many lines it takes in the column's width, as its
    // editor kind lays it out (0 and 0 for a cell without text).
    int MeasureCellText(TdxTreeListNode* node, TdxTreeListColumn* column, int* lineCount = nullptr);
    // In the full-cell layout (the default) texts keep 2 pixels off the cell's edges; otherwise
    // 1 pixel and the cell offsets.
    bool FullCellLayout() const { return FFullCellLayout; }
    void SetFullCellLayout(bool value);
    TdxCellOffsets CellOffsets() const { return FCellOffsets; }
    void SetCellOffsets(TdxCellOffsets value);

    // ---- Options, looks ----
    const TdxTreeListOptions& Options() const { return FOptions; }
    void SetOptions(TdxTreeListOptions value);
    const TdxTreeListOptionsEx& OptionsEx() const { return FOptionsEx; }
    void SetOptionsEx(TdxTreeListOptionsEx value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool value);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool value);
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool value);
    bool ShowBands() const { return FShowBands; }
    void SetShowBands(bool value);
    bool ShowFooter() const { return FShowFooter; }
    void SetShowFooter(bool value);
    TdxScrollBars ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TdxScrollBars value);
    TColor GridLineColor() const { return FGridLineColor; }
    void SetGridLineColor(TColor value);
    TColor TreeLineColor() const { return FTreeLineColor; }
    void SetTreeLineColor(TColor value);
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor value);
    TColor BandColor() const { return FBandColor; }
    void SetBandColor(TColor value);
    TFont& HeaderFont() { return FHeaderFont; }
    TFont& BandFont() { return FBandFont; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TdxLookAndFeel LookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(TdxLookAndFeel value);
    bool DrawTransparent() const { return FDrawTransparent; }
    virtual void SetDrawTransparent(bool value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    // Stored for the form files; one header row is all this tree list draws.
    int HeaderPanelRowCount() const { return FHeaderPanelRowCount; }
    void SetHeaderPanelRowCount(int value) { FHeaderPanelRowCount = value < 1 ? 1 : value; }
    // Editing takes wide texts through the library's editors when set.
    bool EnableUnicodeSupport() const { return FEnableUnicodeSupport; }
    void SetEnableUnicodeSupport(bool value) { FEnableUnicodeSupport = value; }
    // The node under the pointer (aoHotTrack).
    TdxTreeListNode* HotNode() const { return FHotNode; }
    // The registry key of the column layout: TreeListLayoutRoot's key, "\" and the tree's name,
    // or the name alone.
    std::string LayoutKey() const;
    void SaveColumnLayout();
    void LoadColumnLayout();

    // ---- Events ----
    TdxTreeListChangeNodeEvent OnChangeNode;
    TdxTreeListChangeColumnEvent OnChangeColumn;
    TNotifyEvent OnSelectionChanged;
    TdxTreeListCanNodeEvent OnExpanding;
    TdxTreeListCanNodeEvent OnCollapsing;
    TdxTreeListNodeEvent OnExpanded;
    TdxTreeListNodeEvent OnCollapsed;
    TdxTreeListNodeEvent OnDeletion;
    TdxTreeListDrawCellEvent OnCustomDraw;
    TdxTreeListDrawCellEvent OnCustomDrawCell;
    TdxTreeListDrawCellEvent OnCustomDrawCellWide;
    TdxTreeListDrawCellEvent OnCustomDrawFooterCell;
    TdxTreeListTooltipEvent OnGetTooltip;
    TdxTreeListCompareEvent OnCompare;
    TNotifyEvent OnColumnsChanged;
    // Before a cell editor opens (Allow False refuses), after a commit, and after a check cell
    // was flipped by a click or Space.
    TdxTreeListCanNodeEvent OnEditing;
    TdxTreeListNodeEvent OnEdited;
    TdxTreeListToggleClickEvent OnToggleClick;

    // ---- Notifications (virtual, for the library's grid and editors) ----
    virtual void DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node);
    virtual void DoChangeColumn(TdxTreeListNode* node, int column);
    virtual void DoSelectionChanged();
    virtual void DoDeletion(TdxTreeListNode* node);
    virtual void DoColumnRemoved(TdxTreeListColumn* column);
    virtual bool CanExpand(TdxTreeListNode* node);
    virtual bool CanCollapse(TdxTreeListNode* node);
    // Before a cell is drawn: the cell's colours, font and text may change; Done skips drawing.
    virtual void PrepareCell(TdxTreeListDrawCellInfo& info);
    // Whether the key goes on to the tree's own handling (a declined key is set to 0).
    virtual bool CanProcessKey(WORD& key, TShiftState shift) { return true; }
    // A mouse press inside a multi-selection reduces the selection to the pressed node on
    // release; a subclass may cancel that.
    void CancelPendingSelectionReduction() { FPendingReduce = nullptr; }
    // Copies the rows (the selected ones, or all) to the clipboard: their texts in the picture's
    // columns, TAB between cells and CR LF after each row, and a picture of them. False when there
    // is no row to copy or the clipboard cannot be opened.
    virtual bool CopyToClipboard(bool selectedOnly);
    // ---- Editing ----
    // Whether the focused cell of the node opens an editor (aoEditing, the column writable and
    // not a check column).
    virtual bool CanEditNode(TdxTreeListNode* node);
    bool CanEditCell(TdxTreeListNode* node, TdxTreeListColumn* column);
    // Raises OnEditing; False refuses the editor.
    virtual bool DoEditing(TdxTreeListNode* node);
    // Raises OnEdited after a commit stored the editor's value.
    virtual void DoEdited(TdxTreeListNode* node);
    // Opens the focused cell's editor when the cell may be edited and OnEditing allows it.
    virtual void ShowEditor();
    // Ends editing as a commit.
    virtual void HideEditor();
    virtual bool Editing() const { return FEditor != nullptr; }
    // The commit: the value through the validation handler (a refusal keeps the editor open and
    // answers False), stored when it differs from the cell's text, then OnEdited.
    bool PostEditor();
    // Esc: the editor closes, nothing is stored or raised.
    void CancelEditor();
    TdxCellEditor* InplaceEditor() const { return FEditor; }
    TdxTreeListNode* EditingNode() const { return FEditNode; }
    // From the editor: a key that ends or leaves the edit, and the loss of its focus.
    void EditorKey(WORD key, TShiftState shift);
    void EditorLostFocus(TdxCellEditor* editor, HWND newFocus);
    // A click or Space on a check cell: flips checked and unchecked, raises OnToggleClick.
    void ToggleCheck(TdxTreeListNode* node, TdxTreeListColumn* column);

    // ---- Window ----
    void Dispatch(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    bool DoMouseWheel(TShiftState shift, int delta, POINT pos) override;
    // The delay after which typed search text starts over (aoAutoSearch).
    static constexpr DWORD AutoSearchResetMs = 1500;

protected:
    // The columns a row of the clipboard picture holds, left to right (the visible ones).
    virtual std::vector<TdxTreeListColumn*> PictureColumns();
    // Whether cells paint the tree's selection colours (the picture of a copy may not want them).
    virtual bool ShowsSelectionColors() { return true; }
    // Opens the clipboard, puts the text (CF_UNICODETEXT) and the rows' picture (CF_BITMAP) on it
    // and closes it, also when the picture fails.
    bool PutOnClipboard(const std::u16string& text, const std::vector<TdxTreeListNode*>& rows);
    // The nodes in display order, only the selected ones when asked.
    std::vector<TdxTreeListNode*> RowsInDisplayOrder(bool selectedOnly);
    // Moves the focus without touching the selection.
    void FocusNodeKeepingSelection(TdxTreeListNode* node) { FocusNodeOnly(node); }
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DrawBorder(HDC windowDC);

private:
    friend class TdxTreeListNode;
    friend class TdxTreeListColumn;
    friend class TdxTreeListBands;
    friend class TdxTreeListBand;

    // Structure changes.
    TdxTreeListNode* InsertNode(TdxTreeListNode* parent, int position);
    void DetachNode(TdxTreeListNode* node);
    void AttachNode(TdxTreeListNode* node, TdxTreeListNode* parent, int position);
    bool FreeNode(TdxTreeListNode* node);
    void ForgetNode(TdxTreeListNode* node);
    // Rows freed inside an update bracket are kept, with their texts' memory, for the rows added
    // in the same bracket (a list cleared and filled again allocates nothing per row); the rest
    // go when the bracket ends.
    TdxTreeListNode* NewNode();
    void RetireNode(TdxTreeListNode* node);
    void FreeSpareNodes();
    void Renumber(TdxTreeListNode* parent, int from);
    void SetLevels(TdxTreeListNode* node, int level);
    void StructureChanged();
    void NodeTextChanged(TdxTreeListNode* node, int column);
    void NodeChanged(TdxTreeListNode* node);
    void ExpandNode(TdxTreeListNode* node, bool expand, bool recurse);
    void SetNodeSelected(TdxTreeListNode* node, bool value, bool notify);

    // Columns.
    void AttachColumn(TdxTreeListColumn* column);
    void DetachColumn(TdxTreeListColumn* column);
    void MoveColumnIndex(TdxTreeListColumn* column, int newIndex);
    void ColumnSortChanged(TdxTreeListColumn* column);
    void ColumnsChanged();
    void EnsureColumnLayout();

    // Flat lists.
    void EnsureVisibleRows();
    void EnsureAbsoluteRows();

    // Sorting.
    bool AutoSortActive() const;
    bool SortNow() const;
    void ResortAfterChange(TdxTreeListNode* node);
    void FlushPendingSort();
    void SortSiblings(std::vector<TdxTreeListNode*>& nodes);
    int OwnCompare(TdxTreeListNode* a, TdxTreeListNode* b);
    bool UsesOwnComparison() const;
    std::vector<int> OwnSortOrder(const std::vector<TdxTreeListNode*>& nodes);

    // Layout, painting, scrolling.
    void LayoutChanged();
    void DoLayout();
    void MetricsChanged();
    void UpdateScrollBars();
    void ScrollToTop(int top);
    void SetTopIndexQuiet(int index);
    RECT CheckBoxRect(const RECT& cell);
    void InvalidateNode(TdxTreeListNode* node);
    int RowTop(int visibleIndex);
    int NodeIndentX(TdxTreeListNode* node);
    // The same for a node of the level.
    int LevelIndentX(int level);
    int ImageWidth();
    void PaintHeaders(TCanvas& canvas);
    void PaintRow(TCanvas& canvas, TdxTreeListNode* node, int top, const RECT& clip);
    void PaintCell(TCanvas& canvas, TdxTreeListNode* node, TdxTreeListColumn* column, const RECT& cell);
    // What the custom-draw handlers are given for a cell: its text, the column's font (in font),
    // the colours of its state. Answers whether the cell shows the selection's colours.
    bool CellDrawInfo(TdxTreeListDrawCellInfo& info, TCanvas& canvas, TdxTreeListNode* node, TdxTreeListColumn* column,
                      const RECT& cell, const TdxCellDisplaySettings& settings, TFont& font);
    TdxEditCellViewData CellViewData(TCanvas& canvas, const RECT& cell, const TdxCellDisplaySettings& settings);
    void PaintIndent(TCanvas& canvas, TdxTreeListNode* node, const RECT& row);
    void PaintFooter(TCanvas& canvas);
    void DrawHeaderFace(TCanvas& canvas, RECT r, const std::string& text, TAlignment alignment, TColor color, TFont& font, bool pressed);
    bool CanvasFocused();

    // Input.
    void HandleNavigationKey(WORD key, TShiftState shift);
    void ClickHeader(TdxTreeListColumn* column, TShiftState shift);
    void AutoSearch(char16_t key);
    void WMVScroll(TMessage& message);
    void WMHScroll(TMessage& message);
    void CMHintShow(TMessage& message);
    void EndTracking(int x, int y, bool apply, TShiftState shift);
    void InvalidateHeaders();
    bool MultiSelect() const;
    void FocusNodeOnly(TdxTreeListNode* node);
    void FocusByUser(TdxTreeListNode* node, TShiftState shift);
    void EditOnRelease(int x, int y, TShiftState shift);

    // ---- State ----
    TdxTreeListNode* FRoot;  // hidden; its children are the top-level nodes
    std::vector<TdxTreeListColumn*> FColumns;
    std::vector<TdxTreeListColumn*> FDisplayOrder;
    std::vector<TdxTreeListColumn*> FVisibleColumns;
    bool FColumnLayoutValid = false;
    std::vector<TdxTreeListColumn*> FSortedColumns;
    std::unique_ptr<TdxTreeListBands> FBands;
    std::vector<TdxTreeListNode*> FVisibleRows;
    std::vector<TdxTreeListNode*> FAbsoluteRows;
    bool FVisibleValid = false;
    bool FAbsoluteValid = false;
    unsigned FVisibleStamp = 1;
    unsigned FAbsoluteStamp = 1;
    std::vector<TdxTreeListNode*> FSelection;
    TdxTreeListNode* FFocusedNode = nullptr;
    TdxTreeListNode* FAnchor = nullptr;
    TdxTreeListNode* FHotNode = nullptr;
    TdxTreeListNode* FPendingReduce = nullptr;
    int FFocusedColumn = -1;
    int FTopIndex = 0;
    int FLeftCoord = 0;
    int FUpdateCount = 0;
    // What the end of the update bracket must do.
    bool FPendingLayout = false;
    bool FPendingRepaint = false;
    bool FPendingSortAll = false;
    std::vector<TdxTreeListNode*> FPendingSortParents;
    bool FSelectionChangedPending = false;
    bool FClearing = false;
    // Counts node deletions, so that walks calling handlers notice nodes freed under them.
    unsigned FDeleteStamp = 0;
    // Counts column removals, for the same reason.
    unsigned FColumnStamp = 0;
    std::vector<TdxTreeListNode*> FDeletionRoots;
    std::vector<TdxTreeListNode*> FDeferredFrees;
    bool FClearPending = false;
    std::vector<TdxTreeListNode*> FSpareNodes;  // freed leaves, fresh but for their cleared texts
    bool FSparesInOrder = true;                 // handed out from the lowest address up

    TdxTreeListOptions FOptions;
    TdxTreeListOptionsEx FOptionsEx;
    bool FShowGrid = false;
    bool FShowLines = true;
    bool FShowRoot = true;
    bool FShowButtons = true;
    bool FShowHeader = true;
    bool FShowBands = false;
    bool FShowFooter = false;
    TdxScrollBars FScrollBars = ssBoth;
    TColor FGridLineColor = clBtnFace;
    TColor FTreeLineColor = clGrayText;
    TColor FHeaderColor = clBtnFace;
    TColor FBandColor = clBtnFace;
    TFont FHeaderFont;
    TFont FBandFont;
    TBorderStyle FBorderStyle = bsSingle;
    TdxLookAndFeel FLookAndFeel = lfStandard;
    bool FDrawTransparent = false;
    TCustomImageList* FImages = nullptr;
    int FHeaderPanelRowCount = 1;
    bool FEnableUnicodeSupport = false;
    bool FFullCellLayout = true;
    TdxCellOffsets FCellOffsets;
    int FIndent = 16;
    int FRowHeight = 0;  // cached; 0 when the fonts or images changed
    bool FInLayout = false;
    bool FLayoutPending = false;
    bool FLayoutPosted = false;
    bool FInAutoWidth = false;

    // Editing.
    TdxTreeListColumn* FocusedEditColumn();
    void CloseEditor();
    void FreeRetiredEditors();
    TdxCellEditor* FEditor = nullptr;
    TdxTreeListNode* FEditNode = nullptr;
    TdxTreeListColumn* FEditColumn = nullptr;
    std::u16string FEditOriginal;
    std::vector<TdxCellEditor*> FRetiredEditors;
    bool FOpeningEditor = false;
    bool FSwallowSpace = false;
    bool FClosingByFocus = false;
    // What the last press hit: its cell was already focused (a click there edits), or its check box.
    bool FPressOnFocusedCell = false;
    TdxTreeListNode* FPressNode = nullptr;
    TdxTreeListColumn* FPressColumn = nullptr;
    TdxTreeListHitTest FPressKind = htNone;

    // Mouse tracking: column or band sizing and moving run on capture, without a loop.
    enum TTracking { tkNone, tkColumnSize, tkBandSize, tkColumnMove, tkBandMove, tkHeaderPress };
    TTracking FTracking = tkNone;
    TdxTreeListColumn* FTrackColumn = nullptr;
    int FTrackBand = -1;
    int FTrackStartX = 0;
    int FTrackStartWidth = 0;
    bool FTrackMoved = false;
    bool FHeaderDown = false;
    std::u16string FSearchText;
    DWORD FSearchTime = 0;
};
