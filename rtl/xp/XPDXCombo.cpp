// The in-place combo box: the library's combo box with fixed settings, its list placed and sized
// for a grid cell, and its main button in the classic raised look with a triangle.
#include "rtl/xp/XPDXCombo.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/xp/XPUtils.h"

const TClassInfo TXPDXPopupListBox::Class = ClassInfoOf<TXPDXPopupListBox>("TXPDXPopupListBox", &TXPPopupListBox::Class);
const TClassInfo TXPDXCustomComboBox::Class =
    ClassInfoOf<TXPDXCustomComboBox>("TXPDXCustomComboBox", &TXPCustomComboBox::Class);
const TClassInfo TXPDXCombobox::Class = ClassInfoOf<TXPDXCombobox>("TXPDXCombobox", &TXPDXCustomComboBox::Class);
const TClassInfo TdxInplaceTreeListDropDownEditW::Class =
    ClassInfoOf<TdxInplaceTreeListDropDownEditW>("TdxInplaceTreeListDropDownEditW", &TXPDXCombobox::Class);
const TClassInfo TdxInplaceTreeListPickEditW::Class =
    ClassInfoOf<TdxInplaceTreeListPickEditW>("TdxInplaceTreeListPickEditW", &TXPDXCombobox::Class);

TXPDXCustomComboBox::TXPDXCustomComboBox(TComponent* owner) : TXPDXInplace(owner, TXPDXPopupListBox::Class) {
    SetStyle(csDropDown);
    SetDropDownCount(8);
    SetAutoComplete(true);
    SetAutoDropDown(false);
    SetShowButton2(false);
    SetAutoDropWidth(true);
    // Lookups start case-sensitive while the item list compares ignoring case.
    FCaseSensitive = true;
}

void TXPDXCustomComboBox::SetPickList(const std::vector<std::u16string>& items, bool caseSensitive, int dropDownRows) {
    TStringList list;
    for (const std::u16string& item : items) list.Add(velmora::rtl::Utf16ToUtf8(item));
    SetItems(list);
    SetCaseSensitive(caseSensitive);
    SetDropDownCount(dropDownRows);
}

// Up and Down step through the items (Alt toggles the list) instead of moving the grid's row.
bool TXPDXCustomComboBox::WantsKey(WORD key, TShiftState shift) {
    return DroppedDown() || key == VK_UP || key == VK_DOWN || TXPDXCustomButtonEdit::IsButtonKey(key, shift);
}

int TXPDXCustomComboBox::DropWidth() { return TXPCustomComboBox::DropWidth() + 8; }

POINT TXPDXCustomComboBox::DropDownCorner() {
    POINT p = ClientToScreen(POINT{0, Height()});
    p.y -= GetSystemMetrics(SM_CYEDGE) + 1;
    return p;
}

void TXPDXCustomComboBox::DrawButtonFrame(TXPEditButton* button) {
    if (button != FButton) return TXPDXInplace::DrawButtonFrame(button);
    const RECT r = button->ClientRect();
    DrawXPDXComboButtonFace(button->Canvas().Handle(), r, button->GetButtonState() == 3);
    DrawButtonGlyph(button, r);
}

// Both buttons take the library's button size when the window is made.
void TXPDXCustomComboBox::CreateWnd() {
    TXPDXInplace::CreateWnd();
    if (FButton) FButton->SetWidth(XPPalette.ButtonSize);
    if (FButton2) FButton2->SetWidth(XPPalette.ButtonSize);
}

void DrawXPDXComboButtonFace(HDC dc, RECT r, bool pressed) {
    RECT column{r.left, r.top, r.left + 1, r.bottom};
    FillRect(dc, &column, GetSysColorBrush(COLOR_BTNFACE));
    RECT face{r.left + 1, r.top, r.right, r.bottom};
    DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // The triangle: d wide (odd), its top-left corner centred on the button.
    int d = (r.right - r.left) / 2;
    if (d % 2 == 0) ++d;
    int x = (r.left + r.right - d) / 2;
    int y = (r.top + r.bottom - d / 2) / 2;
    if ((r.bottom - r.top) % 2 != 0) --y;
    if (pressed) {
        ++x;
        ++y;
    }
    const POINT points[3] = {{x, y}, {x + d - 1, y}, {x + d / 2, y + d / 2}};
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
}
