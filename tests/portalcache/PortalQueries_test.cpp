// The queries of one view each, the refresh of a whole workspace and the locks of document
// revisions, on a small library written through the cache.
#include "tests/portalcache/PortalCacheTesting.h"

#include <map>

namespace velmora::test {
namespace {

using TAdd = HRESULT (IAutoCache_ULB::*)(TPortalBoolean, IInterfaceList*, IInterfaceList*, TPortalAddUpdateCallback, void*);
template <class I>
using TTexts = std::initializer_list<std::pair<HRESULT (I::*)(BSTR), std::string>>;

// Writes a small library in which each record has a short name, and R1a is the hub: it has a
// parameter, a document link, a BOM child, a sourcing record and an inventory item. Around it
// stand records that a query should leave out, such as CatOther and FOther in the second workspace
// or SI3 without sourcing. Tests name records and let G translate the names into the GUIDs the
// store gave them.
class PortalQueries : public TPortalCacheTest {
public:
    // Records are written in order of dependency, since G can resolve a name only after Put has
    // stored it. A failed assertion in Put leaves Put but not SetUp, so one failed write may be
    // followed by "no record" failures for the records that refer to it.
    void SetUp() override {
        TPortalCacheTest::SetUp();
        const std::string W = SeedWorkspaceGUID;
        // The seed workspace exists before the library does, so its name is entered by hand and
        // not through Put.
        Names["W"] = W;
        Put("W2", &IAutoCache_ULB::NewWorkspace, &IAutoCache_ULB::AddWorkspaces,
            TTexts<IULB_Workspace>{{&IULB_Workspace::SetWorkspaceName, "Second"}});
        Put("CatA", &IAutoCache_ULB::NewCategory, &IAutoCache_ULB::AddCategories,
            TTexts<IULB_Category>{{&IULB_Category::SetCategoryName, "A"},
                                  {&IULB_Category::SetWorkspaceGUID, W},
                                  {&IULB_Category::SetOwnerWorkspaceGUID, W}});
        // CatB lies inside CatA, which lets the queries on CatA show that they do not descend: R2w
        // in CatB must stay out of their revisions.
        Put("CatB", &IAutoCache_ULB::NewCategory, &IAutoCache_ULB::AddCategories,
            TTexts<IULB_Category>{{&IULB_Category::SetCategoryName, "B"},
                                  {&IULB_Category::SetParentCategoryGUID, G("CatA")},
                                  {&IULB_Category::SetWorkspaceGUID, W},
                                  {&IULB_Category::SetOwnerWorkspaceGUID, W}});
        // Belongs to W2, so it must appear when all categories are asked for and be absent from a
        // refresh of the seed workspace.
        Put("CatOther", &IAutoCache_ULB::NewCategory, &IAutoCache_ULB::AddCategories,
            TTexts<IULB_Category>{{&IULB_Category::SetCategoryName, "Other"},
                                  {&IULB_Category::SetWorkspaceGUID, G("W2")},
                                  {&IULB_Category::SetOwnerWorkspaceGUID, G("W2")}});
        for (const char* item : {"Item1", "Item2"})
            Put(item, &IAutoCache_ULB::NewDItem, &IAutoCache_ULB::AddDItems,
                TTexts<IULB_DItem>{{&IULB_DItem::SetDItemId, item}, {&IULB_DItem::SetOwnerWorkspaceGUID, W}});
        // Item1 has two revisions and Item2 one. The names R1w and R2w stand for the "Working"
        // revisions, R1a for revision "A".
        Revision("R1w", "Item1", "CatA", "Working");
        Revision("R1a", "Item1", "CatA", "A");
        Revision("R2w", "Item2", "CatB", "Working");
        Put("PK1", &IAutoCache_ULB::NewParameterKind, &IAutoCache_ULB::AddParameterKinds,
            TTexts<IULB_ParameterKind>{{&IULB_ParameterKind::SetParameterId, "Value"},
                                       {&IULB_ParameterKind::SetOwnerWorkspaceGUID, W}});
        // Ties the parameter kind PK1 to the category, while P1 below ties the same kind to a
        // revision; different queries reach PK1 by these two routes.
        Put("CP1", &IAutoCache_ULB::NewCategoryParameter, &IAutoCache_ULB::AddCategoryParameters,
            TTexts<IULB_CategoryParameter>{{&IULB_CategoryParameter::SetCategoryGUID, G("CatA")},
                                           {&IULB_CategoryParameter::SetParameterTypeGUID, G("PK1")},
                                           {&IULB_CategoryParameter::SetOwnerWorkspaceGUID, W}});
        Put("P1", &IAutoCache_ULB::NewDItemParameter, &IAutoCache_ULB::AddDItemParameters,
            TTexts<IULB_DItemParameter>{{&IULB_DItemParameter::SetDItemRevisionGUID, G("R1a")},
                                        {&IULB_DItemParameter::SetParameterTypeGUID, G("PK1")},
                                        {&IULB_DItemParameter::SetOwnerWorkspaceGUID, W}});
        Folder("F1", "", W);
        // F2 is nested in F1, so a query for top folders must leave it out and a query for the
        // subfolders of F1 must find it.
        Folder("F2", G("F1"), W);
        Folder("FOther", "", G("W2"));
        Put("D1", &IAutoCache_ULB::NewDocument, &IAutoCache_ULB::AddDocuments,
            TTexts<IULB_Document>{{&IULB_Document::SetDocumentID, "DOC-1"}, {&IULB_Document::SetOwnerWorkspaceGUID, W}});
        // The two revisions of D1 lie in different folders, so a query by folder has to look at
        // the revision's folder and return one of them.
        DocumentRevision("DR1w", "F1", "Working");
        DocumentRevision("DR1a", "F2", "A");
        Put("L1", &IAutoCache_ULB::NewDItemDocument, &IAutoCache_ULB::AddDItemDocuments,
            TTexts<IULB_DItemDocument>{{&IULB_DItemDocument::SetDItemRevisionGUID, G("R1a")},
                                       {&IULB_DItemDocument::SetDocumentRevisionGUID, G("DR1a")},
                                       {&IULB_DItemDocument::SetOwnerWorkspaceGUID, W}});
        // The second user's active lock on DR1w. The lock tests depend on this: DR1w is the
        // revision someone else holds, and DR1a is the one without a lock.
        Put("E1", &IAutoCache_ULB::NewDocumentEditRecord, &IAutoCache_ULB::AddDocumentEditRecords,
            TTexts<IULB_DocumentEditRecord>{{&IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, G("DR1w")},
                                            {&IULB_DocumentEditRecord::SetOwnedByGUID, SeedSecondUserGUID},
                                            {&IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, W}},
            [](IULB_DocumentEditRecord* record) { record->SetActive(1); });
        // R1a is the parent and R2w the child, so the BOM query can be tried from both ends of one
        // record.
        Put("B1", &IAutoCache_ULB::NewBomItem, &IAutoCache_ULB::AddBomItems,
            TTexts<IULB_BomItem>{{&IULB_BomItem::SetParentItemGUID, G("R1a")},
                                 {&IULB_BomItem::SetChildItemGUID, G("R2w")},
                                 {&IULB_BomItem::SetOwnerWorkspaceGUID, W}});
        // Suppliers are written without an owner workspace; the refresh of a workspace is expected
        // to bring them all the same.
        Put("S1", &IAutoCache_ULB::NewSupplier, &IAutoCache_ULB::AddSuppliers,
            TTexts<IULB_Supplier>{{&IULB_Supplier::SetSupplierName, "Parts & Co"}});
        // Three items of one supplier, of which the sourcing record below names the first two. A
        // query by supplier must find all three, the sourcing query just SI1 and SI2.
        for (const char* item : {"SI1", "SI2", "SI3"})
            Put(item, &IAutoCache_ULB::NewSupplierItem, &IAutoCache_ULB::AddSupplierItems,
                TTexts<IULB_SupplierItem>{{&IULB_SupplierItem::SetSupplierPartNo, item},
                                          {&IULB_SupplierItem::SetSupplierGUID, G("S1")},
                                          {&IULB_SupplierItem::SetOwnerWorkspaceGUID, W}});
        // Attaches DR1a to a supplier item as well. The document revision is thus used in two
        // ways, by R1a through L1 and by SI1 through A1.
        Put("A1", &IAutoCache_ULB::NewSupplierItemDocument, &IAutoCache_ULB::AddSupplierItemDocuments,
            TTexts<IULB_SupplierItemDocument>{{&IULB_SupplierItemDocument::SetSupplierItemGUID, G("SI1")},
                                              {&IULB_SupplierItemDocument::SetDocumentRevisionGUID, G("DR1a")},
                                              {&IULB_SupplierItemDocument::SetOwnerWorkspaceGUID, W}});
        // Refers to two supplier items through two different fields; the sourcing query has to
        // collect both into one list.
        Put("SR1", &IAutoCache_ULB::NewSourceRelationship, &IAutoCache_ULB::AddSourceRelationships,
            TTexts<IULB_SourceRelationship>{{&IULB_SourceRelationship::SetDItemRevisionGUID, G("R1a")},
                                            {&IULB_SourceRelationship::SetMItemGUID, G("SI1")},
                                            {&IULB_SourceRelationship::SetVItemGUID, G("SI2")},
                                            {&IULB_SourceRelationship::SetOwnerWorkspaceGUID, W}});
        Put("Loc1", &IAutoCache_ULB::NewLocation, &IAutoCache_ULB::AddLocations,
            TTexts<IULB_Location>{{&IULB_Location::SetLocationName, "Shelf"}});
        Put("I1", &IAutoCache_ULB::NewInventoryItem, &IAutoCache_ULB::AddInventoryItems,
            TTexts<IULB_InventoryItem>{{&IULB_InventoryItem::SetDItemRevisionGUID, G("R1a")},
                                       {&IULB_InventoryItem::SetLocationGUID_Now, G("Loc1")},
                                       {&IULB_InventoryItem::SetOwnerWorkspaceGUID, W}});
    }

