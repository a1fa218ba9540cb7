/*
 * Checks the records and query results of the service through raw interface slots, by element name
 * and through the typed interfaces. Two tables drive it: UlbRecords gives each record's fields,
 * from which slot numbers, test values and expected XML are worked out, and Queries ties each
 * result to its record type. FilledRecord creates a record by name and sets its fields by slot.
 * The tests then read it back from the getter slots, the written tree, a clone and an XML round
 * trip. A field's place in its row decides its slots, so row order is part of what is tested.
 */
#include "rtl/KorvexPortalService_ULB.h"

#include "tests/support/PortalTesting.h"
#include "tests/support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::CallSlot;
using test::ObjectOf;
using test::TArg;
using test::WideText;

// The 31 records as their catalogue and field tables give them: XML type name, identifier of
// the own interface, and the own fields in order with their kinds (s string, i integer,
// b boolean, d double, t date-time).
struct TUlbRecordRow {
    // Used to create the record by name, and compared with TQueryRow::Record to find a result's
    // record row.
    const char* Name;
    // Asked for at creation and again after cloning or reading back, since the slot numbers hold
    // only for this interface.
    const char* Iid;
    // Order matters: with n fields, field k is set at slot 14 + k and read at slot 14 + n + k.
    // ULB_Document has three fields, so its setters are slots 15 to 17 and its getters 18 to 20.
    const char* Fields;
};

