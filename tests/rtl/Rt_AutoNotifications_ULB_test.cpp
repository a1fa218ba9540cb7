/*
 * Builds every automatic ULB notification class the table lists and checks three things: which
 * interfaces it answers, what it hands out, and what it lets go of when it dies. The classes share
 * no type that gives access to their results, so each becomes a TNotificationCase whose Make hides
 * the concrete type behind IPortalNotification. The first two tests walk that table, and the
 * second reaches the result getter through the vtable because only the interface identifier is
 * known at run time. The last test uses one class directly and counts references.
 */
#include "rtl/Rt_AutoNotifications_ULB.h"

#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/Rt_ManualNotifications_ULB.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using velmora::NewPortalObject;

// One notification class: its name, its interface identifier, and how to build one around a
// result (a new result of its payload's class, or nil).
struct TNotificationCase {
    std::string Name;
    GUID Iid;
    // Result receives the payload as an IUnknown so that a test can compare identities without
    // knowing the payload's class. It is set to nil when WithResult is false, so one comparison
    // covers both situations.
    std::function<ComPtr<IPortalNotification>(bool WithResult, IInterfaceList* CallData, ComPtr<IUnknown>& Result)> Make;
};

// Turns two compile-time types into one run-time entry. The lambda captures nothing: the
// notification and result classes are fixed by the template arguments, which is why entries of
// unrelated classes fit in one vector.
template <class TNotification, class TResult>
TNotificationCase Case(std::string name) {
    return {std::move(name), TNotification::TOwnInterface::IID,
            [](bool withResult, IInterfaceList* callData, ComPtr<IUnknown>& result) {
                ComPtr<TResult> payload = withResult ? NewPortalObject<TResult>() : nullptr;
                // The identity is taken through As<IUnknown>, not by casting the payload. COM
                // promises one stable pointer only for a query for IUnknown, and the tests later
                // compare what the getter returns against this one.
                result = payload ? ComPtr<IUnknown>(payload.template As<IUnknown>()) : nullptr;
                ComPtr<typename TNotification::TOwnInterface> own(
                    NewInterfaced<TNotification>(WideString("Done"), payload.Get(), callData));
                // The step to the base interface is an ordinary upcast and asks no QueryInterface,
                // so a notification that answers its queries wrongly still reaches the test that
                // checks them.
                return ComPtr<IPortalNotification>(own.Get());
            }};
}

struct TKindCases {
    std::vector<TNotificationCase> Cases;
};

// Add and Update notifications both carry a TResult_AddUpdateList, while Delete carries a
// TResult_DeleteRecords. The kind's name completes each label, so "BomItems" gives
// AddULB_BomItems, UpdateULB_BomItems and DeleteULB_BomItems in failure messages.
template <class TAdd, class TUpdate, class TDelete>
TKindCases Kind(const std::string& kinds) {
    return {{Case<TAdd, velmora::TResult_AddUpdateList>("AddULB_" + kinds),
             Case<TUpdate, velmora::TResult_AddUpdateList>("UpdateULB_" + kinds),
             Case<TDelete, velmora::TResult_DeleteRecords>("DeleteULB_" + kinds)}};
}

