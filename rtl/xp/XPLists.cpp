/*
 * Implements a list box that keeps one item object per string, holding its selection, check state
 * and cached text width in the string list's object slot. Edits to the strings reach the control
 * through its Item... methods, which keep the current row, top row, widest text and both scroll
 * bars in step; during an update batch most of these calls are skipped and UpdateEnded catches up
 * once. Text measuring and bar layout need a window, so earlier changes are stored and CreateWnd
 * does the measuring. Showing one bar shrinks the room for the other, so the layout methods call
 * each other until nothing changes, with FLayoutDepth as the limit. At load time the class is
 * registered for forms and for scripts that choose or list rows.
 */
#include "rtl/xp/XPLists.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/RT_StringUtils.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <climits>

// ---- TXPListItem ----

const TClassInfo TXPListItem::Class = ClassInfoOf<TXPListItem>("TXPListItem", &TPersistent::Class);

TXPListItem::TXPListItem(TXPListBoxStrings* strings, void* stdObject, bool selected)
    : FStrings(strings), FStdObject(stdObject), FSelected(selected) {}

// An equal value returns before the notification, so a pass over the whole list reports just the
// items that really flip.
void TXPListItem::SetSelected(bool value) {
    if (value == FSelected) return;
    FSelected = value;
    if (FStrings) FStrings->NotifyChanged();
}

// ---- TXPListBoxStrings ----

TXPListBoxStrings::TXPListBoxStrings(TCustomXPListBox* listBox) : FListBox(listBox) { SetDuplicates(dupAccept); }

// The handler goes first, so that tearing down the items cannot call back into the list box. The
// base list stores bare pointers and knows nothing of the item type, which is why the items are
// freed here.
TXPListBoxStrings::~TXPListBoxStrings() {
    OnChange = nullptr;
    for (int i = 0; i < GetCount(); ++i)
        FreeItem(i);
}

// Calls the base GetObject on purpose: the override returns the caller's object, while this needs
// the item stored in the slot. A bad index gives null instead of the list's error, and callers
// such as SetItemIndex rely on that when they pass -1.
TXPListItem* TXPListBoxStrings::Item(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return static_cast<TXPListItem*>(TStringList::GetObject(index));
}

// Leaves a dangling pointer in the slot, so each caller must remove the string or clear the list
// straight afterwards.
void TXPListBoxStrings::FreeItem(int index) {
    TXPListItem* item = Item(index);
    if (!item) return;
    item->SetStdObject(nullptr);
    delete item;
}

// Hides the item object from users of the list: they get back the object they attached.
void* TXPListBoxStrings::GetObject(int index) const {
    TStringList::GetObject(index);  // checks the index
    const TXPListItem* item = Item(index);
    return item ? item->StdObject() : nullptr;
}

// Replaces just the attached object and keeps an existing item, so the row's selection, check
// state and measured width survive. A slot without an item gets a new, unselected one.
void TXPListBoxStrings::PutObject(int index, void* object) {
    TXPListItem* item = static_cast<TXPListItem*>(TStringList::GetObject(index));
    if (!item) {
        TStringList::PutObject(index, new TXPListItem(this, object, false));
        return;
    }
    // The base PutObject is not called on this path, so the change has to be announced here.
    Changing();
    item->SetStdObject(object);
    Changed();
}

void TXPListBoxStrings::InsertItem(int index, const std::string& s, void* object) {
    auto* item = new TXPListItem(this, object, false);
    try {
        TStringList::InsertItem(index, s, item);
    } catch (...) {
        delete item;
        throw;
    }
    // Counts changes to the texts, so that anything derived from them can be recognised as out of
    // date by comparing versions.
    ++FTextsVersion;
    if (!FUpdating && FListBox) FListBox->ItemInserted(index);
}

int TXPListBoxStrings::AddObject(const std::string& s, void* object) {
    const int index = TStringList::AddObject(s, object);
    // Comes after the string is stored, because ItemAdded looks at the new count to decide whether
    // the first row should become current.
    if (!FUpdating && FListBox) FListBox->ItemAdded();
    return index;
}

void TXPListBoxStrings::Put(int index, const std::string& s) {
    TStringList::Put(index, s);
    ++FTextsVersion;
    // -1 marks the width as not measured. It is reset here and not just in ItemChanged, because
    // ItemChanged is skipped during an update batch and the old width would then be taken for the
    // new text.
    if (TXPListItem* item = Item(index)) item->TextWidth = -1;
    if (!FUpdating && FListBox) FListBox->ItemChanged(index);
}

void TXPListBoxStrings::Delete(int index) {
    if (index < 0 || index >= GetCount()) {
        TStringList::Delete(index);  // raises the list's index error
        return;
    }
    // Read before the item is freed; ItemDeleted compares it with the widest text to decide
    // whether the content width must be worked out again.
    const int width = Item(index)->TextWidth;
    FreeItem(index);
    TStringList::Delete(index);
    ++FTextsVersion;
    if (!FUpdating && FListBox) FListBox->ItemDeleted(index, width);
}

void TXPListBoxStrings::Clear() {
    ++FTextsVersion;
    for (int i = 0; i < GetCount(); ++i)
        FreeItem(i);
    TStringList::Clear();
    // Unlike the other notifications this one is also sent during an update batch, so the control
    // drops its row indexes as soon as the rows are gone. ItemsCleared itself puts off the bars
    // and the repaint.
    if (FListBox) FListBox->ItemsCleared();
}

void TXPListBoxStrings::Exchange(int index1, int index2) {
    TStringList::Exchange(index1, index2);
    // A swap changes neither the number of rows nor the widest text, so two repaints are enough.
    if (!FUpdating && FListBox) {
        FListBox->InvalidateItem(index1);
        FListBox->InvalidateItem(index2);
    }
}

