// What form files and scripts may set and read on the library's edits, and the classes they name.
#include "rtl/xp/XPEdits2.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/Rt_forms.h"

namespace {

// The list holds names alone, so their order has to follow the values of TBorderStyle.
const std::vector<std::string> BorderStyleNames{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                                "bsSizeToolWin"};

// Reading and writing go through the edit's own accessors, so a value from a form file or script
// has the same side effects as one set in code, such as recreating the window for BorderStyle.
void EditProperties(TPropertyList& l) {
    using T = TCustomXPEdit;
    l.Str<T>("Text", &T::GetText, [](T& e, const std::string& v) { e.SetText(v); });
    l.Bool<T>("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
    l.Int<T>("MaxLength", &T::MaxLength, &T::SetMaxLength);
    // One character, written as text ("*") in form files.
    l.Str<T>(
        "PasswordChar",
        [](T& e) { return e.PasswordChar() ? velmora::rtl::Utf16ToUtf8(std::u16string(1, e.PasswordChar())) : std::string(); },
        [](T& e, const std::string& v) {
            // Only the first UTF-16 unit is kept, so "**" sets "*". Empty text sets 0, which the
            // getter gives back as empty text.
            const std::u16string wide = velmora::rtl::Utf8ToUtf16(v);
            e.SetPasswordChar(wide.empty() ? 0 : wide[0]);
        });
    l.Bool<T>("AutoSelect", &T::AutoSelect, &T::SetAutoSelect);
    l.Bool<T>("HideSelection", &T::HideSelection, &T::SetHideSelection);
    l.Enum<T, TEditCharCase>("CharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, &T::CharCase, &T::SetCharCase);
    l.Bool<T>("OEMConvert", &T::OEMConvert, &T::SetOEMConvert);
    l.Enum<T, TBorderStyle>("BorderStyle", BorderStyleNames, &T::BorderStyle, &T::SetBorderStyle);
    l.Bool<T>("HotTrack", &T::HotTrack, &T::SetHotTrack);
    l.Bool<T>("Transparent", &T::Transparent, [](T& e, bool v) { e.SetTransparent(v); });
    l.Enum<T, TImeMode>("ImeMode",
                        {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata",
                         "imKata", "imChinese", "imSHanguel", "imHanguel"},
                        &T::ImeMode, &T::SetImeMode);
    l.Str<T>("ImeName", &T::ImeName, &T::SetImeName);
    // Outside loading, setting the type rewrites the text from its present number; while a form
    // loads, only the field changes. A signed or float type also puts the radix back to decimal.
    l.Enum<T, TNumberTypeEx>("NumberType", {"ntNone", "ntUnsignedInt", "ntSignedInt", "ntFloat"}, &T::NumberType,
                             &T::SetNumberType);
    // A radix other than decimal turns a signed or float edit into an unsigned one, so the order
    // in which type and radix are set matters. Changing decimal to hexadecimal turns "255" into
    // "FF".
    l.Enum<T, TRadix>("NumberRadix", {"rdxBinary", "rdxOctal", "rdxDecimal", "rdxHexadecimal"}, &T::NumberRadix,
                      &T::SetNumberRadix);
    // The setter clamps the value to 0..MaxPrecision, so a larger one reads back as the maximum.
    l.Int<T>("NumberPrecision", &T::NumberPrecision, &T::SetNumberPrecision);
    l.Event("OnChange", &T::OnChange);
}

void BaseSpinEditProperties(TPropertyList& l) {
    using T = TBaseXPSpinEdit;
    // Lists only what this class adds; the class infos below link it to TCustomXPEdit for the
    // rest.
    l.Bool<T>("EditorEnabled", &T::EditorEnabled, &T::SetEditorEnabled);
}

void SpinEditProperties(TPropertyList& l) {
    using T = TCustomXPSpinEdit;
    l.Int<T>("Increment", &T::Increment, &T::SetIncrement);
    l.Int<T>("MaxValue", &T::MaxValue, &T::SetMaxValue);
    l.Int<T>("MinValue", &T::MinValue, &T::SetMinValue);
    l.Int<T>("Value", &T::GetValue, [](T& e, int v) { e.SetValue(v); });
}

void ButtonEditProperties(TPropertyList& l) {
    using T = TCustomXPButtonEdit;
    l.Event("OnButtonClick", &T::OnButtonClick);
}

}  // namespace

// The classes name their own properties, so nothing of them stays with the form reader once the
// module is gone.
const TClassInfo TCustomXPEdit::Class =
    ClassInfoOf<TCustomXPEdit>("TCustomXPEdit", &TXPCustomControl::Class, EditProperties);
// No property function is given, as the class adds nothing to its parent's properties.
const TClassInfo TXPEdit::Class = ClassInfoOf<TXPEdit>("TXPEdit", &TCustomXPEdit::Class);
const TClassInfo TBaseXPSpinEdit::Class =
    ClassInfoOf<TBaseXPSpinEdit>("TBaseXPSpinEdit", &TCustomXPEdit::Class, BaseSpinEditProperties);
const TClassInfo TCustomXPSpinEdit::Class =
    ClassInfoOf<TCustomXPSpinEdit>("TCustomXPSpinEdit", &TBaseXPSpinEdit::Class, SpinEditProperties);
// The end of the chain TCustomXPEdit, TBaseXPSpinEdit, TCustomXPSpinEdit, each naming the one
// before as its parent.
const TClassInfo TXPSpinEdit::Class = ClassInfoOf<TXPSpinEdit>("TXPSpinEdit", &TCustomXPSpinEdit::Class);
// Descends from the speed button, not from the edit, and is in neither list of the registration
// below.
const TClassInfo TXPEditButton::Class = ClassInfoOf<TXPEditButton>("TXPEditButton", &TSpeedButton::Class);
const TClassInfo TCustomXPButtonEdit::Class =
    ClassInfoOf<TCustomXPButtonEdit>("TCustomXPButtonEdit", &TCustomXPEdit::Class, ButtonEditProperties);

namespace {

// Has to stay below the class infos: objects in one file are initialised in the order of their
// definitions, so these are complete when the registration is built.
const TClassRegistration XPEdits2PropertiesRegistration({&TXPEdit::Class, &TXPSpinEdit::Class},
                                      {&TCustomXPEdit::Class, &TXPEdit::Class, &TBaseXPSpinEdit::Class, &TCustomXPButtonEdit::Class,
                                       &TCustomXPSpinEdit::Class, &TXPSpinEdit::Class});

// Such edits in dialogs and frames take the host's font, as the forms do.
struct THostFontEdits {
    // Runs while the module's static objects are built, so the class is set without any call from
    // outside.
    THostFontEdits() { SetHostFontEditClass(&TCustomXPEdit::Class); }
    // Clears the pointer again, so that nothing refers to the class info once it is gone.
    ~THostFontEdits() { SetHostFontEditClass(nullptr); }
};
// Defined after TCustomXPEdit::Class and therefore destroyed before it, which makes the destructor
// clear the pointer in time.
const THostFontEdits HostFontEdits;

}  // namespace
