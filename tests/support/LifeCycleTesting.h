#pragma once
// The lifecycle manager over a fresh portal-cache store: the module's instance bound to the
// stand-in library the test loaded, a registered requester, records added with Wait, and what
// the requester heard.
#include "src/model/LifeCycleManager.h"
#include "tests/portalcache/PortalCacheTesting.h"
#include "tests/support/ModuleServices.h"
#include "tests/support/RecordingCaller.h"

#include <string>
#include <vector>

namespace velmora::test {

class TLifeCycleCacheTest : public TPortalCacheTest {
public:
    void SetUp() override {
        TPortalCacheTest::SetUp();
        portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, PortalLibraryPath());
        Manager = LifeCycleManagerInstance();
        Caller = MakeInterfaced<TRecordingCaller>(Manager);
    }
    void TearDown() override {
        // What Caller kept holds its call data, and so Caller itself.
        Caller->Received.clear();
        Caller->Disconnect();
        // The manager, and what the test's frames and commands made beside it: a document manager
        // kept would have its requester registered with this manager, and the next test's
        // requests would go nowhere.
        ReleaseModuleServices();
        portal::ResetPortalCacheLibrary();
        TPortalCacheTest::TearDown();
    }

    // Adds one record with Wait and answers the GUID the store gave it (empty when it failed).
    template <class I>
    std::string Add(HRESULT (IManualCache_ULB::*AddKinds)(TPortalBoolean, IInterfaceList*, IInterfaceList*,
                                                          TPortalAddUpdateCallback, void*),
                    I* Record) {
        TRecorder recorder;
        EXPECT_EQ(S_OK, (ULB.Get()->*AddKinds)(1, ListOf({Record}).Get(), nullptr,
                                               TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
        if (recorder.Count() != 1) return {};
        auto entries = AddUpdateEntries(recorder.Last().Payload<IResult_AddUpdateList>());
        return entries.size() == 1 && entries[0].second ? entries[0].first : std::string();
    }
    template <class I>
    std::string Add(HRESULT (IManualCache_ULB::*AddKinds)(TPortalBoolean, IInterfaceList*, IInterfaceList*,
                                                          TPortalAddUpdateCallback, void*),
                    const ComPtr<I>& Record) {
        return Add(AddKinds, Record.Get());
    }
    template <class I>
    static void Set(I* Record, HRESULT (I::*Setter)(BSTR), const std::string& Value) {
        ASSERT_EQ(S_OK, (Record->*Setter)(WideString(Value).c_bstr()));
    }
    template <class I>
    static void Set(const ComPtr<I>& Record, HRESULT (I::*Setter)(BSTR), const std::string& Value) {
        Set(Record.Get(), Setter, Value);
    }

    std::string AddItem(const std::string& Id, const std::string& Workspace = SeedWorkspaceGUID) {
        ComPtr<IULB_DItem> item;
        ULB->NewDItem(item.Put());
        Set(item.Get(), &IULB_DItem::SetDItemId, Id);
        Set(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, Workspace);
        return Add(&IManualCache_ULB::AddDItems, item.Get());
    }

    // Pumps until the requester heard Count notifications or nothing is left to deliver.
    void Settle(size_t Count = 1) {
        for (int i = 0; i < 50 && Caller->Count() < Count; ++i) Pump();
        Pump();
    }
    ComPtr<ILifeCycleManagerNotification> Heard(size_t Index) const {
        return Caller->As<ILifeCycleManagerNotification>(Index);
    }
    bool Succeeded(size_t Index = 0) const {
        bool success = false;
        OleCheck(Heard(Index)->GetSuccess(&success));
        return success;
    }
    uint8_t Command(size_t Index = 0) const {
        uint8_t command = 0;
        OleCheck(Heard(Index)->GetCommandId(&command));
        return command;
    }
    std::vector<std::string> Ids(size_t Index = 0) const {
        auto notification = Heard(Index);
        int32_t count = 0;
        OleCheck(notification->GetIdCount(&count));
        std::vector<std::string> ids;
        for (int32_t i = 0; i < count; ++i) {
            WideString id;
            OleCheck(notification->GetId(i, id.Put()));
            ids.push_back(id.ToUtf8());
        }
        return ids;
    }
    void Fail(const char* Operation, const char* Message = "Portal unreachable", int32_t RecordIndex = -1) {
        Hooks->SetFailure(WideString(Operation).c_bstr(), RecordIndex, WideString(Message).c_bstr(), 1);
    }

    TLifeCycleManager* Manager = nullptr;
    ComPtr<TRecordingCaller> Caller;
};

}  // namespace velmora::test
