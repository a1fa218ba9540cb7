#pragma once
// The local file cache of document-revision files: a copy of each revision's S3 object under
// the cache folder, in a folder tree per workspace that mirrors its document folders, fetched
// again only when it is stale, missing or elsewhere. One manager per process keeps one record
// list per workspace (FileCacheRecords.h); the document manager, the upload and download
// manager and the model's services for the host's editors go through it.
//
// Paths are built from portal names made safe (SafeLocalName, DocumentFolderLocalPath,
// DocumentRevisionLocalFileName) and checked to stay inside the cache folder.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "src/documents/FileCacheRecords.h"
#include "src/model/LifeCycleManager_Index.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A file on its way into the cache: copied to "<cache path>.partial" on a worker thread while
// the caller does something else with the source (an upload reads it too). Finishing it puts
// the copy in place; destroying it unfinished waits for the copy and removes it.
//
// A rename over a cached file makes the file system write the new file out first and free the
// old one's blocks, which cost the caller a quarter of the upload's own time: so the worker
// writes the copy out and holds the cached file open, and the manager lets that go on a thread
// of its own once the copy is in place.
class TPendingCacheFile {
public:
    TPendingCacheFile() = default;
    TPendingCacheFile(std::string RevisionGUID, std::string WorkspaceGUID, std::string Path,
                      const std::string& SourceFile);
    TPendingCacheFile(TPendingCacheFile&&) = default;
    TPendingCacheFile& operator=(TPendingCacheFile&&) = delete;
    ~TPendingCacheFile();

    // Whether there is anything to finish: a revision with a place in the cache.
    bool Valid() const { return !FPath.empty(); }

private:
    friend class TFileCacheManager;
    // What the worker leaves: whether the copy is whole, and the cached file it is to replace
    // (nil when there was none).
    struct TCopy {
        bool Copied = false;
        std::unique_ptr<TFileStream> Replaced;
    };
    // Waits for the copy and moves it over the cache path; true when the file is in place.
    // Replaced: the file it replaced, still open, for the caller to let go.
    bool Place(std::unique_ptr<TFileStream>& Replaced);

    std::string FRevisionGUID, FWorkspaceGUID, FPath;
    // Not valid when the source is the cache's own file: nothing to copy.
    std::future<TCopy> FCopied;
};

class TFileCacheManager {
public:
    // Where the cache reads the snapshot; nil answers nothing.
    using TIndexSource = std::function<TLifeCycleIndexPtr()>;

    // Reads the lifecycle manager's index of the snapshot.
    TFileCacheManager();
    explicit TFileCacheManager(TIndexSource Source) : FIndexSource(std::move(Source)) {}
    TFileCacheManager(const TFileCacheManager&) = delete;
    TFileCacheManager& operator=(const TFileCacheManager&) = delete;

    // The workspace's list, loaded from its index file on the first request and kept.
    TWorkspaceFileCacheRecords* GetWorkspaceRecords(const std::string& WorkspaceGUID);
    // The cached file's path: cache folder / WorkspaceName / folder path / local file name, its
    // folder made when missing. Empty for a nil revision or workspace, or a path that would
    // leave the cache folder.
    void GetLocalPath(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, std::string& Path);
    // Makes the revision's file present and current in the cache and answers its path. A
    // download happens when Force is set, the record says so (NeedsDownload) or the file is
    // gone. False with the provider's error (or why the path cannot be had) and LocalPath empty.
    bool GetCachedFile(bool Force, IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, std::string& Error,
                       std::string& LocalPath);
    // The LastModifiedLocal of the revision's record; 0 for nil arguments or no record.
    TDateTime GetLastModified(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace);
    // Puts a file just uploaded as the revision's object (object time Date) into the cache:
    // copied to the cache path unless it is that path, then recorded. Nothing without the
    // revision, its owner workspace in the snapshot or the file; a failed copy records nothing.
    void StoreFile(IULB_DocumentRevision* Revision, const std::string& SourceFile, TDateTime Date);
    // StoreFile in two halves, so that the copy runs while the file is uploaded: BeginStore
    // starts the copy (nothing to finish under StoreFile's conditions for doing nothing),
    // FinishStore puts it in place and records it with the object time Date.
    TPendingCacheFile BeginStore(IULB_DocumentRevision* Revision, const std::string& SourceFile);
    void FinishStore(TPendingCacheFile& Pending, TDateTime Date);
    // Brings the workspace's list in line with the portal and the bucket; nothing for "".
    void Reconcile(const std::string& WorkspaceGUID);

    TLifeCycleIndexPtr Index() const { return FIndexSource ? FIndexSource() : nullptr; }

    // GetFileCacheFolder(), asked once: the folder stays where it is while the manager lives.
    const std::string& CacheFolder();

    // While a hold lasts, every list (also one first read meanwhile) writes its index file once,
    // when the last hold ends, instead of at each change: a transaction that stores thousands of
    // uploaded files would otherwise write a growing list for every file. A manager freed while
    // held writes its changed lists then.
    void HoldSaves();
    void ReleaseSaves();
    ~TFileCacheManager();

private:
    void HoldAll(bool Held);
    // Closes a replaced file on a thread of its own: the last close frees its blocks.
    void Release(std::unique_ptr<TFileStream> Replaced);
    int FSaveHolds = 0;
    // The closes under way; the manager waits for them when it goes.
    std::vector<std::future<void>> FReleases;

    TIndexSource FIndexSource;
    std::string FCacheFolder;
    // By workspace GUID, exact.
    std::map<std::string, TSerializablePtr<TWorkspaceFileCacheRecords>> FWorkspaces;
};

// Holds the saves of the one manager for a scope (TFileCacheManager::HoldSaves). A manager
// freed meanwhile has written its lists; the end of the scope then touches no other.
class TFileCacheSaveHold {
public:
    TFileCacheSaveHold();
    ~TFileCacheSaveHold();
    TFileCacheSaveHold(const TFileCacheSaveHold&) = delete;
    TFileCacheSaveHold& operator=(const TFileCacheSaveHold&) = delete;

private:
    TFileCacheManager* FManager;
};

// The one manager, made on first use.
TFileCacheManager* GetFileCacheManager();
// Frees the manager (when the module is unloaded); nothing is saved then, every change was
// (unless saves were held).
void FreeFileCacheManager();

}  // namespace velmora
