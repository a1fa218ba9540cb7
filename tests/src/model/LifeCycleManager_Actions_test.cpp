/*
 * Runs lifecycle actions on a design item revision against a test portal and checks what gets
 * written, what the requester is told and what is undone after a failure. The fixture builds an
 * item whose working revision has one document link, one child and one source relationship, so a
 * successful release adds one record of each written kind. Run starts an action and pumps the
 * deliveries; the tests then read the outcome from Caller, the fields from the snapshot and the
 * totals from the store. Failures are arranged beforehand, either as data that breaks a release
 * rule or as a fault set on one portal operation.
 */
#include "src/model/LifeCycleManager.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::SeedWorkspaceGUID;
using velmora::test::Text;

// The seed's phase and action records: group 02 phases and 03 actions, numbered by their Index.
const char* const UnreleasedPhase = "5EED0200-0000-4000-8000-000000000010";
const char* const InDesignPhase = "5EED0200-0000-4000-8000-000000000020";
const char* const AbandonedPhase = "5EED0200-0000-4000-8000-000000000030";
const char* const InProductionPhase = "5EED0200-0000-4000-8000-000000000040";
const char* const ReleaseToDesignAction = "5EED0300-0000-4000-8000-000000000010";
// The user whom a phase change has to name as the one who made it.
const char* const ActionUserGUID = "5EED0500-0000-4000-8000-000000000001";

// First line of the failure messages for the working revision. It names the revision acted on,
// while the sentence below names the new one.
const std::string Head = "Unable to create new revision for design item RES-0001-W.";
// Expected only where the new revision had already been stored when a later step failed. Failures
// before that point have nothing to delete and leave the sentence out.
const std::string RolledBack = "The new revision RES-0001-A and the records made for it were deleted again.";

// The record kinds a lifecycle action writes, by the store's names.
const char* const WrittenKinds[] = {"ULB_DItemRevision", "ULB_PhaseChange", "ULB_SourceRelationship", "ULB_BomItem",
                                    "ULB_DItemDocument"};

class LifeCycleActionTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        // As at sign-in: the lifecycle definitions come into the snapshot.
        Manager->ReloadLifeCycleDefinitions();
        // Strict mode is on for the ordinary tests. Those that store a link to a missing document
        // revision or delete a phase that is still in use turn it off first.
        Hooks->SetStrict(1);
        BuildItem();
    }

    // The item is a parameter, so that both the item under test and its child can get revisions.
    // The category is read from the member, which BuildItem therefore sets first.
    std::string AddRevision(const std::string& Item, const std::string& FullId, const std::string& RevisionId,
                            const std::string& Phase, TDateTime Created) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetDItemGUID, Item);
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullId);
        Set(revision, &IULB_DItemRevision::SetRevisionId, RevisionId);
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, Category);
        Set(revision, &IULB_DItemRevision::SetPhaseGUID, Phase);
        // A fixed text that the release test looks for on the new revision, to show that plain
        // fields are carried over.
        Set(revision, &IULB_DItemRevision::SetComment, "Thin film");
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        revision->SetCreatedDate(Created);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // Makes a document of its own for each call and returns the GUID of the revision, not of the
    // document. The revision id decides how the release rules see it: "Working" blocks a release,
    // a letter such as "A" does not.
    std::string AddDocumentRevision(const std::string& Title, const std::string& RevisionId) {
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        Set(document, &IULB_Document::SetDocumentID, "DOC-" + Title);
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        std::string documentGUID = Add(&IManualCache_ULB::AddDocuments, document);
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        Set(revision, &IULB_DocumentRevision::SetTitle, Title);
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, documentGUID);
        Set(revision, &IULB_DocumentRevision::SetRevisionId, RevisionId);
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddDocumentRevisions, revision);
    }
    // Joins a design item revision to one particular document revision. Calling it twice with the
    // same pair gives two link records.
    std::string Link(const std::string& Revision, const std::string& DocumentRevision) {
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, Revision);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevision);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddDItemDocuments, link);
    }
    std::string AddChild(const std::string& Parent, const std::string& Child) {
        ComPtr<IULB_BomItem> bom;
        ULB->NewBomItem(bom.Put());
        Set(bom, &IULB_BomItem::SetParentItemGUID, Parent);
        Set(bom, &IULB_BomItem::SetChildItemGUID, Child);
        // The designator here and the status "Approved" in AddSource are marks: finding them on
        // the copies shows that a copy takes over the fields and not just the two ends of the
        // relation.
        Set(bom, &IULB_BomItem::SetDesignator, "R1");
        Set(bom, &IULB_BomItem::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddBomItems, bom);
    }
    std::string AddSource(const std::string& Revision) {
        ComPtr<IULB_SourceRelationship> source;
        ULB->NewSourceRelationship(source.Put());
        Set(source, &IULB_SourceRelationship::SetDItemRevisionGUID, Revision);
        Set(source, &IULB_SourceRelationship::SetRelationshipStatus, "Approved");
        Set(source, &IULB_SourceRelationship::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddSourceRelationships, source);
    }

    // RES-0001 with its working revision, linked to a released datasheet, with a released child
    // in design and one source relationship.
    void BuildItem() {
        // The order follows the references: the category and the item come before the revision
        // that names them, and both revisions before the records that join them.
        auto category = NewCategory("Resistors");
        Category = AddCategories({category.Get()}).at(0);
        Item = AddItem("RES-0001");
        Working = AddRevision(Item, "RES-0001-W", "Working", UnreleasedPhase, EncodeDate(2023, 6, 1));
        Datasheet = AddDocumentRevision("Datasheet", "A");
        Link(Working, Datasheet);
        ChildItem = AddItem("RES-0002");
        // The child is released and in design. That satisfies a release to design but not one to
        // production, and one of the rule cases fails on exactly this child.
        Child = AddRevision(ChildItem, "RES-0002-A", "A", InDesignPhase, EncodeDate(2023, 5, 1));
        AddChild(Working, Child);
        AddSource(Working);
        // An empty GUID would mean that an add failed, and later tests would then act on nothing
        // and could pass for the wrong reason.
        ASSERT_FALSE(Working.empty());
        ASSERT_FALSE(Child.empty());
    }

    std::map<std::string, int32_t> StoredCounts() {
        std::map<std::string, int32_t> counts;
        for (const char* kind : WrittenKinds) {
            // Starting at -1 keeps a failed call from looking like an empty store. The check is a
            // non-fatal one because a function that returns a value cannot use the asserting form.
            int32_t count = -1;
            EXPECT_EQ(S_OK, Control->GetStoredCount(WideString(kind).c_bstr(), &count));
            counts[kind] = count;
        }
        return counts;
    }

    // Runs the action and pumps until the requester heard of it (or nothing is left to deliver).
    void Run(const std::string& Revision, TLifeCycleAction Action) {
        // Caller receives the answer, and Requesters travels along as data that has to come back
        // with it unchanged.
        Manager->ExecuteLifeCycleAction(Revision, Action, Caller.Get(), Requesters.Get());
        Settle();
    }
    // Collects the records of one kind whose text field equals the value exactly. The count, the
    // item getter and the field are passed as member pointers, so one loop serves all kinds. It
    // reads the snapshot of the moment, so it has to be called after the deliveries have been
    // pumped.
    template <class I>
    std::vector<ComPtr<I>> Where(HRESULT (IULB_ClassInfo::*Count)(int32_t*),
                                 HRESULT (IULB_ClassInfo::*Item)(int32_t, I**), HRESULT (I::*Field)(BSTR*),
                                 const std::string& Value) {
        std::vector<ComPtr<I>> found;
        auto info = Snapshot();
        // Stays 0 if the count cannot be read, and the result is then empty.
        int32_t count = 0;
        (info.Get()->*Count)(&count);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<I> record;
            (info.Get()->*Item)(i, record.Put());
            if (record && Text(record.Get(), Field) == Value) found.push_back(record);
        }
        return found;
    }

    ComPtr<IInterfaceList> Requesters = NewInterfaceList();
    std::string Category, Item, Working, Datasheet, ChildItem, Child;
};

