#include "src/documents/FileCacheManager.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/PartFiles.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/FileCopy.h"
#include "src/documents/UploadFileStream.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace velmora {

namespace {

std::unique_ptr<TFileCacheManager> Instance;

// Freed at the module's unload, after everything that may still ask the cache.
TUnitStartupRegistrar FreeOnUnload(TStartupStep::FileCache, "FileCacheManager", nullptr, &FreeFileCacheManager);

std::string Text(const WideString& Value) { return Value.ToUtf8(); }

bool MakeFolder(const std::string& Folder) {
    try {
        return DirectoryExists(Folder) || ForceDirectories(Folder);
    } catch (const Exception&) {
        return false;
    }
}

// What stands at a name, never followed: nothing, a regular file, or anything else (a folder, a
// link, a FIFO, a name that cannot be looked at).
enum class TStanding { Nothing, File, Other };

TStanding StandingAt(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return errno == ENOENT ? TStanding::Nothing : TStanding::Other;
    return S_ISREG(st.st_mode) ? TStanding::File : TStanding::Other;
}

// The places a revision's cached file may take: its path (place 0), then a sub-folder of its own
// beside it named after the revision (numbered from place 2 on, when that is taken as well), so
// the file keeps its name.
constexpr int PlaceCount = 10;

std::string PlaceOf(const std::string& Path, const std::string& RevisionGUID, int Place) {
    if (Place == 0) return Path;
    return ExtractFilePath(Path) + Text(SafeLocalName(WideString(RevisionGUID).View())) +
           (Place > 1 ? " (" + std::to_string(Place) + ")" : "") + PathDelim + ExtractFileName(Path);
}

// Holds a list's index lock for a scope.
class TIndexLock {
public:
    explicit TIndexLock(TWorkspaceFileCacheRecords& Records) : FRecords(Records) { FRecords.Lock(); }
    ~TIndexLock() { FRecords.Unlock(); }
    TIndexLock(const TIndexLock&) = delete;
    TIndexLock& operator=(const TIndexLock&) = delete;

private:
    TWorkspaceFileCacheRecords& FRecords;
};

// Renames From to To only while nothing stands at To; false with errno set (EEXIST: taken).
// Under the index's lock: where the file system has neither the exclusive rename nor hard links,
// the name is seen free and then taken, and every host that writes there holds the lock.
bool RenameNoReplace(const std::string& From, const std::string& To) { return RenameFile(From, To); }

// The file system has no such rename (NFS, SMB, FUSE answer EINVAL).
bool RenameFlagRefused(int Error) { return Error == EINVAL || Error == ENOSYS || Error == EOPNOTSUPP; }

// Whether the regular file at Path, where Record's copy is, may give way to Part without losing a
// byte of the person's: it is the cache's own copy, or it holds the very bytes Part holds (the
// stored version: the person's edits a host uploaded and then ended before its record said so).
bool GivesWay(TWorkspaceFileCacheRecords& Records, const TFileCacheRecord& Record, const std::string& Path,
              const std::string& Part) {
    return Records.IsOwnCopy(Record, Path) || (!Part.empty() && SameBytes(Path, Part));
}

// Dates the open part file with the object's time (CopyTime) and flushes it, its bytes with it;
// false with the reason.
bool StampPart(int Fd, const std::string& Part, TDateTime Date, std::string& Error) {
    const timespec time = CopyTime(Date);
    const timespec times[2] = {time, time};
    const bool stamped = Fd >= 0 && ::futimens(Fd, times) == 0 && ::fsync(Fd) == 0;
    if (!stamped) Error = "Cannot write \"" + Part + "\": " + std::strerror(errno);
    return stamped;
}

// Whether two looks at a name saw the same file, unchanged.
bool SameLook(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size &&
           A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec &&
           A.st_ctim.tv_sec == B.st_ctim.tv_sec && A.st_ctim.tv_nsec == B.st_ctim.tv_nsec;
}

// A handle closed at the end of its scope.
class THeldFile {
public:
    explicit THeldFile(int Fd) : FFd(Fd) {}
    ~THeldFile() {
        if (FFd >= 0) ::close(FFd);
    }
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Under the lock: whether another host recorded a newer version of the revision than Date since
// the record knew KnownBefore (its GET or upload came after this one's): the copy of Date is then
// not recorded, and the record's dates stay.
bool NewerRecorded(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID, TDateTime Date,
                   const TDateTime* KnownBefore) {
    Records.KeepLock();
    const TFileCacheRecord* known = Records.FindRecord(RevisionGUID);
    return KnownBefore && known && known->LastModifiedLocal > *KnownBefore && Date < known->LastModifiedLocal;
}

}  // namespace

TFileCacheManager::TFileCacheManager()
    : FIndexSource([] { return LifeCycleManagerInstance()->Index(); }) {}

TFileCacheManager::~TFileCacheManager() {
    if (FSaveHolds == 0) return;
    for (auto& [guid, records] : FWorkspaces) records->Silence();
    HoldAll(false);
}

TWorkspaceFileCacheRecords* TFileCacheManager::GetWorkspaceRecords(const std::string& WorkspaceGUID) {
    auto it = FWorkspaces.find(WorkspaceGUID);
    if (it == FWorkspaces.end()) {
        it = FWorkspaces.emplace(WorkspaceGUID, TWorkspaceFileCacheRecords::Create(WorkspaceGUID)).first;
        if (FSaveHolds > 0) it->second->HoldSaves(true);
    }
    return it->second.get();
}

void TFileCacheManager::HoldAll(bool Held) {
    for (auto& [guid, records] : FWorkspaces) records->HoldSaves(Held);
}

void TFileCacheManager::HoldSaves() {
    if (FSaveHolds++ == 0) HoldAll(true);
}

void TFileCacheManager::ReleaseSaves() {
    if (FSaveHolds > 0 && --FSaveHolds == 0) {
        HoldAll(false);
        ShowUntold();
    }
}

TFileCacheSaveHold::TFileCacheSaveHold() : FManager(GetFileCacheManager()) { FManager->HoldSaves(); }

TFileCacheSaveHold::~TFileCacheSaveHold() {
    if (Instance.get() == FManager) FManager->ReleaseSaves();
}

const std::string& TFileCacheManager::CacheFolder() {
    if (FCacheFolder.empty()) FCacheFolder = GetFileCacheFolder();
    return FCacheFolder;
}

void TFileCacheManager::GetLocalPath(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, std::string& Path) {
    ResolvePath(Revision, Workspace, {}, Path);
}

void TFileCacheManager::ResolvePath(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                    const std::string& Adopt, std::string& Path) {
    Path.clear();
    if (!Revision || !Workspace) return;
    const TLifeCycleIndexPtr index = Index();
    const std::string& root = CacheFolder();
    std::string folder = root + Text(SafeLocalName(FieldText(Workspace, &IULB_Workspace::GetWorkspaceName).View()));
    const std::string folderPath =
        DocumentFolderLocalPath(index.get(), FieldText(Revision, &IULB_DocumentRevision::GetDocumentFolderGUID));
    if (!folderPath.empty()) folder += PathDelim + folderPath;
    WideString fileName;
    DocumentRevisionLocalFileName(Revision, fileName);
    const std::string path = IncludeTrailingPathDelimiter(folder) + Text(fileName);
    if (!IsPathInside(root, path)) return;
    // A path belongs to one revision: another revision's record may claim it (a document of the
    // folder with the same file name), or a file no record knows may stand there (the person's,
    // or one another host cached). Such a path is never written; the revision takes the first
    // free place of its own, and its record finds it there again.
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)));
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    const TFileCacheRecord* own = records->FindRecord(guid);
    // Where its record has it, while that is one of its places and holds nothing but a file.
    std::string ownPlace;
    if (own && !own->FilePath.empty())
        for (int n = 0; n < PlaceCount && ownPlace.empty(); ++n)
            if (const std::string place = PlaceOf(path, guid, n); SameFileName(place, own->FilePath)) ownPlace = place;
    const TStanding ownStanding = ownPlace.empty() ? TStanding::Other : StandingAt(ownPlace);
    // A file standing there stands in folders that exist: none is looked at or made (every
    // request of a cached copy comes this way).
    if (ownStanding == TStanding::File) {
        Path = ownPlace;
        return;
    }
    // Its file at its recorded place and under a second name at one of its places here: a move
    // along by link and unlink whose host ended between the two. That place is taken, and the move
    // finished there (MoveAlong).
    if (struct stat st {}; ownPlace.empty() && own && !own->FilePath.empty() &&
                           ::lstat(own->FilePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink >= 2)
        for (int n = 0; n < PlaceCount; ++n)
            if (const std::string place = PlaceOf(path, guid, n);
                !records->FindRecordByPath(place) && TwoNamesOfOneFile(own->FilePath, place)) {
                Path = place;
                return;
            }
    // Made with every missing level, the cache folder's own included. A folder that cannot be
    // made is the caller's to report.
    if (!MakeFolder(folder)) {
        Path = path;
        return;
    }
    if (ownStanding == TStanding::Nothing && MakeFolder(ExtractFileDir(ownPlace))) {
        Path = ownPlace;
        return;
    }
    // Its file gone from where its record has it, and a file no record claims at its path: what a
    // host ended between moving the file along and writing the index left there. Taken as the
    // place, so the gate keeps that file aside and tells the person rather than leave it unknown.
    if (own && !own->FilePath.empty() && StandingAt(own->FilePath) == TStanding::Nothing &&
        StandingAt(path) == TStanding::File && !records->FindRecordByPath(path) && !SameFileName(path, Adopt)) {
        Path = path;
        return;
    }
    for (int n = 0; n < PlaceCount; ++n) {
        const std::string place = PlaceOf(path, guid, n);
        if (records->FindRecordByPath(place)) continue;
        const TStanding standing = StandingAt(place);
        if (!(standing == TStanding::Nothing || (standing == TStanding::File && SameFileName(place, Adopt))) ||
            !MakeFolder(ExtractFileDir(place)))
            continue;
        Path = place;
        return;
    }
}

