/*
 * Checks two lookup tables, ObjectKindTable and ObjectReferenceTable, against hand-written copies,
 * then checks naming and dependent-search helpers that work on the same records. Macros turn a row
 * of tokens into a name plus a lambda, and the table tests walk the real table and the copy by the
 * same index, so order is part of what is tested. The lambdas make real records and compare access
 * through the table entry with access through the record's own getters and setters. Later tests
 * reach table entries by fixed index, and the expected dependent lists follow the order of the
 * reference rows, so reordering a table changes results well beyond its own test.
 */
#include "src/model/ULB_Transactions_Kinds.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "tests/support/PortalTesting.h"
#include "tests/support/ScannedDependents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

namespace velmora {
namespace {

using test::TArg;
using test::CollectDependents;
using test::HasNoDependents;

// Copies the characters into a string that owns them, so the result stays valid after a temporary
// WideString argument is gone, and comparisons are made by content.
std::u16string U(const WideString& text) { return std::u16string(text.View()); }

template <class TClass, class I>
ComPtr<I> NewRecord(std::u16string_view guid = u"") {
    // The word template is required because the type returned by NewPortalObject depends on
    // TClass; without it the compiler would read the < after As as a comparison.
    ComPtr<I> record = NewPortalObject<TClass>().template As<I>();
    record->SetGUID(TArg(guid));
    return record;
}

// A kind as written out by hand: its name, interface identifier, and a check that the entry
// names a record by the right field and finds it in the right snapshot list.
struct TKindRow {
    // Made by stringizing the macro's Kind token, the same token that is pasted into TULB_ and
    // IULB_, so the text and the types used in the check can't drift apart.
    const char* Name;
    // Kept as text and parsed during the test, so the table's identifier is compared with an
    // independent spelling and not with the interface's own constant.
    const char* Iid;
    // Must return void, because ASSERT_TRUE inside the lambda leaves by a plain return. That ends
    // only this check; the loop that called it goes on to the next row.
    std::function<void(const TObjectKind&)> Check;
};

// Makes a record named "N1" through its own setter, files it in the snapshot list by the
// container's own operation, and reads both back through the table's entry.
#define KIND_ROW(Kind, Iid, NameField, List)                                                   \
    TKindRow {                                                                                 \
        #Kind, Iid, [](const TObjectKind& entry) {                                             \
            auto record = NewRecord<TULB_##Kind, IULB_##Kind>(u"G1");                          \
            record->Set##NameField(TArg(u"N1"));                                               \
            EXPECT_EQ(U(entry.DisplayName(record.Get())), u"N1");                              \
            auto snapshot = NewPortalObject<TULB_ClassInfo>().As<IULB_ClassInfo>();            \
            EXPECT_EQ(entry.Count(snapshot.Get()), 0);                                         \
            snapshot->Add##List##Item(NewRecord<TULB_##Kind, IULB_##Kind>(u"G0").Get());       \
            snapshot->Add##List##Item(record.Get());                                           \
            EXPECT_EQ(entry.Count(snapshot.Get()), 2);                                         \
            ComPtr<IPRT_Object> found = entry.Item(snapshot.Get(), 1);                         \
            ASSERT_TRUE(found);                                                                \
            EXPECT_EQ(test::WideText(found.Get(), &IPRT_Object::GetGUID), u"G1");              \
        }                                                                                      \
    }
// Variant for kinds whose display name is expected to be empty, so there is no name setter to
// call. It files a single record and asks only that index 0 yields something, while KIND_ROW files
// G0 and G1 and requires index 1 to return G1. List is a separate argument in both macros because
// plurals are irregular: Category goes with Categories, giving AddCategoriesItem.
#define UNNAMED_KIND_ROW(Kind, Iid, List)                                                      \
    TKindRow {                                                                                 \
        #Kind, Iid, [](const TObjectKind& entry) {                                             \
            auto record = NewRecord<TULB_##Kind, IULB_##Kind>(u"G1");                          \
            EXPECT_EQ(U(entry.DisplayName(record.Get())), u"");                                \
            auto snapshot = NewPortalObject<TULB_ClassInfo>().As<IULB_ClassInfo>();            \
            snapshot->Add##List##Item(record.Get());                                           \
            EXPECT_EQ(entry.Count(snapshot.Get()), 1);                                         \
            EXPECT_TRUE(entry.Item(snapshot.Get(), 0));                                        \
        }                                                                                      \
    }

