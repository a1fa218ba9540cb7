/*
 * Exercises named callers, the manager that registers them, and the notifications that pass
 * between them. A caller built with a manager tries to register itself there under its name. A
 * notification then goes out through Notify, DispatchToCaller, BroadcastNotification or
 * DeliverCompletion, and ends in the receiving caller's DoHandleNotification, which the test
 * callers override to record it. A registered caller and its manager hold references to each
 * other, so tests disconnect or break the cycle by hand before their pointers go. The later tests
 * cover completions addressed to a manager that may already be freed, and the last one checks
 * generated caller names under a virtual clock and a fixed time zone.
 */
#include "rtl/Rt_PortalCaller.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Clock.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// An interface that nothing here implements, so asking a notification for it must give null.
struct IManagerOfNothing : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{0F6A3C55-7B1E-4D2A-9C84-E5B3A1D2F790}");
};

// A caller that records what reaches it and may act on it.
class TActingCaller : public TPortalCaller {
public:
    using TPortalCaller::TPortalCaller;
    std::vector<std::string> Received;
    // Optional hook, run after the name is recorded. A hook that throws therefore still leaves its
    // notification in Received, which the failure tests count on.
    std::function<void()> OnReceive;

protected:
    void DoHandleNotification(IPortalNotification* Notification) override {
        WideString name;
        // A failed GetName raises here, so no name is recorded and the hook does not run.
        OleCheck(Notification->GetName(name.Put()));
        Received.push_back(name.ToUtf8());
        if (OnReceive) OnReceive();
    }
};

// Registered callers and their manager hold each other, as an owner that forgets to disconnect
// would leave them: every test lets go of its manager's callers on the way out.
class TDisconnectAllAtEnd {
public:
    // Holds a plain reference and adds nothing to the manager's count. Declare it after the
    // manager's ComPtr: locals are destroyed in reverse order, so DisconnectAll then runs while
    // the manager is still alive.
    explicit TDisconnectAllAtEnd(TPortalCallManager& Manager) : FManager(Manager) {}
    ~TDisconnectAllAtEnd() { FManager.DisconnectAll(); }
    TDisconnectAllAtEnd(const TDisconnectAllAtEnd&) = delete;
    TDisconnectAllAtEnd& operator=(const TDisconnectAllAtEnd&) = delete;

private:
    TPortalCallManager& FManager;
};

// With a manager given, construction also tries to register the caller. A refused name raises
// nothing; it shows only in IsRegistered and in a null manager. Pass nullptr for a caller that
// belongs nowhere.
ComPtr<TActingCaller> NewCaller(const char* name, IPortalCallManager* manager) {
    return MakeInterfaced<TActingCaller>(WideString(name), manager);
}

ComPtr<IPortalNotification> NewNotification(const char* name, IInterfaceList* data = nullptr) {
    return MakeInterfaced<TPortalNotification>(WideString(name), data);
}

// GetManager answers S_OK for an unregistered caller too, so the returned pointer and not the code
// tells whether there is a manager.
ComPtr<IPortalCallManager> ManagerOf(TPortalCaller* caller) {
    ComPtr<IPortalCallManager> manager;
    EXPECT_EQ(S_OK, caller->GetManager(manager.Put()));
    return manager;
}

// Gives the names in list order, spelled as they were registered and not folded, so tests can
// check position and spelling at once.
std::vector<std::string> RegisteredNames(const TPortalCallManager& manager) {
    std::vector<std::string> names;
    for (int i = 0; i < manager.Count(); ++i) {
        WideString name;
        manager.GetCaller(i)->GetName(name.Put());
        names.push_back(name.ToUtf8());
    }
    return names;
}

