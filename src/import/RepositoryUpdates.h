#pragma once
// The repository updates: each one proposed change of a workspace that the comparison of a
// folder design library with it finds. An update names its kind, describes itself in one line,
// gives the key that orders the work (removals, then additions with parents before children,
// then modifications and repairs), links to the affected record's page on the portal, and
// carries itself out, answering an error text that is empty when it succeeded. Texts are cut to
// 255 characters, but for the key and description of a document folder, which name its whole
// path so that folders at any depth come after their parents.
//
// The kinds that delegate to a write of the library object they were made from come from one
// table below; Add Document Folder writes its folder itself. An update refers to its library
// object without owning it: the library outlives the update list.
#include "src/import/OldDesignLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class TRepositoryUpdate {
public:
    virtual ~TRepositoryUpdate() = default;
    virtual std::string KindName() const = 0;
    virtual std::string Execute() = 0;
    // RecordPageBaseAddress followed by the affected record's GUID, or empty.
    virtual std::string RecordLink() const { return {}; }
    virtual std::string Description() const = 0;
    virtual std::string SortKey() const { return "999"; }
    // Whether executing it deletes records (the removals): the dialog asks before it runs those.
    virtual bool DeletesRecords() const { return false; }
};

// Every kind of update with its fixed name and order key, in the order of the keys.
struct TRepositoryUpdateKind {
    const char* ClassName;
    const char* KindName;
    const char* SortKey;
};
extern const TRepositoryUpdateKind RepositoryUpdateKinds[20];
// The row of that class name; nil when there is none.
const TRepositoryUpdateKind* FindRepositoryUpdateKind(std::string_view ClassName);
// The row of a class name that has one.
const TRepositoryUpdateKind& KindRow(const char* ClassName);

// The web address the GUID of a record is appended to for its page on the portal: the setting
// "RecordPageBaseAddress" of the import's registry key, empty when not set.
std::string RecordPageBaseAddress();
std::string ImportSettingsKey();
// The record's page: RecordPageBaseAddress followed by the GUID percent-encoded; empty unless the
// setting is an http or https address (an empty setting makes no row a link).
std::string RecordPageLink(const std::string& GUID);

// The kinds that delegate: class, the library object it is made from, its one-line description,
// what Execute calls, and its record link (NoLink, LinkTo: always built, LinkWhenSet: empty while
// the GUID is empty).
#define VELMORA_DELEGATING_REPOSITORY_UPDATES(X)                                                                       \
    X(TAddCategoryRepositoryUpdate, TItemType, Target->Name, Target->AddCategory(), NoLink())                          \
    X(TAddSupplierRepositoryUpdate, TSupplier, Target->Description(), Target->AddToPortal(),                           \
      LinkWhenSet(Target->SupplierGUID))                                                                                \
    X(TModifyCategoryRepositoryUpdate, TItemType, Target->Name, Target->ModifyCategory(), LinkTo(Target->CategoryGUID)) \
    X(TAddDocumentRepositoryUpdate, TFileWrapper, Target->Path, Target->AddDocument(AccountOf(*Target)),              \
      LinkWhenSet(Target->DocumentRevisionGUID))                                                                       \
    X(TAddDeviceSheetRepositoryUpdate, TDItem, Target->Description(), Target->AddDeviceSheet(),                       \
      LinkWhenSet(Target->DItemGUID))                                                                                   \
    X(TAddDocumentInS3RepositoryUpdate, TFileWrapper, Target->Path, Target->UploadFile(AccountOf(*Target)),           \
      LinkWhenSet(Target->DocumentRevisionGUID))                                                                       \
    X(TAddMItemRepositoryUpdate, TMItem, Target->Description(), Target->AddSupplierItem(),                             \
      LinkWhenSet(Target->SupplierItemGUID))                                                                            \
    X(TAddDItemRepositoryUpdate, TDItem, Target->Description(), Target->AddDItem(), LinkWhenSet(Target->DItemGUID))    \
    X(TModifyDItemRepositoryUpdate, TDItem, Target->Description(), Target->RepairDItem(), LinkTo(Target->DItemGUID))   \
    X(TModifyDocumentInS3RepositoryUpdate, TFileWrapper, Target->Path, Target->UploadFile(AccountOf(*Target)),        \
      LinkWhenSet(Target->DocumentRevisionGUID))                                                                       \
    X(TModifyMItemRepositoryUpdate, TMItem, Target->Description(), Target->RepairSupplierItem(),                      \
      LinkTo(Target->SupplierItemGUID))

#define VELMORA_DELEGATING_UPDATE_CLASS(Class, Object, DescriptionText, ExecuteCall, Link) \
    class Class final : public TRepositoryUpdate {                                       \
    public:                                                                              \
        explicit Class(Object* Target) : Target(Target) {}                               \
        static std::string StaticKindName();                                             \
        std::string KindName() const override { return StaticKindName(); }              \
        std::string Execute() override;                                                 \
        std::string RecordLink() const override;                                         \
        std::string Description() const override;                                        \
        std::string SortKey() const override;                                            \
        Object* const Target;                                                            \
    };
VELMORA_DELEGATING_REPOSITORY_UPDATES(VELMORA_DELEGATING_UPDATE_CLASS)
#undef VELMORA_DELEGATING_UPDATE_CLASS

