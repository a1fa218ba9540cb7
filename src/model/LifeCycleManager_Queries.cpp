/*
 * Answers relationship questions over a snapshot index of portal records: what refers to a GUID,
 * what a link record names on its other side, which revision is oldest or newest, and which
 * workspace a record lies under. Most queries pass a field key and a GUID to the index, get back
 * snapshot positions, and turn these into records directly or by a second look-up. Results go into
 * lists and pointers the caller supplies or into new list and tree objects, and nothing is kept
 * between calls. Queries accept a null index and then find nothing.
 */
#include "src/model/LifeCycleManager_Queries.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Unicode.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"

#include <algorithm>
#include <unordered_set>

namespace velmora {
namespace {

// Clears List when there is one; false when there is none.
bool Reset(::TPortalList* List) {
    if (!List) return false;
    List->Clear();
    return true;
}

// The list is cleared before the index and GUID are tested, so a query that finds nothing leaves
// it empty instead of holding earlier records. EmptyFindsNothing decides what an empty GUID means:
// true refuses it, false passes it to the index like any other key.
bool FillReferencing(const TLifeCycleIndex* Index, int Key, const WideString& GUID, ::TPortalList* List,
                     bool EmptyFindsNothing) {
    if (!Reset(List) || !Index || (EmptyFindsNothing && GUID.IsEmpty())) return false;
    return AppendReferencing(*Index, Key, GUID.View(), *List) > 0;
}

// The records a link kind names through TargetField, when in the snapshot, in link order.
template <class ILink, class ITarget>
bool FillTargets(const TLifeCycleIndex* Index, int LinkKey, const WideString& GUID,
                 HRESULT (ILink::*TargetField)(BSTR*), ::TPortalList* List) {
    // Unlike FillReferencing, an empty GUID is refused here for all callers.
    if (!Reset(List) || !Index || GUID.IsEmpty()) return false;
    for (int32_t i : Index->Referencing(LinkKey, GUID.View())) {
        // A link whose target is not in the snapshot is skipped, so the final result says that a
        // target was found, not merely that a link exists. Repeats are not checked: two links
        // naming one target add it twice.
        if (ITarget* target = Index->Find<ITarget>(FieldText(Index->Item<ILink>(i), TargetField))) List->AddItem(target);
    }
    return List->Count() > 0;
}

// Snapshot indexes of a list sorted by CreatedDate, oldest first, equal dates in snapshot order.
template <class I>
std::vector<int32_t> ByCreatedDate(const TLifeCycleIndex& Index, const TPostings& Records) {
    // Each date is read once and kept beside its position, so the sort compares stored values and
    // does not go back to the records. Positions 4, 7, 9 dated 3 May, 1 May, 3 May come out as 7,
    // 4, 9.
    std::vector<std::pair<TPortalDateTime, int32_t>> dated;
    dated.reserve(Records.size());
    for (int32_t i : Records) dated.emplace_back(FieldValue(Index.Item<I>(i), &I::GetCreatedDate), i);
    // Only the dates are compared and the sort is stable, so ties keep their incoming order. This
    // matters to FillHistory, which takes the last entry: of two revisions with the same newest
    // date, the later one in the snapshot wins.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> sorted;
    sorted.reserve(dated.size());
    for (const auto& entry : dated) sorted.push_back(entry.second);
    return sorted;
}

// List is optional, so a caller that wants only the two ends can pass null. First and Last are
// left untouched when there are no records, which is why callers null them beforehand; with a
// single record both name it.
template <class I>
void FillHistory(const TLifeCycleIndex& Index, const std::vector<int32_t>& Sorted, ::TPortalList* List,
                 ComPtr<I>& First, ComPtr<I>& Last) {
    if (List) {
        for (int32_t i : Sorted) List->AddItem(Index.Item<I>(i));
    }
    if (!Sorted.empty()) {
        First = Index.Item<I>(Sorted.front());
        Last = Index.Item<I>(Sorted.back());
    }
}

// Up a parent chain to the first record that names a workspace. Parent data may be cyclic:
// a record met twice ends the walk without a workspace.
template <class I>
void WalkToWorkspace(const TLifeCycleIndex& Index, WideString GUID, HRESULT (I::*ParentField)(BSTR*),
                     ComPtr<IULB_Workspace>& Workspace) {
    Workspace = nullptr;
    std::unordered_set<std::u16string> visited;
    // The climb ends without a workspace as soon as the current GUID finds no record of this kind,
    // which also covers a start GUID that is not in the snapshot.
    while (I* record = Index.Find<I>(GUID)) {
        // With A's parent B and B's parent A, the walk inserts A, then B, then fails to insert A
        // again and returns; without this test it would loop forever.
        if (!visited.insert(std::u16string(GUID.View())).second) return;
        WideString workspace = FieldText(record, &I::GetWorkspaceGUID);
        if (!workspace.IsEmpty()) {
            // The nearest record that names a workspace decides. If that workspace is not in the
            // snapshot the result is null, and the climb does not go on to a higher record.
            Workspace = Index.Find<IULB_Workspace>(workspace);
            return;
        }
        GUID = FieldText(record, ParentField);
    }
}

// Adds the workspace under its GUID as UTF-8 text. A revision that is not in the snapshot, or
// whose category chain leads to no workspace, adds nothing. No check for a workspace added earlier
// is made here; that is left to the list.
void AddWorkspaceOfRevision(const TLifeCycleIndex& Index, const WideString& RevisionGUID,
                            TPortalStringList& Workspaces) {
    IULB_DItemRevision* revision = Index.Find<IULB_DItemRevision>(RevisionGUID);
    if (!revision) return;
    ComPtr<IULB_Workspace> workspace;
    GetRevisionWorkspace(&Index, revision, workspace);
    if (workspace) Workspaces.AddItem(FieldText(workspace.Get(), &IULB_Workspace::GetGUID).ToUtf8(), workspace.Get());
}

}  // namespace

bool GetBomItems(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* Children,
                 ::TPortalList* Parents) {
    // A record whose parent field names this revision describes one of its children, hence the
    // crossed key and list names. Both fills finish before their results are combined: written
    // inside the || expression, a match among the children would skip the second fill and leave
    // old contents in Parents.
    const bool children = FillReferencing(Index, ULBFieldKeys().BomParent, RevisionGUID, Children, false);
    const bool parents = FillReferencing(Index, ULBFieldKeys().BomChild, RevisionGUID, Parents, false);
    return children || parents;
}

void GetRevisionBomChildren(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                            ComPtr<IInterfaceList>& Items) {
    // Without an index the caller receives a new list rather than null, so it can be walked
    // without a test.
    Items = Index ? ReferencingList(*Index, ULBFieldKeys().BomParent, RevisionGUID.View()) : NewInterfaceList();
}

bool GetSourceItems(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* Children,
                    ::TPortalList* Parents) {
    // As in GetBomItems, both lists must be filled before the results are joined, or Parents could
    // keep old records.
    const bool children = FillReferencing(Index, ULBFieldKeys().SourceParent, RevisionGUID, Children, false);
    const bool parents = FillReferencing(Index, ULBFieldKeys().SourceChild, RevisionGUID, Parents, false);
    return children || parents;
}

// Yields the link records themselves; GetRevisionDocuments starts from the same links but follows
// each to the document revision it names.
bool GetRevisionDocumentLinks(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().DItemDocumentRevision, RevisionGUID, List, false);
}

