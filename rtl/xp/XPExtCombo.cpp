// The image combo box: item images, the gaps around them, drawing an item in the list and in
// the edit area, and following its image list's changes and removal.
#include "rtl/xp/XPExtCombo.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

// ---- TXPPopupImageListBox ----

void TXPPopupImageListBox::AdjustRowHeight(int& height) {
    // The base class sets its height first, so the maximum can raise it but not lower it: a base
    // height of 16 with images 16 high becomes 18, and one of 20 stays 20. A list whose owner is
    // not an image combo box, or whose combo box has no image list, keeps the base height.
    TXPPopupListBox::AdjustRowHeight(height);
    if (auto* combo = dynamic_cast<TXPCustomImageComboBox*>(Owner()); combo && combo->Images())
        height = std::max(height, combo->Images()->Height() + 2);
}

// ---- TXPCustomImageComboBox ----

TXPCustomImageComboBox::TXPCustomImageComboBox(TComponent* owner)
    : TXPCustomComboBox(owner, TXPPopupImageListBox::Class),
      FImageIndexes(new TStringList),
      FImageChangeLink(new TChangeLink) {
    FImageChangeLink->OnChange = [this](TObject* sender) { ImagesChanged(sender); };
    SetStyle(csOwnerDrawFixed);
    FListBox->OnDrawItem = [this](TWinControl* control, int index, RECT rect, TOwnerDrawState state) {
        DrawImageItem(control, index, rect, state);
    };
}

// FImages is not deleted here: the box refers to the image list without owning it, unlike the link
// and the index list made in the constructor.
TXPCustomImageComboBox::~TXPCustomImageComboBox() {
    delete FImageChangeLink;
    FImageChangeLink = nullptr;
    delete FImageIndexes;
    FImageIndexes = nullptr;
}

int TXPCustomImageComboBox::GetImageIndex(int index) {
    // With icbUseDefaultIndexes, item 3 gives 3 and a line "7" in ImageIndexes turns that into 7;
    // a line "x" is no number and leaves 3. The event is handed the result so far and has the last
    // word, even for an index outside the item list. A negative result means no image.
    int result = FOptions.Contains(icbUseDefaultIndexes) ? index : -1;
    if (index >= 0 && index < FImageIndexes->Count())
        result = StrToIntDef(FImageIndexes->Strings(index), result);
    if (OnGetImageIndex) OnGetImageIndex(this, index, result);
    return result;
}

int TXPCustomImageComboBox::GetTextHeight() {
    const int height = TXPCustomComboBox::GetTextHeight();
    return FImages ? std::max(height, FImages->Height()) : height;
}

int TXPCustomImageComboBox::GetItemWidth(int index) {
    int width = TXPCustomComboBox::GetItemWidth(index);
    // An index outside the list gets the base width without gaps or image. For a real item the sum
    // matches what DrawImageItem takes away: with gaps of 2 and 8 and an image 16 wide, 4 + 16 + 8
    // = 28 pixels are added, whether or not this item has an image.
    if (index < 0 || index >= GetItems().Count()) return width;
    width += FGapOutside * 2;
    if (FImages) width += FImages->Width() + FGapInside;
    return width;
}

void TXPCustomImageComboBox::ImagesChanged(TObject* sender) {
    // A notice from a list that is no longer the current one is dropped. Null passes when FImages
    // is null too, which is how a cleared or removed list still gets the box measured again.
    if (sender != FImages) return;
    // The font message is reused to have the height measured again, since GetTextHeight counts the
    // image height. The list's rows and the remembered item widths also depend on the image size,
    // so both are renewed before repainting.
    Perform(CM_FONTCHANGED);
    FListBox->UpdateRowHeight();
    ForgetItemWidths();
    if (HandleAllocated()) Invalidate();
}

