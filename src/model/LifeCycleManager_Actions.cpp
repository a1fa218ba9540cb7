// The lifecycle action: the release rules, then a new revision of the item in the action's
// target phase, the phase change, and copies of the started-from revision's source
// relationships, child BOM items and document links. Each write waits for the one before. A
// failure after the new revision was written deletes what the chain wrote (copies first, the
// revision last) before the requester hears of it, so no half-made revision stays behind.
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Results.h"

using namespace velmora;
using velmora::records::GUIDOf;
using velmora::records::Text;

namespace {

const char* const CRLF = "\r\n";

// Context values of the chain.
const char* const RevisionGUIDValue = "DItemRevisionGUID";
// Kept as text when the chain starts, so a failure message can still name the revision if it has
// left the snapshot by then.
const char* const RevisionFullIDValue = "DItemRevisionFullID";
// The action's number as decimal text; ReadAction turns it back and checks its range.
const char* const ActionValue = "LifeCycleAction";
// Empty until the portal has reported the new revision. Fail reads it to decide between a plain
// failure notice and a rollback.
const char* const NewRevisionGUIDValue = "NewDItemRevisionGUID";
const char* const NewRevisionFullIDValue = "NewDItemRevisionFullID";
// Read by the rollback through RollbackSteps, so it has to be set as soon as the portal reports
// the record.
const char* const PhaseChangeGUIDValue = "PhaseChangeGUID";
// Holds the original failure while the deletions run, because the requester is told only after the
// last of them.
const char* const FailureMessageValue = "FailureMessage";
// The row of RollbackSteps whose deletion is under way; RolledBack reads it to judge the answer
// and go on with the next row.
const char* const RollbackStepValue = "RollbackStep";
// Gathers one line for each deletion that failed. While it is empty, the closing message says that
// everything was deleted again.
const char* const RollbackErrorsValue = "RollbackErrors";

using M = TLifeCycleManager;

// The head line of every failure message.
std::string Head(IInterfaceList* Context) {
    // ExecuteLifeCycleAction sets this value before the first check, so the general wording
    // appears only when the revision has no full ID.
    std::string full = M::ContextValue(Context, RevisionFullIDValue);
    return full.empty() ? std::string("Unable to create new revision for design item.")
                        : "Unable to create new revision for design item " + full + ".";
}

// Tells a delivery from the local copy from the portal's own answer. Letter case does not count in
// the comparison.
bool IsCacheResults(BSTR Text) {
    std::string text = WideString::FromBSTR(Text).ToUtf8();
    return text.size() == CacheResultsText.size() && SameText(text, std::string(CacheResultsText));
}

// Returns false and leaves Action untouched when the value is absent, empty, not a number or out
// of range, so "-1" and "abc" are both refused. A true result may index the action tables
// directly.
bool ReadAction(IInterfaceList* Context, TLifeCycleAction& Action) {
    std::string text;
    int32_t value = 0;
    if (!M::GetContextValue(Context, ActionValue, text) || text.empty() || !TryTextToInteger(text, value) ||
        value < 0 || value >= LifeCycleActionCount)
        return false;
    Action = TLifeCycleAction(value);
    return true;
}

// Looks the revision up anew by GUID. The chain carries GUIDs rather than record pointers between
// its steps, so each completion works on the record as the snapshot has it then. The result is
// null for an empty GUID or when the look-up finds nothing, and callers have to check it.
ComPtr<IULB_DItemRevision> Revision(M& Manager, const std::string& GUID) {
    ComPtr<IULB_DItemRevision> revision;
    if (!GUID.empty()) Manager.GetDItemRevision(WideString(GUID), revision);
    return revision;
}

// ---- the records the chain reads and copies

std::vector<ComPtr<IULB_DItemDocument>> DocumentLinksOf(M& Manager, const std::string& RevisionGUID) {
    TPortalList links;
    GetRevisionDocumentLinks(Manager.Index().get(), WideString(RevisionGUID), &links);
    return records::ItemsOf<IULB_DItemDocument>(links);
}

std::vector<ComPtr<IULB_BomItem>> BomChildrenOf(M& Manager, const std::string& RevisionGUID) {
    // GetBomItems fills both directions; only the children are used here, since the parents' BOM
    // items stay with the started-from revision.
    TPortalList children, parents;
    GetBomItems(Manager.Index().get(), WideString(RevisionGUID), &children, &parents);
    return records::ItemsOf<IULB_BomItem>(children);
}

std::vector<ComPtr<IULB_SourceRelationship>> SourceRelationshipsOf(M& Manager, const std::string& RevisionGUID) {
    TPortalList relationships;
    GetRevisionSourceRelationships(Manager.Index().get(), WideString(RevisionGUID), &relationships);
    return records::ItemsOf<IULB_SourceRelationship>(relationships);
}

// ---- ending the chain

void Rollback(M& Manager, IInterfaceList* Context, int FromStep);

// Ends the chain with Message; what the chain wrote so far is deleted first.
void Fail(M& Manager, IInterfaceList* Context, const std::string& Message) {
    // Without a new revision nothing has been written, so the requester can be told at once. This
    // is the path of failures in the release rules and in CreateReleasedRevision.
    if (M::ContextValue(Context, NewRevisionGUIDValue).empty()) {
        Manager.NotifyFailure(Context, Message);
        return;
    }
    // The rollback runs over several completions, so the message has to travel in the context.
    // Rollback sends the one closing notification, and callers must not notify again after Fail.
    M::SetContextValue(Context, FailureMessageValue, Message);
    Rollback(Manager, Context, 0);
}

// Adds the portal's own error text below the head line, or sends the head line alone when the
// portal gave none.
void FailWithPortalText(M& Manager, IInterfaceList* Context, const std::string& PortalText) {
    std::string message = Head(Context);
    if (!PortalText.empty()) message += CRLF + PortalText;
    Fail(Manager, Context, message);
}

// A request the cache refused to take never completes: the chain ends here.
bool Sent(M& Manager, IInterfaceList* Context, HRESULT Result) {
    // True means a completion routine will carry the chain on. After false the chain has been
    // handed to Fail, so the caller must do nothing more with the context in either case.
    if (SUCCEEDED(Result)) return true;
    Fail(Manager, Context, Head(Context) + CRLF + "The request could not be sent to the portal.");
    return false;
}

// ---- the copy steps

struct TCopyStep {
    // Name of the context value holding how many copies were sent; CopyDone compares the portal's
    // answer with it.
    const char* CountValue;
    const char* CopiedValue;  // GUIDs of the copies made, for the rollback
    const char* FailureLine;
};

// The row number is the step number. It has to agree with the branches in RunCopyStep and with the
// number each completion routine passes to CopyDone. The CopiedValue names appear again in
// RollbackSteps and must be spelled the same there, or the rollback would find no GUIDs and leave
// those copies behind.
const TCopyStep CopySteps[3] = {
    {"SourceRelationshipCount", "CopiedSourceRelationshipGUIDs", "The source relationships could not be copied."},
    {"BOMItemCount", "CopiedBomItemGUIDs", "The child BOM items could not be copied."},
    {"DItemDocumentCount", "CopiedDItemDocumentGUIDs", "The document revision relationships could not be copied."},
};

void RunCopyStep(M& Manager, IInterfaceList* Context, int Step);

// Shared end of the three copy requests: it notes what was made, checks that all of it was made,
// and starts the next step.
void CopyDone(int Step, void* Owner, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    const TCopyStep& step = CopySteps[Step];
    // Stored before the success check on purpose. If 3 of 5 copies were made, the step fails, but
    // the rollback still needs the GUIDs of those 3 to delete them.
    M::SetContextValue(Context, step.CopiedValue, JoinGUIDs(SucceededGUIDs(Result)));
    int32_t count = 0;
    // If the count cannot be read it stays 0.
    TryTextToInteger(M::ContextValue(Context, step.CountValue), count);
    if (!AllRecordsSucceeded(Result, count)) {
        Fail(*manager, Context, Head(Context) + CRLF + step.FailureLine);
        return;
    }
    RunCopyStep(*manager, Context, Step + 1);
}

void SourceRelationshipsCopied(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    CopyDone(0, Owner, Result, Context);
}
void BomItemsCopied(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    CopyDone(1, Owner, Result, Context);
}
void DocumentLinksCopied(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    CopyDone(2, Owner, Result, Context);
}

// Clones of Records with no GUID, their workspace kept and Field pointed at the new revision.
template <class I>
ComPtr<IInterfaceList> CopiesOf(const std::vector<ComPtr<I>>& Records, HRESULT (I::*Field)(BSTR),
                                const std::string& NewRevisionGUID) {
    // Clones are changed instead of the records themselves, because those belong to the
    // started-from revision, which has to stay as it is.
    ComPtr<IInterfaceList> copies = NewInterfaceList();
    for (const ComPtr<I>& record : Records) {
        ComPtr<I> copy = records::CloneRecord(record.Get());
        if (!copy) continue;
        records::SetText(copy.Get(), &IPRT_Object::SetGUID, std::string());
        records::SetText(copy.Get(), &I::SetOwnerWorkspaceGUID, Text(record.Get(), &I::GetOwnerWorkspaceGUID));
        // Field is the setter of the reference that ties the record to its revision: the parent
        // for a BOM item, the design item revision for the other two kinds.
        records::SetText(copy.Get(), Field, NewRevisionGUID);
        copies->Add(copy.Get());
    }
    return copies;
}

// Sends the first copy request from Step on that has something to copy, then returns; CopyDone
// calls back in with the next step. When no step is left, the chain ends in success. It is entered
// with 0 after the phase change and with 3 after the document links.
void RunCopyStep(M& Manager, IInterfaceList* Context, int Step) {
    std::string oldGUID = M::ContextValue(Context, RevisionGUIDValue);
    std::string newGUID = M::ContextValue(Context, NewRevisionGUIDValue);
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    if (!cache) {
        Manager.NotifyFailure(Context, Head(Context) + CRLF + "The portal cache is no longer available.");
        return;
    }
    // A step with nothing to copy is passed over without a request. With no source relationships
    // and two child BOM items, step 0 is skipped, step 1 sends two records, and the loop resumes
    // at step 2 when they are confirmed.
    for (; Step < 3; ++Step) {
        ComPtr<IInterfaceList> copies;
        if (Step == 0)
            copies = CopiesOf(SourceRelationshipsOf(Manager, oldGUID), &IULB_SourceRelationship::SetDItemRevisionGUID,
                              newGUID);
        else if (Step == 1)
            copies = CopiesOf(BomChildrenOf(Manager, oldGUID), &IULB_BomItem::SetParentItemGUID, newGUID);
        else
            copies = CopiesOf(DocumentLinksOf(Manager, oldGUID), &IULB_DItemDocument::SetDItemRevisionGUID, newGUID);
        if (copies->GetCount() == 0) continue;
        // Has to be in the context before the request goes out, as the completion reads it back.
        M::SetContextValue(Context, CopySteps[Step].CountValue, IntegerToText(copies->GetCount()));
        void* owner = Manager.CompletionOwner();
        HRESULT sent = Step == 0
                           ? cache->AddSourceRelationships(0, copies.Get(), Context, &SourceRelationshipsCopied, owner)
                       : Step == 1 ? cache->AddBomItems(0, copies.Get(), Context, &BomItemsCopied, owner)
                                   : cache->AddDItemDocuments(0, copies.Get(), Context, &DocumentLinksCopied, owner);
        // The result is not needed: either the completion goes on with the chain or Sent has
        // already ended it through Fail.
        Sent(Manager, Context, sent);
        return;
    }
    // Reached only when every step was confirmed or had nothing to copy; the requester gets the
    // GUID of the new revision.
    Manager.NotifySuccessWithGUID(Context, newGUID);
}

// ---- the rollback: the copies (last made first), the phase change, the revision

struct TRollbackStep {
    // Name of the context value with the GUIDs to delete; an empty value means the chain never got
    // that far or made none.
    const char* GUIDsValue;
};

// The order matters: records that point at the new revision go before the revision itself. The row
// number also picks the delete call in Rollback, so a row cannot be moved without changing that
// choice too.
const TRollbackStep RollbackSteps[5] = {
    {"CopiedDItemDocumentGUIDs"}, {"CopiedBomItemGUIDs"}, {"CopiedSourceRelationshipGUIDs"},
    {PhaseChangeGUIDValue},       {NewRevisionGUIDValue},
};

// Completion of every rollback deletion. A failed one is noted but does not stop the rest, so as
// much as possible is removed.
void RolledBack(void* Owner, BSTR, IResult_DeleteRecords* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    int32_t step = 0;
    TryTextToInteger(M::ContextValue(Context, RollbackStepValue), step);
    // The expected number comes from the same list that was sent for deletion: a value with three
    // GUIDs needs three confirmed records.
    size_t expected = SplitGUIDs(M::ContextValue(Context, RollbackSteps[step].GUIDsValue)).size();
    if (!AllRecordsSucceeded(Result, int(expected))) {
        std::string errors = M::ContextValue(Context, RollbackErrorsValue);
        std::string error = ResultErrorText(Result);
        if (error.empty()) error = "The portal did not confirm the deletion.";
        // Errors are appended line by line, so one from an earlier step is not lost.
        M::SetContextValue(Context, RollbackErrorsValue, errors.empty() ? error : errors + CRLF + error);
    }
    Rollback(*manager, Context, step + 1);
}

// Sends one deletion at a time and returns; RolledBack calls in again with the following step. If
// the BOM copy failed with some items made, step 0 finds no GUIDs and is skipped, then steps 1 to
// 4 delete the BOM items, any copied source relationships, the phase change and the revision.
void Rollback(M& Manager, IInterfaceList* Context, int FromStep) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    for (int step = FromStep; cache && step < 5; ++step) {
        std::string guids = M::ContextValue(Context, RollbackSteps[step].GUIDsValue);
        if (guids.empty()) continue;
        // Set before sending, because RolledBack depends on it to find the row it is answering
        // for.
        M::SetContextValue(Context, RollbackStepValue, IntegerToText(step));
        WideString text(guids);
        void* owner = Manager.CompletionOwner();
        HRESULT sent = step == 0   ? cache->DeleteDItemDocuments(0, text.c_bstr(), Context, &RolledBack, owner)
                       : step == 1 ? cache->DeleteBomItems(0, text.c_bstr(), Context, &RolledBack, owner)
                       : step == 2 ? cache->DeleteSourceRelationships(0, text.c_bstr(), Context, &RolledBack, owner)
                       : step == 3 ? cache->DeletePhaseChanges(0, text.c_bstr(), Context, &RolledBack, owner)
                                   : cache->DeleteDItemRevisions(0, text.c_bstr(), Context, &RolledBack, owner);
        // A deletion that was accepted continues in RolledBack. One that was refused never
        // completes, so its error is noted and the loop itself moves on to the next row.
        if (SUCCEEDED(sent)) return;
        std::string errors = M::ContextValue(Context, RollbackErrorsValue);
        std::string error = "A deletion could not be sent to the portal.";
        M::SetContextValue(Context, RollbackErrorsValue, errors.empty() ? error : errors + CRLF + error);
    }
    if (!cache) M::SetContextValue(Context, RollbackErrorsValue, "The portal cache is no longer available.");
    std::string revision = M::ContextValue(Context, NewRevisionFullIDValue);
    std::string errors = M::ContextValue(Context, RollbackErrorsValue);
    // The original failure comes first, followed by what became of the records the chain had made.
    std::string message = M::ContextValue(Context, FailureMessageValue) + CRLF;
    if (errors.empty())
        message += "The new revision " + revision + " and the records made for it were deleted again.";
    else
        message +=
            "The new revision " + revision + " and the records made for it could not all be deleted:" + CRLF + errors;
    Manager.NotifyFailure(Context, message);
}

