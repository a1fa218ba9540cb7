#include "src/documents/AmazonS3Soap.h"

#include "platform/rtl/Streams.h"
#include "rtl/webservice/AmazonS3.h"
#include "src/documents/AmazonS3Hash.h"
#include "src/documents/AnswerBlocks.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace velmora {

namespace {

// The reader's own limit: a longer answer is refused while it arrives, not after.
constexpr int64_t MaxSoapAnswerBytes = 64 * 1024 * 1024;

// What keeping Object in a listing costs: its key twice (the map's and its own), its other texts
// and the bookkeeping around them.
int64_t ListedObjectBytes(const TAmazonStoredObject& object) {
    return int64_t(2 * object.Key.size() + object.Name.size() + object.ETag.size() + object.BucketName.size()) +
           ListedObjectOverhead;
}

TSoapCredentials Sign(const TAmazonAccount& account, const char* operation) {
    TSoapCredentials c;
    c.AWSAccessKeyId = account.AccessKeyId;
    c.Timestamp = NewSoapTimestamp();
    c.Signature = S3SoapSignature(account, operation, c.Timestamp);
    return c;
}

// Posts the envelope that MakeEnvelope builds. The answer's text when it is a SOAP message of a
// 2xx status; a fault raises ESOAPFault; anything else (an envelope that cannot be built
// included, when nothing is sent) leaves its reason in LastError and gives nothing.
std::optional<std::string> PostSoap(TAmazonConnection& connection, const TAmazonAccount& account,
                                    const std::function<std::string()>& makeEnvelope) {
    std::string envelope;
    try {
        envelope = makeEnvelope();
    } catch (const ESOAPFault& e) {
        connection.SetLastError(e.Message());
        return std::nullopt;
    }
    // SOAP calls dispatch no messages: the client gets no events.
    TRestHttp http(nullptr);
    http.SetTimeouts(account.Settings.Timeouts);
    http.SetCACertFile(account.Settings.CACertFile);
    http.SetMaxAnswerBytes(MaxSoapAnswerBytes);
    http.AddHeader("Content-Type: text/xml; charset=utf-8");
    http.AddHeader("SOAPAction: \"\"");
    TStringStream body(std::move(envelope));
    TAnswerBlocks answer;
    if (!http.Execute("POST", account.Settings.SoapEndpoint, &body, &answer)) {
        connection.SetLastError(http.ErrorMessage());
        return std::nullopt;
    }
    if (http.ResponseCode() / 100 == 2) return answer.TakeText();
    if (http.ErrorBodyExtent() == TErrorBodyExtent::Cut) {
        // Only its first bytes were read: the fault they hold whole stands for the answer.
        if (std::string fault = SoapFaultOfCutAnswer(http.ErrorBody()); !fault.empty()) return fault;
    } else if (!SoapFaultCode(http.ErrorBody()).empty()) {
        return http.ErrorBody();  // read as a fault by the caller
    }
    connection.SetLastError(http.ResponseStatusLine().empty() ? "HTTP status " + std::to_string(http.ResponseCode())
                                                              : http.ResponseStatusLine());
    return std::nullopt;
}

bool IsMissingKeyFault(const std::string& answer) {
    const std::string code = SoapFaultCode(answer);
    return code == "NoSuchKey" || (code.size() > 10 && code.compare(code.size() - 10, 10, ".NoSuchKey") == 0);
}

std::vector<Grant> GrantsFor(TS3CannedAccess access) {
    switch (access) {
        case s3caPrivate: return {};
        case s3caPublicRead: return {{AmazonS3AllUsersURI, Permission::READ}};
        case s3caPublicReadWrite: return {{AmazonS3AllUsersURI, Permission::READ}, {AmazonS3AllUsersURI, Permission::WRITE}};
        case s3caAuthenticatedRead: return {{AmazonS3AuthenticatedUsersURI, Permission::READ}};
    }
    return {};
}

}  // namespace

std::string S3SoapSignature(const TAmazonAccount& account, const std::string& operation,
                            const std::string& timestampText) {
    return Base64Encode(HmacSha1("AmazonS3" + operation + timestampText, account.SecretKey));
}

std::string NewSoapTimestamp() { return SoapDateTimeText(NowUTC()); }

