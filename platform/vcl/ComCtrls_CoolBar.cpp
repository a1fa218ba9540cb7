#include "platform/vcl/ComCtrls_CoolBar.h"

#include "platform/vcl/ComCtrls_ToolBar.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclMessages.h"
#include "platform/win/Hooks.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

void CoolBandProperties(TPropertyList& l) {
    using T = TCoolBand;
    l.Reference<T, TWinControl>("Control", TWinControl::Class, &T::SetControl);
    l.Int<T>("Width", &T::RequestedWidth, &T::SetWidth);
    l.Int<T>("MinWidth", &T::MinWidth, &T::SetMinWidth);
    l.Int<T>("MinHeight", &T::MinHeight, &T::SetMinHeight);
    l.Bool<T>("Break", &T::Break, &T::SetBreak);
    l.Bool<T>("Visible", &T::Visible, &T::SetVisible);
    l.Bool<T>("FixedSize", &T::FixedSize, &T::SetFixedSize);
    l.Str<T>("Text", [](T& b) { return b.Text(); }, [](T& b, const std::string& v) { b.SetText(v); });
}

void CoolBarProperties(TPropertyList& l) {
    using T = TCoolBar;
    l.Object<T>("Bands", TCoolBands::Class, [](T& c) { return c.Bands(); });
    l.Enum<T, TCoolBandMaximize>("BandMaximize", {"bmNone", "bmClick", "bmDblClick"}, &T::BandMaximize, &T::SetBandMaximize);
    l.Bool<T>("FixedOrder", &T::FixedOrder, &T::SetFixedOrder);
    l.Bool<T>("ShowText", &T::ShowText, &T::SetShowText);
}

}  // namespace

const TClassInfo TCoolBand::Class = ClassInfoOf<TCoolBand>("TCoolBand", &TCollectionItem::Class, CoolBandProperties);
const TClassInfo TCoolBands::Class = ClassInfoOf<TCoolBands>("TCoolBands", &TOwnedCollection::Class);
const TClassInfo TCoolBar::Class = ClassInfoOf<TCoolBar>("TCoolBar", &TCustomControl::Class, CoolBarProperties);

namespace {

const TClassRegistration ComCtrlsCoolBarRegistration({&TCoolBar::Class});

// Space right of a band's control, and above and below the highest control of a row.
constexpr int BandRightMargin = 2;
constexpr int RowMargin = 3;

}  // namespace

// ---- TCoolBand ----

namespace {

// The collection hears of a new item while the item's own fields are not made yet: the bar lays
// nothing out until the band is whole.
TCollection* HoldLayout(TCollection* collection) {
    if (auto* bands = dynamic_cast<TCoolBands*>(collection)) bands->FBuilding = true;
    return collection;
}

}  // namespace

TCoolBand::TCoolBand(TCollection* collection) : TCollectionItem(HoldLayout(collection)) {
    if (auto* bands = dynamic_cast<TCoolBands*>(collection)) {
        bands->FBuilding = false;
        Changed(false);
    }
}

TCoolBand::~TCoolBand() {
    if (TCoolBar* bar = CoolBar(); bar && FControl) FControl->RemoveFreeNotification(bar);
    FControl = nullptr;
}

TCoolBar* TCoolBand::CoolBar() const {
    auto* bands = dynamic_cast<TCoolBands*>(Collection());
    return bands ? bands->CoolBar() : nullptr;
}

