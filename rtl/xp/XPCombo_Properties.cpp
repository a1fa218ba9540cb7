// What form files and scripts may set and read on the combo boxes, and how scripts choose and
// list their items.
#include "rtl/xp/XPCombo.h"

#include "platform/vcl/TypInfo.h"

namespace {

// Forms and scripts refer to these entries by name, so renaming one breaks whatever already uses
// it.
void ComboBoxProperties(TPropertyList& l) {
    using T = TXPCustomComboBox;
    l.Bool<T>("AlphaNumericSorting", &T::AlphaNumericSorting, &T::SetAlphaNumericSorting);
    l.Bool<T>("AutoComplete", &T::AutoComplete, &T::SetAutoComplete);
    l.Int<T>("AutoCompleteDelay", [](T& c) { return int(c.AutoCompleteDelay()); },
             [](T& c, int v) { c.SetAutoCompleteDelay(unsigned(std::max(v, 0))); });
    l.Bool<T>("AutoDropDown", &T::AutoDropDown, &T::SetAutoDropDown);
    l.Bool<T>("AutoDropWidth", &T::AutoDropWidth, &T::SetAutoDropWidth);
    l.Bool<T>("CaseSensitive", &T::CaseSensitive, &T::SetCaseSensitive);
    l.Int<T>("DropDownCount", &T::DropDownCount, &T::SetDropDownCount);
    l.Int<T>("ItemHeight", &T::ItemHeight, &T::SetItemHeight);
    // This hands out the list's own strings, so changes made through it act on the live items.
    l.StringList<T>("Items", [](T& c) -> TStrings* { return &c.GetItems(); });
    l.Int<T>("ItemIndex", &T::GetItemIndex, &T::SetItemIndex);
    l.Bool<T>("ShowButton", &T::ShowButton, &T::SetShowButton);
    l.Bool<T>("ShowButton2", &T::ShowButton2, &T::SetShowButton2);
    l.Bool<T>("Sorted", &T::Sorted, &T::SetSorted);
    // The names follow the order of the enum's values. csSimple is accepted, but reads back as
    // csDropDown.
    l.Enum<T, TXPComboBoxStyle>("Style", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed"}, &T::Style,
                                &T::SetStyle);
    l.Event("OnButton2Click", &T::OnButton2Click);
    l.Event("OnCloseUp", &T::OnCloseUp);
    l.Event("OnDropDown", &T::OnDropDown);
    l.Event("OnSelect", &T::OnSelect);
    // The list draws the rows, so its handler is the list's.
    TPropInfo drawItem;
    drawItem.Name = "OnDrawItem";
    drawItem.Kind = TTypeKind::Method;
    drawItem.SetMethod = [](TPersistent& o, const std::any& method) {
        // The pointer form of any_cast gives null for any other type, so a wrong handler is
        // refused with false and the present one stays.
        const auto* handler = std::any_cast<TDrawItemEvent>(&method);
        if (!handler) return false;
        static_cast<T&>(o).SetOnDrawItem(*handler);
        return true;
    };
    l.Add(std::move(drawItem));
}

}  // namespace

const TClassInfo TXPPopupListBox::Class = ClassInfoOf<TXPPopupListBox>("TXPPopupListBox", &TCustomXPListBox::Class);
const TClassInfo TXPCustomComboBox::Class =
    ClassInfoOf<TXPCustomComboBox>("TXPCustomComboBox", &TCustomXPButtonEdit::Class, ComboBoxProperties);
const TClassInfo TXPComboBox::Class = ClassInfoOf<TXPComboBox>("TXPComboBox", &TXPCustomComboBox::Class);

namespace {

// The form reader knows the published combo box; scripts choose an item as a click in the list
// would and list the items in order.
struct TXPComboPropertiesRegistration {
    // As a member, this registers the classes before the constructor body adds the chooser and the
    // lister.
    TClassRegistration Classes{{&TXPComboBox::Class}, {&TXPCustomComboBox::Class, &TXPComboBox::Class}};
    TXPComboPropertiesRegistration() {
        velmora::vcl::RegisterItemChooser(TXPCustomComboBox::Class, [](TControl& control, const std::string& item,
                                                                       std::string& error) {
            auto& combo = static_cast<TXPCustomComboBox&>(control);
            const int index = combo.GetItems().IndexOf(item);
            // A lookup that ignores case could find "Red" for "red", so the text is compared again
            // and must match exactly. Of equal items, the first is chosen.
            if (index < 0 || combo.GetItems().Strings(index) != item) {
                error = "no item " + item + " in " + combo.Name();
                return false;
            }
            combo.ChooseItem(index);
            return true;
        });
        // The caller gets copies in the list's order, which later changes to the items do not
        // affect.
        velmora::vcl::RegisterItemLister(TXPCustomComboBox::Class, [](TControl& control) {
            auto& combo = static_cast<TXPCustomComboBox&>(control);
            std::vector<std::string> items;
            for (int i = 0; i < combo.GetItems().Count(); ++i)
                items.push_back(combo.GetItems().Strings(i));
            return items;
        });
    }
    ~TXPComboPropertiesRegistration() {
        velmora::vcl::UnregisterItemChooser(TXPCustomComboBox::Class);
        velmora::vcl::UnregisterItemLister(TXPCustomComboBox::Class);
    }
};
// This object must stay below the class definitions: statics in one file are built in order and
// destroyed in reverse, so both registering and unregistering find the class infos alive.
const TXPComboPropertiesRegistration XPComboPropertiesRegistration;

}  // namespace
