/*
 * Pins down the binary shape of the query notifications: their interface identifiers, the order of
 * their getters and the payload behind each getter. Query builds a TQueryCase per notification
 * class, QueryCases lists them, and the tests walk that list. The getters are called by their
 * position in the vtable, as a separately built module would call them, so a reordered method
 * fails here even though it still compiles. Each test makes its notifications through Make, with
 * new payloads or with nil ones.
 */
#include "rtl/Rt_ManualNotifications_ULB.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/Rt_AutoNotifications_ULB.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace velmora;

// One query notification class as other host modules know it: its identifier, written here as
// they have it, and which payload each of its getters hands out, in getter order.
struct TQueryCase {
    // Used in failure messages only, to tell which class of the list went wrong.
    std::string Name;
    // Written out by hand in QueryCases. It must not be taken from the class, or the comparison
    // with OwnIid would compare a value with itself.
    GUID Iid;
    // The position in this list is the getter and the value is the constructor argument it
    // returns. For {0, 1, 3, 4} the third getter hands out argument 3, and arguments 2 and 5 of
    // that class have no getter in the list.
    std::vector<int> Getters;
    // Builds one around new, distinct results (nil ones when WithPayloads is false) and hands out
    // the results as IUnknown in constructor order.
    std::function<ComPtr<IPortalNotification>(bool WithPayloads, IInterfaceList* CallData,
                                              std::vector<ComPtr<IUnknown>>& Payloads)>
        Make;
    // The identifier the class itself declares, compared with Iid above.
    GUID OwnIid;
};

// Builds the case for one class. TResults are the payload classes in constructor order: they
// decide how many objects Make creates and which type each one has, so their order must follow the
// constructor.
template <class TNotification, class... TResults>
TQueryCase Query(const char* name, const char* iid, std::vector<int> getters) {
    // The parsed identifier is dereferenced at once, so a mistyped GUID text stops the tests while
    // the list is being built.
    return {name, *com::ParseGuid(iid), std::move(getters),
            [](bool withPayloads, IInterfaceList* callData, std::vector<ComPtr<IUnknown>>& payloads) {
                // The pack expands to one element per result type. With two types and withPayloads
                // set, the tuple holds two separate new objects, otherwise two null pointers.
                std::tuple<ComPtr<TResults>...> made{(withPayloads ? NewPortalObject<TResults>() : nullptr)...};
                payloads = std::apply(
                    [](auto&... p) {
                        // Each payload is also kept as IUnknown. COM gives one object a single
                        // IUnknown pointer, so these can later be compared by address with what
                        // the getters return. Nil payloads keep their place in the list as nil.
                        return std::vector<ComPtr<IUnknown>>{(p ? p.template As<IUnknown>() : nullptr)...};
                    },
                    made);
                return std::apply(
                    [&](auto&... p) {
                        // Held through the class's own interface first, and then returned as the
                        // common base so that all cases share one signature. The payloads are
                        // passed in tuple order, followed by the call data.
                        ComPtr<typename TNotification::TOwnInterface> own(
                            NewInterfaced<TNotification>(WideString("Cache results"), p.Get()..., callData));
                        return ComPtr<IPortalNotification>(own.Get());
                    },
                    made);
            },
            TNotification::TOwnInterface::IID};
}

