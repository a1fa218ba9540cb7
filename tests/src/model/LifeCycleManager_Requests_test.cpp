/*
 * Sends the manager's write requests for source relationships, document links and categories to
 * the test's portal and checks what the caller is told. A test seeds records, makes one request at
 * a time with Caller as the receiver, lets it finish with Settle and then reads the outcome,
 * command number, GUIDs or message of a notification by its index. Fail is armed before a request
 * to make a named portal call fail. Several requests need more than one write, and the tests fix
 * the order of those writes and that the caller still hears a single report about the main record.
 */
#include "src/model/LifeCycleManager.h"

#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::SeedWorkspaceGUID;
using velmora::test::Text;

class RecordRequestTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        Hooks->SetStrict(1);
        // These records are seeded through the fixture's helpers and not through the manager's
        // requests, so Caller starts empty and its first notification belongs to the test's first
        // request.
        Category = AddCategories({NewCategory("Resistors").Get()}).at(0);
        Kinds = {AddKind("Tolerance"), AddKind("Power"), AddKind("Voltage")};
    }

    std::string AddKind(const std::string& Id) {
        ComPtr<IULB_ParameterKind> kind;
        ULB->NewParameterKind(kind.Put());
        kind->SetParameterId(WideString(Id).c_bstr());
        kind->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr());
        return Add(&IManualCache_ULB::AddParameterKinds, kind);
    }
    // Links one kind to the fixture's Category and returns the GUID of the link itself.
    // UpdateCategory takes such link GUIDs for what it deletes but kind GUIDs for what it adds, so
    // the two must not be mixed up.
    std::string AddParameter(const std::string& Kind) {
        ComPtr<IULB_CategoryParameter> parameter;
        ULB->NewCategoryParameter(parameter.Put());
        parameter->SetCategoryGUID(WideString(Category).c_bstr());
        parameter->SetParameterTypeGUID(WideString(Kind).c_bstr());
        parameter->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr());
        return Add(&IManualCache_ULB::AddCategoryParameters, parameter);
    }
    std::string AddRevision(const std::string& FullId) {
        // The item's id is the full id up to its last hyphen: "RES-0001-W" gives "RES-0001". With
        // an empty id rfind finds nothing, and substr then yields an empty item id instead of
        // throwing.
        std::string itemGUID = AddItem(FullId.substr(0, FullId.rfind('-')));
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        revision->SetDItemGUID(WideString(itemGUID).c_bstr());
        revision->SetFullItemId(WideString(FullId).c_bstr());
        revision->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr());
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // The title may be empty, which the message tests use; the revision id is the same for each
    // document made here.
    std::string AddDocumentRevision(const std::string& Title) {
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        revision->SetTitle(WideString(Title).c_bstr());
        revision->SetRevisionId(WideString("A").c_bstr());
        revision->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr());
        return Add(&IManualCache_ULB::AddDocumentRevisions, revision);
    }

    // The GUIDs of the category parameters of Category in the store's snapshot, in order.
    std::vector<std::string> ParameterKindsOf(const std::string& CategoryGUID) {
        // Collects the parameter type GUID of each match, so results compare directly with entries
        // of Kinds. The count and the items come from one snapshot and therefore agree.
        std::vector<std::string> kinds;
        auto info = Snapshot();
        int32_t count = 0;
        info->GetCategoryParametersCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IULB_CategoryParameter> parameter;
            info->GetCategoryParametersItem(i, parameter.Put());
            if (Text(parameter.Get(), &IULB_CategoryParameter::GetCategoryGUID) == CategoryGUID)
                kinds.push_back(Text(parameter.Get(), &IULB_CategoryParameter::GetParameterTypeGUID));
        }
        return kinds;
    }
    std::string Category;
    // Filled in a fixed order: 0 is Tolerance, 1 is Power and 2 is Voltage.
    std::vector<std::string> Kinds;
};

