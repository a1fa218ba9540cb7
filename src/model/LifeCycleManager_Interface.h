/*
 * Lets a module hold the model through one abstract, reference-counted interface, so that it needs
 * these declarations and the exported function but none of the model's classes. A caller first
 * gets the pointer from the export, then works through it and releases it at the end. The early
 * operations take a Caller and a CallData list and describe a whole view, while the later ones
 * answer one text, record or list through pointer parameters. Records travel as IULB_ interfaces
 * and texts as BSTR, so both sides must agree on COM's ownership rules as well as on the slot
 * order.
 */
#pragma once
// ILifeCycleManager: the interface other host modules reach the model through (export
// GetLifeCycleManager). Its operation order is fixed for those modules: operation N sits in slot
// N + 2 after QueryInterface, AddRef and Release. Operations 1 to 49, 71 and 72 answer a result
// code; 50 to 70 answer their values directly and let an exception pass to the caller.
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "rtl/Rt_ManualManager_ULB.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <cstdint>

// Callers compiled against this table reach an operation by its position alone. Inserting,
// removing or reordering a virtual method, or adding a virtual destructor, would make them call
// the wrong function without any link error. For example, operation 20 is slot 22, counted from
// QueryInterface as slot 0; a new method placed before it would move it to 23. New operations can
// therefore only go after the last one.
struct ILifeCycleManager : IUnknown {
    // The identity a caller passes to QueryInterface. It stands for this exact table, so a table
    // with other slots or signatures needs another GUID.
    static constexpr GUID IID = velmora::com::MakeGuid("{1DFB95A3-BF51-4406-8DF1-E54D20006035}");

