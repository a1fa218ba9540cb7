#pragma once
// TXPExtPanel: the container most forms are built of. It paints itself in one of eight kinds (a
// raised background, a bitmap, a gradient, a plain fill with border lines, a rounded caption
// panel over waves, horizontal or vertical waves, a gradient under a bitmap) unless OnPaint
// paints it; its colour follows the palette's face colour until code or a form file sets one.
#include "rtl/xp/XPControls.h"

#include <memory>

enum TXPExtPanelKind {
    epkBackground,
    epkBitmap,
    epkGradient,
    epkSimple,
    epkMSMoney,
    epkWavy,
    epkGradientWithBitmap,
    epkVerticalWavy
};
enum TGradientPanelStyle { gsLeftToRight, gsTopToBottom, gsTopShadow };

class TXPCustomExtPanel : public TXPCustomControl {
public:
    using TXPCustomControl::Repaint;  // beside the private Repaint(bool) below
    explicit TXPCustomExtPanel(TComponent* owner);
    ~TXPCustomExtPanel() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPExtPanelKind Kind() const { return FKind; }
    void SetKind(TXPExtPanelKind value);
    TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const TBitmap* value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool BitmapTransparent() const { return FBitmapTransparent; }
    void SetBitmapTransparent(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TColor BeginColor() const { return FBeginColor; }
    void SetBeginColor(TColor value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor value);
    TGradientPanelStyle GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(TGradientPanelStyle value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool value);
    bool ShowTop() const { return FShowTop; }
    void SetShowTop(bool value);
    bool ShowBottom() const { return FShowBottom; }
    void SetShowBottom(bool value);
    bool ShowLeft() const { return FShowLeft; }
    void SetShowLeft(bool value);
    bool ShowRight() const { return FShowRight; }
    void SetShowRight(bool value);
    bool UseDefaultColor() const { return FUseDefaultColor; }
    void SetUseDefaultColor(bool value);
    // BorderWidth realigns the children and repaints (the window control's own setter realigns).
    void SetPanelBorderWidth(int value);
    // The rounded window region of epkMSMoney while the window exists; nil otherwise.
    HRGN Region() const { return FRegion; }

    // Replaces the panel's own painting.
    TNotifyEvent OnPaint;

    // The bitmap kinds draw only their background and epkMSMoney only its waves.
    virtual bool SuppressContent() { return false; }
    virtual bool HasRegion() { return FKind == epkMSMoney; }
    virtual HRGN CreateRegion();

    void AdjustClientRect(RECT& rect) override;
    void Dispatch(TMessage& message) override;
    void Loaded() override;
    void CreateWnd() override;

protected:
    void Paint() override;
    void UpdateRegion();

private:
    void SetRegion();
    void RemoveRegion();
    void Repaint(bool when);
    void PaintRaisedBackground(HDC dc, const RECT& client);
    void PaintBitmap(HDC dc, const RECT& client, bool withBackground);
    void PaintGradient(HDC dc, const RECT& client);
    void PaintSimple(HDC dc, const RECT& client);
    void PaintWaves(HDC dc, const RECT& client, bool vertical);
    void PaintCaptionPanel(HDC dc, const RECT& client);
    int CaptionLineHeight();
    void BitmapChanged(TObject* sender);

    TXPExtPanelKind FKind = epkBackground;
    std::unique_ptr<TBitmap> FBitmap;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FStretch = false;
    bool FBitmapTransparent = false;
    bool FTransparent = true;
    TColor FBeginColor = cl3DDkShadow;
    TColor FEndColor = clBtnFace;
    TGradientPanelStyle FGradientStyle = gsTopShadow;
    TColor FBorderColor = cl3DDkShadow;
    bool FShowBorder = false;
    bool FShowTop = true;
    bool FShowBottom = true;
    bool FShowLeft = true;
    bool FShowRight = true;
    bool FUseDefaultColor = false;
    HRGN FRegion = nullptr;
};

class TXPExtPanel : public TXPCustomExtPanel {
public:
    using TXPCustomExtPanel::TXPCustomExtPanel;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// The line colour of wave line i of n for a colour's hue, saturation and lightness.
TColor WaveLineColor(BYTE hue, BYTE saturation, BYTE lightness, int i, int n);
