/*
 * Edits one link of a bill of materials in a modal dialog: a fixed parent revision, a chosen child
 * revision, a designator and a note. The two functions at the end drive it: they create the form,
 * fill it from the records, show it and, after OK, write the fields into a new record or a copy
 * that goes back to the caller. The parent, child and workspace are kept as GUIDs beside the
 * controls, which merely display the matching texts. A child picked with the button must pass the
 * loop checks before it replaces the current one, and OK closes the dialog after validation
 * succeeds.
 */
#include "src/panel/ditems/Form_EditBOMItem.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/ditems/DItemsCommandRules.h"
#include "src/panel/ditems/DItemsChoosers.h"

namespace velmora {

const TClassInfo TEditBOMItemDialog::Class =
    ClassInfoOf<TEditBOMItemDialog>("TEditBOMItemDialog", &TServerDialog::Class);

namespace {

// Object names and event names here are looked up as strings by the code below, so a rename has to
// be made on both sides. Button_Ok has no ModalResult, unlike Button_Cancel: its handler decides
// whether the dialog closes. Equal minimum and maximum heights let the window grow in width alone.
const TFormFileRegistrar EditBOMItemFile("Form_EditBOMItem.dfm", R"(object EditBOMItemDialog: TEditBOMItemDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Edit BOM Item'
  ClientHeight = 189
  ClientWidth = 412
  Constraints.MaxHeight = 223
  Constraints.MinHeight = 223
  Constraints.MinWidth = 420
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_ParentRevision: TXPLabel
    Left = 8
    Top = 12
    Caption = 'Parent D-Item Revision'
  end
  object Edit_ParentRevision: TXPEdit
    Left = 130
    Top = 8
    Width = 110
    Height = 21
    ReadOnly = True
    TabStop = False
    TabOrder = 0
  end
  object Edit_ParentDescription: TXPEdit
    Left = 246
    Top = 8
    Width = 158
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    ReadOnly = True
    TabStop = False
    TabOrder = 1
  end
  object Label_ChildRevision: TXPLabel
    Left = 8
    Top = 44
    Caption = 'Child D-Item Revision'
  end
  object Edit_ChildRevision: TXPButtonEdit
    Left = 130
    Top = 40
    Width = 110
    Height = 21
    ReadOnly = True
    TabOrder = 2
    OnButtonClick = Edit_ChildRevisionButtonClick
  end
  object Edit_ChildDescription: TXPEdit
    Left = 246
    Top = 40
    Width = 158
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    ReadOnly = True
    TabStop = False
    TabOrder = 3
  end
  object Label_Designator: TXPLabel
    Left = 8
    Top = 76
    Caption = 'Designator'
  end
  object Edit_Designator: TXPEdit
    Left = 130
    Top = 72
    Width = 110
    Height = 21
    TabOrder = 4
  end
  object Label_Note: TXPLabel
    Left = 8
    Top = 108
    Caption = 'Note'
  end
  object Edit_Note: TXPEdit
    Left = 130
    Top = 104
    Width = 274
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 5
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 149
    Width = 412
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 6
    object Button_Ok: TXPBitBtn
      Left = 245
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
      Left = 326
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

// An empty GUID gives null without a lookup; callers test the result for null.
ComPtr<IULB_DItemRevision> RevisionOf(const std::string& GUID) {
    ComPtr<IULB_DItemRevision> revision;
    if (!GUID.empty()) LifeCycleManagerInstance()->GetDItemRevision(WideString(GUID), revision);
    return revision;
}

}  // namespace

// Reads one level of the structure. A null index or a failed query gives an empty list, the same
// answer as a revision without children. Two items naming the same child give two entries.
std::vector<std::string> BomChildrenOf(const TLifeCycleIndex* Index, const std::string& RevisionGUID) {
    std::vector<std::string> children;
    ::TPortalList items;
    if (!Index || !GetBomItems(Index, WideString(RevisionGUID), &items, nullptr)) return children;
    for (const auto& item : records::ItemsOf<IULB_BomItem>(items))
        children.push_back(records::Text(item.Get(), &IULB_BomItem::GetChildItemGUID));
    return children;
}

TEditBOMItemDialog::TEditBOMItemDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) { OkClick(); }));
    PublishMethod("Edit_ChildRevisionButtonClick", TNotifyEvent([this](TObject*) { ChildRevisionButtonClick(); }));
}

void TEditBOMItemDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Edit_ParentRevision = Find<TXPEdit>("Edit_ParentRevision");
    Edit_ParentDescription = Find<TXPEdit>("Edit_ParentDescription");
    Edit_ChildRevision = Find<TXPButtonEdit>("Edit_ChildRevision");
    Edit_ChildDescription = Find<TXPEdit>("Edit_ChildDescription");
    Edit_Designator = Find<TXPEdit>("Edit_Designator");
    Edit_Note = Find<TXPEdit>("Edit_Note");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

// Leaves the parent and workspace GUIDs alone, since LoadFromBomItem sets them right afterwards.
// The designator starts as the word "Designator", which a new item keeps unless the user changes
// it.
void TEditBOMItemDialog::ClearFields() {
    ChildRevisionGUID.clear();
    SetEditText(Edit_ChildRevision, "");
    SetEditText(Edit_ChildDescription, "");
    SetEditText(Edit_ParentRevision, "");
    SetEditText(Edit_ParentDescription, "");
    SetEditText(Edit_Designator, "Designator");
    SetEditText(Edit_Note, "");
}

// A null BomItem means a new link: the parent is shown and the other fields keep their cleared
// defaults.
void TEditBOMItemDialog::LoadFromBomItem(IULB_DItemRevision* ParentRevision, IULB_BomItem* BomItem) {
    ClearFields();
    ParentRevisionGUID = records::GUIDOf(ParentRevision);
    WorkspaceGUID = records::Text(ParentRevision, &IULB_DItemRevision::GetOwnerWorkspaceGUID);
    SetEditText(Edit_ParentRevision, records::Text(ParentRevision, &IULB_DItemRevision::GetFullItemId));
    SetEditText(Edit_ParentDescription, records::Text(ParentRevision, &IULB_DItemRevision::GetDescription));
    if (!BomItem) return;
    SetEditText(Edit_Designator, records::Text(BomItem, &IULB_BomItem::GetDesignator));
    SetEditText(Edit_Note, records::Text(BomItem, &IULB_BomItem::GetNote));
    // Clearing first matters here: if the stored child can't be found, SetChildRevision changes
    // nothing, the child GUID stays empty and OK asks for a selection. The loop checks of
    // AcceptChild don't run on a stored child.
    SetChildRevision(records::Text(BomItem, &IULB_BomItem::GetChildItemGUID));
}