// ---- the writes

void PhaseChangeRecorded(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    // Stored before the check, so a rollback caused by this very answer already includes any phase
    // change that was made.
    M::SetContextValue(Context, PhaseChangeGUIDValue, JoinGUIDs(SucceededGUIDs(Result)));
    if (!AllRecordsSucceeded(Result, 1)) {
        FailWithPortalText(*manager, Context, ResultErrorText(Result));
        return;
    }
    // Copying starts only once the phase change is confirmed, which leaves at most one request of
    // the chain under way at a time.
    RunCopyStep(*manager, Context, 0);
}

// Completion of the new revision's request: it keeps the new GUID, then writes the phase change
// linking the revision before and the one after.
void RecordPhaseChange(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    std::vector<std::string> made = SucceededGUIDs(Result);
    // From here on Fail rolls back instead of only notifying, which is why this comes before the
    // success check.
    M::SetContextValue(Context, NewRevisionGUIDValue, JoinGUIDs(made));
    if (!AllRecordsSucceeded(Result, 1)) {
        FailWithPortalText(*manager, Context, ResultErrorText(Result));
        return;
    }
    TLifeCycleAction action{};
    // The result is not checked, since CreateReleasedRevision refused an unreadable action before
    // it sent the request that leads here.
    ReadAction(Context, action);
    ComPtr<IULB_DItemRevision> revision = Revision(*manager, made.front());
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_PhaseChange> change;
    if (cache) manager->NewPhaseChange(change);
    // The new revision is read back from the manager because its workspace and design item are
    // copied into the phase change. If it cannot be found, the revision just written is deleted
    // again.
    if (!revision || !change) {
        Fail(*manager, Context, Head(Context) + CRLF + "The new revision did not reach the portal cache.");
        return;
    }
    records::SetText(change.Get(), &IULB_PhaseChange::SetOwnerWorkspaceGUID,
                     Text(revision.Get(), &IULB_DItemRevision::GetOwnerWorkspaceGUID));
    records::SetText(change.Get(), &IULB_PhaseChange::SetChangedByGUID, manager->GetCurrentUserGUID());
    records::SetText(change.Get(), &IULB_PhaseChange::SetActionGUID, manager->GetActionGUID(action));
    records::SetText(change.Get(), &IULB_PhaseChange::SetDItemGUID,
                     Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID));
    records::SetText(change.Get(), &IULB_PhaseChange::SetRevisionBeforeGUID,
                     M::ContextValue(Context, RevisionGUIDValue));
    records::SetText(change.Get(), &IULB_PhaseChange::SetRevisionAfterGUID, made.front());
    Sent(*manager, Context,
         cache->AddPhaseChanges(0, records::ListOfOne(change.Get()).Get(), Context, &PhaseChangeRecorded,
                                manager->CompletionOwner()));
}

