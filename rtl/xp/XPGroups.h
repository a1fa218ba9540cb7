#pragma once
// TXPGroupBox frames a group of controls under a caption (the system's frame in the classic
// look, a frame with cut corners and a blue caption in the emulated XP look); TXPRadioGroup is a
// group box whose own radio buttons, one per item, stand in columns filled top to bottom.
#include "platform/rtl/StringList.h"
#include "rtl/xp/WinXPButtons.h"

#include <memory>
#include <vector>

class TXPCustomGroupBox : public TXPCustomControl {
public:
    explicit TXPCustomGroupBox(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void AdjustClientRect(RECT& rect) override;
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    void PaintCaption(TCanvas& canvas, const RECT& captionRect, TColor color);
};

class TXPGroupBox : public TXPCustomGroupBox {
public:
    using TXPCustomGroupBox::TXPCustomGroupBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TXPCustomRadioGroup;

// A radio button of a group: made, placed and freed by its group, its clicks and keys go to it.
class TXPGroupButton : public TXPRadioButton {
public:
    explicit TXPGroupButton(TXPCustomRadioGroup* group);
    ~TXPGroupButton() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;

private:
    TXPCustomRadioGroup* FGroup;
    bool FInClick = false;
};

class TXPCustomRadioGroup : public TXPCustomGroupBox {
public:
    explicit TXPCustomRadioGroup(TComponent* owner);
    ~TXPCustomRadioGroup() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TStringList& Items() { return *FItems; }
    TStrings* ItemsList() { return FItems.get(); }
    void SetItems(const TStrings* value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    int ButtonCount() const { return int(FButtons.size()); }
    TXPGroupButton* Buttons(int index) const { return FButtons[size_t(index)]; }

    void ArrangeButtons();
    void Dispatch(TMessage& message) override;
    void CreateWnd() override;
    void Loaded() override;
    void SmoothDrawChanged() override;

protected:
    friend class TXPGroupButton;
    void SetButtonCount(int count);
    void UpdateButtons();
    void ItemsChanged();
    void ButtonClick(TObject* sender);
    bool Reading() const { return FComponentState.Contains(csReading); }

    std::vector<TXPGroupButton*> FButtons;
    std::unique_ptr<TStringList> FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class TXPRadioGroup : public TXPCustomRadioGroup {
public:
    using TXPCustomRadioGroup::TXPCustomRadioGroup;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
