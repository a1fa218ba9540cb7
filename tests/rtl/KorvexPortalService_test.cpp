/*
 * Checks the portal classes from two sides: through the registry that maps names to classes, and
 * through the COM-style interfaces that callers hold. A typical test makes an object with
 * NewPortalObject, fills it through its setters, sends it through Clone, AssignTo, an element tree
 * or typed XML text, and reads it back through its getters. TForeignDItem stands for entries
 * implemented elsewhere, with a log of the calls made on it and a chosen call that fails.
 * Registration is state of the whole process, so the tests that look classes up by name run the
 * unit start-ups first.
 */
#include "rtl/KorvexPortalService.h"

#include "rtl/KorvexPortalService_FIN.h"
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "tests/support/ForeignDItem.h"
#include "tests/support/PortalTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::ObjectOf;
using test::TArg;
using test::WideText;

// A design item class of the test's own, not registered, that counts its live objects.
class TCountedDItem : public TULB_DItem {
public:
    // Gives the class an identity of its own below TULB_DItem without entering it in the registry.
    // LookUpsByName relies on that: the name it gets for such an object is empty, not the name of
    // the registered base.
    static const TSerializableClass& StaticClass() { return SerializableClass<TCountedDItem, TULB_DItem>("TCountedDItem"); }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    // Counts across all tests in the process, so a test compares it with the value read at its
    // start and not with zero.
    static inline int Live = 0;
    TCountedDItem() { ++Live; }

protected:
    // Being protected, the destructor is out of reach for a delete in a test; an object ends
    // through its last Release.
    ~TCountedDItem() override { --Live; }
};

// The registrations of the generic, FIN and ULB classes, in their order (the classes of the
// other services stand between and after them).
const std::vector<std::string> RegisteredClassNames = {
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
    "ULB_Document", "ULB_DocumentEditRecord", "ULB_DocumentFolder", "ULB_DocumentRevision", "ULB_InventoryItem",
    "ULB_LifeCycleAction", "ULB_LifeCyclePhase", "ULB_LifeCycleStage", "ULB_Location", "ULB_ParameterKind",
    "ULB_PermissionData", "ULB_PhaseChange", "ULB_PhaseChangeCheckItem", "ULB_PurchaseOrder",
    "ULB_PurchaseOrderItem", "ULB_Quote", "ULB_QuoteItem", "ULB_SourceItem", "ULB_SourceRelationship",
    "ULB_Supplier", "ULB_SupplierItem", "ULB_SupplierItemDocument", "ULB_Workspace",
    "Result_AddUpdateList", "Result_AddUpdate", "Result_DeleteRecords", "Result_ModifiedObjects",
    "Result_ObjectList", "Result_DeleteRecord",
    "FIN_ClassInfo", "Result_GetFIN_ExchangeRates", "FIN_ExchangeRate",
};

// Walks the expected names and the registrations side by side. The index only moves forward, so a
// name that is registered too early is not found again: the search runs to the end and ASSERT_LT
// stops the test. Registrations of other services in between are stepped over.
TEST(KorvexPortalService, StartUpRegistersEveryClassUnderItsNameInOrder) {
    RunUnitStartups();
    const auto& entries = SerializableRegistrations();
    size_t at = 0;
    for (const std::string& name : RegisteredClassNames) {
        SCOPED_TRACE(name);
        while (at < entries.size() && entries[at].Name != name) ++at;
        ASSERT_LT(at, entries.size());
        EXPECT_EQ("T" + name, entries[at].Class->ClassName());
    }
    // Each name once: a second start-up after the unit's finalization registers anew, not twice.
    RunUnitFinalizations();
    RunUnitStartups();
    int count = 0;
    for (const auto& entry : SerializableRegistrations()) count += entry.Name == "ULB_DItem";
    EXPECT_EQ(1, count);
}