// Rows stand in the same order as UlbOperations, which is compared by index. Where a field list
// spans several literals, each piece but the last must end in a space. Without it, "Parameters s"
// and "OwnedByGUID s" would join into "sOwnedByGUID", read as the kind of Parameters, and the
// names and kinds after it would change places.
const TUlbRecordRow UlbRecords[] = {
    {"ULB_ActionCheckItem", "{D7BFE330-C674-4552-9030-A3800088B155}",
     "CheckItemName s ActionGUID s CompletionText s Instructions s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_BomItem", "{5C0C5CF2-B734-4AFE-AF06-832D9F36982C}",
     "Designator s Note s ChildItemGUID s ParentItemGUID s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_Category", "{154F6715-C397-4DE3-9744-BA878C2B86B4}",
     "CategoryName s OwnedByGUID s ParentCategoryGUID s Prefix s WorkspaceGUID s OwnerWorkspaceGUID s"},
    {"ULB_CategoryParameter", "{B2F1BFE5-2762-490E-9D0B-C606686ADDA2}",
     "AutoName s CategoryGUID s ParameterTypeGUID s DefaultValue s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_DItem", "{D473C2B0-0902-4F91-B366-3B9219FD90A3}",
     "DItemId s OwnedByGUID s EstimatedPrice_Production d CurrencyCode s OwnerWorkspaceGUID s"},
    {"ULB_DItemDocument", "{D6AF85BE-6411-4908-BB29-D813EBF1EA01}",
     "AutoName s DItemRevisionGUID s DocumentRevisionGUID s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_DItemParameter", "{4995CB93-4CFD-46EE-9F3A-3CA49394780C}",
     "ParameterName s DItemRevisionGUID s ParameterTypeGUID s Value s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_DItemRevision", "{337B1881-B906-4746-A8EA-CA2CA66EDD16}",
     "FullItemId s RevisionId s DItemGUID s CategoryGUID s PhaseGUID s Comment s Description s Parameters s "
     "OwnedByGUID s CreatedDate t OwnerWorkspaceGUID s"},
    {"ULB_Document", "{58992D2C-31F3-4174-8C34-5AF434E5ADEF}", "DocumentID s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_DocumentEditRecord", "{91DA694D-E2EB-4CA2-9681-4A176C22BB10}",
     "AutoName s OwnedByGUID s DocumentWorkingRevisionGUID s Active b TimeUpdated t TimeRetrieved t "
     "OwnerWorkspaceGUID s"},
    {"ULB_DocumentFolder", "{166F0966-C903-4EE5-B51C-1D2C562AD617}",
     "DocumentFolderName s OwnedByGUID s ParentDocumentFolderGUID s WorkspaceGUID s OwnerWorkspaceGUID s Active b"},
    {"ULB_DocumentRevision", "{8FB0FA7D-93BE-4948-AA93-BFB368D17E47}",
     "Title s DocumentGUID s RevisionId s Filename s Description s Bookmark s OwnedByGUID s CreatedDate t "
     "DocumentFolderGUID s OwnerWorkspaceGUID s"},
    {"ULB_InventoryItem", "{F48A5706-F4B9-4803-9BC6-A37F79CF3C9B}",
     "AutoName s DItemRevisionGUID s MItemGUID s LocationGUID_Next s LocationGUID_Now s ExpectedAtNext t "
     "Quantity i Note s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_LifeCycleAction", "{33EF703C-5D49-47EB-967E-881E760BC5BC}",
     "ActionName s Index s OwnedByGUID s PhaseAfterGUID s PhaseBeforeGUID s IsPublic b"},
    {"ULB_LifeCyclePhase", "{050503DD-4415-44AC-BECD-018882A86CC3}",
     "PhaseName s StageGUID s Description s Index s OwnedByGUID s IsPublic b"},
    {"ULB_LifeCycleStage", "{319301E6-334D-432B-B8BB-B4CCAD8AD77A}", "StageName s Index s OwnedByGUID s IsPublic b"},
    {"ULB_Location", "{0F8E0727-7CD4-4BB2-B6EB-3C769C16179D}", "LocationName s Description s OwnedByGUID s IsPublic b"},
    {"ULB_ParameterKind", "{148E5198-32E8-4704-BC72-7B379777E995}",
     "ParameterId s Description s Values s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_PermissionData", "{8BEEDEC8-2E4D-422F-B8ED-E2EB7F47FD49}",
     "AutoName s ContactGUID s OwnedByGUID s OwnerWorkspaceGUID s SecurityLevel_ActionCheckItems d "
     "SecurityLevel_BomItems d SecurityLevel_Categories d SecurityLevel_CategoryParameters d "
     "SecurityLevel_DItemDocuments d SecurityLevel_DItemParameters d SecurityLevel_DItemRevisions d "
     "SecurityLevel_DItems d SecurityLevel_DocumentEditRecords d SecurityLevel_DocumentFolders d "
     "SecurityLevel_DocumentRevisions d SecurityLevel_Documents d SecurityLevel_InventoryItems d "
     "SecurityLevel_ParameterKinds d SecurityLevel_Permissions d SecurityLevel_PhaseChangeCheckItems d "
     "SecurityLevel_PhaseChanges d SecurityLevel_PurchaseOrderItems d SecurityLevel_PurchaseOrders d "
     "SecurityLevel_QuoteItems d SecurityLevel_Quotes d SecurityLevel_SourceItems d "
     "SecurityLevel_SourceRelationships d SecurityLevel_SupplierItemDocuments d SecurityLevel_SupplierItems d "
     "SecurityLevel_Workspace d"},
    {"ULB_PhaseChange", "{E8518E89-65CC-488A-B97C-6F82FA77F1E3}",
     "StageName s ChangedByGUID s OwnedByGUID s ActionGUID s DItemGUID s RevisionAfterGUID s RevisionBeforeGUID s "
     "OwnerWorkspaceGUID s"},
    {"ULB_PhaseChangeCheckItem", "{D3790906-0ADE-498D-8D82-45C76ABCF12B}",
     "CheckItemName s ActionCheckItemGUID s OwnedByGUID s PhaseChangeGUID s OwnerWorkspaceGUID s"},
    {"ULB_PurchaseOrder", "{461BF9F8-C90B-4BE6-8B1B-6DC796F7CE76}",
     "AutoName s VendorGUID s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_PurchaseOrderItem", "{93FCBC42-DDEB-4F48-B485-4A872DE200FB}",
     "PurchaseOrderGUID s QItemGUID s Quantity i OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_Quote", "{A42ABD5D-4741-4867-B45F-C45C59AE7DD6}",
     "AutoName s VendorGUID s ExpiryDate t Live b OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_QuoteItem", "{BED11E2B-4013-4C72-AC2D-176C9DDE4244}",
     "QuoteGUID s SupplierItemGUID s Price d CurrencyCode s MinimumQuantity i LeadTime i OwnedByGUID s "
     "OwnerWorkspaceGUID s"},
    {"ULB_SourceItem", "{B2D47410-75B9-422E-B752-EAE7679A367D}",
     "AutoName s ChildItemGUID s ParentItemGUID s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_SourceRelationship", "{9052493C-4D2F-4340-9C67-E9F69CA70C6B}",
     "DItemRevisionGUID s MItemGUID s VItemGUID s AutoName s RelationshipStatus s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_Supplier", "{D05E2D78-9D40-4E20-B990-FC0E9D9EA012}", "SupplierName s SupplierURL s OwnedByGUID s IsPublic b"},
    {"ULB_SupplierItem", "{807CAB4F-C8F8-482E-AA30-377313FE7997}",
     "SupplierPartID s SupplierPartNo s MItemID s Description s SupplierGUID s ProcurementKind s ItemKind s "
     "ItemURL s UnitsPerItem i ROHS b OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_SupplierItemDocument", "{2553CF76-1A4B-43AB-A54C-8C8931D8B089}",
     "AutoName s SupplierItemGUID s DocumentRevisionGUID s OwnedByGUID s OwnerWorkspaceGUID s"},
    {"ULB_Workspace", "{54071941-0891-4FE9-831B-AA8D14EDC4F6}",
     "WorkspaceName s Description s OwnedByGUID s IsPublic b AmazonS3AccountName s AmazonS3BucketName s "
     "AmazonS3KeyPrefix s AmazonS3PrivateKey s AmazonS3PublicKey s"},
};

