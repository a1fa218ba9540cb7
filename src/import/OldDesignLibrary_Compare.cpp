// The comparison of a loaded library with its workspace: every difference becomes a proposed
// repository update, and the GUIDs of the records that match are kept in the library's objects
// for the updates to use. Nothing is sent. Every look-up goes through the model's index and stays
// in the library's workspace, so a record of another workspace that happens to share a name, an
// ID or an MItemID is neither matched, changed nor removed.
//
// The removal walks run over the workspace's categories (ForEachWorkspaceCategory) and propose
// each record once.
#include "src/import/OldDesignLibrary.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/import/OldDesignLibrary_Requests.h"
#include "src/import/RepositoryUpdates.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <set>
#include <unordered_set>

namespace velmora {

using namespace designlib;
using records::ItemsOf;
using records::Text;

namespace {

// Compared with SameText, so "Sheet1.SchSheet" ends in it as well.
constexpr std::string_view CompareSheetExtension = ".SCHSHEET";

// Without a model the pointer is empty. FindRecord answers nil for an empty index, and
// ForEachWorkspaceCategory then visits nothing.
TLifeCycleIndexPtr IndexOf(const TDesignItemLibrary& Library) {
    return Library.Model ? Library.Model->Index() : TLifeCycleIndexPtr();
}

// An empty GUID is answered with nil before the index is asked, so a record whose reference field
// is blank reads as "not found". The result is a plain pointer; the callers hold the index in a
// local for as long as they use it.
template <class I>
I* FindRecord(const TLifeCycleIndex* Index, const std::string& GUID) {
    return Index && !GUID.empty() ? Index->Find<I>(WideString(GUID)) : nullptr;
}

// The date stays 0 for a nil record. As 0 lies before any positive FileDate, a record without a
// date counts as older than the library's file.
TDateTime LastModified(IPRT_Object* Record) {
    TPortalDateTime date = 0;
    if (Record) Record->GetLastModifiedDate(&date);
    return date;
}

// The name of the folder that holds Path.
std::string HoldingFolderName(const std::string& Path) {
    // For "C:\Lib\Docs\a.pdf" the last separator is at 11 and the one before it at 6, which gives
    // the four characters "Docs". Both separators are accepted, also mixed.
    const size_t end = Path.find_last_of("\\/");
    if (end == std::string::npos) return {};
    // With the separator at position 0, end - 1 would wrap round to npos and search the whole
    // text, so the search starts at 0 and finds the same separator again.
    const size_t begin = Path.find_last_of("\\/", end == 0 ? 0 : end - 1);
    // "Docs\a.pdf" has no second separator and gives "Docs". For "\a.pdf" begin equals end and the
    // answer is empty.
    return begin == std::string::npos || begin >= end ? Path.substr(0, end) : Path.substr(begin + 1, end - begin - 1);
}

// The document revisions that the links name, in link order (nil for a link whose revision is
// missing).
template <class TLink>
std::vector<ComPtr<IULB_DocumentRevision>> LinkedRevisions(const TLifeCycleIndex* Index,
                                                           const std::vector<ComPtr<TLink>>& Links) {
    // A nil entry is kept rather than dropped: CompareDItems recognises a broken link by it, while
    // CarriedCount passes over it.
    std::vector<ComPtr<IULB_DocumentRevision>> revisions;
    for (const ComPtr<TLink>& link : Links)
        revisions.push_back(ComPtr<IULB_DocumentRevision>(
            FindRecord<IULB_DocumentRevision>(Index, Text(link.Get(), &TLink::GetDocumentRevisionGUID))));
    return revisions;
}

// Counts how many of the revisions carry the file's name, ignoring case. File is used unchecked,
// so the callers test it for nil first.
int CarriedCount(const TFileWrapper* File, const std::vector<ComPtr<IULB_DocumentRevision>>& Revisions) {
    int count = 0;
    for (const auto& revision : Revisions)
        if (revision && SameText(Text(revision.Get(), &IULB_DocumentRevision::GetFilename), File->FileName())) ++count;
    return count;
}

// The phase is asked of the ULB cache by its name, not of the index. The comparisons call this
// once before their loops and compare every item's phase with the one result.
std::string UnreleasedPhaseGUID() {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_LifeCyclePhase> phase;
    if (cache) cache->GetLifeCyclePhaseByName(WideString(UnreleasedPhase).c_bstr(), phase.Put());
    return GUIDOf(phase.Get());
}

// Texts of a sheet's comment with and without the extension the older imports wrote.
std::string WithoutSheetExtension(const std::string& Comment) {
    // The size test comes first because the subtraction would wrap round for a comment shorter
    // than the extension. "Sheet1.SchSheet" has 15 characters, the extension 9, so the first 6,
    // "Sheet1", remain. A comment without the extension comes back unchanged, which is how
    // CompareDeviceSheets tells the two apart.
    if (Comment.size() >= CompareSheetExtension.size() &&
        SameText(std::string_view(Comment).substr(Comment.size() - CompareSheetExtension.size()), CompareSheetExtension))
        return Comment.substr(0, Comment.size() - CompareSheetExtension.size());
    return Comment;
}

}  // namespace

// ---- helpers of the walks

ComPtr<IULB_SupplierItem> TDesignItemLibrary::FindWorkspaceSupplierItem(std::string_view MItemID) const {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    if (!index || MItemID.empty()) return {};
    const WideString id{std::string(MItemID)};
    const WideString ws(WorkspaceGUID);
    // Several workspaces may hold a supplier item of the same MItemID. The first one owned by the
    // library's workspace is taken and the others are passed over.
    for (int32_t at : index->Named(TNameKey::MItemID, id.View())) {
        IULB_SupplierItem* item = index->Item<IULB_SupplierItem>(at);
        if (item && FieldText(item, &IULB_SupplierItem::GetOwnerWorkspaceGUID) == ws) return ComPtr<IULB_SupplierItem>(item);
    }
    return {};
}

// The callback gets a category before its children, and CompareCategories depends on this when it
// reverses the order for removals. The tree is built anew for each call and lives until the walk
// ends. Without an index no callback is made, so the removal walks propose nothing.
void TDesignItemLibrary::ForEachWorkspaceCategory(
    TRepositoryUpdateList& List,
    const std::function<void(TDesignItemLibrary&, IULB_Category*, TRepositoryUpdateList&)>& Callback) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    if (!index) return;
    const std::unique_ptr<TCategoryList> tree = GetCategoryTree(index.get());
    std::function<void(TCategory*)> walk = [&](TCategory* node) {
        Callback(*this, node->Category.Get(), List);
        for (int i = 0; i < node->Children.Count(); ++i) walk(node->Children.GetNode(i));
    };
    for (int i = 0; i < tree->Count(); ++i) {
        TCategory* top = tree->GetNode(i);
        // The workspace is tested on the top-level category alone; its descendants are visited
        // without a test of their own.
        if (top->WorkspaceGUID() == WorkspaceGUID) walk(top);
    }
}

