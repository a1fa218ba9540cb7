#pragma once
// The conversion of one Quillmark library (".QMARK", a compiled component library of the host)
// into new records of a destination workspace, collected in a pending list and written by one
// transaction: a category and a document folder named after the library; a document with a
// "Working" revision per per-component library file the host splits out, unless a revision of
// the workspace holds a byte-equal file of that name or of a numbered name ("R0603 (2).FpLib"),
// which is then reused; a D-Item with its "-W" revision per component line, its parameters,
// parameter kinds, category parameters and links to its symbol and footprint files; and for each
// supplier part number the host's supplier service knows, suppliers, two supplier items and a
// "Proposed" source relationship.
//
// The import wizard owns one conversion for its whole run. Whatever the outcome of a library,
// the pending list (except a workspace record not yet written), the rename map and the file
// lists are emptied afterwards, so nothing of a failed library reaches the next one; a library
// imported in this run is not imported again (ImportedBefore).
//
// The host's work (extraction, splitting, the local copies of revision files, renames inside
// library files, the supplier service, the transaction) goes through THost, so the rules can
// be driven without the host; DefaultQmarkConversionHost binds them to the real services.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"
#include "src/import/RT_SupplierManager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class TAutoManager_ULB;
class TLifeCycleManager;

namespace velmora {

// The host reads a library whole; none comes near this, and a larger one is refused unread.
inline constexpr int64_t MaxQmarkLibraryFileSize = int64_t(256) << 20;

// 0 when both files exist and are equal byte for byte (two empty files are), -1 otherwise.
int CompareFiles(const std::string& FileA, const std::string& FileB);

// The numbers of a progress bar.
struct TProgressRange {
    int Min = 0;
    int Max = 100;
    int Position = 0;
};
// Rescales the bar so that the next Steps steps carry it from where it stands to Fraction of its
// length. A bar already at or past Fraction is left as it is.
void ScaleProgress(TProgressRange& Bar, int Steps, double Fraction);
// One step, never past the maximum.
void StepProgress(TProgressRange& Bar);

// The message of libraries refused because a library of their file name is listed already.
std::string DuplicateLibrariesMessage(const std::vector<std::string>& FileNames);
// "No such Workspace " + Text + "!".
std::string NoSuchWorkspaceMessage(const std::string& Text);

// A temporary folder of its own under the user's temporary folder (mkdtemp); Error set when none
// could be made.
bool CreateTempFolder(std::string& Folder, std::string& Error);
// Removes the folder and everything under it, following no links.
void RemoveTempFolder(const std::string& Folder);

class TQmarkConversion {
public:
    struct THost {
        // Writes the library's files into Folder; Error is empty unless it failed. Nil: the host
        // has no Quillmark library manager.
        std::function<void(const std::string& Library, const std::string& Folder, std::string& Components,
                           std::string& Error)>
            ExtractLibrary;
        // The host's document kind of a file ("SYMLIB", "FPLIB", ...).
        std::function<std::string(const std::string& Path)> DocumentKind;
        // Splits the file into one file per component in Folder; false when the host did not.
        std::function<bool(const std::string& Kind, const std::string& File, const std::string& Folder)>
            SplitLibraryFile;
        // The local path of a revision's file, fetched when needed; empty when it cannot be had.
        std::function<std::string(const std::string& RevisionGUID)> LocalRevisionFile;
        std::function<void(const std::string& File, const std::string& OldName, const std::string& NewName)>
            RenameLibraryComponent;
        // Whether a split library file holds the component of that name. Asked only when several
        // files of the library could be a component's; nil: the file its name predicts is taken.
        std::function<bool(const std::string& File, const std::string& Component)> HoldsComponent;
        // The host's supplier of that name; nil when the host knows none.
        std::function<ComPtr<ISupplier>(const std::string& Name)> GetSupplier;
        // Writes the pending records, uploading the new revisions' files from Folder.
        std::function<bool(IInterfaceList* Pending, const std::string& Folder)> RunTransaction;
    };

    struct TOutput {
        std::function<void(const std::string& Text)> ShowStep;  // after the bar moved
        std::function<void(const std::string& Text)> AppendError;
        std::function<void(const std::string& Path)> ShowSource;
        std::function<void()> ProgressChanged;
        std::function<void(const std::string& Text)> ShowHeader;
        std::function<void(const std::string& Text)> ShowStatus;
    };

    TQmarkConversion(TLifeCycleManager* Model, THost Host, TOutput Output);

    // The destination; a temporary ID while the workspace record is pending.
    std::string WorkspaceGUID;
    std::string WorkspaceName;

    TProgressRange Extracting;

