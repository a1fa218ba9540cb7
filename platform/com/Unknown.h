#pragma once
// The root of every interface. An interface is an abstract class with no data and no
// virtual destructor; its method table starts with these three slots.
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/win/WinTypes.h"

struct IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(const GUID& iid, void** obj) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

using IInterface = IUnknown;
inline constexpr GUID IID_IUnknown = IUnknown::IID;
inline constexpr GUID IID_IInterface = IUnknown::IID;