// ---- categories

bool TDesignItemLibrary::CategoryNeedsModify(const TItemType& Category, IULB_Category* Workspace) const {
    // Compares the parameter kinds by number first and then by name, ignoring case. The order of
    // the kinds plays no part.
    const TLifeCycleIndexPtr index = IndexOf(*this);
    ::TPortalList found;
    GetCategoryParameters(index.get(), WideString(GUIDOf(Workspace)), &found);
    std::vector<std::string> kindIds;
    for (const auto& parameter : ItemsOf<IULB_CategoryParameter>(found)) {
        IULB_ParameterKind* kind = FindRecord<IULB_ParameterKind>(
            index.get(), Text(parameter.Get(), &IULB_CategoryParameter::GetParameterTypeGUID));
        // A category parameter whose kind record is missing still adds an empty entry. It counts
        // in the size comparison below but matches no library kind.
        kindIds.push_back(kind ? Text(kind, &IULB_ParameterKind::GetParameterId) : std::string());
    }
    // With equal counts and distinct names it is enough to look from one side: if the library has
    // A and B and the workspace A and C, the missing B already shows the difference. A third kind
    // in the workspace is caught here by 2 against 3.
    if (Category.ParameterKinds.size() != kindIds.size()) return true;
    for (const TParameterKind* kind : Category.ParameterKinds) {
        bool present = false;
        for (const std::string& id : kindIds) present = present || (!id.empty() && SameText(id, kind->ParameterName));
        if (!present) return true;
    }
    return false;
}

