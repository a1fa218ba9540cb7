/*
 * Turns a supplier's live prices into stored quotes in stages. Request asks the supplier and notes
 * the item in FPending. The answer arrives as a window message, which HandleMessage unpacks for
 * HandleReply; that matches it to a pending item and adds a quote. When the quote's notification
 * comes, QuoteAdded stores the price breaks as its items. Reply and item GUID travel between these
 * last two in the call's context list, and a reply that matches no pending item is ignored.
 */
#include "src/panel/LiveQuotes.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using records::SetText;
using records::Text;

namespace {

// The key under which HandleReply puts the item's GUID into the context and QuoteAdded takes it
// out.
constexpr const char* SupplierItemGUIDValue = "SupplierItemGUID";

// An empty GUID is turned away before the index is asked, so a reference that was not set reads as
// a record not found.
template <class I>
ComPtr<I> Find(const TLifeCycleIndex* Index, const std::string& GUID) {
    if (!Index || GUID.empty()) return {};
    return ComPtr<I>(Index->Find<I>(WideString(GUID)));
}

std::string ReplyText(ISupplierQuoteReply* Reply, HRESULT (ISupplierQuoteReply::*Getter)(BSTR*)) {
    WideString value;
    return SUCCEEDED((Reply->*Getter)(value.Put())) ? value.ToUtf8() : std::string();
}

// A failed call and a negative count both read as 0, so callers can loop or compare without
// further checks.
int32_t BreakCount(ISupplierQuoteReply* Reply) {
    int32_t count = 0;
    return SUCCEEDED(Reply->GetPriceBreakCount(&count)) ? std::max(count, 0) : 0;
}

// The GUID of the result's first record; empty without one.
std::string FirstResultGUID(IResult_AddUpdateList* Result) {
    ComPtr<IResult_AddUpdate> record;
    if (!Result || FAILED(Result->GetRecord(0, record.Put())) || !record) return {};
    return Text(record.Get(), &IResult_AddUpdate::GetGUID);
}

}  // namespace

TDateTime LatestLiveQuoteExpiry() { return EncodeDateTime(9999, 12, 31, 23, 59, 59, 0); }

// TDateTime counts in days, so a lifetime of 1.5 adds 36 hours. An infinite or NaN lifetime gives
// the latest date.
TDateTime LiveQuoteExpiry(TDateTime NowLocal, double LifetimeDays) {
    const TDateTime latest = LatestLiveQuoteExpiry();
    // Capped before the zone conversion, which knows no dates past year 9999, and after it.
    const TDateTime local = std::isfinite(LifetimeDays) ? std::min(NowLocal + LifetimeDays, latest) : latest;
    // In a zone five hours behind UTC, the latest local time would become 04:59:59 on 1 January
    // 10000, so it is capped again.
    return std::min(LocalTimeToUniversal(local), latest);
}

// Reads a decimal point whatever the user's locale, using a copy so the global settings stay
// unchanged: "12.50" gives 12.5. Text that is no finite number gives -1, which QuoteAdded stores
// as the price.
double LiveQuotePrice(const std::string& Text) {
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = '.';
    double value = 0;
    return TryStrToFloat(Text, value, settings) && std::isfinite(value) ? value : -1.0;
}

bool TLiveQuotes::IsPending(const std::string& SupplierItemGUID) const {
    return std::find(FPending.begin(), FPending.end(), SupplierItemGUID) != FPending.end();
}

// Both outputs are written only after item and supplier are found; on false they keep their old
// values.
bool TLiveQuotes::SupplierNameAndPartNo(const std::string& SupplierItemGUID, std::string& SupplierName,
                                        std::string& PartNo) const {
    const TLifeCycleIndexPtr index = FManager->Index();
    ComPtr<IULB_SupplierItem> item = Find<IULB_SupplierItem>(index.get(), SupplierItemGUID);
    if (!item) return false;
    ComPtr<IULB_Supplier> supplier = Find<IULB_Supplier>(index.get(), Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID));
    if (!supplier) return false;
    SupplierName = Text(supplier.Get(), &IULB_Supplier::GetSupplierName);
    PartNo = Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo);
    return true;
}

