/*
 * Checks the ULB container of 31 lists, the two whole-library results and the class GUID lists,
 * mostly by calling their methods by slot number instead of by name. The position of a row in the
 * tables below ties everything together: it gives the slot to call, the record type to create and
 * the place of the element in the written XML. Records go in through the add slots and are
 * followed through getters, XML trees, clones and AssignTo. For copying into a container of
 * another implementation, a method table built by hand logs each call, so that the order of calls
 * can be compared as a list of names.
 */
#include "rtl/KorvexPortalService_ULB.h"

#include "tests/support/ForeignDItem.h"
#include "tests/support/PortalTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::CallSlot;
using test::ObjectOf;
using test::TArg;
using test::WideText;

// The ULB tables in their fixed order, with each list's record type and its interface.
struct TListRow {
    // The list name does double duty: it is the XML element of the list, and EntryName builds the
    // method names of the hand-made container from it.
    const char* List;
    const char* Record;
    const char* RecordIid;
};
// The row index is part of the slot calculation, so moving a row sends calls to another list. Some
// tests also use indexes directly: 0 Workspaces, 1 Categories, 5 BomItems, 9 Quotes, 13 DItems, 14
// DItemRevisions, 16 Documents and 30 Permissions.
const TListRow Lists[31] = {
    {"Workspaces", "ULB_Workspace", "{54071941-0891-4FE9-831B-AA8D14EDC4F6}"},
    {"Categories", "ULB_Category", "{154F6715-C397-4DE3-9744-BA878C2B86B4}"},
    {"CategoryParameters", "ULB_CategoryParameter", "{B2F1BFE5-2762-490E-9D0B-C606686ADDA2}"},
    {"ParameterKinds", "ULB_ParameterKind", "{148E5198-32E8-4704-BC72-7B379777E995}"},
    {"DItemParameters", "ULB_DItemParameter", "{4995CB93-4CFD-46EE-9F3A-3CA49394780C}"},
    {"BomItems", "ULB_BomItem", "{5C0C5CF2-B734-4AFE-AF06-832D9F36982C}"},
    {"SourceItems", "ULB_SourceItem", "{B2D47410-75B9-422E-B752-EAE7679A367D}"},
    {"Locations", "ULB_Location", "{0F8E0727-7CD4-4BB2-B6EB-3C769C16179D}"},
    {"InventoryItems", "ULB_InventoryItem", "{F48A5706-F4B9-4803-9BC6-A37F79CF3C9B}"},
    {"Quotes", "ULB_Quote", "{A42ABD5D-4741-4867-B45F-C45C59AE7DD6}"},
    {"QuoteItems", "ULB_QuoteItem", "{BED11E2B-4013-4C72-AC2D-176C9DDE4244}"},
    {"PurchaseOrders", "ULB_PurchaseOrder", "{461BF9F8-C90B-4BE6-8B1B-6DC796F7CE76}"},
    {"PurchaseOrderItems", "ULB_PurchaseOrderItem", "{93FCBC42-DDEB-4F48-B485-4A872DE200FB}"},
    {"DItems", "ULB_DItem", "{D473C2B0-0902-4F91-B366-3B9219FD90A3}"},
    {"DItemRevisions", "ULB_DItemRevision", "{337B1881-B906-4746-A8EA-CA2CA66EDD16}"},
    {"DItemDocuments", "ULB_DItemDocument", "{D6AF85BE-6411-4908-BB29-D813EBF1EA01}"},
    {"Documents", "ULB_Document", "{58992D2C-31F3-4174-8C34-5AF434E5ADEF}"},
    {"LifeCycleStages", "ULB_LifeCycleStage", "{319301E6-334D-432B-B8BB-B4CCAD8AD77A}"},
    {"LifeCyclePhases", "ULB_LifeCyclePhase", "{050503DD-4415-44AC-BECD-018882A86CC3}"},
    {"LifeCycleActions", "ULB_LifeCycleAction", "{33EF703C-5D49-47EB-967E-881E760BC5BC}"},
    {"PhaseChanges", "ULB_PhaseChange", "{E8518E89-65CC-488A-B97C-6F82FA77F1E3}"},
    {"ActionCheckItems", "ULB_ActionCheckItem", "{D7BFE330-C674-4552-9030-A3800088B155}"},
    {"PhaseChangeCheckItems", "ULB_PhaseChangeCheckItem", "{D3790906-0ADE-498D-8D82-45C76ABCF12B}"},
    {"Suppliers", "ULB_Supplier", "{D05E2D78-9D40-4E20-B990-FC0E9D9EA012}"},
    {"SupplierItems", "ULB_SupplierItem", "{807CAB4F-C8F8-482E-AA30-377313FE7997}"},
    {"DocumentRevisions", "ULB_DocumentRevision", "{8FB0FA7D-93BE-4948-AA93-BFB368D17E47}"},
    {"SupplierItemDocuments", "ULB_SupplierItemDocument", "{2553CF76-1A4B-43AB-A54C-8C8931D8B089}"},
    {"SourceRelationships", "ULB_SourceRelationship", "{9052493C-4D2F-4340-9C67-E9F69CA70C6B}"},
    {"DocumentFolders", "ULB_DocumentFolder", "{166F0966-C903-4EE5-B51C-1D2C562AD617}"},
    {"DocumentEditRecords", "ULB_DocumentEditRecord", "{91DA694D-E2EB-4CA2-9681-4A176C22BB10}"},
    {"Permissions", "ULB_PermissionData", "{8BEEDEC8-2E4D-422F-B8ED-E2EB7F47FD49}"},
};

