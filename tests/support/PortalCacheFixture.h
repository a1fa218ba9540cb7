#pragma once
// Tests of the module's portal-cache client against the portal-cache library stand-in, reached
// as the library's own tests reach it: the module binds the library by absolute path from the
// build, each test gets a fresh store in its own folder with the seed records, the seed user
// signed in, a virtual clock and an empty message queue. Pump() delivers what the message loop
// has for the caller.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManualManager_ULB.h"
#include "tests/portalcache/PortalCacheTesting.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::test {

class TPortalCacheFixture : public ::testing::Test {
public:
    void SetUp() override {
        win::ResetMessageQueue();
        portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, PortalLibraryPath());
        Control = FromExport<IPortalCacheControl, TGetPortalCacheControlProc>("GetPortalCacheControl");
        Hooks = FromExport<IPortalCacheTestHooks, TGetPortalCacheTestHooksProc>("GetPortalCacheTestHooks");
        ASSERT_EQ(S_OK, Control->OpenStore(WideString(Folder.File("portal.db")).c_bstr(),
                                           PortalStoreCreate | PortalStoreSeed));
        SignIn();
    }
    void TearDown() override {
        Control->CloseStore();
        win::ResetMessageQueue();
        portal::ResetPortalCacheLibrary();
    }

    void SignIn() {
        TPortalBoolean signedIn = 0;
        ASSERT_EQ(S_OK, portal::BoundPortal()->SignIn(WideString(SeedUser).c_bstr(), &signedIn));
        ASSERT_EQ(1, signedIn);
    }
    void SignOut() { ASSERT_EQ(S_OK, portal::BoundPortal()->SignOut()); }
    // Everything the message loop has to deliver now.
    static void Pump() { win::ProcessMessages(); }
    int InFlight(const std::string& operation = {}) {
        int32_t count = -1;
        EXPECT_EQ(S_OK, Hooks->GetInFlight(WideString(operation).c_bstr(), &count));
        return count;
    }

    TTempFolder Folder;
    win::TVirtualClockScope Clock;
    ComPtr<IPortalCacheControl> Control;
    ComPtr<IPortalCacheTestHooks> Hooks;
};

// The same with a ULB manager and a caller registered with it.
class TULBManagerFixture : public TPortalCacheFixture {
public:
    void SetUp() override {
        TPortalCacheFixture::SetUp();
        Manager = MakeInterfaced<TManualManager_ULB>();
        Caller = MakeInterfaced<TRecordingCaller>(Manager.Get());
    }
    void TearDown() override {
        // What Caller kept holds its call data, and so Caller itself.
        Caller->Received.clear();
        Caller->OnReceive = nullptr;
        Manager->DisconnectAll();
        TPortalCacheFixture::TearDown();
    }

    ComPtr<TManualManager_ULB> Manager;
    ComPtr<TRecordingCaller> Caller;
};

}  // namespace velmora::test