void TDesignItemLibrary::CompareCategories(TRepositoryUpdateList& List) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    const WideString ws(WorkspaceGUID);
    // Recurses through the library's tree, so the proposal for a category stands in the list
    // before those of its children.
    std::function<void(TItemType*)> compare = [&](TItemType* type) {
        ComPtr<IULB_Category> category;
        FindCategoryByName(index.get(), WideString(type->Name), ws, category);
        if (category) {
            // Stored before the kinds are compared, so a category that needs no change has its
            // GUID as well.
            type->CategoryGUID = GUIDOf(category.Get());
            if (CategoryNeedsModify(*type, category.Get()))
                List.Add(std::make_unique<TModifyCategoryRepositoryUpdate>(type));
        } else {
            List.Add(std::make_unique<TAddCategoryRepositoryUpdate>(type));
        }
        for (const auto& child : type->Children) compare(child.get());
    };
    for (const auto& [name, type] : ItemTypes) compare(type.get());

    // The proposals made so far stand; when the library was not read whole, just the removals are
    // withheld.
    if (!MayProposeRemovals()) return;
    // Children before their parents: a category is removed only once nothing is filed under it.
    std::vector<std::string> removed;
    // The GUIDs are gathered first because the walk visits parents before children. A walk over A,
    // A1, A2, B is turned by the reverse loop into B, A2, A1, A.
    ForEachWorkspaceCategory(List, [&](TDesignItemLibrary& library, IULB_Category* category, TRepositoryUpdateList&) {
        if (!library.FindItemType(Text(category, &IULB_Category::GetCategoryName))) removed.push_back(GUIDOf(category));
    });
    for (auto guid = removed.rbegin(); guid != removed.rend(); ++guid)
        List.Add(std::make_unique<TRemoveCategoryRepositoryUpdate>(*guid, this));
}

// ---- document folders and documents

void TDesignItemLibrary::CompareDocumentFolders(TRepositoryUpdateList& List) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    const WideString ws(WorkspaceGUID);
    // A folder is looked up by the last part of its path: "Docs\Power\Regulators" by "Regulators",
    // and a path without a separator by its whole text. The parent path takes no part in the
    // match.
    for (const auto& [path, folder] : DocumentFolders) {
        const size_t cut = path.rfind('\\');
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        ComPtr<IULB_DocumentFolder> found;
        FindDocumentFolderByName(index.get(), WideString(name), ws, found);
        if (found)
            folder->FolderGUID = GUIDOf(found.Get());
        else
            List.Add(std::make_unique<TAddDocumentFolderRepositoryUpdate>(folder.get()));
    }
}

