#pragma once
// Tests of the module's portal-cache client against the portal-cache library stand-in: the
// module binds the library by absolute path from the build, each test gets a fresh store in its
// own folder with the seed records, the seed user signed in, a virtual clock and an empty
// message queue. Pump() delivers what the message loop has for the caller.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Modules.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManualManager_ULB.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velmora::test {

inline constexpr const char* PortalCacheLibraryPath = VELMORA_BINARY_DIR "/bin/libvelmora-portalcache.so";
// Records the stand-in's seed gives every new store.
inline constexpr const char* PortalSeedUser = "local.user@velmora.invalid";
inline constexpr const char* PortalSeedUserGUID = "5EED0500-0000-4000-8000-000000000001";
inline constexpr const char* PortalSeedWorkspaceGUID = "5EED0800-0000-4000-8000-000000000001";

// An export of the library beyond the four the module binds.
template <class I>
ComPtr<I> PortalCacheExport(const char* name) {
    HMODULE library = LoadLibrary(PortalCacheLibraryPath);
    auto proc = reinterpret_cast<HRESULT (*)(I**)>(GetProcAddress(library, name));
    if (!proc) throw std::runtime_error(std::string("the portal-cache library does not export ") + name);
    ComPtr<I> result;
    if (proc(result.Put()) != S_OK) throw std::runtime_error(std::string(name) + " failed");
    return result;
}

class TPortalCacheFixture : public ::testing::Test {
public:
    void SetUp() override {
        win::ResetMessageQueue();
        portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, PortalCacheLibraryPath);
        Control = PortalCacheExport<IPortalCacheControl>("GetPortalCacheControl");
        Hooks = PortalCacheExport<IPortalCacheTestHooks>("GetPortalCacheTestHooks");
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
        ASSERT_EQ(S_OK, portal::BoundPortal()->SignIn(WideString(PortalSeedUser).c_bstr(), &signedIn));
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
        Manager->DisconnectAll();
        TPortalCacheFixture::TearDown();
    }

    ComPtr<TManualManager_ULB> Manager;
    ComPtr<TRecordingCaller> Caller;
};

}  // namespace velmora::test
