/*
 * Sets up the two sides of a comparison: records in a store and a library held as objects. The Add
 * builders fill records, store them through the inherited Add and return a GUID, which later
 * builders take as a reference, so the referenced record comes first: category and item before
 * item revision, both revisions before the link between them. The Lib builders fill Library and
 * need NewLibrary to have run. Proposed then runs one comparison and returns its findings as text,
 * while Updates keeps the proposals themselves.
 */
#pragma once
// Small stores for the comparison, the removals and the repairs: records of the workspace Delta
// (and of a second workspace, Other) written one by one with Wait, and a library built in code
// against Delta, so each test shows exactly the difference it is about.
#include "src/import/OldDesignLibrary_Requests.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/src/import/ImportTesting.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

using designlib::SetField;

// Builders with a Ws parameter write to Delta when it is left empty; those without one always make
// Delta the owner. Parameters such as Category, Kind or Folder in the Add builders are GUIDs
// returned by earlier calls, whereas the Lib builders refer to types by name.
class TCompareTest : public ImportTest {
public:
    void SetUp() override {
        // The base goes first, because the lines below already work on inherited state such as
        // ULB.
        ImportTest::SetUp();
        ComPtr<IULB_Workspace> other;
        ULB->NewWorkspace(other.Put());
        Set(other, &IULB_Workspace::SetWorkspaceName, "Other");
        Other = Add(&IManualCache_ULB::AddWorkspaces, other);
        ComPtr<IULB_LifeCyclePhase> phase;
        // Looked up once here because AddItemRevision writes this phase into each revision it
        // makes.
        ULB->GetLifeCyclePhaseByName(WideString("Unreleased").c_bstr(), phase.Put());
        Unreleased = designlib::GUIDOf(phase.Get());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // revisions that have an empty phase.
        ASSERT_FALSE(Unreleased.empty());
    }

    // ---- the store

