// Drawing: a classic flat grid. Only the rows that meet the canvas's clip rectangle are drawn;
// the platform double-buffers the paint when DoubleBuffered is set.
#include "platform/dx/TreeList.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <utility>

namespace {

// Empty or inverted rectangles draw nothing, so callers can pass computed strips, such as the
// space right of the last column, without testing them first. The canvas brush keeps this colour
// afterwards.
void FillSolid(TCanvas& canvas, const RECT& r, TColor color) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(r);
}

// The far end is exclusive in both helpers: from x1 = 10 to x2 = 14 the pixels 10 to 13 are
// filled.
void HLine(TCanvas& canvas, int x1, int x2, int y, TColor color) { FillSolid(canvas, RECT{x1, y, x2, y + 1}, color); }
void VLine(TCanvas& canvas, int x, int y1, int y2, TColor color) { FillSolid(canvas, RECT{x, y1, x + 1, y2}, color); }

// Tree lines are dotted: every other pixel, on even coordinates so neighbouring rows meet.
void DottedH(TCanvas& canvas, int x1, int x2, int y, TColor color) {
    // The start moves to the first x where x + y is even. With x1 = 3 and y = 4 the sum is 7, so
    // the dots begin at x = 4.
    for (int x = x1 + ((x1 + y) & 1); x < x2; x += 2) canvas.SetPixel(x, y, color);
}
void DottedV(TCanvas& canvas, int x, int y1, int y2, TColor color) {
    // The same parity rule as DottedH, so both directions share one dot pattern. At x = 5 a row
    // from 0 to 17 ends with a dot at 15, and the next row starts at 17 without a break.
    for (int y = y1 + ((x + y1) & 1); y < y2; y += 2) canvas.SetPixel(x, y, color);
}

UINT AlignmentFlags(TAlignment a) { return a == taRightJustify ? DT_RIGHT : a == taCenter ? DT_CENTER : DT_LEFT; }

// Draws one vertically centred line. The text goes to GDI directly, so the canvas must first have
// its handle and font ready, and DT_NOPREFIX keeps an ampersand as a character instead of an
// underline mark.
void DrawCellText(TCanvas& canvas, RECT r, const std::u16string& text, TAlignment alignment, bool ellipsis) {
    if (text.empty() || r.right <= r.left) return;
    canvas.RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
    SetBkMode(canvas.Handle(), TRANSPARENT);
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | AlignmentFlags(alignment);
    if (ellipsis) flags |= DT_END_ELLIPSIS;
    DrawTextW(canvas.Handle(), reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &r, flags);
}

}  // namespace

// The allocation test comes first, so the handle is not asked for while there is no window.
bool TdxTreeList::CanvasFocused() { return HandleAllocated() && GetFocus() == Handle(); }

// Layout, columns and top index are settled before any rectangle is read, because every position
// below derives from them. Headers come first, then the rows, then the blank space under them,
// then the footer.
void TdxTreeList::Paint() {
    DoLayout();
    TCanvas& canvas = Canvas();
    const RECT clip = canvas.ClipRect();
    const RECT client = ClientRect();
    EnsureColumnLayout();
    SetTopIndexQuiet(FTopIndex);
    const int columnsRight = ColumnsWidth() - FLeftCoord;
    if (clip.top < BandHeight() + HeaderHeight()) PaintHeaders(canvas);

    const RECT data = DataRect();
    const int rowHeight = RowHeight();
    // Turns the clip rectangle into row indexes. With data.top 40 and rows of 20, a clip from 100
    // to 120 gives 60 / 20 = 3 for the first row and 79 / 20 = 3 for the last. The - 1 is there
    // because bottom is exclusive; without it, row 4 would be drawn too. A clip above the data
    // area is held at offset 0.
    const int first = FTopIndex + std::max(0, int(clip.top - data.top) / rowHeight);
    const int last = FTopIndex + std::max(0, int(std::min(clip.bottom, data.bottom) - data.top - 1) / rowHeight);
    int top = RowTop(first);
    int index = first;
    for (; index <= last && top < data.bottom; ++index, top += rowHeight) {
        TdxTreeListNode* node = VisibleRow(index);
        // Past the last row the loop ends with top at the first free pixel line, which is where
        // the blank fill below begins.
        if (!node) break;
        PaintRow(canvas, node, top, clip);
        // A drawing handler may have rebuilt the tree: stop at what it left.
        if (!FVisibleValid) EnsureVisibleRows();
    }
    if (!FDrawTransparent) {
        FillSolid(canvas, RECT{client.left, std::max<LONG>(top, data.top), client.right, data.bottom}, Color());
        (void)columnsRight;
    }
    // A row that starts above data.bottom is drawn at full height and may run past it, so the
    // footer is painted after the rows to cover the overlap.
    if (FShowFooter) PaintFooter(canvas);
}