// One entry per notification class. The list is built anew at each call, so a test that compares
// cases by address has to keep one copy. Where a class takes more payloads than it has numbers in
// braces, the remaining ones are checked by no getter:
// ParametersAndDocumentRevisionsForDItemRevision takes five and lists four.
std::vector<TQueryCase> QueryCases() {
    return {
        Query<TPortalNotification_GetULB_DItemRevisionBriefDataForCategory, TResult_GetULB_DItemRevisions, TResult_GetULB_DItems, TResult_GetULB_DItemDocuments, TResult_GetULB_DocumentRevisions, TResult_GetULB_InventoryItems>(
            "GetULB_DItemRevisionBriefDataForCategory", "{5854C6D1-6F76-48D5-8D1B-5C2C52080080}", {0, 1, 2, 3, 4}),
        Query<TPortalNotification_GetULB_DItemRevisionsAndDocumentRevisionsForWorkspace, TResult_GetULB_DItemRevisions, TResult_GetULB_DItems, TResult_GetULB_DItemDocuments, TResult_GetULB_DocumentRevisions>(
            "GetULB_DItemRevisionsAndDocumentRevisionsForWorkspace", "{E0B1A4AC-1DD3-45B9-882A-455A700BF19E}", {0, 1, 2, 3}),
        Query<TPortalNotification_GetULB_DItemRevisionsForDItem, TResult_GetULB_DItemRevisions>(
            "GetULB_DItemRevisionsForDItem", "{019C1CFB-ADFD-4887-B2F8-7ABE2FA23B3C}", {0}),
        Query<TPortalNotification_GetULB_ParametersAndDocumentRevisionsForDItemRevision, TResult_GetULB_DItemParameters, TResult_GetULB_ParameterKinds, TResult_GetULB_DItemDocuments, TResult_GetULB_DocumentRevisions, TResult_GetULB_Documents>(
            "GetULB_ParametersAndDocumentRevisionsForDItemRevision", "{FC7467BF-CA1E-41E5-8B3F-A28CEEEEF537}", {0, 1, 2, 3}),
        Query<TPortalNotification_GetULB_BomParentsAndChildrenForDItemRevision, TResult_GetULB_BomItems, TResult_GetULB_DItemRevisions>(
            "GetULB_BomParentsAndChildrenForDItemRevision", "{393FFA3F-8E8F-43FD-A239-93BF5AF137ED}", {0, 1}),
        Query<TPortalNotification_GetULB_SourcingForDItemRevision, TResult_GetULB_SourceRelationships, TResult_GetULB_SupplierItems, TResult_GetULB_Suppliers, TResult_GetULB_SupplierItemDocuments, TResult_GetULB_DocumentRevisions, TResult_GetULB_Documents>(
            "GetULB_SourcingForDItemRevision", "{DAEF1457-0592-48FD-B232-DB13EB2C1BB6}", {0, 1, 2, 3, 4, 5}),
        Query<TPortalNotification_GetULB_InventoryForDItemRevision, TResult_GetULB_InventoryItems, TResult_GetULB_Locations>(
            "GetULB_InventoryForDItemRevision", "{B4BED04F-FBCB-4A84-821A-E81A01BFB62B}", {0, 1}),
        Query<TPortalNotification_GetULB_DItemRevisionsForDItemRevision, TResult_GetULB_DItems, TResult_GetULB_DItemRevisions>(
            "GetULB_DItemRevisionsForDItemRevision", "{63008817-3F58-498E-92CB-0EAF40BACE1D}", {0, 1}),
        Query<TPortalNotification_GetULB_AllCategoriesAndDocumentFolders, TResult_GetULB_Categories, TResult_GetULB_DocumentFolders>(
            "GetULB_AllCategoriesAndDocumentFolders", "{CE387454-47BB-4B58-923B-F388FE1A8BC4}", {0, 1}),
        Query<TPortalNotification_GetULB_GetDocumentRevisionDataForDocumentFolder, TResult_GetULB_Documents, TResult_GetULB_DocumentRevisions>(
            "GetULB_GetDocumentRevisionDataForDocumentFolder", "{919DADAA-9FBB-4696-A483-0D19D25A04DF}", {0, 1}),
        Query<TPortalNotification_GetULB_DocumentFoldersForWorkspaceOrParentFolder, TResult_GetULB_DocumentFolders>(
            "GetULB_DocumentFoldersForWorkspaceOrParentFolder", "{725D0A8B-099F-4440-9C2B-AFD57B0C7BCD}", {0}),
        Query<TPortalNotification_GetULB_DocumentRevisionsForDocument, TResult_GetULB_DocumentRevisions, TResult_GetULB_DocumentEditRecords>(
            "GetULB_DocumentRevisionsForDocument", "{F1B21B7A-1816-4B72-9E89-407598F0E659}", {0, 1}),
        Query<TPortalNotification_GetULB_DocumentRevisionUsage, TResult_GetULB_DItemRevisions, TResult_GetULB_DItemDocuments, TResult_GetULB_DItems, TResult_GetULB_SupplierItems, TResult_GetULB_SupplierItemDocuments, TResult_GetULB_Suppliers>(
            "GetULB_DocumentRevisionUsage", "{B2DA5F3D-50A5-45CB-9347-D0AAB66F9418}", {0, 1, 3, 4}),
        Query<TPortalNotification_GetULB_CategoryParametersForCategory, TResult_GetULB_CategoryParameters, TResult_GetULB_ParameterKinds>(
            "GetULB_CategoryParametersForCategory", "{A1E4CDF4-20F4-4A7D-86ED-6E06CD283ECF}", {0, 1}),
        Query<TPortalNotification_LockULB_DocumentRevisions, TResult_GetULB_DocumentEditRecords>(
            "LockULB_DocumentRevisions", "{80B48EF3-E00F-4EF5-A1BC-D71EBB7DB2EF}", {0}),
        Query<TPortalNotification_GetULB_CategoriesForWorkspace, TResult_GetULB_Categories>(
            "GetULB_CategoriesForWorkspace", "{3222DD82-00CF-4CD4-BFA3-075B41FC2B8F}", {0}),
        Query<TPortalNotification_GetULB_SubcategoriesAndDItemRevisionsForCategory, TResult_GetULB_Categories, TResult_GetULB_DItemRevisions>(
            "GetULB_SubcategoriesAndDItemRevisionsForCategory", "{053818F0-5215-426D-AF09-A8848025E329}", {0, 1}),
        Query<TPortalNotification_GetULB_SupplierItemsForSupplier, TResult_GetULB_SupplierItems>(
            "GetULB_SupplierItemsForSupplier", "{F7AE7F4D-8728-4DC6-BE39-23327A5388D3}", {0}),
        Query<TPortalNotification_GetULB_DocumentRevisionsForSupplierItem, TResult_GetULB_SupplierItemDocuments, TResult_GetULB_DocumentRevisions, TResult_GetULB_Documents>(
            "GetULB_DocumentRevisionsForSupplierItem", "{CAF9DE0E-3D1D-4F3F-9ED2-F24B2818830F}", {0, 1, 2}),
        Query<TPortalNotification_RefreshULB_Universe, TResult_ULB_Records, TResult_ULB_DeleteRecords>(
            "RefreshULB_Universe", "{30773721-4045-4A40-9537-4D95A6287CC2}", {0, 1}),
    };
}

