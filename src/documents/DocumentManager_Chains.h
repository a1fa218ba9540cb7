#pragma once
// What the document manager's units share among themselves: the request context, the ends of a
// chain, the sending of requests and the steps the dispatcher runs. Not for other units.
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"

#include <string>

namespace velmora::docmgr {

inline constexpr const char* CRLF = "\r\n";

// Named values of the request context.
inline constexpr const char* FolderNameValue = "FolderName";
inline constexpr const char* FolderGUIDValue = "DocumentFolderGUID";
inline constexpr const char* RevisionGUIDValue = "DocumentRevisionGUID";
inline constexpr const char* FilePathValue = "FilePath";
inline constexpr const char* DocumentIDValue = "DocumentID";
inline constexpr const char* EditFileValue = "EditFile";
inline constexpr const char* NewDocumentGUIDValue = "NewDocumentGUID";
inline constexpr const char* NewRevisionGUIDValue = "NewDocumentRevisionGUID";
inline constexpr const char* WorkingRevisionGUIDValue = "WorkingRevisionGUID";
inline constexpr const char* DocumentGUIDValue = "DocumentGUID";

// What a step or a refused request adds when the cache did not take a request.
inline constexpr const char* UnsentText = "The request could not be sent to the portal.";

// A step of a chain: the completion's text, its result payload and the request context.
using TStep = void (*)(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                       IInterfaceList* Context);

// A fresh request context whose first item is the requester's call data.
ComPtr<IInterfaceList> NewRequestContext(IPortalCaller* Caller, IInterfaceList* UserContext, uint8_t CommandId);
bool FindCallData(IInterfaceList* Context, ComPtr<IManagerCallData>& CallData);
// The first context item that is a document revision (the record a creation or release writes).
bool FindRevisionInContext(IInterfaceList* Context, ComPtr<IULB_DocumentRevision>& Revision);

inline void SetValue(IInterfaceList* Context, const std::string& Name, const std::string& Value) {
    TLifeCycleManager::SetContextValue(Context, Name, Value);
}
inline std::string Value(IInterfaceList* Context, const std::string& Name) {
    return TLifeCycleManager::ContextValue(Context, Name);
}

// The ends of a chain; nothing when the call data has no caller, and nothing reaches a requester
// no longer registered with its manager.
void NotifySuccess(IManagerCallData* CallData, IUnknown* Result);
void NotifySuccessWithIds(IManagerCallData* CallData, const std::string& IdsText);
void NotifyFailure(IManagerCallData* CallData, const std::string& Message);

// "<Head>: <Name>." or, without a name, "<Head>.".
std::string Named(const std::string& Head, const std::string& Name);
// The portal's error text of an add, update or delete result: the first record's message when
// that record failed, the result's own when it failed without records; else empty.
std::string PortalErrorText(IUnknown* Result);
// Message, then on a new line the portal's error text of Result when there is one.
std::string WithPortalText(const std::string& Message, IUnknown* Result);
// A write succeeded when its first record did, with a GUID; a folder delete answers the records it
// took along after the folder's.
bool WriteSucceeded(IUnknown* Result);
// The GUID of the first record of an add result that succeeded; empty otherwise.
std::string FirstWrittenGUID(IUnknown* Result);

// The snapshot's records (nil for an empty GUID or a missing record).
ComPtr<IULB_DocumentFolder> SnapshotFolder(const std::string& GUID);
ComPtr<IULB_Document> SnapshotDocument(const std::string& GUID);
ComPtr<IULB_DocumentRevision> SnapshotRevision(const std::string& GUID);
ComPtr<IULB_DocumentEditRecord> SnapshotEditRecord(const std::string& GUID);
ComPtr<IULB_Workspace> SnapshotWorkspace(const std::string& GUID);

// Deletes sent without a context: their completions carry no routine and are ignored.
void DeleteUnfollowed(TDocumentManager& Manager, const std::string& DocumentGUID, const std::string& RevisionGUID);

// Target's stored file made a copy of Source's; a copy that raised is a failed one. A copy the
// file cache refused (its index cannot be written) leaves the reason on a line of its own in
// Reason, which the failure message ends with; otherwise Reason stays empty.
bool CopyRevisionFile(TDocumentManager& Manager, IULB_DocumentRevision* Source, IULB_DocumentRevision* Target,
                      std::string& Reason);

// Sends the lock of a revision for the current user with Context; false when nothing went out
// (no revision, no signed-in user, or the cache did not take it).
bool AddActiveEditRecord(TDocumentManager& Manager, const std::string& RevisionGUID, IInterfaceList* Context);

// The steps (DocumentManager_Requests.cpp, DocumentManager_Release.cpp).
void Notify_SingleRequest(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                          IInterfaceList* Context);
void Notify_AddDocument(TDocumentManager& Manager, const std::string& Text, IUnknown* Result, IInterfaceList* Context);
void Notify_AddDocumentRevision(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                                IInterfaceList* Context);
void Notify_LockDocumentRevision_NewDoc(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                                        IInterfaceList* Context);
void Notify_ReleaseDocumentRevision_Get(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                                        IInterfaceList* Context);
void Notify_ReleaseDocumentRevision(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                                    IInterfaceList* Context);

// "Unable to release new revision for document: <DocumentID>." or its short form.
std::string ReleaseFailureHead(IInterfaceList* Context);

// What a step sends back when it raised: its clean-up is done and Message is the failure's head.
void StepRaised(TDocumentManager& Manager, const std::string& Routine, IInterfaceList* Context,
                const std::string& Reason);

}  // namespace velmora::docmgr