// The cases build on each other: an accepted name stays taken although its local caller pointer
// ends with the loop pass, because the manager holds the caller. That is why the fifth case
// clashes with the second.
TEST(PortalCallManager, RegistersCallersByNameWithTheLettersAToZFolded) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto first = NewCaller("TFrame20070305T140307.250", manager.Get());
    EXPECT_EQ(manager.Get(), static_cast<TPortalCallManager*>(ManagerOf(first.Get()).Get()));

    struct {
        const char* Name;
        bool Registered;
    } cases[] = {
        {"TFRAME20070305t140307.250", false},  // differs in A-Z case only: taken
        {"TFrame20070305T140307.251", true},
        {"Ärger", true},
        {"ärger", true},  // accented letters fold to nothing
        {"tframe20070305T140307.251", false},
    };
    for (const auto& c : cases) {
        auto caller = NewCaller(c.Name, manager.Get());
        EXPECT_EQ(c.Registered, bool(ManagerOf(caller.Get()))) << c.Name;
        EXPECT_EQ(c.Registered, caller->IsRegistered()) << c.Name;
    }
    EXPECT_EQ((std::vector<std::string>{"TFrame20070305T140307.250", "TFrame20070305T140307.251", "Ärger", "ärger"}),
              RegisteredNames(*manager));

    // Starts at a value no lookup returns, so the -1 after a miss must have been written by the
    // call.
    int index = -2;
    EXPECT_FALSE(manager->IndexOfName(WideString("öRGER"), index));
    EXPECT_EQ(-1, index);
    // Matches "Ärger" at index 2: the first letter is the same character and RGER folds onto rger.
    // The lookup of "öRGER" above fails on its first letter alone.
    EXPECT_TRUE(manager->IndexOfName(WideString("ÄRGER"), index));
    EXPECT_EQ(2, index);
    EXPECT_TRUE(manager->IndexOfName(WideString("tframe20070305t140307.251"), index));
    EXPECT_EQ(1, index);
}

// The second caller's name differs from the first's only in case, so it is refused and ends up
// without a manager. Its Notify still succeeds as a call and reports non-delivery through the
// flag.
TEST(PortalCallManager, AnUnregisteredCallerIsNotDeliveredTo) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto owner = NewCaller("Same", manager.Get());
    auto second = NewCaller("same", manager.Get());
    ASSERT_FALSE(ManagerOf(second.Get()));

    // Preset to true, so the false checked below must come from Notify. The same preset is used
    // wherever a test expects non-delivery.
    bool delivered = true;
    EXPECT_EQ(S_OK, second->Notify(NewNotification("x").Get(), &delivered));
    EXPECT_FALSE(delivered);

    // Nil notification, even to a registered caller.
    delivered = true;
    EXPECT_EQ(S_OK, owner->Notify(nullptr, &delivered));
    EXPECT_FALSE(delivered);

    EXPECT_EQ(S_OK, owner->Notify(NewNotification("done").Get(), &delivered));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(std::vector<std::string>{"done"}, owner->Received);
    EXPECT_TRUE(second->Received.empty());
}

// The manager uses the name only to decide whether to deliver; the receiver is the object passed
// in. "OWNER" folds onto the registered "Owner", so the unregistered object gets the notification
// and the registered one hears nothing.
TEST(PortalCallManager, DispatchCallsTheObjectPassedInWhenItsNameIsRegistered) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto registered = NewCaller("Owner", manager.Get());
    auto impostor = NewCaller("OWNER", nullptr);

    bool delivered = false;
    EXPECT_EQ(S_OK, manager->DispatchToCaller(impostor.Get(), NewNotification("n").Get(), &delivered));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(std::vector<std::string>{"n"}, impostor->Received);
    EXPECT_TRUE(registered->Received.empty());

    struct {
        IPortalCaller* Caller;
        bool WithNotification;
    } undelivered[] = {{nullptr, true}, {registered.Get(), false}};
    for (const auto& c : undelivered) {
        delivered = true;
        // The temporary notification lives until the end of the full expression, so the raw
        // pointer from Get() stays valid for the whole call.
        EXPECT_EQ(S_OK, manager->DispatchToCaller(c.Caller, c.WithNotification ? NewNotification("m").Get() : nullptr,
                                                  &delivered));
        EXPECT_FALSE(delivered);
    }
    auto stranger = NewCaller("Stranger", nullptr);
    delivered = true;
    EXPECT_EQ(S_OK, manager->DispatchToCaller(stranger.Get(), NewNotification("m").Get(), &delivered));
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(stranger->Received.empty());
}