// Calls a method by its vtable position instead of its name. The first pointer-sized word of a COM
// object is the address of its table. The slot must hold a method that takes one interface out
// pointer, because the cast switches off all type checks.
HRESULT CallGetter(IUnknown* own, int slot, IUnknown** out) {
    void** table = *reinterpret_cast<void***>(own);
    return reinterpret_cast<HRESULT (*)(void*, IUnknown**)>(table[slot])(own, out);
}

TEST(QueryNotifications, KeepTheIdentifiersOtherModulesKnow) {
    // Other modules have these identifiers built in, so changing one would make their
    // QueryInterface calls fail.
    for (const auto& c : QueryCases()) EXPECT_EQ(c.Iid, c.OwnIid) << c.Name;
}

TEST(QueryNotifications, GettersHandOutThePayloadsInTheirFixedOrder) {
    ComPtr<IInterfaceList> callData = NewInterfaceList();
    for (const auto& c : QueryCases()) {
        std::vector<ComPtr<IUnknown>> payloads;
        ComPtr<IPortalNotification> notification = c.Make(true, callData.Get(), payloads);
        ComPtr<IUnknown> own;
        // The slots are counted on the class's own interface, so the test must hold exactly that
        // pointer: another interface of the same object may have a different table.
        ASSERT_EQ(S_OK, notification->QueryInterface(c.Iid, own.PutVoid())) << c.Name;
        for (size_t g = 0; g < c.Getters.size(); ++g) {
            IUnknown* got = nullptr;
            // Slots 0 to 2 belong to IUnknown, and 3 and 4 hold the name and the data, so payload
            // getter g sits at 5 + g: the first at 5, the third at 7.
            EXPECT_EQ(S_OK, CallGetter(own.Get(), 5 + int(g), &got)) << c.Name << " getter " << g;
            // The getter returns a reference that already belongs to the caller. Adopt takes it
            // over without adding another, so it is released exactly once.
            ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(got);
            ASSERT_TRUE(held) << c.Name << " getter " << g;
            // The payloads are separate objects even where they share a type, so a swapped pair of
            // getters is noticed. The IUnknown identity is compared because the getter may return
            // another interface of the object.
            EXPECT_EQ(payloads[size_t(c.Getters[g])].Get(), held.As<IUnknown>().Get()) << c.Name << " getter " << g;
        }
        // Name and data at slots 3 and 4 of the own interface, as through IPortalNotification.
        WideString name;
        ComPtr<IInterfaceList> data;
        void** table = *reinterpret_cast<void***>(own.Get());
        reinterpret_cast<HRESULT (*)(void*, BSTR*)>(table[3])(own.Get(), name.Put());
        reinterpret_cast<HRESULT (*)(void*, IInterfaceList**)>(table[4])(own.Get(), data.Put());
        EXPECT_EQ(WideString("Cache results"), name) << c.Name;
        EXPECT_EQ(callData.Get(), data.Get()) << c.Name;
    }
}

