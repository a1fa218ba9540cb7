#pragma once
// The small object model of S3 storage: a conversation with the service (its last error and the
// progress of its transfers), a stored object, a bucket listing and an account.
#include "platform/rtl/DateTime.h"
#include "src/documents/AmazonS3Http.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TStream;

namespace velmora {

// Canned access policies an upload can ask for, in the order of S3CannedAccessNames.
enum TS3CannedAccess { s3caPrivate = 0, s3caPublicRead = 1, s3caPublicReadWrite = 2, s3caAuthenticatedRead = 3 };

// The most one listing may hold and bring. A service that answers each page "truncated" with a
// marker that moves on would otherwise be listed until memory or patience ran out; a bucket of a
// workspace stays far below them (one of the module's keys, a revision's GUID under the prefix,
// counts about 520 bytes: half a million fit).
// Bytes counts what the listing keeps: the texts of its objects and their bookkeeping
// (ListedObjectOverhead each), so that its memory stays near the limit whatever the keys' length.
// Entries and AnswerBytes count what arrives over all pages, kept or not.
struct TS3ListingLimits {
    int64_t Bytes = 256LL * 1024 * 1024;
    int64_t Entries = 1000000;
    int64_t Pages = 10000;
    int64_t AnswerBytes = 1024LL * 1024 * 1024;
};

// Where and how an account's storage is reached. Stores that must stay world-readable set
// CannedAccess to s3caPublicRead; the default keeps objects private.
struct TAmazonS3Settings {
    // Base addresses: "https://host[:port]" for REST (path-style, bucket first), and the SOAP
    // endpoint's full address.
    std::string RestEndpoint = "https://s3.amazonaws.com";
    std::string SoapEndpoint = "https://s3.amazonaws.com/soap";
    TS3CannedAccess CannedAccess = s3caPrivate;
    THttpTimeouts Timeouts;
    std::string CACertFile;  // empty: the system's trusted authorities
    TS3ListingLimits ListingLimits;
};

// Where a conversation shows what it is doing: the host's status bar, cursor and progress,
// and its error box. A conversation without one shows nothing; tests record it.
class IAmazonS3Feedback {
public:
    virtual void BeginRequest() = 0;  // a temporary status text and the hourglass cursor
    virtual void EndRequest() = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    // The running total of a transfer, shown as "<size> of <size>." in the status bar.
    virtual void ShowWork(int64_t position, int64_t total) = 0;
    virtual void BeginProgress(int32_t total) = 0;
    virtual void StepProgressBy(int32_t steps) = 0;
    virtual void EndProgress() = 0;
    virtual void ProcessPaintMessages() = 0;
    virtual void ShowError(const std::string& message) = 0;

protected:
    ~IAmazonS3Feedback() = default;
};

// Shows nothing: the default, and the command-line tool's.
IAmazonS3Feedback& SilentAmazonS3Feedback();

// One conversation with S3.
class TAmazonConnection final : public IRestHttpEvents {
public:
    explicit TAmazonConnection(IAmazonS3Feedback* feedback = nullptr);

    int64_t WorkTotal = 0;
    int64_t WorkPosition = 0;

    const std::string& LastError() const { return FLastError; }
    // Keeps at most 255 characters, the limit of the storage routines' error texts.
    void SetLastError(const std::string& text);
    // Why the last download failed writing its local file (a full disk, a quota, a read-only file
    // system, a file too large): the system's error number; 0 when it failed otherwise (the
    // network, the store's answer) or did not fail.
    int LocalError() const { return FLocalError; }
    void SetLocalError(int error) { FLocalError = error; }

    IAmazonS3Feedback& Feedback() const { return *FFeedback; }
    void SetFeedback(IAmazonS3Feedback* feedback);
    void ShowStatus(const std::string& text);
    void BeginWork(int64_t count);
    void SetWorkPosition(int64_t position);
    void EndWork();

    // IRestHttpEvents
    void HttpStatus(THttpStatus state, const std::string& text) override;
    void HttpWorkBegin(int64_t count) override;
    void HttpWork(int64_t position) override;
    void HttpWorkEnd() override;

private:
    int32_t ProgressSteps(int64_t bytes) const;
    // The progress steps up to Position of the work begun; all of them only at its end.
    int32_t StepsMoved(int64_t position) const;
    IAmazonS3Feedback* FFeedback;
    std::string FLastError;
    int FLocalError = 0;
    int FProgressShift = 0;  // byte counts beyond 32 bits are shown in larger steps
    bool FProgressOpen = false;
};

// Base of the object classes: a conversation made on first use.
class TAmazonAbstract {
public:
    TAmazonAbstract() = default;
    virtual ~TAmazonAbstract() = default;
    TAmazonAbstract(const TAmazonAbstract&) = delete;
    TAmazonAbstract& operator=(const TAmazonAbstract&) = delete;

