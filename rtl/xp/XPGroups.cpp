/*
 * Draws a captioned frame, and fills a radio group's frame with buttons built from a list of
 * texts. A change in the list leads through ItemsChanged to UpdateButtons, which matches the
 * number of buttons to the items, checks the chosen one and has ArrangeButtons place them. A click
 * travels back through ButtonClick, which turns the button's position into FItemIndex. Buttons
 * enter and leave FButtons in their own constructor and destructor, and items, buttons and
 * FItemIndex must agree by position. While a form is being read item changes are only stored;
 * Loaded then makes the buttons, which are placed once the group has a window.
 */
#include "rtl/xp/XPGroups.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

namespace {

// A hot key of 0 matches nothing, not even a key of 0. Both sides are folded to upper case, so a
// caption "&Size" answers to s and S alike.
bool AcceleratorMatches(const std::string& caption, WPARAM key) {
    const char16_t hot = GetHotkey(caption);
    return hot && std::towupper(wint_t(hot)) == std::towupper(wint_t(key));
}

void FrameIn(HDC dc, const RECT& r, TColor color) {
    // A GDI brush takes a COLORREF, so system colours such as clBtnShadow are resolved first.
    // FrameRect only borrows the brush, which has to be deleted here or each repaint would leak
    // one.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

// The height of the font's cell, as a screen DC measures it.
int FontHeight(TFont& font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The DC's own font goes back in before the release, so that the caller's font is not left
    // selected in a screen DC.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

}  // namespace

// ---- TXPCustomGroupBox ----

const TClassInfo TXPCustomGroupBox::Class = ClassInfoOf<TXPCustomGroupBox>("TXPCustomGroupBox", &TXPCustomControl::Class,
                                                                           [](TPropertyList& l) {
                                                                               using T = TXPCustomGroupBox;
                                                                               l.Bool<T>("SmoothDraw", &T::SmoothDraw,
                                                                                         &T::SetSmoothDraw);
                                                                           });
const TClassInfo TXPGroupBox::Class = ClassInfoOf<TXPGroupBox>("TXPGroupBox", &TXPCustomGroupBox::Class);

TXPCustomGroupBox::TXPCustomGroupBox(TComponent* owner) : TXPCustomControl(owner) {
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Include(csDisplayDragImage);
    // The box fetches the parent's background itself, through PaintParentBackground in Paint and
    // WM_ERASEBKGND.
    FControlStyle.Exclude(csParentBackground);
    SetDoubleBuffered(true);
    SetParentColor(true);
    SetBounds(FLeft, FTop, 185, 105);
}

void TXPCustomGroupBox::AdjustClientRect(RECT& rect) {
    TXPCustomControl::AdjustClientRect(rect);
    // A box still without a window (inside a frame whose form file is being read, before the frame
    // has a parent) measures its caption on a bitmap: its own canvas would need the window.
    if (HandleAllocated()) {
        Canvas().Font().Assign(&Font());
        rect.top += Canvas().TextHeight("0");
    } else {
        TBitmap measure;
        measure.Canvas().Font().Assign(&Font());
        rect.top += measure.Canvas().TextHeight("0");
    }
    // One pixel goes to the frame on each side, and a second with Ctl3D. With text 13 high the
    // client area then starts 13 + 1 + 1 = 15 pixels down and 2 pixels in from the left.
    InflateRect(&rect, -1, -1);
    if (Ctl3D()) InflateRect(&rect, -1, -1);
}

void TXPCustomGroupBox::CreateParams(TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    // Clipping the children keeps the box's background and frame from being painted over the
    // controls inside it. Without the two redraw styles Windows does not invalidate the whole box
    // at every change of size.
    params.Style |= WS_CLIPCHILDREN;
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TXPCustomGroupBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_NCCALCSIZE:
            TXPCustomControl::Dispatch(message);
            // Only with a nonzero WParam does the message carry NCCALCSIZE_PARAMS and its several
            // rectangles; otherwise LParam points to a single RECT. The base handles the message
            // first, so its results are already in place.
            if (message.WParam) KeepValidRects(message, 5);
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            // The children's own Enabled does not change with the box's, so they are told in order
            // to follow its new state.
            for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_ENABLEDCHANGED);
            return;
        case CM_DIALOGCHAR:
            if (AcceleratorMatches(Caption(), message.WParam) && CanFocus()) {
                // The focus goes to the first control that is a tab stop, and failing that to the
                // first one found without this condition. The key counts as handled even if the
                // box holds neither.
                TWinControl* first = FindNextControl(nullptr, true, true, false);
                if (!first) first = FindNextControl(nullptr, true, false, false);
                if (first) first->SetFocus();
                message.Result = 1;
                return;
            }
            TXPCustomControl::Dispatch(message);
            return;
        case CM_TEXTCHANGED:
        case CM_CTL3DCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            // The caption's height and Ctl3D both enter AdjustClientRect, so aligned children may
            // have to move.
            Realign();
            return;
        case WM_ERASEBKGND:
            // A double-buffered box paints everything in Paint.
            if (!DoubleBuffered() || FComponentState.Contains(csDesigning))
                PaintParentBackground(this, reinterpret_cast<HDC>(message.WParam), nullptr);
            // A nonzero result tells Windows that the background needs no further erasing.
            message.Result = 1;
            return;
        default: TXPCustomControl::Dispatch(message);
    }
}

