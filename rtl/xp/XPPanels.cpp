/*
 * Draws a panel in one of several background styles, and keeps its window region and child area in
 * step with the chosen kind. Setters ignore an unchanged value, store a new one and repaint when
 * the current kind uses it; a change of kind also rebuilds the region and realigns the children.
 * Paint hands over to OnPaint if one is set, otherwise it picks a painter by FKind, and the
 * painters share the small GDI helpers at the top. The region follows the window handle: applied
 * in CreateWnd, rebuilt on WM_SIZE, dropped on WM_DESTROY.
 */
#include "rtl/xp/XPPanels.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// A pen or brush selected into a DC for a scope, deleted afterwards.
class TSelected {
public:
    // Takes ownership of the object, so the caller passes a freshly created pen or brush and must
    // not delete it or pass a stock object.
    TSelected(HDC dc, HGDIOBJ object) : FDC(dc), FObject(object), FOld(SelectObject(dc, object)) {}
    // The old object goes back first, because GDI does not delete a pen or brush that is still
    // selected into a DC.
    ~TSelected() {
        SelectObject(FDC, FOld);
        DeleteObject(FObject);
    }
    // A copy would restore the DC and delete the same object a second time.
    TSelected(const TSelected&) = delete;
    TSelected& operator=(const TSelected&) = delete;

private:
    HDC FDC;
    HGDIOBJ FObject;
    HGDIOBJ FOld;
};

// Draws a connected line through the points; the list needs at least one. LineTo leaves out its
// end point, so {2, 2} to {10, 2} colours x from 2 to 9, and callers give an end one past the last
// pixel they want.
void Line(HDC dc, TColor color, std::initializer_list<POINT> points) {
    TSelected pen(dc, CreatePen(PS_SOLID, 1, ColorToRGB(color)));
    auto it = points.begin();
    MoveToEx(dc, it->x, it->y, nullptr);
    for (++it; it != points.end(); ++it) LineTo(dc, it->x, it->y);
}

// Right and bottom are exclusive, as in FillRect. Empty or inverted rectangles are skipped, so
// callers may pass insets of a very small panel without checking them.
void Fill(HDC dc, const RECT& r, TColor color) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

// Lightness falls by up to 20 over the n lines, with a ripple of at most 3 either way on top. With
// lightness 200, n = 40 and i = 20 the slope takes 10 and the sine of 0 adds nothing, giving 190;
// at i = 0 the ripple takes about 2.7, giving 197. The clamp keeps the result within a byte. n
// must not be zero.
TColor WaveLineColor(BYTE hue, BYTE saturation, BYTE lightness, int i, int n) {
    const double l = double(lightness) - 20.0 * i / n + 3.0 * std::sin(double(i) - double(n) / 2.0);
    const int rounded = std::clamp(int(std::nearbyint(l)), 0, 255);
    return HSLToColor(hue, saturation, BYTE(rounded));
}

// ---- TXPCustomExtPanel ----