bool TFileCacheManager::MarkStale(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                  const std::string& RevisionGUID, std::string& Error, TCopyState* Before) {
    const std::string owner = OwnerOf(Revision, Workspace);
    if (owner.empty() || RevisionGUID.empty()) return true;
    return GetWorkspaceRecords(owner)->MarkStale(RevisionGUID, Error, Before);
}

void TFileCacheManager::RestoreCopy(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                    const std::string& RevisionGUID, const TCopyState& Before) {
    const std::string owner = OwnerOf(Revision, Workspace);
    if (!owner.empty() && !RevisionGUID.empty()) GetWorkspaceRecords(owner)->RestoreCopy(RevisionGUID, Before);
}

std::string TFileCacheManager::OwnerOf(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace) {
    std::string owner;
    if (Revision) owner = Text(FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    if (owner.empty() && Workspace) owner = Text(FieldText(Workspace, &IULB_Workspace::GetGUID));
    return owner;
}

void TFileCacheManager::TellKept(TWorkspaceFileCacheRecords& Records) {
    for (std::string& notice : Records.TakeKeptNotices()) FUntold.push_back(std::move(notice));
    // A box pumps messages: while saves are held (the transactions engine handling an answer) the
    // notices wait for the hold to end.
    if (FSaveHolds == 0) ShowUntold();
}

void TFileCacheManager::ShowUntold() {
    for (auto& [guid, records] : FWorkspaces)
        for (const std::string& error : records->TakeUntold()) ShowErrorMessage(error);
    std::vector<std::string> untold;
    untold.swap(FUntold);
    for (const std::string& notice : untold) ShowInformationMessage(notice);
}

void TFileCacheManager::MoveAlong(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID,
                                  const std::string& Path) {
    const TFileCacheRecord* record = Records.FindRecord(RevisionGUID);
    if (!record || record->FilePath.empty() || SameFileName(record->FilePath, Path)) return;
    // The revision's file, the person's changes in it included, goes where the revision now is.
    const std::string from = record->FilePath;
    if (StandingAt(from) != TStanding::File) return;
    // A move by link and unlink whose host ended between the two left the file at both names: the
    // old one goes.
    const bool cutShort = !Records.FindRecordByPath(Path) && TwoNamesOfOneFile(from, Path);
    if (!cutShort && StandingAt(Path) != TStanding::Nothing) return;
    struct stat before {};
    const bool own = ::lstat(from.c_str(), &before) == 0 && Records.IsOwnCopy(*record, from);
    // Held across the move: the copy is known by the file moved, not by what the name leads to
    // when the record is written.
    const int moved = own ? ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (cutShort ? ::unlink(from.c_str()) != 0 : !RenameNoReplace(from, Path)) {
        if (moved >= 0) ::close(moved);
        return;
    }
    // A folder that cannot be flushed may lose the move at a power cut: as with a copy placed
    // there, the record follows the file but calls no copy current, and its next use fetches again.
    const bool flushed = FlushFolder(ExtractFileDir(Path));
    // A rename moves the file's change time: what it is known by now. Its bytes are those known
    // before.
    struct stat held {};
    TCopyIdentity identity;
    if (moved >= 0 && ::fstat(moved, &held) == 0 && held.st_ino == before.st_ino && held.st_dev == before.st_dev &&
        SameContents(before, Path)) {
        const TCopyIdentity* known = Records.KnownCopy(RevisionGUID);
        const bool digested = known && known->Own && known->Digested;
        identity = IdentityOfOpen(moved, digested ? &known->Digest : nullptr, digested ? known->Kind : TDigestKind::Bytes);
    }
    if (moved >= 0) ::close(moved);
    Records.MovePlace(RevisionGUID, Path, identity);
    if (!flushed) Records.ForgetCopy(RevisionGUID);
}

bool TFileCacheManager::ClearPlace(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID,
                                   const std::string& Path, const std::string& Part, TPlaceAnswer* Answer) {
    struct stat asked {};
    // Nothing there, or what is no regular file (a link, a FIFO, a folder): nothing to clear.
    if (::lstat(Path.c_str(), &asked) != 0 || !S_ISREG(asked.st_mode)) return true;
    const TFileCacheRecord* record = Records.FindRecord(RevisionGUID);
    if (record && SameFileName(record->FilePath, Path) && GivesWay(Records, *record, Path, Part)) {
        if (Answer) *Answer = {true, false, asked};
        return true;
    }
    // Not the cache's copy of a stored version: the person's, kept under a name that says so; one
    // that cannot be stays where it is, and nothing goes over it.
    if (Answer) Answer->KeptAside = true;
    return Records.KeepChangedAside(Path, Path);
}

bool TFileCacheManager::Publish(TWorkspaceFileCacheRecords& Records, const std::string& RevisionGUID,
                                const std::string& Part, const std::string& Path, std::string& Error,
                                bool& NotKept, const TPlaceAnswer* Answer) {
    NotKept = false;
    const TFileCacheRecord* record = Records.FindRecord(RevisionGUID);
    struct stat own {};
    // The copy put aside on a file system without the exchange, deleted once Part has the place.
    std::string aside;
    if (record && SameFileName(record->FilePath, Path) && ::lstat(Path.c_str(), &own) == 0 &&
        S_ISREG(own.st_mode) &&
        ((Answer && Answer->GivesWay && SameLook(Answer->Asked, own)) || GivesWay(Records, *record, Path, Part))) {
        // The cache's own copy is swapped out in one step, then deleted once it is seen to be
        // that copy still (its name moved, nothing else); a change the person made meanwhile is
        // kept. Under the part's name it holds the part's lock, so no sweep of another host takes it.
        const int ownLock = LockForPart(Path);
        if (::renameat2(AT_FDCWD, Part.c_str(), AT_FDCWD, Path.c_str(), RENAME_EXCHANGE) == 0) {
            KeepPartLock(ownLock, Part);
            if (RetireCopy(Records, Part, Path, own)) return true;
            // A change that cannot be kept aside goes back to its place; Part is not placed. The
            // names were just swapped, so swapping them back fails only when one of them went:
            // then Part keeps the place and the person is told where the change is.
            const int reason = errno;
            if (::renameat2(AT_FDCWD, Part.c_str(), AT_FDCWD, Path.c_str(), RENAME_EXCHANGE) != 0) {
                Records.NoteKeptAside(Path, Part);
                return true;
            }
            NotKept = true;
            Error = "Cannot put the file at \"" + Path + "\": " + std::strerror(reason);
            return false;
        }
        // Without the exchange: the own copy goes to a private name first, and Part into the
        // place it freed.
        const bool noExchange = RenameFlagRefused(errno);
        if (ownLock >= 0) ::close(ownLock);
        std::string unused;
        const int fd = noExchange ? CreatePartFile(Path, aside, unused) : -1;
        if (fd >= 0) {
            ::close(fd);
            const int asideLock = LockForPart(Path);
            const bool moved = ::rename(Path.c_str(), aside.c_str()) == 0;
            if (moved) {
                KeepPartLock(asideLock, aside);
            } else if (asideLock >= 0) {
                ::close(asideLock);
            }
            if (!moved) {
                ::unlink(aside.c_str());
                aside.clear();
            } else if (!SameContents(own, aside)) {
                if (!RetireCopy(Records, aside, Path, own)) {
                    // Back to its place, Part not placed.
                    const int reason = errno;
                    if (!RenameNoReplace(aside, Path)) Records.NoteKeptAside(Path, aside);
                    NotKept = true;
                    Error = "Cannot put the file at \"" + Path + "\": " + std::strerror(reason);
                    return false;
                }
                aside.clear();
            }
        }
    }
    // Into a free place only: what came there meanwhile (a host that does not take the lock) is
    // kept aside as well.
    bool placed = false;
    for (int attempt = 0; attempt < 2 && !placed; ++attempt) {
        if (!ClearPlace(Records, RevisionGUID, Path, Part)) {
            NotKept = true;
            break;
        }
        if (!(placed = RenameNoReplace(Part, Path)) && errno != EEXIST) break;
    }
    const int reason = errno;
    if (!aside.empty()) {
        // The own copy goes, or back to its place when Part could not have it.
        if (placed || !RenameNoReplace(aside, Path)) ::unlink(aside.c_str());
    }
    if (!placed) Error = "Cannot put the file at \"" + Path + "\": " + std::strerror(reason);
    return placed;
}

bool TFileCacheManager::RetireCopy(TWorkspaceFileCacheRecords& Records, const std::string& Aside,
                                   const std::string& Place, const struct stat& Own) {
    if (SameContents(Own, Aside)) {
        ::unlink(Aside.c_str());
        return true;
    }
    return Records.KeepChangedAside(Aside, Place);
}

bool TFileCacheManager::PlaceFile(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace, const std::string& Part,
                                  TDateTime Date, bool Stamped, std::string& Path, std::string& Error,
                                  const TDateTime* KnownBefore, bool* Older, const uint64_t* Digest) {
    Path.clear();
    if (Older) *Older = false;
    FPlaceTold = false;
    FPlacedUnflushed = false;
    // Held open until the record is written: the copy is known by the file placed, not by what its
    // place's name leads to by then (a person's edit made meanwhile is theirs).
    const THeldFile part(::open(Part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat before {};
    if (part.Fd() < 0 || ::fstat(part.Fd(), &before) != 0 || !S_ISREG(before.st_mode)) {
        Error = "Cannot read \"" + Part + "\": " + std::strerror(part.Fd() < 0 ? errno : EINVAL);
        return false;
    }
    if (!Stamped && (!StampPart(part.Fd(), Part, Date, Error) || ::fstat(part.Fd(), &before) != 0)) return false;
    // Bytes that came by no digested way are read once here, under the part's own name.
    uint64_t digest = 0;
    if (Digest)
        digest = *Digest;
    else if (!DigestOfOpen(part.Fd(), digest)) {
        Error = "Cannot read \"" + Part + "\": " + std::strerror(errno);
        return false;
    }
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)));
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    // The place is chosen on the index as it is then: another host may have taken the one chosen
    // before the transfer. A file of the person's there is kept aside and the person told before
    // anything else happens, so a host that ends meanwhile has told them; with nothing to tell,
    // the copy takes the place in the same hold of the lock, on what was found there.
    bool placed = false;
    for (const bool publish : {false, true}) {
        bool ended = false;
        {
            TIndexLock lock(*records);
            std::string path;
            ResolvePath(Revision, Workspace, {}, path);
            if (path.empty() || !DirectoryExists(ExtractFileDir(path))) {
                Error = "The revision's file has no place in the file cache.";
                break;
            }
            MoveAlong(*records, guid, path);
            TPlaceAnswer answer;
            if (!publish && !ClearPlace(*records, guid, path, Part, &answer)) {
                Error = "Cannot put the file at \"" + path + "\": " + std::strerror(errno);
                FPlaceTold = true;
                break;
            }
            if (publish || !answer.KeptAside) {
                ended = true;
                // Another host recorded a newer version meanwhile: this copy is dropped.
                if (NewerRecorded(*records, guid, Date, KnownBefore)) {
                    if (Older) *Older = true;
                    Error = "A newer version of the file was recorded meanwhile.";
                    break;
                }
                if ((placed = Publish(*records, guid, Part, path, Error, FPlaceTold, publish ? nullptr : &answer))) {
                    // The file placed, as the placement left it: its size and date still those
                    // it had as a part (else changed already, and not the cache's own).
                    struct stat after {};
                    TCopyIdentity identity;
                    if (::fstat(part.Fd(), &after) == 0 && after.st_size == before.st_size &&
                        after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
                        identity = IdentityOfOpen(part.Fd(), &digest);
                    // On the disk before the index names it current. A folder that cannot be flushed
                    // is a failed write: the copy stays known as the cache's own, but not current.
                    placed = FlushFolder(ExtractFileDir(path));
                    if (!placed) {
                        Error = "Cannot write \"" + ExtractFileDir(path) + "\": " + std::strerror(errno);
                        FPlacedUnflushed = true;
                    }
                    records->RecordFile(guid, path, Date, placed ? TCopyKnown::Current : TCopyKnown::NotCurrent,
                                        &identity);
                    if (placed) Path = path;
                }
            }
        }
        TellKept(*records);
        if (ended) break;
    }
    // What a pass that ended early noted.
    TellKept(*records);
    return placed;
}

bool TFileCacheManager::GetCachedFile(bool Force, IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                      std::string& Error, std::string& LocalPath, bool* PlaceFailed) {
    LocalPath.clear();
    if (PlaceFailed) *PlaceFailed = false;
    if (!Revision || !Workspace) return false;
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)));
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    std::string path;
    // Unforced, a copy its record calls current that stands where the record has it changes
    // nothing: served from the index as the disk holds it, without the index's lock, which only
    // writes need (another host replaces the index whole, never in place, and the lock would be
    // let go before the caller opens the file anyway).
    if (!Force) {
        records->SyncWithJournal();
        GetLocalPath(Revision, Workspace, path);
        if (!path.empty() && !records->NeedsDownload(guid, path) && StandingAt(path) == TStanding::File) {
            LocalPath = path;
            return true;
        }
    }
    bool current = false;
    TDateTime known = 0;
    {
        TIndexLock lock(*records);
        known = records->GetLastModified(guid);
        GetLocalPath(Revision, Workspace, path);
        if (!path.empty()) {
            // A place that changed takes the revision's file along rather than a new download.
            if (DirectoryExists(ExtractFileDir(path))) MoveAlong(*records, guid, path);
            current = !Force && !records->NeedsDownload(guid, path) && FileExists(path);
        }
    }
    TellKept(*records);
    if (path.empty()) {
        Error = "The revision's file has no place in the file cache.";
        if (PlaceFailed) *PlaceFailed = true;
        return false;
    }
    if (current) {
        LocalPath = path;
        return true;
    }
    if (!DirectoryExists(ExtractFileDir(path))) {
        Error = "Cannot create folder \"" + ExtractFileDir(path) + "\"";
        if (PlaceFailed) *PlaceFailed = true;
        return false;
    }
    // A fetched copy that found no place was said once; the requests after it (the previews ask
    // at every selection) give the same reason without a transfer, until the object's time the
    // record knows changes or the request is forced.
    if (const auto failed = FPlaceFailures.find(guid);
        !Force && failed != FPlaceFailures.end() && failed->second.Known == records->GetLastModified(guid)) {
        Error = failed->second.Error;
        if (PlaceFailed) *PlaceFailed = !failed->second.Told;
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Into a file of its own first: the place takes it only through PlaceFile.
        std::string part;
        const TTakenPartsRelease release;
        const int fd = CreatePartFile(path, part, Error);
        if (fd < 0) {
            // No room beside the place, or a folder that cannot be written: no place for the copy,
            // said once and not tried at each selection, as a copy that found none.
            FPlaceFailures[guid] = {records->GetLastModified(guid), Error, false};
            if (PlaceFailed) *PlaceFailed = true;
            return false;
        }
        ::close(fd);
        // An answer without a Last-Modified dates the copy by the time it was fetched. Its bytes
        // are digested as they are written, and flushed once, when the copy is dated (PlaceFile).
        TDateTime date = Now();
        int localError = 0;
        TPassingDigest passed;
        TS3FetchedFile fetched;
        fetched.Digest = &passed;
        fetched.Flush = false;
        if (GetAmazonFileProvider()->GetFile(true, Workspace, guid, part, date, Error, fetched, &localError) != 1) {
            ::unlink(part.c_str());
            // Bytes the cache could not write (its disk full, a quota, a read-only file system, a
            // file too large) are its own trouble: said once and not fetched again at each
            // selection, as a copy that found no place. The network's or the store's failure is
            // tried again at the next request.
            if (localError != 0) {
                FPlaceFailures[guid] = {records->GetLastModified(guid), Error, false};
                if (PlaceFailed) *PlaceFailed = true;
            }
            return false;
        }
        struct stat got {};
        const bool whole = ::lstat(part.c_str(), &got) == 0 && passed.Whole(got.st_size);
        const uint64_t digest = passed.Value();
        bool older = false;
        const bool placed = PlaceFile(Revision, Workspace, part, date, false, LocalPath, Error, &known, &older,
                                      whole ? &digest : nullptr);
        if (placed) {
            FPlaceFailures.erase(guid);
            return true;
        }
        ::unlink(part.c_str());
        if (!older) {
            // A copy in place whose folder could not be flushed found its place: the next
            // request fetches again rather than repeating a disk's passing failure.
            if (!FPlacedUnflushed) FPlaceFailures[guid] = {records->GetLastModified(guid), Error, FPlaceTold};
            // A file that could not be kept aside was said with the other notices.
            if (PlaceFailed) *PlaceFailed = !FPlaceTold;
            return false;
        }
        // Another host recorded a newer version while this one was fetched: its copy, when
        // current, else that version.
        {
            TIndexLock lock(*records);
            known = records->GetLastModified(guid);
            GetLocalPath(Revision, Workspace, path);
            current = !path.empty() && !records->NeedsDownload(guid, path) && FileExists(path);
        }
        if (current) {
            LocalPath = path;
            return true;
        }
    }
    return false;
}

