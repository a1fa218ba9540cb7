/*
 * Prepares the next revision of a document for release and lets the user confirm it.
 * RunReleaseRevisionDialog clones the working revision, gives the clone the next revision ID and
 * an empty GUID, and hands it to a modal dialog. ShowRevision fills the edits before the dialog
 * opens, the OK handler closes it only once ValidateInput passes, and ApplyToRevision then copies
 * title and description back into the clone. The caller gets the clone only after OK; the edits go
 * to it and not to the working revision.
 */
#include "src/panel/documents/Form_NewDocumentRevision.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPLabels.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/documents/DocumentDialogRules.h"

namespace velmora {

const TClassInfo TNewDocumentRevisionDialog::Class =
    ClassInfoOf<TNewDocumentRevisionDialog>("TNewDocumentRevisionDialog", &TServerDialog::Class);

namespace {

// The object names are the ones AfterConstruction looks up, so a rename has to be made in both
// places. Button_Ok has no ModalResult, unlike Button_Cancel: OK can close the dialog only through
// Button_OkClick, after the input check.
const TFormFileRegistrar NewRevisionFile("Form_NewDocumentRevision.dfm", R"(object NewDocumentRevisionDialog: TNewDocumentRevisionDialog
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Release New Revision'
  ClientHeight = 268
  ClientWidth = 299
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object MainPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 299
    Height = 228
    Align = alClient
    TabOrder = 0
    object Label_NewRevision: TXPLabel
      Left = 12
      Top = 10
      Width = 275
      Height = 68
      AutoSize = False
      Anchors = [akLeft, akTop, akRight]
      WordWrap = True
    end
    object Label_DocumentID: TXPLabel
      Left = 12
      Top = 84
      Caption = 'Document ID'
    end
    object Edit_DocumentID: TXPEdit
      Left = 12
      Top = 100
      Width = 180
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 0
    end
    object Label_RevisionID: TXPLabel
      Left = 204
      Top = 84
      Caption = 'Revision ID'
    end
    object Edit_RevisionID: TXPEdit
      Left = 204
      Top = 100
      Width = 83
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      ReadOnly = True
      TabStop = False
      TabOrder = 1
    end
    object Label_Title: TXPLabel
      Left = 12
      Top = 130
      Caption = 'Title'
    end
    object Edit_Title: TXPEdit
      Left = 12
      Top = 146
      Width = 275
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 2
    end
    object Label_Description: TXPLabel
      Left = 12
      Top = 176
      Caption = 'Description'
    end
    object Edit_Description: TXPEdit
      Left = 12
      Top = 192
      Width = 275
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 3
    end
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 228
    Width = 299
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_Ok: TXPBitBtn
      Left = 131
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
      Left = 212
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

}  // namespace

TNewDocumentRevisionDialog::TNewDocumentRevisionDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    // The name must match the OnClick entry in the form text. When the check fails no modal result
    // is set, so the user's input stays on screen for correction.
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) {
                      if (ValidateInput()) SetModalResult(mrOk);
                  }));
}

void TNewDocumentRevisionDialog::AfterConstruction() {
    // The base call comes first because the controls are looked up by name afterwards. Until then
    // the pointers are null, and the methods below use them without a check.
    TServerDialog::AfterConstruction();
    Label_NewRevision = Find<TXPLabel>("Label_NewRevision");
    Edit_DocumentID = Find<TXPEdit>("Edit_DocumentID");
    Edit_RevisionID = Find<TXPEdit>("Edit_RevisionID");
    Edit_Title = Find<TXPEdit>("Edit_Title");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
    // The form text gives this label no caption, so the explanation appears only through this
    // call.
    Label_NewRevision->SetCaption(NewRevisionExplanation);
}

void TNewDocumentRevisionDialog::ShowRevision(IULB_DocumentRevision* Revision) {
    if (!Revision) return;
    Edit_Title->SetText(records::Text(Revision, &IULB_DocumentRevision::GetTitle));
    Edit_Description->SetText(records::Text(Revision, &IULB_DocumentRevision::GetDescription));
    Edit_RevisionID->SetText(records::Text(Revision, &IULB_DocumentRevision::GetRevisionId));
    // The revision holds just the GUID of its document, so the readable document ID takes a second
    // lookup.
    ComPtr<IULB_Document> document;
    LifeCycleManagerInstance()->GetDocument(WideString(records::Text(Revision, &IULB_DocumentRevision::GetDocumentGUID)),
                                            document);
    Edit_DocumentID->SetText(records::Text(document.Get(), &IULB_Document::GetDocumentID));
}

void TNewDocumentRevisionDialog::ApplyToRevision(IULB_DocumentRevision* Revision) {
    if (!Revision) return;
    // Blanks around the input are dropped here and not in the edits: "  Pump " is stored as
    // "Pump". Revision ID and GUID are left as the caller set them.
    records::SetText(Revision, &IULB_DocumentRevision::SetTitle, Trim(Edit_Title->GetText()));
    records::SetText(Revision, &IULB_DocumentRevision::SetDescription, Trim(Edit_Description->GetText()));
}

bool TNewDocumentRevisionDialog::ValidateInput() {
    // The check gets the texts as typed, before trimming. A failure without a message shows
    // nothing but still keeps OK from closing the dialog.
    const TCheckResult check = CheckReleaseInput(Edit_Title->GetText(), Edit_Description->GetText());
    if (!check.Passed && !check.Message.empty()) ShowErrorMessage(check.Message);
    return check.Passed;
}

bool RunReleaseRevisionDialog(IULB_DocumentRevision* WorkingRevision, ComPtr<IULB_DocumentRevision>& NewRevision) {
    // Cleared before anything can fail, so each early return, Cancel or exception leaves the
    // caller with nil.
    NewRevision = nullptr;
    if (!WorkingRevision) return false;
    ComPtr<IULB_DocumentRevision> clone = records::CloneRecord(WorkingRevision);
    if (!clone) return false;
    std::string revisionId;
    // The ID is asked for by document, since the numbering belongs to the document and not to one
    // revision.
    GetDocumentManager()->GetNextRevisionId(records::Text(WorkingRevision, &IULB_DocumentRevision::GetDocumentGUID),
                                            revisionId);
    records::SetText(clone.Get(), &IULB_DocumentRevision::SetRevisionId, revisionId);
    // The clone would otherwise carry the working revision's GUID and pass for that same record.
    records::SetText(clone.Get(), &IULB_DocumentRevision::SetGUID, std::string());
    // Created without an owner, so it has to be freed here on both the normal and the exception
    // path.
    auto* dialog = Create<TNewDocumentRevisionDialog>(nullptr);
    bool confirmed = false;
    try {
        dialog->ShowRevision(clone.Get());
        if (dialog->ShowModal() == mrOk) {
            // The edits are read while the dialog still exists; after Free they are gone.
            dialog->ApplyToRevision(clone.Get());
            confirmed = true;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    // Without confirmation the clone is released when its ComPtr goes out of scope.
    if (confirmed) NewRevision = clone;
    return confirmed;
}

}  // namespace velmora
