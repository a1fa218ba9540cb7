#pragma once
// The outcome of a record request of the ULB cache, taken from its completion: the Sourcing and
// Inventory tabs send each request completed inside the call and judge it right after.
#include "rtl/Rt_AutoNotifications_ULB.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct TRequestOutcome {
    // A completion of a record request arrived.
    bool Completed = false;
    bool Success = false;
    // The portal's message when it failed.
    std::string Error;
    // The GUIDs an add or update names, in record order.
    std::vector<std::string> GUIDs;
};

// Fills Outcome from an add, update or delete completion of any record kind; false (Outcome
// untouched) for any other notification.
bool TakeRequestOutcome(IPortalNotification* Notification, TRequestOutcome& Outcome);

// The message when a request did not go out (no portal, or no completion came).
inline constexpr const char* RequestNotSentText = "The request could not be sent to the portal.";

// True when the request went out and its completion succeeded; otherwise shows the portal's
// message (or why nothing was sent) wrapped at 80 columns under the command's error caption.
bool ReportRequest(bool Sent, const TRequestOutcome& Outcome, uint8_t CommandId);

}  // namespace velmora
