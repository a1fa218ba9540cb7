#include "src/documents/FileCacheRecords.h"

namespace velmora {

namespace {
constexpr std::string_view DocumentRevisionGUIDField = "DocumentRevisionGUID xsi:type=\"xsd:string\"";
constexpr std::string_view LastModifiedLocalField = "LastModifiedLocal xsi:type=\"xsd:dateTime\"";
constexpr std::string_view LastDownloadLocalField = "LastDownloadLocal xsi:type=\"xsd:dateTime\"";
constexpr std::string_view FilePathField = "FilePath xsi:type=\"xsd:string\"";
constexpr std::string_view RecordsField = "Records xsi:type=\"FileCacheRecords\"";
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

void TWorkspaceFileCacheRecords::WriteTo(TSerializer& serializer) { serializer.WriteList(RecordsField, this); }

void TWorkspaceFileCacheRecords::ReadFrom(TSerializer& serializer) { serializer.ReadList(RecordsField, this); }

TFileCacheRecord* TWorkspaceFileCacheRecords::GetRecord(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return static_cast<TFileCacheRecord*>(FItems[size_t(index)]);
}

}  // namespace velmora
