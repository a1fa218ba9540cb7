/*
 * Declares a window control whose state is a few plain values, read through inline getters. The
 * setters that affect the picture live in the source file, where they also repaint; painting and
 * message handling override the base window's.
 */
#pragma once
// The progress bar: a sunken frame filled in blocks, or smoothly, up to Position of Min..Max.
#include "platform/vcl/Controls.h"

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    int Min() const { return FMin; }
    void SetMin(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    int Position() const { return FPosition; }
    void SetPosition(int value);
    int Step() const { return FStep; }
    // No repaint, as the step is not drawn; StepIt reads it on its next call.
    void SetStep(int value) { FStep = value; }
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool value);
    TProgressBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TProgressBarOrientation value);
    void StepIt();
    void StepBy(int delta);

    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

protected:
    void PaintWindow(HDC dc) override;

private:
    // These defaults already satisfy FMin <= FPosition <= FMax, the order the range setters
    // restore after a change.
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStep = 10;
    bool FSmooth = false;
    TProgressBarOrientation FOrientation = pbHorizontal;
};