// Fills the face, adds the edge, then writes the text 2 pixels inside it. A pressed face also
// moves its text by one pixel right and down. The ultra-flat look draws only the right and bottom
// lines, so neighbouring faces share a single divider, and there the text shift is the only sign
// of a press.
void TdxTreeList::DrawHeaderFace(TCanvas& canvas, RECT r, const std::string& text, TAlignment alignment, TColor color, TFont& font,
                                 bool pressed) {
    FillSolid(canvas, r, color);
    if (FLookAndFeel == lfUltraFlat) {
        HLine(canvas, r.left, r.right, r.bottom - 1, clBtnShadow);
        VLine(canvas, r.right - 1, r.top, r.bottom, clBtnShadow);
    } else {
        RECT edge = r;
        DrawEdge(canvas.Handle(), &edge, pressed ? BDR_SUNKENOUTER : (FLookAndFeel == lfFlat ? BDR_RAISEDINNER : EDGE_RAISED), BF_RECT);
    }
    canvas.Font().Assign(&font);
    RECT textRect = r;
    InflateRect(&textRect, -2, -2);
    if (pressed) OffsetRect(&textRect, 1, 1);
    DrawCellText(canvas, textRect, velmora::rtl::Utf8ToUtf16(text), alignment, true);
}

void TdxTreeList::PaintHeaders(TCanvas& canvas) {
    const RECT client = ClientRect();
    const int columnsRight = ColumnsWidth() - FLeftCoord;
    if (FShowBands) {
        for (int b = 0; b < FBands->Count(); ++b) {
            const RECT r = BandRect(b);
            if (r.right <= r.left) continue;
            DrawHeaderFace(canvas, r, FBands->Items(b)->Caption(), FBands->Items(b)->Alignment(), FBandColor, FBandFont, false);
        }
        // Covers the strip right of the last column. Once scrolling has moved the columns' end
        // left of the client area, the strip starts at 0.
        FillSolid(canvas, RECT{std::max<LONG>(columnsRight, 0), 0, client.right, BandHeight()}, FBandColor);
    }
    if (FShowHeader) {
        for (TdxTreeListColumn* c : FVisibleColumns) {
            RECT r = HeaderRect(c);
            if (r.right <= 0 || r.left >= client.right) continue;
            // Only the column whose header press is being tracked looks pressed, and only while
            // FHeaderDown is set and the tracking has not counted as a move.
            const bool pressed = FTracking == tkHeaderPress && FTrackColumn == c && FTrackMoved == false && FHeaderDown;
            RECT face = r;
            // Keeps the caption clear of the sort triangle. With r.right = 100 the face ends at 88
            // and the triangle, centred on 92, spans 89 to 95. A column narrower than 12 pixels
            // gets an empty face rather than an inverted one.
            if (c->FSorted != csNone) face.right = std::max(face.left, face.right - 12);
            DrawHeaderFace(canvas, r, "", c->FHeaderAlignment, FHeaderColor, FHeaderFont, pressed);
            canvas.Font().Assign(&FHeaderFont);
            RECT textRect = face;
            InflateRect(&textRect, -2, -2);
            DrawCellText(canvas, textRect, velmora::rtl::Utf8ToUtf16(c->FCaption), c->FHeaderAlignment, true);
            if (c->FSorted != csNone) {
                // A small triangle at the right: pointing up ascending, down descending.
                const int cx = r.right - 8, cy = (r.top + r.bottom) / 2;
                canvas.Pen().SetColor(clBtnShadow);
                canvas.Brush().SetColor(clBtnShadow);
                if (c->FSorted == csUp)
                    canvas.Polygon({{cx - 3, cy + 2}, {cx + 3, cy + 2}, {cx, cy - 2}});
                else
                    canvas.Polygon({{cx - 3, cy - 2}, {cx + 3, cy - 2}, {cx, cy + 2}});
            }
        }
        const int top = BandHeight();
        FillSolid(canvas, RECT{std::max<LONG>(columnsRight, 0), top, client.right, top + HeaderHeight()}, FHeaderColor);
    }
}

