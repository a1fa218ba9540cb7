// Mouse, keys, scroll messages, tooltips and the window's own messages.
//
// Mouse: a press on a row focuses its node and cell. Alone it selects the node alone; with
// aoMultiSelect, Ctrl toggles the node, Shift selects the rows shown from the anchor, and a press
// inside a selection of several keeps it until the button is released (then the node alone, unless
// CancelPendingSelectionReduction ran). A press on a header and its release there sort by the
// column (again: the other direction; Shift with aoMultiSort: one more sorted column). Sizing and
// moving of columns and bands run on the mouse capture between press and release.
//
// Keys: Up, Down, Page Up, Page Down, Home, End move the focus (Shift with aoMultiSelect selects
// from the anchor); Left and Right change the focused column, or with aoRowSelect collapse and
// expand ("+", "-" and "*" too); Tab with aoTabThrough; Ctrl+A selects all; typed characters search
// with aoAutoSearch, starting over after AutoSearchResetMs.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"

#include <algorithm>

namespace {
constexpr int DragThreshold = 4;

char16_t FoldAscii(char16_t c) { return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c; }

bool StartsWithFolded(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    return true;
}
}  // namespace

bool TdxTreeList::MultiSelect() const { return FOptions.Contains(aoMultiSelect) || FOptions.Contains(aoExtMultiSelect); }

// Focus moved by the user: the node becomes focused and shown; the selection is the caller's.
void TdxTreeList::FocusNodeOnly(TdxTreeListNode* node) {
    if (node == FFocusedNode || !OwnsNode(node)) return;
    TdxTreeListNode* old = FFocusedNode;
    if (old) InvalidateNode(old);
    FFocusedNode = node;
    MakeNodeVisible(node);
    InvalidateNode(node);
    DoChangeNode(old, FFocusedNode);
}

