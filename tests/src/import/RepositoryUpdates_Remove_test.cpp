// The removal kinds against the portal-cache stand-in (strict: a delete of a record still named is
// refused) and the local S3 server: what goes with a record, in which order, which failure is
// reported, what a document leaves in the bucket, and the kinds' descriptions.
#include "tests/src/import/CompareTesting.h"

#include <algorithm>

namespace velmora::test {
namespace {

using Texts = std::vector<std::string>;

// The writes the store takes, "Operation GUIDs".
class TWriteLog : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    // Stores one line per request, the operation name, a blank and the arguments, so a test can
    // check both the order of writes and which GUIDs a request carried.
    HRESULT RequestTaken(BSTR Operation, BSTR Arguments) override {
        const std::string operation = WideString::FromBSTR(Operation).ToUtf8();
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        // Operations with any other beginning are dropped, which lets a test read an empty log as
        // "nothing was written".
        if (operation.rfind("Delete", 0) == 0 || operation.rfind("Update", 0) == 0 || operation.rfind("Add", 0) == 0)
            Lines.push_back(operation + " " + WideString::FromBSTR(Arguments).ToUtf8());
        // S_OK for logged and skipped operations alike: the observer only listens.
        return S_OK;
    }
    // In the order the requests were reported, so comparing two indexes compares two moments.
    Texts Lines;
};

// Fixture that runs the removals against the strict store and logs the writes. A removal that
// deletes in the wrong order then fails by itself, and At() lets a test check the order as well.
// Tests in which the store must not do the refusing switch strict mode off again.
class TRemoveTest : public TCompareTest {
public:
    void SetUp() override {
        TCompareTest::SetUp();
        Hooks->SetStrict(1);
        Log = MakeInterfaced<TWriteLog>();
        // The hooks get a plain pointer while the fixture's Log holds a reference, so the lines
        // stay readable for the whole test.
        Hooks->SetRequestObserver(Log.Get());
    }
    void TearDown() override {
        // Detached before the base class tears down, so no request made during the teardown
        // reaches the log.
        Hooks->SetRequestObserver(nullptr);
        TCompareTest::TearDown();
    }
    // The position of the first logged write that starts with Text; -1 when none.
    int At(const std::string& Text) const {
        // Text may stand anywhere in a line, so a GUID narrows the search to one record and a
        // shortened operation name covers several operations. Only the first match counts: a later
        // repeat of the same write is not seen here.
        for (size_t i = 0; i < Log->Lines.size(); ++i)
            if (Log->Lines[i].find(Text) != std::string::npos) return int(i);
        return -1;
    }
    ComPtr<TWriteLog> Log;
};

TEST_F(TRemoveTest, RemoveDItemDeletesEveryDependentBeforeTheRevisionsAndTheItemLast) {
    const std::string resistors = AddCategory("Resistors"), datasheets = AddFolderTo("Datasheets");
    const std::string item = AddDItem("RES0009");
    const std::string first = AddItemRevision(item, resistors, "RES0009-W");
    const std::string second = AddItemRevision(item, resistors, "RES0009-A");
    const std::string board = AddItemRevision(AddDItem("BRD0001"), resistors, "BRD0001-W");
    const std::string child = AddItemRevision(AddDItem("RES0001"), resistors, "RES0001-W");
    // The removed item is on the parent side of this line and on the child side of the next one.
    // Both name one of its revisions, so both must go before the revisions can.
    const std::string line = AddBomItem(first, child);    // its own BOM line
    const std::string usedBy = AddBomItem(board, second);  // used as a child by another item
    const std::string link = AddLink(first, AddFile("old.pdf", datasheets, "old"));
    const std::string parameter = AddParameter(second, AddKind("Power"), "1W");
    const std::string supplierItem = AddSupplierItem("MI-1");
    const std::string relationship = AddRelationship(first, supplierItem, supplierItem);

    TRemoveDItemRepositoryUpdate remove(item);
    // The parts are the item's ID, a blank, the category's name, eight blanks and the revision's
    // description.
    EXPECT_EQ("RES0009 Resistors        10k Chip resistor", remove.Description());
    EXPECT_EQ("", remove.Execute());
    EXPECT_FALSE(Exists<IULB_BomItem>(line));
    EXPECT_FALSE(Exists<IULB_BomItem>(usedBy)) << "a BOM line that used a revision as its child goes too";
    EXPECT_FALSE(Exists<IULB_DItemDocument>(link));
    EXPECT_FALSE(Exists<IULB_SourceRelationship>(relationship));
    EXPECT_FALSE(Exists<IULB_DItemParameter>(parameter));
    EXPECT_FALSE(Exists<IULB_DItemRevision>(first));
    EXPECT_FALSE(Exists<IULB_DItemRevision>(second));
    EXPECT_FALSE(Exists<IULB_DItem>(item));
    // What others own stays.
    EXPECT_TRUE(Exists<IULB_DItemRevision>(board));
    EXPECT_TRUE(Exists<IULB_DItemRevision>(child));
    EXPECT_TRUE(Exists<IULB_SupplierItem>(supplierItem));
    // Dependents, then the revisions in one request, then the item.
    const int revisions = At("DeleteDItemRevisions");
    // Must stop the test here: -1 cast to size_t below would index far outside the log.
    ASSERT_GE(revisions, 0);
    // Both GUIDs in the same logged line show that the revisions went in one request rather than
    // one each.
    EXPECT_NE(std::string::npos, Log->Lines[size_t(revisions)].find(first));
    EXPECT_NE(std::string::npos, Log->Lines[size_t(revisions)].find(second));
    for (const char* dependent : {"DeleteBomItems", "DeleteDItemDocuments", "DeleteDItemParameters", "DeleteSourceRelationships"})
        EXPECT_LT(At(dependent), revisions) << dependent;
    // The blank and the GUID tie the match to this item's own delete. Being the last line also
    // means that nothing is written after it.
    EXPECT_EQ(int(Log->Lines.size()) - 1, At("DeleteDItems " + item));
}

TEST_F(TRemoveTest, TheFirstFailedDeleteEndsTheRemovalAndIsReported) {
    const std::string resistors = AddCategory("Resistors"), datasheets = AddFolderTo("Datasheets");
    const std::string item = AddDItem("RES0009");
    const std::string revision = AddItemRevision(item, resistors, "RES0009-W");
    AddLink(revision, AddFile("a.pdf", datasheets, "a"));
    AddLink(revision, AddFile("b.pdf", datasheets, "b"));
    // The second link of the batch is refused.
    Fail("DeleteDItemDocuments", "denied", 1);
    TRemoveDItemRepositoryUpdate remove(item);
    const std::string error = remove.Execute();
    // Position 0 means the message begins with this text; the store's own reason follows somewhere
    // behind it.
    EXPECT_EQ(0u, error.find("Failed To Delete ")) << error;
    EXPECT_NE(std::string::npos, error.find("denied")) << error;
    EXPECT_TRUE(Exists<IULB_DItem>(item));
    EXPECT_TRUE(Exists<IULB_DItemRevision>(revision));
    // No delete of revisions was even sent, so the removal stopped at the links and did not run on
    // into a refusal by the strict store.
    EXPECT_EQ(-1, At("DeleteDItemRevisions"));
    // Run again, it finishes.
    Hooks->ClearFailures();
    // The same update object is executed, not a new one: a failed run must leave nothing in it
    // that hinders the next.
    EXPECT_EQ("", remove.Execute());
    EXPECT_FALSE(Exists<IULB_DItem>(item));
}

TEST_F(TRemoveTest, RemoveDocumentTakesItsLinksAndRevisionsAndDeletesTheStoredFilesLast) {
    const std::string resistors = AddCategory("Resistors"), datasheets = AddFolderTo("Datasheets");
    const std::string revision = AddFile("old.pdf", datasheets, "old", "old");
    // AddFile hands back the revision's GUID, while the removal takes the document's, so that one
    // is read from the revision record.
    const std::string document = Text(Find<IULB_DocumentRevision>(revision).Get(), &IULB_DocumentRevision::GetDocumentGUID);
    const std::string link = AddLink(AddItemRevision(AddDItem("RES0009"), resistors, "RES0009-W"), revision);
    const std::string itemDocument = AddSupplierItemDocument(AddSupplierItem("MI-1"), revision);
    // The stored object's key is the workspace's folder followed by the revision's GUID, not the
    // file name.
    PutObject("delta/" + revision);
    auto deletes = [&] {
        size_t count = 0;
        // The whole condition is evaluated before the addition, so a request adds 0 or 1, and one
        // that meets both tests still counts once.
        for (const TLoggedRequest& request : Server.Log()) count += request.Method == "DELETE" || request.Operation == "DeleteObject";
        return count;
    };
    // The server's log only grows, so the count before the removal is the baseline for the check
    // below.
    const size_t deletesBefore = deletes();

    TRemoveDocumentRepositoryUpdate remove(document);
    EXPECT_EQ("old.pdf", remove.Description()) << "the revision's file name, which begins with the document's ID";
    EXPECT_EQ("", remove.Execute());
    EXPECT_FALSE(Exists<IULB_DItemDocument>(link));
    EXPECT_FALSE(Exists<IULB_SupplierItemDocument>(itemDocument));
    EXPECT_FALSE(Exists<IULB_DocumentRevision>(revision));
    EXPECT_FALSE(Exists<IULB_Document>(document));
    EXPECT_EQ("<missing>", FetchObject("delta/" + revision));
    // One revision with one stored file makes exactly one delete request.
    EXPECT_EQ(deletesBefore + 1, deletes());
    EXPECT_LT(At("DeleteDocumentRevisions"), At("DeleteDocuments"));
}

TEST_F(TRemoveTest, AStoredFileThatCannotBeDeletedIsNamedAsLeftInTheBucket) {
    const std::string datasheets = AddFolderTo("Datasheets");
    const std::string revision = AddFile("old.pdf", datasheets, "old", "old");
    const std::string document = Text(Find<IULB_DocumentRevision>(revision).Get(), &IULB_DocumentRevision::GetDocumentGUID);
    PutObject("delta/" + revision);
    // The server refuses: another key pair.
    Update<IULB_Workspace>(Delta, [](IULB_Workspace* w) {
        // The key is kept scrambled in the workspace record, so its replacement has to be
        // scrambled with the same key to be read back as "NOSUCHKEY".
        SetField(w, &IULB_Workspace::SetAmazonS3PublicKey, ScrambleText("NOSUCHKEY", WorkspaceCredentialsKey));
    });
    // Dropped after the record has changed, so that the provider does not go on with an account
    // set up from the earlier key, under which the delete could succeed.
    GetAmazonFileProvider()->RemoveAccount(Delta);
    TRemoveDocumentRepositoryUpdate remove(document);
    const std::string error = remove.Execute();
    // The message carries the full object key, because with the records gone nothing else still
    // points to the file.
    EXPECT_NE(std::string::npos, error.find("(left in the bucket: delta/" + revision + ")")) << error;
    EXPECT_FALSE(Exists<IULB_Document>(document)) << "the records go before the files";
    EXPECT_EQ("stored", FetchObject("delta/" + revision));
}

TEST_F(TRemoveTest, ADocumentOfAWorkspaceWithoutStorageGoesWithoutAnyFileToDelete) {
    const std::string folder = AddFolderTo("Datasheets", Other);
    const std::string revision = AddFile("old.pdf", folder, "old", "old", Other);
    const std::string document = Text(Find<IULB_DocumentRevision>(revision).Get(), &IULB_DocumentRevision::GetDocumentGUID);
    // Taken after the records are made, so the comparison at the end covers the removal alone. It
    // counts requests of every kind, not only deletes: the server must not be contacted at all.
    const size_t requests = Server.Log().size();
    TRemoveDocumentRepositoryUpdate remove(document);
    EXPECT_EQ("", remove.Execute());
    EXPECT_FALSE(Exists<IULB_Document>(document));
    EXPECT_EQ(requests, Server.Log().size());
}

TEST_F(TRemoveTest, RemoveSupplierItemTakesItsRelationshipsQuoteItemsAndDocumentLinks) {
    const std::string resistors = AddCategory("Resistors"), datasheets = AddFolderTo("Datasheets");
    const std::string item = AddSupplierItem("MI-9");
    // The same supplier item fills both arguments, so the relationship names it twice. It must
    // still be deleted once, without the second mention causing an error.
    const std::string relationship = AddRelationship(AddItemRevision(AddDItem("RES0001"), resistors, "RES0001-W"), item, item);
    const std::string link = AddSupplierItemDocument(item, AddFile("ds.pdf", datasheets, "ds"));
    ComPtr<IULB_QuoteItem> quoteItem;
    ULB->NewQuoteItem(quoteItem.Put());
    // The quote item is tied to the supplier item by this field alone, and that is what the
    // removal has to find it by.
    SetField(quoteItem.Get(), &IULB_QuoteItem::SetSupplierItemGUID, item);
    SetField(quoteItem.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, Delta);
    const std::string quote = Add(&IManualCache_ULB::AddQuoteItems, quoteItem);
    TRemoveMItemRepositoryUpdate remove(item);
    EXPECT_EQ("MI-9", remove.Description());
    EXPECT_EQ("", remove.Execute());
    EXPECT_FALSE(Exists<IULB_SupplierItem>(item));
    EXPECT_FALSE(Exists<IULB_SourceRelationship>(relationship));
    EXPECT_FALSE(Exists<IULB_SupplierItemDocument>(link));
    EXPECT_FALSE(Exists<IULB_QuoteItem>(quote));
}

TEST_F(TRemoveTest, RemoveCategoryDeletesItsParametersThenItself) {
    const std::string old = AddCategory("Old");
    const std::string parameter = AddCategoryParameter(old, AddKind("Power"));
    TRemoveCategoryRepositoryUpdate remove(old);
    EXPECT_EQ("Old", remove.Description());
    EXPECT_EQ("", remove.Execute());
    EXPECT_FALSE(Exists<IULB_CategoryParameter>(parameter));
    EXPECT_FALSE(Exists<IULB_Category>(old));
    // Each search includes the GUID, so the order is checked for these two records and not just
    // for the two operations.
    EXPECT_LT(At("DeleteCategoryParameters " + parameter), At("DeleteCategories " + old));
}

// What is filed under a category is the user's: the category stays, whole, with it, and says so;
// once its dependents have gone by their own removals it goes.
TEST_F(TRemoveTest, RemoveCategoryLeavesACategoryThatIsNotEmpty) {
    // A store that deletes what it is told, so only the update can keep the dependents.
    Hooks->SetStrict(0);
    // Two ways of not being empty: "Used" gets an item revision filed under it, "Parent" gets a
    // child category.
    const std::string used = AddCategory("Used"), parent = AddCategory("Parent");
    const std::string usedParameter = AddCategoryParameter(used, AddKind("Power"));
    const std::string item = AddDItem("U1");
    const std::string revision = AddItemRevision(item, used, "U1-W");
    const std::string child = AddCategory("Child", parent);
    struct TCase {
        std::string Category, Name;
    };
    for (const TCase& c : {TCase{used, "Used"}, TCase{parent, "Parent"}}) {
        SCOPED_TRACE(c.Name);
        TRemoveCategoryRepositoryUpdate remove(c.Category);
        EXPECT_EQ("Category Not Empty: " + c.Name, remove.Execute());
        EXPECT_TRUE(Exists<IULB_Category>(c.Category));
    }
    // The parameter is the category's own and would go with it. That it is still here shows the
    // check for contents comes before the first delete, so a refused removal changes nothing.
    EXPECT_TRUE(Exists<IULB_CategoryParameter>(usedParameter));
    EXPECT_TRUE(Exists<IULB_DItemRevision>(revision));
    EXPECT_TRUE(Exists<IULB_Category>(child));
    // The shared beginning of DeleteCategories and DeleteCategoryParameters, so one search rules
    // out both.
    EXPECT_EQ(-1, At("DeleteCategor"));

    // Emptied by the removals that run before it, each category goes.
    EXPECT_EQ("", TRemoveDItemRepositoryUpdate(item).Execute());
    EXPECT_EQ("", TRemoveCategoryRepositoryUpdate(child).Execute());
    // "Used" still has its parameter at this point and goes all the same: parameters do not count
    // as contents, only revisions and child categories do.
    for (const std::string& category : {used, parent}) {
        EXPECT_EQ("", TRemoveCategoryRepositoryUpdate(category).Execute());
        EXPECT_FALSE(Exists<IULB_Category>(category));
    }
    EXPECT_FALSE(Exists<IULB_CategoryParameter>(usedParameter));
}

// The category a run leaves is a line of the library's report as well as its row's message, so it
// can still be read after the run; the row run again adds no second line, and a category that
// goes adds none.
TEST_F(TRemoveTest, ACategoryLeftNotEmptyIsALineOfTheLibrarysReportOnce) {
    // As above, the refusal has to come from the update and not from the store.
    Hooks->SetStrict(0);
    AddCategory("Kept");
    const std::string used = AddCategory("Used"), empty = AddCategory("Empty");
    const std::string revision = AddItemRevision(AddDItem("U1"), used, "U1-W");
    NewLibrary();
    // Present in the library too, so the comparison proposes no removal for "Kept" and only the
    // other two remain.
    LibCategory("Kept");
    // A line from before the runs, to show that the removals append to the report and do not
    // replace it.
    Library->AddReportLine("Missing Category: Misc");
    Texts proposed = Proposed(&TDesignItemLibrary::CompareCategories);
    std::sort(proposed.begin(), proposed.end());
    // Must stop the test on a mismatch, since the lines below read the updates at indexes 0 and 1.
    ASSERT_EQ((Texts{"Remove Category: Empty", "Remove Category: Used"}), proposed);
    // Siblings come in the tree's order: each found by what it removes.
    TRepositoryUpdate* removeUsed = Updates.Item(Updates.Item(0)->Description() == "Used" ? 0 : 1);
    TRepositoryUpdate* removeEmpty = Updates.Item(Updates.Item(0)->Description() == "Used" ? 1 : 0);

    // The second pass returns the same message, yet the report keeps its two lines: the message
    // belongs to every run, the report line to the first.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ("Category Not Empty: Used", removeUsed->Execute());
        EXPECT_EQ((Texts{"Missing Category: Misc", "Category Not Empty: Used"}), Library->Report);
    }
    EXPECT_EQ("", removeEmpty->Execute());
    EXPECT_FALSE(Exists<IULB_Category>(empty));
    EXPECT_EQ((Texts{"Missing Category: Misc", "Category Not Empty: Used"}), Library->Report);
    EXPECT_TRUE(Exists<IULB_Category>(used));
    EXPECT_TRUE(Exists<IULB_DItemRevision>(revision));
}