// Moves the item itself, so its check state and selection go with the string.
void TXPListBoxStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    if (curIndex < 0 || curIndex >= GetCount() || newIndex < 0 || newIndex >= GetCount() || Sorted()) {
        TStringList::Move(curIndex, newIndex);  // raises
        return;
    }
    const std::string s = Get(curIndex);
    void* item = TStringList::GetObject(curIndex);
    // The base versions of Delete and InsertItem are called directly: the overrides would free the
    // item and create a fresh one. newIndex is the final position: moving 0 to 2 in A, B, C leaves
    // B, C after the deletion, and inserting at 2 gives B, C, A.
    TStringList::Delete(curIndex);
    TStringList::InsertItem(newIndex, s, item);
    if (!FUpdating && FListBox) FListBox->InvalidateFrom(std::min(curIndex, newIndex));
}

void TXPListBoxStrings::SetUpdateState(bool updating) {
    // The flag is stored before UpdateEnded runs, and the control is brought up to date before the
    // base class handles the end of the batch.
    FUpdating = updating;
    if (!updating && FListBox) FListBox->UpdateEnded();
    TStringList::SetUpdateState(updating);
}

// The order depends on a property of the list box, so changing that property requires a new sort;
// SetAlphaNumericSorting takes care of it.
int TXPListBoxStrings::CompareStrings(const std::string& s1, const std::string& s2) const {
    if (FListBox && FListBox->AlphaNumericSorting()) return velmora::NaturalCompareText(s1, s2, false);
    return TStringList::CompareStrings(s1, s2);
}

// ---- TCustomXPListBox ----

namespace {

// A plain strip or square that paints itself in the button face (the corner under the bar).
class TXPListBoxFiller : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    void Paint() override {
        const RECT r = ClientRect();
        Canvas().Brush().SetColor(XPPalette.FaceColor);
        Canvas().FillRect(r);
    }
};
const TClassInfo TXPListBoxFiller::Class = ClassInfoOf<TXPListBoxFiller>("TXPListBoxFiller", &TXPCustomControl::Class);

}  // namespace

const TClassInfo TCustomXPListBox::Class = ClassInfoOf<TCustomXPListBox>("TCustomXPListBox", &TXPCustomControl::Class);

