/*
 * Checks that a portal completion reaches the window whose caller made the request, and no other.
 * Each test creates windows, most of them against the fixture's one manager, which registers their
 * callers. Call data built for a caller is later completed, and a lookup in that manager decides
 * whether a handler runs. Windows are raw pointers that the test ends with Free(), and Manager's
 * count shows the registrations going with them.
 */
#include "rtl/Rt_PortalCallerForms.h"

#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTestClient;

// Keeps the name of every notification in order of arrival, so comparing the whole vector catches
// a stray or repeated delivery as well as a lost one.
class TWorkspacesDialog : public TPortalServerDialog {
public:
    TWorkspacesDialog(TComponent* owner, IPortalCallManager* manager) : TPortalServerDialog(owner, manager, TNew{}) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void HandleNotification(IPortalNotification* Notification) override {
        WideString name;
        Notification->GetName(name.Put());
        Received.push_back(name.ToUtf8());
    }
    std::vector<std::string> Received;
};
const TClassInfo TWorkspacesDialog::Class = ClassInfoOf<TWorkspacesDialog>("TWorkspacesDialog", &TPortalServerDialog::Class);

class PortalForms : public velmora::vcl::test::VclTest {
protected:
    PortalForms() : Manager(MakeInterfaced<TPortalCallManager>()) {}

    // What a request of a window's caller carries, and its completion as a completion routine
    // delivers it: to the requester found by name among the manager's registered callers.
    ComPtr<IInterfaceList> Request(const ComPtr<IPortalCaller>& caller) {
        // Starts null and is filled by AddCallerToCallData. The check is an EXPECT because a gtest
        // ASSERT cannot be used in a function that returns a value.
        ComPtr<IInterfaceList> data;
        EXPECT_TRUE(Manager->AddCallerToCallData(data, caller.Get()));
        return data;
    }
    void Complete(const ComPtr<IInterfaceList>& data, const char* text) {
        ComPtr<IPortalCaller> requester;
        // A requester that is not found ends the call without a test failure, which the
        // destroyed-dialog test depends on. Tests that expect delivery must therefore check what
        // the handler recorded.
        if (!TPortalCallManager::FindRequester(Manager->CompletionOwner(), data.Get(), requester)) return;
        ComPtr<TPortalNotification> notification = MakeInterfaced<TPortalNotification>(WideString(text), data.Get());
        ASSERT_EQ(S_OK, requester->HandleNotification(notification.Get()));
    }

    ComPtr<TPortalCallManager> Manager;
};

TEST_F(PortalForms, TwoDialogsOfOneClassEachReceiveOnlyTheirOwnCompletions) {
    auto* first = Create<TWorkspacesDialog>(nullptr, Manager.Get());
    auto* second = Create<TWorkspacesDialog>(nullptr, Manager.Get());
    EXPECT_EQ(2, Manager->Count());
    WideString a, b;
    first->Caller()->GetName(a.Put());
    second->Caller()->GetName(b.Put());
    // A find result of 0 means the name begins with the class name; the next check shows that the
    // full names still differ.
    EXPECT_EQ(0u, a.ToUtf8().find("TWorkspacesDialog"));
    EXPECT_NE(a, b);

    const ComPtr<IInterfaceList> toFirst = Request(first->Caller());
    const ComPtr<IInterfaceList> toSecond = Request(second->Caller());
    // Completed in the reverse order of the requests, so matching by order would put each text in
    // the wrong dialog.
    Complete(toSecond, "second");
    Complete(toFirst, "first");
    EXPECT_EQ(std::vector<std::string>{"first"}, first->Received);
    EXPECT_EQ(std::vector<std::string>{"second"}, second->Received);
    first->Free();
    second->Free();
    EXPECT_EQ(0, Manager->Count());
}

TEST_F(PortalForms, ACompletionForADestroyedDialogIsDroppedAndANewOneDoesNotReceiveIt) {
    auto* closed = Create<TWorkspacesDialog>(nullptr, Manager.Get());
    const ComPtr<IInterfaceList> pending = Request(closed->Caller());
    // Taken before Free(), since closed must not be used afterwards.
    ComPtr<IPortalCaller> kept = closed->Caller();  // held by the pending request, as the cache does
    closed->Free();
    // Opened before the late completion arrives, so a match on class alone would deliver it here.
    auto* opened = Create<TWorkspacesDialog>(nullptr, Manager.Get());
    Complete(pending, "late");
    EXPECT_TRUE(opened->Received.empty());
    // The caller kept alive by the request has forgotten its window: handing it the
    // notification directly reaches nothing.
    ComPtr<TPortalNotification> direct = MakeInterfaced<TPortalNotification>(WideString(u"direct"), nullptr);
    EXPECT_EQ(S_OK, kept->HandleNotification(direct.Get()));
    opened->Free();
}

TEST_F(PortalForms, AFrameMadeByThePlainConstructorHasNoCallerAndGoesWithoutADisconnect) {
    auto* plain = Create<TPortalServerFrame>(nullptr);
    EXPECT_FALSE(plain->Caller());
    // Free() has to work with a null caller too.
    plain->Free();
    auto* withCaller = Create<TPortalServerFrame>(nullptr, Manager.Get());
    ASSERT_TRUE(withCaller->Caller());
    EXPECT_EQ(1, Manager->Count());
    withCaller->Free();
    EXPECT_EQ(0, Manager->Count());
}

TEST_F(PortalForms, ThePanelFormsCallerReachesItsHandler) {
    ComPtr<TTestClient> client = MakeInterfaced<TTestClient>();
    // Set before the panel is created and cleared only after it is freed.
    SetClient(client.Get());
    struct TPanel : TPortalServerPanelForm {
        TPanel(IPortalCallManager* manager) : TPortalServerPanelForm(nullptr, manager, TNew{}) {}
        void HandleNotification(IPortalNotification*) override { ++Received; }
        int Received = 0;
    };
    auto* panel = Create<TPanel>(Manager.Get());
    // One round trip takes Received from 0 to exactly 1.
    Complete(Request(panel->Caller()), "done");
    EXPECT_EQ(1, panel->Received);
    panel->Free();
    EXPECT_EQ(0, Manager->Count());
    SetClient(nullptr);
}

}  // namespace
