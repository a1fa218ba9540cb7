#pragma once
// Signed S3 REST requests: the object PUT of an upload and the object GET of a download,
// and the pieces they are built from (escaping, the request date, the string to sign).
#include "platform/rtl/DateTime.h"
#include "platform/rtl/PartFiles.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/ByteDigest.h"

#include <memory>
#include <string>
#include <string_view>

class TStream;

namespace velmora {

extern const char* const S3CannedAccessNames[4];
extern const char* const HttpStatusNames[9];

// The content type of every object the module stores, sent on PUT and GET alike.
extern const char* const S3ContentType;

// Letters and digits stay, a blank becomes "%20", every other byte "%XX" (upper-case hex).
std::string S3UrlEncode(std::string_view text);
// "/" + escaped bucket + "/" + escaped key: the request path and the signed resource.
std::string S3Resource(const std::string& bucket, const std::string& key);

// The request-date text of a UTC time, "Tue, 5 Jun 2007 09:03:04 GMT", in English whatever
// the user's locale.
std::string S3HttpDateUTC(TDateTime utc);
// The same of a local time, converted with the zone rules in force at that instant.
std::string S3HttpDate(TDateTime localTime);
TDateTime LocalToUTC(TDateTime localTime);
TDateTime UTCToLocal(TDateTime utc);
// Reads an HTTP date (RFC 1123, RFC 850 or asctime form) as UTC; false when it is none.
bool ParseHttpDate(const std::string& text, TDateTime& utc);

// Everything a signed REST request carries, as a pure function of its inputs.
struct TS3RestSignature {
    std::string Resource;
    std::string Date;
    std::string StringToSign;
    std::string Authorization;  // "AWS " + key id + ":" + signature
};
// Method "PUT" carries "x-amz-acl:" + canned access name; "GET" carries no amz header.
TS3RestSignature S3SignRestRequest(const std::string& method, const TAmazonAccount& account, const std::string& bucket,
                                   const std::string& key, int cannedAccess, TDateTime utcNow);

// A client whose events drive the connection's status and progress, set up with the
// account's timeouts.
std::unique_ptr<TRestHttp> CreateRestHttp(TAmazonConnection& connection, const TAmazonS3Settings& settings);

// The text a failed answer leaves in LastError: the service's Code and Message when its body
// holds an S3 error document, then the status line. Of a body cut at MaxHttpErrorBody, the Code
// and Message it holds whole.
std::string S3ErrorText(const TRestHttp& http);
// The same of an answer's body, status line and status code.
std::string S3ErrorText(const std::string& body, const std::string& statusLine, int responseCode,
                        TErrorBodyExtent extent = TErrorBodyExtent::Whole);

// Uploads Source from its start as Key of Bucket. True on a 2xx answer, with Date the
// answer's Date header as local time (left alone when the answer has none). Otherwise false
// with the reason in the connection's LastError.
bool S3PutObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                 const std::string& key, int cannedAccess, TStream& source, TDateTime& date);
// The most bytes a download may bring, and the reason its failure gives when the object is
// announced or arrives larger. Negative Bytes: no limit.
struct TS3DownloadRoom {
    int64_t Bytes = -1;
    std::string OverText;
};

// Downloads Key of Bucket into Target. The HTTP status of a 2xx answer, with LastModified its
// Last-Modified header as local time (left alone when absent) and Target rewound; 0 on any
// failure, with the reason in LastError.
int S3GetObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                const std::string& key, TStream& target, TDateTime& lastModified, const TS3DownloadRoom& room = {});

// The bytes that may still be written in Folder; negative when the file system does not say.
using TFreeSpaceQuery = int64_t (*)(const std::string& folder);
int64_t FolderFreeSpace(const std::string& folder);

// What a caller that takes a downloaded file further asks of its fetch.
struct TS3FetchedFile {
    // When given, the digest of the bytes as they were written (ByteDigest.h).
    TPassingDigest* Digest = nullptr;
    // Flushed to the disk before it takes its name. A caller that flushes the file itself before
    // it goes anywhere that outlives a crash (the file cache dates it first) leaves it to that.
    bool Flush = true;
};

// Downloads into a private temporary file beside LocalPath (a part name, PartFiles.h) and
// renames it over LocalPath only after a 2xx answer; on failure the temporary file is removed,
// so the folder stays as it was. Leftovers of a killed run in that folder are removed first.
// An object announced or arriving larger than the folder's free space (FreeSpace asked once,
// before the request) fails as soon as that shows, instead of filling the disk.
int S3GetObjectToFile(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                      const std::string& key, const std::string& localPath, TDateTime& lastModified,
                      TFreeSpaceQuery freeSpace = FolderFreeSpace, const TS3FetchedFile& fetched = {});
// Removes the temporary download files and folders in Folder left by processes that no longer
// run (RemoveStaleParts).
void RemoveStalePartFiles(const std::string& folder);

// Part files: bytes that take a file's name only once they are whole, made beside it, in a
// folder other users may write to as well. What stands at a name there is never opened or
// followed: a part file is made new under a name of its own, and renamed over the file.
//
// Where a part file is made: a folder others write to as well; or a folder of this process's own,
// made private for one piece of work and removed with it (a conversion's work folder), where no
// other process leaves anything and nothing is read after a crash.
enum class TPartFolder { Shared, Own };

// Removes the part files of ended processes beside Target (in a shared folder), then makes a new,
// private one (mode 0600, exclusively, named by PartNamePattern) and answers its descriptor, open
// for reading and writing, and its name in PartFile; -1 with the reason in Error.
int CreatePartFile(const std::string& target, std::string& partFile, std::string& error,
                   TPartFolder folder = TPartFolder::Shared);
// The permissions of any new file: 0666 less the umask.
unsigned NewFileMode();
// Gives the whole part file the permissions of any new file and renames it over Target (a link
// there is replaced, not followed). False with the reason in Error; the part file is then the
// caller's to remove.
bool PublishPartFile(const std::string& partFile, const std::string& target, std::string& error);

}  // namespace velmora
