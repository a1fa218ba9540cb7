// The document manager's synchronous side: lock states, last changes, and the ways a revision's
// file reaches the user's disk and the host.
#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_WorkspaceAccess.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Hierarchy.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <map>
#include <set>
#include <vector>

namespace velmora {

using namespace docmgr;
using records::GUIDOf;
using records::Text;

namespace {

// Lookups are answered at once from the model's current index and the snapshot records, while file
// work goes on to the file cache manager or FTransfers. The lookups clear their output first, so a
// caller sees null or an empty text when the index, the GUID or the record is absent. Lock state
// builds on the active edit record, and a working revision's last change combines the portal's
// date with the cache's. The hierarchy download builds a source tree, walks it depth first and
// fetches each file through DownloadRevision. Files meant for the host end in OpenInHost.
TLifeCycleManager& Model() { return *LifeCycleManagerInstance(); }

// Opens the file in the host's editors.
void OpenInHost(const std::string& Path) {
    // The process may write into its parameters; the buffer holds the text and its terminator.
    const std::string parameters = "FileName=" + Path;
    std::vector<char> buffer(parameters.begin(), parameters.end());
    buffer.push_back('\0');
    // The length passed includes the terminator: for "C:\a.txt" the text is 9 + 8 = 17 characters
    // and the size is 18.
    RunHostProcessWithResults("Halvane:OpenObject", buffer.data(), int32_t(buffer.size()));
}

// Null for a missing index, an empty GUID or a revision without a workspace. The index comes as a
// raw pointer, so the caller must hold its TLifeCycleIndexPtr for the length of the call.
ComPtr<IULB_Workspace> RevisionWorkspace(const TLifeCycleIndex* Index, const std::string& RevisionGUID) {
    ComPtr<IULB_Workspace> workspace;
    if (Index && !RevisionGUID.empty()) GetDocumentRevisionWorkspace(Index, WideString(RevisionGUID), workspace);
    return workspace;
}

// Name with " (n)" before its extension.
std::string Numbered(const std::string& Name, int Number) {
    // The extension keeps its dot, so "Plan.pdf" with 2 becomes "Plan (2).pdf"; a name without an
    // extension gets the number at its end.
    const std::string ext = ExtractFileExt(Name);
    return Name.substr(0, Name.size() - ext.size()) + " (" + std::to_string(Number) + ")" + ext;
}

// One walk of DownloadHierarchyDocuments: which local name each revision went to.
class THierarchyDownload {
public:
    // Folder must already end with a path delimiter, because Download appends the file name
    // directly to it.
    THierarchyDownload(TDocumentManager& Manager, std::string Folder)
        : FManager(Manager), FFolder(std::move(Folder)) {}

    // Depth first from Node; false at the first failed download, with Error set.
    bool Walk(IHierarchyNode* Node, std::string& Error) {
        WideString guid;
        Node->GetGUID(guid);
        // The node is marked before its children are entered, so a node reached by several links
        // is handled once and a cycle ends. A repeat counts as success.
        if (!FVisited.insert(guid.ToUtf8()).second) return true;
        if (::TPortalList* documents = Node->GetDocuments())
            for (const ComPtr<IULB_DocumentRevision>& revision : records::ItemsOf<IULB_DocumentRevision>(*documents))
                if (!Download(revision.Get(), Error)) return false;
        // A node's own documents come before its children. The first failure ends the whole walk,
        // and files saved up to then stay on disk.
        for (int i = 0, n = Node->GetChildLinkCount(); i < n; ++i) {
            ComPtr<IHierarchyNode> child;
            Node->GetChildNode(i, child);
            if (child && !Walk(child.Get(), Error)) return false;
        }
        return true;
    }

private:
    // Saves one revision under a name not yet used in this walk. A revision attached to several
    // nodes is fetched once, by its GUID, while different revisions with the same filename each
    // get their own file.
    bool Download(IULB_DocumentRevision* Revision, std::string& Error) {
        const std::string guid = GUIDOf(Revision);
        if (FWritten.count(guid)) return true;
        const std::string filename = Text(Revision, &IULB_DocumentRevision::GetFilename);
        const std::string safe = SafeLocalName(WideString(filename).View()).ToUtf8();
        std::string name = safe;
        // Each try numbers the safe name afresh, so a third "Plan.pdf" becomes "Plan (3).pdf" and
        // not "Plan (2) (3).pdf". FTaken knows the names of this walk, not files that were in the
        // folder before.
        for (int number = 2; FTaken.count(FileNameKey(name)); ++number) name = Numbered(safe, number);
        const std::string path = FFolder + name;
        std::string error;
        // The path is tested before the download starts, so a name leading out of the folder
        // fetches nothing; the message then ends after the filename, as error is still empty.
        if (!IsPathInside(FFolder, path) || !FManager.DownloadRevision(guid, path, error, false)) {
            Error = "Unable to download file \"" + filename + "\". " + error;
            return false;
        }
        FTaken.insert(FileNameKey(name));
        FWritten.insert(guid);
        return true;
    }