// Works in two passes: the library's files are matched with document revisions by file name, then
// the documents linked from the workspace's item revisions are searched for ones the library no
// longer uses. The second pass depends on the use counts and on the proposals already in List.
void TDesignItemLibrary::CompareDocuments(TRepositoryUpdateList& List) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    const WideString ws(WorkspaceGUID);
    for (const TKeyedList<TFileWrapper>* files : {&DocumentFiles, &FplibFiles, &SymlibFiles}) {
        for (const auto& [name, file] : *files) {
            // A file without uses is neither added nor repaired, and its revision GUID is not
            // looked up here.
            if (file->UseCount <= 0) continue;
            ComPtr<IULB_DocumentRevision> revision;
            FindDocumentRevisionByFileName(index.get(), WideString(file->FileName()), ws, revision);
            if (!revision) {
                List.Add(std::make_unique<TAddDocumentRepositoryUpdate>(file.get()));
                continue;
            }
            // Kept here too, so the repairs and the items' links have it without an S3 listing.
            file->DocumentRevisionGUID = GUIDOf(revision.Get());
            const std::string filename = Text(revision.Get(), &IULB_DocumentRevision::GetFilename);
            IULB_Document* document =
                FindRecord<IULB_Document>(index.get(), Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID));
            IULB_DocumentFolder* folder = FindRecord<IULB_DocumentFolder>(
                index.get(), Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID));
            // For "C:\Lib\Docs\LM317.pdf" the title must be "LM317", the document ID "LM317.pdf"
            // and the folder "Docs", all ignoring case. A missing document or folder record calls
            // for a repair too.
            const bool upToDate =
                SameText(Text(revision.Get(), &IULB_DocumentRevision::GetTitle), ChangeFileExt(filename, "")) &&
                document && SameText(Text(document, &IULB_Document::GetDocumentID), filename) && folder &&
                SameText(Text(folder, &IULB_DocumentFolder::GetDocumentFolderName), HoldingFolderName(file->Path));
            if (!upToDate) List.Add(std::make_unique<TRepairDocumentRepositoryUpdate>(file.get()));
        }
    }

    // What the proposals so far keep: documents to be removed already, and the file names that
    // repaired items and supplier items still link.
    std::unordered_set<std::string> removing;
    // The names are held in upper case and looked up in upper case, which makes the match
    // independent of case.
    std::unordered_set<std::string> keptNames;
    // Just the proposals made before this call are seen. In DeviceSheets mode Compare has run
    // CompareDeviceSheets by then, so the symbols and footprints of the sheets to be repaired are
    // kept from removal.
    for (size_t i = 0; i < List.Count(); ++i) {
        TRepositoryUpdate* update = List.Item(i);
        if (auto* remove = dynamic_cast<TRemoveDocumentRepositoryUpdate*>(update)) removing.insert(remove->RecordID);
        if (auto* repair = dynamic_cast<TRepairDItemRepositoryUpdate*>(update)) {
            keptNames.insert(UpperCase(repair->Item->Symbol));
            keptNames.insert(UpperCase(repair->Item->Footprint));
        }
        if (auto* repair = dynamic_cast<TRepairMItemRepositoryUpdate*>(update))
            for (const TMItem::TDocument& document : repair->Item->SupportingDocuments)
                keptNames.insert(UpperCase(document.Entry));
    }
    if (!MayProposeRemovals()) return;
    // Documents are reached through category, item revision and document link. One that no item
    // revision links is not visited and so not proposed.
    ForEachWorkspaceCategory(List, [&](TDesignItemLibrary& library, IULB_Category* category, TRepositoryUpdateList& list) {
        ::TPortalList revisions;
        GetCategoryRevisions(index.get(), WideString(GUIDOf(category)), &revisions);
        for (const auto& itemRevision : ItemsOf<IULB_DItemRevision>(revisions)) {
            ::TPortalList documents;
            GetRevisionDocuments(index.get(), WideString(GUIDOf(itemRevision.Get())), &documents);
            for (const auto& revision : ItemsOf<IULB_DocumentRevision>(documents)) {
                const std::string filename = Text(revision.Get(), &IULB_DocumentRevision::GetFilename);
                const std::string documentGUID = Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID);
                // A revision without document names nothing to remove (an empty GUID would match
                // every such revision of the snapshot).
                if (documentGUID.empty() || removing.count(documentGUID) || keptNames.count(UpperCase(filename))) continue;
                const TFileWrapper* file = library.FindFile(filename);
                // A file that lies in the library but has no uses does not protect its document.
                if (file && file->UseCount > 0) continue;
                TPortalStringList users;
                GetDocumentRevisionUsageWorkspaces(index.get(), revision.Get(), &users);
                // One foreign workspace among the users is enough to keep the document. An empty
                // user list leaves the flag true, and the document is proposed.
                bool onlyHere = true;
                for (int i = 0; i < users.Count(); ++i) onlyHere = onlyHere && users.Key(i) == library.WorkspaceGUID;
                if (!onlyHere) continue;
                // Noted before the proposal is added, since the same document can turn up again
                // through another item or another of its revisions.
                removing.insert(documentGUID);
                list.Add(std::make_unique<TRemoveDocumentRepositoryUpdate>(documentGUID));
            }
        }
    });
}

// ---- suppliers and supplier items

void TDesignItemLibrary::CompareSuppliers(TRepositoryUpdateList& List) {
    // No look-up is made here: a supplier whose SupplierGUID is still empty at this point counts
    // as missing from the workspace.
    for (const auto& [name, supplier] : Suppliers)
        if (supplier->SupplierGUID.empty()) List.Add(std::make_unique<TAddSupplierRepositoryUpdate>(supplier.get()));
}