void GetRevisionDocumentLinkList(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                                 ComPtr<IInterfaceList>& Links) {
    Links = Index ? ReferencingList(*Index, ULBFieldKeys().DItemDocumentRevision, RevisionGUID.View())
                  : NewInterfaceList();
}

bool GetRevisionDocuments(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List) {
    return FillTargets<IULB_DItemDocument, IULB_DocumentRevision>(
        Index, ULBFieldKeys().DItemDocumentRevision, RevisionGUID, &IULB_DItemDocument::GetDocumentRevisionGUID, List);
}

bool GetRevisionModelDocuments(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                               ComPtr<IULB_DocumentRevision>& FpLib, ComPtr<IULB_DocumentRevision>& SymLib,
                               ComPtr<IULB_DocumentRevision>& SchSheet) {
    // The outputs are cleared before the early return, so a caller reusing its pointers does not
    // see documents of a previous revision.
    FpLib = SymLib = SchSheet = nullptr;
    if (!Index || RevisionGUID.IsEmpty()) return false;
    for (int32_t i : Index->Referencing(ULBFieldKeys().DItemDocumentRevision, RevisionGUID.View())) {
        IULB_DocumentRevision* document = Index->Find<IULB_DocumentRevision>(
            FieldText(Index->Item<IULB_DItemDocument>(i), &IULB_DItemDocument::GetDocumentRevisionGUID));
        if (!document) continue;
        const WideString fileName = FieldText(document, &IULB_DocumentRevision::GetFilename);
        // The three tests are independent and a later link overwrites an earlier one: with two
        // .SYMLIB documents, the second in link order is returned.
        if (HasFileExtension(fileName.View(), u".FPLIB")) FpLib = document;
        if (HasFileExtension(fileName.View(), u".SYMLIB")) SymLib = document;
        if (HasFileExtension(fileName.View(), u".SCHSHEET")) SchSheet = document;
    }
    return FpLib || SymLib || SchSheet;
}

// The reverse of GetRevisionDocuments: the same link records, looked up by their document side and
// followed to the item revision.
bool GetDocumentRevisionUsers(const TLifeCycleIndex* Index, const WideString& DocumentRevisionGUID,
                              ::TPortalList* List) {
    return FillTargets<IULB_DItemDocument, IULB_DItemRevision>(Index, ULBFieldKeys().DItemDocumentDocumentRevision,
                                                                DocumentRevisionGUID,
                                                                &IULB_DItemDocument::GetDItemRevisionGUID, List);
}

// An empty GUID finds nothing here, while the document link, relationship and inventory queries
// pass it on to the index.
bool GetRevisionParameters(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().DItemParameterRevision, RevisionGUID, List, true);
}