// Moves the focus the way a click or key does, with the selection rule of the modifiers.
void TdxTreeList::FocusByUser(TdxTreeListNode* node, TShiftState shift) {
    if (!OwnsNode(node)) return;
    BeginUpdate();
    try {
        if (MultiSelect() && shift.Contains(ssShift)) {
            TdxTreeListNode* anchor = OwnsNode(FAnchor) ? FAnchor : node;
            FAnchor = anchor;
            SelectRange(anchor, node, shift.Contains(ssCtrl));
        } else if (MultiSelect() && shift.Contains(ssCtrl)) {
            SetNodeSelected(node, !node->FSelected, false);
            FAnchor = node;
        } else {
            // Without modifiers only this node stays selected.
            for (TdxTreeListNode* n : std::vector<TdxTreeListNode*>(FSelection))
                if (n != node) SetNodeSelected(n, false, false);
            SetNodeSelected(node, true, false);
            FAnchor = node;
        }
        FocusNodeOnly(node);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- Mouse ----

void TdxTreeList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (CanFocus() && !Focused()) SetFocus();
    FPendingReduce = nullptr;
    const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
    // A release on the same cell edits it when it was focused already, or flips its check box.
    FPressKind = hit.Kind;
    FPressNode = hit.Node;
    FPressColumn = hit.Column;
    FPressOnFocusedCell = button == mbLeft && !shift.Contains(ssDouble) && hit.Node && hit.Node == FFocusedNode && hit.Column &&
                          hit.Column->Index() == FFocusedColumn;
    FTrackStartX = x;
    FTrackMoved = false;
    if (button == mbLeft) switch (hit.Kind) {
            case htHeaderEdge:
                if (FOptions.Contains(aoColumnSizing) && hit.Column && hit.Column->FSizable) {
                    FTracking = tkColumnSize;
                    FTrackColumn = hit.Column;
                    FTrackStartWidth = hit.Column->FWidth;
                    break;
                }
                [[fallthrough]];
            case htHeader:
                FTracking = tkHeaderPress;
                FTrackColumn = hit.Column;
                FHeaderDown = true;
                InvalidateHeaders();
                break;
            case htBandEdge:
                if (FOptionsEx.Contains(aoBandSizing)) {
                    FTracking = tkBandSize;
                    FTrackBand = hit.BandIndex;
                    const RECT r = BandRect(hit.BandIndex);
                    FTrackStartWidth = r.right - r.left;
                    break;
                }
                [[fallthrough]];
            case htBand:
                if (FOptionsEx.Contains(aoBandMoving)) {
                    FTracking = tkBandMove;
                    FTrackBand = hit.BandIndex;
                }
                break;
            case htButton:
                if (hit.Node->FExpanded)
                    hit.Node->Collapse(false);
                else
                    hit.Node->Expand(false);
                break;
            default:
                break;
        }
    if (hit.Node && hit.Kind != htButton && OwnsNode(hit.Node)) {
        TdxTreeListNode* node = hit.Node;
        const unsigned deletions = FDeleteStamp, columns = FColumnStamp;
        BeginUpdate();
        try {
            if (button == mbLeft && MultiSelect() && node->FSelected && SelectedCount() > 1 && !shift.Contains(ssShift) &&
                !shift.Contains(ssCtrl)) {
                // Inside a selection of several: it may be the start of a drag; reduce on release.
                FocusNodeOnly(node);
                FPendingReduce = node;
            } else if (button != mbLeft && node->FSelected) {
                FocusNodeOnly(node);
            } else {
                FocusByUser(node, button == mbLeft ? shift : TShiftState{});
            }
            // Handlers that rebuilt the tree leave the press there.
            if (hit.Column && FDeleteStamp == deletions && FColumnStamp == columns) SetFocusedColumn(hit.Column->Index());
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        if (button == mbLeft && shift.Contains(ssDouble) && FDeleteStamp == deletions && node->HasChildren() &&
            hit.Kind != htCheckBox) {
            if (node->FExpanded)
                node->Collapse(false);
            else
                node->Expand(false);
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TdxTreeList::MouseMove(TShiftState shift, int x, int y) {
    switch (FTracking) {
        case tkColumnSize:
            if (FTrackColumn) FTrackColumn->SetWidth(std::max(FTrackStartWidth + x - FTrackStartX, FTrackColumn->FMinWidth));
            break;
        case tkBandSize: {
            // The band's last visible column takes the change.
            TdxTreeListColumn* last = nullptr;
            EnsureColumnLayout();
            for (TdxTreeListColumn* c : FVisibleColumns)
                if (std::min(c->FBandIndex, FBands->Count() - 1) == FTrackBand) last = c;
            if (last) {
                const RECT r = BandRect(FTrackBand);
                const int others = int(r.right - r.left) - last->FWidth;
                last->SetWidth(std::max(FTrackStartWidth + x - FTrackStartX - others, last->FMinWidth));
            }
            break;
        }
        case tkHeaderPress:
            if (std::abs(x - FTrackStartX) > DragThreshold && FOptions.Contains(aoColumnMoving)) {
                FTracking = tkColumnMove;
                FTrackMoved = true;
                FHeaderDown = false;
                InvalidateHeaders();
            }
            break;
        default:
            break;
    }
    if (FOptions.Contains(aoHotTrack) && FTracking == tkNone) {
        TdxTreeListNode* hot = GetHitInfo(POINT{x, y}).Node;
        if (hot != FHotNode) {
            // Only the old and the new hot row repaint.
            TdxTreeListNode* old = FHotNode;
            FHotNode = hot;
            if (old) InvalidateNode(old);
            if (hot) InvalidateNode(hot);
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TdxTreeList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) EndTracking(x, y, true, shift);
    if (button == mbLeft && FPendingReduce && OwnsNode(FPendingReduce)) {
        TdxTreeListNode* node = std::exchange(FPendingReduce, nullptr);
        FocusByUser(node, TShiftState{});
    }
    FPendingReduce = nullptr;
    if (button == mbLeft) EditOnRelease(x, y, shift);
    TCustomControl::MouseUp(button, shift, x, y);
}

void TdxTreeList::EditOnRelease(int x, int y, TShiftState shift) {
    TdxTreeListNode* node = std::exchange(FPressNode, nullptr);
    TdxTreeListColumn* column = std::exchange(FPressColumn, nullptr);
    const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
    if (!node || hit.Node != node || hit.Column != column || !column || shift.Contains(ssShift) || shift.Contains(ssCtrl)) return;
    if (CellSettings(node, column).Glyph == TdxTreeListColumn::cgCheck) {
        if ((hit.Kind == htCheckBox || hit.Kind == htCell) && (FPressKind == htCheckBox || FPressKind == htCell)) {
            // The column decides, for this node, whether the press acts on the cell itself.
            const RECT cell = CellRect(node, column);
            TdxTreeListNode* const before = std::exchange(column->FCurrentNode, node);
            bool event = false;
            try {
                event = column->IsCellEvent(mbLeft, shift, POINT{x - cell.left, y - cell.top});
            } catch (...) {
                column->FCurrentNode = before;
                throw;
            }
            column->FCurrentNode = before;
            if (event) ToggleCheck(node, column);
        }
        return;
    }
    if (hit.Kind != htCell || FPressKind != htCell || node != FFocusedNode || column->Index() != FFocusedColumn) return;
    if (FOptions.Contains(aoImmediateEditor) || FPressOnFocusedCell) ShowEditor();
}

void TdxTreeList::EndTracking(int x, int y, bool apply, TShiftState shift) {
    const TTracking tracking = std::exchange(FTracking, tkNone);
    TdxTreeListColumn* column = std::exchange(FTrackColumn, nullptr);
    const int band = std::exchange(FTrackBand, -1);
    FHeaderDown = false;
    if (tracking == tkNone) return;
    InvalidateHeaders();
    if (!apply) return;
    const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
    switch (tracking) {
        case tkHeaderPress:
            if (column && hit.Column == column && (hit.Kind == htHeader || hit.Kind == htHeaderEdge)) ClickHeader(column, shift);
            break;
        case tkColumnMove:
            if (column && hit.Column && hit.Column != column && (hit.Kind == htHeader || hit.Kind == htHeaderEdge)) {
                // Dropped on the right half of a header: after it; on the left half: before it.
                const RECT r = HeaderRect(hit.Column);
                int target = hit.Column->ColIndex();
                const int source = column->ColIndex();
                const bool sameBand = column->FBandIndex == hit.Column->FBandIndex;
                if (x >= (r.left + r.right) / 2) ++target;
                if (sameBand && source < target) --target;
                MoveColumn(column, hit.Column->FBandIndex, target);
            }
            break;
        case tkBandMove:
            if (band >= 0 && hit.BandIndex >= 0 && hit.BandIndex != band && (hit.Kind == htBand || hit.Kind == htBandEdge))
                if (TdxTreeListBand* b = FBands->Items(band)) b->SetIndex(hit.BandIndex);
            break;
        default:
            break;
    }
}

void TdxTreeList::InvalidateHeaders() {
    if (!HandleAllocated()) return;
    RECT r = ClientRect();
    r.bottom = BandHeight() + HeaderHeight();
    InvalidateRect(Handle(), &r, FALSE);
}

void TdxTreeList::ClickHeader(TdxTreeListColumn* column, TShiftState shift) {
    if (!FOptions.Contains(aoAutoSort) || !column) return;
    TCursorScope hourglass(FOptionsEx.Contains(aoShowHourGlass) ? crHourGlass : Screen()->Cursor());
    const TdxTreeListColumnSort next = column->FSorted == csUp ? csDown : csUp;
    BeginUpdate();
    if (!(shift.Contains(ssShift) && FOptionsEx.Contains(aoMultiSort)))
        for (TdxTreeListColumn* c : std::vector<TdxTreeListColumn*>(FSortedColumns))
            if (c != column) c->SetSorted(csNone);
    column->SetSorted(next);
    FPendingSortAll = true;
    EndUpdate();
}

bool TdxTreeList::DoMouseWheel(TShiftState shift, int delta, POINT pos) {
    if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int rows = lines == UINT(-1) ? RowsPerPage() : int(lines);
    ScrollToTop(FTopIndex - delta * rows / WHEEL_DELTA);
    return true;
}

// ---- Keys ----

void TdxTreeList::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (key == 0) return;
    if (!CanProcessKey(key, shift)) {
        key = 0;
        return;
    }
    FSwallowSpace = false;
    if (key == VK_F2 && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl)) {
        ShowEditor();
        key = 0;
        return;
    }
    if (key == VK_SPACE && shift.Empty()) {
        TdxTreeListColumn* column = Columns(FFocusedColumn);
        if (column && FFocusedNode && CellSettings(FFocusedNode, column).Glyph == TdxTreeListColumn::cgCheck) {
            ToggleCheck(FFocusedNode, column);
            FSwallowSpace = true;
            key = 0;
            return;
        }
    }
    HandleNavigationKey(key, shift);
}

void TdxTreeList::HandleNavigationKey(WORD key, TShiftState shift) {
    const int count = VisibleRowCount();
    TdxTreeListNode* focused = FFocusedNode;
    const int current = focused ? focused->VisibleIndex() : -1;
    int target = -2;
    switch (key) {
        case VK_UP:
            target = current < 0 ? 0 : current - 1;
            break;
        case VK_DOWN:
            target = current + 1;
            break;
        case VK_PRIOR:
            target = current - RowsPerPage();
            break;
        case VK_NEXT:
            target = current + RowsPerPage();
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = count - 1;
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (FOptions.Contains(aoRowSelect)) {
                if (!focused) return;
                if (key == VK_RIGHT) {
                    if (focused->HasChildren() && !focused->FExpanded)
                        focused->Expand(false);
                    else if (focused->FExpanded && focused->HasChildren())
                        FocusByUser(focused->GetFirstChild(), TShiftState{});
                } else if (focused->FExpanded && focused->HasChildren()) {
                    focused->Collapse(false);
                } else if (focused->Parent()) {
                    FocusByUser(focused->Parent(), TShiftState{});
                }
            } else {
                const int position = std::max(0, ColumnIndexToPosition(FFocusedColumn));
                const int next = std::clamp(position + (key == VK_RIGHT ? 1 : -1), 0, std::max(0, VisibleColumnCount() - 1));
                SetFocusedColumn(PositionToColumnIndex(next));
            }
            return;
        case VK_ADD:
        case VK_SUBTRACT:
        case VK_MULTIPLY:
            if (focused) {
                if (key == VK_SUBTRACT)
                    focused->Collapse(false);
                else
                    focused->Expand(key == VK_MULTIPLY);
            }
            return;
        case VK_TAB:
            if (!FOptions.Contains(aoTabThrough)) return;
            {
                const int position = ColumnIndexToPosition(FFocusedColumn);
                const int next = position + (shift.Contains(ssShift) ? -1 : 1);
                if (next >= 0 && next < VisibleColumnCount()) {
                    SetFocusedColumn(PositionToColumnIndex(next));
                    return;
                }
                // Past the last column: the first column of the next row (and back).
                target = current + (shift.Contains(ssShift) ? -1 : 1);
                if (target < 0 || target >= count) return;
                SetFocusedColumn(PositionToColumnIndex(shift.Contains(ssShift) ? VisibleColumnCount() - 1 : 0));
                shift = TShiftState{};
            }
            break;
        case 'A':
            if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) SelectAll();
            return;
        default:
            return;
    }
    if (count == 0) return;
    target = std::clamp(target, 0, count - 1);
    TdxTreeListNode* node = VisibleRow(target);
    if (!node) return;
    TShiftState mode;
    if (shift.Contains(ssShift) && MultiSelect()) mode.Include(ssShift);
    FocusByUser(node, mode);
}

void TdxTreeList::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    if (key == 0 || key == 1) return;  // Ctrl+A arrives as character 1 after its key
    if (key == u' ' && std::exchange(FSwallowSpace, false)) {
        key = 0;
        return;
    }
    // A typed character opens the focused cell's editor and goes into it in place of the text.
    // Characters typed before the focus reached the editor follow the first one.
    if (key >= 32 && (FEditor || CanEditNode(FFocusedNode))) {
        const char16_t typed = std::exchange(key, char16_t(0));
        const bool opening = !FEditor;
        if (opening) ShowEditor();
        if (FEditor && FEditor->EditorControl().HandleAllocated() && FEditor->IsTextEditor() && !FEditor->EditorReadOnly()) {
            if (opening) FEditor->SelectAllText();
            SendMessage(FEditor->EditorControl().Handle(), WM_CHAR, WPARAM(typed), 0);
        }
        return;
    }
    if (key == u'+' || key == u'-' || key == u'*') {
        if (FFocusedNode) {
            if (key == u'-')
                FFocusedNode->Collapse(false);
            else
                FFocusedNode->Expand(key == u'*');
        }
        return;
    }
    if (key >= 32 && FOptionsEx.Contains(aoAutoSearch)) AutoSearch(key);
}

// Typed characters build a prefix; the first row from the focused one on whose text in the focused
// column (or the first shown) starts with it, letters in either case, takes the focus.
void TdxTreeList::AutoSearch(char16_t key) {
    const DWORD now = GetTickCount();
    if (now - FSearchTime > AutoSearchResetMs) FSearchText.clear();
    FSearchTime = now;
    FSearchText += key;
    const int count = VisibleRowCount();
    if (count == 0) return;
    TdxTreeListColumn* column = Columns(FFocusedColumn);
    if (!column) column = VisibleColumns(0);
    if (!column) return;
    const int start = FFocusedNode ? std::max(0, FFocusedNode->VisibleIndex()) : 0;
    for (int i = 0; i < count; ++i) {
        TdxTreeListNode* node = VisibleRow((start + i) % count);
        if (StartsWithFolded(column->DisplayText(node), FSearchText)) {
            FocusByUser(node, TShiftState{});
            return;
        }
    }
}

// ---- Messages ----

namespace {
// The position a scroll code asks for: line and page steps from the current one, the ends, or
// the thumb's place (the bar's 32-bit track position; the message carries only 16 bits). False
// for codes that do not move.
bool ScrollTarget(HWND wnd, int bar, WPARAM wParam, int current, int line, int page, int last, int& target) {
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            target = current - line;
            return true;
        case SB_LINEDOWN:
            target = current + line;
            return true;
        case SB_PAGEUP:
            target = current - page;
            return true;
        case SB_PAGEDOWN:
            target = current + page;
            return true;
        case SB_TOP:
            target = 0;
            return true;
        case SB_BOTTOM:
            target = last;
            return true;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            target = GetScrollInfo(wnd, bar, &info) ? info.nTrackPos : int(HIWORD(wParam));
            return true;
        }
        default:
            return false;
    }
}
}  // namespace