// Draws the indent, then each cell that meets the clip, then the grid lines and the space right of
// the columns. Paint calls it once per row, with top as the row's client y.
void TdxTreeList::PaintRow(TCanvas& canvas, TdxTreeListNode* node, int top, const RECT& clip) {
    const RECT client = ClientRect();
    const int rowHeight = RowHeight();
    const int columnsRight = ColumnsWidth() - FLeftCoord;
    const RECT row{-FLeftCoord, top, columnsRight, top + rowHeight};
    // This is a copy, because a drawing handler called from PaintCell may change FVisibleColumns
    // while the loop is walking it.
    const std::vector<TdxTreeListColumn*> columns = FVisibleColumns;
    if (!columns.empty()) PaintIndent(canvas, node, row);
    // Snapshots of the deletion stamps. If either differs after a cell, node or c may no longer
    // exist, so the check has to come before anything touches them again, including the reset of
    // FCurrentNode.
    const unsigned deletions = FDeleteStamp, removals = FColumnStamp;
    for (TdxTreeListColumn* c : columns) {
        const RECT cell = CellRect(node, c);
        if (cell.right <= clip.left || cell.left >= clip.right || cell.right <= cell.left) continue;
        // GetDisplaySettings takes no node argument; the column learns through this field which
        // row it is asked about.
        c->FCurrentNode = node;
        PaintCell(canvas, node, c, cell);
        // A drawing handler that freed nodes or columns ends this row; the next paint shows the rest.
        if (FDeleteStamp != deletions || FColumnStamp != removals) {
            Invalidate();
            return;
        }
        c->FCurrentNode = nullptr;
    }
    if (FShowGrid) {
        HLine(canvas, row.left, row.right, row.bottom - 1, FGridLineColor);
        // Each vertical line takes the last pixel of its column: widths 50 and 30 from x = 0 give
        // lines at 49 and 79. They come after the cells, so no cell fill can cover them.
        int x = -FLeftCoord;
        for (TdxTreeListColumn* c : columns) {
            x += c->FWidth;
            VLine(canvas, x - 1, row.top, row.bottom, FGridLineColor);
        }
    }
    if (!FDrawTransparent && columnsRight < client.right) FillSolid(canvas, RECT{std::max(columnsRight, 0), top, client.right, row.bottom}, Color());
}

