#pragma once
// Live supplier quotes of the panel: a request asks the host's supplier manager for the current
// prices of a supplier item; the answer arrives later as a window message and is stored as one
// live quote with one quote item per price break, in two portal requests chained by the first
// completion.
//
// The pending list holds the supplier items asked for and not yet answered, in the order sent,
// each once; an entry never times out. A reply is matched to the first pending entry whose
// supplier name and part number equal the reply's (ignoring case); entries whose supplier item or
// supplier went meanwhile are dropped on the way. The quote belongs to the workspace of the
// supplier item that asked and its vendor is that item's supplier, whatever is selected when the
// reply comes.
#include "platform/com/ComPtr.h"
#include "platform/rtl/DateTime.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "src/import/RT_SupplierManager.h"

#include <string>
#include <vector>

class TLifeCycleManager;

namespace velmora {

// The latest expiry a portal date can hold: 9999-12-31 23:59:59 UTC.
TDateTime LatestLiveQuoteExpiry();
// Now (local) plus the lifetime in days, as UTC, never later than LatestLiveQuoteExpiry.
TDateTime LiveQuoteExpiry(TDateTime NowLocal, double LifetimeDays);
// A reply's price text as a number ("." decimal separator); -1.0 when it is not one.
double LiveQuotePrice(const std::string& Text);

class TLiveQuotes {
public:
    explicit TLiveQuotes(TLifeCycleManager* Manager) : FManager(Manager) {}

    // Sends a quote request for the supplier item when every condition holds: signed in,
    // Enabled (the panel's check box), not pending, no live quote of the item still valid at
    // NowUtc, the item and its supplier in the snapshot, and a supplier of that name in the
    // host that is available. True when it was sent; the item is then pending.
    bool Request(const std::string& SupplierItemGUID, bool Enabled, HWND Window, TDateTime NowUtc);

    // A reply taken over from its message. Matches it against the pending entries and, when it
    // has price breaks, sends the new live quote with Caller and a context whose first item is
    // the reply. True when the quote was sent.
    bool HandleReply(ISupplierQuoteReply* Reply, double LifetimeDays, TDateTime NowLocal, IPortalCaller* Caller);
    // A supplier message with the reference its WParam carries, taken over: a reply is handled
    // as HandleReply does unless the host is shutting down; the second message and anything
    // else only let go of their object. False for a message that is neither.
    bool HandleMessage(UINT Message, WPARAM WParam, double LifetimeDays, TDateTime NowLocal, IPortalCaller* Caller,
                       bool ShuttingDown);
    // The completion of the quote: its items, one per price break, sent with Caller. True when
    // they were sent.
    bool QuoteAdded(IPortalNotification_AddULB_Quotes* Notification, IPortalCaller* Caller);

    const std::vector<std::string>& Pending() const { return FPending; }
    bool IsPending(const std::string& SupplierItemGUID) const;

private:
    // The supplier's name and the item's part number; false when the item or its supplier is gone.
    bool SupplierNameAndPartNo(const std::string& SupplierItemGUID, std::string& SupplierName,
                               std::string& PartNo) const;
    bool HasValidLiveQuote(const std::string& SupplierItemGUID, TDateTime NowUtc) const;

    TLifeCycleManager* FManager;
    std::vector<std::string> FPending;
};

}  // namespace velmora
