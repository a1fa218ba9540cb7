// The add updates of the fixture library, executed in sort-key order into an empty workspace
// against the portal-cache stand-in and the local S3 server; failures at each request kind; the
// kinds' names, keys, descriptions and record links.
#include "tests/src/import/ImportTesting.h"

namespace velmora::test {
namespace {

// Indexes revisions by filename so that tests need not depend on snapshot order. Two revisions
// with one filename would leave the later one, and the ComPtr copies hold a reference to the
// records for as long as the map lives.
std::map<std::string, ComPtr<IULB_DocumentRevision>> RevisionsByFilename(
    const std::vector<ComPtr<IULB_DocumentRevision>>& Revisions) {
    std::map<std::string, ComPtr<IULB_DocumentRevision>> byName;
    for (const auto& revision : Revisions) byName[Text(revision.Get(), &IULB_DocumentRevision::GetFilename)] = revision;
    return byName;
}

TEST_F(ImportTest, TheFixturesAddsLeaveExactlyTheLibraryInAnEmptyWorkspace) {
    LoadFixture();
    ProposeAdds();
    // ExecuteAll returns the texts of the updates that failed, so an empty list means that every
    // proposed add went through.
    EXPECT_EQ(std::vector<std::string>(), ExecuteAll());

    // Categories, their kinds and category parameters.
    const auto categories = InDelta<IULB_Category>();
    // An assertion, because the lines below index both records. They also rely on the parent
    // category coming before its child in the snapshot.
    ASSERT_EQ(2u, categories.size());
    const std::string resistors = GUIDOf(categories[0].Get());
    EXPECT_EQ("Resistors", Text(categories[0].Get(), &IULB_Category::GetCategoryName));
    EXPECT_EQ("RES", Text(categories[0].Get(), &IULB_Category::GetPrefix));
    EXPECT_EQ(Delta, Text(categories[0].Get(), &IULB_Category::GetWorkspaceGUID));
    EXPECT_EQ("Chip", Text(categories[1].Get(), &IULB_Category::GetCategoryName));
    EXPECT_EQ(resistors, Text(categories[1].Get(), &IULB_Category::GetParentCategoryGUID));
    std::map<std::string, std::string> kinds;
    for (const auto& kind : InDelta<IULB_ParameterKind>())
        kinds[Text(kind.Get(), &IULB_ParameterKind::GetParameterId)] = Text(kind.Get(), &IULB_ParameterKind::GetValues);
    // A kind without a list of values has an empty text, as Power does; Tolerance carries its two
    // choices joined by a comma.
    EXPECT_EQ((std::map<std::string, std::string>{{"Power", ""}, {"Tolerance", "1%,5%"}}), kinds);
    const auto categoryParameters = InDelta<IULB_CategoryParameter>();
    // Both belong to Resistors, so the child category Chip gets no parameter records of its own.
    ASSERT_EQ(2u, categoryParameters.size());
    for (const auto& parameter : categoryParameters)
        EXPECT_EQ(resistors, Text(parameter.Get(), &IULB_CategoryParameter::GetCategoryGUID));

    // Folders, parents first.
    std::map<std::string, std::string> parentOf, guidOf;
    // Two maps are filled because a folder stores its parent as a GUID, while the expectations are
    // written with names. Folder names are unique in the fixture, so a name is enough as the key.
    for (const auto& folder : InDelta<IULB_DocumentFolder>()) {
        const std::string name = Text(folder.Get(), &IULB_DocumentFolder::GetDocumentFolderName);
        guidOf[name] = GUIDOf(folder.Get());
        const std::string parent = Text(folder.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID);
        parentOf[name] = parent;
        if (parent.empty()) {
            EXPECT_EQ(Delta, Text(folder.Get(), &IULB_DocumentFolder::GetWorkspaceGUID)) << name;
        }
    }
    // The six are Datasheets, A, B, .SVN, PCB Footprints and Schematic Symbols.
    EXPECT_EQ(6u, parentOf.size());
    EXPECT_EQ("", parentOf["Datasheets"]);
    EXPECT_EQ(guidOf["Datasheets"], parentOf["A"]);
    // With the line above this proves the chain Datasheets, A, B: a nested path becomes one record
    // for each level, linked by GUID.
    EXPECT_EQ(guidOf["A"], parentOf["B"]);
    EXPECT_EQ(guidOf["Datasheets"], parentOf[".SVN"]);
    EXPECT_EQ("", parentOf["PCB Footprints"]);
    EXPECT_EQ("", parentOf["Schematic Symbols"]);

    // The supplier, the documents with their stored files, the supplier item and its document.
    ComPtr<IULB_Supplier> supplier;
    // Suppliers are shared between workspaces, so this one is asked for by name and not read from
    // the workspace's own records.
    ULB->GetSupplierByName(WideString("Texas Instruments").c_bstr(), supplier.Put());
    ASSERT_TRUE(supplier);
    const auto revisions = RevisionsByFilename(InDelta<IULB_DocumentRevision>());
    // The map sorts by bytes, which puts capitals before small letters; that is why ds1.pdf comes
    // last.
    ASSERT_EQ((std::vector<std::string>{"RES.SYMLIB", "SOT23_5.FPLIB", "ds1.pdf"}),
              ([&] {
                  std::vector<std::string> names;
                  for (const auto& [name, revision] : revisions) names.push_back(name);
                  return names;
              }()));
    for (const auto& [name, revision] : revisions) {
        SCOPED_TRACE(name);
        EXPECT_EQ("Working", Text(revision.Get(), &IULB_DocumentRevision::GetRevisionId));
        // The title is the filename up to its last dot, so SOT23_5.FPLIB gives SOT23_5.
        EXPECT_EQ(name.substr(0, name.rfind('.')), Text(revision.Get(), &IULB_DocumentRevision::GetTitle));
        // The stored object's key is the workspace's prefix and the revision's GUID. Comparing the
        // whole content with the local file shows that the right file went up under the right
        // revision.
        EXPECT_EQ(TTempFolder::Read(Library->FindFile(name)->Path), FetchObject("delta/" + GUIDOf(revision.Get())));
    }
    // The file belongs to the deepest folder of its path, B, and not to the top folder Datasheets.
    EXPECT_EQ(guidOf["B"], Text(revisions.at("ds1.pdf").Get(), &IULB_DocumentRevision::GetDocumentFolderGUID));
    // One upload for each of the three documents; a file sent twice would raise the number.
    EXPECT_EQ(3u, Requests("PUT"));
    const auto supplierItems = InDelta<IULB_SupplierItem>();
    ASSERT_EQ(1u, supplierItems.size());
    IULB_SupplierItem* ti100 = supplierItems[0].Get();
    EXPECT_EQ("TI-100", Text(ti100, &IULB_SupplierItem::GetSupplierPartNo));
    EXPECT_EQ("MI-1", Text(ti100, &IULB_SupplierItem::GetMItemID));
    EXPECT_EQ(GUIDOf(supplier.Get()), Text(ti100, &IULB_SupplierItem::GetSupplierGUID));
    // Starts at 0 so that the check for 1 cannot pass on a value the getter did not write.
    TPortalBoolean rohs = 0;
    ti100->GetROHS(&rohs);
    EXPECT_EQ(1, rohs);
    const auto itemDocuments = InDelta<IULB_SupplierItemDocument>();
    ASSERT_EQ(1u, itemDocuments.size());
    EXPECT_EQ(GUIDOf(revisions.at("ds1.pdf").Get()),
              Text(itemDocuments[0].Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID));

    // The design item, its working revision, links, parameters and relationship.
    const auto items = InDelta<IULB_DItem>();
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("RES0001", Text(items[0].Get(), &IULB_DItem::GetDItemId));
    const auto itemRevisions = InDelta<IULB_DItemRevision>();
    ASSERT_EQ(1u, itemRevisions.size());
    IULB_DItemRevision* working = itemRevisions[0].Get();
    const std::string workingGUID = GUIDOf(working);
    EXPECT_EQ("RES0001-W", Text(working, &IULB_DItemRevision::GetFullItemId));
    EXPECT_EQ(GUIDOf(items[0].Get()), Text(working, &IULB_DItemRevision::GetDItemGUID));
    EXPECT_EQ(resistors, Text(working, &IULB_DItemRevision::GetCategoryGUID));
    EXPECT_EQ("Power=0.1W|Tolerance=5%", Text(working, &IULB_DItemRevision::GetParameters));
    ComPtr<IULB_LifeCyclePhase> phase;
    // The revision stores its phase as a GUID, so the phase is fetched to compare its name.
    ULB->GetLifeCyclePhase(WideString(Text(working, &IULB_DItemRevision::GetPhaseGUID)).c_bstr(), phase.Put());
    ASSERT_TRUE(phase);
    EXPECT_EQ("Unreleased", Text(phase.Get(), &IULB_LifeCyclePhase::GetPhaseName));
    // A set, because the order of the symbol and footprint links does not matter here, only that
    // both are present.
    std::set<std::string> linked;
    for (const auto& link : InDelta<IULB_DItemDocument>()) {
        EXPECT_EQ(workingGUID, Text(link.Get(), &IULB_DItemDocument::GetDItemRevisionGUID));
        linked.insert(Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID));
    }
    EXPECT_EQ((std::set<std::string>{GUIDOf(revisions.at("RES.SYMLIB").Get()), GUIDOf(revisions.at("SOT23_5.FPLIB").Get())}),
              linked);
    std::map<std::string, std::string> values;
    for (const auto& parameter : InDelta<IULB_DItemParameter>()) {
        EXPECT_EQ(workingGUID, Text(parameter.Get(), &IULB_DItemParameter::GetDItemRevisionGUID));
        ComPtr<IULB_ParameterKind> kind;
        // Parameters name their kind by GUID. Resolving it gives the readable ID, and shows that
        // the kind stored with the category is the one the item uses.
        ULB->GetParameterKind(WideString(Text(parameter.Get(), &IULB_DItemParameter::GetParameterTypeGUID)).c_bstr(),
                              kind.Put());
        ASSERT_TRUE(kind);
        values[Text(kind.Get(), &IULB_ParameterKind::GetParameterId)] = Text(parameter.Get(), &IULB_DItemParameter::GetValue);
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"Power", "0.1W"}, {"Tolerance", "5%"}}), values);
    const auto relationships = InDelta<IULB_SourceRelationship>();
    ASSERT_EQ(1u, relationships.size());
    EXPECT_EQ(workingGUID, Text(relationships[0].Get(), &IULB_SourceRelationship::GetDItemRevisionGUID));
    EXPECT_EQ(GUIDOf(ti100), Text(relationships[0].Get(), &IULB_SourceRelationship::GetMItemGUID));
    // Both ends of the relationship hold the same supplier item, so there is one record and one
    // GUID for the two.
    EXPECT_EQ(GUIDOf(ti100), Text(relationships[0].Get(), &IULB_SourceRelationship::GetVItemGUID));
    EXPECT_EQ("Proposed", Text(relationships[0].Get(), &IULB_SourceRelationship::GetRelationshipStatus));
}