// An exception thrown by the receiver stops at HandleNotification and becomes E_UNEXPECTED.
// DispatchToCaller and Notify pass that code on, and the delivered flag is not set to true.
TEST(PortalCallManager, AFailingReceiverBecomesAFailureCode) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto caller = NewCaller("Failing", manager.Get());
    caller->OnReceive = [] { throw Exception("receiver broke"); };
    EXPECT_EQ(E_UNEXPECTED, caller->HandleNotification(NewNotification("n").Get()));
    bool delivered = false;
    EXPECT_EQ(E_UNEXPECTED, manager->DispatchToCaller(caller.Get(), NewNotification("n").Get(), &delivered));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(E_UNEXPECTED, caller->Notify(NewNotification("n").Get(), &delivered));
}

TEST(PortalCallManager, DisconnectUnregistersOnceAndBreaksTheCycle) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto caller = NewCaller("A", manager.Get());
    auto other = NewCaller("B", manager.Get());
    // Taken with both callers registered. Each registered caller holds one reference to the
    // manager, so disconnecting one must lower the count by exactly one.
    const LONG managerRefs = manager->RefCount();

    EXPECT_EQ(S_OK, caller->Disconnect());
    EXPECT_FALSE(ManagerOf(caller.Get()));
    EXPECT_EQ(std::vector<std::string>{"B"}, RegisteredNames(*manager));
    EXPECT_EQ(managerRefs - 1, manager->RefCount());
    // Only the test's own pointer is left: the reference held by the manager's list went with the
    // entry.
    EXPECT_EQ(1, caller->RefCount());

    // Nothing more happens on a second disconnect or on one of a caller never registered.
    EXPECT_EQ(S_OK, caller->Disconnect());
    EXPECT_EQ(S_OK, NewCaller("Loose", nullptr)->Disconnect());
    EXPECT_EQ(std::vector<std::string>{"B"}, RegisteredNames(*manager));

    // A new caller may take the freed name.
    auto again = NewCaller("a", manager.Get());
    EXPECT_TRUE(again->IsRegistered());
}

TEST(PortalCallManager, UnregisterGoesByNameAndLeavesTheListWhenTheNameIsUnknown) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto caller = NewCaller("First", manager.Get());
    // The returned pointer is dropped at once; from here on this caller lives only through the
    // manager's list.
    NewCaller("Second", manager.Get());

    bool removed = true;
    EXPECT_EQ(S_OK, manager->UnregisterCaller(NewCaller("Third", nullptr).Get(), &removed));
    EXPECT_FALSE(removed);
    EXPECT_EQ((std::vector<std::string>{"First", "Second"}), RegisteredNames(*manager));

    // Another object of the registered name removes the entry of the registered one.
    EXPECT_EQ(S_OK, manager->UnregisterCaller(NewCaller("FIRST", nullptr).Get(), &removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(std::vector<std::string>{"Second"}, RegisteredNames(*manager));
    bool delivered = true;
    // The first caller never asked to be removed, yet it gets nothing any more, because its entry
    // was taken out under its name by another object.
    caller->Notify(NewNotification("late").Get(), &delivered);
    EXPECT_FALSE(delivered);
}

// A rename carries the existing entry along: the new name is found and the old one is gone,
// without registering again.
TEST(PortalCallManager, SetNameMovesTheRegistrationToTheNewName) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto caller = NewCaller("Old", manager.Get());
    EXPECT_EQ(S_OK, caller->SetName(WideString("New").c_bstr()));
    int index = -1;
    EXPECT_TRUE(manager->IndexOfName(WideString("new"), index));
    EXPECT_FALSE(manager->IndexOfName(WideString("Old"), index));
    // A refused caller can register after taking a free name.
    auto refused = NewCaller("NEW", manager.Get());
    ASSERT_FALSE(refused->IsRegistered());
    // Renaming an unregistered caller does not register it. The explicit RegisterCaller below
    // does, as its added flag shows.
    refused->SetName(WideString("Other").c_bstr());
    bool added = false;
    EXPECT_EQ(S_OK, manager->RegisterCaller(refused.Get(), &added));
    EXPECT_TRUE(added);
    EXPECT_TRUE(refused->IsRegistered());
}