// Own operation counts of the catalogue, two per field.
const std::pair<const char*, int> UlbOperations[] = {
    {"ULB_ActionCheckItem", 12}, {"ULB_BomItem", 12}, {"ULB_Category", 12}, {"ULB_CategoryParameter", 12},
    {"ULB_DItem", 10}, {"ULB_DItemDocument", 10}, {"ULB_DItemParameter", 12}, {"ULB_DItemRevision", 22},
    {"ULB_Document", 6}, {"ULB_DocumentEditRecord", 14}, {"ULB_DocumentFolder", 12}, {"ULB_DocumentRevision", 20},
    {"ULB_InventoryItem", 20}, {"ULB_LifeCycleAction", 12}, {"ULB_LifeCyclePhase", 12}, {"ULB_LifeCycleStage", 8},
    {"ULB_Location", 8}, {"ULB_ParameterKind", 10}, {"ULB_PermissionData", 60}, {"ULB_PhaseChange", 16},
    {"ULB_PhaseChangeCheckItem", 10}, {"ULB_PurchaseOrder", 8}, {"ULB_PurchaseOrderItem", 10}, {"ULB_Quote", 12},
    {"ULB_QuoteItem", 16}, {"ULB_SourceItem", 10}, {"ULB_SourceRelationship", 14}, {"ULB_Supplier", 8},
    {"ULB_SupplierItem", 24}, {"ULB_SupplierItemDocument", 10}, {"ULB_Workspace", 18},
};

// The 29 query results: name, identifier, record type.
struct TQueryRow {
    // Used to create the result by name and to label failures.
    const char* Name;
    // Selects the interface whose slots 11 to 17 are called.
    const char* Iid;
    // Must equal a Name in UlbRecords exactly, because the record's interface is looked up there.
    // It is spelled out since the result's name does not always yield it:
    // Result_GetULB_Permissions holds ULB_PermissionData.
    const char* Record;
};

// ULB_ActionCheckItem and ULB_PhaseChangeCheckItem are the two records with no result here, which
// is why there are 29 rows against 31.
const TQueryRow Queries[] = {
    {"Result_GetULB_BomItems", "{6AD4B6D8-78FB-4EBC-8124-C4935B3317A1}", "ULB_BomItem"},
    {"Result_GetULB_DItemRevisions", "{EAA98C30-FAB7-4636-9E2D-B3B3C3642599}", "ULB_DItemRevision"},
    {"Result_GetULB_Categories", "{A682C105-639B-4A6D-B2F0-CA254B5890DA}", "ULB_Category"},
    {"Result_GetULB_DocumentFolders", "{F8AE2C3C-9CB4-48DC-9B97-BA0153BAFF97}", "ULB_DocumentFolder"},
    {"Result_GetULB_CategoryParameters", "{020C553D-2446-4EE8-B70F-3F7DC6F26FFC}", "ULB_CategoryParameter"},
    {"Result_GetULB_ParameterKinds", "{62250012-BD42-422E-98AB-99C781E5001E}", "ULB_ParameterKind"},
    {"Result_GetULB_DItemDocuments", "{A782763D-6539-4E4A-A2C9-179F51F09535}", "ULB_DItemDocument"},
    {"Result_GetULB_DItemParameters", "{E0D493E2-5692-495E-A08D-15378D7ABEDC}", "ULB_DItemParameter"},
    {"Result_GetULB_DItems", "{469F2025-F843-48E0-B53D-3918E0B8A4B6}", "ULB_DItem"},
    {"Result_GetULB_DocumentRevisions", "{38389A6D-F244-4B5F-891B-BB2F03CF8085}", "ULB_DocumentRevision"},
    {"Result_GetULB_InventoryItems", "{148ABA94-741E-41D0-B182-B21055DA3919}", "ULB_InventoryItem"},
    {"Result_GetULB_DocumentEditRecords", "{97280719-26F9-46CC-84D2-AA980143C502}", "ULB_DocumentEditRecord"},
    {"Result_GetULB_SupplierItemDocuments", "{76A36D08-5503-46BA-BAF7-5379A1BDDE95}", "ULB_SupplierItemDocument"},
    {"Result_GetULB_Documents", "{5C565B6D-39B4-4BE9-9075-2F73FC66C4DF}", "ULB_Document"},
    {"Result_GetULB_SupplierItems", "{B150EDA8-D57F-46E8-9FCA-1368CF85D718}", "ULB_SupplierItem"},
    {"Result_GetULB_Suppliers", "{F6F2C43E-C276-4C1A-8356-46D7339BC961}", "ULB_Supplier"},
    {"Result_GetULB_Locations", "{2334D9E8-C2E6-4205-A4C6-1E18A6299EED}", "ULB_Location"},
    {"Result_GetULB_LifeCycleActions", "{6E29B3AD-8D94-4551-9AEF-6623E2FF7572}", "ULB_LifeCycleAction"},
    {"Result_GetULB_LifeCyclePhases", "{EDBC0C6D-562B-406E-8CE4-EB49531C693F}", "ULB_LifeCyclePhase"},
    {"Result_GetULB_LifeCycleStages", "{CEF48688-9052-4B3D-AD41-F14C837A3A03}", "ULB_LifeCycleStage"},
    {"Result_GetULB_Permissions", "{C7E0F292-E4CD-4B0D-9D12-90E642C5C91F}", "ULB_PermissionData"},
    {"Result_GetULB_PhaseChanges", "{384D3B6E-7733-49FA-B8A3-1D53B333C928}", "ULB_PhaseChange"},
    {"Result_GetULB_PurchaseOrderItems", "{8D04FECF-ABB2-4824-870C-8D49A1DA30C0}", "ULB_PurchaseOrderItem"},
    {"Result_GetULB_PurchaseOrders", "{82C39CBD-F31A-4E78-8C66-484612C81E11}", "ULB_PurchaseOrder"},
    {"Result_GetULB_QuoteItems", "{3697FA36-8116-4C30-B2BD-6D250A801016}", "ULB_QuoteItem"},
    {"Result_GetULB_Quotes", "{D9895C4D-3E93-40D3-95E4-BC6D84954B8B}", "ULB_Quote"},
    {"Result_GetULB_SourceItems", "{C2DE08B5-0E19-4614-85BC-C785C43ABBE1}", "ULB_SourceItem"},
    {"Result_GetULB_SourceRelationships", "{07237E2C-B96B-4025-84AE-49461418DA9B}", "ULB_SourceRelationship"},
    {"Result_GetULB_Workspaces", "{9D72635A-5F30-44C6-8D41-C131CAEE96A5}", "ULB_Workspace"},
};