TEST_F(LifeCycleActionTest, ReleaseToDesignMakesRevisionAInDesignWithItsRelationsAndOnePhaseChange) {
    // Taken before the action, so that the comparison at the end measures only what the release
    // added to the records of the fixture.
    auto before = StoredCounts();
    Run(Working, TLifeCycleAction::ReleaseToDesign);

    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    // The same object has to come back, not one with equal contents, since a requester uses it to
    // recognise its own call.
    EXPECT_EQ(Requesters.Get(), Caller->DataOf(0).Get());
    EXPECT_EQ(17, Command());
    // Several records are written, but the answer carries one id only, that of the new revision.
    ASSERT_EQ(1u, Ids().size());
    std::string released = Ids()[0];

    ComPtr<IULB_DItemRevision> revision;
    ASSERT_EQ(S_OK, ULB->GetDItemRevision(WideString(released).c_bstr(), revision.Put()));
    ASSERT_TRUE(revision);
    EXPECT_EQ("A", Text(revision.Get(), &IULB_DItemRevision::GetRevisionId));
    // The first release of a working revision takes the letter A, and the ending of the full id
    // changes with it: RES-0001-W gives RES-0001-A.
    EXPECT_EQ("RES-0001-A", Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    EXPECT_EQ(InDesignPhase, Text(revision.Get(), &IULB_DItemRevision::GetPhaseGUID));
    EXPECT_EQ(Item, Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID));
    EXPECT_EQ(Category, Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID));
    EXPECT_EQ("Thin film", Text(revision.Get(), &IULB_DItemRevision::GetComment));
    TDateTime created = 0;
    revision->GetCreatedDate(&created);
    // Date values count in days, so 1.0 / 86400 allows a difference of one second between the
    // stamp and this check. The creation date is that of the release and not the one of June 2023
    // on the working revision.
    EXPECT_NEAR(NowUTC(), created, 1.0 / 86400);

    auto changes = Where(&IULB_ClassInfo::GetPhaseChangesCount, &IULB_ClassInfo::GetPhaseChangesItem,
                         &IULB_PhaseChange::GetRevisionAfterGUID, released);
    // Found by the revision it led to, the phase change records the whole step: from which
    // revision, by which action, for which item and by whom. A second one would mean that the step
    // was logged twice.
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(Working, Text(changes[0].Get(), &IULB_PhaseChange::GetRevisionBeforeGUID));
    EXPECT_EQ(ReleaseToDesignAction, Text(changes[0].Get(), &IULB_PhaseChange::GetActionGUID));
    EXPECT_EQ(Item, Text(changes[0].Get(), &IULB_PhaseChange::GetDItemGUID));
    EXPECT_EQ(ActionUserGUID, Text(changes[0].Get(), &IULB_PhaseChange::GetChangedByGUID));

    auto children = Where(&IULB_ClassInfo::GetBomItemsCount, &IULB_ClassInfo::GetBomItemsItem,
                          &IULB_BomItem::GetParentItemGUID, released);
    ASSERT_EQ(1u, children.size());
    // Only the relation is copied. The new one points to the same child revision as before, and
    // the datasheet link below likewise leads to the same document revision.
    EXPECT_EQ(Child, Text(children[0].Get(), &IULB_BomItem::GetChildItemGUID));
    EXPECT_EQ("R1", Text(children[0].Get(), &IULB_BomItem::GetDesignator));
    auto links = Where(&IULB_ClassInfo::GetDItemDocumentsCount, &IULB_ClassInfo::GetDItemDocumentsItem,
                       &IULB_DItemDocument::GetDItemRevisionGUID, released);
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(Datasheet, Text(links[0].Get(), &IULB_DItemDocument::GetDocumentRevisionGUID));
    auto sources = Where(&IULB_ClassInfo::GetSourceRelationshipsCount, &IULB_ClassInfo::GetSourceRelationshipsItem,
                         &IULB_SourceRelationship::GetDItemRevisionGUID, released);
    ASSERT_EQ(1u, sources.size());
    EXPECT_EQ("Approved", Text(sources[0].Get(), &IULB_SourceRelationship::GetRelationshipStatus));

    // In the store, not only in the snapshot: one more of each.
    auto after = StoredCounts();
    // Exactly one more of each kind also rules out stray or doubled writes, which the lookups by
    // the new GUID would miss if they hung on another revision.
    for (const char* kind : WrittenKinds) EXPECT_EQ(before[kind] + 1, after[kind]) << kind;
    // The revision acted on is left as it was.
    auto working = Where(&IULB_ClassInfo::GetDItemRevisionsCount, &IULB_ClassInfo::GetDItemRevisionsItem,
                         &IULB_DItemRevision::GetFullItemId, "RES-0001-W");
    // The search goes by full id, so a second RES-0001-W would be noticed as well as a changed
    // phase.
    ASSERT_EQ(1u, working.size());
    EXPECT_EQ(UnreleasedPhase, Text(working[0].Get(), &IULB_DItemRevision::GetPhaseGUID));
}

