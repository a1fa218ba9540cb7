// Columns and bands of the tree, the metrics of the grid, hit tests, and scrolling.
//
// Metrics (client coordinates): the band row (when ShowBands) is the band font's height + 6
// pixels, the header row (when ShowHeader) the header font's + 6; rows are the font's height + 4,
// at least the image height + 2 and 17 (a check glyph with its margins), plus 1 for the grid
// line; the footer (when ShowFooter) is a row + 6. Levels indent by 16 pixels (one more level
// with ShowRoot), followed by the image (the image width + 2) when Images is set; indent and
// image belong to the first visible column.
#include "platform/dx/TreeList.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr int SizingEdge = 3;  // pixels left of a header's right edge that size it

int FontHeight(TFont& font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics.tmHeight;
}
}  // namespace

// ---- Columns ----

TdxTreeListColumn* TdxTreeList::Columns(int index) const {
    return index >= 0 && index < ColumnCount() ? FColumns[size_t(index)] : nullptr;
}

TdxTreeListColumn* TdxTreeList::ColumnByName(const std::string& name) const {
    for (TdxTreeListColumn* c : FColumns)
        if (SameText(c->Name(), name)) return c;
    return nullptr;
}

TdxTreeListColumn* TdxTreeList::CreateColumn(const TClassInfo& columnClass) {
    if (!columnClass.InheritsFrom(TdxTreeListColumn::Class) || !columnClass.CreateComponent) return nullptr;
    TComponent* owner = Owner() ? Owner() : this;
    auto* column = static_cast<TdxTreeListColumn*>(columnClass.CreateComponent(owner));
    column->SetTreeList(this);
    return column;
}

void TdxTreeList::DestroyColumns() {
    BeginUpdate();
    while (!FColumns.empty()) FColumns.back()->Free();
    EndUpdate();
}

void TdxTreeList::AttachColumn(TdxTreeListColumn* column) {
    column->FTreeList = this;
    column->FIndex = int(FColumns.size());
    FColumns.push_back(column);
    FDisplayOrder.push_back(column);
    if (column->FSorted != csNone) ColumnSortChanged(column);
    ColumnsChanged();
}

// A column leaves: its texts leave every node, indexes after it move down by one.
void TdxTreeList::DetachColumn(TdxTreeListColumn* column) {
    const int index = column->Index();
    if (index < 0) return;
    if (column == FEditColumn) CloseEditor();
    if (column == FPressColumn) FPressColumn = nullptr;
    ++FColumnStamp;
    FColumns.erase(FColumns.begin() + index);
    for (size_t i = size_t(index); i < FColumns.size(); ++i) FColumns[i]->FIndex = int(i);
    column->FIndex = -1;
    std::erase(FDisplayOrder, column);
    const bool wasSorted = std::erase(FSortedColumns, column) > 0;
    column->FTreeList = nullptr;
    column->FCurrentNode = nullptr;
    if (FTrackColumn == column) {
        FTrackColumn = nullptr;
        FTracking = tkNone;
    }
    EnsureAbsoluteRows();
    for (TdxTreeListNode* n : FAbsoluteRows)
        if (int(n->FValues.size()) > index) n->FValues.erase(n->FValues.begin() + index);
    // Overrides name data positions: the texts after the one that went moved down by one.
    for (TdxTreeListColumn* c : FColumns)
        if (c->FDataIndexOverride == index)
            c->FDataIndexOverride = -1;
        else if (c->FDataIndexOverride > index)
            --c->FDataIndexOverride;
    if (FFocusedColumn == index)
        FFocusedColumn = -1;
    else if (FFocusedColumn > index)
        --FFocusedColumn;
    if (ComponentState().Contains(csDestroying)) return;
    // The rows follow the sorted columns that remain.
    if (wasSorted && AutoSortActive()) {
        FPendingSortAll = true;
        FlushPendingSort();
    }
    DoColumnRemoved(column);
    ColumnsChanged();
}

void TdxTreeList::DoColumnRemoved(TdxTreeListColumn* column) {}