// One parsed entry of TUlbRecordRow::Fields. Its 1-based place in the vector is the k used by the
// slot and value helpers.
struct TField {
    std::string Name;
    char Kind;
};

// Reads whitespace-separated pairs until the text runs out and keeps the order of the row. Only
// the first letter of the kind is used, and a last name without a kind is dropped, because the
// pair then fails to read. "DItemId s OwnedByGUID s" gives two fields, both of kind 's'.
std::vector<TField> FieldsOf(const TUlbRecordRow& row) {
    std::vector<TField> fields;
    std::istringstream in(row.Fields);
    std::string name, kind;
    while (in >> name >> kind) fields.push_back({name, kind[0]});
    return fields;
}

// Gives the type name expected in the written descriptor. Date-time is the default branch here and
// in the value helpers, so a mistyped kind letter in the table is treated as a date, not rejected.
const char* XsdType(char kind) {
    switch (kind) {
        case 's': return "xsd:string";
        case 'i': return "xsd:int";
        case 'b': return "xsd:boolean";
        case 'd': return "xsd:double";
        default: return "xsd:dateTime";
    }
}

// The value field k of a record gets in these tests, as a setter takes it and as its XML text.
constexpr double DateBase = 40000.5;
// Name and letter make each text differ from the others in its record, so a getter wired to the
// wrong field shows up. DItemId at place 1 gives "vDItemId-b" followed by the two non-ASCII
// characters, which would not survive narrowing to single bytes. Widening the name character by
// character works because field names are plain ASCII.
std::u16string TextValue(const TField& f, int k) {
    return u"v" + std::u16string(f.Name.begin(), f.Name.end()) + u"-" + std::u16string(1, char16_t(u'a' + k)) + u"\u00e9\u4e2d";
}
// Must stay in step with SetThroughSlot: both derive the value from k alone, apart from texts,
// which also use the name. For k = 3 an integer reads "1003", a double "3.25", and a date is the
// formatted form of 40003.5. Booleans are all true, which is enough because no row has more than
// one.
std::string ExpectedText(const TField& f, int k) {
    switch (f.Kind) {
        case 's': return WideString(TextValue(f, k)).ToUtf8();
        case 'i': return std::to_string(1000 + k);
        case 'b': return "true";
        case 'd': return std::to_string(k) + ".25";
        default: return FormatXMLDateTime(DateBase + k);
    }
}

// Own operation k (1-based) is slot 14 + k: after IUnknown's 3, IPortalObject's 4 and IPRT_Object's 8.
void SetThroughSlot(IUnknown* intf, int slot, const TField& f, int k) {
    // The kind picks the C++ type of the argument, which has to match the parameter of the method
    // in that slot. A failed ASSERT leaves only this helper, so the calling test carries on and
    // reports later mismatches too.
    switch (f.Kind) {
        // The temporary TArg lives until the end of the full statement, so its text is still there
        // during the call.
        case 's': ASSERT_EQ(S_OK, CallSlot(intf, slot, BSTR(TArg(TextValue(f, k))))); break;
        case 'i': ASSERT_EQ(S_OK, CallSlot(intf, slot, int32_t(1000 + k))); break;
        case 'b': ASSERT_EQ(S_OK, CallSlot(intf, slot, TPortalBoolean(1))); break;
        case 'd': ASSERT_EQ(S_OK, CallSlot(intf, slot, double(k) + 0.25)); break;
        default: ASSERT_EQ(S_OK, CallSlot(intf, slot, DateBase + k)); break;
    }
}

