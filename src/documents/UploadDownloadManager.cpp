#include "src/documents/UploadDownloadManager.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/PartFiles.h"
#include "rtl/RT_ClientProcs.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/UploadFileStream.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"

#include <unistd.h>

#include <cstdlib>

namespace velmora {

namespace {

std::string TransferText(const WideString& Value) { return Value.ToUtf8(); }

bool MakeTransferFolder(const std::string& Folder) {
    try {
        return DirectoryExists(Folder) || ForceDirectories(Folder);
    } catch (const Exception&) {
        return false;
    }
}

// A file written within this much after its recorded download still counts as that download.
constexpr double ChangeTolerance = 1.0 / SecsPerDay;

}  // namespace

std::string ChangedDownloadQuestion(const std::string& Path) {
    return "The file \"" + Path + "\" was changed after it was downloaded. Replace it?";
}

TUploadDownloadManager::TUploadDownloadManager(TFileCacheManager* Cache)
    : FCache(Cache), FDownloads(MakeSerializable<TDownloadList>()) {
    FDownloads->Load();
}

TLifeCycleIndexPtr TUploadDownloadManager::SnapshotIndex() const { return Cache().Index(); }

TFileCacheManager& TUploadDownloadManager::Cache() const { return FCache ? *FCache : *GetFileCacheManager(); }

bool TUploadDownloadManager::UploadFile(IULB_Workspace* Workspace, const std::string& RevisionGUID,
                                        const std::string& LocalFile, std::string& Error, bool IntoCache,
                                        std::string* CacheRefusal) {
    if (!Workspace || RevisionGUID.empty()) return false;
    const TLifeCycleIndexPtr index = Cache().Index();
    IULB_DocumentRevision* revision = index ? index->Find<IULB_DocumentRevision>(WideString(RevisionGUID)) : nullptr;
    // The cache stops saying its copy is current before the store may hold another version, and
    // says so again when the store took nothing.
    TCopyState before;
    if (!Cache().MarkStale(revision, Workspace, RevisionGUID, Error, &before)) {
        if (CacheRefusal) *CacheRefusal = Error;
        return false;
    }
    TDateTime date = 0;
    std::unique_ptr<TUploadFileStream> sent;
    if (!GetAmazonFileProvider()->PutFile(Workspace, RevisionGUID, LocalFile, date, Error, &sent)) {
        Cache().RestoreCopy(revision, Workspace, RevisionGUID, before);
        return false;
    }
    // Only a stored file goes into the cache: a refused upload leaves the cached copy as it was.
    // The cache takes the bytes sent from the upload's own open file, never the name again.
    if (revision && IntoCache)
        Cache().StoreFile(revision, *sent, date);
    else if (revision)
        Cache()
            .GetWorkspaceRecords(TransferText(FieldText(revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID)))
            ->ForgetCopy(RevisionGUID);
    return true;
}

bool TUploadDownloadManager::CopyRevisionFile(IULB_DocumentRevision* Source, IULB_DocumentRevision* Target,
                                              std::string* CacheRefusal) {
    if (!Source || !Target) return false;
    const TLifeCycleIndexPtr index = Cache().Index();
    if (!index) return false;
    IULB_Workspace* targetWorkspace =
        index->Find<IULB_Workspace>(FieldText(Target, &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    IULB_Workspace* sourceWorkspace =
        index->Find<IULB_Workspace>(FieldText(Source, &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    std::string path;
    Cache().GetLocalPath(Target, targetWorkspace, path);
    if (path.empty()) return false;
    // The callers report failures in their own words; the provider's text stays here.
    std::string error;
    const std::string targetGUID = TransferText(FieldText(Target, &IULB_DocumentRevision::GetGUID));
    TCopyState before;
    if (!Cache().MarkStale(Target, targetWorkspace, targetGUID, error, &before)) {
        if (CacheRefusal) *CacheRefusal = error;
        return false;
    }
    // Source's bytes go to a folder of their own beside Target's cached file, under its name (the
    // component is renamed by the file's kind): Target's cached file, which may hold the person's
    // edits, changes only once the store holds the copy as Target's.
    // What a host killed meanwhile left there goes first.
    RemoveStaleParts(ExtractFilePath(path));
    std::string folder = PartNamePattern(ExtractFilePath(path));
    const TTakenPartsRelease release;
    if (!MakePartFolder(folder)) {
        Cache().RestoreCopy(Target, targetWorkspace, targetGUID, before);
        return false;
    }
    const std::string copy = IncludeTrailingPathDelimiter(folder) + ExtractFileName(path);
    TDateTime date = 0;
    std::unique_ptr<TUploadFileStream> sent;
    // Read by the upload and removed after it; a crash leaves a part folder the next sweep takes:
    // nothing here needs it on the disk (the cache flushes its own copy of the bytes sent).
    TS3FetchedFile fetched;
    fetched.Flush = false;
    bool stored =
        GetAmazonFileProvider()->GetFile(true, sourceWorkspace, TransferText(FieldText(Source, &IULB_DocumentRevision::GetGUID)),
                                         copy, date, error, fetched) == 1 &&
        FileExists(copy);
    if (stored) {
        RenameCopiedComponent(copy, Source, Target);
        stored = GetAmazonFileProvider()->PutFile(targetWorkspace, targetGUID, copy, date, error, &sent);
    }
    if (stored)
        Cache().StoreFile(Target, *sent, date);
    else
        Cache().RestoreCopy(Target, targetWorkspace, targetGUID, before);
    sent.reset();
    ::unlink(copy.c_str());
    ::rmdir(folder.c_str());
    return stored;
}

void TUploadDownloadManager::RenameCopiedComponent(const std::string& FileName, IULB_DocumentRevision* Source,
                                                   IULB_DocumentRevision* Target) {
    if (!Source || !Target) return;
    WideString oldName, newName;
    DocumentRevisionComponentName(Source, oldName);
    DocumentRevisionComponentName(Target, newName);
    RenameLibraryComponent(WideString(FileName), oldName, newName);
}

bool TUploadDownloadManager::DownloadRevision(const std::string& RevisionGUID, const std::string& TargetPath,
                                              std::string& Error, bool ShowList) {
    const TLifeCycleIndexPtr index = Cache().Index();
    IULB_DocumentRevision* revision = index ? index->Find<IULB_DocumentRevision>(WideString(RevisionGUID)) : nullptr;
    if (!revision) return false;
    IULB_Workspace* workspace =
        index->Find<IULB_Workspace>(FieldText(revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    TDateTime date = 0;
    if (GetAmazonFileProvider()->GetFile(true, workspace, RevisionGUID, TargetPath, date, Error) != 1) return false;
    TDownloadRecord* record = FDownloads->FindRecord(RevisionGUID, TargetPath);
    if (record)
        record->DownloadTime = Now();
    else
        record = FDownloads->AddRecord(RevisionGUID, TargetPath);
    FDownloads->Save();
    // The file's own time says from now on whether someone changed it after this download.
    FileSetDate(TargetPath, record->DownloadTime);
    if (ShowList && FShowDownloads) FShowDownloads(*this, record);
    return true;
}

TDateTime TUploadDownloadManager::LatestDownloadTo(const std::string& Path) const {
    TDateTime latest = 0;
    for (int i = 0; i < FDownloads->Count(); ++i) {
        const TDownloadRecord* record = FDownloads->GetRecord(i);
        if (SameFileName(record->DownloadPath, Path) && record->DownloadTime > latest) latest = record->DownloadTime;
    }
    return latest;
}

void TUploadDownloadManager::DownloadToDefaultFolder(const std::string& RevisionGUID, std::string& LocalPath) {
    LocalPath.clear();
    const TLifeCycleIndexPtr index = Cache().Index();
    IULB_DocumentRevision* revision = index ? index->Find<IULB_DocumentRevision>(WideString(RevisionGUID)) : nullptr;
    if (!revision) return;
    ComPtr<IULB_Workspace> workspace;
    GetDocumentRevisionWorkspace(index.get(), WideString(RevisionGUID), workspace);
    if (!workspace) return;
    std::string folder;
    GetDownloadsFolder(folder);
    const std::string files = folder + "Files/";
    const std::string path = files + TransferText(SafeLocalName(FieldText(workspace.Get(), &IULB_Workspace::GetWorkspaceName).View())) +
                             PathDelim + TransferText(SafeLocalName(FieldText(revision, &IULB_DocumentRevision::GetFilename).View()));
    if (!IsPathInside(files, path)) return;
    // All revisions of a document share this path: a working copy edited there is not
    // replaced behind the user's back.
    TDateTime modified = 0;
    if (FileAge(path, modified)) {
        const TDateTime downloaded = LatestDownloadTo(path);
        if ((downloaded <= 0 || modified > downloaded + ChangeTolerance) && !ConfirmYesNo(ChangedDownloadQuestion(path)))
            return;
    }
    std::string error;
    if (DownloadRevision(RevisionGUID, path, error, false)) LocalPath = path;
}

void TUploadDownloadManager::GetDefaultDownloadFolder(std::string& Folder) {
    GetDownloadsFolder(Folder);
    Folder += "Files/";
    const TDownloadRecord* latest = nullptr;
    for (int i = 0; i < FDownloads->Count(); ++i) {
        const TDownloadRecord* record = FDownloads->GetRecord(i);
        if (record->DownloadTime > (latest ? latest->DownloadTime : 0)) latest = record;
    }
    if (latest) Folder = ExtractFilePath(latest->DownloadPath);
    MakeTransferFolder(Folder);
}

}  // namespace velmora
