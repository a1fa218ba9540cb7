/*
 * Shows a cancellable progress dialog built from a form text held in the source. The text is
 * registered when the module loads; the constructor only stores the caption, and AfterConstruction
 * then looks the controls up by name and fills them. The caller sets a range and moves the
 * position step by step. Each step runs pending messages, which is how a click on Cancel gets to
 * set the flag the caller polls.
 */
#include "rtl/Form_Progress.h"

#include "platform/vcl/FormReader.h"
#include "platform/vcl/Forms.h"

const TClassInfo TProgressDialog::Class = ClassInfoOf<TProgressDialog>("TProgressDialog", &TServerDialog::Class);

namespace {

const TFormFileRegistrar ProgressForm("Form_Progress.dfm", R"(object ProgressDialog: TProgressDialog
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Activating Workspace'
  ClientHeight = 116
  ClientWidth = 374
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 374
    Height = 116
    Align = alClient
    BevelOuter = bvNone
    BorderWidth = 10
    TabOrder = 0
    object Label1: TLabel
      Left = 10
      Top = 10
      Width = 354
      Height = 13
      Align = alTop
      Alignment = taCenter
      AutoSize = False
      Caption = 'Activating ...'
    end
    object ProgressBar1: TProgressBar
      Left = 10
      Top = 40
      Width = 354
      Height = 17
      TabOrder = 0
    end
    object Btn_Cancel: TButton
      Left = 150
      Top = 76
      Width = 75
      Height = 25
      Cancel = True
      Caption = '&Cancel'
      ModalResult = 2
      TabOrder = 1
    end
  end
end
)");

}  // namespace

TProgressDialog::TProgressDialog(const std::string& Text) : TServerDialog(nullptr), FText(Text) {}

void TProgressDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Panel1 = Find<TPanel>("Panel1");
    Label1 = Find<TLabel>("Label1");
    ProgressBar1 = Find<TProgressBar>("ProgressBar1");
    Btn_Cancel = Find<TButton>("Btn_Cancel");
    if (Label1) {
        Label1->SetAlignment(taCenter);
        Label1->SetCaption(FText);
    }
    if (Btn_Cancel) Btn_Cancel->OnClick = [this](TObject* Sender) { Btn_CancelClick(Sender); };
    FCancelled = false;
}

void TProgressDialog::SetRange(int Min, int Max) {
    ProgressBar1->SetMin(Min);
    ProgressBar1->SetMax(Max);
}

void TProgressDialog::SetPosition(int Value) {
    ProgressBar1->SetPosition(Value);
    // Without this the bar would not repaint and a click would wait until the caller is done.
    // Handlers run inside the call, so Cancelled() can change before it returns.
    Application()->ProcessMessages();
}

void TProgressDialog::Btn_CancelClick(TObject*) {
    // Stops a second click. Nothing closes here: the caller has to see the flag and end the
    // dialog.
    Btn_Cancel->SetEnabled(false);
    FCancelled = true;
}
