#pragma once
// Moves document-revision files between the user's disk, the local file cache and the
// workspace's S3 bucket: uploads a local file as a revision's object, copies one revision's
// object to another (renaming the library component inside), and downloads a revision's object
// to a path the user chose or to the default downloads folder. Every download to the user's
// folders is remembered in the downloads list. The document manager owns the one instance.
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "src/documents/DownloadList.h"
#include "src/model/LifeCycleManager_Index.h"

#include <functional>
#include <string>

namespace velmora {

class TFileCacheManager;

class TUploadDownloadManager {
public:
    // Shows the downloads list with Select focused (nil: the first row).
    using TShowDownloads = std::function<void(TUploadDownloadManager& Manager, TDownloadRecord* Select)>;

    // Makes the downloads list and loads it. Cache: the file cache to use and to read the
    // snapshot through; nil is the process's one.
    explicit TUploadDownloadManager(TFileCacheManager* Cache = nullptr);
    TUploadDownloadManager(const TUploadDownloadManager&) = delete;
    TUploadDownloadManager& operator=(const TUploadDownloadManager&) = delete;

    TDownloadList& Downloads() { return *FDownloads; }
    // The snapshot the manager finds revisions in (through its file cache); nil without one.
    TLifeCycleIndexPtr SnapshotIndex() const;
    // What a download asked to show its list calls; nothing until the Downloads dialog is set.
    void SetShowDownloads(TShowDownloads Show) { FShowDownloads = std::move(Show); }
    // Shows the list with Select focused; nothing until the dialog is set.
    void ShowDownloads(TDownloadRecord* Select) {
        if (FShowDownloads) FShowDownloads(*this, Select);
    }

    // Stores LocalFile as the revision's object and, when the revision is in the snapshot, puts
    // it into the cache with the upload's date (without IntoCache the cache keeps no copy: its
    // record of the revision stops calling a copy current). Before anything is sent the cache's index stops saying its
    // copy is current; when that index cannot be written nothing is sent, and the reason is in
    // Error and in CacheRefusal. False with the provider's error otherwise; false at once for a
    // nil workspace or an empty GUID.
    bool UploadFile(IULB_Workspace* Workspace, const std::string& RevisionGUID, const std::string& LocalFile,
                    std::string& Error, bool IntoCache = true, std::string* CacheRefusal = nullptr);
    // Makes Target's stored file a copy of Source's: fetched into Target's cache path, its
    // library component renamed for Target, stored and recorded. False when a step fails; when
    // it is the cache's index that cannot be written, nothing was fetched or sent and
    // CacheRefusal says why.
    bool CopyRevisionFile(IULB_DocumentRevision* Source, IULB_DocumentRevision* Target,
                          std::string* CacheRefusal = nullptr);
    // Downloads the revision's object to TargetPath and records it in the downloads list (a new
    // download to a recorded path renews its time); the file takes its record's time. With
    // ShowList the list is shown afterwards. False, and TargetPath as it was, on failure; Error
    // untouched when the revision is not in the snapshot.
    bool DownloadRevision(const std::string& RevisionGUID, const std::string& TargetPath, std::string& Error,
                          bool ShowList);
    // Downloads to the default path: downloads folder / "Files" / WorkspaceName / Filename,
    // shared by all revisions of a document. A file there changed since its last download (or
    // that no download made) is replaced only when the user agrees. LocalPath is the file, or
    // empty when nothing was downloaded.
    void DownloadToDefaultFolder(const std::string& RevisionGUID, std::string& LocalPath);
    // The downloads folder + "Files/", or the folder of the latest download on record; made.
    void GetDefaultDownloadFolder(std::string& Folder);
    // Renames the component inside a copied library file from Source's name to Target's.
    void RenameCopiedComponent(const std::string& FileName, IULB_DocumentRevision* Source,
                               IULB_DocumentRevision* Target);

private:
    TFileCacheManager& Cache() const;
    // The time of the latest download on record to that path; 0 when none.
    TDateTime LatestDownloadTo(const std::string& Path) const;

    TFileCacheManager* FCache;
    TSerializablePtr<TDownloadList> FDownloads;
    TShowDownloads FShowDownloads;
};

// "The file \"<path>\" was changed after it was downloaded. Replace it?"
std::string ChangedDownloadQuestion(const std::string& Path);

}  // namespace velmora
