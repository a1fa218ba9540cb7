// The grid's cell colours in the four selection styles, the spreadsheet block, the ultra-flat
// frame and the clipboard copy of the selected cells.
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPTreeList.h"

#include <algorithm>

namespace {
// Its three bytes are equal, so the grey is the same whether read as RGB or BGR. It marks cells
// that share only a row or a column with the selection.
constexpr TColor RowColumnTint = TColor(0xE8E8E8);
}  // namespace

// Colours are settled in layers, each overriding the one before: plain background, odd row,
// selection. The inherited call comes last and so receives the final choice.
void TXPTreeList::PrepareCell(TdxTreeListDrawCellInfo& info) {
    if (info.Node && info.Column) {
        const int position = info.Column->VisibleIndex();
        // With nothing selected both bounds are -1, so without the last test a column at position
        // -1 would count as selected.
        const bool colSel = FSelFirstColumn <= position && position <= FSelLastColumn && position >= 0;
        const bool nodeSel = info.Node->Selected();
        // The tree has already given its own selection colours; sdsDefault keeps them.
        const bool treeHighlight = info.Color != Color();
        if (FSelectionDrawStyle != sdsDefault) info.Color = clWindow;
        // Rows count from 0, so indexes 1, 3, 5 are odd; a node without a row gives -1 % 2 == -1
        // and never matches. Under sdsDefault a cell the tree has already highlighted keeps that
        // colour.
        if (FShowOddRowColor && RowOf(info.Node) % 2 == 1 && (FSelectionDrawStyle != sdsDefault || !treeHighlight))
            info.Color = FOddRowColor;
        // During a copy the selection colours are left out, while the odd-row colour above still
        // applies.
        if (!FCopying) switch (FSelectionDrawStyle) {
                case sdsCellsOnly:
                    info.Font->SetColor(clWindowText);
                    if (nodeSel && colSel) {
                        info.Font->SetColor(clHighlightText);
                        info.Color = clHighlight;
                    }
                    break;
                case sdsRowColumn:
                    info.Font->SetColor(clWindowText);
                    if (IsCellSelected(info.Node, position)) {
                        info.Font->SetColor(clHighlightText);
                        info.Color = clHotLight;
                    } else if (nodeSel || colSel) {
                        info.Color = RowColumnTint;
                    }
                    break;
                // Cells stay plain here because Paint lays the frame and tint over the finished
                // rows.
                case sdsSpreadsheet:
                    info.Font->SetColor(clWindowText);
                    break;
                case sdsDefault:
                    break;
            }
    }
    TdxTreeList::PrepareCell(info);
}

void TXPTreeList::Paint() {
    TdxTreeList::Paint();
    if (FSelectionDrawStyle == sdsSpreadsheet && SelectedCount() > 0 && SelectedColumnCount() > 0) PaintSpreadsheetBlock();
}

// A frame of two pixels around the selected block, and the block tinted with the highlight.
void TXPTreeList::PaintSpreadsheetBlock() {
    // The list is in display order, so its two ends bound the block; rows between them are covered
    // even if they are not selected.
    TRowList& rows = GetRowList();
    if (rows.Count() == 0 || VisibleRowCount() == 0 || VisibleColumnCount() == 0) return;
    TdxTreeListNode* first = rows.Items(0);
    TdxTreeListNode* last = rows.Items(rows.Count() - 1);
    const int firstRow = RowOf(first), lastRow = RowOf(last);
    if (firstRow < 0 || lastRow < 0) return;  // hidden in a collapsed parent
    const RECT data = DataRect();
    const int rowHeight = RowHeight();
    const int topShown = TopIndex();
    // A partly visible last row counts: with 101 pixels of height and rows of 20, 100 / 20 = 5
    // gives six rows, with 100 pixels 99 / 20 = 4 gives five. The inner max avoids dividing by
    // zero.
    const int bottomShown = topShown + std::max(0, int(data.bottom - data.top - 1) / std::max(1, rowHeight));
    if (firstRow > bottomShown || lastRow < topShown) return;
    TdxTreeListColumn* firstColumn = VisibleColumns(FSelFirstColumn);
    // The last position is clamped, as it may lie beyond the columns now shown.
    TdxTreeListColumn* lastColumn = VisibleColumns(std::min(FSelLastColumn, VisibleColumnCount() - 1));
    if (!firstColumn || !lastColumn) return;
    const RECT left = HeaderRect(firstColumn), right = HeaderRect(lastColumn);
    if (left.left >= data.right || right.right <= data.left) return;
    // Edges off screen lie 3 pixels beyond the data area.
    RECT block;
    // With data.top 20, rows of 18 and row 5 on top, rows 6 to 8 span 38 to 92. An edge 3 pixels
    // outside hides its 2-pixel frame side completely, so a block that continues off screen looks
    // open there.
    block.top = firstRow >= topShown ? data.top + (firstRow - topShown) * rowHeight : data.top - 3;
    block.bottom = lastRow <= bottomShown ? data.top + (lastRow - topShown + 1) * rowHeight : data.bottom + 3;
    block.left = left.left >= data.left ? left.left : data.left - 3;
    block.right = right.right <= data.right ? right.right : data.right + 3;
    TCanvas& canvas = Canvas();
    HDC dc = canvas.Handle();
    TClipRegionGuard clip(dc, data, false);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(cl3DDkShadow);
    const int w = 2;
    canvas.FillRect(RECT{block.right - w, block.top, block.right, block.bottom});
    canvas.FillRect(RECT{block.left, block.top, block.left + w, block.bottom});
    canvas.FillRect(RECT{block.left, block.bottom - w, block.right, block.bottom});
    canvas.FillRect(RECT{block.left, block.top, block.right, block.top + w});
    InflateRect(&block, -w, -w);
    canvas.Brush().SetColor(BlendColors(clHighlight, Color()));
    const TPenMode oldMode = canvas.Pen().Mode();
    // The mask mode ANDs the tint with the pixels already drawn: black text stays black and a
    // white background takes the tint. The old mode is put back because the canvas is shared with
    // other painting.
    canvas.Pen().SetMode(pmMask);
    canvas.Rectangle(block);
    canvas.Pen().SetMode(oldMode);
}

