// Answers of an S3 SOAP service (and S3 error documents): any bytes end in a result or in
// ESOAPFault, never in a crash, a hang or another exception.
#include "fuzz/FuzzTarget.h"
#include "rtl/webservice/AmazonS3.h"

#include <string>

VELMORA_FUZZ_TARGET(AmazonS3Soap) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        velmora::ReadListBucketResponse(text);
    } catch (const velmora::ESOAPFault&) {
    }
    try {
        velmora::ReadDeleteObjectResponse(text);
    } catch (const velmora::ESOAPFault&) {
    }
    try {
        velmora::ReadCopyObjectResponse(text);
    } catch (const velmora::ESOAPFault&) {
    }
    velmora::SoapFaultCode(text);
    TDateTime when;
    velmora::ParseSoapDateTime(text, when);
    return 0;
}
