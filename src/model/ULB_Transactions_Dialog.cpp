/*
 * Runs transactions on behalf of the user interface and reduces their outcome to true or false.
 * The progress form keeps the lists until its controls are bound, then builds an engine and starts
 * it from its first paint; its modal result carries success back to RunTransactionDialog.
 * RunTransaction drives an engine directly on the caller's controls, while
 * DeleteObjectWithDependents gathers records and goes through the dialog. An engine holds the
 * cancel handlers for as long as it lives, so it has to be released while those controls still
 * exist.
 */
#include "src/model/ULB_Transactions_Dialog.h"

#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPWizard.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/ULB_Transactions_Kinds.h"

const TClassInfo TTransactionProgressForm::Class =
    ClassInfoOf<TTransactionProgressForm>("TTransactionProgressForm", &TServerDialog::Class);

namespace {

// Object names here must match the ones AfterConstruction looks up, and handler names the ones the
// constructor publishes. OnPaint is what starts the transaction.
const TFormFileRegistrar ProgressForm("ULB_Transactions.dfm", R"(object TransactionProgressForm: TTransactionProgressForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'TransactionProgressForm'
  ClientHeight = 444
  ClientWidth = 605
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  OnPaint = FormPaint
  object MainPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 605
    Height = 444
    Align = alClient
    Caption = 'MainPanel'
    Color = clBtnFace
    TabOrder = 0
    OnResize = MainPanelResize
    object ProgressLabel: TLabel
      Left = 17
      Top = 30
      Width = 568
      Height = 131
      Anchors = [akLeft, akTop, akRight]
      AutoSize = False
      Caption = 'Creating'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clBlack
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      Transparent = True
      WordWrap = True
    end
    object ErrorLabel: TLabel
      Left = 17
      Top = 216
      Width = 568
      Height = 185
      Anchors = [akLeft, akTop, akRight, akBottom]
      AutoSize = False
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clRed
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      Transparent = True
      WordWrap = True
    end
    object ProgressBar: TXPProgressBar
      Left = 17
      Top = 175
      Width = 568
      Height = 25
      Position = 0
      Anchors = [akLeft, akTop, akRight]
    end
    object CancelButton: TXPBitBtn
      Left = 261
      Top = 407
      Width = 80
      Height = 25
      Anchors = [akLeft, akBottom]
      Caption = '&Cancel'
      Cancel = True
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clBlack
      Font.Height = -12
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      TabOrder = 0
    end
  end
end
)");

}  // namespace

// Nil lists become empty ones, so later code can count them without a test. Lists that are given
// are shared, not copied: the engine sorts them in place and changes their contents.
TTransactionProgressForm::TTransactionProgressForm(const std::string& Caption, IInterfaceList* WriteList,
                                                   IInterfaceList* DeleteList, const std::string& LocalFolder)
    : TServerDialog(nullptr),
      FCaption(Caption),
      FWriteList(WriteList ? ComPtr<IInterfaceList>(WriteList) : NewInterfaceList()),
      FDeleteList(DeleteList ? ComPtr<IInterfaceList>(DeleteList) : NewInterfaceList()),
      FLocalFolder(LocalFolder) {
    PublishMethod("FormPaint", TNotifyEvent([this](TObject* Sender) { FormPaint(Sender); }));
    PublishMethod("MainPanelResize", TNotifyEvent([this](TObject* Sender) { MainPanelResize(Sender); }));
}

void TTransactionProgressForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    MainPanel = Find<TXPExtPanel>("MainPanel");
    ProgressLabel = Find<TLabel>("ProgressLabel");
    ErrorLabel = Find<TLabel>("ErrorLabel");
    ProgressBar = Find<TXPProgressBar>("ProgressBar");
    CancelButton = Find<TXPBitBtn>("CancelButton");
    MainPanel->OnResize = [this](TObject* Sender) { MainPanelResize(Sender); };
    SetCaption(FCaption);
    // The form text starts the label as "Creating", which would be wrong for a run that only
    // deletes.
    if (FWriteList->GetCount() == 0) ProgressLabel->SetCaption("Deleting");
    velmora::TTransactionControls controls;
    controls.ErrorLabel = ErrorLabel;
    controls.ProgressBar = ProgressBar;
    controls.StatusLabel = ProgressLabel;
    controls.CancelButton = CancelButton;
    // The engine's constructor already sorts the lists, takes over the button's click and suspends
    // the library panel's refresh, so these effects begin before the first paint.
    FEngine = MakeInterfaced<velmora::TTransactionEngine>(FWriteList.Get(), FLocalFolder, FDeleteList.Get(), controls);
    FStarted = false;
}