void TCoolBand::Assign(const TPersistent* source) {
    if (auto* band = dynamic_cast<const TCoolBand*>(source)) {
        FWidth = band->FWidth;
        FMinWidth = band->FMinWidth;
        FMinHeight = band->FMinHeight;
        FBreak = band->FBreak;
        FVisible = band->FVisible;
        FFixedSize = band->FFixedSize;
        FText = band->FText;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

std::string TCoolBand::GetDisplayName() const {
    if (!FText.empty()) return FText;
    if (FControl) return FControl->Name();
    return TCollectionItem::GetDisplayName();
}

void TCoolBand::SetControl(TWinControl* value) {
    if (FControl == value) return;
    TCoolBar* bar = CoolBar();
    if (value && bar) {
        // A control stands in one band: the band that had it lets it go.
        if (TCoolBand* other = bar->Bands()->FindBand(value); other && other != this) other->FControl = nullptr;
    }
    if (FControl && bar) FControl->RemoveFreeNotification(bar);
    FControl = value;
    if (FControl && bar) {
        FControl->FreeNotification(bar);
        if (FControl->Parent() != bar) FControl->SetParent(bar);
    }
    Changed(false);
}

void TCoolBand::SetWidth(int value) {
    FWidth = std::max(0, value);
    FActualWidth = 0;
    Changed(false);
}

void TCoolBand::SetMinWidth(int value) {
    FMinWidth = std::max(0, value);
    Changed(false);
}

void TCoolBand::SetMinHeight(int value) {
    FMinHeight = std::max(0, value);
    Changed(false);
}

void TCoolBand::SetBreak(bool value) {
    FBreak = value;
    Changed(false);
}

void TCoolBand::SetVisible(bool value) {
    FVisible = value;
    if (FControl) FControl->SetVisible(value);
    Changed(false);
}

void TCoolBand::SetFixedSize(bool value) {
    FFixedSize = value;
    Changed(false);
}

void TCoolBand::SetText(const std::string& value) {
    FText = value;
    Changed(false);
}

int TCoolBand::Height() const {
    if (FMinHeight > 0) return FMinHeight;
    return FControl ? FControl->Height() : 0;
}

// ---- TCoolBands ----

TCoolBands::TCoolBands(TCoolBar* coolBar) : TOwnedCollection(coolBar, TCoolBand::Class), FCoolBar(coolBar) {}

TCoolBand* TCoolBands::Items(int index) const { return static_cast<TCoolBand*>(TCollection::Items(index)); }

TCoolBand* TCoolBands::FindBand(const TControl* control) const {
    if (!control) return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Control() == control) return Items(i);
    return nullptr;
}

void TCoolBands::Update(TCollectionItem* item) {
    TOwnedCollection::Update(item);
    if (FCoolBar && !FBuilding) FCoolBar->ArrangeBands();
}

// ---- TCoolBar ----

TCoolBar::TCoolBar(TComponent* owner) : TCustomControl(owner), FBands(new TCoolBands(this)) {
    FWidth = 150;
    FHeight = 75;
    FColor = clBtnFace;
    FBrush.SetColor(FColor);
}

TCoolBar::~TCoolBar() {
    EndBandDrag();
    TCoolBands* bands = FBands;
    FBands = nullptr;
    delete bands;
}

void TCoolBar::SetShowText(bool value) {
    FShowText = value;
    ArrangeBands();
}

void TCoolBar::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != opRemove || !FBands) return;
    for (int i = 0; i < FBands->Count(); ++i)
        if (FBands->Items(i)->FControl == component) FBands->Items(i)->FControl = nullptr;
}

namespace {

// The space a band needs at the least: gripper, control minimum and margin.
int MinimumOf(const TCoolBand* band) { return TCoolBand::GripperWidth + band->MinWidth() + BandRightMargin; }

// A tool bar whose buttons need more room than its band gives it.
TToolBar* CrampedToolBar(TCoolBand* band, int controlWidth) {
    auto* bar = dynamic_cast<TToolBar*>(band->Control());
    return bar && bar->ButtonsWidth() > controlWidth ? bar : nullptr;
}

}  // namespace

