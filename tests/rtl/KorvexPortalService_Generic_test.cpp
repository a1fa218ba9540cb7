/*
 * Checks the general result classes that carry a GUID, a set of GUIDs or a list of records. The
 * first tests call them by slot number and compare the element names or type descriptors they
 * write, which ties method order and XML form together. The later ones use the typed interfaces
 * for what happens to list entries: cloning, an entry of the wrong kind, and records cut down to
 * their base fields when written and read back.
 */
#include "rtl/KorvexPortalService_Generic.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "tests/support/PortalTesting.h"
#include "tests/support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::CallSlot;
using test::ObjectOf;
using test::TArg;
using test::WideText;


constexpr const char* AddUpdateIid = "{E4A989F8-6117-4C48-8534-34692988B30A}";
constexpr const char* AddUpdateListIid = "{077609A0-F5F1-4539-9339-699B7601F833}";
constexpr const char* DeleteRecordIid = "{2D523883-3888-4978-978A-157099719480}";
constexpr const char* DeleteRecordsIid = "{2CEDE57F-32DB-49F4-A7ED-D605B490F189}";
constexpr const char* ModifiedObjectsIid = "{13345C7A-C7A9-47E9-995C-2AE487D4C819}";
constexpr const char* ObjectListIid = "{089F6385-1B39-407E-9D62-6047C72115B6}";

// Both classes have the same layout, a GUID setter and getter at slots 11 and 12 behind the four
// base methods, so one loop covers them.
TEST(KorvexPortalService_Generic, GUIDResultsThroughTheirSlots) {
    for (const char* name : {"Result_AddUpdate", "Result_DeleteRecord"}) {
        SCOPED_TRACE(name);
        // The name is wrapped in std::string because comparing two const char pointers would
        // compare addresses, not text.
        ComPtr<IUnknown> result = test::CreatePortal(name, std::string(name) == "Result_AddUpdate" ? AddUpdateIid : DeleteRecordIid);
        ASSERT_TRUE(result);
        // After IPRT_Result's SetMessage, SetSuccess, GetMessage, GetSuccess (slots 7 to 10).
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 7, BSTR(TArg(u"done"))));
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 8, TPortalBoolean(1)));
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 11, BSTR(TArg(u"{added}"))));
        BSTR guid = nullptr;
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 12, &guid));
        EXPECT_EQ(u"{added}", WideString::Adopt(guid).View());
        auto tree = test::WriteToTree(result.As<IPortalObject>().Get());
        EXPECT_EQ((std::vector<std::string>{"Message", "Success", "GUID"}), test::ChildNames(*tree));
        EXPECT_EQ("true", tree->GetChildText("Success"));
    }
}

// The two setters sit at slots 11 and 12 and their getters at 13 and 14, in the same order: GUIDs
// first, then the date.
TEST(KorvexPortalService_Generic, ModifiedObjects) {
    ComPtr<IUnknown> result = test::CreatePortal("Result_ModifiedObjects", ModifiedObjectsIid);
    ASSERT_TRUE(result);
    ASSERT_EQ(S_OK, CallSlot(result.Get(), 11, BSTR(TArg(u"{a};{b}"))));
    // The date is still unset here, so LatestDateCovered has no element. It appears in the second
    // tree, once slot 12 has been called.
    auto tree = test::WriteToTree(result.As<IPortalObject>().Get());
    EXPECT_EQ((std::vector<std::string>{"Message", "Success", "GUIDs"}), test::ChildNames(*tree));
    ASSERT_EQ(S_OK, CallSlot(result.Get(), 12, 40000.75));
    TPortalDateTime covered = 0;
    ASSERT_EQ(S_OK, CallSlot(result.Get(), 14, &covered));
    EXPECT_EQ(40000.75, covered);
    BSTR guids = nullptr;
    ASSERT_EQ(S_OK, CallSlot(result.Get(), 13, &guids));
    EXPECT_EQ(u"{a};{b}", WideString::Adopt(guids).View());
    tree = test::WriteToTree(result.As<IPortalObject>().Get());
    // The date counts days, with the time of day as the fraction: 0.75 of a day is 18 hours, hence
    // 18:00 on the day numbered 40000.
    EXPECT_EQ("2009-07-06T18:00:00.000Z", tree->GetChildText("LatestDateCovered"));
}

