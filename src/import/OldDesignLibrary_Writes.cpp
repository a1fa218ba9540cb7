// The writes of categories, suppliers, supplier items and documents of a folder design library.
// Each sends its requests straight to the ULB cache with Wait, chains the next request from the
// completion of the one before, keeps the GUIDs it creates in the library object and answers an
// error text, empty when the work was done. Records of the snapshot are never edited in place:
// an update sends a clone.
//
// A new category gets its parameter kinds and category parameters in the same run, so the
// library's items with parameters can be added right after it. A document whose file could not
// be stored fails with the document manager's error text; executed again, it stores the file of
// the revision it made instead of making a second document. A supplier item is made once: an add
// that finds it made (its M-Item's, with its supplier and part number) only links what it lacks.
#include "src/import/OldDesignLibrary.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/import/OldDesignLibrary_Requests.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <algorithm>

namespace velmora {

using namespace designlib;

namespace {

// Turns the categories, suppliers, supplier items and files of a design library into portal
// records. Methods and completions talk through ErrorText: a method sets it to NotSentText, passes
// its object as Owner, and reads what the completion left there once the waited call returns. The
// GUIDs stored on the objects tie the steps together, so order matters: a parent category goes
// before its children, and a supplier and its document files go before the supplier item that
// refers to them. The same GUIDs tell a repeated run which part of the work exists already.
TLifeCycleIndexPtr IndexOf(TDesignItemLibrary* Library) {
    return Library && Library->Model ? Library->Model->Index() : TLifeCycleIndexPtr();
}

template <class I>
std::vector<ComPtr<I>> Records(const ::TPortalList& List) {
    return records::ItemsOf<I>(List);
}

// ---- categories

void OnAddCategory(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList*) {
    auto* category = static_cast<TItemType*>(Owner);
    if (Succeeded(Result)) {
        // Set on success only: a filled CategoryGUID makes the next AddCategory skip the creation
        // and go straight to the parameter kinds.
        category->CategoryGUID = NewGUID(Result);
        category->ErrorText.clear();
    } else {
        category->ErrorText = CompletionText(Text, Result);
    }
}

// Completion of the updates, both of the category and of its changed parameter kinds. An update
// makes no new record, so no GUID is taken from the result; the sender reads ErrorText right after
// the call.
void OnSetCategoryText(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList*) {
    static_cast<TItemType*>(Owner)->ErrorText = CompletionText(Text, Result);
}

// Empties ErrorText when the result's success flag is set, else sets the completion's text.
void OnCategoryKindWrite(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList*) {
    // The owner is the category even when a parameter kind was added. The new kind's GUID is
    // therefore not kept here, and WriteCategoryKinds finds the kind again by its name.
    auto* category = static_cast<TItemType*>(Owner);
    if (Result && ReportsSuccess(Result))
        category->ErrorText.clear();
    else
        category->ErrorText = CompletionText(Text, Result);
}

// ---- suppliers and supplier items

void OnAddSupplier(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList*) {
    auto* supplier = static_cast<TSupplier*>(Owner);
    // The branch depends on whether the result carries records, because the supplier's GUID is
    // read from it. On the other branch SupplierGUID keeps the value it had, and AddSupplierItem
    // refuses a supplier whose GUID is empty.
    if (HasRecords(Result)) {
        supplier->ErrorText.clear();
        supplier->SupplierGUID = NewGUID(Result);
    } else {
        supplier->ErrorText = CompletionText(Text, Result);
    }
}

// Expects the call data exactly as SendSupplierItemDocument builds it: the wrapped file at 0 and
// the supplier item record at 1. Whoever changes that list must change the indexes and the count
// of two here as well.
void OnAddSupplierItemDocument(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* item = static_cast<TMItem*>(Owner);
    // The sender left NotSentText in here. It must go first, since the lines below write the text
    // only for a failure and the caller takes an empty text as success.
    item->ErrorText.clear();
    auto* file = static_cast<TFileWrapper*>(WrappedObject(CallData, 0, "FileWrapper"));
    ComPtr<IULB_SupplierItem> record;
    if (CallData && CallData->GetCount() == 2) record = CallData->Get(1).As<IULB_SupplierItem>();
    if (!file || !record) {
        item->ErrorText = "TMItem.AddSupplierItemDocuments Procedure failure";
        return;
    }
    if (!Succeeded(Result))
        item->ErrorText = "Failed to add Supplier Item Document for " + item->SupplierItemGUID + " and " +
                          file->DocumentRevisionGUID;
}

// Sends the link of the supplier item to the file's document revision.
void SendSupplierItemDocument(TMItem& Item, TFileWrapper& File, IULB_SupplierItem* Record) {
    ComPtr<IManualCache_ULB> cache = Cache();
    // Stands until the completion replaces it, so an early return for want of a cache or a link
    // record also reaches LinkSupplierItemDocuments as an error and stops its walk.
    Item.ErrorText = NotSentText;
    ComPtr<IULB_SupplierItemDocument> link;
    if (!cache || FAILED(cache->NewSupplierItemDocument(link.Put())) || !link) return;
    SetField(link.Get(), &IULB_SupplierItemDocument::SetOwnerWorkspaceGUID, Item.WorkspaceGUID);
    SetField(link.Get(), &IULB_SupplierItemDocument::SetSupplierItemGUID, Item.SupplierItemGUID);
    SetField(link.Get(), &IULB_SupplierItemDocument::SetDocumentRevisionGUID, File.DocumentRevisionGUID);
    // The lists are temporaries that live to the end of this statement, which covers the waited
    // call. The file travels as a bare pointer inside its wrapper, so it has to stay alive until
    // the completion has run.
    cache->AddSupplierItemDocuments(1, ListOf({link.Get()}).Get(), ListOf({Wrapper("FileWrapper", &File).Get(), Record}).Get(),
                                    &OnAddSupplierItemDocument, &Item);
}

// Links the supplier item (Record, whose GUID is the item's SupplierItemGUID) to the document
// revisions of the item's files that it does not link yet, in order; ErrorText is left empty or
// says why the walk stopped.
void LinkSupplierItemDocuments(TMItem& Item, IULB_SupplierItem* Record) {
    Item.ErrorText.clear();
    ::TPortalList links;
    // The existing links are read once, before the walk. They are what makes a repeated run
    // continue where an earlier one stopped: with links to A and B present and C missing, only C
    // is sent.
    GetSupplierItemDocumentLinks(IndexOf(Item.Library).get(), WideString(Item.SupplierItemGUID), &links);
    const auto linked = Records<IULB_SupplierItemDocument>(links);
    for (const TMItem::TDocument& document : Item.SupportingDocuments) {
        // An entry that was never matched to a file has nothing to link and is passed over without
        // an error here; RepairSupplierItem is the method that reports such entries.
        if (!document.File) continue;
        // The revision GUID is filled when the file's document has been added, so an empty one
        // means that AddDocument has not succeeded for this file yet. The links sent before this
        // point stay.
        if (document.File->DocumentRevisionGUID.empty()) {
            Item.ErrorText = "Can't find Document " + document.File->FileName();
            return;
        }
        const bool present = std::any_of(linked.begin(), linked.end(), [&](const ComPtr<IULB_SupplierItemDocument>& link) {
            return Field(link.Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID) ==
                   document.File->DocumentRevisionGUID;
        });
        if (present) continue;
        SendSupplierItemDocument(Item, *document.File, Record);
        if (!Item.ErrorText.empty()) return;
    }
}

void OnAddSupplierItem(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* item = static_cast<TMItem*>(Owner);
    item->ErrorText.clear();
    if (!Succeeded(Result)) {
        item->ErrorText = "Failed to add supplier item " + item->ManufacturedItemId;
        return;
    }
    // Must be stored before the linking below, which writes this GUID into each link and looks up
    // existing links by it. It also lets a later AddSupplierItem find the item made here when a
    // link fails.
    item->SupplierItemGUID = NewGUID(Result);
    // AddSupplierItem passes the new record a second time as call data, so that it can be picked
    // up here and handed on to the completion of each document link.
    ComPtr<IULB_SupplierItem> record = CallData && CallData->GetCount() > 0 ? CallData->Get(0).As<IULB_SupplierItem>()
                                                                           : ComPtr<IULB_SupplierItem>();
    LinkSupplierItemDocuments(*item, record.Get());
}

// ---- documents

void OnAddDocumentRevision(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* file = static_cast<TFileWrapper*>(Owner);
    // The call data must hold at least the wrapped account at 0. If it does not, the revision's
    // GUID is not taken over, and the file counts as one without a revision.
    if (!Succeeded(Result) || !CallData || CallData->GetCount() < 1) {
        file->ErrorText = CompletionText(Text, Result);
        return;
    }
    file->ErrorText.clear();
    // Stored before the upload for two reasons: UploadFile sends nothing while this GUID is empty,
    // and after a failed upload it is what leads the next AddDocument to the upload alone.
    file->DocumentRevisionGUID = NewGUID(Result);
    // Without an account in the wrapper the revision stays without a stored file and the add still
    // counts as done, as ErrorText was emptied above.
    if (auto* account = static_cast<TAmazonWorkspaceAccount*>(WrappedObject(CallData, 0, "Account")))
        file->ErrorText = file->UploadFile(account);
}

// Sends the working revision of the document the file's add made.
void SendDocumentRevision(TFileWrapper& File, IInterfaceList* CallData) {
    ComPtr<IULB_DocumentFolder> folder;
    // The document folder is named after the directory that holds the file. For
    // /lib/Datasheets/a.pdf the path part is /lib/Datasheets/, without its trailing delimiter
    // /lib/Datasheets, and the last name of that is Datasheets.
    const std::string folderName = ExtractFileName(ExcludeTrailingPathDelimiter(ExtractFilePath(File.Path)));
    FindDocumentFolderByName(IndexOf(File.Library).get(), WideString(folderName), WideString(File.WorkspaceGUID),
                             folder);
    File.ErrorText = NotSentText;
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DocumentRevision> revision;
    if (!cache || FAILED(cache->NewDocumentRevision(revision.Put())) || !revision) return;
    SetField(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, File.WorkspaceGUID);
    // The title is the file name without its extension, while the Filename field below keeps it:
    // a.pdf gives the title a and the filename a.pdf. RepairSupplierItem later matches documents
    // by that filename.
    SetField(revision.Get(), &IULB_DocumentRevision::SetTitle, ChangeFileExt(File.FileName(), ""));
    SetField(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, File.DocumentGUID);
    // A directory with no document folder of the same name is no error: the revision is then sent
    // without a folder.
    if (folder) SetField(revision.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, GUIDOf(folder.Get()));
    SetField(revision.Get(), &IULB_DocumentRevision::SetRevisionId, WorkingRevision);
    SetField(revision.Get(), &IULB_DocumentRevision::SetFilename, File.FileName());
    // The call data comes unchanged from AddDocument, by way of OnAddDocument when the document is
    // new too, so the account still sits at 0 for the next completion.
    cache->AddDocumentRevisions(1, ListOf({revision.Get()}).Get(), CallData, &OnAddDocumentRevision, &File);
}

void OnAddDocument(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList* CallData) {
    auto* file = static_cast<TFileWrapper*>(Owner);
    if (!Succeeded(Result)) {
        file->ErrorText = CompletionText(Text, Result);
        return;
    }
    // Kept before the revision is sent. If that request fails, the next AddDocument sees this GUID
    // and sends the revision only, so no second document is made.
    file->DocumentGUID = NewGUID(Result);
    SendDocumentRevision(*file, CallData);
}

}  // namespace

// ---- TItemType

void TItemType::FillCategory(IULB_Category* Record) const {
    SetField(Record, &IULB_Category::SetCategoryName, Name);
    if (!CategoryGUID.empty()) SetField(Record, &IULB_Category::SetGUID, CategoryGUID);
    // The category hangs either under its parent or directly under the workspace, and just one of
    // the two fields is set. The parent's GUID is read as it is now, so a parent has to be added
    // before its children are filled.
    if (Parent)
        SetField(Record, &IULB_Category::SetParentCategoryGUID, Parent->CategoryGUID);
    else
        SetField(Record, &IULB_Category::SetWorkspaceGUID, Library->WorkspaceGUID);
    // An empty prefix is left out, so an update keeps the prefix that the cloned record already
    // has.
    if (!Prefix.empty()) SetField(Record, &IULB_Category::SetPrefix, Prefix);
}

std::string TItemType::AddCategory() {
    // The category an earlier execution made only lacks its kinds.
    if (!CategoryGUID.empty()) return ShortText(WriteCategoryKinds());
    ErrorText = NotSentText;
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Category> record;
    if (!cache || FAILED(cache->NewCategory(record.Put())) || !record) return ErrorText;
    SetField(record.Get(), &IULB_Category::SetOwnerWorkspaceGUID, Library->WorkspaceGUID);
    FillCategory(record.Get());
    cache->AddCategories(1, ListOf({record.Get()}).Get(), nullptr, &OnAddCategory, this);
    // OnAddCategory has run by now. The kinds can only follow a successful add, because each
    // category parameter is written with the CategoryGUID that the completion stored.
    if (!ErrorText.empty()) return ShortText(ErrorText);
    return ShortText(WriteCategoryKinds());
}

std::string TItemType::ModifyCategory() {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Category> current;
    if (cache) cache->GetCategory(WideString(CategoryGUID).c_bstr(), current.Put());
    if (!current) return ShortText("Can't find Category " + CategoryGUID);
    ComPtr<IULB_Category> record = records::CloneRecord(current.Get());
    // If the record could not be cloned, nothing is sent and this text remains as the error of the
    // update.
    ErrorText = NotSentText;
    if (record) {
        FillCategory(record.Get());
        cache->UpdateCategories(1, ListOf({record.Get()}).Get(), nullptr, &OnSetCategoryText, this);
    }
    // Copied because WriteCategoryKinds uses ErrorText for its own requests. The kinds are written
    // even when the update failed; if both fail, the update's text is the one returned.
    const std::string updateError = ErrorText;
    const std::string kindsError = WriteCategoryKinds();
    return ShortText(updateError.empty() ? kindsError : updateError);
}

// Brings the category's parameters in line with ParameterKinds: missing ones are added and linked,
// differing values are updated, and links no longer wanted are deleted. With A and B linked and B
// and C wanted, B is compared, C is added and linked, and the link to A goes. An error while
// adding returns at once, before any update or deletion.
std::string TItemType::WriteCategoryKinds() {
    ComPtr<IManualCache_ULB> cache = Cache();
    const std::string& ws = Library->WorkspaceGUID;
    ::TPortalList list;
    GetCategoryParameters(IndexOf(Library).get(), WideString(CategoryGUID), &list);
    const std::vector<ComPtr<IULB_CategoryParameter>> parameters = Records<IULB_CategoryParameter>(list);
    std::vector<ComPtr<IULB_ParameterKind>> kinds;
    for (const auto& parameter : parameters) {
        ComPtr<IULB_ParameterKind> kind;
        if (cache)
            cache->GetParameterKind(
                WideString(Field(parameter.Get(), &IULB_CategoryParameter::GetParameterTypeGUID)).c_bstr(),
                kind.Put());
        // A kind that was not found is kept as a null entry, so that kinds[j] always belongs to
        // parameters[j]. The deletion at the end relies on this pairing to pick the right link.
        kinds.push_back(kind);
    }
    ErrorText.clear();
    std::vector<ComPtr<IULB_ParameterKind>> changed;
    for (const TParameterKind* wanted : ParameterKinds) {
        const std::string values = wanted->ElementsText();
        bool matched = false;
        for (const auto& kind : kinds) {
            if (!kind || !SameText(Field(kind.Get(), &IULB_ParameterKind::GetParameterId), wanted->ParameterName))
                continue;
            matched = true;
            // Values that differ only in letter case count as equal and cause no update. The
            // clones are collected and sent together after the loop.
            if (!SameText(Field(kind.Get(), &IULB_ParameterKind::GetValues), values)) {
                if (ComPtr<IULB_ParameterKind> copy = records::CloneRecord(kind.Get())) {
                    SetField(copy.Get(), &IULB_ParameterKind::SetValues, values);
                    changed.push_back(copy);
                }
            }
        }
        if (matched) continue;
        ComPtr<IULB_ParameterKind> kind;
        // A kind may exist in the workspace without being linked to this category. It is then
        // linked as it stands, and a new kind is made only if the name is unknown.
        FindParameterKind(IndexOf(Library).get(), WideString(wanted->ParameterName), WideString(ws), kind);
        if (!kind) {
            ErrorText = NotSentText;
            ComPtr<IULB_ParameterKind> added;
            if (cache && SUCCEEDED(cache->NewParameterKind(added.Put())) && added) {
                SetField(added.Get(), &IULB_ParameterKind::SetOwnerWorkspaceGUID, ws);
                SetField(added.Get(), &IULB_ParameterKind::SetParameterId, wanted->ParameterName);
                SetField(added.Get(), &IULB_ParameterKind::SetValues, values);
                cache->AddParameterKinds(1, ListOf({added.Get()}).Get(), nullptr, &OnCategoryKindWrite, this);
            }
            if (!ErrorText.empty()) return ErrorText;
            // The completion stored no GUID for the added kind, so it is looked up again by name,
            // in an index asked for after the add. The link below needs its GUID.
            FindParameterKind(IndexOf(Library).get(), WideString(wanted->ParameterName), WideString(ws), kind);
            if (!kind) return "Error adding parameter kind " + wanted->ParameterName;
        }
        ErrorText = NotSentText;
        ComPtr<IULB_CategoryParameter> parameter;
        if (cache && SUCCEEDED(cache->NewCategoryParameter(parameter.Put())) && parameter) {
            SetField(parameter.Get(), &IULB_CategoryParameter::SetOwnerWorkspaceGUID, ws);
            SetField(parameter.Get(), &IULB_CategoryParameter::SetCategoryGUID, CategoryGUID);
            SetField(parameter.Get(), &IULB_CategoryParameter::SetParameterTypeGUID, GUIDOf(kind.Get()));
            cache->AddCategoryParameters(1, ListOf({parameter.Get()}).Get(), nullptr, &OnCategoryKindWrite, this);
        }
        if (!ErrorText.empty()) return ErrorText;
    }
    if (!changed.empty()) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (const auto& kind : changed) list->Add(kind.Get());
        ErrorText = NotSentText;
        // No check of the cache is needed: the list is filled from kinds that the cache itself
        // delivered, so it cannot be null when there is something to update. The same holds for
        // the deletion below.
        cache->UpdateParameterKinds(1, list.Get(), nullptr, &OnSetCategoryText, this);
    }
    for (size_t j = 0; j < kinds.size(); ++j) {
        if (!kinds[j]) continue;
        const std::string id = Field(kinds[j].Get(), &IULB_ParameterKind::GetParameterId);
        bool wanted = false;
        for (const TParameterKind* kind : ParameterKinds) wanted = wanted || SameText(kind->ParameterName, id);
        // Only the link between category and kind is deleted; the kind stays in the workspace for
        // other categories. No completion is passed, so the outcome does not change ErrorText.
        if (!wanted)
            cache->DeleteCategoryParameters(1, WideString(GUIDOf(parameters[j].Get())).c_bstr(), nullptr, nullptr, this);
    }
    return ErrorText;
}

