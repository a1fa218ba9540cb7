// The ULB cache's queries: each selects, from the snapshot brought up to date with the store,
// the records one view needs around one record. Selections keep the snapshot's order, and a
// record appears once in a list however many ways it is reached. What each query answers is
// described in docs/tools.md's section on the portal-cache stand-in.
#include "platform/com/SafeCall.h"
#include "platform/rtl/Unicode.h"
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalLocks.h"
#include "portalcache/PortalRequests.h"
#include "rtl/KorvexPortalService_ULB.h"

#include <initializer_list>

namespace velmora::portalcache {

namespace {

using TRecords = std::vector<IPRT_Object*>;

// Looked up at each call, never kept, so a selection that runs later reads the snapshot the
// library has at that time.
TSnapshot& Snap() { return TPortalLibrary::Instance().Snapshot(); }

// A name missing from the kind table is a programming mistake, not a portal failure, hence a
// logic_error in place of an EPortalStoreError.
int Kind(const char* name) {
    const int kind = KindIndex(name);
    if (kind < 0) throw std::logic_error(std::string("portal queries: no kind ") + name);
    return kind;
}

// Raises on an unknown name; otherwise -1 would reach the callers that use the number as an index.
int Field(int kind, const char* name) {
    const int field = RecordKind(kind).FieldIndex(name);
    if (field < 0) throw std::logic_error(std::string("portal queries: no field ") + name);
    return field;
}

// The records of a kind for which `keep` (given the record) holds, in snapshot order.
template <class TKeep>
TRecords Select(int kind, TKeep&& keep) {
    // The pointers are borrowed: the snapshot's own references keep the records alive, and the
    // list adds none.
    TRecords result;
    for (const auto& record : Snap().Records(kind))
        if (keep(record.Get())) result.push_back(record.Get());
    return result;
}

// The records whose field (any of the fields) holds one of the texts.
TRecords Where(const char* kindName, std::initializer_list<const char*> fields, const TTextSet& values) {
    // The names are resolved before the test for an empty set, so a misspelt kind or field raises
    // even when there is nothing to look for.
    const int kind = Kind(kindName);
    const TRecordKind& k = RecordKind(kind);
    std::vector<int> indexes;
    for (const char* field : fields) indexes.push_back(Field(kind, field));
    if (values.empty()) return {};
    return Select(kind, [&](IPRT_Object* record) {
        // The first matching field settles it, so a record that matches in two fields is still
        // selected once.
        for (int field : indexes)
            if (values.count(FieldText(k, field, record))) return true;
        return false;
    });
}

TRecords Where(const char* kindName, std::initializer_list<const char*> fields, const std::u16string& value) {
    // An empty text means no reference. Without this test an empty GUID would select every record
    // whose field is empty, for example all top categories when asked for the children of no
    // category.
    if (value.empty()) return {};
    return Where(kindName, fields, TTextSet{value});
}

// The non-empty texts of a field (of any of the fields) of the records.
TTextSet Values(const char* kindName, const TRecords& records, std::initializer_list<const char*> fields) {
    const int kind = Kind(kindName);
    const TRecordKind& k = RecordKind(kind);
    // A set, so a GUID that many records refer to is looked for once. Its order does not matter,
    // because Named walks the snapshot and so restores the snapshot's order.
    TTextSet values;
    for (const char* name : fields) {
        const int field = Field(kind, name);
        for (IPRT_Object* record : records) {
            std::u16string value = FieldText(k, field, record);
            if (!value.empty()) values.insert(std::move(value));
        }
    }
    return values;
}

TTextSet GUIDs(const TRecords& records) {
    TTextSet guids;
    for (IPRT_Object* record : records) guids.insert(GUIDOf(record));
    return guids;
}

// The records of a kind that the GUIDs name, in snapshot order.
TRecords Named(const char* kindName, const TTextSet& guids) {
    // With no GUIDs there is nothing to find, and the walk over the kind's records is spared.
    if (guids.empty()) return {};
    return Select(Kind(kindName), [&](IPRT_Object* record) { return guids.count(GUIDOf(record)) > 0; });
}

TRecords All(const char* kindName) { return AllRecords(Kind(kindName)); }

std::u16string Text(const char* kindName, IPRT_Object* record, const char* field) {
    const int kind = Kind(kindName);
    // A null record reads as an empty text, so the result of a failed Find can be passed in
    // directly; an empty text then selects nothing in Where.
    return record ? FieldText(RecordKind(kind), Field(kind, field), record) : std::u16string();
}

// A query: the kinds its lists are of, and the selection of the lists from the snapshot.
using TSelection = std::function<std::vector<TRecords>()>;

// The selection must return its lists in the order of the kind names, as each list is packed as
// the kind at the same position. The three functions of the fetch all capture the resolved kind
// numbers by value, so they outlive this call.
TFetch MakeQuery(std::string operation, std::vector<const char*> kindNames, TSelection select) {
    std::vector<int> kinds;
    for (const char* name : kindNames) kinds.push_back(Kind(name));
    auto answer = [kinds, select] {
        std::vector<TRecords> lists = select();
        TPayloads payloads;
        // Fewer lists than kinds makes at() raise; a list beyond the last kind would not be
        // answered.
        for (size_t i = 0; i < kinds.size(); ++i) payloads.push_back(QueryResult(kinds[i], lists.at(i)));
        return payloads;
    };
    TFetch fetch;
    fetch.Operation = std::move(operation);
    fetch.FromSnapshot = answer;
    fetch.FromStore = [kinds, answer] {
        // Only the kinds named for the query are brought up to date. A selection that also reads
        // some other kind sees it as the snapshot last had it. The sync must come before the
        // selection, which reads nothing but the snapshot.
        TPortalLibrary::Instance().Sync(kinds, false);
        return answer();
    };
    fetch.Failed = [kinds](const std::string& message) {
        TPayloads payloads;
        // One failed result per kind, so a failure has as many payloads, in the same order, as a
        // success.
        for (int kind : kinds) payloads.push_back(FailedQueryResult(kind, message));
        return payloads;
    };
    return fetch;
}

}  // namespace

TFetch QueryBriefDataForCategory(std::u16string category) {
    // Starts from the revisions directly in the category, without those of its subcategories, and
    // follows their references outwards: to their items, to the document links and through these
    // to the document revisions, and to the inventory.
    return WithArguments(MakeQuery("GetDItemRevisionBriefDataForCategory",
                     {"ULB_DItemRevision", "ULB_DItem", "ULB_DItemDocument", "ULB_DocumentRevision", "ULB_InventoryItem"},
                     [category] {
                         TRecords revisions = Where("ULB_DItemRevision", {"CategoryGUID"}, category);
                         // Kept in a variable because both the links and the inventory are
                         // selected by the same revisions.
                         TTextSet revisionGUIDs = GUIDs(revisions);
                         TRecords links = Where("ULB_DItemDocument", {"DItemRevisionGUID"}, revisionGUIDs);
                         return std::vector<TRecords>{
                             revisions, Named("ULB_DItem", Values("ULB_DItemRevision", revisions, {"DItemGUID"})), links,
                             Named("ULB_DocumentRevision", Values("ULB_DItemDocument", links, {"DocumentRevisionGUID"})),
                             Where("ULB_InventoryItem", {"DItemRevisionGUID"}, revisionGUIDs)};
                     }), {category});
}

TFetch QueryRevisionsAndDocumentsForWorkspace(std::u16string workspace, double since) {
    std::vector<const char*> kinds = {"ULB_DItemRevision", "ULB_DItem", "ULB_DItemDocument", "ULB_DocumentRevision"};
    // The kind names are captured too, since the selection loops over them; the order of the lists
    // therefore follows the order of the kinds by construction.
    return WithArguments(MakeQuery("GetDItemRevisionsAndDocumentRevisionsForWorkspace", kinds, [workspace, since, kinds] {
        std::vector<TRecords> lists;
        for (const char* kind : kinds) {
            // Each kind is selected by its own owner workspace. The links are not followed, so a
            // listed link may name a document revision that is not in the answer.
            TRecords owned = Where(kind, {"OwnerWorkspaceGUID"}, workspace);
            // A date limits the lists to the records changed since then; 0 asks for all.
            std::erase_if(owned, [since](IPRT_Object* record) {
                TPortalDateTime modified = 0;
                OleCheck(record->GetLastModifiedDate(&modified));
                // A record changed exactly at the given time stays: with since 45000.5, one
                // modified at 45000.25 is dropped and one at 45000.5 is kept. A since of 0 or
                // below drops nothing.
                return since > 0 && modified < since;
            });
            lists.push_back(std::move(owned));
        }
        return lists;
    }), {workspace, NumberWord(since)});
}

TFetch QueryRevisionsForDItem(std::u16string item) {
    return WithArguments(MakeQuery("GetDItemRevisionsForDItem", {"ULB_DItemRevision"}, [item] {
        // The GUID of one of the item's revisions names the item as well.
        std::u16string itemGUID = item;
        // An item of that GUID is tried first; only when there is none is the GUID looked up as a
        // revision, whose item then takes its place.
        if (!Snap().Find(Kind("ULB_DItem"), item))
            if (IPRT_Object* revision = Snap().Find(Kind("ULB_DItemRevision"), item))
                itemGUID = Text("ULB_DItemRevision", revision, "DItemGUID");
        // A GUID that names neither an item nor a revision is used as it came, so revisions that
        // refer to an item absent from the snapshot are still found.
        return std::vector<TRecords>{Where("ULB_DItemRevision", {"DItemGUID"}, itemGUID)};
    }), {item});
}

TFetch QueryParametersAndDocumentsForRevision(std::u16string revision) {
    // Two independent walks from the revision: its parameters with their kinds, and its document
    // links with the document revisions and, one step further, the documents.
    return WithArguments(MakeQuery("GetParametersAndDocumentRevisionsForDItemRevision",
                     {"ULB_DItemParameter", "ULB_ParameterKind", "ULB_DItemDocument", "ULB_DocumentRevision", "ULB_Document"},
                     [revision] {
                         TRecords parameters = Where("ULB_DItemParameter", {"DItemRevisionGUID"}, revision);
                         TRecords links = Where("ULB_DItemDocument", {"DItemRevisionGUID"}, revision);
                         // Held in a variable because it is both answered and the source of the
                         // document GUIDs below.
                         TRecords documentRevisions =
                             Named("ULB_DocumentRevision", Values("ULB_DItemDocument", links, {"DocumentRevisionGUID"}));
                         return std::vector<TRecords>{
                             parameters,
                             Named("ULB_ParameterKind", Values("ULB_DItemParameter", parameters, {"ParameterTypeGUID"})),
                             links, documentRevisions,
                             Named("ULB_Document", Values("ULB_DocumentRevision", documentRevisions, {"DocumentGUID"}))};
                     }), {revision});
}

TFetch QueryBomForRevision(std::u16string revision) {
    return WithArguments(MakeQuery("GetBomParentsAndChildrenForDItemRevision", {"ULB_BomItem", "ULB_DItemRevision"}, [revision] {
        // Takes the rows on both sides of the revision: those where it is the child give its
        // parents, those where it is the parent give its children.
        TRecords bom = Where("ULB_BomItem", {"ParentItemGUID", "ChildItemGUID"}, revision);
        TTextSet ends = Values("ULB_BomItem", bom, {"ParentItemGUID", "ChildItemGUID"});
        // The revision is itself one end of each row found. For rows A to R and R to B, asked for
        // R, the ends are A, R and B; without R, the revisions answered are the neighbours A and
        // B.
        ends.erase(revision);
        return std::vector<TRecords>{bom, Named("ULB_DItemRevision", ends)};
    }), {revision});
}

TFetch QuerySourcingForRevision(std::u16string revision) {
    return WithArguments(MakeQuery("GetSourcingForDItemRevision",
                     {"ULB_SourceRelationship", "ULB_SupplierItem", "ULB_Supplier", "ULB_SupplierItemDocument",
                      "ULB_DocumentRevision", "ULB_Document"},
                     [revision] {
                         TRecords relationships = Where("ULB_SourceRelationship", {"DItemRevisionGUID"}, revision);
                         // A relationship can name a supplier item in either of two fields. Both
                         // are gathered into one set, so an item named by both is answered once.
                         TRecords supplierItems = Named(
                             "ULB_SupplierItem", Values("ULB_SourceRelationship", relationships, {"MItemGUID", "VItemGUID"}));
                         // From here on the walk starts from the supplier items, not from the
                         // revision: these are the suppliers' own documents, not those linked to
                         // the revision.
                         TRecords attachments = Where("ULB_SupplierItemDocument", {"SupplierItemGUID"}, GUIDs(supplierItems));
                         TRecords documentRevisions = Named(
                             "ULB_DocumentRevision", Values("ULB_SupplierItemDocument", attachments, {"DocumentRevisionGUID"}));
                         return std::vector<TRecords>{
                             relationships, supplierItems,
                             Named("ULB_Supplier", Values("ULB_SupplierItem", supplierItems, {"SupplierGUID"})), attachments,
                             documentRevisions,
                             Named("ULB_Document", Values("ULB_DocumentRevision", documentRevisions, {"DocumentGUID"}))};
                     }), {revision});
}

TFetch QueryInventoryForRevision(std::u16string revision) {
    return WithArguments(MakeQuery("GetInventoryForDItemRevision", {"ULB_InventoryItem", "ULB_Location"}, [revision] {
        // Stock of this very revision only; other revisions of the same item are not looked at.
        // The locations are both those of now and those of next, merged into one list.
        TRecords items = Where("ULB_InventoryItem", {"DItemRevisionGUID"}, revision);
        return std::vector<TRecords>{
            items, Named("ULB_Location", Values("ULB_InventoryItem", items, {"LocationGUID_Now", "LocationGUID_Next"}))};
    }), {revision});
}

TFetch QueryRevisionsForRevision(std::u16string revision) {
    return WithArguments(MakeQuery("GetDItemRevisionsForDItemRevision", {"ULB_DItem", "ULB_DItemRevision"}, [revision] {
        // Goes up from the revision to its item and down again to all the item's revisions, the
        // one asked for among them. An unknown revision gives an empty item GUID, and then both
        // lists are empty.
        std::u16string item = Text("ULB_DItemRevision", Snap().Find(Kind("ULB_DItemRevision"), revision), "DItemGUID");
        TTextSet items;
        // An empty GUID must not enter the set, or Named would look for a record without a GUID.
        if (!item.empty()) items.insert(item);
        return std::vector<TRecords>{Named("ULB_DItem", items), Where("ULB_DItemRevision", {"DItemGUID"}, item)};
    }), {revision});
}

TFetch QueryCategoriesAndFolders() {
    // Takes no arguments and applies no workspace limit: the categories and folders of all
    // workspaces are answered.
    return WithArguments(MakeQuery("GetAllCategoriesAndDocumentFolders", {"ULB_Category", "ULB_DocumentFolder"}, [] {
        return std::vector<TRecords>{All("ULB_Category"), All("ULB_DocumentFolder")};
    }), {});
}

TFetch QueryDocumentsForFolder(std::u16string folder) {
    return WithArguments(MakeQuery("GetDocumentRevisionDataForDocumentFolder", {"ULB_Document", "ULB_DocumentRevision"}, [folder] {
        // The folder is a field of the document revision, not of the document. A document is
        // listed when at least one of its revisions is in the folder, and only the revisions in
        // that folder come with it.
        TRecords revisions = Where("ULB_DocumentRevision", {"DocumentFolderGUID"}, folder);
        return std::vector<TRecords>{Named("ULB_Document", Values("ULB_DocumentRevision", revisions, {"DocumentGUID"})),
                                     revisions};
    }), {folder});
}

TFetch QueryFoldersForWorkspaceOrParent(std::u16string workspace, std::u16string parent) {
    return WithArguments(MakeQuery("GetDocumentFoldersForWorkspaceOrParentFolder", {"ULB_DocumentFolder"}, [workspace, parent] {
        // With a parent, its subfolders; without, the workspace's top folders.
        if (!parent.empty()) return std::vector<TRecords>{Where("ULB_DocumentFolder", {"ParentDocumentFolderGUID"}, parent)};
        // A folder belongs to the workspace when either of the two fields names it.
        TRecords folders = Where("ULB_DocumentFolder", {"WorkspaceGUID", "OwnerWorkspaceGUID"}, workspace);
        // A folder that has a parent is not a top folder; it is reached by asking again with that
        // parent.
        std::erase_if(folders, [](IPRT_Object* folder) {
            return !Text("ULB_DocumentFolder", folder, "ParentDocumentFolderGUID").empty();
        });
        return std::vector<TRecords>{folders};
    }), {workspace, parent});
}

TFetch QueryRevisionsForDocument(std::u16string document) {
    return WithArguments(MakeQuery("GetDocumentRevisionsForDocument", {"ULB_DocumentRevision", "ULB_DocumentEditRecord"}, [document] {
        TRecords revisions = Where("ULB_DocumentRevision", {"DocumentGUID"}, document);
        // The edit records of all these revisions come along, active or released, so whoever reads
        // the answer must look at Active to tell a lock that holds from an old one.
        return std::vector<TRecords>{revisions,
                                     Where("ULB_DocumentEditRecord", {"DocumentWorkingRevisionGUID"}, GUIDs(revisions))};
    }), {document});
}

TFetch QueryDocumentRevisionUsage(std::u16string revision) {
    return WithArguments(MakeQuery("GetDocumentRevisionUsage",
                     {"ULB_DItemRevision", "ULB_DItemDocument", "ULB_DItem", "ULB_SupplierItem", "ULB_SupplierItemDocument",
                      "ULB_Supplier"},
                     [revision] {
                         // The links are walked backwards here, from the document revision to what
                         // uses it. There are two separate ways: through item documents to item
                         // revisions and items, and through supplier item documents to supplier
                         // items and suppliers.
                         TRecords links = Where("ULB_DItemDocument", {"DocumentRevisionGUID"}, revision);
                         TRecords itemRevisions =
                             Named("ULB_DItemRevision", Values("ULB_DItemDocument", links, {"DItemRevisionGUID"}));
                         TRecords attachments = Where("ULB_SupplierItemDocument", {"DocumentRevisionGUID"}, revision);
                         TRecords supplierItems =
                             Named("ULB_SupplierItem", Values("ULB_SupplierItemDocument", attachments, {"SupplierItemGUID"}));
                         return std::vector<TRecords>{
                             itemRevisions, links,
                             Named("ULB_DItem", Values("ULB_DItemRevision", itemRevisions, {"DItemGUID"})), supplierItems,
                             attachments, Named("ULB_Supplier", Values("ULB_SupplierItem", supplierItems, {"SupplierGUID"}))};
                     }), {revision});
}

TFetch QueryCategoryParameters(std::u16string category) {
    return WithArguments(MakeQuery("GetCategoryParametersForCategory", {"ULB_CategoryParameter", "ULB_ParameterKind"}, [category] {
        // Only the parameters set on the category itself; those of its parent categories are not
        // gathered.
        TRecords parameters = Where("ULB_CategoryParameter", {"CategoryGUID"}, category);
        return std::vector<TRecords>{
            parameters, Named("ULB_ParameterKind", Values("ULB_CategoryParameter", parameters, {"ParameterTypeGUID"}))};
    }), {category});
}

TFetch QueryCategoriesForWorkspace(std::u16string workspace) {
    return WithArguments(MakeQuery("GetCategoriesForWorkspace", {"ULB_Category"}, [workspace] {
        // Subcategories are included, as no test on the parent is made; a record matching in both
        // fields appears once.
        return std::vector<TRecords>{Where("ULB_Category", {"WorkspaceGUID", "OwnerWorkspaceGUID"}, workspace)};
    }), {workspace});
}

TFetch QuerySubcategoriesAndRevisions(std::u16string category) {
    return WithArguments(MakeQuery("GetSubcategoriesAndDItemRevisionsForCategory", {"ULB_Category", "ULB_DItemRevision"}, [category] {
        // One level only: the direct subcategories and the revisions directly in the category.
        // Deeper levels take a further query for each subcategory.
        return std::vector<TRecords>{Where("ULB_Category", {"ParentCategoryGUID"}, category),
                                     Where("ULB_DItemRevision", {"CategoryGUID"}, category)};
    }), {category});
}

TFetch QuerySupplierItemsForSupplier(std::u16string supplier) {
    return WithArguments(MakeQuery("GetSupplierItemsForSupplier", {"ULB_SupplierItem"}, [supplier] {
        return std::vector<TRecords>{Where("ULB_SupplierItem", {"SupplierGUID"}, supplier)};
    }), {supplier});
}

TFetch QueryDocumentsForSupplierItem(std::u16string supplierItem) {
    return WithArguments(MakeQuery("GetDocumentRevisionsForSupplierItem",
                     {"ULB_SupplierItemDocument", "ULB_DocumentRevision", "ULB_Document"}, [supplierItem] {
                         // The attachments join supplier item and document revision, and are
                         // answered as well so that the reader can match the two.
                         TRecords attachments = Where("ULB_SupplierItemDocument", {"SupplierItemGUID"}, supplierItem);
                         TRecords revisions = Named(
                             "ULB_DocumentRevision", Values("ULB_SupplierItemDocument", attachments, {"DocumentRevisionGUID"}));
                         return std::vector<TRecords>{
                             attachments, revisions,
                             Named("ULB_Document", Values("ULB_DocumentRevision", revisions, {"DocumentGUID"}))};
                     }), {supplierItem});
}

// --- locks ---

namespace {

// Finds active and released records alike; Lock tests Active itself.
TRecords EditRecordsOf(const std::u16string& revision) {
    return Where("ULB_DocumentEditRecord", {"DocumentWorkingRevisionGUID"}, revision);
}

// By COM's rule the caller owns the string handed out, so it is adopted by a WideString, which
// frees it after the conversion.
std::string MessageOf(IPRT_Result* result) {
    BSTR message = nullptr;
    OleCheck(result->GetMessage(&message));
    return WideString::Adopt(message).ToUtf8();
}

// Runs one write of the lock through the store; raises with the portal's message on failure.
void LockWrite(ComPtr<IResult_AddUpdateList> (*perform)(TWriteBatch), int kind, std::vector<TStoreRow> rows) {
    // Lock calls this with an empty list when there is nothing to release; no write is made then.
    if (rows.empty()) return;
    ComPtr<IResult_AddUpdateList> result = perform(TWriteBatch{kind, {}, std::move(rows), {}, false});
    TPortalBoolean success = 0;
    OleCheck(result->GetSuccess(&success));
    // The result has two levels: the write as a whole can fail, and so can a single record of a
    // write that otherwise went through. Both must be tested, or a refused lock would look like a
    // granted one.
    if (!success) throw EPortalStoreError(MessageOf(result.Get()));
    int32_t count = 0;
    OleCheck(result->GetCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IResult_AddUpdate> record;
        OleCheck(result->GetRecord(i, record.Put()));
        OleCheck(record->GetSuccess(&success));
        if (!success) throw EPortalStoreError(MessageOf(record.Get()));
    }
}

void SetField(TStoreRow& row, int kind, const char* field, TStoreValue value) {
    // An unknown field name raises in Field before the row is touched.
    row.Values.at(size_t(Field(kind, field))) = std::move(value);
}

// Works on the snapshot, so the revisions and edit records must have been synced just before. It
// first sorts the revision's active edit records into held, refused and to be released, then
// writes the releases, and last adds the new lock when one is wanted and not held yet.
void Lock(bool lock, int32_t value, const std::u16string& revisionGUID, double time) {
    TPortalLibrary& library = TPortalLibrary::Instance();
    const int revisions = Kind("ULB_DocumentRevision"), edits = Kind("ULB_DocumentEditRecord");
    IPRT_Object* revision = Snap().Find(revisions, revisionGUID);
    // Tested before any write, so no edit record is made for a revision that is gone.
    if (!revision) throw EPortalStoreError(std::string(EntityDeletedMessage));
    const TRecordKind& editKind = RecordKind(edits);
    const std::u16string& me = library.ContactGUID();
    // A time of 0 or below stands for the present moment. The one value is used for releases and
    // for the new lock.
    const double when = time > 0 ? time : TPortalLibrary::NowUTC();
    // Value 1 acts on the locks of every user; any other value only on the user's own.
    const bool everyone = value == 1;
    std::vector<TStoreRow> released;
    bool held = false;
    for (IPRT_Object* record : EditRecordsOf(revisionGUID)) {
        // The row is a copy of the record's values, so the changes below do not touch the
        // snapshot's record.
        TStoreRow row = RowOf(edits, record);
        const auto* active = std::get_if<int64_t>(&row.Values[size_t(editKind.FieldIndex("Active"))]);
        // Released records stay in the store with Active cleared; they are passed over so that
        // their time of release is not overwritten.
        if (!active || *active != 1) continue;
        const bool mine = FieldText(editKind, editKind.FieldIndex("OwnedByGUID"), record) == me;
        // Locking what the user already holds changes nothing: the old record stays, with its
        // first TimeRetrieved, and no second one is added.
        if (lock && mine) {
            held = true;
            continue;
        }
        // Another user's lock stops a locking request with an error. A release request skips it
        // silently and goes on to the user's own records. Since writing starts only after the
        // loop, the error leaves the store unchanged.
        if (!mine && !everyone) {
            if (lock)
                throw EPortalStoreError(LockedMessage(
                    rtl::Utf16ToUtf8(FieldText(editKind, editKind.FieldIndex("OwnedByGUID"), record)), rtl::Utf16ToUtf8(me)));
            continue;
        }
        // A lock is given up by clearing Active, not by deleting the record.
        SetField(row, edits, "Active", int64_t(0));
        SetField(row, edits, "TimeUpdated", when);
        released.push_back(std::move(row));
    }
    // The releases must be written before the add, because a revision may have only one active
    // edit record and the add would meet the old one.
    LockWrite(&PerformUpdate, edits, std::move(released));
    // A release is finished here, and so is a lock the user already held.
    if (!lock || held) return;
    ComPtr<IPRT_Object> record = editKind.New();
    // Built from a new record, so the row has a value slot for each field and the fields not set
    // below keep what a new record has.
    TStoreRow row = RowOf(edits, record.Get());
    // Row texts are UTF-8 while record texts are UTF-16, hence the conversions here and below.
    SetField(row, edits, "AutoName", rtl::Utf16ToUtf8(Text("ULB_DocumentRevision", revision, "Title")));
    SetField(row, edits, "OwnedByGUID", rtl::Utf16ToUtf8(me));
    SetField(row, edits, "DocumentWorkingRevisionGUID", rtl::Utf16ToUtf8(revisionGUID));
    SetField(row, edits, "Active", int64_t(1));
    SetField(row, edits, "TimeRetrieved", when);
    // The edit record goes into the workspace of the revision it locks, whichever workspace the
    // user works in.
    SetField(row, edits, "OwnerWorkspaceGUID", rtl::Utf16ToUtf8(Text("ULB_DocumentRevision", revision, "OwnerWorkspaceGUID")));
    LockWrite(&PerformAdd, edits, {std::move(row)});
}

}  // namespace

TFetch QueryLockDocumentRevision(bool lock, int32_t value, std::u16string revision, double time) {
    // MakeQuery supplies the snapshot answer and the failure answer; only the way through the
    // store is replaced below, as it has to write.
    TFetch fetch = MakeQuery("LockDocumentRevisions", {"ULB_DocumentEditRecord"},
                             [revision] { return std::vector<TRecords>{EditRecordsOf(revision)}; });
    // Copied before FromStore is replaced, so that the new function carries the selection with it
    // and does not depend on the fetch object, which is moved away at the end.
    auto answer = fetch.FromSnapshot;
    fetch.FromStore = [=] {
        // The revisions are synced too, though they are not answered: Lock must notice one that
        // was deleted, and copies its title and workspace. The edit records must be current to
        // show locks taken by other processes.
        TPortalLibrary::Instance().Sync({Kind("ULB_DocumentRevision"), Kind("ULB_DocumentEditRecord")}, false);
        Lock(lock, value, revision, time);
        return answer();
    };
    // The signed-in contact becomes the owner of the lock and decides which records count as the
    // user's own; without a session that GUID is empty.
    fetch.NeedsSignIn = true;
    return WithArguments(std::move(fetch), {lock ? u"1" : u"0", NumberWord(value), revision, NumberWord(time)});
}

// --- the whole library of a workspace ---

namespace {

// The records of the kind that belong to the workspace; kinds of no workspace (and every kind
// when no workspace is named) with all their records.
TRecords OfWorkspace(int kind, const std::u16string& workspace) {
    // WorkspaceField is negative for a kind that has no workspace.
    const TRecordKind& k = RecordKind(kind);
    if (workspace.empty() || k.WorkspaceField < 0) return AllRecords(kind);
    return Select(kind, [&](IPRT_Object* record) { return FieldText(k, k.WorkspaceField, record) == workspace; });
}

// The interface type differs per kind, but the kind's own functions take a plain IUnknown, hence
// the conversion. The result is initialised even when there are no records, so an empty list is
// still a proper answer.
template <class IResult>
void FillMember(int kind, IResult* member, const TRecords& records) {
    const TRecordKind& k = RecordKind(kind);
    IUnknown* result = member;
    k.InitQueryResult(result, true, {}, TPortalLibrary::NowUTC());
    for (IPRT_Object* record : records) k.AddToQueryResult(result, record);
}

// Serves the whole result, its member lists and the single deletion entries alike, as all of them
// carry success and message.
void SetResult(IPRT_Result* result, bool success, const std::string& message) {
    OleCheck(result->SetSuccess(success ? 1 : 0));
    WideString text(message);
    OleCheck(result->SetMessage(text.c_bstr()));
}

// Builds one object holding a list per table. Each member list is fetched from that object and
// filled in place, so nothing has to be set back.
ComPtr<IUnknown> UniverseRecords(const std::u16string& workspace) {
    ComPtr<TResult_ULB_Records> records = NewPortalObject<TResult_ULB_Records>();
    IResult_ULB_Records* intf = records.Get();
    SetResult(intf, true, {});
// Expanded once per ULB table, so a table added to that list is taken in without a change here.
// The inner macro, chosen by the table's Query entry, decides whether the block is kept for the
// table.
#define VELMORA_FILL_UNIVERSE_MEMBER(P, List, Record, RecordIid, Query, QueryIid)                             \
    VELMORA_ULB_IF_WHOLE_##Query({                                                                            \
        ComPtr<IResult_GetULB_##List> member;                                                                 \
        OleCheck(intf->Get##List(member.Put()));                                                              \
        const int kind = Kind(#Record);                                                                       \
        /* Every workspace comes along, so a refresh also tells of the others' changes. */                    \
        FillMember(kind, member.Get(), std::string_view(#Record) == "ULB_Workspace" ? AllRecords(kind)        \
                                                                                   : OfWorkspace(kind, workspace)); \
    })
    VELMORA_ULB_TABLES(VELMORA_FILL_UNIVERSE_MEMBER, _)
    return ComPtr<IUnknown>(intf);
}

// The outer list is indexed by kind number, as Sync fills it. It may be shorter than the number of
// kinds, or empty when there are no deletions to tell; the tables beyond its end then get an empty
// list.
ComPtr<IUnknown> UniverseDeletions(const std::vector<std::vector<std::u16string>>& deleted, bool success,
                                   const std::string& message) {
    ComPtr<TResult_ULB_DeleteRecords> deletions = NewPortalObject<TResult_ULB_DeleteRecords>();
    IResult_ULB_DeleteRecords* intf = deletions.Get();
    SetResult(intf, success, message);
// Every table of the list gets its success and message here, with or without deletions. Each GUID
// becomes an entry of its own that is marked successful, since the record is indeed gone.
#define VELMORA_FILL_UNIVERSE_DELETIONS(P, List, Record, RecordIid, Query, QueryIid)                   \
    {                                                                                                  \
        ComPtr<IResult_DeleteRecords> member;                                                          \
        OleCheck(intf->GetDeleted##List(member.Put()));                                                \
        SetResult(member.Get(), success, message);                                                     \
        const size_t kind = size_t(Kind(#Record));                                                     \
        if (kind < deleted.size())                                                                     \
            for (const std::u16string& guid : deleted[kind]) {                                         \
                ComPtr<TResult_DeleteRecord> record = NewPortalObject<TResult_DeleteRecord>();         \
                IResult_DeleteRecord* entry = record.Get();                                            \
                SetResult(entry, true, {});                                                            \
                WideString text{guid};                                                                 \
                OleCheck(entry->SetGUID(text.c_bstr()));                                               \
                OleCheck(member->Add(entry));                                                          \
            }                                                                                          \
    }
    VELMORA_ULB_TABLES(VELMORA_FILL_UNIVERSE_DELETIONS, _)
    return ComPtr<IUnknown>(intf);
}

}  // namespace

// Built by hand instead of through MakeQuery, because the answer is not one list per kind but two
// objects: the records first, then the deletions.
TFetch QueryUniverse(std::u16string workspace, bool full) {
    TFetch fetch;
    fetch.Operation = "RefreshULB_Universe";
    fetch.Arguments = RequestWords(std::vector<std::u16string>{workspace, full ? u"1" : u"0"});
    // Without a sync nothing is known of removed records, so the deletions are answered empty and
    // successful.
    fetch.FromSnapshot = [workspace] { return TPayloads{UniverseRecords(workspace), UniverseDeletions({}, true, {})}; };
    fetch.FromStore = [workspace, full] {
        TPortalLibrary& library = TPortalLibrary::Instance();
        // The lifecycle definitions are not part of a workspace: they stay as RefreshTypes left them.
        std::vector<int> kinds;
        // Sync reads a kind whole when it has not been read yet, so naming one that is not loaded
        // would bring it in.
        for (int kind : KindsOf(TService::ULB))
            if (library.Snapshot().Loaded(kind)) kinds.push_back(kind);
        std::vector<std::vector<std::u16string>> deleted;
        // Must run before the answer is built: it updates the snapshot that UniverseRecords reads
        // and collects the GUIDs of removed records. These are not narrowed to the workspace, so
        // the deletions can name records of other workspaces.
        library.Sync(kinds, full, &deleted);
        return TPayloads{UniverseRecords(workspace), UniverseDeletions(deleted, true, {})};
    };
    // Keeps the shape of a success, both objects in the same order. The records object is marked
    // as failed only as a whole, while the deletions carry the message in each list too.
    fetch.Failed = [](const std::string& message) {
        ComPtr<TResult_ULB_Records> records = NewPortalObject<TResult_ULB_Records>();
        IResult_ULB_Records* intf = records.Get();
        SetResult(intf, false, message);
        return TPayloads{ComPtr<IUnknown>(intf), UniverseDeletions({}, false, message)};
    };
    return fetch;
}

}  // namespace velmora::portalcache