// The look-up is limited to one workspace, so the same full ID in another workspace does not count
// as taken.
bool FullItemIdTaken(M& Manager, const std::string& FullItemId, const std::string& WorkspaceGUID) {
    ComPtr<IULB_DItemRevision> revision;
    FindDItemRevisionByFullID(Manager.Index().get(), WideString(FullItemId), WideString(WorkspaceGUID), revision);
    return bool(revision);
}

// Works out the new revision from the item's revisions as the portal has just delivered them, and
// sends it. Nothing has been written up to that point, so every failure in here ends in a plain
// notice without a rollback.
void CreateReleasedRevision(void* Owner, BSTR Status, IResult_GetULB_DItemRevisions* Result, IInterfaceList* Context) {
    // The first delivery comes from the local copy; the chain goes on with the portal's answer.
    if (IsCacheResults(Status)) return;
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    if (!ReportsSuccess(Result)) {
        FailWithPortalText(*manager, Context, ResultErrorText(Result, false));
        return;
    }
    TLifeCycleAction action{};
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    // Time has passed since the release rules were checked, so the revision and its item are
    // looked up again and may be gone.
    ComPtr<IULB_DItemRevision> revision = Revision(*manager, M::ContextValue(Context, RevisionGUIDValue));
    ComPtr<IULB_DItem> item;
    if (revision) manager->GetDItem(WideString(Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID)), item);
    if (!cache || !ReadAction(Context, action) || !revision || !item) {
        Fail(*manager, Context, Head(Context) + CRLF + "The design item revision is no longer in the portal cache.");
        return;
    }
    std::string reason;
    // Asked only after the portal's answer, because an ID worked out from a stale snapshot could
    // collide with a revision made elsewhere. An empty result stops the chain, with the reason if
    // one was given.
    std::string next = manager->GetNextRevisionID(GUIDOf(item.Get()), &reason);
    if (next.empty()) {
        Fail(*manager, Context,
             Head(Context) + CRLF + (reason.empty() ? std::string("No revision ID could be found.") : reason));
        return;
    }
    // The full ID is the item ID, a hyphen and the revision ID: item "100-200" with next revision
    // "02" gives "100-200-02".
    std::string fullId = Text(item.Get(), &IULB_DItem::GetDItemId) + "-" + next;
    if (FullItemIdTaken(*manager, fullId, Text(item.Get(), &IULB_DItem::GetOwnerWorkspaceGUID))) {
        Fail(*manager, Context, Head(Context) + CRLF + "A revision " + fullId + " exists already.");
        return;
    }
    TLifeCyclePhase target = ActionPhaseTables[int(action)].To;
    std::string phaseGUID = manager->GetPhaseGUID(target);
    // The action's GUID is needed only for the phase change, but it is checked here already:
    // finding it missing after the revision was written would force a rollback.
    if (phaseGUID.empty() || manager->GetActionGUID(action).empty()) {
        Fail(*manager, Context,
             Head(Context) + CRLF + "The portal's lifecycle definitions lack the phase \"" +
                 std::string(LifeCyclePhaseNames[int(target)]) + "\" or the action that leads to it.");
        return;
    }
    ComPtr<IULB_DItemRevision> copy = records::CloneRecord(revision.Get());
    if (!copy) {
        Fail(*manager, Context, Head(Context) + CRLF + "The design item revision could not be copied.");
        return;
    }
    records::SetText(copy.Get(), &IPRT_Object::SetGUID, std::string());
    // The workspace comes from the item, the same one the full ID was checked in above.
    records::SetText(copy.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID,
                     Text(item.Get(), &IULB_DItem::GetOwnerWorkspaceGUID));
    records::SetText(copy.Get(), &IULB_DItemRevision::SetRevisionId, next);
    records::SetText(copy.Get(), &IULB_DItemRevision::SetFullItemId, fullId);
    records::SetText(copy.Get(), &IULB_DItemRevision::SetPhaseGUID, phaseGUID);
    // The clone would otherwise keep the creation date of the revision it was made from. Portal
    // times are UTC, hence the conversion.
    OleCheck(copy->SetCreatedDate(LocalTimeToUTC(Now())));
    // Kept for the closing message of a rollback, which names the revision.
    M::SetContextValue(Context, NewRevisionFullIDValue, fullId);
    Sent(*manager, Context,
         cache->AddDItemRevisions(0, records::ListOfOne(copy.Get()).Get(), Context, &RecordPhaseChange,
                                  manager->CompletionOwner()));
}