// Row i is compared with ObjectKindTable[i], so a new kind needs a row at the same position here
// as in the table. Rows are alphabetical by kind, which puts Category at index 2. The third
// argument is the field expected to serve as display name, and it need not be named after the
// kind: PhaseChange is shown by its StageName.
const TKindRow Kinds[] = {
    KIND_ROW(ActionCheckItem, "{D7BFE330-C674-4552-9030-A3800088B155}", CheckItemName, ActionCheckItems),
    KIND_ROW(BomItem, "{5C0C5CF2-B734-4AFE-AF06-832D9F36982C}", Designator, BomItems),
    KIND_ROW(Category, "{154F6715-C397-4DE3-9744-BA878C2B86B4}", CategoryName, Categories),
    KIND_ROW(CategoryParameter, "{B2F1BFE5-2762-490E-9D0B-C606686ADDA2}", AutoName, CategoryParameters),
    KIND_ROW(DItem, "{D473C2B0-0902-4F91-B366-3B9219FD90A3}", DItemId, DItems),
    KIND_ROW(DItemDocument, "{D6AF85BE-6411-4908-BB29-D813EBF1EA01}", AutoName, DItemDocuments),
    KIND_ROW(DItemParameter, "{4995CB93-4CFD-46EE-9F3A-3CA49394780C}", ParameterName, DItemParameters),
    KIND_ROW(DItemRevision, "{337B1881-B906-4746-A8EA-CA2CA66EDD16}", FullItemId, DItemRevisions),
    KIND_ROW(Document, "{58992D2C-31F3-4174-8C34-5AF434E5ADEF}", DocumentID, Documents),
    KIND_ROW(DocumentEditRecord, "{91DA694D-E2EB-4CA2-9681-4A176C22BB10}", AutoName, DocumentEditRecords),
    KIND_ROW(DocumentFolder, "{166F0966-C903-4EE5-B51C-1D2C562AD617}", DocumentFolderName, DocumentFolders),
    KIND_ROW(DocumentRevision, "{8FB0FA7D-93BE-4948-AA93-BFB368D17E47}", Title, DocumentRevisions),
    KIND_ROW(InventoryItem, "{F48A5706-F4B9-4803-9BC6-A37F79CF3C9B}", AutoName, InventoryItems),
    KIND_ROW(LifeCycleAction, "{33EF703C-5D49-47EB-967E-881E760BC5BC}", ActionName, LifeCycleActions),
    KIND_ROW(LifeCyclePhase, "{050503DD-4415-44AC-BECD-018882A86CC3}", PhaseName, LifeCyclePhases),
    KIND_ROW(LifeCycleStage, "{319301E6-334D-432B-B8BB-B4CCAD8AD77A}", StageName, LifeCycleStages),
    KIND_ROW(Location, "{0F8E0727-7CD4-4BB2-B6EB-3C769C16179D}", LocationName, Locations),
    KIND_ROW(ParameterKind, "{148E5198-32E8-4704-BC72-7B379777E995}", ParameterId, ParameterKinds),
    KIND_ROW(PhaseChange, "{E8518E89-65CC-488A-B97C-6F82FA77F1E3}", StageName, PhaseChanges),
    KIND_ROW(PhaseChangeCheckItem, "{D3790906-0ADE-498D-8D82-45C76ABCF12B}", CheckItemName, PhaseChangeCheckItems),
    KIND_ROW(PurchaseOrder, "{461BF9F8-C90B-4BE6-8B1B-6DC796F7CE76}", AutoName, PurchaseOrders),
    UNNAMED_KIND_ROW(PurchaseOrderItem, "{93FCBC42-DDEB-4F48-B485-4A872DE200FB}", PurchaseOrderItems),
    KIND_ROW(Quote, "{A42ABD5D-4741-4867-B45F-C45C59AE7DD6}", AutoName, Quotes),
    UNNAMED_KIND_ROW(QuoteItem, "{BED11E2B-4013-4C72-AC2D-176C9DDE4244}", QuoteItems),
    KIND_ROW(SourceItem, "{B2D47410-75B9-422E-B752-EAE7679A367D}", AutoName, SourceItems),
    KIND_ROW(SourceRelationship, "{9052493C-4D2F-4340-9C67-E9F69CA70C6B}", AutoName, SourceRelationships),
    KIND_ROW(Supplier, "{D05E2D78-9D40-4E20-B990-FC0E9D9EA012}", SupplierName, Suppliers),
    KIND_ROW(SupplierItem, "{807CAB4F-C8F8-482E-AA30-377313FE7997}", SupplierPartID, SupplierItems),
    KIND_ROW(SupplierItemDocument, "{2553CF76-1A4B-43AB-A54C-8C8931D8B089}", AutoName, SupplierItemDocuments),
    KIND_ROW(Workspace, "{54071941-0891-4FE9-831B-AA8D14EDC4F6}", WorkspaceName, Workspaces),
};