void TXPCustomImageComboBox::SetImages(TCustomImageList* value) {
    // The link leaves the old list before FImages is overwritten, as the pointer is needed for
    // that. The free notification is dropped just when the list really changes. A null value skips
    // the registering below and leaves the box without images.
    if (FImages && FImageChangeLink->Sender() == FImages) FImages->UnRegisterChanges(FImageChangeLink);
    if (FImages && FImages != value) FImages->RemoveFreeNotification(this);
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink);
        // This makes the list's destruction reach Notification, which clears FImages; without it
        // the box would go on drawing from a deleted list.
        FImages->FreeNotification(this);
    }
    ImagesChanged(FImages);
}

void TXPCustomImageComboBox::Notification(TComponent* component, TOperation operation) {
    TXPCustomComboBox::Notification(component, operation);
    if (operation != opRemove || component != FImages) return;
    // The list is going: the link has left it already or leaves now.
    if (FImageChangeLink && FImageChangeLink->Sender() == FImages) FImages->UnRegisterChanges(FImageChangeLink);
    // Cleared before ImagesChanged, because the measuring that call starts reads FImages and must
    // not find the dying list.
    FImages = nullptr;
    ImagesChanged(nullptr);
}

void TXPCustomImageComboBox::SetImageIndexes(const TStrings& value) {
    FImageIndexes->Assign(value);
    Invalidate();
}

void TXPCustomImageComboBox::SetGapOutside(int value) {
    if (value == FGapOutside) return;
    FGapOutside = value;
    Invalidate();
}

void TXPCustomImageComboBox::SetGapInside(int value) {
    if (value == FGapInside) return;
    FGapInside = value;
    Invalidate();
}

void TXPCustomImageComboBox::SetOptions(TXPImageComboBoxOptions value) {
    if (value == FOptions) return;
    FOptions = value;
    Invalidate();
}

void TXPCustomImageComboBox::DrawImageItem(TWinControl* control, int index, RECT rect, TOwnerDrawState state) {
    // The control decides which canvas and font are used and whether the edit area's rules apply;
    // a control that is neither the list nor this box draws nothing.
    const bool forList = control == FListBox;
    if (!forList && control != this) return;
    TCanvas& canvas = forList ? FListBox->Canvas() : Canvas();
    HDC dc = canvas.Handle();
    // The list shows images whenever there is an image list, while the edit area also needs one of
    // two options. icbDrawImageOnly drops the text in both places.
    const bool drawImage =
        FImages && (forList || FOptions.Contains(icbDrawImageOnly) || FOptions.Contains(icbDrawImageInEditor));
    const bool drawText = !FOptions.Contains(icbDrawImageOnly);
    const bool selected = state.Contains(odSelected);
    // The edit area of a transparent box fills nothing, so its text keeps the font's colour
    // over the parent's background, focused or not.
    const bool filled = forList || !FTransparent;
    const TColor brush = selected ? XPPalette.HighlightColor : Color();
    const TColor text = selected && filled ? XPPalette.HighlightTextColor : Font().Color();
    if (filled) {
        HBRUSH fill = CreateSolidBrush(ColorToRGB(brush));
        FillRect(dc, &rect, fill);
        DeleteObject(fill);
    }
    // The background is filled before this test, so an edit area whose text matches no item is
    // still cleared and then left blank.
    if (index < 0 || index >= GetItems().Count()) return;
    const bool first = FOptions.Contains(icbDrawImageFirst);
    const int image = GetImageIndex(index);
    // With icbNoGapForMissingImage an item without an image starts its text at the edge.
    const bool gapOnImageSide = !(first && FOptions.Contains(icbNoGapForMissingImage)) || image >= 0;
    // The text rectangle starts as the whole item and is cut on both sides. With gaps of 2 and 8,
    // an image 16 wide and an item 100 wide from 0, an image drawn first stands at 2 and the text
    // runs from 26 to 98; drawn last, it stands at 82 and the text runs from 2 to 74.
    RECT textRect = rect;
    if (drawImage) {
        const int width = FImages->Width(), height = FImages->Height();
        const int x = first ? rect.left + FGapOutside : rect.right - FGapOutside - width;
        // The added 1 puts an odd spare pixel above the image: in a row 21 high, an image 16 high
        // starts at 3, with 2 pixels below it.
        const int y = (rect.top + rect.bottom - height + 1) / 2;
        if (image >= 0) FImages->Draw(canvas, x, y, image, true);
        if (gapOnImageSide) {
            const int taken = FGapOutside + width + FGapInside;
            if (first) textRect.left += taken;
            else textRect.right -= taken;
        }
    } else if (gapOnImageSide || !first) {
        if (first) textRect.left += FGapOutside;
        else textRect.right -= FGapOutside;
    }
    if (!drawText) return;
    if (!first) textRect.left += FGapOutside;
    else if (gapOnImageSide) textRect.right -= FGapOutside;
    canvas.Font().Assign(forList ? &FListBox->Font() : &Font());
    // Item strings are held as UTF-8 and converted here for the text drawing.
    const std::u16string caption = velmora::rtl::Utf8ToUtf16(GetItems().Strings(index));
    DrawXPTextDC(dc, textRect, caption, canvas.Font(), text, taLeftJustify, tlCenter, 0, epNone);
}

