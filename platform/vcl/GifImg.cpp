/*
 * Decodes a GIF into one full-screen 32-bit bitmap per frame and plays the frames with a window
 * timer. LoadFromStream hands the bytes to Decode, which composes the frames in file order,
 * because each builds on what the one before left behind. The result is held through a shared
 * pointer, so Assign shares the frames while each picture keeps its own frame index and timer.
 * UpdateTimer must run after a change to the data, the frame or FAnimate, since it starts,
 * restarts or stops the timer from all three.
 */
#include "platform/vcl/GifImg.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageQueue.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

const TClassInfo TGIFImage::Class = ClassInfoOf<TGIFImage>("TGIFImage", &TGraphic::Class);

namespace {

TGraphic* NewGifGraphic() { return new TGIFImage; }
const TGraphicClassInfo GifClassInfo{"TGIFImage", &NewGifGraphic};

struct TGifImgRegistration {
    TGifImgRegistration() { TPicture::RegisterFileFormat("gif", "GIF Image", TGIFImage::GraphicClassOf()); }
    // Takes the same class pointer that was registered, so the format goes when this object is
    // destroyed.
    ~TGifImgRegistration() { TPicture::UnregisterGraphicClass(TGIFImage::GraphicClassOf()); }
} GifImgRegistration;

// Files beyond this, and screens beyond this many pixels, are refused before anything is reserved.
constexpr int64_t MaxFileSize = 64 << 20;
constexpr int64_t MaxScreenPixels = 16 << 20;
// Counts 4 bytes a pixel over all frames. A 4096 by 4096 screen takes 64 MB a frame, so eight such
// frames pass and nine are refused.
constexpr int64_t MaxDecodedBytes = int64_t(512) << 20;
constexpr int MinDelayMs = 20;
constexpr int SlowDelayMs = 100;

struct TGifReader {
    const std::string* Bytes;
    size_t At = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
    auto* reader = static_cast<TGifReader*>(gif->UserData);
    // At never passes the end, so the subtraction cannot wrap. At the end of the data the count is
    // 0, which the decoder takes as a failed read.
    const size_t n = std::min<size_t>(size_t(std::max(count, 0)), reader->Bytes->size() - reader->At);
    std::memcpy(buffer, reader->Bytes->data() + reader->At, n);
    reader->At += n;
    return int(n);
}

struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Colours drawn here are fully opaque, so the premultiplied channels equal the plain ones: pure
// red is 0xFFFF0000. No drawn pixel can be 0, which leaves 0 to mean transparent.
uint32_t Premultiplied(const GifColorType& c) { return 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue; }

}  // namespace

TGraphicClass TGIFImage::GraphicClassOf() { return &GifClassInfo; }

TGIFImage::TGIFImage() = default;

TGIFImage::~TGIFImage() {
    // The window's handler holds a pointer to this object, so it must not outlive it.
    if (FTimerTarget) velmora::win::DeallocateHWnd(FTimerTarget);
}

void TGIFImage::Assign(const TPersistent* source) {
    if (auto* gif = dynamic_cast<const TGIFImage*>(source)) {
        FData = gif->FData;
        FFrame = std::min(gif->FFrame, std::max(0, FrameCount() - 1));
        FTransparent = gif->FTransparent;
        FAnimate = gif->FAnimate;
        UpdateTimer();
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

std::shared_ptr<const TGIFImage::TFrames> TGIFImage::Decode(std::string bytes) {
    // The reader points at bytes, which therefore stay in place until the frames are decoded and
    // are moved into the result at the end.
    TGifReader reader{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) throw EInvalidGraphic(std::string("GIF image is not valid: ") + GifErrorString(error));
    const int width = gif->SWidth, height = gif->SHeight;
    // Tested before DGifSlurp reads the images. The product is taken in 64 bits, so large sides
    // cannot overflow it.
    if (width <= 0 || height <= 0 || int64_t(width) * height > MaxScreenPixels)
        throw EInvalidGraphic("GIF image is not valid: no image of a usable size");
    if (DGifSlurp(gif.get()) != GIF_OK)
        throw EInvalidGraphic(std::string("GIF image is not valid: ") + GifErrorString(gif->Error));
    if (gif->ImageCount <= 0) throw EInvalidGraphic("GIF image is not valid: no image of a usable size");
    // Every frame becomes a bitmap of the screen's size: many frames of a large screen are refused.
    if (int64_t(width) * height * 4 * gif->ImageCount > MaxDecodedBytes)
        throw EInvalidGraphic("GIF image is not valid: its frames decode to more than " +
                              std::to_string(MaxDecodedBytes >> 20) + " MB");

    auto data = std::make_shared<TFrames>();
    data->Width = width;
    data->Height = height;
    if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
        // TColor has red in the lowest byte, the reverse of the pixels made by Premultiplied.
        data->Background = TColor(c.Red | (c.Green << 8) | (c.Blue << 16));
    }

    // The logical screen the frames are drawn onto, transparent at the start.
    std::vector<uint32_t> screen(size_t(width) * height, 0), saved;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // These values hold for a frame without a graphics control block: no disposal, no delay
        // and no transparent index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), i, &control);
        // A frame's own colour table goes before the one shared by the file.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (!map) throw EInvalidGraphic("GIF image is not valid: a frame has no colour table");
        // Must be taken before the frame is drawn, as this is the screen that comes back once it
        // has been shown.
        if (control.DisposalMode == DISPOSE_PREVIOUS) saved = screen;

        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            // A frame may reach outside the screen; the parts beyond it are skipped here and for
            // each column below.
            const int sy = d.Top + y;
            if (sy < 0 || sy >= height) continue;
            for (int x = 0; x < d.Width; ++x) {
                const int sx = d.Left + x;
                if (sx < 0 || sx >= width) continue;
                const int index = image.RasterBits[size_t(y) * d.Width + x];
                if (index == control.TransparentColor) {
                    data->HasTransparency = true;
                    // The pixel is left as it was, so the earlier frames show through.
                    continue;
                }
                if (index >= map->ColorCount) continue;
                screen[size_t(sy) * width + sx] = Premultiplied(map->Colors[index]);
            }
        }
        // Also catches pixels that no frame has covered yet. It runs before the disposal, so it
        // judges the screen as this frame shows it.
        if (std::find(screen.begin(), screen.end(), 0u) != screen.end()) data->HasTransparency = true;

        auto frame = std::make_unique<TBitmap>();
        frame->SetPixelFormat(pf32bit);
        frame->SetSize(width, height);
        for (int y = 0; y < height; ++y) std::memcpy(frame->ScanLine(y), &screen[size_t(y) * width], size_t(width) * 4);
        data->Frames.push_back(std::move(frame));
        // The file counts in hundredths of a second. A DelayTime of 2 gives 20 ms and is kept; 0
        // or 1 falls below the minimum and becomes 100 ms.
        const int delay = control.DelayTime * 10;
        data->Delays.push_back(delay < MinDelayMs ? SlowDelayMs : delay);

        // Disposal comes after the copy into the bitmap, so it affects the next frame and not this
        // one. The area becomes transparent, not the background colour.
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = std::max(0, d.Top); y < std::min(height, d.Top + d.Height); ++y)
                for (int x = std::max(0, d.Left); x < std::min(width, d.Left + d.Width); ++x) screen[size_t(y) * width + x] = 0;
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            screen = saved;
        }
    }
    data->Bytes = std::move(bytes);
    return data;
}