// One row of the failure test: which request is refused, and how the first failure reported must
// begin.
struct TFailureCase {
    const char* Operation;  // the request that fails once; "S3" for the upload
    std::string Expected;   // the failed update's kind and text, as ExecuteAll lists it
};

TEST_F(ImportTest, EachFailureReturnsItsTextLeavesNoHalfItemAndAnotherRunFinishes) {
    // The item's description as it appears in the messages. The run of spaces is padding and
    // belongs to the text, so it has to match exactly.
    const std::string item = "RES0001 Resistors                      10k Chip resistor 10k";
    // Each case writes into a workspace of its own; the supplier, shared by all, is added by the first.
    const TFailureCase cases[] = {
        {"AddSuppliers", "Add Supplier: Portal unreachable"},
        {"AddCategories", "Add Category: Portal unreachable"},
        {"AddParameterKinds", "Add Category: Portal unreachable"},
        {"AddCategoryParameters", "Add Category: Portal unreachable"},
        {"AddDocumentFolders", "Add Document Folder: Portal unreachable"},
        {"AddDocuments", "Add Document: Portal unreachable"},
        {"AddDocumentRevisions", "Add Document: Portal unreachable"},
        {"S3", "Add Document: Error"},
        {"AddSupplierItems", "Add Supplier Item: Failed to add supplier item MI-1"},
        // The supplier item is made: run again, it only gets its link.
        {"AddSupplierItemDocuments", "Add Supplier Item: Failed to add Supplier Item Document for "},
        {"AddDItems", "Add DItem: Failed To Add DItem: " + item},
        {"AddDItemRevisions", "Add DItem: Failed To Add DItemRevision: " + item},
        {"AddDItemDocuments", "Add DItem: Failed To Add DItemDocument To RES0001 : " + Fixtures +
                                  "/Parts/Schematic Symbols/RES.SYMLIB "},
        {"AddDItemParameters", "Add DItem: Failed To Add Parameter: Power=0.1W"},
        {"AddSourceRelationships",
         "Add DItem: Failed To Add Source Relationship: MI-1 Texas Instruments              TI-100 (DItem=RES0001 10k)"},
    };
    // The order of the first row matters: once a case has stored the supplier, later cases find
    // it, and a failure waiting for AddSuppliers would have no request to hit.
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Operation);
        Done.clear();
        // Proposals left from the previous case would otherwise be executed again together with
        // the new ones.
        Updates = TRepositoryUpdateList();
        // The request's name makes the workspace name unique, so the counts at the end of the loop
        // start from nothing.
        SetUpWorkspace(std::string("Delta ") + c.Operation);
        LoadFixture();
        ProposeAdds();
        // The upload goes to the S3 server and not to the portal, so its failure is set by a
        // counter instead of an operation name.
        if (std::string(c.Operation) == "S3")
            FailUploads = 1;
        else
            Fail(c.Operation);
        const std::vector<std::string> failures = ExecuteAll();
        ASSERT_FALSE(failures.empty());
        // A position of 0 means that the text begins with the expected words; what follows may
        // vary. The first failure is the one compared, since updates that depend on the failed
        // record can fail after it.
        EXPECT_EQ(0u, failures[0].find(c.Expected)) << failures[0];
        // When a step after AddDItems fails, the item must not stay behind without its revision,
        // or the next run would find an item that looks already added.
        ExpectNoItemWithoutRevision();

        Hooks->ClearFailures();
        // The same proposals run again without a new ProposeAdds, so an update must cope with
        // records that its failed attempt already stored.
        EXPECT_EQ(std::vector<std::string>(), ExecuteAll());
        // These counts equal those of a run without failures. A higher one would mean the second
        // run repeated an add, a lower one that it skipped something.
        ASSERT_EQ(1u, InDelta<IULB_DItem>().size());
        EXPECT_EQ(1u, InDelta<IULB_DItemRevision>().size());
        EXPECT_EQ(2u, InDelta<IULB_DItemParameter>().size());
        EXPECT_EQ(3u, InDelta<IULB_Document>().size());
        EXPECT_EQ(3u, InDelta<IULB_DocumentRevision>().size());
        EXPECT_EQ(2u, InDelta<IULB_Category>().size());
        EXPECT_EQ(2u, InDelta<IULB_CategoryParameter>().size());
        EXPECT_EQ(6u, InDelta<IULB_DocumentFolder>().size());
        EXPECT_EQ(1u, InDelta<IULB_SupplierItem>().size());
        EXPECT_EQ(1u, InDelta<IULB_SupplierItemDocument>().size());
    }
}