TEST_F(LifeCycleActionTest, ALaterReleaseTakesTheNextLetterAndARevisionWithoutRelationsSendsNoCopies) {
    Run(Working, TLifeCycleAction::ReleaseToDesign);
    ASSERT_TRUE(Succeeded(0));
    // The child item already has revision A, so with this B the next free letter is C. The new
    // revision is given no child, link or source, which leaves nothing to copy.
    std::string plain = AddRevision(ChildItem, "RES-0002-B", "B", InDesignPhase, EncodeDate(2023, 5, 2));
    Manager->ExecuteLifeCycleAction(plain, TLifeCycleAction::MakeEffectiveDesign, Caller.Get(), Requesters.Get());
    // Waits for two answers, because the one from the first release is already counted in Caller.
    Settle(2);
    ASSERT_EQ(2u, Caller->Count());
    ASSERT_TRUE(Succeeded(1)) << Caller->NameOf(1);
    ComPtr<IULB_DItemRevision> revision;
    ULB->GetDItemRevision(WideString(Ids(1).at(0)).c_bstr(), revision.Put());
    EXPECT_EQ("RES-0002-C", Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    // This action makes a new revision without moving to another phase: it starts in design and
    // ends there.
    EXPECT_EQ(InDesignPhase, Text(revision.Get(), &IULB_DItemRevision::GetPhaseGUID));
    EXPECT_TRUE(Where(&IULB_ClassInfo::GetBomItemsCount, &IULB_ClassInfo::GetBomItemsItem,
                      &IULB_BomItem::GetParentItemGUID, Ids(1).at(0))
                    .empty());
}

TEST_F(LifeCycleActionTest, EachBrokenReleaseRuleIsReportedOnceAndWritesNothing) {
    // Each case breaks one rule on top of the standard item. Arrange gets the fixture as an
    // argument because the table is built before the set-up that the case will run on.
    struct {
        const char* What;
        std::function<void(LifeCycleActionTest&)> Arrange;
        TLifeCycleAction Action;
        std::string Message;
    } const cases[] = {
        {"working document",
         [](LifeCycleActionTest& t) { t.Link(t.Working, t.AddDocumentRevision("Pinout", "Working")); },
         TLifeCycleAction::ReleaseToDesign,
         Head + "\r\nIt is linked to a working revision of a document: Pinout.\r\n"
                "The design item revision needs to link to a released revision of the document."},
        {"working child",
         [](LifeCycleActionTest& t) {
             // The phase lies beyond the design stage, so it is only the revision id "Working"
             // that breaks the rule.
             t.AddChild(t.Working,
                        t.AddRevision(t.ChildItem, "RES-0002-W", "Working", InProductionPhase, EncodeDate(2023, 1, 1)));
         },
         TLifeCycleAction::ReleaseToDesign,
         Head + "\r\nChild design item revision RES-0002-W needs to be at the Design stage or later."},
        {"child below the target stage", [](LifeCycleActionTest&) {}, TLifeCycleAction::ReleaseToProduction,
         Head + "\r\nChild design item revision RES-0002-A needs to be at the Production stage or later."},
        {"unreleased child",
         [](LifeCycleActionTest& t) {
             // The reverse of the working child: the letter B marks a release, but the phase is
             // still unreleased, which is below the design stage.
             t.AddChild(t.Working,
                        t.AddRevision(t.ChildItem, "RES-0002-B", "B", UnreleasedPhase, EncodeDate(2023, 1, 1)));
         },
         TLifeCycleAction::ReleaseToDesign,
         Head + "\r\nChild design item revision RES-0002-B needs to be at the Design stage or later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Gives each case a new cache within a single test. The tear-down comes first because the
        // framework has already set the fixture up, and it will also do the final tear-down after
        // the last case.
        TearDown();
        SetUp();
        c.Arrange(*this);
        auto before = StoredCounts();
        Run(Working, c.Action);
        ASSERT_EQ(1u, Caller->Count());
        EXPECT_FALSE(Succeeded());
        // Compares the whole text, so a rule reported twice, or a second rule reported along with
        // it, fails the case too.
        EXPECT_EQ(c.Message, Caller->NameOf(0));
        EXPECT_TRUE(Ids().empty());
        // The rules have to be checked before the first write. Comparing the maps covers the five
        // written kinds at once.
        EXPECT_EQ(before, StoredCounts());
        // No request may still be on its way, since a late answer could write something after the
        // failure was reported.
        EXPECT_EQ(0, InFlight());
    }
}

TEST_F(LifeCycleActionTest, AbandonedChildrenAndLinksToUnknownDocumentsPassTheRules) {
    // The abandoned phase would not count as the design stage or later, yet such a child does not
    // hold up the release.
    AddChild(Working, AddRevision(ChildItem, "RES-0002-B", "B", AbandonedPhase, EncodeDate(2023, 1, 1)));
    // A second link to the same released document revision, to show that duplicates are accepted.
    Link(Working, Datasheet);
    // A link whose document revision the snapshot lacks is skipped.
    Hooks->SetStrict(0);
    Link(Working, "5EED9900-0000-4000-8000-000000000001");
    Run(Working, TLifeCycleAction::ReleaseToDesign);
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded()) << Caller->NameOf(0);
}

TEST_F(LifeCycleActionTest, EveryFailedWriteIsReportedOnceAndLeavesNoHalfMadeRevision) {
    // A RecordIndex of -1 makes the whole operation fail, while 1 hits only the second record of a
    // call. In the first two cases there is no new revision yet, so their messages end without the
    // rollback sentence. The copying steps report a text of their own in place of the portal's.
    struct {
        const char* Operation;
        int32_t RecordIndex;
        std::string Message;
    } const cases[] = {
        {"GetDItemRevisionsForDItem", -1, Head + "\r\nPortal unreachable"},
        {"AddDItemRevisions", -1, Head + "\r\nPortal unreachable"},
        {"AddPhaseChanges", -1, Head + "\r\nPortal unreachable\r\n" + RolledBack},
        {"AddSourceRelationships", -1, Head + "\r\nThe source relationships could not be copied.\r\n" + RolledBack},
        {"AddBomItems", -1, Head + "\r\nThe child BOM items could not be copied.\r\n" + RolledBack},
        {"AddDItemDocuments", -1,
         Head + "\r\nThe document revision relationships could not be copied.\r\n" + RolledBack},
        // One record of two failing fails the step; the record that was made goes again.
        {"AddDItemDocuments", 1,
         Head + "\r\nThe document revision relationships could not be copied.\r\n" + RolledBack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Operation) + " " + std::to_string(c.RecordIndex));
        TearDown();
        SetUp();
        // Adds a second document link, so that the copying step sends two records and the case
        // with index 1 has one that succeeds and one that fails.
        Link(Working, AddDocumentRevision("Pinout", "B"));
        auto before = StoredCounts();
        Hooks->SetFailure(WideString(c.Operation).c_bstr(), c.RecordIndex, WideString("Portal unreachable").c_bstr(),
                          1);
        Run(Working, TLifeCycleAction::ReleaseToDesign);
        ASSERT_EQ(1u, Caller->Count());
        EXPECT_FALSE(Succeeded());
        EXPECT_EQ(c.Message, Caller->NameOf(0));
        // Equal totals show that the rollback also removed what had been stored before the failing
        // step, such as the phase change when the BOM items fail.
        EXPECT_EQ(before, StoredCounts());
        // The totals speak for the store, this lookup for the snapshot: the deleted revision must
        // not linger in either.
        EXPECT_TRUE(Where(&IULB_ClassInfo::GetDItemRevisionsCount, &IULB_ClassInfo::GetDItemRevisionsItem,
                          &IULB_DItemRevision::GetFullItemId, "RES-0001-A")
                        .empty());
        EXPECT_EQ(0, InFlight());
    }
}

