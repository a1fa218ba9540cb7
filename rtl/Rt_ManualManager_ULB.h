/*
 * Declares the query interface as other modules call it and the manager class that implements it.
 * A call enters through the interface, reaches the class's override and passes through SendQuery,
 * which reduces the outcome of sending to a result code. The records come later, through static
 * completion routines declared here from the query list, so the return value says nothing about
 * them. The interface is written out by hand because its order is a binary contract, while the
 * completion routines follow the list and change with it.
 */
#pragma once
// The 19 queries of the ULB cache that fetch, in one request, the records a view needs around one
// object, each completed as its own notification to the caller that made it. A query completes
// twice: "Cache results" from the local snapshot, then the store's answer, each as a notification
// of its own with the same context list.
//
// The lifecycle manager is the one instance; it also offers the queries to other host modules as
// the first operations of its exported interface.
#include "rtl/Rt_AutoManager_ULB.h"
#include "rtl/Rt_ManualNotifications_ULB.h"

// Each query takes its arguments, then Caller and CallData (nil allowed). It answers S_OK when it
// went out and S_FALSE when it could not (no portal-cache library, or Caller not registered with
// the manager): both are success to other host modules; the module's own chains tell them apart.
struct IManualManager_ULB : IUnknown {
    // Other modules ask for the interface by this identifier and then call by position, so a
    // changed set of operations under the same identifier would send old callers to the wrong
    // method.
    static constexpr GUID IID = velmora::com::MakeGuid("{02635246-9AFC-4B09-9095-EA9CF9931184}");
    // The numbers at the ends of the declarations are slots in the method table. IUnknown takes 0
    // to 2, so the first query is 3, and row i of VELMORA_ULB_QUERIES, counted from 0, is 3 + i.
    // LockDocumentRevisions is row 14 and so slot 17. Moving, removing or inserting a declaration
    // shifts those after it, and even one added at the end shifts what an extending interface
    // places behind it.
    virtual HRESULT GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                         IInterfaceList* CallData) = 0;  // 3
    // DateTime is passed by value, so the size and layout of TPortalDateTime are part of what both
    // modules must agree on.
    virtual HRESULT GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID, TPortalDateTime DateTime,
                                                                      IPortalCaller* Caller,
                                                                      IInterfaceList* CallData) = 0;  // 4
    virtual HRESULT GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller,
                                              IInterfaceList* CallData) = 0;  // 5
    virtual HRESULT GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                                      IInterfaceList* CallData) = 0;  // 6
    virtual HRESULT GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                             IInterfaceList* CallData) = 0;  // 7
    virtual HRESULT GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                IInterfaceList* CallData) = 0;  // 8
    virtual HRESULT GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                 IInterfaceList* CallData) = 0;  // 9
    virtual HRESULT GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                      IInterfaceList* CallData) = 0;                          // 10
    virtual HRESULT GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) = 0;  // 11
    virtual HRESULT GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller,
                                                             IInterfaceList* CallData) = 0;  // 12
    // Two neighbouring arguments of the same type: swapped GUIDs compile and go out without
    // complaint, so callers must keep the workspace first.
    virtual HRESULT GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                                 IPortalCaller* Caller,
                                                                 IInterfaceList* CallData) = 0;  // 13
    virtual HRESULT GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller,
                                                    IInterfaceList* CallData) = 0;  // 14
    virtual HRESULT GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller,
                                             IInterfaceList* CallData) = 0;  // 15
    virtual HRESULT GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) = 0;  // 16
    // Has the most arguments of the queries, and its completion brings edit records. The S_OK it
    // returns means that the request went out, not that the lock was granted; that can be read
    // from the completion at the earliest.
    virtual HRESULT LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                          TPortalDateTime DateTime, IPortalCaller* Caller,
                                          IInterfaceList* CallData) = 0;  // 17
    virtual HRESULT GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller,
                                              IInterfaceList* CallData) = 0;  // 18
    virtual HRESULT GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                                 IInterfaceList* CallData) = 0;  // 19
    virtual HRESULT GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller,
                                                IInterfaceList* CallData) = 0;  // 20
    // Slot 21 is the last: row 18 of the list, 3 + 18.
    virtual HRESULT GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller,
                                                        IInterfaceList* CallData) = 0;  // 21
};
inline constexpr GUID IID_IManualManager_ULB = IManualManager_ULB::IID;

// Declares one completion routine. It is static because the cache takes a plain function pointer,
// with the manager travelling beside it as Owner. Its parameters are Owner, Text, the payloads in
// table order and CallData. The definition in the .cpp file builds the same list from the same
// payload table, so a changed table alters both together; a change to the fixed parameters has to
// be made in both macros. Iid is not used in this expansion.
#define VELMORA_ULB_QUERY_COMPLETION_DECL(P, Suffix, Query, Iid)                                            \
    static void On##Query(                                                                                  \
        void* Owner,                                                                                        \
        BSTR Text VELMORA_ULB_PAYLOADS_##Suffix(VELMORA_NOTIFICATION_PARAM, VELMORA_NOTIFICATION_PARAM, _), \
        IInterfaceList* CallData);

// Adds the query interface to what TAutoManager_ULB already implements. The class declares no
// fields of its own, so what belongs to one query travels in its arguments and its context list,
// and several queries can be under way without overwriting each other here.
class TManualManager_ULB : public TImplements<TAutoManager_ULB, IManualManager_ULB> {
public:
    TManualManager_ULB() = default;

    // The overrides repeat the interface's order for reading only; the slots are fixed by
    // IManualManager_ULB. Every signature must match it exactly, or override stops the build.
    HRESULT GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                 IInterfaceList* CallData) override;
    HRESULT GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID, TPortalDateTime DateTime,
                                                              IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                              IInterfaceList* CallData) override;
    HRESULT GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) override;
    HRESULT GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                        IInterfaceList* CallData) override;
    HRESULT GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                         IInterfaceList* CallData) override;
    HRESULT GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                              IInterfaceList* CallData) override;
    // Without a search argument, so Caller comes first, in the place where the other queries
    // expect a GUID or, for the lock, the flag.
    HRESULT GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) override;
    HRESULT GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                         IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller,
                                            IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller,
                                     IInterfaceList* CallData) override;
    HRESULT GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                             IInterfaceList* CallData) override;
    HRESULT LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                  TPortalDateTime DateTime, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                         IInterfaceList* CallData) override;
    HRESULT GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller,
                                                IInterfaceList* CallData) override;

    // The completion routines the queries hand the cache.
    VELMORA_ULB_QUERIES(VELMORA_ULB_QUERY_COMPLETION_DECL, _)

private:
    // The common path of the queries. TSend is the lambda type of the calling method, which takes
    // the cache and the context list and returns the cache's HRESULT. Send is passed on as a named
    // object and not moved, so it stays usable for the whole call.
    template <class TSend>
    HRESULT SendQuery(IPortalCaller* Caller, IInterfaceList* CallData, TSend&& Send) {
        // A false answer from SendRequest becomes S_FALSE, which SUCCEEDED still accepts. Code
        // that waits for a completion must therefore compare with S_OK, or it would wait for a
        // notification of a query that never went out. The conversion happens inside
        // SafeCallBoundaryResult, so the sending itself also runs within that boundary.
        return SafeCallBoundaryResult([&] { return SendRequest(Caller, CallData, Send) ? S_OK : S_FALSE; });
    }
};
