#pragma once
// The self-drawn buttons of the library. TWinXPCustomButtonControl tracks mouse and space-bar
// presses, takes the focus on a click and follows the mouse for its hot look; TWinXPCustomButton
// adds default and cancel keys, the modal result and the face in two styles; TXPBitBtn adds a
// glyph and the predefined kinds. TXPCheckBox and TXPRadioButton draw their mark beside the
// caption. The classic look uses the system's frame controls, the emulated XP look the unit's
// skins.
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/xp/XPControls.h"

#include <memory>

class TAlphaImage;

// ---- The unit's skins ----
// Loaded together by the first button control of any kind; shared, freed at unit finalization.
struct TButtonSkins {
    // Five 20 x 23 frames: normal, hot, pressed, disabled, defaulted.
    std::unique_ptr<TAlphaImage> PushButton;
    // Twelve 13 x 13 frames: unchecked, checked, mixed; each normal, hot, pressed, disabled.
    std::unique_ptr<TAlphaImage> CheckBox;
    // Eight 13 x 13 frames: unchecked, checked; each normal, hot, pressed, disabled.
    std::unique_ptr<TAlphaImage> RadioButton;
    ~TButtonSkins();
};
void LoadButtonSkins();
// The loaded skins (loads them when needed).
const TButtonSkins& ButtonSkins();
void FreeButtonSkins();

// Themed-button states: push button 2..6 (normal, hot, pressed, disabled, defaulted), radio
// button 7..10 unchecked and 11..14 checked, check box 15..18 unchecked, 19..22 checked and
// 23..26 mixed (each normal, hot, pressed, disabled).
constexpr int tbPushButtonNormal = 2;
constexpr int tbRadioButtonUncheckedNormal = 7;
constexpr int tbRadioButtonCheckedNormal = 11;
constexpr int tbCheckBoxUncheckedNormal = 15;

// ---- The button control base ----
class TWinXPCustomButtonControl : public TXPCustomControl {
public:
    explicit TWinXPCustomButtonControl(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool Pressed() const { return FPressed; }
    void SetPressed(bool value);
    bool Hot() const { return FHot; }
    bool Tracking() const { return FTracking; }
    // Tracking a press, taking the focus or pressed by the keyboard, or loading.
    bool IsBusy() const;
    int GetCurrentThemedState() { return GetThemedState(Enabled(), FPressed, FHot); }

    // A click after a keyboard press.
    virtual void DoClick();
    virtual void BeginPress(int x, int y);
    virtual void TrackPress(int x, int y);
    virtual void EndPress(int x, int y);
    virtual int GetThemedState(bool enabled, bool pressed, bool hot) = 0;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;

protected:
    bool FocusingOrKeyDown() const { return FFocusingOrKeyDown; }

    bool FTracking = false;
    bool FFocusingOrKeyDown = false;
    bool FPressed = false;
    bool FHot = false;
    bool FWordWrap = false;
};

// ---- Push buttons ----
enum TXPButtonStyle { xpbsOffice, xpbsWindows };

class TWinXPCustomButton : public TWinXPCustomButtonControl {
public:
    explicit TWinXPCustomButton(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    TXPButtonStyle Style() const { return FStyle; }
    void SetStyle(TXPButtonStyle value);
    // Shows the default frame: focused, or Default while no other button is focused.
    bool Active() const { return FActive; }
    TColor HotColor() const { return FHotColor; }
    void SetHotColor(TColor value);
    TColor PressedColor() const { return FPressedColor; }
    void SetPressedColor(TColor value);
    TColor HotFrameColor() const { return FHotFrameColor; }
    void SetHotFrameColor(TColor value);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value);

    int GetThemedState(bool enabled, bool pressed, bool hot) override;
    void Click() override;
    void Dispatch(TMessage& message) override;
    void CreateWnd() override;

protected:
    virtual bool ShiftWhenPressed() { return true; }
    virtual void DrawCaption(const RECT& rect, TColor textColor);
    virtual void DrawContent(const RECT& rect, TColor textColor);
    // clipRect nil: no clip.
    virtual void DrawFace(TColor textColor, RECT rect, const RECT* clipRect, bool enabled, bool pressed, bool hot,
                          bool withContent);
    void Paint() override;
    // The ordinary click (OnClick), after the modal result.
    void ButtonClick();