// The first column's indent: tree lines, the expand button and the node's image.
void TdxTreeList::PaintIndent(TCanvas& canvas, TdxTreeListNode* node, const RECT& row) {
    // Leaves the bottom pixel line of the row to the grid. The method needs at least one visible
    // column, since it calls front() on the list; PaintRow tests for that before calling.
    const int gridLine = FShowGrid ? 1 : 0;
    const int indentRight = row.left + NodeIndentX(node);
    const RECT area{row.left, row.top, std::min<LONG>(indentRight, row.left + FVisibleColumns.front()->FWidth), row.bottom - gridLine};
    if (area.right <= area.left) return;
    if (!FDrawTransparent) FillSolid(canvas, area, Color());
    const int rootShift = FShowRoot ? 1 : 0;
    const int midY = (row.top + row.bottom - gridLine) / 2;
    const int imageLeft = indentRight - ImageWidth();
    // Level slot k (0 = top level) spans [left + (k - 1 + rootShift) * indent, + indent).
    auto slotCentre = [&](int level) { return int(row.left) + (level - 1 + rootShift) * FIndent + FIndent / 2; };
    if (FShowLines) {
        // Walks from the node up through its ancestors. The node gets its own elbow; an ancestor
        // gets a line through the whole row only if it has a next sibling, because its branch then
        // goes on further down.
        for (TdxTreeListNode* a = node; a; a = a->Parent()) {
            const int level = a->FLevel;
            // Without root lines the top level has no slot. With row.left 0 and FIndent 20 its
            // centre would be at -10, while level 1 lies at 10. With root lines the two levels lie
            // at 10 and 30.
            if (level == 0 && !FShowRoot) break;
            const int x = slotCentre(level);
            if (a == node) {
                // Only the very first top-level node has nothing above it, so its line starts at
                // the middle of the row. A last sibling's line stops at midY + 1, which makes the
                // corner.
                const bool hasPrev = a->GetPrevSibling() || a->Parent() || level > 0;
                DottedV(canvas, x, hasPrev ? int(row.top) : midY, a->GetNextSibling() ? int(row.bottom) : midY + 1, FTreeLineColor);
                DottedH(canvas, x, imageLeft, midY, FTreeLineColor);
            } else if (a->GetNextSibling()) {
                DottedV(canvas, x, row.top, row.bottom, FTreeLineColor);
            }
        }
    }
    // Drawn after the lines so that the box covers them where they cross. The box is 9 pixels
    // square around the slot's centre; the horizontal bar alone means expanded, and the added
    // vertical bar makes the plus of a collapsed node.
    if (FShowButtons && node->HasChildren() && (FShowRoot || node->FLevel > 0)) {
        const int x = slotCentre(node->FLevel);
        const RECT box{x - 4, midY - 4, x + 5, midY + 5};
        FillSolid(canvas, box, clWindow);
        canvas.Brush().SetColor(clBtnShadow);
        canvas.FrameRect(box);
        HLine(canvas, x - 2, x + 3, midY, clWindowText);
        if (!node->FExpanded) VLine(canvas, x, midY - 2, midY + 3, clWindowText);
    }
    if (FImages) {
        // A negative FSelectedIndex means there is no separate selected image, so the normal one
        // stays. An index outside the image list draws nothing.
        const bool selectedLook = (node->FSelected || node == FFocusedNode) && node->FSelectedIndex >= 0;
        const int image = selectedLook ? node->FSelectedIndex : node->FImageIndex;
        if (image >= 0 && image < FImages->Count())
            FImages->Draw(canvas, imageLeft + 1, row.top + (int(row.bottom - row.top) - gridLine - FImages->Height()) / 2, image);
    }
}

// Handlers run from general to specific, and each sees what the one before it left in info.
// Setting Done ends the chain, and PaintCell then draws nothing more for the cell.
void TdxTreeList::PrepareCell(TdxTreeListDrawCellInfo& info) {
    if (OnCustomDraw) {
        OnCustomDraw(this, info);
        if (info.Done) return;
    }
    if (OnCustomDrawCell) {
        const std::string before = info.Text;
        OnCustomDrawCell(this, info);
        // WideText is rebuilt only if the handler really changed Text, so an untouched cell keeps
        // its original UTF-16 text.
        if (info.Text != before) info.WideText = velmora::rtl::Utf8ToUtf16(info.Text);
        if (info.Done) return;
    }
    if (OnCustomDrawCellWide) OnCustomDrawCellWide(this, info);
}

// Collects a cell's settings outside the normal row painting. The previous FCurrentNode is put
// back, also when a handler throws, so a call made while PaintRow is drawing this column does not
// disturb the row in progress. A null column gives default settings.
TdxCellDisplaySettings TdxTreeList::CellSettings(TdxTreeListNode* node, TdxTreeListColumn* column) {
    TdxCellDisplaySettings settings;
    if (!column) return settings;
    TdxTreeListNode* const before = std::exchange(column->FCurrentNode, node);
    try {
        column->GetDisplaySettings(settings);
        column->FillCellSettings(node, settings);
    } catch (...) {
        column->FCurrentNode = before;
        throw;
    }
    column->FCurrentNode = before;
    return settings;
}