TEST_F(LifeCycleActionTest, ARollbackThatFailsTooSaysWhatStayedBehind) {
    // Two faults together: the first one starts the rollback, and the second makes the rollback
    // fail.
    Hooks->SetFailure(WideString("AddBomItems").c_bstr(), -1, WideString("No BOM today").c_bstr(), 1);
    Hooks->SetFailure(WideString("DeleteDItemRevisions").c_bstr(), -1, WideString("Locked").c_bstr(), 1);
    Run(Working, TLifeCycleAction::ReleaseToDesign);
    ASSERT_EQ(1u, Caller->Count());
    // The message gives the cause first and then what could not be deleted, followed by the
    // portal's text for the deletion. The text "No BOM today" does not appear, because a failed
    // copying step reports its own sentence.
    EXPECT_EQ(Head +
                  "\r\nThe child BOM items could not be copied.\r\n"
                  "The new revision RES-0001-A and the records made for it could not all be deleted:\r\nLocked",
              Caller->NameOf(0));
}

TEST_F(LifeCycleActionTest, OnlyTheLocalCopysAnswerNeverComesToAnEnd) {
    // With only the local results delivered, the action waits for a portal answer that does not
    // come. It must neither take the local result for success nor go on to write, so the caller
    // hears nothing and the totals stay equal.
    Hooks->SetDeliveryMode(PortalDeliveryCacheResultsOnly);
    auto before = StoredCounts();
    Run(Working, TLifeCycleAction::ReleaseToDesign);
    EXPECT_EQ(0u, Caller->Count());
    EXPECT_EQ(before, StoredCounts());
}

