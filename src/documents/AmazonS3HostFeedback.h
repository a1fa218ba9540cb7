#pragma once
// The feedback of S3 conversations inside the host: the host's status bar, busy cursor and
// progress, and its error box.
#include "src/documents/AmazonS3Classes.h"

namespace velmora {

// Shows a request as the host's temporary status text with the hourglass cursor, status texts
// with code 2, each transfer as a host progress, and errors in an error box. Without a host
// client it shows nothing but the error box. A failure of the host's status service never
// ends a transfer: the feedback is cosmetic, and it runs inside the HTTP client's callbacks.
IAmazonS3Feedback& HostAmazonS3Feedback();

}  // namespace velmora