// Walks both tables in step, checking name, identifier and index before running the row's own
// check on the entry.
TEST(ObjectKindTable, HoldsTheThirtyKindsInOrderWithTheirNameFieldsAndLists) {
    // Has to be an ASSERT: the loop runs to ObjectKindCount and indexes Kinds with the same
    // counter, so with a shorter Kinds it would read past the end.
    ASSERT_EQ(sizeof(Kinds) / sizeof(Kinds[0]), size_t(ObjectKindCount));
    for (int i = 0; i < ObjectKindCount; ++i) {
        // Adds the kind's name to failures reported in this pass, including those raised inside
        // the shared macro body, whose own location wouldn't tell the rows apart clearly.
        SCOPED_TRACE(Kinds[i].Name);
        EXPECT_STREQ(ObjectKindTable[i].KindName, Kinds[i].Name);
        GUID iid{};
        // Stops the test if the text doesn't parse, since the zeroed identifier would make the
        // lookup below meaningless.
        ASSERT_TRUE(TryStringToGUID(Kinds[i].Iid, iid));
        // The lookup returns a position in the table, so finding i also shows that no earlier
        // entry answers to the same identifier.
        EXPECT_EQ(FindObjectKind(iid), i);
        Kinds[i].Check(ObjectKindTable[i]);
    }
}

// The value -1 means no kind. It is expected for an interface outside the table, for the general
// IPRT_Object interface that records also support, for an object of another class and for a null
// object.
TEST(ObjectKindTable, FindsNoKindForOtherInterfaces) {
    EXPECT_EQ(FindObjectKind(IULB_PermissionData::IID), -1);
    EXPECT_EQ(FindObjectKind(IPRT_Object::IID), -1);
    EXPECT_EQ(ObjectKindOf(NewPortalObject<TULB_PermissionData>().As<IPortalObject>().Get()), -1);
    EXPECT_EQ(ObjectKindOf(nullptr), -1);
}

TEST(ObjectKindTable, ReadsNothingFromAMissingSnapshot) {
    // Entry 2 is Category. A null snapshot counts as empty, and asking it for an item gives a null
    // result.
    EXPECT_EQ(ObjectKindTable[2].Count(nullptr), 0);
    EXPECT_FALSE(ObjectKindTable[2].Item(nullptr, 0));
    auto snapshot = NewPortalObject<TULB_ClassInfo>().As<IULB_ClassInfo>();
    // The snapshot exists but holds no categories, so index 5 is out of range and must also give a
    // null result.
    EXPECT_FALSE(ObjectKindTable[2].Item(snapshot.Get(), 5));
}

// A reference as written out by hand; the check writes the field through the table's setter
// and reads it back through the record's own getter, then the other way round.
struct TReferenceRow {
    // The kind pointed at, whose GUID is stored in the field.
    const char* Referenced;
    // The kind that holds the field. The check creates a record of this kind, not of the
    // referenced one.
    const char* Referencing;
    // Serves as the expected FieldName and, through the macro, as the end of the getter and setter
    // names.
    const char* Field;
    std::function<void(const TObjectReference&)> Check;
};

