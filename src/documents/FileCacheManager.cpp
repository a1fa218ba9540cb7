#include "src/documents/FileCacheManager.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/ModuleLifetime.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace velmora {

namespace {

std::unique_ptr<TFileCacheManager> Instance;

// Freed at the module's unload, after everything that may still ask the cache.
TUnitStartupRegistrar FreeOnUnload(TStartupStep::FileCache, "FileCacheManager", nullptr, &FreeFileCacheManager);

std::string Text(const WideString& Value) { return Value.ToUtf8(); }

// Where a copy into the cache is made before it replaces the cached file in one step, so that
// a copy that fails half-way leaves the cached file as it was.
std::string PartialOf(const std::string& Target) { return Target + ".partial"; }

void RemovePartial(const std::string& Target) {
    std::error_code ec;
    std::filesystem::remove(PartialOf(Target), ec);
}

// The file open for reading; nil when it is not there (or cannot be opened).
std::unique_ptr<TFileStream> OpenIfPresent(const std::string& FileName) {
    if (!FileExists(FileName)) return nullptr;
    try {
        return std::make_unique<TFileStream>(FileName, fmOpenRead);
    } catch (const Exception&) {
        return nullptr;
    }
}

bool MakeFolder(const std::string& Folder) {
    try {
        return DirectoryExists(Folder) || ForceDirectories(Folder);
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace

TFileCacheManager::TFileCacheManager()
    : FIndexSource([] { return LifeCycleManagerInstance()->Index(); }) {}

TFileCacheManager::~TFileCacheManager() {
    if (FSaveHolds > 0) HoldAll(false);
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
    if (FSaveHolds > 0 && --FSaveHolds == 0) HoldAll(false);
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
    // Made with every missing level, the cache folder's own included.
    MakeFolder(folder);
    Path = path;
}

bool TFileCacheManager::GetCachedFile(bool Force, IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                      std::string& Error, std::string& LocalPath) {
    LocalPath.clear();
    if (!Revision || !Workspace) return false;
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)));
    std::string path;
    GetLocalPath(Revision, Workspace, path);
    if (path.empty()) {
        Error = "The revision's file has no place in the file cache.";
        return false;
    }
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    if (!Force && !records->NeedsDownload(guid, path) && FileExists(path)) {
        LocalPath = path;
        return true;
    }
    if (!DirectoryExists(ExtractFileDir(path))) {
        Error = "Cannot create folder \"" + ExtractFileDir(path) + "\"";
        return false;
    }
    TDateTime date = 0;
    if (GetAmazonFileProvider()->GetFile(true, Workspace, guid, path, date, Error) != 1) return false;
    LocalPath = path;
    records->RecordFile(guid, path, date);
    return true;
}

TDateTime TFileCacheManager::GetLastModified(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace) {
    if (!Revision || !Workspace) return 0;
    return GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)))
        ->GetLastModified(Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID)));
}

TPendingCacheFile::TPendingCacheFile(std::string RevisionGUID, std::string WorkspaceGUID, std::string Path,
                                     const std::string& SourceFile)
    : FRevisionGUID(std::move(RevisionGUID)), FWorkspaceGUID(std::move(WorkspaceGUID)), FPath(std::move(Path)) {
    if (SameFileName(FPath, SourceFile)) return;
    FCopied = std::async(std::launch::async, [source = SourceFile, target = FPath] {
        TCopy copy;
        const std::string partial = PartialOf(target);
        std::error_code ec;
        std::filesystem::copy_file(source, partial, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return copy;
        copy.Replaced = OpenIfPresent(target);
        if (const std::unique_ptr<TFileStream> written = OpenIfPresent(partial)) {
            // Written out while the upload runs, so that neither the rename nor the list's save
            // after it waits for these bytes to reach the disk.
            copy.Copied = ::fdatasync(written->Handle()) == 0;
        }
        return copy;
    });
}

TPendingCacheFile::~TPendingCacheFile() {
    if (!FCopied.valid()) return;
    FCopied.wait();
    RemovePartial(FPath);
}

bool TPendingCacheFile::Place(std::unique_ptr<TFileStream>& Replaced) {
    if (!FCopied.valid()) return Valid();
    TCopy copy = FCopied.get();
    if (copy.Copied && rtl::ReplaceFile(PartialOf(FPath), FPath)) {
        Replaced = std::move(copy.Replaced);
        return true;
    }
    RemovePartial(FPath);
    return false;
}

void TFileCacheManager::Release(std::unique_ptr<TFileStream> Replaced) {
    if (!Replaced) return;
    std::erase_if(FReleases, [](const std::future<void>& release) {
        return release.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    try {
        FReleases.push_back(std::async(std::launch::async, [file = std::move(Replaced)]() mutable { file.reset(); }));
    } catch (const std::system_error&) {
        // No thread to spare: the file closes here.
    }
}

void TFileCacheManager::StoreFile(IULB_DocumentRevision* Revision, const std::string& SourceFile, TDateTime Date) {
    TPendingCacheFile pending = BeginStore(Revision, SourceFile);
    FinishStore(pending, Date);
}

TPendingCacheFile TFileCacheManager::BeginStore(IULB_DocumentRevision* Revision, const std::string& SourceFile) {
    if (!Revision || SourceFile.empty() || !FileExists(SourceFile)) return {};
    const TLifeCycleIndexPtr index = Index();
    if (!index) return {};
    const WideString owner = FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID);
    IULB_Workspace* workspace = index->Find<IULB_Workspace>(owner);
    if (!workspace) return {};
    std::string path;
    GetLocalPath(Revision, workspace, path);
    if (path.empty()) return {};
    return TPendingCacheFile(Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID)), Text(owner), path, SourceFile);
}

void TFileCacheManager::FinishStore(TPendingCacheFile& Pending, TDateTime Date) {
    std::unique_ptr<TFileStream> replaced;
    if (!Pending.Place(replaced)) return;
    GetWorkspaceRecords(Pending.FWorkspaceGUID)->RecordFile(Pending.FRevisionGUID, Pending.FPath, Date);
    // After the list's save, which would otherwise wait for the freeing.
    Release(std::move(replaced));
}

void TFileCacheManager::Reconcile(const std::string& WorkspaceGUID) {
    if (WorkspaceGUID.empty()) return;
    const TLifeCycleIndexPtr index = Index();
    GetWorkspaceRecords(WorkspaceGUID)->Reconcile(index.get());
}

TFileCacheManager* GetFileCacheManager() {
    if (!Instance) Instance = std::make_unique<TFileCacheManager>();
    return Instance.get();
}

void FreeFileCacheManager() { Instance.reset(); }

}  // namespace velmora
