// The repair kinds: a supplier item gets the document links the library lists for it; a design
// item's working revision is rewritten from the library item and its model links, parameters
// and source relationships reconciled; a document revision gets its title (the file name without
// extension, as the add writes it), folder and document record.
//
// Working lists come in pairs (a link and the record it names, a parameter and its kind): a
// position taken out of consideration is cleared in both, later positions stay paired. The
// records changed are copies of the snapshot's, so a rejected update leaves the snapshot as the
// portal has it. Every write waits for its completion and is checked; the result is the first
// error met, while the steps after it still run.
#include "src/import/RepositoryUpdates.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/import/OldDesignLibrary_Requests.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <optional>

namespace velmora {

using namespace designlib;
using records::CloneRecord;
using records::ItemsOf;
using records::Text;

namespace {

// Gives an empty pointer when there is no life cycle manager. Each Execute keeps the result in a
// local for its whole run, because the lookups take the raw pointer from it.
TLifeCycleIndexPtr RepairModelIndex() {
    TLifeCycleManager* model = LifeCycleManagerInstance();
    return model ? model->Index() : TLifeCycleIndexPtr();
}

// Looks a record up by GUID. A null index, an empty GUID and an unknown GUID all end as a null
// pointer, so callers test one thing and can pass a link's field straight in, even when the link
// names nothing.
template <class I>
ComPtr<I> FindRepairRecord(const TLifeCycleIndex* Index, const std::string& GUID) {
    return Index && !GUID.empty() ? ComPtr<I>(Index->Find<I>(WideString(GUID))) : ComPtr<I>();
}

// Keeps the first error of an execution.
struct TFirstError {
    // Empty means no error so far.
    std::string Text;
    // Takes the outcome of a step as it comes: an empty text is ignored, and a later error never
    // replaces an earlier one. With "", "A", "B" noted in turn, Text ends as "A".
    void Note(const std::string& Error) {
        if (Text.empty() && !Error.empty()) Text = Error;
    }
};

// Converts a typed list to the untyped one that UpdateRecordsNow takes, in the same order.
template <class I>
std::vector<ComPtr<IUnknown>> AsUnknowns(const std::vector<ComPtr<I>>& Records) {
    std::vector<ComPtr<IUnknown>> list;
    for (const auto& record : Records) list.push_back(ComPtr<IUnknown>(record.Get()));
    return list;
}

// GUIDs the index doesn't hold are skipped, so the list can be shorter than GUIDs. A record that
// is already gone by the time of the delete is therefore no error.
template <class I>
std::vector<ComPtr<IUnknown>> RecordsOfGUIDs(const TLifeCycleIndex* Index, const std::vector<std::string>& GUIDs) {
    std::vector<ComPtr<IUnknown>> list;
    for (const std::string& guid : GUIDs)
        if (ComPtr<I> record = FindRepairRecord<I>(Index, guid)) list.push_back(ComPtr<IUnknown>(record.Get()));
    return list;
}

// The name of the folder that holds Path.
std::string HoldingFolderName(const std::string& Path) {
    // For "C:\Lib\Sym\R1.SchLib" the last separator is at 10, which leaves "C:\Lib\Sym"; the
    // separator at 6 in that gives "Sym". The min turns a failed search into the full length, so a
    // path without separators comes back whole.
    const std::string folder = Path.substr(0, std::min(Path.size(), Path.find_last_of("\\/")));
    const size_t at = folder.find_last_of("\\/");
    return at == std::string::npos ? folder : folder.substr(at + 1);
}

// Wraps a plain string as call data, with no object attached. OnAddSourceRelationships reads the
// string back to name the item in its error.
ComPtr<IDataWrapper> ValueWrapper(const char* Id, const std::string& Value) {
    return ComPtr<IDataWrapper>(MakeInterfaced<TDataWrapper>(WideString(Id), nullptr, WideString(Value)).Get());
}

// ---- completions of Repair Supplier Item

void OnAddSupplierItemDocuments(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    // Owner is the update that passed itself to the add call. The text it clears is the one
    // Execute preset to NotSentText, so an empty ErrorText after the call means that this
    // completion ran and found success.
    auto* update = static_cast<TRepairMItemRepositoryUpdate*>(Owner);
    update->ErrorText.clear();
    ComPtr<IULB_SupplierItem> item =
        CallData && CallData->GetCount() > 0 ? CallData->Get(0).As<IULB_SupplierItem>() : ComPtr<IULB_SupplierItem>();
    // The call data must carry the supplier item at position 0, as Execute passes it. Without it
    // the add counts as failed whatever Result says.
    if (!item) {
        update->ErrorText = "TRepairMItemRepositoryUpdate.AddSupplierItemDocuments Procedure failure";
        return;
    }
    if (!Succeeded(Result)) update->ErrorText = "Failed to add SupplierItemDocument for " + GUIDOf(item.Get());
}

// ---- completions of Repair DItem

void OnAddDItemDocuments(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* update = static_cast<TRepairDItemRepositoryUpdate*>(Owner);
    // Clearing replaces the preset NotSentText; from here on only the checks below can set an
    // error.
    update->ErrorText.clear();
    // Position 0 holds the design item revision that Execute sends along with the link, used here
    // to name the record in the error.
    ComPtr<IULB_DItemRevision> revision =
        CallData && CallData->GetCount() > 0 ? CallData->Get(0).As<IULB_DItemRevision>() : ComPtr<IULB_DItemRevision>();
    if (!revision) {
        update->ErrorText = "AddDItemDocuments Procedure failure";
        return;
    }
    if (!Succeeded(Result)) update->ErrorText = "Failed to add DItemDocument for " + GUIDOf(revision.Get());
}

// Same protocol as the document completion, but the call data carries a plain TItemParameter
// pointer under the name "Parameter". The name must match the one given to Wrapper in Execute, and
// the parameter, owned by the item, must outlive the call.
void OnAddDItemParameters(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* update = static_cast<TRepairDItemRepositoryUpdate*>(Owner);
    update->ErrorText.clear();
    auto* parameter = static_cast<TItemParameter*>(WrappedObject(CallData, 0, "Parameter"));
    if (!parameter) {
        update->ErrorText = "AddDItemParameters Procedure failure";
        return;
    }
    if (!Succeeded(Result)) update->ErrorText = "Failed to add DItemParameter " + parameter->Name + "=" + parameter->Value;
}

// Call data is the ValueWrapper made for the entry, so the error can name the manufactured item by
// its id rather than by a GUID.
void OnAddSourceRelationships(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* update = static_cast<TRepairDItemRepositoryUpdate*>(Owner);
    update->ErrorText.clear();
    ComPtr<IDataWrapper> wrapper =
        CallData && CallData->GetCount() > 0 ? CallData->Get(0).As<IDataWrapper>() : ComPtr<IDataWrapper>();
    if (!wrapper) {
        update->ErrorText = "AddSourceRelationships Procedure failure";
        return;
    }
    WideString value;
    // The wrapper hands the string out through an output pointer; the WideString receives it and
    // holds it for the message.
    wrapper->GetValue(value.Put());
    if (!Succeeded(Result)) update->ErrorText = "Failed to add SourceRelationship " + value.ToUtf8();
}

// ---- completion of Repair Document

void OnAddDocuments(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    *static_cast<std::string*>(Owner) = "Failed to add Document";
    ComPtr<IULB_DocumentRevision> revision = CallData && CallData->GetCount() > 0
                                                 ? CallData->Get(0).As<IULB_DocumentRevision>()
                                                 : ComPtr<IULB_DocumentRevision>();
    // Owner here is a string, not the update, and it was set to the failure text on entry. Each
    // early return leaves that text standing; only the last statement clears it.
    if (!revision || !Succeeded(Result)) return;
    // The result as a whole can succeed while the record in it failed, so the first record's own
    // result is checked too. One document is sent per call, hence index 0.
    ComPtr<IResult_AddUpdate> first;
    OleCheck(Result->GetRecord(0, first.Put()));
    if (!ReportsSuccess(first.Get())) return;
    // The revision is the copy Execute is still editing. Setting the new document's GUID here lets
    // Execute write it together with the title and folder in one update.
    SetField(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, NewGUID(Result));
    static_cast<std::string*>(Owner)->clear();
}

}  // namespace

// ---- Repair Supplier Item

std::string TRepairMItemRepositoryUpdate::StaticKindName() { return KindRow("TRepairMItemRepositoryUpdate").KindName; }
// The row is found by the class name as a string, so the literal has to stay equal to the one in
// the kind table.
std::string TRepairMItemRepositoryUpdate::SortKey() const { return KindRow("TRepairMItemRepositoryUpdate").SortKey; }
std::string TRepairMItemRepositoryUpdate::Description() const { return ShortText(Item->Description()); }
std::string TRepairMItemRepositoryUpdate::RecordLink() const { return RecordPageLink(Item->SupplierItemGUID); }

// Compares the item's listed files with the links in the snapshot by file name, ignoring case. A
// missing link is made either by filling a copy of an empty one or by a new record. New links are
// sent one by one inside the loop, filled copies together after it.
std::string TRepairMItemRepositoryUpdate::Execute() {
    const TLifeCycleIndexPtr index = RepairModelIndex();
    ComPtr<IULB_SupplierItem> item = FindRepairRecord<IULB_SupplierItem>(index.get(), Item->SupplierItemGUID);
    // ErrorText keeps the full message while the caller gets the ShortText form of it.
    if (!item)
        return ShortText(ErrorText = "Can't find MItem " + Item->ManufacturedItemId + "(" + Item->Manufacturer + " " +
                                     Item->ManufacturerItemId + ")");
    ComPtr<IManualCache_ULB> cache = Cache();
    TFirstError result;
    ::TPortalList found;
    GetSupplierItemDocumentLinks(index.get(), WideString(GUIDOf(item.Get())), &found);
    std::vector<ComPtr<IULB_SupplierItemDocument>> links = ItemsOf<IULB_SupplierItemDocument>(found);
    // Runs parallel to links: revisions[i] is the revision links[i] names, or null when the link
    // is empty or names an unknown revision. Pushing nulls as well is what keeps the positions
    // equal.
    std::vector<ComPtr<IULB_DocumentRevision>> revisions;
    for (const auto& link : links)
        revisions.push_back(FindRepairRecord<IULB_DocumentRevision>(
            index.get(), Text(link.Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID)));
    std::vector<ComPtr<IULB_SupplierItemDocument>> changed;

    for (size_t d = 0; d < Item->SupportingDocuments.size(); ++d) {
        TFileWrapper* file = Item->Document(d);
        if (!file) continue;
        // A file without a revision GUID has nothing a link could point to. The error is noted and
        // the other files are still handled.
        if (file->DocumentRevisionGUID.empty()) {
            result.Note("Can't find DocumentRevision for " + file->FileName());
            continue;
        }
        bool linked = false;
        for (const auto& revision : revisions)
            linked = linked || (revision && SameText(Text(revision.Get(), &IULB_DocumentRevision::GetFilename),
                                                     file->FileName()));
        if (linked) continue;
        // An empty link is reused before a new one is made.
        std::optional<size_t> unlinked;
        // Stops at the first link that names no revision. The test for null skips links that an
        // earlier file has already taken.
        for (size_t i = 0; i < links.size() && !unlinked; ++i)
            if (links[i] && Text(links[i].Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID).empty()) unlinked = i;
        if (unlinked) {
            // Only the copy gets the revision GUID, and it is written after the loop; the link in
            // the snapshot still looks empty until then.
            if (ComPtr<IULB_SupplierItemDocument> copy = CloneRecord(links[*unlinked].Get())) {
                SetField(copy.Get(), &IULB_SupplierItemDocument::SetDocumentRevisionGUID, file->DocumentRevisionGUID);
                changed.push_back(copy);
            }
            // Takes the link out of the running for later files. With one empty link and two
            // missing files, the first file fills that link and the second gets a new one; without
            // this both would claim the same record.
            links[*unlinked] = nullptr;
            revisions[*unlinked] = nullptr;
            continue;
        }
        ComPtr<IULB_SupplierItemDocument> link;
        // Without a cache, or when no record can be made, nothing was sent, so the step is noted
        // with NotSentText and the next file follows.
        if (!cache || FAILED(cache->NewSupplierItemDocument(link.Put())) || !link) {
            result.Note(NotSentText);
            continue;
        }
        SetField(link.Get(), &IULB_SupplierItemDocument::SetOwnerWorkspaceGUID, file->WorkspaceGUID);
        SetField(link.Get(), &IULB_SupplierItemDocument::SetSupplierItemGUID, GUIDOf(item.Get()));
        SetField(link.Get(), &IULB_SupplierItemDocument::SetDocumentRevisionGUID, file->DocumentRevisionGUID);
        // Preset so that a call whose completion never runs still reads as an error. The
        // completion clears it, and the line after the call collects what is left.
        ErrorText = NotSentText;
        cache->AddSupplierItemDocuments(1, ListOf({link.Get()}).Get(), ListOf({item.Get()}).Get(),
                                        &OnAddSupplierItemDocuments, this);
        result.Note(ErrorText);
    }
    result.Note(UpdateRecordsNow(AsUnknowns(changed)));
    ErrorText = result.Text;
    return ShortText(result.Text);
}

// ---- Repair DItem

std::string TRepairDItemRepositoryUpdate::StaticKindName() { return KindRow("TRepairDItemRepositoryUpdate").KindName; }
std::string TRepairDItemRepositoryUpdate::SortKey() const { return KindRow("TRepairDItemRepositoryUpdate").SortKey; }
std::string TRepairDItemRepositoryUpdate::Description() const { return ShortText(Item->Description()); }
std::string TRepairDItemRepositoryUpdate::RecordLink() const { return RecordPageLink(Item->DItemGUID); }

// Finds the item, then its working revision, and brings four things in line with the library in
// turn: the revision's own fields, model links, parameters and source relationships. Additions and
// changes are sent section by section; surplus records are only collected by GUID and deleted at
// the end.
std::string TRepairDItemRepositoryUpdate::Execute() {
    TDesignItemLibrary& library = *Item->Library;
    const TLifeCycleIndexPtr index = RepairModelIndex();
    const WideString ws(library.WorkspaceGUID);
    ComPtr<IULB_DItem> record = FindRepairRecord<IULB_DItem>(index.get(), Item->DItemGUID);
    // The stored GUID is tried first; the lookup by design item id within the library's workspace
    // serves items whose GUID is missing or not in the index.
    if (!record) FindDItemByID(index.get(), WideString(Item->DesignItemId), ws, record);
    if (!record) return ShortText(ErrorText = "Can't find DItem " + Item->DesignItemId + "(" + Item->Comment + ")");
    const std::string itemGUID = GUIDOf(record.Get());

    // The working revision; for an item without revisions, a revision of the same comment that
    // belongs to no design item is taken over, never another item's.
    ComPtr<IULB_DItemRevision> revision, effective;
    // Leaves revision null when there is no working revision, which is what starts the search by
    // comment below.
    GetItemRevisionHistory(index.get(), record.Get(), nullptr, revision, effective);
    bool attach = false;
    if (!revision) {
        if (std::unique_ptr<::TPortalList> found = FindRevisionsByComment(index.get(), WideString(Item->Comment), ws)) {
            for (const auto& candidate : ItemsOf<IULB_DItemRevision>(*found)) {
                // Skips candidates whose design item exists. A candidate with an empty item GUID,
                // or one that leads to no record, counts as free; the first such candidate is
                // taken.
                if (FindRepairRecord<IULB_DItem>(index.get(), Text(candidate.Get(), &IULB_DItemRevision::GetDItemGUID))) continue;
                revision = candidate;
                attach = true;
                break;
            }
        }
    }
    if (!revision) return ShortText(ErrorText = "NOT IMPLEMENTED : add missing DItemRevision");
    const std::string revisionGUID = GUIDOf(revision.Get());
    // New parameters and relationships go into the workspace that owns the revision. New document
    // links take the workspace of their file instead.
    const std::string owner = Text(revision.Get(), &IULB_DItemRevision::GetOwnerWorkspaceGUID);
    ComPtr<IManualCache_ULB> cache = Cache();
    TFirstError result;

    if (ComPtr<IULB_DItemRevision> copy = CloneRecord(revision.Get())) {
        if (attach) SetField(copy.Get(), &IULB_DItemRevision::SetDItemGUID, itemGUID);
        // FillRevision stands first on purpose: with attach in front, the short circuit would skip
        // it for a revision that is taken over, and the library's values would not be filled in.
        // Attaching alone is reason enough to write.
        if (Item->FillRevision(copy.Get()) || attach) result.Note(UpdateRecordsNow({ComPtr<IUnknown>(copy.Get())}));
    }

    // Filled by the three sections below and worked off after them. They hold GUIDs rather than
    // records, because the records are looked up again once the writes are done.
    std::vector<std::string> deleteLinks, deleteParameters, deleteRelationships;

    // Model documents.
    {
        ::TPortalList found;
        GetRevisionDocumentLinks(index.get(), WideString(revisionGUID), &found);
        std::vector<ComPtr<IULB_DItemDocument>> links = ItemsOf<IULB_DItemDocument>(found);
        std::vector<ComPtr<IULB_DocumentRevision>> revisions;
        for (const auto& link : links)
            revisions.push_back(
                FindRepairRecord<IULB_DocumentRevision>(index.get(), Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID)));
        auto nameAt = [&](size_t i) {
            return revisions[i] ? Text(revisions[i].Get(), &IULB_DocumentRevision::GetFilename) : std::string();
        };
        // Blanks both lists at one position instead of erasing it, so indexes held by the loops
        // remain valid.
        auto clear = [&](size_t i) {
            links[i] = nullptr;
            revisions[i] = nullptr;
        };
        std::vector<ComPtr<IULB_DItemDocument>> changed;
        // Either file may be null, when the item has no such model; that one is passed over.
        for (TFileWrapper* file : {Item->SymbolFile, Item->FootprintFile}) {
            if (!file) continue;
            if (file->DocumentRevisionGUID.empty()) {
                result.Note("Can't find DocumentRevision for " + file->FileName());
                continue;
            }
            // The first link whose revision has the file's name, ignoring case, is the one that
            // stays.
            std::optional<size_t> keep;
            for (size_t i = 0; i < links.size() && !keep; ++i)
                if (links[i] && revisions[i] && SameText(nameAt(i), file->FileName())) keep = i;
            if (keep) {
                // Further links to the same file name are queued for deletion. With links 0, 1 and
                // 2 where 0 and 2 name the symbol file, 0 stays and 2 goes. Comparing GUIDs rather
                // than positions keeps the kept link off the list even if it is listed twice.
                const std::string keepGUID = GUIDOf(links[*keep].Get());
                for (size_t i = 0; i < links.size(); ++i)
                    if (links[i] && revisions[i] && SameText(nameAt(i), file->FileName()) &&
                        GUIDOf(links[i].Get()) != keepGUID) {
                        deleteLinks.push_back(GUIDOf(links[i].Get()));
                        clear(i);
                    }
                continue;
            }
            // No link names the file yet, so a link without a revision is filled before a new one
            // is made, as in the supplier item repair.
            std::optional<size_t> unlinked;
            for (size_t i = 0; i < links.size() && !unlinked; ++i)
                if (links[i] && Text(links[i].Get(), &IULB_DItemDocument::GetDocumentRevisionGUID).empty()) unlinked = i;
            if (unlinked) {
                if (ComPtr<IULB_DItemDocument> copy = CloneRecord(links[*unlinked].Get())) {
                    SetField(copy.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, file->DocumentRevisionGUID);
                    changed.push_back(copy);
                }
                // Besides keeping the second file off this link, this keeps the cleanup after the
                // loop from deleting it: the snapshot's record still has an empty revision GUID
                // although its copy was filled.
                clear(*unlinked);
                continue;
            }
            ComPtr<IULB_DItemDocument> link;
            if (!cache || FAILED(cache->NewDItemDocument(link.Put())) || !link) {
                result.Note(NotSentText);
                continue;
            }
            SetField(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, file->WorkspaceGUID);
            SetField(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, revisionGUID);
            SetField(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, file->DocumentRevisionGUID);
            ErrorText = NotSentText;
            cache->AddDItemDocuments(1, ListOf({link.Get()}).Get(), ListOf({revision.Get()}).Get(), &OnAddDItemDocuments,
                                     this);
            result.Note(ErrorText);
        }
        // Has to run after both files had their chance to use an empty link. What is still empty
        // now is of no use and is queued. Links to revisions with other file names are left alone.
        for (size_t i = 0; i < links.size(); ++i)
            if (links[i] && Text(links[i].Get(), &IULB_DItemDocument::GetDocumentRevisionGUID).empty()) {
                deleteLinks.push_back(GUIDOf(links[i].Get()));
                clear(i);
            }
        result.Note(UpdateRecordsNow(AsUnknowns(changed)));
    }

