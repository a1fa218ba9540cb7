#pragma once
// The S3 SOAP operations the module sends: ListBucket (paged), DeleteObject and CopyObject,
// each signed with its own timestamp.
#include "platform/rtl/DateTime.h"
#include "src/documents/AmazonS3Classes.h"

#include <map>
#include <memory>
#include <string>

namespace velmora {

// The most entries the module asks for in one listing page; a service may send fewer.
constexpr int S3ListPageSize = 5000;

// The signature of one operation: Base64 (HMAC-SHA1 ("AmazonS3" + Operation + Timestamp, secret)).
std::string S3SoapSignature(const TAmazonAccount& account, const std::string& operation,
                            const std::string& timestampText);
// The timestamp text of now in UTC, "2007-06-05T09:03:04.250Z".
std::string NewSoapTimestamp();

// Adds the objects under Prefix (one "/" appended unless it ends with one) to Objects, page by
// page; a key already present keeps its first object. Delimiter "" means "/". False on any
// failure, with the reason in the connection's LastError and the pages before it kept; a
// listing that goes past the account's listing limits fails so too.
bool S3ListBucket(TAmazonConnection& connection, const TAmazonAccount& account,
                  TAmazonObjectMap& objects, const std::string& bucket,
                  const std::string& prefix, const std::string& delimiter);
// True when the service answers a 2xx status, or reports the key missing (it is gone either
// way). Otherwise false with the status description or the fault in LastError; nothing raises.
bool S3DeleteObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                    const std::string& key);
// Copies with the metadata of the source; the copy gets the account's canned access. False
// with the reason in LastError on any failure.
bool S3CopyObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& sourceBucket,
                  const std::string& sourceKey, const std::string& destinationBucket,
                  const std::string& destinationKey);

}  // namespace velmora
