// Failed answers of the S3 REST service and the dates of its headers: any bytes give an error
// text or a refused date, never a crash, a hang or an exception.
#include "fuzz/FuzzTarget.h"
#include "src/documents/AmazonS3Rest.h"

#include <cstdlib>
#include <string>

VELMORA_FUZZ_TARGET(AmazonS3Rest) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The status line is what the service sent; the body is read as an S3 error document.
    if (velmora::S3ErrorText(text, "HTTP/1.1 500 Internal Server Error", 500).empty()) std::abort();
    TDateTime when = 0;
    if (velmora::ParseHttpDate(text, when) && !(when > -700000 && when < 3000000)) std::abort();
    return 0;
}
