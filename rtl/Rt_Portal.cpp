/*
 * Stores named values in a request's context list and finds them again by Id, and creates the
 * portal table cache folder at start-up. TDataWrapper is the item that goes into the list;
 * FindDataWrapper reads it back through IDataWrapper alone, so wrappers of another class are found
 * too.
 */
#include "rtl/Rt_Portal.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_PortalCaller.h"

TDataWrapper::TDataWrapper(const WideString& Id, void* Data, const WideString& Value)
    : FId(Id), FData(Data), FValue(Value) {}

HRESULT TDataWrapper::GetId(BSTR* Id) {
    return SafeCallBoundary([&] { *Id = FId.Copy(); }, Id);
}

HRESULT TDataWrapper::GetData(void** Data) {
    // Hands out the bare pointer without taking a reference, so the object behind it must outlive
    // its use.
    return SafeCallBoundary([&] { *Data = FData; }, Data);
}

HRESULT TDataWrapper::GetValue(BSTR* Value) {
    return SafeCallBoundary([&] { *Value = FValue.Copy(); }, Value);
}

HRESULT TDataWrapper::SetValue(BSTR Value) {
    return SafeCallBoundary([&] { FValue = WideString::FromBSTR(Value); });
}

bool FindDataWrapper(const WideString& Id, IInterfaceList* ContextList, ComPtr<IDataWrapper>& Item) {
    // Cleared first, so a false answer never leaves an earlier wrapper behind.
    Item = nullptr;
    if (!ContextList) return false;
    for (int i = 0, n = ContextList->GetCount(); i < n; ++i) {
        ComPtr<IDataWrapper> wrapper = ContextList->Get(i).As<IDataWrapper>();
        if (!wrapper) continue;
        WideString id;
        OleCheck(wrapper->GetId(id.Put()));
        if (SameAsciiText(id, Id)) {
            Item = wrapper;
            return true;
        }
    }
    return false;
}

std::string GetPortalTableCacheFolder() { return GetCommonPreferenceFolder() + "/PortalTableCache"; }

void velmora::PortalStartup() { ForceDirectories(GetPortalTableCacheFolder()); }

namespace {
velmora::TUnitStartupRegistrar startup(velmora::TStartupStep::PortalCacheClient, "Rt_Portal", &velmora::PortalStartup,
                                       nullptr);
}  // namespace
