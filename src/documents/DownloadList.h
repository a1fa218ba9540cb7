#pragma once
// The downloads list: every download to the user's folders, kept in "Downloads.xml"
// (a cache-list file).
#include "rtl/SystemSerialiser.h"

#include <string>

namespace velmora {

// One download. Written in the order revision, path, time, which differs from the fields'.
class TDownloadRecord : public TSerializable {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;

    // Local time of the latest download to this path.
    TDateTime DownloadTime = 0;
    std::string DocumentRevisionGUID;
    std::string DownloadPath;
};

// The downloads in the order they were added; owns them, and Delete frees the record.
class TDownloadList : public TSerializableList {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TDownloadList() : TSerializableList(&TDownloadRecord::StaticClass(), true) {}

    void Delete(int index) override;
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;

    // Null when index is outside the list.
    TDownloadRecord* GetRecord(int index) const;
};

}  // namespace velmora
