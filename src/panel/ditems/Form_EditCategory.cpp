/*
 * Runs the modal dialog in which a category's name, prefix and set of parameter kinds are edited,
 * and turns the confirmed result into a record plus two lists of kind changes. The right-hand grid
 * is the working state: the load methods fill it from the lifecycle index, the arrow buttons move
 * rows in and out, and on OK its rows are compared with the category parameters in the index. The
 * left-hand grid holds the workspace's remaining kinds, so it has to be filled after the
 * right-hand one. Both run routines go through one helper that creates, fills, shows, reads and
 * frees the dialog.
 */
#include "src/panel/ditems/Form_EditCategory.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/PortalLists.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPTreeList.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/ditems/DItemsCommandRules.h"

#include <vector>

namespace velmora {

const TClassInfo TEditCategoryDialog::Class =
    ClassInfoOf<TEditCategoryDialog>("TEditCategoryDialog", &TServerDialog::Class);

namespace {

// The form's layout as text. The object names here are the ones AfterConstruction looks up, and
// the OnClick names are the ones the constructor publishes, so a rename has to be made in both
// places. In both grids the first column is the hidden GUID, followed by name and description,
// which is the order SetRow writes. Button_Ok carries no ModalResult, unlike Button_Cancel, so
// that OK can be held back by validation.
const TFormFileRegistrar EditCategoryFile("Form_EditCategory.dfm", R"(object EditCategoryDialog: TEditCategoryDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Edit Category'
  ClientHeight = 266
  ClientWidth = 433
  Constraints.MinHeight = 300
  Constraints.MinWidth = 440
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_CategoryName: TXPLabel
    Left = 8
    Top = 8
    Caption = 'Category Name'
  end
  object Edit_CategoryName: TXPEdit
    Left = 8
    Top = 24
    Width = 290
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 0
  end
  object Label_CategoryPrefix: TXPLabel
    Left = 306
    Top = 8
    Anchors = [akTop, akRight]
    Caption = 'Prefix'
  end
  object Edit_CategoryPrefix: TXPEdit
    Left = 306
    Top = 24
    Width = 119
    Height = 21
    Anchors = [akTop, akRight]
    TabOrder = 1
  end
  object Panel_Parameters: TXPExtPanel
    Left = 8
    Top = 54
    Width = 417
    Height = 166
    Anchors = [akLeft, akTop, akRight, akBottom]
    TabOrder = 2
    object Grid_AllParameters: TXPTreeList
      Left = 0
      Top = 0
      Width = 180
      Height = 166
      Align = alLeft
      Bands = <
        item
          Caption = 'All Parameters'
        end>
      Options = [aoColumnSizing, aoRowSelect, aoMultiSelect, aoAutoWidth, aoAutoSort]
      ShowBands = True
      ShowRoot = False
      ShowLines = False
      TabOrder = 0
      object ColumnAll_GUID: TdxTreeListColumn
        Caption = '-'
        Visible = False
      end
      object ColumnAll_Name: TdxTreeListColumn
        Caption = 'Name'
        Width = 90
        Sorted = csUp
      end
      object ColumnAll_Description: TdxTreeListColumn
        Caption = 'Description'
        Width = 90
      end
    end
    object Splitter_Mid: TXPSplitter
      Left = 180
      Top = 0
      Width = 4
      Height = 166
      MinSize = 100
    end
    object Panel_Buttons: TXPExtPanel
      Left = 184
      Top = 0
      Width = 49
      Height = 166
      Align = alLeft
      TabOrder = 1
      object Button_Add: TXPBitBtn
        Left = 8
        Top = 50
        Width = 33
        Height = 25
        Caption = '>>'
        TabOrder = 0
        OnClick = Button_AddClick
      end
      object Button_Remove: TXPBitBtn
        Left = 8
        Top = 86
        Width = 33
        Height = 25
        Caption = '<<'
        TabOrder = 1
        OnClick = Button_RemoveClick
      end
    end
    object Grid_CategoryParameters: TXPTreeList
      Left = 233
      Top = 0
      Width = 184
      Height = 166
      Align = alClient
      Bands = <
        item
          Caption = 'Category Parameters'
        end>
      Options = [aoColumnSizing, aoRowSelect, aoMultiSelect, aoAutoWidth, aoAutoSort]
      ShowBands = True
      ShowRoot = False
      ShowLines = False
      TabOrder = 2
      object ColumnCategory_GUID: TdxTreeListColumn
        Caption = '-'
        Visible = False
      end
      object ColumnCategory_Name: TdxTreeListColumn
        Caption = 'Name'
        Width = 90
        Sorted = csUp
      end
      object ColumnCategory_Description: TdxTreeListColumn
        Caption = 'Description'
        Width = 90
      end
    end
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 226
    Width = 433
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 3
    object Button_Ok: TXPBitBtn
      Left = 266
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      TabOrder = 0
      OnClick = Button_OkClick
    end
    object Button_Cancel: TXPBitBtn
      Left = 347
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
end
)");

// The three cells of a row of either list: GUID, name, description.
void SetRow(TdxTreeListNode* Row, const std::string& GUID, const std::string& Name, const std::string& Description) {
    // Cell 0 is the row's identity: it holds the GUID of the parameter kind, and the duplicate
    // search and the change calculation read it back from there. Cells 1 and 2 are for display.
    Row->SetStrings(0, GUID);
    Row->SetStrings(1, Name);
    Row->SetStrings(2, Description);
}

void AddKindRow(TXPTreeList* Grid, IULB_ParameterKind* Kind) {
    // A missing grid or kind adds no row, so the loaders can pass on what they found without
    // testing it first.
    if (!Grid || !Kind) return;
    SetRow(Grid->Add(), records::GUIDOf(Kind), records::Text(Kind, &IULB_ParameterKind::GetParameterId),
           records::Text(Kind, &IULB_ParameterKind::GetDescription));
}

// The category parameters of a category, in the list's order; none for an empty GUID.
std::vector<ComPtr<IULB_CategoryParameter>> CategoryParametersOf(const std::string& CategoryGUID) {
    // A category being created has no GUID yet and therefore no stored parameters, which makes all
    // kinds in its grid count as additions later.
    if (CategoryGUID.empty()) return {};
    // The local pointer holds on to the index while the query below works on the raw pointer taken
    // from it.
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ::TPortalList list;
    // No index and a failed query both give an empty result, so callers can loop over it without a
    // separate error path.
    if (!index || !GetCategoryParameters(index.get(), WideString(CategoryGUID), &list)) return {};
    return records::ItemsOf<IULB_CategoryParameter>(list);
}

}  // namespace

TEditCategoryDialog::TEditCategoryDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    // The published names have to match the OnClick entries of the form text letter for letter.
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) { OkClick(); }));
    PublishMethod("Button_AddClick", TNotifyEvent([this](TObject*) { AddClick(); }));
    PublishMethod("Button_RemoveClick", TNotifyEvent([this](TObject*) { RemoveClick(); }));
}