class TAddDocumentFolderRepositoryUpdate final : public TRepositoryUpdate {
public:
    explicit TAddDocumentFolderRepositoryUpdate(TOldDocumentFolder* Folder) : Folder(Folder) {}
    static std::string StaticKindName();
    std::string KindName() const override { return StaticKindName(); }
    std::string Execute() override;
    std::string Description() const override;
    // "101" followed by the relative path, so parents come before their sub-folders.
    std::string SortKey() const override;

    TOldDocumentFolder* const Folder;
    std::string ErrorText;
};

// ---- Removals (RepositoryUpdates_Remove.cpp)
// Each deletes a record the workspace has and the library no longer has, together with what
// depends on it (the model's reverse references): the dependents first, newest link first, then
// the record, then the stored files of the document revisions it took along. Every delete is
// awaited and checked; the first failure ends the removal and is returned, and a stored file
// that could not be deleted is named as left in the bucket. Remove Category is declared on its
// own below.
#define VELMORA_REMOVE_RECORD_REPOSITORY_UPDATES(X)   \
    X(TRemoveDocumentRepositoryUpdate)                \
    X(TRemoveMItemRepositoryUpdate)                   \
    X(TRemoveDItemRepositoryUpdate)                   \
    X(TRemoveDeviceSheetRepositoryUpdate)
#define VELMORA_REMOVE_REPOSITORY_UPDATES(X)          \
    VELMORA_REMOVE_RECORD_REPOSITORY_UPDATES(X)       \
    X(TRemoveCategoryRepositoryUpdate)

#define VELMORA_REMOVE_UPDATE_CLASS(Class)                                  \
    class Class final : public TRepositoryUpdate {                          \
    public:                                                                 \
        explicit Class(std::string RecordID) : RecordID(ShortRecordID(std::move(RecordID))) {} \
        static std::string StaticKindName();                                \
        std::string KindName() const override { return StaticKindName(); } \
        std::string Execute() override;                                     \
        std::string RecordLink() const override;                            \
        std::string Description() const override;                           \
        std::string SortKey() const override;                               \
        bool DeletesRecords() const override { return true; }               \
        const std::string RecordID;                                         \
    };
std::string ShortRecordID(std::string GUID);
VELMORA_REMOVE_RECORD_REPOSITORY_UPDATES(VELMORA_REMOVE_UPDATE_CLASS)
#undef VELMORA_REMOVE_UPDATE_CLASS

// Deletes a category with its parameters, and only while nothing else is filed under it (a child
// category, a revision): the user's records are never taken along. A category it leaves is the
// refusal "Category Not Empty: NAME", which also goes once into Library's report, so it is still
// there to read after the run ("View Report"); Library may be nil.
class TRemoveCategoryRepositoryUpdate final : public TRepositoryUpdate {
public:
    explicit TRemoveCategoryRepositoryUpdate(std::string RecordID, TDesignItemLibrary* Library = nullptr)
        : RecordID(ShortRecordID(std::move(RecordID))), Library(Library) {}
    static std::string StaticKindName();
    std::string KindName() const override { return StaticKindName(); }
    std::string Execute() override;
    std::string RecordLink() const override;
    std::string Description() const override;
    std::string SortKey() const override;
    bool DeletesRecords() const override { return true; }
    const std::string RecordID;
    TDesignItemLibrary* const Library;
};

// ---- Repairs (RepositoryUpdates_Repair.cpp)
// Bring a record the comparison matched back in line with the library without making it anew.
// They edit copies of the snapshot's records, never the records themselves, and answer the
// first error met (the steps after it still run).

// Links a supplier item to the documents the library lists for it.
class TRepairMItemRepositoryUpdate final : public TRepositoryUpdate {
public:
    explicit TRepairMItemRepositoryUpdate(TMItem* Item) : Item(Item) {}
    static std::string StaticKindName();
    std::string KindName() const override { return StaticKindName(); }
    std::string Execute() override;
    std::string RecordLink() const override;
    std::string Description() const override;
    std::string SortKey() const override;

    TMItem* const Item;
    std::string ErrorText;
};

// Rewrites a design item's working revision from the library item and reconciles its model
// document links, parameters and source relationships.
class TRepairDItemRepositoryUpdate final : public TRepositoryUpdate {
public:
    explicit TRepairDItemRepositoryUpdate(TDItem* Item) : Item(Item) {}
    static std::string StaticKindName();
    std::string KindName() const override { return StaticKindName(); }
    std::string Execute() override;
    std::string RecordLink() const override;
    std::string Description() const override;
    std::string SortKey() const override;

    TDItem* const Item;
    std::string ErrorText;
};

// Gives a document revision its title (the file name without extension), its folder and its
// document record.
class TRepairDocumentRepositoryUpdate final : public TRepositoryUpdate {
public:
    explicit TRepairDocumentRepositoryUpdate(TFileWrapper* File) : File(File) {}
    static std::string StaticKindName();
    std::string KindName() const override { return StaticKindName(); }
    std::string Execute() override;
    std::string RecordLink() const override;
    std::string Description() const override;
    std::string SortKey() const override;

    TFileWrapper* const File;
};

// The owning list of the proposed updates.
class TRepositoryUpdateList {
public:
    TRepositoryUpdate* Add(std::unique_ptr<TRepositoryUpdate> Update);
    size_t Count() const { return FItems.size(); }
    TRepositoryUpdate* Item(size_t Index) const { return FItems.at(Index).get(); }
    // The updates in ascending sort-key order (equal keys in the order they were added).
    std::vector<TRepositoryUpdate*> InSortKeyOrder() const;

private:
    std::vector<std::unique_ptr<TRepositoryUpdate>> FItems;
};

}  // namespace velmora
