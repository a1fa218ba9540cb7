/*
 * Checks TGIFImage with GIF files that giflib encodes in memory. EncodeGif turns a list of frame
 * specs into file bytes, ThreeFrames fixes the animation that several tests share, and the
 * fixture's Load decodes such bytes through LoadFromStream. The tests then look at composed
 * pixels, frame delays, animation driven by the virtual clock, drawing on a canvas, and input that
 * must be refused. The numbers they expect follow from the specs in ThreeFrames, so a change there
 * has to be carried through them.
 */
#include "platform/vcl/GifImg.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace velmora;
using namespace velmora::vcl::test;

namespace {

// One frame to encode: its rectangle, colour indexes, delay in 1/100 s, disposal and
// transparent index.
struct TFrameSpec {
    int Left, Top, Width, Height;
    // Width * Height indexes, row by row without padding. EncodeGif steps by y * Width and doesn't
    // check the size, so a short vector would be read past its end.
    std::vector<GifByteType> Pixels;
    int Delay;
    int Disposal;
    // A palette index, or NO_TRANSPARENT_COLOR where the frame is fully opaque.
    int Transparent;
};

// giflib's output callback. UserData is the string given to EGifOpen; giflib takes a return value
// other than count as a failed write.
int WriteToString(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(count));
    return count;
}

// A GIF of a 4 x 4 screen (unless told otherwise) with the palette black, red, green, blue;
// background index 0. Written step by step: giflib's EGifSpew never frees the saved images and
// colour map it is given.
std::string EncodeGif(const std::vector<TFrameSpec>& frames, int screenWidth = 4, int screenHeight = 4) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToString, &error);
    const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // giflib makes colour maps only for a power of two entries, so a fifth colour would mean
    // growing the palette to eight.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects GIF89a, the version that has graphics control extensions. It must come before the
    // screen descriptor, which writes the version into the header.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(GIF_OK, EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map));  // copies the map
    GifFreeMapObject(map);
    for (const TFrameSpec& f : frames) {
        GraphicsControlBlock control{f.Disposal, false, f.Delay, f.Transparent};
        GifByteType extension[4];
        // A graphics control extension applies to the image that follows it, so it is written
        // before the image descriptor.
        const size_t length = EGifGCBToExtension(&control, extension);
        EXPECT_EQ(GIF_OK, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension));
        EXPECT_EQ(GIF_OK, EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, false, nullptr));
        // EGifPutLine wants a writable line and may mask its values in place, while the spec is
        // const.
        std::vector<GifByteType> pixels = f.Pixels;
        for (int y = 0; y < f.Height; ++y) EXPECT_EQ(GIF_OK, EGifPutLine(gif, pixels.data() + y * f.Width, f.Width));
    }
    // Closing writes the trailer and frees gif, so the string is a complete file only after this
    // call.
    EXPECT_EQ(GIF_OK, EGifCloseFile(gif, &error));
    return out;
}

// The pixel as 0xAARRGGBB.
uint32_t At(TBitmap* frame, int x, int y) { return frame->ScanLine(y)[x]; }

// Alpha counts in these comparisons: a clear pixel is 0, whereas an opaque black one would be
// 0xFF000000.
constexpr uint32_t Clear = 0, Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

// Two frames: a red screen with a transparent top-left pixel, then a green 2 x 2 square at
// (1, 1) whose frame is disposed to the background, then a blue pixel at (3, 3).
std::string ThreeFrames() {
    std::vector<GifByteType> first(16, 1);
    // Index 0 is also this frame's transparent index, so the pixel stays clear although the
    // palette makes it black.
    first[0] = 0;
    return EncodeGif({{0, 0, 4, 4, first, 0, DISPOSE_DO_NOT, 0},
                      {1, 1, 2, 2, {2, 2, 2, 2}, 25, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR},
                      {3, 3, 1, 1, {3}, 1, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR}});
}

