#pragma once
// The records of the local file cache of document-revision files, one list per workspace,
// kept in the workspace's index file (a cache-list file), and what the cache asks of them:
// is a copy current, a file written now, an object time learned from the bucket, and the
// reconciliation of a workspace's list with the portal and the bucket.
//
// Records are found through hash indexes kept beside the list: by revision GUID (exact; of two
// records of one revision the later counts) and by file path (SameFileName). A path belongs to
// one record at a time, and the cache deletes files only inside its own folder, whatever an
// index file says.
#include "platform/rtl/TextIndex.h"
#include "rtl/SystemSerialiser.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmora {

class TAmazonAccount;
class TAmazonBucket;
class TLifeCycleIndex;

// One cached file.
class TFileCacheRecord : public TSerializable {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;

    std::string DocumentRevisionGUID;
    // The object's modification time as last learned, and the time the local copy was written
    // (0 when the record came from the bucket listing alone).
    TDateTime LastModifiedLocal = 0;
    TDateTime LastDownloadLocal = 0;
    std::string FilePath;
    // Not written: whether the index file says this copy is current, as last read or written.
    bool CurrentOnDisk = false;
};

// The records of one workspace, in the order they were added; owns them. Change records only
// through the operations below (or the list's own Clear, Delete and AddNew, which the indexes
// follow); a record's GUID or path changed behind the list's back is not seen by the look-ups.
class TWorkspaceFileCacheRecords : public TSerializableList {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TWorkspaceFileCacheRecords() : TSerializableList(&TFileCacheRecord::StaticClass(), true) {}
    // An empty list of the workspace, then Load.
    static TSerializablePtr<TWorkspaceFileCacheRecords> Create(const std::string& WorkspaceGUID);

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;
    void Clear() override;
    void AddNew() override;
    void Delete(int index) override;

    // Clears the list and reads the index file when it exists. Records whose FilePath lies
    // outside the cache folder are dropped (their files stay). A file that cannot be read is
    // reported once (and moved aside when it is no cache list); the list is then empty.
    void Load();
    // Writes the whole list to the index file; a failure is reported once and the list goes on
    // in memory. While saves are held it only notes that the list changed.
    void Save();
    // Held, Save waits; let go, the list is written once if a Save waited.
    void HoldSaves(bool Held);
    // The cache folder + the workspace GUID made safe + ".xml".
    std::string GetIndexFileName() const;

    // Null when index is outside the list.
    TFileCacheRecord* GetRecord(int index) const;
    // The last record of exactly that revision GUID; null when none.
    TFileCacheRecord* FindRecord(const std::string& RevisionGUID) const;
    // The record holding that path (SameFileName); null when none.
    TFileCacheRecord* FindRecordByPath(const std::string& Path) const;
    // The found record's LastModifiedLocal; 0 when none.
    TDateTime GetLastModified(const std::string& RevisionGUID) const;
    // False only when the record exists, its copy is not older than the object and it is at Path.
    // A copy of no known time (LastDownloadLocal 0) is never current.
    bool NeedsDownload(const std::string& RevisionGUID, const std::string& Path) const;
    // Before a new version of the revision is sent to the store: the index file stops saying its
    // cached copy is current (the record keeps its path, its copy time goes to 0) and is written at
    // once, held saves or not, when it may say so now; a crash or a copy that fails after the upload
    // then leaves a record that downloads the stored version. False with the reason in Error when
    // the index file cannot be written: the record is then as it was, and nothing may be sent.
    bool MarkStale(const std::string& RevisionGUID, std::string& Error);
    // Records a file written now with the object's time Date (both dates), then saves. A
    // record moving to another path deletes its old copy; another record that held Path loses
    // its FilePath (it downloads again) but never its file. Nothing for an empty GUID.
    void RecordFile(const std::string& RevisionGUID, const std::string& Path, TDateTime Date);
    // An object time learned from the bucket listing; appends a record without a copy when
    // there is none. Does not save.
    void SetLastModified(const std::string& RevisionGUID, TDateTime Date);
    // Removes the record and its file (only a regular file inside the cache folder). Does not save.
    void DeleteRecord(int index);
    // The revision's copy is no longer the object's version: its record keeps its path (the place
    // stays the revision's) but says no copy is current, and the list is saved when the index
    // file may say otherwise. Its file stays; the revision's next use downloads its object there.
    void ForgetCopy(const std::string& RevisionGUID);
    // Brings the list in line with the snapshot and the workspace's bucket listing, then saves;
    // nothing without the index, the workspace or a listing.
    void Reconcile(const TLifeCycleIndex* Index);
    // The same with the listing given: each revision of the workspace whose object (Account's
    // key of its GUID) is listed gets the listed time; records of revisions the snapshot no longer
    // holds go with their files. Matches GUIDs exactly. Then saves.
    void Reconcile(const TLifeCycleIndex& Index, const TAmazonBucket& Bucket, const TAmazonAccount& Account);

    std::string WorkspaceGUID;

private:
    struct TGUIDEntry {
        TFileCacheRecord* Last = nullptr;
        int Count = 0;
    };
    TFileCacheRecord* Append(const std::string& RevisionGUID);
    // Also clears the FilePath of a record whose path a later record holds.
    void BuildIndexes();
    void EnsureIndexes() const;
    // Takes the record out of both indexes (not out of the list).
    void Unindex(TFileCacheRecord* Record);
    // Path becomes Record's alone; the record that held it loses its FilePath.
    void ClaimPath(TFileCacheRecord* Record, const std::string& Path);
    void DeleteCachedFile(const std::string& Path) const;
    void ReportError(const std::string& Message);
    // Writes the index file now; false with the reason. Notes which copies it says are current.
    bool Write(std::string& Error);
    void NoteWritten();
    // A record leaves the list: the file may still say its copy is current.
    void NoteGone(const TFileCacheRecord* Record);

    rtl::TTextIndex<TGUIDEntry> FByGUID;
    rtl::TTextIndex<TFileCacheRecord*> FByPath;
    // Revisions whose records went from the list while the index file still says their copies
    // are current; emptied when the file is written.
    std::unordered_set<std::string> FGoneCurrentOnDisk;
    mutable bool FIndexesStale = false;
    bool FErrorShown = false;
    bool FSavesHeld = false;
    bool FUnsaved = false;
};

}  // namespace velmora