// The call data list is created only on the first success. A stranger or a null caller leaves a
// null list null and an existing list at its length.
TEST(PortalCallManager, CallDataGetsTheCallerOnlyWhenItIsRegistered) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto caller = NewCaller("Requester", manager.Get());
    auto stranger = NewCaller("Stranger", nullptr);

    ComPtr<IInterfaceList> callData;
    EXPECT_FALSE(manager->AddCallerToCallData(callData, stranger.Get()));
    EXPECT_FALSE(callData);
    EXPECT_FALSE(manager->AddCallerToCallData(callData, nullptr));
    EXPECT_FALSE(callData);

    EXPECT_TRUE(manager->AddCallerToCallData(callData, caller.Get()));
    ASSERT_TRUE(callData);
    EXPECT_EQ(1, callData->GetCount());

    // A list passed in stays the same object, one item longer, each time.
    IInterfaceList* same = callData.Get();
    EXPECT_TRUE(manager->AddCallerToCallData(callData, caller.Get()));
    EXPECT_EQ(same, callData.Get());
    EXPECT_EQ(2, callData->GetCount());
    EXPECT_FALSE(manager->AddCallerToCallData(callData, stranger.Get()));
    EXPECT_EQ(2, callData->GetCount());
}

// The search passes over items that are not callers and stops at the first one that is. If that
// caller is not registered the result is a miss, even when a registered caller follows it in the
// list.
TEST(PortalCallManager, OnlyTheFirstCallerItemOfTheCallDataIsConsidered) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto first = NewCaller("First", manager.Get());
    auto second = NewCaller("Second", manager.Get());
    auto value = MakeInterfaced<TPortalNotification>(WideString("not a caller"), nullptr);

    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(static_cast<IPortalNotification*>(value.Get()));
    list->Add(static_cast<IPortalCaller*>(first.Get()));
    list->Add(static_cast<IPortalCaller*>(second.Get()));

    ComPtr<IPortalCaller> found;
    EXPECT_TRUE(manager->FindCallerInCallData(list.Get(), found));
    EXPECT_EQ(static_cast<IPortalCaller*>(first.Get()), found.Get());

    first->Disconnect();
    // Preset to the second caller, which is still registered. The null afterwards shows both that
    // a miss clears the result and that the search did not go on past the disconnected first
    // caller.
    found = static_cast<IPortalCaller*>(second.Get());
    EXPECT_FALSE(manager->FindCallerInCallData(list.Get(), found));
    EXPECT_FALSE(found);

    ComPtr<IInterfaceList> noCaller = NewInterfaceList();
    noCaller->Add(static_cast<IPortalNotification*>(value.Get()));
    EXPECT_FALSE(manager->FindCallerInCallData(noCaller.Get(), found));
    EXPECT_FALSE(manager->FindCallerInCallData(nullptr, found));

    // A caller registered with another manager is not found here.
    auto elsewhere = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectElsewhere(*elsewhere);
    auto foreign = NewCaller("Foreign", elsewhere.Get());
    ComPtr<IInterfaceList> foreignList = NewInterfaceList();
    foreignList->Add(static_cast<IPortalCaller*>(foreign.Get()));
    EXPECT_FALSE(manager->FindCallerInCallData(foreignList.Get(), found));
}

TEST(PortalCallManager, BroadcastReachesTheCallersRegisteredAtItsStartInOrder) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    // With no caller registered, a broadcast does nothing and raises nothing.
    manager->BroadcastNotification(NewNotification("nobody").Get());

    std::vector<std::string> order;
    auto a = NewCaller("A", manager.Get());
    auto b = NewCaller("B", manager.Get());
    auto c = NewCaller("C", manager.Get());
    ComPtr<TActingCaller> late;
    // The hook changes the registry in the middle of the broadcast. Walking the live list by index
    // would give A, C, D: after B goes, C sits at index 1 and the new D at index 2. The expected
    // A, C needs the set of receivers fixed at the start, and a check that each is still
    // registered when its turn comes.
    a->OnReceive = [&] {
        order.push_back("A");
        // Changes made by a receiver: B goes, D comes; neither is told of this broadcast.
        b->Disconnect();
        late = NewCaller("D", manager.Get());
    };
    b->OnReceive = [&] { order.push_back("B"); };
    c->OnReceive = [&] { order.push_back("C"); };

    manager->BroadcastNotification(NewNotification("refresh").Get());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), order);
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->Received.empty());
}

