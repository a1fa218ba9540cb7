/*
 * Asks the user to confirm a lifecycle action by showing what it would create from a revision.
 * ExecuteNewRevisionDialog creates the form, AfterConstruction binds the controls by name,
 * SetupNewRevisionForm fills them, and only then is the form shown and finally freed. The action
 * alone decides the phases, the stages and the layout; the revision supplies its own ID and the
 * design item GUID for which the next ID is asked. The only result is whether OK was pressed.
 */
#include "src/panel/ditems/Form_NewRevision.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"

namespace velmora {

// The name given here is also the class on the first line of the form text below, so the two have
// to change together.
const TClassInfo TNewRevisionForm::Class = ClassInfoOf<TNewRevisionForm>("TNewRevisionForm", &TServerDialog::Class);

namespace {

// Both info labels sit at the same place (12, 12), so one has to be hidden for the other to be
// readable; SetupNewRevisionForm does that. The two panels are aligned to the bottom and fill 141
// + 40 of the 351 client height, so a change of the form's height is taken from the text area
// above them. OK and Cancel close the dialog through their ModalResult, without click handlers.
const TFormFileRegistrar NewRevisionFile("Form_NewRevision.dfm", R"(object NewRevisionForm: TNewRevisionForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Create New Revision'
  ClientHeight = 351
  ClientWidth = 524
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_InfoForFullClone: TXPLabel
    Left = 12
    Top = 12
    Width = 500
    Height = 122
    AutoSize = False
    Anchors = [akLeft, akTop, akRight]
    Caption = 'You are about to create a new revision by making a snapshot of the state of the working revision.'#13#10#13#10'This will create copies of the following attributes of the working revision:'#13#10'   The revision fields'#13#10'   Any sourcing relationships'#13#10'   Any document revision relationships'#13#10'   Any parameters'#13#10'   Any BOM'
    WordWrap = True
  end
  object Label_InfoForPhaseChangeOnly: TXPLabel
    Left = 12
    Top = 12
    Width = 500
    Height = 42
    AutoSize = False
    Anchors = [akLeft, akTop, akRight]
    Caption = 'You are about to create a new revision by making a copy of the effective revision with a new phase and revision ID.'
    WordWrap = True
  end
  object Panel_RevisionInfo: TXPExtPanel
    Left = 0
    Top = 170
    Width = 524
    Height = 141
    Align = alBottom
    TabOrder = 0
    object Label_EffectiveRevision: TXPSmoothLabel
      Left = 12
      Top = 8
      Width = 240
      Height = 16
      Caption = 'Effective Revision'
    end
    object Label_NewRevision: TXPSmoothLabel
      Left = 272
      Top = 8
      Width = 240
      Height = 16
      Caption = 'Effective Revision'
    end
    object Label_EffectiveStage: TXPLabel
      Left = 12
      Top = 36
      Caption = 'Stage'
    end
    object Edit_EffectiveStage: TXPEdit
      Left = 90
      Top = 32
      Width = 160
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 0
    end
    object Label_EffectivePhase: TXPLabel
      Left = 12
      Top = 68
      Caption = 'Phase'
    end
    object Edit_EffectivePhase: TXPEdit
      Left = 90
      Top = 64
      Width = 160
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 1
    end
    object Label_EffectiveRevisionId: TXPLabel
      Left = 12
      Top = 100
      Caption = 'Revision ID'
    end
    object Edit_EffectiveRevisionId: TXPEdit
      Left = 90
      Top = 96
      Width = 160
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 2
    end
    object Label_NewStage: TXPLabel
      Left = 272
      Top = 36
      Caption = 'Stage'
    end
    object Edit_NewStage: TXPEdit
      Left = 350
      Top = 32
      Width = 160
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 3
    end
    object Label_NewPhase: TXPLabel
      Left = 272
      Top = 68
      Caption = 'Phase'
    end
    object Edit_NewPhase: TXPEdit
      Left = 350
      Top = 64
      Width = 160
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 4
    end
    object Label_NewRevisionID: TXPLabel
      Left = 272
      Top = 100
      Caption = 'Revision ID'
    end
    object Edit_NewRevisionID: TXPEdit
      Left = 350
      Top = 96
      Width = 160
      Height = 21
      ReadOnly = True
      TabStop = False
      TabOrder = 5
    end
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 311
    Width = 524
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_NewRevision: TXPBitBtn
      Left = 357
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
      Left = 438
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

// Skips a control that was not found, so one missing edit does not stop the others from being
// filled.
void SetRevisionEditText(TXPEdit* Edit, std::string_view Value) {
    if (Edit) Edit->SetText(std::string(Value));
}

}  // namespace

TNewRevisionForm::TNewRevisionForm(TComponent* AOwner) : TServerDialog(AOwner) {}

// The names have to match the form text exactly. SetupNewRevisionForm works through these
// pointers, so it can only run after this.
void TNewRevisionForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Label_InfoForFullClone = Find<TXPLabel>("Label_InfoForFullClone");
    Label_InfoForPhaseChangeOnly = Find<TXPLabel>("Label_InfoForPhaseChangeOnly");
    Label_EffectiveRevision = Find<TXPSmoothLabel>("Label_EffectiveRevision");
    Label_NewRevision = Find<TXPSmoothLabel>("Label_NewRevision");
    Edit_EffectiveStage = Find<TXPEdit>("Edit_EffectiveStage");
    Edit_EffectivePhase = Find<TXPEdit>("Edit_EffectivePhase");
    Edit_EffectiveRevisionId = Find<TXPEdit>("Edit_EffectiveRevisionId");
    Edit_NewStage = Find<TXPEdit>("Edit_NewStage");
    Edit_NewPhase = Find<TXPEdit>("Edit_NewPhase");
    Edit_NewRevisionID = Find<TXPEdit>("Edit_NewRevisionID");
    Button_NewRevision = Find<TXPBitBtn>("Button_NewRevision");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

void TNewRevisionForm::SetupNewRevisionForm(IULB_DItemRevision* Revision, TLifeCycleAction Action) {
    const size_t action = size_t(Action);
    // The range check has to come before the lookups, because the action is used directly as the
    // index into both ActionTargetTable and ActionPhaseTables.
    if (!Revision || action >= size_t(LifeCycleActionCount)) return;
    const TActionTarget target = ActionTargetTable[action];
    // Returns before the first write, so for other targets the form keeps the captions and the
    // size from its form text.
    if (target != TActionTarget::EffectiveRevision && target != TActionTarget::WorkingRevision) return;
    // The phase shown as current is the one the action starts from, taken from the table; it is
    // not read from the revision.
    const TActionPhases phases = ActionPhaseTables[action];
    SetRevisionEditText(Edit_EffectivePhase, LifeCyclePhaseNames[size_t(phases.From)]);
    SetRevisionEditText(Edit_NewPhase, LifeCyclePhaseNames[size_t(phases.To)]);
    // A stage is not stored with the action but follows from the phase: the phase indexes
    // PhaseStageTable, and the stage found there indexes the stage names.
    SetRevisionEditText(Edit_EffectiveStage, LifeCycleStageNames[size_t(PhaseStageTable[size_t(phases.From)])]);
    SetRevisionEditText(Edit_NewStage, LifeCycleStageNames[size_t(PhaseStageTable[size_t(phases.To)])]);
    SetRevisionEditText(Edit_EffectiveRevisionId, records::Text(Revision, &IULB_DItemRevision::GetRevisionId));
    // The next ID is asked for with the GUID of the design item, not of the revision. It is only
    // displayed: the caller gets no ID back from the dialog.
    SetRevisionEditText(Edit_NewRevisionID, LifeCycleManagerInstance()->GetNextRevisionID(
                                        records::Text(Revision, &IULB_DItemRevision::GetDItemGUID)));
    // One flag drives the rest of the layout. An action on the effective revision gives true:
    // short text, caption "Effective Revision", height 270. An action on the working revision
    // gives false: long text, caption "Working Revision", height 350.
    const bool phaseOnly = target == TActionTarget::EffectiveRevision;
    if (Label_InfoForPhaseChangeOnly) Label_InfoForPhaseChangeOnly->SetVisible(phaseOnly);
    if (Label_InfoForFullClone) Label_InfoForFullClone->SetVisible(!phaseOnly);
    if (Label_EffectiveRevision)
        Label_EffectiveRevision->SetCaption(phaseOnly ? "Effective Revision" : "Working Revision");
    // The two heights differ by 80, which is just the difference between the info labels, 122 and
    // 42 high. The panels below therefore keep their full size in both layouts.
    SetHeight(phaseOnly ? NewRevisionPhaseChangeHeight : NewRevisionFullCloneHeight);
}

bool ExecuteNewRevisionDialog(IULB_DItemRevision* Revision, TLifeCycleAction Action) {
    if (!Revision) return false;
    // The form gets no owner, so this routine has to free it on each way out.
    auto* form = Create<TNewRevisionForm>(nullptr);
    bool confirmed = false;
    try {
        // Filling comes before ShowModal, which does not return until the user has closed the
        // dialog.
        form->SetupNewRevisionForm(Revision, Action);
        // Any result other than mrOk counts as a refusal, so closing the window is the same as
        // Cancel.
        confirmed = form->ShowModal() == mrOk;
    } catch (...) {
        // An exception from the setup or from the modal run would otherwise leak the form; after
        // freeing it the same exception goes on to the caller.
        form->Free();
        throw;
    }
    form->Free();
    return confirmed;
}

}  // namespace velmora
