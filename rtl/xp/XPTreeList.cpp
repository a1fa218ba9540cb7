// The library's grid: its settings, the cell selection kept by focus changes, keys and the
// mouse, the drag selection's scrolling, the accessors, and the editing notifications.
#include "rtl/xp/XPTreeList.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

const TClassInfo TXPTreeList::Class = ClassInfoOf<TXPTreeList>("TXPTreeList", &TdxTreeList::Class);


TXPTreeList::TXPTreeList(TComponent* owner) : TdxTreeList(owner) {
    SetHeaderPanelRowCount(1);
    TdxTreeList::SetBorderStyle(bsNone);
    SetLookAndFeel(lfFlat);
    // Two of these options matter to code below: UpdateMouseSelection looks for aoMultiSelect, and
    // BeginCellUpdate switches aoAutoSortRefresh off for a while.
    SetOptions(TdxTreeListOptions{aoColumnSizing, aoEditing, aoMultiSelect, aoImmediateEditor, aoAutoWidth, aoAutoSort});
    SetOptionsEx(TdxTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing, aoBandMoving,
                                      aoDragScroll, aoDragExpand, aoShowHourGlass, aoMultiSort, aoAutoSortRefresh,
                                      aoAutoSearch});
    SetTreeLineColor(clGrayText);
    SetShowGrid(true);
    SetShowRoot(false);
    SetShowLines(false);
    SetGridLineColor(clBtnFace);
    SetDoubleBuffered(true);
}

TXPTreeList::~TXPTreeList() { StopAutoScroll(); }

// ---- Settings ----

void TXPTreeList::SetSelectionDrawStyle(TSelectionDrawStyle value) {
    if (value == FSelectionDrawStyle) return;
    FSelectionDrawStyle = value;
    Invalidate();
}