bool GetRevisionSourceRelationships(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                                    ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().RelationshipRevision, RevisionGUID, List, false);
}

bool GetRevisionInventory(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().InventoryRevision, RevisionGUID, List, false);
}

// DItem is null afterwards if the revision is null or its item is not in the snapshot; callers
// such as IsEffectiveRevision depend on that instead of testing the revision themselves.
void GetRevisionDItem(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, ComPtr<IULB_DItem>& DItem) {
    DItem = nullptr;
    if (!Index || !Revision) return;
    DItem = Index->Find<IULB_DItem>(FieldText(Revision, &IULB_DItemRevision::GetDItemGUID));
}

// Working is the oldest revision by creation date and Effective the newest; the revision id text
// is not consulted. For revisions created on 1, 5 and 9 March, Working is that of the 1st and
// Effective that of the 9th, and an item with one revision gets it as both.
void GetItemRevisionHistory(const TLifeCycleIndex* Index, IULB_DItem* DItem, ::TPortalList* List,
                            ComPtr<IULB_DItemRevision>& Working, ComPtr<IULB_DItemRevision>& Effective) {
    Working = Effective = nullptr;
    // The result is ignored on purpose: a null List is allowed, and the two ends are still worked
    // out.
    Reset(List);
    if (!Index || !DItem) return;
    // An item without GUID has the revisions whose DItemGUID is empty, as any key matches.
    const WideString guid = FieldText(DItem, &IULB_DItem::GetGUID);
    const auto sorted =
        ByCreatedDate<IULB_DItemRevision>(*Index, Index->Referencing(ULBFieldKeys().RevisionDItem, guid.View()));
    FillHistory(*Index, sorted, List, Working, Effective);
}

bool GetDocumentRevisions(const TLifeCycleIndex* Index, const WideString& DocumentGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().DocumentRevisionDocument, DocumentGUID, List, true);
}

// Works like GetItemRevisionHistory with two differences: an empty GUID is refused, and the return
// value tells whether there is a history.
bool GetDocumentRevisionHistory(const TLifeCycleIndex* Index, const WideString& DocumentGUID, ::TPortalList* List,
                                ComPtr<IULB_DocumentRevision>& Working, ComPtr<IULB_DocumentRevision>& Latest) {
    Working = Latest = nullptr;
    Reset(List);
    if (!Index || DocumentGUID.IsEmpty()) return false;
    const auto sorted = ByCreatedDate<IULB_DocumentRevision>(
        *Index, Index->Referencing(ULBFieldKeys().DocumentRevisionDocument, DocumentGUID.View()));
    FillHistory(*Index, sorted, List, Working, Latest);
    // Taken from the sorted positions and not from List, so the answer holds when the caller
    // passes no list.
    return !sorted.empty();
}

bool GetActiveEditRecords(const TLifeCycleIndex* Index, const WideString& WorkingRevisionGUID, ::TPortalList* List) {
    if (!Reset(List) || !Index || WorkingRevisionGUID.IsEmpty()) return false;
    for (int32_t i : Index->Referencing(ULBFieldKeys().EditRecordRevision, WorkingRevisionGUID.View())) {
        IULB_DocumentEditRecord* record = Index->Item<IULB_DocumentEditRecord>(i);
        // Only a value of exactly 1 counts as active; a record with another value is left out, and
        // if none remains the result is false.
        if (FieldValue(record, &IULB_DocumentEditRecord::GetActive) == 1) List->AddItem(record);
    }
    return List->Count() > 0;
}

// Decided by the revision's id text and not by its date, so the answer is independent of the
// Working output of GetItemRevisionHistory, which is the oldest revision.
bool IsWorkingRevision(const TLifeCycleIndex* Index, const WideString& RevisionGUID) {
    if (!Index || RevisionGUID.IsEmpty()) return false;
    IULB_DItemRevision* revision = Index->Find<IULB_DItemRevision>(RevisionGUID);
    return revision && SameName(FieldText(revision, &IULB_DItemRevision::GetRevisionId).View(), u"Working");
}

bool IsEffectiveRevision(const TLifeCycleIndex* Index, const WideString& RevisionGUID) {
    if (!Index || RevisionGUID.IsEmpty()) return false;
    IULB_DItemRevision* revision = Index->Find<IULB_DItemRevision>(RevisionGUID);
    ComPtr<IULB_DItem> item;
    // A revision that was not found is passed on as null, which leaves item null and is caught by
    // the next test.
    GetRevisionDItem(Index, revision, item);
    if (!item) return false;
    ComPtr<IULB_DItemRevision> working, effective;
    // No list is wanted, only the ends of the history. The whole history of the item is sorted for
    // each call, which counts when this is asked for many revisions in a loop.
    GetItemRevisionHistory(Index, item.Get(), nullptr, working, effective);
    return effective && FieldText(effective.Get(), &IULB_DItemRevision::GetGUID) == RevisionGUID;
}

bool GetCategoryRevisions(const TLifeCycleIndex* Index, const WideString& CategoryGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().RevisionCategory, CategoryGUID, List, true);
}

