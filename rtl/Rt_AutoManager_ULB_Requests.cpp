/*
 * Sends the asynchronous requests to the ULB cache and turns their completions into typed
 * notifications. A request passes through SendRequest, which checks the cache and the caller and
 * prepares the call data; the lambda given to it then makes the one cache call that differs
 * between requests. The cache later calls the static completion routine named in that call, with
 * the owner and the same call data, and DeliverCompletion builds the notification class for that
 * request. The call data is thus what links an answer to its caller.
 */
#include "rtl/Rt_AutoManager_ULB.h"

// Generates three requests and their three completion routines for one table row. The lambdas
// capture by reference, which holds because SendRequest runs them before it returns. They must
// pass on Data and not CallData: when CallData is nil, SendRequest makes a new list, and only Data
// contains the caller. For the Quotes row, AddQuotes with Wait true passes 1 and &OnAddQuotes, and
// OnAddQuotes delivers a TPortalNotification_AddULB_Quotes. That happens inside AddQuotes, so a
// caller must have its own state ready before it makes a waiting request.
#define VELMORA_ULB_REQUEST_DEFS(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid)                           \
    bool TAutoManager_ULB::Add##Kinds(bool Wait, IInterfaceList* Records, IPortalCaller* Caller,                  \
                                      IInterfaceList* CallData) {                                                 \
        return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {                 \
            return Cache->Add##Kinds(PortalBoolean(Wait), Records, Data, &OnAdd##Kinds, CompletionOwner());       \
        });                                                                                                       \
    }                                                                                                             \
    bool TAutoManager_ULB::Update##Kinds(bool Wait, IInterfaceList* Records, IPortalCaller* Caller,               \
                                         IInterfaceList* CallData) {                                              \
        return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {                 \
            return Cache->Update##Kinds(PortalBoolean(Wait), Records, Data, &OnUpdate##Kinds, CompletionOwner()); \
        });                                                                                                       \
    }                                                                                                             \
    bool TAutoManager_ULB::Delete##Kinds(bool Wait, const WideString& GUIDs, IPortalCaller* Caller,               \
                                         IInterfaceList* CallData) {                                              \
        return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {                 \
            return Cache->Delete##Kinds(PortalBoolean(Wait), GUIDs.c_bstr(), Data, &OnDelete##Kinds,              \
                                        CompletionOwner());                                                       \
        });                                                                                                       \
    }                                                                                                             \
    void TAutoManager_ULB::OnAdd##Kinds(void* Owner, BSTR Text, IResult_AddUpdateList* Result,                    \
                                        IInterfaceList* CallData) {                                               \
        DeliverCompletion<TPortalNotification_AddULB_##Kinds>(Owner, Text, CallData, Result);                     \
    }                                                                                                             \
    void TAutoManager_ULB::OnUpdate##Kinds(void* Owner, BSTR Text, IResult_AddUpdateList* Result,                 \
                                           IInterfaceList* CallData) {                                            \
        DeliverCompletion<TPortalNotification_UpdateULB_##Kinds>(Owner, Text, CallData, Result);                  \
    }                                                                                                             \
    void TAutoManager_ULB::OnDelete##Kinds(void* Owner, BSTR Text, IResult_DeleteRecords* Result,                 \
                                           IInterfaceList* CallData) {                                            \
        DeliverCompletion<TPortalNotification_DeleteULB_##Kinds>(Owner, Text, CallData, Result);                  \
    }
// The 25 rows expand to 75 requests and 75 completion routines. A new row compiles only if the
// cache interface has add, update and delete operations under the row's plural name.
VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_REQUEST_DEFS, _)

bool TAutoManager_ULB::GetAllWorkspaces(IPortalCaller* Caller, IInterfaceList* CallData) {
    // There is no Wait to pass on here, so a caller cannot ask for the list to be complete on
    // return. A false result means that nothing was sent and no completion will follow.
    return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetAllWorkspaces(Data, &OnGetAllWorkspaces, CompletionOwner());
    });
}

// Static because the cache is given a plain routine address; the manager comes back through Owner.
// The routine keeps nothing between calls, so it can serve both completions of one request, each
// with its own Text and Result.
void TAutoManager_ULB::OnGetAllWorkspaces(void* Owner, BSTR Text, IResult_GetULB_Workspaces* Result,
                                          IInterfaceList* CallData) {
    DeliverCompletion<TPortalNotification_GetAllULB_Workspaces>(Owner, Text, CallData, Result);
}