// The members of the whole-library result: the tables with a query result, less the lifecycle
// stages, phases and actions; each with its query result's identifier.
const std::pair<const char*, const char*> RecordsMembers[26] = {
    {"Workspaces", "{9D72635A-5F30-44C6-8D41-C131CAEE96A5}"},
    {"Categories", "{A682C105-639B-4A6D-B2F0-CA254B5890DA}"},
    {"CategoryParameters", "{020C553D-2446-4EE8-B70F-3F7DC6F26FFC}"},
    {"ParameterKinds", "{62250012-BD42-422E-98AB-99C781E5001E}"},
    {"DItemParameters", "{E0D493E2-5692-495E-A08D-15378D7ABEDC}"},
    {"BomItems", "{6AD4B6D8-78FB-4EBC-8124-C4935B3317A1}"},
    {"SourceItems", "{C2DE08B5-0E19-4614-85BC-C785C43ABBE1}"},
    {"Locations", "{2334D9E8-C2E6-4205-A4C6-1E18A6299EED}"},
    {"InventoryItems", "{148ABA94-741E-41D0-B182-B21055DA3919}"},
    {"Quotes", "{D9895C4D-3E93-40D3-95E4-BC6D84954B8B}"},
    {"QuoteItems", "{3697FA36-8116-4C30-B2BD-6D250A801016}"},
    {"PurchaseOrders", "{82C39CBD-F31A-4E78-8C66-484612C81E11}"},
    {"PurchaseOrderItems", "{8D04FECF-ABB2-4824-870C-8D49A1DA30C0}"},
    {"DItems", "{469F2025-F843-48E0-B53D-3918E0B8A4B6}"},
    {"DItemRevisions", "{EAA98C30-FAB7-4636-9E2D-B3B3C3642599}"},
    {"DItemDocuments", "{A782763D-6539-4E4A-A2C9-179F51F09535}"},
    {"Documents", "{5C565B6D-39B4-4BE9-9075-2F73FC66C4DF}"},
    {"PhaseChanges", "{384D3B6E-7733-49FA-B8A3-1D53B333C928}"},
    {"Suppliers", "{F6F2C43E-C276-4C1A-8356-46D7339BC961}"},
    {"SupplierItems", "{B150EDA8-D57F-46E8-9FCA-1368CF85D718}"},
    {"DocumentRevisions", "{38389A6D-F244-4B5F-891B-BB2F03CF8085}"},
    {"SupplierItemDocuments", "{76A36D08-5503-46BA-BAF7-5379A1BDDE95}"},
    {"SourceRelationships", "{07237E2C-B96B-4025-84AE-49461418DA9B}"},
    {"DocumentFolders", "{F8AE2C3C-9CB4-48DC-9B97-BA0153BAFF97}"},
    {"DocumentEditRecords", "{97280719-26F9-46CC-84D2-AA980143C502}"},
    {"Permissions", "{C7E0F292-E4CD-4B0D-9D12-90E642C5C91F}"},
};

// Used on both sides: to create the real container and, in Dispatch, as the identifier by which
// the hand-made one is recognized as a container.
constexpr const char* ClassInfoIid = "{9886B2FB-672D-45FA-9296-3ADF6F7B2053}";
constexpr const char* RecordsIid = "{D8BF4E25-6669-4E2A-ADFA-5FCDEEAA054D}";
constexpr const char* DeleteRecordsIid = "{A9BD27A1-2228-4DD7-84FE-CEEC3AB05E70}";
// The interface shared by the 31 members of the deletion result. As it is the same for each of
// them, it can't tell one member from another.
constexpr const char* DeletionIid = "{2CEDE57F-32DB-49F4-A7ED-D605B490F189}";
constexpr const char* ClassGUIDsIid = "{A7A22BCE-D18E-4241-B24B-4062D874F0CE}";

// Block B (0 to 4) for list K (0 to 30) of the container is method-table slot 11 + 31B + K.
int ContainerSlot(int block, int list) { return 11 + 31 * block + list; }


ComPtr<IULB_ClassInfo> NewClassInfo() { return test::CreatePortal("ULB_ClassInfo", ClassInfoIid).As<IULB_ClassInfo>(); }

// --- A container of another implementation, made of a method table built by hand ---

const char* const BaseEntries[11] = {"QueryInterface", "AddRef",      "Release",    "Clone",
                                     "AssignTo",       "GetObject",   "GetClassName", "SetMessage",
                                     "SetSuccess",     "GetMessage",  "GetSuccess"};

// The inverse of ContainerSlot, giving the method name for a slot. Slot 109, for example, is 98
// past the base entries; 98 / 31 = 3 picks the add block and 98 % 31 = 5 the list BomItems, so the
// name is "AddBomItemsItem". The last slot, 165, gives 154 / 31 = 4 and 154 % 31 = 30,
// "DeletePermissionsItem".
std::string EntryName(int slot) {
    if (slot < 11) return BaseEntries[slot];
    const int block = (slot - 11) / 31;
    const std::string list = Lists[(slot - 11) % 31].List;
    switch (block) {
        case 0: return "Get" + list + "Count";
        case 1: return "Get" + list + "Item";
        case 2: return "Clear" + list;
        case 3: return "Add" + list + "Item";
        default: return "Delete" + list + "Item";
    }
}

// Every entry is a function (object, first argument, second argument); arguments travel in
// registers whatever their type, so one shape serves all 166 entries.
struct TRawClassInfo {
    // Has to stay the first member, and the struct must not get virtual functions: a caller that
    // holds the interface pointer reads the method table address from the first bytes of the
    // object.
    void* const* Table;
    std::vector<std::string> Log;
    // One vector per row of Lists. The smart pointers hold references of their own, so entries
    // stay alive after the code that added them lets go.
    std::array<std::vector<ComPtr<IUnknown>>, 31> Entries;
    WideString Message;
    TPortalBoolean Success = 0;
    // Only a counter. The objects live on the stack of a test, so reaching zero in Release frees
    // nothing, and the copying code must not use the interface after the test ends.
    int Count = 1;
    // The name of a method that shall answer E_FAIL, in the form EntryName builds, for example
    // "SetSuccess".
    std::string FailOn;

