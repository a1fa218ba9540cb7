#include "src/documents/FileCacheRecords.h"

#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "platform/rtl/PartFiles.h"
#include "platform/win/Clock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

namespace {
constexpr std::string_view DocumentRevisionGUIDField = "DocumentRevisionGUID xsi:type=\"xsd:string\"";
constexpr std::string_view LastModifiedLocalField = "LastModifiedLocal xsi:type=\"xsd:dateTime\"";
constexpr std::string_view LastDownloadLocalField = "LastDownloadLocal xsi:type=\"xsd:dateTime\"";
constexpr std::string_view FilePathField = "FilePath xsi:type=\"xsd:string\"";
constexpr std::string_view RecordsField = "Records xsi:type=\"FileCacheRecords\"";

TFileCacheRecord* AsRecord(TSerializable* item) { return static_cast<TFileCacheRecord*>(item); }

// Whether the record says its copy is the object's current version.
bool IsCurrent(const TFileCacheRecord& Record) {
    return !Record.FilePath.empty() && Record.LastDownloadLocal > 0 &&
           Record.LastDownloadLocal >= Record.LastModifiedLocal;
}

bool SameInstant(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

bool SameIndexFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size && SameInstant(A.st_mtim, B.st_mtim) &&
           SameInstant(A.st_ctim, B.st_ctim);
}
}  // namespace

const char* const NotUploadedLabel = "not uploaded";

timespec CopyTime(TDateTime Date) {
    const int64_t ms = DateTimeToUnixMs(LocalTimeToUniversal(Date));
    timespec stamp{};
    stamp.tv_sec = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    stamp.tv_nsec = long(ms - int64_t(stamp.tv_sec) * 1000) * 1000000;
    return stamp;
}