    // Returns the GUID stored under a name. An unknown name fails the test but lets it go on with
    // an empty string, because a fatal ASSERT cannot be used in a function that returns a value.
    std::string G(const std::string& name) {
        auto found = Names.find(name);
        if (found == Names.end()) ADD_FAILURE() << "no record " << name;
        return found == Names.end() ? std::string() : found->second;
    }
    // Keeps the order of the names, which matters because the tests compare lists element by
    // element.
    std::vector<std::string> Gs(std::initializer_list<const char*> names) {
        std::vector<std::string> guids;
        for (const char* name : names) guids.push_back(G(name));
        return guids;
    }

    template <class I, class TFactory>
    void Put(const std::string& name, TFactory factory, TAdd add, TTexts<I> texts,
             std::type_identity_t<std::function<void(I*)>> more = {}) {
        ComPtr<I> record;
        ASSERT_EQ((ULB.Get()->*factory)(record.Put()), S_OK);
        for (const auto& [setter, value] : texts) ASSERT_EQ((record.Get()->*setter)(WideString(value).c_bstr()), S_OK);
        // For setters that take something other than a BSTR, such as SetActive. The default is an
        // empty function, which tests false and is skipped.
        if (more) more(record.Get());
        TRecorder recorder;
        // The write is asked to wait, so the answer is already in the recorder on the next line
        // and no Pump is needed.
        ASSERT_EQ((ULB.Get()->*add)(1, ListOf({record.Get()}).Get(), nullptr, TRecorder::Callback<IResult_AddUpdateList>(),
                                    &recorder),
                  S_OK);
        auto entries = AddUpdateEntries(recorder.Last().Payload<IResult_AddUpdateList>());
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(entries[0].second) << name;
        // Reached only after a successful write, so Names holds no GUID of a refused record. Using
        // a name twice would replace the earlier GUID without notice.
        Names[name] = entries[0].first;
    }
    // Also derives the full item id from both parts: "Item1" and "A" give "Item1-A". The item and
    // the category must have been written before.
    void Revision(const char* name, const char* item, const char* category, const char* revision) {
        Put(name, &IAutoCache_ULB::NewDItemRevision, &IAutoCache_ULB::AddDItemRevisions,
            TTexts<IULB_DItemRevision>{{&IULB_DItemRevision::SetDItemGUID, G(item)},
                                       {&IULB_DItemRevision::SetCategoryGUID, G(category)},
                                       {&IULB_DItemRevision::SetRevisionId, revision},
                                       {&IULB_DItemRevision::SetFullItemId, std::string(item) + "-" + revision},
                                       {&IULB_DItemRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID}});
    }
    // The workspace serves both as the folder's workspace and as its owner. The parent is a GUID,
    // not a name, so callers translate it with G first.
    void Folder(const char* name, const std::string& parent, const std::string& workspace) {
        Put(name, &IAutoCache_ULB::NewDocumentFolder, &IAutoCache_ULB::AddDocumentFolders,
            TTexts<IULB_DocumentFolder>{{&IULB_DocumentFolder::SetDocumentFolderName, name},
                                        {&IULB_DocumentFolder::SetParentDocumentFolderGUID, parent},
                                        {&IULB_DocumentFolder::SetWorkspaceGUID, workspace},
                                        {&IULB_DocumentFolder::SetOwnerWorkspaceGUID, workspace}});
    }
    // Each revision made here belongs to D1, which therefore has to be written first; folder is a
    // name and is resolved here.
    void DocumentRevision(const char* name, const char* folder, const char* revision) {
        Put(name, &IAutoCache_ULB::NewDocumentRevision, &IAutoCache_ULB::AddDocumentRevisions,
            TTexts<IULB_DocumentRevision>{{&IULB_DocumentRevision::SetDocumentGUID, G("D1")},
                                          {&IULB_DocumentRevision::SetDocumentFolderGUID, G(folder)},
                                          {&IULB_DocumentRevision::SetRevisionId, revision},
                                          {&IULB_DocumentRevision::SetTitle, std::string("Datasheet ") + revision},
                                          {&IULB_DocumentRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID}});
    }