// Manufactured items are reached through the design items that link them, so one that no design
// item links gets no add, modify or repair proposal. The removal walk, however, asks the whole
// list of manufactured items.
void TDesignItemLibrary::CompareMItems(TRepositoryUpdateList& List) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    std::set<const TMItem*> reported;
    for (const auto& [id, item] : DItems) {
        for (const TDItem::TMItemEntry& entry : item->ManufacturedItems) {
            TMItem* mitem = entry.Item;
            // The entry names an ID for which the library has no manufactured item.
            if (!mitem) continue;
            // Such an item cannot become a supplier item: its add writes nothing.
            if (mitem->ManufacturerItemId.empty()) {
                // Several design items can link the same manufactured item; the set keeps the line
                // to one per item.
                if (reported.insert(mitem).second) AddReportLine("Missing ManufacturerItemId: " + mitem->ManufacturedItemId);
                continue;
            }
            ComPtr<IULB_SupplierItem> supplierItem = FindWorkspaceSupplierItem(mitem->ManufacturedItemId);
            if (!supplierItem) {
                List.Add(std::make_unique<TAddMItemRepositoryUpdate>(mitem));
                continue;
            }
            // Stored before the dates are compared, so both a modify and a repair find the
            // record's GUID in the item.
            mitem->SupplierItemGUID = GUIDOf(supplierItem.Get());
            // An item file newer than the record leads to a modify, and the document links are
            // then not looked at. Equal dates count as up to date.
            if (LastModified(supplierItem.Get()) < mitem->FileDate) {
                List.Add(std::make_unique<TModifyMItemRepositoryUpdate>(mitem));
                continue;
            }
            ::TPortalList links;
            GetSupplierItemDocumentLinks(index.get(), WideString(mitem->SupplierItemGUID), &links);
            const auto revisions = LinkedRevisions(index.get(), ItemsOf<IULB_SupplierItemDocument>(links));
            // One supporting document without a linked revision of its name is enough, and the
            // loop ends there so that the item is not proposed again for the next. A document
            // linked twice is accepted here.
            for (const TMItem::TDocument& document : mitem->SupportingDocuments) {
                if (!document.File || CarriedCount(document.File, revisions) > 0) continue;
                List.Add(std::make_unique<TRepairMItemRepositoryUpdate>(mitem));
                break;
            }
        }
    }

    if (!MayProposeRemovals()) return;
    std::unordered_set<std::string> removing;
    ForEachWorkspaceCategory(List, [&](TDesignItemLibrary& library, IULB_Category* category, TRepositoryUpdateList& list) {
        ::TPortalList revisions;
        GetCategoryRevisions(index.get(), WideString(GUIDOf(category)), &revisions);
        for (const auto& revision : ItemsOf<IULB_DItemRevision>(revisions)) {
            ::TPortalList relationships;
            GetRevisionSourceRelationships(index.get(), WideString(GUIDOf(revision.Get())), &relationships);
            for (const auto& relationship : ItemsOf<IULB_SourceRelationship>(relationships)) {
                // Either end of a relationship can name a supplier item, so both GUIDs are tried.
                // A GUID that is no supplier item is skipped by the look-up below.
                for (auto getter : {&IULB_SourceRelationship::GetVItemGUID, &IULB_SourceRelationship::GetMItemGUID}) {
                    const std::string guid = Text(relationship.Get(), getter);
                    IULB_SupplierItem* supplierItem = FindRecord<IULB_SupplierItem>(index.get(), guid);
                    if (!supplierItem || removing.count(guid)) continue;
                    // Another workspace's supplier item is not this import's to remove.
                    if (Text(supplierItem, &IULB_SupplierItem::GetOwnerWorkspaceGUID) != library.WorkspaceGUID) continue;
                    const std::string mitemId = Text(supplierItem, &IULB_SupplierItem::GetMItemID);
                    // A supplier item without an MItemID cannot be compared with the library and
                    // is left alone. FindMItem ignores the case of A to Z, so a difference in case
                    // does not lead to a removal.
                    if (mitemId.empty() || library.FindMItem(mitemId)) continue;
                    removing.insert(guid);
                    list.Add(std::make_unique<TRemoveMItemRepositoryUpdate>(guid));
                }
            }
        }
    });
}

// ---- design items

bool TDesignItemLibrary::ModelLinkNeedsRepair(const TFileWrapper* File,
                                              const std::vector<ComPtr<IULB_DocumentRevision>>& Revisions) {
    // No revision of the file and two of them both call for a repair. IsModelFileMissing answers
    // true for the first case and false for the second, which makes the check of the device sheets
    // the milder one.
    return File && CarriedCount(File, Revisions) != 1;
}

bool TDesignItemLibrary::IsModelFileMissing(const TFileWrapper* File,
                                            const std::vector<ComPtr<IULB_DocumentRevision>>& Revisions) {
    return File && CarriedCount(File, Revisions) == 0;
}

// Looks from the library's entries to the workspace's relationships. A relationship to a supplier
// item that no entry names does not by itself call for an update.
bool TDesignItemLibrary::SourceRelationshipsNeedUpdate(const TDItem& Item, IULB_DItemRevision* Revision) const {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    ::TPortalList found;
    GetRevisionSourceRelationships(index.get(), WideString(GUIDOf(Revision)), &found);
    const auto relationships = ItemsOf<IULB_SourceRelationship>(found);
    // Two relationships with the same vendor item GUID are duplicates and need an update; two with
    // an empty GUID count as such too.
    std::unordered_set<std::string> vendors;
    for (const auto& relationship : relationships)
        if (!vendors.insert(Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID)).second) return true;
    for (const TDItem::TMItemEntry& entry : Item.ManufacturedItems) {
        // An item without manufacturer part number never gets a supplier item to relate to.
        if (entry.Item && entry.Item->ManufacturerItemId.empty()) continue;
        bool matched = false;
        for (const auto& relationship : relationships) {
            IULB_SupplierItem* supplierItem = FindRecord<IULB_SupplierItem>(
                index.get(), Text(relationship.Get(), &IULB_SourceRelationship::GetMItemGUID));
            // A relationship without its supplier item record answers true when it is met before
            // the entry's match; once the match is found, the rest are not read for this entry.
            if (!supplierItem) return true;
            if (SameText(Text(supplierItem, &IULB_SupplierItem::GetMItemID), entry.Id)) {
                matched = true;
                break;
            }
        }
        if (!matched) return true;
    }
    return false;
}