    // 1-19: the queries of one view each (as IManualManager_ULB).
    virtual HRESULT GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                         IInterfaceList* CallData) = 0;  // 1
    virtual HRESULT GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID, TPortalDateTime DateTime,
                                                                      IPortalCaller* Caller,
                                                                      IInterfaceList* CallData) = 0;  // 2
    virtual HRESULT GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller,
                                              IInterfaceList* CallData) = 0;  // 3
    virtual HRESULT GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                                      IInterfaceList* CallData) = 0;  // 4
    virtual HRESULT GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                             IInterfaceList* CallData) = 0;  // 5
    virtual HRESULT GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                IInterfaceList* CallData) = 0;  // 6
    virtual HRESULT GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                 IInterfaceList* CallData) = 0;  // 7
    virtual HRESULT GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                      IInterfaceList* CallData) = 0;                          // 8
    virtual HRESULT GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) = 0;  // 9
    virtual HRESULT GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller,
                                                             IInterfaceList* CallData) = 0;  // 10
    // Two GUID texts of the same type stand side by side, so exchanging workspace and parent
    // folder compiles without a warning.
    virtual HRESULT GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                                 IPortalCaller* Caller,
                                                                 IInterfaceList* CallData) = 0;  // 11
    virtual HRESULT GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller,
                                                    IInterfaceList* CallData) = 0;  // 12
    virtual HRESULT GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller,
                                             IInterfaceList* CallData) = 0;  // 13
    virtual HRESULT GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) = 0;  // 14
    // Unlike its neighbours, this operation takes a Lock switch and a Value ahead of the GUID. It
    // stays between the queries because its number, 15, fixes its slot at 17.
    virtual HRESULT LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                          TPortalDateTime DateTime, IPortalCaller* Caller,
                                          IInterfaceList* CallData) = 0;  // 15
    virtual HRESULT GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller,
                                              IInterfaceList* CallData) = 0;  // 16
    virtual HRESULT GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                                 IInterfaceList* CallData) = 0;  // 17
    virtual HRESULT GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller,
                                                IInterfaceList* CallData) = 0;  // 18
    virtual HRESULT GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller,
                                                        IInterfaceList* CallData) = 0;  // 19

    // 20-32: services for the host's editors and library manager. Flag is handed on unread.
    virtual HRESULT FindModelFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR ModelName, BSTR ModelType,
                                  BSTR* FileName) = 0;  // 20
    virtual HRESULT GetItemCategoryPath(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) = 0;   // 21
    // The signature equals that of operation 21, so mixing up the two slots shows neither at
    // compile time nor as a crash, only as a different answer.
    virtual HRESULT GetItemCategoryPath2(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) = 0;  // 22
    // Found is separate from the result code: the code tells how the call went, Found whether
    // there was something to answer. A caller has to look at both before using the texts.
    virtual HRESULT GetItemWorkspaceName(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* WorkspaceName,
                                         BSTR* Extra, uint8_t* Found) = 0;  // 23
    virtual HRESULT FindSymbolFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* SymbolFile, BSTR* SymbolName,
                                   uint8_t* Found) = 0;  // 24
    virtual HRESULT FindDeviceSheetFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* FileName,
                                        uint8_t* Found) = 0;  // 25
    // No Found flag here, so a caller has only the result code and the text itself to go by.
    virtual HRESULT GetItemPlacementParameters(uint8_t Flag, BSTR LibraryName, BSTR ItemId,
                                               BSTR* Parameters) = 0;                                 // 26
    // One FullItemId replaces the Flag, LibraryName and ItemId that the operation before it takes.
    virtual HRESULT GetItemSupplierParameters(BSTR FullItemId, BSTR* Parameters) = 0;               // 27
    // ItemId comes before LibraryName here, the reverse of operations 20 to 26. Both are BSTR, so
    // arguments copied from one of those calls compile but arrive exchanged.
    virtual HRESULT GetDeviceSheetFile(BSTR ItemId, BSTR LibraryName, BSTR FileName, BSTR* Result) = 0;  // 28
    virtual HRESULT GetItemRevisionList(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* RevisionIds,
                                        uint8_t* Found) = 0;  // 29
    // LibraryName and ItemId are in-out: the caller's text goes in, the chosen one comes out.
    virtual HRESULT BrowseForItemRevision(uint8_t Flag, BSTR* LibraryName, BSTR* ItemId, BSTR* SymbolName,
                                          BSTR* SymbolFile, uint8_t* Selected) = 0;  // 30
    // LibraryName is passed by value and stays the caller's, so only ItemId can come back changed;
    // operation 30 can change both.
    virtual HRESULT BrowseForRevisionOfItem(uint8_t Flag, BSTR LibraryName, BSTR* ItemId, BSTR* SymbolName,
                                            BSTR* SymbolFile, BSTR* RevisionState, uint8_t* Selected) = 0;  // 31
    // Selected is four bytes wide here, while the flags of operations 23 to 31 are one byte.
    // Passing the address of a one-byte variable through a cast would let the callee write past
    // it.
    virtual HRESULT BrowseForCategory(BSTR Caption, BSTR* CategoryGUID, BSTR WorkspaceGUID, uint8_t LockWorkspace,
                                      int32_t* Selected) = 0;  // 32

    // 33-40: look-ups of single records.
    virtual HRESULT FindDocumentRevisionByFileName(BSTR FileName, BSTR WorkspaceGUID,
                                                   IULB_DocumentRevision** DocumentRevision) = 0;     // 33
    virtual HRESULT FindDocumentByID(BSTR DocumentID, BSTR WorkspaceGUID, IULB_Document** Document) = 0;  // 34
    virtual HRESULT FindDItemRevisionByFullID(BSTR FullItemId, BSTR WorkspaceGUID,
                                              IULB_DItemRevision** Revision) = 0;                     // 35
    virtual HRESULT FindCategoryByName(BSTR CategoryName, BSTR WorkspaceGUID, IULB_Category** Category) = 0;  // 36
    virtual HRESULT FindDocumentFolderByName(BSTR FolderName, BSTR WorkspaceGUID,
                                             IULB_DocumentFolder** Folder) = 0;  // 37
    // The parameter types match those of operation 37, but the second GUID names a parent folder
    // instead of a workspace.
    virtual HRESULT FindSubfolderByName(BSTR FolderName, BSTR ParentFolderGUID,
                                        IULB_DocumentFolder** Folder) = 0;  // 38
    virtual HRESULT FindDocumentRevisionInFolder(BSTR FileName, BSTR FolderGUID,
                                                 IULB_DocumentRevision** DocumentRevision) = 0;  // 39
    // No workspace is passed, so the caller cannot narrow this search to one.
    virtual HRESULT FindItemByFileComment(BSTR FileName, IULB_DItem** DItem) = 0;                // 40

    // 41-49: relation queries and small services. The lists handed out are new and the caller's.
    virtual HRESULT GetRevisionBomChildren(BSTR RevisionGUID, IInterfaceList** Items) = 0;       // 41
    virtual HRESULT GetRevisionDocumentLinkList(BSTR RevisionGUID, IInterfaceList** Links) = 0;  // 42
    virtual HRESULT GetCategoryRevisionList(BSTR CategoryGUID, IInterfaceList** Revisions) = 0;  // 43
    // Dependents is a single pointer, in contrast to operations 41 to 43: the caller must bring an
    // existing list. Record is a plain IUnknown, so one operation can accept records of different
    // interfaces.
    virtual HRESULT GetDependents(IUnknown* Record, IInterfaceList* Dependents, uint8_t* Found) = 0;  // 44
    // Several names share one BSTR, so the caller has to take them apart itself.
    virtual HRESULT GetActivatedWorkspaceNames(BSTR* Names) = 0;                                 // 45
    virtual HRESULT GetNextItemId(IULB_Category* Category, BSTR* ItemId) = 0;                    // 46
    virtual HRESULT NewTemporaryID(BSTR* ID) = 0;                                                // 47
    // WriteList and DeleteList have the same type, and exchanging them compiles, so check their
    // order at each call. Succeeded reports the outcome apart from the result code.
    virtual HRESULT RunTransactionDialog(BSTR Caption, IInterfaceList* WriteList, IInterfaceList* DeleteList,
                                         BSTR LocalFolder, int32_t* Succeeded) = 0;              // 48
    virtual HRESULT IsFileCachePath(BSTR Path, int32_t* Result) = 0;                             // 49

    // 50-70: without result codes.
    virtual bool IsCacheReady() = 0;  // 50
    // With no result code, a caller can tell the outcome only from Record or from an exception.
    // Setting the pointer to null before the call keeps it defined if an exception cuts the call
    // short.
    virtual void NewCategory(IULB_Category** Record) = 0;                    // 51
    virtual void NewDItem(IULB_DItem** Record) = 0;                          // 52
    virtual void NewDItemRevision(IULB_DItemRevision** Record) = 0;          // 53
    virtual void NewDocument(IULB_Document** Record) = 0;                    // 54
    virtual void NewDocumentFolder(IULB_DocumentFolder** Record) = 0;        // 55
    virtual void NewDocumentRevision(IULB_DocumentRevision** Record) = 0;    // 56
    virtual void NewDItemDocument(IULB_DItemDocument** Record) = 0;          // 57
    virtual void NewBomItem(IULB_BomItem** Record) = 0;                      // 58
    virtual void NewSourceItem(IULB_SourceItem** Record) = 0;                // 59
    virtual void GetCategory(BSTR GUID, IULB_Category** Record) = 0;                               // 60
    // Unlike operation 36, this look-up takes no workspace GUID, so it cannot tell the callee
    // which workspace is meant when a name occurs in more than one.
    virtual void GetCategoryByName(BSTR CategoryName, IULB_Category** Record) = 0;                 // 61
    virtual void GetDItem(BSTR GUID, IULB_DItem** Record) = 0;                                     // 62
    virtual void GetDItemRevision(BSTR GUID, IULB_DItemRevision** Record) = 0;                     // 63
    // The counterpart of operation 35 without a workspace and without a result code.
    virtual void GetDItemRevisionByFullItemId(BSTR FullItemId, IULB_DItemRevision** Record) = 0;   // 64
    virtual void GetDocument(BSTR GUID, IULB_Document** Record) = 0;                               // 65
    virtual void GetDocumentByDocumentId(BSTR DocumentID, IULB_Document** Record) = 0;             // 66
    virtual void GetDocumentRevision(BSTR GUID, IULB_DocumentRevision** Record) = 0;               // 67
    virtual void GetLifeCyclePhaseByName(BSTR PhaseName, IULB_LifeCyclePhase** Record) = 0;        // 68
    virtual void GetWorkspace(BSTR GUID, IULB_Workspace** Record) = 0;                             // 69
    virtual void GetWorkspaceByName(BSTR WorkspaceName, IULB_Workspace** Record) = 0;              // 70

    // Result codes resume here, after the direct answers. The operation stands at the end, apart
    // from the other file look-ups, because slot 73 follows operation 70's slot 72.
    virtual HRESULT FindSheetWorkingRevision(BSTR FileName, BSTR* FullItemId, BSTR* WorkspaceName,
                                             BSTR* DocumentFileName, uint8_t* Found) = 0;  // 71
    virtual HRESULT GetWorkingRevisionOfItem(BSTR ItemId, BSTR* FullItemId, BSTR* WorkspaceName,
                                             uint8_t* Found) = 0;  // 72
};
// The same GUID under a namespace-level name, taken from the struct so that the two cannot drift
// apart.
inline constexpr GUID IID_ILifeCycleManager = ILifeCycleManager::IID;

// The export: the model's one instance (made on first use), as a new reference in Manager.
extern "C" [[gnu::visibility("default")]] void GetLifeCycleManager(ILifeCycleManager** Manager);