TEST(KorvexPortalService, LookUpsByName) {
    RunUnitStartups();
    // The second argument is both the required base and the fallback. ULB_DItem descends from
    // TSerializable and TPRT_Object, so it is found under those; asked for under TPRT_Result, the
    // same name gives TPRT_Result back. The lower-case spelling finds nothing, so registered names
    // are matched with their letter case.
    EXPECT_EQ(&TULB_DItem::StaticClass(), &FindSerializableClass("ULB_DItem", TSerializable::StaticClass()));
    EXPECT_EQ(&TSerializable::StaticClass(), &FindSerializableClass("ulb_ditem", TSerializable::StaticClass()));
    EXPECT_EQ(&TPRT_Result::StaticClass(), &FindSerializableClass("ULB_DItem", TPRT_Result::StaticClass()));
    EXPECT_EQ(&TULB_DItem::StaticClass(), &FindSerializableClass("ULB_DItem", TPRT_Object::StaticClass()));
    // The base classes themselves carry no registration.
    EXPECT_EQ(&TSerializable::StaticClass(), &FindSerializableClass("PRT_Object", TSerializable::StaticClass()));

    ComPtr<TCountedDItem> derived = NewPortalObject<TCountedDItem>();
    EXPECT_EQ("", GetSerializableClassName(derived.Get()));
    ComPtr<TULB_DItem> item = NewPortalObject<TULB_DItem>();
    EXPECT_EQ("ULB_DItem", GetSerializableClassName(item.Get()));
}

// COM fixes only the IUnknown pointer as an object's identity. The first loop asks for more: each
// of the listed interfaces has to answer with that same address.
TEST(KorvexPortalService, AnObjectAnswersItsOwnItsBaseAndThePortalInterfaceAsOneObject) {
    ComPtr<IPortalObject> item = NewPortalObject(TULB_DItem::StaticClass());
    ComPtr<IUnknown> identity = item.As<IUnknown>();
    for (const GUID& iid : {IID_IUnknown, IID_IPortalObject, IID_IPRT_Object, IID_IULB_DItem}) {
        ComPtr<IUnknown> answer;
        ASSERT_EQ(S_OK, item->QueryInterface(iid, answer.PutVoid())) << GUIDToString(iid);
        EXPECT_EQ(identity.Get(), answer.Get()) << GUIDToString(iid);
    }
    for (const GUID& iid : {IID_IPRT_Result, IID_IULB_Category, IID_IResult_GetULB_DItems}) {
        // Starts as a non-null pointer so that the check below proves QueryInterface cleared it;
        // COM requires a null out pointer along with E_NOINTERFACE.
        void* answer = &identity;
        EXPECT_EQ(E_NOINTERFACE, item->QueryInterface(iid, &answer)) << GUIDToString(iid);
        EXPECT_EQ(nullptr, answer);
    }
    ComPtr<IPortalObject> result = NewPortalObject(TResult_AddUpdate::StaticClass());
    EXPECT_TRUE(result.As<IPRT_Result>());
    EXPECT_TRUE(result.As<IResult_AddUpdate>());
    EXPECT_FALSE(result.As<IPRT_Object>());
}

TEST(KorvexPortalService, TheLastReferenceDestroysTheObjectAndAListKeepsItsEntriesAlive) {
    const int before = TCountedDItem::Live;
    {
        ComPtr<IULB_DItem> item = NewPortalObject<TCountedDItem>();
        EXPECT_EQ(before + 1, TCountedDItem::Live);
        ComPtr<IResult_GetULB_DItems> result = NewPortalObject<TResult_GetULB_DItems>();
        ASSERT_EQ(S_OK, result->Add(item.Get()));
        item = nullptr;
        EXPECT_EQ(before + 1, TCountedDItem::Live);
        ComPtr<IULB_DItem> again;
        // GetRecord hands out a further reference. After result is cleared, again is the sole
        // holder, and leaving the block releases it and brings Live back to its value at the
        // start.
        ASSERT_EQ(S_OK, result->GetRecord(0, again.Put()));
        result = nullptr;
        // The entry outlives the list while it is held elsewhere.
        EXPECT_EQ(before + 1, TCountedDItem::Live);
        EXPECT_EQ(S_OK, again->SetDItemId(TArg(u"still here")));
    }
    EXPECT_EQ(before, TCountedDItem::Live);
}