// Unlike DispatchToCaller, a broadcast lets the receiver's exception through to its caller. A has
// been told by then and stays told, B recorded the name before its hook threw, and C is never
// reached.
TEST(PortalCallManager, AFailingReceiverStopsTheBroadcastWithItsFailure) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto a = NewCaller("A", manager.Get());
    auto b = NewCaller("B", manager.Get());
    auto c = NewCaller("C", manager.Get());
    b->OnReceive = [] { throw Exception("second receiver broke"); };
    EXPECT_THROW(manager->BroadcastNotification(NewNotification("refresh").Get()), Exception);
    EXPECT_EQ(std::vector<std::string>{"refresh"}, a->Received);
    EXPECT_EQ(std::vector<std::string>{"refresh"}, b->Received);
    EXPECT_TRUE(c->Received.empty());
}

TEST(PortalCallManager, DisconnectAllBreaksEveryCycleSoTheManagerCanGo) {
    // Declared outside the block so that both callers outlive the manager and their own counts can
    // be checked once it is gone.
    ComPtr<TActingCaller> a, b;
    {
        auto manager = MakeInterfaced<TPortalCallManager>();
        a = NewCaller("A", manager.Get());
        b = NewCaller("B", manager.Get());
        // One reference from the local pointer and one from each of the two registered callers.
        // After DisconnectAll only the local one remains, so the end of the block frees the
        // manager.
        EXPECT_EQ(3, manager->RefCount());
        manager->DisconnectAll();
        EXPECT_EQ(0, manager->Count());
        EXPECT_EQ(1, manager->RefCount());
        EXPECT_FALSE(a->IsRegistered());
        EXPECT_FALSE(b->IsRegistered());
    }
    EXPECT_EQ(1, a->RefCount());
    EXPECT_EQ(1, b->RefCount());

    // A manager released while callers are registered lives on through them; the last
    // Disconnect frees it.
    TPortalCallManager* raw = NewInterfaced<TPortalCallManager>();
    ComPtr<IPortalCallManager> held(raw);
    auto c = NewCaller("C", raw);
    // From here only the registered caller keeps the manager alive. The raw pointer must not be
    // used after the Disconnect below, which drops that last reference.
    held = nullptr;
    EXPECT_TRUE(c->IsRegistered());
    c->Disconnect();
    EXPECT_FALSE(c->IsRegistered());
    EXPECT_EQ(1, c->RefCount());
}

TEST(PortalCallManager, DestructionEmptiesTheListEvenOfCallersThatLetGoOfTheManager) {
    // Built without a manager and registered by hand below, so this test covers RegisterCaller
    // apart from the registration done in the constructor.
    auto caller = NewCaller("A", nullptr);
    {
        auto manager = MakeInterfaced<TPortalCallManager>();
        bool added = false;
        manager->RegisterCaller(caller.Get(), &added);
        ASSERT_TRUE(added);
        // The caller drops its side of the cycle: the manager's destructor still runs and must
        // not spin on an entry that Disconnect cannot remove.
        caller->SetManager(nullptr);
        // One reference is the test's and one the manager's list's. The caller has let go of the
        // manager, but its entry is still there for the destructor to release, which brings the
        // count back to 1.
        EXPECT_EQ(2, caller->RefCount());
    }
    EXPECT_EQ(1, caller->RefCount());
}

// A notification kind made with the generators: one payload with a getter, one kept without.
#define VELMORA_TEST_PAYLOADS(G, N, ...) \
    G(__VA_ARGS__, Items, InterfaceList) \
    N(__VA_ARGS__, Hidden, InterfaceList)
// The payload order here is also the order of the trailing arguments to DeliverCompletion: Items
// first, then Hidden. Only Items gets a getter, GetItems.
VELMORA_NOTIFICATION_INTERFACE(TestKind, "{6B1C1F0E-2D4A-4C7B-9E3F-0A5D8C2E7B41}", VELMORA_TEST_PAYLOADS)
VELMORA_NOTIFICATION_CLASS(TestKind, VELMORA_TEST_PAYLOADS)
VELMORA_NOTIFICATION_DEFINITIONS(TestKind, VELMORA_TEST_PAYLOADS)
// The generators' IID constant, which nothing else here needs.
[[maybe_unused]] constexpr const GUID& TestKindIID = IID_IPortalNotification_TestKind;

