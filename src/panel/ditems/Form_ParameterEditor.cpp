/*
 * Lets the user pick a parameter kind and enter its value, or change the value of one given kind.
 * Each item of the name list points to a wrapper owned by FWrappers, which holds the kind's texts
 * and the value entered so far, so values survive a move between kinds. A load routine fills both,
 * ShowSelectedParameter brings the selected wrapper into the controls, and StoreCurrentValue takes
 * the value back before another kind is chosen. The run routines create the dialog, load it, show
 * it and read the result from the controls before it is freed.
 */
#include "src/panel/ditems/Form_ParameterEditor.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/ditems/DItemsParameterEdits.h"
#include "src/panel/ditems/ParameterDialogRules.h"

namespace velmora {

const TClassInfo TEditParameterDialog::Class =
    ClassInfoOf<TEditParameterDialog>("TEditParameterDialog", &TServerDialog::Class);

namespace {

// ComboBox_Value and Edit_Value lie on the same spot, and ShowSelectedParameter shows one of them.
// Button_Ok has no ModalResult, unlike Cancel, because its click handler must validate first. The
// name list is sorted, so the position of an item says nothing about the position of its wrapper
// in FWrappers.
const TFormFileRegistrar ParameterEditorFile("Form_ParameterEditor.dfm", R"(object EditParameterDialog: TEditParameterDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Edit Parameter'
  ClientHeight = 156
  ClientWidth = 292
  Constraints.MinHeight = 190
  Constraints.MinWidth = 300
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_Name: TXPLabel
    Left = 10
    Top = 12
    Caption = 'Name'
  end
  object ComboBox_Name: TXPComboBox
    Left = 82
    Top = 8
    Width = 200
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Style = csDropDownList
    Sorted = True
    TabOrder = 0
  end
  object Label_Description: TXPLabel
    Left = 10
    Top = 42
    Caption = 'Description'
  end
  object Edit_Description: TXPEdit
    Left = 82
    Top = 38
    Width = 200
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    ReadOnly = True
    TabStop = False
  end
  object Label_Value: TXPLabel
    Left = 10
    Top = 72
    Caption = 'Value'
  end
  object ComboBox_Value: TXPComboBox
    Left = 82
    Top = 68
    Width = 200
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Style = csDropDownList
    TabOrder = 1
  end
  object Edit_Value: TXPEdit
    Left = 82
    Top = 68
    Width = 200
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 2
  end
  object Button_Ok: TXPBitBtn
    Left = 126
    Top = 120
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = '&OK'
    Default = True
    TabOrder = 3
  end
  object Button_Cancel: TXPBitBtn
    Left = 207
    Top = 120
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = '&Cancel'
    ModalResult = mrCancel
    TabOrder = 4
  end
end
)");

// Frees the dialog however the run ends.
struct TDialogHolder {
    // Owned by the holder. A copied holder would free the same dialog twice, so keep it as a local
    // variable.
    TEditParameterDialog* Dialog;
    ~TDialogHolder() { Dialog->Free(); }
};

}  // namespace

TEditParameterDialog::TEditParameterDialog(TComponent* AOwner) : TServerDialog(AOwner) {}

TEditParameterDialog::~TEditParameterDialog() = default;

// The controls are used below without a null check, so each of these names has to exist in the
// form text.
void TEditParameterDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    ComboBox_Name = Find<TXPComboBox>("ComboBox_Name");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    ComboBox_Value = Find<TXPComboBox>("ComboBox_Value");
    Edit_Value = Find<TXPEdit>("Edit_Value");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
    ComboBox_Name->OnChange = [this](TObject*) { ShowSelectedParameter(); };
    // The value is stored when the list opens, because by the time OnChange runs the new kind is
    // already selected and the old value would land in the wrong wrapper.
    ComboBox_Name->OnDropDown = [this](TObject*) { StoreCurrentValue(); };
    // The modal result is set only after the input has passed, so a refused value leaves the
    // dialog open for correction.
    Button_Ok->OnClick = [this](TObject*) {
        if (ValidateInput()) SetModalResult(mrOk);
    };
    SetActiveControl(Button_Ok);
    // No names are loaded yet, so this disables the inputs and OK until a load routine has added
    // an item and calls it again.
    UpdateControls();
}