// REF_ROW(DItem, PhaseChange, DItemGUID), for example, creates a TULB_PhaseChange and uses its
// GetDItemGUID and SetDItemGUID. The two directions use different texts, so the second read can't
// succeed on a value left by the first write. The entry's getter and setter are each paired with
// the record's own accessor, which catches an entry whose two functions agree with each other but
// use the wrong field.
#define REF_ROW(Referenced, Referencing, Field)                                                \
    TReferenceRow {                                                                            \
        #Referenced, #Referencing, #Field, [](const TObjectReference& entry) {                 \
            auto record = NewRecord<TULB_##Referencing, IULB_##Referencing>();                 \
            entry.SetReference(record.Get(), WideString(u"{TO}"));                             \
            EXPECT_EQ(test::WideText(record.Get(), &IULB_##Referencing::Get##Field), u"{TO}"); \
            record->Set##Field(TArg(u"{BACK}"));                                               \
            EXPECT_EQ(U(entry.GetReference(record.Get())), u"{BACK}");                         \
        }                                                                                      \
    }

// Rows are sorted by referenced kind, then referencing kind, then field, and must match
// ObjectReferenceTable position by position. The order has effects: it decides the sequence in
// which dependents are listed, and index 6 (BomItem's ChildItemGUID) is used directly by a later
// test. A kind may refer to itself, as Category does, or hold two fields for the same kind, as
// PhaseChange does with RevisionAfterGUID and RevisionBeforeGUID.
const TReferenceRow References[] = {
    REF_ROW(ActionCheckItem, PhaseChangeCheckItem, ActionCheckItemGUID),
    REF_ROW(Category, Category, ParentCategoryGUID),
    REF_ROW(Category, CategoryParameter, CategoryGUID),
    REF_ROW(Category, DItemRevision, CategoryGUID),
    REF_ROW(DItem, DItemRevision, DItemGUID),
    REF_ROW(DItem, PhaseChange, DItemGUID),
    REF_ROW(DItemRevision, BomItem, ChildItemGUID),
    REF_ROW(DItemRevision, BomItem, ParentItemGUID),
    REF_ROW(DItemRevision, DItemDocument, DItemRevisionGUID),
    REF_ROW(DItemRevision, DItemParameter, DItemRevisionGUID),
    REF_ROW(DItemRevision, InventoryItem, DItemRevisionGUID),
    REF_ROW(DItemRevision, PhaseChange, RevisionAfterGUID),
    REF_ROW(DItemRevision, PhaseChange, RevisionBeforeGUID),
    REF_ROW(DItemRevision, SourceItem, ChildItemGUID),
    REF_ROW(DItemRevision, SourceItem, ParentItemGUID),
    REF_ROW(DItemRevision, SourceRelationship, DItemRevisionGUID),
    REF_ROW(Document, DocumentRevision, DocumentGUID),
    REF_ROW(DocumentFolder, DocumentFolder, ParentDocumentFolderGUID),
    REF_ROW(DocumentFolder, DocumentRevision, DocumentFolderGUID),
    REF_ROW(DocumentRevision, DItemDocument, DocumentRevisionGUID),
    REF_ROW(DocumentRevision, DocumentEditRecord, DocumentWorkingRevisionGUID),
    REF_ROW(DocumentRevision, SupplierItemDocument, DocumentRevisionGUID),
    REF_ROW(LifeCycleAction, ActionCheckItem, ActionGUID),
    REF_ROW(LifeCycleAction, PhaseChange, ActionGUID),
    REF_ROW(LifeCyclePhase, DItemRevision, PhaseGUID),
    REF_ROW(LifeCyclePhase, LifeCycleAction, PhaseAfterGUID),
    REF_ROW(LifeCyclePhase, LifeCycleAction, PhaseBeforeGUID),
    REF_ROW(LifeCycleStage, LifeCyclePhase, StageGUID),
    REF_ROW(Location, InventoryItem, LocationGUID_Next),
    REF_ROW(Location, InventoryItem, LocationGUID_Now),
    REF_ROW(ParameterKind, CategoryParameter, ParameterTypeGUID),
    REF_ROW(ParameterKind, DItemParameter, ParameterTypeGUID),
    REF_ROW(PhaseChange, PhaseChangeCheckItem, PhaseChangeGUID),
    REF_ROW(PurchaseOrder, PurchaseOrderItem, PurchaseOrderGUID),
    REF_ROW(Quote, QuoteItem, QuoteGUID),
    REF_ROW(QuoteItem, PurchaseOrderItem, QItemGUID),
    REF_ROW(Supplier, PurchaseOrder, VendorGUID),
    REF_ROW(Supplier, Quote, VendorGUID),
    REF_ROW(Supplier, SupplierItem, SupplierGUID),
    REF_ROW(SupplierItem, QuoteItem, SupplierItemGUID),
    REF_ROW(SupplierItem, SourceRelationship, MItemGUID),
    REF_ROW(SupplierItem, SourceRelationship, VItemGUID),
    REF_ROW(SupplierItem, SupplierItemDocument, SupplierItemGUID),
    REF_ROW(Workspace, ActionCheckItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, BomItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, Category, OwnerWorkspaceGUID),
    REF_ROW(Workspace, Category, WorkspaceGUID),
    REF_ROW(Workspace, CategoryParameter, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DItemDocument, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DItemParameter, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DItemRevision, OwnerWorkspaceGUID),
    REF_ROW(Workspace, Document, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DocumentEditRecord, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DocumentFolder, OwnerWorkspaceGUID),
    REF_ROW(Workspace, DocumentFolder, WorkspaceGUID),
    REF_ROW(Workspace, DocumentRevision, OwnerWorkspaceGUID),
    REF_ROW(Workspace, InventoryItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, ParameterKind, OwnerWorkspaceGUID),
    REF_ROW(Workspace, PhaseChange, OwnerWorkspaceGUID),
    REF_ROW(Workspace, PhaseChangeCheckItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, PurchaseOrder, OwnerWorkspaceGUID),
    REF_ROW(Workspace, PurchaseOrderItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, Quote, OwnerWorkspaceGUID),
    REF_ROW(Workspace, QuoteItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, SourceItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, SourceRelationship, OwnerWorkspaceGUID),
    REF_ROW(Workspace, SupplierItem, OwnerWorkspaceGUID),
    REF_ROW(Workspace, SupplierItemDocument, OwnerWorkspaceGUID),
};

TEST(ObjectReferenceTable, HoldsTheSixtyNineFieldsInOrderAndReadsAndWritesEach) {
    // Guards the shared index below, as in the kind test: both arrays must have the same length
    // before the loop reads them together.
    ASSERT_EQ(sizeof(References) / sizeof(References[0]), size_t(ObjectReferenceCount));
    for (int i = 0; i < ObjectReferenceCount; ++i) {
        const TObjectReference& entry = ObjectReferenceTable[i];
        // The index is included because field names repeat; OwnerWorkspaceGUID alone would not say
        // which row failed.
        SCOPED_TRACE(std::to_string(i) + " " + References[i].Field);
        // An entry identifies its kinds by interface identifier, so both are turned into positions
        // in ObjectKindTable to get names that can be compared with the row.
        int referenced = FindObjectKind(entry.ReferencedKind);
        int referencing = FindObjectKind(entry.ReferencingKind);
        // A result of -1 must end the test here, because it would be used as an array index just
        // below.
        ASSERT_GE(referenced, 0);
        ASSERT_GE(referencing, 0);
        EXPECT_STREQ(ObjectKindTable[referenced].KindName, References[i].Referenced);
        EXPECT_STREQ(ObjectKindTable[referencing].KindName, References[i].Referencing);
        EXPECT_STREQ(entry.FieldName, References[i].Field);
        References[i].Check(entry);
    }
}

// What the engine looks at in a record to write: every entry once, under the kind whose field
// it is; nothing for a record of no kind.
TEST(ObjectReferenceTable, EachEntryIsAmongItsReferencingKindsOwnFieldsOnly) {
    // Gathers the entry numbers returned for the kinds, keeping duplicates so that the final
    // comparison can reveal them.
    std::vector<int> seen;
    for (int kind = 0; kind < ObjectKindCount; ++kind)
        for (int e : ReferenceEntriesOfKind(kind)) {
            // Uses the entry number as an index into References, which relies on the two tables
            // having the same order.
            EXPECT_STREQ(ObjectKindTable[kind].KindName, References[e].Referencing) << e;
            seen.push_back(e);
        }
    // Grouping by kind doesn't give table order: kind 0, ActionCheckItem, has entries 22 and 43,
    // while kind 1, BomItem, starts with 6. Sorting makes the comparison depend only on which
    // entries were returned.
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(ObjectReferenceCount);
    std::iota(all.begin(), all.end(), 0);
    // Equality with 0, 1, 2 and so on up to the last entry rules out both gaps and repeats, since
    // an entry returned twice would make the vector longer.
    EXPECT_EQ(all, seen);
    // The two positions just outside the valid range, -1 being also what ObjectKindOf gives for an
    // object of no kind, yield an empty result.
    EXPECT_TRUE(ReferenceEntriesOfKind(-1).empty());
    EXPECT_TRUE(ReferenceEntriesOfKind(ObjectKindCount).empty());
}

// An entry applied to a record that isn't of its referencing kind must write nothing and read as
// empty text.
TEST(ObjectReferenceTable, LeavesARecordOfAnotherKindAlone) {
    auto category = NewRecord<TULB_Category, IULB_Category>(u"C");
    // Entry 6 is the ChildItemGUID field of BomItem, so a change in the order of the reference
    // table means changing this number.
    const TObjectReference& bomChild = ObjectReferenceTable[6];
    bomChild.SetReference(category.Get(), WideString(u"X"));
    EXPECT_EQ(U(bomChild.GetReference(category.Get())), u"");
    // Reads the category's own reference field directly, to show that the write didn't land there
    // instead.
    EXPECT_EQ(test::WideText(category.Get(), &IULB_Category::GetParentCategoryGUID), u"");
}

// Builds a list in argument order. It takes raw pointers, so callers keep their own ComPtr to the
// records while building it.
ComPtr<IInterfaceList> ListOf(std::initializer_list<IUnknown*> items) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    for (IUnknown* item : items) list->Add(item);
    return list;
}

