// The registry of typed XML after the module's start-up: "schema" and every portal class, each
// under its XML type name, in the fixed order of registration.
#include "platform/com/WideString.h"
#include "rtl/KorvexPortalService.h"
#include "rtl/KorvexPortalService_PRT.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/SystemXML.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Copied from the list of registrations, service by service.
const std::vector<std::string> ExpectedRegistrations = {
    // The XML unit
    "schema",
    // ULB, 64
    "Result_GetULB_BomItems", "Result_GetULB_DItemRevisions", "Result_GetULB_Categories",
    "Result_GetULB_DocumentFolders", "Result_GetULB_CategoryParameters", "Result_GetULB_ParameterKinds",
    "ULB_ClassInfo", "Result_GetULB_DItemDocuments", "Result_GetULB_DItemParameters", "Result_GetULB_DItems",
    "Result_GetULB_DocumentRevisions", "Result_GetULB_InventoryItems", "Result_GetULB_DocumentEditRecords",
    "Result_GetULB_SupplierItemDocuments", "Result_GetULB_Documents", "Result_GetULB_SupplierItems",
    "Result_GetULB_Suppliers", "Result_GetULB_Locations", "Result_GetULB_LifeCycleActions",
    "Result_GetULB_LifeCyclePhases", "Result_GetULB_LifeCycleStages", "Result_GetULB_Permissions",
    "Result_GetULB_PhaseChanges", "Result_GetULB_PurchaseOrderItems", "Result_GetULB_PurchaseOrders",
    "Result_GetULB_QuoteItems", "Result_GetULB_Quotes", "Result_GetULB_SourceItems",
    "Result_GetULB_SourceRelationships", "Result_GetULB_Workspaces", "Result_ULB_Records",
    "Result_ULB_DeleteRecords", "ULB_ClassGUIDs", "ULB_ActionCheckItem", "ULB_BomItem", "ULB_Category",
    "ULB_CategoryParameter", "ULB_DItem", "ULB_DItemDocument", "ULB_DItemParameter", "ULB_DItemRevision",
    "ULB_Document", "ULB_DocumentEditRecord", "ULB_DocumentFolder", "ULB_DocumentRevision",
    "ULB_InventoryItem", "ULB_LifeCycleAction", "ULB_LifeCyclePhase", "ULB_LifeCycleStage", "ULB_Location",
    "ULB_ParameterKind", "ULB_PermissionData", "ULB_PhaseChange", "ULB_PhaseChangeCheckItem",
    "ULB_PurchaseOrder", "ULB_PurchaseOrderItem", "ULB_Quote", "ULB_QuoteItem", "ULB_SourceItem",
    "ULB_SourceRelationship", "ULB_Supplier", "ULB_SupplierItem", "ULB_SupplierItemDocument", "ULB_Workspace",
    // PRT, 27
    "PRT_Attachment", "PRT_Session", "Result_Login", "PRT_Account", "PRT_Contact",
    "Result_CreateAccountContactSSUser", "Result_AccountDetails", "Result_GetAttachmentBody",
    "Result_ContactReferral", "Result_CurrencyDetails", "Result_OpportunityDetails",
    "Result_GetPRT_Attachments", "Result_GetPRT_Cases", "PRT_ClassInfo", "Result_ContactDetails",
    "Result_GetPRT_Contacts", "Result_GetPRT_EventKinds", "Result_GetPRT_Events", "Result_GetPRT_Sessions",
    "PRT_SelfServiceUser", "PRT_Case", "PRT_Country", "PRT_Currency", "PRT_Event", "PRT_EventKind",
    "PRT_Opportunity", "Result_DuplicateContact",
    // Generic results, 6
    "Result_AddUpdateList", "Result_AddUpdate", "Result_DeleteRecords", "Result_ModifiedObjects",
    "Result_ObjectList", "Result_DeleteRecord",
    // FIN, 3
    "FIN_ClassInfo", "Result_GetFIN_ExchangeRates", "FIN_ExchangeRate",
    // DLS, 26
    "Result_GetDLS_Categories", "Result_GetDLS_CategoryUsages", "Result_GetDLS_Chapters", "DLS_ClassInfo",
    "Result_GetDLS_Cuepoints", "Result_GetDLS_Presentations", "Result_GetDLS_Presenters",
    "Result_GetDLS_Subtitles", "DLS_TopicDetails", "Result_GetDLS_TopicGroups", "Result_GetDLS_Topics",
    "Result_GetDLS_TopicUsages", "Result_GetDLS_VideoPlaybacks", "Result_GetDLS_Viewers", "DLS_Category",
    "DLS_CategoryUsage", "DLS_Chapter", "DLS_Cuepoint", "DLS_Presentation", "DLS_Presenter", "DLS_Subtitle",
    "DLS_Topic", "DLS_TopicGroup", "DLS_TopicUsage", "DLS_VideoPlayback", "DLS_Viewer",
    // EPM, 31
    "Result_GetEPM_AssemblyBatches", "EPM_BoardDetails", "Result_GetEPM_BoardKinds", "Result_GetEPM_Boards",
    "EPM_ClassInfo", "Result_GetEPM_ConfigurationInstructions", "Result_GetEPM_ProductionSites",
    "Result_GetEPM_ProductionStations", "Result_GetEPM_StationConfigurations", "Result_GetEPM_TestElements",
    "Result_GetEPM_TestEquipmentClasses", "Result_GetEPM_TestEquipmentUsages",
    "Result_GetEPM_TestInstructions", "Result_GetEPM_TestResults", "Result_GetEPM_Tests",
    "Result_GetEPM_TestStages", "EPM_Board", "EPM_TestResult", "EPM_AssemblyBatch", "EPM_BoardKind",
    "EPM_ConfigurationInstruction", "EPM_PellatrixSession", "EPM_ProductionSite", "EPM_ProductionStation",
    "EPM_StationConfiguration", "EPM_Test", "EPM_TestElement", "EPM_TestEquipmentClass",
    "EPM_TestEquipmentUsage", "EPM_TestInstruction", "EPM_TestStage",
    // PRJ, 16
    "PRJ_ClassInfo", "Result_GetPRJ_Milestones", "Result_GetPRJ_Portfolios", "Result_GetPRJ_Programs",
    "PRJ_ProjectDetails", "Result_GetPRJ_Projects", "Result_GetPRJ_ProjectTasks",
    "Result_GetPRJ_ReleasePrograms", "Result_GetPRJ_Releases", "PRJ_Milestone", "PRJ_Portfolio",
    "PRJ_Program", "PRJ_Project", "PRJ_ProjectTask", "PRJ_Release", "PRJ_ReleaseProgram",
};

