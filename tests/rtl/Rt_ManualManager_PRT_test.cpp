/*
 * Checks how contacts are looked up by GUID with and without a cache library, and how long the one
 * shared manager lives. GetManualManager_PRT hands out the same object until
 * ReleaseManualManager_PRT, or the module's release routines, let it go. That object outlives a
 * single test, so each test ends by releasing it and the next one starts with a new manager.
 */
#include "rtl/Rt_ManualManager_PRT.h"

#include "rtl/ModuleLifetime.h"
#include "tests/support/PortalCacheFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ManualManagerPRTWithoutLibrary, NotReadyAndNoContacts) {
    velmora::test::TTempFolder folder;
    // Nothing was written to the new folder, so this path cannot be loaded and the manager has to
    // work without a cache.
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath, folder.File("missing.so"));
    TManualManager_PRT* manager = GetManualManager_PRT();
    EXPECT_FALSE(manager->IsCacheReady());
    ComPtr<IPRT_Contact> contact;
    manager->GetContact(WideString("{5EED0500-0000-4000-8000-000000000001}"), contact);
    EXPECT_FALSE(contact);
    velmora::portal::ResetPortalCacheLibrary();
    ReleaseManualManager_PRT();
}

class ManualManagerPRT : public velmora::test::TPortalCacheFixture {
public:
    void TearDown() override {
        // The manager goes first, while what the base fixture set up is still in place.
        ReleaseManualManager_PRT();
        TPortalCacheFixture::TearDown();
    }
};

TEST_F(ManualManagerPRT, FindsContactsByGUID) {
    TManualManager_PRT* manager = GetManualManager_PRT();
    EXPECT_TRUE(manager->IsCacheReady());
    ComPtr<IPRT_Contact> contact;
    manager->GetContact(WideString(velmora::test::SeedUserGUID), contact);
    ASSERT_TRUE(contact);
    WideString guid;
    contact->GetGUID(guid.Put());
    EXPECT_EQ(WideString(velmora::test::SeedUserGUID), guid);
    // The pointer still holds the contact found above, so the check below also shows that a miss
    // clears it.
    manager->GetContact(WideString("{no such contact}"), contact);
    EXPECT_FALSE(contact);
}

std::vector<std::string>* ReleaseEvents = nullptr;
// The observer is a plain function and can capture nothing, so it reaches the test's list through
// ReleaseEvents. Events other than "release" are dropped, as is anything that arrives while the
// pointer is null.
void RecordRelease(const char* Event, const char* Name) {
    if (ReleaseEvents && std::string(Event) == "release") ReleaseEvents->push_back(Name);
}

TEST(ManualManagerPRTSingleton, OneManagerUntilTheHostShutsTheModuleDown) {
    TManualManager_PRT* first = GetManualManager_PRT();
    EXPECT_EQ(first, GetManualManager_PRT());
    EXPECT_TRUE(Supports<IManualManager_PRT>(static_cast<IAutoManager_PRT*>(first)));
    EXPECT_TRUE(Supports<IAutoManager_PRT>(static_cast<IAutoManager_PRT*>(first)));
    EXPECT_TRUE(Supports<IPortalCallManager>(static_cast<IAutoManager_PRT*>(first)));

    // A caller keeps the manager it registered with alive after the release.
    auto caller = MakeInterfaced<TPortalCaller>(WideString("Frame"), static_cast<IPortalCallManager*>(first));
    std::vector<std::string> released;
    ReleaseEvents = &released;
    velmora::SetUnitObserver(&RecordRelease);
    velmora::RunReleaseRoutines();
    // The observer is taken out before the pointer is cleared and before the local list it fills
    // goes out of scope.
    velmora::SetUnitObserver(nullptr);
    ReleaseEvents = nullptr;
    EXPECT_NE(released.end(), std::find(released.begin(), released.end(), "ReleaseManualManager_PRT"));

    EXPECT_TRUE(caller->IsRegistered());
    TManualManager_PRT* second = GetManualManager_PRT();
    // The caller still holds the first manager, so its address cannot have been reused and two
    // different pointers really mean two objects.
    EXPECT_NE(static_cast<IPortalCallManager*>(first), static_cast<IPortalCallManager*>(second));
    EXPECT_EQ(0, second->Count());
    caller->Disconnect();
    ReleaseManualManager_PRT();
}

}  // namespace