TEST(ObjectNaming, TitlesAndDescriptionsUseTheClassNameAndDisplayNames) {
    auto a = NewRecord<TULB_Category, IULB_Category>(u"1");
    auto b = NewRecord<TULB_Category, IULB_Category>(u"2");
    a->SetCategoryName(TArg(u"Resistors"));
    b->SetCategoryName(TArg(u"B"));
    auto revision = NewRecord<TULB_DItemRevision, IULB_DItemRevision>(u"3");
    revision->SetFullItemId(TArg(u"RES-0001-A"));
    auto q1 = NewRecord<TULB_Quote, IULB_Quote>(u"4");
    auto q2 = NewRecord<TULB_Quote, IULB_Quote>(u"5");
    q1->SetAutoName(TArg(u"Q1"));
    q2->SetAutoName(TArg(u"Q2"));
    auto p1 = NewRecord<TULB_PurchaseOrderItem, IULB_PurchaseOrderItem>(u"6");
    auto p2 = NewRecord<TULB_PurchaseOrderItem, IULB_PurchaseOrderItem>(u"7");

    // The display name is the bare name field; the title puts the class name and a space in front
    // of it.
    EXPECT_EQ(U(GetObjectDisplayName(a.Get())), u"Resistors");
    EXPECT_EQ(U(GetObjectTitle(a.Get())), u"Category Resistors");
    // The space stays even when the name is empty, so an unnamed record's title ends in a blank.
    EXPECT_EQ(U(GetObjectTitle(p1.Get())), u"PurchaseOrderItem ");
    // A title doesn't depend on the kind table: PermissionData has no kind, yet its class name is
    // still used.
    EXPECT_EQ(U(GetObjectTitle(NewPortalObject<TULB_PermissionData>().As<IPortalObject>().Get())),
              u"PermissionData ");

    // One record gives the singular title, while two give the plural class name followed by the
    // display names in list order. Names are joined without skipping empty ones, so two unnamed
    // order items leave two trailing spaces. An empty list gives empty text, with no class name.
    struct {
        ComPtr<IInterfaceList> List;
        std::u16string Text;
    } cases[] = {
        {ListOf({}), u""},
        {ListOf({a.Get()}), u"Category Resistors"},
        {ListOf({a.Get(), b.Get()}), u"Categories Resistors B"},
        {ListOf({revision.Get()}), u"DItemRevision RES-0001-A"},
        {ListOf({q1.Get(), q2.Get()}), u"Quotes Q1 Q2"},
        {ListOf({p1.Get(), p2.Get()}), u"PurchaseOrderItems  "},
    };
    for (auto& c : cases) EXPECT_EQ(U(DescribeObjects(c.List.Get())), c.Text);
    EXPECT_EQ(U(DescribeObjects(nullptr)), u"");
}