    // Each library in order under the header "Importing Library i of n"; one imported before in
    // this run is skipped, its status saying so. Stops at the first error.
    void ImportLibraries(const std::vector<std::string>& Paths, std::string& Error);
    // Converts and writes one library; Error empty on success.
    void ImportLibrary(const std::string& LibraryPath, std::string& Error);
    // Builds the pending records of one library without writing them; Error as ImportLibrary.
    // The work folder stays (WorkFolder()) until Finish.
    void PrepareLibrary(const std::string& LibraryPath, std::string& Error);
    // Removes the work folder and empties the per-library lists (the pending list keeps a
    // workspace record that was not written).
    void Finish(bool WorkspaceWritten);

    // A library of this path (ignoring case) was imported in this run.
    bool ImportedBefore(const std::string& LibraryPath) const;

    // The pending list; a "&New" workspace record may stand first. It is written with the next
    // library whether or not it is the destination; when it is, the destination takes the GUID
    // the transaction sets into the record.
    IInterfaceList* Pending() const { return FPending.Get(); }
    void SetPendingWorkspace(IULB_Workspace* Workspace);
    IULB_Workspace* PendingWorkspace() const { return FPendingWorkspace.Get(); }
    const std::vector<std::string>& ImportFiles() const { return FImportFiles; }
    // The host's calls; one who plays the host (a benchmark driving the wizard) replaces some.
    THost& Host() { return FHost; }
    const std::string& WorkFolder() const { return FWorkFolder; }

    // The rename map, names compared exactly: "A_B.SymLib" and "a_b.SymLib" are two files of the
    // work folder, and the numbered name of one must not be taken for the other.
    void AddRename(const std::string& OldName, const std::string& NewName);
    void ClearRenames();
    std::string MapFileName(const std::string& Name) const;
    // The split file (its name as split) that holds a component's symbol (".SymLib") or footprint
    // (".FpLib"). Components whose names differ only in characters file names replace ("A/B",
    // "A_B") are split into "A_B.SymLib" and "A_B (2).SymLib"; the host says which holds which.
    // The name its value predicts when the library has no such file (the workspace may); empty
    // when the library's files of that name all hold other components.
    std::string ComponentFile(const std::string& Component, const std::string& Extension) const;

    // Look-ups in the workspace, then among the pending records.
    ComPtr<IULB_DocumentRevision> FindDocumentRevision(const std::string& FileName);
    ComPtr<IULB_ParameterKind> FindParameterKind(const std::string& Name);
    ComPtr<IULB_CategoryParameter> FindPendingCategoryParameter(const std::string& CategoryGUID,
                                                               const std::string& KindGUID);
    ComPtr<IULB_Supplier> FindSupplier(const std::string& Name);

    void AddSupplierInfo(const std::string& RevisionGUID, const std::string& SupplierName,
                         ComPtr<IULB_SourceRelationship>& Relationship, const std::string& PartNumber);

private:
    void Append(IUnknown* Record);
    template <class I>
    ComPtr<I> NewRecord(void (TAutoManager_ULB::*Factory)(ComPtr<I>&));
    void ShowStep(const std::string& Text);
    bool MatchFiles(const std::string& FolderGUID, std::string& Error);
    void AddComponents(const std::string& Components, const std::string& CategoryGUID);
    void AddComponent(const std::string& Line, int LineNumber, const std::string& CategoryGUID,
                      const std::string& PhaseGUID);
    void ResolveComponentFiles(const std::string& Components);
    void LinkDocument(IULB_DItemRevision* Revision, const std::string& Component, const std::string& Extension);
    void ClearPendingIndex();

    TLifeCycleManager* FModel;
    THost FHost;
    TOutput FOutput;
    ComPtr<IInterfaceList> FPending;
    ComPtr<IULB_Workspace> FPendingWorkspace;
    std::string FPendingWorkspaceGUID;
    std::vector<std::string> FImportFiles;
    std::vector<std::pair<std::string, std::string>> FRenames;
    // The split file of each symbol and footprint, by extension and component name, found before
    // the files are matched (a move renames the component inside its file).
    std::map<std::pair<std::string, std::string>, std::string> FComponentFiles;
    std::string FWorkFolder;
    std::set<std::string> FImported;
    // The pending records by their look-up keys (upper-case names; GUID pairs).
    std::unordered_map<std::string, ComPtr<IULB_DocumentRevision>> FPendingRevisions;
    std::unordered_map<std::string, ComPtr<IULB_ParameterKind>> FPendingKinds;
    std::unordered_map<std::string, ComPtr<IULB_Supplier>> FPendingSuppliers;
    std::unordered_map<std::string, ComPtr<IULB_CategoryParameter>> FCategoryParameterRecords;
};

// The conversion's host bound to the host's Quillmark library manager, its client, the
// schematic and PCB servers, the document manager and the supplier manager. RunTransaction is
// left to the caller, which owns the controls the transaction reports into.
TQmarkConversion::THost DefaultQmarkConversionHost();

}  // namespace velmora