// The colours passed in are ignored, since DrawImageItem picks its own from the palette, the box
// and the state.
void TXPCustomImageComboBox::DrawTextPart(const RECT& r, TColor, TColor, TColor, TColor, TColor) {
    RECT area = r;
    area.bottom += 2;
    const bool focusLook = Focused() && !FDroppedDown;
    TOwnerDrawState state;
    if (focusLook) state.Include(odSelected);
    // The item is looked up by its text, so items with equal text show the image of the one
    // IndexOf finds. While the list is dropped down the box is drawn unselected even when it has
    // the focus.
    DrawImageItem(this, GetItems().IndexOf(GetText()), area, state);
    if (!focusLook) return;
    HDC dc = MeasureDC();
    RECT focus = area;
    InflateRect(&focus, 1, 1);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    DrawFocusRect(dc, &focus);
}

// ---- Form files ----

namespace {

void ImageComboBoxProperties(TPropertyList& l) {
    using T = TXPCustomImageComboBox;
    l.Int<T>("GapInside", &T::GapInside, &T::SetGapInside);
    l.Int<T>("GapOutside", &T::GapOutside, &T::SetGapOutside);
    l.StringList<T>("ImageIndexes", [](T& c) { return &c.ImageIndexes(); });
    l.Reference<T, TCustomImageList>("Images", TCustomImageList::Class, &T::SetImages);
    // The names must stay in the order of TXPImageComboBoxOption, because nothing else ties a name
    // to its value.
    l.SetOf<T, TXPImageComboBoxOption>(
        "Options",
        {"icbDrawImageOnly", "icbDrawImageInEditor", "icbDrawImageFirst", "icbUseDefaultIndexes",
         "icbNoGapForMissingImage"},
        &T::Options, &T::SetOptions);
    l.Event("OnGetImageIndex", &T::OnGetImageIndex);
}

}  // namespace

const TClassInfo TXPPopupImageListBox::Class =
    ClassInfoOf<TXPPopupImageListBox>("TXPPopupImageListBox", &TXPPopupListBox::Class);
const TClassInfo TXPCustomImageComboBox::Class =
    ClassInfoOf<TXPCustomImageComboBox>("TXPCustomImageComboBox", &TXPCustomComboBox::Class, ImageComboBoxProperties);
const TClassInfo TXPImageComboBox::Class = ClassInfoOf<TXPImageComboBox>("TXPImageComboBox", &TXPCustomImageComboBox::Class);

namespace {
const TClassRegistration XPExtComboRegistration({&TXPImageComboBox::Class},
                                      {&TXPCustomImageComboBox::Class, &TXPImageComboBox::Class});
}  // namespace
