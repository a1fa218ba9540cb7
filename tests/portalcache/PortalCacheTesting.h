/*
 * Gives the portal-cache tests a common fixture and the means to read COM results as plain C++
 * values. TPortalCacheTest prepares the store and the signed-in user before each test and holds
 * the library's interfaces. A test passes a TRecorder as owner together with the routine from its
 * Callback, and the recorder turns every completion into a TDelivery that can be examined after
 * the call. With Wait the deliveries are there on return; otherwise Pump must run first. The
 * recorder has to outlive the request, since the library is given a bare pointer to it.
 */
#pragma once
// The portal-cache library as its users reach it: loaded by absolute path, called through its
// exports and interfaces only. Each test gets a fresh store in its own folder, the seed records,
// the first user signed in, a virtual clock and an empty message queue.
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/PortalCacheInterfaces.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRT.h"
#include "tests/support/PortalCacheExports.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

namespace velmora::test {

inline constexpr const char* SeedUser = "local.user@velmora.invalid";
// Tests compare this as text with GUIDs the library returns, so upper case and the absence of
// braces matter.
inline constexpr const char* SeedUserGUID = "5EED0500-0000-4000-8000-000000000001";
inline constexpr const char* SeedSecondUserGUID = "5EED0500-0000-4000-8000-000000000002";
inline constexpr const char* SeedWorkspaceGUID = "5EED0800-0000-4000-8000-000000000001";

// Takes over the string and frees it, so it is meant for the results of getters. A string that
// still belongs to someone else must not be passed here.
inline std::string Utf8(BSTR text) { return WideString::Adopt(text).ToUtf8(); }
inline std::string Utf8(const std::u16string& text) { return WideString(text).ToUtf8(); }

// Reads a text getter of any interface: Text(record.Get(), &IULB_Category::GetCategoryName).
template <class I, class J>
std::string Text(I* object, HRESULT (J::*getter)(BSTR*)) {
    BSTR value = nullptr;
    EXPECT_EQ((static_cast<J*>(object)->*getter)(&value), S_OK);
    return Utf8(value);
}
template <class I, class J, class T>
T Value(I* object, HRESULT (J::*getter)(T*)) {
    // Zero-initialized, so a getter that fails without writing yields 0 rather than a random
    // value.
    T value{};
    EXPECT_EQ((static_cast<J*>(object)->*getter)(&value), S_OK);
    return value;
}

inline std::string GUIDOf(IPRT_Object* record) { return Text(record, &IPRT_Object::GetGUID); }
inline std::string MessageOf(IPRT_Result* result) { return Text(result, &IPRT_Result::GetMessage); }
inline bool SuccessOf(IPRT_Result* result) { return Value(result, &IPRT_Result::GetSuccess) != 0; }

// The GUIDs of the records of a query result, in order.
template <class IQuery>
std::vector<std::string> RecordGUIDs(IQuery* result) {
    std::vector<std::string> guids;
    int32_t count = 0;
    EXPECT_EQ(result->GetCount(&count), S_OK);
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<typename IQuery::TRecordInterface> record;
        EXPECT_EQ(result->GetRecord(i, record.Put()), S_OK);
        // A missing record leaves a marker instead of being skipped, so the positions still match
        // the result's indexes.
        guids.push_back(record ? GUIDOf(record.Get()) : std::string("<nil>"));
    }
    return guids;
}

// One call of a completion routine, as the routine saw it.
struct TDelivery {
    std::string Text;
    // Holds references, so the payloads can be examined after the routine has returned.
    std::vector<ComPtr<IUnknown>> Payloads;
    // A bare pointer without a reference: good for comparing with the list that was passed, but
    // not to be used after that list is gone.
    IInterfaceList* CallData = nullptr;
    // For each payload that is a query result: the GUIDs of its records; its success.
    std::vector<std::vector<std::string>> Lists;
    // Lists and Succeeded skip payloads of other types, so their indexes need not match those of
    // Payloads. A null payload counts as not successful.
    std::vector<bool> Succeeded;

    template <class I>
    I* Payload(size_t index = 0) const {
        return static_cast<I*>(Payloads.at(index).Get());
    }
};

// The owner of test requests: records every completion routine call made for it.
class TRecorder {
public:
    std::vector<TDelivery> Deliveries;
    // Runs inside the completion routine, after the delivery is recorded.
    std::function<void(const TDelivery&)> OnDelivery;

