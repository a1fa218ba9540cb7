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

#include <sys/stat.h>

#include <algorithm>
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

// Something other than a regular file (or nothing) at Path, never followed.
bool IsRegular(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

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
    ShowErrorMessage(Message);
}

void TWorkspaceFileCacheRecords::Load() {
    Clear();
    FGoneCurrentOnDisk.clear();
    const std::string fileName = GetIndexFileName();
    if (!FileExists(fileName)) return;
    std::string error;
    if (!LoadCacheList(fileName, *this, &error)) {
        Clear();
        // The reader names the file when it moved it aside; otherwise this does.
        ReportError(error.rfind("The file \"", 0) == 0 ? error
                                                        : "The file \"" + fileName + "\" could not be read: " + error);
        return;
    }
    // Only the cache's own files are ever served or deleted: a record pointing elsewhere (an
    // edited or damaged index) goes, and its file stays where it is.
    const std::string folder = GetFileCacheFolder();
    const auto outside = std::remove_if(FItems.begin(), FItems.end(), [&](TSerializable* item) {
        const std::string& path = AsRecord(item)->FilePath;
        if (path.empty() || IsPathInside(folder, path)) return false;
        item->Destroy();
        return true;
    });
    if (outside != FItems.end()) {
        FItems.erase(outside, FItems.end());
        BuildIndexes();
    }
    // Records dropped here are dropped by every reader of the file.
    NoteWritten();
}

void TWorkspaceFileCacheRecords::Save() {
    FUnsaved = FSavesHeld;
    if (FSavesHeld) return;
    std::string error;
    if (!Write(error)) ReportError("The file \"" + GetIndexFileName() + "\" could not be written: " + error);
}

bool TWorkspaceFileCacheRecords::Write(std::string& Error) {
    if (!SaveCacheList(GetIndexFileName(), *this, &Error)) return false;
    FUnsaved = false;
    NoteWritten();
    return true;
}

void TWorkspaceFileCacheRecords::NoteWritten() {
    FGoneCurrentOnDisk.clear();
    for (TSerializable* item : FItems) AsRecord(item)->CurrentOnDisk = IsCurrent(*AsRecord(item));
}

void TWorkspaceFileCacheRecords::NoteGone(const TFileCacheRecord* Record) {
    if (Record->CurrentOnDisk) FGoneCurrentOnDisk.insert(Record->DocumentRevisionGUID);
}

bool TWorkspaceFileCacheRecords::MarkStale(const std::string& RevisionGUID, std::string& Error) {
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    const bool current = record && IsCurrent(*record);
    const TDateTime downloaded = current ? record->LastDownloadLocal : 0;
    if (current) record->LastDownloadLocal = 0;
    // What the file does not say current needs no write first (a held list stays held).
    if (!(record && record->CurrentOnDisk) && FGoneCurrentOnDisk.count(RevisionGUID) == 0) return true;
    std::string reason;
    if (Write(reason)) return true;
    if (current) record->LastDownloadLocal = downloaded;
    Error = "The index of the file cache \"" + GetIndexFileName() + "\" cannot be written: " + reason;
    return false;
}

void TWorkspaceFileCacheRecords::HoldSaves(bool Held) {
    FSavesHeld = Held;
    if (!Held && FUnsaved) Save();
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

void TWorkspaceFileCacheRecords::DeleteCachedFile(const std::string& Path) const {
    // Only a copy the cache wrote: a link, a FIFO or a folder someone put there stays.
    if (!Path.empty() && IsPathInside(GetFileCacheFolder(), Path) && IsRegular(Path)) DeleteFile(Path);
}

void TWorkspaceFileCacheRecords::RecordFile(const std::string& RevisionGUID, const std::string& Path, TDateTime Date) {
    if (RevisionGUID.empty()) return;
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    if (record) {
        if (!SameFileName(record->FilePath, Path)) {
            // The old path is this record's alone, so its copy can go.
            const std::string key = FileNameKey(record->FilePath);
            if (TFileCacheRecord* const* held = FByPath.Find(key); held && *held == record) FByPath.Erase(key);
            DeleteCachedFile(record->FilePath);
            record->FilePath = Path;
        }
    } else {
        record = Append(RevisionGUID);
        record->FilePath = Path;
    }
    record->LastModifiedLocal = Date;
    record->LastDownloadLocal = Date;
    ClaimPath(record, Path);
    Save();
}

void TWorkspaceFileCacheRecords::SetLastModified(const std::string& RevisionGUID, TDateTime Date) {
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    if (!record) record = Append(RevisionGUID);
    record->LastModifiedLocal = Date;
}

void TWorkspaceFileCacheRecords::DeleteRecord(int index) {
    const TFileCacheRecord* record = GetRecord(index);
    if (!record) return;
    DeleteCachedFile(record->FilePath);
    Delete(index);
}

void TWorkspaceFileCacheRecords::ForgetCopy(const std::string& RevisionGUID) {
    TFileCacheRecord* record = FindRecord(RevisionGUID);
    const bool current = record && IsCurrent(*record);
    if (current) record->LastDownloadLocal = 0;
    if (current || (record && record->CurrentOnDisk) || FGoneCurrentOnDisk.count(RevisionGUID) != 0) Save();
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
        DeleteCachedFile(record->FilePath);
        NoteGone(record);
        Unindex(record);
    }
    std::vector<TSerializable*> removed(gone, FItems.end());
    FItems.erase(gone, FItems.end());
    for (TSerializable* item : removed) item->Destroy();
    Save();
}

}  // namespace velmora