void TdxTreeList::MoveColumnIndex(TdxTreeListColumn* column, int newIndex) {
    const int old = column->Index();
    newIndex = std::clamp(newIndex, 0, ColumnCount() - 1);
    if (old < 0 || old == newIndex) return;
    TdxTreeListColumn* focused = Columns(FFocusedColumn);
    auto rotate = [&](auto& v) {
        if (old < newIndex)
            std::rotate(v.begin() + old, v.begin() + old + 1, v.begin() + newIndex + 1);
        else
            std::rotate(v.begin() + newIndex, v.begin() + old, v.begin() + old + 1);
    };
    rotate(FColumns);
    for (size_t i = 0; i < FColumns.size(); ++i) FColumns[i]->FIndex = int(i);
    // The texts move with their columns, and so do the overrides that name them.
    std::vector<int> moved(FColumns.size());
    for (size_t i = 0; i < moved.size(); ++i) moved[i] = int(i);
    rotate(moved);
    for (TdxTreeListColumn* c : FColumns)
        if (c->FDataIndexOverride >= 0 && size_t(c->FDataIndexOverride) < moved.size())
            c->FDataIndexOverride = int(std::find(moved.begin(), moved.end(), c->FDataIndexOverride) - moved.begin());
    EnsureAbsoluteRows();
    for (TdxTreeListNode* n : FAbsoluteRows) {
        if (int(n->FValues.size()) <= std::max(old, newIndex)) n->FValues.resize(size_t(std::max(old, newIndex)) + 1);
        rotate(n->FValues);
    }
    FFocusedColumn = focused ? focused->Index() : -1;
    ColumnsChanged();
}

void TdxTreeList::MoveColumn(TdxTreeListColumn* column, int bandIndex, int colIndexInBand) {
    if (!column || column->FTreeList != this) return;
    std::erase(FDisplayOrder, column);
    column->FBandIndex = std::max(bandIndex, 0);
    auto at = FDisplayOrder.end();
    int seen = 0;
    for (auto it = FDisplayOrder.begin(); it != FDisplayOrder.end(); ++it)
        if ((*it)->FBandIndex == column->FBandIndex) {
            if (seen++ == colIndexInBand) {
                at = it;
                break;
            }
            at = it + 1;
        }
    FDisplayOrder.insert(at, column);
    ColumnsChanged();
}

void TdxTreeList::ColumnsChanged() {
    FColumnLayoutValid = false;
    LayoutChanged();
    if (OnColumnsChanged && !IsUpdating()) OnColumnsChanged(this);
}

void TdxTreeList::EnsureColumnLayout() {
    if (FColumnLayoutValid) return;
    FVisibleColumns.clear();
    const int bands = FBands->Count();
    if (bands == 0) {
        for (TdxTreeListColumn* c : FDisplayOrder)
            if (c->FVisible) FVisibleColumns.push_back(c);
    } else {
        for (int b = 0; b < bands; ++b) {
            if (!FBands->Items(b)->Visible()) continue;
            for (TdxTreeListColumn* c : FDisplayOrder)
                if (c->FVisible && std::min(c->FBandIndex, bands - 1) == b) FVisibleColumns.push_back(c);
        }
    }
    FColumnLayoutValid = true;
}

int TdxTreeList::VisibleColumnCount() {
    EnsureColumnLayout();
    return int(FVisibleColumns.size());
}

TdxTreeListColumn* TdxTreeList::VisibleColumns(int position) {
    EnsureColumnLayout();
    return position >= 0 && position < int(FVisibleColumns.size()) ? FVisibleColumns[size_t(position)] : nullptr;
}

int TdxTreeList::ColumnIndexToPosition(int index) {
    TdxTreeListColumn* column = Columns(index);
    EnsureColumnLayout();
    const auto it = std::find(FVisibleColumns.begin(), FVisibleColumns.end(), column);
    return column && it != FVisibleColumns.end() ? int(it - FVisibleColumns.begin()) : -1;
}

int TdxTreeList::PositionToColumnIndex(int position) {
    TdxTreeListColumn* column = VisibleColumns(position);
    return column ? column->Index() : -1;
}

int TdxTreeList::ColumnsWidth() {
    EnsureColumnLayout();
    int width = 0;
    for (TdxTreeListColumn* c : FVisibleColumns) width += c->FWidth;
    return width;
}