// A null payload with a type: where an argument's type is deduced this gives IInterfaceList*,
// while a bare nullptr would give std::nullptr_t.
IInterfaceList* const None = nullptr;

// Keeps the notifications themselves, so a test can query their interfaces later. A kept
// completion holds its call data, which holds this caller, so Kept must be cleared by hand or that
// cycle is never freed.
class TKeepingCaller : public TPortalCaller {
public:
    using TPortalCaller::TPortalCaller;
    std::vector<ComPtr<IPortalNotification>> Kept;

protected:
    void DoHandleNotification(IPortalNotification* Notification) override { Kept.emplace_back(Notification); }
};

TEST(PortalCallManager, ACompletionReachesTheFirstCallerRegisteredWithItsOwner) {
    // No disconnect guard here: this manager is released before the test ends, and the guard would
    // be left with a reference to a freed object. The test disconnects the caller itself.
    auto manager = MakeInterfaced<TPortalCallManager>();
    auto other = MakeInterfaced<TPortalCallManager>();
    auto caller = MakeInterfaced<TKeepingCaller>(WideString("Requester"), manager.Get());
    ComPtr<IInterfaceList> callData;
    ASSERT_TRUE(manager->AddCallerToCallData(callData, caller.Get()));
    ComPtr<IInterfaceList> items = NewInterfaceList(), hidden = NewInterfaceList();
    WideString text("Cache results");

    // A static call: the manager is named only by the owner value, so a completion can be
    // delivered without holding a reference to the manager.
    TPortalCallManager::DeliverCompletion<TPortalNotification_TestKind>(manager->CompletionOwner(), text.c_bstr(),
                                                                        callData.Get(), items.Get(), hidden.Get());
    ASSERT_EQ(1u, caller->Kept.size());
    ComPtr<IPortalNotification_TestKind> own = caller->Kept[0].As<IPortalNotification_TestKind>();
    ASSERT_TRUE(own);
    ComPtr<IInterfaceList> got;
    EXPECT_EQ(S_OK, own->GetItems(got.Put()));
    // The payload must be the very list passed in, not a copy with the same items; the call data
    // is compared by address in the same way below.
    EXPECT_EQ(items.Get(), got.Get());
    WideString name;
    own->GetName(name.Put());
    EXPECT_EQ(text, name);
    EXPECT_EQ(S_OK, own->GetData(got.Put()));
    EXPECT_EQ(callData.Get(), got.Get());
    EXPECT_FALSE(caller->Kept[0].As<IManagerOfNothing>());

    // Not for this owner, no owner, no call data: nobody is told.
    struct {
        void* Owner;
        IInterfaceList* CallData;
    } const dropped[] = {
        {other->CompletionOwner(), callData.Get()}, {nullptr, callData.Get()}, {manager->CompletionOwner(), nullptr}};
    for (const auto& d : dropped)
        TPortalCallManager::DeliverCompletion<TPortalNotification_TestKind>(d.Owner, text.c_bstr(), d.CallData,
                                                                            items.Get(), None);
    EXPECT_EQ(1u, caller->Kept.size());

    // After the caller disconnected, and after the manager is gone, the completion is dropped
    // without touching the manager.
    caller->Disconnect();
    // Read while the manager still exists. After the next line the value can only be compared, not
    // followed.
    void* owner = manager->CompletionOwner();
    manager = nullptr;
    TPortalCallManager::DeliverCompletion<TPortalNotification_TestKind>(owner, text.c_bstr(), callData.Get(), None,
                                                                        None);
    EXPECT_EQ(1u, caller->Kept.size());
    // The kept notification holds the call data, and so the caller.
    caller->Kept.clear();
}