TCustomXPListBox::TCustomXPListBox(TComponent* owner) : TXPCustomControl(owner) {
    FControlStyle.Include(csClickEvents);
    FControlStyle.Include(csDoubleClicks);
    SetDoubleBuffered(true);
    SetBounds(FLeft, FTop, 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    // Created before the bars, whose change handlers end up asking for the number of rows.
    FItems = new TXPListBoxStrings(this);
    // Whatever the string list reports as a change is passed on as OnSelectionChanged, so an
    // edited text raises that event as well as a changed selection.
    FItems->OnChange = [this](TStrings*) { SelectionChanged(); };

    // The class returned must derive from TCustomXPScrollBar, since the created components are
    // cast to it unchecked.
    const TClassInfo& barClass = GetScrollBarClass();
    FVertBar = static_cast<TCustomXPScrollBar*>(barClass.CreateComponent(this));
    FVertBar->SetEmbedded(true);
    FVertBar->SetKind(sbVertical);
    FVertBar->OnChange = [this](TObject* sender) { VertBarChanged(sender); };
    FVertBar->SetTabStop(false);
    FVertBar->SetSmallChange(1);
    FVertBar->SetVisible(false);
    FVertBar->SetAlign(alRight);
    FVertBar->SetParent(this);

    FHorzBar = static_cast<TCustomXPScrollBar*>(barClass.CreateComponent(this));
    FHorzBar->SetEmbedded(true);
    FHorzBar->SetKind(sbHorizontal);
    FHorzBar->OnChange = [this](TObject* sender) { HorzBarChanged(sender); };
    FHorzBar->SetTabStop(false);
    // These steps are pixels, because outside columns mode the horizontal bar's position is
    // FHorzOffset.
    FHorzBar->SetSmallChange(4);
    FHorzBar->SetLargeChange(40);
    FHorzBar->SetVisible(false);
    FHorzBar->SetAlign(alClient);

    // The strip along the bottom holds the horizontal bar and a corner as wide as the vertical
    // bar. The corner is aligned right and the bar fills the rest, so the horizontal bar ends
    // where the vertical one begins. The strip and corner copy the bars' sizes and must therefore
    // be created after them.
    FBottomPanel = new TXPListBoxFiller(this);
    FBottomPanel->SetControlStyle(FBottomPanel->ControlStyle() - TControlStyle{csAcceptsControls} + TControlStyle{csNoDesignVisible});
    FBottomPanel->SetHeight(FHorzBar->Height());
    FBottomPanel->SetVisible(false);
    FBottomPanel->SetAlign(alBottom);
    FBottomPanel->SetParent(this);
    FCorner = new TXPListBoxFiller(this);
    FCorner->SetControlStyle(FCorner->ControlStyle() - TControlStyle{csAcceptsControls} + TControlStyle{csNoDesignVisible});
    FCorner->SetWidth(FVertBar->Width());
    FCorner->SetVisible(false);
    FCorner->SetAlign(alRight);
    FCorner->SetParent(FBottomPanel);
    // Done late because the bar's parent, the bottom strip, does not exist when the bar is
    // created.
    FHorzBar->SetParent(FBottomPanel);
    FHorzBar->SetVisible(true);  // shown and hidden with the bottom strip

    FAutoScrollTimer = new TTimer(this);
    FAutoScrollTimer->SetEnabled(false);
    FAutoScrollTimer->OnTimer = [this](TObject* sender) { AutoScrollTick(sender); };
}

TCustomXPListBox::~TCustomXPListBox() {
    if (FMeasureDC) DeleteDC(FMeasureDC);
    // Detached before the deletion so no event is raised from a half-destroyed control. The bars,
    // strips and timer need no delete here: they were created with this control as owner, which
    // frees its components.
    FItems->OnChange = nullptr;
    delete FItems;
    FItems = nullptr;
}

// ---- Items ----

void TCustomXPListBox::SetItems(const TStrings& value) {
    FItems->Assign(value);
    UpdateScrollBars();
}

void TCustomXPListBox::Clear() { FItems->Clear(); }

// Changes the current row without raising Click. FNoClickCount is a counter and not a flag, so
// nested calls work, and it is restored on an exception too, as clicks would otherwise stay
// suppressed.
void TCustomXPListBox::SetItemIndexQuietly(int index) {
    ++FNoClickCount;
    try {
        SetItemIndex(index);
    } catch (...) {
        --FNoClickCount;
        throw;
    }
    --FNoClickCount;
}

void TCustomXPListBox::ClampItemIndexQuietly() {
    // With an empty list this passes -1, which means no current row.
    if (FItemIndex >= Count()) SetItemIndexQuietly(Count() - 1);
}

void TCustomXPListBox::ClampTopIndex() {
    // Passes the old top through SetTopIndex again to have it limited to the present row count.
    // With 10 rows visible and a top of 90, a list cut to 50 rows ends up with top 40.
    const int top = FTopIndex;
    FTopIndex = -1;  // forces the store and the bar update
    SetTopIndex(top);
}

// A sorted insertion before the current item moves it down with its string.
void TCustomXPListBox::ItemInserted(int index) {
    // With row 3 current, an insertion at 3 makes 4 the current row. SetItemIndex then clears the
    // selection of the new row at 3, which had none, and selects row 4, which already was, so the
    // selection stays with its string.
    if (FItemIndex >= 0 && index <= FItemIndex) SetItemIndexQuietly(FItemIndex + 1);
    // Without a window there is nothing to measure with or repaint; CreateWnd measures all rows
    // later.
    if (!HandleAllocated()) return;
    if (TXPListItem* item = FItems->Item(index)) ItemMeasured(*item, index);
    UpdateVertBar();
    InvalidateFrom(index);
}

void TCustomXPListBox::ItemAdded() {
    // The first row of a list without a current one becomes current, and no Click is raised for
    // it.
    if (FItemIndex < 0 && Count() > 0) SetItemIndexQuietly(0);
}

void TCustomXPListBox::ItemChanged(int index) {
    InvalidateItem(index);
    if (!HandleAllocated()) return;
    if (TXPListItem* item = FItems->Item(index)) {
        // Kept from before the measurement, since ItemMeasured can raise FWidestText but does not
        // lower it. If texts are 80 and 50 wide and the first shrinks to 30, FWidestText is still
        // 80 until UpdateContentWidth goes through the cached widths and finds 50.
        const int widest = FWidestText;
        item->TextWidth = -1;
        ItemMeasured(*item, index);
        // A shorter text of the widest item may leave another one the widest.
        if (item->TextWidth < widest) UpdateContentWidth();
    }
}

void TCustomXPListBox::ItemDeleted(int index, int width) {
    // Remembered rows that now lie past the end are forgotten; the others keep their number.
    FHotIndex = FHotIndex >= Count() ? -1 : FHotIndex;
    FDragIndex = FDragIndex >= Count() ? -1 : FDragIndex;
    FPressedCheckIndex = FPressedCheckIndex >= Count() ? -1 : FPressedCheckIndex;
    ClampTopIndex();
    ClampItemIndexQuietly();
    if (!HandleAllocated()) return;
    // If a row at least as wide as the widest text went away, the content width must be found
    // again; a narrower one can affect just the vertical bar.
    if (width >= FWidestText)
        UpdateScrollBars();
    else
        UpdateVertBar();
    InvalidateFrom(index);
}

void TCustomXPListBox::ItemsCleared() {
    // Assigned directly instead of through SetItemIndex, so clearing the list raises no Click and
    // does not scroll.
    FItemIndex = -1;
    FTopIndex = 0;
    FHotIndex = FDragIndex = FPressedCheckIndex = -1;
    FWidestText = 0;
    // UpdateEnded refreshes the bars and the window when the batch closes.
    if (FItems->Updating()) return;
    UpdateScrollBars();
    Invalidate();
}

void TCustomXPListBox::UpdateEnded() {
    // SelectOnlyCurrent opens a batch just to group selection changes. Without this exit, the end
    // of that batch would make row 0 current in a list that has no current row.
    if (FSelectionUpdate) return;
    if (Count() == 0) FHotIndex = FDragIndex = FPressedCheckIndex = -1;
    // During the batch the per-row notifications were skipped, so top and current row may lie past
    // the end. As in ItemAdded, a list with rows but no current one gets its first row.
    ClampTopIndex();
    if (FItemIndex < 0 && Count() > 0)
        SetItemIndexQuietly(0);
    else
        ClampItemIndexQuietly();
    UpdateScrollBars();
    Invalidate();
}

bool TCustomXPListBox::IsSelected(int index) const {
    const TXPListItem* item = FItems->Item(index);
    return item && item->Selected();
}

void TCustomXPListBox::SetSelected(int index, bool value) {
    TXPListItem* item = FItems->Item(index);
    if (!item) return;
    item->SetSelected(value);
    if (FMultiSelect) InvalidateItem(index);
}

bool TCustomXPListBox::IsChecked(int index) const {
    const TXPListItem* item = FItems->Item(index);
    return item && item->Checked();
}

void TCustomXPListBox::SetChecked(int index, bool value) { SetState(index, value ? cbChecked : cbUnchecked); }

TCheckBoxState TCustomXPListBox::GetState(int index) const {
    const TXPListItem* item = FItems->Item(index);
    return item ? item->State() : cbUnchecked;
}

// Setting the state from code raises OnClickCheck just as ticking would, as long as check boxes
// are in use; without them the state is stored silently.
void TCustomXPListBox::SetState(int index, TCheckBoxState value) {
    TXPListItem* item = FItems->Item(index);
    if (!item) return;
    item->SetState(value);
    if (FUseCheckBoxes) {
        InvalidateCheck(index);
        ClickCheck();
    }
}

void TCustomXPListBox::ClearSelection() {
    // With single selection the current row is the selection, so clearing means having no current
    // row. With multiple selection the current row stays and just the marks go.
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (int i = 0; i < Count(); ++i)
        if (TXPListItem* item = FItems->Item(i)) item->SetSelected(false);
    InvalidateItems();
}

// One selection notification for the whole change.
void TCustomXPListBox::SelectOnlyCurrent() {
    // The TStringsUpdate object is destroyed at the end of the try block, so UpdateEnded runs
    // while this flag is still set and returns at once. Resetting the flag inside the block would
    // let it move the current row. With no current row all rows are deselected.
    FSelectionUpdate = true;
    try {
        TStringsUpdate update(*FItems);
        for (int i = 0; i < Count(); ++i)
            if (TXPListItem* item = FItems->Item(i)) item->SetSelected(i == FItemIndex);
    } catch (...) {
        FSelectionUpdate = false;
        throw;
    }
    FSelectionUpdate = false;
    InvalidateItems();
}

void TCustomXPListBox::ClickCheck() {
    if (OnClickCheck) OnClickCheck(this);
}

void TCustomXPListBox::SelectionChanged() {
    if (OnSelectionChanged) OnSelectionChanged(this);
}

// ---- Current and top item ----

void TCustomXPListBox::SetItemIndex(int index) {
    // A negative index means no current row, but while FButtonDown is set it means the first one.
    // For an empty list the next line turns that 0 back into -1.
    if (index < 0) index = FButtonDown ? 0 : -1;
    if (index >= Count()) index = Count() - 1;
    if (index != FItemIndex) {
        const int old = FItemIndex;
        FItemIndex = index;
        // With single selection the mark follows the current row; with multiple selection the
        // caller manages the marks. Item returns null for -1 or a row that has been deleted, so
        // the old index needs no check.
        if (!FMultiSelect) {
            if (TXPListItem* item = FItems->Item(old)) item->SetSelected(false);
            if (TXPListItem* item = FItems->Item(FItemIndex)) item->SetSelected(true);
        }
        index = FItemIndex;  // a handler may have changed the list
        if (index < 0) {
            InvalidateItem(old);
            SyncBarPositions();
        } else if (index >= FTopIndex && index - FTopIndex < FVisibleCount) {
            InvalidateItem(old);
            InvalidateItem(index);
            SyncBarPositions();
        } else if (FMouseFlag) {
            // With FMouseFlag set the list does not scroll to the row; it repaints from the upper
            // of the two rows down.
            InvalidateFrom(old < 0 ? index : std::min(old, index));
        } else {
            // Scrolls as little as needed: a row above the view becomes the top, a row below
            // becomes the last one shown. With top 0 and 10 visible rows, index 12 gives top 12 +
            // 1 - 10 = 3. In columns mode SetTopIndex rounds down to the start of the column.
            int top = index;
            if (!ColumnsMode() && FVisibleCount > 0 && index >= FTopIndex + FVisibleCount) top = index + 1 - FVisibleCount;
            SetTopIndex(top);
        }
        // Raised after the state and the scrolling are settled, and not for quiet changes, calls
        // with FMouseFlag or a list left without a current row.
        if (FItemIndex >= 0 && FNoClickCount == 0 && !FMouseFlag) Click();
    }
    // The flag covers a single call, so it is cleared even when the index did not change.
    FMouseFlag = false;
}

void TCustomXPListBox::SetTopIndex(int index) {
    if (ColumnsMode()) {
        // The top is kept at the first row of a column. With 30 items, 4 rows per column and 3
        // columns, 12 are visible and there are 8 columns, so the last top is 8 * 4 - 12 = 20, and
        // index 18 is rounded down to 16. The 64-bit values keep the product from overflowing.
        const int64_t rows = std::max(FRowsPerColumn, 1);
        const int64_t last = std::max<int64_t>(0, int64_t(GetColumnCount()) * rows - FVisibleCount);
        int64_t top = std::clamp<int64_t>(index, 0, last);
        top -= top % rows;
        index = int(top);
    } else {
        index = std::clamp(index, 0, std::max(0, Count() - FVisibleCount));
    }
    if (index == FTopIndex) return;
    // Stored before the bars are moved: if a bar answers with a change event, SetTopIndex finds
    // the same value and returns, which ends the loop.
    FTopIndex = index;
    SyncBarPositions();
    InvalidateItems();
}

void TCustomXPListBox::InvalidateItems() {
    if (!HandleAllocated()) return;
    const RECT items = GetItemsRect();
    // Covers the rows without the bars, since FItemsWidth and FItemsHeight already leave out the
    // space the visible bars take.
    const RECT area{items.left, items.top, items.left + FItemsWidth, items.top + FItemsHeight};
    InvalidateRect(FHandle, &area, FALSE);
}

void TCustomXPListBox::SetHorzOffset(int value) {
    // Content 300 wide in an area of 200 allows offsets from 0 to 100. Columns mode scrolls by
    // whole columns and keeps the offset at 0.
    const int last = ColumnsMode() ? 0 : std::max(0, FContentWidth - FItemsWidth);
    value = std::clamp(value, 0, last);
    if (value == FHorzOffset) return;
    FHorzOffset = value;
    SyncBarPositions();
    InvalidateItems();
}

// Translates the list position into each bar's unit: rows for the vertical bar, pixels for the
// horizontal one, and columns for the horizontal one in columns mode, where top 16 with 4 rows per
// column is position 4.
void TCustomXPListBox::SyncBarPositions() {
    if (!ColumnsMode()) {
        if (Count() > 0) FVertBar->SetPosition(FTopIndex);
        FHorzBar->SetPosition(FHorzOffset);
    } else if (Count() > 0) {
        FHorzBar->SetPosition(FTopIndex / std::max(FRowsPerColumn, 1));
    }
}

// The bar may reach a position the list cannot show (a page beyond the last row); it follows the
// list back.
void TCustomXPListBox::VertBarChanged(TObject*) {
    if (ColumnsMode()) return;
    SetTopIndex(FVertBar->Position());
    SyncBarPositions();
}

void TCustomXPListBox::HorzBarChanged(TObject*) {
    // The bar counts columns here, so column 4 with 4 rows each means top 16. The product is
    // formed in 64 bits and limited to INT_MAX before SetTopIndex clamps it to the list.
    if (ColumnsMode())
        SetTopIndex(int(std::min<int64_t>(int64_t(FHorzBar->Position()) * std::max(FRowsPerColumn, 1), INT_MAX)));
    else
        SetHorzOffset(FHorzBar->Position());
    SyncBarPositions();
}

// ---- Layout ----

RECT TCustomXPListBox::GetItemsRect() { return ClientRect(); }

// A column is at least one pixel wide even in a very narrow window. Without columns a row is as
// wide as the widest text or the area, whichever is larger, so it still fills the view when
// scrolled sideways.
int TCustomXPListBox::GetItemWidth() {
    if (ColumnsMode()) return std::max(1, int(FItemsWidth / int64_t(FColumns)));
    return std::max(FItemsWidth, FContentWidth);
}

// Rounds up: 30 items at 4 rows per column give 29 / 4 + 1 = 8 columns.
int TCustomXPListBox::GetColumnCount() { return (Count() - 1) / std::max(FRowsPerColumn, 1) + 1; }

POINT TCustomXPListBox::GetItemPos(int index) {
    const RECT items = GetItemsRect();
    if (!ColumnsMode()) return POINT{items.left - FHorzOffset, int(items.top + int64_t(index - FTopIndex) * FRowHeight)};
    // C++ division rounds towards zero, so rows before the top need the correction below. With top
    // 8 and 4 rows per column, index 6 gives r = -2, column 0 and row -2, which becomes row 2 of
    // column -1.
    const int r = index - FTopIndex;
    const int rows = std::max(FRowsPerColumn, 1);
    int column = r / rows, row = r % rows;
    if (row < 0) {  // above the top: the previous column
        row += rows;
        --column;
    }
    return POINT{int(items.left + int64_t(column) * GetItemWidth()), items.top + row * FRowHeight};
}

// The rectangle of the text, starting right of the check box; GetCheckRect gives the part to the
// left. An index outside the list gives an empty rectangle.
RECT TCustomXPListBox::GetItemRect(int index) {
    if (index < 0 || index >= Count()) return RECT{0, 0, 0, 0};
    const POINT p = GetItemPos(index);
    return RECT{p.x + GetCheckWidth(), p.y, p.x + GetItemWidth(), p.y + FRowHeight};
}

RECT TCustomXPListBox::GetCheckRect(int index) {
    const POINT p = GetItemPos(index);
    return RECT{p.x, p.y, p.x + GetCheckWidth(), p.y + FRowHeight};
}

void TCustomXPListBox::InvalidateItem(int index) {
    if (!HandleAllocated() || index < 0 || index >= Count()) return;
    // FVisibleCount counts whole rows, so the row after them may still be partly in view and must
    // pass this test. The sum is 64-bit because FVisibleCount can be as large as INT_MAX.
    if (index < FTopIndex - 1 || int64_t(index) > int64_t(FTopIndex) + FVisibleCount) return;  // not shown
    const RECT r = GetItemRect(index);
    InvalidateRect(FHandle, &r, FALSE);
}

void TCustomXPListBox::InvalidateCheck(int index) {
    if (!HandleAllocated() || index < 0 || index >= Count()) return;
    const RECT r = GetCheckRect(index);
    InvalidateRect(FHandle, &r, FALSE);
}

void TCustomXPListBox::InvalidateFrom(int index) {
    if (!HandleAllocated()) return;
    const RECT items = GetItemsRect();
    // Rows above the top are not in view, so an earlier index repaints from the top row.
    POINT p = GetItemPos(std::max(index, FTopIndex));
    if (ColumnsMode()) p.y = items.top;  // the rest of its column and the columns after it
    RECT r{p.x, std::max<int>(p.y, items.top), items.left + FItemsWidth, items.top + FItemsHeight};
    if (ColumnsMode()) r.left = std::max<int>(items.left, p.x);
    else r.left = items.left;
    if (r.left >= r.right || r.top >= r.bottom) return;  // below the rows shown or right of them
    InvalidateRect(FHandle, &r, FALSE);
}

// Works out the row height in steps: a base value from the style and check box, then
// AdjustRowHeight, then at least the font height for lbStandard. A 13-pixel check box gives 16,
// and a font 18 high raises that to 18. Without a window the font is left out, so CreateWnd calls
// this again.
void TCustomXPListBox::UpdateRowHeight() {
    int height;
    if (FStyle != lbStandard) {
        height = FItemHeight;
    } else if (!FUseCheckBoxes) {
        height = 1;
    } else if (GetXPThemeMode() == 0) {
        height = GetCheckBoxSize().y;
    } else {
        SIZE size{13, 13};
        GetCheckSize(ClientRect(), 15, size);
        height = size.cy + 3;
    }
    AdjustRowHeight(height);
    if (HandleAllocated()) {
        // The canvas must have the control's font before GetFontHeight and the text measuring use
        // it.
        Canvas().Font().Assign(&Font());
        if (FStyle == lbStandard) height = std::max(height, GetFontHeight());
    }
    // UpdateVisibleCount divides by this value, so it must not be 0.
    FRowHeight = std::max(height, 1);
    if (HandleAllocated()) UpdateVisibleCount();
}

void TCustomXPListBox::UpdateVisibleCount() {
    // Counts whole rows and at least one, even if the area is lower than a row.
    const int rows = std::max(1, FItemsHeight / FRowHeight);
    if (ColumnsMode()) {
        FRowsPerColumn = rows;
        FVisibleCount = int(std::min<int64_t>(int64_t(FColumns) * rows, INT_MAX));
    } else {
        FVisibleCount = rows;
        FRowsPerColumn = 0;
    }
    UpdateVertBar();
}

// Limits the nesting of the layout calls. If a text of 190 fits an area of 200, a vertical bar 17
// wide leaves 183, the horizontal bar appears, and its strip takes height that again decides about
// the vertical bar. The limit stops the chain should it fail to settle.
bool TCustomXPListBox::ScrollBarsReady() { return HandleAllocated() && FLayoutDepth < 6; }

void TCustomXPListBox::UpdateItemsWidth() {
    const RECT items = GetItemsRect();
    FItemsWidth = std::max<int>(0, items.right - items.left - (FVertBar->Visible() ? FVertBar->Width() : 0));
    // A column's width is a share of the area, so the content width follows each change of the
    // area.
    if (ColumnsMode()) FContentWidth = GetItemWidth();
    UpdateHorzBar();
}

void TCustomXPListBox::UpdateItemsHeight() {
    const RECT items = GetItemsRect();
    FItemsHeight = std::max<int>(0, items.bottom - items.top - (FBottomPanel->Visible() ? FBottomPanel->Height() : 0));
    UpdateVisibleCount();
}

void TCustomXPListBox::UpdateVertBar() {
    if (!ScrollBarsReady()) return;
    ++FLayoutDepth;
    try {
        bool show = false;
        if (!ColumnsMode())
            show = FScrollBars == pssVertical || FScrollBars == pssBoth ||
                   ((FScrollBars == pssAuto || FScrollBars == pssAutoVertical) && FVisibleCount < Count());
        // The neighbouring dimension is recalculated just when visibility flips, which is what
        // ends the chain once the layout is stable. SetVisible must come first, because
        // UpdateItemsWidth asks whether the bar is visible.
        if (show != FVertBar->Visible()) {
            FVertBar->SetVisible(show);
            FCorner->SetVisible(show);
            UpdateItemsWidth();
        }
        UpdateVertBarParams();
    } catch (...) {
        --FLayoutDepth;
        throw;
    }
    --FLayoutDepth;
}

void TCustomXPListBox::UpdateHorzBar() {
    if (!ScrollBarsReady()) return;
    ++FLayoutDepth;
    try {
        bool show = FScrollBars == pssHorizontal || FScrollBars == pssBoth;
        if (FScrollBars == pssAuto || FScrollBars == pssAutoHorizontal)
            show = ColumnsMode() ? int64_t(FColumns) < GetColumnCount() : FItemsWidth < FContentWidth;
        if (show != FBottomPanel->Visible()) {
            FBottomPanel->SetVisible(show);
            // With the bar gone the user could not scroll back, so the text returns to its left
            // edge.
            if (!show) FHorzOffset = 0;
            UpdateItemsHeight();
        }
        UpdateHorzBarParams();
    } catch (...) {
        --FLayoutDepth;
        throw;
    }
    --FLayoutDepth;
}

void TCustomXPListBox::UpdateVertBarParams() {
    if (ColumnsMode()) return;
    // The page size is taken down to 0 first, so that the old page does not meet a new, shorter
    // range while the two are being changed.
    FVertBar->SetPageSize(0);
    if (Count() > 0) FVertBar->SetParams(FTopIndex, 0, Count() - 1);
    // The range ends at Count() - 1, and the page is kept within it: 3 rows in a space for 10 give
    // a page of 2.
    FVertBar->SetPageSize(std::min(FVisibleCount, Count() - 1));
    // A page click moves at least one row, also with a bar shown for a single row.
    FVertBar->SetLargeChange(uint16_t(std::clamp(FVertBar->PageSize() - 1, 1, 65535)));
}

void TCustomXPListBox::UpdateHorzBarParams() {
    FHorzBar->SetPageSize(0);
    // Without any width the range would end at -1, so the bar is left with its previous one.
    if (FContentWidth == 0) return;
    if (!ColumnsMode()) {
        FHorzBar->SetParams(FHorzOffset, 0, FContentWidth - 1);
        FHorzBar->SetPageSize(std::min(FItemsWidth, FContentWidth - 1));
        return;
    }
    if (Count() == 0) return;
    FHorzBar->SetParams(FTopIndex / std::max(FRowsPerColumn, 1), 0, GetColumnCount() - 1);
    FHorzBar->SetPageSize(int(std::min<int64_t>(FColumns, Count() - 1)));
    FHorzBar->SetLargeChange(uint16_t(std::clamp(FHorzBar->PageSize() - 1, 1, 65535)));
}

void TCustomXPListBox::UpdateScrollBars() {
    if (!HandleAllocated()) return;
    // Ends in UpdateHorzBar itself, so without columns just the vertical bar remains to be done.
    UpdateContentWidth();
    UpdateVertBar();
    if (ColumnsMode()) UpdateHorzBar();
}

// Finds the widest text from the cached widths and measures just the rows marked -1, so repeated
// passes cost little. A negative result is raised to 0, as it would otherwise read as not
// measured.
void TCustomXPListBox::MeasureAll() {
    FWidestText = 0;
    for (int i = 0; i < Count(); ++i) {
        TXPListItem* item = FItems->Item(i);
        if (!item) continue;
        if (item->TextWidth < 0) item->TextWidth = FItems->Strings(i).empty() ? 0 : std::max(0, MeasureItemText(i));
        FWidestText = std::max(FWidestText, item->TextWidth);
    }
}

// The quick path for one new or changed row: it can widen the content but not narrow it. With
// check boxes a text of 80 gives 80 + 4 + 15 = 99.
void TCustomXPListBox::ItemMeasured(TXPListItem& item, int index) {
    if (item.TextWidth < 0) item.TextWidth = FItems->Strings(index).empty() ? 0 : std::max(0, MeasureItemText(index));
    if (ColumnsMode() || item.TextWidth <= FWidestText) return;
    FWidestText = item.TextWidth;
    FContentWidth = FWidestText + 4 + (FUseCheckBoxes ? GetCheckWidth() : 0);
    UpdateHorzBar();
}

void TCustomXPListBox::UpdateContentWidth() {
    if (!HandleAllocated()) return;
    if (ColumnsMode()) {
        FContentWidth = GetItemWidth();
    } else {
        MeasureAll();
        FContentWidth = FWidestText + 4 + (FUseCheckBoxes ? GetCheckWidth() : 0);
    }
    UpdateHorzBar();
}

void TCustomXPListBox::AdjustRowHeight(int&) {}

// 0 without check boxes, so that text starts at the left edge of the row; otherwise the box plus a
// gap of 2, which is 15 for a box of 13.
int TCustomXPListBox::GetCheckWidth() {
    if (!FUseCheckBoxes) return 0;
    SIZE size{13, 13};
    GetCheckSize(ClientRect(), 15, size);
    return size.cx + 2;
}

void TCustomXPListBox::GetCheckSize(const RECT&, int, SIZE& size) { size = SIZE{13, 13}; }

int TCustomXPListBox::MeasureItemText(int index) {
    if (index < 0 || index >= Count()) return 0;
    const std::u16string text = velmora::rtl::Utf8ToUtf16(FItems->Strings(index));
    // A memory DC of its own: the canvas would take a window DC for every item measured.
    if (!FMeasureDC) FMeasureDC = CreateCompatibleDC(nullptr);
    // Selected for each measurement, since the font may have changed after the DC was created.
    SelectObject(FMeasureDC, Canvas().Font().Handle());
    SIZE size{0, 0};
    GetTextExtentPoint32W(FMeasureDC, text.c_str(), int(text.size()), &size);
    return size.cx;
}

int TCustomXPListBox::GetFontHeight() {
    TEXTMETRICW tm{};
    GetTextMetricsW(Canvas().Handle(), &tm);
    return tm.tmHeight;
}

// ---- Properties ----

void TCustomXPListBox::SetScrollBars(TXPScrollStyle value) {
    FScrollBars = value;
    UpdateVertBar();
    UpdateHorzBar();
    // A bottom strip that comes or goes changes the rows per column, and with them the place of
    // the items.
    if (ColumnsMode()) Invalidate();
}

void TCustomXPListBox::SetItemHeight(int value) {
    // The value takes effect in styles other than lbStandard, which derives its height from the
    // font and the check box.
    FItemHeight = value;
    UpdateRowHeight();
    Invalidate();
}

void TCustomXPListBox::SetStyle(TXPListBoxStyle value) {
    FStyle = value;
    UpdateRowHeight();
    Invalidate();
}

void TCustomXPListBox::SetColumns(unsigned value) {
    FColumns = value;
    if (value != 0) FHorzOffset = 0;
    UpdateRowHeight();
    if (HandleAllocated()) {
        // The bar that columns mode never shows goes away with it.
        UpdateItemsWidth();
        UpdateItemsHeight();
    }
    UpdateScrollBars();
    // Comes after the new rows per column are known, because the top must be moved to the first
    // row of a column in the new arrangement.
    ClampTopIndex();
    Invalidate();
}

void TCustomXPListBox::SetUseCheckBoxes(bool value) {
    FUseCheckBoxes = value;
    UpdateRowHeight();
    UpdateScrollBars();
    Invalidate();
}

void TCustomXPListBox::SetMultiSelect(bool value) {
    FMultiSelect = value;
    // Leaving multiple selection keeps no mark except that of the current row.
    if (!value) SelectOnlyCurrent();
}

void TCustomXPListBox::SetSorted(bool value) {
    FItems->SetSorted(value);
    Invalidate();
}

void TCustomXPListBox::SetAlphaNumericSorting(bool value) {
    if (value == FAlphaNumericSorting) return;
    FAlphaNumericSorting = value;
    if (FItems->Sorted()) {
        // Switched off and on to force a new sort: the list is already marked as sorted, and a
        // changed comparison alone does not reorder it.
        FItems->SetSorted(false);
        FItems->SetSorted(true);
        Invalidate();
    }
}

void TCustomXPListBox::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    // The border is part of the window styles set in CreateParams, so a new window is needed.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomXPListBox::SetBorderColor(TColor value) {
    FBorderColor = value;
    // The border lies outside the client area, which Invalidate does not reach; a wParam of 1 asks
    // for the whole frame.
    if (HandleAllocated()) SendMessage(FHandle, WM_NCPAINT, 1, 0);
}

