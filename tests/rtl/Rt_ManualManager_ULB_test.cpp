#include "rtl/Rt_ManualManager_ULB.h"

#include "tests/support/RecordingCaller.h"
#include "platform/win/MessageQueue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using velmora::test::TRecordingCaller;

TEST(ManualManagerULBWithoutLibrary, QueriesAreSkippedAndSaySo) {
    velmora::test::TTempFolder folder;
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath, folder.File("missing.so"));
    auto manager = MakeInterfaced<TManualManager_ULB>();
    auto caller = MakeInterfaced<TRecordingCaller>(manager.Get());
    auto stranger = MakeInterfaced<TRecordingCaller>(nullptr);
    IManualManager_ULB* queries = manager.Get();
    ComPtr<IInterfaceList> context = NewInterfaceList();
    WideString guid("{W}");
    EXPECT_EQ(S_FALSE, queries->GetCategoriesForWorkspace(guid.c_bstr(), caller.Get(), context.Get()));
    EXPECT_EQ(S_FALSE, queries->LockDocumentRevisions(1, 0, guid.c_bstr(), 45000, caller.Get(), context.Get()));
    EXPECT_EQ(S_FALSE, queries->GetAllCategoriesAndDocumentFolders(stranger.Get(), nullptr));
    EXPECT_EQ(S_FALSE, queries->GetAllCategoriesAndDocumentFolders(nullptr, nullptr));
    EXPECT_EQ(0, context->GetCount());
    velmora::win::ProcessMessages();
    EXPECT_EQ(0u, caller->Count());
    velmora::portal::ResetPortalCacheLibrary();
    manager->DisconnectAll();
}

}  // namespace