void TXPTreeList::SetBorderColor(TColor value) {
    if (value == FBorderColor) return;
    FBorderColor = value;
    // RDW_FRAME is needed because a plain Invalidate reaches only the client area, not the
    // window's frame.
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TXPTreeList::SetDrawTransparent(bool value) {
    if (value == DrawTransparent()) return;
    TdxTreeList::SetDrawTransparent(value);
    Invalidate();
}

// Chooses how IsCellSelected reads the stored end points: as a block of columns, or as a run in
// reading order.
void TXPTreeList::SetRectangularSelection(bool value) {
    FRectangularSelection = value;
    Invalidate();
}

void TXPTreeList::SetOddRowColor(TColor value) {
    if (value == FOddRowColor) return;
    FOddRowColor = value;
    // While odd rows are not coloured, the new colour is only stored; SetShowOddRowColor repaints
    // when they are switched on.
    if (FShowOddRowColor) Invalidate();
}

void TXPTreeList::SetShowOddRowColor(bool value) {
    if (value == FShowOddRowColor) return;
    FShowOddRowColor = value;
    Invalidate();
}

void TXPTreeList::RefreshView() {
    if (HandleAllocated()) Invalidate();
}

// ---- Accessors ----

int TXPTreeList::SelectedColumnCount() {
    // A position of -1 means that no column is selected. Otherwise both ends count, so positions 2
    // to 4 are three columns.
    if (FSelFirstColumn < 0 || FSelLastColumn < 0) return 0;
    return FSelLastColumn - FSelFirstColumn + 1;
}

TdxTreeListColumn* TXPTreeList::GetSelectedColumn(int index) {
    if (index < 0 || index >= SelectedColumnCount()) return nullptr;
    // The selection is kept in visible positions, which moving or hiding columns changes, so the
    // position is translated to a column index. With the first selected position 2, index 1 means
    // position 3.
    return Columns(PositionToColumnIndex(FSelFirstColumn + index));
}

// Both numbers count within the selection: col from its first column, row through the list that
// GetRowList builds. Anything out of range gives an empty string.
std::string TXPTreeList::GetSelectionCellText(int col, int row) {
    if (col < 0 || col >= SelectedColumnCount() || row < 0 || row >= SelectedCount()) return {};
    TdxTreeListNode* node = GetRowList().Items(row);
    TdxTreeListColumn* column = GetSelectedColumn(col);
    return node && column ? velmora::rtl::Utf16ToUtf8(column->CellValue(node)) : std::string();
}

// Addresses cells as GetSelectionCellText does and silently ignores those out of range. The row is
// looked up afresh at each call, so if the rows are sorted again between two writes, the same
// number can mean another node; BeginCellUpdate holds back the automatic sort refresh.
void TXPTreeList::SetSelectionCellText(int col, int row, const std::string& text) {
    if (col < 0 || col >= SelectedColumnCount() || row < 0 || row >= SelectedCount()) return;
    TdxTreeListNode* node = GetRowList().Items(row);
    TdxTreeListColumn* column = GetSelectedColumn(col);
    if (node && column) node->SetStrings(column->DataIndex(), text);
}

// Unlike the selection accessors, this takes a column index, not a visible position, and a row
// counted over the grid's own items.
std::string TXPTreeList::GetCellText(int col, int row) {
    if (col < 0 || col >= ColumnCount() || row < 0 || row >= Count()) return {};
    return velmora::rtl::Utf16ToUtf8(Columns(col)->CellValue(Items(row)));
}

void TXPTreeList::SetCellText(int col, int row, const std::string& text) {
    if (col < 0 || col >= ColumnCount() || row < 0 || row >= Count()) return;
    Items(row)->SetStrings(Columns(col)->DataIndex(), text);
}

// The list is rebuilt on each call and handed out by reference to one shared member, so a later
// call, also one made through the selection accessors, replaces what an earlier caller still
// holds.
TRowList& TXPTreeList::GetRowList() {
    FRowList.List() = RowsInDisplayOrder(true);
    return FRowList;
}

void TXPTreeList::BeginCellUpdate() {
    // Calls may be nested, and only the outermost one acts: two calls take the lock from 0 to 2,
    // and the option is saved only at the first. Saving it again would record the switched-off
    // state.
    if (FCellUpdateLock++ > 0) return;
    BeginUpdate();
    FAutoSortRefreshSaved = OptionsEx().Contains(aoAutoSortRefresh);
    SetOptionsEx(OptionsEx() - TdxTreeListOptionsEx{aoAutoSortRefresh});
}

void TXPTreeList::EndCellUpdate() {
    // A call without a matching BeginCellUpdate does nothing, so the lock never falls below 0.
    if (FCellUpdateLock <= 0 || --FCellUpdateLock > 0) return;
    // The option returns before EndUpdate, so it is already in force when the update ends, and
    // only if it was on to begin with.
    if (FAutoSortRefreshSaved) SetOptionsEx(OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh});
    EndUpdate();
}

bool TXPTreeList::IsCellSelected(TdxTreeListNode* node, int position) {
    if (!node || !node->Selected()) return false;
    // In a block the rows are settled by the node's own selected state, so only the column range
    // is tested.
    if (FRectangularSelection) return FSelFirstColumn <= position && position <= FSelLastColumn;
    // Reading order: from the end point that comes first to the other, row by row.
    int sRow = FSelFirstRow, sCol = FSelFirstColumn, eRow = FSelLastRow, eCol = FSelLastColumn;
    // The stored rows can run backwards although the columns run forwards. A drag from row 2,
    // column 3 to row 4, column 1 is stored as first (4, 1) and last (2, 3); the swap makes it
    // start at (2, 3). Row 2 is then selected from column 3 on, row 3 whole, and row 4 up to
    // column 1.
    if (eRow < sRow || (eRow == sRow && eCol < sCol)) {
        std::swap(sRow, eRow);
        std::swap(sCol, eCol);
    }
    const int r = RowOf(node);
    return (r > sRow || (r == sRow && position >= sCol)) && (r < eRow || (r == eRow && position <= eCol));
}

// ---- Focus, columns, select-all, removals ----