TEST(QueryNotifications, NilPayloadsComeOutNil) {
    for (const auto& c : QueryCases()) {
        std::vector<ComPtr<IUnknown>> payloads;
        ComPtr<IPortalNotification> notification = c.Make(false, nullptr, payloads);
        ComPtr<IUnknown> own;
        ASSERT_EQ(S_OK, notification->QueryInterface(c.Iid, own.PutVoid())) << c.Name;
        for (size_t g = 0; g < c.Getters.size(); ++g) {
            // Starts as an address that is not null, so the check passes only if the getter really
            // writes null. The value must not be used as an object if that check fails.
            IUnknown* got = reinterpret_cast<IUnknown*>(1);
            // A missing payload is not an error: the getter answers S_OK, and the receiver has to
            // test the pointer itself.
            EXPECT_EQ(S_OK, CallGetter(own.Get(), 5 + int(g), &got)) << c.Name;
            EXPECT_EQ(nullptr, got) << c.Name;
        }
        // Starts with a real list, so that being empty afterwards is not merely its initial state.
        ComPtr<IInterfaceList> data = NewInterfaceList();
        EXPECT_EQ(S_OK, notification->GetData(data.Put()));
        EXPECT_FALSE(data) << c.Name;
    }
}

TEST(QueryNotifications, EachAnswersItsOwnIdentifierAndNoOther) {
    // Kept in a variable because the loops below tell the own case from the others by address.
    const std::vector<TQueryCase> cases = QueryCases();
    // Twenty here against nineteen rows in the manager's query table: RefreshULB_Universe is
    // listed as a notification but not as a query there.
    ASSERT_EQ(20u, cases.size());
    const GUID automatic[] = {IID_IPortalNotification_AddULB_DItemRevisions, IID_IPortalNotification_GetAllULB_Workspaces,
                              IID_IPortalNotification_DeleteULB_DocumentEditRecords};
    for (const auto& c : cases) {
        std::vector<ComPtr<IUnknown>> payloads;
        ComPtr<IPortalNotification> notification = c.Make(true, nullptr, payloads);
        void* raw = nullptr;
        for (const auto& other : cases) {
            // With 20 cases this makes 400 requests, of which the 20 where a notification meets
            // its own identifier succeed. A copied identifier would show up as a second class
            // answering.
            EXPECT_EQ(&other == &c ? S_OK : E_NOINTERFACE, notification->QueryInterface(other.Iid, &raw))
                << c.Name << " asked for " << other.Name;
            // A successful request leaves a reference in raw. It is given back and the pointer
            // cleared, so the next round cannot release it twice. The comma keeps both steps under
            // the one if.
            if (raw) static_cast<IUnknown*>(raw)->Release(), raw = nullptr;
        }
        // Identifiers from the automatic notifications, to show that the two families do not
        // answer for each other.
        for (const GUID& iid : automatic) EXPECT_EQ(E_NOINTERFACE, notification->QueryInterface(iid, &raw)) << c.Name;
        // The common base must be answered by all of them, since that is how a receiver gets a
        // notification before it asks for the specific one.
        EXPECT_EQ(S_OK, notification->QueryInterface(IID_IPortalNotification, &raw));
        static_cast<IUnknown*>(raw)->Release();
    }
}

TEST(QueryNotifications, TwoDeliveriesOfOneQueryAreTwoObjects) {
    // Entry 2 is the class for the revisions of one item. It has a single payload, which is why
    // only index 0 is compared below.
    const TQueryCase c = QueryCases()[2];
    ComPtr<IInterfaceList> callData = NewInterfaceList();
    std::vector<ComPtr<IUnknown>> first, second;
    ComPtr<IPortalNotification> a = c.Make(true, callData.Get(), first);
    ComPtr<IPortalNotification> b = c.Make(true, callData.Get(), second);
    // Both objects are still held here, so different addresses mean different objects and not
    // memory used again. They share just the call data list.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_NE(first[0].Get(), second[0].Get());
}

}  // namespace