namespace {
// Values written through this list go through the same setters as in code, so they get the same
// checks and repaints. Bitmap has just a getter: the panel's own object is handed out and edited
// in place.
void ExtPanelProperties(TPropertyList& l) {
    using T = TXPCustomExtPanel;
    l.Enum<T, TXPExtPanelKind>("Kind",
                               {"epkBackground", "epkBitmap", "epkGradient", "epkSimple", "epkMSMoney", "epkWavy",
                                "epkGradientWithBitmap", "epkVerticalWavy"},
                               &T::Kind, &T::SetKind);
    l.Object<T>("Bitmap", TBitmap::Class, [](T& p) { return p.Bitmap(); });
    l.Enum<T, TAlignment>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &T::Alignment,
                          &T::SetAlignment);
    l.Enum<T, TTextLayout>("Layout", {"tlTop", "tlCenter", "tlBottom"}, &T::Layout, &T::SetLayout);
    l.Bool<T>("Stretch", &T::Stretch, &T::SetStretch);
    l.Bool<T>("BitmapTransparent", &T::BitmapTransparent, &T::SetBitmapTransparent);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
    ColorProp(l.Int<T>("BeginColor", &T::BeginColor, &T::SetBeginColor));
    ColorProp(l.Int<T>("EndColor", &T::EndColor, &T::SetEndColor));
    l.Enum<T, TGradientPanelStyle>("GradientStyle", {"gsLeftToRight", "gsTopToBottom", "gsTopShadow"},
                                   &T::GradientStyle, &T::SetGradientStyle);
    ColorProp(l.Int<T>("BorderColor", &T::BorderColor, &T::SetBorderColor));
    l.Bool<T>("ShowBorder", &T::ShowBorder, &T::SetShowBorder);
    l.Bool<T>("ShowTop", &T::ShowTop, &T::SetShowTop);
    l.Bool<T>("ShowBottom", &T::ShowBottom, &T::SetShowBottom);
    l.Bool<T>("ShowLeft", &T::ShowLeft, &T::SetShowLeft);
    l.Bool<T>("ShowRight", &T::ShowRight, &T::SetShowRight);
    l.Bool<T>("UseDefaultColor", &T::UseDefaultColor, &T::SetUseDefaultColor);
    l.Int<T>("BorderWidth", &T::BorderWidth, &T::SetPanelBorderWidth);
    l.Bool<T>("SmoothDraw", &T::SmoothDraw, &T::SetSmoothDraw);
    l.Event("OnPaint", &T::OnPaint);
}
}  // namespace

const TClassInfo TXPCustomExtPanel::Class =
    ClassInfoOf<TXPCustomExtPanel>("TXPCustomExtPanel", &TXPCustomControl::Class, ExtPanelProperties);
const TClassInfo TXPExtPanel::Class = ClassInfoOf<TXPExtPanel>("TXPExtPanel", &TXPCustomExtPanel::Class);

TXPCustomExtPanel::TXPCustomExtPanel(TComponent* owner)
    : TXPCustomControl(owner), FBitmap(std::make_unique<TBitmap>()) {
    // Edits made directly on the bitmap, not just SetBitmap, reach the panel through this handler
    // and repaint it.
    FBitmap->OnChange = [this](TObject* sender) { BitmapChanged(sender); };
    SetBounds(FLeft, FTop, 185, 41);
    FControlStyle.Include(csAcceptsControls);
    SetColor(0xD8E9EC);
    FControlStyle.Exclude(csOpaque);
    // Taking the palette's colour goes through the colour change, which clears the flag first.
    SetUseDefaultColor(true);
    SetParentColor(false);
    SetTabStop(false);
}

// FRegion is the panel's own copy; the one given to the window belongs to the system and is not
// deleted here.
TXPCustomExtPanel::~TXPCustomExtPanel() {
    if (FRegion) DeleteObject(FRegion);
}

// Lets a setter store its value in any kind but repaint only when the current kind draws with it.
void TXPCustomExtPanel::Repaint(bool when) {
    if (when) Invalidate();
}

void TXPCustomExtPanel::SetKind(TXPExtPanelKind value) {
    if (FKind == value) return;
    FKind = value;
    // The region and the insets in AdjustClientRect both depend on the kind, so the region is
    // redone and the children realigned before the repaint.
    UpdateRegion();
    Realign();
    Invalidate();
}

// Copies the content into the panel's own bitmap, so the caller keeps ownership of the source.
void TXPCustomExtPanel::SetBitmap(const TBitmap* value) { FBitmap->Assign(value); }

void TXPCustomExtPanel::BitmapChanged(TObject*) { Invalidate(); }

namespace {
// epkGradientWithBitmap belongs to both groups, so bitmap setters and gradient setters alike
// repaint it.
bool IsBitmapKind(TXPExtPanelKind kind) { return kind == epkBitmap || kind == epkGradientWithBitmap; }
bool IsGradientKind(TXPExtPanelKind kind) { return kind == epkGradient || kind == epkGradientWithBitmap; }
}  // namespace

void TXPCustomExtPanel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Repaint(IsBitmapKind(FKind));
}

void TXPCustomExtPanel::SetLayout(TTextLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Repaint(IsBitmapKind(FKind));
}

void TXPCustomExtPanel::SetStretch(bool value) {
    if (FStretch == value) return;
    FStretch = value;
    Repaint(IsBitmapKind(FKind));
}

