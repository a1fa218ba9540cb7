/*
 * Turns a completion notification into a plain outcome, and that outcome into a yes or no for the
 * caller. TakeRequestOutcome tries the add, update and delete interfaces of one record kind after
 * another until a template recognises the notification and fills the outcome. ReportRequest judges
 * the filled outcome afterwards.
 */
#include "src/panel/sourcing/RequestOutcome.h"

#include "rtl/Rt_ManagerCallData.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager_Results.h"

namespace velmora {

namespace {

template <class INotification>
bool TakeWrite(IPortalNotification* Notification, TRequestOutcome& Outcome) {
    // The interface query is the type test: null means another kind of completion, and Outcome has
    // not been touched yet.
    ComPtr<INotification> typed = ComPtr<IPortalNotification>(Notification).As<INotification>();
    if (!typed) return false;
    ComPtr<IResult_AddUpdateList> result;
    typed->GetResult(result.Put());
    Outcome.Completed = true;
    Outcome.Success = AllRecordsSucceeded(result.Get());
    Outcome.Error = Outcome.Success ? std::string() : ResultErrorText(result.Get());
    Outcome.GUIDs = SucceededGUIDs(result.Get());
    return true;
}

template <class INotification>
bool TakeDelete(IPortalNotification* Notification, TRequestOutcome& Outcome) {
    ComPtr<INotification> typed = ComPtr<IPortalNotification>(Notification).As<INotification>();
    if (!typed) return false;
    ComPtr<IResult_DeleteRecords> result;
    typed->GetResult(result.Put());
    Outcome.Completed = true;
    Outcome.Success = DeleteSucceeded(result.Get());
    Outcome.Error = Outcome.Success ? std::string() : ResultErrorText(result.Get());
    // No GUIDs are reported for a delete, so those of an earlier request in the same Outcome are
    // dropped.
    Outcome.GUIDs.clear();
    return true;
}

}  // namespace

bool TakeRequestOutcome(IPortalNotification* Notification, TRequestOutcome& Outcome) {
    if (!Notification) return false;
// Only Kinds is used; the other parameters are there because the list passes them.
#define VELMORA_TAKE_OUTCOME(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid)                  \
    if (TakeWrite<IPortalNotification_AddULB_##Kinds>(Notification, Outcome)) return true;          \
    if (TakeWrite<IPortalNotification_UpdateULB_##Kinds>(Notification, Outcome)) return true;       \
    if (TakeDelete<IPortalNotification_DeleteULB_##Kinds>(Notification, Outcome)) return true;
    VELMORA_ULB_REQUEST_KINDS(VELMORA_TAKE_OUTCOME, _)
#undef VELMORA_TAKE_OUTCOME
    return false;
}

bool ReportRequest(bool Sent, const TRequestOutcome& Outcome, uint8_t CommandId) {
    if (Sent && Outcome.Completed && Outcome.Success) return true;
    // Without a completion Outcome.Error says nothing about this request, so the fixed text stands
    // in.
    std::string text = !Sent || !Outcome.Completed ? std::string(RequestNotSentText) : Outcome.Error;
    if (text.empty()) text = "An unknown error occurred.";
    ShowWrappedError(text, CommandErrorCaption(CommandId), 80);
    return false;
}

}  // namespace velmora
