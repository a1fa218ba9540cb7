/*
 * Shows the lines of a report in a modal dialog that can only be read and closed. The layout comes
 * from the form text registered here; AfterConstruction finds the controls in it by name,
 * LoadReport fills the text control, and ShowReport runs the whole sequence of create, load, show
 * and free.
 */
#include "src/import/Form_ViewReport.h"

#include "platform/vcl/FormReader.h"
#include "platform/vcl/Forms.h"
#include "rtl/xp/XPPanels.h"

namespace velmora {

const TClassInfo TViewReportForm::Class = ClassInfoOf<TViewReportForm>("TViewReportForm", &TServerDialog::Class);

namespace {

// The object names in this text are the ones AfterConstruction passes to Find, so a control
// renamed here has to be renamed there too.
const TFormFileRegistrar ViewReportFile("Form_ViewReport.dfm", R"(object ViewReportForm: TViewReportForm
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'View Report'
  ClientHeight = 466
  ClientWidth = 860
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  object ReportRichEdit: TRichEdit
    Left = 0
    Top = 0
    Width = 860
    Height = 426
    Align = alClient
    Font.Charset = ANSI_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'Courier'
    Font.Style = []
    ParentFont = False
    ReadOnly = True
    ScrollBars = ssBoth
    TabOrder = 0
    WordWrap = False
  end
  object BottomPanel: TXPExtPanel
    Left = 0
    Top = 426
    Width = 860
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object CloseButton: TXPBitBtn
      Left = 777
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Close'
      Default = True
      ModalResult = mrCancel
      TabOrder = 0
    end
  end
end
)");

}  // namespace

TViewReportForm::TViewReportForm(TComponent* AOwner) : TServerDialog(AOwner) {}

void TViewReportForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    ReportRichEdit = Find<TRichEdit>("ReportRichEdit");
    CloseButton = Find<TXPBitBtn>("CloseButton");
    // The report's columns line up only in a fixed-pitch font, whatever font the host gives forms.
    if (ReportRichEdit) {
        ReportRichEdit->Font().SetName("Courier");
        // The same height as in the form text above; a change of size has to be made in both
        // places.
        ReportRichEdit->Font().SetHeight(-11);
    }
}

void TViewReportForm::LoadReport(const std::vector<std::string>& Lines) {
    if (!ReportRichEdit) return;
    TStrings* lines = ReportRichEdit->Lines();
    // The bracket lets the control hold back repainting until the whole report is in, instead of
    // once per added line.
    lines->BeginUpdate();
    lines->Clear();
    for (const std::string& line : Lines) lines->Add(line);
    lines->EndUpdate();
}

void ShowReport(const std::vector<std::string>& Lines) {
    // The form has no owner, so it has to be freed here on both ways out, after closing and after
    // an exception.
    auto* form = Create<TViewReportForm>(nullptr);
    try {
        form->LoadReport(Lines);
        form->ShowModal();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
}

}  // namespace velmora