TEST(RepositoryUpdateKinds, NameTheKindsAndOrderTheWork) {
    // Removals, then additions with the category kinds before documents and items, then the rest.
    std::string previous;
    // The strict comparison also proves that no two kinds share a key. The empty start value sorts
    // before any key with text in it.
    for (const TRepositoryUpdateKind& kind : RepositoryUpdateKinds) {
        EXPECT_LT(previous, kind.SortKey) << kind.ClassName;
        previous = kind.SortKey;
    }
    // An empty type is enough, because only names and sort keys are read and nothing is executed.
    TItemType type;
    TAddCategoryRepositoryUpdate add(&type);
    TModifyCategoryRepositoryUpdate modify(&type);
    EXPECT_EQ("Add Category", add.KindName());
    EXPECT_EQ("100", add.SortKey());
    EXPECT_EQ("Modify Category", modify.KindName());
    EXPECT_EQ("103", modify.SortKey());
    EXPECT_EQ("Modify Category", TModifyCategoryRepositoryUpdate::StaticKindName());

    // A folder's key is 101 followed by its relative path. 101A is the beginning of 101A\B and
    // therefore sorts first, which puts parents before children.
    TOldDocumentFolder top{"A", nullptr, ""}, sub{"A\\B", nullptr, ""};
    TAddDocumentFolderRepositoryUpdate topAdd(&top), subAdd(&sub);
    EXPECT_EQ("101A", topAdd.SortKey());
    EXPECT_LT(std::string("101"), topAdd.SortKey());
    EXPECT_LT(topAdd.SortKey(), subAdd.SortKey());
    // The path cannot carry a folder into the next kind: 101A\B and 102 already differ at the
    // third character, whatever follows.
    EXPECT_LT(subAdd.SortKey(), std::string("102"));
    EXPECT_EQ("A\\B", subAdd.Description());
}