TTransactionProgressForm::~TTransactionProgressForm() {
    // This runs ahead of the base destructor, so the engine can put the button's handler back
    // while the button is still there.
    if (FEngine) FEngine->Disconnect();
    FEngine = nullptr;
}

void TTransactionProgressForm::FormPaint(TObject*) {
    if (FStarted || !FEngine) return;
    // Set before Execute, which pumps messages: another paint arriving during the run would
    // otherwise start it again.
    FStarted = true;
    bool success = false;
    OleCheck(FEngine->Execute(&success));
    // After a failure no result is set here. The engine has turned the button into "Close" with
    // mrCancel, so the dialog stays open for its error lines to be read.
    if (success) SetModalResult(mrOk);
}

void TTransactionProgressForm::MainPanelResize(TObject*) {
    // A resize can arrive before AfterConstruction has bound the controls.
    if (!MainPanel || !CancelButton) return;
    // Widths of 605 and 80 give a left edge of 262, the half pixel being dropped.
    CancelButton->SetLeft((MainPanel->Width() - CancelButton->Width()) / 2);
}

namespace velmora {

bool RunTransaction(IInterfaceList* WriteList, const std::string& LocalFolder, TLabel* ErrorLabel,
                    TXPProgressBar* ProgressBar, TControl* StatusLabel, TXPBitBtn* CancelButton, TXPWizard* Wizard) {
    TTransactionControls controls;
    controls.ErrorLabel = ErrorLabel;
    controls.ProgressBar = ProgressBar;
    controls.StatusLabel = StatusLabel;
    controls.CancelButton = CancelButton;
    // The engine gets the address of the wizard's handler, not a copy, so it can swap in its own
    // and restore the old one when destroyed. The wizard must outlive the engine.
    controls.WizardCancelClick = Wizard ? &Wizard->OnCancelClick : nullptr;
    ComPtr<TTransactionEngine> engine =
        MakeInterfaced<TTransactionEngine>(WriteList, LocalFolder, NewInterfaceList().Get(), controls);
    bool success = false;
    // The result is checked only after the engine is gone, because OleCheck may throw and the
    // caller's handlers should be back by then.
    const HRESULT result = engine->Execute(&success);
    engine->Disconnect();
    engine = nullptr;
    OleCheck(result);
    return success;
}

bool RunTransactionDialog(const std::string& Caption, IInterfaceList* WriteList, IInterfaceList* DeleteList,
                          const std::string& LocalFolder) {
    TTransactionProgressForm* form = Create<TTransactionProgressForm>(Caption, WriteList, DeleteList, LocalFolder);
    TModalResult result = mrNone;
    try {
        result = form->ShowModal();
    } catch (...) {
        // The form is freed on both paths; an exception then continues to the caller.
        form->Free();
        throw;
    }
    form->Free();
    // Only a successful run sets mrOk, so closing the dialog after a failure or a cancel gives
    // false.
    return result == mrOk;
}

bool DeleteObjectWithDependents(IUnknown* Record) {
    if (!Record) return false;
    ComPtr<IInterfaceList> list = NewInterfaceList();
    // The order of adding does not matter: the engine sorts the list and, given an index, holds
    // back records that still have dependents.
    list->Add(Record);
    {
        // The inner block ends the busy cursor before the dialog opens.
        THostBusyCursor busy;
        // Without an index, Record alone is listed for deletion.
        if (TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index()) index->CollectDependents(Record, list.Get());
    }
    return RunTransactionDialog("Deleting " + GetObjectTitle(Record).ToUtf8(), NewInterfaceList().Get(), list.Get(),
                                {});
}

}  // namespace velmora