// ---- the release rules

void RequestItemRevisions(M& Manager, IInterfaceList* Context) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_DItemRevision> revision = Revision(Manager, M::ContextValue(Context, RevisionGUIDValue));
    // No request has gone out yet, so the chain simply stops here without a notification.
    if (!cache || !revision) return;
    // The query brings the item's revisions into the snapshot, so it names the item.
    WideString item(Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID));
    if (item.IsEmpty()) {
        Manager.NotifyFailure(Context, Head(Context) + CRLF + "The design item revision names no design item.");
        return;
    }
    Sent(Manager, Context,
         cache->GetDItemRevisionsForDItem(item.c_bstr(), &CreateReleasedRevision, Manager.CompletionOwner(), Context));
}

// Second release rule: each child found in the snapshot must be released and at least at the stage
// of the action's target phase. The first child that fails ends the chain with its full ID in the
// message.
void CheckChildStages(M& Manager, IInterfaceList* Context) {
    TLifeCycleAction action{};
    std::string revisionGUID = M::ContextValue(Context, RevisionGUIDValue);
    if (revisionGUID.empty() || !ReadAction(Context, action)) return;
    TLifeCyclePhase targetPhase = ActionPhaseTables[int(action)].To;
    TLifeCycleStage targetStage = PhaseStageTable[int(targetPhase)];
    for (const ComPtr<IULB_BomItem>& item : BomChildrenOf(Manager, revisionGUID)) {
        ComPtr<IULB_DItemRevision> child = Revision(Manager, Text(item.Get(), &IULB_BomItem::GetChildItemGUID));
        // A child that cannot be looked up is passed over and does not block the action.
        if (!child) continue;
        TLifeCycleStage stage =
            PhaseStageTable[int(Manager.PhaseFromGUID(Text(child.Get(), &IULB_DItemRevision::GetPhaseGUID)))];
        // The two conditions are separate: a child with a working revision ID is refused even when
        // its phase is at a late enough stage. The stage comparison relies on TLifeCycleStage
        // being declared in lifecycle order.
        if (stage < targetStage || IsWorkingRevisionId(Text(child.Get(), &IULB_DItemRevision::GetRevisionId))) {
            Manager.NotifyFailure(Context, Head(Context) + CRLF + "Child design item revision " +
                                               Text(child.Get(), &IULB_DItemRevision::GetFullItemId) +
                                               " needs to be at the " +
                                               std::string(LifeCycleStageNames[int(targetStage)]) + " stage or later.");
            return;
        }
    }
    // The rules read only local records; this is the first step that asks the portal for anything.
    RequestItemRevisions(Manager, Context);
}

