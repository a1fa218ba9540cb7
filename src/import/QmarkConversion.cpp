// The conversion of one Quillmark library. Every record is made by the cache's factory, gets a
// temporary ID as its GUID and goes to the end of the pending list; references between new
// records hold temporary IDs until the transaction replaces them. Look-ups ask the workspace
// first and then the pending records, which are kept by key beside the list so that a library
// of thousands of components stays linear.
#include "src/import/QmarkConversion.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_Param.h"
#include "src/documents/FileCopy.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

using records::SetText;
using records::Text;

namespace {

// Converts libraries into pending workspace records and has the host write them in one transaction
// per library. ImportLibrary has PrepareLibrary extract and split the library, match the resulting
// files with documents and build the components, then runs the transaction and always ends in
// Finish. Extraction, splitting, file comparison sources and the transaction are functions of
// FHost. The steps share the pending list with its look-up maps, the work folder and the file
// renames, and their order is fixed: component files are resolved before files are renamed, and
// files are matched before components link to them.
constexpr const char* QmarkWorkingRevision = "Working";

std::string GUIDText(IUnknown* Record) {
    ComPtr<IPRT_Object> object = ComPtr<IUnknown>(Record).As<IPRT_Object>();
    return object ? records::GUIDOf(object.Get()) : std::string();
}

// The plain files of a folder, by name.
std::vector<std::string> FilesOf(const std::string& Folder) {
    std::vector<std::string> files;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Folder.c_str()), closedir);
    // A folder that cannot be opened gives an empty list, not an error.
    if (!dir) return files;
    while (dirent* entry = readdir(dir.get())) {
        const std::string path = Folder + "/" + entry->d_name;
        struct stat info {};
        // With lstat a symbolic link is seen as a link and left out, as are subfolders and the
        // entries for the folder itself and its parent.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) files.push_back(path);
    }
    // The directory is read in no particular order. Sorting makes the order of the records, and
    // the numbers given to clashing names in MatchFiles, the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// A regular file opened for reading as a stdio stream (a FIFO or a device is refused unopened), or nil.
std::unique_ptr<FILE, int (*)(FILE*)> OpenRegularForReading(const std::string& Path) {
    std::unique_ptr<FILE, int (*)(FILE*)> none(nullptr, std::fclose);
    int fd = -1;
    try {
        fd = OpenRegularFile(Path);
    } catch (const Exception&) {
        return none;
    }
    // On success the stream owns the descriptor and closes it. On failure the descriptor is still
    // ours and is closed here; the null stream returned then is never passed to fclose.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return {file, std::fclose};
}