// Sets fields of the common part, such as GUIDs and dates, as well as the item's own, since a
// clone has to carry both. The numbers are exact in binary (40000.25, 40001.5, 0.125), so they can
// be compared for equality after the copy.
TEST(KorvexPortalService, CloneGivesAnIndependentObjectOfTheSameClass) {
    ComPtr<IULB_DItem> item = NewPortalObject<TULB_DItem>();
    item->SetGUID(TArg(u"{1}"));
    item->SetOwnerGUID(TArg(u"{owner}"));
    item->SetLastModifiedDate(40000.25);
    item->SetLastRefreshed(40001.5);
    item->SetDItemId(TArg(u"RES-0001"));
    item->SetEstimatedPrice_Production(0.125);

    ComPtr<IPortalObject> copy;
    ASSERT_EQ(S_OK, item->Clone(copy.Put()));
    ASSERT_TRUE(copy);
    EXPECT_NE(item.As<IUnknown>().Get(), copy.As<IUnknown>().Get());
    EXPECT_EQ(u"TULB_DItem", WideText(copy.Get(), &IPortalObject::GetClassName));
    ComPtr<IULB_DItem> clone = copy.As<IULB_DItem>();
    ASSERT_TRUE(clone);
    EXPECT_EQ(u"{1}", WideText(clone.Get(), &IULB_DItem::GetGUID));
    EXPECT_EQ(u"{owner}", WideText(clone.Get(), &IULB_DItem::GetOwnerGUID));
    EXPECT_EQ(u"RES-0001", WideText(clone.Get(), &IULB_DItem::GetDItemId));
    TPortalDateTime date = 0;
    clone->GetLastRefreshed(&date);
    EXPECT_EQ(40001.5, date);
    double price = 0;
    clone->GetEstimatedPrice_Production(&price);
    EXPECT_EQ(0.125, price);

    clone->SetDItemId(TArg(u"changed"));
    EXPECT_EQ(u"RES-0001", WideText(item.Get(), &IULB_DItem::GetDItemId));
}

// IPortalObject's four operations stand at slots 3 to 6 of every portal interface.
TEST(KorvexPortalService, PortalObjectSlots) {
    // Calls go by position in the interface table, past the three IUnknown slots, so reordering
    // the declarations of IPortalObject would fail here even though calls by name still compiled.
    // The slots are Clone, AssignTo, GetObject and GetClassName in turn.
    ComPtr<IULB_Quote> quote = NewPortalObject<TULB_Quote>();
    quote->SetAutoName(TArg(u"Q-1"));
    IPortalObject* copy = nullptr;
    ASSERT_EQ(S_OK, test::CallSlot(quote.Get(), 3, &copy));
    ComPtr<IULB_Quote> clone = ComPtr<IPortalObject>::Adopt(copy).As<IULB_Quote>();
    ASSERT_TRUE(clone);
    EXPECT_EQ(u"Q-1", WideText(clone.Get(), &IULB_Quote::GetAutoName));
    clone->SetAutoName(TArg(u"Q-2"));
    ASSERT_EQ(S_OK, test::CallSlot(clone.Get(), 4, static_cast<IPortalObject*>(quote.Get())));
    EXPECT_EQ(u"Q-2", WideText(quote.Get(), &IULB_Quote::GetAutoName));
    TPortalSerializable* object = nullptr;
    ASSERT_EQ(S_OK, test::CallSlot(quote.Get(), 5, &object));
    EXPECT_EQ(&TULB_Quote::StaticClass(), &object->ClassType());
    BSTR name = nullptr;
    ASSERT_EQ(S_OK, test::CallSlot(quote.Get(), 6, &name));
    EXPECT_EQ(u"TULB_Quote", WideString::Adopt(name).View());
}

// Instances are made from a class reference here, so the base classes work although LookUpsByName
// shows no registration for PRT_Object. Each answers the name of its actual class.
TEST(KorvexPortalService, ClassNameAndImplementingObject) {
    ComPtr<IPortalObject> base = NewPortalObject(TPRT_Object::StaticClass());
    EXPECT_EQ(u"TPRT_Object", WideText(base.Get(), &IPortalObject::GetClassName));
    ComPtr<IPortalObject> plain = NewPortalObject(TPortalSerializable::StaticClass());
    EXPECT_EQ(u"TPortalSerializable", WideText(plain.Get(), &IPortalObject::GetClassName));
    TPortalSerializable* object = nullptr;
    ASSERT_EQ(S_OK, base->GetObject(&object));
    EXPECT_EQ(&TPRT_Object::StaticClass(), &object->ClassType());
    EXPECT_EQ(object, PortalObjectOf(base.Get()));
}

