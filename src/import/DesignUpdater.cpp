/*
 * Updates schematic sheets from their design items by two routes. One walks the focused project's
 * documents through the host's interfaces, then refreshes the workspace and compiles on request.
 * The other walks a folder tree on disk: Run starts at the folder of the given path,
 * UpdateDItemsInFolder picks the sheets and recurses, and UpdateDItemsInSheet opens, updates and
 * uploads each one. The folder route shares a log, the folders visited and the sheet names taken,
 * which Run clears at the start and whose log it writes at the end.
 */
#include "src/import/DesignUpdater.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostLibraryDocuments.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_WorkspaceAccess.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace velmora {

namespace {

constexpr const char* SheetExtension = ".SCHSHEET";

// A nil document or a failed call gives an empty path, which has no sheet extension, so the
// project loop skips that document.
std::string FullPathOf(IWorkspaceDocument* Document) {
    WideString path;
    if (!Document || FAILED(Document->GetFullPath(path.Put()))) return {};
    return path.ToUtf8();
}

// Compares interface pointers, not paths. A failed count reads as "not in the list", and an entry
// that cannot be fetched is passed over.
bool IsInSecondDocumentList(IHostProject* Project, IWorkspaceDocument* Document) {
    int32_t count = 0;
    if (FAILED(Project->GetSecondDocumentCount(&count))) return false;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IWorkspaceDocument> other;
        if (SUCCEEDED(Project->GetSecondDocument(i, other.Put())) && other.Get() == Document) return true;
    }
    return false;
}

ComPtr<ISchSheetDocument> SheetOf(ISch_ServerInterface* Server, const std::string& Path) {
    ComPtr<IUnknown> document;
    if (!Server || FAILED(Server->GetSchematicDocumentByPath(WideString(Path).c_bstr(), document.Put())) || !document)
        return {};
    return document.As<ISchSheetDocument>();
}

// The comparison ignores case, so Top.SchSheet and top.SCHSHEET both match.
bool MatchesSheetMask(const std::string& Name) {
    return SameText(ExtractFileExt(Name), SheetExtension);
}

}  // namespace

void UpdateDItemsInProject(bool UpdateComponents, bool UpdateDeviceSheetSymbols, bool CompileProject) {
    if (!UpdateComponents && !UpdateDeviceSheetSymbols) return;
    ComPtr<IHostWorkspace> workspace;
    if (FAILED(GetWorkspaceIntf(workspace.Put())) || !workspace) return;
    ComPtr<ISch_ServerInterface> server = GetSchematicServer();
    UpdateDItemsInProject(workspace.Get(), server.Get(), UpdateComponents, UpdateDeviceSheetSymbols, CompileProject);
}

// A missing interface or focused project ends this quietly. From the document count on, a failed
// checked call raises: sheets already updated stay so, and the rest, the refresh and the compile
// are not reached.
void UpdateDItemsInProject(IHostWorkspace* workspace, ISch_ServerInterface* server, bool UpdateComponents,
                           bool UpdateDeviceSheetSymbols, bool CompileProject) {
    if (!UpdateComponents && !UpdateDeviceSheetSymbols) return;
    if (!workspace || !server) return;
    ComPtr<IWorkspaceProject> focused;
    if (FAILED(workspace->GetFocusedProject(focused.Put())) || !focused) return;
    ComPtr<IHostProject> project = focused.As<IHostProject>();
    if (!project) return;
    int32_t count = 0;
    OleCheck(project->GetDocumentCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IWorkspaceDocument> document;
        OleCheck(project->GetDocument(i, document.Put()));
        const std::string path = FullPathOf(document.Get());
        if (!SameText(ExtractFileExt(path), SheetExtension) || IsInSecondDocumentList(project.Get(), document.Get()))
            continue;
        int32_t open = 0;
        OleCheck(document->GetIsOpen(&open));
        // Opened before the lookup by path, which asks the schematic server for its document; a
        // sheet the server does not give is passed over.
        if (!open) document->Open();
        if (ComPtr<ISchSheetDocument> sheet = SheetOf(server, path))
            OleCheck(sheet->UpdateFromDItems(UpdateComponents, UpdateDeviceSheetSymbols));
    }
    // The refresh interface is optional: a workspace that does not offer it simply goes without.
    if (ComPtr<IHostWorkspaceRefresh> refresh = ComPtr<IHostWorkspace>(workspace).As<IHostWorkspaceRefresh>())
        OleCheck(refresh->RefreshHostWorkspace());
    // Compiling comes after the loop so that it works on the updated sheets.
    if (CompileProject) {
        int32_t result = 0;
        OleCheck(project->CompileProject(&result));
    }
}

// An empty path or GUID counts as success and writes no log. Otherwise false means only that the
// log could not be written; sheets that were skipped or failed to open are told in the log, not in
// the result.
bool UpdateDItemsInDeviceSheets(const std::string& Path, const std::string& WorkspaceGUID, std::string& Error) {
    Error.clear();
    if (Path.empty() || WorkspaceGUID.empty()) return true;
    TDeviceSheetUpdater updater(WorkspaceGUID);
    return updater.Run(Path, Error);
}