void TXPTreeList::DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) {
    // UpdateMouseSelection moves the focus itself and sets this flag, since otherwise the focus
    // change would collapse the block being dragged out to one row.
    if (!FUpdatingSelection) {
        if (!node) {
            FSelFirstRow = FSelLastRow = FAnchorRow = -1;
        } else {
            const int r = RowOf(node);
            if (IsShiftDown()) {
                // With Shift held, the end that lies at the focused column follows the focus and
                // the other end stays where it was.
                if (ColumnIndexToPosition(FocusedColumn()) == FSelFirstColumn)
                    FSelFirstRow = r;
                else
                    FSelLastRow = r;
            } else {
                // A plain move collapses the rows to the new one, which is also the anchor for
                // later Shift moves.
                FAnchorRow = FSelFirstRow = FSelLastRow = r;
            }
        }
        RefreshView();
    }
    TdxTreeList::DoChangeNode(oldNode, node);
}

void TXPTreeList::DoChangeColumn(TdxTreeListNode* node, int column) {
    // The column arrives as an index and is kept as a visible position; -1 stands for no column.
    const int c = column >= 0 ? ColumnIndexToPosition(column) : -1;
    if (IsShiftDown() && c >= 0) {
        // The columns are stored in ascending order, and each row goes with its own column. With
        // the anchor at row 2, column 3, a Shift move to row 4, column 1 gives first (4, 1) and
        // last (2, 3), the pairing IsCellSelected expects.
        if (c > FAnchorColumn) {
            FSelFirstColumn = FAnchorColumn;
            FSelLastColumn = c;
            FSelFirstRow = FAnchorRow;
            FSelLastRow = RowOf(node);
        } else {
            FSelFirstColumn = c;
            FSelLastColumn = FAnchorColumn;
            FSelFirstRow = RowOf(node);
            FSelLastRow = FAnchorRow;
        }
    } else {
        FSelFirstColumn = FSelLastColumn = FAnchorColumn = c;
    }
    RefreshView();
    TdxTreeList::DoChangeColumn(node, column);
}

void TXPTreeList::SelectAll() {
    TdxTreeList::SelectAll();
    FSelFirstColumn = 0;
    // Without visible columns this is -1, which SelectedColumnCount reads as no selection.
    FSelLastColumn = VisibleColumnCount() - 1;
    FAnchorColumn = 0;
    RefreshView();
}

void TXPTreeList::DoColumnRemoved(TdxTreeListColumn* column) {
    TdxTreeList::DoColumnRemoved(column);
    // The stored positions could now stand for other columns, so the selection and its anchor are
    // dropped.
    FSelFirstColumn = FSelLastColumn = FAnchorColumn = -1;
    // A drag selection counts columns by position: it ends with the column.
    if (FMouseSelecting) EndMouseSelection();
}

void TXPTreeList::DoDeletion(TdxTreeListNode* node) {
    // The drag holds its anchor row as a bare pointer, so it ends before the node goes; otherwise
    // the next mouse move would use a dead node.
    if (node == FMouseAnchorNode) {
        FMouseAnchorNode = nullptr;
        FMouseSelecting = false;
        StopAutoScroll();
    }
    TdxTreeList::DoDeletion(node);
}

// ---- Keys ----

bool TXPTreeList::CanProcessKey(WORD& key, TShiftState shift) {
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return true;
    if (!Editing()) {
        const bool ctrl = shift.Contains(ssCtrl);
        // While no editor is open, the clipboard keys and Delete are refused and set to 0, so the
        // grid does nothing with them. Insert is refused only together with Shift or Ctrl. With an
        // editor open they take the inherited way.
        const bool declined = key == VK_DELETE || (key == VK_INSERT && (shift.Contains(ssShift) || ctrl)) ||
                              (ctrl && (key == 'C' || key == 'X' || key == 'V'));
        if (declined) {
            key = 0;
            return false;
        }
    }
    return TdxTreeList::CanProcessKey(key, shift);
}

// Ctrl+C, Ctrl+V and Ctrl+X arrive as characters 3, 22 and 24 as well: the owner's OnKeyDown
// has had them.
void TXPTreeList::KeyPress(char16_t& key) {
    if (!Editing() && (key == 3 || key == 22 || key == 24)) key = 0;
    TdxTreeList::KeyPress(key);
}

