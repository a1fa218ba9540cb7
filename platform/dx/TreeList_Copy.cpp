// The clipboard copy: rows as tab-separated text and as a picture of their cells.
#include "platform/dx/TreeList.h"

#include <algorithm>
#include <cstring>

// The text and the picture both take their columns from here, so they agree on which columns
// appear and in what order.
std::vector<TdxTreeListColumn*> TdxTreeList::PictureColumns() {
    EnsureColumnLayout();
    return FVisibleColumns;
}

// Sorts a copy, so FSelection keeps its own order: rows selected as 5, 2, 9 come out as 2, 5, 9.
std::vector<TdxTreeListNode*> TdxTreeList::RowsInDisplayOrder(bool selectedOnly) {
    std::vector<TdxTreeListNode*> rows;
    if (selectedOnly) {
        rows = FSelection;
        EnsureAbsoluteRows();
        std::sort(rows.begin(), rows.end(),
                  [](const TdxTreeListNode* a, const TdxTreeListNode* b) { return a->AbsoluteIndex() < b->AbsoluteIndex(); });
    } else {
        EnsureAbsoluteRows();
        rows = FAbsoluteRows;
    }
    return rows;
}

// An empty row list returns before the clipboard is opened, so its present contents stay. Each row
// ends in CR LF, the last one too.
bool TdxTreeList::CopyToClipboard(bool selectedOnly) {
    const std::vector<TdxTreeListNode*> rows = RowsInDisplayOrder(selectedOnly);
    if (rows.empty()) return false;
    const std::vector<TdxTreeListColumn*> columns = PictureColumns();
    std::u16string text;
    for (TdxTreeListNode* node : rows) {
        for (size_t k = 0; k < columns.size(); ++k) {
            if (k) text += u'\t';
            text += columns[k]->CellValue(node);
        }
        text += u"\r\n";
    }
    return PutOnClipboard(text, rows);
}

namespace {
constexpr int MaxPictureExtent = 32767;

// The extra character is the terminating zero that CF_UNICODETEXT requires. The block must be
// movable memory, and it belongs to the system once SetClipboardData accepts it.
HANDLE TextBlock(const std::u16string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (!block) return nullptr;
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    return block;
}

// Closes the clipboard on each way out, also when painting a cell throws.
struct TClipboardScope {
    bool Open;
    explicit TClipboardScope(HWND owner) : Open(OpenClipboard(owner)) {}
    ~TClipboardScope() {
        if (Open) CloseClipboard();
    }
};
}  // namespace

bool TdxTreeList::PutOnClipboard(const std::u16string& text, const std::vector<TdxTreeListNode*>& rows) {
    TClipboardScope clipboard(HandleAllocated() ? Handle() : nullptr);
    if (!clipboard.Open) return false;
    EmptyClipboard();
    // The text goes in before any drawing, so it stays on the clipboard even if the picture is
    // skipped or fails.
    SetClipboardData(CF_UNICODETEXT, TextBlock(text));
    // The picture: the rows one under the other, each with the picture's columns side by side.
    const std::vector<TdxTreeListColumn*> columns = PictureColumns();
    int width = 0;
    for (TdxTreeListColumn* c : columns) width += c->FWidth;
    const int rowHeight = RowHeight();
    // A picture stops at the largest size a bitmap is commonly allowed (32,767 pixels a side):
    // the text holds every row, the picture the rows that fit.
    const int pictureRows = std::min(int(rows.size()), MaxPictureExtent / std::max(1, rowHeight));
    width = std::min(width, MaxPictureExtent);
    // Only whole rows count: at a row height of 20, 32767 / 20 gives 1638 rows and a height of
    // 32760.
    const int height = rowHeight * pictureRows;
    if (width <= 0 || height <= 0) return true;
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC, since a new memory DC holds a monochrome bitmap and would yield
    // another.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    try {
        TCanvas canvas;
        canvas.SetHandle(dc);
        int top = 0;
        for (int i = 0; i < pictureRows; ++i) {
            TdxTreeListNode* node = rows[size_t(i)];
            int left = 0;
            for (TdxTreeListColumn* c : columns) {
                PaintCell(canvas, node, c, RECT{left, top, left + c->FWidth, top + rowHeight});
                left += c->FWidth;
            }
            top += rowHeight;
        }
        canvas.SetHandle(nullptr);
    } catch (...) {
        // Unwinding has already destroyed the canvas. The clipboard has not taken the bitmap yet,
        // so it is deleted here.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        throw;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    // The bitmap is deselected by now, as the clipboard needs, and is not deleted because the
    // system takes it over.
    SetClipboardData(CF_BITMAP, bitmap);
    return true;
}
