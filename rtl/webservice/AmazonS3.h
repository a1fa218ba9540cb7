#pragma once
// Types and wire form of the S3 SOAP API of 2006-03-01 (namespace
// "http://s3.amazonaws.com/doc/2006-03-01/"), for the operations the module sends:
// ListBucket, DeleteObject and CopyObject.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A SOAP fault or an answer that is not a SOAP answer; the message says which.
VELMORA_EXCEPTION_CLASS(ESOAPFault, Exception)

extern const char* const AmazonS3Namespace;
extern const char* const AmazonS3AllUsersURI;
extern const char* const AmazonS3AuthenticatedUsersURI;

// ---- Element tree of an answer -----------------------------------------------------------

// One element, by local name (namespace prefixes dropped), with its text and children.
struct TSoapNode {
    std::string Name;
    std::string Text;
    std::vector<std::unique_ptr<TSoapNode>> Children;

    const TSoapNode* Child(const std::string& name) const;
    std::vector<const TSoapNode*> ChildrenNamed(const std::string& name) const;
    // The child's text, or Default when there is no such child.
    std::string ChildText(const std::string& name, const std::string& fallback = {}) const;
};

// Reads XML without DTD processing (a document type declaration is refused), at most 64 levels
// deep and MaxSize bytes long. Raises ESOAPFault with the parser's reason on bad input.
std::unique_ptr<TSoapNode> ParseSoapXml(const std::string& text, size_t maxSize = 64u * 1024 * 1024);

// ---- Result and parameter types --------------------------------------------------------------

struct ListEntry {
    std::string Key;
    TDateTime LastModified = 0;  // UTC
    std::string ETag;
    int64_t Size = 0;
    std::optional<std::string> OwnerID;
    std::string StorageClass;
};

struct PrefixEntry {
    std::string Prefix;
};

struct ListBucketResult {
    std::string Name;
    std::string Prefix;
    std::string Marker;
    std::optional<std::string> NextMarker;
    int MaxKeys = 0;
    std::optional<std::string> Delimiter;
    bool IsTruncated = false;
    std::vector<ListEntry> Contents;
    std::vector<PrefixEntry> CommonPrefixes;
};

struct Status {
    int Code = 0;
    std::string Description;
};

enum class Permission { READ, WRITE, READ_ACP, WRITE_ACP, FULL_CONTROL };

// A grant to a group of users (the only grantee the module names).
struct Grant {
    std::string GroupURI;
    Permission Permission_ = Permission::READ;
};

enum class MetadataDirective { COPY, REPLACE };

struct MetadataEntry {
    std::string Name;
    std::string Value;
};

struct CopyObjectResult {
    TDateTime LastModified = 0;
    std::string ETag;
};

// The three parameters that end every operation.
struct TSoapCredentials {
    std::string AWSAccessKeyId;
    std::string Timestamp;  // the text that was signed
    std::string Signature;
};

// ---- Wire form ---------------------------------------------------------------------------

// Texts go out with tab, LF and CR as character references, so they arrive unchanged; a text
// that XML 1.0 cannot carry (another control character, U+FFFE, U+FFFF, bytes that are not
// UTF-8) raises ESOAPFault.

// Why Text cannot go out in a request: its first byte or character outside XML's characters;
// empty when it can. A key that fails here could be stored over REST but never listed, copied
// or deleted.
std::string SoapTextProblem(const std::string& text);

std::string ListBucketRequest(const std::string& bucket, const std::string& prefix, const std::string& marker,
                              int maxKeys, const std::string& delimiter, const TSoapCredentials& credentials);
std::string DeleteObjectRequest(const std::string& bucket, const std::string& key, const TSoapCredentials& credentials);
std::string CopyObjectRequest(const std::string& sourceBucket, const std::string& sourceKey,
                              const std::string& destinationBucket, const std::string& destinationKey,
                              MetadataDirective directive, const std::vector<MetadataEntry>& metadata,
                              const std::vector<Grant>& accessControlList, const TSoapCredentials& credentials);

// Read the answer of one operation. A SOAP fault raises ESOAPFault with its fault string
// (and code); an answer without the expected element raises ESOAPFault too.
ListBucketResult ReadListBucketResponse(const std::string& text);
Status ReadDeleteObjectResponse(const std::string& text);
CopyObjectResult ReadCopyObjectResponse(const std::string& text);

// The fault code without its namespace prefix ("Client.NoSuchKey"), when Text is a SOAP fault.
std::string SoapFaultCode(const std::string& text);

// "2007-06-05T09:03:04.250Z" of a UTC time, and back.
std::string SoapDateTimeText(TDateTime utc);
bool ParseSoapDateTime(const std::string& text, TDateTime& utc);

}  // namespace velmora
