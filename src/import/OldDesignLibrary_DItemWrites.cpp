// The writes of design items and device sheets: a new item with its working revision, its model
// document links, parameters and source relationships; a new device sheet with its sheet and
// harness links; and an existing item brought back in line with the library.
//
// A parameter's kind is the workspace kind whose ParameterId is the parameter's Name, else its
// Type, so the add, the repair and the comparison agree on it. An add that fails after its item
// was made deletes what it made, newest first, each delete awaited, and names what it could not
// delete: executed again it starts from nothing instead of adding a second item of that ID.
#include "src/import/OldDesignLibrary.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/import/OldDesignLibrary_Requests.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

namespace velmora {

using namespace designlib;

namespace {

// What an add has created, for deleting it again.
enum TCreatedKind { ckDItem, ckDItemRevision, ckDItemDocument, ckDItemParameter, ckSourceRelationship };
// UndoAdd indexes this array with the TCreatedKind stored in Created, so the names have to stay in
// the enum's order; a kind added to one needs its entry in the other and a case in DeleteCreated.
const char* const CreatedKindNames[] = {"DItem", "DItemRevision", "DItemDocument", "DItemParameter",
                                        "SourceRelationship"};

// Gives an empty pointer when the item has no library or the library has no model; the callers
// hand the raw pointer on to the queries as it is.
TLifeCycleIndexPtr ItemIndexOf(const TDItem& Item) {
    return Item.Library && Item.Library->Model ? Item.Library->Model->Index() : TLifeCycleIndexPtr();
}

// Looks the category up by the item's ItemType within the library's workspace, and gives null when
// there is none. Library must be set, because its WorkspaceGUID is read without a test.
ComPtr<IULB_Category> CategoryOf(const TDItem& Item) {
    ComPtr<IULB_Category> category;
    FindCategoryByName(ItemIndexOf(Item).get(), WideString(Item.ItemType), WideString(Item.Library->WorkspaceGUID),
                       category);
    return category;
}

// Null both when there is no cache and when the cache does not know the phase, so
// CheckAddPrerequisites and FillRevision need a single test for either case.
ComPtr<IULB_LifeCyclePhase> UnreleasedPhaseRecord() {
    ComPtr<IULB_LifeCyclePhase> phase;
    if (ComPtr<IManualCache_ULB> cache = Cache()) cache->GetLifeCyclePhaseByName(WideString(UnreleasedPhase).c_bstr(), phase.Put());
    return phase;
}

ComPtr<IULB_ParameterKind> KindOf(const TDItem& Item, const TItemParameter& Parameter) {
    return Item.KindOfParameter(Parameter);
}

template <class I>
std::vector<ComPtr<I>> Records(const ::TPortalList& List) {
    return records::ItemsOf<I>(List);
}

// ---- completions

void OnAddDItem(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList*) {
    auto* item = static_cast<TDItem*>(Owner);
    item->ErrorText.clear();
    if (Succeeded(Result)) {
        // The GUID is kept twice: DItemGUID is what SendRevision ties the revision to, and the
        // Created entry is what UndoAdd deletes.
        item->DItemGUID = NewGUID(Result);
        item->Created.push_back({ckDItem, item->DItemGUID});
    } else {
        item->ErrorText = "Failed To Add DItem: " + item->Description();
    }
}

// Keeps the new revision's GUID in the call data's value for the chain that follows.
void OnAddDItemRevision(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* item = static_cast<TDItem*>(Owner);
    // On failure nothing is appended to Created, and SendRevision reads that unchanged size as "no
    // revision".
    if (!Succeeded(Result)) {
        item->ErrorText = "Failed To Add DItemRevision: " + item->Description();
        return;
    }
    item->ErrorText.clear();
    // SendRevision takes the new GUID from the back of Created, so this entry has to be the last
    // one pushed when the call returns.
    item->Created.push_back({ckDItemRevision, NewGUID(Result)});
}

// The model and device-sheet link completions differ in their texts only.
void OnLinkDone(TDItem& Item, IResult_AddUpdateList* Result, IInterfaceList* CallData, bool Sheet) {
    Item.ErrorText.clear();
    // The file comes back under the id its sender wrapped it with: the Link methods use "Model"
    // and RepairDItem uses "FileWrapper", so both are tried. Any other id would end in the
    // procedure failure below.
    auto* file = static_cast<TFileWrapper*>(WrappedObject(CallData, 0, "Model"));
    if (!file) file = static_cast<TFileWrapper*>(WrappedObject(CallData, 0, "FileWrapper"));
    // The count is read only once a file was found in the call data. One link is sent per call, so
    // more than one entry means the answer does not belong to a call made here.
    if (!file || CallData->GetCount() != 1 || !Result) {
        Item.ErrorText = Sheet ? "TDItem.AddDItemDocumentDeviceSheet (AddModel) Procedure failure"
                               : "TDItem.AddToPortal_DItem (AddModel) Procedure failure";
        return;
    }
    if (Succeeded(Result)) {
        Item.Created.push_back({ckDItemDocument, NewGUID(Result)});
        return;
    }
    Item.ErrorText = "Failed To Add DItemDocument To " + Item.DesignItemId + " : " + file->Path;
    // Only the model text carries the document revision GUID as well; the sheet text ends with the
    // path.
    if (!Sheet) Item.ErrorText += " " + file->DocumentRevisionGUID;
}

void OnAddModelLink(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    OnLinkDone(*static_cast<TDItem*>(Owner), Result, CallData, false);
}

void OnAddSheetLink(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    OnLinkDone(*static_cast<TDItem*>(Owner), Result, CallData, true);
}

void OnAddParameter(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* item = static_cast<TDItem*>(Owner);
    item->ErrorText.clear();
    auto* parameter = static_cast<TItemParameter*>(WrappedObject(CallData, 0, "Parameter"));
    // SendParameter wraps exactly one parameter per call. The pointer is also needed for the
    // failure text, which names the parameter and its value.
    if (!parameter || CallData->GetCount() != 1) {
        item->ErrorText = "TDItem.AddDItemParameters Procedure failure";
        return;
    }
    if (Succeeded(Result))
        item->Created.push_back({ckDItemParameter, NewGUID(Result)});
    else
        item->ErrorText = "Failed To Add Parameter: " + parameter->Name + "=" + parameter->Value;
}

void OnAddRelationship(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* item = static_cast<TDItem*>(Owner);
    item->ErrorText.clear();
    // The M-Item is wrapped by SendRelationship under this same id; the two strings have to change
    // together.
    auto* mitem = static_cast<TMItem*>(WrappedObject(CallData, 0, "MItem"));
    if (!mitem || CallData->GetCount() != 1 || !Result) {
        item->ErrorText = "TDItem.AddDItemSourceRelationships Procedure failure";
        return;
    }
    if (Succeeded(Result))
        item->Created.push_back({ckSourceRelationship, NewGUID(Result)});
    else
        item->ErrorText = "Failed To Add Source Relationship: " + mitem->Description();
}

// Carries one delete's answer from OnDeleted back to DeleteCreated. It starts as false, so a
// completion that never ran counts as not deleted.
struct TDeleteOutcome {
    bool Deleted = false;
};

void OnDeleted(void* Owner, BSTR, IResult_DeleteRecords* Result, IInterfaceList*) {
    static_cast<TDeleteOutcome*>(Owner)->Deleted = DeleteSucceeded(Result);
}

// Each kind has its own delete call, and all of them report to OnDeleted. The outcome lives on
// this stack frame, so the completion must have run before the call returns.
bool DeleteCreated(IManualCache_ULB* Cache, int Kind, const std::string& GUID) {
    TDeleteOutcome outcome;
    const WideString guid(GUID);
    // A kind without a case leaves this value in place, so the record is reported as not deleted
    // instead of being passed over.
    HRESULT sent = E_FAIL;
    switch (Kind) {
        case ckDItem: sent = Cache->DeleteDItems(1, guid.c_bstr(), nullptr, &OnDeleted, &outcome); break;
        case ckDItemRevision: sent = Cache->DeleteDItemRevisions(1, guid.c_bstr(), nullptr, &OnDeleted, &outcome); break;
        case ckDItemDocument: sent = Cache->DeleteDItemDocuments(1, guid.c_bstr(), nullptr, &OnDeleted, &outcome); break;
        case ckDItemParameter: sent = Cache->DeleteDItemParameters(1, guid.c_bstr(), nullptr, &OnDeleted, &outcome); break;
        case ckSourceRelationship:
            sent = Cache->DeleteSourceRelationships(1, guid.c_bstr(), nullptr, &OnDeleted, &outcome);
            break;
    }
    // Both halves are needed: the request must have been accepted, and its answer must say that
    // the record was deleted.
    return SUCCEEDED(sent) && outcome.Deleted;
}

// Sends a new source relationship of the revision to the M-Item's supplier item; empty or the error.
std::string SendRelationship(TDItem& Item, TMItem& MItem, const std::string& RevisionGUID) {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_SourceRelationship> relationship;
    if (!cache || FAILED(cache->NewSourceRelationship(relationship.Put())) || !relationship)
        return "Failed To Add Source Relationship: " + MItem.Description();
    // The M-Item and V-Item fields both get the supplier item's GUID. The repair resolves a
    // relationship through the V-Item field first and falls back to the M-Item field, so a
    // relationship made here is found by either.
    SetField(relationship.Get(), &IULB_SourceRelationship::SetOwnerWorkspaceGUID, Item.Library->WorkspaceGUID);
    SetField(relationship.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, RevisionGUID);
    SetField(relationship.Get(), &IULB_SourceRelationship::SetMItemGUID, MItem.SupplierItemGUID);
    SetField(relationship.Get(), &IULB_SourceRelationship::SetVItemGUID, MItem.SupplierItemGUID);
    SetField(relationship.Get(), &IULB_SourceRelationship::SetRelationshipStatus, "Proposed");
    // Set before the call because the completion clears or replaces it. If no completion runs,
    // this text is still there afterwards and is returned as the error. The other Send functions
    // work the same way.
    Item.ErrorText = NotSentText;
    cache->AddSourceRelationships(1, ListOf({relationship.Get()}).Get(), ListOf({Wrapper("MItem", &MItem).Get()}).Get(),
                                  &OnAddRelationship, &Item);
    return Item.ErrorText;
}

// Sends a new parameter of the revision under Kind; empty or the error.
std::string SendParameter(TDItem& Item, TItemParameter& Parameter, IULB_ParameterKind* Kind,
                          const std::string& RevisionGUID) {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DItemParameter> record;
    if (!cache || FAILED(cache->NewDItemParameter(record.Put())) || !record)
        return "Failed To Create Parameter: " + Parameter.Name + "=" + Parameter.Value;
    SetField(record.Get(), &IULB_DItemParameter::SetOwnerWorkspaceGUID, Item.Library->WorkspaceGUID);
    SetField(record.Get(), &IULB_DItemParameter::SetDItemRevisionGUID, RevisionGUID);
    // The record stores the kind's GUID and not the parameter's name, which is why the repair has
    // to go through the kind to match records with parameters. Kind is the one KindOfParameter
    // chose.
    SetField(record.Get(), &IULB_DItemParameter::SetParameterTypeGUID, GUIDOf(Kind));
    SetField(record.Get(), &IULB_DItemParameter::SetValue, Parameter.Value);
    Item.ErrorText = NotSentText;
    cache->AddDItemParameters(1, ListOf({record.Get()}).Get(), ListOf({Wrapper("Parameter", &Parameter).Get()}).Get(),
                              &OnAddParameter, &Item);
    return Item.ErrorText;
}

// Sends a new link of the revision to the file's document revision.
std::string SendLink(TDItem& Item, TFileWrapper& File, const std::string& RevisionGUID, const char* WrapperId,
                     TPortalAddUpdateCallback Completion) {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DItemDocument> link;
    if (!cache || FAILED(cache->NewDItemDocument(link.Put())) || !link)
        return "Failed To Create DItemDocument For " + Item.DesignItemId + " : " + File.Path;
    SetField(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, Item.Library->WorkspaceGUID);
    SetField(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, RevisionGUID);
    SetField(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, File.DocumentRevisionGUID);
    // WrapperId has to be one of the two ids OnLinkDone looks for, and Completion decides whether
    // a failure is worded for a model or for a device sheet.
    Item.ErrorText = NotSentText;
    cache->AddDItemDocuments(1, ListOf({link.Get()}).Get(), ListOf({Wrapper(WrapperId, &File).Get()}).Get(), Completion,
                             &Item);
    return Item.ErrorText;
}

// The D-Item record sent; empty or the error.
std::string SendDItem(TDItem& Item) {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DItem> record;
    if (!cache || FAILED(cache->NewDItem(record.Put())) || !record) return "Failed To Create DItem: " + Item.Description();
    SetField(record.Get(), &IULB_DItem::SetDItemId, Item.DesignItemId);
    SetField(record.Get(), &IULB_DItem::SetOwnedByGUID, "");
    SetField(record.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, Item.Library->WorkspaceGUID);
    Item.ErrorText = NotSentText;
    // No call data goes along, since OnAddDItem takes all it needs from the item itself. If this
    // fails nothing is in Created, so the adds return without an undo.
    cache->AddDItems(1, ListOf({record.Get()}).Get(), nullptr, &OnAddDItem, &Item);
    return Item.ErrorText;
}

// The working revision sent; the new revision's GUID, or empty with ErrorText set.
std::string SendRevision(TDItem& Item) {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DItemRevision> revision;
    if (!cache || FAILED(cache->NewDItemRevision(revision.Put())) || !revision) {
        Item.ErrorText = "Failed To Create DItemRevision: " + Item.Description();
        return {};
    }
    SetField(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, Item.Library->WorkspaceGUID);
    // DItemGUID must already be set by OnAddDItem, so this can only follow a successful SendDItem.
    SetField(revision.Get(), &IULB_DItemRevision::SetDItemGUID, Item.DItemGUID);
    if (!Item.FillRevision(revision.Get())) {
        Item.ErrorText = "Can't find Category " + Item.ItemType;
        return {};
    }
    Item.ErrorText = NotSentText;
    // Remembered to tell a revision that was really added from an answer that added nothing. In an
    // add, Created holds just the item here, so the size is 1; after a success it is 2 and back()
    // is the revision.
    const size_t created = Item.Created.size();
    cache->AddDItemRevisions(1, ListOf({revision.Get()}).Get(), nullptr, &OnAddDItemRevision, &Item);
    return Item.ErrorText.empty() && Item.Created.size() > created ? Item.Created.back().second : std::string();
}

// Checks the add can start: the item's category and the phase of new revisions exist.
std::string CheckAddPrerequisites(const TDItem& Item) {
    // Run before anything is sent, so a missing category or phase ends the add with nothing to
    // delete. FillRevision looks both up again when it fills the record.
    if (!CategoryOf(Item)) return "Can't find Category " + Item.ItemType;
    if (!UnreleasedPhaseRecord()) return std::string("Can't find Phase ") + UnreleasedPhase;
    return {};
}

}  // namespace

// ---- the parameter kind rule

ComPtr<IULB_ParameterKind> TDItem::KindOfParameter(const TItemParameter& Parameter) const {
    const TLifeCycleIndexPtr index = ItemIndexOf(*this);
    // Library must be set, as its workspace limits both lookups.
    const WideString ws(Library->WorkspaceGUID);
    ComPtr<IULB_ParameterKind> kind;
    // Name wins over Type: a parameter named "Value" of type "String" gets the kind "Value" if the
    // workspace has one, and the kind "String" otherwise. An empty text is not looked up, and null
    // means that neither matched.
    if (!Parameter.Name.empty()) FindParameterKind(index.get(), WideString(Parameter.Name), ws, kind);
    if (!kind && !Parameter.Type.empty()) FindParameterKind(index.get(), WideString(Parameter.Type), ws, kind);
    return kind;
}

// ---- the revision fill

bool TDItem::FillRevision(IULB_DItemRevision* Record) {
    // Both lookups come before the first SetField, so a false result leaves Record untouched.
    // SendRevision uses this for a new record and RepairDItem for a copy of the working one.
    ComPtr<IULB_Category> category = CategoryOf(*this);
    ComPtr<IULB_LifeCyclePhase> phase = UnreleasedPhaseRecord();
    if (!category || !phase) return false;
    SetField(Record, &IULB_DItemRevision::SetDescription, ItemDescription);
    SetField(Record, &IULB_DItemRevision::SetComment, Comment);
    SetField(Record, &IULB_DItemRevision::SetParameters, ParametersText());
    // The full id is the item's id with the working suffix: item "RES-10" gives "RES-10-W".
    SetField(Record, &IULB_DItemRevision::SetFullItemId, DesignItemId + "-W");
    SetField(Record, &IULB_DItemRevision::SetRevisionId, WorkingRevision);
    SetField(Record, &IULB_DItemRevision::SetCategoryGUID, GUIDOf(category.Get()));
    SetField(Record, &IULB_DItemRevision::SetPhaseGUID, GUIDOf(phase.Get()));
    return true;
}

// ---- links

std::string TDItem::LinkModelDocument(TFileWrapper* File, IULB_DItemRevision* Revision) {
    // A file without a document revision GUID has nothing to link to, so it is refused before any
    // record is made or sent.
    if (File->DocumentRevisionGUID.empty()) return ShortText("Can't find Document " + File->FileName());
    return ShortText(SendLink(*this, *File, GUIDOf(Revision), "Model", &OnAddModelLink));
}

// Same steps as LinkModelDocument, but answered by OnAddSheetLink, so that a failure carries the
// device sheet texts.
std::string TDItem::LinkDeviceSheetDocument(TFileWrapper* File, IULB_DItemRevision* Revision) {
    if (File->DocumentRevisionGUID.empty()) return ShortText("Can't find Document " + File->FileName());
    return ShortText(SendLink(*this, *File, GUIDOf(Revision), "Model", &OnAddSheetLink));
}

// ---- adds

namespace {

// Deletes what the add created, newest first; Error with the records it could not delete named.
std::string UndoAdd(TDItem& Item, std::string Error) {
    ComPtr<IManualCache_ULB> cache = Cache();
    std::string left;
    // Created lists the item first, then its revision, then what hangs on the revision. Walking it
    // backwards removes dependents before the records they refer to. A delete that fails does not
    // stop the walk.
    for (auto it = Item.Created.rbegin(); it != Item.Created.rend(); ++it) {
        if (cache && DeleteCreated(cache.Get(), it->first, it->second)) {
            // Cleared only once the item is really gone; if its delete failed, DItemGUID still
            // points at the item left behind.
            if (it->first == ckDItem) Item.DItemGUID.clear();
            continue;
        }
        // Builds a list such as "DItemRevision g2, DItem g1", which is added to the error in
        // brackets after "not deleted:".
        left += std::string(left.empty() ? "" : ", ") + CreatedKindNames[it->first] + " " + it->second;
    }
    Item.Created.clear();
    if (!left.empty()) Error += " (not deleted: " + left + ")";
    // ErrorText keeps the whole message, while the caller gets what ShortText makes of it.
    Item.ErrorText = Error;
    return ShortText(Error);
}

// The rest of a design item's add once its revision is there: models, parameters, relationships.
std::string AddRevisionContents(TDItem& Item, const std::string& RevisionGUID) {
    ComPtr<IULB_DItemRevision> revision;
    // The links need the revision record and not just its GUID, so it is read back through the
    // cache; if that gives nothing, the add fails here and is undone.
    if (ComPtr<IManualCache_ULB> cache = Cache()) cache->GetDItemRevision(WideString(RevisionGUID).c_bstr(), revision.Put());
    if (!revision) return "Failed To Add DItemRevision: " + Item.Description();
    for (TFileWrapper* file : {Item.SymbolFile, Item.FootprintFile}) {
        // Either file may be absent; the item is then added without that link.
        if (!file) continue;
        if (std::string error = Item.LinkModelDocument(file, revision.Get()); !error.empty()) return error;
    }
    for (const auto& parameter : Item.Parameters) {
        // A parameter without a kind ends the add at once, unlike a missing M-Item below, because
        // SendParameter cannot set the record's type without one.
        ComPtr<IULB_ParameterKind> kind = KindOf(Item, *parameter);
        if (!kind) return "Missing Parameter Kind: " + parameter->Type;
        if (std::string error = SendParameter(Item, *parameter, kind.Get(), RevisionGUID); !error.empty()) return error;
    }
    // A missing M-Item does not stop the walk, but it stays the add's outcome.
    std::string first;
    for (const TDItem::TMItemEntry& entry : Item.ManufacturedItems) {
        if (!entry.Item) {
            if (first.empty()) first = "Missing MItem " + entry.Id + "  + For DItemRevision: " + Item.Description();
            continue;
        }
        // An M-Item without a supplier item GUID has nothing to relate to and is skipped without
        // an error.
        if (entry.Item->SupplierItemGUID.empty()) continue;
        // The earliest problem is the one reported: if the first entry has no M-Item and sending
        // the second fails, the text returned is about the first.
        if (std::string error = SendRelationship(Item, *entry.Item, RevisionGUID); !error.empty())
            return first.empty() ? error : first;
    }
    return first;
}

}  // namespace

// Strict order: the item gives the GUID for the revision, and the revision gives the GUID for its
// contents. Failures before the item exists return directly; later ones go through UndoAdd, which
// deletes what Created lists. An empty return means that all of it was added.
std::string TDItem::AddDItem() {
    // Entries left by an earlier run, such as a repair that returned early, must go first, or an
    // undo would delete records this add did not make.
    Created.clear();
    if (std::string error = CheckAddPrerequisites(*this); !error.empty()) return ShortText(ErrorText = error);
    if (std::string error = SendDItem(*this); !error.empty()) return ShortText(error);
    const std::string revision = SendRevision(*this);
    if (revision.empty()) return UndoAdd(*this, ErrorText);
    // Any non-empty text leads to the undo, also the one for a missing M-Item, where the
    // relationships after it had still been sent.
    if (std::string error = AddRevisionContents(*this, revision); !error.empty()) return UndoAdd(*this, error);
    Created.clear();
    ErrorText.clear();
    return {};
}

// Follows AddDItem up to the revision, then links only the two files, each through
// LinkDeviceSheetDocument. Parameters and M-Items are not sent, so those the item holds have no
// effect on the outcome.
std::string TDItem::AddDeviceSheet() {
    Created.clear();
    if (std::string error = CheckAddPrerequisites(*this); !error.empty()) return ShortText(ErrorText = error);
    if (std::string error = SendDItem(*this); !error.empty()) return ShortText(error);
    const std::string revisionGUID = SendRevision(*this);
    if (revisionGUID.empty()) return UndoAdd(*this, ErrorText);
    ComPtr<IULB_DItemRevision> revision;
    if (ComPtr<IManualCache_ULB> cache = Cache()) cache->GetDItemRevision(WideString(revisionGUID).c_bstr(), revision.Put());
    if (!revision) return UndoAdd(*this, "Failed To Add DItemRevision: " + Description());
    for (TFileWrapper* file : {SymbolFile, FootprintFile}) {
        if (!file) continue;
        // If the second link fails, the first one is in Created already and is deleted together
        // with the revision and the item.
        if (std::string error = LinkDeviceSheetDocument(file, revision.Get()); !error.empty())
            return UndoAdd(*this, error);
    }
    Created.clear();
    ErrorText.clear();
    return {};
}

// ---- the repair

std::string TDItem::RepairDItem() {
    // Compares the working revision with this item and sends only the differences for links,
    // parameters and relationships. Nothing is undone here: on an early return the changes already
    // sent stay, and the next run compares afresh and goes on from there.
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DItem> item;
    if (cache) cache->GetDItem(WideString(DItemGUID).c_bstr(), item.Put());
    // Also the exit when there is no cache, as item is then never fetched; the steps below
    // therefore use cache without testing it.
    if (!item) return ShortText("Can't find DItem " + DItemGUID);
    const TLifeCycleIndexPtr index = ItemIndexOf(*this);
    ComPtr<IULB_DItemRevision> working, effective;
    GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
    if (!working) return "NOT IMPLEMENTED : add missing DItemRevision";
    const std::string revisionGUID = GUIDOf(working.Get());

    // The copy is filled and sent, so working keeps the values it was read with. The outcome of
    // this update does not reach the returned text.
    if (ComPtr<IULB_DItemRevision> copy = records::CloneRecord(working.Get())) {
        FillRevision(copy.Get());
        cache->UpdateDItemRevisions(1, ListOf({copy.Get()}).Get(), nullptr, &IgnoreAddUpdate, this);
    }

    // Model documents.
    ::TPortalList linkList, documentList;
    GetRevisionDocumentLinks(index.get(), WideString(revisionGUID), &linkList);
    GetRevisionDocuments(index.get(), WideString(revisionGUID), &documentList);
    // Both lists are read before any link is added, so the delete loop below sees only links that
    // were there at the start.
    const auto links = Records<IULB_DItemDocument>(linkList);
    const auto documents = Records<IULB_DocumentRevision>(documentList);
    // Files are matched by name, ignoring case, and not by revision GUID. A link to another
    // revision of a document with the same filename counts as present and is left as it is.
    auto linkedByName = [&](const std::string& name) {
        for (const auto& document : documents)
            if (SameText(Field(document.Get(), &IULB_DocumentRevision::GetFilename), name)) return true;
        return false;
    };
    for (TFileWrapper* file : {SymbolFile, FootprintFile}) {
        if (!file || linkedByName(file->FileName())) continue;
        if (file->DocumentRevisionGUID.empty()) return ShortText("Can't find Document " + file->FileName());
        if (std::string error = SendLink(*this, *file, revisionGUID, "FileWrapper", &OnAddModelLink); !error.empty())
            return ShortText(error);
    }
    for (const auto& document : documents) {
        const std::string name = Field(document.Get(), &IULB_DocumentRevision::GetFilename);
        // An absent file matches no name, so an item with neither file loses the link to each
        // document listed here.
        if ((SymbolFile && SameText(name, SymbolFile->FileName())) ||
            (FootprintFile && SameText(name, FootprintFile->FileName())))
            continue;
        // The documents carry the names but the links are what gets deleted, so each unwanted
        // document is traced back to its links by revision GUID. The document itself is not
        // deleted.
        for (const auto& link : links)
            if (Field(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID) == GUIDOf(document.Get()))
                cache->DeleteDItemDocuments(1, WideString(GUIDOf(link.Get())).c_bstr(), nullptr, nullptr, this);
    }

    // Parameters, matched by their kinds.
    std::string result;
    ::TPortalList parameterList;
    GetRevisionParameters(index.get(), WideString(revisionGUID), &parameterList);
    const auto records = Records<IULB_DItemParameter>(parameterList);
    // Gives no value when the kind record cannot be found, which keeps that case apart from a kind
    // whose id is empty.
    auto kindIdOf = [&](IULB_DItemParameter* record) {
        ComPtr<IULB_ParameterKind> kind;
        cache->GetParameterKind(WideString(Field(record, &IULB_DItemParameter::GetParameterTypeGUID)).c_bstr(), kind.Put());
        return kind ? std::optional<std::string>(Field(kind.Get(), &IULB_ParameterKind::GetParameterId)) : std::nullopt;
    };
    // Collects the kinds the item still uses; the delete pass below removes the records of any
    // other kind. With records A=1 and B=2 and parameters A=5 and C=7, A is updated, C is added
    // and B is deleted.
    std::vector<std::string> wantedKinds;
    std::vector<ComPtr<IULB_DItemParameter>> changed;
    for (const auto& parameter : Parameters) {
        ComPtr<IULB_ParameterKind> kind = KindOf(*this, *parameter);
        const std::string kindId = kind ? Field(kind.Get(), &IULB_ParameterKind::GetParameterId) : std::string();
        if (kind) wantedKinds.push_back(kindId);
        ComPtr<IULB_DItemParameter> match;
        for (const auto& record : records) {
            const auto id = kindIdOf(record.Get());
            // The first record of the kind is taken. Further records of that kind are not
            // compared, and the delete pass keeps them because their kind is wanted.
            if (kind && id && SameText(*id, kindId)) {
                match = record;
                break;
            }
        }
        if (match) {
            // Kinds are matched ignoring case, but values are compared exactly, so "10K" against
            // "10k" is a change.
            if (Field(match.Get(), &IULB_DItemParameter::GetValue) != parameter->Value)
                if (ComPtr<IULB_DItemParameter> copy = records::CloneRecord(match.Get())) {
                    SetField(copy.Get(), &IULB_DItemParameter::SetValue, parameter->Value);
                    changed.push_back(copy);
                }
            continue;
        }
        if (kind && !GUIDOf(kind.Get()).empty()) {
            if (std::string error = SendParameter(*this, *parameter, kind.Get(), revisionGUID); !error.empty())
                return ShortText(error);
        } else if (result.empty()) {
            result = "Failed to add DItemParameter " + parameter->Name + "=" + parameter->Value +
                     " (Wrong parameter type " + parameter->Type + ")";
        }
    }
    // All changed values go out in a single update after the walk, and none is sent when nothing
    // differs.
    if (!changed.empty()) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (const auto& record : changed) list->Add(record.Get());
        cache->UpdateDItemParameters(1, list.Get(), nullptr, &IgnoreAddUpdate, this);
    }
    // This walks the records read at the start, so parameters added above are not in it. A record
    // whose kind cannot be found has no id, matches nothing and is deleted.
    for (const auto& record : records) {
        const auto id = kindIdOf(record.Get());
        bool wanted = false;
        for (const std::string& kindId : wantedKinds) wanted = wanted || (id && SameText(*id, kindId));
        if (!wanted) cache->DeleteDItemParameters(1, WideString(GUIDOf(record.Get())).c_bstr(), nullptr, nullptr, this);
    }