TEST(RepositoryUpdateKinds, DocumentFoldersAtAnyDepthComeAfterTheirParentsAndAreNamedWhole) {
    // Three levels of 200-character names: every key and description is longer than 255.
    const std::string name(200, 'n');
    TOldDocumentFolder top{name, nullptr, ""}, middle{name + "\\" + name, nullptr, ""},
        bottom{name + "\\" + name + "\\" + name, nullptr, ""};
    TRepositoryUpdateList list;
    // Listed deepest first: only the keys can put them in order.
    auto* addBottom = list.Add(std::make_unique<TAddDocumentFolderRepositoryUpdate>(&bottom));
    auto* addMiddle = list.Add(std::make_unique<TAddDocumentFolderRepositoryUpdate>(&middle));
    auto* addTop = list.Add(std::make_unique<TAddDocumentFolderRepositoryUpdate>(&top));
    // Keys of 203, 404 and 605 characters, each the beginning of the next, so the comparison has
    // to run to the end of the shorter one.
    EXPECT_EQ((std::vector<TRepositoryUpdate*>{addTop, addMiddle, addBottom}), list.InSortKeyOrder());
    EXPECT_EQ("101" + bottom.RelativePath, addBottom->SortKey());
    EXPECT_EQ(bottom.RelativePath, addBottom->Description());
    EXPECT_EQ(middle.RelativePath, addMiddle->Description());
}

