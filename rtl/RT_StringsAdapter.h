#pragma once
// A string list handed across an interface (to the portal-cache library), read but not owned.
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/StringList.h"

#include <cstdint>

struct IStringsAdapter : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{716E3802-236E-4ED8-B1B8-BD07D86EBB25}");
    virtual HRESULT GetCount(int32_t* Count) = 0;               // 3
    virtual HRESULT GetItem(int32_t Index, BSTR* Item) = 0;     // 4
    virtual HRESULT IndexOf(BSTR Item, int32_t* Index) = 0;     // 5: -1 when absent
};
inline constexpr GUID IID_IStringsAdapter = IStringsAdapter::IID;

class TStringsAdapter : public TImplements<TInterfacedObject, IStringsAdapter> {
public:
    // Strings must outlive the adapter.
    explicit TStringsAdapter(const TStrings& Strings) : FStrings(Strings) {}

    HRESULT GetCount(int32_t* Count) override;
    HRESULT GetItem(int32_t Index, BSTR* Item) override;
    HRESULT IndexOf(BSTR Item, int32_t* Index) override;

private:
    const TStrings& FStrings;
};