bool TDesignItemLibrary::ParametersNeedUpdate(const TDItem& Item, IULB_DItemRevision* Revision) const {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    ::TPortalList found;
    GetRevisionParameters(index.get(), WideString(GUIDOf(Revision)), &found);
    const auto parameters = ItemsOf<IULB_DItemParameter>(found);
    // After this test the two lists are equally long, so the loop over the workspace's records
    // need not look for library parameters left over.
    if (parameters.size() != Item.Parameters.size()) return true;
    // Each library parameter's kind by the rule the writes use (its Name, else its Type).
    std::vector<std::string> kindOf;
    // Entry i belongs to Item.Parameters[i]; the search below uses the same index for both.
    for (const auto& parameter : Item.Parameters) kindOf.push_back(GUIDOf(Item.KindOfParameter(*parameter).Get()));
    for (const auto& record : parameters) {
        const std::string kind = Text(record.Get(), &IULB_DItemParameter::GetParameterTypeGUID);
        // Also answers true for a record with an empty kind GUID, so an empty kind does not get as
        // far as the match with the library's parameters.
        if (!FindRecord<IULB_ParameterKind>(index.get(), kind)) return true;
        const TItemParameter* match = nullptr;
        for (size_t i = 0; i < Item.Parameters.size() && !match; ++i)
            if (kindOf[i] == kind) match = Item.Parameters[i].get();
        // The value is compared exactly: "10k" against "10K" is a difference. Of several library
        // parameters of one kind the first is the one compared.
        if (!match || Text(record.Get(), &IULB_DItemParameter::GetValue) != match->Value) return true;
    }
    return false;
}

void TDesignItemLibrary::CompareDItems(TRepositoryUpdateList& List) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    const WideString ws(WorkspaceGUID);
    const std::string unreleased = UnreleasedPhaseGUID();
    for (const auto& [id, item] : DItems) {
        ComPtr<IULB_DItem> record;
        FindDItemByID(index.get(), WideString(item->DesignItemId), ws, record);
        if (!record) {
            List.Add(std::make_unique<TAddDItemRepositoryUpdate>(item.get()));
            continue;
        }
        // Stored before the checks, so that the modify and repair proposals have the GUID of the
        // matched record.
        item->DItemGUID = GUIDOf(record.Get());
        // A newer item file makes a modify of the whole item, and the detailed checks below are
        // skipped. They are for records at least as recent as the file.
        if (LastModified(record.Get()) < item->FileDate) {
            List.Add(std::make_unique<TModifyDItemRepositoryUpdate>(item.get()));
            continue;
        }
        // The call fills both revisions, but the working one alone is compared. An item without it
        // is proposed for repair.
        ComPtr<IULB_DItemRevision> working, effective;
        GetItemRevisionHistory(index.get(), record.Get(), nullptr, working, effective);
        if (!working) {
            List.Add(std::make_unique<TRepairDItemRepositoryUpdate>(item.get()));
            continue;
        }
        ::TPortalList links;
        GetRevisionDocumentLinks(index.get(), WideString(GUIDOf(working.Get())), &links);
        const auto revisions = LinkedRevisions(index.get(), ItemsOf<IULB_DItemDocument>(links));
        // One link whose revision is missing is enough for a repair, even when the symbol and
        // footprint are linked correctly.
        bool linksExist = true;
        for (const auto& revision : revisions) linksExist = linksExist && revision;
        // For the item "IC-0042" the working revision's full ID must be exactly "IC-0042-W".
        // ParametersText sorts the item's parameters in place; ParametersNeedUpdate, which runs
        // before it, builds its index list afresh on each call, so the new order does it no harm.
        const bool upToDate =
            Text(working.Get(), &IULB_DItemRevision::GetFullItemId) == item->DesignItemId + "-W" && linksExist &&
            !ModelLinkNeedsRepair(item->SymbolFile, revisions) && !ModelLinkNeedsRepair(item->FootprintFile, revisions) &&
            !SourceRelationshipsNeedUpdate(*item, working.Get()) && !ParametersNeedUpdate(*item, working.Get()) &&
            SameText(Text(working.Get(), &IULB_DItemRevision::GetParameters), item->ParametersText()) &&
            Text(working.Get(), &IULB_DItemRevision::GetPhaseGUID) == unreleased;
        if (!upToDate) List.Add(std::make_unique<TRepairDItemRepositoryUpdate>(item.get()));
    }

    // The items having revisions in each category, each once; walked through the category's
    // revisions rather than a sorted list of its items, which grows by insertion.
    if (!MayProposeRemovals()) return;
    // An item can have several revisions, also in different categories, and each of them leads
    // here to the same item GUID.
    std::unordered_set<std::string> removing;
    ForEachWorkspaceCategory(List, [&](TDesignItemLibrary& library, IULB_Category* category, TRepositoryUpdateList& list) {
        ::TPortalList revisions;
        GetCategoryRevisions(index.get(), WideString(GUIDOf(category)), &revisions);
        for (const auto& revision : ItemsOf<IULB_DItemRevision>(revisions)) {
            IULB_DItem* record =
                FindRecord<IULB_DItem>(index.get(), Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID));
            if (!record || library.FindDItem(Text(record, &IULB_DItem::GetDItemId))) continue;
            const std::string guid = GUIDOf(record);
            if (removing.insert(guid).second) list.Add(std::make_unique<TRemoveDItemRepositoryUpdate>(guid));
        }
    });
}

