#pragma once
// The library's combo box as the cell editor of a grid's drop-down and pick columns (with
// EnableUnicodeSupport): the free-text combo box (csDropDown) of XPCombo with its settings fixed
// (eight rows, auto-complete on, no automatic drop-down, no second button, the list as wide as
// its items) and the in-place differences of xpdxEdit. Besides:
// - its list's corner is the combo box's bottom-left corner moved up by SM_CYEDGE + 1, its width
//   at most 400 (never narrower than the combo box) and then 8 pixels more;
// - the list leaves the combo box's hints alone;
// - Up and Down choose the previous or next item and select the whole text, also while the list
//   is closed (they do not move the grid's row); Alt+Up and Alt+Down toggle the list;
// - the main button is drawn raised with a triangle under its glyph, one pixel lower and to the
//   right while pressed.
// A pick column hands it its items (sorted as the column says), the case rule of lookups and
// the rows of its drop-down, which become DropDownCount.
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/xpdxEdit.h"

class TXPDXPopupListBox : public TXPPopupListBox {
public:
    explicit TXPDXPopupListBox(TComponent* owner) : TXPPopupListBox(owner) { FSilencesHints = false; }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TXPDXCustomComboBox : public TXPDXInplace<TXPCustomComboBox> {
public:
    explicit TXPDXCustomComboBox(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void SetPickList(const std::vector<std::u16string>& items, bool caseSensitive, int dropDownRows) override;
    bool WantsKey(WORD key, TShiftState shift) override;
    int DropWidth() override;
    POINT DropDownCorner() override;
    void DrawButtonFrame(TXPEditButton* button) override;
    void CreateWnd() override;
};

class TXPDXCombobox : public TXPDXCustomComboBox {
public:
    using TXPDXCustomComboBox::TXPDXCustomComboBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// The wide-text editors of a grid's drop-down and pick columns.
class TdxInplaceTreeListDropDownEditW : public TXPDXCombobox {
public:
    using TXPDXCombobox::TXPDXCombobox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TdxInplaceTreeListPickEditW : public TXPDXCombobox {
public:
    using TXPDXCombobox::TXPDXCombobox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// The main button's face in the in-place combo box's look: a column of button face at its left,
// a raised (sunken while pressed) edge, and the downward triangle.
void DrawXPDXComboButtonFace(HDC dc, RECT r, bool pressed);
