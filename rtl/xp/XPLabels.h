#pragma once
// The label of the module's forms: TXPLabel draws Unicode text through DrawXPText, optionally
// anti-aliased or turned by 90 degrees, with a glyph beside the text, a sunken or pale disabled
// look, and a link: a click opens its address inside the host, in a new host window or with the
// desktop's program, and while the mouse is over it the font colour, style and cursor can change.
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>

enum TXPGlyphLayout { xglLeft, xglRight };
enum TXPLinkStyle { xlsCustom, xlsNavigate, xlsNavigateInNewWindow, xlsOpenExternally };
// Horizontal; vertical reading bottom to top; vertical reading top to bottom.
enum TXPTextOrientation { xtoDefault, xtoVertical, xtoVerticalClockwise };

// What hot tracking changes while the mouse is over a label.
class TXPHotTrack : public TPersistent {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;

    bool TrackFontColor = false;
    TColor HotFontColor = clHotLight;
    bool TrackFontStyle = false;
    TFontStyles HotFontStyle{fsUnderline};
    bool TrackCursor = false;
    TCursor HotCursor = crHandPoint;
};

// Process-wide: how the host opens an address, in its own window or a new one. Unset, the
// label's link style does nothing; the form runtime fills them at start-up.
using TLabelNavigateProc = std::function<void(const std::string& Address)>;
extern TLabelNavigateProc LabelNavigateProc;
extern TLabelNavigateProc LabelNavigateNewWindowProc;

class TXPCustomLabel : public TCustomLabel {
public:
    explicit TXPCustomLabel(TComponent* owner);
    ~TXPCustomLabel() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* value);
    TBitmap* DisabledGlyph() const { return FDisabledGlyph.get(); }
    TXPGlyphLayout GlyphLayout() const { return FGlyphLayout; }
    void SetGlyphLayout(TXPGlyphLayout value);
    TXPHotTrack* HotTrack() const { return FHotTrack.get(); }
    void SetHotTrack(const TXPHotTrack* value);
    const std::string& LinkAddress() const { return FLinkAddress; }
    void SetLinkAddress(const std::string& value) { FLinkAddress = value; }
    TXPLinkStyle LinkStyle() const { return FLinkStyle; }
    void SetLinkStyle(TXPLinkStyle value) { FLinkStyle = value; }
    TXPTextOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TXPTextOrientation value);
    bool SmoothDraw() const { return FSmoothDraw; }
    void SetSmoothDraw(bool value);
    bool SunkenDisabled() const { return FSunkenDisabled; }
    void SetSunkenDisabled(bool value);
    TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition value);
    const std::u16string& UnicodeText() const { return FUnicodeText; }
    void SetUnicodeText(const std::u16string& value);

    // A grey copy of Glyph in 32 bits per pixel, drawn while the label is disabled.
    void UpdateDisabledGlyph();
    // Acts on LinkAddress as LinkStyle says.
    virtual void FollowLink();

    std::string GetLabelText() const override;
    void DoDrawText(RECT& rect, UINT flags) override;
    void Click() override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void Loaded() override;

private:
    int TextFlags(TColor& color) const;
    void MouseEntered();
    void MouseLeft();

    std::unique_ptr<TBitmap> FGlyph;
    std::unique_ptr<TBitmap> FDisabledGlyph;
    TXPGlyphLayout FGlyphLayout = xglLeft;
    std::unique_ptr<TXPHotTrack> FHotTrack;
    std::string FLinkAddress;
    TXPLinkStyle FLinkStyle = xlsCustom;
    TXPTextOrientation FOrientation = xtoDefault;
    bool FSmoothDraw = false;
    bool FSunkenDisabled = true;
    TEllipsisPosition FEllipsisPosition = epNone;
    std::u16string FUnicodeText;
    bool FSettingUnicodeText = false;
    bool FTracking = false;
    TColor FSavedFontColor;
    TFontStyles FSavedFontStyle;
    bool FSavedParentFont;
    TCursor FSavedCursor;
};

class TXPLabel : public TXPCustomLabel {
public:
    using TXPCustomLabel::TXPCustomLabel;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