bool TDeviceSheetUpdater::Run(const std::string& Path, std::string& Error) {
    Error.clear();
    FLog.clear();
    FVisited.clear();
    FSheetNames.clear();
    std::string folder = ExtractFilePath(Path);
    // "/lib/Top.SchSheet" gives "/lib/", trimmed to "/lib"; the size test keeps a bare "/" from
    // becoming empty.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    UpdateDItemsInFolder(folder);
    const std::string logFile = IncludeTrailingChar(folder, '/') + "LogFile.txt";
    std::string text;
    for (const std::string& line : FLog) text += line + "\r\n";
    // A link planted at the log's path is replaced, not followed into someone else's file.
    try {
        SaveFileAtomically(logFile, text, TFileAccess::Shared, TLinkAtPath::Replace);
    } catch (const Exception& e) {
        Error = "Could not write the log file " + logFile + ": " + e.Message();
        return false;
    }
    return true;
}

void TDeviceSheetUpdater::UpdateDItemsInFolder(const std::string& Folder) {
    struct stat self {};
    // stat follows a link given as the starting folder, whereas links found below it are skipped.
    if (stat(Folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return;
    // Device and inode name the folder itself, so one reached by two paths is still walked once.
    const std::pair<unsigned long long, unsigned long long> key{self.st_dev, self.st_ino};
    if (std::find(FVisited.begin(), FVisited.end(), key) != FVisited.end()) return;
    FVisited.push_back(key);

    const std::string d = IncludeTrailingChar(Folder, '/');
    struct TFile {
        std::string Name;
        struct stat Info;
    };
    std::vector<TFile> files;
    // The block closes the directory before sheets are opened or subfolders entered: a deep tree
    // holds no handle per level, and files created by the updates do not join this listing.
    std::vector<std::string> folders;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Folder.c_str()), closedir);
        if (!dir) return;
        while (dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            struct stat info {};
            // Links are not followed, neither to files nor to folders.
            if (lstat((d + name).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
            if (S_ISDIR(info.st_mode)) {
                // Following ".." would lead the walk out of the tree.
                if (name != "." && name != ".." && name != ".svn") folders.push_back(name);
            } else if (MatchesSheetMask(name)) {
                files.push_back({name, info});
            }
        }
    }
    // A FIFO or device under a sheet's name would block or never end when the editor reads it,
    // and a huge file would only exhaust memory: both are logged and left alone.
    // A sheet's stored revision is found by its file name alone: a second sheet of that name
    // elsewhere in the tree would replace the first one's stored file with its own.
    for (const TFile& file : files) {
        if (!S_ISREG(file.Info.st_mode)) {
            AddLogLine("Not a file: " + d + file.Name);
        } else if (int64_t(file.Info.st_size) > MaxSheetFileSize) {
            AddLogLine("Larger than 64 MiB: " + d + file.Name);
        } else if (const auto [first, isNew] = FSheetNames.try_emplace(UpperCase(file.Name), d + file.Name); !isNew) {
            AddLogLine("Not updated, same name as " + first->second + ": " + d + file.Name);
        } else {
            UpdateDItemsInSheet(d + file.Name);
        }
    }
    // Subfolders come after this folder's own files, so a sheet here claims its name ahead of one
    // deeper down.
    for (const std::string& name : folders) UpdateDItemsInFolder(d + name);
}

void TDeviceSheetUpdater::UpdateDItemsInSheet(const std::string& FileName) {
    const std::string name = ExtractFileName(FileName);
    if (!SameText(ExtractFileExt(name), SheetExtension)) return;
    ComPtr<IClient> client = GetClient();
    ComPtr<IServerDocument> document;
    // Without a client the document stays nil and is logged as not opened; a failed call raises
    // instead.
    if (client) OleCheck(client->OpenDocument(WideString("SCH").c_bstr(), WideString(FileName).c_bstr(), document.Put()));
    if (!document) {
        AddLogLine("Failed to open: " + FileName);
        return;
    }
    OleCheck(client->ShowDocument(document.Get()));
    ComPtr<IULB_DocumentRevision> revision;
    if (TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index())
        FindDocumentRevisionByFileName(index.get(), WideString(name), WideString(FWorkspaceGUID), revision);
    // Decided before the update, so a sheet with no record is neither changed nor uploaded. A
    // missing index ends here too, since the revision then stays nil.
    if (!revision) {
        AddLogLine("Could not find document revision record for: " + FileName);
        return;
    }
    ComPtr<IUnknown> found;
    ComPtr<ISch_ServerInterface> server = GetSchematicServer();
    if (!server || FAILED(server->GetSchematicDocumentByPath(WideString(FileName).c_bstr(), found.Put())) || !found) {
        AddLogLine("Failed to open sheet: " + FileName);
        return;
    }
    ComPtr<ISchSheetDocument> sheet = found.As<ISchSheetDocument>();
    if (!sheet) return;
    // A failed update raises here, which keeps the upload below from running.
    OleCheck(sheet->UpdateFromDItems(true, true));
    // The document manager reports a failed upload itself.
    GetDocumentManager()->UploadWorkingRevisionFile(nullptr, nullptr, records::GUIDOf(revision.Get()), FileName);
}

}  // namespace velmora
