#pragma once
// "Add New Category" / "Edit Category": a category's name and prefix and the parameter kinds its
// design items carry, moved between "All Parameters" (the workspace's other kinds) and "Category
// Parameters" with ">>" and "<<". The run routines hand back a record to send and the changes of
// the kinds as comma lists of GUIDs (kinds to add by kind GUID, category parameters to remove by
// their own GUID); the dialog sends nothing and never changes the snapshot's record.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <string>

class TXPEdit;
class TXPBitBtn;
class TXPTreeList;
class TdxTreeListColumn;
class TdxTreeListNode;

namespace velmora {

class TEditCategoryDialog : public TServerDialog {
public:
    explicit TEditCategoryDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void InitNewCategory(const std::string& WorkspaceGUID);
    void LoadFromCategory(IULB_Category* Category);
    // Name and prefix trimmed, and the owner workspace; nothing else of the record.
    void WriteToCategory(IULB_Category* Category);
    void GetParameterChanges(std::string& KindsToAdd, std::string& ParametersToRemove);
    bool ValidateInput();
    void OkClick();
    // ">>" and "<<": the selected rows, from the last selected to the first, to the other list.
    void AddClick();
    void RemoveClick();
    TdxTreeListNode* FindCategoryParameterRow(const std::string& KindGUID);

    std::string CategoryGUID;
    std::string OwnerWorkspaceGUID;

    TXPEdit* Edit_CategoryName = nullptr;
    TXPEdit* Edit_CategoryPrefix = nullptr;
    TXPTreeList* Grid_AllParameters = nullptr;
    TXPTreeList* Grid_CategoryParameters = nullptr;
    TdxTreeListColumn* ColumnAll_GUID = nullptr;
    TdxTreeListColumn* ColumnAll_Name = nullptr;
    TdxTreeListColumn* ColumnAll_Description = nullptr;
    TdxTreeListColumn* ColumnCategory_GUID = nullptr;
    TdxTreeListColumn* ColumnCategory_Name = nullptr;
    TdxTreeListColumn* ColumnCategory_Description = nullptr;
    TXPBitBtn* Button_Add = nullptr;
    TXPBitBtn* Button_Remove = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    void LoadCategoryParameters();
    void LoadAvailableParameters();
    void MoveSelected(TXPTreeList* From, TXPTreeList* To);
};

// On OK a new category record filled from the dialog, its owner workspace set; the caller sets
// the parent or the workspace. False for an empty workspace GUID or on Cancel.
bool RunAddCategoryDialog(const std::string& WorkspaceGUID, ComPtr<IULB_Category>& Category, std::string& KindGUIDs);
// On OK an edited copy of the snapshot's record; False when nothing changed (the outs cleared),
// on Cancel, or when there is no such category.
bool RunEditCategoryDialog(const std::string& CategoryGUID, ComPtr<IULB_Category>& Category,
                           std::string& KindGUIDsToAdd, std::string& ParameterGUIDsToRemove);

}  // namespace velmora
