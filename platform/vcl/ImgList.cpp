/*
 * Keeps a platform image list behind a component that creates it only when Handle() is first
 * needed, so size, mask and colours can be set before any image exists. A new size or mask setting
 * throws the handle and its images away, because both are fixed when the platform list is created.
 * Adding, replacing or removing images ends in Change(), which tells the list's own handler and
 * then the registered links. List and link point at each other, and whichever goes first clears
 * the other's pointer.
 */
#include "platform/vcl/ImgList.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/Streams.h"

#include <algorithm>

const TClassInfo TCustomImageList::Class = ClassInfoOf<TCustomImageList>("TCustomImageList", &TComponent::Class);
const TClassInfo TImageList::Class = ClassInfoOf<TImageList>("TImageList", &TCustomImageList::Class);

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(TComponent* owner, int width, int height)
    : TComponent(owner), FWidth(width), FHeight(height) {}

void TCustomImageList::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "Bitmap", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, Count() > 0);
}

TCustomImageList::~TCustomImageList() {
    // Links may outlive the list; with FSender cleared, their destructors do not call back into
    // it.
    for (TChangeLink* link : FChangeLinks) link->FSender = nullptr;
    if (FHandle) ImageList_Destroy(FHandle);
}

TChangeLink::~TChangeLink() {
    if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) OnChange(FSender);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    if (!link || std::find(FChangeLinks.begin(), FChangeLinks.end(), link) != FChangeLinks.end()) return;
    // A link belongs to one list at a time, so registering it here takes it out of its former
    // list.
    if (link->FSender) link->FSender->UnRegisterChanges(link);
    link->FSender = this;
    FChangeLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    if (!link) return;
    std::erase(FChangeLinks, link);
    if (link->FSender == this) link->FSender = nullptr;
}

UINT TCustomImageList::Flags() const { return ILC_COLOR32 | (FMasked ? ILC_MASK : 0); }

HIMAGELIST TCustomImageList::Handle() {
    if (!FHandle) {
        FHandle = ImageList_Create(FWidth, FHeight, Flags(), FAllocBy, FAllocBy);
        if (!FHandle) throw EInvalidOperation("Invalid image size");
        // FBkColor may have been set while no handle existed, so it is applied as soon as the list
        // is made.
        ImageList_SetBkColor(FHandle, FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor));
    }
    return FHandle;
}

// Handing in the handle already held destroys nothing. nullptr drops the images but keeps the
// size, mask and colour fields, from which Handle() makes an empty list later.
void TCustomImageList::SetHandle(HIMAGELIST list) {
    if (FHandle && FHandle != list) ImageList_Destroy(FHandle);
    FHandle = list;
    if (list) {
        ImageList_GetIconSize(list, &FWidth, &FHeight);
        FMasked = (ImageList_GetFlags(list) & ILC_MASK) != 0;
        const COLORREF bk = ImageList_GetBkColor(list);
        FBkColor = bk == CLR_NONE ? clNone : TColor(bk);
    }
    Change();
}

// Only destroys: the next Handle() call makes the new, empty list from the current fields.
void TCustomImageList::Recreate() {
    if (FHandle) ImageList_Destroy(FHandle);
    FHandle = nullptr;
    Change();
}

void TCustomImageList::SetSize(int width, int height) {
    if (width == FWidth && height == FHeight) return;
    // Checked before the fields change, so a refused size leaves the list and its images as they
    // were.
    if (width <= 0 || height <= 0) throw EInvalidOperation("Invalid image size");
    FWidth = width;
    FHeight = height;
    Recreate();
}

void TCustomImageList::SetMasked(bool value) {
    if (value == FMasked) return;
    FMasked = value;
    Recreate();
}

void TCustomImageList::SetBkColor(TColor color) {
    FBkColor = color;
    if (FHandle) ImageList_SetBkColor(FHandle, color == clNone ? CLR_NONE : ColorToRGB(color));
    Change();
}

int TCustomImageList::Count() const { return FHandle ? ImageList_GetImageCount(FHandle) : 0; }

void TCustomImageList::Change() {
    if (OnChange) OnChange(this);
    // A copy: a link's handler may leave the list.
    const std::vector<TChangeLink*> links = FChangeLinks;
    // A handler run earlier in this loop may have unregistered or destroyed a later link, so each
    // is looked up in the live list before it is called.
    for (TChangeLink* link : links)
        if (std::find(FChangeLinks.begin(), FChangeLinks.end(), link) != FChangeLinks.end()) link->Change();
}

