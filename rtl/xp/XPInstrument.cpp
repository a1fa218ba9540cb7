/*
 * Narrows the general label to one that starts out smoothed and reduces the choice of ellipsis to
 * a Boolean property.
 */
#include "rtl/xp/XPInstrument.h"

#include "platform/vcl/TypInfo.h"

namespace {
void SmoothLabelProperties(TPropertyList& l) {
    using T = TXPSmoothLabel;
    // Stored as EllipsisPosition: true sets epEndEllipsis, and any other position reads as false.
    l.Bool<T>("EndEllipsis", &T::EndEllipsis, &T::SetEndEllipsis);
}
}  // namespace

const TClassInfo TXPSmoothLabel::Class =
    ClassInfoOf<TXPSmoothLabel>("TXPSmoothLabel", &TXPCustomLabel::Class, SmoothLabelProperties);

TXPSmoothLabel::TXPSmoothLabel(TComponent* owner) : TXPCustomLabel(owner) {
    SetSmoothDraw(true);
    SetEllipsisPosition(epNone);
}

namespace {
const TClassRegistration XPInstrumentRegistration({&TXPSmoothLabel::Class});
}  // namespace