    TAmazonConnection& GetConnection();
    // The conversation's last error; empty when there is none yet.
    std::string GetLastError() const;
    // The feedback a conversation made later will use.
    void SetFeedback(IAmazonS3Feedback* feedback) { FFeedback = feedback; }

protected:
    std::unique_ptr<TAmazonConnection> FConnection;
    IAmazonS3Feedback* FFeedback = nullptr;
};

class TAmazonAccount : public TAmazonAbstract {
public:
    std::string Name;
    std::string SecretKey;
    std::string AccessKeyId;
    std::string KeyPrefix;
    TAmazonS3Settings Settings;
};

// Kind of a stored object.
enum TAmazonObjectKind : uint8_t { okNone = 0, okFile = 1, okFolder = 2 };

class TAmazonStoredObject : public TAmazonAbstract {
public:
    ~TAmazonStoredObject() override;

    std::string Name;
    TDateTime LastModified = 0;
    int64_t Size = 0;
    std::string Key;
    TAmazonObjectKind Kind = okNone;
    std::string ETag;
    std::string BucketName;
    std::unique_ptr<TStream> Stream;

    // Downloads the object into Stream; true on a 2xx answer, with Date its Last-Modified.
    bool Get(const TAmazonAccount& account, TDateTime& date);
    // Uploads Stream with the account's canned access; on success Date and LastModified are
    // the server's Date.
    bool Put(const TAmazonAccount& account, TDateTime& date);
};

// Orders keys as the listing shows them: letters in the locale's order, case deciding only
// between keys that are otherwise equal; bytes decide what that leaves equal.
struct TAmazonKeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using TAmazonObjectMap = std::map<std::string, std::unique_ptr<TAmazonStoredObject>, TAmazonKeyLess>;

// What a listing counts for one object it keeps beyond the bytes of its texts (the key in the
// map and in the object, the name, the ETag and the bucket's name): the map's node with its four
// words of links, the object, and an allocator's header and rounding for each of six blocks.
constexpr int64_t ListedObjectOverhead =
    int64_t(4 * sizeof(void*) + sizeof(TAmazonObjectMap::value_type) + sizeof(TAmazonStoredObject) + 6 * 16);

class TAmazonBucket : public TAmazonAbstract {
public:
    explicit TAmazonBucket(std::string name = {}) : Name(std::move(name)) {}

    std::string Name;
    // Key -> object, sorted case-sensitively with the locale's letter order, duplicates ignored.
    TAmazonObjectMap Objects;

    // Lists the objects under the account's key prefix. A failure is shown as
    // "Amazon S3: " + message, stays in the connection's LastError, and leaves what was listed
    // before it; false then.
    bool List(const TAmazonAccount& account, const std::string& delimiter);
    void Clear() { Objects.clear(); }
    int Count() const { return int(Objects.size()); }
    // In key order; nullptr outside 0..Count()-1.
    TAmazonStoredObject* GetObject(int index) const;
    // Exact, case-sensitive look-up; nullptr when absent.
    TAmazonStoredObject* FindObject(const std::string& key) const;
};

// Base of the file provider.
class TAmazonManager : public TAmazonAbstract {};

// Prefix, one "/" unless the prefix ends with one, and Name; Name alone for an empty prefix.
std::string JoinKeyPrefix(const std::string& prefix, const std::string& name);
// The part of a key after its last "/", "\" or ":".
std::string KeyNamePart(const std::string& key);
// Keys ending in "_$folder$" (any case) mark folders.
bool IsFolderKey(const std::string& key);
std::string FolderNameFromKey(const std::string& key);

// A stored object of Key under the account's prefix in Bucket, owning Stream; nullptr for a
// missing account.
std::unique_ptr<TAmazonStoredObject> NewStoredObject(const TAmazonAccount* account, const std::string& bucket,
                                                     const std::string& name, std::unique_ptr<TStream> stream,
                                                     const std::string& key);
// Opens LocalPath in Mode (a TFileStream mode) after creating its folder; nullptr when the folder
// cannot be made. A file that cannot be opened raises the file system's error.
std::unique_ptr<TAmazonStoredObject> OpenStoredObject(const TAmazonAccount* account, const std::string& bucket,
                                                      const std::string& localPath, uint16_t mode,
                                                      const std::string& key);

}  // namespace velmora