    bool FCancel = false;
    bool FDefault = false;
    TModalResult FModalResult = mrNone;
    TXPButtonStyle FStyle = xpbsWindows;
    bool FActive = false;
    TColor FHotColor = 0xD2BDB6;
    TColor FPressedColor = 0xB59285;
    TColor FHotFrameColor = 0x6A240A;
    TColor FFrameColor = clWindowFrame;

private:
    void DrawOfficeFace(TColor textColor);
    void ChangeColor(TColor& field, TColor value);
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// The glyph of a kind (two 18 x 18 images: normal, disabled), loaded on first use and kept for
// the process; nil for bkCustom or when no module holds it.
TBitmap* GetKindBitmap(TBitBtnKind kind);
void FreeKindBitmaps();
// The caption of a kind ("OK", "&Yes", ...).
std::string KindCaption(TBitBtnKind kind);

class TXPCustomBitBtn : public TWinXPCustomButton {
public:
    explicit TXPCustomBitBtn(TComponent* owner);
    ~TXPCustomBitBtn() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* value);
    TCustomImageList& GlyphList() { return *FGlyphList; }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    TBitBtnKind Kind() const;
    void SetKind(TBitBtnKind value);
    bool GlyphModified() const { return FGlyphModified; }

    void Click() override;

protected:
    void DrawContent(const RECT& rect, TColor textColor) override;
    int GetGlyphIndex() const;

private:
    void GlyphChanged(TObject* sender);
    void BuildGlyphList();

    std::unique_ptr<TBitmap> FGlyph;
    std::unique_ptr<TImageList> FGlyphList;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    int FNumGlyphs = 1;
    TBitBtnKind FKind = bkCustom;
    bool FGlyphModified = false;
};

class TXPBitBtn : public TXPCustomBitBtn {
public:
    using TXPCustomBitBtn::TXPCustomBitBtn;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// ---- Check boxes and radio buttons ----
class TXPCheckControl : public TWinXPCustomButtonControl {
public:
    explicit TXPCheckControl(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight value);
    bool DrawFocusRect() const { return FDrawFocusRect; }
    void SetDrawFocusRect(bool value);

    virtual bool GetChecked() const = 0;
    virtual void SetChecked(bool value) = 0;
    // The next state after a click.
    virtual void Toggle() = 0;
    virtual int GetThemePart() const = 0;
    virtual int GetFirstThemedState() const = 0;
    virtual const TAlphaImage& GetSkinImage() const = 0;
    virtual UINT GetFrameControlFlags() = 0;

    // The mark's size: 13 x 13.
    SIZE GetCheckSize(const RECT& rect, int themedState) const;
    void PaintCheck();

    void Dispatch(TMessage& message) override;
    void CreateWnd() override;

protected:
    virtual void DrawCaption(TColor backColor, TColor textColor);
    void Paint() override;

    TLeftRight FAlignment = taRightJustify;
    bool FDrawFocusRect = true;
    uint8_t FSavedValue = 0;
};

class TXPCheckBox : public TXPCheckControl {
public:
    explicit TXPCheckBox(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value);
    bool Checked() const { return FState == cbChecked; }

    bool GetChecked() const override { return Checked(); }
    void SetChecked(bool value) override { SetState(value ? cbChecked : cbUnchecked); }
    void Toggle() override;
    int GetThemePart() const override { return 3; }
    int GetFirstThemedState() const override { return tbCheckBoxUncheckedNormal; }
    const TAlphaImage& GetSkinImage() const override;
    UINT GetFrameControlFlags() override;
    int GetThemedState(bool enabled, bool pressed, bool hot) override;
    void Click() override;
    bool IsModified() override { return uint8_t(FState) != FSavedValue; }
    void ResetModified() override { FSavedValue = uint8_t(FState); }

private:
    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
    bool FInClick = false;
    bool FStateByCode = false;
};

class TXPRadioButton : public TXPCheckControl {
public:
    explicit TXPRadioButton(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool Checked() const { return FChecked; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);

    bool GetChecked() const override { return FChecked; }
    void SetChecked(bool value) override;
    void Toggle() override { SetChecked(true); }
    int GetThemePart() const override { return 2; }
    int GetFirstThemedState() const override { return tbRadioButtonUncheckedNormal; }
    const TAlphaImage& GetSkinImage() const override;
    UINT GetFrameControlFlags() override;
    int GetThemedState(bool enabled, bool pressed, bool hot) override;
    // The release and the keyboard reach here and do nothing: the press or the focus checks.
    void Click() override {}
    void DoClick() override;
    bool IsModified() override { return (FChecked ? 1 : 0) != FSavedValue; }
    void ResetModified() override { FSavedValue = FChecked ? 1 : 0; }
    void Dispatch(TMessage& message) override;

protected:
    void Loaded() override;

private:
    void UncheckSiblings();
    bool FChecked = false;
    int FGroupIndex = 0;
};