TEST(KorvexPortalService, AssignToAnotherKindNilOrItselfCopiesNothingAndSucceeds) {
    ComPtr<IULB_DItem> item = NewPortalObject<TULB_DItem>();
    item->SetGUID(TArg(u"{item}"));
    item->SetDItemId(TArg(u"A-1"));
    ComPtr<IULB_Category> category = NewPortalObject<TULB_Category>();
    category->SetGUID(TArg(u"{category}"));

    // Both kinds have a GUID, so a copy of just the shared fields would turn "{category}" into
    // "{item}". AssignTo copies nothing when the kinds differ, yet answers S_OK, so its result
    // alone does not tell a caller whether data moved.
    EXPECT_EQ(S_OK, item->AssignTo(category.Get()));
    EXPECT_EQ(u"{category}", WideText(category.Get(), &IULB_Category::GetGUID));
    EXPECT_EQ(S_OK, item->AssignTo(nullptr));
    EXPECT_EQ(S_OK, item->AssignTo(item.Get()));
    EXPECT_EQ(u"A-1", WideText(item.Get(), &IULB_DItem::GetDItemId));

    // The module's callers can tell a copy from nothing.
    TPortalSerializable* source = ObjectOf(item.Get());
    EXPECT_FALSE(source->CopiesInto(category.Get()));
    EXPECT_FALSE(source->CopiesInto(nullptr));
    EXPECT_FALSE(source->CopiesInto(item.Get()));
    ComPtr<IULB_DItem> other = NewPortalObject<TULB_DItem>();
    EXPECT_TRUE(source->CopiesInto(other.Get()));
}

// Replacing a list means dropping the destination's old entries. When source and destination are
// one object, that would drop the entries still to be copied, so assignment to itself has to leave
// the list alone.
TEST(KorvexPortalService, AssigningAListHolderIntoItselfKeepsItsEntries) {
    ComPtr<IResult_GetULB_DItems> result = NewPortalObject<TResult_GetULB_DItems>();
    ComPtr<IULB_DItem> item = NewPortalObject<TULB_DItem>();
    result->Add(item.Get());
    result->SetMessage(TArg(u"kept"));
    EXPECT_EQ(S_OK, result->AssignTo(result.Get()));
    int32_t count = 0;
    result->GetCount(&count);
    EXPECT_EQ(1, count);

    ComPtr<IULB_ClassInfo> info = NewPortalObject<TULB_ClassInfo>();
    info->AddDItemsItem(item.Get());
    EXPECT_EQ(S_OK, info->AssignTo(info.Get()));
    info->GetDItemsCount(&count);
    EXPECT_EQ(1, count);
}

// What each value kind does in an element tree: texts keep every character, unset values of
// the other kinds leave no element.
TEST(KorvexPortalService, TextKeepsEveryCharacterThroughTheTreeAndXMLText) {
    // Mixes characters that take two, three and four bytes in UTF-8, the last a surrogate pair in
    // UTF-16, with the characters that XML markup reserves. A loss in either conversion or a
    // missing escape changes the text.
    const std::u16string text = u"Gr\u00f6\u00dfe \u03a9 \u65e5\u672c \U0001F600 & <tag> \"quoted\" 'apostrophe'";
    ComPtr<IULB_DItemRevision> revision = NewPortalObject<TULB_DItemRevision>();
    revision->SetDescription(TArg(text));
    revision->SetComment(TArg(u"\u20ac 5"));

    auto tree = test::WriteToTree(revision.Get());
    ComPtr<IULB_DItemRevision> fromTree = NewPortalObject<TULB_DItemRevision>();
    ObjectOf(fromTree.Get())->ReadFrom(*tree);
    EXPECT_EQ(text, WideText(fromTree.Get(), &IULB_DItemRevision::GetDescription));

    ComPtr<IPortalObject> fromText = test::ReadTypedXML(test::TypedXML(revision.Get()));
    ASSERT_TRUE(fromText);
    ComPtr<IULB_DItemRevision> read = fromText.As<IULB_DItemRevision>();
    ASSERT_TRUE(read);
    EXPECT_EQ(text, WideText(read.Get(), &IULB_DItemRevision::GetDescription));
    EXPECT_EQ(u"\u20ac 5", WideText(read.Get(), &IULB_DItemRevision::GetComment));
}