// ---- stored files

void TDesignItemLibrary::CompareS3Documents(TRepositoryUpdateList& List) {
    const TLifeCycleIndexPtr index = IndexOf(*this);
    // Without the workspace record or its S3 account there are no stored files to compare, and
    // nothing is proposed.
    IULB_Workspace* workspace = FindRecord<IULB_Workspace>(index.get(), WorkspaceGUID);
    TAmazonWorkspaceAccount* account = workspace ? GetAmazonFileProvider()->GetAccount(workspace) : nullptr;
    if (!account) return;
    // A listing that failed (and was shown) would make every file look missing: no proposals.
    TAmazonBucket bucket(account->BucketName);
    if (!bucket.List(*account, "/")) return;
    const WideString ws(WorkspaceGUID);
    // Unlike in CompareDocuments the use count is not tested: a file that has a document revision
    // is compared with its stored object even when no item uses it.
    for (const TKeyedList<TFileWrapper>* files : {&DocumentFiles, &FplibFiles, &SymlibFiles}) {
        for (const auto& [name, file] : *files) {
            ComPtr<IULB_DocumentRevision> revision;
            FindDocumentRevisionByFileName(index.get(), WideString(file->FileName()), ws, revision);
            // There is no stored object to look for without a document revision.
            if (!revision) continue;
            // Must come before GetObjectKey, whose key names this revision.
            file->DocumentRevisionGUID = GUIDOf(revision.Get());
            const TAmazonStoredObject* object = bucket.FindObject(file->GetObjectKey());
            if (!object)
                List.Add(std::make_unique<TAddDocumentInS3RepositoryUpdate>(file.get()));
            else if (object->LastModified < file->FileDate)
                List.Add(std::make_unique<TModifyDocumentInS3RepositoryUpdate>(file.get()));
        }
    }
}

// ---- device sheets