bool TLiveQuotes::HasValidLiveQuote(const std::string& SupplierItemGUID, TDateTime NowUtc) const {
    const TLifeCycleIndexPtr index = FManager->Index();
    if (!index) return false;
    ::TPortalList items;
    GetQuoteItemsOfSupplierItem(index.get(), WideString(SupplierItemGUID), &items);
    for (const ComPtr<IULB_QuoteItem>& item : records::ItemsOf<IULB_QuoteItem>(items)) {
        ComPtr<IULB_Quote> quote = Find<IULB_Quote>(index.get(), Text(item.Get(), &IULB_QuoteItem::GetQuoteGUID));
        if (!quote) continue;
        // Starting at zero makes an item count as not live when the getter supplies nothing.
        TPortalBoolean live = 0;
        TPortalDateTime expiry = 0;
        quote->GetLive(&live);
        quote->GetExpiryDate(&expiry);
        // Both times are UTC. A quote that expires exactly at NowUtc no longer counts, so a new
        // request may go out.
        if (live == 1 && CompareDateTime(expiry, NowUtc) > 0) return true;
    }
    return false;
}

// True only when a request was sent. The tests on local state come first, so an item that is
// already pending or still has a valid quote costs no call to the supplier.
bool TLiveQuotes::Request(const std::string& SupplierItemGUID, bool Enabled, HWND Window, TDateTime NowUtc) {
    if (!FManager || !FManager->IsSignedIn() || !Enabled || SupplierItemGUID.empty() || IsPending(SupplierItemGUID))
        return false;
    if (HasValidLiveQuote(SupplierItemGUID, NowUtc)) return false;
    std::string supplierName, partNo;
    if (!SupplierNameAndPartNo(SupplierItemGUID, supplierName, partNo)) return false;
    ComPtr<ISupplierManager> manager = GetSupplierManager();
    if (!manager) return false;
    ComPtr<ISupplier> supplier;
    if (FAILED(manager->GetSupplier(WideString(supplierName).c_bstr(), supplier.Put())) || !supplier) return false;
    bool available = false;
    if (FAILED(supplier->IsAvailable(&available)) || !available) return false;
    // OleCheck throws on failure, so a request that did not start leaves no entry in FPending to
    // block later ones.
    OleCheck(supplier->RequestQuotes(WideString(partNo).c_bstr(), SupplierRequestOptions, Window));
    FPending.push_back(SupplierItemGUID);
    return true;
}

bool TLiveQuotes::HandleReply(ISupplierQuoteReply* Reply, double LifetimeDays, TDateTime NowLocal,
                              IPortalCaller* Caller) {
    if (!Reply || !FManager) return false;
    const std::string replySupplier = ReplyText(Reply, &ISupplierQuoteReply::GetSupplierName);
    const std::string replyPart = ReplyText(Reply, &ISupplierQuoteReply::GetPartNumber);
    std::string itemGUID;
    // One index for the walk; the part number first, the supplier's name only when it matches.
    const TLifeCycleIndexPtr walked = FManager->Index();
    // Goes in request order. If A's item was deleted, B is another part and C matches, A is
    // erased, B stays, and C is erased and taken. erase returns the next position, so only kept
    // entries reach the increment.
    for (auto it = FPending.begin(); it != FPending.end();) {
        ComPtr<IULB_SupplierItem> item = Find<IULB_SupplierItem>(walked.get(), *it);
        WideString supplierGUID;
        if (item) item->GetSupplierGUID(supplierGUID.Put());
        IULB_Supplier* supplier = item && walked && !supplierGUID.IsEmpty() ? walked->Find<IULB_Supplier>(supplierGUID) : nullptr;
        if (!supplier) {
            // Its item or supplier went: no reply can be stored for it any more.
            it = FPending.erase(it);
            continue;
        }
        if (SameText(Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo), replyPart) &&
            SameText(Text(supplier, &IULB_Supplier::GetSupplierName), replySupplier)) {
            itemGUID = *it;
            FPending.erase(it);
            break;
        }
        ++it;
    }
    // The matched item has already left FPending, so a reply without price breaks stores nothing
    // but lets the item be requested again.
    if (itemGUID.empty() || BreakCount(Reply) == 0) return false;

    const TLifeCycleIndexPtr index = FManager->Index();
    ComPtr<IULB_SupplierItem> item = Find<IULB_SupplierItem>(index.get(), itemGUID);
    if (!item) return false;
    const std::string vendorGUID = Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID);
    if (!Find<IULB_Supplier>(index.get(), vendorGUID)) return false;
    ComPtr<IULB_Quote> quote;
    FManager->NewQuote(quote);
    if (!quote) return false;
    SetText(quote.Get(), &IULB_Quote::SetVendorGUID, vendorGUID);
    OleCheck(quote->SetExpiryDate(LiveQuoteExpiry(NowLocal, LifetimeDays)));
    OleCheck(quote->SetLive(1));
    SetText(quote.Get(), &IULB_Quote::SetOwnerWorkspaceGUID, Text(item.Get(), &IULB_SupplierItem::GetOwnerWorkspaceGUID));

    ComPtr<IInterfaceList> context = NewInterfaceList();
    // The reply must be the first entry, because QuoteAdded reads it from position 0.
    context->Add(Reply);
    TLifeCycleManager::SetContextValue(context.Get(), SupplierItemGUIDValue, itemGUID);
    // Only the quote goes out now. Its items need the GUID that QuoteAdded reads from the result.
    return FManager->AddQuotes(false, records::ListOfOne(quote.Get()).Get(), Caller, context.Get());
}