void TXPCustomExtPanel::SetBitmapTransparent(bool value) {
    if (FBitmapTransparent == value) return;
    FBitmapTransparent = value;
    if (IsBitmapKind(FKind)) {
        FBitmap->SetTransparent(value);
        Invalidate();
    }
}

void TXPCustomExtPanel::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    if (IsBitmapKind(FKind)) {
        if (value)
            FControlStyle.Exclude(csOpaque);
        else
            FControlStyle.Include(csOpaque);
    }
    // epkSimple paints by it too.
    Invalidate();
}

void TXPCustomExtPanel::SetBeginColor(TColor value) {
    if (FBeginColor == value) return;
    FBeginColor = value;
    Repaint(IsGradientKind(FKind));
}

void TXPCustomExtPanel::SetEndColor(TColor value) {
    if (FEndColor == value) return;
    FEndColor = value;
    Repaint(IsGradientKind(FKind));
}

void TXPCustomExtPanel::SetGradientStyle(TGradientPanelStyle value) {
    if (FGradientStyle == value) return;
    FGradientStyle = value;
    Repaint(IsGradientKind(FKind));
}

void TXPCustomExtPanel::SetBorderColor(TColor value) {
    if (FBorderColor == value) return;
    FBorderColor = value;
    Repaint(FKind == epkSimple);
}

void TXPCustomExtPanel::SetShowBorder(bool value) {
    if (FShowBorder == value) return;
    FShowBorder = value;
    Repaint(FKind == epkSimple);
}

void TXPCustomExtPanel::SetShowTop(bool value) {
    if (FShowTop == value) return;
    FShowTop = value;
    Repaint(FKind == epkSimple);
}

void TXPCustomExtPanel::SetShowBottom(bool value) {
    if (FShowBottom == value) return;
    FShowBottom = value;
    Repaint(FKind == epkSimple);
}

void TXPCustomExtPanel::SetShowLeft(bool value) {
    if (FShowLeft == value) return;
    FShowLeft = value;
    Repaint(FKind == epkSimple);
}

void TXPCustomExtPanel::SetShowRight(bool value) {
    if (FShowRight == value) return;
    FShowRight = value;
    Repaint(FKind == epkSimple);
}

void TXPCustomExtPanel::SetUseDefaultColor(bool value) {
    if (FUseDefaultColor == value) return;
    // The colour must be set before the flag: the other way round, the CM_COLORCHANGED handling in
    // Dispatch would turn the flag off again.
    if (value) SetColor(XPPalette.FaceColor);
    FUseDefaultColor = value;
    Invalidate();
}

void TXPCustomExtPanel::SetPanelBorderWidth(int value) {
    if (BorderWidth() == value) return;
    // Negative widths become 0. The border takes room from the children, hence the realign that
    // follows.
    SetBorderWidth(std::max(0, value));
    Realign();
    Invalidate();
}

void TXPCustomExtPanel::Loaded() {
    TXPCustomControl::Loaded();
    // A flag that was loaded as true wins over a loaded colour: the palette's current face colour
    // replaces it. The flag is set again because the colour change may have cleared it.
    if (FUseDefaultColor) {
        SetColor(XPPalette.FaceColor);
        FUseDefaultColor = true;
    }
}

// ---- Region ----

HRGN TXPCustomExtPanel::CreateRegion() { return CreateRoundRectRgn(0, 0, ClientWidth() + 1, ClientHeight() + 1, 5, 5); }

void TXPCustomExtPanel::UpdateRegion() {
    if (HasRegion())
        SetRegion();
    else
        RemoveRegion();
}

void TXPCustomExtPanel::SetRegion() {
    // Without a window there is nothing to shape; CreateWnd calls UpdateRegion once the handle
    // exists.
    if (!HandleAllocated()) return;
    if (FRegion) DeleteObject(FRegion);
    // The rounded rectangle is built one pixel larger than the client area, since its right and
    // bottom edges are left out: a client of 185 by 41 uses the corner 186, 42.
    FRegion = CreateRegion();
    // The window takes a copy of its own; ours stays for those who ask.
    HRGN windowRegion = CreateRectRgn(0, 0, 0, 0);
    // CombineRgn needs an existing destination region, which is why an empty one is created first.
    // SetWindowRgn then takes ownership of it, so it must not be deleted or used afterwards.
    CombineRgn(windowRegion, FRegion, nullptr, RGN_COPY);
    SetWindowRgn(Handle(), windowRegion, TRUE);
}