    TRawClassInfo();
    // No conversion takes place; the cast holds only because the object starts with a method table
    // pointer, as a COM interface does.
    IULB_ClassInfo* Interface() { return reinterpret_cast<IULB_ClassInfo*>(this); }
    // The log without the reference counting and the queries.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const auto& c : Log)
            if (c != "QueryInterface" && c != "AddRef" && c != "Release") calls.push_back(c);
        return calls;
    }
};

// The common body of all entries. The slot decides how the two raw arguments are read: as a
// pointer to an identifier, a BSTR, an index, an output address or an object.
HRESULT Dispatch(TRawClassInfo* self, int slot, uintptr_t a, uintptr_t b) {
    const std::string name = EntryName(slot);
    // Logged before the failure check, so a call that is made to fail still appears as the last
    // one in the log.
    self->Log.push_back(name);
    if (name == self->FailOn) return E_FAIL;
    if (slot == 0) {
        const GUID& iid = *reinterpret_cast<const GUID*>(a);
        void** out = reinterpret_cast<void**>(b);
        // Any identifier outside these four is refused with a null output. The last one matters
        // most: it lets AssignTo take this object for a ULB container.
        if (iid == IID_IUnknown || iid == IID_IPortalObject || iid == IID_IPRT_Result || iid == StringToGUID(ClassInfoIid)) {
            *out = self;
            ++self->Count;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The new count is returned through the HRESULT, which works because both are 32-bit integers.
    if (slot == 1) return ++self->Count;
    if (slot == 2) return --self->Count;
    if (name == "SetMessage") {
        self->Message = WideString::FromBSTR(reinterpret_cast<BSTR>(a));
        return S_OK;
    }
    if (name == "SetSuccess") {
        self->Success = TPortalBoolean(a);
        return S_OK;
    }
    // The remaining base entries, GetObject among them, aren't supported. The copying code
    // therefore gets no implementation object from here and has to work through the interface. As
    // the name is already logged at this point, asking for one of these entries would also show up
    // in Calls().
    if (slot < 11) return E_NOTIMPL;
    auto& list = self->Entries[size_t((slot - 11) % 31)];
    switch ((slot - 11) / 31) {
        case 0: *reinterpret_cast<int32_t*>(a) = int32_t(list.size()); return S_OK;
        case 1: {
            // Takes the low 32 bits only. The upper half of a 64-bit register that carries an
            // int32_t isn't defined, and the cast also restores negative indexes such as -1.
            const int32_t index = int32_t(a);
            IUnknown** out = reinterpret_cast<IUnknown**>(b);
            *out = nullptr;
            // The output is null by now, so a bad index leaves no stale pointer with the caller.
            // For a good one, Detach passes on a reference that the caller has to release, while
            // the list keeps its own.
            if (index < 0 || size_t(index) >= list.size()) return E_UNEXPECTED;
            *out = ComPtr<IUnknown>(list[size_t(index)]).Detach();
            return S_OK;
        }
        case 2: list.clear(); return S_OK;
        // A null object is stored like any other, so a null entry passed on by the copying code
        // would change the size of the list.
        case 3: list.emplace_back(reinterpret_cast<IUnknown*>(a)); return S_OK;
        default: {
            const int32_t index = int32_t(a);
            if (index < 0 || size_t(index) >= list.size()) return E_UNEXPECTED;
            list.erase(list.begin() + index);
            return S_OK;
        }
    }
}

// A call through the method table carries the object and the arguments but not the slot number.
// Each slot therefore needs a function of its own with the number built in as a template argument.
template <int Slot>
HRESULT Entry(TRawClassInfo* self, uintptr_t a, uintptr_t b) {
    return Dispatch(self, Slot, a, b);
}

template <int... Slots>
constexpr std::array<void*, sizeof...(Slots)> MakeTable(std::integer_sequence<int, Slots...>) {
    // Expands to the addresses of Entry<0>, Entry<1> and so on in sequence, so the position in the
    // array equals the slot number.
    return {reinterpret_cast<void*>(&Entry<Slots>)...};
}

// 166 entries are the 11 base entries plus 5 blocks of 31 lists. One table serves all the
// hand-made containers, which hold only its address.
const std::array<void*, 166> RawTable = MakeTable(std::make_integer_sequence<int, 166>());

TRawClassInfo::TRawClassInfo() : Table(RawTable.data()) {}

// A record of the given list, created by its type name, named by its GUID.
ComPtr<IUnknown> RecordOf(int list, const char16_t* guid) {
    ComPtr<IUnknown> record = test::CreatePortal(Lists[list].Record, Lists[list].RecordIid);
    record.As<IPRT_Object>()->SetGUID(TArg(guid));
    return record;
}

std::u16string GuidOf(IUnknown* record) {
    ComPtr<IPRT_Object> object;
    if (record) record->QueryInterface(IID_IPRT_Object, object.PutVoid());
    return object ? WideText(object.Get(), &IPRT_Object::GetGUID) : u"<none>";
}

// For list 5, BomItems, the slots used are 109 to add, 16 to count, 47 to get, 140 to delete and
// 78 to clear.
TEST(KorvexPortalService_ULBContainers, EveryBlockSlotWorksOnItsList) {
    ComPtr<IULB_ClassInfo> info = NewClassInfo();
    ASSERT_TRUE(info);
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE(Lists[k].List);
        ComPtr<IUnknown> record = RecordOf(k, u"{one}");
        // A second record with another GUID makes the indexes distinguishable: index 1 must give
        // this one, and deleting index 1 must leave "{one}", which the written tree confirms
        // further down.
        ComPtr<IUnknown> other = RecordOf(k, u"{two}");
        ASSERT_EQ(S_OK, CallSlot(info.Get(), ContainerSlot(3, k), record.Get()));
        ASSERT_EQ(S_OK, CallSlot(info.Get(), ContainerSlot(3, k), other.Get()));
        int32_t count = 0;
        ASSERT_EQ(S_OK, CallSlot(info.Get(), ContainerSlot(0, k), &count));
        EXPECT_EQ(2, count);
        IUnknown* got = nullptr;
        ASSERT_EQ(S_OK, CallSlot(info.Get(), ContainerSlot(1, k), int32_t(1), &got));
        // The list gives back the very object that was added, not a copy. Adopt takes over the
        // reference that came with the getter's output, so it is released at the end of the
        // statement.
        EXPECT_EQ(other.Get(), ComPtr<IUnknown>::Adopt(got).Get());
        ASSERT_EQ(S_OK, CallSlot(info.Get(), ContainerSlot(4, k), int32_t(1)));
        CallSlot(info.Get(), ContainerSlot(0, k), &count);
        EXPECT_EQ(1, count);
    }
    // Written only after all lists were handled. A slot that worked on a neighbouring list would
    // leave one list with too many entries or with the wrong one.
    auto tree = test::WriteToTree(info.Get());
    std::vector<std::string> expected = {"Message", "Success"};
    for (const TListRow& row : Lists) expected.push_back(row.List);
    ASSERT_EQ(expected, test::ChildNames(*tree));
    for (const TListRow& row : Lists) {
        const TXMLElement* list = tree->FindChild(row.List);
        ASSERT_EQ(1, list->ChildCount()) << row.List;
        EXPECT_EQ("{one}", list->GetChild(0)->GetChildText("GUID")) << row.List;
    }
    for (int k = 0; k < 31; ++k) ASSERT_EQ(S_OK, CallSlot(info.Get(), ContainerSlot(2, k)));
    for (int k = 0; k < 31; ++k) {
        // Starts at -1 so that a getter that writes nothing can't pass for an empty list.
        int32_t count = -1;
        CallSlot(info.Get(), ContainerSlot(0, k), &count);
        EXPECT_EQ(0, count) << Lists[k].List;
    }
}

TEST(KorvexPortalService_ULBContainers, ANewContainerIsEmptyAndWritesEveryListElement) {
    ComPtr<IULB_ClassInfo> info = NewClassInfo();
    auto tree = test::WriteToTree(info.Get());
    // The two result fields, Message and Success, and then 31 lists. The lists are therefore the
    // children 2 to 32, and Permissions is the last.
    ASSERT_EQ(33, tree->ChildCount());
    EXPECT_EQ("Permissions", tree->GetChild(32)->Name());
    for (int i = 2; i < 33; ++i) EXPECT_EQ(0, tree->GetChild(i)->ChildCount());

    // A text serializer has no list operations: only the result fields come out, each line
    // with its whole descriptor in the start tag.
    TXMLStringSerializer text;
    ObjectOf(info.Get())->WriteTo(text);
    text.Flush();
    EXPECT_EQ("<Message xsi:type=\"xsd:string\" />\r\n<Success xsi:type=\"xsd:boolean\">false</Success>\r\n",
              text.TakeText());
}

TEST(KorvexPortalService_ULBContainers, BadIndexesFailAndNilOrForeignEntriesAreKeptButNotWritten) {
    ComPtr<IULB_ClassInfo> info = NewClassInfo();
    ComPtr<IULB_Document> document = NewPortalObject<TULB_Document>();
    info->AddDocumentsItem(document.Get());
    // With one entry in the list only index 0 is valid, so -1 and 1 are the nearest bad indexes on
    // either side.
    for (int32_t index : {-1, 1}) {
        // Starts as a borrowed, non-null pointer, so the null expected below must have been
        // written by the failing getter.
        IULB_Document* out = document.Get();
        EXPECT_EQ(E_UNEXPECTED, info->GetDocumentsItem(index, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(E_UNEXPECTED, info->DeleteDocumentsItem(index));
    }
    ComPtr<IULB_Category> category = NewPortalObject<TULB_Category>();
    category->SetCategoryName(TArg(u"in the wrong list"));
    // AsEntry passes the category off as a document. Adding doesn't check the type and succeeds;
    // the mismatch shows only when the entry is fetched as a document, which gives S_OK with a
    // null output, the same as for an entry that is null.
    ASSERT_EQ(S_OK, info->AddDocumentsItem(portal::AsEntry<IULB_Document>(category.Get())));
    ASSERT_EQ(S_OK, info->AddWorkspacesItem(nullptr));
    int32_t count = 0;
    info->GetDocumentsCount(&count);
    EXPECT_EQ(2, count);
    info->GetWorkspacesCount(&count);
    EXPECT_EQ(1, count);
    IULB_Document* wrong = document.Get();
    EXPECT_EQ(S_OK, info->GetDocumentsItem(1, &wrong));
    EXPECT_EQ(nullptr, wrong);
    IULB_Workspace* nil = nullptr;
    EXPECT_EQ(S_OK, info->GetWorkspacesItem(0, &nil));
    EXPECT_EQ(nullptr, nil);

    auto tree = test::WriteToTree(info.Get());
    // Only the real document is written. The category counts as an entry of the list but gets no
    // element, and the same goes for the null workspace.
    EXPECT_EQ(1, tree->FindChild("Documents")->ChildCount());
    EXPECT_EQ(0, tree->FindChild("Workspaces")->ChildCount());

    ComPtr<IULB_ClassInfo> copy = NewClassInfo();
    ASSERT_EQ(S_OK, info->AssignTo(copy.Get()));
    copy->GetDocumentsCount(&count);
    // Copying differs from writing here: the category in the wrong list is copied along with the
    // document, whereas the null workspace is dropped.
    EXPECT_EQ(2, count);
    copy->GetWorkspacesCount(&count);
    EXPECT_EQ(0, count);
}

TEST(KorvexPortalService_ULBContainers, AssignToEmptiesTheDestinationAndFillsItWithClones) {
    ComPtr<IULB_ClassInfo> source = NewClassInfo();
    source->SetMessage(TArg(u"snapshot"));
    ComPtr<IUnknown> workspace = RecordOf(0, u"{ws}");
    ComPtr<IUnknown> revision = RecordOf(14, u"{rev}");
    CallSlot(source.Get(), ContainerSlot(3, 0), workspace.Get());
    CallSlot(source.Get(), ContainerSlot(3, 14), revision.Get());

    ComPtr<IULB_ClassInfo> dest = NewClassInfo();
    // Each destination list gets an old entry first. A list that isn't emptied would then end with
    // 2 entries instead of 1, or with 1 instead of 0.
    for (int k = 0; k < 31; ++k) {
        ComPtr<IUnknown> old = RecordOf(k, u"{old}");
        CallSlot(dest.Get(), ContainerSlot(3, k), old.Get());
    }
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    EXPECT_EQ(u"snapshot", WideText(dest.Get(), &IULB_ClassInfo::GetMessage));
    for (int k = 0; k < 31; ++k) {
        int32_t count = -1;
        CallSlot(dest.Get(), ContainerSlot(0, k), &count);
        EXPECT_EQ(k == 0 || k == 14 ? 1 : 0, count) << Lists[k].List;
    }
    ComPtr<IULB_DItemRevision> copied;
    dest->GetDItemRevisionsItem(0, copied.Put());
    ASSERT_TRUE(copied);
    EXPECT_NE(revision.Get(), static_cast<IUnknown*>(copied.Get()));
    // Changing the copy and reading the source's record again shows that the two share no state,
    // which different addresses alone wouldn't prove.
    copied->SetGUID(TArg(u"{changed}"));
    EXPECT_EQ(u"{rev}", GuidOf(revision.Get()));

    // Into anything without the container's interface nothing is copied.
    ComPtr<IResult_GetULB_Workspaces> query = NewPortalObject<TResult_GetULB_Workspaces>();
    // The result is S_OK although nothing is copied, so the return value doesn't tell a caller
    // whether the destination was a matching one.
    EXPECT_EQ(S_OK, source->AssignTo(query.Get()));
    EXPECT_EQ(u"", WideText(query.Get(), &IResult_GetULB_Workspaces::GetMessage));
    int32_t count = 0;
    query->GetCount(&count);
    EXPECT_EQ(0, count);
}

// The container as the portal-cache library would hand it over, receiving a copy through its
// interface: the result fields, then every list cleared in table order, then the clones added
// list by list.
TEST(KorvexPortalService_ULBContainers, AssignToAnIndependentContainerGoesThroughItsInterfaceInOrder) {
    // Declared before the item that gets its address, so it is destroyed after the item's owner.
    std::vector<std::string> itemLog;
    auto* foreignItem = new test::TForeignDItem(&itemLog);
    ComPtr<IULB_DItem> foreign(foreignItem);
    foreignItem->DItemId = WideString("F-1");
    ComPtr<IULB_ClassInfo> source = NewClassInfo();
    source->SetMessage(TArg(u"all"));
    source->SetSuccess(1);
    ComPtr<IUnknown> workspace = RecordOf(0, u"{ws}");
    ComPtr<IUnknown> permission = RecordOf(30, u"{perm}");
    ComPtr<IUnknown> category = RecordOf(1, u"{cat}");
    // The null entry comes before the real workspace and must be skipped: the expected calls
    // contain a single AddWorkspacesItem, and Entries[0] ends with one entry.
    source->AddWorkspacesItem(nullptr);
    CallSlot(source.Get(), ContainerSlot(3, 0), workspace.Get());
    CallSlot(source.Get(), ContainerSlot(3, 30), permission.Get());
    source->AddDItemsItem(foreign.Get());
    source->AddDocumentsItem(portal::AsEntry<IULB_Document>(category.As<IULB_Category>().Get()));

    TRawClassInfo dest;
    ComPtr<IUnknown> old = RecordOf(5, u"{old}");
    dest.Entries[5].push_back(old);
    ASSERT_EQ(S_OK, source->AssignTo(dest.Interface()));

    std::vector<std::string> expected = {"SetMessage", "SetSuccess"};
    for (const TListRow& row : Lists) expected.push_back(std::string("Clear") + row.List);
    // The order follows the table, not the insertion: Permissions, row 30, was filled before
    // DItems, row 13, but comes last. Together with the 2 setters and 31 clearing calls this makes
    // 37 calls.
    for (const char* add : {"AddWorkspacesItem", "AddDItemsItem", "AddDocumentsItem", "AddPermissionsItem"})
        expected.push_back(add);
    EXPECT_EQ(expected, dest.Calls());
    EXPECT_EQ(u"all", dest.Message.View());
    EXPECT_EQ(1, dest.Success);
    // The log of the foreign record holds one call to Clone and nothing else, so the copying code
    // leaves the duplication to the record itself. That is also why the copy below still reports
    // the foreign class name.
    EXPECT_EQ(std::vector<std::string>{"Clone"}, itemLog);
    EXPECT_TRUE(dest.Entries[5].empty());
    ASSERT_EQ(1u, dest.Entries[0].size());
    EXPECT_NE(workspace.Get(), dest.Entries[0][0].Get());
    EXPECT_EQ(u"{ws}", GuidOf(dest.Entries[0][0].Get()));
    ASSERT_EQ(1u, dest.Entries[13].size());
    EXPECT_EQ(u"TForeignDItem", WideText(dest.Entries[13][0].As<IPortalObject>().Get(), &IPortalObject::GetClassName));
    // The category that was added as a document arrives in row 16, Documents, and not in its own
    // list.
    EXPECT_EQ(u"{cat}", GuidOf(dest.Entries[16][0].Get()));
    EXPECT_EQ(u"{perm}", GuidOf(dest.Entries[30][0].Get()));

    // A failing call ends the copy; the clones were made before, so nothing was cleared.
    TRawClassInfo failing;
    failing.FailOn = "SetSuccess";
    failing.Entries[5].push_back(old);
    // The destination answers E_FAIL, but AssignTo reports E_UNEXPECTED; the original code doesn't
    // get through. The message was set by then and isn't taken back, so a failed copy can leave
    // the destination partly changed.
    EXPECT_EQ(E_UNEXPECTED, source->AssignTo(failing.Interface()));
    EXPECT_EQ((std::vector<std::string>{"SetMessage", "SetSuccess"}), failing.Calls());
    EXPECT_EQ(1u, failing.Entries[5].size());
    // A clone that fails stops the copy before the destination is touched at all.
    foreignItem->FailOn = "Clone";
    TRawClassInfo untouched;
    EXPECT_EQ(E_UNEXPECTED, source->AssignTo(untouched.Interface()));
    // Calls() leaves out queries and reference counting, so this only rules out calls that set,
    // clear or add something.
    EXPECT_TRUE(untouched.Calls().empty());
}

TEST(KorvexPortalService_ULBContainers, ReadingAppendsAndSkipsMissingLists) {
    ComPtr<IULB_ClassInfo> source = NewClassInfo();
    // The first list, one from the middle and the last one.
    for (int k : {0, 9, 30}) {
        ComPtr<IUnknown> record = RecordOf(k, u"{read}");
        CallSlot(source.Get(), ContainerSlot(3, k), record.Get());
    }
    auto tree = test::WriteToTree(source.Get());
    // Under another name the element isn't found by the reader, which stands for XML without that
    // list. The record in it must not turn up anywhere, while Permissions, which follows later,
    // must still be read.
    tree->FindChild("Quotes")->SetName("NotQuotes");

    ComPtr<IULB_ClassInfo> dest = NewClassInfo();
    ComPtr<IUnknown> kept = RecordOf(0, u"{kept}");
    CallSlot(dest.Get(), ContainerSlot(3, 0), kept.Get());
    ObjectOf(dest.Get())->ReadFrom(*tree);
    int32_t count = 0;
    dest->GetWorkspacesCount(&count);
    // One entry was there before and one was read. Reading doesn't clear the list first, so the
    // new record comes after the old one.
    ASSERT_EQ(2, count);
    ComPtr<IULB_Workspace> first, second;
    dest->GetWorkspacesItem(0, first.Put());
    dest->GetWorkspacesItem(1, second.Put());
    EXPECT_EQ(u"{kept}", GuidOf(first.Get()));
    EXPECT_EQ(u"{read}", GuidOf(second.Get()));
    dest->GetQuotesCount(&count);
    EXPECT_EQ(0, count);
    dest->GetPermissionsCount(&count);
    EXPECT_EQ(1, count);
}

// --- Whole-library and deletion results ---

TEST(KorvexPortalService_ULBContainers, EveryMemberGetterSlotDeliversItsMember) {
    ComPtr<IUnknown> records = test::CreatePortal("Result_ULB_Records", RecordsIid);
    ASSERT_TRUE(records);
    // The member getters are slots 11 to 36, directly after the base entries, in the order of
    // RecordsMembers. A wrong slot would deliver a query result of another table, which refuses
    // the identifier asked for below.
    for (int m = 0; m < 26; ++m) {
        SCOPED_TRACE(RecordsMembers[m].first);
        IUnknown* got = nullptr;
        ASSERT_EQ(S_OK, CallSlot(records.Get(), 11 + m, &got));
        ComPtr<IUnknown> member = ComPtr<IUnknown>::Adopt(got);
        ComPtr<IUnknown> asQuery;
        ASSERT_EQ(S_OK, member->QueryInterface(StringToGUID(RecordsMembers[m].second), asQuery.PutVoid()));
        EXPECT_EQ(member.Get(), asQuery.Get());
        // The same object on every call.
        IUnknown* again = nullptr;
        CallSlot(records.Get(), 11 + m, &again);
        EXPECT_EQ(member.Get(), ComPtr<IUnknown>::Adopt(again).Get());
    }
    auto tree = test::WriteToTree(records.As<IPortalObject>().Get());
    std::vector<std::string> expected = {"Message", "Success"};
    for (const auto& member : RecordsMembers) expected.push_back(member.first);
    EXPECT_EQ(expected, test::ChildNames(*tree));

    ComPtr<IUnknown> deletions = test::CreatePortal("Result_ULB_DeleteRecords", DeleteRecordsIid);
    ASSERT_TRUE(deletions);
    // Plain pointers without references, used for comparing addresses only.
    std::vector<IUnknown*> seen;
    for (int k = 0; k < 31; ++k) {
        IUnknown* got = nullptr;
        ASSERT_EQ(S_OK, CallSlot(deletions.Get(), 11 + k, &got));
        ComPtr<IUnknown> member = ComPtr<IUnknown>::Adopt(got);
        ComPtr<IResult_DeleteRecords> list;
        ASSERT_EQ(S_OK, member->QueryInterface(StringToGUID(DeletionIid), list.PutVoid()));
        ComPtr<IResult_DeleteRecord> deleted = NewPortalObject<TResult_DeleteRecord>();
        deleted->SetGUID(TArg(u"{deleted}"));
        list->Add(deleted.Get());
        // The members all have the same type, so the identifier can't reveal two slots that
        // deliver one object. Comparing each member with the earlier ones does.
        for (IUnknown* earlier : seen) EXPECT_NE(earlier, member.Get());
        seen.push_back(member.Get());
    }
    tree = test::WriteToTree(deletions.As<IPortalObject>().Get());
    ASSERT_EQ(33, tree->ChildCount());
    for (int k = 0; k < 31; ++k) {
        const TXMLElement* member = tree->GetChild(2 + k);
        EXPECT_EQ(std::string("Deleted") + Lists[k].List, member->Name());
        ASSERT_NE(nullptr, member->FindChild("Records"));
        // The record was added through the pointer from the getter and shows up when the holder is
        // written, so the getter delivers the member itself. Exactly one entry also means that no
        // member was filled twice.
        EXPECT_EQ(1, member->FindChild("Records")->ChildCount());
    }
}

TEST(KorvexPortalService_ULBContainers, MembersAreSharedWithTheirHoldersAndCopiedInPlace) {
    ComPtr<IResult_ULB_Records> source = NewPortalObject<TResult_ULB_Records>();
    source->SetMessage(TArg(u"whole library"));
    ComPtr<IResult_GetULB_Workspaces> workspaces;
    ASSERT_EQ(S_OK, source->GetWorkspaces(workspaces.Put()));
    int32_t count = -1;
    workspaces->GetCount(&count);
    EXPECT_EQ(0, count);
    ComPtr<IULB_Workspace> workspace = NewPortalObject<TULB_Workspace>();
    workspace->SetWorkspaceName(TArg(u"Main"));
    workspaces->Add(workspace.Get());
    // A field of the member beside its records; it is checked again below to show that AssignTo
    // copies more than the list.
    workspaces->SetExecutionDate(40300);
    ComPtr<IResult_GetULB_Workspaces> again;
    source->GetWorkspaces(again.Put());
    again->GetCount(&count);
    EXPECT_EQ(1, count);

    ComPtr<IPortalObject> copy;
    ASSERT_EQ(S_OK, source->Clone(copy.Put()));
    ComPtr<IResult_ULB_Records> clone = copy.As<IResult_ULB_Records>();
    ComPtr<IResult_GetULB_Workspaces> cloneMember;
    clone->GetWorkspaces(cloneMember.Put());
    EXPECT_NE(workspaces.Get(), cloneMember.Get());
    ComPtr<IULB_Workspace> clonedRecord;
    cloneMember->GetRecord(0, clonedRecord.Put());
    EXPECT_NE(workspace.Get(), clonedRecord.Get());
    EXPECT_EQ(u"Main", WideText(clonedRecord.Get(), &IULB_Workspace::GetWorkspaceName));
    // Adding to the clone's list must leave the source's count at 1. Member, list and record are
    // thus separate after Clone.
    cloneMember->Add(clonedRecord.Get());
    workspaces->GetCount(&count);
    EXPECT_EQ(1, count);

    // AssignTo keeps the destination's member objects and replaces what they hold.
    ComPtr<IResult_ULB_Records> dest = NewPortalObject<TResult_ULB_Records>();
    ComPtr<IResult_GetULB_Workspaces> destMember;
    dest->GetWorkspaces(destMember.Put());
    ComPtr<IULB_Workspace> stale = NewPortalObject<TULB_Workspace>();
    destMember->Add(stale.Get());
    // With two old entries the three possible outcomes differ: leaving them gives 2, appending
    // gives 3, and only replacing gives 1.
    destMember->Add(stale.Get());
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    ComPtr<IResult_GetULB_Workspaces> after;
    dest->GetWorkspaces(after.Put());
    // A pointer to the member that was fetched before the copy stays valid and sees the new
    // content, so the checks that follow can go on using destMember.
    EXPECT_EQ(destMember.Get(), after.Get());
    destMember->GetCount(&count);
    EXPECT_EQ(1, count);
    TPortalDateTime date = 0;
    destMember->GetExecutionDate(&date);
    EXPECT_EQ(40300, date);
    EXPECT_EQ(u"whole library", WideText(dest.Get(), &IResult_ULB_Records::GetMessage));

    // Between the two whole-library kinds nothing is copied.
    ComPtr<IResult_ULB_DeleteRecords> deletions = NewPortalObject<TResult_ULB_DeleteRecords>();
    EXPECT_EQ(S_OK, source->AssignTo(deletions.Get()));
    EXPECT_EQ(u"", WideText(deletions.Get(), &IResult_ULB_DeleteRecords::GetMessage));
    EXPECT_EQ(S_OK, deletions->AssignTo(source.Get()));
    // Had the copy in this direction gone through, the empty message of the deletion result would
    // have replaced this text.
    EXPECT_EQ(u"whole library", WideText(source.Get(), &IResult_ULB_Records::GetMessage));
}

TEST(KorvexPortalService_ULBContainers, ReadingTwiceDoublesEveryMemberAndAMissingMemberStays) {
    ComPtr<IResult_ULB_Records> source = NewPortalObject<TResult_ULB_Records>();
    ComPtr<IResult_GetULB_Quotes> quotes;
    source->GetQuotes(quotes.Put());
    ComPtr<IULB_Quote> quote = NewPortalObject<TULB_Quote>();
    quotes->Add(quote.Get());
    ComPtr<IResult_GetULB_Permissions> permissions;
    source->GetPermissions(permissions.Put());
    ComPtr<IULB_PermissionData> permission = NewPortalObject<TULB_PermissionData>();
    permissions->Add(permission.Get());
    auto tree = test::WriteToTree(source.Get());

    ComPtr<IResult_ULB_Records> read = NewPortalObject<TResult_ULB_Records>();
    ObjectOf(read.Get())->ReadFrom(*tree);
    // The second reading adds to the first, for nested members as well: 1 + 1 = 2 quotes.
    ObjectOf(read.Get())->ReadFrom(*tree);
    ComPtr<IResult_GetULB_Quotes> readQuotes;
    read->GetQuotes(readQuotes.Put());
    int32_t count = 0;
    readQuotes->GetCount(&count);
    EXPECT_EQ(2, count);

    tree->FindChild("Quotes")->SetName("Elsewhere");
    // The third reading finds no Quotes element and leaves that member at 2, but still finds
    // Permissions, which goes from 2 to 3. The pointer readQuotes from before this reading still
    // shows the current count.
    ObjectOf(read.Get())->ReadFrom(*tree);
    readQuotes->GetCount(&count);
    EXPECT_EQ(2, count);
    ComPtr<IResult_GetULB_Permissions> readPermissions;
    read->GetPermissions(readPermissions.Put());
    readPermissions->GetCount(&count);
    EXPECT_EQ(3, count);
}

// --- Class GUID lists ---

const char* const ClassGUIDFields[32] = {
    "WorkspaceGUIDs", "CategoryGUIDs", "CategoryParameterGUIDs", "ParameterKindGUIDs", "DItemParameterGUIDs",
    "BomItemGUIDs", "SourceItemGUIDs", "LocationGUIDs", "InventoryItemGUIDs", "QuoteGUIDs", "QuoteItemGUIDs",
    "PurchaseOrderGUIDs", "PurchaseOrderItemGUIDs", "DItemGUIDs", "DItemRevisionGUIDs", "DItemDocumentGUIDs",
    "DocumentGUIDs", "LifeCycleStageGUIDs", "LifeCyclePhaseGUIDs", "LifeCycleActionGUIDs", "PhaseChangeGUIDs",
    "ActionCheckItemGUIDs", "PhaseChangeCheckItemGUIDs", "SupplierGUIDs", "SupplierItemGUIDs",
    "DocumentRevisionGUIDs", "SupplierItemDocumentGUIDs", "SourceRelationshipGUIDs", "AttachmentGUIDs",
    "DocumentFolderGUIDs", "DocumentEditRecordGUIDs", "PermissionDataGUIDs",
};

// The fields follow the order of Lists up to index 27. AttachmentGUIDs at 28 has no list in the
// container, so the three fields after it are one position further than their rows:
// DocumentFolderGUIDs is 29 here and DocumentFolders is row 28.
TEST(KorvexPortalService_ULBContainers, ClassGUIDsThroughTheirSlotsAndElements) {
    ComPtr<IUnknown> guids = test::CreatePortal("ULB_ClassGUIDs", ClassGUIDsIid);
    ASSERT_TRUE(guids);
    // A different text for each field, starting with "{A}" for 0 and "{B}" for 1. The two
    // characters at the end take two and three bytes in UTF-8, so a loss in converting between
    // UTF-16 and UTF-8 would show.
    auto value = [](int k) { return u"{" + std::u16string(1, char16_t(u'A' + k)) + u"}\u00fc\u4e2d"; };
    // 64 own operations after IPRT_Result's: setters at 11 to 42, getters at 43 to 74.
    for (int k = 0; k < 32; ++k) ASSERT_EQ(S_OK, CallSlot(guids.Get(), 11 + k, BSTR(TArg(value(k)))));
    // Runs after all the setters, so a setter that wrote into another field would be noticed here.
    for (int k = 0; k < 32; ++k) {
        BSTR text = nullptr;
        ASSERT_EQ(S_OK, CallSlot(guids.Get(), 43 + k, &text));
        EXPECT_EQ(value(k), WideString::Adopt(text).View()) << ClassGUIDFields[k];
    }
    auto tree = test::WriteToTree(guids.As<IPortalObject>().Get());
    std::vector<std::string> expected = {"Message", "Success"};
    for (const char* field : ClassGUIDFields) expected.push_back(field);
    EXPECT_EQ(expected, test::ChildNames(*tree));
    EXPECT_EQ(WideString(value(28)).ToUtf8(), tree->GetChildText("AttachmentGUIDs"));

    ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(guids.As<IPortalObject>().Get()));
    ASSERT_TRUE(read);
    ComPtr<IUnknown> readGuids;
    // The slot numbers are valid only for the method table of this interface, so both copies are
    // queried for it before CallSlot is used on them.
    ASSERT_EQ(S_OK, read->QueryInterface(StringToGUID(ClassGUIDsIid), readGuids.PutVoid()));
    ComPtr<IPortalObject> clone;
    ASSERT_EQ(S_OK, guids.As<IPortalObject>()->Clone(clone.Put()));
    ComPtr<IUnknown> cloneGuids;
    ASSERT_EQ(S_OK, clone->QueryInterface(StringToGUID(ClassGUIDsIid), cloneGuids.PutVoid()));
    for (IUnknown* copy : {readGuids.Get(), cloneGuids.Get()}) {
        for (int k = 0; k < 32; ++k) {
            BSTR text = nullptr;
            CallSlot(copy, 43 + k, &text);
            EXPECT_EQ(value(k), WideString::Adopt(text).View()) << ClassGUIDFields[k];
        }
    }

    ComPtr<IULB_ClassInfo> info = NewClassInfo();
    // S_OK again means only that nothing failed. That a container isn't a possible target for
    // these lists is shown by CopiesInto on the next line.
    EXPECT_EQ(S_OK, guids.As<IPortalObject>()->AssignTo(info.Get()));
    EXPECT_FALSE(ObjectOf(guids.As<IPortalObject>().Get())->CopiesInto(info.Get()));
}

}  // namespace
}  // namespace velmora