// Counterpart of SetThroughSlot for getters: the same f and k must be passed, but with the
// getter's slot. Each variable starts at a value other than the expected one, so a getter that
// returns S_OK without writing its result fails the comparison.
void ExpectThroughSlot(IUnknown* intf, int slot, const TField& f, int k) {
    switch (f.Kind) {
        case 's': {
            BSTR value = nullptr;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            // The caller owns a BSTR returned through an out parameter, and Adopt takes it over so
            // that it is released.
            EXPECT_EQ(TextValue(f, k), WideString::Adopt(value).View());
            break;
        }
        case 'i': {
            int32_t value = 0;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            EXPECT_EQ(1000 + k, value);
            break;
        }
        case 'b': {
            TPortalBoolean value = 0;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            EXPECT_EQ(1, value);
            break;
        }
        // Doubles and dates share this branch because both come back as a double. Exact comparison
        // is sound, since k + 0.25 and 40000.5 + k have exact binary representations.
        default: {
            double value = 0;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            EXPECT_EQ(f.Kind == 'd' ? double(k) + 0.25 : DateBase + k, value);
            break;
        }
    }
}

// Fills the four base fields through IPRT_Object's slots 7 to 10.
void SetBaseThroughSlots(IUnknown* intf) {
    // Slots 7 to 10 take LastModifiedDate, LastRefreshed, GUID and OwnerGUID, and the matching
    // getters follow at 11 to 14. The values differ from those of the own fields, so a mix-up
    // between base and own slots is noticed.
    ASSERT_EQ(S_OK, CallSlot(intf, 7, 39000.25));
    ASSERT_EQ(S_OK, CallSlot(intf, 8, 39001.75));
    ASSERT_EQ(S_OK, CallSlot(intf, 9, BSTR(TArg(u"{guid}"))));
    ASSERT_EQ(S_OK, CallSlot(intf, 10, BSTR(TArg(u"{owner}"))));
}

// A record of the row created by its type name, every field set through its slot.
ComPtr<IUnknown> FilledRecord(const TUlbRecordRow& row) {
    ComPtr<IUnknown> record = test::CreatePortal(row.Name, row.Iid);
    // ASSERT macros need a function returning void, so failure is passed on as null and the
    // callers assert on the result.
    if (!record) return nullptr;
    SetBaseThroughSlots(record.Get());
    const std::vector<TField> fields = FieldsOf(row);
    // k counts from 1 to match the slot rule, hence the k - 1 when indexing the vector.
    for (int k = 1; k <= int(fields.size()); ++k) SetThroughSlot(record.Get(), 14 + k, fields[k - 1], k);
    return record;
}

// Compares the two tables with each other and creates no objects, so a field missing from a row is
// reported here by record name. ULB_DItemRevision lists 11 fields and must have 22 operations.
TEST(KorvexPortalService_ULB, OwnOperationsAreTwoPerField) {
    // Fatal, because the loop indexes both tables with the same i.
    ASSERT_EQ(std::size(UlbRecords), std::size(UlbOperations));
    for (size_t i = 0; i < std::size(UlbRecords); ++i) {
        EXPECT_STREQ(UlbOperations[i].first, UlbRecords[i].Name);
        EXPECT_EQ(UlbOperations[i].second, int(2 * FieldsOf(UlbRecords[i]).size())) << UlbRecords[i].Name;
    }
}

// Ties three views of a field together: the setter slot, the getter slot and the XML element of
// its name. A swap made in both setter and getter would cancel out between the slots, but the
// element text would still give it away.
TEST(KorvexPortalService_ULB, EverySlotSetsAndGetsItsFieldAndTheElementOfThatName) {
    for (const TUlbRecordRow& row : UlbRecords) {
        SCOPED_TRACE(row.Name);
        ComPtr<IUnknown> record = FilledRecord(row);
        ASSERT_TRUE(record);
        const std::vector<TField> fields = FieldsOf(row);
        const int n = int(fields.size());
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE(fields[k - 1].Name);
            // Getters come after all n setters. In ULB_DItem, with n = 5, DItemId is set at slot
            // 15 and read at slot 20.
            ExpectThroughSlot(record.Get(), 14 + n + k, fields[k - 1], k);
        }

        ComPtr<IPortalObject> object = record.As<IPortalObject>();
        auto tree = test::WriteToTree(object.Get());
        // The base fields are expected before the own ones, and the comparison covers order as
        // well as names.
        std::vector<std::string> expected = {"LastModifiedDate", "LastRefreshed", "GUID", "OwnerGUID"};
        for (const TField& f : fields) expected.push_back(f.Name);
        EXPECT_EQ(expected, test::ChildNames(*tree));
        for (int k = 1; k <= n; ++k) EXPECT_EQ(ExpectedText(fields[k - 1], k), tree->GetChildText(fields[k - 1].Name));
        EXPECT_EQ("{owner}", tree->GetChildText("OwnerGUID"));
        EXPECT_EQ(FormatXMLDateTime(39001.75), tree->GetChildText("LastRefreshed"));
    }
}