TEST_F(RecordRequestTest, ASourceRelationshipIsAddedToTheRevisionsWorkspace) {
    std::string revision = AddRevision("RES-0001-W");
    ComPtr<IULB_SourceRelationship> relationship;
    // The relationship is sent with nothing but a status. The revision and the owner workspace
    // checked at the end must have been filled in by the request, from the revision it was given.
    ULB->NewSourceRelationship(relationship.Put());
    relationship->SetRelationshipStatus(WideString("Proposed").c_bstr());
    Manager->AddSourceRelationship(revision, relationship.Get(), Caller.Get(), nullptr);
    Settle();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    EXPECT_EQ(44, Command());
    ASSERT_EQ(1u, Ids().size());
    ComPtr<IULB_SourceRelationship> stored;
    ULB->GetSourceRelationship(WideString(Ids()[0]).c_bstr(), stored.Put());
    EXPECT_EQ(revision, Text(stored.Get(), &IULB_SourceRelationship::GetDItemRevisionGUID));
    EXPECT_EQ(SeedWorkspaceGUID, Text(stored.Get(), &IULB_SourceRelationship::GetOwnerWorkspaceGUID));
}

// Each message is a sentence naming the record, a line break and the portal's text. Where Fail
// gets no text of its own, the expected text is "Portal unreachable".
TEST_F(RecordRequestTest, FailedWritesNameTheRecordAndCarryThePortalsText) {
    std::string revision = AddRevision("RES-0001-W");
    std::string untitled = AddDocumentRevision("");
    std::string titled = AddDocumentRevision("Datasheet");

    Fail("AddSourceRelationships");
    ComPtr<IULB_SourceRelationship> relationship;
    ULB->NewSourceRelationship(relationship.Put());
    Manager->AddSourceRelationship(revision, relationship.Get(), Caller.Get(), nullptr);
    Settle(1);
    // Each request arms its own failure, even for the same portal call twice running. The counts
    // passed to Settle are cumulative, because Caller keeps the earlier notifications.
    Fail("AddDItemDocuments");
    // Without a title, the message leaves out the quoted title altogether instead of showing empty
    // quotes; the next link, to the titled document, shows the longer form.
    Manager->AddDocumentLink(revision, untitled, Caller.Get(), nullptr);
    Settle(2);
    Fail("AddDItemDocuments", "Duplicate link");
    Manager->AddDocumentLink(revision, titled, Caller.Get(), nullptr);
    Settle(3);
    Fail("AddCategories", "Name taken");
    Manager->AddCategory(NewCategory("Resistors").Get(), "", Caller.Get(), nullptr);
    Settle(4);

    ASSERT_EQ(4u, Caller->Count());
    EXPECT_EQ("Unable to add source relationship for design item revision: RES-0001-W.\r\nPortal unreachable",
              Caller->NameOf(0));
    EXPECT_EQ("Unable to add document revision for design item revision \"RES-0001-W\".\r\nPortal unreachable",
              Caller->NameOf(1));
    EXPECT_EQ(
        "Unable to add document revision \"Datasheet\" for design item revision \"RES-0001-W\".\r\n"
        "Duplicate link",
        Caller->NameOf(2));
    EXPECT_EQ("Unable to add category: Resistors.\r\nName taken", Caller->NameOf(3));
    // The command number is reported for a failed write too, so a receiver can tell which request
    // went wrong.
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(Succeeded(i));
    EXPECT_EQ(44, Command(0));
    EXPECT_EQ(10, Command(1));
    EXPECT_EQ(4, Command(3));
}

// The category's name is held by the context even when it is empty: the message still names it.
TEST_F(RecordRequestTest, ACategoryWithoutNameIsStillNamedInTheMessage) {
    // An empty name leaves nothing between the colon and the full stop. This differs from a
    // revision without a full id, where the colon is dropped as well.
    Fail("AddCategories", "Name missing");
    Manager->AddCategory(NewCategory("").Get(), "", Caller.Get(), nullptr);
    Settle();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded(0));
    EXPECT_EQ("Unable to add category: .\r\nName missing", Caller->NameOf(0));
}