// First release rule: no linked document revision may be a working one. Links that name no
// document, or one that cannot be looked up, are passed over.
void CheckReleasedDocuments(M& Manager, IInterfaceList* Context) {
    std::string revisionGUID = M::ContextValue(Context, RevisionGUIDValue);
    if (revisionGUID.empty()) return;
    for (const ComPtr<IULB_DItemDocument>& link : DocumentLinksOf(Manager, revisionGUID)) {
        ComPtr<IULB_DocumentRevision> document;
        std::string documentGUID = Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID);
        if (!documentGUID.empty()) Manager.GetDocumentRevision(WideString(documentGUID), document);
        if (!document) continue;
        if (IsWorkingRevisionId(Text(document.Get(), &IULB_DocumentRevision::GetRevisionId))) {
            Manager.NotifyFailure(Context, Head(Context) + CRLF + "It is linked to a working revision of a document: " +
                                               Text(document.Get(), &IULB_DocumentRevision::GetTitle) + "." + CRLF +
                                               "The design item revision needs to link to a released revision "
                                               "of the document.");
            return;
        }
    }
    CheckChildStages(Manager, Context);
}

// ---- phase and action records

// The Index text of a phase or action record read as an integer (an empty text is 0); -1 when
// it is no number.
int32_t IndexNumber(const std::string& Index) {
    int32_t value = -1;
    return TryTextToInteger(Index, value) ? value : -1;
}

