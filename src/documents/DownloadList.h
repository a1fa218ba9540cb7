#pragma once
// The downloads list: every download to the user's folders, kept in "Downloads.xml" (a
// cache-list file) in the user's downloads folder.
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

    // The downloads folder + "Downloads.xml".
    std::string GetFileName() const;
    // Reads the file when it exists, then drops the records of missing files (saving when it
    // dropped one). A file that cannot be read is reported once (and moved aside when it is
    // no cache list); the list is then empty and goes on in memory.
    void Load();
    // Writes the whole list; a failure is reported once and the list goes on in memory.
    void Save();

    // Null when index is outside the list.
    TDownloadRecord* GetRecord(int index) const;
    // Appends a record made now.
    TDownloadRecord* AddRecord(const std::string& RevisionGUID, const std::string& Path);
    // The first record of exactly that revision; null when none.
    TDownloadRecord* FindByGUID(const std::string& RevisionGUID) const;
    // The first record of exactly that revision and that path (SameFileName); null when none.
    TDownloadRecord* FindRecord(const std::string& RevisionGUID, const std::string& Path) const;
    // Removes, last to first, the records whose DownloadPath names no existing file; saves when
    // it removed one.
    void DropMissingFiles();

private:
    void ReportError(const std::string& Message);
    bool FErrorShown = false;
};

// The user's application-data folder + "KorvexDownloads/", made when missing.
void GetDownloadsFolder(std::string& Folder);
// Deletes the record's file: true when it is gone (or was already), false when it stays.
bool DeleteDownloadedFile(const TDownloadRecord* Record);

}  // namespace velmora