TEST(KorvexPortalService, UnsetValuesLeaveNoElementAndReadingKeepsTheField) {
    ComPtr<IULB_SupplierItem> item = NewPortalObject<TULB_SupplierItem>();
    // For these fields the values 255, INT32_MIN, 0 and, in the quote below, -1.17e38 count as
    // unset and leave no element. LeadTime with 7 is the contrast that is written.
    item->SetROHS(255);
    item->SetUnitsPerItem(INT32_MIN);
    item->SetLastModifiedDate(0);
    ComPtr<IULB_QuoteItem> quote = NewPortalObject<TULB_QuoteItem>();
    quote->SetPrice(-1.17e38);
    quote->SetLeadTime(7);

    auto itemTree = test::WriteToTree(item.Get());
    EXPECT_EQ(nullptr, itemTree->FindChild("ROHS"));
    EXPECT_EQ(nullptr, itemTree->FindChild("UnitsPerItem"));
    EXPECT_EQ(nullptr, itemTree->FindChild("LastModifiedDate"));
    // A text has no unset state: SupplierPartID was never set and still gets an element, with
    // empty text.
    ASSERT_NE(nullptr, itemTree->FindChild("SupplierPartID"));
    EXPECT_EQ("", itemTree->FindChild("SupplierPartID")->GetText());
    auto quoteTree = test::WriteToTree(quote.Get());
    EXPECT_EQ(nullptr, quoteTree->FindChild("Price"));
    ASSERT_NE(nullptr, quoteTree->FindChild("LeadTime"));
    EXPECT_EQ("7", quoteTree->FindChild("LeadTime")->GetText());

    ComPtr<IULB_SupplierItem> fresh = NewPortalObject<TULB_SupplierItem>();
    // Holds a value before the read, so that 12 afterwards shows the absent element left the field
    // alone rather than resetting it.
    fresh->SetUnitsPerItem(12);
    ObjectOf(fresh.Get())->ReadFrom(*itemTree);
    TPortalBoolean rohs = 9;
    fresh->GetROHS(&rohs);
    EXPECT_EQ(0, rohs);
    int32_t units = 0;
    fresh->GetUnitsPerItem(&units);
    EXPECT_EQ(12, units);
}

TEST(KorvexPortalService, MissingTextsEmptyTheirFieldsWhileMissingValuesKeepThem) {
    auto tree = MakeSerializable<TXMLElement>("Tree");
    tree->AddChild("GUID", "{from tree}");
    tree->AddChild("Unknown", "an element no field reads");
    // Present but unreadable is a third case besides missing and well formed: it replaces the 5
    // set below with 0 instead of keeping it.
    tree->AddChild("Quantity", "not a number");
    ComPtr<IULB_InventoryItem> item = NewPortalObject<TULB_InventoryItem>();
    // Reading into an object already in use is not a merge. Note and OwnerGUID have no element in
    // the tree and come out empty, while ExpectedAtNext, also without one, keeps 40000.
    item->SetNote(TArg(u"old note"));
    item->SetQuantity(5);
    item->SetExpectedAtNext(40000);
    item->SetOwnerGUID(TArg(u"{old owner}"));
    ObjectOf(item.Get())->ReadFrom(*tree);
    EXPECT_EQ(u"{from tree}", WideText(item.Get(), &IULB_InventoryItem::GetGUID));
    EXPECT_EQ(u"", WideText(item.Get(), &IULB_InventoryItem::GetNote));
    EXPECT_EQ(u"", WideText(item.Get(), &IULB_InventoryItem::GetOwnerGUID));
    TPortalDateTime expected = 0;
    item->GetExpectedAtNext(&expected);
    EXPECT_EQ(40000, expected);
    int32_t quantity = -1;
    item->GetQuantity(&quantity);
    EXPECT_EQ(0, quantity);  // bad text reads as 0
}