// The cast holds because both load routines attach nothing but TParameterWrapper objects to the
// name items.
TParameterWrapper* TEditParameterDialog::SelectedWrapper() {
    const int index = ComboBox_Name->GetItemIndex();
    if (index < 0 || index >= ComboBox_Name->GetItems().Count()) return nullptr;
    return static_cast<TParameterWrapper*>(ComboBox_Name->GetItems().Objects(index));
}

void TEditParameterDialog::ClearParameterItems(TXPComboBox* Combo) {
    // The items go before the wrappers, so that no item is left pointing to a freed wrapper. The
    // value list has plain texts without objects, so it leaves FWrappers alone.
    Combo->GetItems().Clear();
    if (Combo == ComboBox_Name) FWrappers.clear();
}

void TEditParameterDialog::LoadCategoryParameterKinds(const std::string& CategoryGUID) {
    ClearParameterItems(ComboBox_Name);
    TParameterWrapperList wrappers;
    std::string categoryName;
    bool categoryFound = false;
    {
        // The index is held only inside this block and is released before the list is filled or a
        // message box can open. The category is fetched just for the error message, which differs
        // by whether it was found.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        wrappers = GetCategoryParameterList(index.get(), WideString(CategoryGUID));
        ComPtr<IULB_Category> category;
        LifeCycleManagerInstance()->GetCategory(WideString(CategoryGUID), category);
        categoryFound = bool(category);
        categoryName = records::Text(category.Get(), &IULB_Category::GetCategoryName);
    }
    for (std::unique_ptr<TParameterWrapper>& wrapper : wrappers) {
        // The item is added first because the move leaves the local pointer empty. Moving changes
        // the owner but not the address, so the pointer stored in the item stays valid.
        ComboBox_Name->GetItems().AddObject(wrapper->Name, wrapper.get());
        FWrappers.push_back(std::move(wrapper));
    }
    if (FWrappers.empty()) {
        ShowErrorMessage(NoParameterKindsMessage(categoryFound, categoryName), "Error");
    } else {
        // In the sorted list, index 0 is the first name in sort order, not the first wrapper. The
        // explicit call fills the description and the value without depending on OnChange.
        ComboBox_Name->SetItemIndex(0);
        ShowSelectedParameter();
    }
    UpdateControls();
}

// The wrapper carries the value being edited, so the display code works the same as for a new
// parameter. If the kind is not found, the list stays empty and UpdateControls leaves only Cancel
// usable, without a message.
void TEditParameterDialog::LoadParameterKind(const std::string& KindGUID, const std::string& Value) {
    ClearParameterItems(ComboBox_Name);
    ComPtr<IULB_ParameterKind> kind;
    LifeCycleManagerInstance()->GetParameterKind(WideString(KindGUID), kind);
    if (kind) {
        auto wrapper = std::make_unique<TParameterWrapper>();
        wrapper->KindGUID = KindGUID;
        wrapper->Name = records::Text(kind.Get(), &IULB_ParameterKind::GetParameterId);
        wrapper->Values = records::Text(kind.Get(), &IULB_ParameterKind::GetValues);
        wrapper->Description = records::Text(kind.Get(), &IULB_ParameterKind::GetDescription);
        wrapper->Value = Value;
        ComboBox_Name->GetItems().AddObject(wrapper->Name, wrapper.get());
        FWrappers.push_back(std::move(wrapper));
        ComboBox_Name->SetItemIndex(0);
        ShowSelectedParameter();
    }
    UpdateControls();
}