std::vector<TNotificationCase> AllAutomaticCases() {
    // Each entry must name the three classes in the order add, update, delete. Swapping add and
    // update would still compile, since both take the same result type, but failures would then
    // carry the wrong label.
    const TKindCases kinds[] = {
        Kind<TPortalNotification_AddULB_PhaseChanges, TPortalNotification_UpdateULB_PhaseChanges,
             TPortalNotification_DeleteULB_PhaseChanges>("PhaseChanges"),
        Kind<TPortalNotification_AddULB_Workspaces, TPortalNotification_UpdateULB_Workspaces,
             TPortalNotification_DeleteULB_Workspaces>("Workspaces"),
        Kind<TPortalNotification_AddULB_Categories, TPortalNotification_UpdateULB_Categories,
             TPortalNotification_DeleteULB_Categories>("Categories"),
        Kind<TPortalNotification_AddULB_DItems, TPortalNotification_UpdateULB_DItems,
             TPortalNotification_DeleteULB_DItems>("DItems"),
        Kind<TPortalNotification_AddULB_DItemRevisions, TPortalNotification_UpdateULB_DItemRevisions,
             TPortalNotification_DeleteULB_DItemRevisions>("DItemRevisions"),
        Kind<TPortalNotification_AddULB_Documents, TPortalNotification_UpdateULB_Documents,
             TPortalNotification_DeleteULB_Documents>("Documents"),
        Kind<TPortalNotification_AddULB_DItemParameters, TPortalNotification_UpdateULB_DItemParameters,
             TPortalNotification_DeleteULB_DItemParameters>("DItemParameters"),
        Kind<TPortalNotification_AddULB_CategoryParameters, TPortalNotification_UpdateULB_CategoryParameters,
             TPortalNotification_DeleteULB_CategoryParameters>("CategoryParameters"),
        Kind<TPortalNotification_AddULB_ParameterKinds, TPortalNotification_UpdateULB_ParameterKinds,
             TPortalNotification_DeleteULB_ParameterKinds>("ParameterKinds"),
        Kind<TPortalNotification_AddULB_DocumentRevisions, TPortalNotification_UpdateULB_DocumentRevisions,
             TPortalNotification_DeleteULB_DocumentRevisions>("DocumentRevisions"),
        Kind<TPortalNotification_AddULB_DItemDocuments, TPortalNotification_UpdateULB_DItemDocuments,
             TPortalNotification_DeleteULB_DItemDocuments>("DItemDocuments"),
        Kind<TPortalNotification_AddULB_BomItems, TPortalNotification_UpdateULB_BomItems,
             TPortalNotification_DeleteULB_BomItems>("BomItems"),
        Kind<TPortalNotification_AddULB_SourceItems, TPortalNotification_UpdateULB_SourceItems,
             TPortalNotification_DeleteULB_SourceItems>("SourceItems"),
        Kind<TPortalNotification_AddULB_Locations, TPortalNotification_UpdateULB_Locations,
             TPortalNotification_DeleteULB_Locations>("Locations"),
        Kind<TPortalNotification_AddULB_InventoryItems, TPortalNotification_UpdateULB_InventoryItems,
             TPortalNotification_DeleteULB_InventoryItems>("InventoryItems"),
        Kind<TPortalNotification_AddULB_Suppliers, TPortalNotification_UpdateULB_Suppliers,
             TPortalNotification_DeleteULB_Suppliers>("Suppliers"),
        Kind<TPortalNotification_AddULB_SupplierItems, TPortalNotification_UpdateULB_SupplierItems,
             TPortalNotification_DeleteULB_SupplierItems>("SupplierItems"),
        Kind<TPortalNotification_AddULB_SupplierItemDocuments, TPortalNotification_UpdateULB_SupplierItemDocuments,
             TPortalNotification_DeleteULB_SupplierItemDocuments>("SupplierItemDocuments"),
        Kind<TPortalNotification_AddULB_SourceRelationships, TPortalNotification_UpdateULB_SourceRelationships,
             TPortalNotification_DeleteULB_SourceRelationships>("SourceRelationships"),
        Kind<TPortalNotification_AddULB_Quotes, TPortalNotification_UpdateULB_Quotes,
             TPortalNotification_DeleteULB_Quotes>("Quotes"),
        Kind<TPortalNotification_AddULB_QuoteItems, TPortalNotification_UpdateULB_QuoteItems,
             TPortalNotification_DeleteULB_QuoteItems>("QuoteItems"),
        Kind<TPortalNotification_AddULB_PurchaseOrders, TPortalNotification_UpdateULB_PurchaseOrders,
             TPortalNotification_DeleteULB_PurchaseOrders>("PurchaseOrders"),
        Kind<TPortalNotification_AddULB_PurchaseOrderItems, TPortalNotification_UpdateULB_PurchaseOrderItems,
             TPortalNotification_DeleteULB_PurchaseOrderItems>("PurchaseOrderItems"),
        Kind<TPortalNotification_AddULB_DocumentFolders, TPortalNotification_UpdateULB_DocumentFolders,
             TPortalNotification_DeleteULB_DocumentFolders>("DocumentFolders"),
        Kind<TPortalNotification_AddULB_DocumentEditRecords, TPortalNotification_UpdateULB_DocumentEditRecords,
             TPortalNotification_DeleteULB_DocumentEditRecords>("DocumentEditRecords"),
    };
    std::vector<TNotificationCase> cases;
    for (const auto& kind : kinds) cases.insert(cases.end(), kind.Cases.begin(), kind.Cases.end());
    // The only entry outside the add, update and delete pattern, with a result class of its own.
    // With the 25 kinds above it makes 25 * 3 + 1 = 76 cases.
    cases.push_back(Case<TPortalNotification_GetAllULB_Workspaces, velmora::TResult_GetULB_Workspaces>(
        "GetAllULB_Workspaces"));
    return cases;
}

