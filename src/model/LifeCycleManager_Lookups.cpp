/*
 * Turns names, IDs and GUIDs into records of the ULB snapshot by asking the index for postings,
 * lists of positions, and then fetching the record at each position. The by-name look-ups share
 * one template and differ in key, scope and which duplicate wins. List functions go from a field
 * key and a GUID to the records that refer to it, while the folder and revision functions follow
 * GUID fields from record to record. Nothing is cached between calls, so results depend on the
 * index passed in. Output arguments are reset by some functions and appended to by others, which
 * callers must keep apart.
 */
#include "src/model/LifeCycleManager_Lookups.h"

#include "platform/rtl/FileUtils.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "rtl/RT_Param.h"
#include "src/model/LifeCycleManager_Queries.h"

#include <unordered_set>

namespace velmora {
namespace {

// Settles which record wins when several share a name in one scope. With postings 3, 8 and 12,
// First takes position 3 and Last takes position 12.
enum class TMatch { First, Last };

template <class I>
void FindNamed(const TLifeCycleIndex* Index, TNameKey Key, const WideString& Name, const WideString& Scope,
               TMatch Match, ComPtr<I>& Record) {
    // Cleared ahead of the checks, so a caller that reuses the pointer can't mistake the record of
    // an earlier call for a match.
    Record = nullptr;
    if (!Index || Name.IsEmpty()) return;
    // The postings are positions in the list of kind I, so Key has to be a key over that same
    // kind. With a mismatched pair the position would be applied to the wrong list.
    const TPostings& found = Index->Named(Key, Name.View(), Scope.View());
    if (!found.empty()) Record = Index->Item<I>(Match == TMatch::First ? found.front() : found.back());
}

std::string Utf8(const WideString& Text) { return Text.ToUtf8(); }

std::unique_ptr<TParameterWrapper> WrapKind(IULB_ParameterKind* Kind, const std::string& Value) {
    auto line = std::make_unique<TParameterWrapper>();
    line->KindGUID = Utf8(FieldText(Kind, &IULB_ParameterKind::GetGUID));
    line->Name = Utf8(FieldText(Kind, &IULB_ParameterKind::GetParameterId));
    line->Values = Utf8(FieldText(Kind, &IULB_ParameterKind::GetValues));
    line->Description = Utf8(FieldText(Kind, &IULB_ParameterKind::GetDescription));
    // Both fields start from the one value passed in. For a category that is the parameter's
    // default; for a revision it is the value the revision holds now, so DefaultValue there does
    // not come from the category.
    line->Value = Value;
    line->DefaultValue = Value;
    return line;
}

}  // namespace

void FindCategoryByName(const TLifeCycleIndex* Index, const WideString& Name, const WideString& WorkspaceGUID,
                        ComPtr<IULB_Category>& Category) {
    FindNamed(Index, TNameKey::CategoryName, Name, WorkspaceGUID, TMatch::Last, Category);
}

void FindDocumentByID(const TLifeCycleIndex* Index, const WideString& DocumentID, const WideString& WorkspaceGUID,
                      ComPtr<IULB_Document>& Document) {
    FindNamed(Index, TNameKey::DocumentID, DocumentID, WorkspaceGUID, TMatch::Last, Document);
}

void FindDocumentFolderByName(const TLifeCycleIndex* Index, const WideString& Name, const WideString& WorkspaceGUID,
                              ComPtr<IULB_DocumentFolder>& Folder) {
    FindNamed(Index, TNameKey::FolderName, Name, WorkspaceGUID, TMatch::First, Folder);
}

void FindSubfolderByName(const TLifeCycleIndex* Index, const WideString& Name, const WideString& ParentFolderGUID,
                         ComPtr<IULB_DocumentFolder>& Folder) {
    // The scope is the parent folder, not the workspace, so subfolders of the same name under
    // different parents stay apart.
    FindNamed(Index, TNameKey::SubfolderName, Name, ParentFolderGUID, TMatch::First, Folder);
}

void FindDocumentRevisionByFileName(const TLifeCycleIndex* Index, const WideString& FileName,
                                    const WideString& WorkspaceGUID, ComPtr<IULB_DocumentRevision>& Revision) {
    FindNamed(Index, TNameKey::FileName, FileName, WorkspaceGUID, TMatch::Last, Revision);
}

void FindDocumentRevisionInFolder(const TLifeCycleIndex* Index, const WideString& FileName,
                                  const WideString& FolderGUID, ComPtr<IULB_DocumentRevision>& Revision) {
    // Same file name match as the workspace-wide look-up, but scoped by folder GUID, so an equal
    // file name in another folder is not considered.
    FindNamed(Index, TNameKey::FileNameInFolder, FileName, FolderGUID, TMatch::Last, Revision);
}

void FindDItemByID(const TLifeCycleIndex* Index, const WideString& ItemId, const WideString& WorkspaceGUID,
                   ComPtr<IULB_DItem>& DItem) {
    FindNamed(Index, TNameKey::DItemId, ItemId, WorkspaceGUID, TMatch::Last, DItem);
}

void FindDItemRevisionByFullID(const TLifeCycleIndex* Index, const WideString& FullItemId,
                               const WideString& WorkspaceGUID, ComPtr<IULB_DItemRevision>& Revision) {
    FindNamed(Index, TNameKey::FullItemId, FullItemId, WorkspaceGUID, TMatch::Last, Revision);
}

void GetWorkspaces(const TLifeCycleIndex* Index, ::TPortalList* List) {
    if (!Index || !List) return;
    // List is not cleared, so the workspaces follow whatever it already holds. Positions without a
    // record are skipped.
    for (int32_t i = 0, n = Index->Count<IULB_Workspace>(); i < n; ++i)
        if (IULB_Workspace* workspace = Index->Item<IULB_Workspace>(i)) List->AddItem(workspace);
}

void GetWorkspaceCategories(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List) {
    if (!Index || !List || WorkspaceGUID.IsEmpty()) return;
    AppendReferencing(*Index, ULBFieldKeys().CategoryWorkspace, WorkspaceGUID.View(), *List);
}

void GetSubcategories(const TLifeCycleIndex* Index, const WideString& CategoryGUID, ::TPortalList* List) {
    // An empty GUID stops here and is never used as a key, so asking for the children of no
    // category adds nothing.
    if (!Index || !List || CategoryGUID.IsEmpty()) return;
    AppendReferencing(*Index, ULBFieldKeys().CategoryParent, CategoryGUID.View(), *List);
}

bool GetLocations(const TLifeCycleIndex* Index, ::TPortalList* List) {
    if (!List) return false;
    // Cleared before the index is tested, so a nil index leaves an empty list and not the previous
    // locations. It also lets the final count tell whether this call added one.
    List->Clear();
    if (!Index) return false;
    for (int32_t i = 0, n = Index->Count<IULB_Location>(); i < n; ++i)
        if (IULB_Location* location = Index->Item<IULB_Location>(i)) List->AddItem(location);
    return List->Count() > 0;
}

bool GetInventoryItemsAtLocation(const TLifeCycleIndex* Index, const WideString& LocationGUID, ::TPortalList* List) {
    if (!List) return false;
    List->Clear();
    // The test of Index must stay on the left, because the right side dereferences it. An empty
    // LocationGUID is not turned away here but goes to the index as it is.
    return Index && AppendReferencing(*Index, ULBFieldKeys().InventoryLocationNow, LocationGUID.View(), *List) > 0;
}

bool GetInventoryItemsDueAtLocation(const TLifeCycleIndex* Index, const WideString& LocationGUID, ::TPortalList* List) {
    if (!List) return false;
    List->Clear();
    return Index && AppendReferencing(*Index, ULBFieldKeys().InventoryLocationNext, LocationGUID.View(), *List) > 0;
}

std::vector<IULB_InventoryItem*> InventoryItemsOfLocation(const TLifeCycleIndex* Index, std::u16string_view LocationGUID,
                                                          TInventoryLocationField Field) {
    std::vector<IULB_InventoryItem*> items;
    if (!Index) return items;
    const TULBFieldKeys& keys = ULBFieldKeys();
    const TPostings& postings = Index->Referencing(
        Field == TInventoryLocationField::Next ? keys.InventoryLocationNext : keys.InventoryLocationNow, LocationGUID);
    items.reserve(postings.size());
    // Each posting gives exactly one entry, without a null test, so the result has the length and
    // order of the postings. The plain pointers must not outlive the index.
    for (int32_t i : postings) items.push_back(Index->Item<IULB_InventoryItem>(i));
    return items;
}

bool GetWorkspaceDocumentRevisions(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID,
                                   TPortalStringList* List) {
    // This return comes before Clear, so with an empty GUID the list keeps its old contents, while
    // a nil index leaves it empty. Callers should go by the result and not by the list alone.
    if (!List || WorkspaceGUID.IsEmpty()) return false;
    List->Clear();
    if (!Index) return false;
    const int key = ULBFieldKeys().DocumentRevisionOwnerWorkspace;
    std::vector<std::pair<std::string, IPortalObject*>> found;
    for (int32_t i : Index->Referencing(key, WorkspaceGUID.View())) {
        IULB_DocumentRevision* revision = Index->Item<IULB_DocumentRevision>(i);
        // Position i serves twice, for the GUID the index holds and for the record, which works
        // because both refer to the document revision list.
        found.emplace_back(Utf8(WideString(Index->GUIDAt(TULBList::DocumentRevisions, i))), revision);
    }
    List->AddItems(std::move(found));
    return List->Count() > 0;
}

void GetDocumentRevisionLinks(const TLifeCycleIndex* Index, IULB_DocumentRevision* DocumentRevision,
                              ::TPortalList* List) {
    if (!Index || !DocumentRevision || !List) return;
    // Kept in a local because the view passed below points into this text and must stay valid
    // during the call.
    WideString guid = FieldText(DocumentRevision, &IULB_DocumentRevision::GetGUID);
    AppendReferencing(*Index, ULBFieldKeys().DItemDocumentDocumentRevision, guid.View(), *List);
}

// Walks from the given folder up through the parent GUIDs and reverses the names at the end.
// Starting at Datasheets it collects Datasheets, Vendor, Parts and returns Parts, Vendor,
// Datasheets. A parent GUID without a record ends the walk and keeps the names found so far.
std::vector<WideString> GetDocumentFolderNames(const TLifeCycleIndex* Index, const WideString& FolderGUID) {
    std::vector<WideString> names;
    if (!Index || FolderGUID.IsEmpty()) return names;
    std::unordered_set<std::u16string> visited;
    WideString guid = FolderGUID;
    while (IULB_DocumentFolder* folder = Index->Find<IULB_DocumentFolder>(guid)) {
        // Guards against an endless loop when parents form a ring. For A with parent B and B with
        // parent A, the second visit to A fails to insert, and the result is B, A.
        if (!visited.insert(std::u16string(guid.View())).second) break;
        names.push_back(FieldText(folder, &IULB_DocumentFolder::GetDocumentFolderName));
        guid = FieldText(folder, &IULB_DocumentFolder::GetParentDocumentFolderGUID);
        if (guid.IsEmpty()) break;
    }
    return {names.rbegin(), names.rend()};
}

void GetDocumentFolderPath(const TLifeCycleIndex* Index, const WideString& FolderGUID, WideString& Path) {
    // Path is emptied before FolderGUID is read, so the two arguments must not be the same object.
    Path = WideString();
    for (const WideString& name : GetDocumentFolderNames(Index, FolderGUID)) {
        // The delimiter depends on the text built so far, not on the position. An empty name at
        // the top adds no leading delimiter, but an empty name further down leaves two in a row.
        if (!Path.IsEmpty()) Path += WideString(std::u16string(1, char16_t(PathDelim)));
        Path += name;
    }
}

void GetDocumentRevisionWorkspace(const TLifeCycleIndex* Index, const WideString& DocumentRevisionGUID,
                                  ComPtr<IULB_Workspace>& Workspace) {
    Workspace = nullptr;
    if (!Index) return;
    IULB_DocumentRevision* revision = Index->Find<IULB_DocumentRevision>(DocumentRevisionGUID);
    if (!revision) return;
    // The workspace is found through the folder that holds the revision, not through an owner
    // field of the revision itself.
    GetDocumentFolderWorkspace(Index, FieldText(revision, &IULB_DocumentRevision::GetDocumentFolderGUID), Workspace);
}

void GetRevisionStateText(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, WideString& Text) {
    Text = WideString();
    if (!Index || !Revision) return;
    IULB_DItem* item = Index->Find<IULB_DItem>(FieldText(Revision, &IULB_DItemRevision::GetDItemGUID));
    if (!item) return;
    ComPtr<IULB_DItemRevision> working, effective;
    // No list is passed for the history, as only the working and the effective revision are needed
    // to name the state.
    GetItemRevisionHistory(Index, item, nullptr, working, effective);
    const WideString guid = FieldText(Revision, &IULB_DItemRevision::GetGUID);
    // Revisions are matched by GUID, not by pointer. Working is tested first and so wins if one
    // revision were both; a revision that matches neither counts as superseded.
    if (working && guid == FieldText(working.Get(), &IULB_DItemRevision::GetGUID))
        Text = WideString("Working");
    else if (effective && guid == FieldText(effective.Get(), &IULB_DItemRevision::GetGUID))
        Text = WideString("Effective");
    else
        Text = WideString("Superseded");
}

TDateTime GetRevisionLastModified(const TLifeCycleIndex* Index, const WideString& RevisionGUID) {
    if (!Index) return 0;
    IULB_DItemRevision* revision = Index->Find<IULB_DItemRevision>(RevisionGUID);
    if (!revision) return 0;
    // Starts from the revision's own date, which the loop can only raise. Dates are compared as
    // stored and converted to local time once at the end. A revision changed at 10:00 with a
    // document link changed at 12:00 gives 12:00.
    TPortalDateTime latest = FieldValue(revision, &IPRT_Object::GetLastModifiedDate);
    const TULBFieldKeys& keys = ULBFieldKeys();
    for (int key : {keys.DItemDocumentRevision, keys.RelationshipRevision, keys.BomParent, keys.BomChild}) {
        // The four keys are fields of different record kinds, so the list is looked up per key; a
        // posting means nothing without the list it counts in.
        const TULBList list = Index->ListOfFieldKey(key);
        for (int32_t i : Index->Referencing(key, RevisionGUID.View())) {
            TPortalDateTime date = FieldValue(Index->Item(list, i), &IPRT_Object::GetLastModifiedDate);
            if (date > latest) latest = date;
        }
    }
    // 0 is the portal's "no date" and stays one.
    return latest == 0 ? 0 : UniversalTimeToLocal(latest);
}

TDesignItemKind GetRevisionItemType(const TLifeCycleIndex* Index, const WideString& RevisionGUID) {
    ::TPortalList documents;
    GetRevisionDocuments(Index, RevisionGUID, &documents);
    for (int i = 0; i < documents.Count(); ++i) {
        ComPtr<IPortalObject> object;
        documents.GetItem(i, object);
        WideString fileName = FieldText(object.As<IULB_DocumentRevision>().Get(), &IULB_DocumentRevision::GetFilename);
        // The order of the documents decides before the order of these two tests. Documents x.pdf,
        // a.SCHSHEET, b.SYMLIB give a device sheet, because the loop returns at the second one.
        if (HasFileExtension(fileName.View(), u".SYMLIB")) return TDesignItemKind::ElectronicPart;
        if (HasFileExtension(fileName.View(), u".SCHSHEET")) return TDesignItemKind::DeviceSheet;
    }
    return TDesignItemKind::None;
}

TParameterWrapperList GetCategoryParameterList(const TLifeCycleIndex* Index, const WideString& CategoryGUID) {
    TParameterWrapperList lines;
    if (!Index) return lines;
    for (int32_t i : Index->Referencing(ULBFieldKeys().CategoryParameterCategory, CategoryGUID.View())) {
        IULB_CategoryParameter* parameter = Index->Item<IULB_CategoryParameter>(i);
        IULB_ParameterKind* kind =
            Index->Find<IULB_ParameterKind>(FieldText(parameter, &IULB_CategoryParameter::GetParameterTypeGUID));
        // A line takes its name, values and description from the kind, so a parameter whose kind
        // is gone is left out.
        if (!kind) continue;
        lines.push_back(WrapKind(kind, Utf8(FieldText(parameter, &IULB_CategoryParameter::GetDefaultValue))));
    }
    return lines;
}

TParameterWrapperList GetRevisionParameterList(const TLifeCycleIndex* Index, const WideString& RevisionGUID) {
    TParameterWrapperList lines;
    if (!Index) return lines;
    IULB_DItemRevision* revision = Index->Find<IULB_DItemRevision>(RevisionGUID);
    if (!revision) return lines;
    const WideString workspace = FieldText(revision, &IULB_DItemRevision::GetOwnerWorkspaceGUID);
    // Parameter kinds are looked up by name within a workspace, so without an owner workspace no
    // entry could be matched.
    if (workspace.IsEmpty()) return lines;
    TParameterList entries;
    entries.LoadFromString(Utf8(FieldText(revision, &IULB_DItemRevision::GetParameters)));
    for (int i = 0; i < entries.Count(); ++i) {
        const TParameter& entry = entries.Items(i);
        // Names may repeat among kinds, and the first in the postings is used. Entries are handled
        // one by one, so a name that occurs twice in the Parameters text gives two lines, each
        // with its own value.
        const TPostings& kinds = Index->Named(TNameKey::ParameterId, WideString(entry.Name()).View(), workspace.View());
        if (kinds.empty()) continue;
        lines.push_back(WrapKind(Index->Item<IULB_ParameterKind>(kinds.front()), entry.Value()));
    }
    return lines;
}

}  // namespace velmora
