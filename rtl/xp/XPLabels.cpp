/*
 * Draws a label with an optional picture beside its text, in one of three directions, and lets it
 * react to the pointer and open a link. The text lives twice, as UTF-16 in FUnicodeText for
 * drawing and as UTF-8 in Caption, and CM_TEXTCHANGED keeps the two together. Hot tracking changes
 * the label's real font and cursor, so their normal values are held in the FSaved fields, which
 * Dispatch refreshes only while FTracking is off. DoDrawText both measures and paints, so a setter
 * that affects the size calls AdjustBounds before it repaints.
 */
#include "rtl/xp/XPLabels.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Shell.h"
#include "rtl/Rt_Navigation.h"
#include "rtl/xp/XPBitmapUtils.h"
#include "rtl/xp/XPGraphics.h"

#include <cstdio>

// The program supplies these two. FollowLink tests them before each call, so a navigating link
// does nothing while its procedure is not set.
TLabelNavigateProc LabelNavigateProc;
TLabelNavigateProc LabelNavigateNewWindowProc;

// ---- TXPHotTrack ----

namespace {
// The names stand in the order of TFontStyle, and position is all that ties a name to its value.
const std::vector<std::string> FontStyleNames{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

void HotTrackProperties(TPropertyList& l) {
    using T = TXPHotTrack;
    l.Bool<T>("TrackFontColor", [](T& h) { return h.TrackFontColor; }, [](T& h, bool v) { h.TrackFontColor = v; });
    // The name lookup is borrowed from TControl's Color, so that a form file can give a colour by
    // the same names here; HotCursor does likewise with Cursor.
    l.Int<T>("HotFontColor", [](T& h) { return h.HotFontColor; }, [](T& h, TColor v) { h.HotFontColor = v; })
        .IdentToInt = GetPropInfo(TControl::Class, "Color")->IdentToInt;
    l.Bool<T>("TrackFontStyle", [](T& h) { return h.TrackFontStyle; }, [](T& h, bool v) { h.TrackFontStyle = v; });
    l.SetOf<T, TFontStyle>("HotFontStyle", FontStyleNames, [](T& h) { return h.HotFontStyle; },
                           [](T& h, TFontStyles v) { h.HotFontStyle = v; });
    l.Bool<T>("TrackCursor", [](T& h) { return h.TrackCursor; }, [](T& h, bool v) { h.TrackCursor = v; });
    l.Int<T>("HotCursor", [](T& h) { return h.HotCursor; }, [](T& h, TCursor v) { h.HotCursor = v; }).IdentToInt =
        GetPropInfo(TControl::Class, "Cursor")->IdentToInt;
}
}  // namespace

const TClassInfo TXPHotTrack::Class = ClassInfoOf<TXPHotTrack>("TXPHotTrack", &TPersistent::Class, HotTrackProperties);

void TXPHotTrack::Assign(const TPersistent* source) {
    // A null source or one of another class fails the cast and is left to the base class.
    if (auto* other = dynamic_cast<const TXPHotTrack*>(source)) {
        TrackFontColor = other->TrackFontColor;
        HotFontColor = other->HotFontColor;
        TrackFontStyle = other->TrackFontStyle;
        HotFontStyle = other->HotFontStyle;
        TrackCursor = other->TrackCursor;
        HotCursor = other->HotCursor;
        return;
    }
    TPersistent::Assign(source);
}

// ---- TXPCustomLabel ----

const TClassInfo TXPCustomLabel::Class = ClassInfoOf<TXPCustomLabel>("TXPCustomLabel", &TCustomLabel::Class);

TXPCustomLabel::TXPCustomLabel(TComponent* owner)
    : TCustomLabel(owner),
      FGlyph(std::make_unique<TBitmap>()),
      FDisabledGlyph(std::make_unique<TBitmap>()),
      FHotTrack(std::make_unique<TXPHotTrack>()) {
    FControlStyle.Include(csDisplayDragImage);
    SetTransparent(true);
    // The saved values start as the label's own, so that a pointer leaving before any change is
    // recorded restores what was there.
    FSavedFontColor = FFont.Color();
    FSavedFontStyle = FFont.Style();
    FSavedParentFont = FParentFont;
    FSavedCursor = FCursor;
}

TXPCustomLabel::~TXPCustomLabel() = default;

void TXPCustomLabel::SetGlyph(const TBitmap* value) {
    FGlyph->Assign(value);
    // The disabled picture is derived from the new one, so it is rebuilt at once rather than when
    // the label is next painted.
    UpdateDisabledGlyph();
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetGlyphLayout(TXPGlyphLayout value) {
    if (FGlyphLayout == value) return;
    FGlyphLayout = value;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetHotTrack(const TXPHotTrack* value) {
    FHotTrack->Assign(value);
    Invalidate();
}

void TXPCustomLabel::SetOrientation(TXPTextOrientation value) {
    if (FOrientation == value) return;
    const bool wasVertical = FOrientation != xtoDefault;
    FOrientation = value;
    // Width and height change places only when the text turns between horizontal and vertical: a
    // label of 80 by 13 becomes 13 by 80. Going from one vertical direction to the other keeps the
    // bounds.
    if (wasVertical != (value != xtoDefault)) SetBounds(FLeft, FTop, FHeight, FWidth);
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetSmoothDraw(bool value) {
    if (FSmoothDraw == value) return;
    FSmoothDraw = value;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetSunkenDisabled(bool value) {
    if (FSunkenDisabled == value) return;
    FSunkenDisabled = value;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
    if (FEllipsisPosition == value) return;
    FEllipsisPosition = value;
    Invalidate();
}

void TXPCustomLabel::SetUnicodeText(const std::u16string& value) {
    if (FUnicodeText == value) return;
    FUnicodeText = value;
    AdjustBounds();
    // SetCaption brings CM_TEXTCHANGED, whose handler would overwrite FUnicodeText with the text
    // converted to UTF-8 and back. The flag keeps the exact value given here, and is cleared on an
    // exception so that later captions are taken over again.
    FSettingUnicodeText = true;
    try {
        SetCaption(velmora::rtl::Utf16ToUtf8(value));
    } catch (...) {
        FSettingUnicodeText = false;
        throw;
    }
    FSettingUnicodeText = false;
}

std::string TXPCustomLabel::GetLabelText() const { return velmora::rtl::Utf16ToUtf8(FUnicodeText); }

void TXPCustomLabel::UpdateDisabledGlyph() {
    FDisabledGlyph->Assign(FGlyph.get());
    // An empty picture has no pixels to convert, so only the empty copy is kept.
    if (FDisabledGlyph->Empty()) return;
    FDisabledGlyph->SetPixelFormat(pf32bit);
    if (FSunkenDisabled)
        GrayscaleBitmap32(*FDisabledGlyph);
    else
        DisabledBitmap32(*FDisabledGlyph);
}

void TXPCustomLabel::Loaded() {
    TCustomLabel::Loaded();
    // A form file fills the Glyph object directly and does not pass through SetGlyph, so the
    // disabled picture is made once loading is done.
    UpdateDisabledGlyph();
}

// Gives both the drawing flags and, through color, the text colour. Measuring and painting share
// it, so the size is worked out with the same wrapping, smoothing and direction as the text is
// drawn with.
int TXPCustomLabel::TextFlags(TColor& color) const {
    int flags = 0;
    color = FFont.Color();
    if (!FEnabled) {
        if (FSunkenDisabled)
            flags |= xtfDisabled;
        else
            color = clBtnFace;
    }
    if (FWordWrap) flags |= xtfWordWrap;
    if (!FShowAccelChar) flags |= xtfNoPrefix;
    if (FSmoothDraw) flags |= xtfSmooth;
    if (FOrientation == xtoVertical) flags |= xtfVertical;
    // Clockwise only refines vertical, so both flags are set.
    if (FOrientation == xtoVerticalClockwise) flags |= xtfVertical | xtfClockwise;
    return flags;
}

void TXPCustomLabel::DoDrawText(RECT& rect, UINT flags) {
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(&FFont);
    TColor color;
    const int textFlags = TextFlags(color);
    const bool vertical = FOrientation != xtoDefault;
    const int w = FGlyph->Width(), h = FGlyph->Height();
    const bool hasGlyph = !FGlyph->Empty() && w > 0 && h > 0;
    // Measuring leaves the label unpainted and returns the size in rect, keeping its upper left
    // corner. In the default direction a text of 50 by 13 with a picture of 16 by 16 needs 50 + 16
    // + 3 = 69 by 16: the widths add up and the larger height counts.
    if (flags & DT_CALCRECT) {
        POINT size{0, 0};
        MeasureXPText(canvas, rect, FUnicodeText, FFont, textFlags, FEllipsisPosition, size);
        const int extra = hasGlyph ? w + 3 : 0;
        if (!vertical) {
            size.x += extra;
            if (hasGlyph) size.y = std::max<LONG>(size.y, h);
        } else {
            size.y += extra;
            if (hasGlyph) size.x = std::max<LONG>(size.x, w);
        }
        rect = RECT{rect.left, rect.top, rect.left + size.x, rect.top + size.y};
        return;
    }
    // Painting uses the whole client area and does not look at the rect passed in.
    RECT r = ClientRect();
    if (hasGlyph) {
        TBitmap& picture = FEnabled ? *FGlyph : *FDisabledGlyph;
        POINT at{r.left, r.top};
        // Left means the start of the text, whichever way it runs, so the picture goes to the
        // bottom for xtoVertical and to the top for xtoVerticalClockwise. Each case also takes the
        // picture and a gap of 3 pixels off r, which leaves the rest for the text.
        if (FGlyphLayout == xglLeft) {
            switch (FOrientation) {
                case xtoDefault: at = {r.left, r.top}, r.left += w + 3; break;
                case xtoVertical: at = {r.left, r.bottom - h}, r.bottom -= h + 3; break;
                case xtoVerticalClockwise: at = {r.right - w, r.top}, r.top += h + 3; break;
            }
        } else {
            switch (FOrientation) {
                // In a label 69 wide a picture 16 wide lands at x = 69 - 16 = 53, and the text may
                // reach to x = 69 - 19 = 50.
                case xtoDefault: at = {r.right - w, r.top}, r.right -= w + 3; break;
                case xtoVertical: at = {r.left, r.top}, r.top += h + 3; break;
                case xtoVerticalClockwise: at = {r.right - w, r.bottom - h}, r.bottom -= h + 3; break;
            }
        }
        // The colour of the bottom left pixel is taken as the transparent one. It is read from the
        // picture actually drawn, since converting the disabled one may have changed it.
        const COLORREF key = ColorToRGB(picture.Canvas().Pixel(0, picture.Height() - 1));
        DrawTransparentBitmap(canvas.Handle(), at.x, at.y, w, h, picture.Canvas().Handle(), 0, 0, key);
    }
    DrawXPText(canvas, r, FUnicodeText, FFont, color, FAlignment, FLayout, textFlags, FEllipsisPosition);
}

void TXPCustomLabel::Paint() {
    RECT r = ClientRect();
    if (!Transparent()) {
        Canvas().Brush().SetColor(FColor);
        Canvas().Brush().SetStyle(bsSolid);
        Canvas().FillRect(r);
    }
    // A clear brush keeps the text from filling its own background over the parent's surface or
    // the colour just painted.
    Canvas().Brush().SetStyle(bsClear);
    DoDrawText(r, 0);
}

void TXPCustomLabel::Click() {
    TCustomLabel::Click();
    // The base click has already called OnClick, and FollowLink would call it again for xlsCustom,
    // so that style is left out here.
    if (FLinkStyle != xlsCustom) FollowLink();
}

void TXPCustomLabel::FollowLink() {
    // This comes before the style is looked at, so without an address not even xlsCustom does
    // anything.
    if (FLinkAddress.empty()) return;
    switch (FLinkStyle) {
        case xlsCustom:
            if (OnClick) OnClick(this);
            break;
        case xlsNavigate:
            if (LabelNavigateProc) LabelNavigateProc(FLinkAddress);
            break;
        case xlsNavigateInNewWindow:
            if (LabelNavigateNewWindowProc) LabelNavigateNewWindowProc(FLinkAddress);
            break;
        case xlsOpenExternally: {
            // Only web and mail addresses leave the program: a label must not start local files
            // or programs.
            if (!IsOpenablePortalAddress(FLinkAddress)) {
                std::fprintf(stderr, "Velmora: the label \"%s\" does not open \"%s\": only http, https, ftp and mailto "
                                     "addresses are opened\n",
                             Name().c_str(), FLinkAddress.c_str());
                break;
            }
            SHELLEXECUTEINFOA info;
            info.lpVerb = "open";
            info.lpFile = FLinkAddress.c_str();
            info.nShow = SW_SHOW;
            ShellExecuteEx(&info);
            break;
        }
    }
}

void TXPCustomLabel::MouseEntered() {
    // Changing the font or cursor below sends the same messages as a change made by code. Without
    // the flag Dispatch would save the hot values as the normal ones, and MouseLeft would have
    // nothing else to go back to.
    FTracking = true;
    try {
        if (FHotTrack->TrackFontColor) FFont.SetColor(FHotTrack->HotFontColor);
        if (FHotTrack->TrackFontStyle) FFont.SetStyle(FHotTrack->HotFontStyle);
        if (FHotTrack->TrackCursor) SetCursor(FHotTrack->HotCursor);
    } catch (...) {
        FTracking = false;
        throw;
    }
    FTracking = false;
}

void TXPCustomLabel::MouseLeft() {
    FTracking = true;
    try {
        if (FHotTrack->TrackFontColor) FFont.SetColor(FSavedFontColor);
        if (FHotTrack->TrackFontStyle) FFont.SetStyle(FSavedFontStyle);
        // This has to come last: setting the colour or style ends the link to the parent's font,
        // so restoring it earlier would be undone. With neither tracked the font was not touched,
        // and nothing needs restoring.
        if (FHotTrack->TrackFontColor || FHotTrack->TrackFontStyle) SetParentFont(FSavedParentFont);
        if (FHotTrack->TrackCursor) SetCursor(FSavedCursor);
    } catch (...) {
        FTracking = false;
        throw;
    }
    FTracking = false;
}

void TXPCustomLabel::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_TEXTCHANGED:
            // Updated before the base class sees the message, so anything it measures or draws in
            // response uses the new text.
            if (!FSettingUnicodeText) FUnicodeText = velmora::rtl::Utf8ToUtf16(Caption());
            TCustomLabel::Dispatch(message);
            return;
        case CM_MOUSEENTER:
            TCustomLabel::Dispatch(message);
            // A disabled label does not turn hot, but leaving is handled in either state, because
            // the label may have been disabled while the pointer was over it.
            if (FEnabled) MouseEntered();
            return;
        case CM_MOUSELEAVE:
            TCustomLabel::Dispatch(message);
            MouseLeft();
            return;
        case CM_FONTCHANGED:
            TCustomLabel::Dispatch(message);
            // A font set by code no longer follows the parent's: that is restored too, or leaving
            // would bring the parent's font back over the colour just set.
            if (!FTracking) {
                FSavedFontColor = FFont.Color();
                FSavedFontStyle = FFont.Style();
                FSavedParentFont = FParentFont;
            }
            return;
        case CM_PARENTFONTCHANGED:
            TCustomLabel::Dispatch(message);
            // The label may have joined or left the parent's font, and MouseLeft must restore the
            // latest choice.
            if (!FTracking) FSavedParentFont = FParentFont;
            AdjustBounds();
            return;
        case CM_CURSORCHANGED:
            TCustomLabel::Dispatch(message);
            if (!FTracking) FSavedCursor = FCursor;
            return;
        case CM_ENABLEDCHANGED:
            TCustomLabel::Dispatch(message);
            // TextFlags depends on the enabled state, and its flags enter the measurement.
            AdjustBounds();
            return;
        default: TCustomLabel::Dispatch(message);
    }
}

// ---- TXPLabel ----

namespace {
void LabelProperties(TPropertyList& l) {
    using T = TXPLabel;
    // As with the font styles, the names in these lists must follow the order of their
    // enumerations, since nothing else links them to the values.
    l.Enum<T, TEllipsisPosition>("EllipsisPosition", {"epNone", "epPathEllipsis", "epEndEllipsis", "epWordEllipsis"},
                                 &T::EllipsisPosition, &T::SetEllipsisPosition);
    // Glyph and HotTrack give only the object itself, so a form reader fills it in place and the
    // label's setters do not run.
    l.Object<T>("Glyph", TBitmap::Class, [](T& c) { return c.Glyph(); });
    l.Enum<T, TXPGlyphLayout>("GlyphLayout", {"xglLeft", "xglRight"}, &T::GlyphLayout, &T::SetGlyphLayout);
    l.Object<T>("HotTrack", TXPHotTrack::Class, [](T& c) { return c.HotTrack(); });
    l.Str<T>("LinkAddress", &T::LinkAddress, &T::SetLinkAddress);
    l.Enum<T, TXPLinkStyle>("LinkStyle", {"xlsCustom", "xlsNavigate", "xlsNavigateInNewWindow", "xlsOpenExternally"},
                            &T::LinkStyle, &T::SetLinkStyle);
    l.Enum<T, TXPTextOrientation>("Orientation", {"xtoDefault", "xtoVertical", "xtoVerticalClockwise"},
                                  &T::Orientation, &T::SetOrientation);
    l.Bool<T>("SmoothDraw", &T::SmoothDraw, &T::SetSmoothDraw);
    l.Bool<T>("SunkenDisabled", &T::SunkenDisabled, &T::SetSunkenDisabled);
    l.Wide<T>("UnicodeText", &T::UnicodeText, &T::SetUnicodeText);
}
}  // namespace

const TClassInfo TXPLabel::Class = ClassInfoOf<TXPLabel>("TXPLabel", &TXPCustomLabel::Class, LabelProperties);

namespace {
const TClassRegistration XPLabelsRegistration({&TXPLabel::Class}, {&TXPHotTrack::Class});
}  // namespace