// Quotes a name only if it holds a blank, a comma or a quote, and doubles the quotes inside: my
// lib becomes "my lib" and a"b becomes "a""b". This keeps the comma-separated list in the message
// readable.
std::string QuotedLibraryName(const std::string& Name) {
    if (Name.find_first_of(" ,\"") == std::string::npos) return Name;
    std::string quoted = "\"";
    for (char ch : Name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

std::string WithoutExtension(const std::string& Name) { return ChangeFileExt(Name, ""); }

}  // namespace

// ---- free functions

int CompareFiles(const std::string& FileA, const std::string& FileB) {
    // Each checked on the descriptor that is read: a FIFO put in a file's place after a look by
    // name would hold the import for good.
    std::unique_ptr<FILE, int (*)(FILE*)> fa = OpenRegularForReading(FileA);
    std::unique_ptr<FILE, int (*)(FILE*)> fb = OpenRegularForReading(FileB);
    struct stat a {}, b {};
    // The answer is 0 for equal contents and -1 for everything else. A file that cannot be opened
    // or measured thus counts as different, which leads MatchFiles to choose a new name instead of
    // reusing a document.
    if (!fa || !fb || ::fstat(::fileno(fa.get()), &a) != 0 || ::fstat(::fileno(fb.get()), &b) != 0) return -1;
    if (a.st_size != b.st_size) return -1;
    // Blocks of 4096 bytes through stdio buffers of 256 KB, so a large file costs few reads.
    std::vector<char> bufferA(1 << 18), bufferB(1 << 18);
    std::setvbuf(fa.get(), bufferA.data(), _IOFBF, bufferA.size());
    std::setvbuf(fb.get(), bufferB.data(), _IOFBF, bufferB.size());
    char blockA[4096], blockB[4096];
    while (true) {
        const size_t gotA = std::fread(blockA, 1, sizeof blockA, fa.get());
        const size_t gotB = std::fread(blockB, 1, sizeof blockB, fb.get());
        // The counts are compared first, so memcmp looks only at bytes that both reads filled.
        if (gotA != gotB || std::memcmp(blockA, blockB, gotA) != 0) return -1;
        // A short block means the end of the file or a read error, and ferror tells them apart. At
        // 8192 bytes the third read gets 0 bytes and ends the loop; at 10000 bytes it gets 1808.
        if (gotA < sizeof blockA) return std::ferror(fa.get()) || std::ferror(fb.get()) ? -1 : 0;
    }
}

// Rescales the bar so that the given number of steps takes it from its present share b to
// Fraction. With the bar at 3 of 30 (b = 0.1), 60 steps up to 0.7 give a maximum of 60 / 0.6 = 100
// and a position of 10; after 60 steps it stands at 70.
void ScaleProgress(TProgressRange& Bar, int Steps, double Fraction) {
    const int span = Bar.Max - Bar.Min;
    const double b = span > 0 ? double(Bar.Position - Bar.Min) / span : 0.0;
    // At or past the target the steps have nowhere to go: the bar stays.
    if (Fraction - b <= 1e-9) return;
    const int maximum = int(std::nearbyint(double(Steps) / (Fraction - b)));
    // No steps give a maximum of 0. The bar then keeps its old range instead of getting an empty
    // one.
    if (maximum <= 0) return;
    Bar.Min = 0;
    Bar.Max = maximum;
    // The small amount taken off keeps rounding noise from lifting the position: 10.0000000001
    // stays 10 and does not become 11. The cap holds the position inside the new range.
    Bar.Position = std::min(maximum, int(std::ceil(b * maximum - 1e-9)));
}

// Stops at Max, so more steps than were planned leave the bar full.
void StepProgress(TProgressRange& Bar) { Bar.Position = std::min(Bar.Max, Bar.Position + 1); }

std::string DuplicateLibrariesMessage(const std::vector<std::string>& FileNames) {
    std::string names;
    for (const std::string& name : FileNames) names += (names.empty() ? "" : ",") + QuotedLibraryName(name);
    return "The following libraries are already in the list to be translated: \r\n\r\n" + names +
           "\r\n\r\nCategory names are determined by the library name and so duplicate library names are not "
           "supported.\r\nThese libraries have not been added to the list.";
}

std::string NoSuchWorkspaceMessage(const std::string& Text) { return "No such Workspace " + Text + "!"; }

bool CreateTempFolder(std::string& Folder, std::string& Error) {
    // mkdtemp replaces the six X in place with a unique ending and creates the folder, so the text
    // must be writable and is the folder's name afterwards.
    std::string pattern = win::TempFolder() + "/VelmoraQmarkXXXXXX";
    if (!mkdtemp(pattern.data())) {
        // After a failure Folder holds a name for the message, not a folder that was created. A
        // caller that keeps the name for a later removal has to clear it.
        Folder = pattern;
        Error = "Error creating " + Folder + ": " + std::strerror(errno);
        return false;
    }
    Folder = pattern;
    Error.clear();
    return true;
}

void RemoveTempFolder(const std::string& Folder) {
    // Finish also runs when no work folder was made, and then passes an empty name.
    if (Folder.empty()) return;
    // Depth first, links removed as links.
    nftw(
        Folder.c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
            // A folder is reported as FTW_DP after its contents, so rmdir meets it empty. Failures
            // are passed over: returning 0 keeps the walk going to remove what it can.
            if (type == FTW_DP)
                rmdir(path);
            else
                unlink(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// ---- the conversion

TQmarkConversion::TQmarkConversion(TLifeCycleManager* Model, THost Host, TOutput Output)
    : FModel(Model), FHost(std::move(Host)), FOutput(std::move(Output)), FPending(NewInterfaceList()) {}

// Starts the pending list anew with the workspace as its first entry, ahead of the records that
// refer to it. Null means that no workspace has to be created and the list starts empty.
void TQmarkConversion::SetPendingWorkspace(IULB_Workspace* Workspace) {
    FPending->Clear();
    ClearPendingIndex();
    FPendingWorkspace = Workspace;
    // Remembered because the transaction can change the record's own GUID. Finish compares this
    // value with WorkspaceGUID to see whether the import is aimed at this workspace.
    FPendingWorkspaceGUID = Workspace ? records::GUIDOf(Workspace) : std::string();
    if (Workspace) FPending->Add(Workspace);
}

bool TQmarkConversion::ImportedBefore(const std::string& LibraryPath) const {
    return FImported.count(UpperCase(LibraryPath)) > 0;
}

void TQmarkConversion::Append(IUnknown* Record) { FPending->Add(Record); }

// Makes a record through the given factory of the model and gives it its temporary ID. It does not
// put it on the pending list; the caller fills it and appends it. The exceptions thrown here end
// up in ImportLibrary, which tidies up and passes them on.
template <class I>
ComPtr<I> TQmarkConversion::NewRecord(void (TAutoManager_ULB::*Factory)(ComPtr<I>&)) {
    ComPtr<I> record;
    (static_cast<TAutoManager_ULB*>(FModel)->*Factory)(record);
    if (!record) throw Exception("The portal cache is not available.");
    OleCheck(record->SetGUID(NewTemporaryID().c_bstr()));
    return record;
}

void TQmarkConversion::ShowStep(const std::string& Text) {
    StepProgress(Extracting);
    if (FOutput.ShowStep) FOutput.ShowStep(Text);
}

// Holds one entry per old name; a second rename of the same name replaces the first. MapFileName
// compares exactly, including letter case.
void TQmarkConversion::AddRename(const std::string& OldName, const std::string& NewName) {
    for (auto& entry : FRenames)
        if (entry.first == OldName) {
            entry.second = NewName;
            return;
        }
    FRenames.emplace_back(OldName, NewName);
}

void TQmarkConversion::ClearRenames() {
    FRenames.clear();
    // The resolved component files go too, so this must be called before ResolveComponentFiles,
    // not after it.
    FComponentFiles.clear();
}

std::string TQmarkConversion::MapFileName(const std::string& Name) const {
    for (const auto& [from, to] : FRenames)
        if (from == Name) return to;
    return Name;
}

// An entry may be an empty text, which means that files with a fitting name exist but none holds
// the component. Only a component that was never resolved falls back to the name predicted from
// its value.
std::string TQmarkConversion::ComponentFile(const std::string& Component, const std::string& Extension) const {
    const auto known = FComponentFiles.find({UpperCase(Extension), Component});
    if (known != FComponentFiles.end()) return known->second;
    return ReplaceInvalidFileNameChars(Component) + Extension;
}

// Decides for each symbol and footprint named in the components which split file holds it. It must
// run while the files still have the names the splitting gave them, since MatchFiles may rename
// both the file and the component inside it.
void TQmarkConversion::ResolveComponentFiles(const std::string& Components) {
    FComponentFiles.clear();
    TStringList lines;
    lines.SetText(Components);
    for (int i = 0; i < lines.Count(); ++i) {
        TParameterList parameters;
        parameters.LoadFromString(lines[i]);
        for (int p = 0; p < parameters.Count(); ++p) {
            const std::string& name = parameters.Items(p).Name();
            const char* extension = name == "Library Ref" ? ".SymLib" : name == "Footprint Ref" ? ".FpLib" : nullptr;
            if (!extension) continue;
            const std::string& component = parameters.Items(p).Value();
            const auto key = std::make_pair(UpperCase(extension), component);
            // Many lines can name the same footprint; it is resolved once, and the host is not
            // asked to look into the files again.
            if (FComponentFiles.count(key)) continue;
            // The split files that could be the component's: the name its value predicts (that
            // name exactly first), and the same name ignoring case or with a number " (N)" added.
            const std::string predicted = ReplaceInvalidFileNameChars(component) + extension;
            const std::string stem = WithoutExtension(predicted);
            std::vector<std::string> candidates;
            for (const std::string& path : FImportFiles) {
                const std::string file = ExtractFileName(path);
                if (!SameText(ExtractFileExt(file), extension)) continue;
                const std::string fileStem = WithoutExtension(file);
                // With the stem LM358, the file stem LM358 (2) passes: it is longer than 8, has
                // the blank and bracket at 5, and its first non-digit from position 7 is the
                // closing bracket at the end. LM358 () is too short, and LM358 (2a) fails on the
                // letter.
                const bool numbered = fileStem.size() > stem.size() + 3 && SameText(fileStem.substr(0, stem.size()), stem) &&
                                      fileStem.compare(stem.size(), 2, " (") == 0 && fileStem.back() == ')' &&
                                      fileStem.find_first_not_of("0123456789", stem.size() + 2) == fileStem.size() - 1;
                if (file == predicted)
                    candidates.insert(candidates.begin(), path);
                else if (SameText(fileStem, stem) || numbered)
                    candidates.push_back(path);
            }
            std::string found = predicted;
            // A single file with exactly the predicted name is accepted without opening it. In a
            // doubtful case the host looks into the candidates, the exact name first, and the
            // first one holding the component wins.
            const bool onlyThePredicted = candidates.size() == 1 && ExtractFileName(candidates[0]) == predicted;
            if (!candidates.empty() && !onlyThePredicted && FHost.HoldsComponent) {
                // Emptied so that an unsuccessful search is remembered as no file. If there was no
                // candidate at all, the predicted name stays, and LinkDocument may still find a
                // document of that name.
                found.clear();
                for (const std::string& path : candidates)
                    if (FHost.HoldsComponent(path, component)) {
                        // This is the name before a possible rename by MatchFiles; LinkDocument
                        // passes it through MapFileName to get the final one.
                        found = ExtractFileName(path);
                        break;
                    }
            }
            FComponentFiles.emplace(key, found);
        }
    }
}

ComPtr<IULB_DocumentRevision> TQmarkConversion::FindDocumentRevision(const std::string& FileName) {
    ComPtr<IULB_DocumentRevision> revision;
    if (TLifeCycleIndexPtr index = FModel->Index())
        FindDocumentRevisionByFileName(index.get(), WideString(FileName), WideString(WorkspaceGUID), revision);
    if (revision) return revision;
    // The keys are in upper case, as MatchFiles stores them, so two names that differ only in
    // letter case count as the same document.
    auto it = FPendingRevisions.find(UpperCase(FileName));
    return it == FPendingRevisions.end() ? nullptr : it->second;
}

ComPtr<IULB_ParameterKind> TQmarkConversion::FindParameterKind(const std::string& Name) {
    ComPtr<IULB_ParameterKind> kind;
    // The free function has to be called with its namespace, because inside this method the plain
    // name means the member itself.
    if (TLifeCycleIndexPtr index = FModel->Index())
        velmora::FindParameterKind(index.get(), WideString(Name), WideString(WorkspaceGUID), kind);
    if (kind) return kind;
    auto it = FPendingKinds.find(UpperCase(Name));
    return it == FPendingKinds.end() ? nullptr : it->second;
}

// Only pending records are searched. PrepareLibrary makes a new category for each library, so its
// parameters cannot be in the workspace yet.
ComPtr<IULB_CategoryParameter> TQmarkConversion::FindPendingCategoryParameter(const std::string& CategoryGUID,
                                                                             const std::string& KindGUID) {
    auto it = FCategoryParameterRecords.find(CategoryGUID + "\n" + KindGUID);
    return it == FCategoryParameterRecords.end() ? nullptr : it->second;
}

ComPtr<IULB_Supplier> TQmarkConversion::FindSupplier(const std::string& Name) {
    ComPtr<IULB_Supplier> supplier;
    FModel->GetSupplierByName(WideString(Name), supplier);
    if (supplier) return supplier;
    auto it = FPendingSuppliers.find(UpperCase(Name));
    return it == FPendingSuppliers.end() ? nullptr : it->second;
}

// Has to go together with clearing FPending. An entry left here would let a look-up answer a
// record that is no longer on the list, and new records would refer to a temporary ID the
// transaction does not see.
void TQmarkConversion::ClearPendingIndex() {
    FPendingRevisions.clear();
    FPendingKinds.clear();
    FPendingSuppliers.clear();
    FCategoryParameterRecords.clear();
}

// Adds the source of one component: the vendor and the manufacturer, a supplier item for each, and
// the relationship that joins them to the revision. Relationship stays null if the supplier is not
// available or does not know the part. Only an unknown part is reported; an unavailable supplier
// is passed over in silence.
void TQmarkConversion::AddSupplierInfo(const std::string& RevisionGUID, const std::string& SupplierName,
                                       ComPtr<IULB_SourceRelationship>& Relationship, const std::string& PartNumber) {
    Relationship = nullptr;
    ComPtr<ISupplier> supplier = FHost.GetSupplier ? FHost.GetSupplier(SupplierName) : nullptr;
    bool available = false;
    if (!supplier || FAILED(supplier->IsAvailable(&available)) || !available) return;
    ComPtr<ISupplierPart> part;
    if (FAILED(supplier->FindPart(WideString(PartNumber).c_bstr(), SupplierRequestOptions, part.Put())) || !part) {
        if (FOutput.AppendError)
            FOutput.AppendError("No Supplier information found for " + SupplierName + " " + PartNumber);
        return;
    }
    auto partText = [&](HRESULT (ISupplierPart::*Getter)(BSTR*)) {
        WideString value;
        OleCheck((part.Get()->*Getter)(value.Put()));
        return value.ToUtf8();
    };
    const std::string maker = partText(&ISupplierPart::GetManufacturerName);
    const std::string makerPart = partText(&ISupplierPart::GetManufacturerPartNumber);
    const std::string rohs = partText(&ISupplierPart::GetRoHS);
    const std::string description = partText(&ISupplierPart::GetDescription);

    // Reuses a supplier known to the workspace or already pending. A new one is entered in the map
    // at once, so the next component from the same supplier finds it, and so does the next call
    // here if the manufacturer has the vendor's name.
    auto supplierRecord = [&](const std::string& Name) {
        ComPtr<IULB_Supplier> record = FindSupplier(Name);
        if (record) return record;
        record = NewRecord(&TAutoManager_ULB::NewSupplier);
        SetText(record.Get(), &IULB_Supplier::SetSupplierName, Name);
        OleCheck(record->SetIsPublic(0));
        Append(record.Get());
        FPendingSuppliers[UpperCase(Name)] = record;
        return record;
    };
    const ComPtr<IULB_Supplier> vendor = supplierRecord(SupplierName);
    const ComPtr<IULB_Supplier> manufacturer = supplierRecord(maker);

    auto item = [&](IULB_Supplier* Owner, const std::string& Number) {
        ComPtr<IULB_SupplierItem> record = NewRecord(&TAutoManager_ULB::NewSupplierItem);
        SetText(record.Get(), &IULB_SupplierItem::SetSupplierGUID, GUIDText(Owner));
        SetText(record.Get(), &IULB_SupplierItem::SetSupplierPartID, Number);
        SetText(record.Get(), &IULB_SupplierItem::SetSupplierPartNo, Number);
        SetText(record.Get(), &IULB_SupplierItem::SetDescription, description);
        SetText(record.Get(), &IULB_SupplierItem::SetProcurementKind, "Off-the-shelf (OTS)");
        SetText(record.Get(), &IULB_SupplierItem::SetItemKind, "Part");
        OleCheck(record->SetUnitsPerItem(1));
        OleCheck(record->SetROHS(IsRoHSText(rohs) ? 1 : 0));
        SetText(record.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
        Append(record.Get());
        return record;
    };
    const ComPtr<IULB_SupplierItem> vendorItem = item(vendor.Get(), PartNumber);
    const ComPtr<IULB_SupplierItem> makerItem = item(manufacturer.Get(), makerPart);

    // Made last, because it refers to both items by their GUIDs. In the pending list the records
    // it names therefore come before it.
    Relationship = NewRecord(&TAutoManager_ULB::NewSourceRelationship);
    SetText(Relationship.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, RevisionGUID);
    SetText(Relationship.Get(), &IULB_SourceRelationship::SetVItemGUID, GUIDText(vendorItem.Get()));
    SetText(Relationship.Get(), &IULB_SourceRelationship::SetMItemGUID, GUIDText(makerItem.Get()));
    SetText(Relationship.Get(), &IULB_SourceRelationship::SetRelationshipStatus, "Proposed");
    SetText(Relationship.Get(), &IULB_SourceRelationship::SetOwnerWorkspaceGUID, WorkspaceGUID);
    Append(Relationship.Get());
}

// Stops at the first library that fails and leaves its text in Error; the libraries before it stay
// imported. A library imported earlier in this run is announced and skipped, which is not an
// error, and still counts in the header's numbering.
void TQmarkConversion::ImportLibraries(const std::vector<std::string>& Paths, std::string& Error) {
    Error.clear();
    for (size_t i = 0; i < Paths.size() && Error.empty(); ++i) {
        if (FOutput.ShowHeader)
            FOutput.ShowHeader("Importing Library " + std::to_string(i + 1) + " of " + std::to_string(Paths.size()));
        if (ImportedBefore(Paths[i])) {
            if (FOutput.ShowSource) FOutput.ShowSource(Paths[i]);
            if (FOutput.ShowStatus)
                FOutput.ShowStatus(ExtractFileName(Paths[i]) + " was imported already in this run and is skipped.");
            continue;
        }
        ImportLibrary(Paths[i], Error);
    }
}

void TQmarkConversion::ImportLibrary(const std::string& LibraryPath, std::string& Error) {
    // Stays false on each path but a successful transaction, so Finish treats an error in the
    // preparation like a transaction that failed.
    bool written = false;
    try {
        PrepareLibrary(LibraryPath, Error);
        if (Error.empty()) {
            Extracting.Position = Extracting.Max;
            if (FOutput.ProgressChanged) FOutput.ProgressChanged();
            // A host without a transaction function counts as a failed write. The work folder is
            // passed along because the pending document revisions only carry file names, and it
            // must exist until the transaction returns.
            written = FHost.RunTransaction && FHost.RunTransaction(FPending.Get(), FWorkFolder);
            if (written)
                FImported.insert(UpperCase(LibraryPath));
            else
                Error = "The library " + ExtractFileName(LibraryPath) +
                        " could not be written to the workspace; nothing of it was imported.";
        }
    } catch (...) {
        // The work folder and the pending records must be cleared before the exception leaves, or
        // the next library would start with leftovers of this one.
        Finish(false);
        throw;
    }
    Finish(written);
}

void TQmarkConversion::PrepareLibrary(const std::string& LibraryPath, std::string& Error) {
    Error.clear();
    if (!FHost.ExtractLibrary) {
        Error = "Error loading Quillmark.DLL!";
        return;
    }
    const std::string libraryName = WithoutExtension(ExtractFileName(LibraryPath));
    Extracting = {};
    // Three steps take the bar to a tenth: Initializing, Extracting and the first Splitting. From
    // an empty bar the maximum is 3 / 0.1 = 30, and the steps end at 3.
    ScaleProgress(Extracting, 3, 0.1);
    if (FOutput.ShowSource) FOutput.ShowSource(LibraryPath);
    ShowStep("Initializing");

    // The library gets a category and a document folder of its own name. Both go on the list
    // before the files and components, which refer to them by their temporary IDs.
    ComPtr<IULB_Category> category = NewRecord(&TAutoManager_ULB::NewCategory);
    SetText(category.Get(), &IULB_Category::SetCategoryName, libraryName);
    SetText(category.Get(), &IULB_Category::SetWorkspaceGUID, WorkspaceGUID);
    SetText(category.Get(), &IULB_Category::SetOwnerWorkspaceGUID, WorkspaceGUID);
    Append(category.Get());
    ComPtr<IULB_DocumentFolder> folder = NewRecord(&TAutoManager_ULB::NewDocumentFolder);
    SetText(folder.Get(), &IULB_DocumentFolder::SetDocumentFolderName, libraryName);
    SetText(folder.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, WorkspaceGUID);
    SetText(folder.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, WorkspaceGUID);
    OleCheck(folder->SetActive(1));
    Append(folder.Get());

    if (!CreateTempFolder(FWorkFolder, Error)) {
        // CreateTempFolder left a mere name here. Finish must not take it for a folder to remove.
        FWorkFolder.clear();
        return;
    }
    std::string extractFolder;
    // The extracted files get a second folder, so that the work folder holds only what is to be
    // stored. If this one cannot be made, the work folder is left to Finish.
    if (!CreateTempFolder(extractFolder, Error)) return;

    ShowStep("Extracting");
    std::string components, extractError;
    FHost.ExtractLibrary(LibraryPath, extractFolder, components, extractError);
    if (!extractError.empty()) {
        Error = "An error was encountered exporting " + QuotedStr(LibraryPath) + ":\r\n\r\n" + extractError +
                "\r\n\r\nThe export has been aborted.";
        RemoveTempFolder(extractFolder);
        return;
    }

    ShowStep("Splitting");
    const std::vector<std::string> extractedFiles = FilesOf(extractFolder);
    // The files are counted only now, so the bar is rescaled: one step per file, from a tenth to
    // seven tenths.
    ScaleProgress(Extracting, int(extractedFiles.size()), 0.7);
    for (const std::string& file : extractedFiles) {
        ShowStep("Splitting");
        const std::string kind = FHost.DocumentKind ? FHost.DocumentKind(file) : std::string();
        // A file that the host does not split is copied whole into the work folder under its own
        // name, and so is each file when the host has no splitter.
        if (!FHost.SplitLibraryFile || !FHost.SplitLibraryFile(kind, file, FWorkFolder))
            if (std::string why;
                !CopyFileOver(file, FWorkFolder + "/" + ExtractFileName(file), why, TCopyUse::InOwnFolder))
                continue;
    }
    RemoveTempFolder(extractFolder);
    ClearRenames();
    FImportFiles = FilesOf(FWorkFolder);
    ScaleProgress(Extracting, int(FImportFiles.size()), 1.0);
    if (FOutput.ProgressChanged) FOutput.ProgressChanged();
    // Comes after ClearRenames, which would empty its result, and before MatchFiles, which changes
    // file names.
    ResolveComponentFiles(components);

    // The files come first, because a component can only link to a document that is in the
    // workspace or was appended by this call.
    if (!MatchFiles(GUIDText(folder.Get()), Error)) return;
    AddComponents(components, GUIDText(category.Get()));
}

// Gives each split file a document. A file equal to the stored one of the same name reuses it; a
// different one gets a number. If R.SymLib is taken by other contents, R (2).SymLib is tried:
// equal contents there are reused, a free name means the file is moved and a new document is made.
// False is returned only when a move fails.
bool TQmarkConversion::MatchFiles(const std::string& FolderGUID, std::string& Error) {
    for (std::string& path : FImportFiles) {
        std::string name = ExtractFileName(path);
        ComPtr<IULB_DocumentRevision> revision = FindDocumentRevision(name);
        int n = 1;
        std::string candidate;
        while (revision) {
            // Without a local copy of the revision's file there is nothing to compare. The
            // contents then count as different and the search goes on to the next number.
            const std::string local = FHost.LocalRevisionFile ? FHost.LocalRevisionFile(records::GUIDOf(revision.Get()))
                                                              : std::string();
            if (!local.empty() && CompareFiles(local, path) == 0) break;
            // A numbered name that another file of this library holds is passed over too, so
            // that a move never replaces one of the library's own files.
            do {
                // The number starts at 2, as n is 1 for the file's own name, and is always added
                // to that original name: R (2), then R (3), not R (2) (3).
                ++n;
                candidate = WithoutExtension(name) + " (" + std::to_string(n) + ")" + ExtractFileExt(name);
            } while (FileExists(FWorkFolder + "/" + candidate) && !FindDocumentRevision(candidate));
            revision = FindDocumentRevision(candidate);
        }
        if (n > 1) {
            // No revision under the new name means that it is free, so the file itself is moved.
            // If a revision was found, its contents are equal, and only the name mapping is
            // needed.
            if (!revision) {
                const std::string moved = FWorkFolder + "/" + candidate;
                if (FileExists(moved) || !RenameFile(path, moved)) {
                    Error = "Error renaming " + path + " to " + moved;
                    return false;
                }
                // Writes into FImportFiles through the reference, so the list names the file where
                // it now is.
                path = moved;
                // The component inside the file is renamed along with it, so that the name in the
                // library matches the new file name.
                if (FHost.RenameLibraryComponent)
                    FHost.RenameLibraryComponent(path, WithoutExtension(name), WithoutExtension(candidate));
            }
            // Recorded in both cases, moved or reused, so that components naming the old file are
            // linked to the right document.
            AddRename(name, candidate);
            name = candidate;
        }
        if (revision) continue;
        ComPtr<IULB_Document> document = NewRecord(&TAutoManager_ULB::NewDocument);
        SetText(document.Get(), &IULB_Document::SetDocumentID, name);
        SetText(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
        Append(document.Get());
        ComPtr<IULB_DocumentRevision> created = NewRecord(&TAutoManager_ULB::NewDocumentRevision);
        SetText(created.Get(), &IULB_DocumentRevision::SetDocumentGUID, GUIDText(document.Get()));
        SetText(created.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, FolderGUID);
        OleCheck(created->SetCreatedDate(LocalTimeToUTC(Now())));
        SetText(created.Get(), &IULB_DocumentRevision::SetTitle, name);
        SetText(created.Get(), &IULB_DocumentRevision::SetFilename, name);
        SetText(created.Get(), &IULB_DocumentRevision::SetRevisionId, QmarkWorkingRevision);
        SetText(created.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        Append(created.Get());
        // Lets the following files of this library see the name as taken, and lets LinkDocument
        // find the new revision.
        FPendingRevisions.emplace(UpperCase(name), created);
    }
    return true;
}

void TQmarkConversion::AddComponents(const std::string& Components, const std::string& CategoryGUID) {
    ComPtr<IULB_LifeCyclePhase> phase;
    // If the phase does not exist, its GUID stays empty and the revisions are made without a
    // phase.
    FModel->GetLifeCyclePhaseByName(WideString("Unreleased"), phase);
    const std::string phaseGUID = phase ? records::GUIDOf(phase.Get()) : std::string();
    TStringList lines;
    lines.SetText(Components);
    for (int i = 0; i < lines.Count(); ++i) AddComponent(lines[i], i + 1, CategoryGUID, phaseGUID);
}

// Leads from a component to its document in three steps: LM358 gives the file LM358.SymLib, a
// rename turns this into LM358 (2).SymLib, and the revision of that name is linked. A blank
// component needs no link and is not reported.
void TQmarkConversion::LinkDocument(IULB_DItemRevision* Revision, const std::string& Component,
                                    const std::string& Extension) {
    if (Trim(Component).empty()) return;
    const std::string file = ComponentFile(Component, Extension);
    ComPtr<IULB_DocumentRevision> document = file.empty() ? nullptr : FindDocumentRevision(MapFileName(file));
    // A component left without its file is said, not dropped silently.
    if (!document) {
        if (FOutput.AppendError)
            FOutput.AppendError(std::string(Extension == ".SymLib" ? "No symbol file" : "No footprint file") +
                                " found for " + Component);
        return;
    }
    ComPtr<IULB_DItemDocument> link = NewRecord(&TAutoManager_ULB::NewDItemDocument);
    SetText(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, GUIDText(Revision));
    SetText(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, records::GUIDOf(document.Get()));
    SetText(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
    Append(link.Get());
}

// Builds a design item with its working revision from one line of name and value pairs, and
// appends what the pairs call for: supplier records, document links, parameter kinds and category
// parameters. A line that is skipped leaves no record behind, because the check for the Library
// Ref comes before the first Append.
void TQmarkConversion::AddComponent(const std::string& Line, int LineNumber, const std::string& CategoryGUID,
                                    const std::string& PhaseGUID) {
    TParameterList parameters;
    parameters.LoadFromString(Line);
    // Without a Library Ref the item would have no ID at all.
    bool hasLibraryRef = false;
    for (int i = 0; i < parameters.Count(); ++i)
        if (parameters.Items(i).Name() == "Library Ref" && !Trim(parameters.Items(i).Value()).empty())
            hasLibraryRef = true;
    if (!hasLibraryRef) {
        if (FOutput.AppendError)
            FOutput.AppendError("Component without Library Ref skipped, line " + std::to_string(LineNumber));
        return;
    }

    ComPtr<IULB_DItem> item = NewRecord(&TAutoManager_ULB::NewDItem);
    SetText(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
    // On the list before its ID is known; the ID is set when the loop meets the Library Ref.
    // Appending it now keeps the item ahead of the revision that refers to it.
    Append(item.Get());
    ComPtr<IULB_DItemRevision> revision = NewRecord(&TAutoManager_ULB::NewDItemRevision);
    SetText(revision.Get(), &IULB_DItemRevision::SetDItemGUID, GUIDText(item.Get()));
    SetText(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
    OleCheck(revision->SetCreatedDate(LocalTimeToUTC(Now())));
    SetText(revision.Get(), &IULB_DItemRevision::SetRevisionId, QmarkWorkingRevision);
    if (!PhaseGUID.empty()) SetText(revision.Get(), &IULB_DItemRevision::SetPhaseGUID, PhaseGUID);
    SetText(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
    Append(revision.Get());
    const std::string revisionGUID = GUIDText(revision.Get());

    static const char* const Ignored[] = {"Component Type", "Designator",       "Pin Count",   "Footprint",
                                          "Simulation",     "Signal Integrity", "Library Path"};
    std::string parameterText;
    for (int i = 0; i < parameters.Count(); ++i) {
        const std::string& name = parameters.Items(i).Name();
        const std::string& value = parameters.Items(i).Value();
        // The supplier's name is not handled by itself. It is fetched in the next branch by the
        // index it shares with its part number.
        if (SupplierIndexFromParameterName(name) >= 0) continue;
        if (const int index = SupplierPartNumberIndexFromParameterName(name); index >= 0) {
            std::string supplierName;
            parameters.GetValue(SupplierParameterName(index), supplierName);
            ComPtr<IULB_SourceRelationship> relationship;
            AddSupplierInfo(revisionGUID, Trim(supplierName), relationship, value);
            continue;
        }
        // This name carries no index and no separate supplier parameter, so the supplier is fixed.
        if (SameText(name, "DigiKeyPartNumber")) {
            ComPtr<IULB_SourceRelationship> relationship;
            AddSupplierInfo(revisionGUID, "Digi-Key", relationship, value);
            continue;
        }
        if (name == "Comment") {
            SetText(revision.Get(), &IULB_DItemRevision::SetComment, value);
            continue;
        }
        if (name == "Description") {
            // The text is UTF-8 already; read through the ANSI code page (UTF-8 here) it is unchanged.
            SetText(revision.Get(), &IULB_DItemRevision::SetDescription, value);
            continue;
        }
        if (name == "Library Ref") {
            SetText(item.Get(), &IULB_DItem::SetDItemId, value);
            // The full ID is the item's ID with -W added: LM358 becomes LM358-W.
            SetText(revision.Get(), &IULB_DItemRevision::SetFullItemId, value + "-W");
            LinkDocument(revision.Get(), value, ".SymLib");
            continue;
        }
        if (name == "Footprint Ref") {
            LinkDocument(revision.Get(), value, ".FpLib");
            continue;
        }
        // The first test needs the exact name, the other two look at the beginning. The blank in
        // the last prefix matters: Footprint Ref 2 is passed over here, while plain Footprint Ref
        // was linked above.
        if (std::find(std::begin(Ignored), std::end(Ignored), name) != std::end(Ignored) ||
            name.rfind("Footprint Path", 0) == 0 || name.rfind("Footprint Ref ", 0) == 0)
            continue;

        // A category parameter.
        ComPtr<IULB_ParameterKind> kind = FindParameterKind(name);
        // The first component with a parameter of this name creates the kind, and the map lets
        // later components reuse it. Names that differ only in letter case share one pending kind.
        if (!kind) {
            kind = NewRecord(&TAutoManager_ULB::NewParameterKind);
            SetText(kind.Get(), &IULB_ParameterKind::SetParameterId, name);
            SetText(kind.Get(), &IULB_ParameterKind::SetOwnerWorkspaceGUID, WorkspaceGUID);
            Append(kind.Get());
            FPendingKinds.emplace(UpperCase(name), kind);
        }
        const std::string kindGUID = records::GUIDOf(kind.Get());
        // The category needs one link per kind, however many components use it. The second
        // component with the same parameter finds the link here.
        if (!FindPendingCategoryParameter(CategoryGUID, kindGUID)) {
            ComPtr<IULB_CategoryParameter> parameter = NewRecord(&TAutoManager_ULB::NewCategoryParameter);
            SetText(parameter.Get(), &IULB_CategoryParameter::SetCategoryGUID, CategoryGUID);
            SetText(parameter.Get(), &IULB_CategoryParameter::SetParameterTypeGUID, kindGUID);
            SetText(parameter.Get(), &IULB_CategoryParameter::SetOwnerWorkspaceGUID, WorkspaceGUID);
            Append(parameter.Get());
            FCategoryParameterRecords.emplace(CategoryGUID + "\n" + kindGUID, parameter);
        }
        // The pairs are joined in the order of the line, with a bar between them: Value=10k and
        // Tolerance=1% give Value=10k|Tolerance=1%.
        parameterText += (parameterText.empty() ? "" : "|") + name + "=" + value;
    }
    SetText(revision.Get(), &IULB_DItemRevision::SetParameters, parameterText);
}

// Ends a library in success and failure alike: the work folder, renames and pending records go.
// What remains to decide is the pending workspace, which either exists now or has to be offered
// again with the next library.
void TQmarkConversion::Finish(bool WorkspaceWritten) {
    RemoveTempFolder(FWorkFolder);
    FWorkFolder.clear();
    FImportFiles.clear();
    ClearRenames();
    ComPtr<IULB_Workspace> workspace = FPendingWorkspace;
    FPendingWorkspace = nullptr;
    FPending->Clear();
    ClearPendingIndex();
    // The import goes into a workspace that existed before, so there is no GUID to carry over.
    if (!workspace) return;
    // Must be settled before WorkspaceGUID or the remembered GUID changes. It is false if the
    // import is aimed at another workspace, whose GUID is then left alone.
    const bool destination = WorkspaceGUID == FPendingWorkspaceGUID;
    FPendingWorkspaceGUID.clear();
    const std::string guid = records::GUIDOf(workspace.Get());
    // The transaction sets the portal's GUID into the record it created.
    if (WorkspaceWritten && !IsTemporaryID(WideString(guid))) {
        // The following libraries use the real GUID. The workspace is not put back on the list, so
        // it is not created a second time.
        if (destination) WorkspaceGUID = guid;
        return;
    }
    // Not written: it waits for the next library, under a temporary ID again if the failed
    // transaction had given it one of the portal's.
    if (!IsTemporaryID(WideString(guid))) {
        // The record has a GUID of the portal although the library was not written. If the model
        // knows that workspace, it does exist and is used from now on; if not, the GUID is
        // worthless and is replaced below.
        ComPtr<IULB_Workspace> existing;
        FModel->GetWorkspace(WideString(guid), existing);
        if (existing) {
            if (destination) WorkspaceGUID = guid;
            return;
        }
        const WideString temporary = NewTemporaryID();
        OleCheck(workspace->SetGUID(temporary.c_bstr()));
        // The destination has to follow the new temporary ID, or the records of the next library
        // would refer to an ID that no record carries.
        if (destination) WorkspaceGUID = temporary.ToUtf8();
    }
    // Puts the workspace back as the first entry of the emptied list and remembers its present
    // GUID for the next call of Finish.
    SetPendingWorkspace(workspace.Get());
}

}  // namespace velmora