class GifImageTest : public VclTest {
protected:
    // The stream ends with this call, so the picture must have read what it needs by then. A load
    // error leaves as an exception and fails the calling test.
    std::unique_ptr<TGIFImage> Load(const std::string& bytes) {
        auto gif = std::make_unique<TGIFImage>();
        TStringStream stream(bytes);
        gif->LoadFromStream(stream);
        return gif;
    }
};

TEST_F(GifImageTest, FramesAreComposedWithTransparencyAndDisposal) {
    auto gif = Load(ThreeFrames());
    // Asserted, because the checks below go on to ask for frames up to index 2.
    ASSERT_EQ(3, gif->FrameCount());
    EXPECT_EQ(4, gif->Width());
    EXPECT_EQ(4, gif->Height());
    EXPECT_TRUE(gif->Transparent());
    // Frame 0: red, its transparent index left clear.
    EXPECT_EQ(Clear, At(gif->Frame(0), 0, 0));
    EXPECT_EQ(Red, At(gif->Frame(0), 3, 3));
    // Frame 1 draws over frame 0.
    EXPECT_EQ(Green, At(gif->Frame(1), 1, 1));
    EXPECT_EQ(Green, At(gif->Frame(1), 2, 2));
    EXPECT_EQ(Red, At(gif->Frame(1), 3, 0));
    EXPECT_EQ(Clear, At(gif->Frame(1), 0, 0));
    // Frame 1 was disposed to the background: its square is clear under frame 2.
    EXPECT_EQ(Clear, At(gif->Frame(2), 1, 1));
    // Disposal clears only the frame's own rectangle, so red from frame 0 survives outside the
    // square.
    EXPECT_EQ(Red, At(gif->Frame(2), 0, 3));
    EXPECT_EQ(Blue, At(gif->Frame(2), 3, 3));
}

// Files store hundredths of a second and FrameDelay gives milliseconds: 25 becomes 250, while 0
// and 1 are both raised to 100.
TEST_F(GifImageTest, DelaysTooShortToShowCountAsATenthOfASecond) {
    auto gif = Load(ThreeFrames());
    EXPECT_EQ(100, gif->FrameDelay(0));  // 0
    EXPECT_EQ(250, gif->FrameDelay(1));
    EXPECT_EQ(100, gif->FrameDelay(2));  // 10 ms
    // An index past the last frame gives 0 and doesn't raise.
    EXPECT_EQ(0, gif->FrameDelay(3));
}

TEST_F(GifImageTest, AnimationStepsOnTheVirtualClockAndRepaintsItsImage) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    TImage image(&form);
    image.SetParent(&form);
    image.SetBounds(0, 0, 4, 4);
    auto gif = Load(ThreeFrames());
    image.Picture()->SetGraphic(gif.get());
    // The steps below act on the graphic that the picture holds, not on gif.
    auto* shown = dynamic_cast<TGIFImage*>(image.Picture()->Graphic());
    ASSERT_NE(nullptr, shown);
    form.Show();
    Pump();
    int changes = 0;
    // Set after the form is shown, so that only changes from here on are counted.
    image.Picture()->OnChange = [&](TObject*) { ++changes; };

    FClock.Advance(500);
    Pump();
    EXPECT_EQ(0, shown->FrameIndex()) << "not animating yet";

    shown->SetAnimate(true);
    // 99 ms is one short of frame 0's delay of 100, so the next single millisecond must make the
    // step.
    FClock.Advance(99);
    Pump();
    EXPECT_EQ(0, shown->FrameIndex());
    FClock.Advance(1);
    Pump();
    EXPECT_EQ(1, shown->FrameIndex());
    EXPECT_EQ(1, changes);
    FClock.Advance(250);
    Pump();
    EXPECT_EQ(2, shown->FrameIndex());
    FClock.Advance(100);
    Pump();
    EXPECT_EQ(0, shown->FrameIndex()) << "it starts again after the last frame";

    shown->SetAnimate(false);
    FClock.Advance(1000);
    Pump();
    EXPECT_EQ(0, shown->FrameIndex());
    // One change for each step, 0 to 1, 1 to 2 and 2 to 0; switching the animation on or off adds
    // none.
    EXPECT_EQ(3, changes);
}