// Delivery goes by the name registered with the owner, not by what the caller answers for its
// manager: a caller of another module may keep none, a name may live in two managers, and a
// caller renamed while its request is out is found under its new name.
TEST(PortalCallManager, ACompletionGoesToTheFirstCallerItemByItsRegisteredName) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    auto other = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager), disconnectOther(*other);
    WideString text("Portal results");
    // Both payloads are null, since only who receives the completion matters in this test.
    auto deliver = [&](TPortalCallManager& owner, IInterfaceList* callData) {
        TPortalCallManager::DeliverCompletion<TPortalNotification_TestKind>(owner.CompletionOwner(), text.c_bstr(),
                                                                            callData, None, None);
    };
    auto listOf = [](std::initializer_list<TPortalCaller*> callers) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (TPortalCaller* caller : callers) list->Add(static_cast<IPortalCaller*>(caller));
        return list;
    };

    // Registered by name, but answering nil for its manager.
    auto foreign = MakeInterfaced<TKeepingCaller>(WideString("Foreign"), manager.Get());
    // Clears only the caller's own pointer. The manager's entry stays, and delivery goes by that
    // entry.
    foreign->SetManager(nullptr);
    deliver(*manager, listOf({foreign.Get()}).Get());
    EXPECT_EQ(1u, foreign->Kept.size());
    deliver(*other, listOf({foreign.Get()}).Get());
    EXPECT_EQ(1u, foreign->Kept.size());

    // One name in two managers: the owner's registry decides, and the item itself is told.
    auto here = MakeInterfaced<TKeepingCaller>(WideString("Twin"), manager.Get());
    auto there = MakeInterfaced<TKeepingCaller>(WideString("twin"), other.Get());
    // The list holds the caller registered with the other manager. This manager finds "twin" taken
    // by its own "Twin", so the name passes, and the object in the list is told instead of the one
    // in the registry.
    deliver(*manager, listOf({there.Get()}).Get());
    EXPECT_EQ(1u, there->Kept.size());
    EXPECT_TRUE(here->Kept.empty());

    // Renamed while the request is out: the registration holds the caller, found under its new name.
    auto renamed = MakeInterfaced<TKeepingCaller>(WideString("Before"), manager.Get());
    // Built before the rename, as call data sent along with a request would be. The list holds the
    // object and not its name, so the new name is the one looked up on delivery.
    ComPtr<IInterfaceList> inFlight = listOf({renamed.Get()});
    renamed->SetName(WideString("After").c_bstr());
    deliver(*manager, inFlight.Get());
    EXPECT_EQ(1u, renamed->Kept.size());
    // A caller of another name does not hear it.
    auto stranger = MakeInterfaced<TKeepingCaller>(WideString("Stranger"), nullptr);
    // The unregistered stranger comes first and ends the search, so the registered caller behind
    // it is not told either and its count stays at 1.
    deliver(*manager, listOf({stranger.Get(), renamed.Get()}).Get());
    EXPECT_TRUE(stranger->Kept.empty());
    EXPECT_EQ(1u, renamed->Kept.size());

    // Kept completions hold the lists that hold these callers; clearing them breaks the cycles
    // before the local pointers go.
    for (TKeepingCaller* caller : {foreign.Get(), here.Get(), there.Get(), renamed.Get()}) caller->Kept.clear();
}

// A manager freed while its requests are out: their completions reach nobody, and nothing of
// the freed manager is touched (the sanitizer build would see it).
TEST(PortalCallManager, CompletionsForAFreedManagerReachNobody) {
    // Has no manager at first and is registered by hand, so that it can later forget the manager
    // while its entry remains.
    auto caller = MakeInterfaced<TKeepingCaller>(WideString("Requester"), nullptr);
    void* owner = nullptr;
    ComPtr<IInterfaceList> callData;
    {
        auto manager = MakeInterfaced<TPortalCallManager>();
        bool added = false;
        manager->RegisterCaller(caller.Get(), &added);
        ASSERT_TRUE(added);
        ASSERT_TRUE(manager->AddCallerToCallData(callData, caller.Get()));
        owner = manager->CompletionOwner();
        // Gone by another way than its callers' Disconnect: the caller forgets it first.
        caller->SetManager(nullptr);
    }
    WideString text("Portal results");
    TPortalCallManager::DeliverCompletion<TPortalNotification_TestKind>(owner, text.c_bstr(), callData.Get(), None,
                                                                        None);
    EXPECT_TRUE(caller->Kept.empty());
}