// SB_LINELEFT, SB_PAGELEFT and SB_LEFT share their values with the vertical codes.
void TdxTreeList::WMVScroll(TMessage& message) {
    int top = FTopIndex;
    if (!ScrollTarget(Handle(), SB_VERT, message.WParam, FTopIndex, 1, RowsPerPage(), VisibleRowCount(), top)) return;
    ScrollToTop(top);
    message.Result = 0;
}

void TdxTreeList::WMHScroll(TMessage& message) {
    int left = FLeftCoord;
    const int page = std::max(1, int(ClientWidth()));
    if (!ScrollTarget(Handle(), SB_HORZ, message.WParam, FLeftCoord, 16, page, ColumnsWidth(), left)) return;
    SetLeftCoord(left);
    message.Result = 0;
}

// A cell whose text does not fit shows it whole in the application's hint window, with the cell
// as the rectangle the pointer may move in; the tooltip event may change or cancel it.
void TdxTreeList::CMHintShow(TMessage& message) {
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    message.Result = 1;
    if (!info) return;
    const TdxTreeListHitInfo hit = GetHitInfo(info->CursorPos);
    if (!FOptions.Contains(aoShowTooltips) || !hit.Node || !hit.Column || hit.Kind != htCell) {
        message.Result = Hint().empty() ? 1 : 0;
        return;
    }
    const RECT textRect = CellTextRect(hit.Node, hit.Column);
    std::u16string text = hit.Column->DisplayText(hit.Node);
    TFont font;
    font.Assign(hit.Column->FParentFont ? &FFont : &hit.Column->FFont);
    Canvas().Font().Assign(&font);
    const SIZE extent = Canvas().TextExtentW(text);
    bool allow = !text.empty() && extent.cx > textRect.right - textRect.left;
    if (OnGetTooltip) OnGetTooltip(this, hit.Node, hit.Column, text, allow);
    if (!allow || text.empty()) return;
    RECT cell = CellRect(hit.Node, hit.Column);
    const POINT origin = ClientToScreen(POINT{0, 0});
    OffsetRect(&cell, origin.x, origin.y);
    info->CursorRect = cell;
    info->HintStr = velmora::rtl::Utf16ToUtf8(text);
    info->HintPos = POINT{cell.left, cell.top};
    message.Result = 0;
}