void GetCategoryRevisionList(const TLifeCycleIndex* Index, const WideString& CategoryGUID,
                             ComPtr<IInterfaceList>& Revisions) {
    // No index and an empty category both give a new empty list, so the caller has no null to
    // handle.
    Revisions = Index && !CategoryGUID.IsEmpty()
                    ? ReferencingList(*Index, ULBFieldKeys().RevisionCategory, CategoryGUID.View())
                    : NewInterfaceList();
}

// Returns null, not an empty list, when there is no index, no category GUID or no item found, so
// callers must test the pointer before using it.
std::unique_ptr<TPortalStringList> GetCategoryItems(const TLifeCycleIndex* Index, const WideString& CategoryGUID) {
    if (!Index || CategoryGUID.IsEmpty()) return nullptr;
    auto items = std::make_unique<TPortalStringList>();
    std::vector<std::pair<std::string, IPortalObject*>> found;
    for (int32_t i : Index->Referencing(ULBFieldKeys().RevisionCategory, CategoryGUID.View())) {
        IULB_DItem* item =
            Index->Find<IULB_DItem>(FieldText(Index->Item<IULB_DItemRevision>(i), &IULB_DItemRevision::GetDItemGUID));
        // Keyed by item id. An item with three revisions in the category is collected three times
        // here; what becomes of equal entries is up to the list.
        if (item) found.emplace_back(FieldText(item, &IULB_DItem::GetDItemId).ToUtf8(), item);
    }
    // The pairs are handed over in one call instead of being added singly while the revisions are
    // walked.
    items->AddItems(std::move(found));
    if (items->Count() == 0) return nullptr;
    return items;
}

bool GetCategoryParameters(const TLifeCycleIndex* Index, const WideString& CategoryGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().CategoryParameterCategory, CategoryGUID, List, false);
}

namespace {

// The records of a kind ordered by their GUIDs' upper-case text, the order of the tree lists'
// keys: each then goes to the end of its list instead of into the middle, which made building a
// tree of thousands of nodes quadratic. Each with its GUID as the index holds it (no record is
// read) and its position in the snapshot.
struct TGUIDOrdered {
    int32_t Position;
    // A view into text held by the index, so an entry must not be kept longer than the index.
    std::u16string_view GUID;
};

// Folds only a to z and leaves digits, braces, hyphens and non-ASCII characters alone: 'f' (0x66)
// minus 0x20 gives 'F' (0x46).
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

template <class I>
std::vector<TGUIDOrdered> InGUIDOrder(const TLifeCycleIndex* Index) {
    std::vector<TGUIDOrdered> records;
    if (!Index) return records;
    const TULBList list = TULBListOf<I>::Value;
    records.reserve(size_t(Index->Count(list)));
    // Empty slots are skipped, but Position stays the slot number in the snapshot, not the rank in
    // this vector; callers pass it back to the index.
    for (int32_t i = 0, n = Index->Count(list); i < n; ++i)
        if (Index->Item(list, i)) records.push_back({i, Index->GUIDAt(list, i)});
    // GUIDs that differ only in letter case compare equal, and the stable sort then keeps them in
    // snapshot order, so the earlier record reaches the tree first.
    std::stable_sort(records.begin(), records.end(), [](const TGUIDOrdered& a, const TGUIDOrdered& b) {
        return std::lexicographical_compare(a.GUID.begin(), a.GUID.end(), b.GUID.begin(), b.GUID.end(),
                                            [](char16_t x, char16_t y) { return UpperAscii(x) < UpperAscii(y); });
    });
    return records;
}

}  // namespace

std::unique_ptr<TCategoryList> GetCategoryTree(const TLifeCycleIndex* Index) {
    auto tree = std::make_unique<TCategoryList>();
    // Every category goes in before BuildTree runs, because GUID order says nothing about depth
    // and a child may come before its parent. With no index the loop does nothing and an empty
    // tree is returned, not null.
    for (const TGUIDOrdered& entry : InGUIDOrder<IULB_Category>(Index))
        tree->AddCategory(Index->Item<IULB_Category>(entry.Position));
    tree->BuildTree();
    return tree;
}

