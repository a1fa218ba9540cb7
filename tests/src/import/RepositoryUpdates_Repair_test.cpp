// The repair kinds against the portal-cache stand-in: Repair DItem's paired lists (an empty link
// reused, a duplicate deleted, names ignoring case and values exact, relationships), its choice of
// revision, Repair Supplier Item's links, Repair Document's title, folder and document, the first
// error being the one returned, and the snapshot's records left as they were until the portal
// answers.
#include "tests/src/import/CompareTesting.h"

namespace velmora::test {
namespace {

using TRepairTexts = std::vector<std::string>;

// Fixture for the repairs: the library item RES0001 has a symbol and a footprint file whose portal
// revisions are known, and the workspace has a design item for it. A test adds the revision, links
// or parameters it wants to see repaired, runs Execute on an update built from Item or one of its
// parts, then reads the records back through Find, Exists and InDelta.
class TRepairTest : public TCompareTest {
public:
    // The portal records come before the library ones because the library side stores their GUIDs.
    // No revision of the design item is made here, so a test chooses its own starting state,
    // including that of an item with none.
    void SetUp() override {
        TCompareTest::SetUp();
        Resistors = AddCategory("Resistors");
        Symbols = AddFolderTo("Schematic Symbols");
        Footprints = AddFolderTo("PCB Footprints");
        Symbol = AddFile("RES.SYMLIB", Symbols, "RES");
        Footprint = AddFile("R0603.FPLIB", Footprints, "R0603");
        NewLibrary();
        LibCategory("Resistors");
        Item = LibItem("RES0001");
        Item->SymbolFile = LibFile(Library->SymlibFiles, "Schematic Symbols/RES.SYMLIB");
        // The link repair finds the symbol's document through this GUID. When it is empty the
        // repair answers "Can't find DocumentRevision for RES.SYMLIB".
        Item->SymbolFile->DocumentRevisionGUID = Symbol;
        Item->FootprintFile = LibFile(Library->FplibFiles, "PCB Footprints/R0603.FPLIB");
        Item->FootprintFile->DocumentRevisionGUID = Footprint;
        ItemGUID = AddDItem("RES0001");
        // Ties the library item to its portal record, so the repair has an item whose revisions it
        // can look for.
        Item->DItemGUID = ItemGUID;
    }
    // The links of the revision: document revision GUID of each, in snapshot order.
    TRepairTexts LinkedRevisions(const std::string& Revision) {
        TRepairTexts linked;
        // Links of other revisions are skipped, and an empty link would show up as an empty text.
        // Snapshot order is kept because callers compare the result with an ordered list.
        for (const auto& link : InDelta<IULB_DItemDocument>())
            if (Text(link.Get(), &IULB_DItemDocument::GetDItemRevisionGUID) == Revision)
                linked.push_back(Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID));
        return linked;
    }