void TCoolBar::ArrangeBands() {
    if (!FBands || FArranging || FComponentState.Contains(csLoading) || FComponentState.Contains(csDestroying)) return;
    FArranging = true;
    const int available = std::max(0, ClientWidth());
    // A band that asks to break starts a new row, and so does one whose minimum would reach past
    // the bar's edge beside the minimums before it; the first visible band always does.
    std::vector<std::vector<TCoolBand*>> rows;
    int rowMinimum = 0;
    for (int i = 0; i < FBands->Count(); ++i) {
        TCoolBand* band = FBands->Items(i);
        band->FRect = RECT{0, 0, 0, 0};
        band->FChevron = RECT{0, 0, 0, 0};
        band->FActualWidth = 0;
        if (!band->Visible()) continue;
        if (rows.empty() || band->Break() || (available > 0 && rowMinimum + MinimumOf(band) > available)) {
            rows.emplace_back();
            rowMinimum = 0;
        }
        rows.back().push_back(band);
        rowMinimum += MinimumOf(band);
    }

    int top = 0;
    for (auto& row : rows) {
        std::vector<int> widths, minimums;
        int total = 0, rowHeight = 0;
        for (TCoolBand* band : row) {
            minimums.push_back(MinimumOf(band));
            widths.push_back(std::max(band->RequestedWidth(), minimums.back()));
            total += widths.back();
            if (!band->Control() || !band->Control()->ComponentState().Contains(csDestroying))
                rowHeight = std::max(rowHeight, band->Height());
        }
        rowHeight += RowMargin;
        // Too wide: the last bands give way first, down to their minimums.
        for (size_t i = row.size(); i-- > 0 && total > available;) {
            const int give = std::min(widths[i] - minimums[i], total - available);
            widths[i] -= give;
            total -= give;
        }
        // Too narrow: the last band takes the rest of the row.
        if (total < available && !row.empty()) widths.back() += available - total;
        int left = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            TCoolBand* band = row[i];
            band->FActualWidth = widths[i];
            band->FRect = RECT{left, top, left + widths[i], top + rowHeight};
            TWinControl* control = band->Control();
            // A control on its way out is let go by its free notification; it is not moved now.
            if (control && !control->ComponentState().Contains(csDestroying)) {
                const int height = band->MinHeight() > 0 ? band->MinHeight() : control->Height();
                int width = std::max(0, widths[i] - TCoolBand::GripperWidth - BandRightMargin);
                if (CrampedToolBar(band, width)) {
                    width = std::max(0, width - TCoolBand::ChevronWidth);
                    const int right = left + widths[i] - BandRightMargin;
                    band->FChevron = RECT{right - TCoolBand::ChevronWidth, top + 2, right, top + rowHeight - 2};
                }
                control->SetBounds(left + TCoolBand::GripperWidth, top + (rowHeight - height) / 2, width, height);
            }
            left += widths[i];
        }
        top += rowHeight;
    }
    // The bar is as high as its rows when it sizes itself, as a rebar does.
    if (FAutoSize && top > 0 && top != ClientHeight()) SetBounds(FLeft, FTop, FWidth, FHeight - ClientHeight() + top);
    FArranging = false;
    Invalidate();
}

std::vector<std::vector<TCoolBand*>> TCoolBar::LaidOutRows() const {
    std::vector<std::vector<TCoolBand*>> rows;
    int top = -1;
    for (int i = 0; FBands && i < FBands->Count(); ++i) {
        TCoolBand* band = FBands->Items(i);
        if (!band->Visible() || band->FRect.right <= band->FRect.left) continue;
        if (rows.empty() || band->FRect.top != top) rows.emplace_back();
        top = band->FRect.top;
        rows.back().push_back(band);
    }
    return rows;
}

TCoolBand* TCoolBar::BandAtGripper(POINT point) const {
    for (const auto& row : LaidOutRows())
        for (TCoolBand* band : row) {
            const RECT r = band->FRect;
            if (point.x >= r.left && point.x < r.left + TCoolBand::GripperWidth && point.y >= r.top && point.y < r.bottom)
                return band;
        }
    return nullptr;
}

TCoolBand* TCoolBar::BandAtChevron(POINT point) const {
    for (int i = 0; FBands && i < FBands->Count(); ++i) {
        TCoolBand* band = FBands->Items(i);
        const RECT r = band->FChevron;
        if (band->Visible() && PtInRect(&r, point)) return band;
    }
    return nullptr;
}

