/*
 * Asks the user for a folder name in a small modal form, both for a new folder and for a rename.
 * The two runners share one helper, which creates the dialog, fills in caption and proposal, shows
 * it and copies the trimmed name out before the dialog is freed. The OK handler sets mrOk only
 * after the name check has passed, so a confirmed result always carries a checked name. No folder
 * record is changed here; acting on the name is left to the caller.
 */
#include "src/panel/documents/Form_DocumentFolderName.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/documents/DocumentDialogRules.h"

namespace velmora {

const TClassInfo TDocumentFolderNameDialog::Class =
    ClassInfoOf<TDocumentFolderNameDialog>("TDocumentFolderNameDialog", &TServerDialog::Class);

namespace {

// The object and handler names in this text must match the strings given to Find and PublishMethod
// below. Button_Ok has a handler and no ModalResult, so a click does not close the form by itself,
// while Button_Cancel closes it through mrCancel without code.
const TFormFileRegistrar FolderNameFile("Form_DocumentFolderName.dfm", R"(object DocumentFolderNameDialog: TDocumentFolderNameDialog
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Folder Name'
  ClientHeight = 112
  ClientWidth = 272
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object MainPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 272
    Height = 72
    Align = alClient
    TabOrder = 0
    object Label_FolderName: TXPLabel
      Left = 12
      Top = 14
      Caption = 'Please enter a name for the folder:'
    end
    object Edit_FolderName: TXPEdit
      Left = 12
      Top = 32
      Width = 248
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 0
    end
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 72
    Width = 272
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_Ok: TXPBitBtn
      Left = 104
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
      Left = 185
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

// Shows the dialog with Caption and Name in the edit; the trimmed name on OK.
bool RunFolderNameDialog(const std::string& Caption, const std::string& Proposed, std::string& Name) {
    // Cleared up front so that Cancel leaves an empty name. Proposed must therefore not refer to
    // the same string as Name, or the proposal would be blanked too; both runners pass a
    // temporary.
    Name.clear();
    auto* dialog = Create<TDocumentFolderNameDialog>(nullptr);
    bool confirmed = false;
    try {
        dialog->SetCaption(Caption);
        dialog->Edit_FolderName->SetText(Proposed);
        if (dialog->ShowModal() == mrOk) {
            // The name is read while the dialog still exists, because the edit goes away with it.
            Name = dialog->FolderName();
            confirmed = true;
        }
    } catch (...) {
        // The dialog is held by a plain pointer, so the exception path has to free it as well
        // before passing the exception on.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return confirmed;
}

}  // namespace

TDocumentFolderNameDialog::TDocumentFolderNameDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) {
                      if (ValidateFolderName()) SetModalResult(mrOk);
                  }));
}

void TDocumentFolderNameDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Edit_FolderName = Find<TXPEdit>("Edit_FolderName");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

std::string TDocumentFolderNameDialog::FolderName() const { return Trim(Edit_FolderName->GetText()); }

bool TDocumentFolderNameDialog::ValidateFolderName() {
    // The check sees the text as typed, and trimming happens only in FolderName. A failed check
    // without a message still returns false, so the form stays open with nothing shown.
    const TCheckResult check = CheckFolderName(Edit_FolderName->GetText());
    if (!check.Passed && !check.Message.empty()) ShowErrorMessage(check.Message);
    return check.Passed;
}

bool RunAddFolderDialog(std::string& Name) { return RunFolderNameDialog("Add Folder", "New Folder", Name); }

bool RunRenameFolderDialog(const std::string& FolderGUID, std::string& Name) {
    // The helper clears Name too, but the two early returns below never reach it.
    Name.clear();
    if (FolderGUID.empty()) return false;
    ComPtr<IULB_DocumentFolder> folder;
    LifeCycleManagerInstance()->GetDocumentFolder(WideString(FolderGUID), folder);
    if (!folder) return false;
    return RunFolderNameDialog("Rename Folder", records::Text(folder.Get(), &IULB_DocumentFolder::GetDocumentFolderName),
                               Name);
}

}  // namespace velmora