TEST(AutomaticNotifications, SeventySixClassesEachAnsweringOnlyItsOwnInterface) {
    // Kept in one vector for the whole test, because the inner loop recognises a class's own entry
    // by its address. Two separate calls to AllAutomaticCases would never match.
    const std::vector<TNotificationCase> cases = AllAutomaticCases();
    // A kind added to or dropped from the table changes this number by three. The check guards
    // against a class silently leaving the loops below.
    ASSERT_EQ(76u, cases.size());
    // Identifiers the notifications must not share: every other class's, the base's neighbours,
    // the query family's and the interfaces of the results they carry.
    const GUID foreign[] = {IID_IPortalNotification_RefreshULB_Universe, IID_IPortalNotification_GetULB_DocumentRevisionUsage,
                            IID_IResult_AddUpdateList, IID_IResult_DeleteRecords, IID_IPortalCaller};
    ComPtr<IInterfaceList> callData = NewInterfaceList();
    for (const auto& c : cases) {
        ComPtr<IUnknown> result;
        ComPtr<IPortalNotification> notification = c.Make(true, callData.Get(), result);
        void* raw = nullptr;
        // Every class is asked for every class's identifier, 76 * 76 = 5776 queries. Two classes
        // that shared an identifier by a copying mistake would both answer S_OK where
        // E_NOINTERFACE is expected.
        for (const auto& other : cases) {
            const bool own = &other == &c;
            EXPECT_EQ(own ? S_OK : E_NOINTERFACE, notification->QueryInterface(other.Iid, &raw))
                << c.Name << " asked for " << other.Name;
            // A successful query hands out a reference that has to be given back. Clearing raw
            // afterwards keeps the next round from releasing it again and lets the loop over
            // foreign identifiers start from nil.
            if (raw) static_cast<IUnknown*>(raw)->Release(), raw = nullptr;
        }
        for (const GUID& iid : foreign) {
            EXPECT_EQ(E_NOINTERFACE, notification->QueryInterface(iid, &raw)) << c.Name;
            EXPECT_EQ(nullptr, raw);
        }
        EXPECT_TRUE(notification.As<IUnknown>()) << c.Name;
    }
}

