/*
 * Asks the user which D-Items of the focused project to update and hands the answer on. The
 * dialog's layout is kept as form text and registered under a file name; once the form is built,
 * its controls are looked up by name into the pointer fields. RunDesignUpdater shows the form
 * modally, copies the three check box states out of it, frees it and only then starts the project
 * update.
 */
#include "src/import/DesignUpdater.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"

namespace velmora {

const TClassInfo TDesignUpdaterDialog::Class =
    ClassInfoOf<TDesignUpdaterDialog>("TDesignUpdaterDialog", &TServerDialog::Class);

namespace {

// The object names here are the keys AfterConstruction looks up, so renaming a control means
// changing both places.
const TFormFileRegistrar DesignUpdaterFile("Form_DesignUpdater.dfm", R"(object DesignUpdaterDialog: TDesignUpdaterDialog
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Update D-Items In Design'
  ClientHeight = 200
  ClientWidth = 289
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_Description: TXPLabel
    Left = 12
    Top = 12
    Width = 265
    Height = 42
    AutoSize = False
    Caption = 'This tool will update the components and device sheet symbols in the focused project to use D-Item revisions from the Velmora.'
    WordWrap = True
  end
  object CheckBox_UpdateComponents: TXPCheckBox
    Left = 12
    Top = 66
    Width = 265
    Caption = ' Update components'
    Checked = True
    TabOrder = 0
  end
  object CheckBox_UpdateDeviceSheetSymbols: TXPCheckBox
    Left = 12
    Top = 90
    Width = 265
    Caption = ' Update device sheet symbols'
    Checked = True
    TabOrder = 1
  end
  object CheckBox_CompileProject: TXPCheckBox
    Left = 12
    Top = 114
    Width = 265
    Caption = ' Compile project after update'
    Checked = True
    TabOrder = 2
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 160
    Width = 289
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 3
    object Button_Ok: TXPBitBtn
      Left = 122
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      ModalResult = mrOk
      TabOrder = 0
    end
    object Button_Cancel: TXPBitBtn
      Left = 203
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

// A missing control counts as unchecked, so its option is off instead of crashing the run.
bool IsChecked(TXPCheckBox* Box) { return Box && Box->Checked(); }

}  // namespace

TDesignUpdaterDialog::TDesignUpdaterDialog(TComponent* AOwner) : TServerDialog(AOwner) {}

void TDesignUpdaterDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Label_Description = Find<TXPLabel>("Label_Description");
    CheckBox_UpdateComponents = Find<TXPCheckBox>("CheckBox_UpdateComponents");
    CheckBox_UpdateDeviceSheetSymbols = Find<TXPCheckBox>("CheckBox_UpdateDeviceSheetSymbols");
    CheckBox_CompileProject = Find<TXPCheckBox>("CheckBox_CompileProject");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

void RunDesignUpdater() {
    auto* dialog = Create<TDesignUpdaterDialog>(nullptr);
    // Declared outside the try because they are used after the dialog is gone.
    bool components = false, symbols = false, compile = false, ok = false;
    try {
        ok = dialog->ShowModal() == mrOk;
        // The boxes are read on Cancel too; ok alone decides whether the values are used.
        components = IsChecked(dialog->CheckBox_UpdateComponents);
        symbols = IsChecked(dialog->CheckBox_UpdateDeviceSheetSymbols);
        compile = IsChecked(dialog->CheckBox_CompileProject);
    } catch (...) {
        dialog->Free();
        throw;
    }
    // Freed before the update starts, so the dialog is not kept through a long run and an
    // exception from the update cannot leak it.
    dialog->Free();
    if (ok) UpdateDItemsInProject(components, symbols, compile);
}

}  // namespace velmora
