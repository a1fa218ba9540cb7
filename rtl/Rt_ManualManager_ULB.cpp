/*
 * Sends the ULB queries to the cache and turns the cache's completions into notifications. On the
 * way out, a query method wraps one cache operation in a lambda and gives it to SendQuery, which
 * supplies the cache and the call data. The lambda passes the matching On... routine together with
 * CompletionOwner(). On the way back, that static routine receives the owner as a plain pointer
 * and hands it, with the text, context list and payloads, to DeliverCompletion. The sending
 * methods are written out by hand, while the completion routines are generated from the query list
 * at the end.
 */
#include "rtl/Rt_ManualManager_ULB.h"

// The pattern for the queries below. The lambda captures the arguments by reference, so it must
// run before this method returns and must not be stored for later. It passes on Data, the list it
// is given when it runs, and not the caller's CallData directly.
HRESULT TManualManager_ULB::GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                                 IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDItemRevisionBriefDataForCategory(CategoryGUID, &OnGetDItemRevisionBriefDataForCategory,
                                                           CompletionOwner(), Data);
    });
}

// DateTime comes second here but last in the cache's operation, after the completion routine, its
// owner and the context list. The two orders belong to two different interfaces and cannot be
// aligned on one side alone.
HRESULT TManualManager_ULB::GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID,
                                                                              TPortalDateTime DateTime,
                                                                              IPortalCaller* Caller,
                                                                              IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDItemRevisionsAndDocumentRevisionsForWorkspace(
            WorkspaceGUID, &OnGetDItemRevisionsAndDocumentRevisionsForWorkspace, CompletionOwner(), Data, DateTime);
    });
}

// Starts from a DItem, not from one of its revisions, and completes with a single payload. The
// GUID parameters share the type BSTR, so the compiler does not notice when the GUID of another
// kind of object is passed.
HRESULT TManualManager_ULB::GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDItemRevisionsForDItem(DItemGUID, &OnGetDItemRevisionsForDItem, CompletionOwner(), Data);
    });
}

// Completes with five payloads, of which the last, Documents, has no getter in the notification
// but still travels through the completion routine.
HRESULT TManualManager_ULB::GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID,
                                                                              IPortalCaller* Caller,
                                                                              IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetParametersAndDocumentRevisionsForDItemRevision(
            DItemRevisionGUID, &OnGetParametersAndDocumentRevisionsForDItemRevision, CompletionOwner(), Data);
    });
}

// Parents and children come back together: one BomItems payload and one DItemRevisions payload,
// with no separate payload for each direction.
HRESULT TManualManager_ULB::GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                                     IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetBomParentsAndChildrenForDItemRevision(
            DItemRevisionGUID, &OnGetBomParentsAndChildrenForDItemRevision, CompletionOwner(), Data);
    });
}

// One request brings six payloads, from the source relationships through to the documents, so a
// view needs no follow-up query for the suppliers they name.
HRESULT TManualManager_ULB::GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                        IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetSourcingForDItemRevision(DItemRevisionGUID, &OnGetSourcingForDItemRevision, CompletionOwner(),
                                                  Data);
    });
}

HRESULT TManualManager_ULB::GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                         IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetInventoryForDItemRevision(DItemRevisionGUID, &OnGetInventoryForDItemRevision,
                                                   CompletionOwner(), Data);
    });
}

// Takes a revision's GUID, unlike GetDItemRevisionsForDItem, and its completion also carries
// DItems, ahead of the revisions.
HRESULT TManualManager_ULB::GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                              IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDItemRevisionsForDItemRevision(DItemRevisionGUID, &OnGetDItemRevisionsForDItemRevision,
                                                        CompletionOwner(), Data);
    });
}

// The one query here without a GUID or other search argument: its completion routine comes first
// in the cache's operation.
HRESULT TManualManager_ULB::GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetAllCategoriesAndDocumentFolders(&OnGetAllCategoriesAndDocumentFolders, CompletionOwner(),
                                                         Data);
    });
}

// Completes with the class whose suffix is GetULB_GetDocumentRevisionDataForDocumentFolder, with a
// second Get in it, so the class name cannot be derived from the method's name by adding a prefix.
HRESULT TManualManager_ULB::GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller,
                                                                     IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDocumentRevisionDataForDocumentFolder(
            DocumentFolderGUID, &OnGetDocumentRevisionDataForDocumentFolder, CompletionOwner(), Data);
    });
}