std::unique_ptr<TDocumentFolderList> GetDocumentFolderTree(const TLifeCycleIndex* Index) {
    auto tree = std::make_unique<TDocumentFolderList>();
    // Each node with its snapshot position, ordered by node for the parent look-ups below.
    std::vector<std::pair<const TDocumentFolder*, int32_t>> positionOf;
    // Maps a snapshot position straight to its node. A slot stays null where AddFolder returned no
    // node, which the parent look-up below checks for.
    std::vector<TDocumentFolder*> atPosition(Index ? size_t(Index->Count<IULB_DocumentFolder>()) : 0);
    for (const TGUIDOrdered& entry : InGUIDOrder<IULB_DocumentFolder>(Index))
        if (TDocumentFolder* node =
                tree->AddFolder(Index->Item<IULB_DocumentFolder>(entry.Position), rtl::Utf16ToUtf8(entry.GUID))) {
            positionOf.emplace_back(node, entry.Position);
            atPosition[size_t(entry.Position)] = node;
        }
    // Nodes were added in GUID order, while the search below goes by node address, so the table
    // must be sorted before BuildTree starts calling back.
    std::sort(positionOf.begin(), positionOf.end());
    // A folder's parent GUID comes from where the index files the folder, and the parent by its
    // exact GUID from the index; only a parent named in other letter case, or one whose GUID
    // another folder took first, is looked up through the tree by text.
    const int parentKey = ULBFieldKeys().FolderParent;
    tree->BuildTree([&](const TDocumentFolder& Folder) -> TDocumentFolder* {
        // Real positions start at 0, so a probe with -1 sorts just before the entry of the same
        // node: searching for (node, -1) lands on (node, 12). If the node is not in the table the
        // search lands elsewhere, hence the comparison that follows.
        const auto at = std::lower_bound(positionOf.begin(), positionOf.end(), std::make_pair(&Folder, int32_t(-1)));
        std::u16string_view parent;
        const TPostings* siblings = nullptr;
        // The order of these tests matters. With a null index the table is empty, so the first
        // test returns before Index is used, and the iterator is read only once it is known not to
        // be the end.
        if (at == positionOf.end() || at->first != &Folder || !Index->FiledUnder(parentKey, at->second, parent, siblings))
            return nullptr;
        if (parent.empty()) return nullptr;
        const int32_t position = Index->IndexOfGUID(TULBListOf<IULB_DocumentFolder>::Value, parent);
        // A negative position means the exact GUID is unknown, and a null slot means that folder
        // got no node of its own; both go on to the search by text.
        if (position >= 0 && atPosition[size_t(position)]) return atPosition[size_t(position)];
        return tree->FindNode(rtl::Utf16ToUtf8(parent), true);
    });
    // Comes last, once the parents are resolved. The two tables above hold plain node pointers and
    // are not read past this point; keep it so if code is added here.
    tree->RemoveInactive();
    return tree;
}

namespace {

// The last of a history sorted oldest first with equal dates in snapshot order.
IULB_DocumentRevision* LatestOf(const TLifeCycleIndex& Index, const TPostings& History) {
    IULB_DocumentRevision* latest = nullptr;
    TPortalDateTime latestDate{};
    for (int32_t i : History) {
        IULB_DocumentRevision* revision = Index.Item<IULB_DocumentRevision>(i);
        const TPortalDateTime date = FieldValue(revision, &IULB_DocumentRevision::GetCreatedDate);
        // The first record is taken whatever its date, and an equal date replaces the one held.
        // Dates 2 May, 7 May, 7 May at positions 3, 5, 8 select 3, then 5, then 8.
        if (!latest || !(date < latestDate)) {
            latest = revision;
            latestDate = date;
        }
    }
    return latest;
}

}  // namespace

// Gives one entry per document with a revision in the folder, in the order those revisions are
// met. Each entry's GUID is a view into the index and its records are plain pointers, so the
// result must be used while the index lives.
std::vector<TFolderDocument> GetFolderDocumentList(const TLifeCycleIndex* Index, std::u16string_view FolderGUID) {
    std::vector<TFolderDocument> documents;
    if (!Index || FolderGUID.empty()) return documents;
    const TULBFieldKeys& keys = ULBFieldKeys();
    const TPostings& revisions = Index->Referencing(keys.DocumentRevisionFolder, FolderGUID);
    documents.reserve(revisions.size());
    // Each revision's document GUID and that document's whole history come from where the index
    // files the revision, so no text is read from a record; revisions of one document share that
    // history, which tells a document met before. The records are visited in snapshot order,
    // which is mostly the order they lie in memory.
    std::unordered_set<const TPostings*> listed;
    for (int32_t i : revisions) {
        std::u16string_view guid;
        const TPostings* history = nullptr;
        if (!Index->FiledUnder(keys.DocumentRevisionDocument, i, guid, history) || guid.empty()) continue;
        // A history of one revision cannot be met twice, so it skips the set. If revisions 10 and
        // 11 share a history and 30 has its own, 10 records the shared one, 11 is dropped as a
        // repeat, and 30 passes without an insert.
        if (history->size() > 1 && !listed.insert(history).second) continue;
        // The latest revision is chosen from the document's whole history, so it may be one filed
        // in a different folder. A document that is not in the snapshot is left out.
        if (IULB_Document* document = Index->Find<IULB_Document>(guid))
            documents.push_back({guid, document, LatestOf(*Index, *history)});
    }
    return documents;
}

bool GetFolderDocuments(const TLifeCycleIndex* Index, const WideString& FolderGUID, TPortalStringList* Documents) {
    if (!Documents) return false;
    Documents->Clear();
    // Set on the emptied list before anything is added, so that the new entries go in under this
    // comparison rule.
    Documents->SetCaseSensitive(true);
    std::vector<std::pair<std::string, IPortalObject*>> found;
    // A null index or an empty folder GUID needs no test here, since the called function returns
    // an empty vector for both.
    const std::vector<TFolderDocument> documents = GetFolderDocumentList(Index, FolderGUID.View());
    found.reserve(documents.size());
    // The GUID views are copied into strings of their own, so the list's keys do not depend on the
    // index's text. The latest revision found for each document is not passed on.
    for (const TFolderDocument& entry : documents) found.emplace_back(rtl::Utf16ToUtf8(entry.GUID), entry.Document);
    Documents->AddItems(std::move(found));
    return Documents->Count() > 0;
}