    std::string Resistors, Symbols, Footprints, Symbol, Footprint, ItemGUID;
    // A plain pointer to the library's item, set in SetUp. The tests change the item through it
    // before building a repair.
    TDItem* Item = nullptr;
};

TEST_F(TRepairTest, ModelLinksReuseAnEmptyLinkKeepTheFirstOfDuplicatesAndDropEmptyOnes) {
    // The links start as empty, footprint, footprint, empty, and should end as symbol, footprint.
    // The four GUIDs are kept to tell a record that was changed in place from one that was deleted
    // and added again.
    const std::string revision = AddItemRevision(ItemGUID, Resistors, "RES0001-W");
    const std::string empty = AddLink(revision, "");
    const std::string footprintLink = AddLink(revision, Footprint);
    const std::string duplicate = AddLink(revision, Footprint);
    const std::string spare = AddLink(revision, "");
    TRepairDItemRepositoryUpdate repair(Item);
    EXPECT_EQ("", repair.Execute());
    // The empty link now carries the symbol; the footprint keeps its first link.
    EXPECT_EQ(Symbol, Text(Find<IULB_DItemDocument>(empty).Get(), &IULB_DItemDocument::GetDocumentRevisionGUID));
    EXPECT_TRUE(Exists<IULB_DItemDocument>(footprintLink));
    EXPECT_FALSE(Exists<IULB_DItemDocument>(duplicate));
    EXPECT_FALSE(Exists<IULB_DItemDocument>(spare));
    // The order shows the reuse as well: a symbol added as a new link would come after the
    // footprint's old one.
    EXPECT_EQ((TRepairTexts{Symbol, Footprint}), LinkedRevisions(revision));
}

TEST_F(TRepairTest, ParametersMatchTheirKindIgnoringCaseAndTakeTheLibrarysValueExactly) {
    // The kind is POWER here and power in the library's parameter, so a match that respected case
    // would report it as missing.
    const std::string power = AddKind("POWER"), tolerance = AddKind("Tolerance"), stale = AddKind("Stale");
    const std::string revision = AddItemRevision(ItemGUID, Resistors, "RES0001-W");
    // Differs from the library's 0.1W in the case of one letter. An exact comparison of values has
    // to see that as a change and send an update.
    const std::string powerValue = AddParameter(revision, power, "0.1w");
    const std::string staleValue = AddParameter(revision, stale, "x");
    LibParameter(Item, "Power", "power", "0.1W");
    LibParameter(Item, "Tol", "Tolerance", "5%");  // the kind of its Name
    LibParameter(Item, "Colour", "Colour", "red");  // no such kind
    TRepairDItemRepositoryUpdate repair(Item);
    // The missing kind does not stop the repair: the checks below find the other parameters
    // changed, added and deleted in the same run.
    EXPECT_EQ("Can't find ParameterKind Colour", repair.Execute());
    // Looked up by the GUID it had before the repair, so the value was changed in the existing
    // record and not in a replacement.
    EXPECT_EQ("0.1W", Text(Find<IULB_DItemParameter>(powerValue).Get(), &IULB_DItemParameter::GetValue));
    EXPECT_FALSE(Exists<IULB_DItemParameter>(staleValue));
    std::map<std::string, std::string> values;
    for (const auto& parameter : InDelta<IULB_DItemParameter>())
        values[Text(parameter.Get(), &IULB_DItemParameter::GetParameterTypeGUID)] = Text(parameter.Get(), &IULB_DItemParameter::GetValue);
    // Power was updated, Tolerance added and Stale deleted, while Colour left no record because
    // there is no kind to attach it to.
    EXPECT_EQ((std::map<std::string, std::string>{{power, "0.1W"}, {tolerance, "5%"}}), values);
    // The revision is rewritten from the library item.
    ComPtr<IULB_DItemRevision> rewritten = Find<IULB_DItemRevision>(revision);
    // The text is built from the library's parameters, not from the portal's records, so Colour
    // appears although it could not be stored. The order ignores case: they were given as power,
    // Tolerance, Colour, and a plain byte order would put power last.
    EXPECT_EQ("Colour=red|power=0.1W|Tolerance=5%", Text(rewritten.Get(), &IULB_DItemRevision::GetParameters));
    EXPECT_EQ("RES0001-W", Text(rewritten.Get(), &IULB_DItemRevision::GetFullItemId));
}

TEST_F(TRepairTest, RelationshipsAreAddedInTheWorkspaceAndDuplicatesOrStrangersDeleted) {
    const std::string revision = AddItemRevision(ItemGUID, Resistors, "RES0001-W");
    const std::string mine = AddSupplierItem("MI-1"), stranger = AddSupplierItem("MI-7");
    AddSupplierItem("MI-2", Other);  // another workspace's: never related from here
    // One supplier item is passed for both ends of the relationship, which is also how the add of
    // a design item stores it.
    const std::string kept = AddRelationship(revision, mine, mine);
    const std::string duplicate = AddRelationship(revision, mine, mine);
    const std::string unlisted = AddRelationship(revision, stranger, stranger);
    TMItem* mi1 = LibMItem(Item, "MI-1");
    LibMItem(Item, "MI-2");
    LibMItem(Item, "MI-3", "");  // no manufacturer part number: nothing to relate to, no error
    // MI-2 gets no GUID, so the repair has to look for it. The record of that ID belongs to the
    // other workspace, hence the error expected below.
    mi1->SupplierItemGUID = mine;
    TRepairDItemRepositoryUpdate repair(Item);
    EXPECT_EQ("Can't find M-Item MI-2", repair.Execute());
    EXPECT_TRUE(Exists<IULB_SourceRelationship>(kept));
    EXPECT_FALSE(Exists<IULB_SourceRelationship>(duplicate));
    EXPECT_FALSE(Exists<IULB_SourceRelationship>(unlisted));
    // Three relationships existed; the duplicate and the unlisted one are gone, and neither MI-2
    // nor MI-3 added one, which leaves the one kept.
    EXPECT_EQ(1u, InDelta<IULB_SourceRelationship>().size());
}

TEST_F(TRepairTest, TheFirstErrorIsReturnedEvenWhenALaterAddSucceeds) {
    const std::string revision = AddItemRevision(ItemGUID, Resistors, "RES0001-W");
    AddKind("Power");
    // Links are worked on before parameters, so this error comes up first and must outlive both
    // the footprint link and the parameter added after it.
    Item->SymbolFile->DocumentRevisionGUID.clear();  // the symbol's revision is not known
    LibParameter(Item, "Power", "Power", "1W");     // then a successful add
    TRepairDItemRepositoryUpdate repair(Item);
    EXPECT_EQ("Can't find DocumentRevision for RES.SYMLIB", repair.Execute());
    // The parameter was stored, so the error was remembered while the remaining steps still ran.
    EXPECT_EQ(1u, InDelta<IULB_DItemParameter>().size());
    EXPECT_EQ((TRepairTexts{Footprint}), LinkedRevisions(revision));
}

TEST_F(TRepairTest, AFailedAddIsReportedWithItsText) {
    AddItemRevision(ItemGUID, Resistors, "RES0001-W");
    AddKind("Power");
    LibParameter(Item, "Power", "Power", "1W");
    // The request is refused by the portal, yet the text expected below is the repair's own and
    // names the parameter as kind and value.
    Fail("AddDItemParameters");
    TRepairDItemRepositoryUpdate repair(Item);
    EXPECT_EQ("Failed to add DItemParameter Power=1W", repair.Execute());
}

TEST_F(TRepairTest, AnItemWithoutRevisionsTakesOverOnlyARevisionOfNoItem) {
    // Another item's revision with the same comment is not taken.
    const std::string another = AddDItem("RES0002");
    // This revision has an owner that exists, which is what protects it. Matching by comment alone
    // would move it from RES0002 to RES0001.
    const std::string theirs = AddItemRevision(another, Resistors, "RES0002-W", "10k");
    TRepairDItemRepositoryUpdate repair(Item);
    EXPECT_EQ("NOT IMPLEMENTED : add missing DItemRevision", repair.Execute());
    EXPECT_EQ(another, Text(Find<IULB_DItemRevision>(theirs).Get(), &IULB_DItemRevision::GetDItemGUID));
    // A revision whose item is gone is.
    const std::string orphan = AddItemRevision("{00000000-0000-0000-0000-00000000DEAD}", Resistors, "OLD-W", "10K");
    // The same object is run a second time. It finds the orphan added since the first run, so the
    // search is made in Execute and not when the repair is built.
    EXPECT_EQ("", repair.Execute());
    ComPtr<IULB_DItemRevision> attached = Find<IULB_DItemRevision>(orphan);
    EXPECT_EQ(ItemGUID, Text(attached.Get(), &IULB_DItemRevision::GetDItemGUID));
    // Taking the revision over also rewrites it from the library item: OLD-W becomes RES0001-W.
    EXPECT_EQ("RES0001-W", Text(attached.Get(), &IULB_DItemRevision::GetFullItemId));
    // The orphan had no links, so both were added in the run that attached it. One Execute both
    // attaches a revision and fills its lists.
    EXPECT_EQ((TRepairTexts{Symbol, Footprint}), LinkedRevisions(orphan));
    EXPECT_EQ(another, Text(Find<IULB_DItemRevision>(theirs).Get(), &IULB_DItemRevision::GetDItemGUID));
}

TEST_F(TRepairTest, ARefusedRevisionUpdateLeavesTheSnapshotsRecordAsThePortalHasIt) {
    // Both the ID and the comment are given values the repair would replace, so an early write to
    // either field would show in the checks at the end.
    const std::string revision = AddItemRevision(ItemGUID, Resistors, "res0001-w", "old comment");
    Fail("UpdateDItemRevisions", "refused");
    TRepairDItemRepositoryUpdate repair(Item);
    const std::string error = repair.Execute();
    // Searches for the portal's words inside the error, leaving the text around them open.
    EXPECT_NE(std::string::npos, error.find("refused")) << error;
    // Had the repair edited this record before the portal answered, a later comparison would take
    // the refused values for stored ones and see nothing left to repair.
    ComPtr<IULB_DItemRevision> record = Find<IULB_DItemRevision>(revision);
    EXPECT_EQ("res0001-w", Text(record.Get(), &IULB_DItemRevision::GetFullItemId));
    EXPECT_EQ("old comment", Text(record.Get(), &IULB_DItemRevision::GetComment));
}

TEST_F(TRepairTest, RepairSupplierItemReusesAnEmptyLinkByOneUpdateAndAddsNothing) {
    const std::string datasheets = AddFolderTo("Datasheets");
    const std::string linked = AddFile("a.pdf", datasheets, "a"), unlinked = AddFile("b.pdf", datasheets, "b");
    const std::string supplierItem = AddSupplierItem("MI-1");
    AddSupplierItemDocument(supplierItem, linked);
    // The supplier item starts with one link to a.pdf and one empty link, while the library lists
    // a.pdf and b.pdf. The spare link is exactly enough for the missing document.
    const std::string empty = AddSupplierItemDocument(supplierItem, "");
    TMItem* mitem = LibMItem(Item, "MI-1");
    mitem->SupplierItemGUID = supplierItem;
    for (const auto& [name, guid] : {std::pair{"a.pdf", linked}, std::pair{"b.pdf", unlinked}}) {
        TFileWrapper* file = LibFile(Library->DocumentFiles, std::string("Datasheets/") + name);
        file->DocumentRevisionGUID = guid;
        mitem->SupportingDocuments.push_back({name, file});
    }
    TRepairMItemRepositoryUpdate repair(mitem);
    EXPECT_EQ("", repair.Execute());
    EXPECT_EQ(unlinked, Text(Find<IULB_SupplierItemDocument>(empty).Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID));
    // The count stays at two. Adding a link for b.pdf would have made three, or two under a new
    // GUID, which the check on the empty link's GUID rules out.
    EXPECT_EQ(2u, InDelta<IULB_SupplierItemDocument>().size());
    // Without its supplier item: the item's words.
    mitem->SupplierItemGUID.clear();
    EXPECT_EQ("Can't find MItem MI-1(Texas Instruments TI-100)", repair.Execute());
}

TEST_F(TRepairTest, RepairDocumentTitlesWithoutExtensionMovesTheFolderAndSetsTheDocument) {
    // Wrong in three ways at once: the title keeps its extension, the folder is the footprints'
    // one although the library path lies under Schematic Symbols, and the document has another ID.
    // One run has to put all three right.
    const std::string titled = AddFile("RES2.SYMLIB", Footprints, "RES2.SYMLIB", "Wrong ID");
    TFileWrapper* file = LibFile(Library->SymlibFiles, "Schematic Symbols/RES2.SYMLIB");
    file->DocumentRevisionGUID = titled;
    TRepairDocumentRepositoryUpdate repair(file);
    EXPECT_EQ("", repair.Execute());
    ComPtr<IULB_DocumentRevision> revision = Find<IULB_DocumentRevision>(titled);
    EXPECT_EQ("RES2", Text(revision.Get(), &IULB_DocumentRevision::GetTitle));
    EXPECT_EQ(Symbols, Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID));
    // The document is reached through the revision's own GUID, so the check holds whether the
    // repair renamed the old document or joined the revision to another.
    ComPtr<IULB_Document> document =
        Find<IULB_Document>(Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID));
    EXPECT_EQ("RES2.SYMLIB", Text(document.Get(), &IULB_Document::GetDocumentID));
    // Once right, nothing is sent.
    Fail("UpdateDocumentRevisions", "must not be sent");
    // The refusal set up above works as a detector: a request for this revision would turn the
    // empty result into an error.
    EXPECT_EQ("", repair.Execute());
    // Nor with the folder missing or the revision unknown.
    file->Path = LibRoot.File("Elsewhere/RES2.SYMLIB");
    // The folder comes from the file's path below the library root, here Elsewhere. It is looked
    // up before the revision is sent, so this error appears and not the refusal still waiting.
    EXPECT_EQ("Can't find Document Folder Elsewhere", repair.Execute());
    file->DocumentRevisionGUID.clear();
    // The path still names the missing folder, yet the revision is what gets reported, so the
    // revision is checked first.
    EXPECT_EQ("Can't find DocumentRevision for RES2.SYMLIB", repair.Execute());
}