// ---- Mouse ----

bool TXPTreeList::CellAt(int x, int y, TdxTreeListNode*& node, int& position) {
    const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
    // Only a cell and the check box or icon in it count; headers, empty space and the like do not.
    // The position returned is a visible one, as the selection fields use.
    if (!hit.Node || !hit.Column || (hit.Kind != htCell && hit.Kind != htCheckBox && hit.Kind != htIcon)) return false;
    node = hit.Node;
    position = hit.Column->VisibleIndex();
    return position >= 0;
}

void TXPTreeList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TdxTreeListNode* node = nullptr;
    int c = -1;
    bool dragStarted = false;
    if (CellAt(x, y, node, c)) {
        // Only the node's selected state and the column range are tested here, so the check is the
        // same for a block and for a reading-order selection.
        if (button == mbRight && node->Selected() && FSelFirstColumn <= c && c <= FSelLastColumn) {
            // The selection survives a right click inside it, but the owner still hears the press:
            // that is where the panel's grids open their context menus.
            TCustomControl::MouseDown(button, shift, x, y);
            return;
        }
        // Only a plain left press starts a drag. With Shift or Ctrl, and on a double click, the
        // press is left to the inherited handling.
        if (button == mbLeft && !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssDouble)) {
            FMouseSelecting = true;
            FMouseAnchorColumn = c;
            // The node is kept, not its row number: UpdateMouseSelection works out the row again
            // each time, so the anchor holds even if rows shift during the drag.
            FMouseAnchorNode = node;
            SetSelectionAnchor(node);
            // The capture keeps moves and the release coming while the pointer is outside the
            // grid, which is what AutoScroll relies on.
            SetCapture(Handle());
            dragStarted = true;
        }
    }
    TdxTreeList::MouseDown(button, shift, x, y);
    // Comes after the inherited press and only for a drag, which from here on sets the selection
    // itself.
    if (dragStarted) CancelPendingSelectionReduction();
}

void TXPTreeList::MouseMove(TShiftState shift, int x, int y) {
    if (!FMouseSelecting) {
        TdxTreeList::MouseMove(shift, x, y);
        return;
    }
    UpdateMouseSelection(x, y);
    // Tested again because the update changes selection and focus, and what follows from that may
    // have ended the drag.
    if (FMouseSelecting) AutoScroll();
}

void TXPTreeList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!FMouseSelecting) {
        TdxTreeList::MouseUp(button, shift, x, y);
        return;
    }
    StopAutoScroll();
    if (GetCapture() == Handle()) ReleaseCapture();
    // The selection takes in the cell under the release. This needs only the anchor node, so it
    // also works if giving up the capture has already ended the drag.
    UpdateMouseSelection(x, y);
    FMouseSelecting = false;
    // A release within one cell is an ordinary click and goes the inherited way.
    if (FSpansSeveralCells) {
        // A block was dragged out: no editor opens on the release.
        if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
        return;
    }
    TdxTreeList::MouseUp(button, shift, x, y);
}

