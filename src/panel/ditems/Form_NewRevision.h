#pragma once
// "Create New Revision": what a lifecycle action will create from a revision. It shows the
// current and the new stage, phase and revision ID and asks for confirmation; the caller starts
// the action. An action on the effective revision only changes its phase (a copy with a new phase
// and revision ID, 270 px high); an action on the working revision snapshots it with its sources,
// documents, parameters and BOM (350 px high). The dialog sends nothing.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"
#include "src/model/LifeCycleManager_Tables.h"

#include <string>

class TXPEdit;
class TXPLabel;
class TXPSmoothLabel;
class TXPBitBtn;

namespace velmora {

class TNewRevisionForm : public TServerDialog {
public:
    explicit TNewRevisionForm(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Fills the form for the action on the revision. Only actions on the effective (2) or the
    // working (3) revision fill anything; the others leave the fields empty and both texts shown.
    void SetupNewRevisionForm(IULB_DItemRevision* Revision, TLifeCycleAction Action);

    TXPLabel* Label_InfoForFullClone = nullptr;
    TXPLabel* Label_InfoForPhaseChangeOnly = nullptr;
    TXPSmoothLabel* Label_EffectiveRevision = nullptr;
    TXPSmoothLabel* Label_NewRevision = nullptr;
    TXPEdit* Edit_EffectiveStage = nullptr;
    TXPEdit* Edit_EffectivePhase = nullptr;
    TXPEdit* Edit_EffectiveRevisionId = nullptr;
    TXPEdit* Edit_NewStage = nullptr;
    TXPEdit* Edit_NewPhase = nullptr;
    TXPEdit* Edit_NewRevisionID = nullptr;
    TXPBitBtn* Button_NewRevision = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// The form heights of the two kinds of action.
inline constexpr int NewRevisionPhaseChangeHeight = 270;
inline constexpr int NewRevisionFullCloneHeight = 350;

// Shows "Create New Revision" for the action: the effective revision for actions on it, the
// working revision for actions on it. True when the user confirmed with OK; False at once for a
// nil revision.
bool ExecuteNewRevisionDialog(IULB_DItemRevision* Revision, TLifeCycleAction Action);

}  // namespace velmora