// Only the GUID text counts: a DItem matches a Category holding the same GUID, while a difference
// in letter case is enough to prevent a match.
TEST(ObjectNaming, ListContainsObjectComparesGUIDsExactly) {
    auto a = NewRecord<TULB_Category, IULB_Category>(u"{ab}");
    auto same = NewRecord<TULB_DItem, IULB_DItem>(u"{ab}");
    auto upper = NewRecord<TULB_Category, IULB_Category>(u"{AB}");
    auto list = ListOf({a.Get()});
    EXPECT_TRUE(ListContainsObject(list.Get(), same.Get()));
    EXPECT_FALSE(ListContainsObject(list.Get(), upper.Get()));
    EXPECT_FALSE(ListContainsObject(ListOf({}).Get(), a.Get()));
}

// A small snapshot: a workspace W with categories C1 and C2 (C2 under C1), a parameter of C1,
// an item I with revision R filed under C2, a BOM line under R, and a document revision D
// referred to by a design item link, a supplier item link and an edit record.
class DependentsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so these records are created afresh and a
    // test may rewire them without affecting the others.
    ComPtr<IULB_ClassInfo> Snapshot = NewPortalObject<TULB_ClassInfo>().As<IULB_ClassInfo>();
    ComPtr<IULB_Workspace> W = NewRecord<TULB_Workspace, IULB_Workspace>(u"W");
    ComPtr<IULB_Category> C1 = NewRecord<TULB_Category, IULB_Category>(u"C1");
    ComPtr<IULB_Category> C2 = NewRecord<TULB_Category, IULB_Category>(u"C2");
    ComPtr<IULB_CategoryParameter> P1 = NewRecord<TULB_CategoryParameter, IULB_CategoryParameter>(u"P1");
    ComPtr<IULB_DItem> I = NewRecord<TULB_DItem, IULB_DItem>(u"I");
    ComPtr<IULB_DItemRevision> R = NewRecord<TULB_DItemRevision, IULB_DItemRevision>(u"R");
    ComPtr<IULB_BomItem> B = NewRecord<TULB_BomItem, IULB_BomItem>(u"B");
    ComPtr<IULB_DocumentRevision> D = NewRecord<TULB_DocumentRevision, IULB_DocumentRevision>(u"D");
    ComPtr<IULB_DItemDocument> L = NewRecord<TULB_DItemDocument, IULB_DItemDocument>(u"L");
    ComPtr<IULB_SupplierItemDocument> S = NewRecord<TULB_SupplierItemDocument, IULB_SupplierItemDocument>(u"S");
    ComPtr<IULB_DocumentEditRecord> E = NewRecord<TULB_DocumentEditRecord, IULB_DocumentEditRecord>(u"E");

    // Sets the references first, then files the records in the snapshot's lists. A test may still
    // change a reference afterwards, since the snapshot isn't searched until Dependents is called.
    void SetUp() override {
        C1->SetOwnerWorkspaceGUID(TArg(u"W"));
        // C2 gets no owner workspace, and neither do P1, R and B, so W can reach them only by way
        // of C1 or I. That is what makes the workspace case test the descent and not just direct
        // references.
        C2->SetParentCategoryGUID(TArg(u"C1"));
        P1->SetCategoryGUID(TArg(u"C1"));
        I->SetOwnerWorkspaceGUID(TArg(u"W"));
        R->SetDItemGUID(TArg(u"I"));
        R->SetCategoryGUID(TArg(u"C2"));
        B->SetParentItemGUID(TArg(u"R"));
        L->SetDocumentRevisionGUID(TArg(u"D"));
        S->SetDocumentRevisionGUID(TArg(u"D"));
        E->SetDocumentWorkingRevisionGUID(TArg(u"D"));
        Snapshot->AddWorkspacesItem(W.Get());
        Snapshot->AddCategoriesItem(C1.Get());
        Snapshot->AddCategoriesItem(C2.Get());
        Snapshot->AddCategoryParametersItem(P1.Get());
        Snapshot->AddDItemsItem(I.Get());
        Snapshot->AddDItemRevisionsItem(R.Get());
        Snapshot->AddBomItemsItem(B.Get());
        Snapshot->AddDocumentRevisionsItem(D.Get());
        Snapshot->AddDItemDocumentsItem(L.Get());
        Snapshot->AddSupplierItemDocumentsItem(S.Get());
        Snapshot->AddDocumentEditRecordsItem(E.Get());
    }

    // Starts from an empty list and returns the GUIDs in the order CollectDependents added them,
    // so the tests check sequence as well as content.
    std::vector<std::u16string> Dependents(IUnknown* record) {
        auto list = ListOf({});
        CollectDependents(Snapshot.Get(), record, list.Get());
        std::vector<std::u16string> guids;
        for (int i = 0; i < list->GetCount(); ++i)
            guids.push_back(test::WideText(list->Get(i).As<IPRT_Object>().Get(), &IPRT_Object::GetGUID));
        return guids;
    }
};