TEST_F(RecordRequestTest, WithoutAFullIDTheMessageTakesItsShortForm) {
    // The revision exists and can be found; only its full id is empty. The request is therefore
    // sent and fails at the portal, unlike one for an unknown revision.
    std::string revision = AddRevision("");
    Fail("AddSourceRelationships");
    ComPtr<IULB_SourceRelationship> relationship;
    ULB->NewSourceRelationship(relationship.Put());
    Manager->AddSourceRelationship(revision, relationship.Get(), Caller.Get(), nullptr);
    Settle();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_EQ("Unable to add source relationship for design item revision.\r\nPortal unreachable", Caller->NameOf(0));
}

TEST_F(RecordRequestTest, RepointingALinkWhereItPointsSendsNothing) {
    std::string revision = AddRevision("RES-0001-W");
    // Both documents have the same title, so only the GUID tells the two link targets apart.
    std::string first = AddDocumentRevision("Datasheet");
    std::string second = AddDocumentRevision("Datasheet");
    Manager->AddDocumentLink(revision, first, Caller.Get(), nullptr);
    Settle(1);
    ASSERT_TRUE(Succeeded(0)) << Caller->NameOf(0);
    std::string link = Ids(0).at(0);

    Manager->EditDocumentLink(link, first, Caller.Get(), nullptr);
    // A second notification is allowed for but must not come: the count stays at 1 and nothing is
    // left in flight.
    Settle(2);
    EXPECT_EQ(1u, Caller->Count());
    EXPECT_EQ(0, InFlight());

    Manager->EditDocumentLink(link, second, Caller.Get(), nullptr);
    Settle(2);
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_TRUE(Succeeded(1));
    EXPECT_EQ(11, Command(1));
    ComPtr<IULB_DItemDocument> stored;
    // The stored record is fetched by the original link GUID, which shows that the link was
    // changed in place and not replaced by a new one.
    ULB->GetDItemDocument(WideString(link).c_bstr(), stored.Put());
    EXPECT_EQ(second, Text(stored.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID));
}

TEST_F(RecordRequestTest, AnAddedCategoryGetsItsParameterKindsAndIsReportedByItsGUID) {
    // The kinds are passed as one comma-separated list. Writing the category and its two
    // parameters still gives one notification, and the single GUID in it is the category's, as the
    // lookups below rely on.
    Manager->AddCategory(NewCategory("Capacitors").Get(), Kinds[0] + "," + Kinds[1], Caller.Get(), nullptr);
    Settle();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    ASSERT_EQ(1u, Ids().size());
    EXPECT_EQ((std::vector<std::string>{Kinds[0], Kinds[1]}), ParameterKindsOf(Ids()[0]));
    ComPtr<IULB_Category> stored;
    ULB->GetCategory(WideString(Ids()[0]).c_bstr(), stored.Put());
    EXPECT_EQ(test::SeedUserGUID, Text(stored.Get(), &IULB_Category::GetOwnedByGUID));
}

// Adding first means that a failed add leaves the category with its former parameters instead of
// none.
TEST_F(RecordRequestTest, AnUpdateAddsTheNewParametersBeforeItDeletesTheOldOnes) {
    std::string old = AddParameter(Kinds[0]);
    ComPtr<IULB_Category> category;
    ULB->GetCategory(WideString(Category).c_bstr(), category.Put());
    // This changes the local record only; the new name reaches the portal with UpdateCategory. The
    // error message below already uses it.
    category->SetCategoryName(WideString("Fixed resistors").c_bstr());

    // The add fails: the old parameter must still be there.
    Fail("AddCategoryParameters");
    Manager->UpdateCategory(category.Get(), Kinds[1], old, Caller.Get(), nullptr);
    Settle(1);
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_EQ("Error adding parameter types for category: Fixed resistors.\r\nPortal unreachable", Caller->NameOf(0));
    EXPECT_EQ((std::vector<std::string>{Kinds[0]}), ParameterKindsOf(Category));

    // The failed attempt left the old parameter in place, so the same GUID can be deleted now.
    // Kinds[2] is added and Kinds[0] removed, leaving exactly one kind; Kinds[1] was never stored.
    Manager->UpdateCategory(category.Get(), Kinds[2], old, Caller.Get(), nullptr);
    Settle(2);
    ASSERT_EQ(2u, Caller->Count());
    ASSERT_TRUE(Succeeded(1)) << Caller->NameOf(1);
    EXPECT_EQ(5, Command(1));
    // The last write concerns a parameter, yet the GUID reported is the category's.
    EXPECT_EQ(std::vector<std::string>{Category}, Ids(1));
    EXPECT_EQ((std::vector<std::string>{Kinds[2]}), ParameterKindsOf(Category));
}