    TDocumentManager& FManager;
    std::string FFolder;
    // FVisited holds node GUIDs, FWritten revision GUIDs and FTaken the FileNameKey of each name
    // given out; they last for one walk.
    std::set<std::string> FVisited, FWritten, FTaken;
};

}  // namespace

// The history lookup yields both ends of the document's history; the latest one is dropped here.
void TDocumentManager::GetFirstDocumentRevision(const std::string& DocumentGUID,
                                                ComPtr<IULB_DocumentRevision>& Revision) {
    Revision = nullptr;
    TLifeCycleIndexPtr index = Model().Index();
    ComPtr<IULB_DocumentRevision> latest;
    if (index && !DocumentGUID.empty())
        GetDocumentRevisionHistory(index.get(), WideString(DocumentGUID), nullptr, Revision, latest);
}

// When several edit records are active, the first one in the index's list is taken.
void TDocumentManager::GetEditRecord(const std::string& WorkingRevisionGUID,
                                     ComPtr<IULB_DocumentEditRecord>& EditRecord) {
    EditRecord = nullptr;
    TLifeCycleIndexPtr index = Model().Index();
    ::TPortalList records;
    if (!index || WorkingRevisionGUID.empty() ||
        !GetActiveEditRecords(index.get(), WideString(WorkingRevisionGUID), &records))
        return;
    std::vector<ComPtr<IULB_DocumentEditRecord>> active = records::ItemsOf<IULB_DocumentEditRecord>(records);
    if (!active.empty()) EditRecord = active.front();
}

// The revision id is tested before the lock, so a released revision, like an unknown one, gives
// lsNotWorking even if an edit record exists. A working revision without an active record is
// unlocked; otherwise the record's owner is compared with the current user.
uint8_t TDocumentManager::GetRevisionLockState(const std::string& RevisionGUID) {
    ComPtr<IULB_DocumentRevision> revision = SnapshotRevision(RevisionGUID);
    if (!revision || !IsWorkingRevisionId(Text(revision.Get(), &IULB_DocumentRevision::GetRevisionId)))
        return lsNotWorking;
    ComPtr<IULB_DocumentEditRecord> record;
    GetEditRecord(RevisionGUID, record);
    if (!record) return lsUnlocked;
    return WideStringsEqual(Text(record.Get(), &IULB_DocumentEditRecord::GetOwnedByGUID), Model().GetCurrentUserGUID())
               ? lsLockedByMe
               : lsLockedByOther;
}

void TDocumentManager::GetLockOwnerContact(const std::string& EditRecordGUID, ComPtr<IPRT_Contact>& Contact) {
    Contact = nullptr;
    ComPtr<IULB_DocumentEditRecord> record = SnapshotEditRecord(EditRecordGUID);
    if (!record) return;
    GetManualManager_PRT()->GetContact(WideString(Text(record.Get(), &IULB_DocumentEditRecord::GetOwnedByGUID)),
                                       Contact);
}

// Returns 0 when the revision or its workspace is unknown, which GetRevisionLastModified can
// compare like a date because it is never later than a real one.
TDateTime TDocumentManager::GetCacheLastModified(const std::string& RevisionGUID) {
    TLifeCycleIndexPtr index = Model().Index();
    ComPtr<IULB_DocumentRevision> revision = SnapshotRevision(RevisionGUID);
    ComPtr<IULB_Workspace> workspace = RevisionWorkspace(index.get(), RevisionGUID);
    if (!revision || !workspace) return 0;
    return GetFileCacheManager()->GetLastModified(revision.Get(), workspace.Get());
}

// The portal's UTC date becomes local time before the comparison. At UTC+2, a portal time of 10:00
// becomes 12:00, and a cached change at 12:30 wins. For other than working revisions the portal's
// date stands alone.
TDateTime TDocumentManager::GetRevisionLastModified(IULB_DocumentRevision* Revision) {
    if (!Revision) return 0;
    TPortalDateTime modified = 0;
    OleCheck(Revision->GetLastModifiedDate(&modified));
    TDateTime result = UTCToLocalTime(modified);
    if (IsWorkingRevisionId(Text(Revision, &IULB_DocumentRevision::GetRevisionId))) {
        const TDateTime cached = GetCacheLastModified(GUIDOf(Revision));
        if (cached > result) result = cached;
    }
    return result;
}

// LocalPath is filled when the cache reports success and the file is really on disk; otherwise it
// stays empty. Failures already told are remembered by their error text, so the same text for
// another revision is not shown again either.
void TDocumentManager::GetLocalRevisionFile(const std::string& RevisionGUID, bool Force, std::string& LocalPath) {
    LocalPath.clear();
    TLifeCycleIndexPtr index = Model().Index();
    ComPtr<IULB_DocumentRevision> revision = SnapshotRevision(RevisionGUID);
    ComPtr<IULB_Workspace> workspace = RevisionWorkspace(index.get(), RevisionGUID);
    if (!revision) return;
    std::string error, path;
    bool placeFailed = false;
    if (GetFileCacheManager()->GetCachedFile(Force, revision.Get(), workspace.Get(), error, path, &placeFailed) &&
        FileExists(path)) {
        LocalPath = path;
        return;
    }
    // The cache's own trouble is the person's to know; the previews and the editors ask at every
    // selection, so a reason shown once is not shown again.
    if (placeFailed && FToldFileFailures.insert(error).second)
        ShowErrorMessage("The file of revision \"" + Text(revision.Get(), &IULB_DocumentRevision::GetTitle) +
                         "\" could not be brought into the file cache: " + error);
}

bool TDocumentManager::OpenRevisionDocument(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) return false;
    std::string path;
    FTransfers->DownloadToDefaultFolder(RevisionGUID, path);
    // The path and the file on disk decide whether the download worked, so a failed one opens
    // nothing in the host.
    if (path.empty() || !FileExists(path)) return false;
    OpenInHost(path);
    return true;
}