// ---- Window ----

void TCustomXPListBox::CreateParams(TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (GetXPThemeMode() == 0)
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
    // Keeps the painting of the rows off the scroll bars, which are child windows.
    params.Style |= WS_CLIPCHILDREN;
}

void TCustomXPListBox::CreateWnd() {
    TXPCustomControl::CreateWnd();
    // Widths measured for an earlier window or font are dropped. UpdateRowHeight must then run
    // before the measuring, as it gives the canvas its font; the last two calls fit the area and
    // the bars to the new window.
    for (int i = 0; i < Count(); ++i)
        if (TXPListItem* item = FItems->Item(i)) item->TextWidth = -1;
    UpdateRowHeight();
    UpdateContentWidth();
    UpdateItemsWidth();
    UpdateItemsHeight();
}

void TCustomXPListBox::AdjustNCRect(TMessage& message) {
    if (GetXPThemeMode() == 0) return;
    // WM_NCCALCSIZE passes a structure whose first rectangle is the one to change when wParam is
    // set, and a plain rectangle otherwise. The extra pixel on each side makes room for the inner
    // of the two frames PaintBorder draws.
    RECT* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(message.LParam);
    if (r) InflateRect(r, -1, -1);
}

bool TCustomXPListBox::PaintBorder() {
    if (GetXPThemeMode() == 0) return false;
    TColor outer = FBorderColor, inner = XPPalette.WindowColor;
    GetThemedEditColors(FEnabled, false, inner, outer);
    // A window DC is needed because the frame lies outside the client area; its origin is the
    // window's corner, hence the rectangle from 0, 0 to the full size.
    HDC dc = GetWindowDC(FHandle);
    if (!dc) return true;
    RECT r{0, 0, FWidth, FHeight};
    HBRUSH outerBrush = CreateSolidBrush(ColorToRGB(outer));
    FrameRect(dc, &r, outerBrush);
    DeleteObject(outerBrush);
    InflateRect(&r, -1, -1);
    HBRUSH innerBrush = CreateSolidBrush(ColorToRGB(inner));
    FrameRect(dc, &r, innerBrush);
    DeleteObject(innerBrush);
    ReleaseDC(FHandle, dc);
    return true;
}