// ---- TSupplier

std::string TSupplier::AddToPortal() {
    // On success OnAddSupplier empties this text and fills SupplierGUID, which the supplier items
    // of this supplier need before they can be added.
    ErrorText = NotSentText;
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Supplier> record;
    if (!cache || FAILED(cache->NewSupplier(record.Put())) || !record) return ErrorText;
    SetField(record.Get(), &IULB_Supplier::SetSupplierName, Name);
    cache->AddSuppliers(1, ListOf({record.Get()}).Get(), nullptr, &OnAddSupplier, this);
    return ShortText(ErrorText);
}

// ---- TMItem

void TMItem::FillSupplierItem(IULB_SupplierItem* Record) const {
    // Used for a new record and for the clone of an existing one. These fields are set even when
    // the text is empty, so on a repair an empty value here replaces what the record held. Without
    // a design item the description is empty.
    SetField(Record, &IULB_SupplierItem::SetDescription, DItem() ? DItem()->ItemDescription : std::string());
    SetField(Record, &IULB_SupplierItem::SetSupplierPartID, ManufacturerItemId);
    SetField(Record, &IULB_SupplierItem::SetSupplierPartNo, ManufacturerItemId);
    SetField(Record, &IULB_SupplierItem::SetMItemID, ManufacturedItemId);
    SetField(Record, &IULB_SupplierItem::SetSupplierGUID, Supplier ? Supplier->SupplierGUID : std::string());
    SetField(Record, &IULB_SupplierItem::SetProcurementKind, "Off-the-shelf (OTS)");
    SetField(Record, &IULB_SupplierItem::SetItemKind, "Part");
    SetField(Record, &IULB_SupplierItem::SetItemURL, "");
    OleCheck(Record->SetUnitsPerItem(1));
    OleCheck(Record->SetROHS(IsRoHSText(RoHS) ? 1 : 0));
    SetField(Record, &IULB_SupplierItem::SetOwnedByGUID, "");
}