TEST_F(LifeCycleActionTest, NothingIsSentOrReportedWithoutARevisionToActOn) {
    auto before = StoredCounts();
    // An empty GUID, an unknown one and an action value outside the known ones each end in
    // silence. That differs from a broken release rule, which is always answered with a message.
    Run("", TLifeCycleAction::ReleaseToDesign);
    Run("5EED9900-0000-4000-8000-000000000002", TLifeCycleAction::ReleaseToDesign);
    Run(Working, TLifeCycleAction(99));
    // GUIDs compare exactly: the same GUID in other letters names no revision.
    std::string other = Working;
    // Swaps the case of the letters and leaves digits and hyphens as they are, so the text still
    // names the same GUID but is no longer equal to it.
    for (char& c : other) c = char(std::islower(c) ? std::toupper(c) : std::tolower(c));
    Run(other, TLifeCycleAction::ReleaseToDesign);
    EXPECT_EQ(0u, Caller->Count());
    EXPECT_EQ(before, StoredCounts());
}

TEST_F(LifeCycleActionTest, ARequesterThatWentAwayHearsNothingAndTheReleaseStillCompletes) {
    // Started directly and not through Run, because the requester has to go away after the start
    // but before anything is delivered.
    Manager->ExecuteLifeCycleAction(Working, TLifeCycleAction::ReleaseToDesign, Caller.Get(), Requesters.Get());
    Caller->Disconnect();
    // There is no answer to wait for, so a fixed number of rounds gives the chain of requests time
    // to finish.
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_EQ(0u, Caller->Count());
    // No id was reported to anyone, so the new revision has to be found by its full id.
    EXPECT_EQ(1u, Where(&IULB_ClassInfo::GetDItemRevisionsCount, &IULB_ClassInfo::GetDItemRevisionsItem,
                        &IULB_DItemRevision::GetFullItemId, "RES-0001-A")
                      .size());
}

TEST_F(LifeCycleActionTest, WithoutTheTargetPhaseOnThePortalTheActionFailsInsteadOfReleasingUnreleased) {
    Hooks->SetStrict(0);
    ASSERT_EQ(S_OK,
              Hooks->ExternalDelete(WideString("ULB_LifeCyclePhase").c_bstr(), WideString(InDesignPhase).c_bstr()));
    // The manager works from the definitions it loaded earlier, so a deletion on the portal has no
    // effect on it until they are read again.
    Manager->ReloadLifeCycleDefinitions();
    // Makes sure that the phase really is gone; otherwise the release below would succeed or fail
    // for another reason.
    ASSERT_EQ("", Manager->GetPhaseGUID(TLifeCyclePhase::InDesign));
    Hooks->SetStrict(1);
    // A new item without children or links, so no release rule can fail first and hide the message
    // about the missing phase.
    std::string plain =
        AddRevision(AddItem("RES-0003"), "RES-0003-W", "Working", UnreleasedPhase, EncodeDate(2023, 1, 1));
    auto before = StoredCounts();
    Run(plain, TLifeCycleAction::ReleaseToDesign);
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    EXPECT_EQ(
        "Unable to create new revision for design item RES-0003-W.\r\n"
        "The portal's lifecycle definitions lack the phase \"In Design\" or the action that leads to it.",
        Caller->NameOf(0));
    EXPECT_EQ(before, StoredCounts());
}