// Rows are rebuilt with the band at its new place: the first band of every row breaks, the
// others do not, and the bands take their new order in the collection.
void TCoolBar::MoveBand(TCoolBand* band, POINT point) {
    if (!band || !FBands) return;
    auto rows = LaidOutRows();
    size_t fromRow = rows.size(), fromIndex = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].size(); ++i)
            if (rows[r][i] == band) fromRow = r, fromIndex = i;
    if (fromRow == rows.size()) return;
    const RECT from = band->FRect;
    // Across its own row: the band's gripper follows the pointer, the band before it giving or
    // taking the room; the first band of a row has nothing to resize.
    if (point.y >= from.top && point.y < from.bottom) {
        auto& row = rows[fromRow];
        size_t toIndex = 0;
        for (TCoolBand* other : row)
            if (other != band && (other->FRect.left + other->FRect.right) / 2 < point.x) ++toIndex;
        if (toIndex == fromIndex) {
            if (fromIndex == 0) return;
            TCoolBand* before = row[fromIndex - 1];
            const int width = std::max(MinimumOf(before), point.x - FDragOffset - before->FRect.left);
            if (width != before->Width()) before->SetWidth(width);
            return;
        }
    }
    // Every row's span, taken before the band leaves its own.
    std::vector<std::pair<int, int>> spans;
    for (const auto& row : rows) spans.emplace_back(row.front()->FRect.top, row.front()->FRect.bottom);
    rows[fromRow].erase(rows[fromRow].begin() + long(fromIndex));
    size_t toRow = rows.size();
    if (point.y < 0) {
        rows.insert(rows.begin(), std::vector<TCoolBand*>{});
        toRow = 0;
    } else {
        for (size_t r = 0; r < spans.size(); ++r)
            if (point.y >= spans[r].first && point.y < spans[r].second) toRow = r;
        // Below every row: a row of its own.
        if (toRow == rows.size()) rows.emplace_back();
    }
    auto& target = rows[toRow];
    size_t at = 0;
    for (TCoolBand* other : target)
        if ((other->FRect.left + other->FRect.right) / 2 < point.x) ++at;
    target.insert(target.begin() + long(at), band);

    // The new order: the visible bands row by row, each hidden band after the band it followed.
    std::vector<TCoolBand*> visible, order;
    std::vector<bool> breaks;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            visible.push_back(row[i]);
            breaks.push_back(i == 0);
        }
    std::vector<TCoolBand*> hiddenFirst;
    std::vector<std::vector<TCoolBand*>> hiddenAfter(visible.size());
    TCoolBand* lastVisible = nullptr;
    for (int i = 0; i < FBands->Count(); ++i) {
        TCoolBand* item = FBands->Items(i);
        if (std::find(visible.begin(), visible.end(), item) != visible.end()) {
            lastVisible = item;
        } else if (!lastVisible) {
            hiddenFirst.push_back(item);
        } else {
            hiddenAfter[size_t(std::find(visible.begin(), visible.end(), lastVisible) - visible.begin())].push_back(item);
        }
    }
    order = hiddenFirst;
    for (size_t i = 0; i < visible.size(); ++i) {
        order.push_back(visible[i]);
        order.insert(order.end(), hiddenAfter[i].begin(), hiddenAfter[i].end());
    }
    bool same = true;
    for (size_t i = 0; i < order.size(); ++i) same = same && FBands->Items(int(i)) == order[i];
    for (size_t i = 0; i < visible.size(); ++i) same = same && visible[i]->Break() == breaks[i];
    if (same) return;
    FBands->BeginUpdate();
    for (size_t i = 0; i < visible.size(); ++i) visible[i]->FBreak = breaks[i];
    for (size_t i = 0; i < order.size(); ++i) order[i]->SetIndex(int(i));
    FBands->EndUpdate();
    ArrangeBands();
}