const TClassInfo& TCustomXPListBox::GetScrollBarClass() { return TCustomXPScrollBar::Class; }

// ---- Published ----

namespace {

// Property, enum and event names are plain strings matched against form data, so the compiler does
// not notice a renamed one, and forms using the old name stop loading it.
void ListBoxProperties(TPropertyList& l) {
    using T = TXPListBox;
    l.Bool<T>("AllowGrayed", &T::AllowGrayed, &T::SetAllowGrayed);
    l.Bool<T>("AlphaNumericSorting", &T::AlphaNumericSorting, &T::SetAlphaNumericSorting);
    l.Bool<T>("AutoComplete", &T::AutoComplete, &T::SetAutoComplete);
    l.Int<T>("AutoCompleteDelay", &T::AutoCompleteDelay, &T::SetAutoCompleteDelay);
    l.Enum<T, TBorderStyle>("BorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
                            &T::BorderStyle, &T::SetBorderStyle);
    l.Int<T>("Columns", &T::Columns, &T::SetColumns);
    l.Bool<T>("ExtendedSelect", &T::ExtendedSelect, &T::SetExtendedSelect);
    l.Int<T>("ItemHeight", &T::ItemHeight, &T::SetItemHeight);
    l.StringList<T>("Items", &T::ItemsPtr);
    l.Bool<T>("MultiSelect", &T::MultiSelect, &T::SetMultiSelect);
    l.Enum<T, TXPScrollStyle>("ScrollBars",
                              {"pssNone", "pssHorizontal", "pssVertical", "pssBoth", "pssAuto", "pssAutoHorizontal", "pssAutoVertical"},
                              &T::ScrollBars, &T::SetScrollBars);
    l.Bool<T>("Sorted", &T::Sorted, &T::SetSorted);
    l.Enum<T, TXPListBoxStyle>("Style", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbVirtual", "lbVirtualOwnerDraw"},
                               &T::Style, &T::SetStyle);
    l.Bool<T>("UseCheckBoxes", &T::UseCheckBoxes, &T::SetUseCheckBoxes);
    l.Event("OnClickCheck", &TCustomXPListBox::OnClickCheck);
    l.Event("OnDrawItem", &TCustomXPListBox::OnDrawItem);
    l.Event("OnSelectionChanged", &TCustomXPListBox::OnSelectionChanged);
}

}  // namespace

