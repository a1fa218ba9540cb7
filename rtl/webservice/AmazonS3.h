#pragma once
// Types and wire form of the S3 SOAP API of 2006-03-01 (namespace
// "http://s3.amazonaws.com/doc/2006-03-01/"), for the operations the module sends:
// ListBucket, DeleteObject and CopyObject.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/XmlParsers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
    TSoapNode();
    ~TSoapNode();
    TSoapNode(const TSoapNode&) = delete;
    TSoapNode& operator=(const TSoapNode&) = delete;

    std::string Name;
    std::string Text;
    std::vector<std::unique_ptr<TSoapNode>> Children;

    const TSoapNode* Child(const std::string& name) const;
    TSoapNode* Child(const std::string& name);
    // The child's text, or Default when there is no such child.
    std::string ChildText(const std::string& name, const std::string& fallback = {}) const;

    // Nodes alive in the process now, and the most alive at once since ResetPeak: what the
    // readers keep of their answers.
    static size_t Live();
    static size_t Peak();
    static void ResetPeak();
};

// Which occurrences of an element its reader uses: the first within its parent, or every one,
// each handed to the parse's handler as soon as it ends and dropped then.
enum TSoapOccurrences { soFirst, soStreamed };

// The elements of an answer that its reader uses, by local name. Everything else is skipped
// with all it holds, getting no node and keeping no text, so that an answer of many elements
// its reader never looks at costs no more than its own bytes. Only an element without
// children in the shape keeps its text.
struct TSoapShape {
    TSoapShape(std::string name, std::vector<TSoapShape> children = {}, TSoapOccurrences occurrences = soFirst)
        : Name(std::move(name)), Children(std::move(children)), Occurrences(occurrences) {}

    std::string Name;
    std::vector<TSoapShape> Children;
    TSoapOccurrences Occurrences;
};

// Given each streamed element, and the element holding it, as soon as it ends; it may take the
// element's texts. It may raise ESOAPFault, which ends the parse with that fault.
using TSoapElementHandler = std::function<void(TSoapNode& element, const TSoapNode& parent)>;

// What reading an answer's markup may cost, whatever the answer holds, far above what any S3
// answer needs (a few hundred bytes of namespace declarations, a few dozen names): the bounds of
// rtl/XmlParsers.h. A tag (or comment, processing instruction or reference) longer than
// MaxSoapTagLength is refused before the parser has all of it, and a parse is refused where its
// parser would hold more than MaxSoapParserMemory (answers of a great many different names).
// Element texts, keys among them, are read as they come and bounded by neither.
inline constexpr size_t MaxSoapTagLength = MaxXMLTagLength;
inline constexpr size_t MaxSoapParserMemory = MaxXMLParserMemory;

// Reads XML without DTD processing (a document type declaration is refused), at most 64 levels
// deep and MaxSize bytes long, within the bounds above, keeping what Shape names: the root element
// always, by name, and what it holds only when its name is Shape's. Raises ESOAPFault with the
// parser's reason on bad input.
std::unique_ptr<TSoapNode> ParseSoapXml(const std::string& text, const TSoapShape& shape,
                                        const TSoapElementHandler& onStreamed = {},
                                        size_t maxSize = 64u * 1024 * 1024);

// The most bytes the XML parser of one answer held at once, its buffer and all it built, since
// ResetSoapParserPeak: what the readers keep of an answer besides its nodes and texts.
size_t SoapParserPeak();
void ResetSoapParserPeak();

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
// The same, handing each entry and common prefix to its handler as soon as it is read instead
// of keeping it in the result: a handler counts what the page holds while it is read, and may
// end the read by raising ESOAPFault. What was handed over belongs to the page only when the
// read then succeeds.
ListBucketResult ReadListBucketResponse(const std::string& text, const std::function<void(ListEntry&&)>& onEntry,
                                        const std::function<void(PrefixEntry&&)>& onPrefix);
Status ReadDeleteObjectResponse(const std::string& text);
CopyObjectResult ReadCopyObjectResponse(const std::string& text);

// The fault code without its namespace prefix ("Client.NoSuchKey"), when Text is a SOAP fault.
std::string SoapFaultCode(const std::string& text);
// The fault of an answer of which only the first bytes were read (Text), as an answer of its own
// that the readers take as they take a whole fault: its fault code and string, where they stand
// whole in Text. Empty when Text holds no whole fault code.
std::string SoapFaultOfCutAnswer(const std::string& text);

// "2007-06-05T09:03:04.250Z" of a UTC time, and back.
std::string SoapDateTimeText(TDateTime utc);
bool ParseSoapDateTime(const std::string& text, TDateTime& utc);

}  // namespace velmora
