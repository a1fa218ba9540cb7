#pragma once
// GIF pictures, decoded with giflib: every frame is composed at load (transparency and the
// disposal methods applied) into a 32-bit bitmap of the logical screen's size. An animated
// picture steps through its frames on a timer of the process clock while Animate is on, and
// tells its picture (and so the TImage showing it) after every step.
#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class TGIFImage : public TGraphic {
public:
    TGIFImage();
    ~TGIFImage() override;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    static TGraphicClass GraphicClassOf();
    TGraphicClass GraphicClass() const override { return GraphicClassOf(); }
    void Assign(const TPersistent* source) override;

    void Draw(TCanvas& canvas, const RECT& rect) override;
    bool Empty() const override { return !FData || FData->Frames.empty(); }
    int Width() const override { return FData ? FData->Width : 0; }
    int Height() const override { return FData ? FData->Height : 0; }
    // A GIF's size is its logical screen: it is not changed from outside.
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    // Raises EInvalidGraphic for anything giflib cannot read whole; the picture is then unchanged.
    void LoadFromStream(TStream& stream) override;
    // Writes the bytes it was loaded from.
    void SaveToStream(TStream& stream) override;

    int FrameCount() const { return FData ? int(FData->Frames.size()) : 0; }
    int FrameIndex() const { return FFrame; }
    // Shows the frame (clamped to the frames there are).
    void SetFrameIndex(int index);
    // Milliseconds the frame stays; a delay of 0 or 10 ms counts as 100 ms, as browsers show it.
    int FrameDelay(int index) const;
    // The composed frame, premultiplied; nil when out of range.
    TBitmap* Frame(int index) const;

    bool Animate() const { return FAnimate; }
    // On: the frames follow each other from the current one, endlessly; off: the current frame stays.
    void SetAnimate(bool value);
    // The colour drawn under transparent pixels when the picture is not transparent.
    TColor BackgroundColor() const { return FData ? FData->Background : clNone; }

private:
    struct TFrames {
        int Width = 0;
        int Height = 0;
        TColor Background = clBlack;
        bool HasTransparency = false;
        std::vector<std::unique_ptr<TBitmap>> Frames;
        std::vector<int> Delays;
        std::string Bytes;
    };
    void Step();
    void UpdateTimer();
    static std::shared_ptr<const TFrames> Decode(std::string bytes);

    std::shared_ptr<const TFrames> FData;
    int FFrame = 0;
    bool FAnimate = false;
    HWND FTimerTarget = nullptr;
};