const TClassInfo TXPListBox::Class = ClassInfoOf<TXPListBox>("TXPListBox", &TCustomXPListBox::Class, ListBoxProperties);

// Acts like a user's click on the row and raises Click exactly once here, even if the row was
// already current: SetItemIndex is kept quiet because it would raise none for an unchanged row.
// SelectOnlyCurrent is needed since SetItemIndex leaves the marks alone with multiple selection.
// An index outside the list is ignored.
void TCustomXPListBox::ChooseItem(int index) {
    if (index < 0 || index >= Count()) return;
    ++FNoClickCount;
    try {
        SetItemIndex(index);
    } catch (...) {
        --FNoClickCount;
        throw;
    }
    --FNoClickCount;
    FAnchor = FLastIndex = FItemIndex;
    SelectOnlyCurrent();
    Click();
}

namespace {

// The form reader knows the published list; scripts choose its items by text and list them.
struct TXPListsRegistration {
    TXPListsRegistration() {
        RegisterClass(TXPListBox::Class);
        // The text must match exactly, including case, and the first match wins, so a later row
        // with the same text cannot be chosen this way.
        velmora::vcl::RegisterItemChooser(TCustomXPListBox::Class, [](TControl& control, const std::string& item, std::string& error) {
            auto& list = static_cast<TCustomXPListBox&>(control);
            for (int i = 0; i < list.Count(); ++i)
                if (list.Items().Strings(i) == item) {
                    list.ChooseItem(i);
                    return true;
                }
            error = "no item " + item + " in " + list.Name();
            return false;
        });
        velmora::vcl::RegisterItemLister(TCustomXPListBox::Class, [](TControl& control) {
            auto& list = static_cast<TCustomXPListBox&>(control);
            std::vector<std::string> items;
            for (int i = 0; i < list.Count(); ++i)
                items.push_back(list.Items().Strings(i));
            return items;
        });
    }
    // The registries outlive the module, the handlers' code does not.
    ~TXPListsRegistration() {
        velmora::vcl::UnregisterItemChooser(TCustomXPListBox::Class);
        velmora::vcl::UnregisterItemLister(TCustomXPListBox::Class);
        UnRegisterClass(TXPListBox::Class);
    }
};
// Must stay below the Class definitions it registers: objects in one source file are constructed
// in the order they are defined and destroyed in reverse.
const TXPListsRegistration XPListsRegistration;

}  // namespace