namespace {

// Items that click the items of another menu, submenus and lines included.
void MirrorItems(TMenuItem* source, TMenuItem* into, TComponent* owner) {
    for (int i = 0; i < source->Count(); ++i) {
        TMenuItem* original = source->Items(i);
        if (!original->Visible()) continue;
        auto* item = new TMenuItem(owner);
        item->SetCaption(original->Caption());
        item->SetEnabled(original->Enabled());
        item->SetChecked(original->Checked());
        item->SetImageIndex(original->ImageIndex());
        if (original->Count() > 0)
            MirrorItems(original, item, owner);
        else if (!original->IsLine())
            item->OnClick = [original](TObject*) { original->Click(); };
        into->Add(item);
    }
}

}  // namespace

void TCoolBar::ShowChevronMenu(TCoolBand* band) {
    auto* bar = band ? dynamic_cast<TToolBar*>(band->Control()) : nullptr;
    if (!bar || IsRectEmpty(&band->FChevron)) return;
    auto menu = std::make_unique<TPopupMenu>(nullptr);
    menu->SetImages(bar->Images());
    const int shown = bar->ClientWidth();
    bool line = false;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        TToolButton* button = bar->Buttons(i);
        if (!button->Visible() || button->Left() + button->Width() <= shown) continue;
        // A separator between two hidden buttons is a line between their items.
        if (button->IsSeparator()) {
            line = menu->Items()->Count() > 0;
            continue;
        }
        if (line) {
            auto* separator = new TMenuItem(menu.get());
            separator->SetCaption("-");
            menu->Items()->Add(separator);
            line = false;
        }
        auto* item = new TMenuItem(menu.get());
        item->SetCaption(button->Caption());
        item->SetEnabled(button->Enabled());
        item->SetImageIndex(button->ImageIndex());
        // A button that drops a menu brings its items as a submenu; any other is clicked.
        TPopupMenu* dropdown = button->DropdownMenu();
        if (dropdown && (button->Style() == tbsDropDown || !button->OnClick))
            MirrorItems(dropdown->Items(), item, menu.get());
        else
            item->OnClick = [button](TObject*) { button->Click(); };
        menu->Items()->Add(item);
    }
    if (menu->Items()->Count() == 0) return;
    // Pressed until the menu closes (WM_EXITMENULOOP), before the chosen item's click runs. That
    // click runs inside Popup and may free this bar (its form): nothing of it is touched after.
    FChevronBand = band;
    Repaint();
    const POINT at = ClientToScreen(POINT{band->FChevron.left, band->FChevron.bottom});
    menu->SetPopupComponent(this);
    menu->Popup(at.x, at.y);
}

void TCoolBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    if (TCoolBand* band = BandAtChevron(POINT{x, y})) {
        ShowChevronMenu(band);
        return;
    }
    if (FFixedOrder) return;
    if (TCoolBand* band = BandAtGripper(POINT{x, y})) BeginBandDrag(band, x);
}

void TCoolBar::BeginBandDrag(TCoolBand* band, int x) {
    EndBandDrag();
    FDragBand = band;
    FDragOffset = x - band->FRect.left;
    FDragStart.clear();
    for (int i = 0; i < FBands->Count(); ++i) {
        TCoolBand* item = FBands->Items(i);
        FDragStart.push_back(TBandPlace{item, item->FBreak, item->FWidth});
    }
    // Escape ends the drag wherever the focus is, as the rebar's does.
    FEscapeFilter = velmora::win::SetEscapeFilter([this] {
        if (!FDragBand) return false;
        CancelBandDrag();
        return true;
    });
    SetMouseCapture(true);
}

void TCoolBar::EndBandDrag() {
    if (FEscapeFilter) {
        UnhookWindowsHookEx(FEscapeFilter);
        FEscapeFilter = nullptr;
    }
    FDragStart.clear();
    if (!FDragBand) return;
    FDragBand = nullptr;
    SetMouseCapture(false);
}