// A revision whose new document could not be added is still without one: the repair says so
// instead of reporting a repair that did not happen.
TEST_F(TRepairTest, RepairDocumentReportsADocumentThatCouldNotBeAdded) {
    // Built field by field to leave the document GUID unset. Title and folder are already right,
    // which leaves the document as the one thing to repair.
    ComPtr<IULB_DocumentRevision> loose;
    ULB->NewDocumentRevision(loose.Put());
    SetField(loose.Get(), &IULB_DocumentRevision::SetFilename, "NEW.SYMLIB");
    SetField(loose.Get(), &IULB_DocumentRevision::SetTitle, "NEW");
    SetField(loose.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, Symbols);
    SetField(loose.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, Delta);
    const std::string revision = Add(&IManualCache_ULB::AddDocumentRevisions, loose);
    TFileWrapper* file = LibFile(Library->SymlibFiles, "Schematic Symbols/NEW.SYMLIB");
    file->DocumentRevisionGUID = revision;
    TRepairDocumentRepositoryUpdate repair(file);
    // Refuses a single request, so the second Execute below can add the document without the
    // failure being cleared.
    Fail("AddDocuments");
    EXPECT_EQ("Failed to add Document", repair.Execute());
    // The revision must not point at a document that was never stored; staying empty is what lets
    // the next run try again.
    EXPECT_EQ("", Text(Find<IULB_DocumentRevision>(revision).Get(), &IULB_DocumentRevision::GetDocumentGUID));
    EXPECT_EQ("", repair.Execute());
    const std::string document = Text(Find<IULB_DocumentRevision>(revision).Get(), &IULB_DocumentRevision::GetDocumentGUID);
    // Stops the test here when there is no GUID, since the lookup that follows would have no
    // document to read.
    ASSERT_NE("", document);
    EXPECT_EQ("NEW.SYMLIB", Text(Find<IULB_Document>(document).Get(), &IULB_Document::GetDocumentID));
}

