// Bitmaps: pixels, canvas, pixel formats and the bitmap file format.
#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstring>

using velmora::gdi::BitmapPixels;
using velmora::gdi::TPixelAccess;

namespace {

// Bitmap files beyond this are refused before anything is reserved for them.
constexpr uint32_t MaxBitmapFileSize = 256u << 20;

TGraphic* NewBitmapGraphic() { return new TBitmap; }
const TGraphicClassInfo BitmapClassInfo{"TBitmap", &NewBitmapGraphic};

// Gives a null handle when creation fails, which NewImage turns into an exception. The bits
// pointer is dropped because pixels are later reached through BitmapPixels.
HBITMAP NewDib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Sums the three colour bytes and ignores the top one. 0x808080 gives 3 * 128 = 384 and counts as
// white, 0x7F7F7F gives 381 and counts as black, and a pure primary at 255 is black too.
bool IsWhite(uint32_t p) {
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 384;
}

// Reads exactly count bytes in pieces, so that a length promising more than the stream holds
// fails at the end of the data.
std::string ReadBytes(TStream& stream, uint32_t count) {
    std::string bytes;
    constexpr uint32_t Piece = 1u << 16;
    while (bytes.size() < count) {
        // A count of 150000 is read as 65536, 65536 and 18928 bytes, so memory grows only as data
        // really arrives.
        const size_t n = std::min<size_t>(Piece, count - bytes.size());
        const size_t at = bytes.size();
        bytes.resize(at + n);
        stream.ReadBuffer(bytes.data() + at, int64_t(n));
    }
    return bytes;
}

// Depths without a case of their own, such as 16, are treated as pf32bit.
TPixelFormat FormatOfBits(int bits) {
    switch (bits) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 24: return pf24bit;
        default: return pf32bit;
    }
}

}  // namespace

const TClassInfo TBitmap::Class = ClassInfoOf<TBitmap>("TBitmap", &TGraphic::Class);
const TClassInfo TMemoryBitmapCanvas::Class =
    ClassInfoOf<TMemoryBitmapCanvas>("TMemoryBitmapCanvas", &TCanvas::Class);
const TClassInfo TBitmapCanvas::Class = ClassInfoOf<TBitmapCanvas>("TBitmapCanvas", &TMemoryBitmapCanvas::Class);

TGraphicClass TBitmap::GraphicClassOf() { return &BitmapClassInfo; }

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() {
    // GDI does not delete a bitmap that is still selected into a device context, so the context
    // goes before the handle.
    FreeContext();
    FCanvas.reset();
    if (FHandle) DeleteObject(FHandle);
}

// Only the device context is released. The canvas object stays, so references handed out by
// Canvas() remain valid.
void TBitmap::FreeContext() {
    if (FCanvas) FCanvas->FreeContext();
}

// Replaces the image and keeps the overlapping pixels of the old one. The new bitmap is created
// before the old one is deleted, so a failed creation leaves the old pixels and size in place. It
// does not call Changed, which is left to the callers. Callers that want no carry-over clear
// FHandle first.
void TBitmap::NewImage(int width, int height, TPixelFormat format) {
    FreeContext();
    HBITMAP fresh = nullptr;
    if (width > 0 && height > 0) {
        // Only pf1bit gets its own storage. The other formats share a 32-bit DIB section, and
        // FPixelFormat then mainly decides the depth used when saving.
        fresh = format == pf1bit ? CreateBitmap(width, height, 1, 1, nullptr) : NewDib(width, height);
        if (!fresh) throw EOutOfResources("Out of system resources");
    }
    if (fresh && FHandle) {
        // The pixels that still fit come along, converted to the new depth.
        TPixelAccess from = BitmapPixels(FHandle), to = BitmapPixels(fresh);
        const bool mono = format == pf1bit;
        // Going from 10x10 to 20x5 copies 10 columns of 5 rows.
        for (int y = 0; y < std::min(from.Height, to.Height); ++y)
            for (int x = 0; x < std::min(from.Width, to.Width); ++x) {
                const uint32_t p = from.At(x, y);
                to.Row(y)[x] = mono ? (IsWhite(p) ? 0xFFFFFFFFu : 0xFF000000u) : p;
            }
    }
    if (FHandle) DeleteObject(FHandle);
    FHandle = fresh;
    // Without a handle both dimensions become zero, so a request for 5x0 is stored as 0x0.
    FWidth = fresh ? width : 0;
    FHeight = fresh ? height : 0;
    FPixelFormat = format;
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size returns early without a change notification. The handle is only required
    // when both dimensions are above zero, since an empty bitmap has none.
    if (width == FWidth && height == FHeight && (FHandle || width == 0 || height == 0)) return;
    NewImage(width, height, FPixelFormat);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == FPixelFormat) return;
    // Pixels are rebuilt only when crossing between monochrome and the rest. Going from pf8bit to
    // pf24bit just changes the label, while going to pf1bit reduces the pixels to black and white,
    // and switching back does not restore the colours.
    const bool depthChanges = (format == pf1bit) != (FPixelFormat == pf1bit);
    if (depthChanges && FHandle)
        NewImage(FWidth, FHeight, format);
    else
        FPixelFormat = format;
    Changed();
}

