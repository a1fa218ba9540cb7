/*
 * Builds a small design library on top of the storage fixture, so a test starts with item
 * revisions linked to document revisions whose bytes sit on the S3 test server. SetUp runs the
 * base first, then adds records from parent to child, because each helper returns a GUID that
 * later calls store as a reference. The helpers write through ULB, and those that change an
 * existing record start from the snapshot's copy of it. Tests use the GUIDs kept in the members
 * and can call the same helpers to extend or alter the library.
 */
#pragma once
// The design library the editors' services are tried on, over the document-storage fixture: the
// workspace "Main" (with its storage account), "Korvex Production" and "Lab Two"; the categories
// Passives > Resistors in Main; the item RES-0001 with its working revision RES-0001-W (no
// parameters, no category) and revision RES-0001-A (parameters "Tolerance=5%|Power=0.25W",
// category Resistors, description "Resistor"), both linking the documents "RES.SymLib" at B and
// "RES0805.FpLib" at A, whose files are stored; and "GONE.SymLib" at C, whose file is not.
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentStorageTesting.h"

#include <string>

namespace velmora::test {

// The base's records stay in the store: with LM358 and its two revisions, the two fixtures add
// four documents and five document revisions in all, which matters to a test that counts or lists
// them.
class TEditorServicesTest : public TDocumentStorageTest {
public:
    void SetUp() override {
        TDocumentStorageTest::SetUp();
        RenameWorkspace("Main");
        Production = AddWorkspace("Korvex Production");
        LabTwo = AddWorkspace("Lab Two");
        // Only the top category names its workspace; Resistors passes an empty one and is reached
        // through its parent, as the base's AddFolder does for folders. Both still carry Main as
        // owner workspace.
        Passives = AddCategory("Passives", "", WorkspaceGUID);
        Resistors = AddCategory("Resistors", Passives, "");
        // Must come before the AddRevision calls, which read Item rather than take it as an
        // argument.
        Item = AddDItem("RES-0001");
        Symbol = AddDocument("RES", "RES.SymLib", "B");
        Footprint = AddDocument("RES0805", "RES0805.FpLib", "A");
        Missing = AddDocument("GONE", "GONE.SymLib", "C");
        // The object's key is the prefix and the revision GUID, "ws1/<Symbol>", so the document
        // revision has to exist first. Missing gets no object and no link.
        StoreObject(Symbol, "symbol");
        StoreObject(Footprint, "footprint");
        // The last argument is the created date: 1.0 here against 2.0 for RevisionA makes the
        // working revision the older of the two.
        RevisionW = AddRevision("RES-0001-W", "Working", "", "", "Resistor", 1.0);
        RevisionA = AddRevision("RES-0001-A", "A", "Tolerance=5%|Power=0.25W", Resistors, "Resistor", 2.0);
        Link(RevisionA, Symbol);
        Link(RevisionA, Footprint);
        Link(RevisionW, Symbol);
        Link(RevisionW, Footprint);
    }
    void TearDown() override {
        // The managers keep the cache folder of the user they were made for.
        FreeDocumentManager();
        // Both managers go before the base's TearDown, which frees the file provider.
        FreeFileCacheManager();
        TDocumentStorageTest::TearDown();
    }

    // Changes a clone, so the snapshot's own record is not edited in place and the account fields
    // set by the base go back with the new name.
    void RenameWorkspace(const std::string& Name) {
        ComPtr<IULB_Workspace> clone = records::CloneRecord(Workspace().Get());
        Set(clone, &IULB_Workspace::SetWorkspaceName, Name);
        TRecorder recorder;
        ASSERT_EQ(S_OK, ULB->UpdateWorkspaces(1, ListOf({clone.Get()}).Get(), nullptr,
                                              TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
    }
    // Sets no storage account, so Main remains the only workspace here with a bucket.
    std::string AddWorkspace(const std::string& Name) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    std::string AddCategory(const std::string& Name, const std::string& Parent, const std::string& Workspace) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetCategoryName, Name);
        Set(category, &IULB_Category::SetParentCategoryGUID, Parent);
        Set(category, &IULB_Category::SetWorkspaceGUID, Workspace);
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddCategories, category);
    }
    std::string AddDItem(const std::string& Id) {
        ComPtr<IULB_DItem> item;
        ULB->NewDItem(item.Put());
        Set(item, &IULB_DItem::SetDItemId, Id);
        Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddDItems, item);
    }
    // A document with one revision in "Opamps"; answers the revision's GUID.
    std::string AddDocument(const std::string& Id, const std::string& Filename, const std::string& RevisionId) {
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        Set(document, &IULB_Document::SetDocumentID, Id);
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
        // The document is added first because its revision refers to it by this GUID, which is not
        // kept afterwards.
        const std::string documentGUID = Add(&IManualCache_ULB::AddDocuments, document);
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, documentGUID);
        Set(revision, &IULB_DocumentRevision::SetFilename, Filename);
        Set(revision, &IULB_DocumentRevision::SetRevisionId, RevisionId);
        Set(revision, &IULB_DocumentRevision::SetDocumentFolderGUID, Opamps);
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddDocumentRevisions, revision);
    }
    // Parameters is one string of name=value pairs parted by "|"; empty Parameters or Category
    // stands for none, as RES-0001-W has.
    std::string AddRevision(const std::string& FullId, const std::string& RevisionId, const std::string& Parameters,
                            const std::string& Category, const std::string& Description, TDateTime Created) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetDItemGUID, Item);
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullId);
        Set(revision, &IULB_DItemRevision::SetRevisionId, RevisionId);
        Set(revision, &IULB_DItemRevision::SetParameters, Parameters);
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, Category);
        Set(revision, &IULB_DItemRevision::SetDescription, Description);
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        revision->SetCreatedDate(Created);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // Document is a document revision's GUID, such as Symbol, not a document's. A failed assertion
    // ends only this helper, so the caller carries on.
    void Link(const std::string& Revision, const std::string& Document) {
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, Revision);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, Document);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddDItemDocuments, link).empty());
    }
    // Setter can be any of the revision's string setters, for example SetDescription. GUID must be
    // in the current snapshot, since the clone is made from the record found there.
    void SetRevisionField(const std::string& GUID, HRESULT (IULB_DItemRevision::*Setter)(BSTR),
                          const std::string& Value) {
        TLifeCycleIndexPtr index = Manager->Index();
        ComPtr<IULB_DItemRevision> clone = records::CloneRecord(index->Find<IULB_DItemRevision>(WideString(GUID)));
        Set(clone, Setter, Value);
        TRecorder recorder;
        ASSERT_EQ(S_OK, ULB->UpdateDItemRevisions(1, ListOf({clone.Get()}).Get(), nullptr,
                                                  TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
    }
    // The manager's result is not checked here: if it sets no path, the answer is an empty string,
    // which a test can compare against.
    std::string CachedFile(const std::string& DocumentRevision) {
        std::string path;
        GetDocumentManager()->GetLocalRevisionFile(DocumentRevision, false, path);
        return path;
    }
    // GUIDs filled by SetUp; Symbol, Footprint and Missing name document revisions, while
    // RevisionW and RevisionA name revisions of Item.
    std::string Production, LabTwo, Passives, Resistors, Item, Symbol, Footprint, Missing, RevisionW, RevisionA;
};

}  // namespace velmora::test