void TXPCustomGroupBox::PaintCaption(TCanvas& canvas, const RECT& captionRect, TColor color) {
    DrawXPText(canvas, captionRect, velmora::rtl::Utf8ToUtf16(Caption()), Font(), color, taLeftJustify, tlCenter,
               FSmoothDraw ? xtfSmooth : 0, epNone);
}

void TXPCustomGroupBox::Paint() {
    TCanvas& canvas = Canvas();
    HDC dc = canvas.Handle();
    PaintParentBackground(this, dc, nullptr);
    canvas.Font().Assign(&Font());
    const std::string caption = Caption();
    RECT captionRect{};
    int half = 0;
    HRGN saved = nullptr;
    if (!caption.empty()) {
        const SIZE size = canvas.TextExtent(StripAccelChars(caption));
        // The caption starts 8 pixels in, and the area kept free of the frame reaches 4 pixels
        // further on both sides. A caption 40 wide takes x from 8 to 48 and leaves a gap in the
        // frame from 4 to 52.
        captionRect = RECT{8, 0, size.cx + 8, size.cy};
        // The frame's top edge runs through the middle of the caption: 6 pixels down for text 13
        // high. With no caption it stays 0, and the classic frame uses the full height.
        half = size.cy / 2;
        RECT excluded = captionRect;
        InflateRect(&excluded, 4, 0);
        SaveClipRegion(dc, excluded, saved, true);
    }
    const RECT client = ClientRect();
    const int l = 0, t = 0, r = client.right, b = client.bottom;
    const bool emulated = GetXPThemeMode() == 1;
    try {
        if (!emulated) {
            // Two frames one pixel apart give the etched line, and the shadow goes last to lie on
            // top where they cross. For a client area of 185 by 105 with half at 6, the light
            // frame is (1, 7, 185, 105) and the dark one (0, 6, 184, 104).
            FrameIn(dc, RECT{l + 1, t + half + 1, r, b}, clBtnHighlight);
            FrameIn(dc, RECT{l, t + half, r - 1, b - 1}, clBtnShadow);
        } else {
            const int h = canvas.TextHeight("0");
            const int ft = h / 2 - 1, fr = Width(), fb = Height(), fl = 0;
            canvas.Pen().SetColor(XPPalette.ShadowColor);
            canvas.Pen().SetWidth(1);
            // The points run clockwise from the upper left, with each corner cut in steps of one
            // pixel. The last point repeats the first, because Polyline does not close a figure by
            // itself.
            canvas.Polyline({{fl + 2, ft}, {fr - 3, ft}, {fr - 3, ft + 1}, {fr - 2, ft + 1}, {fr - 2, ft + 2},
                             {fr - 1, ft + 2}, {fr - 1, fb - 3}, {fr - 2, fb - 3}, {fr - 2, fb - 2}, {fr - 3, fb - 2},
                             {fr - 3, fb - 1}, {fl + 2, fb - 1}, {fl + 2, fb - 2}, {fl + 1, fb - 2}, {fl + 1, fb - 3},
                             {fl, fb - 3}, {fl, ft + 2}, {fl + 1, ft + 2}, {fl + 1, ft + 1}, {fl + 2, ft + 1},
                             {fl + 2, ft}});
        }
    } catch (...) {
        // The clip region was changed only for a caption, so only then is there one to restore. It
        // must also happen when drawing throws, or the DC would keep the gap.
        if (!caption.empty()) RestoreClipRegion(dc, saved);
        throw;
    }
    if (caption.empty()) return;
    // The caption lies inside the excluded area, so it can be drawn only after the old clipping is
    // back.
    RestoreClipRegion(dc, saved);
    TColor color = Font().Color();
    // The emulated look replaces the font's own colour: a fixed one while enabled, and the frame's
    // colour while disabled.
    if (emulated) color = Enabled() ? TColor(0xD54600) : XPPalette.ShadowColor;
    PaintCaption(canvas, captionRect, color);
}