void TCustomImageList::Assign(const TPersistent* source) {
    if (!source) {
        Clear();
        return;
    }
    if (auto* other = dynamic_cast<const TCustomImageList*>(source)) {
        // Handle() is not const, as it may have to create the list.
        auto* src = const_cast<TCustomImageList*>(other);
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FMasked = src->FMasked;
        FBkColor = src->FBkColor;
        FBlendColor = src->FBlendColor;
        FDrawingStyle = src->FDrawingStyle;
        FImageType = src->FImageType;
        Recreate();
        HIMAGELIST h = Handle();
        const int n = src->Count();
        ImageList_SetImageCount(h, UINT(n));
        for (int i = 0; i < n; ++i) ImageList_Copy(h, i, src->Handle(), i, 0);
        Change();
        return;
    }
    TPersistent::Assign(source);
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image || image->Empty()) return -1;
    // A bitmap wider than one image is cut into several: 48 pixels at width 16 add three, and the
    // index returned is the first one's.
    const int index = ImageList_Add(Handle(), image->Handle(), mask && !mask->Empty() ? mask->Handle() : nullptr);
    Change();
    return index;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || image->Empty()) return -1;
    int index;
    // Without a mask there is nowhere to keep transparency, so the bitmap is added as it is, mask
    // colour and all.
    if (FMasked && maskColor != clNone)
        index = ImageList_AddMasked(Handle(), image->Handle(), ColorToRGB(maskColor));
    else
        index = ImageList_Add(Handle(), image->Handle(), nullptr);
    Change();
    return index;
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    if (!image || !ImageList_Replace(Handle(), index, image->Handle(), mask ? mask->Handle() : nullptr))
        throw EInvalidOperation("Failed to replace image");
    Change();
}

void TCustomImageList::Delete(int index) {
    if (index < 0 || index >= Count()) throw EInvalidOperation("Image index out of bounds");
    // Images behind the removed one move down by one index. Count() above zero means FHandle
    // exists, so it is used directly.
    ImageList_Remove(FHandle, index);
    Change();
}

void TCustomImageList::Clear() {
    if (FHandle) ImageList_Remove(FHandle, -1);
    Change();
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) {
    Draw(canvas, x, y, index, FDrawingStyle, FImageType, enabled);
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
    if (!FHandle || index < 0 || index >= Count()) return;
    HDC dc = canvas.Handle();
    if (enabled) {
        UINT flags = type == itMask ? ILD_MASK : ILD_NORMAL;
        if (style == dsFocus) flags |= ILD_FOCUS;
        if (style == dsSelected) flags |= ILD_SELECTED;
        if (style == dsTransparent) flags |= ILD_TRANSPARENT;
        const COLORREF bk = FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor);
        const COLORREF blend = FBlendColor == clNone ? CLR_DEFAULT : ColorToRGB(FBlendColor);
        ImageList_DrawEx(FHandle, index, dc, x, y, 0, 0, bk, blend, flags);
        return;
    }
    // Disabled: the image's opaque, darker pixels embossed in the highlight and shadow colours.
    velmora::gdi::TImageListImage img;
    if (!velmora::gdi::ImageListImage(FHandle, index, img)) return;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int pass = 0; pass < 2; ++pass)
        for (int yy = 0; yy < FHeight; ++yy)
            for (int xx = 0; xx < FWidth; ++xx) {
                const uint32_t p = img.Pixels[size_t(yy) * FWidth + xx];
                const bool opaque = FMasked ? !img.Mask[size_t(yy) * FWidth + xx] : true;
                // The three channels add up to 0 to 765, and from 576 on a pixel counts as light
                // and is left out: mid grey, 3 * 128 = 384, is drawn, white is not.
                const int level = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                if (!opaque || level >= 3 * 192) continue;
                // The highlight goes first, one pixel down and right, so that the shadow wins
                // where the two overlap.
                if (pass == 0)
                    ::SetPixel(dc, x + xx + 1, y + yy + 1, light);
                else
                    ::SetPixel(dc, x + xx, y + yy, shadow);
            }
}

bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
    if (!image || !FHandle || index < 0 || index >= Count()) return false;
    image->SetSize(FWidth, FHeight);
    TCanvas& c = image->Canvas();
    c.Brush().SetColor(FBkColor == clNone ? clBtnFace : FBkColor);
    // Transparent pixels of the image leave the bitmap untouched, so it needs the background
    // first.
    c.FillRect(RECT{0, 0, FWidth, FHeight});
    ImageList_Draw(FHandle, index, c.Handle(), 0, 0, ILD_NORMAL);
    return true;
}

void TCustomImageList::ReadData(TStream& stream) {
    HIMAGELIST list = ImageList_Read(stream);
    if (!list) throw EReadError("Failed to read ImageList data from stream");
    // The list read replaces the old one, size and mask included; when reading fails the old one
    // is still in place.
    SetHandle(list);
}

void TCustomImageList::WriteData(TStream& stream) {
    if (!ImageList_Write(Handle(), stream)) throw EWriteError("Failed to write ImageList data to stream");
}