ComPtr<IULB_SupplierItem> TMItem::MadeSupplierItem() const {
    const TLifeCycleIndexPtr index = IndexOf(Library);
    if (!index || !Library) return {};
    // A GUID the index does not know is no reason to stop: the search goes on by M-Item ID.
    if (!SupplierItemGUID.empty())
        if (IULB_SupplierItem* made = index->Find<IULB_SupplierItem>(WideString(SupplierItemGUID)))
            return ComPtr<IULB_SupplierItem>(made);
    ComPtr<IULB_SupplierItem> found = Library->FindWorkspaceSupplierItem(ManufacturedItemId);
    // The M-Item ID alone is not enough. The GUID of the supplier must be the same and the part
    // number equal apart from letter case: abc-1 matches ABC-1, while ABC-2 leads to a new
    // supplier item.
    if (found && Supplier && Field(found.Get(), &IULB_SupplierItem::GetSupplierGUID) == Supplier->SupplierGUID &&
        SameText(Field(found.Get(), &IULB_SupplierItem::GetSupplierPartNo), ManufacturerItemId))
        return found;
    return {};
}

std::string TMItem::AddSupplierItem() {
    if (!Supplier || Supplier->SupplierGUID.empty())
        return ShortText("Can't find Supplier " + (Supplier ? Supplier->Name : std::string()) + " ");
    // An M-Item without a manufacturer's part number needs no supplier item, so this is a success
    // with nothing sent.
    if (ManufacturerItemId.empty()) return {};
    // Made already (by this update before its document link failed, or for another design item
    // linking this M-Item): it gets the links it lacks instead of a second supplier item.
    if (ComPtr<IULB_SupplierItem> made = MadeSupplierItem()) {
        SupplierItemGUID = GUIDOf(made.Get());
        LinkSupplierItemDocuments(*this, made.Get());
        return ShortText(ErrorText);
    }
    ErrorText = NotSentText;
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_SupplierItem> record;
    if (!cache || FAILED(cache->NewSupplierItem(record.Put())) || !record) return ErrorText;
    SetField(record.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
    FillSupplierItem(record.Get());
    // The record is both what is added and the call data, since OnAddSupplierItem needs it again
    // for linking the documents. The text returned below therefore covers the links as well as the
    // item.
    cache->AddSupplierItems(1, ListOf({record.Get()}).Get(), ListOf({record.Get()}).Get(), &OnAddSupplierItem, this);
    return ShortText(ErrorText);
}

// Rewrites the fields of an existing supplier item, links files whose documents are missing from
// it, and deletes links to documents that are no longer listed. The returned text is empty unless
// the item or a listed document's file could not be found.
std::string TMItem::RepairSupplierItem() {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_SupplierItem> current;
    if (cache) cache->GetSupplierItem(WideString(SupplierItemGUID).c_bstr(), current.Put());
    if (!current) return ShortText("Can't find Supplier Item " + SupplierItemGUID);
    std::string result;
    ComPtr<IULB_SupplierItem> record = records::CloneRecord(current.Get());
    if (record) {
        FillSupplierItem(record.Get());
        cache->UpdateSupplierItems(1, ListOf({record.Get()}).Get(), nullptr, &IgnoreAddUpdate, this);
    }
    const TLifeCycleIndexPtr index = IndexOf(Library);
    ::TPortalList documentList, linkList;
    // Both lists are read before links are added, so a link sent by the loop below is not among
    // those considered for deletion afterwards.
    GetSupplierItemDocuments(index.get(), WideString(SupplierItemGUID), &documentList);
    GetSupplierItemDocumentLinks(index.get(), WideString(SupplierItemGUID), &linkList);
    const auto documents = Records<IULB_DocumentRevision>(documentList);
    const auto links = Records<IULB_SupplierItemDocument>(linkList);
    for (const TDocument& document : SupportingDocuments) {
        if (document.File) {
            bool linked = false;
            // Compared by file name, ignoring case, not by revision GUID: a linked document of the
            // same name counts as present even if it is another revision.
            for (const auto& revision : documents)
                linked = linked || SameText(Field(revision.Get(), &IULB_DocumentRevision::GetFilename),
                                            document.File->FileName());
            if (!linked) SendSupplierItemDocument(*this, *document.File, record ? record.Get() : current.Get());
        } else if (DItem()) {
            // Entries may use either kind of slash. Docs\a.pdf and Docs/a.pdf both give a.pdf, and
            // an entry without a slash is taken whole.
            const size_t at = document.Entry.find_last_of("\\/");
            const std::string name = at == std::string::npos ? document.Entry : document.Entry.substr(at + 1);
            result = "Missing Document: " + PadTo30(name) + " M-Item: " + ManufacturedItemId;
        }
    }
    for (const auto& revision : documents) {
        const std::string filename = Field(revision.Get(), &IULB_DocumentRevision::GetFilename);
        bool listed = false;
        for (const TDocument& document : SupportingDocuments) listed = listed || SameText(document.Entry, filename);
        if (listed) continue;
        const std::string revisionGUID = GUIDOf(revision.Get());
        // The documents were fetched as revisions, but the deletion needs the GUID of the link, so
        // the links are searched for the one that points to this revision. The cache is present
        // here, because the current record came from it.
        for (const auto& link : links)
            if (Field(link.Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID) == revisionGUID)
                cache->DeleteSupplierItemDocuments(1, WideString(GUIDOf(link.Get())).c_bstr(), nullptr, nullptr, this);
    }
    return ShortText(result);
}

// ---- TFileWrapper

std::string TFileWrapper::GetObjectKey() const {
    // The key is made from the workspace and the revision's GUID, not from the file's path. It
    // stays empty if the workspace cannot be found.
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Workspace> workspace;
    if (cache) cache->GetWorkspace(WideString(WorkspaceGUID).c_bstr(), workspace.Put());
    std::string key;
    if (workspace) GetAmazonFileProvider()->GetObjectKey(workspace.Get(), DocumentRevisionGUID, true, key);
    return key;
}

std::string TFileWrapper::AddDocument(TAmazonWorkspaceAccount* Account) {
    // The revision an earlier execution made only lacks its stored file.
    if (!DocumentRevisionGUID.empty()) return Account ? UploadFile(Account) : std::string();
    ComPtr<IInterfaceList> callData = ListOf({Wrapper("Account", Account).Get()});
    // The document exists but its revision does not, so only the revision is sent;
    // OnAddDocumentRevision then uploads the file.
    if (!DocumentGUID.empty()) {
        SendDocumentRevision(*this, callData.Get());
        return ShortText(ErrorText);
    }
    ErrorText = NotSentText;
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Document> record;
    if (!cache || FAILED(cache->NewDocument(record.Put())) || !record) return ErrorText;
    SetField(record.Get(), &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
    SetField(record.Get(), &IULB_Document::SetDocumentID, FileName());
    cache->AddDocuments(1, ListOf({record.Get()}).Get(), callData.Get(), &OnAddDocument, this);
    return ShortText(ErrorText);
}

std::string TFileWrapper::UploadFile(TAmazonWorkspaceAccount*) {
    // Checked before the workspace is even looked up: a path that leads out of the library folder
    // is never handed to the upload.
    if (!Library || !Library->IsInsideLibraryFolder(Path))
        return ShortText("The file " + Path + " is not inside the library folder");
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Workspace> workspace;
    if (cache) cache->GetWorkspace(WideString(WorkspaceGUID).c_bstr(), workspace.Put());
    std::string error;
    // A library can carry its own upload function, which then takes the place of
    // StoreRevisionFile. Neither is called without a workspace and a revision GUID, as the
    // conditions below are tested first.
    const TRevisionFileUpload& upload = Library->UploadRevisionFile;
    const bool stored = workspace && !DocumentRevisionGUID.empty() &&
                        (upload ? upload(workspace.Get(), DocumentRevisionGUID, Path, error)
                                : StoreRevisionFile(workspace.Get(), DocumentRevisionGUID, Path, error));
    return stored ? std::string() : std::string("Error");
}

}  // namespace velmora
