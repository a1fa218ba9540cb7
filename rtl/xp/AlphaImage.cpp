/*
 * Reads, draws, recolours and writes 32-bit images with an alpha channel. The stream form holds
 * straight colours, while pixels in memory are premultiplied DIB sections, so ReadAlphaDIB and
 * WriteAlphaDIB convert at the border. TAlphaImage owns one such section directly; TAlphaBitmap
 * holds its own through a shared TAlphaBitmapImage and draws through a canvas whose device context
 * must be freed before the image is exchanged. Code that edits pixels in place first calls
 * MakePrivateCopy and only then fetches Bits, because the copy puts a new image in place of the
 * old one.
 */
#include "rtl/xp/AlphaImage.h"

#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Modules.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"
#include "rtl/xp/korvexzlib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Alpha images beyond 2^26 pixels (256 MiB of pixels) are refused as damaged.
constexpr int64_t MaxPixels = int64_t(1) << 26;
constexpr const char* NotAnAlphaImage = "Invalid alpha image data";

// Factory stored in the class info below; the address of that one object is also the identity
// under which the format is registered and later unregistered.
TGraphic* NewAlphaBitmap() { return new TAlphaBitmap; }
const TGraphicClassInfo AlphaBitmapClassInfo{"TAlphaBitmap", &NewAlphaBitmap};

uint32_t Premultiplied(uint32_t p) {
    const uint32_t a = p >> 24;
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) out |= ((((p >> (8 * c)) & 0xFF) * a) / 255) << (8 * c);
    return out;
}

// The straight colour whose premultiplication gives back the stored bytes exactly.
uint32_t Straight(uint32_t p) {
    // Rounds up, because Premultiplied rounds down. With alpha 128 a stored 50 gives (50 * 255 +
    // 127) / 128 = 100, and 100 * 128 / 255 is 50 again; rounding down would give 99, which comes
    // back as 49.
    const uint32_t a = p >> 24;
    // Alpha 0 leaves no colour to recover and would divide by zero below.
    if (a == 0) return 0;
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const uint32_t v = (p >> (8 * c)) & 0xFF;
        // The cap matters for a stored value above its alpha, whose quotient would exceed 255 and
        // spill into the next channel.
        out |= std::min<uint32_t>(255, (v * 255 + a - 1) / a) << (8 * c);
    }
    return out;
}

HBITMAP NewAlphaDib(int width, int height, uint32_t*& bits) {
    bits = nullptr;
    // A zero or negative size gives no bitmap and no exception; callers tell an empty image by the
    // null handle.
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up: the first row in memory is the lowest row of
    // the picture. The code that treats bits[0] as the bottom left pixel depends on this.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biSizeImage = DWORD(width) * 4 * DWORD(height);
    void* raw = nullptr;
    HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (!h) throw EOutOfResources("Out of system resources");
    bits = static_cast<uint32_t*>(raw);
    return h;
}

// Skips by reading, in blocks of at most 4096 bytes, so it also works on a decompression stream; a
// count of zero or less reads nothing.
void Discard(TStream& stream, int64_t count) {
    uint8_t buffer[4096];
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, sizeof buffer);
        stream.ReadBuffer(buffer, n);
        count -= n;
    }
}

// The unit's picture format, registered while the module is loaded.
struct TAlphaImageRegistration {
    TAlphaImageRegistration() {
        TPicture::RegisterFileFormat("img", "Compressed bitmaps with alpha channel", TAlphaBitmap::GraphicClassOf());
    }
    ~TAlphaImageRegistration() { TPicture::UnregisterGraphicClass(TAlphaBitmap::GraphicClassOf()); }
} AlphaImageRegistration;

}  // namespace