TEST_F(ImportTest, RecordLinksFollowTheGUIDsTheAddsStore) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The base address is a registry setting, opened with permission to create the key, and has to
    // be written before a link is asked for.
    ASSERT_TRUE(registry.OpenKey(ImportSettingsKey(), true));
    registry.WriteString("RecordPageBaseAddress", "https://portal.example/record/");
    registry.CloseKey();

    LoadFixture();
    ProposeAdds();
    TDItem* item = Library->FindDItem("RES0001");
    // These two updates are separate from the proposed ones but point to the same library item, so
    // they see the GUID once the proposed add has stored it there.
    TAddDItemRepositoryUpdate addItem(item);
    TModifyDItemRepositoryUpdate modifyItem(item);
    // Without a GUID an add has no record to show and gives no link, whereas the modify update
    // gives the bare base address.
    EXPECT_EQ("", addItem.RecordLink());
    EXPECT_EQ("https://portal.example/record/", modifyItem.RecordLink());
    EXPECT_EQ(item->Description(), addItem.Description());
    EXPECT_EQ(std::vector<std::string>(), ExecuteAll());
    // The update was built before the item had a GUID, so the link is put together on request and
    // not kept from construction.
    EXPECT_EQ("https://portal.example/record/" + item->DItemGUID, addItem.RecordLink());
    // Rules out a match on an empty GUID, where the expected text would be just the base address.
    EXPECT_FALSE(item->DItemGUID.empty());
}