void TXPCustomExtPanel::RemoveRegion() {
    if (!HandleAllocated()) return;
    SetWindowRgn(Handle(), nullptr, TRUE);
    if (FRegion) DeleteObject(FRegion);
    // Cleared so that neither the destructor nor the next SetRegion deletes the same handle again.
    FRegion = nullptr;
}

void TXPCustomExtPanel::CreateWnd() {
    TXPCustomControl::CreateWnd();
    // A window region is lost with its window, so it is applied anew each time the handle is
    // created.
    UpdateRegion();
}

// ---- Client area and messages ----

int TXPCustomExtPanel::CaptionLineHeight() {
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(&Font());
    // "Wj" spans a tall capital and a descender, so the height does not vary with the caption. The
    // 7 is the top margin above the caption.
    return canvas.TextHeight("Wj") + 7;
}

void TXPCustomExtPanel::AdjustClientRect(RECT& rect) {
    TXPCustomControl::AdjustClientRect(rect);
    if (FKind == epkBackground) {
        InflateRect(&rect, -3, -3);
    } else if (FKind == epkMSMoney) {
        // The children start right of a 60 pixel strip and below the caption. With a text height
        // of 13, a 185 by 41 panel gives left 7 + 60 = 67 and top 7 + 20 = 27. PaintCaptionPanel
        // uses the same 67 for its text and line, so change them together.
        InflateRect(&rect, -7, -7);
        rect.left += 60;
        rect.top += CaptionLineHeight();
    }
}

void TXPCustomExtPanel::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_COLORCHANGED:
            TXPCustomControl::Dispatch(message);
            // An explicit colour ends the use of the palette's colour. The flag survives only
            // while loading outside the designer, where the colour arrives from stored properties;
            // Loaded then applies the palette.
            if (FComponentState.Contains(csDesigning) || !FComponentState.Contains(csLoading))
                FUseDefaultColor = false;
            return;
        case CM_TEXTCHANGED:
            TXPCustomControl::Dispatch(message);
            // The other kinds do not draw the caption.
            if (FKind == epkMSMoney) Invalidate();
            return;
        case WM_SIZE:
            TXPCustomControl::Dispatch(message);
            // The region is cut to the client size, so it is rebuilt after the inherited handler
            // has processed the new size.
            if (HasRegion()) {
                RemoveRegion();
                SetRegion();
            }
            return;
        case WM_DESTROY:
            // Must come before the inherited handler, because RemoveRegion does nothing once the
            // handle is gone.
            if (HasRegion()) RemoveRegion();
            TXPCustomControl::Dispatch(message);
            return;
        default: TXPCustomControl::Dispatch(message);
    }
}

// ---- Painting ----

void TXPCustomExtPanel::Paint() {
    // A handler replaces the built-in painting altogether, including the background.
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    HDC dc = Canvas().Handle();
    const RECT client{0, 0, ClientWidth(), ClientHeight()};
    switch (FKind) {
        case epkBackground: PaintRaisedBackground(dc, client); break;
        case epkBitmap: PaintBitmap(dc, client, true); break;
        case epkGradient: PaintGradient(dc, client); break;
        case epkSimple: PaintSimple(dc, client); break;
        case epkMSMoney: PaintCaptionPanel(dc, client); break;
        case epkWavy: PaintWaves(dc, client, false); break;
        case epkGradientWithBitmap:
            // The gradient is the background here, so the bitmap is drawn over it with
            // withBackground false; otherwise the fill with FColor would cover the gradient.
            PaintGradient(dc, client);
            PaintBitmap(dc, client, false);
            break;
        case epkVerticalWavy: PaintWaves(dc, client, true); break;
    }
}