    // Parameters, each matched to its kind by the rule the add writes it with.
    {
        ::TPortalList found;
        GetRevisionParameters(index.get(), WideString(revisionGUID), &found);
        std::vector<ComPtr<IULB_DItemParameter>> parameters = ItemsOf<IULB_DItemParameter>(found);
        // Parallel to parameters. A kind the index doesn't know is stored as an empty string,
        // which marks the parameter for removal below.
        std::vector<std::string> kinds;
        for (const auto& parameter : parameters) {
            const std::string kind = Text(parameter.Get(), &IULB_DItemParameter::GetParameterTypeGUID);
            kinds.push_back(FindRepairRecord<IULB_ParameterKind>(index.get(), kind) ? kind : std::string());
        }
        // Parallel to Item->Parameters: the kind GUID each library parameter should have, empty
        // when no kind is found.
        std::vector<std::string> wanted;
        for (const auto& parameter : Item->Parameters) wanted.push_back(GUIDOf(Item->KindOfParameter(*parameter).Get()));
        for (size_t i = 0; i < parameters.size(); ++i) {
            // The test for empty comes first because wanted can hold empty strings too, and an
            // unknown kind must not match one. With records of kinds K1, K2 and an unknown one,
            // and K1 and K3 wanted, K1 stays, the other two are queued, and K3 is added below.
            if (!kinds[i].empty() && std::find(wanted.begin(), wanted.end(), kinds[i]) != wanted.end()) continue;
            deleteParameters.push_back(GUIDOf(parameters[i].Get()));
            parameters[i] = nullptr;
            kinds[i].clear();
        }
        std::vector<ComPtr<IULB_DItemParameter>> changed;
        for (size_t p = 0; p < Item->Parameters.size(); ++p) {
            TItemParameter& parameter = *Item->Parameters[p];
            std::optional<size_t> match;
            // Picks the first remaining record of the wanted kind. Records queued for deletion are
            // null by now and can't be matched.
            for (size_t i = 0; i < parameters.size() && !match; ++i)
                if (parameters[i] && !wanted[p].empty() && kinds[i] == wanted[p]) match = i;
            if (match) {
                // Values are compared exactly, so a change of case alone is written too; an equal
                // value causes no write.
                if (Text(parameters[*match].Get(), &IULB_DItemParameter::GetValue) != parameter.Value)
                    if (ComPtr<IULB_DItemParameter> copy = CloneRecord(parameters[*match].Get())) {
                        SetField(copy.Get(), &IULB_DItemParameter::SetValue, parameter.Value);
                        changed.push_back(copy);
                    }
                continue;
            }
            // A new parameter needs a kind GUID, so one without a kind is reported by name and not
            // sent.
            if (wanted[p].empty()) {
                result.Note("Can't find ParameterKind " + parameter.Name);
                continue;
            }
            ComPtr<IULB_DItemParameter> added;
            if (!cache || FAILED(cache->NewDItemParameter(added.Put())) || !added) {
                result.Note(NotSentText);
                continue;
            }
            SetField(added.Get(), &IULB_DItemParameter::SetOwnerWorkspaceGUID, owner);
            SetField(added.Get(), &IULB_DItemParameter::SetDItemRevisionGUID, revisionGUID);
            SetField(added.Get(), &IULB_DItemParameter::SetParameterTypeGUID, wanted[p]);
            SetField(added.Get(), &IULB_DItemParameter::SetValue, parameter.Value);
            ErrorText = NotSentText;
            // The call data is a pointer to the library's own parameter, from which the completion
            // takes name and value for its error text.
            cache->AddDItemParameters(1, ListOf({added.Get()}).Get(), ListOf({Wrapper("Parameter", &parameter).Get()}).Get(),
                                      &OnAddDItemParameters, this);
            result.Note(ErrorText);
        }
        result.Note(UpdateRecordsNow(AsUnknowns(changed)));
    }