TEST(AutomaticNotifications, TheResultNameAndDataComeOutThroughEitherInterface) {
    ComPtr<IInterfaceList> callData = NewInterfaceList();
    for (const auto& c : AllAutomaticCases()) {
        for (bool withResult : {true, false}) {
            ComPtr<IUnknown> result;
            ComPtr<IPortalNotification> notification = c.Make(withResult, callData.Get(), result);
            // The getter is the slot after GetName and GetData of the class's own interface.
            ComPtr<IUnknown> own;
            // The pointer is typed as IUnknown but points at the class's own interface, whose
            // methods past IUnknown are called below through its table. An assert is needed, since
            // those calls would go through a nil pointer otherwise.
            ASSERT_EQ(S_OK, notification->QueryInterface(c.Iid, own.PutVoid())) << c.Name;
            using TGetter = HRESULT (*)(void*, IUnknown**);
            // The first word of the object is its method table. Slots 0 to 2 are QueryInterface,
            // AddRef and Release, 3 is GetName, 4 is GetData and 5 the result getter, so
            // reordering the interface's declarations breaks these calls. The casts also rely on
            // the object being passed as the first ordinary argument.
            void** table = *reinterpret_cast<void***>(own.Get());
            // Starts as a value that is neither nil nor a real object, so a getter that returns
            // S_OK without writing its output cannot pass for one that returned nil.
            IUnknown* got = reinterpret_cast<IUnknown*>(1);
            EXPECT_EQ(S_OK, reinterpret_cast<TGetter>(table[5])(own.Get(), &got)) << c.Name;
            // The getter has already counted a reference for its caller. Adopt takes that one over
            // without adding another, and it is released when held goes out of scope.
            ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(got);
            // The getter returns some result interface of the payload, so it is brought back to
            // its IUnknown before comparing, as Make did for result. Without a result both sides
            // are nil.
            EXPECT_EQ(result.Get(), held ? held.As<IUnknown>().Get() : nullptr) << c.Name;

            using TNameGetter = HRESULT (*)(void*, BSTR*);
            using TDataGetter = HRESULT (*)(void*, IInterfaceList**);
            WideString name, baseName;
            ComPtr<IInterfaceList> data, baseData;
            reinterpret_cast<TNameGetter>(table[3])(own.Get(), name.Put());
            reinterpret_cast<TDataGetter>(table[4])(own.Get(), data.Put());
            notification->GetName(baseName.Put());
            notification->GetData(baseData.Put());
            EXPECT_EQ(WideString("Done"), name) << c.Name;
            EXPECT_EQ(name, baseName) << c.Name;
            // The list must be the very object passed in, not a copy with equal contents, and the
            // same one through both interfaces.
            EXPECT_EQ(callData.Get(), data.Get()) << c.Name;
            EXPECT_EQ(callData.Get(), baseData.Get()) << c.Name;
        }
    }
}

TEST(AutomaticNotifications, ReleasingTheLastReferenceReleasesTheResultAndTheList) {
    ComPtr<velmora::TResult_AddUpdateList> result = NewPortalObject<velmora::TResult_AddUpdateList>();
    ComPtr<IInterfaceList> callData = NewInterfaceList();
    ComPtr<IPortalNotification_AddULB_BomItems> notification(
        NewInterfaced<TPortalNotification_AddULB_BomItems>(WideString("x"), result.Get(), callData.Get()));
    ComPtr<IResult_AddUpdateList> kept;
    notification->GetResult(kept.Put());
    // AddRef returns the count after adding, so subtracting 1 gives the count before the probe.
    // The Release that follows undoes the probe; without it the later counts would be one too
    // high.
    const ULONG resultRefs = result->AddRef() - 1;
    result->Release();
    EXPECT_EQ(3u, resultRefs);  // the test's, the notification's and the one handed out
    // The notification's only reference goes here, which destroys it. Of the three references on
    // the result, the test's and the one in kept remain.
    notification = nullptr;
    EXPECT_EQ(2u, result->AddRef() - 1);
    result->Release();
    // Only the test's own reference to the list is left, so the notification released its one. The
    // cast relies on NewInterfaceList creating a TInterfaceList.
    EXPECT_EQ(1, static_cast<TInterfaceList*>(callData.Get())->RefCount());
}

}  // namespace
