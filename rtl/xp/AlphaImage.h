#pragma once
// Alpha images: the "img" format (zlib data of a length, a 40-byte bitmap header and 32-bit
// bottom-up pixels), read into premultiplied DIB sections; the light skin image TAlphaImage, the
// full graphic TAlphaBitmap, and the images recoloured to the system's button colours.
#include "platform/vcl/Graphics.h"

#include <memory>
#include <string>

class TStream;

// Reads the decompressed "img" data: N, then N bytes holding the header and the pixels. The
// header is checked against N before anything is reserved; the pixels are premultiplied
// (colour x alpha div 255). EInvalidGraphic for data that is not an alpha image, EReadError when
// the data ends early, EOutOfResources when no DIB section can be made.
void ReadAlphaDIB(TStream& stream, HBITMAP& handle, int& width, int& height, uint32_t*& bits);
// A 32-bit bottom-up DIB section of the new size; pixel (x, y) in memory order takes the source
// pixel (x, y) where the source has one, else opaque black. nullptr for a zero size.
HBITMAP CreateAlphaDIB(int sourceWidth, int sourceHeight, const uint32_t* source, int newWidth, int newHeight,
                       uint32_t*& bits);
HBITMAP CreateBlankAlphaDIB(int width, int height, uint32_t*& bits);
// Writes the "img" data of a pixel store (straight colours, so saving and loading keep the image).
void WriteAlphaDIB(TStream& stream, int width, int height, const uint32_t* premultipliedBits);

class TAlphaImage {
public:
    TAlphaImage() = default;
    explicit TAlphaImage(const std::string& resourceName);
    ~TAlphaImage();
    TAlphaImage(const TAlphaImage&) = delete;
    TAlphaImage& operator=(const TAlphaImage&) = delete;

    // The module's RT_RCDATA resource of that name; EResNotFound when there is none.
    void LoadFromResource(const std::string& name);
    void LoadFromStream(TStream& stream);

    uint32_t* Bits() const { return FBits; }
    HBITMAP Handle() const { return FHandle; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const std::string& ResourceName() const { return FResourceName; }

private:
    void Free();
    uint32_t* FBits = nullptr;
    HBITMAP FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::string FResourceName;
};

// Pixels of the colour become the new colour; alpha stays. Colours are compared as stored
// (premultiplied by each pixel's alpha); fully transparent pixels keep their colour, so no
// transparent pixel turns into light.
void ReplaceAlphaImageColor(TAlphaImage& image, TColor color, TColor newColor);
// Loads the resource and recolours white, silver, grey and black to the button colours.
void LoadSysColorAlphaImage(TAlphaImage& image, const std::string& name);
// Creates and loads such an image and registers it to follow system colour changes.
void CreateSysColorAlphaImage(TAlphaImage*& image, const std::string& name);

struct TAlphaBitmapImage {
    ~TAlphaBitmapImage();
    uint32_t* Bits = nullptr;
    HBITMAP Handle = nullptr;
    int Height = 0;
    int Width = 0;
    bool Grayscale = false;
};

class TAlphaBitmap;

class TAlphaBitmapCanvas : public TMemoryBitmapCanvas {
public:
    explicit TAlphaBitmapCanvas(TAlphaBitmap& owner) : FOwner(owner) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    HBITMAP CanvasBitmap() const override;

private:
    TAlphaBitmap& FOwner;
};

class TAlphaBitmap : public TGraphic {
public:
    TAlphaBitmap();
    ~TAlphaBitmap() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    static TGraphicClass GraphicClassOf();
    TGraphicClass GraphicClass() const override { return GraphicClassOf(); }
    void Assign(const TPersistent* source) override;

    void Draw(TCanvas& canvas, const RECT& rect) override;
    void DrawAt(TCanvas& canvas, int x, int y);
    virtual void DrawPart(TCanvas& canvas, const RECT& sourceRect, const RECT& destRect);
    bool Empty() const override;
    int Width() const override { return FImage->Width; }
    int Height() const override { return FImage->Height; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetTransparent(bool value) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void LoadFromClipboardFormat(WORD format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(WORD& format, HANDLE& data, HPALETTE& palette) override;

    bool AlphaChannel() const { return FAlphaChannel; }
    void SetAlphaChannel(bool value) { FAlphaChannel = value; }
    TCanvas& Canvas();
    const TAlphaBitmapImage& Image() const { return *FImage; }
    void GrayscaleImage(bool value);
    void Grayscale();
    void MakePrivateCopy();

protected:
    virtual void ReadImageData(TStream& stream);

private:
    friend class TAlphaBitmapCanvas;
    void ReplaceImage(std::shared_ptr<TAlphaBitmapImage> image);
    void Resize(int width, int height);
    void UpdateAlphaFromTransparency();
    std::shared_ptr<TAlphaBitmapImage> FImage;
    std::unique_ptr<TAlphaBitmapCanvas> FCanvas;
    bool FAlphaChannel = true;
};