// Checks the header first, then collects the pixels, and creates the DIB section last. The output
// parameters are assigned only at the very end, so an exception leaves the caller's values as they
// were. For a 2 x 2 image the length must be at least 40 + 16 = 56.
void ReadAlphaDIB(TStream& stream, HBITMAP& handle, int& width, int& height, uint32_t*& bits) {
    uint32_t n = 0;
    stream.ReadBuffer(&n, 4);
    if (n < 40) throw EInvalidGraphic(NotAnAlphaImage);
    BITMAPINFOHEADER h;
    stream.ReadBuffer(&h, 40);
    // Widened to 64 bits so that the product of two 31-bit sizes cannot overflow before it is
    // compared with MaxPixels. A negative height, which marks a top-down bitmap, is refused.
    const int64_t w = h.biWidth, hh = h.biHeight;
    if (h.biSize < 40 || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB || w <= 0 || hh <= 0 ||
        w * hh > MaxPixels)
        throw EInvalidGraphic(NotAnAlphaImage);
    const uint64_t pixelBytes = uint64_t(w) * 4 * uint64_t(hh);
    // The sum is taken in 64 bits as well, since biSize comes from the stream and could wrap a
    // 32-bit sum round to a small number.
    if (uint64_t(h.biSize) + pixelBytes > n) throw EInvalidGraphic(NotAnAlphaImage);
    // A header may be longer than the 40 bytes understood here; the rest of it is skipped.
    Discard(stream, int64_t(h.biSize) - 40);
    // Pixels arrive row by row before the DIB section is made, so a short stream costs little.
    std::vector<uint32_t> pixels;
    const size_t rowPixels = size_t(w);
    for (int64_t row = 0; row < hh; ++row) {
        const size_t at = pixels.size();
        pixels.resize(at + rowPixels);
        stream.ReadBuffer(pixels.data() + at, int64_t(rowPixels * 4));
    }
    // Consumes what the length covers beyond the pixels, leaving the stream at the end of the
    // record.
    Discard(stream, int64_t(n - h.biSize - pixelBytes));
    uint32_t* dib = nullptr;
    HBITMAP made = NewAlphaDib(int(w), int(hh), dib);
    for (size_t i = 0; i < pixels.size(); ++i) dib[i] = Premultiplied(pixels[i]);
    handle = made;
    width = int(w);
    height = int(hh);
    bits = dib;
}

// Expects the bottom-up rows of a DIB section and writes them in that order. The 32-bit sizes
// suffice for images within MaxPixels, whose pixels take at most 2^28 bytes.
void WriteAlphaDIB(TStream& stream, int width, int height, const uint32_t* premultipliedBits) {
    const uint32_t pixelBytes = uint32_t(width) * 4 * uint32_t(height);
    const uint32_t n = 40 + pixelBytes;
    stream.WriteBuffer(&n, 4);
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 32;
    h.biSizeImage = pixelBytes;
    stream.WriteBuffer(&h, 40);
    // One row is converted at a time, so saving needs no second copy of the whole image.
    std::vector<uint32_t> row(size_t(std::max(width, 0)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[size_t(x)] = Straight(premultipliedBits[size_t(y) * width + x]);
        stream.WriteBuffer(row.data(), int64_t(width) * 4);
    }
}

HBITMAP CreateAlphaDIB(int sourceWidth, int sourceHeight, const uint32_t* source, int newWidth, int newHeight,
                       uint32_t*& bits) {
    // Cuts off or pads, without scaling. Rows are counted in memory order, which is bottom-up, so
    // the lower left corner of the picture stays in place: growing from 2 to 3 rows adds the black
    // row at the top.
    bits = nullptr;
    if (newWidth <= 0 || newHeight <= 0) return nullptr;
    if (int64_t(newWidth) * newHeight > MaxPixels) throw EOutOfResources("Out of system resources");
    HBITMAP h = NewAlphaDib(newWidth, newHeight, bits);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x)
            bits[size_t(y) * newWidth + x] = (source && x < sourceWidth && y < sourceHeight)
                                                 ? source[size_t(y) * sourceWidth + x]
                                                 : 0xFF000000u;
    return h;
}

HBITMAP CreateBlankAlphaDIB(int width, int height, uint32_t*& bits) {
    return CreateAlphaDIB(0, 0, nullptr, width, height, bits);
}

// ---- TAlphaImage ----

TAlphaImage::TAlphaImage(const std::string& resourceName) { LoadFromResource(resourceName); }

TAlphaImage::~TAlphaImage() { Free(); }

