// "Create New Revision" for each of the eleven actions that create a revision: the stages,
// phases and revision IDs shown, the text and the height of each kind, and the answer.
#include "src/panel/ditems/Form_NewRevision.h"

#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "tests/src/panel/ditems/DItemsCommandsTesting.h"

namespace velmora::test {
namespace {

using A = TLifeCycleAction;

// Checks the form that asks for confirmation before a new revision is created. Most checks fill
// the form directly from a revision and an action and read its fields without showing it; the last
// test runs it as a modal dialog. The action picks the stages, the phases and one of two layouts,
// while the revision supplies the current and the next ID.
class NewRevisionForm : public TDItemsCommandsTest {};

// The same revision is used for all the actions, although the expected starting phase ranges from
// Unreleased to Obsolete. The phases and stages shown therefore follow from the action and not
// from the record's own state.
TEST_F(NewRevisionForm, EachActionShowsItsStagesPhasesAndKind) {
    struct Case {
        A Action;
        const char* FromPhase;
        const char* FromStage;
        const char* ToPhase;
        const char* ToStage;
        // True for the three actions that start from the working revision: these show the longer
        // form, 350 high, with the full-clone text. The others change only the phase or stage and
        // use the form of 270.
        bool FullClone;
    } cases[] = {
        {A::ReleaseToDesign, "Unreleased", "Preliminary", "In Design", "Design", true},
        {A::ReleaseToProduction, "In Design", "Design", "In Production", "Production", false},
        {A::Abandon, "In Design", "Design", "Abandoned", "Design", false},
        {A::Recover, "Abandoned", "Design", "In Design", "Design", false},
        {A::MakeEffectiveDesign, "In Design", "Design", "In Design", "Design", true},
        {A::Deprecate, "In Production", "Production", "Deprecated", "Production", false},
        {A::ObsoleteDeprecatedItem, "Deprecated", "Production", "Obsolete", "Production", false},
        {A::ReActivateDeprecatedItem, "Deprecated", "Production", "In Production", "Production", false},
        {A::ObsoleteProductionItem, "In Production", "Production", "Obsolete", "Production", false},
        {A::ReActivateObsoleteItem, "Obsolete", "Production", "In Production", "Production", false},
        {A::MakeEffectiveProduction, "In Production", "Production", "In Production", "Production", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Action));
        auto* form = Create<TNewRevisionForm>(nullptr);
        // RES0002's effective revision is B: the next one is C.
        form->SetupNewRevisionForm(Revision(ditems::RES0002_B).Get(), c.Action);
        EXPECT_EQ("Create New Revision", form->Caption());
        EXPECT_EQ(c.FromPhase, form->Edit_EffectivePhase->GetText());
        EXPECT_EQ(c.FromStage, form->Edit_EffectiveStage->GetText());
        EXPECT_EQ(c.ToPhase, form->Edit_NewPhase->GetText());
        EXPECT_EQ(c.ToStage, form->Edit_NewStage->GetText());
        EXPECT_EQ("B", form->Edit_EffectiveRevisionId->GetText());
        EXPECT_EQ("C", form->Edit_NewRevisionID->GetText());
        // For Abandon this is "Effective Revision" at height 270, for ReleaseToDesign "Working
        // Revision" at height 350.
        EXPECT_EQ(c.FullClone ? "Working Revision" : "Effective Revision", form->Label_EffectiveRevision->Caption());
        EXPECT_EQ(c.FullClone ? 350 : 270, form->Height());
        EXPECT_EQ(c.FullClone, form->Label_InfoForFullClone->Visible());
        // Exactly one of the two explanations may be visible for these actions.
        EXPECT_EQ(!c.FullClone, form->Label_InfoForPhaseChangeOnly->Visible());
        form->Free();
    }
}

// None of these four actions creates a revision, so the form gets no phases and no new ID. With no
// layout chosen, neither explanation is hidden.
TEST_F(NewRevisionForm, OtherActionsLeaveTheFieldsEmptyAndBothTextsShown) {
    for (A action : {A::NoAction, A::DeleteUnreleased, A::DeleteInDesign, A::DeleteAbandoned}) {
        SCOPED_TRACE(int(action));
        auto* form = Create<TNewRevisionForm>(nullptr);
        form->SetupNewRevisionForm(Revision(ditems::RES0001_W).Get(), action);
        EXPECT_EQ("", form->Edit_EffectivePhase->GetText());
        EXPECT_EQ("", form->Edit_NewRevisionID->GetText());
        EXPECT_TRUE(form->Label_InfoForFullClone->Visible());
        EXPECT_TRUE(form->Label_InfoForPhaseChangeOnly->Visible());
        form->Free();
    }
}

// With only a working revision the current ID reads "Working" and the first letter, A, is
// proposed. The dialog is then run again and cancelled.
TEST_F(NewRevisionForm, AWorkingRevisionAloneGetsAAndOnlyOKConfirms) {
    bool confirmed = false;
    Action = [&] { confirmed = ExecuteNewRevisionDialog(Revision(ditems::RES0001_W).Get(), A::ReleaseToDesign); };
    RunScript(
        "expect-modal TNewRevisionForm\n"
        "test-run\n"
        "check Edit_EffectiveRevisionId Text Working\n"
        "check Edit_NewRevisionID Text A\n"
        "click Button_NewRevision\n");
    EXPECT_TRUE(confirmed);
    // confirmed is still true from the first run, so the false expected after Cancel must have
    // been written by this one.
    Action = [&] { confirmed = ExecuteNewRevisionDialog(Revision(ditems::RES0001_W).Get(), A::ReleaseToDesign); };
    RunScript("expect-modal TNewRevisionForm\ntest-run\nclick Button_Cancel\n");
    EXPECT_FALSE(confirmed);
    // Called directly without a script: a null revision must return false without opening a form
    // that nobody would close.
    EXPECT_FALSE(ExecuteNewRevisionDialog(nullptr, A::ReleaseToDesign));
}

}  // namespace
}  // namespace velmora::test