TEST_F(LifeCycleActionTest, PhaseRecordsAnswerByTheirIndex) {
    EXPECT_EQ(InDesignPhase, Manager->GetPhaseGUID(TLifeCyclePhase::InDesign));
    EXPECT_EQ(ReleaseToDesignAction, Manager->GetActionGUID(TLifeCycleAction::ReleaseToDesign));
    EXPECT_EQ("5EED0300-0000-4000-8000-000000000140", Manager->GetActionGUID(TLifeCycleAction::DeleteInDesign));
    EXPECT_EQ(TLifeCyclePhase::Abandoned, Manager->PhaseFromGUID(AbandonedPhase));
    // A GUID that belongs to no phase record reads as Unreleased, the lowest stage, so an unknown
    // phase never passes for a released one.
    EXPECT_EQ(TLifeCyclePhase::Unreleased, Manager->PhaseFromGUID("5EED0200-0000-4000-8000-000000000099"));
    EXPECT_EQ(40, Manager->GetPhaseIndexValue(InProductionPhase));
    // -1 means that there is no such phase. It differs from 0, which a phase with an empty index
    // text gives.
    EXPECT_EQ(-1, Manager->GetPhaseIndexValue(""));
    ComPtr<IULB_DItemRevision> child;
    ULB->GetDItemRevision(WideString(Child).c_bstr(), child.Put());
    EXPECT_EQ(3, Manager->GetRevisionStatusImageIndex(child.Get()));
    // A missing revision still gets an image index, so the caller needs no null check before it
    // asks.
    EXPECT_EQ(150, Manager->GetRevisionStatusImageIndex(nullptr));
}

// The Index text reads as an integer the way texts do everywhere (an empty text is 0, a blank
// after the digits makes it no number); only GetPhaseIndexValue trims the blanks first.
TEST_F(LifeCycleActionTest, IndexTextsReadAsIntegersAndOnlyThePhaseIndexValueTrimsThem) {
    // Adds a phase on the portal without going through the manager and returns the GUID it was
    // given. The manager does not know it until the definitions are reloaded.
    auto addPhase = [&](const char* index) {
        ComPtr<IULB_LifeCyclePhase> phase = NewPortalObject<TULB_LifeCyclePhase>();
        phase->SetIndex(WideString(index).c_bstr());
        WideString guid;
        EXPECT_EQ(S_OK, Hooks->ExternalAdd(WideString("ULB_LifeCyclePhase").c_bstr(), phase.Get(), guid.Put()));
        return guid.ToUtf8();
    };
    // All four are added first, so that one reload brings them in together and each is read with
    // the others present.
    const std::string trailing = addPhase("20 "), empty = addPhase(""), blanks = addPhase("  "), leading = addPhase(" 30");
    Manager->ReloadLifeCycleDefinitions();
    struct {
        const std::string& Phase;
        int32_t IndexValue;
        TLifeCyclePhase Read;
    } const cases[] = {
        {trailing, 20, TLifeCyclePhase::Unreleased},  // "20 " is no number unless trimmed
        {empty, 0, TLifeCyclePhase::Unreleased},
        {blanks, 0, TLifeCyclePhase::Unreleased},
        {leading, 30, TLifeCyclePhase::Abandoned},  // leading blanks the integer reading skips
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Phase);
        // An empty GUID would mean that the phase was not added, and the checks below would then
        // test the answer for no phase at all.
        ASSERT_FALSE(c.Phase.empty());
        // The two readings can differ for one record: "20 " gives 20 here because the blank is
        // trimmed, but Unreleased below because the untrimmed text is no number. For " 30" both
        // agree on 30 and Abandoned.
        EXPECT_EQ(c.IndexValue, Manager->GetPhaseIndexValue(c.Phase));
        EXPECT_EQ(c.Read, Manager->PhaseFromGUID(c.Phase));
    }
    // The added "20 " does not read as 20, so it must not take the place of the seed's own In
    // Design record in the lookup by phase.
    EXPECT_EQ(InDesignPhase, Manager->GetPhaseGUID(TLifeCyclePhase::InDesign));
}

}  // namespace
