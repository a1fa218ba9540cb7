#include "src/documents/DownloadList.h"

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
    TSerializable* record = GetItem(index);
    TSerializableList::Delete(index);
    if (record) record->Destroy();
}

void TDownloadList::WriteTo(TSerializer& serializer) { serializer.WriteList(RecordsField, this); }

void TDownloadList::ReadFrom(TSerializer& serializer) { serializer.ReadList(RecordsField, this); }

TDownloadRecord* TDownloadList::GetRecord(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return static_cast<TDownloadRecord*>(FItems[size_t(index)]);
}

}  // namespace velmora