void TGIFImage::LoadFromStream(TStream& stream) {
    const int64_t size = stream.Size() - stream.Position();
    if (size <= 0 || size > MaxFileSize) throw EInvalidGraphic("GIF image is not valid: no data or too large");
    std::string bytes(size_t(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    // Decode throws on bad data before any member has changed, so a failed load keeps the old
    // picture.
    std::shared_ptr<const TFrames> data = Decode(std::move(bytes));
    FData = std::move(data);
    FFrame = 0;
    FTransparent = FData->HasTransparency;
    UpdateTimer();
    Changed();
}

void TGIFImage::SaveToStream(TStream& stream) {
    // The bytes are written as they were loaded, without encoding again; an empty picture writes
    // nothing.
    if (FData) stream.WriteBuffer(FData->Bytes.data(), int64_t(FData->Bytes.size()));
}

void TGIFImage::SetFrameIndex(int index) {
    // With no frames the upper bound would be -1, so it is held at 0 to keep the range valid.
    const int clamped = std::clamp(index, 0, std::max(0, FrameCount() - 1));
    if (clamped == FFrame) return;
    FFrame = clamped;
    UpdateTimer();
    Changed();
}

int TGIFImage::FrameDelay(int index) const {
    return FData && index >= 0 && index < FrameCount() ? FData->Delays[size_t(index)] : 0;
}

TBitmap* TGIFImage::Frame(int index) const {
    // The bitmap still belongs to the shared data: drawing on it would show in each picture
    // assigned from this one.
    return FData && index >= 0 && index < FrameCount() ? FData->Frames[size_t(index)].get() : nullptr;
}

void TGIFImage::SetAnimate(bool value) {
    if (FAnimate == value) return;
    FAnimate = value;
    UpdateTimer();
}

// One timer per picture, set anew for each frame's own delay.
void TGIFImage::UpdateTimer() {
    const bool running = FAnimate && FrameCount() > 1;
    if (!running) {
        // The window is kept for the next start; the destructor frees it.
        if (FTimerTarget) KillTimer(FTimerTarget, 1);
        return;
    }
    if (!FTimerTarget)
        FTimerTarget = velmora::win::AllocateHWnd([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_TIMER) Step();
            return 0;
        });
    // Setting the same timer id again replaces the running timer, so a frame chosen by hand also
    // gets its full delay.
    SetTimer(FTimerTarget, 1, UINT(FrameDelay(FFrame)), nullptr);
}

void TGIFImage::Step() {
    // KillTimer does not remove a WM_TIMER already in the queue, so one may arrive after the
    // animation has stopped.
    if (!FAnimate || FrameCount() < 2) return;
    // Wraps to the start: after frame 4 of five, (4 + 1) % 5 is 0.
    FFrame = (FFrame + 1) % FrameCount();
    UpdateTimer();
    Changed();
}

void TGIFImage::Draw(TCanvas& canvas, const RECT& rect) {
    TBitmap* frame = Frame(FFrame);
    if (!frame) return;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    HDC dest = canvas.Handle();
    // The background colour goes under the frame and shows wherever its pixels are transparent.
    if (!Transparent()) {
        HBRUSH brush = CreateSolidBrush(ColorToRGB(FData->Background));
        FillRect(dest, &rect, brush);
        DeleteObject(brush);
    }
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(dest, rect.left, rect.top, w, h, frame->Canvas().Handle(), 0, 0, frame->Width(), frame->Height(), blend);
}
