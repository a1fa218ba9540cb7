#pragma once
// The host's list of parts, the data object (and drag feedback) of parts dragged from the host's
// part list onto a panel. Texts are wide; an index outside 0 .. count - 1 fails.
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/WideString.h"

#include <cstdint>

struct IHostPartList : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{7A640A21-04A3-474C-A9F9-1EE48A79A2EB}");
    virtual HRESULT GetCount(int32_t* Count) = 0;  // 3
    // The part's number, RoHS text ("RoHS compliant", "YES", ... or empty) and description.
    virtual HRESULT GetPart(int32_t Index, BSTR* PartNumber, BSTR* RoHS, BSTR* Description) = 0;  // 4
};
inline constexpr GUID IID_IHostPartList = IHostPartList::IID;
