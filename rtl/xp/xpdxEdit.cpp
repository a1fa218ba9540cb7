// The in-place edits' classes and the unit's start-up, which hands the tree list its wide editors.
#include "rtl/xp/xpdxEdit.h"

#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/XPDXCombo.h"

// The parent named here is TCustomXPEdit, not the TXPDXInplace template between them, which has no
// class information of its own. The chain continues in the same way below, so a new class has to
// name its nearest ancestor that has one.
const TClassInfo TCustomXPDXEdit::Class = ClassInfoOf<TCustomXPDXEdit>("TCustomXPDXEdit", &TCustomXPEdit::Class);
const TClassInfo TXPDXEdit::Class = ClassInfoOf<TXPDXEdit>("TXPDXEdit", &TCustomXPDXEdit::Class);
const TClassInfo TXPDXCustomButtonEdit::Class =
    ClassInfoOf<TXPDXCustomButtonEdit>("TXPDXCustomButtonEdit", &TCustomXPButtonEdit::Class);
const TClassInfo TdxInplaceTreeListTextEditW::Class =
    ClassInfoOf<TdxInplaceTreeListTextEditW>("TdxInplaceTreeListTextEditW", &TXPDXEdit::Class);

bool TXPDXCustomButtonEdit::IsButtonKey(WORD key, TShiftState shift) {
    // The product of two sets is their intersection, so just Shift, Alt and Ctrl are compared and
    // other members of shift are ignored. Ctrl+Enter leaves {ssCtrl} and matches; Ctrl+Shift+Enter
    // leaves two members and does not.
    return key == VK_RETURN && shift * TShiftState{ssShift, ssAlt, ssCtrl} == TShiftState{ssCtrl};
}

void InstallXPDXEditors() {
    // The lambdas capture nothing and create an editor for the owner passed at the call.
    SetWideInplaceEditor(wekText, [](TComponent* owner) -> TdxCellEditor* { return new TdxInplaceTreeListTextEditW(owner); });
    SetWideInplaceEditor(wekDropDown,
                         [](TComponent* owner) -> TdxCellEditor* { return new TdxInplaceTreeListDropDownEditW(owner); });
    SetWideInplaceEditor(wekPick, [](TComponent* owner) -> TdxCellEditor* { return new TdxInplaceTreeListPickEditW(owner); });
}

void RemoveXPDXEditors() {
    // Covers the same three kinds as InstallXPDXEditors; a kind added there must be added here, or
    // its slot keeps a factory after shut-down.
    for (TdxWideEditorKind kind : {wekText, wekDropDown, wekPick}) SetWideInplaceEditor(kind, nullptr);
}

namespace {
// The properties built for the in-place editors go with the library.
const TClassRegistration XpdxEditRegistration({}, {&TCustomXPDXEdit::Class, &TXPDXEdit::Class, &TXPDXCustomButtonEdit::Class,
                                           &TdxInplaceTreeListTextEditW::Class, &TXPDXPopupListBox::Class,
                                           &TXPDXCustomComboBox::Class, &TXPDXCombobox::Class,
                                           &TdxInplaceTreeListDropDownEditW::Class, &TdxInplaceTreeListPickEditW::Class});

const velmora::TUnitStartupRegistrar XPDXEditUnit(velmora::TStartupStep::ControlLibrary, "xpdxEdit", InstallXPDXEditors,
                                                  RemoveXPDXEditors);

}  // namespace