// In the last row the item is a ULB_DItem while the descriptor names PRT_Object: the list is
// described by the entry type it declares, not by the class of the object put in.
TEST(KorvexPortalService_Generic, ListResultsThroughTheirSlotsAndDescriptors) {
    struct TRow {
        const char* Name;
        const char* Iid;
        const char* Item;
        const char* ItemIid;
        const char* Descriptor;
    } rows[] = {
        {"Result_AddUpdateList", AddUpdateListIid, "Result_AddUpdate", AddUpdateIid,
         "Records xsi:type=\"Result_AddUpdate\" list of TResult_AddUpdate (1)"},
        {"Result_DeleteRecords", DeleteRecordsIid, "Result_DeleteRecord", DeleteRecordIid,
         "Records xsi:type=\"Result_DeleteRecord\" list of TResult_DeleteRecord (1)"},
        {"Result_ObjectList", ObjectListIid, "ULB_DItem", "{7CAFBF0A-1195-4E9E-8C28-18357500EEB3}",
         "Objects xsi:type=\"PRT_Object\" list of TPRT_Object (1)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ComPtr<IUnknown> result = test::CreatePortal(row.Name, row.Iid);
        ASSERT_TRUE(result);
        ComPtr<IUnknown> item = test::CreatePortal(row.Item, row.ItemIid);
        ASSERT_TRUE(item);
        // Slots 11 to 15: GetCount, GetRecord, Clear, Add, Delete.
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 14, item.Get()));
        int32_t count = 0;
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 11, &count));
        EXPECT_EQ(1, count);
        IUnknown* got = nullptr;
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 12, int32_t(0), &got));
        // The getter must return the very object that was added. Adopt takes over the reference it
        // handed out, so the loop leaks none.
        EXPECT_EQ(item.Get(), ComPtr<IUnknown>::Adopt(got).Get());
        auto serializer = MakeSerializable<test::TRecordingSerializer>();
        ObjectOf(result.As<IPortalObject>().Get())->WriteTo(*serializer);
        EXPECT_EQ((std::vector<std::string>{"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
                                            row.Descriptor}),
                  serializer->Written);
        // Index 1 equals the count and must be refused without removing anything, since the
        // deletion at index 0 still succeeds afterwards.
        ASSERT_EQ(E_UNEXPECTED, CallSlot(result.Get(), 15, int32_t(1)));
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 15, int32_t(0)));
        // The same item is added again after its deletion, so the clear call starts from a list of
        // one and not from an empty one.
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 14, item.Get()));
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 13));
        CallSlot(result.Get(), 11, &count);
        EXPECT_EQ(0, count);
    }
}

