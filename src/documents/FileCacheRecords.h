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
//
// Several hosts share the index file: each change is made under the lock of a lock file beside
// it, on the list as the file holds it then (read again when another host wrote it since), so
// what another host changed is kept.
//
// The cache dates every copy it writes with the object's time (CopyTime), and knows its own copy
// by what a person cannot set back (FileCacheCopies.h): a person's later save of the file makes
// it theirs, whatever date it keeps. A copy the journal has no line for is never known to be the
// cache's, by its date or otherwise (a journal removed while no host ran, a cache an older version
// wrote): it is kept aside, never deleted.
#include "platform/rtl/TextIndex.h"
#include "src/documents/FileCacheCopies.h"
#include "rtl/SystemSerialiser.h"

#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmora {

class TAmazonAccount;
class TAmazonBucket;
class TLifeCycleIndex;

// The modification time the cache gives a copy of an object of time Date (local).
timespec CopyTime(TDateTime Date);
// Whether the regular file at Path carries that time (as a file system of whole seconds keeps it).
bool DatedAsCopy(const std::string& Path, TDateTime Date);

// Moves the file at From to "NAME (Label).EXT" beside NamedAfter (" (Label 2)" and on when that
// is taken; NAME shortened where the whole would be over 255 bytes), never over another file; called under the index's lock (RenameFile). The new path, or empty with errno set when it could not be
// moved (ENOENT: no file is at From). Where one of those names is already another name of the
// file at From (a move by link and unlink cut short), the move is finished there.
std::string KeepAside(const std::string& From, const std::string& NamedAfter, const std::string& Label);
// What the person is told of a changed file the cache had to take from one of its places.
std::string KeptAsideNotice(const std::string& Place, const std::string& Kept);
// What the person is told when such a file could not be moved aside (every kept name up to 999
// taken, a read-only folder): it stays where it is, and nothing is put in its place.
std::string NotKeptAsideNotice(const std::string& Place, const std::string& Reason);
// The label of such a file.
extern const char* const NotUploadedLabel;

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
    // Not written: the object time the index file held for this revision, as last read or written
    // (KnownOnDisk false: it held no record of it). A change made here and not yet written yields
    // to a newer time another host wrote there since.
    bool KnownOnDisk = false;
    TDateTime ModifiedOnDisk = 0;
};

// What a recorded copy is: the object's current version, or the cache's own copy that is not to be
// served as current (its place could not be flushed to the disk).
enum class TCopyKnown { Current, NotCurrent };

// A record as it was before an upload marked it stale, to be put back when nothing was stored.
struct TCopyState {
    bool Marked = false;
    TDateTime Downloaded = 0;
    TDateTime Modified = 0;
    std::string Path;
};