// Checks the names and declared types handed to the serializer, whatever the values are. The
// record is left unfilled, and its date fields are still expected in the recording.
TEST(KorvexPortalService_ULB, EveryRecordWritesItsDescriptorsInFieldOrder) {
    for (const TUlbRecordRow& row : UlbRecords) {
        SCOPED_TRACE(row.Name);
        ComPtr<IUnknown> record = test::CreatePortal(row.Name, row.Iid);
        ASSERT_TRUE(record);
        auto serializer = MakeSerializable<test::TRecordingSerializer>();
        ObjectOf(record.As<IPortalObject>().Get())->WriteTo(*serializer);
        std::vector<std::string> expected = {
            "LastModifiedDate xsi:type=\"xsd:dateTime\"", "LastRefreshed xsi:type=\"xsd:dateTime\"",
            "GUID xsi:type=\"xsd:string\"", "OwnerGUID xsi:type=\"xsd:string\""};
        for (const TField& f : FieldsOf(row))
            expected.push_back(f.Name + " xsi:type=\"" + XsdType(f.Kind) + "\"");
        EXPECT_EQ(expected, serializer->Written);
    }
}

// Puts two ways of copying through the same check: Clone, and writing to typed XML followed by
// reading it back.
TEST(KorvexPortalService_ULB, EveryRecordClonesAndReadsBackEveryField) {
    for (const TUlbRecordRow& row : UlbRecords) {
        SCOPED_TRACE(row.Name);
        ComPtr<IUnknown> record = FilledRecord(row);
        ASSERT_TRUE(record);
        const std::vector<TField> fields = FieldsOf(row);
        const int n = int(fields.size());

        ComPtr<IPortalObject> clone;
        ASSERT_EQ(S_OK, record.As<IPortalObject>()->Clone(clone.Put()));
        ComPtr<IUnknown> cloned;
        // The copy arrives as IPortalObject, so the record's own interface must be requested
        // before the own slots may be called.
        ASSERT_EQ(S_OK, clone->QueryInterface(StringToGUID(row.Iid), cloned.PutVoid()));
        ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(record.As<IPortalObject>().Get()));
        ASSERT_TRUE(read);
        ComPtr<IUnknown> readBack;
        ASSERT_EQ(S_OK, read->QueryInterface(StringToGUID(row.Iid), readBack.PutVoid()));
        // The raw pointers are borrowed. The ComPtrs cloned and readBack keep both objects alive
        // throughout the loop.
        for (IUnknown* copy : {cloned.Get(), readBack.Get()}) {
            for (int k = 1; k <= n; ++k) ExpectThroughSlot(copy, 14 + n + k, fields[k - 1], k);
            double date = 0;
            CallSlot(copy, 12, &date);  // GetLastRefreshed
            // Exact even after the trip through XML text, because 39001.75 falls on a whole hour,
            // 18:00.
            EXPECT_EQ(39001.75, date);
            BSTR guid = nullptr;
            CallSlot(copy, 13, &guid);  // GetGUID
            EXPECT_EQ(u"{guid}", WideString::Adopt(guid).View());
        }
    }
}

// ULB_PermissionData has 30 fields, so its getters are own operations 31 to 60: four texts first,
// then 26 levels.
TEST(KorvexPortalService_ULB, ANewRecordIsEmpty) {
    ComPtr<IUnknown> record = test::CreatePortal("ULB_PermissionData", "{8BEEDEC8-2E4D-422F-B8ED-E2EB7F47FD49}");
    ASSERT_TRUE(record);
    EXPECT_EQ(u"TULB_PermissionData", WideText(record.As<IPortalObject>().Get(), &IPortalObject::GetClassName));
    for (int k = 31; k <= 34; ++k) {
        BSTR text = nullptr;
        ASSERT_EQ(S_OK, CallSlot(record.Get(), 14 + k, &text));
        // A null BSTR stands for the empty string in COM, so an unset text is expected as null
        // together with S_OK.
        EXPECT_EQ(nullptr, text);
    }
    for (int k = 35; k <= 60; ++k) {
        // Starts at -1 so that the expected 0 has to come from the getter.
        double level = -1;
        ASSERT_EQ(S_OK, CallSlot(record.Get(), 14 + k, &level));
        EXPECT_EQ(0, level);
    }
}

// Spot checks of the operation places the field tables give.
TEST(KorvexPortalService_ULB, OperationPlaces) {
    // ULB_Workspace has nine fields. AmazonS3PublicKey is the ninth, set by operation 9 and read
    // by 9 + 9 = 18, while IsPublic is the fourth and is read by 9 + 4 = 13. Pairing a slot call
    // with a typed method checks the declared interface against the table, which slot calls on
    // both sides could not do.
    ComPtr<IULB_Workspace> workspace = NewPortalObject<TULB_Workspace>();
    ASSERT_EQ(S_OK, CallSlot(workspace.Get(), 14 + 9, BSTR(TArg(u"public key"))));
    EXPECT_EQ(u"public key", WideText(workspace.Get(), &IULB_Workspace::GetAmazonS3PublicKey));
    workspace->SetIsPublic(1);
    TPortalBoolean isPublic = 0;
    ASSERT_EQ(S_OK, CallSlot(workspace.Get(), 14 + 13, &isPublic));
    EXPECT_EQ(1, isPublic);
    BSTR key = nullptr;
    ASSERT_EQ(S_OK, CallSlot(workspace.Get(), 14 + 18, &key));
    EXPECT_EQ(u"public key", WideString::Adopt(key).View());

    // The first and last of the 26 levels, fields 5 and 30, are read by operations 35 and 60.
    // Together they pin both ends of the long run of like-typed getters.
    ComPtr<IULB_PermissionData> permission = NewPortalObject<TULB_PermissionData>();
    permission->SetSecurityLevel_ActionCheckItems(1);
    permission->SetSecurityLevel_Workspace(0.6);
    double level = 0;
    CallSlot(permission.Get(), 14 + 35, &level);
    EXPECT_EQ(1, level);
    CallSlot(permission.Get(), 14 + 60, &level);
    EXPECT_EQ(0.6, level);

    // These neighbouring fields are both texts, so exchanging them would still compile and run.
    // Only the differing values show that operation 5 is DItemGUID and 6 is RevisionAfterGUID.
    ComPtr<IULB_PhaseChange> change = NewPortalObject<TULB_PhaseChange>();
    CallSlot(change.Get(), 14 + 5, BSTR(TArg(u"{item}")));
    CallSlot(change.Get(), 14 + 6, BSTR(TArg(u"{after}")));
    EXPECT_EQ(u"{item}", WideText(change.Get(), &IULB_PhaseChange::GetDItemGUID));
    EXPECT_EQ(u"{after}", WideText(change.Get(), &IULB_PhaseChange::GetRevisionAfterGUID));
}