// The visible columns share the client width in proportion to the widths they were given (so
// repeated fits do not drift), none below its minimum; rounding leftovers go to the last column.
void TdxTreeList::ApplyAutoWidth() {
    EnsureColumnLayout();
    if (FVisibleColumns.empty() || FInAutoWidth) return;
    const int target = std::max(0, ClientWidth());
    if (target <= 0) return;
    FInAutoWidth = true;
    std::vector<TdxTreeListColumn*> columns = FVisibleColumns;
    std::vector<int> widths(columns.size());
    std::vector<bool> fixed(columns.size(), false);
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->FFixedInAutoWidth) {
            widths[i] = std::max(columns[i]->FStoredWidth, columns[i]->FMinWidth);
            fixed[i] = true;
        }
    // Columns whose share falls below their minimum keep the minimum; the rest share what is left.
    for (bool again = true; again;) {
        again = false;
        int freeTarget = target, freeTotal = 0;
        for (size_t i = 0; i < columns.size(); ++i)
            if (fixed[i])
                freeTarget -= widths[i];
            else
                freeTotal += std::max(columns[i]->FStoredWidth, 1);
        int used = 0;
        size_t last = columns.size();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (fixed[i]) continue;
            widths[i] = freeTotal > 0 ? int(int64_t(std::max(freeTarget, 0)) * std::max(columns[i]->FStoredWidth, 1) / freeTotal) : 0;
            used += widths[i];
            last = i;
        }
        if (last < columns.size()) widths[last] += std::max(freeTarget, 0) - used;
        for (size_t i = 0; i < columns.size(); ++i)
            if (!fixed[i] && widths[i] < columns[i]->FMinWidth) {
                widths[i] = columns[i]->FMinWidth;
                fixed[i] = true;
                again = true;
            }
    }
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->FWidth = widths[i];
    FInAutoWidth = false;
}

// ---- Metrics ----

int TdxTreeList::RowHeight() {
    if (FRowHeight <= 0) {
        int height = std::max(FontHeight(FFont) + 4, 17);
        if (FImages) height = std::max(height, FImages->Height() + 2);
        FRowHeight = height + (FShowGrid ? 1 : 0);
    }
    return FRowHeight;
}

int TdxTreeList::HeaderHeight() { return FShowHeader ? FontHeight(FHeaderFont) + 6 : 0; }

int TdxTreeList::BandHeight() { return FShowBands ? FontHeight(FBandFont) + 6 : 0; }

int TdxTreeList::FooterHeight() { return FShowFooter ? RowHeight() + 6 : 0; }

RECT TdxTreeList::DataRect() {
    RECT r = ClientRect();
    r.top = std::min<LONG>(r.bottom, BandHeight() + HeaderHeight());
    r.bottom = std::max<LONG>(r.top, r.bottom - FooterHeight());
    return r;
}

int TdxTreeList::RowsPerPage() {
    const RECT r = DataRect();
    return std::max(1, int(r.bottom - r.top) / RowHeight());
}

int TdxTreeList::ImageWidth() { return FImages ? FImages->Width() + 2 : 0; }

// Where the first column's cell of a node begins, relative to the column's left edge.
int TdxTreeList::NodeIndentX(TdxTreeListNode* node) { return LevelIndentX(node->FLevel); }

int TdxTreeList::LevelIndentX(int level) { return (level + (FShowRoot ? 1 : 0)) * FIndent + ImageWidth(); }

int TdxTreeList::WholeTextWidth(TdxTreeListColumn* column, const std::string& text, int level) {
    if (!column || column->FTreeList != this) return 0;
    return WholeTextWidth(column, text, level, column->FParentFont ? FFont : column->FFont);
}

int TdxTreeList::WholeTextWidth(TdxTreeListColumn* column, const std::string& text, int level, const TFont& font) {
    if (!column || column->FTreeList != this) return 0;
    // Measured off-screen, so it works before the window exists.
    TBitmap bitmap;
    bitmap.SetWidth(1);
    bitmap.SetHeight(1);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Font().Assign(&font);
    // The first column begins after the indent and image of a row of the level.
    const RECT inset = CellTextArea(RECT{0, 0, 0, 0}, column->FAlignment);
    int cell = canvas.TextWidth(text) + int(inset.left - inset.right);
    EnsureColumnLayout();
    if (!FVisibleColumns.empty() && FVisibleColumns.front() == column)
        cell += LevelIndentX(std::max(level, 0));
    // The caption is inset 2 pixels each side and leaves 12 for the sort mark a click may add.
    canvas.Font().Assign(&FHeaderFont);
    const int header = canvas.TextWidth(column->FCaption) + 4 + 12;
    return std::max(cell, header);
}

int TdxTreeList::RowTop(int visibleIndex) { return int(DataRect().top) + (visibleIndex - FTopIndex) * RowHeight(); }

RECT TdxTreeList::HeaderRect(TdxTreeListColumn* column) {
    EnsureColumnLayout();
    int x = -FLeftCoord;
    const int top = BandHeight();
    for (TdxTreeListColumn* c : FVisibleColumns) {
        if (c == column) return RECT{x, top, x + c->FWidth, top + HeaderHeight()};
        x += c->FWidth;
    }
    return RECT{0, 0, 0, 0};
}