void TXPTreeList::UpdateMouseSelection(int x, int y) {
    FSpansSeveralCells = false;
    TdxTreeListNode* node = nullptr;
    int c = -1;
    // With the pointer over no cell, the selection stays as the last move left it, but the release
    // then no longer counts as a block.
    if (!FMouseAnchorNode || !CellAt(x, y, node, c)) return;
    FUpdatingSelection = true;
    const bool multi = Options().Contains(aoMultiSelect);
    // Holds back the grid's updates while rows change one by one. Both the normal end and the
    // catch block must undo this and reset FUpdatingSelection.
    if (multi) BeginUpdate();
    try {
        const int anchorRow = RowOf(FMouseAnchorNode), row = RowOf(node);
        const int lo = std::min(anchorRow, row), hi = std::max(anchorRow, row);
        // Rows between anchor and pointer become selected and the others are cleared, so a drag
        // that turns back shrinks the selection. An anchor at row 5 and the pointer at row 2
        // select rows 2 to 5.
        for (int i = 0; i < VisibleRowCount(); ++i) {
            TdxTreeListNode* n = VisibleRow(i);
            const bool wanted = lo <= i && i <= hi;
            if (n->Selected() != wanted) n->SetSelected(wanted);
            if (n->Selected() != wanted) n->SetSelected(wanted);
        }
        // Dragging to the left makes the pointer's cell the first end, so that the columns stay
        // ascending and each row stays with its column.
        if (c < FMouseAnchorColumn) {
            FSelFirstRow = row;
            FSelLastRow = anchorRow;
        } else {
            FSelFirstRow = anchorRow;
            FSelLastRow = row;
        }
        FSelFirstColumn = std::min(c, FMouseAnchorColumn);
        FSelLastColumn = std::max(c, FMouseAnchorColumn);
        FAnchorColumn = FMouseAnchorColumn;
        FSpansSeveralCells = !(FSelFirstColumn == FSelLastColumn && lo == hi);
        RefreshView();
        // The focus follows the pointer only once the end points are set, and while
        // FUpdatingSelection keeps DoChangeNode from touching them.
        if (FocusedNode() != node) FocusNodeKeepingSelection(node);
    } catch (...) {
        if (multi) EndUpdate();
        FUpdatingSelection = false;
        throw;
    }
    if (multi) EndUpdate();
    FUpdatingSelection = false;
}

void TXPTreeList::EndMouseSelection() {
    // Cleared first, because ReleaseCapture brings WM_CAPTURECHANGED, and its handler must find no
    // drag left to end.
    FMouseSelecting = false;
    StopAutoScroll();
    // The capture may already belong to another window, and that one must keep it.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

void TXPTreeList::StopAutoScroll() {
    // The stored timer id doubles as the sign that a timer is running. It is reset even without a
    // handle, since a window's timers go with the window.
    if (!FAutoScrollTimer) return;
    if (HandleAllocated()) KillTimer(Handle(), XPTreeListAutoScrollTimer);
    FAutoScrollTimer = 0;
}

// While the pointer is outside the grid, one line scrolls towards it and the timer comes sooner
// the farther it is: 5 ms less per pixel, down to no wait 40 pixels out.
void TXPTreeList::AutoScroll() {
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    POINT cursor{};
    GetCursorPos(&cursor);
    UINT msg = 0;
    WPARAM code = 0;
    int distance = 0;
    // Only one direction is scrolled at a time, and sideways is tested first, so it wins beyond a
    // corner. The right and bottom edges lie just outside the window, hence the added 1: a pointer
    // exactly on them is one pixel out.
    if (cursor.x < outer.left) {
        msg = WM_HSCROLL, code = SB_LINELEFT, distance = outer.left - cursor.x;
    } else if (cursor.x >= outer.right) {
        msg = WM_HSCROLL, code = SB_LINERIGHT, distance = cursor.x - outer.right + 1;
    } else if (cursor.y < outer.top) {
        msg = WM_VSCROLL, code = SB_LINEUP, distance = outer.top - cursor.y;
    } else if (cursor.y >= outer.bottom) {
        msg = WM_VSCROLL, code = SB_LINEDOWN, distance = cursor.y - outer.bottom + 1;
    }
    if (!msg) {
        StopAutoScroll();
        return;
    }
    // Ten pixels out give 50 and so a wait of 150 ms. From 40 pixels on the value stays at 200,
    // which keeps the subtraction below from going under 0; SetTimer itself raises very short
    // waits to the system's minimum.
    distance = std::clamp(distance * 5, 1, 200);
    SendMessage(Handle(), msg, code, 0);
    // Scrolling runs other handlers, which may have destroyed the window or ended the drag; a
    // timer must not be started after that.
    if (!HandleAllocated() || !FMouseSelecting) return;
    // The same id replaces a timer already running, so repeated mouse moves do not pile timers up.
    FAutoScrollTimer = SetTimer(Handle(), XPTreeListAutoScrollTimer, UINT(200 - distance), nullptr);
}

void TXPTreeList::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_ERASEBKGND:
            if (DrawTransparent() && !ComponentState().Contains(csDesigning))
                PaintParentBackground(this, reinterpret_cast<HDC>(message.WParam), nullptr);
            // Reports the background as done, so the default erase does not run ahead of painting.
            message.Result = 1;
            return;
        case WM_TIMER:
            TdxTreeList::Dispatch(message);
            // KillTimer does not remove a WM_TIMER already queued; the test of FAutoScrollTimer
            // drops such a late one.
            if (message.WParam == XPTreeListAutoScrollTimer && FAutoScrollTimer) {
                // Window timers repeat, so this one is stopped at each tick and AutoScroll starts
                // it again with a wait that fits the pointer's present distance.
                StopAutoScroll();
                if (FMouseSelecting) AutoScroll();
            }
            return;
        // A modal form or a menu taking the mouse ends the drag: no button-up will come, and the
        // selection must not follow a button no one holds.
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            if (FMouseSelecting && LosesHeldMouse(message)) EndMouseSelection();
            TdxTreeList::Dispatch(message);
            return;
        default:
            TdxTreeList::Dispatch(message);
    }
}