TEST(KorvexPortalService, OutOfRangeIndexesAndNilOutPointersAreRefused) {
    ComPtr<IResult_GetULB_Documents> result = NewPortalObject<TResult_GetULB_Documents>();
    ComPtr<IULB_Document> document = NewPortalObject<TULB_Document>();
    result->Add(document.Get());
    for (int32_t index : {-1, 1, INT32_MAX}) {
        SCOPED_TRACE(index);
        // Non-null at the start and without a reference of its own; GetRecord must clear it when
        // it fails, so that a caller does not go on to release a leftover pointer.
        IULB_Document* record = document.Get();
        EXPECT_EQ(E_UNEXPECTED, result->GetRecord(index, &record));
        EXPECT_EQ(nullptr, record);
        EXPECT_EQ(E_UNEXPECTED, result->Delete(index));
    }
    int32_t count = 0;
    result->GetCount(&count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(E_POINTER, result->GetCount(nullptr));
    EXPECT_EQ(E_POINTER, result->GetRecord(0, nullptr));
    EXPECT_EQ(E_POINTER, document->GetDocumentID(nullptr));
    EXPECT_EQ(E_POINTER, document->Clone(nullptr));
}

TEST(KorvexPortalService, NilAndForeignKindEntriesAreCountedButNotHandedOutOrWritten) {
    ComPtr<IResult_GetULB_BomItems> result = NewPortalObject<TResult_GetULB_BomItems>();
    ComPtr<IULB_Category> category = NewPortalObject<TULB_Category>();
    category->SetCategoryName(TArg(u"not a BOM item"));
    ComPtr<IULB_BomItem> bom = NewPortalObject<TULB_BomItem>();
    bom->SetDesignator(TArg(u"R1"));
    // Add stores what it is given, even a category passed as a BOM item through AsEntry, or null.
    // The kind matters only when an entry is handed out or written.
    ASSERT_EQ(S_OK, result->Add(portal::AsEntry<IULB_BomItem>(category.Get())));
    ASSERT_EQ(S_OK, result->Add(nullptr));
    ASSERT_EQ(S_OK, result->Add(bom.Get()));
    int32_t count = 0;
    result->GetCount(&count);
    EXPECT_EQ(3, count);
    for (int32_t index : {0, 1}) {
        IULB_BomItem* record = bom.Get();
        // Success with a null record is possible: index 0 holds the wrong kind and index 1 holds
        // nothing, but both are in range. Callers have to test the pointer as well as the result
        // code.
        EXPECT_EQ(S_OK, result->GetRecord(index, &record));
        EXPECT_EQ(nullptr, record);
    }

    auto tree = test::WriteToTree(result.Get());
    const TXMLElement* records = tree->FindChild("Records");
    ASSERT_NE(nullptr, records);
    // Of the three entries only the BOM item becomes an element, so the number of elements can be
    // lower than GetCount.
    ASSERT_EQ(1, records->ChildCount());
    EXPECT_EQ("R1", records->GetChild(0)->GetChildText("Designator"));

    // A copy clones the foreign-kind entry too; the nil entry has nothing to clone.
    ComPtr<IResult_GetULB_BomItems> copy = NewPortalObject<TResult_GetULB_BomItems>();
    // Indexes shift in the copy: category, null, bom at 0, 1, 2 become category at 0 and bom at 1.
    ASSERT_EQ(S_OK, result->AssignTo(copy.Get()));
    copy->GetCount(&count);
    EXPECT_EQ(2, count);
    IULB_BomItem* record = bom.Get();
    copy->GetRecord(0, &record);
    EXPECT_EQ(nullptr, record);
    ComPtr<IULB_BomItem> cloned;
    copy->GetRecord(1, cloned.Put());
    ASSERT_TRUE(cloned);
    EXPECT_NE(bom.Get(), cloned.Get());
    EXPECT_EQ(u"R1", WideText(cloned.Get(), &IULB_BomItem::GetDesignator));
}

TEST(KorvexPortalService, ReadingTheSameTextTwiceAppends) {
    ComPtr<IResult_GetULB_Locations> result = NewPortalObject<TResult_GetULB_Locations>();
    ComPtr<IULB_Location> location = NewPortalObject<TULB_Location>();
    location->SetLocationName(TArg(u"Shelf 4"));
    result->Add(location.Get());
    auto tree = test::WriteToTree(result.Get());

    ComPtr<IResult_GetULB_Locations> read = NewPortalObject<TResult_GetULB_Locations>();
    // ReadFrom adds the records it finds to those already held; it does not clear the list first.
    // A caller who wants only the new ones needs a fresh object.
    ObjectOf(read.Get())->ReadFrom(*tree);
    ObjectOf(read.Get())->ReadFrom(*tree);
    int32_t count = 0;
    read->GetCount(&count);
    ASSERT_EQ(2, count);
    ComPtr<IULB_Location> first, second;
    read->GetRecord(0, first.Put());
    read->GetRecord(1, second.Put());
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(u"Shelf 4", WideText(second.Get(), &IULB_Location::GetLocationName));
}

// Entries of another implementation are reached through their interfaces only.
TEST(KorvexPortalService, ForeignEntriesAreWrittenThroughTheirGettersAndClonedThroughTheirInterface) {
    std::vector<std::string> log;
    const int live = test::TForeignDItem::Live;
    {
        auto* foreign = new test::TForeignDItem(&log);
        ComPtr<IULB_DItem> held(foreign);
        foreign->GUID = WideString("{foreign}");
        foreign->DItemId = WideString("F-0007");
        foreign->EstimatedPrice_Production = 2.5;
        foreign->LastModifiedDate = 40000.5;
        ComPtr<IResult_GetULB_DItems> result = NewPortalObject<TResult_GetULB_DItems>();
        result->Add(held.Get());

        auto tree = test::WriteToTree(result.Get());
        const TXMLElement* item = tree->FindChild("Records")->GetChild(0);
        EXPECT_EQ("{foreign}", item->GetChildText("GUID"));
        EXPECT_EQ("F-0007", item->GetChildText("DItemId"));
        EXPECT_EQ("2.5", item->GetChildText("EstimatedPrice_Production"));
        // The date is a count of days, with the fraction as the time of day: 40000 is 6 July 2009
        // and .5 is noon.
        EXPECT_EQ("2009-07-06T12:00:00.000Z", item->GetChildText("LastModifiedDate"));
        // Asking for the implementing object would bind the writer to this module's own classes,
        // so the log must show that it kept to the interface.
        for (const auto& call : log) EXPECT_NE("GetObject", call);

        // Copying the result clones the entry through IPortalObject: the copy holds the foreign clone.
        log.clear();
        ComPtr<IPortalObject> copy;
        ASSERT_EQ(S_OK, result->Clone(copy.Put()));
        // One call, and no getters: the foreign object copies itself, and the clone's class name
        // below shows it was not turned into a TULB_DItem.
        EXPECT_EQ(std::vector<std::string>{"Clone"}, log);
        ComPtr<IULB_DItem> cloned;
        copy.As<IResult_GetULB_DItems>()->GetRecord(0, cloned.Put());
        ASSERT_TRUE(cloned);
        EXPECT_NE(held.Get(), cloned.Get());
        EXPECT_EQ(u"TForeignDItem", WideText(cloned.Get(), &IULB_DItem::GetClassName));

        // A clone that fails makes the whole copy fail, and nothing half-made is handed out.
        foreign->FailOn = "Clone";
        IPortalObject* failed = held.Get();
        EXPECT_EQ(E_UNEXPECTED, result->Clone(&failed));
        EXPECT_EQ(nullptr, failed);
        ComPtr<IResult_GetULB_DItems> dest = NewPortalObject<TResult_GetULB_DItems>();
        ComPtr<IULB_DItem> kept = NewPortalObject<TULB_DItem>();
        dest->Add(kept.Get());
        // The entries have to be cloned before dest's own list is replaced; in the other order the
        // failure would already have cost dest the entry it held.
        EXPECT_EQ(E_UNEXPECTED, result->AssignTo(dest.Get()));
        int32_t count = 0;
        dest->GetCount(&count);
        EXPECT_EQ(1, count);  // the copy failed before dest was touched

        // A getter that fails makes the writing fail with an error, not a crash.
        foreign->FailOn = "GetDItemId";
        EXPECT_THROW(test::WriteToTree(result.Get()), Exception);
    }
    EXPECT_EQ(live, test::TForeignDItem::Live);
}

// When the destination is not one of this module's classes, its fields can only be reached through
// IULB_DItem, so AssignTo makes one setter call per field.
TEST(KorvexPortalService, AssignToAnIndependentImplementationCallsItsSettersInFieldOrder) {
    std::vector<std::string> log;
    ComPtr<IULB_DItem> foreign(new test::TForeignDItem(&log));
    ComPtr<IULB_DItem> item = NewPortalObject<TULB_DItem>();
    item->SetGUID(TArg(u"{g}"));
    item->SetOwnerGUID(TArg(u"{o}"));
    item->SetLastModifiedDate(1.5);
    item->SetLastRefreshed(2.5);
    item->SetDItemId(TArg(u"ID"));
    item->SetOwnedByGUID(TArg(u"{by}"));
    item->SetEstimatedPrice_Production(3.5);
    item->SetCurrencyCode(TArg(u"EUR"));
    item->SetOwnerWorkspaceGUID(TArg(u"{ws}"));

    ASSERT_EQ(S_OK, item->AssignTo(foreign.Get()));
    const std::vector<std::string> order = {
        "SetLastModifiedDate", "SetLastRefreshed", "SetGUID", "SetOwnerGUID", "SetDItemId",
        "SetOwnedByGUID", "SetEstimatedPrice_Production", "SetCurrencyCode", "SetOwnerWorkspaceGUID"};
    EXPECT_EQ(order, log);
    auto* dest = static_cast<test::TForeignDItem*>(foreign.Get());
    EXPECT_EQ(u"{ws}", dest->OwnerWorkspaceGUID.View());
    EXPECT_EQ(3.5, dest->EstimatedPrice_Production);
    EXPECT_EQ(2.5, dest->LastRefreshed);

    // The first failing setter ends the copy; what was copied before stays.
    ComPtr<IULB_DItem> second(new test::TForeignDItem(&log));
    auto* failing = static_cast<test::TForeignDItem*>(second.Get());
    failing->FailOn = "SetOwnedByGUID";
    log.clear();
    // Such a copy is not all or nothing: DItemId comes before the failing setter and arrives,
    // CurrencyCode comes after it and stays empty. The failing call is logged too, and its being
    // last shows that none followed.
    EXPECT_EQ(E_UNEXPECTED, item->AssignTo(second.Get()));
    EXPECT_EQ("SetOwnedByGUID", log.back());
    EXPECT_EQ(u"ID", failing->DItemId.View());
    EXPECT_EQ(u"", failing->CurrencyCode.View());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Typed XML from outside: unknown or foreign types, fields holding elements, lists holding
// text, values that are no values. Nothing crashes or leaks, and what can be read is read.
TEST(KorvexPortalService, BadTypedXMLReadsWhatItCan) {
    // Only the xsi prefix is bound here. The ns1 in the type names below is not, and the types are
    // found all the same.
    const std::string head = "<?xml version=\"1.0\"?>\r\n<Portal xmlns:xsi=\"x\">\r\n";
    const std::string tail = "</Portal>\r\n";
    EXPECT_FALSE(test::ReadTypedXML(head + "<Object xsi:type=\"ns1:ULB_Nowhere\"><GUID>1</GUID></Object>" + tail));
    EXPECT_FALSE(test::ReadTypedXML(head + "<Object xsi:type=\"ns1:schema\">x</Object>" + tail));

    // Three rules in one element: GUID holds an element instead of text and reads as empty, a
    // repeated Prefix keeps the first value "P-", and Unknown is skipped. The line break is given
    // as character references because an XML parser turns a literal CR LF into a single LF.
    ComPtr<IPortalObject> category = test::ReadTypedXML(
        head +
        "<Object xsi:type=\"ns1:ULB_Category\"><GUID><x>nested</x></GUID>"
        "<CategoryName>a&#13;&#10;b</CategoryName><Unknown/><Prefix>P-</Prefix><Prefix>second</Prefix></Object>" +
        tail);
    ASSERT_TRUE(category);
    ComPtr<IULB_Category> read = category.As<IULB_Category>();
    EXPECT_EQ(u"", WideText(read.Get(), &IULB_Category::GetGUID));
    EXPECT_EQ(u"a\r\nb", WideText(read.Get(), &IULB_Category::GetCategoryName));
    EXPECT_EQ(u"P-", WideText(read.Get(), &IULB_Category::GetPrefix));

    // Every child of Records counts as one entry, whatever its name or content: an item with a
    // field, an item with only text, and other make three.
    ComPtr<IPortalObject> result = test::ReadTypedXML(
        head +
        "<Object xsi:type=\"ns1:Result_GetULB_Categories\"><Success>maybe</Success>"
        "<ExecutionDate>not a date</ExecutionDate><Records><item><CategoryName>one</CategoryName></item>"
        "<item>text only</item><other/></Records></Object>" +
        tail);
    ASSERT_TRUE(result);
    ComPtr<IResult_GetULB_Categories> categories = result.As<IResult_GetULB_Categories>();
    TPortalBoolean success = 9;
    categories->GetSuccess(&success);
    EXPECT_EQ(0, success);
    TPortalDateTime date = -1;
    categories->GetExecutionDate(&date);
    EXPECT_EQ(0, date);
    int32_t count = 0;
    categories->GetCount(&count);
    ASSERT_EQ(3, count);
    ComPtr<IULB_Category> first;
    categories->GetRecord(0, first.Put());
    EXPECT_EQ(u"one", WideText(first.Get(), &IULB_Category::GetCategoryName));
}

}  // namespace
}  // namespace velmora