// Painting and measuring both build their view data here, so a new layout setting belongs here to
// reach both. The data keeps only a pointer to the canvas, which must outlive it.
TdxEditCellViewData TdxTreeList::CellViewData(TCanvas& canvas, const RECT& cell, const TdxCellDisplaySettings& settings) {
    TdxEditCellViewData data;
    data.Canvas = &canvas;
    data.Rect = cell;
    data.Value = settings.Text;
    data.Alignment = settings.Alignment;
    data.VertAlignment = settings.VertAlignment;
    data.WordWrap = settings.WordWrap;
    data.EndEllipsis = FOptions.Contains(aoDrawEndEllipsis);
    data.FullCellLayout = FFullCellLayout;
    data.LeftOffset = FCellOffsets.Left;
    data.TopOffset = FCellOffsets.Top;
    data.RightOffset = FCellOffsets.Right;
    data.Images = settings.Images;
    data.ImageIndex = settings.ImageIndex;
    return data;
}

// Returns the text height, and with measure set it draws nothing. DT_VCENTER and DT_BOTTOM work
// only for single lines, so wrapped text is measured first and its rectangle moved by hand. The
// end ellipsis applies to single lines only.
int TdxTreeList::PaintCellText(TCanvas& canvas, RECT r, const std::u16string& text, TAlignment alignment,
                               TdxVerticalAlignment vertAlignment, bool wordWrap, bool endEllipsis, bool measure) {
    canvas.RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
    HDC dc = canvas.Handle();
    UINT flags = DT_NOPREFIX | AlignmentFlags(alignment);
    if (wordWrap) {
        flags |= DT_WORDBREAK;
    } else {
        flags |= DT_SINGLELINE | (vertAlignment == tlvaTop ? DT_TOP : vertAlignment == tlvaBottom ? DT_BOTTOM : DT_VCENTER);
        if (endEllipsis) flags |= DT_END_ELLIPSIS;
    }
    const LPCWSTR chars = reinterpret_cast<LPCWSTR>(text.c_str());
    if (text.empty()) return 0;
    int height = 0;
    // A single line is as high as the font; only wrapped text needs laying out first.
    if (measure || wordWrap) {
        // DT_CALCRECT overwrites the rectangle it is given, so it gets a copy and r stays usable
        // for drawing.
        RECT extent = r;
        DrawTextW(dc, chars, int(text.size()), &extent, flags | DT_CALCRECT);
        height = int(extent.bottom - extent.top);
    } else {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        height = metrics.tmHeight;
    }
    if (measure || r.right <= r.left) return height;
    // Wrapped lines are placed as a block.
    if (wordWrap && height < r.bottom - r.top) {
        // In a cell 40 high, a block of 26 moves down by 7 when centred and by 14 at the bottom. A
        // block taller than the cell stays at the top, so its first lines remain visible.
        if (vertAlignment == tlvaCenter) r.top += (r.bottom - r.top - height) / 2;
        if (vertAlignment == tlvaBottom) r.top = r.bottom - height;
    }
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, chars, int(text.size()), &r, flags);
    return height;
}

// Returns 0, with a line count of 0, for a node or column of another list and for a column without
// a painter. Custom drawing handlers are not asked, so a font they would choose does not count
// here.
int TdxTreeList::MeasureCellText(TdxTreeListNode* node, TdxTreeListColumn* column, int* lineCount) {
    if (lineCount) *lineCount = 0;
    if (!OwnsNode(node) || !column || column->FTreeList != this) return 0;
    const TdxCellDisplaySettings settings = CellSettings(node, column);
    if (!settings.Painter) return 0;
    RECT cell{0, 0, column->FWidth, RowHeight()};
    // The first visible column loses its indent: with a width of 200 and an indent of 36, text is
    // measured in the remaining 164 pixels.
    if (FVisibleColumns.size() && FVisibleColumns.front() == column) cell.left = NodeIndentX(node);
    // Measured off-screen, so it works before the window exists.
    TBitmap bitmap;
    bitmap.SetWidth(1);
    bitmap.SetHeight(1);
    bitmap.Canvas().Font().Assign(column->FParentFont ? &FFont : &column->FFont);
    TdxEditCellViewData data = CellViewData(bitmap.Canvas(), cell, settings);
    data.Measuring = true;
    settings.Painter(*this, data);
    if (lineCount) *lineCount = data.LineCount;
    return data.TextHeight;
}

void TdxTreeList::SetFullCellLayout(bool value) {
    if (FFullCellLayout == value) return;
    FFullCellLayout = value;
    Invalidate();
}