TEST_F(DependentsTest, ListsDependentsDepthFirstInReferenceOrder) {
    // C1: subcategory C2 (then C2's revision R, R's BOM line), then parameter P1.
    using V = std::vector<std::u16string>;
    EXPECT_EQ(Dependents(C1.Get()), (V{u"C2", u"R", u"B", u"P1"}));
    // W: its categories through OwnerWorkspaceGUID come before its items.
    EXPECT_EQ(Dependents(W.Get()), (V{u"C1", u"C2", u"R", u"B", u"P1", u"I"}));
    // The three links are matched by entries 19, 20 and 21, giving item link, edit record,
    // supplier link. SetUp files S before E, so the result shows that reference order decides, not
    // filing order. B gives an empty list because no reference entry points at BomItem.
    EXPECT_EQ(Dependents(D.Get()), (V{u"L", u"E", u"S"}));
    EXPECT_EQ(Dependents(B.Get()), V{});
}

TEST_F(DependentsTest, ARecordReferredToTwiceIsListedOnce) {
    // With the parent set in SetUp, B now refers to R through both entry 6 and entry 7, and must
    // still appear a single time.
    B->SetChildItemGUID(TArg(u"R"));
    EXPECT_EQ(Dependents(R.Get()), std::vector<std::u16string>{u"B"});
}