// The pixels belong to the DIB section, so the pointer has to go together with the handle.
// Clearing everything lets LoadFromStream and the destructor both call this on an empty image.
void TAlphaImage::Free() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    FBits = nullptr;
    FWidth = FHeight = 0;
}

void TAlphaImage::LoadFromResource(const std::string& name) {
    HMODULE module = velmora::win::ThisModule();
    // A missing resource is reported before anything changes, so the previous image and name
    // survive that failure.
    HRSRC r = FindResourceA(module, name, RT_RCDATA);
    if (!r) throw EResNotFound("Resource " + name + " not found");
    TStringStream stream(std::string(static_cast<const char*>(LockResource(r)), SizeofResource(module, r)));
    FResourceName = name;
    LoadFromStream(stream);
}

void TAlphaImage::LoadFromStream(TStream& stream) {
    // The old image goes first; if reading then fails, the object is left empty.
    Free();
    TDecompressionStream z(stream);
    ReadAlphaDIB(z, FHandle, FWidth, FHeight, FBits);
}

// Works in place on the image's own bits. The wanted colour is premultiplied with the alpha of the
// pixel at hand before comparing, so half-transparent edges are recoloured too.
void ReplaceAlphaImageColor(TAlphaImage& image, TColor color, TColor newColor) {
    uint32_t* bits = image.Bits();
    if (!bits) return;
    const COLORREF from = ColorToRGB(color), to = ColorToRGB(newColor);
    // A COLORREF keeps red in its low byte, while the pixels keep blue there, so the channels are
    // reassembled: COLORREF 0x0000FF, pure red, becomes 0xFFFF0000.
    const uint32_t fromPixel = 0xFF000000u | (GetRValue(from) << 16) | (GetGValue(from) << 8) | GetBValue(from);
    const uint32_t toPixel = 0xFF000000u | (GetRValue(to) << 16) | (GetGValue(to) << 8) | GetBValue(to);
    const size_t count = size_t(image.Width()) * image.Height();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = bits[i] >> 24;
        if (a == 0) continue;
        const uint32_t alpha = a << 24;
        if ((Premultiplied((fromPixel & 0xFFFFFF) | alpha) & 0xFFFFFF) == (bits[i] & 0xFFFFFF))
            bits[i] = Premultiplied((toPixel & 0xFFFFFF) | alpha);
    }
}

void LoadSysColorAlphaImage(TAlphaImage& image, const std::string& name) {
    // Starts from the resource on every call, since after one recolouring the four source colours
    // may no longer be found in the pixels.
    image.LoadFromResource(name);
    ReplaceAlphaImageColor(image, 0xFFFFFF, clBtnHighlight);
    ReplaceAlphaImageColor(image, 0xC0C0C0, clBtnFace);
    ReplaceAlphaImageColor(image, 0x808080, clBtnShadow);
    ReplaceAlphaImageColor(image, 0x000000, clBtnText);
}

void CreateSysColorAlphaImage(TAlphaImage*& image, const std::string& name) {
    image = new TAlphaImage;
    try {
        LoadSysColorAlphaImage(*image, name);
    } catch (...) {
        // On failure the caller's pointer becomes null again instead of dangling. Registration
        // comes after the load, so only a completely loaded image is registered.
        delete image;
        image = nullptr;
        throw;
    }
    AddSysColorAlphaImage(image);
}

// ---- TAlphaBitmap ----

const TClassInfo TAlphaBitmap::Class = ClassInfoOf<TAlphaBitmap>("TAlphaBitmap", &TGraphic::Class);
const TClassInfo TAlphaBitmapCanvas::Class = ClassInfoOf<TAlphaBitmapCanvas>("TAlphaBitmapCanvas", &TMemoryBitmapCanvas::Class);

TGraphicClass TAlphaBitmap::GraphicClassOf() { return &AlphaBitmapClassInfo; }

TAlphaBitmapImage::~TAlphaBitmapImage() {
    if (Handle) DeleteObject(Handle);
}

TAlphaBitmap::TAlphaBitmap() : FImage(std::make_shared<TAlphaBitmapImage>()) {}

TAlphaBitmap::~TAlphaBitmap() {
    // The canvas lets go of its device context while the bitmap still exists; GDI does not delete
    // a bitmap that is still selected into one.
    if (FCanvas) FCanvas->FreeContext();
}