TEST_F(RecordRequestTest, AnUpdateWithoutParameterChangesReportsTheUpdatedCategory) {
    ComPtr<IULB_Category> category;
    ULB->GetCategory(WideString(Category).c_bstr(), category.Put());
    // With both lists empty there is no parameter write to follow, so the category's own update
    // has to produce the report.
    Manager->UpdateCategory(category.Get(), "", "", Caller.Get(), nullptr);
    Settle();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(std::vector<std::string>{Category}, Ids());
}

TEST_F(RecordRequestTest, ACategoryGoesAfterItsParametersAndStaysWhenTheyCannotGo) {
    AddParameter(Kinds[0]);
    AddParameter(Kinds[1]);
    // The failure hits the parameter step, which comes before the category's own delete. The
    // request must stop there, and the category is still found afterwards.
    Fail("DeleteCategoryParameters", "Parameter in use", 1);
    Manager->DeleteCategory(Category, Caller.Get(), nullptr);
    Settle(1);
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_EQ("Error removing parameter types for category: Resistors.\r\nParameter in use", Caller->NameOf(0));
    ComPtr<IULB_Category> stored;
    ULB->GetCategory(WideString(Category).c_bstr(), stored.Put());
    EXPECT_TRUE(stored);

    Manager->DeleteCategory(Category, Caller.Get(), nullptr);
    Settle(2);
    ASSERT_EQ(2u, Caller->Count());
    ASSERT_TRUE(Succeeded(1)) << Caller->NameOf(1);
    EXPECT_EQ(7, Command(1));
    EXPECT_EQ(std::vector<std::string>{Category}, Ids(1));
    // The same pointer is filled again: a category that is gone leaves it null, where the lookup
    // after the failed attempt gave a record.
    ULB->GetCategory(WideString(Category).c_bstr(), stored.Put());
    EXPECT_FALSE(stored);
    EXPECT_TRUE(ParameterKindsOf(Category).empty());
}

// A record that cannot be found, or a null one, ends the request before anything is sent. That is
// not reported as a failure, so a caller must not wait for an answer.
TEST_F(RecordRequestTest, MissingRecordsSendNothingAndReportNothing) {
    ComPtr<IULB_SourceRelationship> relationship;
    ULB->NewSourceRelationship(relationship.Put());
    Manager->AddSourceRelationship("5EED9900-0000-4000-8000-000000000003", relationship.Get(), Caller.Get(), nullptr);
    // The revision is real here and only the relationship is null, so either of the two missing is
    // enough to stop the request.
    Manager->AddSourceRelationship(AddRevision("RES-0001-W"), nullptr, Caller.Get(), nullptr);
    Manager->AddDocumentLink("", "", Caller.Get(), nullptr);
    Manager->EditDocumentLink("5EED9900-0000-4000-8000-000000000004", "x", Caller.Get(), nullptr);
    Manager->DeleteCategory("5EED9900-0000-4000-8000-000000000005", Caller.Get(), nullptr);
    Manager->AddCategory(nullptr, "", Caller.Get(), nullptr);
    Settle();
    EXPECT_EQ(0u, Caller->Count());
    EXPECT_EQ(0, InFlight());
}

}  // namespace
