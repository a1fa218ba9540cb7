// The comparison of a library with its workspace, one small store per branch: what each branch
// proposes (kind, description, sort key), what it leaves alone, and that records of another
// workspace sharing a name, an ID or an MItemID are neither matched nor removed.
#include "tests/src/import/CompareTesting.h"

#include "platform/vcl/MessageDialogs.h"
#include "src/documents/AmazonS3Rest.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace velmora::test {
namespace {

using TCompareTexts = std::vector<std::string>;

// The library is set against four outcomes: Resistors matches, Capacitors matches with other
// kinds, Inductors exists only in another workspace and is therefore added, and Old with its child
// is unknown to the library and goes. Letter case does not count in the match, but the proposal
// shows the library's spelling, "capacitors".
TEST_F(TCompareTest, CategoriesAreAddedModifiedOnOtherKindsAndRemovedWhenTheLibraryLacksThem) {
    const std::string power = AddKind("Power"), tolerance = AddKind("Tolerance"), voltage = AddKind("Voltage");
    // Same kinds in another order: nothing to do.
    const std::string resistors = AddCategory("Resistors");
    AddCategoryParameter(resistors, tolerance);
    AddCategoryParameter(resistors, power);
    // Another kind: a modification.
    const std::string capacitors = AddCategory("Capacitors");
    AddCategoryParameter(capacitors, voltage);
    // Found under any parent, by name alone.
    const std::string chip = AddCategory("Chip", capacitors);
    const std::string old = AddCategory("Old");
    const std::string oldChild = AddCategory("Older", old);
    AddCategory("Inductors", {}, Other);  // another workspace's: not this library's match

    NewLibrary();
    LibCategory("Resistors", {"Power", "Tolerance"});
    TItemType* caps = LibCategory("capacitors", {"Power"});
    caps->AddChild("CHIP");
    LibCategory("Inductors");

    // A child before its parent, which is then empty.
    EXPECT_EQ((TCompareTexts{"Modify Category: capacitors", "Add Category: Inductors", "Remove Category: Older",
                     "Remove Category: Old"}),
              Proposed(&TDesignItemLibrary::CompareCategories));
    // The keys decide the order of execution, not the order of proposing: the removals with 040
    // come before this modification with 103, although they were proposed after it.
    EXPECT_EQ("103", Updates.Item(0)->SortKey());
    EXPECT_EQ(resistors, Library->FindItemType("Resistors")->CategoryGUID);
    // The comparison also writes the GUID of the matched record into the library's category, and
    // does so for a category it wants modified as well as for one it leaves alone.
    EXPECT_EQ(capacitors, caps->CategoryGUID);
    EXPECT_EQ(chip, caps->FindByName("Chip")->CategoryGUID);
    EXPECT_EQ("040", Updates.Item(2)->SortKey());
    EXPECT_EQ(oldChild, static_cast<TRemoveCategoryRepositoryUpdate*>(Updates.Item(2))->RecordID);
    EXPECT_EQ(old, static_cast<TRemoveCategoryRepositoryUpdate*>(Updates.Item(3))->RecordID);
}

// Only a library read whole and holding something may remove: one whose file could not be read
// compares to nothing, one without categories and items or with unread item files adds and
// repairs but removes nothing, and its report says why.
TEST_F(TCompareTest, OnlyALibraryReadWholeWithRecordsProposesRemovals) {
    // The workspace holds one item and one category that none of the libraries below contain, so a
    // missing removal in a case comes from the guard and not from a lack of candidates.
    const std::string resistors = AddCategory("Resistors");
    AddItemRevision(AddDItem("RES0009"), resistors, "RES0009-W");
    AddCategory("Old");
    struct TCase {
        const char* What;
        std::function<void(TDesignItemLibrary&)> Prepare;
        TCompareTexts Proposals;
        TCompareTexts Report;
    };
    // LoadError stops the comparison altogether and leaves the report empty. An empty library or
    // an UnreadCount above 0 drops just the removals and puts one line into the report, in which
    // the count appears as a number ("1 file or folder").
    const TCase cases[] = {
        {"read whole", [this](TDesignItemLibrary&) { LibCategory("Resistors"); },
         {"Remove DItem: RES0009 Resistors        10k Chip resistor", "Remove Category: Old"}, {}},
        {"its file unread",
         [this](TDesignItemLibrary& library) {
             LibCategory("Resistors");
             library.LoadError = "\"Lib.DesignLib\" holds no section";
         },
         {}, {}},
        {"no category and no item", [](TDesignItemLibrary&) {}, {},
         {"No Removals Proposed: the library holds no category and no item"}},
        {"an item file unread",
         [this](TDesignItemLibrary& library) {
             LibCategory("Resistors");
             library.UnreadCount = 1;
         },
         {}, {"No Removals Proposed: 1 file or folder of the library could not be read"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // LoadError, UnreadCount and Report belong to the library object, so each case needs a new
        // one or it would inherit what the case before it had set.
        NewLibrary();
        c.Prepare(*Library);
        Updates = TRepositoryUpdateList();
        Library->Compare(Updates);
        TCompareTexts proposed;
        // In sort-key order the item comes before the category: item removals carry 020 and
        // category removals 040, as other tests here check.
        for (TRepositoryUpdate* update : Updates.InSortKeyOrder())
            proposed.push_back(update->KindName() + ": " + update->Description());
        EXPECT_EQ(c.Proposals, proposed);
        EXPECT_EQ(c.Report, Library->Report);
    }
}

TEST_F(TCompareTest, KindsAreComparedByNameAndCountNotByOrderOrElements) {
    const std::string resistors = AddCategory("Resistors");
    AddCategoryParameter(resistors, AddKind("Power"));
    AddCategoryParameter(resistors, AddKind("Tolerance"));
    NewLibrary();
    // The workspace category has the kinds Power and Tolerance. The last row has the same count of
    // two but another name, so a comparison of counts alone would miss it; the third and fourth
    // rows differ in count.
    struct Case {
        std::vector<std::string> Kinds;
        bool Modify;
    } cases[] = {
        {{"Tolerance", "Power"}, false},
        {{"power", "TOLERANCE"}, false},
        {{"Power"}, true},
        {{"Power", "Tolerance", "Voltage"}, true},
        {{"Power", "Voltage"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kinds.size());
        TItemType type;
        type.Library = Library.get();
        // ParameterKinds takes raw pointers, so this vector owns the kinds and must keep them
        // alive until CategoryNeedsModify has returned.
        std::vector<std::unique_ptr<TParameterKind>> kinds;
        for (const std::string& name : c.Kinds) {
            kinds.push_back(std::make_unique<TParameterKind>());
            kinds.back()->ParameterName = name;
            // Each kind gets elements, and the first two rows still expect no modification.
            kinds.back()->Elements = {"1%", "5%"};
            type.ParameterKinds.push_back(kinds.back().get());
        }
        EXPECT_EQ(c.Modify, Library->CategoryNeedsModify(type, Find<IULB_Category>(resistors).Get()));
    }
}

// One stored file per kind of difference: GOOD agrees in all three respects, while TITLED differs
// in its title, ELSEWHERE in its folder and RENAMED in the name of its document. NEW, R0603 and
// ds1 have no record at all and are added.
TEST_F(TCompareTest, DocumentsAreAddedRepairedByTitleDocumentAndFolderAndOtherwiseLeft) {
    const std::string symbols = AddFolderTo("Schematic Symbols"), footprints = AddFolderTo("PCB Footprints");
    AddFile("GOOD.SYMLIB", symbols, "GOOD");
    AddFile("TITLED.SYMLIB", symbols, "TITLED.SYMLIB");  // title with its extension
    AddFile("ELSEWHERE.SYMLIB", footprints, "ELSEWHERE");  // in the wrong folder
    AddFile("RENAMED.SYMLIB", symbols, "RENAMED", "Renamed doc");
    NewLibrary();
    TFileWrapper* good = LibFile(Library->SymlibFiles, "Schematic Symbols/GOOD.SYMLIB");
    for (const char* name : {"TITLED.SYMLIB", "ELSEWHERE.SYMLIB", "RENAMED.SYMLIB", "NEW.SYMLIB"})
        LibFile(Library->SymlibFiles, std::string("Schematic Symbols/") + name);
    // A use count of 0 means that nothing in the library refers to the file, so it is not added
    // although the workspace lacks it.
    LibFile(Library->SymlibFiles, "Schematic Symbols/UNUSED.SYMLIB", 0);
    LibFile(Library->FplibFiles, "PCB Footprints/R0603.FPLIB");
    LibFile(Library->DocumentFiles, "Datasheets/ds1.pdf");

    // The proposals come list by list (documents, footprints, symbols) and by name within a list,
    // not in the order the files were put in: ELSEWHERE comes before TITLED, which was added
    // first.
    const TCompareTexts proposed = Proposed(&TDesignItemLibrary::CompareDocuments);
    auto path = [&](const char* relative) { return LibRoot.File(relative); };
    EXPECT_EQ((TCompareTexts{"Add Document: " + path("Datasheets/ds1.pdf"), "Add Document: " + path("PCB Footprints/R0603.FPLIB"),
                     "Repair Document: " + path("Schematic Symbols/ELSEWHERE.SYMLIB"),
                     "Add Document: " + path("Schematic Symbols/NEW.SYMLIB"),
                     "Repair Document: " + path("Schematic Symbols/RENAMED.SYMLIB"),
                     "Repair Document: " + path("Schematic Symbols/TITLED.SYMLIB")}),
              proposed);
    // Adding carries 110 and repairing 207, so every new document of this list is executed before
    // the first repair.
    EXPECT_EQ("110", Updates.Item(0)->SortKey());
    EXPECT_EQ("207", Updates.Item(2)->SortKey());
    // A matched file knows its revision even without a listing of the bucket.
    EXPECT_FALSE(good->DocumentRevisionGUID.empty());
}

// Candidates for removal are documents linked from revisions of this workspace. Of the four,
// kept.pdf is in the library and shared.pdf is still used by another workspace's revision, so both
// stay. The other two go, and old.pdf is proposed once although two items link it.
TEST_F(TCompareTest, DocumentsOnlyThisWorkspaceUsesAndTheLibraryLacksAreRemovedOnce) {
    const std::string resistors = AddCategory("Resistors"), datasheets = AddFolderTo("Datasheets");
    const std::string item = AddDItem("RES0009"), revision = AddItemRevision(item, resistors, "RES0009-W");
    const std::string old = AddFile("old.pdf", datasheets, "old");
    const std::string kept = AddFile("kept.pdf", datasheets, "kept");
    const std::string unused = AddFile("unused.pdf", datasheets, "unused");
    const std::string shared = AddFile("shared.pdf", datasheets, "shared");
    for (const std::string& document : {old, kept, unused, shared}) AddLink(revision, document);
    AddLink(AddItemRevision(AddDItem("RES0010"), resistors, "RES0010-W"), old);  // a second user, same workspace
    // A revision in another workspace uses shared.pdf.
    const std::string otherCategory = AddCategory("Caps", {}, Other);
    const std::string otherRevision = AddItemRevision(AddDItem("C1", Other), otherCategory, "C1-W", "x", {}, Other);
    AddLink(otherRevision, shared);

    NewLibrary();
    LibCategory("Resistors");  // a library of files alone removes nothing
    LibFile(Library->DocumentFiles, "Datasheets/kept.pdf");
    // The file is there, but with a use count of 0 it does not keep its document: unused.pdf is
    // proposed for removal just like old.pdf, which is absent.
    LibFile(Library->DocumentFiles, "Datasheets/unused.pdf", 0);
    const TCompareTexts proposed = Proposed(&TDesignItemLibrary::CompareDocuments);
    EXPECT_EQ((TCompareTexts{"Remove Document: old.pdf", "Remove Document: unused.pdf"}), proposed);
    // AddFile returned the GUID of the document revision, whereas the removal names the document
    // that the revision belongs to.
    EXPECT_EQ(Text(Find<IULB_DocumentRevision>(old).Get(), &IULB_DocumentRevision::GetDocumentGUID),
              static_cast<TRemoveDocumentRepositoryUpdate*>(Updates.Item(0))->RecordID);
    EXPECT_EQ("000", Updates.Item(0)->SortKey());
}

// Five manufactured items, one per branch: MI-1 is known only to another workspace and is added,
// MI-2 agrees, MI-3 lacks its document link and is repaired, MI-4 has a newer file and is
// modified, and MI-5 is only reported.
TEST_F(TCompareTest, SupplierItemsAreMatchedInTheLibrarysWorkspaceOnly) {
    const std::string datasheets = AddFolderTo("Datasheets");
    const std::string ds1 = AddFile("ds1.pdf", datasheets, "ds1");
    const std::string alpha = AddSupplierItem("MI-1", Other);  // another workspace's MItemID
    const std::string linked = AddSupplierItem("MI-2");
    AddSupplierItemDocument(linked, ds1);
    const std::string unlinked = AddSupplierItem("MI-3");
    const std::string older = AddSupplierItem("MI-4");

    NewLibrary();
    TFileWrapper* file = LibFile(Library->DocumentFiles, "Datasheets/ds1.pdf");
    // CompareDocuments, which gives a matched file its revision, is not run here, so the test sets
    // the GUID itself. The comparison of supporting documents needs it to recognise the link of
    // MI-2.
    file->DocumentRevisionGUID = ds1;
    TDItem* item = LibItem("RES0001");
    LibMItem(item, "MI-1");
    for (const char* id : {"MI-2", "MI-3"}) LibMItem(item, id)->SupportingDocuments.push_back({"ds1.pdf", file});
    // TDateTime counts in days, so this is one day ahead of the record made above, far beyond any
    // rounding of the times.
    LibMItem(item, "MI-4")->FileDate = Now() + 1;  // its file is newer than the supplier item
    LibMItem(item, "MI-5", "");                    // no manufacturer part number
    const TCompareTexts proposed = Proposed(&TDesignItemLibrary::CompareMItems);
    ASSERT_EQ(3u, proposed.size());
    // Only the start of the text is compared, since the rest of the description comes from the
    // item's other fields.
    EXPECT_EQ(0u, proposed[0].find("Add Supplier Item: MI-1 ")) << proposed[0];
    EXPECT_EQ(0u, proposed[1].find("Repair Supplier Item: MI-3 ")) << proposed[1];
    EXPECT_EQ(0u, proposed[2].find("Modify Supplier Item: MI-4 ")) << proposed[2];
    EXPECT_EQ("", Library->FindMItem("MI-1")->SupplierItemGUID) << "Other's supplier item is not this item";
    // An item that needs no change still gets the GUID of its supplier item, just like those
    // proposed for repair or modification.
    EXPECT_EQ(linked, Library->FindMItem("MI-2")->SupplierItemGUID);
    EXPECT_EQ(unlinked, Library->FindMItem("MI-3")->SupplierItemGUID);
    EXPECT_EQ(older, Library->FindMItem("MI-4")->SupplierItemGUID);
    EXPECT_EQ(TCompareTexts{"Missing ManufacturerItemId: MI-5"}, Library->Report);
    EXPECT_TRUE(Exists<IULB_SupplierItem>(alpha));
}

TEST_F(TCompareTest, SupplierItemsRelatedFromTheWorkspaceAreRemovedOnlyWhenTheyAreItsOwn) {
    const std::string resistors = AddCategory("Resistors");
    const std::string revision = AddItemRevision(AddDItem("RES0001"), resistors, "RES0001-W");
    // The relationships below name gone three times and it must still be proposed once. The
    // library lacks foreign as well, but that record belongs to the other workspace and is left
    // alone.
    const std::string gone = AddSupplierItem("MI-9"), kept = AddSupplierItem("MI-1"), foreign = AddSupplierItem("MI-8", Other);
    AddRelationship(revision, gone, gone);
    AddRelationship(revision, kept, gone);
    AddRelationship(revision, foreign, foreign);
    NewLibrary();
    LibMItem(LibItem("RES0001"), "MI-1");
    EXPECT_EQ(TCompareTexts{"Remove Supplier Item: MI-9"}, Proposed(&TDesignItemLibrary::CompareMItems));
    EXPECT_EQ(gone, static_cast<TRemoveMItemRepositoryUpdate*>(Updates.Item(0))->RecordID);
}

TEST_F(TCompareTest, DesignItemsAreAddedModifiedRepairedAndRemovedByTheirBranch) {
    const std::string resistors = AddCategory("Resistors");
    const std::string power = AddKind("Power"), tolerance = AddKind("Tolerance");
    const std::string symbols = AddFolderTo("Schematic Symbols");
    const std::string symbol = AddFile("RES.SYMLIB", symbols, "RES");
    const std::string ti = AddSupplierItem("MI-1");
    // Up to date, its parameter written under the kind its Type names.
    auto upToDate = [&](const std::string& id, const std::string& fullId) {
        const std::string revision =
            AddItemRevision(AddDItem(id), resistors, fullId, "10k", "Power=0.1W|Tolerance=5%");
        AddLink(revision, symbol);
        AddParameter(revision, power, "0.1W");
        AddParameter(revision, tolerance, "5%");
        AddRelationship(revision, ti, ti);
        return revision;
    };
    upToDate("RES0001", "RES0001-W");
    upToDate("RES0002", "res0002-w");  // the revision's ID in other letters
    const std::string third = upToDate("RES0003", "RES0003-W");
    AddParameter(third, power, "0.2W");  // a third parameter
    upToDate("RES0004", "RES0004-W");  // its file is newer than the record
    AddDItem("RES0005");  // no revision
    const std::string extra = AddDItem("RES0009");
    AddItemRevision(extra, resistors, "RES0009-W");
    AddDItem("RES0010", Other);

    NewLibrary();
    TFileWrapper* file = LibFile(Library->SymlibFiles, "Schematic Symbols/RES.SYMLIB");
    // Made without a design item and then put into every item's list by hand, so that all six
    // share one manufactured item.
    TMItem* mi1 = LibMItem(nullptr, "MI-1");
    for (const char* id : {"RES0001", "RES0002", "RES0003", "RES0004", "RES0005", "RES0010"}) {
        TDItem* item = LibItem(id);
        item->Symbol = "RES";
        item->SymbolFile = file;
        LibParameter(item, "Power", "Power", "0.1W");
        LibParameter(item, "Tol", "Tolerance", "5%");  // Type and Name differ: the kind is its Name's
        item->ManufacturedItems.push_back({"MI-1", mi1});
    }
    // Apart from this date RES0004 agrees with its record, which shows that a newer file alone
    // asks for a modification and not a repair.
    Library->FindDItem("RES0004")->FileDate = Now() + 1;

    const TCompareTexts proposed = Proposed(&TDesignItemLibrary::CompareDItems);
    // Proposals for library items use the library item's own description. The removed item has
    // none in the library, so its text is made from the workspace's records and is written out in
    // full below.
    auto described = [&](const char* id) { return Library->FindDItem(id)->Description(); };
    EXPECT_EQ((TCompareTexts{"Repair DItem: " + described("RES0002"), "Repair DItem: " + described("RES0003"),
                     "Modify DItem: " + described("RES0004"), "Repair DItem: " + described("RES0005"),
                     "Add DItem: " + described("RES0010"),
                     "Remove DItem: RES0009 Resistors        10k Chip resistor"}),
              proposed);
    // The removal is proposed last, but its key 020 is lower than those of the category removals
    // (040) and the document additions (110), so it is executed before them.
    EXPECT_EQ("020", Updates.Item(5)->SortKey());
    EXPECT_EQ(extra, static_cast<TRemoveDItemRepositoryUpdate*>(Updates.Item(5))->RecordID);
}

// An item the library lacks is removed once, however many categories hold its revisions: a
// second removal of the same item would find it gone and fail after the first had succeeded.
TEST_F(TCompareTest, AnItemWithRevisionsInTwoCategoriesIsProposedForRemovalOnce) {
    const std::string resistors = AddCategory("Resistors"), capacitors = AddCategory("Capacitors");
    const std::string extra = AddDItem("RES0009");
    AddItemRevision(extra, resistors, "RES0009-W");
    AddItemRevision(extra, capacitors, "RES0009-1");
    NewLibrary();
    // An item of the library's own, because a library without categories and items proposes no
    // removals and the count below would be 0.
    LibItem("RES0001");
    const TCompareTexts proposed = Proposed(&TDesignItemLibrary::CompareDItems);
    // Counted by prefix, as RES0001 is not in the workspace and can put a proposal of its own into
    // the list.
    EXPECT_EQ(1, std::count_if(proposed.begin(), proposed.end(),
                               [](const std::string& text) { return text.rfind("Remove DItem: RES0009", 0) == 0; }));
}

// A manufactured item without a manufacturer part number never gets a supplier item, so no
// relationship can ever be made for it: it must not keep its design item proposed for repair.
TEST_F(TCompareTest, AManufacturedItemWithoutPartNumberAsksForNoRelationship) {
    const std::string resistors = AddCategory("Resistors");
    const std::string ti = AddSupplierItem("MI-1");
    const std::string revision = AddItemRevision(AddDItem("RES0001"), resistors, "RES0001-W");
    AddRelationship(revision, ti, ti);
    NewLibrary();
    TDItem* item = LibItem("RES0001");
    item->ManufacturedItems.push_back({"MI-1", LibMItem(nullptr, "MI-1")});
    item->ManufacturedItems.push_back({"MI-5", LibMItem(nullptr, "MI-5", "")});
    ComPtr<IULB_DItemRevision> record = Find<IULB_DItemRevision>(revision);
    // Two manufactured items stand against one relationship. MI-1 has it, and MI-5 is passed over
    // for its empty part number, so a plain comparison of the two counts would wrongly ask for an
    // update.
    EXPECT_FALSE(Library->SourceRelationshipsNeedUpdate(*item, record.Get()));
    // One with a part number and no relationship still asks for one.
    item->ManufacturedItems.push_back({"MI-6", LibMItem(nullptr, "MI-6")});
    EXPECT_TRUE(Library->SourceRelationshipsNeedUpdate(*item, record.Get()));
}

// Every case starts from a stored item that agrees with its library item, changes one thing in the
// store and then compares. The expected value says whether that one change is enough for a repair.
TEST_F(TCompareTest, ADesignItemIsRepairedForEachDifferenceOfItsWorkingRevision) {
    const std::string resistors = AddCategory("Resistors");
    const std::string power = AddKind("Power");
    const std::string symbols = AddFolderTo("Schematic Symbols");
    const std::string symbol = AddFile("RES.SYMLIB", symbols, "RES");
    const std::string mi1 = AddSupplierItem("MI-1"), mi2 = AddSupplierItem("MI-2");
    std::string parameter;
    // Works on the parameter of the current case: the variable is captured by reference and is set
    // anew in the loop before Change is called.
    auto setValue = [&](const std::string& value) {
        Update<IULB_DItemParameter>(parameter, [&](IULB_DItemParameter* p) { SetField(p, &IULB_DItemParameter::SetValue, value); });
    };
    auto setText = [&](const std::string& revision, const std::string& text) {
        Update<IULB_DItemRevision>(revision,
                                   [&](IULB_DItemRevision* r) { SetField(r, &IULB_DItemRevision::SetParameters, text); });
    };
    // Letter case is treated in two ways here. A parameter record with "0.1w" for "0.1W" asks for
    // a repair, while the revision's parameters text "POWER=0.1w" for "Power=0.1W" does not.
    struct Case {
        const char* Name;
        std::function<void(const std::string& Revision)> Change;
        bool Repair;
    } cases[] = {
        {"nothing differs", [](const std::string&) {}, false},
        {"the symbol linked twice", [&](const std::string& r) { AddLink(r, symbol); }, true},
        {"another value", [&](const std::string&) { setValue("0.2W"); }, true},
        {"a value in other letters", [&](const std::string&) { setValue("0.1w"); }, true},
        {"two relationships to one vendor item", [&](const std::string& r) { AddRelationship(r, mi2, mi1); }, true},
        // Only relationships met before the one that matches count.
        {"a relationship to a missing supplier item after the matching one",
         [&](const std::string& r) { AddRelationship(r, "{00000000-0000-0000-0000-00000000DEAD}", mi2); }, false},
        {"the parameters text in other letters", [&](const std::string& r) { setText(r, "POWER=0.1w"); }, false},
        {"another parameters text", [&](const std::string& r) { setText(r, "Power=0.2W"); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets an item ID of its own, RES100 to RES107, because the items of earlier
        // cases stay in the workspace.
        const std::string id = "RES" + std::to_string(100 + n++);
        const std::string revision = AddItemRevision(AddDItem(id), resistors, id + "-W", "10k", "Power=0.1W");
        AddLink(revision, symbol);
        parameter = AddParameter(revision, power, "0.1W");
        AddRelationship(revision, mi1, mi1);
        c.Change(revision);
        // The library is built only after the change to the store and holds just this case's item.
        // Items of earlier cases are then unknown to it and can be proposed for removal, which is
        // why the loop below looks only for a repair of this ID.
        NewLibrary();
        TDItem* item = LibItem(id);
        item->SymbolFile = LibFile(Library->SymlibFiles, "Schematic Symbols/RES.SYMLIB");
        LibParameter(item, "Power", "Power", "0.1W");
        LibMItem(item, "MI-1");
        bool repair = false;
        for (const std::string& text : Proposed(&TDesignItemLibrary::CompareDItems))
            repair = repair || text.find("Repair DItem: " + id) == 0;
        EXPECT_EQ(c.Repair, repair);
    }
}

// An object in the bucket is named by the key prefix and the GUID of the document revision. The
// test stores two of the three and leaves out MISSING.
TEST_F(TCompareTest, StoredFilesOlderThanTheirFilesOrMissingAreProposedForS3) {
    const std::string symbols = AddFolderTo("Schematic Symbols");
    const std::string fresh = AddFile("FRESH.SYMLIB", symbols, "FRESH");
    const std::string stale = AddFile("STALE.SYMLIB", symbols, "STALE");
    AddFile("MISSING.SYMLIB", symbols, "MISSING");
    const TDateTime stored = PutObject("delta/" + fresh);
    PutObject("delta/" + stale);
    NewLibrary();
    // The file is a day older than its stored object, so there is nothing to upload. STALE on the
    // next line is a day newer and is proposed again.
    LibFile(Library->SymlibFiles, "Schematic Symbols/FRESH.SYMLIB", 1, stored - 1);
    LibFile(Library->SymlibFiles, "Schematic Symbols/STALE.SYMLIB", 0, stored + 1);  // unused files too
    LibFile(Library->SymlibFiles, "Schematic Symbols/MISSING.SYMLIB");
    // The workspace has no revision for this file and so no key to look for in the bucket. It is
    // not proposed here; adding it is the task of the document comparison.
    LibFile(Library->SymlibFiles, "Schematic Symbols/NOREVISION.SYMLIB");
    EXPECT_EQ((TCompareTexts{"Add Document To S3: " + LibRoot.File("Schematic Symbols/MISSING.SYMLIB"),
                     "Modify Document In S3: " + LibRoot.File("Schematic Symbols/STALE.SYMLIB")}),
              Proposed(&TDesignItemLibrary::CompareS3Documents));
    // A missing object carries 112 and an outdated one 203, so missing files are uploaded before
    // outdated ones are replaced.
    EXPECT_EQ("112", Updates.Item(0)->SortKey());
    EXPECT_EQ("203", Updates.Item(1)->SortKey());
    // The comparison fills in the revision of a matched file even when its use count is 0.
    EXPECT_EQ(stale, Library->FindSymlibFile("STALE.SYMLIB")->DocumentRevisionGUID);
}

TEST_F(TCompareTest, NoStoredFileIsProposedWithoutAnAccountOrAListing) {
    const std::string symbols = AddFolderTo("Schematic Symbols");
    AddFile("MISSING.SYMLIB", symbols, "MISSING");
    // Without an account: nothing.
    Library = std::make_unique<TDesignItemLibrary>(nullptr, Manager);
    Library->WorkspaceGUID = Other;
    EXPECT_EQ(TCompareTexts{}, Proposed(&TDesignItemLibrary::CompareS3Documents));
    // A listing that fails: nothing either.
    NewLibrary();
    LibFile(Library->SymlibFiles, "Schematic Symbols/MISSING.SYMLIB");
    TAmazonS3Settings settings = GetAmazonFileProvider()->Settings();
    // Nothing of the test listens on port 1 of the local machine, so the request for the listing
    // fails.
    settings.RestEndpoint = "http://127.0.0.1:1";
    settings.SoapEndpoint = "http://127.0.0.1:1/soap";
    GetAmazonFileProvider()->SetSettings(settings);
    GetAmazonFileProvider()->RemoveAccount(Delta);
    // A failed listing must not be taken for an empty bucket. If it were, MISSING.SYMLIB would be
    // proposed for upload, as it is in the test before, and so would every other file of a
    // library.
    EXPECT_EQ(TCompareTexts{}, Proposed(&TDesignItemLibrary::CompareS3Documents));
}

// Four names meet here: Motor is in both places and is repaired, Brake only in the library and is
// added, and Pump only in the workspace and is removed. Fan is also only in the workspace, but its
// comment has no sheet extension, so it is left alone.
TEST_F(TCompareTest, DeviceSheetsMatchCommentsWithOrWithoutTheSheetExtension) {
    const std::string power = AddCategory("Power Control");
    const std::string motor = AddDItem("PC0001");
    AddItemRevision(motor, power, "PC0001-W", "Motor.SCHSHEET");  // an older import's comment
    const std::string gone = AddDItem("PC0002");
    AddItemRevision(gone, power, "PC0002-W", "Pump.SCHSHEET");
    const std::string written = AddDItem("PC0003");
    AddItemRevision(written, power, "PC0003-W", "Fan");  // written by this import: not walked
    NewLibrary(TLibraryMode::DeviceSheets);
    auto sheet = [&](const std::string& comment) {
        auto item = std::make_unique<TDItem>();
        item->Library = Library.get();
        item->DesignItemId = "PC0099";
        item->ItemType = "Power Control";
        item->Comment = comment;
        item->FileName = LibRoot.File("Device Sheets/Control/" + comment + ".SCHSHEET");
        // Copied first, because the item is moved away in the very call that needs its path as the
        // key.
        const std::string path = item->FileName;
        return Library->DeviceSheets.Add(path, std::move(item));
    };
    TDItem* motorSheet = sheet("Motor");
    motorSheet->SymbolFile = LibFile(Library->SymlibFiles, "Device Sheets/Control/Motor.SCHSHEET");
    sheet("Brake");
    const TCompareTexts proposed = Proposed(&TDesignItemLibrary::CompareDeviceSheets);
    ASSERT_EQ(3u, proposed.size());
    EXPECT_EQ(0u, proposed[0].find("Add Device Sheet: PC0099 ")) << proposed[0];
    EXPECT_EQ(0u, proposed[1].find("Repair DItem: PC0001 ")) << "the sheet's own item keeps its ID: " << proposed[1];
    EXPECT_EQ("Remove Device Sheet: PC0002", proposed[2]);
    // The sheet takes over the GUID of the stored item, and the proposal shows that item's PC0001
    // in place of the PC0099 the sheet was given.
    EXPECT_EQ(motor, motorSheet->DItemGUID);
}

// The comparison knows a sheet by its name alone, so two sheets of one name in two category
// folders cannot both be imported: the second is reported and left out. Read together they became
// two items (the second linking the first one's file), and the next import took the second for a
// duplicate and removed it with everything that used it.
TEST_F(TCompareTest, ASecondSheetOfTheSameNameIsReportedAndLeftOut) {
    AddCategory("Power Control");
    AddCategory("Common Storage");
    for (const char* folder : {"Device Sheets/Common", "Device Sheets/Control"})
        std::filesystem::create_directories(LibRoot.File(folder));
    TTempFolder::Write(LibRoot.File("Lib.DesignLib"), "[Library]\nName=Sheets\n");
    // The two names differ only in letter case, FAN and Fan, and still count as the same sheet.
    const std::string common = LibRoot.File("Device Sheets/Common/FAN.SCHSHEET");
    const std::string control = LibRoot.File("Device Sheets/Control/Fan.SCHSHEET");
    TTempFolder::Write(common, "common fan");
    TTempFolder::Write(control, "control fan");
    // Older than anything the server stamps, as a library's files are.
    for (const std::string& file : {common, control})
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    auto compared = [&] {
        LoadLibrary(LibRoot.File("Lib.DesignLib"), TLibraryMode::DeviceSheets);
        Updates = TRepositoryUpdateList();
        // Done holds plain pointers to updates that went away with the old list. A new update
        // could be given the same address, and ExecuteAll would then skip it as already executed.
        Done.clear();
        Library->Compare(Updates);
        TCompareTexts proposed;
        for (size_t i = 0; i < Updates.Count(); ++i) proposed.push_back(Updates.Item(i)->KindName());
        return proposed;
    };
    // One sheet, two folders and one document: the second sheet adds nothing to the list, neither
    // an item nor a file.
    EXPECT_EQ((TCompareTexts{"Add Device Sheet", "Add Document Folder", "Add Document Folder", "Add Document"}), compared());
    ASSERT_EQ(1u, Library->DeviceSheets.Count());
    TDItem* sheet = Library->DeviceSheets.Find(common);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(TCompareTexts{"Duplicate Device Sheet: " + control + " And : " + common}, Library->Report);
    ASSERT_EQ(TCompareTexts{}, ExecuteAll());
    ASSERT_EQ(1u, InDelta<IULB_DItem>().size());
    const std::string item = designlib::GUIDOf(InDelta<IULB_DItem>()[0].Get());

    // The next import finds the one item and removes nothing.
    EXPECT_EQ(TCompareTexts{}, compared());
    EXPECT_TRUE(Exists<IULB_DItem>(item));
}

// The first half fills the empty workspace with the updates ProposeAdds builds by hand, and the
// second half lets Compare judge the result. Anything an update leaves out or writes differently
// from what the comparison expects shows up as a proposal.
TEST_F(TCompareTest, ALibraryThatMatchesItsWorkspaceProposesNothing) {
    LoadFixture();
    ProposeAdds();
    ASSERT_EQ(TCompareTexts{}, ExecuteAll());
    // Read again, as the next import does.
    LoadFixture();
    // The executed updates were built from pointers into the library that LoadFixture has just
    // replaced, so the list is emptied before Compare fills it again.
    Updates = TRepositoryUpdateList();
    Library->Compare(Updates);
    TCompareTexts proposed;
    for (size_t i = 0; i < Updates.Count(); ++i) proposed.push_back(Updates.Item(i)->KindName() + ": " + Updates.Item(i)->Description());
    EXPECT_EQ(TCompareTexts{}, proposed);

    // The import's entry says so and shows no dialog; without a workspace it reads nothing.
    TCompareTexts shown;
    // The observer writes into the local list by reference and is taken off again below, before
    // that list goes out of scope.
    vcl::HeadlessMessageDialogs().SetObserver(
        [&](const vcl::TMessageDialog& dialog, TModalResult, vcl::TDialogAnswer) { shown.push_back(dialog.Message); });
    EXPECT_FALSE(ImportDesignLibrary(Library->FileName, Delta, TLibraryMode::DesignLibrary));
    EXPECT_FALSE(ImportDesignLibrary(Library->FileName, "", TLibraryMode::DesignLibrary));
    vcl::HeadlessMessageDialogs().SetObserver(nullptr);
    // Two calls but one message: it comes from the call with a workspace, and the one with an
    // empty workspace GUID returns false without a word.
    EXPECT_EQ(TCompareTexts{"Delta is up to date."}, shown);
}

}  // namespace
}  // namespace velmora::test
