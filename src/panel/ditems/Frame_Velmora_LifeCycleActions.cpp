// The action labels of the Life Cycle page: each releases a new revision of the focused
// revision's item in the action's target phase, through the new-revision dialog and the model.
#include "src/panel/ditems/Frame_Velmora.h"

#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPLabels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/ditems/Form_NewRevision.h"
#include "src/panel/ditems/Frame_Velmora_LifeCycleParts.h"

namespace velmora {

using records::GUIDOf;

// A click is traced from label to arrow to action, and the focused row's GUID is then resolved
// through the index to its item and that item's working and effective revisions. ActionTargetTable
// splits off the delete action; for the others ActionRevisionGUID chooses which of the two
// revisions the action starts from. The dialog has to be accepted before the model is called. A
// missing index, row, item or starting revision ends the click silently.
void TVelmoraFrame::DoLifeCycleActionClick(TObject* Sender) {
    TLifeCycleParts& p = LifeCycleParts();
    int arrow = -1;
    for (int i = 0; i < DiagramArrowCount; ++i)
        if (p.ActionLabels[i] == Sender) arrow = i;
    if (arrow < 0) return;
    if (arrow == UpdateWorkingFromVCSArrow) {
        ShowInformationMessage("Not yet implemented.");
        return;
    }
    const TLifeCycleAction action = DiagramArrowAction(arrow);
    ComPtr<IULB_DItemRevision> focused, working, effective;
    {
        // The index is held just for this block, so it is released before a dialog opens; the
        // ComPtrs declared outside keep the revisions found.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        const std::string guid = GetFocusedRevisionGUID();
        if (!index || guid.empty()) return;
        focused = index->Find<IULB_DItemRevision>(WideString(guid));
        ComPtr<IULB_DItem> item;
        if (focused) GetRevisionDItem(index.get(), focused.Get(), item);
        if (!focused || !item) return;
        GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
    }
    if (ActionTargetTable[int(action)] == TActionTarget::DeleteAction) {
        const std::string question = "Are you sure you wish to delete the design item revision: " +
                                     records::Text(focused.Get(), &IULB_DItemRevision::GetFullItemId) + "?";
        if (ConfirmWithCaption("Confirm Delete Design Item Revision", question))
            ShowInformationMessage("Delete not yet supported.");
        return;
    }
    const std::string target = ActionRevisionGUID(action, GUIDOf(working.Get()), GUIDOf(effective.Get()));
    // The target is compared with the working revision first, and a GUID that differs from it
    // means the effective one. The next line stops the case where neither exists.
    ComPtr<IULB_DItemRevision> revision = target == GUIDOf(working.Get()) ? working : effective;
    if (target.empty() || !revision) return;
    if (!ConfirmNewRevision(revision.Get(), action)) return;
    LifeCycleManagerInstance()->ExecuteLifeCycleAction(target, action, Caller().Get(), nullptr);
}

bool TVelmoraFrame::ConfirmNewRevision(IULB_DItemRevision* Revision, TLifeCycleAction Action) {
    return ExecuteNewRevisionDialog(Revision, Action);
}

}  // namespace velmora
