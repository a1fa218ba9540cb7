/*
 * Tests the manager object itself: how its single instance is made, shared and freed, how a call
 * context carries the requester's data to the notification, and how host events reach the design
 * library panel. The instance outlives a single call, so the tests release it through a scope
 * object or free it themselves; otherwise its reserved ids would carry over into the next test.
 * Results travel from the manager to a recording caller. Host events travel from a fake client,
 * through the handler registered with it, to a fake panel that logs its calls. The last tests
 * cover free functions for texts and times.
 */
#include "src/model/LifeCycleManager.h"

#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/ModuleLifetime.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "tests/support/ModuleServices.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TestClient.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TRecordingCaller;

// The module's instance for one test, let go at its end with the file provider it handed itself to.
struct TManagerScope {
    TLifeCycleManager* Manager = LifeCycleManagerInstance();
    ~TManagerScope() { test::ReleaseModuleServices(); }
    TLifeCycleManager* operator->() const { return Manager; }
};

// Goes by way of ILifeCycleManagerNotification, so the recorded entry has to offer both
// interfaces.
ComPtr<IManagerNotification> Notification(const TRecordingCaller& Caller, size_t Index) {
    return Caller.As<ILifeCycleManagerNotification>(Index).As<IManagerNotification>();
}

// Keeps the order in which the notification lists its ids, so comparing the result with a vector
// checks the order as well. The calls go through OleCheck so that a failed one is not mistaken for
// an empty list.
std::vector<std::string> IdsOf(IManagerNotification* Notification) {
    std::vector<std::string> ids;
    int32_t count = 0;
    OleCheck(Notification->GetIdCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        WideString id;
        OleCheck(Notification->GetId(i, id.Put()));
        ids.push_back(id.ToUtf8());
    }
    return ids;
}

TEST(LifeCycleManagerInstance, TheExportHandsEveryCallerTheSameObject) {
    TManagerScope scope;
    ComPtr<ILifeCycleManager> first, second;
    GetLifeCycleManager(first.Put());
    GetLifeCycleManager(second.Put());
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    // The class pointer is converted to its interface base first, since the two can hold different
    // addresses for the same object.
    EXPECT_EQ(static_cast<ILifeCycleManager*>(scope.Manager), first.Get());
    EXPECT_EQ(scope.Manager, LifeCycleManagerInstance());
}

// The reference in held keeps the old object alive after FreeLifeCycleManager, which is what
// allows its count to be read. The raw pointer old is valid only until held is emptied and must
// not be used after that.
TEST(LifeCycleManagerInstance, FreedItGoesWithTheLastReferenceAndANewOneIsMade) {
    ComPtr<ILifeCycleManager> held;
    GetLifeCycleManager(held.Put());
    TLifeCycleManager* old = LifeCycleManagerInstance();
    // Leaves a reservation in the old object, so the empty list and the second "C0001" further
    // down show that a new one was made.
    EXPECT_EQ("C0001", old->ReserveDItemID("C", "{W}", 1));
    FreeLifeCycleManager();
    // Only this test's reference is left: neither the host nor the module's own caller of the
    // activated workspaces keeps the freed manager alive.
    EXPECT_EQ(1, old->RefCount());
    held = nullptr;

    TManagerScope scope;
    EXPECT_EQ(0, scope->ReservedIds().Count());
    EXPECT_EQ("C0001", scope->ReserveDItemID("C", "{W}", 1));
    // The same request yields the next number, because C0001 is still reserved.
    EXPECT_EQ("C0002", scope->ReserveDItemID("C", "{W}", 1));
}

// Running the module's release routines must have the same effect as calling FreeLifeCycleManager:
// the one reference left is the test's own.
TEST(LifeCycleManagerInstance, TheReleaseListFreesIt) {
    ComPtr<ILifeCycleManager> held;
    GetLifeCycleManager(held.Put());
    TLifeCycleManager* old = LifeCycleManagerInstance();
    RunReleaseRoutines();
    EXPECT_EQ(1, old->RefCount());
    held = nullptr;
    TManagerScope scope;
    EXPECT_EQ(0, scope->ReservedIds().Count());
}

