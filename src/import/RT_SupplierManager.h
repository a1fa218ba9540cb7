#pragma once
// The supplier manager of the host's Quillmark library module ("Quillmark.dll"): the
// distributors the host knows, the parts they sell and live price requests, whose answers come
// later as window messages. Also the names of the component parameters that carry supplier
// information ("Supplier 1", "Supplier Part Number 1", ...).
//
// The interfaces are the host's; only what the module relies on is declared. Texts are wide.
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/WideString.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

// The value the module hands every part look-up and quote request of a supplier.
inline constexpr uint8_t SupplierRequestOptions = 22;

// A part of a supplier's catalogue.
struct ISupplierPart : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{4E0C2A56-3B91-4C57-9F0E-7D86B1A2C3D4}");
    virtual HRESULT GetManufacturerName(BSTR* Name) = 0;              // 3
    virtual HRESULT GetManufacturerPartNumber(BSTR* PartNumber) = 0;  // 4
    virtual HRESULT GetRoHS(BSTR* RoHS) = 0;                          // 5
    virtual HRESULT GetDescription(BSTR* Description) = 0;            // 6
};
inline constexpr GUID IID_ISupplierPart = ISupplierPart::IID;

// One distributor. RequestQuotes returns at once; the answer is posted to Window as
// SupplierQuoteReplyMessage with an ISupplierQuoteReply reference in WParam.
struct ISupplier : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{9B7D1F22-6A4E-4E0B-8C35-2F61D0A4B7E8}");
    virtual HRESULT IsAvailable(bool* Available) = 0;                                           // 3
    virtual HRESULT FindPart(BSTR PartNumber, uint8_t Options, ISupplierPart** Part) = 0;      // 4
    virtual HRESULT RequestQuotes(BSTR PartNumber, uint8_t Options, HWND Window) = 0;          // 5
};
inline constexpr GUID IID_ISupplier = ISupplier::IID;

struct ISupplierManager : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{2C5E8A13-D4F7-4B69-A0E2-6B3C9D1F5A70}");
    // Nil when the host knows no supplier of that name.
    virtual HRESULT GetSupplier(BSTR Name, ISupplier** Supplier) = 0;  // 3
};
inline constexpr GUID IID_ISupplierManager = ISupplierManager::IID;

// A live quote: the prices of one part number of one supplier, one per price break, all in one
// currency. Prices are texts as the supplier gives them.
struct ISupplierQuoteReply : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{C127246C-2348-4F30-AE94-88E180FA43CD}");
    virtual HRESULT GetSupplierName(BSTR* Name) = 0;                            // 3
    virtual HRESULT GetPartNumber(BSTR* PartNumber) = 0;                        // 4
    virtual HRESULT GetPriceBreakCount(int32_t* Count) = 0;                     // 5
    virtual HRESULT GetPriceBreakPrice(int32_t Index, BSTR* Price) = 0;         // 6
    virtual HRESULT GetPriceBreakQuantity(int32_t Index, int32_t* Quantity) = 0;  // 7
    virtual HRESULT GetCurrencyCode(BSTR* Code) = 0;                            // 8
};
inline constexpr GUID IID_ISupplierQuoteReply = ISupplierQuoteReply::IID;

// The supplier's messages to the requesting window; WParam carries one reference of a host
// object (the reply for the first), which the receiver takes over.
inline constexpr UINT SupplierQuoteReplyMessage = WM_APP + 400;
inline constexpr UINT SupplierSecondMessage = WM_APP + 402;

// The export of "Quillmark.dll" that hands out its supplier manager (one reference).
using TLibApi_GetSupplierManager = void (*)(ISupplierManager** Manager);

namespace velmora {

// The loaded "Quillmark.dll"'s supplier manager; nil when the module is not loaded or lacks the
// export. Never loads anything.
ComPtr<ISupplierManager> GetSupplierManager();

// "Supplier " and Index + 1.
std::string SupplierParameterName(int Index);
// For a name beginning with "Supplier " (any case): the rest as a decimal number (0 when it is
// not one) minus 1; otherwise -1.
int SupplierIndexFromParameterName(const std::string& Name);
// The same with the prefix "Supplier Part Number ".
int SupplierPartNumberIndexFromParameterName(const std::string& Name);

// Makes both supplier messages counted, so that one the queue drops (its window gone) releases
// the reference it carries. The poster registers them (the host, or a test standing in for it):
// the release must outlive every queued message. Idempotent.
inline void RegisterSupplierMessages() {
    const auto release = [](const MSG& Message) {
        if (auto* carried = reinterpret_cast<IUnknown*>(Message.wParam)) carried->Release();
    };
    win::RegisterCountedMessage(SupplierQuoteReplyMessage, release);
    win::RegisterCountedMessage(SupplierSecondMessage, release);
}

}  // namespace velmora

// The supplier's page of a part, offered by a quote reply of the host's suppliers beside
// ISupplierQuoteReply: HTML text.
struct ISupplierInfoPage : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6F1D3B8A-92C4-4E57-B0A1-3C8E5D7F2A91}");
    virtual HRESULT GetPageText(BSTR* Html) = 0;  // 3
};
inline constexpr GUID IID_ISupplierInfoPage = ISupplierInfoPage::IID;