TCanvas& TAlphaBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TAlphaBitmapCanvas>(*this);
    return *FCanvas;
}

void TAlphaBitmap::ReplaceImage(std::shared_ptr<TAlphaBitmapImage> image) {
    // The context still refers to the old bitmap. Freeing it before the exchange lets the old
    // image be deleted and makes the canvas ask CanvasBitmap for the new handle at its next use.
    if (FCanvas) FCanvas->FreeContext();
    FImage = std::move(image);
}

bool TAlphaBitmap::Empty() const { return !FImage->Handle || FImage->Width == 0 || FImage->Height == 0; }

// Copies even when nobody else holds the image, so any pointer to the old pixels taken before this
// call must be fetched again.
void TAlphaBitmap::MakePrivateCopy() {
    auto copy = std::make_shared<TAlphaBitmapImage>();
    copy->Grayscale = FImage->Grayscale;
    if (FImage->Handle) {
        copy->Handle = CreateAlphaDIB(FImage->Width, FImage->Height, FImage->Bits, FImage->Width, FImage->Height,
                                      copy->Bits);
        copy->Width = FImage->Width;
        copy->Height = FImage->Height;
    }
    ReplaceImage(std::move(copy));
}

void TAlphaBitmap::Assign(const TPersistent* source) {
    if (!source) {
        ReplaceImage(std::make_shared<TAlphaBitmapImage>());
        FAlphaChannel = true;
        Changed();
        return;
    }
    if (auto* other = dynamic_cast<const TAlphaBitmap*>(source)) {
        if (other == this) return;
        // Takes over the other's image only for a moment: MakePrivateCopy then gives this object
        // pixels of its own, so editing either bitmap leaves the other alone.
        ReplaceImage(other->FImage);
        FAlphaChannel = other->FAlphaChannel;
        MakePrivateCopy();
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        auto* src = const_cast<TBitmap*>(bitmap);
        auto image = std::make_shared<TAlphaBitmapImage>();
        image->Handle = CreateBlankAlphaDIB(src->Width(), src->Height(), image->Bits);
        image->Width = image->Handle ? src->Width() : 0;
        image->Height = image->Handle ? src->Height() : 0;
        ReplaceImage(std::move(image));
        // Must be false before SetTransparent, because UpdateAlphaFromTransparency leaves images
        // with a real alpha channel untouched. The alpha bytes after the BitBlt are not relied on:
        // SetTransparent rewrites each as 0 or 255.
        FAlphaChannel = false;
        if (!Empty()) BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), src->Canvas().Handle(), 0, 0, SRCCOPY);
        FTransparent = false;
        SetTransparent(true);
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TAlphaBitmap::Draw(TCanvas& canvas, const RECT& rect) { DrawPart(canvas, RECT{0, 0, Width(), Height()}, rect); }

void TAlphaBitmap::DrawAt(TCanvas& canvas, int x, int y) {
    DrawPart(canvas, RECT{0, 0, Width(), Height()}, RECT{x, y, x + Width(), y + Height()});
}

void TAlphaBitmap::DrawPart(TCanvas& canvas, const RECT& s, const RECT& d) {
    if (Empty()) return;
    HDC dest = canvas.Handle();
    SetStretchBltMode(dest, HALFTONE);
    HDC src = Canvas().Handle();
    if (FAlphaChannel) {
        AlphaStretchBlt(dest, d.left, d.top, d.right - d.left, d.bottom - d.top, src, s.left, s.top, s.right - s.left,
                        s.bottom - s.top, SRCCOPY);
    } else {
        // Device contexts count rows from the top, so this is the bottom left pixel, the same one
        // UpdateAlphaFromTransparency reads as bits[0].
        const COLORREF key = GetPixel(src, 0, Height() - 1);
        StretchTransparentBitmap(dest, d.left, d.top, d.right - d.left, d.bottom - d.top, src, s.left, s.top,
                                 s.right - s.left, s.bottom - s.top, key);
    }
}

