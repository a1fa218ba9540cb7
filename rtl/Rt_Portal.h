#pragma once
// Named values of a request's context list.
//
// A context list travels with every asynchronous portal request and comes back unchanged with
// its completion. Besides the callers that the request wrappers append, it holds named values
// (TDataWrapper: Id, Data, Value) and, for a request of the model or the document manager, one
// TManagerCallData (rtl/Rt_ManagerCallData.h).
#include "platform/com/InterfaceList.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"

#include <string>

struct IDataWrapper : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{E9BAE06D-8632-4E45-9FD2-5132CCA36927}");
    virtual HRESULT GetId(BSTR* Id) = 0;          // 3
    virtual HRESULT GetData(void** Data) = 0;     // 4
    virtual HRESULT GetValue(BSTR* Value) = 0;    // 5
    virtual HRESULT SetValue(BSTR Value) = 0;     // 6
};
inline constexpr GUID IID_IDataWrapper = IDataWrapper::IID;

class TDataWrapper : public TImplements<TInterfacedObject, IDataWrapper> {
public:
    // Data is neither owned nor counted; nil for named values.
    TDataWrapper(const WideString& Id, void* Data, const WideString& Value);

    HRESULT GetId(BSTR* Id) override;
    HRESULT GetData(void** Data) override;
    HRESULT GetValue(BSTR* Value) override;
    HRESULT SetValue(BSTR Value) override;

    const WideString& Id() const { return FId; }
    const WideString& Value() const { return FValue; }

private:
    WideString FId;
    void* FData;
    WideString FValue;
};

// The first item of ContextList that is a data wrapper whose Id equals Id with the letters A to Z
// folded; false (Item nil) when there is none or ContextList is nil. A manager call data item
// has an empty Id, so searching for the empty Id finds it.
bool FindDataWrapper(const WideString& Id, IInterfaceList* ContextList, ComPtr<IDataWrapper>& Item);


// The folder made when the module loads for the portal's tables: "PortalTableCache" under the
// common preference folder. The module keeps nothing there itself.
std::string GetPortalTableCacheFolder();

namespace velmora {
// The unit's start-up: makes that folder (a folder that cannot be made keeps nothing from loading).
void PortalStartup();
}  // namespace velmora