// True means the message was one of the two handled here, not that a quote was stored.
bool TLiveQuotes::HandleMessage(UINT Message, WPARAM WParam, double LifetimeDays, TDateTime NowLocal,
                                IPortalCaller* Caller, bool ShuttingDown) {
    if (Message != SupplierQuoteReplyMessage && Message != SupplierSecondMessage) return false;
    // Takes over the reference carried by the message, so it is released on every path below, at
    // shutdown too. This has to follow the message test, since WParam of another message need not
    // be a pointer.
    ComPtr<IUnknown> carried = ComPtr<IUnknown>::Adopt(reinterpret_cast<IUnknown*>(WParam));
    if (Message != SupplierQuoteReplyMessage || ShuttingDown || !carried) return true;
    if (ComPtr<ISupplierQuoteReply> reply = carried.As<ISupplierQuoteReply>())
        HandleReply(reply.Get(), LifetimeDays, NowLocal, Caller);
    return true;
}

bool TLiveQuotes::QuoteAdded(IPortalNotification_AddULB_Quotes* Notification, IPortalCaller* Caller) {
    if (!Notification || !FManager) return false;
    ComPtr<IResult_AddUpdateList> result;
    OleCheck(Notification->GetResult(result.Put()));
    if (!AddUpdateSucceeded(result.Get())) return false;
    ComPtr<IInterfaceList> context;
    OleCheck(Notification->GetData(context.Put()));
    if (!context || context->GetCount() == 0) return false;
    ComPtr<ISupplierQuoteReply> reply = context->Get(0).As<ISupplierQuoteReply>();
    std::string itemGUID;
    // A quote added without this context did not come from HandleReply and is left alone.
    if (!reply || !TLifeCycleManager::GetContextValue(context.Get(), SupplierItemGUIDValue, itemGUID)) return false;

    const std::string quoteGUID = FirstResultGUID(result.Get());
    ComPtr<IULB_Quote> quote;
    FManager->GetQuote(WideString(quoteGUID), quote);
    if (!quote) return false;
    const std::string owner = Text(quote.Get(), &IULB_Quote::GetOwnerWorkspaceGUID);
    const std::string currency = ReplyText(reply.Get(), &ISupplierQuoteReply::GetCurrencyCode);
    ComPtr<IInterfaceList> items = NewInterfaceList();
    // Breaks of 1 at "0.50" and 100 at "0.35" give two items, with minimum quantities 1 and 100.
    for (int32_t i = 0; i < BreakCount(reply.Get()); ++i) {
        ComPtr<IULB_QuoteItem> quoteItem;
        FManager->NewQuoteItem(quoteItem);
        if (!quoteItem) continue;
        WideString price;
        int32_t quantity = 0;
        // A break that cannot be read still gives an item: the missing price ends up as -1 and the
        // missing quantity as 0.
        if (FAILED(reply->GetPriceBreakPrice(i, price.Put()))) price = WideString();
        if (FAILED(reply->GetPriceBreakQuantity(i, &quantity))) quantity = 0;
        SetText(quoteItem.Get(), &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
        SetText(quoteItem.Get(), &IULB_QuoteItem::SetSupplierItemGUID, itemGUID);
        OleCheck(quoteItem->SetPrice(LiveQuotePrice(price.ToUtf8())));
        SetText(quoteItem.Get(), &IULB_QuoteItem::SetCurrencyCode, currency);
        OleCheck(quoteItem->SetMinimumQuantity(quantity));
        OleCheck(quoteItem->SetLeadTime(0));
        SetText(quoteItem.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, owner);
        items->Add(quoteItem.Get());
    }
    // Nothing is sent when no item could be made.
    if (items->GetCount() == 0) return false;
    return FManager->AddQuoteItems(false, items.Get(), Caller, nullptr);
}

}  // namespace velmora