std::string KeepAside(const std::string& From, const std::string& NamedAfter, const std::string& Label) {
    const std::string ext = ExtractFileExt(NamedAfter);
    const std::string stem = NamedAfter.substr(0, NamedAfter.size() - ext.size());
    const size_t nameStart = ExtractFilePath(NamedAfter).size();
    for (int n = 1; n < 1000; ++n) {
        const std::string suffix = " (" + Label + (n > 1 ? " " + std::to_string(n) : "") + ")" + ext;
        // A long name gives up the end of its stem (never half a character) so that the whole
        // name still fits what a file system takes.
        size_t cut = stem.size();
        constexpr size_t NameMax = 255;
        if (cut - nameStart + suffix.size() > NameMax && suffix.size() < NameMax) {
            cut = nameStart + NameMax - suffix.size();
            while (cut > nameStart && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        }
        const std::string target = stem.substr(0, cut) + suffix;
        // Never over what stands at the target's name: an exclusive rename, else a hard link, else
        // (a file system with neither) a rename to a name seen free under the index's lock.
        if (RenameFile(From, target)) return target;
        if (errno != EEXIST) return {};
        // A keeping aside by link and unlink whose process ended between the two left the file
        // under both names: it is finished, not kept a second time.
        if (TwoNamesOfOneFile(From, target)) {
            if (::unlink(From.c_str()) == 0 || errno == ENOENT) return target;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

std::string KeptAsideNotice(const std::string& Place, const std::string& Kept) {
    return "The file \"" + Place + "\" held changes that were not uploaded. They are kept as \"" + Kept + "\".";
}

std::string NotKeptAsideNotice(const std::string& Place, const std::string& Reason) {
    return "The file \"" + Place + "\" holds changes that were not uploaded, and they could not be kept aside: " +
           Reason + ". The file stays as it is, and no other version was put in its place.";
}

bool DatedAsCopy(const std::string& Path, TDateTime Date) {
    struct stat st {};
    if (Date <= 0 || Path.empty() || ::lstat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const timespec copy = CopyTime(Date);
    if (SameInstant(st.st_mtim, copy)) return true;
    // A file system that keeps whole seconds (two on FAT) rounds the date it was given.
    return st.st_mtim.tv_nsec == 0 && st.st_mtim.tv_sec <= copy.tv_sec && copy.tv_sec - st.st_mtim.tv_sec <= 2;
}

const TSerializableClass& TFileCacheRecord::StaticClass() {
    return SerializableClass<TFileCacheRecord, TSerializable>("TFileCacheRecord");
}

void TFileCacheRecord::WriteTo(TSerializer& serializer) {
    TSerializable::WriteTo(serializer);
    serializer.WriteString(DocumentRevisionGUIDField, DocumentRevisionGUID);
    serializer.WriteDateTime(LastModifiedLocalField, LastModifiedLocal);
    serializer.WriteDateTime(LastDownloadLocalField, LastDownloadLocal);
    serializer.WriteString(FilePathField, FilePath);
}

void TFileCacheRecord::ReadFrom(TSerializer& serializer) {
    TSerializable::ReadFrom(serializer);
    serializer.ReadString(DocumentRevisionGUIDField, DocumentRevisionGUID);
    serializer.ReadDateTime(LastModifiedLocalField, LastModifiedLocal);
    serializer.ReadDateTime(LastDownloadLocalField, LastDownloadLocal);
    serializer.ReadString(FilePathField, FilePath);
}

const TSerializableClass& TWorkspaceFileCacheRecords::StaticClass() {
    return SerializableClass<TWorkspaceFileCacheRecords, TSerializableList>("TWorkspaceFileCacheRecords");
}

TSerializablePtr<TWorkspaceFileCacheRecords> TWorkspaceFileCacheRecords::Create(const std::string& WorkspaceGUID) {
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    list->WorkspaceGUID = WorkspaceGUID;
    list->Load();
    return list;
}

void TWorkspaceFileCacheRecords::WriteTo(TSerializer& serializer) { serializer.WriteList(RecordsField, this); }

void TWorkspaceFileCacheRecords::ReadFrom(TSerializer& serializer) {
    serializer.ReadList(RecordsField, this);
    BuildIndexes();
}

void TWorkspaceFileCacheRecords::Clear() {
    for (TSerializable* item : FItems) NoteGone(AsRecord(item));
    FByGUID.Clear();
    FByPath.Clear();
    FIndexesStale = false;
    TSerializableList::Clear();
}

void TWorkspaceFileCacheRecords::AddNew() {
    TSerializableList::AddNew();
    FIndexesStale = true;
}

void TWorkspaceFileCacheRecords::Delete(int index) {
    CheckIndex(index);
    EnsureIndexes();
    TFileCacheRecord* record = GetRecord(index);
    NoteGone(record);
    Unindex(record);
    TSerializableList::Delete(index);
    record->Destroy();
}

// ---- The index file ------------------------------------------------------------------------

std::string TWorkspaceFileCacheRecords::GetIndexFileName() const {
    return GetFileCacheFolder() + SafeLocalName(WideString(WorkspaceGUID).View()).ToUtf8() + ".xml";
}

void TWorkspaceFileCacheRecords::ReportError(const std::string& Message) {
    if (FErrorShown) return;
    FErrorShown = true;
    Tell(Message);
}

void TWorkspaceFileCacheRecords::Tell(const std::string& Message) {
    if (FSilenced) return;
    FUntold.push_back(Message);
    if (FLockDepth == 0 && !FSavesHeld) TellUntold();
}

void TWorkspaceFileCacheRecords::TellUntold() {
    std::vector<std::string> untold;
    untold.swap(FUntold);
    if (FSilenced) return;
    // A box pumps messages: what comes through them may use the list again.
    for (const std::string& message : untold) ShowErrorMessage(message);
}

void TWorkspaceFileCacheRecords::Silence() {
    FSilenced = true;
    FUntold.clear();
}

TWorkspaceFileCacheRecords::~TWorkspaceFileCacheRecords() {
    if (FLockFile >= 0) ::close(FLockFile);
}

struct stat TWorkspaceFileCacheRecords::IndexStat() const {
    // Asked at every request: the name is made once per workspace, not with the cache folder's
    // three looks (a folder gone is made again by whatever writes there).
    if (FIndexFileName.empty() || FIndexFileNameOf != WorkspaceGUID) {
        FIndexFileName = GetIndexFileName();
        FIndexFileNameOf = WorkspaceGUID;
    }
    // As the file system holds it now: a client's cache of its attributes may still show the
    // file another host replaced.
    struct stat st {};
    if (!StatAsItStands(FIndexFileName, st, true)) st = {};
    return st;
}

bool TWorkspaceFileCacheRecords::ReadIndex(TWorkspaceFileCacheRecords& Into, std::string& Error) const {
    const std::string fileName = GetIndexFileName();
    if (!FileExists(fileName)) return true;
    if (!LoadCacheList(fileName, Into, &Error)) {
        Into.Clear();
        // The reader names the file when it moved it aside; otherwise this does.
        if (Error.rfind("The file \"", 0) != 0) Error = "The file \"" + fileName + "\" could not be read: " + Error;
        return false;
    }
    // Only the cache's own files are ever served or deleted: a record pointing elsewhere (an
    // edited or damaged index) goes, and its file stays where it is.
    const std::string folder = GetFileCacheFolder();
    const auto outside = std::remove_if(Into.FItems.begin(), Into.FItems.end(), [&](TSerializable* item) {
        const std::string& path = AsRecord(item)->FilePath;
        if (path.empty() || IsPathInside(folder, path)) return false;
        item->Destroy();
        return true;
    });
    if (outside != Into.FItems.end()) {
        Into.FItems.erase(outside, Into.FItems.end());
        Into.BuildIndexes();
    }
    return true;
}

void TWorkspaceFileCacheRecords::Load() {
    Clear();
    FGoneCurrentOnDisk.clear();
    FPending.clear();
    FOnDisk = IndexStat();
    std::string error;
    if (!ReadIndex(*this, error)) ReportError(error);
    // Records dropped here are dropped by every reader of the file.
    NoteWritten();
}

bool TWorkspaceFileCacheRecords::TakeLockFile() {
    // Opened for each hold: a lock is the open file's, and one kept open would be shared with a
    // process forked meanwhile, which might end holding it.
    const std::string name = GetIndexFileName() + ".lock";
    // Another host's hold is waited for in steps, never for ever: one that holds it while a person
    // reads its box (an older version) or that hangs would stop this host without a word.
    const uint64_t start = GetTickCount64();
    const uint64_t bound = FLockWaitRanOut ? LockRetryMs : LockWaitMs;
    // A lock file removed or replaced while this host waited for it locks nothing: another host
    // that came meanwhile holds the file now at the name. Locked again there.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Never waiting at the open on a FIFO at the name (flock still waits for the lock).
        FLockFile = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        // Another user's lock file (the cache is the machine's) is locked as well through a handle
        // that only reads it.
        if (FLockFile < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            FLockFile = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (FLockFile < 0) {
            FLockWaitRanOut = false;
            return false;
        }
        int result = 0;
        bool ranOut = false;
        for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 50)) {
            result = ::flock(FLockFile, LOCK_EX | LOCK_NB);
            if (result == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
            if (GetTickCount64() - start >= bound) {
                ranOut = true;
                break;
            }
            Sleep(pause);
        }
        if (result != 0) {
            const int reason = errno;
            ::close(FLockFile);
            FLockFile = -1;
            FLockWaitRanOut = ranOut;
            errno = reason;
            return false;
        }
        if (HoldsLockFile()) {
            FLockWaitRanOut = false;
            return true;
        }
        ::close(FLockFile);
        FLockFile = -1;
    }
    errno = ESTALE;
    return false;
}

bool TWorkspaceFileCacheRecords::HoldsLockFile() const {
    struct stat held {}, named {};
    return FLockFile >= 0 && ::fstat(FLockFile, &held) == 0 &&
           ::stat((GetIndexFileName() + ".lock").c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

void TWorkspaceFileCacheRecords::Lock() {
    if (FLockDepth++ > 0) return;
    if (!TakeLockFile()) {
        // Without it the list goes on as before the lock existed: it still reads the index again
        // when another host wrote it, but a change made meanwhile by another may be overwritten.
        ReportLockFailure(GetIndexFileName() + ".lock", LockFailureReason(errno));
    }
    SyncWithJournal();
}

void TWorkspaceFileCacheRecords::SyncWithJournal() {
    Sync();
    SyncCopies();
    // Lines the journal lost that this host knows go back at once, so other hosts know those
    // copies too; under the lock, taken for that alone (Lock reads again and writes them).
    if (FLockDepth == 0 && Copies().HasUnwritten()) {
        Lock();
        Unlock();
    }
}

bool TWorkspaceFileCacheRecords::KeepLock() {
    if (FLockDepth == 0 || FLockFile < 0 || HoldsLockFile()) return false;
    // The lock file went from under this hold (removed, replaced): another host may be in. Taken
    // again where it stands now, and what that host wrote meanwhile read.
    ::close(FLockFile);
    FLockFile = -1;
    if (!TakeLockFile()) ReportLockFailure(GetIndexFileName() + ".lock", LockFailureReason(errno));
    SyncWithJournal();
    return true;
}

TWorkspaceFileCacheRecords::TRecordSeen TWorkspaceFileCacheRecords::Seen(const std::string& RevisionGUID) const {
    const TFileCacheRecord* record = FindRecord(RevisionGUID);
    if (!record) return {};
    return {true, record->LastModifiedLocal, record->LastDownloadLocal, record->FilePath};
}

bool TWorkspaceFileCacheRecords::ChangedWhileHoldLost(const std::string& RevisionGUID) {
    const TRecordSeen before = Seen(RevisionGUID);
    if (!KeepLock()) return false;
    const TRecordSeen now = Seen(RevisionGUID);
    return now.Had != before.Had || now.Modified != before.Modified || now.Downloaded != before.Downloaded ||
           now.Path != before.Path;
}

std::string TWorkspaceFileCacheRecords::LockFailureReason(int Error) const {
    if (!FLockWaitRanOut) return std::strerror(Error);
    return "another program has held it for " + std::to_string(LockWaitMs / 1000) + " seconds";
}

TOwnCopyJournal& TWorkspaceFileCacheRecords::Copies() {
    if (!FCopies) FCopies = std::make_unique<TOwnCopyJournal>(GetIndexFileName() + ".own-copies");
    return *FCopies;
}

bool TWorkspaceFileCacheRecords::IsOwnCopy(const TFileCacheRecord& Record, const std::string& Path) {
    SyncCopies();
    // Only its line proves a copy the cache's. A copy without one (its line lost, the journal
    // removed while no host ran, a cache an older version wrote) is not known to be, whatever its
    // date says: `touch -r` and `cp -p` give a person's edit that date.
    const TCopyIdentity* known = Copies().Find(Record.DocumentRevisionGUID);
    return known && StillIs(*known, Path);
}

void TWorkspaceFileCacheRecords::SyncCopies() {
    // The journal is written under the index's lock only: a compaction's rename without it could
    // drop a line another host appends under it.
    Copies().Sync(FLockDepth > 0);
    NoteJournalFailure();
}

void TWorkspaceFileCacheRecords::NoteCopy(const std::string& RevisionGUID, const TCopyIdentity& Identity) {
    Copies().Note(RevisionGUID, Identity);
    NoteJournalFailure();
}

void TWorkspaceFileCacheRecords::NoteJournalFailure() {
    // Told as the kept files are, once the list's lock and any hold of saves are let go.
    if (std::string failure = Copies().TakeFailure(); !failure.empty()) FKept.push_back(std::move(failure));
}

void TWorkspaceFileCacheRecords::ReportLockFailure(const std::string& LockFile, const std::string& Reason) {
    if (FLockFailureShown) return;
    FLockFailureShown = true;
    // A box pumps messages: while saves are held (the transactions engine handling an answer) it
    // waits for the hold to end, as the notices of files kept aside do.
    Tell("The file cache cannot lock \"" + LockFile + "\": " + Reason +
         ". Until it can, other programs that use the cache may undo its changes.");
}

std::vector<std::string> TWorkspaceFileCacheRecords::TakeUntold() {
    std::vector<std::string> untold;
    untold.swap(FUntold);
    return untold;
}

void TWorkspaceFileCacheRecords::Unlock() {
    if (FLockDepth == 0 || --FLockDepth > 0) return;
    if (FLockFile >= 0) {
        ::close(FLockFile);
        FLockFile = -1;
    }
    // The parts the work under the lock placed, removed or moved aside hold nothing open after it.
    ReleaseTakenParts();
    if (!FSavesHeld) TellUntold();
}

void TWorkspaceFileCacheRecords::Sync() {
    const struct stat now = IndexStat();
    if (SameIndexFile(now, FOnDisk)) return;
    auto disk = MakeSerializable<TWorkspaceFileCacheRecords>();
    disk->WorkspaceGUID = WorkspaceGUID;
    std::string error;
    if (!ReadIndex(*disk, error)) {
        // What this list holds stays; its next write replaces the unreadable file.
        ReportError(error);
        FOnDisk = now;
        return;
    }
    std::unordered_set<std::string> currentOnDisk;
    // The object time the file holds for each revision (its last record's).
    std::unordered_map<std::string, TDateTime> modifiedOnDisk;
    for (TSerializable* item : disk->FItems) {
        const TFileCacheRecord* record = AsRecord(item);
        if (IsCurrent(*record)) currentOnDisk.insert(record->DocumentRevisionGUID);
        modifiedOnDisk[record->DocumentRevisionGUID] = record->LastModifiedLocal;
    }
    // A change made here to a revision whose time another host changed since this list knew it
    // (a save held or failed meanwhile) yields to a newer one: its version is older than what the
    // store has told that host.
    for (auto it = FPending.begin(); it != FPending.end();) {
        const TFileCacheRecord* mine = FindRecord(*it);
        const auto theirs = modifiedOnDisk.find(*it);
        const bool yields = mine && theirs != modifiedOnDisk.end() &&
                            !(mine->KnownOnDisk && mine->ModifiedOnDisk == theirs->second) &&
                            theirs->second > mine->LastModifiedLocal;
        it = yields ? FPending.erase(it) : std::next(it);
    }
    // The file's records, with this list's own unwritten changes in place of theirs.
    std::vector<TSerializable*> merged;
    merged.reserve(disk->FItems.size() + FPending.size());
    for (TSerializable* item : disk->FItems) {
        if (FPending.count(AsRecord(item)->DocumentRevisionGUID) != 0)
            item->Destroy();
        else
            merged.push_back(item);
    }
    disk->FItems.clear();
    for (TSerializable* item : FItems) {
        if (FPending.count(AsRecord(item)->DocumentRevisionGUID) != 0)
            merged.push_back(item);
        else
            item->Destroy();
    }
    FItems.swap(merged);
    BuildIndexes();
    FGoneCurrentOnDisk.clear();
    for (TSerializable* item : FItems) {
        TFileCacheRecord* record = AsRecord(item);
        record->CurrentOnDisk = currentOnDisk.count(record->DocumentRevisionGUID) != 0;
        currentOnDisk.erase(record->DocumentRevisionGUID);
        const auto onDisk = modifiedOnDisk.find(record->DocumentRevisionGUID);
        record->KnownOnDisk = onDisk != modifiedOnDisk.end();
        record->ModifiedOnDisk = record->KnownOnDisk ? onDisk->second : 0;
    }
    FGoneCurrentOnDisk = std::move(currentOnDisk);
    FOnDisk = now;
}

void TWorkspaceFileCacheRecords::Save() {
    FUnsaved = FSavesHeld;
    if (FSavesHeld) return;
    std::string error;
    if (!Write(error)) ReportError("The file \"" + GetIndexFileName() + "\" could not be written: " + error);
}

bool TWorkspaceFileCacheRecords::Write(std::string& Error) {
    Lock();
    KeepLock();
    // An index that only names more copies current is as good after a power cut in its older
    // form (the copies are downloaded again): its folder reaches the disk with the next flush.
    // One that stops naming a copy current must be on the disk before anything goes on.
    bool takesAway = !FGoneCurrentOnDisk.empty();
    for (size_t i = 0; i < FItems.size() && !takesAway; ++i)
        takesAway = AsRecord(FItems[i])->CurrentOnDisk && !IsCurrent(*AsRecord(FItems[i]));
    const bool written =
        SaveCacheList(GetIndexFileName(), *this, &Error, takesAway ? TFolderFlush::Now : TFolderFlush::Later);
    if (written) {
        FOnDisk = IndexStat();
        FPending.clear();
        FUnsaved = false;
        NoteWritten();
    }
    Unlock();
    return written;
}

std::vector<std::string> TWorkspaceFileCacheRecords::TakeKeptNotices() {
    std::vector<std::string> kept;
    kept.swap(FKept);
    return kept;
}

void TWorkspaceFileCacheRecords::NoteWritten() {
    FGoneCurrentOnDisk.clear();
    for (TSerializable* item : FItems) {
        TFileCacheRecord* record = AsRecord(item);
        record->CurrentOnDisk = IsCurrent(*record);
        // What the file holds of the revision is its last record.
        record->KnownOnDisk = true;
        record->ModifiedOnDisk = FindRecord(record->DocumentRevisionGUID)->LastModifiedLocal;
    }
}

void TWorkspaceFileCacheRecords::NoteGone(const TFileCacheRecord* Record) {
    if (Record->CurrentOnDisk) FGoneCurrentOnDisk.insert(Record->DocumentRevisionGUID);
}

bool TWorkspaceFileCacheRecords::MarkStale(const std::string& RevisionGUID, std::string& Error, TCopyState* Before) {
    Lock();
    bool marked = true;
    // A write may take the records again (its lock file found replaced, what another host wrote
    // meanwhile read): no record is held across it. The revision's record is found again after
    // it, and one that another host made current meanwhile is marked in its turn.
    for (int pass = 0; pass < 64; ++pass) {
        TFileCacheRecord* record = FindRecord(RevisionGUID);
        const bool current = record && IsCurrent(*record);
        const TCopyState state =
            current ? TCopyState{true, record->LastDownloadLocal, record->LastModifiedLocal, record->FilePath}
                    : TCopyState{};
        if (current) {
            record->LastDownloadLocal = 0;
            FPending.insert(RevisionGUID);
        }
        // What the file does not say current needs no write first (a held list stays held).
        if (!(record && record->CurrentOnDisk) && FGoneCurrentOnDisk.count(RevisionGUID) == 0) {
            if (current && Before) *Before = state;
            break;
        }
        std::string reason;
        if (!Write(reason)) {
            // The record as it was, where the one found now is still the one marked.
            if (TFileCacheRecord* again = FindRecord(RevisionGUID); current && again && again->LastDownloadLocal == 0 &&
                                                                   again->LastModifiedLocal == state.Modified &&
                                                                   SameFileName(again->FilePath, state.Path))
                again->LastDownloadLocal = state.Downloaded;
            Error = "The index of the file cache \"" + GetIndexFileName() + "\" cannot be written: " + reason;
            marked = false;
            break;
        }
        if (current && Before) *Before = state;
        if (const TFileCacheRecord* again = FindRecord(RevisionGUID); !again || !IsCurrent(*again)) break;
    }
    Unlock();
    return marked;
}

void TWorkspaceFileCacheRecords::RestoreCopy(const std::string& RevisionGUID, const TCopyState& Before) {
    if (!Before.Marked) return;
    Lock();
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    // Only the mark itself is undone: a record that changed since is another's news.
    if (record && record->LastDownloadLocal == 0 && record->LastModifiedLocal == Before.Modified &&
        SameFileName(record->FilePath, Before.Path)) {
        record->LastDownloadLocal = Before.Downloaded;
        FPending.insert(RevisionGUID);
        std::string error;
        if (!Write(error)) ReportError("The file \"" + GetIndexFileName() + "\" could not be written: " + error);
    }
    Unlock();
}

const TCopyIdentity* TWorkspaceFileCacheRecords::KnownCopy(const std::string& RevisionGUID) {
    SyncCopies();
    return Copies().Find(RevisionGUID);
}

void TWorkspaceFileCacheRecords::MovePlace(const std::string& RevisionGUID, const std::string& Path,
                                           const TCopyIdentity& Moved) {
    Lock();
    // Another host changed the record while this one's hold was lost (its lock file removed or
    // replaced): the record stays as that host left it, and the file moved is not served.
    if (ChangedWhileHoldLost(RevisionGUID)) {
        Unlock();
        return;
    }
    if (TFileCacheRecord* record = FindRecord(RevisionGUID); record && !SameFileName(record->FilePath, Path)) {
        const std::string key = FileNameKey(record->FilePath);
        if (TFileCacheRecord* const* held = FByPath.Find(key); held && *held == record) FByPath.Erase(key);
        record->FilePath = Path;
        ClaimPath(record, Path);
        NoteCopy(RevisionGUID, Moved);
        FPending.insert(RevisionGUID);
        Save();
    }
    Unlock();
}

void TWorkspaceFileCacheRecords::HoldSaves(bool Held) {
    FSavesHeld = Held;
    if (Held) return;
    if (FUnsaved) Save();
    // What waited for the hold to end.
    if (FLockDepth == 0) TellUntold();
}

// ---- Look-ups ------------------------------------------------------------------------------

void TWorkspaceFileCacheRecords::BuildIndexes() {
    FByGUID.Clear();
    FByPath.Clear();
    FByGUID.Reserve(FItems.size());
    FByPath.Reserve(FItems.size());
    FIndexesStale = false;
    // Later records win both indexes: the last record of a revision is the one found, and a path
    // two records claim stays with the later one.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        TFileCacheRecord* record = AsRecord(*it);
        TGUIDEntry& entry = FByGUID.Slot(record->DocumentRevisionGUID);
        if (!entry.Last) entry.Last = record;
        ++entry.Count;
        if (record->FilePath.empty()) continue;
        TFileCacheRecord*& holder = FByPath.Slot(FileNameKey(record->FilePath));
        if (holder)
            record->FilePath.clear();
        else
            holder = record;
    }
}

void TWorkspaceFileCacheRecords::EnsureIndexes() const {
    // The indexes are a cache of the list; rebuilding them changes no record's meaning.
    if (FIndexesStale) const_cast<TWorkspaceFileCacheRecords*>(this)->BuildIndexes();
}

void TWorkspaceFileCacheRecords::Unindex(TFileCacheRecord* Record) {
    if (!Record->FilePath.empty()) {
        const std::string key = FileNameKey(Record->FilePath);
        if (TFileCacheRecord* const* holder = FByPath.Find(key); holder && *holder == Record) FByPath.Erase(key);
    }
    TGUIDEntry* entry = FByGUID.Find(Record->DocumentRevisionGUID);
    if (!entry) return;
    if (--entry->Count <= 0) {
        FByGUID.Erase(Record->DocumentRevisionGUID);
    } else if (entry->Last == Record) {
        // Another record of the revision remains: the last one before this.
        entry->Last = nullptr;
        for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
            TFileCacheRecord* other = AsRecord(*it);
            if (other != Record && other->DocumentRevisionGUID == Record->DocumentRevisionGUID) {
                entry->Last = other;
                break;
            }
        }
    }
}

TFileCacheRecord* TWorkspaceFileCacheRecords::GetRecord(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return AsRecord(FItems[size_t(index)]);
}

TFileCacheRecord* TWorkspaceFileCacheRecords::FindRecord(const std::string& RevisionGUID) const {
    EnsureIndexes();
    const TGUIDEntry* entry = FByGUID.Find(RevisionGUID);
    return entry ? entry->Last : nullptr;
}

TFileCacheRecord* TWorkspaceFileCacheRecords::FindRecordByPath(const std::string& Path) const {
    if (Path.empty()) return nullptr;
    EnsureIndexes();
    TFileCacheRecord* const* holder = FByPath.Find(FileNameKey(Path));
    return holder ? *holder : nullptr;
}

TDateTime TWorkspaceFileCacheRecords::GetLastModified(const std::string& RevisionGUID) const {
    const TFileCacheRecord* record = FindRecord(RevisionGUID);
    return record ? record->LastModifiedLocal : 0;
}

bool TWorkspaceFileCacheRecords::NeedsDownload(const std::string& RevisionGUID, const std::string& Path) const {
    const TFileCacheRecord* record = FindRecord(RevisionGUID);
    return !(record && IsCurrent(*record) && SameFileName(record->FilePath, Path));
}

// ---- Changes -------------------------------------------------------------------------------

TFileCacheRecord* TWorkspaceFileCacheRecords::Append(const std::string& RevisionGUID) {
    EnsureIndexes();
    TFileCacheRecord* record = CreateSerializable<TFileCacheRecord>();
    record->DocumentRevisionGUID = RevisionGUID;
    Add(record);
    TGUIDEntry& entry = FByGUID.Slot(RevisionGUID);
    entry.Last = record;
    ++entry.Count;
    return record;
}

void TWorkspaceFileCacheRecords::ClaimPath(TFileCacheRecord* Record, const std::string& Path) {
    if (Path.empty()) return;
    TFileCacheRecord*& holder = FByPath.Slot(FileNameKey(Path));
    if (holder && holder != Record) holder->FilePath.clear();
    holder = Record;
}

void TWorkspaceFileCacheRecords::RemoveOwnCopy(const TFileCacheRecord& Record, const std::string& Path) {
    // Only a regular file inside the cache folder: a link, a FIFO or a folder someone put there
    // stays, and so does a file elsewhere.
    struct stat st {};
    if (Path.empty() || !IsPathInside(GetFileCacheFolder(), Path) || ::lstat(Path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    if (IsOwnCopy(Record, Path)) {
        DeleteFile(Path);
        return;
    }
    KeepChangedAside(Path, Path);
}

bool TWorkspaceFileCacheRecords::KeepChangedAside(const std::string& From, const std::string& Place) {
    const std::string kept = KeepAside(From, Place, NotUploadedLabel);
    if (!kept.empty()) {
        NoteKeptAside(Place, kept);
        return true;
    }
    // Gone meanwhile: nothing to keep.
    if (errno == ENOENT) return true;
    const int reason = errno;
    NoteNotKeptAside(Place, reason);
    errno = reason;
    return false;
}

void TWorkspaceFileCacheRecords::NoteKeptAside(const std::string& Place, const std::string& Kept) {
    FKept.push_back(KeptAsideNotice(Place, Kept));
}

void TWorkspaceFileCacheRecords::NoteNotKeptAside(const std::string& Place, int Error) {
    FKept.push_back(NotKeptAsideNotice(
        Place, Error == EEXIST ? "every name to keep them under is taken" : std::string(std::strerror(Error))));
}

void TWorkspaceFileCacheRecords::RecordFile(const std::string& RevisionGUID, const std::string& Path, TDateTime Date,
                                            TCopyKnown Known, const TCopyIdentity* Placed) {
    if (RevisionGUID.empty()) return;
    Lock();
    // The caller checked the record under its hold before it put the file at Path (a newer version
    // recorded meanwhile drops the copy). A hold lost since (its lock file removed or replaced) let
    // another host in to record a newer version and put its copy where this one went: what stands
    // at Path is then not known to be the recorded version.
    if (ChangedWhileHoldLost(RevisionGUID)) {
        RecordOvertaken(RevisionGUID, Path, Date);
        Unlock();
        return;
    }
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    if (record) {
        if (!SameFileName(record->FilePath, Path)) {
            // The old path is this record's alone: its own copy can go, the person's stays.
            const std::string key = FileNameKey(record->FilePath);
            if (TFileCacheRecord* const* held = FByPath.Find(key); held && *held == record) FByPath.Erase(key);
            RemoveOwnCopy(*record, record->FilePath);
            record->FilePath = Path;
        }
    } else {
        record = Append(RevisionGUID);
        record->FilePath = Path;
    }
    record->LastModifiedLocal = Date;
    record->LastDownloadLocal = Known == TCopyKnown::Current ? Date : 0;
    ClaimPath(record, Path);
    NoteCopy(RevisionGUID, Placed ? *Placed : DatedAsCopy(Path, Date) ? IdentityOf(Path) : TCopyIdentity{});
    FPending.insert(RevisionGUID);
    Save();
    Unlock();
}

void TWorkspaceFileCacheRecords::RecordOvertaken(const std::string& RevisionGUID, const std::string& Path,
                                                 TDateTime Date) {
    // The record as the other host left it. At Path it calls no copy current (the next request
    // fetches the newest version, over the cache's own copy); elsewhere, or gone, it stays, and
    // the file at Path, which no record claims, is never served nor deleted.
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    if (!record || !SameFileName(record->FilePath, Path)) return;
    record->LastModifiedLocal = std::max(record->LastModifiedLocal, Date);
    record->LastDownloadLocal = 0;
    // The copy this host put there is the cache's own; another host's there noted its own line.
    if (DatedAsCopy(Path, Date)) NoteCopy(RevisionGUID, IdentityOf(Path));
    FPending.insert(RevisionGUID);
    Save();
}

void TWorkspaceFileCacheRecords::SetLastModified(const std::string& RevisionGUID, TDateTime Date) {
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    // A listing taken before another host recorded a newer version does not take it back.
    if (record && record->LastModifiedLocal >= Date) return;
    if (!record) record = Append(RevisionGUID);
    record->LastModifiedLocal = Date;
    FPending.insert(RevisionGUID);
}

void TWorkspaceFileCacheRecords::DeleteRecord(int index) {
    const TFileCacheRecord* record = GetRecord(index);
    if (!record) return;
    RemoveOwnCopy(*record, record->FilePath);
    const std::string guid = record->DocumentRevisionGUID;
    FPending.insert(guid);
    Delete(index);
    if (!FindRecord(guid)) Copies().Drop(guid);
}

void TWorkspaceFileCacheRecords::ForgetCopy(const std::string& RevisionGUID) {
    Lock();
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    const bool current = record && IsCurrent(*record);
    if (current) {
        record->LastDownloadLocal = 0;
        FPending.insert(RevisionGUID);
    }
    if (current || (record && record->CurrentOnDisk) || FGoneCurrentOnDisk.count(RevisionGUID) != 0) Save();
    Unlock();
}

void TWorkspaceFileCacheRecords::Reconcile(const TLifeCycleIndex* Index) {
    if (!Index || WorkspaceGUID.empty()) return;
    IULB_Workspace* workspace = Index->Find<IULB_Workspace>(WideString(WorkspaceGUID));
    TAmazonFileProvider* provider = GetAmazonFileProvider();
    const TAmazonWorkspaceAccount* account = provider->GetAccount(workspace);
    if (!account) return;
    const std::unique_ptr<TAmazonBucket> bucket = provider->ListWorkspaceBucket(workspace);
    if (!bucket) return;
    Reconcile(*Index, *bucket, *account);
}

void TWorkspaceFileCacheRecords::Reconcile(const TLifeCycleIndex& Index, const TAmazonBucket& Bucket,
                                           const TAmazonAccount& Account) {
    Lock();
    EnsureIndexes();
    // The workspace's revisions are those that name it as their owner, so each one's object
    // key is made with this workspace's account.
    const TPostings& revisions =
        Index.Referencing(ULBFieldKeys().DocumentRevisionOwnerWorkspace, WideString(WorkspaceGUID).View());
    // The listing by exact key in a hash map: one pass over it instead of a search per revision.
    std::unordered_map<std::string_view, const TAmazonStoredObject*> listed;
    listed.reserve(Bucket.Objects.size());
    for (const auto& [key, object] : Bucket.Objects) listed.emplace(key, object.get());
    std::unordered_set<std::string> present;
    present.reserve(revisions.size());
    for (const int32_t i : revisions) {
        std::string guid = WideString(Index.GUIDAt(TULBList::DocumentRevisions, i)).ToUtf8();
        if (guid.empty()) continue;
        if (const auto object = listed.find(MakeObjectKey(Account, guid, true)); object != listed.end())
            SetLastModified(guid, object->second->LastModified);
        present.insert(std::move(guid));
    }
    // Records of revisions gone from the portal go with their copies. All records of one
    // revision go together, so the GUID index loses whole entries.
    const auto gone = std::stable_partition(FItems.begin(), FItems.end(), [&](TSerializable* item) {
        return present.count(AsRecord(item)->DocumentRevisionGUID) != 0;
    });
    for (auto it = gone; it != FItems.end(); ++it) {
        TFileCacheRecord* record = AsRecord(*it);
        RemoveOwnCopy(*record, record->FilePath);
        NoteGone(record);
        Unindex(record);
        FPending.insert(record->DocumentRevisionGUID);
        Copies().Drop(record->DocumentRevisionGUID);
    }
    std::vector<TSerializable*> removed(gone, FItems.end());
    FItems.erase(gone, FItems.end());
    for (TSerializable* item : removed) item->Destroy();
    Save();
    Unlock();
}

}  // namespace velmora
