// The folders of a design library: which sub-folders each mode scans, the scan itself, and the
// device sheets of the second mode. Sub-folder names and masks match ignoring case (".svn", the
// folder the scan leaves out, stays exact); symbolic links are never followed and a folder is
// scanned once, so a link or a loop cannot take the scan outside the library or round in circles.
// An entry the scan would have read but does not follow (a link, a FIFO, a socket, a device) is
// reported and counted as unread: what it stands for is unknown, so nothing may be removed for
// lacking it. Entries are visited in name order, so a load reads the same library the same way
// every time.
#include "src/import/OldDesignLibrary.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace velmora {

namespace {

enum class TEntryKind { File, Folder, NotFollowed };

struct TFolderEntry {
    std::string Name;
    TEntryKind Kind = TEntryKind::File;
    // Why an entry is not followed: what it is, or why it could not be looked at.
    std::string Why;
};

// What an entry that is neither a regular file nor a folder is, as its report line says.
std::string NotFollowedWhy(mode_t Mode) {
    if (S_ISLNK(Mode)) return "a symbolic link, not followed";
    if (S_ISFIFO(Mode)) return "a FIFO, not a file";
    if (S_ISSOCK(Mode)) return "a socket, not a file";
    return "a device, not a file";
}

// The entries of Folder by name, "." and ".." left out; nothing is followed. Error, when given,
// says why a folder could not be listed (a path beyond the system's limit, no rights).
std::vector<TFolderEntry> ListFolder(const std::string& Folder, std::string* Error = nullptr) {
    std::vector<TFolderEntry> entries;
    DIR* dir = ::opendir(Folder.c_str());
    if (!dir) {
        if (Error) *Error = std::strerror(errno);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        // Relative to the folder: an entry whose full path passes the system's limit is still
        // listed, and the scan reports it instead of passing over it.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            entries.push_back({name, TEntryKind::NotFollowed, std::strerror(errno)});
        else if (S_ISDIR(info.st_mode))
            entries.push_back({name, TEntryKind::Folder, {}});
        else if (S_ISREG(info.st_mode))
            entries.push_back({name, TEntryKind::File, {}});
        else
            entries.push_back({name, TEntryKind::NotFollowed, NotFollowedWhy(info.st_mode)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return entries;
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// "*" and "?" wildcards, letters A to Z matched ignoring case; "*.*" matches every name.
bool MatchesMask(std::string_view Name, std::string_view Mask) {
    if (Mask == "*.*") return true;
    size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && (Mask[m] == '?' || Folded(Mask[m]) == Folded(Name[n]))) {
            ++n;
            ++m;
        } else if (m < Mask.size() && Mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == '*') ++m;
    return m == Mask.size();
}

// The entry of Entries of Kind named Name ignoring case (the exact name first); empty when none.
std::string FindEntry(const std::vector<TFolderEntry>& Entries, std::string_view Name, TEntryKind Kind) {
    std::string found;
    for (const TFolderEntry& entry : Entries) {
        if (entry.Kind != Kind || !SameText(entry.Name, Name)) continue;
        if (entry.Name == Name) return entry.Name;
        if (found.empty()) found = entry.Name;
    }
    return found;
}

std::string NotReadLine(const std::string& Path, const std::string& Why) {
    return "Not Read: " + Path + " (" + Why + ")";
}

std::string UnreadableLine(const std::string& Folder, const std::string& Why) {
    return "Unreadable Folder: " + Folder + " (" + Why + ")";
}

class TFolderScan {
public:
    // Unread is told the report line of each folder that cannot be listed and of each entry
    // the scan would have read but does not follow.
    TFolderScan(std::function<bool(const std::string&)> Routine,
                std::function<void(const std::string&)> ShowError,
                std::function<void(const std::string& Line)> Unread)
        : FRoutine(std::move(Routine)), FShowError(std::move(ShowError)), FUnread(std::move(Unread)) {}

    // Hands every file of Folder that matches Mask to the routine; with Recurse then the same for
    // every folder below but ".svn". An entry that could be such a file, or with Recurse such a
    // folder, but is not followed is told to Unread, as is a folder that cannot be listed.
    void Scan(const std::string& Mask, const std::string& Folder, bool Recurse) {
        struct stat info;
        if (::stat(Folder.c_str(), &info) != 0) return FUnread(UnreadableLine(Folder, std::strerror(errno)));
        if (!FVisited.insert({info.st_dev, info.st_ino}).second) return;
        const std::string folder = IncludeTrailingPathDelimiter(Folder);
        std::string error;
        const std::vector<TFolderEntry> entries = ListFolder(folder, &error);
        if (!error.empty()) return FUnread(UnreadableLine(Folder, error));
        for (const TFolderEntry& entry : entries)
            if (entry.Kind == TEntryKind::NotFollowed &&
                (MatchesMask(entry.Name, Mask) || (Recurse && entry.Name != ".svn")))
                FUnread(NotReadLine(folder + entry.Name, entry.Why));
        for (const TFolderEntry& entry : entries) {
            if (entry.Kind != TEntryKind::File || !MatchesMask(entry.Name, Mask)) continue;
            if (!FRoutine(folder + entry.Name)) {
                FShowError("Error Processing File\r\n\r\n" + folder + entry.Name);
                return;
            }
        }
        if (!Recurse) return;
        for (const TFolderEntry& entry : entries)
            if (entry.Kind == TEntryKind::Folder && entry.Name != ".svn") Scan(Mask, folder + entry.Name, true);
    }

private:
    std::function<bool(const std::string&)> FRoutine;
    std::function<void(const std::string&)> FShowError;
    std::function<void(const std::string&)> FUnread;
    std::set<std::pair<dev_t, ino_t>> FVisited;
};

// A device sheet's category by the name of its folder.
std::string DeviceSheetCategoryName(const std::string& FolderName) {
    static const std::pair<const char*, const char*> names[] = {
        {"Common", "Common Storage"}, {"Control", "Power Control"}, {"Flash", "Flash Memory"}, {"IDE_CF", "IDE-CF"}};
    for (const auto& [folder, category] : names)
        if (SameText(FolderName, folder)) return category;
    return FolderName;
}

}  // namespace

void TDesignItemLibrary::ScanFolders() {
    const std::string library = LibraryFolder();
    struct stat info;
    if (library.empty() || ::stat(library.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    struct TFolderKind {
        TLibraryMode Mode;
        const char* Folder;
        const char* Mask;
        bool Recurse;
        std::function<void(const std::string&)> Read;
    };
    const TFolderKind kinds[] = {
        {TLibraryMode::DeviceSheets, "Device Sheets", "*.SCHSHEET", true,
         [this](const std::string& path) { ReadDeviceSheet(path); }},
        {TLibraryMode::DesignLibrary, "DesignItems", "*.DsnItm", false,
         [this](const std::string& path) { ReadDesignItem(path); }},
        {TLibraryMode::DesignLibrary, "ManufacturedItems", "*.MfcItm", false,
         [this](const std::string& path) { ReadManufacturedItem(path); }},
        {TLibraryMode::DesignLibrary, "Schematic Symbols", "*.SYMLIB", false,
         [this](const std::string& path) { RegisterFile(0, path); }},
        {TLibraryMode::DesignLibrary, "PCB Footprints", "*.FPLIB", false,
         [this](const std::string& path) { RegisterFile(1, path); }},
        {TLibraryMode::DesignLibrary, "Datasheets", "*.*", true,
         [this](const std::string& path) { RegisterFile(2, path); }},
    };
    // A library folder that cannot be listed (no read right, only the right to pass) hides every
    // sub-folder, which would read as a library without items.
    std::string error;
    const std::vector<TFolderEntry> top = ListFolder(library, &error);
    if (!error.empty()) return ReportUnread(UnreadableLine(library, error));
    for (const TFolderKind& kind : kinds) {
        if (kind.Mode != Mode) continue;
        // A link in the folder's place is not followed: the folder counts as unread.
        for (const TFolderEntry& entry : top)
            if (entry.Kind == TEntryKind::NotFollowed && SameText(entry.Name, kind.Folder))
                ReportUnread(NotReadLine(IncludeTrailingPathDelimiter(library) + entry.Name, entry.Why));
        const std::string folder = FindEntry(top, kind.Folder, TEntryKind::Folder);
        if (folder.empty()) continue;
        auto read = kind.Read;
        TFolderScan scan(
            [read](const std::string& path) {
                read(path);
                return true;
            },
            [this](const std::string& message) { ShowErrorBox(message); },
            [this](const std::string& line) { ReportUnread(line); });
        scan.Scan(kind.Mask, IncludeTrailingPathDelimiter(library) + folder, kind.Recurse);
    }
}

void TDesignItemLibrary::ReadDeviceSheet(const std::string& Path) {
    struct stat info;
    if (::stat(Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !SameText(ExtractFileExt(Path), ".SCHSHEET"))
        return;
    // The comparison knows a sheet by its name: a second sheet of that name elsewhere would become
    // a second item linking the first one's file, which the next import removes as a duplicate.
    const std::string comment = ChangeFileExt(ExtractFileName(Path), "");
    if (const TDItem* first = FindDeviceSheetByComment(comment)) {
        AddReportLine("Duplicate Device Sheet: " + Path + " And : " + first->FileName);
        return;
    }
    const std::string folder = ExtractFilePath(Path);
    RegisterFile(0, Path);
    const std::string harnessName = ExtractFileName(ChangeFileExt(Path, ".Harness"));
    const std::string foundHarness = FindEntry(ListFolder(folder), harnessName, TEntryKind::File);
    const std::string harnessPath = folder + (foundHarness.empty() ? harnessName : foundHarness);
    if (!foundHarness.empty()) RegisterFile(1, harnessPath);

    const std::string categoryName = DeviceSheetCategoryName(ExtractFileName(ExcludeTrailingPathDelimiter(folder)));
    ComPtr<IULB_Category> category;
    if (Model) FindCategoryByName(Model->Index().get(), WideString(categoryName), WideString(WorkspaceGUID), category);
    if (!category) {
        AddReportLine("Missing Category: " + PadTo30(categoryName) + " " + Path);
        return;
    }
    WideString prefix;
    OleCheck(category->GetPrefix(prefix.Put()));

    auto sheet = std::make_unique<TDItem>();
    sheet->Library = this;
    sheet->ItemType = categoryName;
    sheet->Comment = comment;
    sheet->DesignItemId = Model->ReserveDItemID(prefix.ToUtf8(), WorkspaceGUID, 1);
    sheet->FileName = Path;
    sheet->FileDate = FileAgeUTC(Path);
    sheet->Symbol = Path;
    sheet->Footprint = harnessPath;
    sheet->SymbolFile = SymlibFiles.Find(ExtractFileName(Path));
    sheet->FootprintFile = foundHarness.empty() ? nullptr : FplibFiles.Find(ExtractFileName(harnessPath));
    if (sheet->SymbolFile) ++sheet->SymbolFile->UseCount;
    if (sheet->FootprintFile) ++sheet->FootprintFile->UseCount;
    if (!DeviceSheets.Add(Path, std::move(sheet))) AddReportLine("Duplicate Path: " + PadTo30(categoryName) + " " + Path);
}

}  // namespace velmora