// Both GUIDs go to the cache as they came. Nothing here checks that one is set or decides which
// takes precedence, so that choice is left to the cache.
HRESULT TManualManager_ULB::GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                                         IPortalCaller* Caller,
                                                                         IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDocumentFoldersForWorkspaceOrParentFolder(
            WorkspaceGUID, ParentFolderGUID, &OnGetDocumentFoldersForWorkspaceOrParentFolder, CompletionOwner(), Data);
    });
}

// Brings the edit records along with the revisions, in the same payload type that
// LockDocumentRevisions completes with.
HRESULT TManualManager_ULB::GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller,
                                                            IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDocumentRevisionsForDocument(DocumentGUID, &OnGetDocumentRevisionsForDocument,
                                                      CompletionOwner(), Data);
    });
}

// Answers for DItems and supplier items in one completion of six payloads. Two of them, DItems and
// Suppliers, are kept by the notification without getters.
HRESULT TManualManager_ULB::GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDocumentRevisionUsage(DocumentRevisionGUID, &OnGetDocumentRevisionUsage, CompletionOwner(),
                                               Data);
    });
}

HRESULT TManualManager_ULB::GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                             IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetCategoryParametersForCategory(CategoryGUID, &OnGetCategoryParametersForCategory,
                                                       CompletionOwner(), Data);
    });
}

// Lock is handed over unchanged, so the one method serves both of its values. DateTime stands
// before the completion routine here, whereas the workspace query above passes it last; copying
// the argument order from one to the other would be wrong.
HRESULT TManualManager_ULB::LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                                  TPortalDateTime DateTime, IPortalCaller* Caller,
                                                  IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->LockDocumentRevisions(Lock, Value, DocumentRevisionGUID, DateTime, &OnLockDocumentRevisions,
                                            CompletionOwner(), Data);
    });
}

HRESULT TManualManager_ULB::GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller,
                                                      IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetCategoriesForWorkspace(WorkspaceGUID, &OnGetCategoriesForWorkspace, CompletionOwner(), Data);
    });
}

// The completion holds categories and revisions as two payloads, so a receiver can fill a tree
// level and its contents from one notification.
HRESULT TManualManager_ULB::GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                                         IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetSubcategoriesAndDItemRevisionsForCategory(
            CategoryGUID, &OnGetSubcategoriesAndDItemRevisionsForCategory, CompletionOwner(), Data);
    });
}

HRESULT TManualManager_ULB::GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller,
                                                        IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetSupplierItemsForSupplier(SupplierGUID, &OnGetSupplierItemsForSupplier, CompletionOwner(),
                                                  Data);
    });
}

// The link records, SupplierItemDocuments, come first, followed by the revisions and the
// documents.
HRESULT TManualManager_ULB::GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller,
                                                                IInterfaceList* CallData) {
    return SendQuery(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetDocumentRevisionsForSupplierItem(SupplierItemGUID, &OnGetDocumentRevisionsForSupplierItem,
                                                          CompletionOwner(), Data);
    });
}

// Turns one payload row into a comma and the payload's name, dropping the placeholder and the
// type. The leading comma lets a list of any length follow CallData in the call below.
#define VELMORA_ULB_QUERY_ARG(P, Name, Type) , Name
// Writes one completion routine. The payloads arrive between Text and CallData but are passed on
// after CallData. For GetDItemRevisionsForDItem the call becomes
// DeliverCompletion<TPortalNotification_GetULB_DItemRevisionsForDItem>(Owner, Text, CallData,
// DItemRevisions). The same macro is given for G and N, so payloads without a getter are delivered
// as well.
#define VELMORA_ULB_QUERY_COMPLETION_DEF(P, Suffix, Query, Iid)                                                    \
    void TManualManager_ULB::On##Query(                                                                            \
        void* Owner,                                                                                               \
        BSTR Text VELMORA_ULB_PAYLOADS_##Suffix(VELMORA_NOTIFICATION_PARAM, VELMORA_NOTIFICATION_PARAM, _),        \
        IInterfaceList* CallData) {                                                                                \
        DeliverCompletion<TPortalNotification_##Suffix>(                                                           \
            Owner, Text, CallData VELMORA_ULB_PAYLOADS_##Suffix(VELMORA_ULB_QUERY_ARG, VELMORA_ULB_QUERY_ARG, _)); \
    }
// A new row in the query list gets its completion routine here and its declaration in the header
// without further work, but its sending method has to be added by hand. The underscore fills the
// placeholder parameter P.
VELMORA_ULB_QUERIES(VELMORA_ULB_QUERY_COMPLETION_DEF, _)