// ---- Editing ----

bool TXPTreeList::DoEditing(TdxTreeListNode* node) {
    const bool allow = TdxTreeList::DoEditing(node);
    TdxTreeListColumn* column = Columns(FocusedColumn());
    // Keeps the cell's text from before the edit for DoEdited to compare with. It is taken whether
    // or not editing is allowed, and is empty without a node or column.
    FEditTextBefore = column && node ? velmora::rtl::Utf16ToUtf8(column->CellValue(node)) : std::string();
    return allow;
}

void TXPTreeList::DoEdited(TdxTreeListNode* node) {
    BeginCellUpdate();
    EndCellUpdate();
    TdxTreeList::DoEdited(node);
    TdxTreeListColumn* column = Columns(FocusedColumn());
    // Read after the inherited call, whose handlers may have removed the node; OwnsNode is asked
    // before the node is used.
    FEditTextAfter = column && OwnsNode(node) ? velmora::rtl::Utf16ToUtf8(column->CellValue(node)) : std::string();
    // Closing the editor with the same text raises no event: only a difference between the two
    // texts counts.
    if (FEditTextBefore != FEditTextAfter && OnEditedAndChanged) OnEditedAndChanged(this, node);
    FEditTextBefore.clear();
    FEditTextAfter.clear();
}

// ---- Form files ----

namespace {

// Lists the properties and the event under the names that form files use, so changing a string
// here would cut off forms that already store it.
void GridProperties(TPropertyList& l) {
    using T = TXPTreeList;
    l.Enum<T, TSelectionDrawStyle>("SelectionDrawStyle", {"sdsDefault", "sdsCellsOnly", "sdsRowColumn", "sdsSpreadsheet"},
                                   &T::SelectionDrawStyle, &T::SetSelectionDrawStyle);
    ColorProp(l.Int<T>("BorderColor", &T::BorderColor, &T::SetBorderColor));
    l.Bool<T>("RectangularSelection", &T::RectangularSelection, &T::SetRectangularSelection);
    ColorProp(l.Int<T>("OddRowColor", &T::OddRowColor, &T::SetOddRowColor));
    l.Bool<T>("ShowOddRowColor", &T::ShowOddRowColor, &T::SetShowOddRowColor);
    l.Event("OnEditedAndChanged", &T::OnEditedAndChanged);
}

struct TXPTreeListRegistration {
    TXPTreeListRegistration() {
        RegisterClassProperties(TXPTreeList::Class, GridProperties);
        RegisterClasses({&TXPTreeList::Class});
    }
};
// Its constructor registers the grid during static initialisation. Objects in one source file are
// initialised in the order they are defined, so TXPTreeList::Class, defined further up, is ready
// by then.
const TXPTreeListRegistration XPTreeListRegistration;

}  // namespace