// The records of one workspace, in the order they were added; owns them. Change records only
// through the operations below (or the list's own Clear, Delete and AddNew, which the indexes
// follow); a record's GUID or path changed behind the list's back is not seen by the look-ups.
class TWorkspaceFileCacheRecords : public TSerializableList {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TWorkspaceFileCacheRecords() : TSerializableList(&TFileCacheRecord::StaticClass(), true) {}
    ~TWorkspaceFileCacheRecords() override;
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
    // Takes the lock of the index file (a lock file beside it; the same list takes it again
    // without waiting), then Sync. A lock file that cannot be opened or locked (a folder or a link
    // in its place, a read-only folder without one, a file system that refuses locks) is said once
    // and the list goes on unlocked. Another host's hold is waited for LockWaitMs at most (on the
    // host's clock), then taken as a lock that cannot be had; once a wait ran out, the next ones
    // of the list wait LockRetryMs until it has the lock again. Never held across a transfer or
    // a message box: what the list has to say while it holds it is said once it is let go.
    void Lock();
    // Lets the lock go at the last Unlock of the Locks, then says what the list had to say under it
    // (unless saves are held: then TakeUntold's caller says it).
    void Unlock();
    static constexpr unsigned LockWaitMs = 20000;
    static constexpr unsigned LockRetryMs = 2000;
    // While the lock is held: when its lock file was removed or replaced since it was taken (so
    // another host may have taken the file now at the name), the lock is taken again there and
    // the list reads what was written meanwhile (Sync). Called before the list relies on its hold.
    // True when the hold had been lost (and was taken again).
    bool KeepLock();
    // Reads the index file again when another host wrote it since this list last read or wrote
    // it, keeping the changes made here and not yet written (by revision), except where another
    // host recorded a newer object time for the revision since this list knew it: a version is
    // never recorded over a newer one another host recorded meanwhile.
    void Sync();
    // The same, and the copies' journal read again; the lines it lost that this host knows are
    // written back under the lock (taken for that when not held): the cache's copies stay known to
    // every host from the next request on. The journal is never written without the lock.
    void SyncWithJournal();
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
    // Before, when given, keeps what is needed to put the record back (RestoreCopy).
    bool MarkStale(const std::string& RevisionGUID, std::string& Error, TCopyState* Before = nullptr);
    // Nothing was stored after MarkStale: the record says its copy is current again and the index
    // file is written, unless the record changed meanwhile (another host, a download).
    void RestoreCopy(const std::string& RevisionGUID, const TCopyState& Before);
    // The revision's file was moved along to Path: its record follows, then saves. Moved: the
    // identity of the file moved as the move left it (IdentityOfOpen, with the digest of its bytes
    // known before: KnownCopy), Own false when it was not the cache's own copy or more than its
    // name changed; never taken from what Path leads to later.
    void MovePlace(const std::string& RevisionGUID, const std::string& Path, const TCopyIdentity& Moved);
    // What the journal knows of the revision's copy; null when nothing.
    const TCopyIdentity* KnownCopy(const std::string& RevisionGUID);
    // Records a file written now with the object's time Date (both dates; the download's 0 when
    // Known says the copy is not current, a copy whose place may not survive a power cut), then
    // saves. Placed: the identity of the file the cache put at Path, taken as it was placed
    // (IdentityOfOpen, with the digest of the bytes that passed): the file is the cache's own copy
    // by it from now on, whatever Path holds by now. Without it (a file the caller wrote itself),
    // the file at Path is the cache's own when it carries that date (DatedAsCopy), known by its
    // identity as it stands (read whole). A record moving to another path leaves its old place
    // through RemoveOwnCopy; another record that held Path loses its FilePath (it downloads again)
    // but never its file. Nothing for an empty GUID. When the hold of the caller's lock was lost
    // since it last looked at the record and another host changed the record meanwhile, the copy
    // at Path is not recorded as current (RecordOvertaken).
    void RecordFile(const std::string& RevisionGUID, const std::string& Path, TDateTime Date,
                    TCopyKnown Known = TCopyKnown::Current, const TCopyIdentity* Placed = nullptr);
    // Whether the regular file at Path is the cache's own copy of Record's revision, unchanged
    // since the cache wrote it (FileCacheCopies.h); anything else there is the person's, also a
    // copy the journal has no line for, whatever its date.
    bool IsOwnCopy(const TFileCacheRecord& Record, const std::string& Path);
    // An object time learned from the bucket listing; appends a record without a copy when
    // there is none; never an older time than the record knows. Does not save.
    void SetLastModified(const std::string& RevisionGUID, TDateTime Date);
    // Removes the record and its file (RemoveOwnCopy). Does not save.
    void DeleteRecord(int index);
    // Deletes the file at Path when it is Record's own copy inside the cache folder; a file the
    // person changed there is kept aside instead (KeepAside) and noted (NoteKeptAside, or
    // NoteNotKeptAside when it has to stay).
    void RemoveOwnCopy(const TFileCacheRecord& Record, const std::string& Path);
    // "The file ... held changes that were not uploaded. They are kept as ..." for each file kept
    // aside since the last call (and what could not be), emptied.
    std::vector<std::string> TakeKeptNotices();
    // What the list could not say while its saves were held (an index it could not read or write,
    // its lock that could not be had), emptied: the caller says it.
    std::vector<std::string> TakeUntold();
    // The list says nothing any more (its manager is going); what it held back is dropped.
    void Silence();
    // A changed file at Place was kept aside as Kept (KeepAside): noted for the person.
    void NoteKeptAside(const std::string& Place, const std::string& Kept);
    // A changed file at Place could not be kept aside (KeepAside's errno Error): noted for the
    // person in the same way.
    void NoteNotKeptAside(const std::string& Place, int Error);
    // The changed file at From, found at Place, is kept aside beside Place as not uploaded
    // (KeepAside) and noted for the person; true also when it is gone. False with errno set when
    // it cannot be moved: it stays at From, and that is noted (NoteNotKeptAside).
    bool KeepChangedAside(const std::string& From, const std::string& Place);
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
    // The index could not be read or written: said once per list (Tell).
    void ReportError(const std::string& Message);
    // What the list holds of a revision's record.
    struct TRecordSeen {
        bool Had = false;
        TDateTime Modified = 0, Downloaded = 0;
        std::string Path;
    };
    TRecordSeen Seen(const std::string& RevisionGUID) const;
    // KeepLock, and whether it found the hold lost and another host had changed the revision's
    // record meanwhile.
    bool ChangedWhileHoldLost(const std::string& RevisionGUID);
    // RecordFile's copy at Path came while another host changed the record: a record at Path
    // keeps the newer object time but calls no copy current; one elsewhere stays as it is.
    void RecordOvertaken(const std::string& RevisionGUID, const std::string& Path, TDateTime Date);
    // Said to the person in a box once the list's lock is let go and no hold of saves is on:
    // another host waits for that lock, and a box waits for a person.
    void Tell(const std::string& Message);
    void TellUntold();
    // Opens and locks the lock file now at its name (FLockFile); false with errno set, and
    // FLockWaitRanOut when another host held it for the whole wait.
    bool TakeLockFile();
    // Whether FLockFile is the file at the lock file's name.
    bool HoldsLockFile() const;
    // The index cannot be locked: said once per list, whatever it met.
    void ReportLockFailure(const std::string& LockFile, const std::string& Reason);
    // Why TakeLockFile failed with Error: its text, or the wait that ran out.
    std::string LockFailureReason(int Error) const;
    // Writes the index file now; false with the reason. Notes which copies it says are current.
    bool Write(std::string& Error);
    void NoteWritten();
    // The index file's identity now (all zero when there is none).
    struct stat IndexStat() const;
    // Its name, and the workspace it was made for.
    mutable std::string FIndexFileName, FIndexFileNameOf;
    // Reads the index file into Into (records outside the cache folder dropped); false with the
    // reason.
    bool ReadIndex(TWorkspaceFileCacheRecords& Into, std::string& Error) const;
    // A record leaves the list: the file may still say its copy is current.
    void NoteGone(const TFileCacheRecord* Record);