void TdxTreeList::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_TREELIST_FREEEDITORS:
            FreeRetiredEditors();
            return;
        case WM_GETDLGCODE:
            message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FOptions.Contains(aoTabThrough) ? DLGC_WANTTAB : 0);
            return;
        case WM_VSCROLL:
            WMVScroll(message);
            return;
        case WM_HSCROLL:
            WMHScroll(message);
            return;
        case WM_ERASEBKGND:
            message.Result = 1;
            return;
        case CM_HINTSHOW:
            CMHintShow(message);
            return;
        case WM_SETCURSOR: {
            POINT pt;
            GetCursorPos(&pt);
            const TdxTreeListHitInfo hit = GetHitInfo(ScreenToClient(pt));
            const bool sizing = FTracking == tkColumnSize || FTracking == tkBandSize ||
                                (hit.Kind == htHeaderEdge && FOptions.Contains(aoColumnSizing) && hit.Column && hit.Column->FSizable) ||
                                (hit.Kind == htBandEdge && FOptionsEx.Contains(aoBandSizing));
            if (sizing && LOWORD(message.LParam) == HTCLIENT) {
                ::SetCursor(Screen()->Cursors(crHSplit));
                message.Result = 1;
                return;
            }
            break;
        }
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Lost while the button is still down: the press is cancelled.
            if (LosesHeldMouse(message)) EndTracking(0, 0, false, TShiftState{});
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TCustomControl::Dispatch(message);
            // Selected rows change colour with the focus.
            Invalidate();
            return;
        case WM_SIZE:
            TCustomControl::Dispatch(message);
            LayoutChanged();
            DoLayout();
            return;
        case WM_TREELIST_LAYOUT:
            FLayoutPosted = false;
            DoLayout();
            return;
        case CM_FONTCHANGED:
            TCustomControl::Dispatch(message);
            MetricsChanged();
            return;
        case CM_MOUSELEAVE:
            if (FHotNode) {
                TdxTreeListNode* old = std::exchange(FHotNode, nullptr);
                InvalidateNode(old);
            }
            break;
        case WM_NCPAINT:
            TCustomControl::Dispatch(message);
            if (HandleAllocated()) {
                HDC dc = GetWindowDC(Handle());
                DrawBorder(dc);
                ReleaseDC(Handle(), dc);
            }
            return;
        default:
            break;
    }
    TCustomControl::Dispatch(message);
}