    // Source relationships.
    {
        ::TPortalList found;
        GetRevisionSourceRelationships(index.get(), WideString(revisionGUID), &found);
        std::vector<ComPtr<IULB_SourceRelationship>> sources = ItemsOf<IULB_SourceRelationship>(found);
        std::vector<ComPtr<IULB_SupplierItem>> items;
        for (size_t i = 0; i < sources.size(); ++i) {
            items.push_back(
                FindRepairRecord<IULB_SupplierItem>(index.get(), Text(sources[i].Get(), &IULB_SourceRelationship::GetMItemGUID)));
            // A relationship to a supplier item that isn't in the index is queued and cleared.
            // After this loop a source that isn't null has an item at the same position, which is
            // why the loops below read items[i] without testing it.
            if (!items.back()) {
                deleteRelationships.push_back(GUIDOf(sources[i].Get()));
                sources[i] = nullptr;
            }
        }
        // Tells whether a supplier item id is among the item's manufactured items, ignoring case.
        // Used in the last pass to find relationships the library no longer lists.
        auto listed = [&](const std::string& mitemId) {
            for (const TDItem::TMItemEntry& entry : Item->ManufacturedItems)
                if (SameText(entry.Id, mitemId)) return true;
            return false;
        };
        for (const TDItem::TMItemEntry& entry : Item->ManufacturedItems) {
            // An item without manufacturer part number has no supplier item to relate to.
            if (entry.Item && entry.Item->ManufacturerItemId.empty()) continue;
            bool present = false;
            // The null test must come before the read of items[i], which is null for the cleared
            // sources.
            for (size_t i = 0; i < sources.size(); ++i)
                present = present ||
                          (sources[i] && SameText(Text(items[i].Get(), &IULB_SupplierItem::GetMItemID), entry.Id));
            if (present) continue;
            // The relationship can only name a supplier item that the workspace already has; none
            // is created here, and a missing one is reported.
            ComPtr<IULB_SupplierItem> supplierItem = library.FindWorkspaceSupplierItem(entry.Id);
            if (!supplierItem) {
                result.Note("Can't find M-Item " + entry.Id);
                continue;
            }
            ComPtr<IULB_SourceRelationship> relationship;
            if (!cache || FAILED(cache->NewSourceRelationship(relationship.Put())) || !relationship) {
                result.Note(NotSentText);
                continue;
            }
            SetField(relationship.Get(), &IULB_SourceRelationship::SetOwnerWorkspaceGUID, owner);
            SetField(relationship.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, revisionGUID);
            SetField(relationship.Get(), &IULB_SourceRelationship::SetMItemGUID, GUIDOf(supplierItem.Get()));
            // Both ends name the same supplier item. The duplicate check below compares this
            // field, so it works per supplier item for relationships made here.
            SetField(relationship.Get(), &IULB_SourceRelationship::SetVItemGUID, GUIDOf(supplierItem.Get()));
            SetField(relationship.Get(), &IULB_SourceRelationship::SetRelationshipStatus, "Proposed");
            ErrorText = NotSentText;
            cache->AddSourceRelationships(1, ListOf({relationship.Get()}).Get(),
                                          ListOf({ValueWrapper("MItemId", entry.Id).Get()}).Get(),
                                          &OnAddSourceRelationships, this);
            result.Note(ErrorText);
        }
        // Looks only at the relationships found at the start, not at those just added. A vendor
        // GUID met before, or a supplier item that isn't listed, queues the relationship. With
        // vendors V1, V1, V2 and V2's item not listed, the first stays and the other two go.
        std::vector<std::string> seen;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!sources[i]) continue;
            const std::string vendor = Text(sources[i].Get(), &IULB_SourceRelationship::GetVItemGUID);
            if (std::find(seen.begin(), seen.end(), vendor) != seen.end() ||
                !listed(Text(items[i].Get(), &IULB_SupplierItem::GetMItemID)))
                deleteRelationships.push_back(GUIDOf(sources[i].Get()));
            seen.push_back(vendor);
        }
    }

    // A fresh index, fetched after the writes above, so the deletes work on the records as they
    // are now rather than on those of the snapshot taken at the start.
    const TLifeCycleIndexPtr now = RepairModelIndex();
    // Deletes come last and run even when an earlier step failed; the first error of the whole run
    // is still the one returned.
    result.Note(DeleteRecordsNow(RecordsOfGUIDs<IULB_DItemDocument>(now.get(), deleteLinks)));
    result.Note(DeleteRecordsNow(RecordsOfGUIDs<IULB_DItemParameter>(now.get(), deleteParameters)));
    result.Note(DeleteRecordsNow(RecordsOfGUIDs<IULB_SourceRelationship>(now.get(), deleteRelationships)));
    ErrorText = result.Text;
    return ShortText(result.Text);
}

