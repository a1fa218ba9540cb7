#pragma once
// The parameter dialog: adds a parameter to a design item revision, one of the parameter kinds
// of its category, or changes the value of a parameter. A kind with allowed values offers them in
// a drop-down list, any other takes free text. The dialog sends nothing: the run routines hand the
// caller the name and the value, which the caller writes into the revision's parameter text.
#include "rtl/Rt_forms.h"
#include "src/model/LifeCycleManager_Lookups.h"

#include <memory>
#include <string>
#include <vector>

class TXPComboBox;
class TXPEdit;
class TXPBitBtn;

namespace velmora {

class TEditParameterDialog : public TServerDialog {
public:
    explicit TEditParameterDialog(TComponent* AOwner);
    ~TEditParameterDialog() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // One name item per parameter kind of the category, sorted; the first selected with its
    // default value. Without kinds an error box, and everything but Cancel disabled.
    void LoadCategoryParameterKinds(const std::string& CategoryGUID);
    // The one kind, with Value as the value being edited; the user can only change the value.
    void LoadParameterKind(const std::string& KindGUID, const std::string& Value);
    // The selected kind's description and value control: its allowed values or free text.
    void ShowSelectedParameter();
    // Keeps the value entered so far with the selected kind, before another one is chosen.
    void StoreCurrentValue();
    std::string GetParameterName();
    std::string GetParameterValue();
    void UpdateControls();
    // Refuses an empty value, and a value or kind name the parameter text cannot hold.
    bool ValidateInput();
    void ClearParameterItems(TXPComboBox* Combo);
    // The wrapper of the selected name item; nil when none is selected.
    TParameterWrapper* SelectedWrapper();

    TXPComboBox* ComboBox_Name = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPComboBox* ComboBox_Value = nullptr;
    TXPEdit* Edit_Value = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    // The wrappers the name items hold.
    std::vector<std::unique_ptr<TParameterWrapper>> FWrappers;
};

// "Add Parameter" for a kind of the category: on OK the trimmed name and value. False for an
// empty category GUID (no dialog) or Cancel.
bool RunAddParameterDialog(const std::string& CategoryGUID, std::string& Name, std::string& Value);
// "Edit Parameter" of the kind: on OK Value takes the trimmed value; Cancel leaves it.
bool RunEditParameterDialog(const std::string& KindGUID, std::string& Value);

}  // namespace velmora