RECT TdxTreeList::BandRect(int bandIndex) {
    EnsureColumnLayout();
    if (!FBands->Items(bandIndex) || !FBands->Items(bandIndex)->Visible()) return RECT{0, 0, 0, 0};
    int x = -FLeftCoord, left = 0, right = 0;
    bool found = false;
    for (TdxTreeListColumn* c : FVisibleColumns) {
        if (std::min(c->FBandIndex, FBands->Count() - 1) == bandIndex) {
            if (!found) left = x;
            found = true;
            right = x + c->FWidth;
        }
        x += c->FWidth;
    }
    return found ? RECT{left, 0, right, BandHeight()} : RECT{0, 0, 0, 0};
}

RECT TdxTreeList::CellRect(TdxTreeListNode* node, TdxTreeListColumn* column) {
    RECT header = HeaderRect(column);
    if (!OwnsNode(node) || header.right <= header.left) return RECT{0, 0, 0, 0};
    const int vi = node->VisibleIndex();
    if (vi < 0) return RECT{0, 0, 0, 0};
    const int grid = FShowGrid ? 1 : 0;
    const int top = RowTop(vi);
    RECT r{header.left, top, header.right - grid, top + RowHeight() - grid};
    if (column == VisibleColumns(0)) r.left = std::min<LONG>(r.right, r.left + NodeIndentX(node));
    return r;
}

RECT TdxTreeList::FooterCellRect(TdxTreeListColumn* column) {
    RECT header = HeaderRect(column);
    if (!FShowFooter || header.right <= header.left) return RECT{0, 0, 0, 0};
    const RECT client = ClientRect();
    return RECT{header.left, client.bottom - FooterHeight(), header.right, client.bottom};
}

RECT TdxTreeList::CellTextRect(TdxTreeListNode* node, TdxTreeListColumn* column) {
    RECT r = CellRect(node, column);
    if (r.right <= r.left) return r;
    const TdxCellDisplaySettings settings = CellSettings(node, column);
    if (settings.Images && settings.ImageIndex >= 0) r.left = std::min<LONG>(r.right, r.left + settings.Images->Width() + 2);
    // CellRect has already left out the grid line.
    if (FShowGrid) r.right += 1;
    return CellTextArea(r, settings.Alignment);
}

RECT TdxTreeList::CellTextArea(RECT r, TAlignment alignment) {
    // The grid line takes the cell's last pixel; the rest is inset as the cell painters inset it.
    if (FShowGrid) r.right -= 1;
    if (FFullCellLayout) {
        InflateRect(&r, -2, -2);
    } else {
        InflateRect(&r, -1, -1);
        r.left += FCellOffsets.Left;
        r.top += FCellOffsets.Top;
        r.right -= FCellOffsets.Right + (alignment == taRightJustify ? 1 : 0);
    }
    return r;
}

RECT TdxTreeList::FooterTextRect(TdxTreeListColumn* column, int textWidth, TAlignment alignment) {
    RECT cell = FooterCellRect(column);
    if (cell.right <= cell.left) return cell;
    // The sunken face lies 1 pixel in from the cell's sides and 2 from its top and bottom; its
    // text 2 more from the sides and 1 from top and bottom.
    RECT face = cell;
    InflateRect(&face, -3, -3);
    if (textWidth <= face.right - face.left) return face;
    // A text too wide for the face but not for a row cell's text area gets as much of the column,
    // so a total as wide as the values above it shows whole as they do; a text cut anyway is cut
    // in the face. It keeps the edge it is aligned to where it can, growing the other way.
    const RECT row = CellTextArea(cell, alignment);
    if (textWidth > row.right - row.left) return face;
    const LONG grow = std::max<LONG>(0, (row.right - row.left) - (face.right - face.left));
    if (alignment == taRightJustify) {
        face.left -= grow;
    } else if (alignment == taCenter) {
        face.left -= grow / 2;
        face.right += grow - grow / 2;
    } else {
        face.right += grow;
    }
    if (face.left < cell.left) OffsetRect(&face, cell.left - face.left, 0);
    if (face.right > cell.right) OffsetRect(&face, cell.right - face.right, 0);
    return face;
}

// ---- Hit tests ----