void TXPTreeList::DrawBorder(HDC windowDC) {
    if (LookAndFeel() != lfUltraFlat) {
        TdxTreeList::DrawBorder(windowDC);
        return;
    }
    if (BorderStyle() != bsSingle) return;
    RECT r;
    GetWindowRect(Handle(), &r);
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0,0.
    OffsetRect(&r, -r.left, -r.top);
    // GDI needs a real RGB value, and the default clWindowFrame is a system colour index.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(FBorderColor));
    FrameRect(windowDC, &r, brush);
    DeleteObject(brush);
}

// ---- Copy ----

std::vector<TdxTreeListColumn*> TXPTreeList::PictureColumns() {
    // FCopying tells a selection copy, which pictures just the selected columns, from the
    // inherited full copy.
    if (!FCopying) return TdxTreeList::PictureColumns();
    std::vector<TdxTreeListColumn*> columns;
    for (int k = 0; k < SelectedColumnCount(); ++k)
        if (TdxTreeListColumn* c = GetSelectedColumn(k))
            if (c->Visible()) columns.push_back(c);
    return columns;
}

bool TXPTreeList::CopyToClipboard(bool selectedOnly) {
    return selectedOnly ? CopySelectionToClipboard() : TdxTreeList::CopyToClipboard(false);
}

bool TXPTreeList::CopySelectionToClipboard() {
    TRowList& rows = GetRowList();
    std::u16string text;
    const int selected = SelectedColumnCount();
    for (int i = 0; i < rows.Count(); ++i) {
        TdxTreeListNode* node = rows.Items(i);
        // A parent row contributes column 0 and a tab, whichever columns are selected.
        if (node->HasChildren()) {
            if (TdxTreeListColumn* c = Columns(0)) text += c->CellValue(node);
            text += u'\t';
        } else {
            for (int k = 0; k < selected; ++k) {
                TdxTreeListColumn* c = GetSelectedColumn(k);
                if (c && c->Visible()) {
                    text += c->CellValue(node);
                    if (k < selected - 1) text += u'\t';
                }
            }
        }
        text += u"\r\n";
    }
    if (rows.Count() == 0) return false;
    // Copied because the row list is a shared member that any GetRowList call refills.
    const std::vector<TdxTreeListNode*> picture = rows.List();
    TdxTreeListNode* top = TopVisibleNode();
    const int leftCoord = LeftCoord();
    // Set only around the call that makes the picture; both exits must clear it, or the grid would
    // go on painting without its selection. Both also restore the scroll position.
    FCopying = true;
    bool done = false;
    try {
        done = PutOnClipboard(text, picture);
    } catch (...) {
        FCopying = false;
        if (OwnsNode(top)) SetTopVisibleNode(top);
        SetLeftCoord(leftCoord);
        throw;
    }
    FCopying = false;
    // The saved top node is used again only if the tree still owns it.
    if (OwnsNode(top)) SetTopVisibleNode(top);
    SetLeftCoord(leftCoord);
    return done && IsClipboardFormatAvailable(CF_TEXT);
}