TEST(LifeCycleManagerContext, NamedValuesAreSetOnceAndFoundInAnyCase) {
    TLifeCycleManager::SetContextValue(nullptr, "CategoryName", "x");  // nothing to set, nothing raised
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), "CategoryName", "Resistors");
    TLifeCycleManager::SetContextValue(context.Get(), "CategoryName", "Capacitors");
    // The second value replaced the first under the same name, so the list still has one entry.
    EXPECT_EQ(1, context->GetCount());
    std::string value;
    EXPECT_TRUE(TLifeCycleManager::GetContextValue(context.Get(), "categoryname", value));
    EXPECT_EQ("Capacitors", value);
    // A miss also clears the output, which held "Capacitors" until this call.
    EXPECT_FALSE(TLifeCycleManager::GetContextValue(context.Get(), "CategoryGUID", value));
    EXPECT_EQ("", value);
    EXPECT_FALSE(TLifeCycleManager::GetContextValue(nullptr, "CategoryName", value));
}

// WrapCallData replaces the list it is given with a new one that contains a call data object. The
// requester's own list, or null when there was none, is kept inside that object and comes back
// from GetContext.
TEST(LifeCycleManagerContext, WrappingKeepsTheRequestersListInTheCallData) {
    TManagerScope scope;
    ComPtr<IInterfaceList> context;
    scope->WrapCallData(context, nullptr, 17);
    ASSERT_TRUE(context);
    ASSERT_EQ(1, context->GetCount());
    ComPtr<IManagerCallData> callData;
    ASSERT_TRUE(TLifeCycleManager::FindCallDataInContext(context.Get(), callData));
    EXPECT_EQ(nullptr, callData->GetContext());
    EXPECT_EQ(17, callData->GetCommandId());

    ComPtr<IInterfaceList> requesters = NewInterfaceList();
    // A second reference to the same list. The call exchanges only this pointer, so requesters
    // still names the original for the comparison.
    ComPtr<IInterfaceList> wrapped = requesters;
    scope->WrapCallData(wrapped, nullptr, 4);
    EXPECT_NE(requesters.Get(), wrapped.Get());
    ASSERT_TRUE(TLifeCycleManager::FindCallDataInContext(wrapped.Get(), callData));
    EXPECT_EQ(requesters.Get(), callData->GetContext());
}

// Four reports are made but three arrive, as a null result is passed over. The manager is told
// neither the receiver nor the command in these calls; it takes both from the wrapped context.
TEST(LifeCycleManagerNotifications, EachEndReachesTheRequesterWithItsListAndCommand) {
    TManagerScope scope;
    auto caller = MakeInterfaced<TRecordingCaller>(scope.Manager);
    ComPtr<IInterfaceList> requesters = NewInterfaceList();
    ComPtr<IInterfaceList> context = requesters;
    scope->WrapCallData(context, caller.Get(), 7);

    scope->NotifyFailure(context.Get(), "Unable to delete category: Resistors.");
    scope->NotifySuccessWithGUID(context.Get(), "{B},{A}");
    scope->NotifyResult(context.Get(), nullptr);  // nothing to report
    ComPtr<IResult_DeleteRecords> deleted = NewPortalObject<TResult_DeleteRecords>();
    deleted->SetSuccess(1);
    ComPtr<IResult_DeleteRecord> record = NewPortalObject<TResult_DeleteRecord>();
    record->SetSuccess(1);
    record->SetGUID(WideString("{C}").c_bstr());
    deleted->Add(record.Get());
    scope->NotifyResult(context.Get(), deleted.Get());

    ASSERT_EQ(3u, caller->Count());
    ComPtr<IManagerNotification> failure = Notification(*caller, 0);
    ASSERT_TRUE(failure);
    // Starts as true, so the false below must have come from the notification.
    bool success = true;
    OleCheck(failure->GetSuccess(&success));
    EXPECT_FALSE(success);
    EXPECT_EQ("Unable to delete category: Resistors.", caller->NameOf(0));
    // The requester gets back the list it started with, not the wrapped one the manager worked
    // with.
    EXPECT_EQ(requesters.Get(), caller->DataOf(0).Get());
    uint8_t command = 0;
    OleCheck(failure->GetCommandId(&command));
    EXPECT_EQ(7, command);
    EXPECT_TRUE(IdsOf(failure.Get()).empty());

    ComPtr<IManagerNotification> withGUID = Notification(*caller, 1);
    OleCheck(withGUID->GetSuccess(&success));
    EXPECT_TRUE(success);
    EXPECT_EQ("", caller->NameOf(1));
    // The ids were given as "{B},{A}" and come back with {A} first, so a receiver cannot count on
    // the order in which they were sent.
    EXPECT_EQ((std::vector<std::string>{"{A}", "{B}"}), IdsOf(withGUID.Get()));
    EXPECT_EQ((std::vector<std::string>{"{C}"}), IdsOf(Notification(*caller, 2).Get()));

    // A requester that went away hears nothing, and nothing is raised.
    caller->Disconnect();
    scope->NotifyFailure(context.Get(), "late");
    EXPECT_EQ(3u, caller->Count());
}