void TDesignItemLibrary::CompareDeviceSheets(TRepositoryUpdateList& List) {
    // A sheet is recognised by its comment, not by its ID. The first revision found stands for the
    // sheet, the items of the others are proposed for removal, and a last walk removes sheets the
    // library no longer has.
    const TLifeCycleIndexPtr index = IndexOf(*this);
    const WideString ws(WorkspaceGUID);
    const std::string unreleased = UnreleasedPhaseGUID();
    std::unordered_set<std::string> removing;
    // Used for the duplicates and for the last walk, with one set for both, so an item is proposed
    // for removal once. Empty GUIDs are dropped here, so the callers need not test them.
    auto proposeRemoval = [&](const std::string& guid) {
        if (!guid.empty() && removing.insert(guid).second)
            List.Add(std::make_unique<TRemoveDeviceSheetRepositoryUpdate>(guid));
    };
    auto itemOf = [&](IULB_DItemRevision* revision) -> IULB_DItem* {
        if (IULB_DItem* item = FindRecord<IULB_DItem>(index.get(), Text(revision, &IULB_DItemRevision::GetDItemGUID)))
            return item;
        // The revision's own item GUID leads nowhere, so the item is looked up by ID: the full ID
        // "DS-7-W" loses its last two characters and "DS-7" is searched for in this workspace.
        std::string id = Text(revision, &IULB_DItemRevision::GetFullItemId);
        if (id.size() >= 2 && SameText(std::string_view(id).substr(id.size() - 2), "-W")) id.resize(id.size() - 2);
        ComPtr<IULB_DItem> found;
        FindDItemByID(index.get(), WideString(id), ws, found);
        return found.Get();
    };

    for (const auto& [path, sheet] : DeviceSheets) {
        // Older imports wrote the sheet's comment with its extension.
        std::vector<ComPtr<IULB_DItemRevision>> found;
        // The comment without the extension is searched first, so when both spellings exist, a
        // revision written without it is the one kept.
        for (const std::string& comment : {sheet->Comment, sheet->Comment + std::string(CompareSheetExtension)})
            if (std::unique_ptr<::TPortalList> list = FindRevisionsByComment(index.get(), WideString(comment), ws))
                for (const auto& revision : ItemsOf<IULB_DItemRevision>(*list)) found.push_back(revision);
        if (found.empty()) {
            List.Add(std::make_unique<TAddDeviceSheetRepositoryUpdate>(sheet.get()));
            continue;
        }
        IULB_DItem* firstItem = itemOf(found.front().Get());
        // Runs from the last entry down to index 1 and leaves out index 0, the kept one: with
        // three revisions i is 2 and then 1.
        for (size_t i = found.size(); i-- > 1;) {
            IULB_DItem* item = itemOf(found[i].Get());
            // Revisions of the kept sheet's own item stay with it.
            if (item && item != firstItem) proposeRemoval(GUIDOf(item));
        }
        if (firstItem) {
            sheet->DItemGUID = GUIDOf(firstItem);
            // The sheet is that item: a repair writes the item's own ID, not the one reserved at load.
            sheet->DesignItemId = Text(firstItem, &IULB_DItem::GetDItemId);
        }
        IULB_DItemRevision* first = found.front().Get();
        ::TPortalList links;
        GetRevisionDocumentLinks(index.get(), WideString(GUIDOf(first)), &links);
        const auto revisions = LinkedRevisions(index.get(), ItemsOf<IULB_DItemDocument>(links));
        // A sheet whose item was found through its ID while its revision has no item GUID is
        // repaired as well, as is one without any item.
        const bool upToDate = !IsModelFileMissing(sheet->SymbolFile, revisions) &&
                              !IsModelFileMissing(sheet->FootprintFile, revisions) && !sheet->DItemGUID.empty() &&
                              !Text(first, &IULB_DItemRevision::GetDItemGUID).empty() &&
                              Text(first, &IULB_DItemRevision::GetPhaseGUID) == unreleased;
        if (!upToDate) List.Add(std::make_unique<TRepairDItemRepositoryUpdate>(sheet.get()));
    }

    // Sheets an older import wrote with the extension in their comment, that the library no
    // longer has.
    if (!MayProposeRemovals()) return;
    ForEachWorkspaceCategory(List, [&](TDesignItemLibrary& library, IULB_Category* category, TRepositoryUpdateList&) {
        ::TPortalList revisions;
        GetCategoryRevisions(index.get(), WideString(GUIDOf(category)), &revisions);
        for (const auto& revision : ItemsOf<IULB_DItemRevision>(revisions)) {
            const std::string comment = Text(revision.Get(), &IULB_DItemRevision::GetComment);
            const std::string bare = WithoutSheetExtension(comment);
            // Sheets whose comment has no extension are passed over, so the walk proposes no
            // removal for them.
            if (bare == comment || library.FindDeviceSheetByComment(bare)) continue;
            proposeRemoval(Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID));
        }
    });
}

void TDesignItemLibrary::Compare(TRepositoryUpdateList& List) {
    // An unread library is no library without records: compared, it would remove them all.
    if (!LoadError.empty()) return;
    // The sheets come first because CompareDocuments reads their repair proposals from List to
    // decide which documents to keep. Categories, suppliers and the other items are not compared
    // in this mode.
    if (Mode == TLibraryMode::DeviceSheets) {
        CompareDeviceSheets(List);
        CompareDocumentFolders(List);
        CompareDocuments(List);
        CompareS3Documents(List);
        return;
    }
    // The order of the calls is the order of the proposals in List: categories and folders stand
    // before the documents, and suppliers before the supplier items and the design items.
    CompareCategories(List);
    CompareDocumentFolders(List);
    CompareDocuments(List);
    CompareSuppliers(List);
    CompareMItems(List);
    CompareDItems(List);
    CompareS3Documents(List);
}

}  // namespace velmora