    // From a record's short name to the GUID answered for it. It is filled anew for each test,
    // since each test has its own fixture object.
    std::map<std::string, std::string> Names;
};

// One query and what it should answer. The cases are built before any fixture exists, so they
// cannot hold GUIDs: Send receives the fixture to look them up when it runs, and Expected holds
// names. Expected has one inner list for each payload type of the callback, in the same order.
struct TQueryCase {
    const char* Name;
    std::function<HRESULT(PortalQueries&, TRecorder&)> Send;
    std::vector<std::vector<const char*>> Expected;
};

// Joins the library to the parameter, so that SetUp writes the library afresh for each case.
class PortalQueriesAnswer : public PortalQueries, public ::testing::WithParamInterface<TQueryCase> {};

// Puts the wide string into a list of the thread that is not emptied, whereas a temporary
// WideString would end with its statement.
BSTR B(const std::string& text) {
    static thread_local std::vector<WideString> keep;
    keep.emplace_back(text);
    return keep.back().c_bstr();
}

// Sends the query of one case and expects the same records twice, first from the snapshot and then
// from the store. They agree because the library was written through the cache, so the snapshot
// already holds what the store does.
TEST_P(PortalQueriesAnswer, TheRecordsOfTheViewFromTheSnapshotAndFromTheStore) {
    TRecorder recorder;
    ASSERT_EQ(GetParam().Send(*this, recorder), S_OK);
    Pump();
    // Fatal, because with fewer deliveries the loop below would pass without having checked both
    // sources.
    ASSERT_EQ(recorder.Count(), 2u);
    std::vector<std::vector<std::string>> expected;
    for (const auto& list : GetParam().Expected) {
        expected.emplace_back();
        // Names can be translated now that SetUp has run. A list without names stays in place as
        // an empty list, so the number of payloads is compared too.
        for (const char* name : list) expected.back().push_back(G(name));
    }
    for (const TDelivery& delivery : recorder.Deliveries) {
        // The comparison covers the order within each list as well as its content; the names in a
        // case must stand in the order the query answers.
        EXPECT_EQ(delivery.Lists, expected) << delivery.Text;
        for (bool success : delivery.Succeeded) EXPECT_TRUE(success);
    }
}

// A short form for the cases below. The order of the types decides which list of a delivery holds
// which kind of record.
template <class... P>
TPortalCallbackOf<P...> CB() {
    return TRecorder::Callback<P...>();
}

// A new case needs a name that is unique and made of letters, digits or underscores, because the
// last argument turns it into the name of the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalQueriesAnswer,
    ::testing::Values(
        TQueryCase{"BriefDataForCategory",
                   [](PortalQueries& t, TRecorder& r) {
                       // Item1 is listed once though both revisions belong to it. The link, the
                       // document revision and the inventory item all come from R1a, as R1w has
                       // none.
                       return t.ULB->GetDItemRevisionBriefDataForCategory(
                           B(t.G("CatA")),
                           CB<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                              IResult_GetULB_DocumentRevisions, IResult_GetULB_InventoryItems>(),
                           &r, nullptr);
                   },
                   {{"R1w", "R1a"}, {"Item1"}, {"L1"}, {"DR1a"}, {"I1"}}},
        TQueryCase{"RevisionsAndDocumentsForWorkspace",
                   [](PortalQueries& t, TRecorder& r) {
                       // DR1w is in the answer though no item links to it, so document revisions
                       // are chosen by workspace and not by following L1.
                       return t.ULB->GetDItemRevisionsAndDocumentRevisionsForWorkspace(
                           B(SeedWorkspaceGUID),
                           CB<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                              IResult_GetULB_DocumentRevisions>(),
                           &r, nullptr, 0.0);
                   },
                   {{"R1w", "R1a", "R2w"}, {"Item1", "Item2"}, {"L1"}, {"DR1w", "DR1a"}}},
        TQueryCase{"RevisionsForDItem",
                   [](PortalQueries& t, TRecorder& r) {
                       return t.ULB->GetDItemRevisionsForDItem(B(t.G("Item1")), CB<IResult_GetULB_DItemRevisions>(), &r,
                                                               nullptr);
                   },
                   {{"R1w", "R1a"}}},
        TQueryCase{"RevisionsForDItemNamedByOneOfItsRevisions",
                   [](PortalQueries& t, TRecorder& r) {
                       // The GUID given is that of a revision, not of an item. The query has to
                       // step from R1w to Item1 and then answer as in the case before.
                       return t.ULB->GetDItemRevisionsForDItem(B(t.G("R1w")), CB<IResult_GetULB_DItemRevisions>(), &r,
                                                               nullptr);
                   },
                   {{"R1w", "R1a"}}},
        TQueryCase{"ParametersAndDocumentsForRevision",
                   [](PortalQueries& t, TRecorder& r) {
                       // Each list leads to the next: P1 gives its kind PK1, while L1 gives the
                       // revision DR1a and that gives the document D1.
                       return t.ULB->GetParametersAndDocumentRevisionsForDItemRevision(
                           B(t.G("R1a")),
                           CB<IResult_GetULB_DItemParameters, IResult_GetULB_ParameterKinds, IResult_GetULB_DItemDocuments,
                              IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>(),
                           &r, nullptr);
                   },
                   {{"P1"}, {"PK1"}, {"L1"}, {"DR1a"}, {"D1"}}},
        TQueryCase{"BomOfAParent",
                   [](PortalQueries& t, TRecorder& r) {
                       // The second list holds the other end of the BOM record, so R1a itself is
                       // not in it.
                       return t.ULB->GetBomParentsAndChildrenForDItemRevision(
                           B(t.G("R1a")), CB<IResult_GetULB_BomItems, IResult_GetULB_DItemRevisions>(), &r, nullptr);
                   },
                   {{"B1"}, {"R2w"}}},
        TQueryCase{"BomOfAChild",
                   [](PortalQueries& t, TRecorder& r) {
                       // The same record B1 seen from the child; now the parent R1a is the other
                       // end.
                       return t.ULB->GetBomParentsAndChildrenForDItemRevision(
                           B(t.G("R2w")), CB<IResult_GetULB_BomItems, IResult_GetULB_DItemRevisions>(), &r, nullptr);
                   },
                   {{"B1"}, {"R1a"}}},
        TQueryCase{"Sourcing",
                   [](PortalQueries& t, TRecorder& r) {
                       // SR1 leads to SI1 and SI2, and these share the supplier S1, which must
                       // appear once. The documents come by way of A1, which hangs on SI1.
                       return t.ULB->GetSourcingForDItemRevision(
                           B(t.G("R1a")),
                           CB<IResult_GetULB_SourceRelationships, IResult_GetULB_SupplierItems, IResult_GetULB_Suppliers,
                              IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions,
                              IResult_GetULB_Documents>(),
                           &r, nullptr);
                   },
                   {{"SR1"}, {"SI1", "SI2"}, {"S1"}, {"A1"}, {"DR1a"}, {"D1"}}},
        TQueryCase{"Inventory",
                   [](PortalQueries& t, TRecorder& r) {
                       // The location is reached through the inventory item's present location,
                       // not through the revision.
                       return t.ULB->GetInventoryForDItemRevision(
                           B(t.G("R1a")), CB<IResult_GetULB_InventoryItems, IResult_GetULB_Locations>(), &r, nullptr);
                   },
                   {{"I1"}, {"Loc1"}}},
        TQueryCase{"RevisionsForRevision",
                   [](PortalQueries& t, TRecorder& r) {
                       // Goes up from R1a to its item and down again to all revisions of that
                       // item, including the one asked about.
                       return t.ULB->GetDItemRevisionsForDItemRevision(
                           B(t.G("R1a")), CB<IResult_GetULB_DItems, IResult_GetULB_DItemRevisions>(), &r, nullptr);
                   },
                   {{"Item1"}, {"R1w", "R1a"}}},
        TQueryCase{"AllCategoriesAndFolders",
                   [](PortalQueries& t, TRecorder& r) {
                       // This query takes no workspace, so the records of W2 are expected next to
                       // those of the seed workspace.
                       return t.ULB->GetAllCategoriesAndDocumentFolders(
                           CB<IResult_GetULB_Categories, IResult_GetULB_DocumentFolders>(), &r, nullptr);
                   },
                   {{"CatA", "CatB", "CatOther"}, {"F1", "F2", "FOther"}}},
        TQueryCase{"DocumentsOfAFolder",
                   [](PortalQueries& t, TRecorder& r) {
                       // DR1w is left out: it belongs to the same document but lies in F1, the
                       // parent of the folder asked for.
                       return t.ULB->GetDocumentRevisionDataForDocumentFolder(
                           B(t.G("F2")), CB<IResult_GetULB_Documents, IResult_GetULB_DocumentRevisions>(), &r, nullptr);
                   },
                   {{"D1"}, {"DR1a"}}},
        TQueryCase{"TopFoldersOfAWorkspace",
                   [](PortalQueries& t, TRecorder& r) {
                       // F2 is left out because it lies in F1, and FOther because it belongs to
                       // W2.
                       return t.ULB->GetDocumentFoldersForWorkspaceOrParentFolder(
                           B(SeedWorkspaceGUID), B(""), CB<IResult_GetULB_DocumentFolders>(), &r, nullptr);
                   },
                   {{"F1"}}},
        TQueryCase{"SubfoldersOfAFolder",
                   [](PortalQueries& t, TRecorder& r) {
                       return t.ULB->GetDocumentFoldersForWorkspaceOrParentFolder(
                           B(SeedWorkspaceGUID), B(t.G("F1")), CB<IResult_GetULB_DocumentFolders>(), &r, nullptr);
                   },
                   {{"F2"}}},
        TQueryCase{"RevisionsOfADocument",
                   [](PortalQueries& t, TRecorder& r) {
                       // The edit records are those of any revision of the document; E1 is here
                       // because of DR1w.
                       return t.ULB->GetDocumentRevisionsForDocument(
                           B(t.G("D1")), CB<IResult_GetULB_DocumentRevisions, IResult_GetULB_DocumentEditRecords>(), &r,
                           nullptr);
                   },
                   {{"DR1w", "DR1a"}, {"E1"}}},
        TQueryCase{"UsageOfADocumentRevision",
                   [](PortalQueries& t, TRecorder& r) {
                       // Follows both uses of the revision: L1 to R1a and its item, and A1 to SI1
                       // and its supplier. R1w is absent though it belongs to the same item, since
                       // it has no link to the document.
                       return t.ULB->GetDocumentRevisionUsage(
                           B(t.G("DR1a")),
                           CB<IResult_GetULB_DItemRevisions, IResult_GetULB_DItemDocuments, IResult_GetULB_DItems,
                              IResult_GetULB_SupplierItems, IResult_GetULB_SupplierItemDocuments, IResult_GetULB_Suppliers>(),
                           &r, nullptr);
                   },
                   {{"R1a"}, {"L1"}, {"Item1"}, {"SI1"}, {"A1"}, {"S1"}}},
        TQueryCase{"CategoryParameters",
                   [](PortalQueries& t, TRecorder& r) {
                       return t.ULB->GetCategoryParametersForCategory(
                           B(t.G("CatA")), CB<IResult_GetULB_CategoryParameters, IResult_GetULB_ParameterKinds>(), &r,
                           nullptr);
                   },
                   {{"CP1"}, {"PK1"}}},
        TQueryCase{"CategoriesOfAWorkspace",
                   [](PortalQueries& t, TRecorder& r) {
                       // Asks for the second workspace, so the categories of the seed workspace
                       // must not appear.
                       return t.ULB->GetCategoriesForWorkspace(B(t.G("W2")), CB<IResult_GetULB_Categories>(), &r, nullptr);
                   },
                   {{"CatOther"}}},
        TQueryCase{"SubcategoriesAndRevisions",
                   [](PortalQueries& t, TRecorder& r) {
                       // The subcategory itself is listed but its revision R2w is not; the
                       // revisions are those directly in CatA.
                       return t.ULB->GetSubcategoriesAndDItemRevisionsForCategory(
                           B(t.G("CatA")), CB<IResult_GetULB_Categories, IResult_GetULB_DItemRevisions>(), &r, nullptr);
                   },
                   {{"CatB"}, {"R1w", "R1a"}}},
        TQueryCase{"SupplierItemsOfASupplier",
                   [](PortalQueries& t, TRecorder& r) {
                       return t.ULB->GetSupplierItemsForSupplier(B(t.G("S1")), CB<IResult_GetULB_SupplierItems>(), &r,
                                                                 nullptr);
                   },
                   {{"SI1", "SI2", "SI3"}}},
        TQueryCase{"DocumentsOfASupplierItem",
                   [](PortalQueries& t, TRecorder& r) {
                       // Starts from the supplier item and so finds the document through A1; the
                       // link L1 from R1a plays no part and is not in the answer.
                       return t.ULB->GetDocumentRevisionsForSupplierItem(
                           B(t.G("SI1")),
                           CB<IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions,
                              IResult_GetULB_Documents>(),
                           &r, nullptr);
                   },
                   {{"A1"}, {"DR1a"}, {"D1"}}},
        TQueryCase{"NothingForAnUnknownGUID",
                   [](PortalQueries& t, TRecorder& r) {
                       // A GUID that no record of the library has is not an error: both deliveries
                       // succeed and still carry all six payloads, each with an empty list.
                       return t.ULB->GetSourcingForDItemRevision(
                           B("0BADF00D-0000-4000-8000-000000000000"),
                           CB<IResult_GetULB_SourceRelationships, IResult_GetULB_SupplierItems, IResult_GetULB_Suppliers,
                              IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions,
                              IResult_GetULB_Documents>(),
                           &r, nullptr);
                   },
                   {{}, {}, {}, {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A revision added behind the cache's back shows the difference between the two deliveries: the
// first lacks it, the second has it, and afterwards the snapshot knows it too.
TEST_F(PortalQueries, TheStoresAnswerBringsInWhatAnotherProcessWrote) {
    ComPtr<IULB_DItemRevision> revision;
    ASSERT_EQ(ULB->NewDItemRevision(revision.Put()), S_OK);
    revision->SetDItemGUID(WideString(G("Item2")).c_bstr());
    revision->SetRevisionId(WideString("A").c_bstr());
    BSTR added = nullptr;
    // Goes to the store without passing through the cache, as a write by another process would.
    ASSERT_EQ(Hooks->ExternalAdd(WideString("ULB_DItemRevision").c_bstr(), revision.Get(), &added), S_OK);
    const std::string guid = Utf8(added);
    ComPtr<IULB_DItemRevision> found;
    // Looking up an unknown GUID succeeds and leaves the pointer null, so the result code alone
    // does not tell whether a record was found.
    ASSERT_EQ(ULB->GetDItemRevision(WideString(guid).c_bstr(), found.Put()), S_OK);
    EXPECT_FALSE(found) << "the snapshot does not know of it yet";

    TRecorder recorder;
    ASSERT_EQ(ULB->GetDItemRevisionsForDItem(WideString(G("Item2")).c_bstr(), CB<IResult_GetULB_DItemRevisions>(),
                                             &recorder, nullptr),
              S_OK);
    Pump();
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[0].Lists[0], Gs({"R2w"})) << "Cache results";
    // The new revision follows R2w, which was written earlier.
    EXPECT_EQ(recorder.Deliveries[1].Lists[0], (std::vector<std::string>{G("R2w"), guid}));
    // The query was enough to put the record into the snapshot; no refresh of the workspace was
    // needed.
    ASSERT_EQ(ULB->GetDItemRevision(WideString(guid).c_bstr(), found.Put()), S_OK);
    EXPECT_TRUE(found);
}

// Makes the store's side of one query fail. The caller still gets both deliveries, and the failure
// is told in the payloads and not by the result code of the call.
TEST_F(PortalQueries, AFailedQueryAnswersItsPayloadsWithTheMessage) {
    ASSERT_EQ(Hooks->SetFailure(WideString("GetInventoryForDItemRevision").c_bstr(), -1, WideString("offline").c_bstr(), 1),
              S_OK);
    TRecorder recorder;
    ASSERT_EQ(ULB->GetInventoryForDItemRevision(WideString(G("R1a")).c_bstr(),
                                                CB<IResult_GetULB_InventoryItems, IResult_GetULB_Locations>(), &recorder,
                                                nullptr),
              S_OK);
    Pump();
    ASSERT_EQ(recorder.Count(), 2u);
    // The snapshot's answer does not depend on the store and succeeds as usual.
    EXPECT_EQ(recorder.Deliveries[0].Succeeded, (std::vector<bool>{true, true}));
    // Each payload is marked as failed, not just the first, so a receiver can look at any one of
    // them. The message is then read from the second.
    EXPECT_EQ(recorder.Deliveries[1].Succeeded, (std::vector<bool>{false, false}));
    EXPECT_EQ(MessageOf(recorder.Deliveries[1].Payload<IResult_GetULB_Locations>(1)), "offline");
}

// --- the whole library of a workspace ---

class PortalUniverse : public PortalQueries {
public:
    // Runs a refresh to its end. With flag 0 changes are applied to the records already held, with
    // 1 the records are read anew and replaced. The callback points at the local recorder, so both
    // deliveries have to arrive in Pump, before the return.
    TRecorder Refresh(const std::string& workspace, TPortalBoolean flag = 0) {
        TRecorder recorder;
        EXPECT_EQ(ULB->RefreshULB_Universe(WideString(workspace).c_bstr(),
                                           CB<IResult_ULB_Records, IResult_ULB_DeleteRecords>(), &recorder, nullptr, flag),
                  S_OK);
        Pump();
        EXPECT_EQ(recorder.Count(), 2u);
        return recorder;
    }
    // Reads the GUIDs of one kind of record from the first payload of a refresh. A member that is
    // not set counts as an empty list.
    template <class IQuery>
    std::vector<std::string> Member(const TDelivery& delivery, HRESULT (IResult_ULB_Records::*getter)(IQuery**)) {
        ComPtr<IQuery> member;
        EXPECT_EQ((delivery.Payload<IResult_ULB_Records>(0)->*getter)(member.Put()), S_OK);
        return member ? RecordGUIDs(member.Get()) : std::vector<std::string>{};
    }
    // The counterpart for the second payload, which tells of deletions. The success flag of each
    // entry is dropped and only the GUIDs are compared.
    std::vector<std::string> Deleted(const TDelivery& delivery,
                                     HRESULT (IResult_ULB_DeleteRecords::*getter)(IResult_DeleteRecords**)) {
        ComPtr<IResult_DeleteRecords> member;
        EXPECT_EQ((delivery.Payload<IResult_ULB_DeleteRecords>(1)->*getter)(member.Put()), S_OK);
        std::vector<std::string> guids;
        for (const auto& [guid, success] : DeleteEntries(member.Get()))
            guids.push_back(guid);
        return guids;
    }
};

TEST_F(PortalUniverse, HoldsTheWorkspacesRecordsAndEveryWorkspace) {
    TRecorder recorder = Refresh(SeedWorkspaceGUID);
    // Both deliveries must pass the same checks, since nothing was written outside the cache.
    for (const TDelivery& delivery : recorder.Deliveries) {
        EXPECT_TRUE(SuccessOf(delivery.Payload<IResult_ULB_Records>(0)));
        // Workspaces are the exception to the filter: W2 is listed though the refresh is for W,
        // while its category and its folder are missing from the lists below.
        EXPECT_EQ(Member(delivery, &IResult_ULB_Records::GetWorkspaces), (std::vector<std::string>{G("W"), G("W2")}));
        EXPECT_EQ(Member(delivery, &IResult_ULB_Records::GetCategories), Gs({"CatA", "CatB"}));
        EXPECT_EQ(Member(delivery, &IResult_ULB_Records::GetDocumentFolders), Gs({"F1", "F2"}));
        EXPECT_EQ(Member(delivery, &IResult_ULB_Records::GetSuppliers), Gs({"S1"})) << "suppliers belong to no workspace";
        EXPECT_EQ(Deleted(delivery, &IResult_ULB_DeleteRecords::GetDeletedCategories), std::vector<std::string>{});
    }
    EXPECT_EQ(recorder.Deliveries[0].Text, "Cache results");
}

// Deletions by another process are reported by the first refresh that notices them and not
// repeated by the next.
TEST_F(PortalUniverse, TellsWhatAnotherProcessDeletedOnce) {
    ASSERT_EQ(Hooks->ExternalDelete(WideString("ULB_Category").c_bstr(), WideString(G("CatB")).c_bstr()), S_OK);
    ASSERT_EQ(Hooks->ExternalDelete(WideString("ULB_Workspace").c_bstr(), WideString(G("W2")).c_bstr()), S_OK);
    // The snapshot still has the category, as nothing has told the cache of the deletion so far.
    EXPECT_TRUE(Category(G("CatB")));
    TRecorder first = Refresh(SeedWorkspaceGUID);
    // The first delivery is taken from the snapshot before the store is heard, so it cannot know
    // of the deletion.
    EXPECT_EQ(Deleted(first.Deliveries[0], &IResult_ULB_DeleteRecords::GetDeletedCategories), std::vector<std::string>{});
    EXPECT_EQ(Deleted(first.Deliveries[1], &IResult_ULB_DeleteRecords::GetDeletedCategories), Gs({"CatB"}));
    // The deletion of W2 is told although the refresh asked for the other workspace.
    EXPECT_EQ(Deleted(first.Deliveries[1], &IResult_ULB_DeleteRecords::GetDeletedWorkspaces), Gs({"W2"}));
    EXPECT_EQ(Member(first.Deliveries[1], &IResult_ULB_Records::GetCategories), Gs({"CatA"}));
    // The refresh also took the record out of the snapshot, so a later lookup finds nothing.
    EXPECT_FALSE(Category(G("CatB")));
    TRecorder second = Refresh(SeedWorkspaceGUID);
    // CatB left the snapshot with the first refresh, so there is nothing more to tell.
    EXPECT_EQ(Deleted(second.Deliveries[1], &IResult_ULB_DeleteRecords::GetDeletedCategories), std::vector<std::string>{});
}

// Pins down what a full refresh means for a pointer obtained earlier: it goes on referring to the
// old record, which is no longer the one in the snapshot.
TEST_F(PortalUniverse, AFullRefreshReadsEveryRecordAnew) {
    ComPtr<IULB_Category> held = Category(G("CatA"));
    ComPtr<IPortalObject> copy;
    ASSERT_EQ(held->Clone(copy.Put()), S_OK);
    // The change is made on a clone, so that the held record still says "A" and the new name can
    // reach the cache only by way of the store.
    copy.As<IULB_Category>()->SetCategoryName(WideString("Renamed elsewhere").c_bstr());
    ASSERT_EQ(Hooks->ExternalUpdate(WideString("ULB_Category").c_bstr(), copy.Get()), S_OK);
    Refresh(SeedWorkspaceGUID, 1);
    ComPtr<IULB_Category> fresh = Category(G("CatA"));
    EXPECT_EQ(Text(fresh.Get(), &IULB_Category::GetCategoryName), "Renamed elsewhere");
    EXPECT_NE(fresh.Get(), held.Get()) << "a full refresh makes new records";
    // The old record is left as it was. Code that keeps records across a full refresh has to look
    // them up again to see changes.
    EXPECT_EQ(Text(held.Get(), &IULB_Category::GetCategoryName), "A");
}

// The opposite of the full refresh: with flag 0 the record keeps its identity and is changed in
// place, so a pointer obtained before the refresh sees the new name.
TEST_F(PortalUniverse, AChangeRefreshUpdatesTheHeldRecord) {
    ComPtr<IULB_Category> held = Category(G("CatA"));
    ComPtr<IPortalObject> copy;
    ASSERT_EQ(held->Clone(copy.Put()), S_OK);
    copy.As<IULB_Category>()->SetCategoryName(WideString("Renamed elsewhere").c_bstr());
    ASSERT_EQ(Hooks->ExternalUpdate(WideString("ULB_Category").c_bstr(), copy.Get()), S_OK);
    Refresh(SeedWorkspaceGUID);
    EXPECT_EQ(Category(G("CatA")).Get(), held.Get());
    EXPECT_EQ(Text(held.Get(), &IULB_Category::GetCategoryName), "Renamed elsewhere");
}

// --- locks ---

class PortalLocks : public PortalQueries {
public:
    // Sends a lock (1) or unlock (0) request and waits for both answers. A refusal is not an error
    // of the call, so S_OK is expected even then and the tests look at the second delivery. The
    // time passed here is the one a new lock shows as its time retrieved.
    TRecorder Lock(TPortalBoolean lock, int32_t value, const std::string& revision) {
        TRecorder recorder;
        EXPECT_EQ(ULB->LockDocumentRevisions(lock, value, WideString(revision).c_bstr(), 45000.5,
                                             CB<IResult_GetULB_DocumentEditRecords>(), &recorder, nullptr),
                  S_OK);
        Pump();
        EXPECT_EQ(recorder.Count(), 2u);
        return recorder;
    }
    struct TLock {
        std::string Owner;
        bool Active;
    };
    // A delivery holds GUIDs, so owner and state are looked up in the cache at the moment of this
    // call. Call it before the next Lock on the same revision, or it shows the later state.
    std::vector<TLock> Locks(const TDelivery& delivery) {
        std::vector<TLock> locks;
        for (const std::string& guid : delivery.Lists.at(0)) {
            ComPtr<IULB_DocumentEditRecord> record;
            EXPECT_EQ(ULB->GetDocumentEditRecord(WideString(guid).c_bstr(), record.Put()), S_OK);
            locks.push_back({Text(record.Get(), &IULB_DocumentEditRecord::GetOwnedByGUID),
                             Value(record.Get(), &IULB_DocumentEditRecord::GetActive) == 1});
        }
        return locks;
    }
};

// Uses DR1a, which has no edit record in the library, and takes it through locking, locking again
// and unlocking.
TEST_F(PortalLocks, LockAndUnlockByTheSignedInUser) {
    TRecorder locked = Lock(1, 0, G("DR1a"));
    EXPECT_TRUE(locked.Deliveries[0].Lists[0].empty()) << "Cache results: no lock yet";
    auto locks = Locks(locked.Deliveries[1]);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].Owner, SeedUserGUID);
    EXPECT_TRUE(locks[0].Active);
    ComPtr<IULB_DocumentEditRecord> record;
    ASSERT_EQ(ULB->GetDocumentEditRecord(WideString(locked.Deliveries[1].Lists[0][0]).c_bstr(), record.Put()), S_OK);
    // The time given to the request ends up in the new record.
    EXPECT_DOUBLE_EQ(Value(record.Get(), &IULB_DocumentEditRecord::GetTimeRetrieved), 45000.5);

    EXPECT_EQ(Locks(Lock(1, 0, G("DR1a")).Deliveries[1]).size(), 1u) << "locking again adds no second lock";
    // Unlocking keeps the record and clears its active flag, so the list still has one entry
    // afterwards.
    locks = Locks(Lock(0, 0, G("DR1a")).Deliveries[1]);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_FALSE(locks[0].Active);
}

// DR1w is held by the second user through E1. With value 0 the request is refused, with value 1
// the lock changes hands.
TEST_F(PortalLocks, AnotherUsersLockHoldsUnlessValueOneTakesIt) {
    TRecorder refused = Lock(1, 0, G("DR1w"));
    EXPECT_EQ(refused.Deliveries[1].Succeeded, std::vector<bool>{false});
    // The test looks for the holder's GUID within the message and leaves the rest of the wording
    // open.
    EXPECT_NE(MessageOf(refused.Deliveries[1].Payload<IResult_GetULB_DocumentEditRecords>()).find(SeedSecondUserGUID),
              std::string::npos);
    TRecorder taken = Lock(1, 1, G("DR1w"));
    auto locks = Locks(taken.Deliveries[1]);
    // Both records remain: the second user's lock, now inactive, and after it the new active one
    // of the signed-in user. Active locks must therefore be counted by their flag, not by the
    // number of records.
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].Owner, SeedSecondUserGUID);
    EXPECT_FALSE(locks[0].Active);
    EXPECT_EQ(locks[1].Owner, SeedUserGUID);
    EXPECT_TRUE(locks[1].Active);
}

TEST_F(PortalLocks, LockingIsAWriteThatNeedsASignedInUser) {
    // Signing out comes after SetUp, whose writes are already done by then.
    ASSERT_EQ(Portal->SignOut(), S_OK);
    TRecorder recorder = Lock(1, 0, G("DR1a"));
    // The request is still accepted and answered twice; the missing sign-in shows in the second
    // delivery as a failed payload with its message.
    EXPECT_EQ(recorder.Deliveries[1].Succeeded, std::vector<bool>{false});
    EXPECT_EQ(MessageOf(recorder.Deliveries[1].Payload<IResult_GetULB_DocumentEditRecords>()),
              "Not signed in to the portal.");
}

}  // namespace
}  // namespace velmora::test