    // The payload types must be listed in the order in which the request delivers them.
    template <class... P>
    static TPortalCallbackOf<P...> Callback() {
        return &TReceiver<P...>::Receive;
    }
    size_t Count() const { return Deliveries.size(); }
    // Needs at least one delivery, so check Count first.
    const TDelivery& Last() const { return Deliveries.back(); }

private:
    // Decides at compile time from the declared type P, not from the object. An IUnknown payload
    // therefore adds nothing, and a null query result adds an empty list.
    template <class P>
    static void Describe(TDelivery& delivery, P* payload) {
        if constexpr (requires { typename P::TRecordInterface; }) {
            if constexpr (std::is_base_of_v<IPRT_Object, typename P::TRecordInterface>)
                delivery.Lists.push_back(payload ? RecordGUIDs(payload) : std::vector<std::string>{});
        }
        if constexpr (std::is_base_of_v<IPRT_Result, P>) delivery.Succeeded.push_back(payload && SuccessOf(payload));
    }
    // A class template, so that the pack is fixed by the class and call data can follow it in the
    // parameter list; a function template could not deduce a pack in that place.
    template <class... P>
    struct TReceiver {
        static void Receive(void* owner, BSTR text, P*... payloads, IInterfaceList* callData) {
            auto* recorder = static_cast<TRecorder*>(owner);
            TDelivery delivery;
            delivery.Text = WideString::FromBSTR(text).ToUtf8();
            (delivery.Payloads.push_back(ComPtr<IUnknown>(payloads)), ...);
            (Describe(delivery, payloads), ...);
            delivery.CallData = callData;
            recorder->Deliveries.push_back(delivery);
            // The argument refers into Deliveries. If the handler starts a request that answers
            // this recorder at once, the vector may grow and move, so the handler must be done
            // with the delivery by then.
            if (recorder->OnDelivery) recorder->OnDelivery(recorder->Deliveries.back());
        }
    };
};

// The GUIDs of an add, update or delete result, in order, with each record's success.
template <class IList, class IEntry>
std::vector<std::pair<std::string, bool>> EntriesOf(IList* result) {
    std::vector<std::pair<std::string, bool>> entries;
    int32_t count = 0;
    EXPECT_EQ(result->GetCount(&count), S_OK);
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IEntry> entry;
        EXPECT_EQ(result->GetRecord(i, entry.Put()), S_OK);
        entries.emplace_back(Text(entry.Get(), &IEntry::GetGUID), SuccessOf(entry.Get()));
    }
    return entries;
}

inline std::vector<std::pair<std::string, bool>> AddUpdateEntries(IResult_AddUpdateList* result) {
    return EntriesOf<IResult_AddUpdateList, IResult_AddUpdate>(result);
}
inline std::vector<std::pair<std::string, bool>> DeleteEntries(IResult_DeleteRecords* result) {
    return EntriesOf<IResult_DeleteRecords, IResult_DeleteRecord>(result);
}

// IEntry comes first because it must be named by the caller, while IList is deduced from the
// argument.
template <class IEntry, class IList>
std::string EntryMessage(IList* result, int32_t index) {
    ComPtr<IEntry> entry;
    EXPECT_EQ(result->GetRecord(index, entry.Put()), S_OK);
    return entry ? MessageOf(entry.Get()) : std::string("<no entry>");
}

// When called inside an argument, the returned list is released at the end of that statement.
inline ComPtr<IInterfaceList> ListOf(std::initializer_list<IUnknown*> items) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    for (IUnknown* item : items) list->Add(item);
    return list;
}

class TPortalCacheTest : public ::testing::Test {
public:
    // The order counts: leftover messages go first, the exports must be loaded before OpenStore
    // uses Control, and signing in needs the store that was just opened and seeded.
    void SetUp() override {
        velmora::win::ResetMessageQueue();
        Control = FromExport<IPortalCacheControl, TGetPortalCacheControlProc>("GetPortalCacheControl");
        Hooks = FromExport<IPortalCacheTestHooks, TGetPortalCacheTestHooksProc>("GetPortalCacheTestHooks");
        Portal = FromExport<IPortal, TGetPortalProc>("GetPortal");
        ULB = FromExport<IManualCache_ULB, TGetCacheULBProc>("GetCache_ULB");
        FIN = FromExport<IAutoCache_FIN, TGetCacheFINProc>("GetCache_FIN");
        StorePath = Folder.File("portal.db");
        OpenStore(StorePath, PortalStoreCreate | PortalStoreSeed);
        SignIn(SeedUser);
    }
    // The queue is emptied after closing, so that messages posted up to then do not reach the next
    // test. The folder is removed later, with the fixture's members.
    void TearDown() override {
        Control->CloseStore();
        velmora::win::ResetMessageQueue();
    }

