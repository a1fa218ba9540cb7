/*
 * Keeps the records of downloaded files in memory and mirrors them in an XML file through the
 * cache-list reader and writer. Load replaces the contents from disk and then prunes records whose
 * file is gone; AddRecord and Delete change only memory, so a caller that wants the change kept
 * calls Save afterwards. Load and Save failures go through ReportError, which keeps one flag per
 * list object.
 */
#include "src/documents/DownloadList.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_Portal_CacheLists.h"

namespace velmora {

namespace {
constexpr std::string_view DocumentRevisionGUIDField = "DocumentRevisionGUID xsi:type=\"xsd:string\"";
constexpr std::string_view DownloadPathField = "DownloadPath xsi:type=\"xsd:string\"";
constexpr std::string_view DownloadTimeField = "DownloadTime xsi:type=\"xsd:dateTime\"";
constexpr std::string_view RecordsField = "Records xsi:type=\"DownloadList\"";
}  // namespace

const TSerializableClass& TDownloadRecord::StaticClass() {
    return SerializableClass<TDownloadRecord, TSerializable>("TDownloadRecord");
}

void TDownloadRecord::WriteTo(TSerializer& serializer) {
    TSerializable::WriteTo(serializer);
    serializer.WriteString(DocumentRevisionGUIDField, DocumentRevisionGUID);
    serializer.WriteString(DownloadPathField, DownloadPath);
    serializer.WriteDateTime(DownloadTimeField, DownloadTime);
}

void TDownloadRecord::ReadFrom(TSerializer& serializer) {
    TSerializable::ReadFrom(serializer);
    serializer.ReadString(DocumentRevisionGUIDField, DocumentRevisionGUID);
    serializer.ReadString(DownloadPathField, DownloadPath);
    serializer.ReadDateTime(DownloadTimeField, DownloadTime);
}

const TSerializableClass& TDownloadList::StaticClass() {
    return SerializableClass<TDownloadList, TSerializableList>("TDownloadList");
}

void TDownloadList::Delete(int index) {
    // The pointer is fetched before the base call, because afterwards index names the next record
    // or none. Pointers to the record held elsewhere are invalid once this returns.
    TSerializable* record = GetItem(index);
    TSerializableList::Delete(index);
    if (record) record->Destroy();
}

void TDownloadList::WriteTo(TSerializer& serializer) { serializer.WriteList(RecordsField, this); }

void TDownloadList::ReadFrom(TSerializer& serializer) { serializer.ReadList(RecordsField, this); }

std::string TDownloadList::GetFileName() const {
    std::string folder;
    GetDownloadsFolder(folder);
    return folder + "Downloads.xml";
}

void TDownloadList::ReportError(const std::string& Message) {
    // The flag is not reset, so after a failed Load a failing Save on the same object stays
    // silent.
    if (FErrorShown) return;
    FErrorShown = true;
    ShowErrorMessage(Message);
}

void TDownloadList::Load() {
    Clear();
    const std::string fileName = GetFileName();
    if (FileExists(fileName)) {
        std::string error;
        if (!LoadCacheList(fileName, *this, &error)) {
            // A read that fails midway may have added records already; none of them is kept.
            Clear();
            // The reader names the file when it moved it aside; otherwise this does.
            ReportError(error.rfind("The file \"", 0) == 0 ? error
                                                            : "The file \"" + fileName + "\" could not be read: " + error);
        }
    }
    // After a failed read the list is empty, so nothing is dropped and no Save overwrites the
    // unreadable file here.
    DropMissingFiles();
}

void TDownloadList::Save() {
    const std::string fileName = GetFileName();
    std::string error;
    if (!SaveCacheList(fileName, *this, &error)) ReportError("The file \"" + fileName + "\" could not be written: " + error);
}

TDownloadRecord* TDownloadList::GetRecord(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return static_cast<TDownloadRecord*>(FItems[size_t(index)]);
}

TDownloadRecord* TDownloadList::AddRecord(const std::string& RevisionGUID, const std::string& Path) {
    // There is no duplicate check: the same revision and path added twice give two records, and
    // FindRecord returns the earlier one.
    TDownloadRecord* record = CreateSerializable<TDownloadRecord>();
    record->DownloadTime = Now();
    record->DocumentRevisionGUID = RevisionGUID;
    record->DownloadPath = Path;
    Add(record);
    return record;
}

TDownloadRecord* TDownloadList::FindByGUID(const std::string& RevisionGUID) const {
    for (int i = 0; i < Count(); ++i)
        if (GetRecord(i)->DocumentRevisionGUID == RevisionGUID) return GetRecord(i);
    return nullptr;
}

TDownloadRecord* TDownloadList::FindRecord(const std::string& RevisionGUID, const std::string& Path) const {
    for (int i = 0; i < Count(); ++i) {
        TDownloadRecord* record = GetRecord(i);
        if (record->DocumentRevisionGUID == RevisionGUID && SameFileName(record->DownloadPath, Path)) return record;
    }
    return nullptr;
}

void TDownloadList::DropMissingFiles() {
    bool dropped = false;
    // Downwards, because Delete shifts the later records: removing 1 of 0, 1, 2 moves 2 to index
    // 1, where a rising loop would step past it.
    for (int i = Count() - 1; i >= 0; --i) {
        if (FileExists(GetRecord(i)->DownloadPath)) continue;
        Delete(i);
        dropped = true;
    }
    if (dropped) Save();
}

void GetDownloadsFolder(std::string& Folder) {
    Folder = IncludeTrailingPathDelimiter(GetAppDataFolder()) + "KorvexDownloads/";
    // Folder is already set, so the caller gets the path even when the directory cannot be made.
    try {
        if (!DirectoryExists(Folder)) ForceDirectories(Folder);
    } catch (const Exception&) {
        // Whoever writes there next reports what is wrong.
    }
}

bool DeleteDownloadedFile(const TDownloadRecord* Record) {
    // A null record counts as already gone, so callers that need a record test for it themselves.
    if (!Record || !FileExists(Record->DownloadPath)) return true;
    return DeleteFile(Record->DownloadPath);
}

}  // namespace velmora
