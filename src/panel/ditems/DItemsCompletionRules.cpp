/*
 * Takes a finished request from notification to user message in three stages: ClassifyCompletion
 * finds its kind by the interfaces it answers, RouteCompletion turns the kind into a step, and
 * CompletionFailure words the message if that step failed. The stages share no state, so the
 * caller passes each result on to the next. Model and document notifications are filtered by
 * success during routing. The other kinds are routed whether they succeeded or not, which lets the
 * caller ask for a failure text afterwards.
 */
#include "src/panel/ditems/DItemsCompletionRules.h"

#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_ManualNotifications_ULB.h"
#include "src/documents/DocumentManager.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"

namespace velmora {

namespace {

// Only the yes or no is wanted: the typed pointer exists to receive the interface and goes out of
// scope on return.
template <class I>
bool Answers(IPortalNotification* Notification) {
    ComPtr<I> typed;
    return Supports(Notification, &typed);
}

// "Unable to edit design item: X." or "Unable to edit design item." without the value.
std::string WithOptionalName(const std::string& Start, const std::optional<std::string>& Value) {
    return Value ? Start + ": " + *Value + "." : Start + ".";
}

// "<Start> " + the quoted value and a blank when present + "for design item revision" + the
// optional ": " and revision id + ".".
std::string RevisionSentence(const std::string& Start, const std::optional<std::string>& Quoted,
                             const std::optional<std::string>& RevisionId) {
    // With the quoted value R1 and the revision id A-1, the start "Unable to add BOM item" gives:
    // Unable to add BOM item "R1" for design item revision: A-1. With neither value it shrinks to:
    // Unable to add BOM item for design item revision.
    std::string text = Start + " ";
    if (Quoted) text += "\"" + *Quoted + "\" ";
    text += "for design item revision";
    if (RevisionId) text += ": " + *RevisionId;
    return text + ".";
}

}  // namespace

// One object may answer several of these interfaces, so the order of the tests decides its kind;
// moving a line can change the step such a notification leads to. A new kind needs its test here,
// an enumerator and a case in RouteCompletion.
TCompletionKind ClassifyCompletion(IPortalNotification* Notification) {
    if (!Notification) return TCompletionKind::Other;
    if (Answers<IPortalNotification_UpdateULB_DItems>(Notification)) return TCompletionKind::UpdateDItems;
    if (Answers<IPortalNotification_UpdateULB_DItemRevisions>(Notification)) return TCompletionKind::UpdateDItemRevisions;
    if (Answers<ILifeCycleManagerNotification>(Notification)) return TCompletionKind::LifeCycleManager;
    if (Answers<IDocumentManagerNotification>(Notification)) return TCompletionKind::DocumentManager;
    if (Answers<IPortalNotification_RefreshULB_Universe>(Notification)) return TCompletionKind::RefreshUniverse;
    if (Answers<IPortalNotification_AddULB_BomItems>(Notification)) return TCompletionKind::AddBomItems;
    if (Answers<IPortalNotification_UpdateULB_BomItems>(Notification)) return TCompletionKind::UpdateBomItems;
    if (Answers<IPortalNotification_DeleteULB_DItemDocuments>(Notification)) return TCompletionKind::DeleteDItemDocuments;
    if (Answers<IPortalNotification_DeleteULB_SourceRelationships>(Notification))
        return TCompletionKind::DeleteSourceRelationships;
    if (Answers<IPortalNotification_DeleteULB_BomItems>(Notification)) return TCompletionKind::DeleteBomItems;
    if (Answers<IPortalNotification_UpdateULB_Categories>(Notification)) return TCompletionKind::UpdateCategories;
    return TCompletionKind::Other;
}

// Success and CommandId count only for the model kind, and Success alone for the document kind.
// For the remaining kinds a failed request gets the same step as a successful one, so the caller
// has to check the outcome itself before doing the step's view work.
TCompletionStep RouteCompletion(TCompletionKind Kind, std::string_view TargetRoutine, bool Success, uint8_t CommandId) {
    switch (Kind) {
        case TCompletionKind::UpdateDItems: return TCompletionStep::DItemEdited;
        case TCompletionKind::UpdateDItemRevisions:
            // Both edits arrive as the same notification kind, and only the routine name from the
            // context tells them apart. A missing or unfamiliar name leads to no step.
            if (IsSameText(TargetRoutine, EditRevisionRoutine)) return TCompletionStep::RevisionEdited;
            if (IsSameText(TargetRoutine, EditParametersRoutine)) return TCompletionStep::ParametersEdited;
            return TCompletionStep::None;
        case TCompletionKind::LifeCycleManager:
            // Tested before the command number, so a failed command leads to no step whatever its
            // number is.
            if (!Success) return TCompletionStep::None;
            switch (CommandId) {
                // Several numbers share a step where the view work is the same, and a number
                // without a case here is ignored.
                case 3:
                case 4: return TCompletionStep::CategoryAdded;
                case 5: return TCompletionStep::CategoryEdited;
                case 7: return TCompletionStep::CategoryDeleted;
                case 8: return TCompletionStep::DItemCreated;
                case 9: return TCompletionStep::DItemDeleted;
                case 10:
                case 11: return TCompletionStep::DocumentLinkChanged;
                case 17: return TCompletionStep::RevisionReleased;
                case 44:
                case 45: return TCompletionStep::SourceRelationshipChanged;
                default: return TCompletionStep::None;
            }
        case TCompletionKind::DocumentManager: return Success ? TCompletionStep::DocumentsChanged : TCompletionStep::None;
        case TCompletionKind::RefreshUniverse: return TCompletionStep::TreesForgotten;
        case TCompletionKind::AddBomItems: return TCompletionStep::BomItemAdded;
        case TCompletionKind::UpdateBomItems: return TCompletionStep::BomItemEdited;
        case TCompletionKind::DeleteDItemDocuments: return TCompletionStep::DocumentLinkDeleted;
        case TCompletionKind::DeleteSourceRelationships: return TCompletionStep::SourceRelationshipDeleted;
        case TCompletionKind::DeleteBomItems: return TCompletionStep::BomItemDeleted;
        case TCompletionKind::UpdateCategories: return TCompletionStep::CategoryMoved;
        case TCompletionKind::Other: return TCompletionStep::None;
    }
    // Reached only if Kind holds a value outside the enumerators, since each of them returns
    // inside the switch.
    return TCompletionStep::None;
}

std::optional<TCompletionFailure> CompletionFailure(TCompletionStep Step, const TContextLookup& Context) {
    // An empty Context is treated like one that lacks every name; calling an empty std::function
    // would throw std::bad_function_call. The sentences then fall back to their forms without
    // values.
    auto value = [&](const char* Name) { return Context ? Context(Name) : std::nullopt; };
    switch (Step) {
        case TCompletionStep::DItemEdited:
            return TCompletionFailure{WithOptionalName("Unable to edit design item", value("DItemID")),
                                      CommandErrorCaption(13)};
        case TCompletionStep::RevisionEdited:
            return TCompletionFailure{WithOptionalName("Unable to edit design item revision", value("FullRevisionID")),
                                      CommandErrorCaption(14)};
        case TCompletionStep::ParametersEdited:
            // Unlike the other steps, this one takes both its verb and its caption from the
            // context, because several parameter commands can share the step. The code that starts
            // such a request must therefore put Command, FullRevisionID and ErrorCaption into the
            // context; a missing one becomes an empty string.
            return TCompletionFailure{"Unable to " + value("Command").value_or(std::string()) +
                                          " for design item revision: " + value("FullRevisionID").value_or(std::string()) + ".",
                                      value("ErrorCaption").value_or(std::string())};
        case TCompletionStep::BomItemAdded:
            return TCompletionFailure{
                RevisionSentence("Unable to add BOM item", value("BOMItemDesignator"), value("FullRevisionID")),
                CommandErrorCaption(0)};
        case TCompletionStep::BomItemEdited:
            return TCompletionFailure{
                RevisionSentence("Unable to edit BOM item", value("BOMItemDesignator"), value("FullRevisionID")),
                CommandErrorCaption(1)};
        case TCompletionStep::BomItemDeleted:
            return TCompletionFailure{
                RevisionSentence("Unable to delete BOM item", value("BOMItemDesignator"), value("FullRevisionID")),
                CommandErrorCaption(2)};
        case TCompletionStep::DocumentLinkDeleted:
            return TCompletionFailure{RevisionSentence("Unable to delete document revision", value("DocRevisionTitle"),
                                                       value("FullRevisionID")),
                                      CommandErrorCaption(12)};
        case TCompletionStep::SourceRelationshipDeleted:
            // No quoted value is passed, so the sentence names only the design item revision, not
            // the relationship.
            return TCompletionFailure{
                RevisionSentence("Unable to delete source relationship", std::nullopt, value("FullRevisionID")),
                CommandErrorCaption(46)};
        case TCompletionStep::CategoryMoved:
            return TCompletionFailure{WithOptionalName("Unable to move category", value("CategoryName")),
                                      CommandErrorCaption(6)};
        // Covers None and the steps that come from model, document and refresh notifications, such
        // as CategoryAdded or DocumentsChanged. A new step that should report its own failure
        // needs a case above, or it lands here without a message.
        default: return std::nullopt;
    }
}

}  // namespace velmora