// DeliverCompletion has no result code to report through, so the requester's exception reaches
// whoever delivers. The null name passed here arrives as an empty string.
TEST(PortalCallManager, AFailingRequesterMakesTheCompletionRaise) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto caller = MakeInterfaced<TActingCaller>(WideString("Requester"), manager.Get());
    caller->OnReceive = [] { throw Exception("cannot take it"); };
    ComPtr<IInterfaceList> callData;
    manager->AddCallerToCallData(callData, caller.Get());
    EXPECT_THROW(TPortalCallManager::DeliverCompletion<TPortalNotification_TestKind>(
                     manager->CompletionOwner(), nullptr, callData.Get(), None, None),
                 Exception);
    EXPECT_EQ(std::vector<std::string>{""}, caller->Received);
    caller->Disconnect();
}

TEST(PortalNotification, HoldsItsNameAndTheVeryContextList) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    auto notification = NewNotification("Cache results", list.Get());
    WideString name;
    ComPtr<IInterfaceList> data;
    EXPECT_EQ(S_OK, notification->GetName(name.Put()));
    EXPECT_EQ(S_OK, notification->GetData(data.Put()));
    EXPECT_EQ(WideString("Cache results"), name);
    EXPECT_EQ(list.Get(), data.Get());

    auto empty = NewNotification("", nullptr);
    // Preset to a list, so the null checked below must have been written by GetData.
    data = list;
    EXPECT_EQ(S_OK, empty->GetData(data.Put()));
    EXPECT_FALSE(data);
}

TEST(CallerNames, ClassNameAndLocalTimeStampUniqueEvenWithinOneMillisecond) {
    // The stamp in a caller name is local time, so both the zone and the clock are pinned to make
    // the expected text exact.
    velmora::test::TZoneGuard zone(velmora::test::kCentralEuropeanZone);
    // 2091-03-05 13:03:07.250 UTC is 14:03:07.250 in Central Europe; later than any name made before.
    velmora::win::TVirtualClockScope clock(1000000, 3823938187250);
    const std::string first = NewCallerName("TDesignLibraryForm").ToUtf8();
    EXPECT_EQ("TDesignLibraryForm20910305T140307.250", first);

    const std::string second = NewCallerName("TDesignLibraryForm").ToUtf8();
    const std::string third = NewCallerName("TDesignLibraryForm").ToUtf8();
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    // A position of 0 from rfind means the second name begins with the whole first one. As the two
    // differ, what keeps them apart is added after the stamp.
    EXPECT_EQ(0u, second.rfind("TDesignLibraryForm20910305T140307.250", 0));

    // Two windows of one class made in the same millisecond both get completions.
    auto manager = MakeInterfaced<TPortalCallManager>();
    TDisconnectAllAtEnd disconnectManager(*manager);
    auto a = MakeInterfaced<TActingCaller>(NewCallerName("TDialog"), manager.Get());
    auto b = MakeInterfaced<TActingCaller>(NewCallerName("TDialog"), manager.Get());
    EXPECT_TRUE(a->IsRegistered());
    EXPECT_TRUE(b->IsRegistered());

    // One millisecond on, the stamp alone is new again, so the name ends in .251 with nothing
    // added.
    clock.Advance(1);
    EXPECT_EQ("TDialog20910305T140307.251", NewCallerName("TDialog").ToUtf8());

    // The clock set back: names seen before are not handed out again.
    std::vector<std::string> names;
    // Three rounds over the same two milliseconds give six names, and those of the two dialogs
    // above make eight, all for one class. Remembering only the latest stamp would not be enough
    // to keep them apart.
    for (int i = 0; i < 3; ++i) {
        clock.SetUtcNowMs(3823938187250);
        names.push_back(NewCallerName("TDialog").ToUtf8());
        clock.SetUtcNowMs(3823938187251);
        names.push_back(NewCallerName("TDialog").ToUtf8());
    }
    names.push_back(a->Name().ToUtf8());
    names.push_back(b->Name().ToUtf8());
    std::sort(names.begin(), names.end());
    // Sorting puts equal names next to each other, so finding no adjacent pair proves that all
    // eight differ.
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
}

}  // namespace