// ---- host events

class TEventPanel : public TDesignLibraryPanel {
public:
    // Holds one entry per call in order of arrival. Tests compare the whole vector, so an extra
    // call fails as well as a missing one.
    std::vector<std::string> Calls;
    void SuspendAutoRefresh() override { Calls.push_back("suspend"); }
    void ResumeAutoRefresh() override { Calls.push_back("resume"); }
    void PortalSignedIn() override { Calls.push_back("signed in"); }
    void PortalSignedOut() override { Calls.push_back("signed out"); }
    void CacheAvailable(IUnknown*) override { Calls.push_back("cache"); }
    bool BrowseForDItemRevision(IULB_Workspace*, WideString&, WideString&, WideString&, WideString&, WideString&,
                                int) override {
        return false;
    }
    bool BrowseForCategory(const WideString&, WideString&, const WideString&, bool) override { return false; }
};

class TAccountService : public TImplements<TInterfacedObject, IPortalAccountService> {
public:
    // Has to be set before the manager is made when a test wants it to start out signed in.
    bool SignedIn = false;
    HRESULT SignIn(int32_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT SignOut(int32_t*) override { return E_NOTIMPL; }
    HRESULT AccountReserved05() override { return E_NOTIMPL; }
    HRESULT GetSignedIn(bool* Value) override {
        *Value = SignedIn;
        return S_OK;
    }
};

class TEventClient : public test::TTestClient {
public:
    // Holds references and keeps them even after RemoveNotificationHandler, so a test can still
    // send an event to a handler that was removed.
    std::vector<ComPtr<IUnknown>> Handlers;
    // Plain pointers without a reference, meant only for comparing addresses.
    std::vector<IUnknown*> Removed;
    ComPtr<TAccountService> Account = MakeInterfaced<TAccountService>();
    HRESULT AddNotificationHandler(IUnknown* Handler) override {
        Handlers.emplace_back(Handler);
        return S_OK;
    }
    HRESULT RemoveNotificationHandler(IUnknown* Handler) override {
        Removed.push_back(Handler);
        return S_OK;
    }
    // Detach passes the reference on to the receiver, which has to release it under the COM rules;
    // Account keeps its own.
    HRESULT GetPortalAccountService(IPortalAccountService** Service) override {
        *Service = ComPtr<IPortalAccountService>(Account.Get()).Detach();
        return S_OK;
    }
};

class TSessionEvent : public TImplements<TInterfacedObject, IPortalSessionNotification> {
public:
    explicit TSessionEvent(int32_t Code) : FCode(Code) {}
    HRESULT GetCode(int32_t* Code) override {
        *Code = FCode;
        return S_OK;
    }
    // The receiver owns the returned string and has to free it, hence Detach. Only code 5 carries
    // a service name.
    HRESULT GetServiceName(BSTR* Name) override {
        *Name = WideString(FCode == 5 ? "ULB" : "").Detach();
        return S_OK;
    }

private:
    int32_t FCode;
};

// The client and the panel must be in place before the manager is made, because making it
// registers the handler and may already call the panel. The destructor releases the module's
// services first, while both can still be reached, and only then takes panel and client away.
struct THostScope {
    ComPtr<TEventClient> Client = MakeInterfaced<TEventClient>();
    TEventPanel Panel;
    THostScope() {
        SetClient(Client.Get());
        SetDesignLibraryPanel(&Panel);
    }
    ~THostScope() {
        test::ReleaseModuleServices();
        ClearDesignLibraryPanel(&Panel);
        SetClient(nullptr);
    }
    // Delivers an event as the host would, through the first registered handler. If none was
    // registered, at(0) throws instead of reading past the vector. The handler must return S_OK
    // even for events it ignores.
    void Send(IUnknown* Event) {
        ComPtr<IHostNotificationHandler> handler = Client->Handlers.at(0).As<IHostNotificationHandler>();
        EXPECT_EQ(S_OK, handler->HandleNotification(Event));
    }
};

// Codes 0, 1 and 5 each lead to exactly one call of the panel. Codes 2, 3 and 4, and an object
// that is no portal event, lead to none.
TEST(LifeCycleManagerHostEvents, PortalEventsReachThePanelAndNothingElseDoes) {
    THostScope host;
    LifeCycleManagerInstance();
    ASSERT_EQ(1u, host.Client->Handlers.size());
    EXPECT_TRUE(host.Panel.Calls.empty());  // not signed in: nothing reloaded

    struct {
        int32_t Code;
        const char* Call;
    } const cases[] = {{0, "signed in"}, {1, "signed out"}, {5, "cache"}, {2, nullptr}, {3, nullptr}, {4, nullptr}};
    for (const auto& c : cases) {
        host.Panel.Calls.clear();
        host.Send(MakeInterfaced<TSessionEvent>(c.Code).Get());
        if (c.Call)
            EXPECT_EQ(std::vector<std::string>{c.Call}, host.Panel.Calls) << c.Code;
        else
            EXPECT_TRUE(host.Panel.Calls.empty()) << c.Code;
    }
    host.Panel.Calls.clear();
    host.Send(NewInterfaceList().Get());  // no portal event at all
    EXPECT_TRUE(host.Panel.Calls.empty());
}

// No event is sent here, so the one recorded call can only come from making the manager.
TEST(LifeCycleManagerHostEvents, SignedInAtCreationTheDefinitionsAreReloaded) {
    THostScope host;
    host.Client->Account->SignedIn = true;
    LifeCycleManagerInstance();
    EXPECT_EQ(std::vector<std::string>{"signed in"}, host.Panel.Calls);
}

TEST(LifeCycleManagerHostEvents, FreedTheManagerLeavesTheHostAndHearsNoMore) {
    THostScope host;
    LifeCycleManagerInstance();
    FreeLifeCycleManager();
    ASSERT_EQ(1u, host.Client->Removed.size());
    // Removal must name the same pointer that was added, as the host has nothing else by which to
    // find the handler.
    EXPECT_EQ(host.Client->Handlers.at(0).Get(), host.Client->Removed.at(0));
    host.Send(MakeInterfaced<TSessionEvent>(1).Get());  // the host kept the handler a moment longer
    EXPECT_TRUE(host.Panel.Calls.empty());
}

// Case matters for wide and narrow texts alike, unlike in the look-ups by name. A
// default-constructed WideString equals an empty one.
TEST(LifeCycleManagerRoutines, GUIDTextsCompareExactly) {
    EXPECT_TRUE(WideStringsEqual(WideString(""), WideString()));
    EXPECT_TRUE(WideStringsEqual(WideString("{a1B}"), WideString("{a1B}")));
    EXPECT_FALSE(WideStringsEqual(WideString("{a1b}"), WideString("{A1B}")));
    EXPECT_FALSE(WideStringsEqual(std::string("a1o2"), std::string("A1O2")));
}

// Case is ignored, and a text that is neither Working nor Effective counts as Superseded. An
// unknown name such as "Released" and the empty text therefore raise no error.
TEST(LifeCycleManagerRoutines, RevisionStatesFromTheirNames) {
    struct {
        const char* Text;
        TRevisionState State;
    } const cases[] = {{"Working", TRevisionState::Working},     {"wORKING", TRevisionState::Working},
                       {"EFFECTIVE", TRevisionState::Effective}, {"Superseded", TRevisionState::Superseded},
                       {"Released", TRevisionState::Superseded}, {"", TRevisionState::Superseded}};
    for (const auto& c : cases) EXPECT_EQ(c.State, RevisionStateFromText(c.Text)) << c.Text;
}

TEST(LifeCycleManagerRoutines, TimesConvertWithTheRulesOfTheirOwnDate) {
    // Sets a known zone, so the offsets expected below do not depend on the machine.
    test::TZoneGuard zone(test::kCentralEuropeanZone);
    // 2024-07-01 12:00 local is summer time (UTC+2), 2024-01-15 12:00 winter time (UTC+1),
    // whatever the season of the clock.
    TDateTime summer = EncodeDate(2024, 7, 1) + 0.5;
    TDateTime winter = EncodeDate(2024, 1, 15) + 0.5;
    // A TDateTime counts days, so adding 0.5 means noon and one hour is 1.0 / 24. Noon in July
    // becomes 10:00 UTC and noon in January 11:00 UTC; the tolerance of 1e-9 days is less than a
    // tenth of a millisecond.
    EXPECT_NEAR(summer - 2.0 / 24, LocalTimeToUTC(summer), 1e-9);
    EXPECT_NEAR(winter - 1.0 / 24, LocalTimeToUTC(winter), 1e-9);
    EXPECT_NEAR(summer, UTCToLocalTime(LocalTimeToUTC(summer)), 1e-9);
    // Here the winter value is read as UTC, so 12:00 becomes 13:00 local time.
    EXPECT_NEAR(winter + 1.0 / 24, UTCToLocalTime(winter), 1e-9);
}

}  // namespace
