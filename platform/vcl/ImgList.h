#pragma once
// Image lists of the form toolkit over the platform's image lists: equal-sized images added from
// bitmaps, drawn by index (embossed when disabled), and kept in form data as the image-list
// stream.
#include "platform/gdi/ImageList.h"
#include "platform/vcl/Graphics.h"

#include <vector>

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList;

// What a control holds to hear of changes of an image list it draws from; several controls may
// share one list. It leaves its list when it goes, and the list forgets it when the list goes.
class TChangeLink {
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;
    TCustomImageList* Sender() const { return FSender; }
    void Change();
    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);
    // The list with images of the given size.
    TCustomImageList(TComponent* owner, int width, int height);
    ~TCustomImageList() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;
    // The "Bitmap" property of form files holds the images.
    void DefineProperties(TFiler& filer) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size removes the images.
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    void SetSize(int width, int height);
    int Count() const;
    bool Masked() const { return FMasked; }
    void SetMasked(bool value);
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor color);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor color) { FBlendColor = color; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle style) { FDrawingStyle = style; }
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType type) { FImageType = type; }
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int value) { FAllocBy = std::max(value, 1); }

    HIMAGELIST Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Takes ownership of a platform image list (its size becomes the list's).
    void SetHandle(HIMAGELIST list);

    // The index of the first image added, -1 on failure; the mask may be nullptr.
    int Add(TBitmap* image, TBitmap* mask);
    int AddMasked(TBitmap* image, TColor maskColor);
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index);
    void Clear();
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);
    void Draw(TCanvas& canvas, int x, int y, int index, TDrawingStyle style, TImageType type, bool enabled);
    // The image drawn on the list's background colour (clBtnFace when none) into the bitmap.
    bool GetBitmap(int index, TBitmap* image);

    // Form data of the images: the image-list stream.
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream);

    TNotifyEvent OnChange;
    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

protected:
    virtual void Change();

private:
    void Recreate();
    UINT Flags() const;
    HIMAGELIST FHandle = nullptr;
    int FWidth = 16;
    int FHeight = 16;
    bool FMasked = true;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    int FAllocBy = 4;
    std::vector<TChangeLink*> FChangeLinks;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