void TXPCustomExtPanel::PaintRaisedBackground(HDC dc, const RECT& client) {
    // Outside theme mode 1 the system's push button frame stands in for the hand-drawn edges.
    if (GetXPThemeMode() != 1) {
        RECT r = client;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
        return;
    }
    const int cw = client.right, ch = client.bottom;
    {
        TSelected pen(dc, CreatePen(PS_SOLID, 1, 0xF7F7FF));
        // With the null brush Rectangle draws outlines only. It is a stock object, so it is
        // selected by hand and not through TSelected, which would delete it.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, 0, 0, cw, ch);
        ::Rectangle(dc, 1, 1, cw - 1, ch - 1);
        SelectObject(dc, oldBrush);
    }
    Line(dc, 0x9C9FA0, {{2, 2}, {cw - 2, 2}});
    Line(dc, 0x9C9FA0, {{2, ch - 3}, {cw - 2, ch - 3}});
    Line(dc, 0xB8BABB, {{2, 3}, {2, ch - 3}});
    Line(dc, 0xB8BABB, {{cw - 3, 3}, {cw - 3, ch - 3}});
    Line(dc, clWhite, {{3, ch - 4}, {3, 3}, {cw - 3, 3}});
    // This line ends at the pixel where the white one began. As LineTo leaves out the end point,
    // the bottom left corner stays white.
    Line(dc, 0xD8D8D8, {{cw - 4, 4}, {cw - 4, ch - 4}, {3, ch - 4}});
    // A rectangle drawn without a pen leaves out its right and bottom edges.
    Fill(dc, RECT{4, 4, cw - 4, ch - 4}, 0xD8E9EC);
}

// withBackground tells whether this call also paints what lies around and under the bitmap; it is
// false when the gradient is already there.
void TXPCustomExtPanel::PaintBitmap(HDC dc, const RECT& client, bool withBackground) {
    const bool designing = FComponentState.Contains(csDesigning);
    if (withBackground && FTransparent && !designing) PaintParentBackground(this, dc, nullptr);
    if (withBackground && (FBitmap->Empty() || SuppressContent())) {
        Fill(dc, client, FColor);
        return;
    }
    if (FBitmap->Empty()) return;
    const int bw = FBitmap->Width(), bh = FBitmap->Height();
    RECT r = client;
    // Unstretched, the bitmap keeps its size and is placed by alignment and layout. In a client
    // 185 wide, a 32 pixel bitmap starts at 153 when right-justified and at 76 when centred. A
    // bitmap wider than the client gets a negative x and is cropped.
    if (!FStretch) {
        int x = 0, y = 0;
        if (FAlignment == taRightJustify) x = client.right - bw;
        if (FAlignment == taCenter) x = (client.right - bw) / 2;
        if (FLayout == tlCenter) y = (client.bottom - bh) / 2;
        if (FLayout == tlBottom) y = client.bottom - bh;
        r = RECT{x, y, x + bw, y + bh};
    }
    if (withBackground && (!FTransparent || designing)) {
        // A bitmap with transparent pixels needs the panel's colour beneath it, while an opaque
        // one covers its rectangle by itself.
        if (FBitmapTransparent) {
            Fill(dc, client, FColor);
        } else {
            TClipRegionGuard clip(dc, r, true);
            Fill(dc, client, FColor);
        }
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, FBitmap->Handle());
    if (FStretch) {
        // The bitmap's top left pixel gives the colour treated as transparent, here and in the
        // unstretched case below.
        if (FBitmapTransparent)
            StretchTransparentBitmap(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, bw, bh,
                                     GetPixel(source, 0, 0));
        else
            StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, bw, bh, SRCCOPY);
    } else if (FBitmapTransparent) {
        DrawTransparentBitmap(dc, r.left, r.top, bw, bh, source, 0, 0, GetPixel(source, 0, 0));
    } else {
        BitBlt(dc, r.left, r.top, bw, bh, source, 0, 0, SRCCOPY);
    }
    // The bitmap is taken out before the DC is deleted, since a bitmap can be selected into just
    // one DC at a time.
    SelectObject(source, old);
    DeleteDC(source);
}

