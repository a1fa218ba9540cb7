#include "platform/vcl/ComCtrls_CoolBar.h"

#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclMessages.h"

#include <algorithm>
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

void TCoolBar::ArrangeBands() {
    if (!FBands || FArranging || FComponentState.Contains(csLoading) || FComponentState.Contains(csDestroying)) return;
    FArranging = true;
    const int available = std::max(0, ClientWidth());
    // A band that asks to break starts a new row; the first visible band always does.
    std::vector<std::vector<TCoolBand*>> rows;
    for (int i = 0; i < FBands->Count(); ++i) {
        TCoolBand* band = FBands->Items(i);
        band->FRect = RECT{0, 0, 0, 0};
        band->FActualWidth = 0;
        if (!band->Visible()) continue;
        if (rows.empty() || band->Break()) rows.emplace_back();
        rows.back().push_back(band);
    }

    int top = 0;
    for (auto& row : rows) {
        std::vector<int> widths, minimums;
        int total = 0, rowHeight = 0;
        for (TCoolBand* band : row) {
            const int minimum = TCoolBand::GripperWidth + band->MinWidth() + BandRightMargin;
            minimums.push_back(minimum);
            widths.push_back(std::max(band->RequestedWidth(), minimum));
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
                const int width = std::max(0, widths[i] - TCoolBand::GripperWidth - BandRightMargin);
                control->SetBounds(left + TCoolBand::GripperWidth, top + (rowHeight - height) / 2, width, height);
            }
            left += widths[i];
        }
        top += rowHeight;
    }
    if (FAutoSize && top > 0 && top != ClientHeight()) SetBounds(FLeft, FTop, FWidth, FHeight - ClientHeight() + top);
    FArranging = false;
    Invalidate();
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

void TCoolBar::Dispatch(TMessage& message) { TCustomControl::Dispatch(message); }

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
    }
}