void TEditParameterDialog::ShowSelectedParameter() {
    TParameterWrapper* wrapper = SelectedWrapper();
    if (!wrapper) return;
    Edit_Description->SetText(wrapper->Description);
    const std::vector<std::string> allowed = AllowedParameterValues(wrapper->Values);
    if (!allowed.empty()) {
        ComboBox_Value->GetItems().Clear();
        for (const std::string& item : allowed) ComboBox_Value->GetItems().Add(item);
        // A negative index means the stored value is no longer allowed. With "Blue" and "Green"
        // allowed and a stored value that matches neither, the user gets the message and "Blue" is
        // selected, which OK would then return.
        int selected = AllowedValueIndex(allowed, wrapper->Value);
        if (selected < 0) {
            ShowErrorMessage(RemovedParameterValueMessage(wrapper->Value), "Error");
            selected = 0;
        }
        // The item's text too: before the dialog shows, the list alone does not bring it over.
        ComboBox_Value->SetItemIndex(selected);
        ComboBox_Value->SetText(allowed[size_t(selected)]);
        // Visibility is more than looks: GetParameterValue and ValidateInput use it to tell which
        // control holds the value, so exactly one may be visible after a kind is shown.
        ComboBox_Value->SetVisible(true);
        Edit_Value->SetVisible(false);
    } else {
        Edit_Value->SetText(wrapper->Value);
        Edit_Value->SetVisible(true);
        ComboBox_Value->SetVisible(false);
    }
}

void TEditParameterDialog::StoreCurrentValue() {
    if (TParameterWrapper* wrapper = SelectedWrapper()) wrapper->Value = GetParameterValue();
}

std::string TEditParameterDialog::GetParameterName() { return Trim(ComboBox_Name->GetText()); }

// The result is trimmed, so a value of spaces only counts as empty in ValidateInput.
std::string TEditParameterDialog::GetParameterValue() {
    return Trim(Edit_Value->Visible() ? Edit_Value->GetText() : ComboBox_Value->GetText());
}

void TEditParameterDialog::UpdateControls() {
    const bool any = ComboBox_Name->GetItems().Count() > 0;
    // The casts give the list one common element type. Cancel is left out on purpose of this
    // check, so the dialog can be closed even without any kind.
    for (TWinControl* control : {static_cast<TWinControl*>(ComboBox_Name), static_cast<TWinControl*>(ComboBox_Value),
                                 static_cast<TWinControl*>(Edit_Value), static_cast<TWinControl*>(Button_Ok)})
        control->SetEnabled(any);
}

bool TEditParameterDialog::ValidateInput() {
    const std::string value = GetParameterValue();
    if (ComboBox_Value->Visible() && value.empty()) {
        ShowErrorMessage(SelectParameterValueMessage, "Error");
        return false;
    }
    if (Edit_Value->Visible() && value.empty()) {
        ShowErrorMessage(EnterParameterValueMessage, "Error");
        return false;
    }
    // The parameter text has no escape: such a value or name would read back as other pairs.
    for (const std::string& refusal : {ParameterValueRefusal(value), ParameterNameRefusal(GetParameterName())})
        if (!refusal.empty()) {
            // An empty refusal text means the text is accepted. The value is checked before the
            // name and only the first refusal is shown.
            ShowErrorMessage(refusal, "Error");
            return false;
        }
    return true;
}

bool RunAddParameterDialog(const std::string& CategoryGUID, std::string& Name, std::string& Value) {
    // Both results are cleared up front, so after Cancel the caller finds them empty, unlike in
    // RunEditParameterDialog.
    Name.clear();
    Value.clear();
    if (CategoryGUID.empty()) return false;
    // The holder takes the dialog at once, so an exception while loading or showing it still frees
    // it.
    TDialogHolder holder{Create<TEditParameterDialog>(nullptr)};
    holder.Dialog->SetCaption("Add Parameter");
    holder.Dialog->LoadCategoryParameterKinds(CategoryGUID);
    if (holder.Dialog->ShowModal() != mrOk) return false;
    Name = holder.Dialog->GetParameterName();
    Value = holder.Dialog->GetParameterValue();
    return true;
}

bool RunEditParameterDialog(const std::string& KindGUID, std::string& Value) {
    if (KindGUID.empty()) return false;
    TDialogHolder holder{Create<TEditParameterDialog>(nullptr)};
    holder.Dialog->SetCaption("Edit Parameter");
    // Value serves as input here and is overwritten only after OK.
    holder.Dialog->LoadParameterKind(KindGUID, Value);
    if (holder.Dialog->ShowModal() != mrOk) return false;
    Value = holder.Dialog->GetParameterValue();
    return true;
}

}  // namespace velmora