void TdxTreeList::SetCellOffsets(TdxCellOffsets value) {
    // Negative offsets become 0, so {-3, 2, 5} is stored as {0, 2, 5}.
    FCellOffsets = TdxCellOffsets{std::max(0, value.Left), std::max(0, value.Top), std::max(0, value.Right)};
    Invalidate();
}

// Fills info with the values a handler sees before any change, and returns whether the cell shows
// selection colours. info.Font points at the caller's font object, which must live as long as info
// is used.
bool TdxTreeList::CellDrawInfo(TdxTreeListDrawCellInfo& info, TCanvas& canvas, TdxTreeListNode* node, TdxTreeListColumn* column,
                               const RECT& cell, const TdxCellDisplaySettings& settings, TFont& font) {
    font.Assign(column->FParentFont ? &FFont : &column->FFont);
    info.Canvas = &canvas;
    info.Rect = cell;
    info.Node = node;
    info.Column = column;
    info.WideText = settings.Text;
    info.Text = velmora::rtl::Utf16ToUtf8(info.WideText);
    info.Font = &font;
    info.Color = Color();
    info.Alignment = settings.Alignment;
    info.Selected = node->FSelected;
    info.Focused = node == FFocusedNode;
    const int focusedColumn = FFocusedColumn >= 0 ? FFocusedColumn : PositionToColumnIndex(0);
    // With aoRowSelect every cell of a selected node is highlighted, otherwise only the one in the
    // focused column. While no column is focused, the column at display position 0 stands in for
    // it.
    const bool highlighted =
        node->FSelected && (FOptions.Contains(aoRowSelect) || column->Index() == focusedColumn) && ShowsSelectionColors();
    if (highlighted) {
        const bool focused = CanvasFocused();
        info.Color = focused ? clHighlight : clBtnFace;
        font.SetColor(focused ? clHighlightText : clBtnText);
    }
    return highlighted;
}

// Finds the font a cell would be drawn with by running the same preparation as PaintCell on a
// one-pixel bitmap, so that handlers do not draw on the window. A column of another list leaves
// font unchanged; a node that is not in the list gives the column's plain font.
void TdxTreeList::CellFont(TdxTreeListNode* node, TdxTreeListColumn* column, TFont& font) {
    if (!column || column->FTreeList != this) return;
    if (!OwnsNode(node)) {
        font.Assign(column->FParentFont ? &FFont : &column->FFont);
        return;
    }
    // The handlers are asked as PaintRow asks them, with the node as the column's current one.
    const TdxCellDisplaySettings settings = CellSettings(node, column);
    TBitmap bitmap;
    bitmap.SetWidth(1);
    bitmap.SetHeight(1);
    TFont drawn;
    TdxTreeListDrawCellInfo info;
    CellDrawInfo(info, bitmap.Canvas(), node, column, RECT{0, 0, 1, 1}, settings, drawn);
    TdxTreeListNode* const before = std::exchange(column->FCurrentNode, node);
    try {
        PrepareCell(info);
    } catch (...) {
        column->FCurrentNode = before;
        throw;
    }
    column->FCurrentNode = before;
    font.Assign(info.Font ? info.Font : &drawn);
}