// ---- TXPGroupButton ----

const TClassInfo TXPGroupButton::Class = ClassInfoOf<TXPGroupButton>("TXPGroupButton", &TXPRadioButton::Class);

// The button adds itself to the group's list, so its position there is its item's index. It stays
// hidden until ArrangeButtons has given it a place, and takes over the group's enabled state,
// colour and smoothing. The width set here is provisional: 185 - 16 = 169 for a group of default
// width.
TXPGroupButton::TXPGroupButton(TXPCustomRadioGroup* group) : TXPRadioButton(group), FGroup(group) {
    group->FButtons.push_back(this);
    SetVisible(false);
    SetEnabled(group->Enabled());
    SetParentShowHint(false);
    OnClick = [group](TObject* sender) { group->ButtonClick(sender); };
    SetParent(group);
    SetColor(group->Color());
    SetSmoothDraw(group->SmoothDraw());
    SetBounds(8, FTop, std::max(0, group->Width() - 16), FHeight);
}

// SetButtonCount relies on this removal to see its count fall, and FGroup must still be alive
// here.
TXPGroupButton::~TXPGroupButton() { std::erase(FGroup->FButtons, this); }

void TXPGroupButton::Dispatch(TMessage& message) {
    if (message.Msg == CN_COMMAND && (HIWORD(message.WParam) == 0 || HIWORD(message.WParam) == 5)) {
        // A notification that arrives while an earlier one is still being handled is dropped, so a
        // handler that changes the button cannot start a second click within the first. The flag
        // is cleared on an exception too, or the button would ignore such notifications from then
        // on.
        if (FInClick) return;
        FInClick = true;
        try {
            TXPRadioButton::Dispatch(message);
        } catch (...) {
            FInClick = false;
            throw;
        }
        FInClick = false;
        return;
    }
    TXPRadioButton::Dispatch(message);
}

void TXPGroupButton::KeyDown(WORD& key, TShiftState shift) {
    TXPRadioButton::KeyDown(key, shift);
    // The key is passed by reference, so the group sees whatever the button's own handling left in
    // it.
    FGroup->KeyDown(key, shift);
}

void TXPGroupButton::KeyPress(char16_t& key) {
    TXPRadioButton::KeyPress(key);
    FGroup->KeyPress(key);
}

// ---- TXPCustomRadioGroup ----

namespace {
void RadioGroupProperties(TPropertyList& l) {
    using T = TXPCustomRadioGroup;
    l.Int<T>("Columns", &T::Columns, &T::SetColumns);
    l.Int<T>("ItemIndex", &T::ItemIndex, &T::SetItemIndex);
    l.StringList<T>("Items", &T::ItemsList);
}
}  // namespace

const TClassInfo TXPCustomRadioGroup::Class =
    ClassInfoOf<TXPCustomRadioGroup>("TXPCustomRadioGroup", &TXPCustomGroupBox::Class, RadioGroupProperties);
const TClassInfo TXPRadioGroup::Class = ClassInfoOf<TXPRadioGroup>("TXPRadioGroup", &TXPCustomRadioGroup::Class);

