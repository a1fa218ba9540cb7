#pragma once
// An older folder design library read into memory for one comparison with a workspace: the
// ".DesignLib" file (categories and parameter kinds) and the fixed folders beside it, one INI
// file per design item (".DsnItm") and manufactured item (".MfcItm"), the symbol and footprint
// libraries and the datasheets; in the second mode the device sheets with their harnesses. The
// load never stops on the library's own faults: they become report lines.
//
// The objects carry the GUIDs of the portal records they correspond to. The comparison fills
// them with what it finds; the write operations (OldDesignLibrary_Writes.cpp for categories,
// suppliers, supplier items and documents, OldDesignLibrary_DItemWrites.cpp for design items and
// device sheets) with what they create. Each write sends its requests straight to the ULB cache
// with Wait, so a request's completion has run when the call returns, and answers an error text
// that is empty when the work was done.
#include "platform/com/ComPtr.h"
#include "platform/rtl/DateTime.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TLifeCycleManager;

namespace velmora {

class TAmazonWorkspaceAccount;
class TDesignItemLibrary;
class TRepositoryUpdateList;

// Orders keys as the library's keyed lists do: ignoring the case of the letters A to Z.
struct TLibraryKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
};

// (key, object) pairs in key order; the first object of a key is kept.
template <class T>
class TKeyedList {
public:
    using TMap = std::map<std::string, std::unique_ptr<T>, TLibraryKeyLess>;