    // Source relationships.
    ::TPortalList relationshipList;
    GetRevisionSourceRelationships(index.get(), WideString(revisionGUID), &relationshipList);
    const auto relationships = Records<IULB_SourceRelationship>(relationshipList);
    // Tries the V-Item GUID first and the M-Item GUID second; null when neither leads to a
    // supplier item.
    auto supplierItemOf = [&](IULB_SourceRelationship* relationship) {
        ComPtr<IULB_SupplierItem> supplierItem;
        cache->GetSupplierItem(WideString(Field(relationship, &IULB_SourceRelationship::GetVItemGUID)).c_bstr(),
                               supplierItem.Put());
        if (!supplierItem)
            cache->GetSupplierItem(WideString(Field(relationship, &IULB_SourceRelationship::GetMItemGUID)).c_bstr(),
                                   supplierItem.Put());
        return supplierItem;
    };
    for (const TMItemEntry& entry : ManufacturedItems) {
        if (!entry.Item) {
            // Only the first problem is kept, so one noted for a parameter takes precedence over
            // this one.
            if (result.empty()) result = "Missing MItem link " + entry.Id;
            continue;
        }
        bool present = false;
        for (const auto& relationship : relationships) {
            ComPtr<IULB_SupplierItem> supplierItem = supplierItemOf(relationship.Get());
            // The match is by the supplier item's M-Item id, not by GUID, so a relationship to
            // another supplier item of the same M-Item also counts as present.
            present = present || (supplierItem && SameText(Field(supplierItem.Get(), &IULB_SupplierItem::GetMItemID),
                                                           entry.Item->ManufacturedItemId));
        }
        if (present) continue;
        if (std::string error = SendRelationship(*this, *entry.Item, revisionGUID); !error.empty())
            return ShortText(result.empty() ? error : result);
    }
    for (const auto& relationship : relationships) {
        ComPtr<IULB_SupplierItem> supplierItem = supplierItemOf(relationship.Get());
        bool listed = false;
        if (supplierItem) {
            const std::string mitemId = Field(supplierItem.Get(), &IULB_SupplierItem::GetMItemID);
            // Compares with entry.Id and not with entry.Item, so an entry whose M-Item is missing
            // still protects its existing relationship. A relationship without a supplier item is
            // never listed and is deleted.
            for (const TMItemEntry& entry : ManufacturedItems) listed = listed || SameText(entry.Id, mitemId);
        }
        if (!listed)
            cache->DeleteSourceRelationships(1, WideString(GUIDOf(relationship.Get())).c_bstr(), nullptr, nullptr, this);
    }
    // The completions of the links, parameters and relationships sent above also append to
    // Created. A repair keeps what it added, so the entries are dropped.
    Created.clear();

    // The item record is sent again only when no problem was noted; otherwise the first problem is
    // returned and the item record is left alone.
    if (result.empty())
        if (ComPtr<IULB_DItem> copy = records::CloneRecord(item.Get()))
            cache->UpdateDItems(1, ListOf({copy.Get()}).Get(), nullptr, &IgnoreAddUpdate, this);
    return ShortText(result);
}

}  // namespace velmora