    // ASSERT leaves only this function: after a failure the caller goes on unless it checks for
    // it. The same holds for SignIn.
    void OpenStore(const std::string& path, int32_t flags) {
        ASSERT_EQ(Control->OpenStore(WideString(path).c_bstr(), flags), S_OK) << LastError();
    }
    void SignIn(const std::string& user) {
        TPortalBoolean signedIn = 0;
        ASSERT_EQ(Portal->SignIn(WideString(user).c_bstr(), &signedIn), S_OK);
        ASSERT_EQ(signedIn, 1) << user;
    }
    std::string LastError() {
        BSTR text = nullptr;
        Control->GetLastError(&text);
        return Utf8(text);
    }
    // Everything the message loop has to deliver now (time does not move).
    static void Pump() { velmora::win::ProcessMessages(); }
    // The count starts at -1, which a failed call leaves in place and no real count can equal.
    // Version does the same.
    int InFlight(const std::string& operation = {}) {
        int32_t count = -1;
        EXPECT_EQ(Hooks->GetInFlight(WideString(operation).c_bstr(), &count), S_OK);
        return count;
    }
    int64_t Version() {
        int64_t version = -1;
        EXPECT_EQ(ULB->GetSnapshotVersion(&version), S_OK);
        return version;
    }
    ComPtr<IULB_ClassInfo> Snapshot() {
        ComPtr<IULB_ClassInfo> info;
        EXPECT_EQ(ULB->GetClassInfo(info.Put()), S_OK);
        return info;
    }

    // Creates the record in memory only; it reaches the store through AddCategories. Without a
    // parent, the empty text is set.
    ComPtr<IULB_Category> NewCategory(const std::string& name, const std::string& parent = {}) {
        ComPtr<IULB_Category> category;
        EXPECT_EQ(ULB->NewCategory(category.Put()), S_OK);
        EXPECT_EQ(category->SetCategoryName(WideString(name).c_bstr()), S_OK);
        EXPECT_EQ(category->SetParentCategoryGUID(WideString(parent).c_bstr()), S_OK);
        EXPECT_EQ(category->SetWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr()), S_OK);
        EXPECT_EQ(category->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr()), S_OK);
        return category;
    }
    // Adds the categories with Wait and answers their new GUIDs.
    std::vector<std::string> AddCategories(std::initializer_list<IUnknown*> categories) {
        TRecorder recorder;
        EXPECT_EQ(ULB->AddCategories(1, ListOf(categories).Get(), nullptr,
                                     TRecorder::Callback<IResult_AddUpdateList>(), &recorder),
                  S_OK);
        std::vector<std::string> guids;
        // Returns early, because Last may not be called without a delivery.
        if (recorder.Count() != 1) {
            ADD_FAILURE() << "the add completed " << recorder.Count() << " times";
            return guids;
        }
        auto* result = recorder.Last().Payload<IResult_AddUpdateList>();
        EXPECT_TRUE(SuccessOf(result)) << MessageOf(result);
        for (const auto& [guid, success] : AddUpdateEntries(result)) guids.push_back(guid);
        return guids;
    }
    // The names of the snapshot's categories, in its order.
    std::vector<std::string> CategoryNames() {
        auto info = Snapshot();
        int32_t count = 0;
        EXPECT_EQ(info->GetCategoriesCount(&count), S_OK);
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IULB_Category> category;
            EXPECT_EQ(info->GetCategoriesItem(i, category.Put()), S_OK);
            names.push_back(Text(category.Get(), &IULB_Category::GetCategoryName));
        }
        return names;
    }
    // Empty when no category has the GUID; the call itself still succeeds.
    ComPtr<IULB_Category> Category(const std::string& guid) {
        ComPtr<IULB_Category> category;
        EXPECT_EQ(ULB->GetCategory(WideString(guid).c_bstr(), category.Put()), S_OK);
        return category;
    }

    // Members are destroyed in reverse order, so the interfaces below are released before the
    // clock and the folder go away.
    TTempFolder Folder;
    velmora::win::TVirtualClockScope Clock;
    std::string StorePath;
    ComPtr<IPortalCacheControl> Control;
    ComPtr<IPortalCacheTestHooks> Hooks;
    ComPtr<IPortal> Portal;
    ComPtr<IManualCache_ULB> ULB;
    ComPtr<IAutoCache_FIN> FIN;
};

}  // namespace velmora::test