// A record that is already gone counts as removed, so a list of removals can be run again after
// part of it has succeeded.
TEST_F(TRemoveTest, RemovalsOfRecordsAlreadyGoneSucceedAndDescribeThemselvesByTheirGUID) {
    const std::string gone = "{00000000-0000-0000-0000-00000000DEAD}";
    TRemoveDocumentRepositoryUpdate document(gone);
    TRemoveMItemRepositoryUpdate supplierItem(gone);
    TRemoveDItemRepositoryUpdate item(gone);
    TRemoveDeviceSheetRepositoryUpdate sheet(gone);
    TRemoveCategoryRepositoryUpdate category(gone);
    // The list's type is spelled out because the five addresses have different pointer types, from
    // which no common one would be deduced.
    for (TRepositoryUpdate* update : std::initializer_list<TRepositoryUpdate*>{&document, &supplierItem, &item, &sheet, &category}) {
        SCOPED_TRACE(update->KindName());
        EXPECT_EQ(gone, update->Description());
        EXPECT_EQ("", update->Execute());
        EXPECT_TRUE(update->DeletesRecords());
    }
    // Success was reached without sending a single write, not by sending deletes that the store
    // ignored.
    EXPECT_TRUE(Log->Lines.empty());
    // The keys have equal width, so they order as text just as they do as numbers. Categories come
    // last, after the items whose revisions would otherwise keep them from being empty.
    EXPECT_EQ(Texts({"000", "010", "020", "030", "040"}),
              Texts({document.SortKey(), supplierItem.SortKey(), item.SortKey(), sheet.SortKey(), category.SortKey()}));
}