TEST_F(ImportTest, AFolderWhoseParentFailedIsNotSentAsAnOrphan) {
    LoadFixture();
    TOldDocumentFolder* datasheets = Library->FindDocumentFolder("Datasheets");
    // Small letters on purpose: the library finds Datasheets\A whatever the case of the path.
    TOldDocumentFolder* a = Library->FindDocumentFolder("datasheets\\a");
    TAddDocumentFolderRepositoryUpdate addTop(datasheets), addA(a);
    // Refuses the first request alone. If the child were sent next it would be accepted, and the
    // check for an empty folder list would catch it.
    Fail("AddDocumentFolders");
    EXPECT_EQ("Portal unreachable", addTop.Execute());
    // The child sees that its parent has no GUID and stops before sending anything, naming the
    // parent as the missing folder.
    EXPECT_EQ("Can't find Document Folder Datasheets", addA.Execute());
    EXPECT_TRUE(InDelta<IULB_DocumentFolder>().empty());
    // Both updates can be run again after a failure. The parent goes first, because the child
    // reads the GUID that this call stores.
    EXPECT_EQ("", addTop.Execute());
    EXPECT_EQ("", addA.Execute());
    // The stored child carries the GUID of its parent, so the earlier failure left no trace in the
    // hierarchy.
    EXPECT_EQ(datasheets->FolderGUID,
              Text(Find<IULB_DocumentFolder>(a->FolderGUID).Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
}

TEST_F(ImportTest, RecordLinksAreWebAddressesWithTheGUIDEncodedOrNothing) {
    // Base is the setting, GUID the record, and Link the result, empty where no link may be
    // offered.
    const struct {
        const char* Base;
        const char* GUID;
        const char* Link;
    } cases[] = {
        {"https://portal.example/record/", "0D100000-0000-4000-8000-000000000001",
         "https://portal.example/record/0D100000-0000-4000-8000-000000000001"},
        // Characters that would change the address are encoded.
        {"HTTP://portal.example/r?id=", "{A B}&x=/", "HTTP://portal.example/r?id=%7BA%20B%7D%26x%3D%2F"},
        {"", "0D10", ""},                          // no setting: no row is a link
        {"ftp://portal.example/", "0D10", ""},     // only web addresses
        {"javascript:alert(1)//", "0D10", ""},
        {"https://", "0D10", ""},                  // no more than the scheme
    };
    // The second row shows that the encoding is applied to the GUID alone: its braces, space,
    // ampersand, equals sign and slash become %7B, %7D, %20, %26, %3D and %2F, while the question
    // mark and equals sign of the base stay. HTTP in capitals is accepted and kept as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Base);
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey(ImportSettingsKey(), true));
        // Written anew for each row, so RecordPageLink has to read the setting at the time of the
        // call; a value remembered from the first row would fail the later ones.
        registry.WriteString("RecordPageBaseAddress", c.Base);
        registry.CloseKey();
        EXPECT_EQ(c.Link, RecordPageLink(c.GUID));
    }
}

}  // namespace
}  // namespace velmora::test