void TCoolBar::CancelBandDrag() {
    if (!FDragBand || !FBands) return;
    const std::vector<TBandPlace> start = FDragStart;
    EndBandDrag();
    FBands->BeginUpdate();
    for (size_t i = 0; i < start.size(); ++i) {
        start[i].Band->FBreak = start[i].Break;
        start[i].Band->FWidth = start[i].Width;
        start[i].Band->SetIndex(int(i));
    }
    FBands->EndUpdate();
    ArrangeBands();
}

void TCoolBar::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    if (FDragBand) MoveBand(FDragBand, POINT{x, y});
}

void TCoolBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (!FDragBand || button != mbLeft) return;
    MoveBand(FDragBand, POINT{x, y});
    EndBandDrag();
}

void TCoolBar::AlignControls(TControl* control, RECT& rect) {
    TCustomControl::AlignControls(control, rect);
    ArrangeBands();
}

void TCoolBar::Loaded() {
    TCustomControl::Loaded();
    // Bands read before their controls: each control moves onto the bar now.
    for (int i = 0; i < FBands->Count(); ++i) {
        TCoolBand* band = FBands->Items(i);
        if (band->FControl) {
            band->FControl->FreeNotification(this);
            if (band->FControl->Parent() != this) band->FControl->SetParent(this);
        }
    }
    ArrangeBands();
}

void TCoolBar::Resize() {
    TCustomControl::Resize();
    ArrangeBands();
}

void TCoolBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_SETCURSOR: {
            // Over a gripper a band can be moved: the move cursor, as long as the drag lasts.
            POINT at;
            GetCursorPos(&at);
            if (LOWORD(message.LParam) == HTCLIENT && !FFixedOrder && (FDragBand || BandAtGripper(ScreenToClient(at)))) {
                ::SetCursor(Screen()->Cursors(crSizeAll));
                message.Result = 1;
                return;
            }
            break;
        }
        case WM_CANCELMODE: CancelBandDrag(); break;
        case WM_EXITMENULOOP:
            if (FChevronBand) {
                FChevronBand = nullptr;
                Repaint();
            }
            break;
        default: break;
    }
    TCustomControl::Dispatch(message);
}

void TCoolBar::Paint() {
    HDC dc = Canvas().Handle();
    Canvas().Brush().SetColor(FColor);
    Canvas().FillRect(ClientRect());
    if (!FBands) return;
    for (int i = 0; i < FBands->Count(); ++i) {
        TCoolBand* band = FBands->Items(i);
        RECT r = band->BandRect();
        if (!band->Visible() || r.right <= r.left) continue;
        // The etched border before every band but the first of a row, then the gripper.
        if (r.left > 0) {
            RECT edge{r.left, r.top + 1, r.left + 4, r.bottom - 1};
            DrawEdge(dc, &edge, EDGE_ETCHED, BF_LEFT);
        }
        RECT grip{r.left + 4, r.top + 2, r.left + 7, r.bottom - 2};
        DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
        if (r.top > 0) {
            RECT line{r.left, r.top - 1, r.right, r.top + 3};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        }
        RECT chevron = band->ChevronRect();
        if (IsRectEmpty(&chevron)) continue;
        // Pressed while its menu is open; two small arrows pointing right, as ">>".
        if (band == FChevronBand) DrawEdge(dc, &chevron, BDR_SUNKENOUTER, BF_RECT);
        Canvas().Pen().SetColor(clBtnText);
        Canvas().Pen().SetStyle(psSolid);
        const int x = (chevron.left + chevron.right) / 2 - 3 + (band == FChevronBand ? 1 : 0);
        const int y = chevron.top + 5 + (band == FChevronBand ? 1 : 0);
        for (int arrow = 0; arrow < 2; ++arrow)
            for (int step = 0; step < 3; ++step) {
                const int ax = x + arrow * 4 + step;
                Canvas().MoveTo(ax, y + step);
                Canvas().LineTo(ax + 2, y + step);
                Canvas().MoveTo(ax, y + 4 - step);
                Canvas().LineTo(ax + 2, y + 4 - step);
            }
    }
}