void TEditCategoryDialog::AfterConstruction() {
    // The inherited step comes first; the lookups after it take the controls by their names in the
    // form text. The grids are tested for null wherever this class uses them.
    TServerDialog::AfterConstruction();
    Edit_CategoryName = Find<TXPEdit>("Edit_CategoryName");
    Edit_CategoryPrefix = Find<TXPEdit>("Edit_CategoryPrefix");
    Grid_AllParameters = Find<TXPTreeList>("Grid_AllParameters");
    Grid_CategoryParameters = Find<TXPTreeList>("Grid_CategoryParameters");
    ColumnAll_GUID = Find<TdxTreeListColumn>("ColumnAll_GUID");
    ColumnAll_Name = Find<TdxTreeListColumn>("ColumnAll_Name");
    ColumnAll_Description = Find<TdxTreeListColumn>("ColumnAll_Description");
    ColumnCategory_GUID = Find<TdxTreeListColumn>("ColumnCategory_GUID");
    ColumnCategory_Name = Find<TdxTreeListColumn>("ColumnCategory_Name");
    ColumnCategory_Description = Find<TdxTreeListColumn>("ColumnCategory_Description");
    Button_Add = Find<TXPBitBtn>("Button_Add");
    Button_Remove = Find<TXPBitBtn>("Button_Remove");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

void TEditCategoryDialog::InitNewCategory(const std::string& WorkspaceGUID) {
    // The empty GUID marks the category as new: GetParameterChanges then finds no stored
    // parameters and reports the whole right-hand grid as kinds to add.
    CategoryGUID.clear();
    OwnerWorkspaceGUID = WorkspaceGUID;
    SetEditText(Edit_CategoryName, "New Category");
    SetEditText(Edit_CategoryPrefix, "");
    // Emptied before the available kinds are loaded, because that step leaves out whatever is
    // still listed here.
    if (Grid_CategoryParameters) Grid_CategoryParameters->Clear();
    LoadAvailableParameters();
}

void TEditCategoryDialog::LoadFromCategory(IULB_Category* Category) {
    // Without a category the dialog keeps its present contents.
    if (!Category) return;
    // Both GUIDs must be set before the loaders at the end run: one looks up parameters by
    // category, the other looks up kinds by workspace.
    CategoryGUID = records::GUIDOf(Category);
    OwnerWorkspaceGUID = records::Text(Category, &IULB_Category::GetOwnerWorkspaceGUID);
    SetEditText(Edit_CategoryName, records::Text(Category, &IULB_Category::GetCategoryName));
    SetEditText(Edit_CategoryPrefix, records::Text(Category, &IULB_Category::GetPrefix));
    if (Grid_CategoryParameters) Grid_CategoryParameters->Clear();
    // The order matters, since the second loader skips kinds already in the right-hand grid. With
    // workspace kinds A, B and C and a category that uses B, the right shows B and the left A and
    // C; the other way round, B would appear on both sides.
    LoadCategoryParameters();
    LoadAvailableParameters();
}

void TEditCategoryDialog::LoadCategoryParameters() {
    // A category parameter is a record of its own that refers to a kind. The row is built from the
    // kind, not from the parameter, so that rows on both sides carry kind GUIDs and can be moved
    // across unchanged.
    for (const auto& parameter : CategoryParametersOf(CategoryGUID)) {
        // Declared inside the loop so that a lookup that finds nothing cannot carry over the kind
        // of the preceding parameter.
        ComPtr<IULB_ParameterKind> kind;
        LifeCycleManagerInstance()->GetParameterKind(
            WideString(records::Text(parameter.Get(), &IULB_CategoryParameter::GetParameterTypeGUID)), kind);
        AddKindRow(Grid_CategoryParameters, kind.Get());
    }
}

void TEditCategoryDialog::LoadAvailableParameters() {
    // Cleared before the index is tested, so without an index or after a failed query the list
    // ends up empty and shows no rows of an earlier load.
    if (Grid_AllParameters) Grid_AllParameters->Clear();
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    TPortalStringList kinds;
    if (!index || !GetWorkspaceParameterKinds(index.get(), WideString(OwnerWorkspaceGUID), &kinds)) return;
    for (int i = 0; i < kinds.Count(); ++i) {
        ComPtr<IPortalObject> object;
        kinds.GetItem(i, object);
        // An entry that does not offer the parameter kind interface comes out null here and is
        // skipped by the test below.
        ComPtr<IULB_ParameterKind> kind = object.As<IULB_ParameterKind>();
        if (kind && !FindCategoryParameterRow(records::GUIDOf(kind.Get()))) AddKindRow(Grid_AllParameters, kind.Get());
    }
}

// Linear search by exact text of the GUID cell. The node returned belongs to the grid and is gone
// once MoveSelected frees that row, so it should not be kept across a move. Null means that the
// kind is not listed, or that there is no grid.
TdxTreeListNode* TEditCategoryDialog::FindCategoryParameterRow(const std::string& KindGUID) {
    if (!Grid_CategoryParameters) return nullptr;
    for (int i = 0; i < Grid_CategoryParameters->Count(); ++i) {
        TdxTreeListNode* row = Grid_CategoryParameters->Items(i);
        if (row->Strings(0) == KindGUID) return row;
    }
    return nullptr;
}

void TEditCategoryDialog::WriteToCategory(IULB_Category* Category) {
    // Writes straight into the record it is given; the run routines therefore pass a new record or
    // a clone, not the one from the index. The kinds are not stored here, they travel separately
    // through GetParameterChanges.
    if (!Category) return;
    records::SetText(Category, &IULB_Category::SetCategoryName, Trim(EditText(Edit_CategoryName)));
    records::SetText(Category, &IULB_Category::SetPrefix, Trim(EditText(Edit_CategoryPrefix)));
    records::SetText(Category, &IULB_Category::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
}

// Compares end states and does not log clicks, so a kind moved out and back again leaves no
// change. Say the index has parameter P1 of kind A and P2 of kind B, and the grid now lists B and
// C: C goes into the kinds to add and P1, by its own GUID, into the parameters to remove.
void TEditCategoryDialog::GetParameterChanges(std::string& KindsToAdd, std::string& ParametersToRemove) {
    std::vector<std::string> listed;
    if (Grid_CategoryParameters)
        for (int i = 0; i < Grid_CategoryParameters->Count(); ++i)
            listed.push_back(Grid_CategoryParameters->Items(i)->Strings(0));
    // Pairs each stored parameter's own GUID with its kind's GUID: the kind is matched against the
    // grid rows, while the parameter's GUID is what a removal has to name. They are read from the
    // index again here, not remembered from loading.
    std::vector<TCategoryParameterRef> parameters;
    for (const auto& parameter : CategoryParametersOf(CategoryGUID))
        parameters.push_back({records::GUIDOf(parameter.Get()),
                              records::Text(parameter.Get(), &IULB_CategoryParameter::GetParameterTypeGUID)});
    // The qualification is needed because the member function of the same name hides the free one.
    velmora::GetParameterChanges(listed, parameters, KindsToAdd, ParametersToRemove);
}

bool TEditCategoryDialog::ValidateInput() {
    // A name made of blanks counts as empty, in line with WriteToCategory, which trims before
    // storing. The prefix may stay empty.
    if (Trim(EditText(Edit_CategoryName)).empty()) {
        ShowErrorMessage("Please enter a name for the category.", "Error");
        return false;
    }
    return true;
}

void TEditCategoryDialog::OkClick() {
    // The modal result is set after the check passes; otherwise it is left alone and the dialog
    // stays open for a correction.
    if (ValidateInput()) SetModalResult(mrOk);
}

void TEditCategoryDialog::MoveSelected(TXPTreeList* From, TXPTreeList* To) {
    if (!From || !To) return;
    // The selection is copied first because freeing a row changes the grid's selection, and
    // indexes into it would shift in the middle of the loop.
    std::vector<TdxTreeListNode*> selected;
    for (int i = 0; i < From->SelectedCount(); ++i) selected.push_back(From->SelectedNodes(i));
    To->BeginUpdate();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        TdxTreeListNode* row = *it;
        // The row is rebuilt in the other grid from its three texts, which have to be read before
        // the old node is freed. This works in both directions because the two grids share one
        // column order.
        SetRow(To->Add(), row->Strings(0), row->Strings(1), row->Strings(2));
        row->Free();
    }
    To->EndUpdate();
}

void TEditCategoryDialog::AddClick() { MoveSelected(Grid_AllParameters, Grid_CategoryParameters); }

void TEditCategoryDialog::RemoveClick() { MoveSelected(Grid_CategoryParameters, Grid_AllParameters); }

namespace {

// Shows the dialog; the routine that made it frees it whatever happens.
template <class Fill, class Confirmed>
bool RunCategoryDialog(const char* Caption, Fill fill, Confirmed confirmed) {
    // Created without an owner, so nothing else will free it: both the normal path and the catch
    // block have to.
    auto* dialog = Create<TEditCategoryDialog>(nullptr);
    bool result = false;
    try {
        dialog->SetCaption(Caption);
        fill(dialog);
        // The confirmed step reads the controls, so it runs while the dialog still exists. Its own
        // result decides the outcome: OK alone does not guarantee true.
        if (dialog->ShowModal() == mrOk) result = confirmed(dialog);
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return result;
}

}  // namespace

bool RunAddCategoryDialog(const std::string& WorkspaceGUID, ComPtr<IULB_Category>& Category, std::string& KindGUIDs) {
    // The outputs are reset before anything can fail, so a caller that gets false finds no
    // leftovers from an earlier call.
    Category = nullptr;
    KindGUIDs.clear();
    if (WorkspaceGUID.empty()) return false;
    return RunCategoryDialog(
        "Add New Category", [&](TEditCategoryDialog* Dialog) { Dialog->InitNewCategory(WorkspaceGUID); },
        [&](TEditCategoryDialog* Dialog) {
            ComPtr<IULB_Category> category;
            LifeCycleManagerInstance()->NewCategory(category);
            if (!category) return false;
            Dialog->WriteToCategory(category.Get());
            // Receives the removals, which are empty for a category that has no stored parameters,
            // and is dropped.
            std::string none;
            Dialog->GetParameterChanges(KindGUIDs, none);
            // Handed out last, so an exception in the steps above leaves Category null.
            Category = category;
            return true;
        });
}

bool RunEditCategoryDialog(const std::string& CategoryGUID, ComPtr<IULB_Category>& Category,
                           std::string& KindGUIDsToAdd, std::string& ParameterGUIDsToRemove) {
    Category = nullptr;
    KindGUIDsToAdd.clear();
    ParameterGUIDsToRemove.clear();
    if (CategoryGUID.empty()) return false;
    ComPtr<IULB_Category> original;
    LifeCycleManagerInstance()->GetCategory(WideString(CategoryGUID), original);
    if (!original) return false;
    return RunCategoryDialog(
        "Edit Category", [&](TEditCategoryDialog* Dialog) { Dialog->LoadFromCategory(original.Get()); },
        [&](TEditCategoryDialog* Dialog) {
            // The edits go into a clone; the original is still needed unchanged for the comparison
            // below.
            ComPtr<IULB_Category> copy = records::CloneRecord(original.Get());
            if (!copy) return false;
            Dialog->WriteToCategory(copy.Get());
            Dialog->GetParameterChanges(KindGUIDsToAdd, ParameterGUIDsToRemove);
            // Compares the trimmed texts with the stored ones, so a stored name "Relays "
            // confirmed untouched becomes "Relays" and counts as a change. The owner workspace is
            // left out because the dialog offers no way to edit it.
            const bool same =
                records::Text(copy.Get(), &IULB_Category::GetCategoryName) ==
                    records::Text(original.Get(), &IULB_Category::GetCategoryName) &&
                records::Text(copy.Get(), &IULB_Category::GetPrefix) ==
                    records::Text(original.Get(), &IULB_Category::GetPrefix) &&
                KindGUIDsToAdd.empty() && ParameterGUIDsToRemove.empty();
            if (same) {
                KindGUIDsToAdd.clear();
                ParameterGUIDsToRemove.clear();
                return false;
            }
            Category = copy;
            return true;
        });
}

}  // namespace velmora
