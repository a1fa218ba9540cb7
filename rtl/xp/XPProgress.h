#pragma once
// TXPProgressBar: the progress bar of long operations. Classic look: a sunken edge with chunks in
// the highlight colour, or a smooth bar; emulated XP look: the trough and chunk skins.
#include "platform/vcl/ComCtrls.h"
#include "rtl/xp/XPControls.h"

#include <memory>

class TAlphaImage;

// The four skins, made by the first bar and freed at unit finalization.
struct TProgressSkins {
    std::unique_ptr<TAlphaImage> BarHorz, BarVert, ChunkHorz, ChunkVert;
    ~TProgressSkins();
};
void LoadProgressSkins();
const TProgressSkins& ProgressSkins();
void FreeProgressSkins();

class TXPProgressBar : public TXPCustomControl {
public:
    explicit TXPProgressBar(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    int Min() const { return FMin; }
    void SetMin(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    // Kept within Min..Max, except while both are 0.
    int Position() const { return FPosition; }
    void SetPosition(int value);
    TProgressBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TProgressBarOrientation value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool value);
    // Kept for form files; the bar never reads it.
    int Step() const { return FStep; }
    void SetStep(int value) { FStep = value; }

    // The number of chunks the bar shows, for a bar length and a chunk pitch.
    static int ChunkCount(int position, int min, int max, int length, int pitch);

protected:
    void Paint() override;
    void UpdatePosition();

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    TProgressBarOrientation FOrientation = pbHorizontal;
    bool FSmooth = false;
    int FStep = 0;
};