// Builds the new image before dropping the old one, so a failed allocation changes nothing. If
// either size is 0 there is no bitmap and both sizes then read 0.
void TAlphaBitmap::Resize(int width, int height) {
    auto image = std::make_shared<TAlphaBitmapImage>();
    image->Handle = CreateAlphaDIB(FImage->Width, FImage->Height, FImage->Bits, width, height, image->Bits);
    image->Width = image->Handle ? width : 0;
    image->Height = image->Handle ? height : 0;
    image->Grayscale = FImage->Grayscale;
    ReplaceImage(std::move(image));
    Changed();
}

void TAlphaBitmap::SetWidth(int width) { Resize(width, Height()); }
void TAlphaBitmap::SetHeight(int height) { Resize(Width(), height); }

void TAlphaBitmap::SetTransparent(bool value) {
    TGraphic::SetTransparent(value);
    UpdateAlphaFromTransparency();
}

void TAlphaBitmap::UpdateAlphaFromTransparency() {
    if (FAlphaChannel || Empty()) return;
    // Has to come before Bits is read, as it replaces FImage.
    MakePrivateCopy();
    const size_t count = size_t(Width()) * Height();
    uint32_t* bits = FImage->Bits;
    const uint32_t key = bits[0] & 0xFFFFFF;  // memory row 0 is the bottom row
    for (size_t i = 0; i < count; ++i) {
        const bool clear = Transparent() && (bits[i] & 0xFFFFFF) == key;
        // Only the alpha byte changes and the colour below it is kept, so switching transparency
        // off again makes the pixel visible as before.
        bits[i] = (bits[i] & 0xFFFFFF) | (clear ? 0u : 0xFF000000u);
    }
}

void TAlphaBitmap::LoadFromStream(TStream& stream) {
    uint8_t head[2] = {0, 0};
    stream.ReadBuffer(head, 2);
    stream.Seek(-2, soCurrent);
    // These two bytes open a zlib stream of the strongest compression, which is what SaveToStream
    // writes. Anything else is taken as a bitmap.
    if (head[0] == 0x78 && head[1] == 0xDA) {
        TDecompressionStream z(stream);
        ReadImageData(z);
        return;
    }
    if (!(head[0] == 'B' && head[1] == 'M')) Discard(stream, 4);  // the length before a bitmap in form data
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    Assign(&bitmap);
}

void TAlphaBitmap::ReadImageData(TStream& stream) {
    auto image = std::make_shared<TAlphaBitmapImage>();
    ReadAlphaDIB(stream, image->Handle, image->Width, image->Height, image->Bits);
    ReplaceImage(std::move(image));
    FAlphaChannel = true;
    Changed();
}

void TAlphaBitmap::SaveToStream(TStream& stream) {
    // The level is part of the format here: another one changes the second header byte, and
    // LoadFromStream would no longer recognise the data.
    TCompressionStream z(zlMax, stream);
    WriteAlphaDIB(z, Width(), Height(), FImage->Bits);
    z.Finish();
}

void TAlphaBitmap::LoadFromClipboardFormat(WORD, HANDLE, HPALETTE) {
    throw EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::SaveToClipboardFormat(WORD&, HANDLE&, HPALETTE&) {
    throw EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::GrayscaleImage(bool value) {
    // Set before the conversion because MakePrivateCopy carries the flag into the new image.
    // Passing false resets only the flag; colours already turned grey do not come back.
    FImage->Grayscale = value;
    if (value) Grayscale();
}

void TAlphaBitmap::Grayscale() {
    MakePrivateCopy();
    const size_t count = size_t(Width()) * Height();
    uint32_t* bits = FImage->Bits;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = bits[i];
        if ((p >> 24) == 0) continue;
        const uint32_t y = GrayLevel(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
        // Halves the distance to white, so the greys fall between 128 and 255: level 0 becomes
        // 128, 100 becomes 178 and 255 stays 255.
        const uint32_t g = 255 - ((255 - y) >> 1);
        bits[i] = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
    }
    Changed();
}

// Looks up the handle through the owner on each call, so one canvas object keeps working when the
// image is exchanged.
HBITMAP TAlphaBitmapCanvas::CanvasBitmap() const { return FOwner.FImage->Handle; }