// ---- Repair Document

std::string TRepairDocumentRepositoryUpdate::StaticKindName() {
    return KindRow("TRepairDocumentRepositoryUpdate").KindName;
}
std::string TRepairDocumentRepositoryUpdate::SortKey() const { return KindRow("TRepairDocumentRepositoryUpdate").SortKey; }
std::string TRepairDocumentRepositoryUpdate::Description() const { return ShortText(File->Path); }
std::string TRepairDocumentRepositoryUpdate::RecordLink() const { return RecordPageLink(File->DocumentRevisionGUID); }

// Gathers title, folder and document GUID on one copy of the revision and writes that copy once at
// the end, if anything changed. The document itself is renamed, joined or created before that, as
// its GUID has to be on the copy by then.
std::string TRepairDocumentRepositoryUpdate::Execute() {
    const TLifeCycleIndexPtr index = RepairModelIndex();
    ComPtr<IULB_DocumentRevision> revision = FindRepairRecord<IULB_DocumentRevision>(index.get(), File->DocumentRevisionGUID);
    if (!revision) return ShortText("Can't find DocumentRevision for " + File->FileName());
    // The folder is found by the name of the directory that holds the file, within the file's
    // workspace. It must exist already: without it the repair ends before any write.
    const std::string folderName = HoldingFolderName(File->Path);
    const WideString ws(File->WorkspaceGUID);
    ComPtr<IULB_DocumentFolder> folder;
    FindDocumentFolderByName(index.get(), WideString(folderName), ws, folder);
    if (!folder) return ShortText("Can't find Document Folder " + folderName);
    ComPtr<IULB_DocumentRevision> copy = CloneRecord(revision.Get());
    if (!copy) return NotSentText;
    TFirstError result;
    bool changed = false;

    // The title is the file name without extension, as the add writes it and the comparison wants.
    const std::string filename = Text(revision.Get(), &IULB_DocumentRevision::GetFilename);
    // "R1.SchLib" gives "R1". It is built from the file name stored in the revision, not from
    // File->Path.
    const std::string title = ChangeFileExt(filename, "");
    // Titles are compared without regard to case, folder GUIDs exactly. One difference is enough
    // to set both fields, which does no harm to the one that was right.
    if (!SameText(Text(revision.Get(), &IULB_DocumentRevision::GetTitle), title) ||
        Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID) != GUIDOf(folder.Get())) {
        SetField(copy.Get(), &IULB_DocumentRevision::SetTitle, title);
        SetField(copy.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, GUIDOf(folder.Get()));
        changed = true;
    }

    // Read from the snapshot's revision and decides the way on: a revision that names a document
    // has that document's id corrected, one that names none is joined to an existing document or
    // gets a new one.
    const std::string documentGUID = Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID);
    if (!documentGUID.empty()) {
        ComPtr<IULB_Document> document = FindRepairRecord<IULB_Document>(index.get(), documentGUID);
        // The document id is expected to be the file name with its extension. The document is a
        // record of its own, so it is written at once and leaves changed as it is.
        if (document && !SameText(Text(document.Get(), &IULB_Document::GetDocumentID), File->FileName()))
            if (ComPtr<IULB_Document> documentCopy = CloneRecord(document.Get())) {
                SetField(documentCopy.Get(), &IULB_Document::SetOwnerWorkspaceGUID, File->WorkspaceGUID);
                SetField(documentCopy.Get(), &IULB_Document::SetDocumentID, File->FileName());
                result.Note(UpdateRecordsNow({ComPtr<IUnknown>(documentCopy.Get())}));
            }
    } else {
        ComPtr<IULB_Document> existing;
        // Searching by file name in the workspace before creating keeps a second document of the
        // same name from being made.
        FindDocumentByID(index.get(), WideString(File->FileName()), ws, existing);
        if (existing) {
            // The document of that name is this file's: the revision joins it.
            SetField(copy.Get(), &IULB_DocumentRevision::SetDocumentGUID, GUIDOf(existing.Get()));
            changed = true;
        } else {
            ComPtr<IManualCache_ULB> cache = Cache();
            ComPtr<IULB_Document> document;
            if (!cache || FAILED(cache->NewDocument(document.Put())) || !document) return NotSentText;
            SetField(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, File->WorkspaceGUID);
            SetField(document.Get(), &IULB_Document::SetDocumentID, File->FileName());
            // The completion gets the address of this local, so it has to run before Execute
            // returns. The preset text stands if it never runs.
            std::string error = NotSentText;
            // The copy goes along as call data, and the completion stores the new document's GUID
            // in it.
            cache->AddDocuments(1, ListOf({document.Get()}).Get(), ListOf({copy.Get()}).Get(), &OnAddDocuments, &error);
            result.Note(error);
            // When the add failed the copy has no document GUID, but a title or folder set earlier
            // is still worth writing, so changed is only ever raised here.
            changed = changed || error.empty();
        }
    }
    if (changed) result.Note(UpdateRecordsNow({ComPtr<IUnknown>(copy.Get())}));
    return ShortText(result.Text);
}

}  // namespace velmora