bool GetWorkspaceRevisions(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().RevisionOwnerWorkspace, WorkspaceGUID, List, true);
}

bool GetWorkspaceParameterKinds(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID,
                                TPortalStringList* Kinds) {
    if (!Kinds) return false;
    Kinds->Clear();
    // Parameter ids are matched without regard to letter case, unlike the GUID keys of the folder
    // and quote lists, which are case-sensitive.
    Kinds->SetCaseSensitive(false);
    if (!Index || WorkspaceGUID.IsEmpty()) return false;
    std::vector<std::pair<std::string, IPortalObject*>> found;
    for (int32_t i : Index->Referencing(ULBFieldKeys().ParameterKindOwnerWorkspace, WorkspaceGUID.View())) {
        IULB_ParameterKind* kind = Index->Item<IULB_ParameterKind>(i);
        found.emplace_back(FieldText(kind, &IULB_ParameterKind::GetParameterId).ToUtf8(), kind);
    }
    Kinds->AddItems(std::move(found));
    return Kinds->Count() > 0;
}

void FindParameterKind(const TLifeCycleIndex* Index, const WideString& ParameterId, const WideString& WorkspaceGUID,
                       ComPtr<IULB_ParameterKind>& Kind) {
    Kind = nullptr;
    if (!Index || ParameterId.IsEmpty()) return;
    const TPostings& found = Index->Named(TNameKey::ParameterId, ParameterId.View(), WorkspaceGUID.View());
    // Several kinds may be filed under the name; the first one the index lists is returned.
    if (!found.empty()) Kind = Index->Item<IULB_ParameterKind>(found.front());
}

bool GetWorkspaceSupplierItems(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().SupplierItemOwnerWorkspace, WorkspaceGUID, List, true);
}

bool GetWorkspacePermissions(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().PermissionOwnerWorkspace, WorkspaceGUID, List, true);
}

bool GetSuppliers(const TLifeCycleIndex* Index, ::TPortalList* List) {
    if (!Reset(List) || !Index) return false;
    // There is no key to look up, so the whole supplier list is walked and empty slots are
    // skipped.
    for (int32_t i = 0, n = Index->Count<IULB_Supplier>(); i < n; ++i)
        if (IULB_Supplier* supplier = Index->Item<IULB_Supplier>(i)) List->AddItem(supplier);
    return List->Count() > 0;
}

bool GetSupplierItemsOfSupplier(const TLifeCycleIndex* Index, const WideString& SupplierGUID,
                                const WideString& WorkspaceGUID, ::TPortalList* List) {
    if (!Reset(List) || !Index || SupplierGUID.IsEmpty() || WorkspaceGUID.IsEmpty()) return false;
    for (int32_t i : Index->Referencing(ULBFieldKeys().SupplierItemSupplier, SupplierGUID.View())) {
        IULB_SupplierItem* item = Index->Item<IULB_SupplierItem>(i);
        // The index narrows by supplier only, so the workspace is compared record by record: of
        // five items from the supplier, two owned by the workspace give a list of two.
        if (FieldText(item, &IULB_SupplierItem::GetOwnerWorkspaceGUID) == WorkspaceGUID) List->AddItem(item);
    }
    return List->Count() > 0;
}

// The two lists are independent. A relationship that names the item in both roles appears in both,
// and a null list just skips its half.
void GetSupplierItemSourceRelationships(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                                        ::TPortalList* AsVendorItem, ::TPortalList* AsManufacturerItem) {
    FillReferencing(Index, ULBFieldKeys().RelationshipVItem, SupplierItemGUID, AsVendorItem, false);
    FillReferencing(Index, ULBFieldKeys().RelationshipMItem, SupplierItemGUID, AsManufacturerItem, false);
}

bool GetSupplierItemDocumentLinks(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                                  ::TPortalList* List) {
    return FillReferencing(Index, ULBFieldKeys().SupplierItemDocumentSupplierItem, SupplierItemGUID, List, false);
}

bool GetSupplierItemDocuments(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID, ::TPortalList* List) {
    return FillTargets<IULB_SupplierItemDocument, IULB_DocumentRevision>(
        Index, ULBFieldKeys().SupplierItemDocumentSupplierItem, SupplierItemGUID,
        &IULB_SupplierItemDocument::GetDocumentRevisionGUID, List);
}

// The reverse of GetSupplierItemDocuments: the links are looked up by document revision and
// followed to the supplier item.
bool GetDocumentRevisionSupplierItems(const TLifeCycleIndex* Index, const WideString& DocumentRevisionGUID,
                                      ::TPortalList* List) {
    return FillTargets<IULB_SupplierItemDocument, IULB_SupplierItem>(
        Index, ULBFieldKeys().SupplierItemDocumentDocumentRevision, DocumentRevisionGUID,
        &IULB_SupplierItemDocument::GetSupplierItemGUID, List);
}