void TXPCustomExtPanel::PaintGradient(HDC dc, const RECT& client) {
    if (FGradientStyle != gsTopShadow) {
        Canvas().Handle();
        GradientFillRect(Canvas(), client, FBeginColor, FEndColor, FGradientStyle == gsLeftToRight);
        return;
    }
    // Mixing weights for the top four rows, one per row; the rest of the panel is plain FColor. In
    // a panel less than four pixels high the loop stops early and Fill skips the inverted
    // remainder.
    const double steps[] = {0, 0.6, 0.8, 0.95};
    for (int y = 0; y < 4 && y < client.bottom; ++y)
        Fill(dc, RECT{client.left, y, client.right, y + 1}, MixColors(FBeginColor, FEndColor, steps[y]));
    Fill(dc, RECT{client.left, 4, client.right, client.bottom}, FColor);
}

void TXPCustomExtPanel::PaintSimple(HDC dc, const RECT& client) {
    if (!FTransparent || FComponentState.Contains(csDesigning))
        Fill(dc, client, FColor);
    else
        PaintParentBackground(this, dc, nullptr);
    // FShowBorder is the master switch; the four side flags count only while it is on.
    if (!FShowBorder) return;
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    if (FShowTop) Line(dc, FBorderColor, {{l, t}, {r, t}});
    // The client's last row is b - 1 and its last column r - 1, so the bottom and right lines are
    // drawn there.
    if (FShowBottom) Line(dc, FBorderColor, {{l, b - 1}, {r, b - 1}});
    if (FShowLeft) Line(dc, FBorderColor, {{l, b}, {l, t}});
    if (FShowRight) Line(dc, FBorderColor, {{r - 1, b}, {r - 1, t}});
}

void TXPCustomExtPanel::PaintWaves(HDC dc, const RECT& client, bool vertical) {
    BYTE h = 0, s = 0, l = 0;
    // Hue and saturation stay those of FColor; just the lightness changes from line to line.
    ColorToHSL(FColor, h, s, l);
    const int n = vertical ? client.right : client.bottom;
    // One strip a pixel thick per row, or per column when vertical. With an empty client the loop
    // does not run, so WaveLineColor is not called with n = 0.
    for (int i = 0; i < n; ++i) {
        const TColor color = WaveLineColor(h, s, l, i, n);
        if (vertical)
            Fill(dc, RECT{i, 0, i + 1, client.bottom}, color);
        else
            Fill(dc, RECT{0, i, client.right, i + 1}, color);
    }
}

void TXPCustomExtPanel::PaintCaptionPanel(HDC dc, const RECT& client) {
    PaintWaves(dc, client, false);
    // With the content suppressed, the waves alone are painted, without caption or line.
    if (SuppressContent()) return;
    BYTE h = 0, s = 0, l = 0;
    ColorToHSL(FColor, h, s, l);
    // Two thirds of the panel's lightness, so the caption is a darker shade of the same hue: 180
    // becomes 120. The product is computed as int and does not overflow the byte.
    const TColor captionColor = HSLToColor(h, s, BYTE(l * 2 / 3));
    // The bold style is set on a copy, leaving the panel's own font as it is.
    TFont bold;
    bold.Assign(&Font());
    TFontStyles style = bold.Style();
    style.Include(fsBold);
    bold.SetStyle(style);
    DrawXPTextDC(dc, RECT{67, 7, client.right, client.bottom}, velmora::rtl::Utf8ToUtf16(Caption()), bold, captionColor,
                 taLeftJustify, tlCenter, xtfWordWrap, epEndEllipsis);
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(&bold);
    // Measured with the bold font, using the same formula as CaptionLineHeight. At a text height
    // of 13 the line lies at y = 20, and the children start 7 pixels lower if the regular font is
    // equally high.
    const int y = canvas.TextHeight("Wj") + 7;
    Line(dc, captionColor, {{67, y}, {client.right - 7, y}});
}

namespace {
// Runs during static initialisation, after the two class records defined above, because objects in
// one source file are initialised in the order they are written.
const TClassRegistration XPPanelsRegistration({&TXPExtPanel::Class}, {&TXPCustomExtPanel::Class});
}  // namespace