bool S3ListBucket(TAmazonConnection& connection, const TAmazonAccount& account,
                  TAmazonObjectMap& objects, const std::string& bucket,
                  const std::string& prefix, const std::string& delimiter) {
    const std::string p = prefix.empty() || prefix.back() == '/' ? prefix : prefix + "/";
    const std::string d = delimiter.empty() ? "/" : delimiter;
    connection.SetLastError("");
    const TS3ListingLimits& limits = account.Settings.ListingLimits;
    const std::string listing = "The listing of bucket \"" + bucket + "\"";
    int64_t answerBytes = 0, heldBytes = 0, entries = 0, pages = 0;
    std::string marker;
    for (;;) {
        if (pages == limits.Pages) {
            connection.SetLastError(listing + " takes more pages than the limit of " + std::to_string(limits.Pages) + ".");
            return false;
        }
        ++pages;
        // Every page is signed afresh: a long listing outlives one timestamp's validity.
        const TSoapCredentials credentials = Sign(account, "ListBucket");
        const auto answer = PostSoap(connection, account, [&] {
            return ListBucketRequest(bucket, p, marker, S3ListPageSize, d, credentials);
        });
        if (!answer) return false;
        answerBytes += int64_t(answer->size());
        if (answerBytes > limits.AnswerBytes) {
            connection.SetLastError(listing + " brings more than the limit of " + std::to_string(limits.AnswerBytes) +
                                    " bytes in its answers.");
            return false;
        }
        // Each entry is counted against the limits as it is read: a page holding more than they
        // allow is refused there, never held whole. A page is kept whole or not at all, as the
        // other limits count whole pages.
        std::vector<std::unique_ptr<TAmazonStoredObject>> kept;
        int64_t pageBytes = 0;
        // The page's greatest key and prefix, where a service that leaves out NextMarker goes on;
        // the key is pointed at where an object keeps it, as one key may be as long as the answer.
        const std::string* lastKey = nullptr;
        std::string lastPrefix;
        const auto countEntry = [&] {
            if (++entries > limits.Entries) {
                throw ESOAPFault(listing + " holds more entries than the limit of " + std::to_string(limits.Entries) + ".");
            }
        };
        const auto seeKey = [&](const std::string& key) {
            if (!lastKey || key > *lastKey) lastKey = &key;
        };
        ListBucketResult result;
        try {
            result = ReadListBucketResponse(
                *answer,
                [&](ListEntry&& e) {
                    countEntry();
                    if (const auto known = objects.find(e.Key); known != objects.end()) return seeKey(known->first);
                    auto object = std::make_unique<TAmazonStoredObject>();
                    object->Key = std::move(e.Key);
                    object->LastModified = UniversalTimeToLocal(e.LastModified);
                    object->Size = e.Size;
                    object->ETag = std::move(e.ETag);
                    object->BucketName = bucket;
                    if (IsFolderKey(object->Key)) {
                        object->Kind = okFolder;
                        object->Name = FolderNameFromKey(object->Key);
                    } else {
                        object->Kind = okFile;
                        object->Name = KeyNamePart(object->Key);
                    }
                    pageBytes += ListedObjectBytes(*object);
                    if (heldBytes + pageBytes > limits.Bytes) {
                        throw ESOAPFault(listing + " is larger than the limit of " + std::to_string(limits.Bytes) + " bytes.");
                    }
                    seeKey(object->Key);
                    kept.push_back(std::move(object));
                },
                [&](PrefixEntry&& p) {
                    countEntry();
                    if (p.Prefix > lastPrefix) lastPrefix = std::move(p.Prefix);
                });
        } catch (const ESOAPFault& e) {
            connection.SetLastError(e.Message());
            return false;
        }
        for (auto& object : kept) {
            const int64_t cost = ListedObjectBytes(*object);
            // A key twice in one page keeps its first object; the second stays in kept (lastKey
            // may point at its key) until the page is done.
            if (objects.try_emplace(object->Key, std::move(object)).second) heldBytes += cost;
        }
        if (!result.IsTruncated) return true;
        // A service that leaves out NextMarker continues after the last key it sent; one that
        // does not move forward would otherwise repeat the same page for ever.
        std::string next;
        if (result.NextMarker && !result.NextMarker->empty()) {
            next = std::move(*result.NextMarker);
        } else if (lastKey && *lastKey > lastPrefix) {
            next = *lastKey;
        } else {
            next = std::move(lastPrefix);
        }
        if (next.empty() || next <= marker) {
            connection.SetLastError("The listing of bucket \"" + bucket + "\" was cut short without a marker to continue from.");
            return false;
        }
        marker = std::move(next);
    }
}

bool S3DeleteObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                    const std::string& key) {
    connection.SetLastError("");
    const auto answer =
        PostSoap(connection, account, [&] { return DeleteObjectRequest(bucket, key, Sign(account, "DeleteObject")); });
    if (!answer) return false;
    if (IsMissingKeyFault(*answer)) return true;
    try {
        const Status status = ReadDeleteObjectResponse(*answer);
        if (status.Code / 100 == 2) return true;
        connection.SetLastError(status.Description);
    } catch (const ESOAPFault& e) {
        connection.SetLastError(e.Message());
    }
    return false;
}

bool S3CopyObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& sourceBucket,
                  const std::string& sourceKey, const std::string& destinationBucket,
                  const std::string& destinationKey) {
    connection.SetLastError("");
    const auto answer = PostSoap(connection, account, [&] {
        return CopyObjectRequest(sourceBucket, sourceKey, destinationBucket, destinationKey, MetadataDirective::COPY, {},
                                 GrantsFor(account.Settings.CannedAccess), Sign(account, "CopyObject"));
    });
    if (!answer) return false;
    try {
        ReadCopyObjectResponse(*answer);
        return true;
    } catch (const ESOAPFault& e) {
        connection.SetLastError(e.Message());
        return false;
    }
}

}  // namespace velmora