void FindSupplierItemByMItemID(const TLifeCycleIndex* Index, const WideString& MItemID,
                               ComPtr<IULB_SupplierItem>& SupplierItem) {
    SupplierItem = nullptr;
    if (!Index || MItemID.IsEmpty()) return;
    const TPostings& found = Index->Named(TNameKey::MItemID, MItemID.View());
    // No workspace is given to the look-up, so the first match in the snapshot is returned
    // whichever workspace owns it.
    if (!found.empty()) SupplierItem = Index->Item<IULB_SupplierItem>(found.front());
}

void GetQuoteItemsOfQuote(const TLifeCycleIndex* Index, const WideString& QuoteGUID, ::TPortalList* List) {
    // The list is not cleared, unlike in the queries that return bool: matches are added to what
    // it already holds, and a caller wanting only this quote's items must empty it first.
    if (!Index || !List || QuoteGUID.IsEmpty()) return;
    AppendReferencing(*Index, ULBFieldKeys().QuoteItemQuote, QuoteGUID.View(), *List);
}

// Appends without clearing. GetRevisionQuoteItems depends on this, because it calls this once per
// relationship with the same list; a Clear here would keep only the last supplier item's quote
// items.
void GetQuoteItemsOfSupplierItem(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                                 ::TPortalList* List) {
    if (!Index || !List || SupplierItemGUID.IsEmpty()) return;
    AppendReferencing(*Index, ULBFieldKeys().QuoteItemSupplierItem, SupplierItemGUID.View(), *List);
}

void GetRevisionQuoteItems(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List) {
    if (!Index || !List) return;
    // Goes from the revision to its source relationships, and from each one's VItem to that item's
    // quote items. Two relationships with two and one quote items append three; if both name the
    // same item, its quote items are appended twice. An empty VItem GUID adds nothing, as the
    // called function refuses it.
    for (int32_t i : Index->Referencing(ULBFieldKeys().RelationshipRevision, RevisionGUID.View()))
        GetQuoteItemsOfSupplierItem(
            Index, FieldText(Index->Item<IULB_SourceRelationship>(i), &IULB_SourceRelationship::GetVItemGUID), List);
}

void GetSupplierItemQuotes(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                           TPortalStringList* Quotes) {
    if (!Quotes) return;
    Quotes->Clear();
    Quotes->SetCaseSensitive(true);
    if (!Index || SupplierItemGUID.IsEmpty()) return;
    std::vector<std::pair<std::string, IPortalObject*>> found;
    for (int32_t i : Index->Referencing(ULBFieldKeys().QuoteItemSupplierItem, SupplierItemGUID.View())) {
        const WideString quoteGUID = FieldText(Index->Item<IULB_QuoteItem>(i), &IULB_QuoteItem::GetQuoteGUID);
        // A quote that is not in the snapshot is still handed over under its GUID, with a null
        // object, so readers of the list must test the object before using it.
        found.emplace_back(quoteGUID.ToUtf8(), Index->Find<IULB_Quote>(quoteGUID));
    }
    Quotes->AddItems(std::move(found));
}

// The returned list is never null, even without an index. An empty WorkspaceGUID switches the
// workspace filter off and takes matches from all workspaces.
std::unique_ptr<::TPortalList> FindRevisionsByComment(const TLifeCycleIndex* Index, const WideString& Comment,
                                                    const WideString& WorkspaceGUID) {
    auto revisions = std::make_unique<::TPortalList>();
    if (!Index) return revisions;
    for (int32_t i : Index->Named(TNameKey::RevisionComment, Comment.View())) {
        IULB_DItemRevision* revision = Index->Item<IULB_DItemRevision>(i);
        if (WorkspaceGUID.IsEmpty() ||
            FieldText(revision, &IULB_DItemRevision::GetOwnerWorkspaceGUID) == WorkspaceGUID)
            revisions->AddItem(revision);
    }
    return revisions;
}

void GetRevisionWorkspace(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision,
                          ComPtr<IULB_Workspace>& Workspace) {
    Workspace = nullptr;
    if (!Index || !Revision) return;
    // The workspace comes from the category chain above the revision, not from the revision's own
    // OwnerWorkspaceGUID field.
    WalkToWorkspace(*Index, FieldText(Revision, &IULB_DItemRevision::GetCategoryGUID),
                    &IULB_Category::GetParentCategoryGUID, Workspace);
}

void GetDocumentFolderWorkspace(const TLifeCycleIndex* Index, const WideString& FolderGUID,
                                ComPtr<IULB_Workspace>& Workspace) {
    Workspace = nullptr;
    if (!Index) return;
    // The same climb as for categories, but starting at the folder itself, so a folder that names
    // a workspace answers at once.
    WalkToWorkspace(*Index, FolderGUID, &IULB_DocumentFolder::GetParentDocumentFolderGUID, Workspace);
}