TXPCustomRadioGroup::TXPCustomRadioGroup(TComponent* owner)
    : TXPCustomGroupBox(owner), FItems(std::make_unique<TStringList>()) {
    // Edits made directly to the list returned by Items reach the buttons through this handler.
    FItems->OnChange = [this](TStrings*) { ItemsChanged(); };
    // A radio group holds only its own buttons.
    FControlStyle.Exclude(csAcceptsControls);
}

TXPCustomRadioGroup::~TXPCustomRadioGroup() {
    // The handler goes first so that nothing done to the list can rebuild buttons during
    // destruction. The buttons are then deleted while FButtons still exists, because each one
    // erases itself from it.
    FItems->OnChange = nullptr;
    SetButtonCount(0);
}

// Neither loop touches FButtons itself: the button's constructor appends it and its destructor
// removes it, which is what ends the loops. Surplus buttons go from the end, so the remaining ones
// keep their indexes.
void TXPCustomRadioGroup::SetButtonCount(int count) {
    while (ButtonCount() < count) new TXPGroupButton(this);
    while (ButtonCount() > count) delete FButtons.back();
}

// Buttons are reused and only their captions are rewritten, so the item at position i always
// belongs to button i afterwards. With no items the index becomes -1 and no button is checked.
void TXPCustomRadioGroup::UpdateButtons() {
    SetButtonCount(FItems->Count());
    for (int i = 0; i < ButtonCount(); ++i) FButtons[size_t(i)]->SetCaption(FItems->Strings(i));
    // A form file may name an item that is not there.
    FItemIndex = std::min(FItemIndex, ButtonCount() - 1);
    if (FItemIndex >= 0) {
        // Checking the button here only shows the stored index. The flag makes ButtonClick return,
        // so rebuilding does not reach the user's click handler.
        FUpdating = true;
        try {
            FButtons[size_t(FItemIndex)]->SetChecked(true);
        } catch (...) {
            FUpdating = false;
            throw;
        }
        FUpdating = false;
    }
    ArrangeButtons();
    Invalidate();
}

void TXPCustomRadioGroup::ItemsChanged() {
    if (Reading()) return;
    if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
    UpdateButtons();
}

void TXPCustomRadioGroup::SetItems(const TStrings* value) {
    if (value) FItems->Assign(*value);
    UpdateButtons();
}

void TXPCustomRadioGroup::SetItemIndex(int value) {
    if (Reading()) {
        // The buttons may not exist yet, so the number is stored unchecked and UpdateButtons
        // applies it after loading.
        FItemIndex = value;
        return;
    }
    value = std::clamp(value, -1, ButtonCount() - 1);
    if (value == FItemIndex) return;
    if (FItemIndex >= 0 && FItemIndex < ButtonCount()) FButtons[size_t(FItemIndex)]->SetChecked(false);
    // The index changes before the new button is checked, so code called from that check already
    // reads the new value. FUpdating stays false, and ButtonClick is therefore not muted here.
    FItemIndex = value;
    if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(true);
}

void TXPCustomRadioGroup::ButtonClick(TObject* sender) {
    if (FUpdating) return;
    const auto it = std::find(FButtons.begin(), FButtons.end(), sender);
    if (it == FButtons.end()) return;
    // The new index is stored before the parent is notified and Click runs, so both can read the
    // current choice from ItemIndex.
    FItemIndex = int(it - FButtons.begin());
    if (FParent) FParent->Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
    Click();
}

void TXPCustomRadioGroup::SetColumns(int value) {
    // At least one column is needed, since ArrangeButtons divides by FColumns.
    value = std::clamp(value, 1, 16);
    if (value == FColumns) return;
    FColumns = value;
    ArrangeButtons();
    Invalidate();
}