    rtl::TTextIndex<TGUIDEntry> FByGUID;
    rtl::TTextIndex<TFileCacheRecord*> FByPath;
    // Revisions whose records went from the list while the index file still says their copies
    // are current; emptied when the file is written.
    std::unordered_set<std::string> FGoneCurrentOnDisk;
    mutable bool FIndexesStale = false;
    // Revisions changed here and not yet written.
    std::unordered_set<std::string> FPending;
    std::vector<std::string> FKept;
    std::vector<std::string> FUntold;
    // The identities of the cache's own copies, beside the index file.
    TOwnCopyJournal& Copies();
    // The journal read again, or a copy noted in it; a journal that cannot be written is noted for
    // the person (once) with the kept files.
    void SyncCopies();
    void NoteCopy(const std::string& RevisionGUID, const TCopyIdentity& Identity);
    void NoteJournalFailure();
    std::unique_ptr<TOwnCopyJournal> FCopies;
    // The index file as this list last read or wrote it.
    struct stat FOnDisk {};
    int FLockFile = -1;
    int FLockDepth = 0;
    bool FErrorShown = false;
    bool FLockFailureShown = false;
    bool FLockWaitRanOut = false;
    bool FSilenced = false;
    bool FSavesHeld = false;
    bool FUnsaved = false;
};

}  // namespace velmora
