#include "src/documents/FileCacheManager.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/ModuleLifetime.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/FileCopy.h"
#include "src/documents/UploadFileStream.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace velmora {

namespace {

// Moves the file at Path to "NAME (saved after upload).EXT" beside it (" 2", " 3" ... when that
// is taken), never over another file. The new path, or empty with errno set when it could not be
// moved (ENOENT: no file is at Path).
std::string KeepLaterVersionAside(const std::string& Path) {
    const std::string ext = ExtractFileExt(Path);
    const std::string stem = Path.substr(0, Path.size() - ext.size());
    for (int n = 1; n < 1000; ++n) {
        const std::string target = stem + " (saved after upload" + (n > 1 ? " " + std::to_string(n) : "") + ")" + ext;
        // A hard link never replaces what stands at the target's name; the old name then goes.
        if (::link(Path.c_str(), target.c_str()) == 0) {
            ::unlink(Path.c_str());
            return target;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

std::unique_ptr<TFileCacheManager> Instance;

// Freed at the module's unload, after everything that may still ask the cache.
TUnitStartupRegistrar FreeOnUnload(TStartupStep::FileCache, "FileCacheManager", nullptr, &FreeFileCacheManager);

std::string Text(const WideString& Value) { return Value.ToUtf8(); }

bool MakeFolder(const std::string& Folder) {
    try {
        return DirectoryExists(Folder) || ForceDirectories(Folder);
    } catch (const Exception&) {
        return false;
    }
}

// What stands at a name, never followed: nothing, a regular file, or anything else (a folder, a
// link, a FIFO, a name that cannot be looked at).
enum class TStanding { Nothing, File, Other };

TStanding StandingAt(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return errno == ENOENT ? TStanding::Nothing : TStanding::Other;
    return S_ISREG(st.st_mode) ? TStanding::File : TStanding::Other;
}

// The places a revision's cached file may take: its path (place 0), then a sub-folder of its own
// beside it named after the revision (numbered from place 2 on, when that is taken as well), so
// the file keeps its name.
constexpr int PlaceCount = 10;

std::string PlaceOf(const std::string& Path, const std::string& RevisionGUID, int Place) {
    if (Place == 0) return Path;
    return ExtractFilePath(Path) + Text(SafeLocalName(WideString(RevisionGUID).View())) +
           (Place > 1 ? " (" + std::to_string(Place) + ")" : "") + PathDelim + ExtractFileName(Path);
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
    ResolvePath(Revision, Workspace, {}, Path);
}

void TFileCacheManager::ResolvePath(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                    const std::string& Adopt, std::string& Path) {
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
    // Made with every missing level, the cache folder's own included. A folder that cannot be
    // made is the caller's to report.
    if (!MakeFolder(folder)) {
        Path = path;
        return;
    }
    // A path belongs to one revision: another revision's record may claim it (a document of the
    // folder with the same file name), or a file no record knows may stand there (the person's,
    // or one another host cached). Such a path is never written; the revision takes the first
    // free place of its own, and its record finds it there again.
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)));
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    const TFileCacheRecord* own = records->FindRecord(guid);
    // Where its record has it, while that is one of its places and holds nothing but a file.
    if (own && !own->FilePath.empty())
        for (int n = 0; n < PlaceCount; ++n) {
            const std::string place = PlaceOf(path, guid, n);
            if (!SameFileName(place, own->FilePath)) continue;
            if (StandingAt(place) != TStanding::Other && MakeFolder(ExtractFileDir(place))) {
                Path = place;
                return;
            }
            break;
        }
    for (int n = 0; n < PlaceCount; ++n) {
        const std::string place = PlaceOf(path, guid, n);
        if (records->FindRecordByPath(place)) continue;
        const TStanding standing = StandingAt(place);
        if (!(standing == TStanding::Nothing || (standing == TStanding::File && SameFileName(place, Adopt))) ||
            !MakeFolder(ExtractFileDir(place)))
            continue;
        Path = place;
        return;
    }
}

bool TFileCacheManager::MarkStale(IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                  const std::string& RevisionGUID, std::string& Error) {
    std::string owner;
    if (Revision) owner = Text(FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    if (owner.empty() && Workspace) owner = Text(FieldText(Workspace, &IULB_Workspace::GetGUID));
    if (owner.empty() || RevisionGUID.empty()) return true;
    return GetWorkspaceRecords(owner)->MarkStale(RevisionGUID, Error);
}

bool TFileCacheManager::GetCachedFile(bool Force, IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                                      std::string& Error, std::string& LocalPath, bool* PlaceFailed) {
    LocalPath.clear();
    if (PlaceFailed) *PlaceFailed = false;
    if (!Revision || !Workspace) return false;
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(FieldText(Workspace, &IULB_Workspace::GetGUID)));
    std::string path;
    GetLocalPath(Revision, Workspace, path);
    if (path.empty()) {
        Error = "The revision's file has no place in the file cache.";
        if (PlaceFailed) *PlaceFailed = true;
        return false;
    }
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    if (!Force && !records->NeedsDownload(guid, path) && FileExists(path)) {
        LocalPath = path;
        return true;
    }
    if (!DirectoryExists(ExtractFileDir(path))) {
        Error = "Cannot create folder \"" + ExtractFileDir(path) + "\"";
        if (PlaceFailed) *PlaceFailed = true;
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

void TFileCacheManager::NotStored(const std::string& WorkspaceGUID, const std::string& RevisionGUID,
                                  const std::string& Reason) {
    // The upload stands, so whatever the cache holds for the revision is an earlier version the
    // store no longer has: its record stops calling it current (the file stays, and so does the
    // revision's place) and its next use downloads the object.
    if (!WorkspaceGUID.empty()) GetWorkspaceRecords(WorkspaceGUID)->ForgetCopy(RevisionGUID);
    std::fprintf(stderr, "Velmora: the uploaded file was not put into the file cache: %s\n", Reason.c_str());
}

void TFileCacheManager::StoreFile(IULB_DocumentRevision* Revision, TUploadFileStream& Sent, TDateTime Date) {
    if (!Revision) return;
    const TLifeCycleIndexPtr index = Index();
    if (!index) return;
    const WideString owner = FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID);
    IULB_Workspace* workspace = index->Find<IULB_Workspace>(owner);
    if (!workspace) return;
    // The uploaded file itself at a place of the revision is its copy already.
    std::string path;
    ResolvePath(Revision, workspace, Sent.FileName(), path);
    if (path.empty()) return;
    TWorkspaceFileCacheRecords* records = GetWorkspaceRecords(Text(owner));
    const std::string guid = Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID));
    // Whether the file still is the version the upload sent: asked once the copy is whole, so a
    // change before or during the copy is seen too.
    bool changed = false;
    if (SameFileName(path, Sent.FileName())) {
        // The record is of what the cache path holds now.
        changed = !Sent.Unchanged() || !Sent.StillAtItsName();
    } else {
        std::string error;
        const bool copied = CopyOpenFileOver(Sent.Handle(), Sent.FileName(), path, error, [&](std::string&) {
            changed = !Sent.Unchanged();
            return !changed;
        });
        if (!copied && !changed) {
            NotStored(Text(owner), guid, error);
            return;
        }
    }
    if (!changed) {
        records->RecordFile(guid, path, Date);
        return;
    }
    // The store holds the version sent, which no file here is any more.
    records->ForgetCopy(guid);
    std::fprintf(stderr, "Velmora: \"%s\" changed after it was uploaded; the file cache keeps no copy of it.\n",
                 Sent.FileName().c_str());
    // Saved again at the cache path itself, the later version is the person's own work: the
    // revision's next use downloads the stored version there, so the later one is kept beside it.
    // A file no longer there (removed or moved away by then) has nothing to keep.
    if (SameFileName(path, Sent.FileName())) {
        const std::string keptAs = KeepLaterVersionAside(path);
        if (!keptAs.empty())
            std::fprintf(stderr, "Velmora: its later version is kept as \"%s\".\n", keptAs.c_str());
        else if (errno != ENOENT)
            std::fprintf(stderr, "Velmora: \"%s\" could not be kept aside: %s\n", path.c_str(), std::strerror(errno));
    }
}

void TFileCacheManager::StoreFile(IULB_DocumentRevision* Revision, const std::string& SourceFile, TDateTime Date) {
    if (!Revision || SourceFile.empty() || !FileExists(SourceFile)) return;
    std::unique_ptr<TUploadFileStream> source;
    try {
        source = std::make_unique<TUploadFileStream>(SourceFile);
    } catch (const Exception& e) {
        NotStored(Text(FieldText(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID)),
                  Text(FieldText(Revision, &IULB_DocumentRevision::GetGUID)), e.Message());
        return;
    }
    StoreFile(Revision, *source, Date);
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