    std::string AddCategory(const std::string& Name, const std::string& Parent = {}, const std::string& Ws = {}) {
        // Resolved up front because it is used twice: as the owner, and for a top category also as
        // the workspace it sits in.
        const std::string ws = Ws.empty() ? Delta : Ws;
        ComPtr<IULB_Category> record;
        ULB->NewCategory(record.Put());
        SetField(record.Get(), &IULB_Category::SetCategoryName, Name);
        // The prefix is the first three characters of the name: "Resistors" gives "Res". A shorter
        // name is used whole, since substr stops at the end of the string.
        SetField(record.Get(), &IULB_Category::SetPrefix, Name.substr(0, 3));
        SetField(record.Get(), &IULB_Category::SetOwnerWorkspaceGUID, ws);
        // A top category names its workspace and a child names only its parent, so one record
        // never carries both. The owner above is set in either case.
        if (Parent.empty())
            SetField(record.Get(), &IULB_Category::SetWorkspaceGUID, ws);
        else
            SetField(record.Get(), &IULB_Category::SetParentCategoryGUID, Parent);
        // The GUID returned here serves as Parent for a child category and as Category for
        // AddItemRevision and AddCategoryParameter.
        return Add(&IManualCache_ULB::AddCategories, record);
    }
    // Id is the name of the parameter kind; the records that use the kind refer to it by the GUID
    // returned here.
    std::string AddKind(const std::string& Id, const std::string& Ws = {}) {
        ComPtr<IULB_ParameterKind> record;
        ULB->NewParameterKind(record.Put());
        SetField(record.Get(), &IULB_ParameterKind::SetParameterId, Id);
        SetField(record.Get(), &IULB_ParameterKind::SetOwnerWorkspaceGUID, Ws.empty() ? Delta : Ws);
        return Add(&IManualCache_ULB::AddParameterKinds, record);
    }
    // Ties a kind to a category. Both must have been stored before, since their GUIDs are the only
    // content apart from the owner.
    std::string AddCategoryParameter(const std::string& Category, const std::string& Kind) {
        ComPtr<IULB_CategoryParameter> record;
        ULB->NewCategoryParameter(record.Put());
        SetField(record.Get(), &IULB_CategoryParameter::SetCategoryGUID, Category);
        SetField(record.Get(), &IULB_CategoryParameter::SetParameterTypeGUID, Kind);
        SetField(record.Get(), &IULB_CategoryParameter::SetOwnerWorkspaceGUID, Delta);
        return Add(&IManualCache_ULB::AddCategoryParameters, record);
    }
    // Stores the item alone. Its comment, description, category and phase belong to the revision,
    // so a test usually follows this with AddItemRevision.
    std::string AddDItem(const std::string& Id, const std::string& Ws = {}) {
        ComPtr<IULB_DItem> record;
        ULB->NewDItem(record.Put());
        SetField(record.Get(), &IULB_DItem::SetDItemId, Id);
        SetField(record.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, Ws.empty() ? Delta : Ws);
        return Add(&IManualCache_ULB::AddDItems, record);
    }
    std::string AddItemRevision(const std::string& Item, const std::string& Category, const std::string& FullId,
                                const std::string& Comment = "10k", const std::string& Parameters = {},
                                const std::string& Ws = {}) {
        // The default comment "10k" and the fixed description "Chip resistor" are the same texts
        // that LibItem uses. An item and a revision made with the defaults therefore agree in
        // both, and a test changes just the field it wants to differ.
        ComPtr<IULB_DItemRevision> record;
        ULB->NewDItemRevision(record.Put());
        SetField(record.Get(), &IULB_DItemRevision::SetDItemGUID, Item);
        SetField(record.Get(), &IULB_DItemRevision::SetCategoryGUID, Category);
        // Written as the caller gives it: the full id is not put together from the item's id and
        // the revision id, so a test keeps them consistent itself.
        SetField(record.Get(), &IULB_DItemRevision::SetFullItemId, FullId);
        SetField(record.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
        SetField(record.Get(), &IULB_DItemRevision::SetComment, Comment);
        SetField(record.Get(), &IULB_DItemRevision::SetDescription, "Chip resistor");
        // This is the revision's own parameter text. It is independent of the records AddParameter
        // makes, and neither one updates the other.
        SetField(record.Get(), &IULB_DItemRevision::SetParameters, Parameters);
        SetField(record.Get(), &IULB_DItemRevision::SetPhaseGUID, Unreleased);
        SetField(record.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, Ws.empty() ? Delta : Ws);
        return Add(&IManualCache_ULB::AddDItemRevisions, record);
    }
    std::string AddFolderTo(const std::string& Name, const std::string& Ws = {}) {
        const std::string ws = Ws.empty() ? Delta : Ws;
        ComPtr<IULB_DocumentFolder> record;
        ULB->NewDocumentFolder(record.Put());
        SetField(record.Get(), &IULB_DocumentFolder::SetDocumentFolderName, Name);
        SetField(record.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, ws);
        SetField(record.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, ws);
        // Set by a direct call because it is a number; the text fields go through SetField.
        record->SetActive(1);
        return Add(&IManualCache_ULB::AddDocumentFolders, record);
    }
    // A document with one working revision of that file; answers the revision's GUID.
    std::string AddFile(const std::string& Filename, const std::string& Folder, const std::string& Title,
                        const std::string& DocumentID = {}, const std::string& Ws = {}) {
        const std::string ws = Ws.empty() ? Delta : Ws;
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        // Without a DocumentID the file name doubles as the id: AddFile("y.pdf", folder, "Y")
        // makes a document whose id is "y.pdf".
        SetField(document.Get(), &IULB_Document::SetDocumentID, DocumentID.empty() ? Filename : DocumentID);
        SetField(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, ws);
        // The document is stored before its revision because the revision needs the GUID that Add
        // returns. That GUID stays inside this method; a test that needs it has to read it from
        // the revision.
        const std::string documentGUID = Add(&IManualCache_ULB::AddDocuments, document);
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        SetField(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, documentGUID);
        SetField(revision.Get(), &IULB_DocumentRevision::SetFilename, Filename);
        SetField(revision.Get(), &IULB_DocumentRevision::SetTitle, Title);
        SetField(revision.Get(), &IULB_DocumentRevision::SetRevisionId, "Working");
        SetField(revision.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, Folder);
        SetField(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, ws);
        return Add(&IManualCache_ULB::AddDocumentRevisions, revision);
    }
    // DocumentRevision is what AddFile returns, a revision's GUID and not the document's.
    std::string AddLink(const std::string& ItemRevision, const std::string& DocumentRevision) {
        ComPtr<IULB_DItemDocument> record;
        ULB->NewDItemDocument(record.Put());
        SetField(record.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, ItemRevision);
        SetField(record.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevision);
        SetField(record.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, Delta);
        return Add(&IManualCache_ULB::AddDItemDocuments, record);
    }
    // Holds one value for one kind on one item revision. Value is stored as text, and Kind is the
    // GUID from AddKind rather than the kind's name.
    std::string AddParameter(const std::string& ItemRevision, const std::string& Kind, const std::string& Value) {
        ComPtr<IULB_DItemParameter> record;
        ULB->NewDItemParameter(record.Put());
        SetField(record.Get(), &IULB_DItemParameter::SetDItemRevisionGUID, ItemRevision);
        SetField(record.Get(), &IULB_DItemParameter::SetParameterTypeGUID, Kind);
        SetField(record.Get(), &IULB_DItemParameter::SetValue, Value);
        SetField(record.Get(), &IULB_DItemParameter::SetOwnerWorkspaceGUID, Delta);
        return Add(&IManualCache_ULB::AddDItemParameters, record);
    }
    std::string AddSupplierItem(const std::string& MItemID, const std::string& Ws = {}) {
        ComPtr<IULB_SupplierItem> record;
        ULB->NewSupplierItem(record.Put());
        SetField(record.Get(), &IULB_SupplierItem::SetMItemID, MItemID);
        // Derived so that each supplier item gets a part number that can be traced back to its id:
        // "TI-100" gives "P-TI-100".
        SetField(record.Get(), &IULB_SupplierItem::SetSupplierPartNo, "P-" + MItemID);
        SetField(record.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, Ws.empty() ? Delta : Ws);
        return Add(&IManualCache_ULB::AddSupplierItems, record);
    }
    // The counterpart of AddLink for supplier items: the first GUID comes from AddSupplierItem,
    // the second from AddFile.
    std::string AddSupplierItemDocument(const std::string& SupplierItem, const std::string& DocumentRevision) {
        ComPtr<IULB_SupplierItemDocument> record;
        ULB->NewSupplierItemDocument(record.Put());
        SetField(record.Get(), &IULB_SupplierItemDocument::SetSupplierItemGUID, SupplierItem);
        SetField(record.Get(), &IULB_SupplierItemDocument::SetDocumentRevisionGUID, DocumentRevision);
        SetField(record.Get(), &IULB_SupplierItemDocument::SetOwnerWorkspaceGUID, Delta);
        return Add(&IManualCache_ULB::AddSupplierItemDocuments, record);
    }
    std::string AddRelationship(const std::string& ItemRevision, const std::string& MItem, const std::string& VItem) {
        ComPtr<IULB_SourceRelationship> record;
        ULB->NewSourceRelationship(record.Put());
        SetField(record.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, ItemRevision);
        SetField(record.Get(), &IULB_SourceRelationship::SetMItemGUID, MItem);
        SetField(record.Get(), &IULB_SourceRelationship::SetVItemGUID, VItem);
        // The status is fixed, so a test that needs another one changes the stored record through
        // Update.
        SetField(record.Get(), &IULB_SourceRelationship::SetRelationshipStatus, "Proposed");
        SetField(record.Get(), &IULB_SourceRelationship::SetOwnerWorkspaceGUID, Delta);
        return Add(&IManualCache_ULB::AddSourceRelationships, record);
    }
    std::string AddBomItem(const std::string& Parent, const std::string& Child) {
        ComPtr<IULB_BomItem> record;
        ULB->NewBomItem(record.Put());
        SetField(record.Get(), &IULB_BomItem::SetParentItemGUID, Parent);
        SetField(record.Get(), &IULB_BomItem::SetChildItemGUID, Child);
        SetField(record.Get(), &IULB_BomItem::SetOwnerWorkspaceGUID, Delta);
        return Add(&IManualCache_ULB::AddBomItems, record);
    }

    // Writes a copy of the record with Change applied, with Wait.
    template <class I>
    void Update(const std::string& GUID, const std::function<void(I*)>& Change) {
        // Works on a clone, so the object that Find returned is left as it was and the change
        // reaches the store only through the write below. Callers have to name I, as in
        // Update<IULB_DItem>(...), because it cannot be deduced from a lambda.
        ComPtr<I> copy = records::CloneRecord(Find<I>(GUID).Get());
        // ASSERT leaves only this method, which is why it returns void; the calling test carries
        // on after the recorded failure.
        ASSERT_TRUE(copy);
        Change(copy.Get());
        // An empty string means the write succeeded; otherwise the text appears in the failure
        // message.
        ASSERT_EQ("", designlib::UpdateRecordsNow({ComPtr<IUnknown>(copy.Get())}));
    }
    // Stores bytes under the key (the bucket's full key); answers the object's Last-Modified.
    TDateTime PutObject(const std::string& Key, const std::string& Bytes = "stored") {
        TAmazonAccount account;
        UseServerAccount(account);
        TAmazonConnection connection;
        TStringStream source(Bytes);
        TDateTime date = 0;
        // EXPECT is used because ASSERT cannot stand in a method that returns a value. After a
        // failed upload the read below is still tried.
        EXPECT_TRUE(S3PutObject(connection, account, Bucket, Key, s3caPrivate, source, date)) << connection.LastError();
        TStringStream back;
        TDateTime modified = 0;
        // The result is the date reported by this read, not the one the upload filled in, so it is
        // what a later reader of the object would be given.
        EXPECT_EQ(200, S3GetObject(connection, account, Bucket, Key, back, modified));
        return modified;
    }
    // The clock's time as the portal stamps records.
    static TDateTime Now() { return double(win::UtcNowMs()) / 86400000.0 + 25569.0; }

    template <class I>
    bool Exists(const std::string& GUID) {
        return Find<I>(GUID) != nullptr;
    }

    // ---- the library, built in code against Delta

    TDesignItemLibrary& NewLibrary(TLibraryMode Mode = TLibraryMode::DesignLibrary) {
        ComPtr<IULB_Workspace> workspace = Find<IULB_Workspace>(Delta);
        // Replaces the library of an earlier call, so pointers obtained from Lib builders before
        // this line must no longer be used.
        Library = std::make_unique<TDesignItemLibrary>(GetAmazonFileProvider()->GetAccount(workspace.Get()), Manager);
        // Only the path is set here. It lies in LibRoot, the same folder LibFile builds its paths
        // from.
        Library->FileName = LibRoot.File("Lib.DesignLib");
        Library->WorkspaceGUID = Delta;
        Library->Mode = Mode;
        // An error the library reports becomes a test failure. A test that expects one puts its
        // own handler here after NewLibrary.
        Library->ShowError = [](const std::string& message) { ADD_FAILURE() << message; };
        return *Library;
    }
    TItemType* LibCategory(const std::string& Name, std::vector<std::string> Kinds = {}) {
        auto type = std::make_unique<TItemType>();
        type->Library = Library.get();
        type->Name = Name;
        for (const std::string& kind : Kinds) {
            auto parameterKind = std::make_unique<TParameterKind>();
            parameterKind->ParameterName = kind;
            // The library owns the kind and the type keeps a plain pointer to it, so the pointer
            // is taken before the move on the next line empties parameterKind. Two categories that
            // list the same kind name get two separate kind objects.
            type->ParameterKinds.push_back(parameterKind.get());
            Library->ParameterKinds.push_back(std::move(parameterKind));
        }
        return Library->ItemTypes.Add(Name, std::move(type));
    }
    // A file of the library in Folder (relative to the library folder), made on disk.
    TFileWrapper* LibFile(TKeyedList<TFileWrapper>& List, const std::string& RelativePath, int UseCount = 1,
                          TDateTime FileDate = 45000) {
        auto file = std::make_unique<TFileWrapper>();
        file->Library = Library.get();
        file->Path = LibRoot.File(RelativePath);
        // The date is the argument and is not read from a file, so a test decides by itself
        // whether the library's file is older or newer than a stored one.
        file->FileDate = FileDate;
        file->WorkspaceGUID = Delta;
        file->UseCount = UseCount;
        // Taken in its own statement: in the call below, the argument that moves file away could
        // be evaluated before a call to file->FileName().
        const std::string name = file->FileName();
        return List.Add(name, std::move(file));
    }
    TDItem* LibItem(const std::string& Id, const std::string& Type = "Resistors", const std::string& Comment = "10k") {
        auto item = std::make_unique<TDItem>();
        item->Library = Library.get();
        item->DesignItemId = Id;
        // Type is only a name and is not checked against ItemTypes, so an item may name a category
        // for which LibCategory was never called.
        item->ItemType = Type;
        item->Comment = Comment;
        item->ItemDescription = "Chip resistor";
        item->FileDate = 45000;  // 2023
        return Library->DItems.Add(Id, std::move(item));
    }
    // Appends without looking for an equal name, so a repeated call gives the item two parameters.
    void LibParameter(TDItem* Item, const std::string& Type, const std::string& Name, const std::string& Value) {
        auto parameter = std::make_unique<TItemParameter>();
        parameter->Type = Type;
        parameter->Name = Name;
        parameter->Value = Value;
        Item->Parameters.push_back(std::move(parameter));
    }
    TMItem* LibMItem(TDItem* Item, const std::string& Id, const std::string& ManufacturerItemId = "TI-100") {
        auto mitem = std::make_unique<TMItem>();
        mitem->Library = Library.get();
        mitem->WorkspaceGUID = Delta;
        mitem->ManufacturedItemId = Id;
        mitem->Manufacturer = "Texas Instruments";
        mitem->ManufacturerItemId = ManufacturerItemId;
        mitem->FileDate = 45000;
        // The link is kept on both sides: the new object lists the item, and the item lists the id
        // with a pointer to it. With a null Item neither side is written and the object stands
        // alone in the library.
        if (Item) mitem->LinkedBy.push_back(Item);
        TMItem* added = Library->MItems.Add(Id, std::move(mitem));
        if (Item) Item->ManufacturedItems.push_back({Id, added});
        return added;
    }

    // "Kind: description" of each proposal, in the order found.
    std::vector<std::string> Proposed(void (TDesignItemLibrary::*Compare)(TRepositoryUpdateList&)) {
        // Starts from an empty list, so the texts show this comparison alone. Proposals from an
        // earlier call go with the old list, and pointers to them must not be kept.
        Updates = TRepositoryUpdateList();
        (Library.get()->*Compare)(Updates);
        std::vector<std::string> texts;
        // A proposal of kind "Add Category" with the description "Resistors" becomes "Add
        // Category: Resistors".
        for (size_t i = 0; i < Updates.Count(); ++i)
            texts.push_back(Updates.Item(i)->KindName() + ": " + Updates.Item(i)->Description());
        return texts;
    }

    TTempFolder LibRoot;
    // GUIDs filled in by SetUp: the second workspace, to be passed as Ws, and the phase of new
    // revisions.
    std::string Other, Unreleased;
};

}  // namespace velmora::test