TEST_F(GifImageTest, DrawingShowsTheCurrentFrameOverTheCanvas) {
    auto gif = Load(ThreeFrames());
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(8, 8);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(RECT{0, 0, 8, 8});
    gif->SetFrameIndex(2);
    target.Canvas().Draw(2, 2, gif.get());
    // Drawn at (2, 2), the picture's pixel (x, y) lands on target (x + 2, y + 2), so this is its
    // clear corner (0, 0). The mask drops the target's alpha byte.
    EXPECT_EQ(0xFFFFFFu, target.ScanLine(2)[2] & 0xFFFFFF) << "a transparent pixel shows the canvas";
    EXPECT_EQ(0xFF0000u, target.ScanLine(5)[2] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, target.ScanLine(5)[5] & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, target.ScanLine(1)[1] & 0xFFFFFF) << "nothing outside the picture";

    gif->SetTransparent(false);
    gif->SetFrameIndex(0);
    target.Canvas().Draw(2, 2, gif.get());
    EXPECT_EQ(0x000000u, target.ScanLine(2)[2] & 0xFFFFFF) << "an opaque picture shows its background colour";
}

TEST_F(GifImageTest, BadDataRaisesAndLeavesThePictureAsItWas) {
    auto gif = Load(ThreeFrames());
    const std::string whole = ThreeFrames();
    // The last case starts like a good file and breaks off later, so a loader that replaced its
    // frames while still decoding would fail the count below.
    const std::string cases[] = {"", "GIF89a", "not a picture at all", whole.substr(0, whole.size() / 2)};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        TStringStream stream(bytes);
        EXPECT_THROW(gif->LoadFromStream(stream), EInvalidGraphic);
        EXPECT_EQ(3, gif->FrameCount());
    }
}

TEST_F(GifImageTest, ScreensAndFramesBeyondWhatCanBeDecodedAreRefused) {
    // A small file may declare a huge screen, or many frames that each become a bitmap of it.
    const TFrameSpec dot{0, 0, 1, 1, {1}, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR};
    // Each frame is a single dot, so the files stay small whatever they declare. A 1024 x 1024
    // frame takes 4 MB at four bytes a pixel: 128 frames make exactly 512 MB and the 129th goes
    // over.
    struct Case {
        int Width, Height, Frames;
        bool Loads;
    } cases[] = {
        {2048, 2048, 1, true},
        {4096, 4097, 1, false},    // beyond the screen's pixels
        {30000, 30000, 1, false},  // declared, never reserved
        {256, 256, 16, true},
        {1024, 1024, 129, false},  // each frame fits, all of them pass 512 MB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " x " + std::to_string(c.Frames));
        const std::string bytes = EncodeGif(std::vector<TFrameSpec>(size_t(c.Frames), dot), c.Width, c.Height);
        TGIFImage gif;
        TStringStream stream(bytes);
        if (c.Loads) {
            EXPECT_NO_THROW(gif.LoadFromStream(stream));
            EXPECT_EQ(c.Frames, gif.FrameCount());
        } else {
            EXPECT_THROW(gif.LoadFromStream(stream), EInvalidGraphic);
            EXPECT_EQ(0, gif.FrameCount());
        }
    }
}

TEST_F(GifImageTest, PicturesLoadGifFilesByTheirExtensionAndSaveTheSameBytes) {
    const std::string bytes = ThreeFrames();
    // The capital extension also checks that the lookup ignores case.
    const std::string file = testing::TempDir() + "gifimg_test.GIF";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the picture loads them.
    std::ofstream(file, std::ios::binary) << bytes;
    TPicture picture;
    picture.LoadFromFile(file);
    auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
    ASSERT_NE(nullptr, gif);
    EXPECT_EQ(3, gif->FrameCount());
    TStringStream saved("");
    gif->SaveToStream(saved);
    // Saving must give back the loaded bytes; encoding the frames afresh could produce a different
    // file for the same picture.
    EXPECT_EQ(bytes, saved.DataString());
    std::filesystem::remove(file);
}

}  // namespace
