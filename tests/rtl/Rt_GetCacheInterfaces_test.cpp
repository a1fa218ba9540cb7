/*
 * Checks how the portal cache library is found and how its exports are bound to getters. Inside
 * the host the library is only looked up among loaded modules, which the fixture imitates by
 * registering an in-process module with fake exports; outside it is loaded from an absolute path.
 * A library or export that is not there gives S_OK and a nil interface, while an export that fails
 * passes its failure on. The library setting is global to the process, so the tests that change it
 * reset it before they end.
 */
#include "rtl/Rt_GetCacheInterfaces.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/PortalCacheFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace velmora::portal;

// The whole name has to match apart from letter case. A longer name such as velmora-host2 and one
// with an extension such as velmora-host.exe are both refused.
TEST(PortalBinding, TheHostIsRecognisedByItsFileNameWithAToZFolded) {
    struct {
        const char* FileName;
        bool Host;
    } const cases[] = {
        {"velmora-host", true}, {"VELMORA-HOST", true}, {"Velmora-Host", true},
        {"velmora-host2", false}, {"velmora-host.exe", false}, {"ZQD.EXE", false}, {"zqd.exe", false},
        {"rtl_tests", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Host, IsHostExecutableName(c.FileName)) << c.FileName;
    // These tests do not run inside the host.
    EXPECT_FALSE(IsHostExecutable());
}

// In-process stand-ins of the library's exports, each answering what the test set.
HRESULT PortalExportResult = S_OK;
// Hands out nil whatever it answers, so the tests tell a call that reached this export from an
// absent library by the HRESULT alone.
HRESULT FakeGetPortal(IPortal** Portal) {
    *Portal = nullptr;
    return PortalExportResult;
}
int CacheExportCalls = 0;
HRESULT FakeGetCache(IUnknown** Cache) {
    // Counting is the only sign of a call here, since a nil cache with S_OK looks the same to the
    // caller as a missing export.
    ++CacheExportCalls;
    *Cache = nullptr;
    return S_OK;
}

class PortalBindingInTheHost : public ::testing::Test {
public:
    // Inside the host the library is only looked up among the modules already there.
    void SetUp() override {
        SetPortalCacheLibrary(TLibrarySearch::LookUpLoaded, "libbinding-test-portalcache.so");
        // The fakes read globals that outlive a test, so a failure set by one test has to be
        // cleared before the next.
        PortalExportResult = S_OK;
    }
    void TearDown() override {
        // FModule stays null if the test never called HostLoads. Otherwise the module must go, or
        // the next test would find the library already loaded.
        if (FModule) velmora::win::UnregisterInProcessModule(FModule);
        ResetPortalCacheLibrary();
    }
    // The host loads a library with these exports.
    void HostLoads(std::vector<velmora::win::TModuleExport> exports) {
        FModule = velmora::win::RegisterInProcessModule("libbinding-test-portalcache.so", std::move(exports));
    }

private:
    HMODULE FModule = nullptr;
};

TEST_F(PortalBindingInTheHost, NothingIsThereUntilTheHostHasLoadedTheLibrary) {
    ComPtr<IManualCache_ULB> ulb;
    ComPtr<IPortal> portal;
    // A library that is not loaded yet is no error: the getters answer S_OK and leave the
    // interface nil.
    EXPECT_EQ(S_OK, GetULBCache(ulb.Put()));
    EXPECT_EQ(S_OK, GetPortalInterface(portal.Put()));
    EXPECT_EQ(S_OK, GetPortalObject(portal.Put()));
    EXPECT_FALSE(ulb);
    EXPECT_FALSE(portal);

    PortalExportResult = E_ACCESSDENIED;
    // The getters have already looked for the library in vain. Registering it now shows that such
    // a miss is not remembered and the lookup is made again.
    HostLoads({{"GetPortal", reinterpret_cast<void*>(&FakeGetPortal)}});
    // Found now: its failure comes back as the getter's, and raised by the module's own getter.
    EXPECT_TRUE(FAILED(GetPortalInterface(portal.Put())));
    EXPECT_TRUE(FAILED(GetPortalObject(portal.Put())));
    EXPECT_THROW(BoundPortal(), Exception);
    PortalExportResult = S_OK;
    // A failed call is not remembered either: the export is asked again and its new answer comes
    // through.
    EXPECT_EQ(S_OK, GetPortalInterface(portal.Put()));
}

TEST_F(PortalBindingInTheHost, AMissingExportLeavesOnlyItsGetterNil) {
    CacheExportCalls = 0;
    void* proc = reinterpret_cast<void*>(&FakeGetCache);
    // GetCache_FIN is left out on purpose. One fake can serve both other caches because it only
    // writes a nil pointer.
    HostLoads({{"GetPortal", reinterpret_cast<void*>(&FakeGetPortal)},
               {"GetCache_ULB", proc},
               {"GetCache_PRT", proc}});
    ComPtr<IManualCache_ULB> ulb;
    ComPtr<IAutoCache_FIN> fin;
    ComPtr<IManualCache_PRT> prt;
    EXPECT_EQ(S_OK, GetULBCache(ulb.Put()));
    EXPECT_EQ(S_OK, GetPRTCache(prt.Put()));
    EXPECT_EQ(S_OK, GetFINCache(fin.Put()));
    EXPECT_EQ(S_OK, GetFINCache(fin.Put()));
    // One call for ULB and one for PRT. The two FIN requests add nothing, so a missing export is
    // not replaced by another cache's.
    EXPECT_EQ(2, CacheExportCalls);
    EXPECT_FALSE(fin);
    EXPECT_FALSE(BoundFINCache());
}

TEST(PortalBinding, OutsideTheHostTheLibraryIsLoadedByAbsolutePathOnly) {
    // A bare name is never searched for, and a missing file leaves every getter nil.
    for (const char* place : {PortalCacheLibraryName, "/nonexistent/libvelmora-portalcache.so"}) {
        SetPortalCacheLibrary(TLibrarySearch::LoadByPath, place);
        ComPtr<IManualCache_ULB> ulb;
        EXPECT_EQ(S_OK, GetULBCache(ulb.Put())) << place;
        EXPECT_FALSE(ulb) << place;
        EXPECT_FALSE(BoundPortal()) << place;
        EXPECT_FALSE(BoundFINCache()) << place;
        EXPECT_FALSE(BoundPRTCache()) << place;
    }
    ResetPortalCacheLibrary();
}

TEST(PortalBinding, TheLibraryAtItsPathIsBoundOnceAndStaysLoaded) {
    SetPortalCacheLibrary(TLibrarySearch::LoadByPath, velmora::test::PortalLibraryPath());
    ComPtr<IManualCache_ULB> first = BoundULBCache();
    ASSERT_TRUE(first);
    EXPECT_TRUE(BoundFINCache());
    EXPECT_TRUE(BoundPRTCache());
    EXPECT_TRUE(BoundPortal());
    ComPtr<IPortal> own;
    EXPECT_EQ(S_OK, GetPortalObject(own.Put()));
    EXPECT_TRUE(own);
    // The same interface every time; the library is never unloaded.
    EXPECT_EQ(first.Get(), BoundULBCache().Get());
    // The test's own interface is given up before the reset, so the check below does not depend on
    // a reference still held here.
    first = nullptr;
    ResetPortalCacheLibrary();
    // GetModuleHandle only finds modules that are already loaded and does not load one, so a
    // handle here means the library is still in the process.
    EXPECT_TRUE(GetModuleHandle(velmora::test::PortalLibraryPath().c_str()));
}

TEST(PortalBinding, TheDefaultPlaceIsBesideTheModule) {
    const std::string path = DefaultPortalCacheLibraryPath();
    const std::string own = velmora::win::ModuleFileName(velmora::win::ThisModule());
    ASSERT_FALSE(own.empty());
    // Adding 1 to rfind keeps the slash: a module at /opt/app/rtl_tests gives /opt/app/ plus the
    // library's name.
    EXPECT_EQ(own.substr(0, own.rfind('/') + 1) + "libvelmora-portalcache.so", path);
}

}  // namespace