TDateTime TFileCacheManager::GetLastModified(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace) {
    if (!Revision || !Workspace) return 0;
    return GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)))
        ->GetLastModified(Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID)));
}

void TFileCacheManager::NotStored(const std::string& WorkspaceGUID, const std::string& RevisionGUID,
                                  const std::string& Reason) {
    // The upload stands, so whatever the cache holds for the revision is an earlier version the
    // store no longer has: its record stops calling it current (the file stays, and so does the
    // revision's place) and its next use downloads the object.
    if (!WorkspaceGUID.empty()) GetWorkspaceRecords(WorkspaceGUID)->ForgetCopy(RevisionGUID);
    std::fprintf(stderr, "Velmora: the uploaded file was not put into the file cache: %s\n", Reason.c_str());
}

void TFileCacheManager::StoreFile(IULB_DocumentRevision* Revision, TUploadFileStream& Sent, TDateTime Date) {
    if (!Revision) return;
    const TLifeCycleIndexPtr index = Index();
    if (!index) return;
    const WideString owner = FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID);
    IULB_Workspace* workspace = index->Find<IULB_Workspace>(owner);
    if (!workspace) return;
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(owner));
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    // The uploaded file itself at a place of the revision is its copy already.
    std::string path;
    TDateTime known = 0;
    {
        TIndexLock lock(*records);
        known = records->GetLastModified(guid);
        ResolvePath(Revision, workspace, Sent.FileName(), path);
    }
    if (path.empty()) return;
    const timespec time = CopyTime(Date);
    // Whether the file still is the version the upload sent: asked once the copy is whole, so a
    // change before or during the copy is seen too.
    bool changed = false;
    if (SameFileName(path, Sent.FileName())) {
        // The record is of what the cache path holds now, dated as every copy of the cache.
        changed = !Sent.Unchanged() || !Sent.StillAtItsName();
        const timespec times[2] = {time, time};
        if (!changed && (::futimens(Sent.Handle(), times) != 0 || ::fsync(Sent.Handle()) != 0)) {
            NotStored(Text(owner), guid, "Cannot date \"" + path + "\": " + std::strerror(errno));
            return;
        }
        if (!changed) {
            // Known by the file sent and the digest of its bytes as they were sent.
            uint64_t sent = 0;
            const bool digested = Sent.SentDigest(sent);
            const TCopyIdentity identity = IdentityOfOpen(Sent.Handle(), digested ? &sent : nullptr);
            {
                TIndexLock lock(*records);
                // Another host stored and recorded a newer version meanwhile: the record keeps it.
                if (!NewerRecorded(*records, guid, Date, &known))
                    records->RecordFile(guid, path, Date, TCopyKnown::Current, &identity);
            }
            TellKept(*records);
            return;
        }
    } else {
        std::string error, part;
        const TTakenPartsRelease release;
        const bool copied = CopyOpenFileToPart(Sent.Handle(), Sent.FileName(), path, part, error, &time);
        changed = !Sent.Unchanged();
        bool older = false;
        if (copied && !changed) {
            // The copy holds the bytes sent (the file is still the version it was when opened).
            uint64_t sent = 0;
            const bool digested = Sent.SentDigest(sent);
            std::string placed;
            if (PlaceFile(Revision, workspace, part, Date, true, placed, error, &known, &older,
                          digested ? &sent : nullptr))
                return;
        }
        if (copied) ::unlink(part.c_str());
        // Another host stored and recorded a newer version meanwhile: the cache keeps that one.
        if (older) return;
        if (!changed) {
            NotStored(Text(owner), guid, error);
            return;
        }
    }
    // The store holds the version sent, which no file here is any more.
    records->ForgetCopy(guid);
    std::fprintf(stderr, "Velmora: \"%s\" changed after it was uploaded; the file cache keeps no copy of it.\n",
                 Sent.FileName().c_str());
    // Saved again at the cache path itself, the later version is the person's own work: the
    // revision's next use downloads the stored version there, so the later one is kept beside it.
    // A file no longer there (removed or moved away by then) has nothing to keep.
    if (SameFileName(path, Sent.FileName())) {
        std::string keptAs;
        int reason = 0;
        {
            TIndexLock lock(*records);
            keptAs = KeepAside(path, path, "saved after upload");
            reason = errno;
        }
        errno = reason;
        if (!keptAs.empty())
            std::fprintf(stderr, "Velmora: its later version is kept as \"%s\".\n", keptAs.c_str());
        else if (errno != ENOENT) {
            std::fprintf(stderr, "Velmora: \"%s\" could not be kept aside: %s\n", path.c_str(), std::strerror(errno));
            records->NoteNotKeptAside(path, reason);
            TellKept(*records);
        }
    }
}

void TFileCacheManager::StoreFile(IULB_DocumentRevision* Revision, const std::string& SourceFile, TDateTime Date) {
    if (!Revision || SourceFile.empty() || !FileExists(SourceFile)) return;
    std::unique_ptr<TUploadFileStream> source;
    try {
        source = std::make_unique<TUploadFileStream>(SourceFile);
    } catch (const Exception& e) {
        NotStored(Text(FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID)),
                  Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID)), e.Message());
        return;
    }
    StoreFile(Revision, *source, Date);
}

void TFileCacheManager::Reconcile(const std::string& WorkspaceGUID) {
    if (WorkspaceGUID.empty()) return;
    const TLifeCycleIndexPtr index = Index();
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(WorkspaceGUID);
    records->Reconcile(index.get());
    TellKept(*records);
}

TFileCacheManager* GetFileCacheManager() {
    if (!Instance) Instance = std::make_unique<TFileCacheManager>();
    return Instance.get();
}

void FreeFileCacheManager() { Instance.reset(); }

}  // namespace velmora