TEST_F(DependentsTest, CyclicParentsEnd) {
    // Makes C1 and C2 each other's parent, so a walk that didn't remember what it had listed would
    // never end.
    C1->SetParentCategoryGUID(TArg(u"C2"));
    using V = std::vector<std::u16string>;
    // C1 appears because C2 now points to it: the starting record isn't excluded when something
    // refers back to it. Its dependents aren't walked again at that point, as otherwise P1 would
    // come straight after C1; instead C2 continues with R and B, and P1 follows from the outer
    // walk.
    EXPECT_EQ(Dependents(C1.Get()), (V{u"C2", u"C1", u"R", u"B", u"P1"}));
}

TEST_F(DependentsTest, HasNoDependents) {
    EXPECT_TRUE(HasNoDependents(Snapshot.Get(), B.Get()));
    EXPECT_FALSE(HasNoDependents(Snapshot.Get(), I.Get()));
    // With no snapshot there is nothing to search, so the answer is true; a caller can't tell this
    // from a record that was searched for and found unreferenced. CollectDependents does make the
    // difference visible, by returning false.
    EXPECT_TRUE(HasNoDependents(nullptr, I.Get()));
    EXPECT_FALSE(CollectDependents(nullptr, I.Get(), ListOf({}).Get()));
}

}  // namespace
}  // namespace velmora
