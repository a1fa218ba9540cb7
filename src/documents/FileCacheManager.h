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
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class TUploadFileStream;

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
    // folder made when missing. That path is the revision's only while no other revision's record
    // claims it and nothing its own record does not know stands there; otherwise the revision's
    // file lies in a sub-folder of its own beside it, named after the revision's GUID (" (2)" and
    // on when that is taken too), under the same file name, and its record finds it there again.
    // A place that no record claims holding a second name of the file its record has elsewhere (a
    // move along cut short) is the revision's. Empty for a nil revision or workspace, a path that
    // would leave the cache folder, or no free place. A folder that cannot be made leaves the path
    // for the caller to report.
    void GetLocalPath(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, std::string& Path);
    // Before a new version of the revision goes to the store: its record in the list of the
    // revision's owner workspace (else Workspace's) stops saying its copy is current, on disk
    // first (TWorkspaceFileCacheRecords::MarkStale). False with the reason when the index file
    // cannot be written: then nothing may be sent.
    // Before, when given, keeps what RestoreCopy needs.
    bool MarkStale(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, const std::string& RevisionGUID,
                   std::string& Error, TCopyState* Before = nullptr);
    // Nothing was stored after MarkStale: the record is put back as it was, on disk too
    // (TWorkspaceFileCacheRecords::RestoreCopy).
    void RestoreCopy(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, const std::string& RevisionGUID,
                     const TCopyState& Before);
    // Makes the revision's file present and current in the cache and answers its path. A place
    // that changed (another folder, folder name or file name) takes the revision's file along
    // first. A download happens when Force is set, the record says so (NeedsDownload) or the file
    // is gone; it is fetched into a part file of its own and put at the place by PlaceFile. False with the provider's error (or why the path cannot be had) and LocalPath empty.
    // PlaceFailed, when given, says whether it failed for want of a place in the cache to keep the
    // file in (before the fetch, in it for want of room to write its bytes, or after it: then the
    // next unforced requests give that reason again without a transfer until the record learns
    // another object time) rather than in the network or the store; not when a changed file at the place could not be kept aside, which the person was
    // told with the cache's notices. A copy older than what another host recorded meanwhile is
    // dropped and that host's current copy served (or its version fetched).
    bool GetCachedFile(bool Force, IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, std::string& Error,
                       std::string& LocalPath, bool* PlaceFailed = nullptr);
    // The LastModifiedLocal of the revision's record; 0 for nil arguments or no record.
    TDateTime GetLastModified(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace);
    // Puts the bytes an upload sent as the revision's object (object time Date) into the cache,
    // on the calling thread: copied from the upload's own open file into a part file beside the
    // revision's place in the cache (GetLocalPath; the uploaded file itself standing at such a
    // place counts as free), which PlaceFile puts there, unless it is that place (then dated
    // as the cache's copy and recorded). Nothing without the revision or its owner
    // workspace in the snapshot. A copy that fails (a full or read-only folder) leaves the cached
    // file, but the revision's record stops calling it current (ForgetCopy), as the store holds
    // the new version now: its next use downloads it there. The reason goes to standard error;
    // the caller is not told (the upload stands).
    // A file that changed after the upload read it (Sent.Unchanged() false once the copy is whole;
    // when the cache path is the uploaded file itself, also a name that leads to another file by
    // now) is no version the store holds: the record stops calling the file current (it stays),
    // so its next use downloads the stored object, and standard error says so. Saved again at the cache
    // path itself, the later version is moved beside it as "NAME (saved after upload).EXT".
    void StoreFile(IULB_DocumentRevision* Revision, TUploadFileStream& Sent, TDateTime Date);
    // The same with SourceFile opened now as an upload opens it; nothing when it does not exist.
    void StoreFile(IULB_DocumentRevision* Revision, const std::string& SourceFile, TDateTime Date);
    // Brings the workspace's list in line with the portal and the bucket; nothing for "".
    void Reconcile(const std::string& WorkspaceGUID);

    TLifeCycleIndexPtr Index() const { return FIndexSource ? FIndexSource() : nullptr; }

    // GetFileCacheFolder(), asked once: the folder stays where it is while the manager lives.
    const std::string& CacheFolder();

    // While a hold lasts, every list (also one first read meanwhile) writes its index file once,
    // when the last hold ends, instead of at each change: a transaction that stores thousands of
    // uploaded files would otherwise write a growing list for every file. The person is told of
    // files kept aside only then too, never from inside the transactions engine's answer. A
    // manager freed while held writes its changed lists then (and shows nothing).
    void HoldSaves();
    void ReleaseSaves();
    ~TFileCacheManager();

    // Every file the cache puts at a place passes here: Part (a part file beside it; dated with
    // CopyTime(Date) unless Stamped) goes to the revision's place, chosen again under the index's
    // lock on the index as it is now. The place is taken only while free (RENAME_NOREPLACE) or
    // swapped with the cache's own copy recorded there (TFileCacheRecord::IsOwnCopy); anything
    // else standing there is the person's and is kept aside as "NAME (not uploaded).EXT", and the
    // person is told where; a file holding the very bytes of Part (the stored version an ended host
    // uploaded) is swapped out as the own copy is. A file that cannot be kept aside stays where it
    // is and Part is not placed; the person is told why with the same notices. Where the file system refuses the exchange, the own copy goes to a
    // private name first, is checked again there, and is deleted once Part has the place. The
    // folder is flushed, then the index names the file current. When KnownBefore (the object
    // time the record knew as the copy began) is given, a copy older than a version another host
    // recorded meanwhile is not placed: false with Older set. False with the reason (Part is then
    // the caller's); Path the place taken. Digest: the digest of Part's bytes (ByteDigest.h) taken
    // as they passed into it; without it Part is read for it before it is placed. The record knows
    // the copy by the file placed and that digest, never by what the place holds by then.
    bool PlaceFile(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, const std::string& Part, TDateTime Date,
                   bool Stamped, std::string& Path, std::string& Error, const TDateTime* KnownBefore = nullptr,
                   bool* Older = nullptr, const uint64_t* Digest = nullptr);