void TDocumentManager::ChooseAndOpenDocument(const std::string& InitialFileName) {
    ComPtr<IHostWorkspace> workspace;
    if (FAILED(GetWorkspaceIntf(workspace.Put())) || !workspace) return;
    // Detach hands the string over as a raw BSTR that ChooseFile may replace. Adopt takes it back
    // before the outcome is tested, so the string is freed on cancel and failure too.
    BSTR name = WideString(InitialFileName).Detach();
    int32_t chosen = 0;
    const HRESULT shown =
        workspace->ChooseFile(WideString(std::string("Choose Document To Open")).c_bstr(), &name, 0, 0, 1, &chosen);
    const std::string path = WideString::Adopt(name).ToUtf8();
    if (SUCCEEDED(shown) && chosen && !path.empty() && FileExists(path)) OpenInHost(path);
}

// Error is set when the folder cannot be created or a download fails. A missing argument or an
// empty tree returns false with Error empty, so callers need to handle a failure without a text.
bool TDocumentManager::DownloadHierarchyDocuments(const std::string& Folder, IULB_DItemRevision* Root,
                                                  std::string& Error) {
    Error.clear();
    if (Folder.empty() || !Root) return false;
    const std::string folder = IncludeTrailingPathDelimiter(Folder);
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) {
        Error = "Unable to create the folder \"" + ExcludeTrailingPathDelimiter(folder) + "\".";
        return false;
    }
    TLifeCycleIndexPtr index = Model().Index();
    THierarchyList hierarchy;
    if (!BuildSourceTree(index.get(), Root, &hierarchy) || hierarchy.Count() == 0) return false;
    ComPtr<IHierarchyNode> top;
    // The walk starts at entry 0 of the built list and reaches the rest through child links.
    hierarchy.GetNode(0, top);
    if (!top) return false;
    // A tree without documents downloads nothing and succeeds: the user still gets the chooser.
    THierarchyDownload walk(*this, folder);
    return walk.Walk(top.Get(), Error);
}

bool TDocumentManager::DownloadRevision(const std::string& RevisionGUID, const std::string& TargetPath,
                                        std::string& Error, bool ShowList) {
    return FTransfers->DownloadRevision(RevisionGUID, TargetPath, Error, ShowList);
}

void TDocumentManager::GetDefaultDownloadFolder(std::string& Folder) { FTransfers->GetDefaultDownloadFolder(Folder); }

void TDocumentManager::ShowDownloadsList() { FTransfers->ShowDownloads(nullptr); }

void TDocumentManager::RefreshFileCache(const std::string& WorkspaceGUID) {
    GetFileCacheManager()->Reconcile(WorkspaceGUID);
}

void TDocumentManager::CleanUpS3Documents() { GetAmazonFileProvider()->StartCleanUp(); }

}  // namespace velmora