    T* Find(std::string_view Key) const {
        const auto at = FItems.find(Key);
        return at == FItems.end() ? nullptr : at->second.get();
    }
    // Item when the key was new; nil (and Item dropped) when the list already had it.
    T* Add(const std::string& Key, std::unique_ptr<T> Item) {
        auto [at, added] = FItems.try_emplace(Key, std::move(Item));
        return added ? at->second.get() : nullptr;
    }
    size_t Count() const { return FItems.size(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    TMap FItems;
};

class TParameterKind {
public:
    std::string TypeName;
    std::string ParameterName;
    std::vector<std::string> Elements;

    // The elements joined by "," (the portal kind's Values).
    std::string ElementsText() const;
};

class TItemType {
public:
    TDesignItemLibrary* Library = nullptr;
    std::string Name;
    std::string Prefix;
    TItemType* Parent = nullptr;
    std::vector<TParameterKind*> ParameterKinds;
    // Sorted by name ignoring case; equal names are all kept.
    std::vector<std::unique_ptr<TItemType>> Children;
    std::string CategoryGUID;
    std::string ErrorText;

    // The child of that name, else the first match depth-first through the children in order.
    TItemType* FindByName(std::string_view Name) const;
    TItemType* AddChild(const std::string& Name);

    void FillCategory(IULB_Category* Record) const;
    std::string AddCategory();
    std::string ModifyCategory();

private:
    // The category's kinds and category parameters brought in line with ParameterKinds.
    std::string WriteCategoryKinds();
};

class TItemParameter {
public:
    std::string Type, Name, Value, Unit;
};

class TFileWrapper {
public:
    TDesignItemLibrary* Library = nullptr;
    std::string Path;
    TDateTime FileDate = 0;
    std::string WorkspaceGUID;
    int UseCount = 0;
    // The document this run made for the file; its revision is made next.
    std::string DocumentGUID;
    std::string DocumentRevisionGUID;
    std::string ErrorText;

    std::string FileName() const;
    // The S3 key of the file's document revision under the workspace's key prefix; empty without
    // a usable account.
    std::string GetObjectKey() const;

    std::string AddDocument(TAmazonWorkspaceAccount* Account);
    std::string UploadFile(TAmazonWorkspaceAccount* Account);
};

class TSupplier {
public:
    TDesignItemLibrary* Library = nullptr;
    std::string Name;
    std::string SupplierGUID;
    std::string ErrorText;

    std::string Description() const;
    std::string AddToPortal();
};

class TDItem;

class TMItem {
public:
    struct TDocument {
        std::string Entry;
        TFileWrapper* File = nullptr;
    };

    TDesignItemLibrary* Library = nullptr;
    std::string WorkspaceGUID;
    std::string FileName;
    TDateTime FileDate = 0;
    std::string ManufacturedItemId, Manufacturer, ManufacturerItemId, RoHS;
    std::vector<TDocument> SupportingDocuments;
    // Every D-Item that links this item, in link order.
    std::vector<TDItem*> LinkedBy;
    TSupplier* Supplier = nullptr;
    std::string SupplierItemGUID;
    std::string ErrorText;

    TFileWrapper* Document(size_t Index) const { return SupportingDocuments.at(Index).File; }
    // The last D-Item that links this item; nil when none does.
    TDItem* DItem() const { return LinkedBy.empty() ? nullptr : LinkedBy.back(); }
    // ManufacturedItemId, Manufacturer padded to 30 and ManufacturerItemId, then
    // " (DItem=ID COMMENT)" of the last D-Item that links it, when one does.
    std::string Description() const;

    void FillSupplierItem(IULB_SupplierItem* Record) const;
    // The workspace's supplier item this M-Item stands for: the one this run made, else the one
    // of its MItemID with its supplier and part number; nil when none.
    ComPtr<IULB_SupplierItem> MadeSupplierItem() const;
    std::string AddSupplierItem();
    std::string RepairSupplierItem();
};

class TDItem {
public:
    struct TMItemEntry {
        std::string Id;
        TMItem* Item = nullptr;
    };

    TDesignItemLibrary* Library = nullptr;
    std::string DesignItemId;
    std::string ItemType;
    std::string Comment;
    std::string ItemDescription;
    std::string FileName;
    TDateTime FileDate = 0;
    std::string Symbol;
    std::string Footprint;
    TFileWrapper* SymbolFile = nullptr;
    TFileWrapper* FootprintFile = nullptr;
    std::vector<TMItemEntry> ManufacturedItems;
    std::vector<std::unique_ptr<TItemParameter>> Parameters;
    std::string DItemGUID;
    std::string ErrorText;

    TMItem* MItem(size_t Index) const { return ManufacturedItems.at(Index).Item; }
    TItemParameter* ParameterByName(std::string_view Name) const;
    // The workspace kind a parameter is written under: the kind whose ParameterId is its Name,
    // else its Type; nil when neither is a kind of the library's workspace.
    ComPtr<IULB_ParameterKind> KindOfParameter(const TItemParameter& Parameter) const;
    // DesignItemId, ItemType padded to 30, Comment and the description, separated by blanks.
    std::string Description() const;
    // Sorts Parameters by name (ignoring case) in place and joins "Name=Value" with "|".
    std::string ParametersText();

    // False, Record unchanged, without the workspace category of ItemType or the phase "Unreleased".
    bool FillRevision(IULB_DItemRevision* Record);
    std::string AddDItem();
    std::string AddDeviceSheet();
    std::string RepairDItem();
    std::string LinkModelDocument(TFileWrapper* File, IULB_DItemRevision* Revision);
    std::string LinkDeviceSheetDocument(TFileWrapper* File, IULB_DItemRevision* Revision);

    // What the running add has created (kind index of the ULB cache, GUID), oldest first.
    std::vector<std::pair<int, std::string>> Created;
};

class TOldDocumentFolder {
public:
    std::string RelativePath;  // "\"-separated, relative to the library folder
    TDesignItemLibrary* Library = nullptr;
    std::string FolderGUID;
};

enum class TLibraryMode { DesignLibrary = 0, DeviceSheets = 1 };

// Uploads LocalFile as the stored file of the document revision; false with Error set otherwise.
using TRevisionFileUpload = std::function<bool(IULB_Workspace* Workspace, const std::string& RevisionGUID,
                                               const std::string& LocalFile, std::string& Error)>;
// The import's own way: the file stored as the revision's object in the workspace's bucket.
bool StoreRevisionFile(IULB_Workspace* Workspace, const std::string& RevisionGUID, const std::string& LocalFile,
                       std::string& Error);

class TDesignItemLibrary {
public:
    // Account: the workspace's S3 account, nil when it has none. Model: where the workspace's
    // records are looked up and written; nil reads the library alone (no supplier look-ups, every
    // device sheet's category missing).
    explicit TDesignItemLibrary(TAmazonWorkspaceAccount* Account, TLifeCycleManager* Model = nullptr);
    ~TDesignItemLibrary();
    TDesignItemLibrary(const TDesignItemLibrary&) = delete;
    TDesignItemLibrary& operator=(const TDesignItemLibrary&) = delete;

    std::string FileName;
    std::string WorkspaceGUID;
    TLibraryMode Mode = TLibraryMode::DesignLibrary;
    TAmazonWorkspaceAccount* Account = nullptr;
    TLifeCycleManager* Model = nullptr;
    TKeyedList<TItemType> ItemTypes;
    TKeyedList<TOldDocumentFolder> DocumentFolders;
    TKeyedList<TDItem> DItems;
    TKeyedList<TDItem> DeviceSheets;
    TKeyedList<TMItem> MItems;
    TKeyedList<TFileWrapper> SymlibFiles;
    TKeyedList<TFileWrapper> FplibFiles;
    TKeyedList<TFileWrapper> DocumentFiles;
    std::vector<std::unique_ptr<TParameterKind>> ParameterKinds;
    TKeyedList<TSupplier> Suppliers;
    std::vector<std::string> Report;
    // Why the ".DesignLib" file could not be read; empty when it was. Such a library loads
    // nothing more and must not be compared: it would look like a library without records.
    std::string LoadError;
    // Item files and folders the load could not read, and entries it does not follow (links,
    // FIFOs, sockets, devices): the workspace records they stand for are unknown, so nothing may
    // be removed for lacking them.
    int UnreadCount = 0;

    // Where the load's error boxes go; the host's error box unless set.
    std::function<void(const std::string& Message)> ShowError;
    // How a document's file is stored; StoreRevisionFile unless set.
    TRevisionFileUpload UploadRevisionFile;

    // Reads FileName and the folders of Mode; stops after the ".DesignLib" file when LoadError.
    void Load(TLibraryMode Mode);
    // Whether removals may be proposed: the library was read whole and holds something. The
    // first call that answers False says why in the report.
    bool MayProposeRemovals();

    TItemType* FindItemType(std::string_view Name) const;
    TDItem* FindDItem(std::string_view DesignItemId) const { return DItems.Find(DesignItemId); }
    TMItem* FindMItem(std::string_view ManufacturedItemId) const { return MItems.Find(ManufacturedItemId); }
    TSupplier* FindSupplier(std::string_view Name) const { return Suppliers.Find(Name); }
    TFileWrapper* FindSymlibFile(std::string_view Name) const { return SymlibFiles.Find(Name); }
    TFileWrapper* FindFplibFile(std::string_view Name) const { return FplibFiles.Find(Name); }
    TFileWrapper* FindDocumentFile(std::string_view Name) const { return DocumentFiles.Find(Name); }
    TOldDocumentFolder* FindDocumentFolder(std::string_view RelativePath) const {
        return DocumentFolders.Find(RelativePath);
    }
    // The document file, else the symbol library, else the footprint library of that name.
    TFileWrapper* FindFile(std::string_view Name) const;
    TDItem* FindDeviceSheetByComment(std::string_view Comment) const;
    TParameterKind* FindParameterKindByType(std::string_view TypeName) const;
    TParameterKind* FindParameterKindByName(std::string_view ParameterName) const;
    // The folder of FileName, without a trailing separator.
    std::string LibraryFolder() const;
    // Whether Path lies inside the library folder.
    bool IsInsideLibraryFolder(std::string_view Path) const;
    void AddReportLine(const std::string& Text) { Report.push_back(Text); }

    // Registers Folder and its ancestors below the library folder as document folders.
    void RegisterDocumentFolders(const std::string& Folder);

    // ---- Comparison with the workspace (OldDesignLibrary_Compare.cpp)
    // Each appends its proposals to List in the order found and stores the GUIDs of the records
    // it matches in the library's objects; none sends anything. Look-ups stay in WorkspaceGUID.
    void CompareCategories(TRepositoryUpdateList& List);
    void CompareDocumentFolders(TRepositoryUpdateList& List);
    void CompareDocuments(TRepositoryUpdateList& List);
    void CompareSuppliers(TRepositoryUpdateList& List);
    void CompareMItems(TRepositoryUpdateList& List);
    void CompareDItems(TRepositoryUpdateList& List);
    void CompareS3Documents(TRepositoryUpdateList& List);
    void CompareDeviceSheets(TRepositoryUpdateList& List);
    // The comparisons of Mode in their order.
    void Compare(TRepositoryUpdateList& List);

    bool CategoryNeedsModify(const TItemType& Category, IULB_Category* Workspace) const;
    // A present file is carried by exactly one (ModelLinkNeedsRepair) or at least one
    // (IsModelFileMissing) of the revisions; no file, no condition.
    static bool ModelLinkNeedsRepair(const TFileWrapper* File, const std::vector<ComPtr<IULB_DocumentRevision>>& Revisions);
    static bool IsModelFileMissing(const TFileWrapper* File, const std::vector<ComPtr<IULB_DocumentRevision>>& Revisions);
    bool SourceRelationshipsNeedUpdate(const TDItem& Item, IULB_DItemRevision* Revision) const;
    bool ParametersNeedUpdate(const TDItem& Item, IULB_DItemRevision* Revision) const;
    // Callback for each category of the workspace: the top-level ones in the category tree's
    // order, each followed by its descendants depth-first.
    void ForEachWorkspaceCategory(
        TRepositoryUpdateList& List,
        const std::function<void(TDesignItemLibrary& Library, IULB_Category* Category, TRepositoryUpdateList& List)>&
            Callback);
    // The supplier item of that MItemID in the library's workspace; nil when none.
    ComPtr<IULB_SupplierItem> FindWorkspaceSupplierItem(std::string_view MItemID) const;

private:
    void ReadLibraryFile();
    void ScanFolders();
    void ReadDesignItem(const std::string& Path);
    void ReadManufacturedItem(const std::string& Path);
    void ReadDeviceSheet(const std::string& Path);
    // Registers a symbol library (0), footprint library (1) or datasheet (2); the file kept.
    TFileWrapper* RegisterFile(int Kind, const std::string& Path);
    void LinkItems();
    void ReportUnusedFiles();
    void ShowErrorBox(const std::string& Message) const;
    // A file or folder the load could not read, reported and counted.
    void ReportUnread(const std::string& Line);

    bool FRemovalsRefusalReported = false;
    // Folders whose names cannot be document folders, reported once each.
    std::set<std::string> FRefusedFolders;
};

// The import's entry: loads the library LibraryFile in Mode against the workspace, compares it
// and, when something differs, lets the user execute the proposals in the "Update Repository"
// dialog. True when the dialog closed with at least one update done; false otherwise, also when
// the workspace is up to date (an information box says so) or the library file cannot be read
// (an error box says why, and nothing is compared).
bool ImportDesignLibrary(const std::string& LibraryFile, const std::string& WorkspaceGUID, TLibraryMode Mode);

// Manufacturer names as the portal's suppliers are named: trimmed, and the known variants
// replaced by their supplier's name.
std::string NormalizeManufacturerName(std::string_view Name);

// Text with blanks appended up to 30 characters; a longer text whole.
std::string PadTo30(std::string_view Text);

}  // namespace velmora