TdxTreeListHitInfo TdxTreeList::GetHitInfo(POINT pt) {
    TdxTreeListHitInfo info;
    const RECT client = ClientRect();
    if (!PtInRect(&client, pt)) return info;
    EnsureColumnLayout();
    // The column under x, and whether x is on its sizing edge.
    TdxTreeListColumn* column = nullptr;
    bool onEdge = false;
    int x = -FLeftCoord;
    for (TdxTreeListColumn* c : FVisibleColumns) {
        if (pt.x >= x && pt.x < x + c->FWidth) {
            column = c;
            onEdge = pt.x >= x + c->FWidth - SizingEdge;
            break;
        }
        x += c->FWidth;
    }
    info.Column = column;
    info.Kind = htEmpty;
    const int bandBottom = BandHeight(), headerBottom = bandBottom + HeaderHeight();
    if (pt.y < bandBottom) {
        info.Column = nullptr;
        for (int b = 0; b < FBands->Count(); ++b) {
            const RECT r = BandRect(b);
            if (pt.x >= r.left && pt.x < r.right) {
                info.BandIndex = b;
                info.Kind = pt.x >= r.right - SizingEdge ? htBandEdge : htBand;
            }
        }
        return info;
    }
    if (pt.y < headerBottom) {
        if (column) info.Kind = onEdge ? htHeaderEdge : htHeader;
        if (column) info.BandIndex = column->FBandIndex;
        return info;
    }
    if (FShowFooter && pt.y >= client.bottom - FooterHeight()) {
        info.Kind = htFooter;
        return info;
    }
    const int row = FTopIndex + (pt.y - headerBottom) / RowHeight();
    TdxTreeListNode* node = VisibleRow(row);
    if (!node) {
        info.Column = nullptr;
        return info;
    }
    info.Node = node;
    if (!column) return info;
    const RECT cell = CellRect(node, column);
    if (column == VisibleColumns(0) && pt.x < cell.left) {
        const int levelLeft = int(cell.left) - ImageWidth() - FIndent;
        if (pt.x >= int(cell.left) - ImageWidth())
            info.Kind = htIcon;
        else if (pt.x >= levelLeft && node->HasChildren() && FShowButtons && (FShowRoot || node->FLevel > 0))
            info.Kind = htButton;
        else
            info.Kind = htIndent;
        return info;
    }
    info.Kind = htCell;
    if (CellSettings(node, column).Glyph == TdxTreeListColumn::cgCheck) {
        const RECT box = CheckBoxRect(cell);
        if (PtInRect(&box, pt)) info.Kind = htCheckBox;
    }
    return info;
}

RECT TdxTreeList::CheckBoxRect(const RECT& cell) {
    const int size = 13;
    const int left = int(cell.left + cell.right - size) / 2, top = int(cell.top + cell.bottom - size) / 2;
    return RECT{left, top, left + size, top + size};
}

// ---- Scrolling ----

int TdxTreeList::TopIndex() {
    SetTopIndexQuiet(FTopIndex);
    return FTopIndex;
}

// Clamps the top row so that the last page is full.
void TdxTreeList::SetTopIndexQuiet(int index) {
    const int last = std::max(0, VisibleRowCount() - RowsPerPage());
    FTopIndex = std::clamp(index, 0, last);
}

void TdxTreeList::SetTopIndex(int index) { ScrollToTop(index); }

TdxTreeListNode* TdxTreeList::TopVisibleNode() { return VisibleRow(TopIndex()); }

void TdxTreeList::SetTopVisibleNode(TdxTreeListNode* node) {
    if (!OwnsNode(node)) return;
    const unsigned deletions = FDeleteStamp;
    node->MakeVisible();
    if (FDeleteStamp == deletions) ScrollToTop(node->VisibleIndex());
}

// Moves the rows shown: the picture moves with ScrollWindowEx and only the uncovered rows paint.
void TdxTreeList::ScrollToTop(int top) {
    const int old = FTopIndex;
    SetTopIndexQuiet(top);
    if (FTopIndex == old) return;
    if (HandleAllocated() && !IsUpdating()) {
        const int delta = old - FTopIndex;
        const RECT data = DataRect();
        if (std::abs(delta) < RowsPerPage()) {
            ScrollWindowEx(Handle(), 0, delta * RowHeight(), &data, &data, nullptr, nullptr, SW_INVALIDATE);
        } else {
            InvalidateRect(Handle(), &data, FALSE);
        }
        UpdateScrollBars();
    } else {
        LayoutChanged();
    }
}