HBITMAP TBitmap::Handle() { return FHandle; }

// Takes ownership of the handle: it is deleted when the image is replaced or the bitmap destroyed,
// unless ReleaseHandle gives it away first. Passing the handle already held only refreshes the
// size and format.
void TBitmap::SetHandle(HBITMAP bitmap) {
    FreeContext();
    if (FHandle && FHandle != bitmap) DeleteObject(FHandle);
    FHandle = bitmap;
    BITMAP bm;
    if (bitmap && GetObjectW(bitmap, sizeof bm, &bm) >= int(sizeof bm)) {
        FWidth = bm.bmWidth;
        FHeight = bm.bmHeight;
        // Every depth other than one bit is labelled pf32bit, whatever the handle really holds.
        FPixelFormat = bm.bmBitsPixel == 1 ? pf1bit : pf32bit;
    } else {
        FHandle = nullptr;
        FWidth = FHeight = 0;
    }
    Changed();
}

// Hands ownership to the caller and leaves this bitmap empty without a change notification. The
// context is freed first because a bitmap can be selected into only one device context at a time.
HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    HBITMAP h = FHandle;
    FHandle = nullptr;
    FWidth = FHeight = 0;
    return h;
}

TCanvas& TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
    return *FCanvas;
}

// Pixels are 32 bits wide here even for pf24bit or pf8bit. The pointer refers to the current
// image, so it must not be used after a resize, load or assignment, and writing through it does
// not call Changed.
uint32_t* TBitmap::ScanLine(int row) {
    if (!FHandle || row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
    if (FPixelFormat == pf1bit) throw EInvalidGraphicOperation("Scan lines of monochrome bitmaps are not available");
    return BitmapPixels(FHandle).Row(row);
}

TColor TBitmap::TransparentColor() {
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
    if (!FHandle) return clDefault;
    // In automatic mode the bottom left pixel decides: for a height of 16 that is the pixel at (0,
    // 15).
    return TColor(BitmapPixels(FHandle).ColorAt(0, FHeight - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
    FTransparentColor = color;
    FTransparentMode = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::Assign(const TPersistent* source) {
    if (!source) {
        NewImage(0, 0, pfDevice);
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<const TBitmap*>(source)) {
        // Self-assignment has to stop here, as the steps below delete the handle they would then
        // copy from.
        if (b == this) return;
        auto* src = const_cast<TBitmap*>(b);
        FreeContext();
        if (FHandle) DeleteObject(FHandle);
        // With no old handle NewImage skips its converting copy, and the rows are copied unchanged
        // below.
        FHandle = nullptr;
        FWidth = FHeight = 0;
        FPixelFormat = src->FPixelFormat;
        if (src->FHandle) {
            NewImage(src->FWidth, src->FHeight, src->FPixelFormat);
            TPixelAccess from = BitmapPixels(src->FHandle), to = BitmapPixels(FHandle);
            for (int y = 0; y < FHeight; ++y) std::memcpy(to.Row(y), from.Row(y), size_t(FWidth) * 4);
        }
        FTransparent = src->FTransparent;
        FTransparentMode = src->FTransparentMode;
        FTransparentColor = src->FTransparentColor;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TBitmap::Draw(TCanvas& canvas, const RECT& rect) {
    if (Empty()) return;
    HDC dest = canvas.Handle();
    HDC src = Canvas().Handle();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (Monochrome()) {
        // When a monochrome source is blitted to a colour context, GDI paints 0 bits in the text
        // colour and 1 bits in the background colour. Black and white here reproduce the bitmap's
        // own colours.
        SetTextColor(dest, 0);
        SetBkColor(dest, 0xFFFFFF);
    }
    // The image is stretched to the rectangle in both branches, but the canvas's copy mode applies
    // only to the opaque one.
    if (Transparent())
        TransparentBlt(dest, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, ColorToRGB(TransparentColor()));
    else
        StretchBlt(dest, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, canvas.CopyMode());
}

void TBitmap::LoadFromStream(TStream& stream) {
    BITMAPFILEHEADER fh;
    stream.ReadBuffer(&fh, sizeof fh);
    // The value is the letters "BM" read as a little-endian word.
    if (fh.bfType != 0x4D42) throw EInvalidGraphic("Bitmap image is not valid");
    // The lower bound is the 14-byte file header plus a 40-byte info header, 54 in all, which
    // keeps the header copy further down inside the buffer.
    if (fh.bfSize < sizeof fh + 40 || fh.bfSize > MaxBitmapFileSize) throw EInvalidGraphic("Bitmap image is not valid");
    std::string bytes(reinterpret_cast<const char*>(&fh), sizeof fh);
    bytes += ReadBytes(stream, uint32_t(fh.bfSize - sizeof fh));
    std::string why;
    // Decoding happens before the current image is touched, so a malformed file throws and leaves
    // the bitmap as it was.
    HBITMAP loaded = velmora::gdi::BitmapFromDib(bytes.data(), bytes.size(), &why);
    if (!loaded) throw EInvalidGraphic("Bitmap image is not valid: " + why);
    BITMAPINFOHEADER h;
    std::memcpy(&h, bytes.data() + sizeof fh, sizeof h);
    const TPixelFormat format = FormatOfBits(h.biBitCount);
    FreeContext();
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    if (format == pf1bit) {
        // The decoded bitmap is installed for a moment as a 32-bit image, so that NewImage reduces
        // it to one bit and deletes it.
        FHandle = loaded;
        FWidth = h.biWidth;
        // A negative height marks a top-down file: -16 means 16 rows.
        FHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        FPixelFormat = pf32bit;
        NewImage(FWidth, FHeight, pf1bit);
    } else {
        // Into a DIB section, so scan lines are the bitmap's own memory.
        FWidth = 0;
        FHeight = 0;
        TPixelAccess px = BitmapPixels(loaded);
        FPixelFormat = format;
        NewImage(px.Width, px.Height, format);
        TPixelAccess to = BitmapPixels(FHandle);
        for (int y = 0; y < px.Height; ++y) std::memcpy(to.Row(y), px.Row(y), size_t(px.Width) * 4);
        DeleteObject(loaded);
    }
    Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
    // The 4-bit and 8-bit formats are written as 24 bits, so a loaded 8-bit file is not saved at
    // its original depth.
    const int bits = FPixelFormat == pf1bit ? 1 : FPixelFormat == pf32bit || FPixelFormat == pfDevice ? 32 : 24;
    TPixelAccess px = BitmapPixels(FHandle);
    const std::string out = velmora::gdi::BitmapFileBytes(FWidth, FHeight, bits,
                                                          [&](int x, int y) { return px ? px.At(x, y) : 0u; });
    stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// Reads a four-byte length followed by a complete bitmap file, the layout WriteData produces. A
// length of zero stands for an empty bitmap.
void TBitmap::ReadData(TStream& stream) {
    uint32_t size = 0;
    stream.ReadBuffer(&size, 4);
    if (size == 0) {
        Assign(nullptr);
        return;
    }
    if (size > MaxBitmapFileSize) throw EInvalidGraphic("Bitmap image is not valid");
    // Taking the whole block out first leaves the outer stream just past it, even if the size
    // inside the bitmap header is smaller than the block.
    TStringStream bytes(ReadBytes(stream, size));
    LoadFromStream(bytes);
}

void TBitmap::WriteData(TStream& stream) {
    // The length precedes the data, so the file is built in memory to learn its size.
    TMemoryStream bytes;
    if (!Empty()) SaveToStream(bytes);
    const uint32_t size = uint32_t(bytes.Size());
    stream.WriteBuffer(&size, 4);
    if (size) stream.WriteBuffer(bytes.Memory(), size);
}

void TBitmap::LoadFromResourceName(HMODULE module, std::string_view name) {
    HBITMAP b = LoadBitmapA(module, name);
    if (!b) throw EResNotFound("Resource " + std::string(name) + " not found");
    TPixelAccess px = BitmapPixels(b);
    // Dropping the old image first keeps NewImage from copying its pixels into the new one.
    NewImage(0, 0, pfDevice);
    NewImage(px.Width, px.Height, pfDevice);
    TPixelAccess to = BitmapPixels(FHandle);
    for (int y = 0; y < px.Height; ++y) std::memcpy(to.Row(y), px.Row(y), size_t(px.Width) * 4);
    DeleteObject(b);
    Changed();
}

TMemoryBitmapCanvas::~TMemoryBitmapCanvas() { FreeContext(); }

void TMemoryBitmapCanvas::FreeContext() {
    // The check comes first so that asking for the handle does not create a context merely to
    // destroy it.
    HDC dc = HandleAllocated() ? Handle() : nullptr;
    if (!dc) return;
    DeselectHandles();
    // Putting the original bitmap back frees the canvas's bitmap from the context, so its owner
    // can delete it or select it elsewhere.
    if (FOldBitmap) SelectObject(dc, FOldBitmap);
    FOldBitmap = nullptr;
    SetHandle(nullptr);
    DeleteDC(dc);
}

void TMemoryBitmapCanvas::CreateHandle() {
    HDC dc = CreateCompatibleDC(nullptr);
    // SelectObject returns the bitmap the new context came with, which FreeContext needs later.
    if (HBITMAP bitmap = CanvasBitmap()) FOldBitmap = SelectObject(dc, bitmap);
    SetHandle(dc);
}