// Starts from a registry that holds exactly what the start-up registers: other tests of this
// program register probe classes of their own, also while the units are not started (so no
// finalization frees them).
class PortalRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of these three calls matters. Finalization comes first, for units that are
        // still started; the explicit freeing then removes what finalization left behind, such as
        // the probe classes of other tests; the start-up comes last and fills the registry anew.
        // Freeing after the start-up would leave nothing to compare.
        RunUnitFinalizations();
        FreeSerializableRegistrations();
        RunUnitStartups();
    }
};

// Gives the names in registry order and keeps duplicates, so comparing the result with the
// expected list checks order, count and repeated registrations at once.
std::vector<std::string> RegisteredNames() {
    std::vector<std::string> names;
    for (const auto& entry : SerializableRegistrations()) names.push_back(entry.Name);
    return names;
}

TEST_F(PortalRegistration, HoldsSchemaAndEveryPortalClassInTheFixedOrder) {
    // Guards the expected list itself, not the registry: 1 + 64 + 27 + 6 + 3 + 26 + 31 + 16 = 174.
    // Whoever adds a registration has to extend the list at the same place in the order and raise
    // this number.
    ASSERT_EQ(174u, ExpectedRegistrations.size());
    EXPECT_EQ(ExpectedRegistrations, RegisteredNames());
    // Comparing names can't show which class stands behind an entry. This line checks it for the
    // first entry, by address; the portal classes get their check in the next test.
    EXPECT_EQ(&TXMLVariantSchema::StaticClass(), SerializableRegistrations().front().Class);
}

// What a new object writes: empty texts, zeros, false, the first name of an enumeration, empty
// lists, no dates (a null date writes no element) and nested members as empty as their holder.
void ExpectEmpty(const TXMLElement& element, const std::string& where) {
    // A portal class that writes an enumeration with another first name needs that name added
    // here, or its new object is reported as not empty.
    static const std::set<std::string> emptyValues = {"", "0", "false", "eAssemblyBatch_Unknown", "eIdBy_Unknown",
                                                      "eTestElement_Download"};
    // Walks the tree depth first. An element without children is judged by its text, which is also
    // how an empty list is judged. The path grows with each level, so a failure names the holders
    // as well as the member.
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TXMLElement* child = element.GetChild(i);
        const std::string path = where + "/" + child->Name();
        // An element of this name would be a list entry, and a new object may hold none.
        EXPECT_NE("item", child->Name()) << path;
        if (child->ChildCount() > 0)
            ExpectEmpty(*child, path);
        else
            EXPECT_TRUE(emptyValues.count(child->GetText())) << path << " holds " << child->GetText();
    }
}