void TdxTreeList::SetLeftCoord(int value) {
    const int maxLeft = std::max(0, ColumnsWidth() - int(ClientWidth()));
    value = std::clamp(value, 0, maxLeft);
    if (FScrollBars == ssNone || FScrollBars == ssVertical) value = 0;
    if (value == FLeftCoord) return;
    const int delta = FLeftCoord - value;
    FLeftCoord = value;
    if (HandleAllocated() && !IsUpdating()) {
        const RECT client = ClientRect();
        ScrollWindowEx(Handle(), delta, 0, &client, &client, nullptr, nullptr, SW_INVALIDATE);
        UpdateScrollBars();
    } else {
        LayoutChanged();
    }
}

void TdxTreeList::MakeNodeVisible(TdxTreeListNode* node) {
    if (!OwnsNode(node)) return;
    const unsigned deletions = FDeleteStamp;
    BeginUpdate();
    for (TdxTreeListNode* p = node->Parent(); p && FDeleteStamp == deletions; p = p->Parent())
        if (!p->FExpanded) ExpandNode(p, true, false);
    EndUpdate();
    // An expanding handler freed nodes: this one may be gone.
    if (FDeleteStamp != deletions) return;
    const int vi = node->VisibleIndex();
    if (vi < 0) return;
    if (vi < FTopIndex)
        ScrollToTop(vi);
    else if (vi >= FTopIndex + RowsPerPage())
        ScrollToTop(vi - RowsPerPage() + 1);
}

void TdxTreeList::UpdateScrollBars() {
    if (!HandleAllocated()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const bool vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    const bool horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    info.nMin = 0;
    info.nMax = vertical ? std::max(0, VisibleRowCount() - 1) : 0;
    info.nPage = vertical ? UINT(RowsPerPage()) : 0;
    info.nPos = vertical ? FTopIndex : 0;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    info.nMax = horizontal ? std::max(0, ColumnsWidth() - 1) : 0;
    info.nPage = horizontal ? UINT(std::max(0, int(ClientWidth()))) : 0;
    info.nPos = horizontal ? FLeftCoord : 0;
    SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
}

void TdxTreeList::MetricsChanged() {
    FRowHeight = 0;
    LayoutChanged();
}

// Changes of rows, columns or options lay the grid out again once their message comes (posted,
// so that a run of single changes costs one layout), or before the next paint, whichever is first.
// Without a window only the column widths follow at once; the top row clamps when asked.
void TdxTreeList::LayoutChanged() {
    if (IsUpdating()) {
        FPendingLayout = true;
        return;
    }
    FLayoutPending = true;
    if (!HandleAllocated()) {
        if (FOptions.Contains(aoAutoWidth) && !FInLayout) {
            FInLayout = true;
            EnsureColumnLayout();
            ApplyAutoWidth();
            FInLayout = false;
        }
        return;
    }
    if (!FLayoutPosted) {
        FLayoutPosted = true;
        PostMessage(Handle(), WM_TREELIST_LAYOUT, 0, 0);
    }
    Invalidate();
}

void TdxTreeList::DoLayout() {
    if (!FLayoutPending || FInLayout) return;
    FLayoutPending = false;
    FInLayout = true;
    EnsureColumnLayout();
    // Showing or hiding a scroll bar changes the client area: lay out again until it holds.
    for (int pass = 0; pass < 3; ++pass) {
        const RECT before = ClientRect();
        if (FOptions.Contains(aoAutoWidth)) ApplyAutoWidth();
        SetTopIndexQuiet(FTopIndex);
        const int maxLeft = std::max(0, ColumnsWidth() - int(ClientWidth()));
        FLeftCoord = std::clamp(FLeftCoord, 0, maxLeft);
        UpdateScrollBars();
        const RECT after = ClientRect();
        if (EqualRect(&before, &after)) break;
    }
    Invalidate();
    FInLayout = false;
}

void TdxTreeList::InvalidateNode(TdxTreeListNode* node) {
    if (!HandleAllocated() || !OwnsNode(node)) return;
    if (IsUpdating()) {
        FPendingRepaint = true;
        return;
    }
    // Rows changed since the last layout: a whole repaint follows anyway.
    if (!FVisibleValid || FLayoutPending) {
        Invalidate();
        return;
    }
    const int vi = node->VisibleIndex();
    if (vi < FTopIndex || vi > FTopIndex + RowsPerPage()) return;
    const RECT client = ClientRect();
    const int top = RowTop(vi);
    RECT r{0, top, client.right, top + RowHeight()};
    InvalidateRect(Handle(), &r, FALSE);
}