void TdxTreeList::PaintCell(TCanvas& canvas, TdxTreeListNode* node, TdxTreeListColumn* column, const RECT& cell) {
    // The column's current node is the cell's node (PaintRow sets it).
    TdxCellDisplaySettings settings;
    column->GetDisplaySettings(settings);
    column->FillCellSettings(node, settings);
    TFont font;
    TdxTreeListDrawCellInfo info;
    const bool highlighted = CellDrawInfo(info, canvas, node, column, cell, settings, font);
    const bool rowSelect = FOptions.Contains(aoRowSelect);
    const int focusedColumn = FFocusedColumn >= 0 ? FFocusedColumn : PositionToColumnIndex(0);
    const unsigned deletions = FDeleteStamp, removals = FColumnStamp;
    PrepareCell(info);
    // After a deletion node and column may be gone, so this returns before using them; PaintRow
    // sees the same stamps change and ends the row.
    if (info.Done || FDeleteStamp != deletions || FColumnStamp != removals) return;
    // In transparent mode the background is kept unless the cell is highlighted or a handler chose
    // another colour.
    if (!FDrawTransparent || highlighted || info.Color != Color()) FillSolid(canvas, cell, info.Color);
    canvas.Font().Assign(info.Font);
    if (settings.Glyph == TdxTreeListColumn::cgCheck) {
        RECT box = CheckBoxRect(cell);
        UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
        switch (settings.CheckState) {
            case TdxTreeListCheckColumn::csChecked:
                state |= DFCS_CHECKED;
                break;
            case TdxTreeListCheckColumn::csGrayed:
                // The grayed state replaces the flags instead of adding to them, because it needs
                // the three-state button type in place of the plain check box.
                state = DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_FLAT;
                break;
            case TdxTreeListCheckColumn::csUnchecked:
                break;
        }
        DrawFrameControl(canvas.Handle(), &box, DFC_BUTTON, state);
        return;
    }
    // The rest is drawn as the editor kind of the column draws a cell it is not editing.
    if (settings.Painter) {
        // Handler changes to text and alignment must be copied back before CellViewData runs, as
        // it reads them from settings.
        settings.Text = info.WideText;
        settings.Alignment = info.Alignment;
        TdxEditCellViewData data = CellViewData(canvas, cell, settings);
        settings.Painter(*this, data);
    }
    // Under row selection the focus rectangle appears only if info.FocusRect asks for it. It comes
    // last so that the painter cannot cover it.
    if (info.Focused && (!rowSelect || info.FocusRect) && column->Index() == focusedColumn && CanvasFocused())
        canvas.DrawFocusRect(cell);
}

void TdxTreeList::PaintFooter(TCanvas& canvas) {
    const RECT client = ClientRect();
    const RECT area{client.left, client.bottom - FooterHeight(), client.right, client.bottom};
    FillSolid(canvas, area, clBtnFace);
    // Copied and stamped as in PaintRow: a footer handler may change the columns, and the stamp is
    // checked before c is used again.
    const std::vector<TdxTreeListColumn*> columns = FVisibleColumns;
    const unsigned removals = FColumnStamp;
    for (TdxTreeListColumn* c : columns) {
        RECT r = FooterCellRect(c);
        if (r.right <= r.left) continue;
        InflateRect(&r, -1, -2);
        TFont font;
        font.Assign(c->FParentFont ? &FFont : &c->FFont);
        TdxTreeListDrawCellInfo info;
        info.Canvas = &canvas;
        info.Rect = r;
        info.Column = c;
        info.Text = c->FFooterText;
        info.WideText = velmora::rtl::Utf8ToUtf16(info.Text);
        info.Font = &font;
        info.Color = clBtnFace;
        info.Alignment = c->FAlignment;
        if (OnCustomDrawFooterCell) {
            OnCustomDrawFooterCell(this, info);
            if (FColumnStamp != removals) return;
            if (info.Done) continue;
        }
        FillSolid(canvas, r, info.Color);
        RECT edge = r;
        DrawEdge(canvas.Handle(), &edge, BDR_SUNKENOUTER, BF_RECT);
        canvas.Font().Assign(info.Font);
        // The test comes after the frame is drawn, so a column without footer text still shows its
        // empty sunken box.
        if (info.Text.empty()) continue;
        // Measured as WholeTextWidth measures a cell's text.
        DrawCellText(canvas, FooterTextRect(c, canvas.TextWidth(info.Text), info.Alignment),
                     velmora::rtl::Utf8ToUtf16(info.Text), info.Alignment, true);
    }
}

// Only the ultra-flat single border is drawn here; the other looks leave the edge to Windows. A
// window DC has its origin at the window's corner, so the screen rectangle 100,50 to 400,250 is
// moved to 0,0 to 300,200. The system owns the brush, so it is not deleted.
void TdxTreeList::DrawBorder(HDC windowDC) {
    if (FBorderStyle != bsSingle || FLookAndFeel != lfUltraFlat) return;
    RECT r;
    GetWindowRect(Handle(), &r);
    OffsetRect(&r, -r.left, -r.top);
    FrameRect(windowDC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
}