TEST_F(PortalRegistration, EachNameCreatesAnEmptyObjectOfItsClassThatMapsBackToTheName) {
    // Starts at 1 because entry 0 is "schema", which belongs to TXMLVariantSchema and not to a
    // portal class.
    for (size_t i = 1; i < ExpectedRegistrations.size(); ++i) {
        const std::string& name = ExpectedRegistrations[i];
        SCOPED_TRACE(name);
        // The second argument is both the required base and the answer for an unknown name. A
        // missing registration therefore gives TPortalSerializable, whose class name isn't "T"
        // plus the name, and the assertion below ends the test instead of going on with the wrong
        // class.
        const TSerializableClass& cls = FindSerializableClass(name, TPortalSerializable::StaticClass());
        ASSERT_EQ("T" + name, cls.ClassName());
        EXPECT_TRUE(cls.InheritsFrom(TPRT_Object::StaticClass()) || cls.InheritsFrom(TPRT_Result::StaticClass()));

        ComPtr<IPortalObject> object = NewPortalObject(cls);
        TPortalSerializable* impl = nullptr;
        ASSERT_EQ(S_OK, object->GetObject(&impl));
        // Compares addresses, so an object of a descendant class would fail too. The next line
        // runs the lookup backwards, from the object to its XML type name.
        EXPECT_EQ(&cls, &impl->ClassType());
        EXPECT_EQ(name, GetSerializableClassName(impl));
        WideString className;
        ASSERT_EQ(S_OK, object->GetClassName(className.Put()));
        EXPECT_EQ("T" + name, className.ToUtf8());

        TSerializablePtr<TXMLDocument> document(CreateSerializable<TXMLDocument>("Empty"));
        impl->WriteTo(*document);
        // Without this check an object that writes nothing would pass, because ExpectEmpty would
        // then have no children to loop over.
        EXPECT_GT(document->ChildCount(), 0);
        ExpectEmpty(*document, name);
    }
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative; hence the step through unsigned char.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(PortalRegistration, UnregisteredAndLowerCaseNamesGiveTheExpectedClass) {
    const TSerializableClass& expected = TPRT_Object::StaticClass();
    // The same unknown name is looked up here and on the next line with two different expected
    // classes. Each answer is the class passed in, which shows that there is no fixed default.
    EXPECT_EQ(&TSerializable::StaticClass(), &FindSerializableClass("PRT_ContactDetailsBrief", TSerializable::StaticClass()));
    EXPECT_EQ(&expected, &FindSerializableClass("PRT_ContactDetailsBrief", expected));
    // Starts at 1 because "schema" is already in lower case and would be found. The other names
    // contain capitals, so Lower changes each of them and an exact lookup must miss.
    for (size_t i = 1; i < ExpectedRegistrations.size(); ++i)
        EXPECT_EQ(&TSerializable::StaticClass(),
                  &FindSerializableClass(Lower(ExpectedRegistrations[i]), TSerializable::StaticClass()))
            << ExpectedRegistrations[i];

    // A class without a registration can still be created directly; only the way back to an XML
    // type name yields nothing.
    ComPtr<TPRT_ContactDetailsBrief> brief = NewPortalObject<TPRT_ContactDetailsBrief>();
    EXPECT_EQ("", GetSerializableClassName(brief.Get()));
}

TEST_F(PortalRegistration, AClassIsFoundOnlyForAnExpectedBaseItDerivesFrom) {
    EXPECT_EQ("TDLS_Category", FindSerializableClass("DLS_Category", TPRT_Object::StaticClass()).ClassName());
    // The name is registered, but its class doesn't derive from TPRT_Result, so the expected base
    // itself comes back, just as for an unknown name. A caller can't tell the two cases apart by
    // the result.
    EXPECT_EQ(&TPRT_Result::StaticClass(), &FindSerializableClass("DLS_Category", TPRT_Result::StaticClass()));
    // Differs from the registered name only in the case of two letters, so the lookup misses
    // although the class behind the right spelling would fit this base.
    EXPECT_EQ(&TPRT_Object::StaticClass(), &FindSerializableClass("Dls_Category", TPRT_Object::StaticClass()));
    EXPECT_EQ("TResult_GetPRT_Contacts",
              FindSerializableClass("Result_GetPRT_Contacts", TPRT_Result::StaticClass()).ClassName());
    EXPECT_EQ(&TPRT_Object::StaticClass(), &FindSerializableClass("Result_GetPRT_Contacts", TPRT_Object::StaticClass()));
}

}  // namespace
}  // namespace velmora
