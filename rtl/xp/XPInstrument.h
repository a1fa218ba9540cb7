#pragma once
// TXPSmoothLabel: a label whose text is always anti-aliased, with an optional "..." at the end
// of a caption too long for it.
#include "rtl/xp/XPLabels.h"

class TXPSmoothLabel : public TXPCustomLabel {
public:
    explicit TXPSmoothLabel(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool EndEllipsis() const { return EllipsisPosition() == epEndEllipsis; }
    void SetEndEllipsis(bool value) { SetEllipsisPosition(value ? epEndEllipsis : epNone); }
};