// Returns true on all paths, so the result does not tell whether a workspace was found; look at
// the list's count for that.
bool GetDocumentRevisionUsageWorkspaces(const TLifeCycleIndex* Index, IULB_DocumentRevision* DocumentRevision,
                                        TPortalStringList* Workspaces) {
    if (!Workspaces) return true;
    Workspaces->Clear();
    Workspaces->SetCaseSensitive(true);
    if (!Index || !DocumentRevision) return true;
    const TULBFieldKeys& keys = ULBFieldKeys();
    const WideString guid = FieldText(DocumentRevision, &IULB_DocumentRevision::GetGUID);
    // First route: item revisions that link to the document directly.
    for (int32_t i : Index->Referencing(keys.DItemDocumentDocumentRevision, guid.View()))
        AddWorkspaceOfRevision(
            *Index, FieldText(Index->Item<IULB_DItemDocument>(i), &IULB_DItemDocument::GetDItemRevisionGUID),
            *Workspaces);
    // Second route: supplier items that link to the document, then the source relationships naming
    // such an item, then the revision each relationship belongs to.
    for (int32_t i : Index->Referencing(keys.SupplierItemDocumentDocumentRevision, guid.View())) {
        const WideString supplierItem =
            FieldText(Index->Item<IULB_SupplierItemDocument>(i), &IULB_SupplierItemDocument::GetSupplierItemGUID);
        // A relationship naming the item both ways is one relationship.
        std::unordered_set<int32_t> seen;
        for (int key : {keys.RelationshipVItem, keys.RelationshipMItem}) {
            for (int32_t r : Index->Referencing(key, supplierItem.View())) {
                // If relationship 17 names the item as both VItem and MItem, it is inserted under
                // the first key and skipped under the second. The set is new for each supplier
                // item link, so it does not join repeats across links.
                if (!seen.insert(r).second) continue;
                AddWorkspaceOfRevision(*Index,
                                       FieldText(Index->Item<IULB_SourceRelationship>(r),
                                                 &IULB_SourceRelationship::GetDItemRevisionGUID),
                                       *Workspaces);
            }
        }
    }
    return true;
}

void GetWorkingRevisionOfItem(const TLifeCycleIndex* Index, const WideString& ItemId, WideString& FullItemId,
                              WideString& WorkspaceName, bool& Found) {
    // The outputs are reset first and later filled together with Found, so on failure both texts
    // are empty.
    FullItemId = WideString();
    WorkspaceName = WideString();
    Found = false;
    if (!Index || ItemId.IsEmpty()) return;
    const WideString fixedWorkspace(DeviceSheetWorkspaceGUID);
    ComPtr<IULB_DItemRevision> revision;
    // First attempt: ItemId is read as a full revision id in the fixed workspace. A revision found
    // this way is accepted only if its revision id is "Working"; otherwise the search goes on with
    // the same text as an item id.
    FindDItemRevisionByFullID(Index, ItemId, fixedWorkspace, revision);
    IULB_Workspace* workspace = Index->Find<IULB_Workspace>(fixedWorkspace);
    if (revision && workspace && SameName(FieldText(revision.Get(), &IULB_DItemRevision::GetRevisionId).View(), u"Working")) {
        FullItemId = FieldText(revision.Get(), &IULB_DItemRevision::GetFullItemId);
        WorkspaceName = FieldText(workspace, &IULB_Workspace::GetWorkspaceName);
        Found = true;
        return;
    }
    ComPtr<IULB_DItem> item;
    FindDItemByID(Index, ItemId, fixedWorkspace, item);
    if (!item) return;
    ComPtr<IULB_DItemRevision> working, effective;
    // Second attempt: working is the item's oldest revision by date, and its revision id is not
    // checked as it was above.
    GetItemRevisionHistory(Index, item.Get(), nullptr, working, effective);
    if (!working) return;
    ComPtr<IULB_Workspace> revisionWorkspace;
    // The item was sought in the fixed workspace, but the name reported is that of the workspace
    // its category chain leads to; without one nothing is found.
    GetRevisionWorkspace(Index, working.Get(), revisionWorkspace);
    if (!revisionWorkspace) return;
    FullItemId = FieldText(working.Get(), &IULB_DItemRevision::GetFullItemId);
    WorkspaceName = FieldText(revisionWorkspace.Get(), &IULB_Workspace::GetWorkspaceName);
    Found = true;
}

void GetDependents(const TLifeCycleIndex* Index, IUnknown* Record, IInterfaceList* Dependents, bool& Found) {
    // With no index the right side is not evaluated, so Dependents is left as the caller passed
    // it.
    Found = Index && Index->CollectDependents(Record, Dependents);
}

TDateTime FileAgeUTC(std::string_view FileName) {
    TDateTime local = 0;
    // Failure returns a plain 0 before the conversion. Converting the 0 would shift it by the zone
    // offset, at UTC+2 to about -0.083 of a day, and callers could no longer recognise it by
    // comparing with 0.
    if (!FileAge(FileName, local)) return 0;
    return LocalTimeToUniversal(local);
}

}  // namespace velmora
