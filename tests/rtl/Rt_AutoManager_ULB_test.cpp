#include "rtl/Rt_AutoManager_ULB.h"

#include "rtl/Rt_ManualManager_ULB.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/Rt_ManagerCallData.h"
#include "platform/win/MessageQueue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RecordingCaller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TRecordingCaller;
using M = TAutoManager_ULB;

// A record of the module's own class.
template <class TRecord>
ComPtr<IPRT_Object> OwnRecord(M&) {
    return NewPortalObject<TRecord>().template As<IPRT_Object>();
}

ComPtr<IInterfaceList> ListOf(IUnknown* item) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(item);
    return list;
}

TEST(AutoManagerULBCompletions, WithoutTheLibraryEverythingIsNilAndNothingIsSent) {
    velmora::test::TTempFolder folder;
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath,
                                           folder.File("libvelmora-portalcache.so"));
    auto manager = MakeInterfaced<TManualManager_ULB>();
    auto caller = MakeInterfaced<TRecordingCaller>(manager.Get());
    EXPECT_FALSE(manager->IsCacheReady());
    EXPECT_EQ(0, manager->IsSignedIn());
    ComPtr<IULB_ClassInfo> snapshot;
    manager->GetClassInfo(snapshot);
    EXPECT_FALSE(snapshot);
    ComPtr<IULB_Category> category;
    manager->NewCategory(category);
    EXPECT_FALSE(category);
    ComPtr<IULB_Workspace> workspace;
    manager->GetWorkspace(WideString("{W}"), workspace);
    EXPECT_FALSE(workspace);
    ComPtr<IPRT_Object> own = OwnRecord<TULB_Category>(*manager);
    ComPtr<IInterfaceList> context = NewInterfaceList();
    EXPECT_FALSE(manager->AddCategories(true, ListOf(own.Get()).Get(), caller.Get(), context.Get()));
    EXPECT_FALSE(manager->DeleteCategories(true, WideString("{C}"), caller.Get(), context.Get()));
    EXPECT_FALSE(manager->GetAllWorkspaces(caller.Get(), context.Get()));
    EXPECT_EQ(0, context->GetCount());
    velmora::win::ProcessMessages();
    EXPECT_EQ(0u, caller->Count());
    velmora::portal::ResetPortalCacheLibrary();
    manager->DisconnectAll();
}

TEST(AutoManagerULBCompletions, OddAnswersReachTheRequesterOrNobodyWithoutHarm) {
    auto manager = MakeInterfaced<TAutoManager_ULB>();
    auto caller = MakeInterfaced<TRecordingCaller>(manager.Get());
    ComPtr<IInterfaceList> callData;
    ASSERT_TRUE(manager->AddCallerToCallData(callData, caller.Get()));
    WideString text("Done");

    // No result at all: delivered, and the checks answer failure.
    M::OnAddBomItems(manager->CompletionOwner(), text.c_bstr(), nullptr, callData.Get());
    ASSERT_EQ(1u, caller->Count());
    ComPtr<IResult_AddUpdateList> result;
    caller->As<IPortalNotification_AddULB_BomItems>(0)->GetResult(result.Put());
    EXPECT_FALSE(result);
    EXPECT_FALSE(AddUpdateSucceeded(result.Get()));

    // More records than were sent, the first of them failed: answered as a failure.
    ComPtr<IResult_AddUpdateList> odd = NewPortalObject<TResult_AddUpdateList>();
    odd->SetSuccess(1);
    for (int i = 0; i < 3; ++i) {
        auto entry = NewPortalObject<TResult_AddUpdate>();
        entry->SetSuccess(i == 0 ? 0 : 1);
        entry->SetGUID(WideString("{G}").c_bstr());
        odd->Add(entry.Get());
    }
    M::OnUpdateBomItems(manager->CompletionOwner(), text.c_bstr(), odd.Get(), callData.Get());
    ASSERT_EQ(2u, caller->Count());
    caller->As<IPortalNotification_UpdateULB_BomItems>(1)->GetResult(result.Put());
    EXPECT_FALSE(AddUpdateSucceeded(result.Get()));

    // Nobody to deliver to: no call data, call data without a caller, another manager's owner.
    ComPtr<IInterfaceList> noCaller = NewInterfaceList();
    noCaller->Add(MakeInterfaced<TDataWrapper>(WideString("A"), nullptr, WideString("1")).Get());
    auto other = MakeInterfaced<TAutoManager_ULB>();
    M::OnDeleteBomItems(manager->CompletionOwner(), text.c_bstr(), nullptr, nullptr);
    M::OnDeleteBomItems(manager->CompletionOwner(), text.c_bstr(), nullptr, noCaller.Get());
    M::OnDeleteBomItems(other->CompletionOwner(), text.c_bstr(), nullptr, callData.Get());
    M::OnGetAllWorkspaces(nullptr, text.c_bstr(), nullptr, callData.Get());
    EXPECT_EQ(2u, caller->Count());
    caller->Disconnect();
}

}  // namespace
