#pragma once
// The records of the local file cache of document-revision files, one list per workspace,
// kept in the workspace's index file (a cache-list file).
#include "rtl/SystemSerialiser.h"

#include <string>

namespace velmora {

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
};

// The records of one workspace, in the order they were added; owns them.
class TWorkspaceFileCacheRecords : public TSerializableList {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TWorkspaceFileCacheRecords() : TSerializableList(&TFileCacheRecord::StaticClass(), true) {}

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;

    // Null when index is outside the list.
    TFileCacheRecord* GetRecord(int index) const;

    std::string WorkspaceGUID;
};

}  // namespace velmora