TEST(KorvexPortalService_ULB, TextsAreCarriedAsGiven) {
    ComPtr<IULB_LifeCyclePhase> phase = NewPortalObject<TULB_LifeCyclePhase>();
    // Index is a text field despite its name. The leading space would be lost if the value were
    // trimmed or turned into a number on the way through XML.
    phase->SetIndex(TArg(u" 30"));
    ComPtr<IPortalObject> copy = test::ReadTypedXML(test::TypedXML(phase.Get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(u" 30", WideText(copy.As<IULB_LifeCyclePhase>().Get(), &IULB_LifeCyclePhase::GetIndex));

    ComPtr<IULB_Category> category = NewPortalObject<TULB_Category>();
    // The category has two workspace fields with similar names. Different values prove that
    // AssignTo copies each into its own place.
    category->SetWorkspaceGUID(TArg(u"{one}"));
    category->SetOwnerWorkspaceGUID(TArg(u"{two}"));
    ComPtr<IULB_Category> other = NewPortalObject<TULB_Category>();
    ASSERT_EQ(S_OK, category->AssignTo(other.Get()));
    EXPECT_EQ(u"{one}", WideText(other.Get(), &IULB_Category::GetWorkspaceGUID));
    EXPECT_EQ(u"{two}", WideText(other.Get(), &IULB_Category::GetOwnerWorkspaceGUID));
}

// --- Query results ---

TEST(KorvexPortalService_ULB, EveryQueryResultHoldsRecordsOfItsKindThroughItsSlots) {
    for (const TQueryRow& row : Queries) {
        SCOPED_TRACE(row.Name);
        ComPtr<IUnknown> result = test::CreatePortal(row.Name, row.Iid);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result.As<IPRT_Result>());
        // The result row names only the record type, so the interface identifier needed to create
        // a record is looked up in UlbRecords.
        const TUlbRecordRow* recordRow = nullptr;
        for (const TUlbRecordRow& r : UlbRecords)
            if (std::string(r.Name) == row.Record) recordRow = &r;
        ASSERT_NE(nullptr, recordRow);
        ComPtr<IUnknown> record = test::CreatePortal(row.Record, recordRow->Iid);
        ASSERT_TRUE(record);

        // Slots 11 to 17: SetExecutionDate, GetExecutionDate, GetCount, GetRecord, Clear, Add, Delete.
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 11, 40123.5));
        double date = 0;
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 12, &date));
        EXPECT_EQ(40123.5, date);
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 16, record.Get()));
        // Adding the same record twice is intended: the list keeps duplicates, so the count
        // becomes 2 without a second object.
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 16, record.Get()));
        int32_t count = 0;
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 13, &count));
        EXPECT_EQ(2, count);
        IUnknown* got = nullptr;
        // Indexes count from 0, so 1 asks for the second entry. The returned reference belongs to
        // the caller, which is why it is adopted and not wrapped with a further AddRef.
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 14, int32_t(1), &got));
        ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(got);
        // Comparing raw pointers works because the record was created with its own interface, the
        // same one the getter returns. It shows that the list holds the object itself and not a
        // copy.
        EXPECT_EQ(record.Get(), held.Get());
        // Removes one of the two entries, so the other remains although both refer to the same
        // object. The serializer check below relies on this single entry for its "(1)".
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 17, int32_t(0)));
        CallSlot(result.Get(), 13, &count);
        EXPECT_EQ(1, count);

        auto serializer = MakeSerializable<test::TRecordingSerializer>();
        ObjectOf(result.As<IPortalObject>().Get())->WriteTo(*serializer);
        const std::vector<std::string> expected = {
            "Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
            "ExecutionDate xsi:type=\"xsd:dateTime\"",
            "Records xsi:type=\"" + std::string(row.Record) + "\" list of T" + row.Record + " (1)"};
        EXPECT_EQ(expected, serializer->Written);

        // Clear comes last because the steps before it need a filled list.
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 15));
        CallSlot(result.Get(), 13, &count);
        EXPECT_EQ(0, count);
    }
}