TEST_F(TRepairTest, RepairDocumentJoinsARevisionWithoutDocumentToTheDocumentOfItsName) {
    // The document that SetUp made for RES.SYMLIB. The second revision below has the same filename
    // and no document of its own.
    const std::string existing = Text(Find<IULB_DocumentRevision>(Symbol).Get(), &IULB_DocumentRevision::GetDocumentGUID);
    ComPtr<IULB_DocumentRevision> loose;
    ULB->NewDocumentRevision(loose.Put());
    SetField(loose.Get(), &IULB_DocumentRevision::SetFilename, "RES.SYMLIB");
    SetField(loose.Get(), &IULB_DocumentRevision::SetTitle, "RES");
    SetField(loose.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, Symbols);
    SetField(loose.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, Delta);
    const std::string revision = Add(&IManualCache_ULB::AddDocumentRevisions, loose);
    // Points the library file at the new revision, so the repair works on that one and not on the
    // fixture's.
    Item->SymbolFile->DocumentRevisionGUID = revision;
    TRepairDocumentRepositoryUpdate repair(Item->SymbolFile);
    EXPECT_EQ("", repair.Execute());
    EXPECT_EQ(existing, Text(Find<IULB_DocumentRevision>(revision).Get(), &IULB_DocumentRevision::GetDocumentGUID));
    // SetUp made two documents, the symbol's and the footprint's. A third would mean the repair
    // added one instead of finding the one with that name.
    EXPECT_EQ(2u, InDelta<IULB_Document>().size()) << "no third document";
}

}  // namespace
}  // namespace velmora::test
