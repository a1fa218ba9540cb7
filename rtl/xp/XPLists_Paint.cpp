// The list box's painting: background, rows, check boxes and the non-client frame.
#include "rtl/xp/XPLists.h"

#include "platform/rtl/Unicode.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>


// Empty and inverted rectangles are skipped, so callers may pass computed leftovers unchecked.
// When the rows end exactly at the bottom of the items area, DrawBackground passes a strip of
// height zero and nothing is drawn.
void TCustomXPListBox::FillRectColour(HDC dc, const RECT& r, TColor colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(ColorToRGB(colour));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void TCustomXPListBox::Paint() {
    DrawBackground();
    HDC dc = Canvas().Handle();
    const RECT items = GetItemsRect();
    const RECT area{items.left, items.top, items.left + FItemsWidth, items.top + FItemsHeight};
    TClipRegionGuard clip(dc, area, false);
    // The bound is inclusive and takes in one row past the visible count, to fill what is left at
    // the bottom; the clip keeps that row inside the items area. With FTopIndex 10, FVisibleCount
    // 5 and 100 items, rows 10 to 15 are painted; with 12 items last is 12 and the loop's second
    // test stops after row 11.
    const int last = FTopIndex + std::min(FVisibleCount, Count() - FTopIndex);
    for (int i = FTopIndex; i <= last && i < Count(); ++i)
        PaintItem(i);
}

// In the designer a row goes to DrawItem whatever the style, so OnDrawItem isn't raised from here
// at design time.
void TCustomXPListBox::PaintItem(int index) {
    if (ColumnsMode() || FStyle == lbStandard || FComponentState.Contains(csDesigning))
        DrawItem(index);
    else
        DrawOwnerItem(index);
}

void TCustomXPListBox::DrawBackground() {
    HDC dc = Canvas().Handle();
    const TColor colour = FEnabled ? XPPalette.WindowColor : XPPalette.LightColor;
    const RECT items = GetItemsRect();
    const int cover = ColumnsMode() ? FRowsPerColumn : FVisibleCount;
    const int n = std::max(0, std::min(cover, Count() - FTopIndex));
    const int y = items.top + n * FRowHeight;
    // When more items follow in a single column, the strip below is left alone, because Paint puts
    // the next row there.
    if (ColumnsMode() || FTopIndex + n >= Count())
        FillRectColour(dc, RECT{items.left, y, items.left + FItemsWidth, items.top + FItemsHeight}, colour);
    if (ColumnsMode()) {
        const int rows = std::max(FRowsPerColumn, 1);
        const int width = GetItemWidth();
        const int shown = std::max(0, std::min(FVisibleCount, Count() - FTopIndex));
        if (shown == 0) {
            FillRectColour(dc, RECT{items.left, items.top, items.left + FItemsWidth, items.top + FItemsHeight}, colour);
        } else {
            // Items run down each column. With 4 rows per column and 10 items shown, the last one
            // is in column 9 / 4 = 2, row 9 % 4 = 1; the first fill clears that column below row
            // 1, the second clears what lies right of it.
            const int lastColumn = (shown - 1) / rows;
            const int lastRow = (shown - 1) % rows;
            const int left = items.left + lastColumn * width;
            FillRectColour(dc, RECT{left, items.top + (lastRow + 1) * FRowHeight, left + width, items.top + FItemsHeight}, colour);
            FillRectColour(dc, RECT{left + width, items.top, items.left + FItemsWidth, items.top + FItemsHeight}, colour);
        }
    }
    // An empty list has no row to carry the focus mark, so it goes where the first row would be.
    if (Focused() && FItemIndex < 0 && FTopIndex == 0) {
        const RECT r{items.left, items.top, items.left + FItemsWidth, items.top + FRowHeight};
        DrawFocusRect(dc, &r);
    }
}

void TCustomXPListBox::DrawItem(int index) {
    if (FUseCheckBoxes) DrawCheck(index);
    RECT r = GetItemRect(index);
    if (index < 0 || index >= Count()) return;
    const bool selected = IsSelected(index);
    TColor back, text;
    if (FEnabled) {
        back = selected ? XPPalette.HighlightColor : XPPalette.WindowColor;
        text = selected ? XPPalette.HighlightTextColor : Font().Color();
    } else {
        back = selected ? XPPalette.ShadowColor : XPPalette.LightColor;
        text = selected ? XPPalette.LightColor : XPPalette.ShadowColor;
    }
    HDC dc = Canvas().Handle();
    FillRectColour(dc, r, back);
    RECT textRect = r;
    textRect.left += 2;
    if (ColumnsMode()) textRect.right -= 2;
    DrawXPTextDC(dc, textRect, velmora::rtl::Utf8ToUtf16(FItems->Strings(index)), Canvas().Font(), text, taLeftJustify,
                 tlCenter, xtfNoPrefix, epNone);
    if (Focused() && index == FItemIndex) {
        RECT focus = r;
        // A row may be wider than the items area; the cut keeps the right edge of the focus
        // rectangle from landing beyond that width.
        focus.right = std::min<int>(focus.right, focus.left + FItemsWidth);
        DrawFocusRect(dc, &focus);
    }
}

void TCustomXPListBox::DrawCheck(int index) {
    HDC dc = Canvas().Handle();
    const RECT cell = GetCheckRect(index);
    FillRectColour(dc, cell, FEnabled ? XPPalette.WindowColor : XPPalette.LightColor);
    if (index < 0 || index >= Count()) return;
    const TCheckBoxState state = GetState(index);
    if (GetXPThemeMode() == 0) {
        const POINT size = GetCheckBoxSize();
        RECT box{cell.left + 1, cell.top + (FRowHeight - size.y) / 2, 0, 0};
        box.right = box.left + size.x;
        box.bottom = box.top + size.y;
        UINT flags = DFCS_BUTTONCHECK | DFCS_ADJUSTRECT;
        if (index == FHotIndex) flags |= DFCS_HOT;
        if (index == FPressedCheckIndex) flags |= DFCS_PUSHED;
        // The grayed state sets both the inactive and the checked flag, so it shows as a dimmed
        // tick.
        if (!FEnabled || state == cbGrayed) flags |= DFCS_INACTIVE;
        if (state == cbChecked || state == cbGrayed) flags |= DFCS_CHECKED;
        DrawFrameControl(dc, &box, DFC_BUTTON, flags);
        return;
    }
    const TAlphaImage* skin = ButtonSkins().CheckBox.get();
    if (!skin) return;
    int sub = 0;
    if (!FEnabled)
        sub = 3;
    else if (index == FPressedCheckIndex)
        sub = 2;
    else if (index == FHotIndex)
        sub = 1;
    // The skin is a column of 13 pixel frames, four for each check state. Disabled wins over
    // pressed and pressed over hot; a hot box whose state has the value 1 takes frame 1 + 4 = 5,
    // which starts at row 65.
    const int frame = sub + 4 * int(state);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, skin->Handle());
    AlphaBitBlt(dc, cell.left, cell.top + (FRowHeight - 13) / 2, 13, 13, source, 0, frame * 13, SRCCOPY);
    // The skin's bitmap has to leave the temporary DC before that is deleted, since GDI lets a
    // bitmap be selected into one DC at a time.
    SelectObject(source, old);
    DeleteDC(source);
}

// Neither background nor check box is painted here: the handler gets the cell and the state flags
// and draws the whole row. odFocused marks the current item even when the list itself lacks the
// focus.
void TCustomXPListBox::DrawOwnerItem(int index) {
    const POINT p = GetItemPos(index);
    const RECT r{p.x, p.y, p.x + GetItemWidth(), p.y + FRowHeight};
    TOwnerDrawState state;
    if (IsSelected(index)) state.Include(odSelected);
    if (!FEnabled) state.Include(odDisabled);
    if (IsChecked(index)) state.Include(odChecked);
    if (index == FItemIndex) state.Include(odFocused);
    if (index == FHotIndex) state.Include(odHotLight);
    if (OnDrawItem) OnDrawItem(this, index, r, state);
}