void TXPCustomRadioGroup::ArrangeButtons() {
    // Without a window there is nothing to position, and without buttons the row count would be 0
    // and the divisions below would fail. CreateWnd and Loaded call again later.
    if (!HandleAllocated() || FButtons.empty() || Reading()) return;
    const int count = ButtonCount();
    const int h = FontHeight(Font());
    // Rounded up, so that every item gets a cell: 5 items in 2 columns make 3 rows, with items 0
    // to 2 in the first column and 3 and 4 in the second.
    const int rows = (count + FColumns - 1) / FColumns;
    // A group too small for its font gets empty rows, never negative ones.
    const int width = std::max(0, (FWidth - 10) / FColumns);
    const int usable = std::max(0, FHeight - h - 5);
    const int rowHeight = usable / rows;
    // The pixels left over by the division are split above and below the rows. Height 107 with a
    // font of 13 leaves 89 usable; 3 rows of 29 leave 2 over, so the first row starts at 1 + 13 +
    // 1 = 15.
    const int top = (usable % rows) / 2 + h + 1;
    HDWP batch = BeginDeferWindowPos(count);
    for (int i = 0; i < count; ++i) {
        TXPGroupButton* button = FButtons[size_t(i)];
        const int x = (i / rows) * width + 8;
        const int y = (i % rows) * rowHeight + top;
        // Each call may return a different batch handle, and the next call has to use that one.
        batch = DeferWindowPos(batch, button->Handle(), nullptr, x, y, width, rowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(batch);
    // Shown only after the batch has moved them, so new buttons do not appear at their provisional
    // place.
    for (TXPGroupButton* button : FButtons) button->SetVisible(true);
}

void TXPCustomRadioGroup::CreateWnd() {
    TXPCustomGroupBox::CreateWnd();
    ArrangeButtons();
}

void TXPCustomRadioGroup::Loaded() {
    TXPCustomGroupBox::Loaded();
    // ItemsChanged ignored the items while they were being read, so the buttons are made and the
    // stored index is applied here.
    UpdateButtons();
}

void TXPCustomRadioGroup::SmoothDrawChanged() {
    for (TXPGroupButton* button : FButtons) button->SetSmoothDraw(FSmoothDraw);
    TXPCustomGroupBox::SmoothDrawChanged();
}

void TXPCustomRadioGroup::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_SIZE:
            TXPCustomGroupBox::Dispatch(message);
            // The base handles the message first, so the layout below works with the new size.
            ArrangeButtons();
            return;
        case CM_FONTCHANGED:
            TXPCustomGroupBox::Dispatch(message);
            if (!FControlState.Contains(csCreating)) ArrangeButtons();
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomGroupBox::Dispatch(message);
            for (TXPGroupButton* button : FButtons) button->SetEnabled(Enabled());
            return;
        default: TXPCustomGroupBox::Dispatch(message);
    }
}

// ---- Registration ----

namespace {

// The form reader knows the published boxes; scripts choose a radio group's item by its text.
struct TXPGroupsRegistration {
    TClassRegistration Classes{{&TXPGroupBox::Class, &TXPRadioGroup::Class},
                               {&TXPCustomGroupBox::Class, &TXPCustomRadioGroup::Class}};
    TXPGroupsRegistration() {
        velmora::vcl::RegisterItemChooser(
            TXPCustomRadioGroup::Class, [](TControl& control, const std::string& item, std::string& error) {
                auto& group = static_cast<TXPCustomRadioGroup&>(control);
                for (int i = 0; i < group.ButtonCount(); ++i) {
                    const std::string text = group.Items().Strings(i);
                    // An item "&Daily" can be chosen as "&Daily" or as "Daily". The first match
                    // decides: if its button is disabled the search stops with an error, even if a
                    // later item has the same text.
                    if (text == item || StripAccelChars(text) == item) {
                        TXPGroupButton* button = group.Buttons(i);
                        if (!button->Enabled()) {
                            error = item + " is disabled in " + group.Name();
                            return false;
                        }
                        button->SetChecked(true);
                        return true;
                    }
                }
                error = "no item " + item + " in " + group.Name();
                return false;
            });
        velmora::vcl::RegisterItemLister(TXPCustomRadioGroup::Class, [](TControl& control) {
            auto& group = static_cast<TXPCustomRadioGroup&>(control);
            std::vector<std::string> items;
            // The texts keep their accelerator marks, a form that the chooser above accepts as
            // well.
            for (int i = 0; i < group.Items().Count(); ++i) items.push_back(group.Items().Strings(i));
            return items;
        });
    }
    ~TXPGroupsRegistration() {
        velmora::vcl::UnregisterItemChooser(TXPCustomRadioGroup::Class);
        velmora::vcl::UnregisterItemLister(TXPCustomRadioGroup::Class);
    }
};
const TXPGroupsRegistration XPGroupsRegistration;

}  // namespace