// In the written tree an unset execution date of 0 leaves no element at all, whereas an empty list
// still produces Records with no children.
TEST(KorvexPortalService_ULB, ANewQueryResultIsEmptyAndWritesAnEmptyList) {
    ComPtr<IResult_GetULB_Workspaces> result = NewPortalObject<TResult_GetULB_Workspaces>();
    // This and the date below start at -1, so a getter that leaves its argument untouched is
    // caught.
    int32_t count = -1;
    result->GetCount(&count);
    EXPECT_EQ(0, count);
    TPortalDateTime date = -1;
    result->GetExecutionDate(&date);
    EXPECT_EQ(0, date);
    auto tree = test::WriteToTree(result.Get());
    EXPECT_EQ((std::vector<std::string>{"Message", "Success", "Records"}), test::ChildNames(*tree));
    EXPECT_EQ(0, tree->FindChild("Records")->ChildCount());
}

// Assigning to a result of another kind is expected to return S_OK yet change nothing: the
// target's message stays empty and its one record stays in the list. Callers therefore cannot tell
// from the return code whether anything was copied.
TEST(KorvexPortalService_ULB, QueryResultsCopyOnlyIntoTheirOwnKind) {
    ComPtr<IResult_GetULB_BomItems> boms = NewPortalObject<TResult_GetULB_BomItems>();
    boms->SetMessage(TArg(u"from BOM"));
    boms->SetSuccess(1);
    ComPtr<IResult_GetULB_Categories> categories = NewPortalObject<TResult_GetULB_Categories>();
    ComPtr<IULB_Category> category = NewPortalObject<TULB_Category>();
    categories->Add(category.Get());
    EXPECT_EQ(S_OK, boms->AssignTo(categories.Get()));
    EXPECT_EQ(u"", WideText(categories.Get(), &IResult_GetULB_Categories::GetMessage));
    int32_t count = 0;
    categories->GetCount(&count);
    EXPECT_EQ(1, count);
}

TEST(KorvexPortalService_ULB, AQueryResultCloneHoldsClonesOfItsRecords) {
    ComPtr<IResult_GetULB_DItemRevisions> result = NewPortalObject<TResult_GetULB_DItemRevisions>();
    result->SetMessage(TArg(u"two revisions"));
    result->SetSuccess(1);
    // A day number plus the time 14:05:09.030 as a fraction of a day: 50709030 of 86400000
    // milliseconds. Unlike the half and quarter days used elsewhere, this has no exact binary form
    // and exercises the milliseconds in the XML text.
    const TPortalDateTime executed = 40123.0 + (((14 * 60 + 5) * 60 + 9) * 1000 + 30) / 86400000.0;
    result->SetExecutionDate(executed);
    for (const char16_t* id : {u"PCB-0001-A", u"PCB-0001-W"}) {
        ComPtr<IULB_DItemRevision> revision = NewPortalObject<TULB_DItemRevision>();
        revision->SetFullItemId(TArg(id));
        revision->SetCreatedDate(executed);
        result->Add(revision.Get());
    }

    ComPtr<IPortalObject> clone;
    ASSERT_EQ(S_OK, result->Clone(clone.Put()));
    ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(result.Get()));
    ASSERT_TRUE(read);
    // Both copies face the same checks. The braced list copies the pointers, so each object is
    // held for the length of the loop.
    for (const ComPtr<IPortalObject>& copy : {clone, read}) {
        ComPtr<IResult_GetULB_DItemRevisions> other = copy.As<IResult_GetULB_DItemRevisions>();
        ASSERT_TRUE(other);
        EXPECT_EQ(u"two revisions", WideText(other.Get(), &IResult_GetULB_DItemRevisions::GetMessage));
        TPortalDateTime date = 0;
        other->GetExecutionDate(&date);
        // The tolerance is half a millisecond expressed in days, enough to absorb rounding in the
        // text form but too small to hide an error of one millisecond.
        EXPECT_NEAR(executed, date, 0.5 / 86400000.0);
        int32_t count = 0;
        other->GetCount(&count);
        // Fatal, since the loop below fetches records 0 and 1 and uses them without a null check.
        ASSERT_EQ(2, count);
        for (int32_t i = 0; i < 2; ++i) {
            ComPtr<IULB_DItemRevision> mine, theirs;
            result->GetRecord(i, mine.Put());
            other->GetRecord(i, theirs.Put());
            // Copying must be deep: sharing the record would let a change in one result appear in
            // the other. Equal contents in a different object are what the checks here ask for.
            EXPECT_NE(mine.Get(), theirs.Get());
            EXPECT_EQ(WideText(mine.Get(), &IULB_DItemRevision::GetFullItemId),
                      WideText(theirs.Get(), &IULB_DItemRevision::GetFullItemId));
            theirs->GetCreatedDate(&date);
            EXPECT_NEAR(executed, date, 0.5 / 86400000.0);
        }
    }
}

}  // namespace
}  // namespace velmora