TEST_F(TRemoveTest, DescriptionsAreCutTo255Characters) {
    const std::string resistors = AddCategory("Resistors");
    const std::string item = AddDItem("RES0009");
    // The text ahead of the description takes 7 + 1 + 9 + 8 = 25 characters, so the full 325 are
    // cut to 255 and 230 of the 300 letters remain.
    AddItemRevision(item, resistors, "RES0009-W", std::string(300, 'c'));
    const std::string text = TRemoveDItemRepositoryUpdate(item).Description();
    EXPECT_EQ(255u, text.size());
    EXPECT_EQ(0u, text.find("RES0009 Resistors        ccc"));
}

TEST_F(TRemoveTest, RemoveDItemDescriptionLacksTheCategoryWhenTheCategoryIsGone) {
    Hooks->SetStrict(0);
    const std::string item = AddDItem("RES0009");
    // No category with this GUID was added, so the look-up of its name finds nothing.
    AddItemRevision(item, "{00000000-0000-0000-0000-00000000BEEF}", "RES0009-W");
    // The category's name drops out together with the blank before it, while the eight blanks
    // ahead of the description stay.
    EXPECT_EQ("RES0009        10k Chip resistor", TRemoveDItemRepositoryUpdate(item).Description());
}

}  // namespace
}  // namespace velmora::test