// The first record of the kind, in snapshot order, whose Index reads as Number.
template <class I>
ComPtr<I> FirstWithIndex(M& Manager, int32_t Number) {
    TLifeCycleIndexPtr index = Manager.Index();
    // Without an index the count is 0 and the result is null. The shared pointer is held for the
    // whole loop because the records are read through it, while the returned ComPtr keeps its own
    // reference.
    for (int32_t i = 0, n = index ? index->Count<I>() : 0; i < n; ++i) {
        I* record = index->Item<I>(i);
        if (record && IndexNumber(Text(record, &I::GetIndex)) == Number) return ComPtr<I>(record);
    }
    return {};
}

}  // namespace

void TLifeCycleManager::ExecuteLifeCycleAction(const std::string& RevisionGUID, TLifeCycleAction Action,
                                               IPortalCaller* Caller, IInterfaceList* Context) {
    // A request that cannot start is dropped without a notification, as is one whose revision is
    // not found below.
    if (RevisionGUID.empty() || int(Action) >= LifeCycleActionCount || !portal::BoundULBCache()) return;
    ComPtr<IULB_DItemRevision> revision = Revision(*this, RevisionGUID);
    if (!revision) return;
    ComPtr<IInterfaceList> context(Context);
    // Replaces the local pointer with the chain's own list, so the values below have to be set
    // after it and on context, not on the requester's Context.
    WrapCallData(context, Caller, cmdReleaseNewRevision);
    SetContextValue(context.Get(), RevisionGUIDValue, RevisionGUID);
    SetContextValue(context.Get(), RevisionFullIDValue, Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    SetContextValue(context.Get(), ActionValue, IntegerToText(int(Action)));
    CheckReleasedDocuments(*this, context.Get());
}

// An empty or unknown GUID counts as Unreleased, so CheckChildStages judges a child without a
// known phase by the stage of that phase.
TLifeCyclePhase TLifeCycleManager::PhaseFromGUID(const std::string& PhaseGUID) {
    ComPtr<IULB_LifeCyclePhase> phase;
    if (!PhaseGUID.empty()) GetLifeCyclePhase(WideString(PhaseGUID), phase);
    if (!phase) return TLifeCyclePhase::Unreleased;
    return PhaseFromIndexValue(IndexNumber(Text(phase.Get(), &IULB_LifeCyclePhase::GetIndex)));
}

// Goes from the phase to its portal index through the table, then to the first record with that
// index. CreateReleasedRevision takes an empty result as a missing definition.
std::string TLifeCycleManager::GetPhaseGUID(TLifeCyclePhase Phase) {
    if (int(Phase) >= LifeCyclePhaseCount) return {};
    return GUIDOf(FirstWithIndex<IULB_LifeCyclePhase>(*this, PhasePortalIndexTable[int(Phase)]).Get());
}

std::string TLifeCycleManager::GetActionGUID(TLifeCycleAction Action) {
    if (int(Action) >= LifeCycleActionCount) return {};
    return GUIDOf(FirstWithIndex<IULB_LifeCycleAction>(*this, ActionPortalIndexTable[int(Action)]).Get());
}

// Gives the raw index number of the record, not a TLifeCyclePhase, and -1 for an empty GUID, an
// unknown phase or an unreadable index.
int32_t TLifeCycleManager::GetPhaseIndexValue(const std::string& PhaseGUID) {
    TLifeCycleIndexPtr index = Index();
    IULB_LifeCyclePhase* phase =
        index && !PhaseGUID.empty() ? index->Find<IULB_LifeCyclePhase>(WideString(PhaseGUID)) : nullptr;
    // Here alone the blanks around the number do not count.
    return phase ? IndexNumber(Trim(Text(phase, &IULB_LifeCyclePhase::GetIndex))) : -1;
}

// A null revision is allowed and is passed on as -1, the same value as a phase that cannot be
// told.
int32_t TLifeCycleManager::GetRevisionStatusImageIndex(IULB_DItemRevision* Revision) {
    return RevisionStatusImageIndex(Revision ? GetPhaseIndexValue(Text(Revision, &IULB_DItemRevision::GetPhaseGUID))
                                             : -1);
}