// A clone must carry the message and success flag of the result itself as well as its entries,
// each entry as a new object at its old index.
TEST(KorvexPortalService_Generic, ACloneOfAnAddUpdateListHoldsNewResultsInOrder) {
    ComPtr<IResult_AddUpdateList> list = NewPortalObject<TResult_AddUpdateList>();
    list->SetMessage(TArg(u"three written"));
    list->SetSuccess(1);
    for (const char16_t* guid : {u"{1}", u"{2}", u"{3}"}) {
        ComPtr<IResult_AddUpdate> entry = NewPortalObject<TResult_AddUpdate>();
        entry->SetGUID(TArg(guid));
        // The entry's ComPtr ends with the loop pass, so from then on the object lives through the
        // reference the list holds.
        list->Add(entry.Get());
    }
    ComPtr<IPortalObject> copy;
    ASSERT_EQ(S_OK, list->Clone(copy.Put()));
    ComPtr<IResult_AddUpdateList> clone = copy.As<IResult_AddUpdateList>();
    ASSERT_TRUE(clone);
    EXPECT_EQ(u"three written", WideText(clone.Get(), &IResult_AddUpdateList::GetMessage));
    TPortalBoolean success = 0;
    clone->GetSuccess(&success);
    EXPECT_EQ(1, success);
    int32_t count = 0;
    clone->GetCount(&count);
    // Stops the test on a wrong count, because the loop below reads indexes 0 to 2 from both lists
    // and uses the pointers it gets.
    ASSERT_EQ(3, count);
    for (int32_t i = 0; i < 3; ++i) {
        ComPtr<IResult_AddUpdate> mine, theirs;
        list->GetRecord(i, mine.Put());
        clone->GetRecord(i, theirs.Put());
        EXPECT_NE(mine.Get(), theirs.Get());
        EXPECT_EQ(WideText(mine.Get(), &IResult_AddUpdate::GetGUID), WideText(theirs.Get(), &IResult_AddUpdate::GetGUID));
    }
}

// The list accepts the foreign entry and the mismatch shows when it is read: the call succeeds but
// yields null. A caller therefore has to test the pointer as well as the result code.
TEST(KorvexPortalService_Generic, AnEntryOfAnotherKindIsHandedOutAsNil) {
    ComPtr<IResult_AddUpdateList> list = NewPortalObject<TResult_AddUpdateList>();
    ComPtr<IPRT_Object> record = NewPortalObject<TPRT_Object>();
    list->Add(portal::AsEntry<IResult_AddUpdate>(record.Get()));
    IResult_AddUpdate* entry = nullptr;
    EXPECT_EQ(S_OK, list->GetRecord(0, &entry));
    EXPECT_EQ(nullptr, entry);
}

// An object list treats its entries as plain portal objects. A ULB_DItem loses its own fields on
// writing, and its class is not restored on reading.
TEST(KorvexPortalService_Generic, AnObjectListWritesAndReadsPlainRecords) {
    ComPtr<IResult_ObjectList> list = NewPortalObject<TResult_ObjectList>();
    ComPtr<IULB_DItem> item = NewPortalObject<TULB_DItem>();
    item->SetGUID(TArg(u"{item}"));
    item->SetOwnerGUID(TArg(u"{owner}"));
    // Both dates are given values because an unset date is left out of the XML, and the check
    // below expects all four base fields.
    item->SetLastModifiedDate(40000.5);
    item->SetLastRefreshed(40001.5);
    // This field belongs to the derived class; it is filled so that its absence from the child
    // names means something.
    item->SetDItemId(TArg(u"not written"));
    list->Add(item.Get());

    auto tree = test::WriteToTree(list.Get());
    const TXMLElement* objects = tree->FindChild("Objects");
    ASSERT_NE(nullptr, objects);
    ASSERT_EQ(1, objects->ChildCount());
    EXPECT_EQ((std::vector<std::string>{"LastModifiedDate", "LastRefreshed", "GUID", "OwnerGUID"}),
              test::ChildNames(*objects->GetChild(0)));
    EXPECT_EQ("{item}", objects->GetChild(0)->GetChildText("GUID"));

    ComPtr<IResult_ObjectList> read = NewPortalObject<TResult_ObjectList>();
    ObjectOf(read.Get())->ReadFrom(*tree);
    ComPtr<IPRT_Object> record;
    ASSERT_EQ(S_OK, read->GetRecord(0, record.Put()));
    ASSERT_TRUE(record);
    // The entry read back is a TPRT_Object although a TULB_DItem was written. The owner GUID, a
    // base field, survives the trip.
    EXPECT_EQ(u"TPRT_Object", WideText(record.Get(), &IPRT_Object::GetClassName));
    EXPECT_EQ(u"{owner}", WideText(record.Get(), &IPRT_Object::GetOwnerGUID));
}

}  // namespace
}  // namespace velmora