private:
    static std::string OwnerOf(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace);
    // Shows what the list kept aside since it was last asked (not under its lock); while saves are
    // held, once the last hold ends.
    void TellKept(TWorkspaceFileCacheRecords& Records);
    void ShowUntold();
    // Under the lock: the revision's file moves from its recorded place to Path, when only a
    // regular file is at the one and nothing at the other; or, when Path (no record's) is another
    // name of that file (a move cut short between its link and unlink), its recorded name goes.
    static void MoveAlong(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID, const std::string& Path);
    // What ClearPlace found at a place: a file that gives way to the copy (the file as it was
    // asked about), or one it kept aside.
    struct TPlaceAnswer {
        bool GivesWay = false;
        bool KeptAside = false;
        struct stat Asked {};
    };
    // Under the lock: a file at Path that is neither the revision's own copy nor the very bytes of
    // Part (when given) is kept aside (noted); false with errno set when it cannot be (noted too:
    // it stays where it is). Answer, when given, says what it found.
    static bool ClearPlace(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID, const std::string& Path,
                           const std::string& Part = {}, TPlaceAnswer* Answer = nullptr);
    // Under the lock: Part takes Path (PlaceFile). NotKept: it did not, because a changed file
    // there could not be kept aside (the person was told; the file stays). Answer: what ClearPlace
    // found in the same hold of the lock; a file there that is still the one it asked about is
    // not asked about again.
    static bool Publish(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID, const std::string& Part,
                        const std::string& Path, std::string& Error, bool& NotKept,
                        const TPlaceAnswer* Answer = nullptr);
    // The own copy of Place, stat Own before it left, now at Aside: deleted when only its name
    // changed since, else kept aside (noted). False with errno set when it had to be kept aside
    // and could not be (noted): it is still at Aside.
    static bool RetireCopy(TWorkspaceFileCacheRecords& Records, const std::string& Aside, const std::string& Place,
                           const struct stat& Own);
    // GetLocalPath, where a regular file at Adopt that no record claims counts as free: it holds
    // the revision's own bytes (the file just uploaded for it).
    void ResolvePath(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, const std::string& Adopt,
                     std::string& Path);
    void HoldAll(bool Held);
    // A file uploaded as the revision's object did not reach the cache.
    void NotStored(const std::string& WorkspaceGUID, const std::string& RevisionGUID, const std::string& Reason);
    int FSaveHolds = 0;
    // Notices waiting for the saves' hold to end.
    std::vector<std::string> FUntold;
    // Revisions whose fetched copy found no place, with the reason and the object time the record
    // had then: not fetched again until that changes (or a forced request). Told: the reason went
    // to the person with the cache's notices (a changed file there could not be kept aside).
    struct TPlaceFailure {
        TDateTime Known = 0;
        std::string Error;
        bool Told = false;
    };
    std::map<std::string, TPlaceFailure> FPlaceFailures;
    // Whether the last PlaceFile failed for a file it could not keep aside (the person was told).
    bool FPlaceTold = false;
    // Whether the last PlaceFile put its copy in place but could not flush the folder: the copy
    // is the cache's own but not current, and the next request fetches again.
    bool FPlacedUnflushed = false;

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