// An unknown revision leaves the earlier child in place, so the GUID and the two displayed texts
// change together.
void TEditBOMItemDialog::SetChildRevision(const std::string& RevisionGUID) {
    ComPtr<IULB_DItemRevision> revision = RevisionOf(RevisionGUID);
    if (!revision) return;
    ChildRevisionGUID = records::GUIDOf(revision.Get());
    SetEditText(Edit_ChildRevision, records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    SetEditText(Edit_ChildDescription, records::Text(revision.Get(), &IULB_DItemRevision::GetDescription));
}

// Trims the designator just as ValidateInput does, so the stored text is the one that was checked.
// The child is written from its GUID, not from the displayed item ID.
void TEditBOMItemDialog::WriteToBomItem(IULB_BomItem* BomItem) {
    if (!BomItem) return;
    records::SetText(BomItem, &IULB_BomItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
    records::SetText(BomItem, &IULB_BomItem::SetDesignator, Trim(EditText(Edit_Designator)));
    records::SetText(BomItem, &IULB_BomItem::SetNote, Trim(EditText(Edit_Note)));
    records::SetText(BomItem, &IULB_BomItem::SetChildItemGUID, ChildRevisionGUID);
    records::SetText(BomItem, &IULB_BomItem::SetParentItemGUID, ParentRevisionGUID);
}

// Refuses a child that would close a loop, and keeps the earlier child then. With parent P,
// choosing P itself fails the first test; choosing C when C already lists P fails the second,
// because P would contain C and C would contain P.
bool TEditBOMItemDialog::AcceptChild(const std::string& RevisionGUID) {
    if (RevisionGUID == ParentRevisionGUID) {
        ShowErrorMessage(ParentAsChildText, "Error");
        return false;
    }
    // One index serves the whole search. The lambda borrows it by reference, so it must not be
    // kept beyond this call.
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    const auto childrenOf = [&index](const std::string& GUID) { return BomChildrenOf(index.get(), GUID); };
    if (BomUsesRevision(RevisionGUID, ParentRevisionGUID, childrenOf)) {
        ShowErrorMessage(ChildUsesParentText, "Error");
        return false;
    }
    SetChildRevision(RevisionGUID);
    return true;
}

// A cancelled or empty choice leaves the current child untouched.
void TEditBOMItemDialog::ChildRevisionButtonClick() {
    std::string chosen;
    if (SelectDItemRevisionForBom(WorkspaceGUID, EditText(Edit_ChildRevision), chosen) && !chosen.empty())
        AcceptChild(chosen);
}

// Shows one message at a time, the designator's first. CheckDesignator returns the error text, and
// an empty text means the designator is accepted.
bool TEditBOMItemDialog::ValidateInput() {
    const std::string designatorError = CheckDesignator(Trim(EditText(Edit_Designator)));
    if (!designatorError.empty()) {
        ShowErrorMessage(designatorError, "Error");
        return false;
    }
    if (ChildRevisionGUID.empty()) {
        ShowErrorMessage("Please select a child design item revision.", "Error");
        return false;
    }
    return true;
}

// When validation fails the modal result stays unset, so the dialog remains open for correction.
void TEditBOMItemDialog::OkClick() {
    if (ValidateInput()) SetModalResult(mrOk);
}

// The output is cleared before anything else, so a cancelled dialog or a null parent leaves it
// null and returns false.
bool RunAddBOMItemDialog(IULB_DItemRevision* ParentRevision, ComPtr<IULB_BomItem>& BomItem) {
    BomItem = nullptr;
    if (!ParentRevision) return false;
    // The dialog has no owner to free it, hence a Free on both the normal path and the exception
    // path.
    auto* dialog = Create<TEditBOMItemDialog>(nullptr);
    try {
        dialog->SetCaption("Add BOM Item");
        dialog->LoadFromBomItem(ParentRevision, nullptr);
        if (dialog->ShowModal() == mrOk) {
            ComPtr<IULB_BomItem> item;
            // The record is requested after OK, so cancelling creates none.
            LifeCycleManagerInstance()->NewBomItem(item);
            if (item) dialog->WriteToBomItem(item.Get());
            BomItem = item;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return bool(BomItem);
}

// True means that a field really changed and BomItem now points to a different record; otherwise
// the caller keeps the one it passed. An item whose parent can't be found opens no dialog.
bool RunEditBOMItemDialog(ComPtr<IULB_BomItem>& BomItem) {
    if (!BomItem) return false;
    ComPtr<IULB_DItemRevision> parent = RevisionOf(records::Text(BomItem.Get(), &IULB_BomItem::GetParentItemGUID));
    if (!parent) return false;
    auto* dialog = Create<TEditBOMItemDialog>(nullptr);
    ComPtr<IULB_BomItem> copy;
    try {
        dialog->SetCaption("Edit BOM Item");
        dialog->LoadFromBomItem(parent.Get(), BomItem.Get());
        if (dialog->ShowModal() == mrOk) {
            // Writing to a copy keeps the old values for the comparison below and leaves the
            // original record unmodified for other holders.
            copy = records::CloneRecord(BomItem.Get());
            if (copy) dialog->WriteToBomItem(copy.Get());
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    // Null after a cancel, and also when cloning gave no record.
    if (!copy) return false;
    const auto same = [&](HRESULT (IULB_BomItem::*Getter)(BSTR*)) {
        return records::Text(copy.Get(), Getter) == records::Text(BomItem.Get(), Getter);
    };
    // Compares just what the user can edit. Since the copy holds trimmed text, a stored note "R1 "
    // accepted without typing becomes "R1" and counts as a change.
    if (same(&IULB_BomItem::GetNote) && same(&IULB_BomItem::GetDesignator) && same(&IULB_BomItem::GetChildItemGUID))
        return false;
    BomItem = copy;
    return true;
}

}  // namespace velmora
