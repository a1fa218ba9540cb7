/*
 * Signs and sends S3 object uploads and downloads, and puts downloaded files in place on the local
 * disk. S3PutObject and S3GetObject each sign the request with the current UTC time, send the
 * headers that were signed, and turn a failure into the connection's last error. S3GetObjectToFile
 * wraps the download: it fills a part file beside the target, has the bytes checked onto the disk,
 * and only then lets PublishPartFile give them the target's name. Several steps report their
 * reason through errno, so it has to survive until the caller has read it.
 */
#include "src/documents/AmazonS3Rest.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/PartFiles.h"
#include "platform/rtl/Streams.h"
#include "rtl/webservice/AmazonS3.h"
#include "src/documents/AmazonS3Hash.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace velmora {

// The canned access number is the index here, 0 to 3; S3PutObject refuses others before the table
// is read.
const char* const S3CannedAccessNames[4] = {"private", "public-read", "public-read-write", "authenticated-read"};
const char* const HttpStatusNames[9] = {"Resolving",  "Connecting", "Connected", "Disconnecting", "Disconnected",
                                        "StatusText", "Transfer",   "Ready",     "Aborted"};
// Both the header sent and the text signed take the type from here, as a difference between them
// would make the signature fail.
const char* const S3ContentType = "binary/octet-stream";

namespace {

// Fixed English names, because an HTTP date must not follow the user's locale.
const char* const DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Compares three letters without regard to case and counts from 1, so "jun" gives 6; 0 means no
// such month.
int MonthIndex(const char* name) {
    for (int i = 0; i < 12; ++i) {
        if (strncasecmp(name, MonthNames[i], 3) == 0) return i + 1;
    }
    return 0;
}

std::string RestUrl(const TAmazonS3Settings& settings, const std::string& resource) {
    std::string base = settings.RestEndpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + resource;
}

// Opens the temporary status text and the hourglass for one request and closes them on
// every way out.
class TRequestBracket {
public:
    explicit TRequestBracket(TAmazonConnection& connection) : FConnection(connection) {
        FConnection.Feedback().BeginRequest();
    }
    ~TRequestBracket() { FConnection.Feedback().EndRequest(); }

private:
    TAmazonConnection& FConnection;
};

// The type, access and date sent here must be the very texts S3SignRestRequest put into the signed
// string. A null access leaves its header out, as a GET signs none.
void AddSignedHeaders(TRestHttp& http, const TS3RestSignature& signature, const char* cannedAccess) {
    http.AddHeader(std::string("Content-Type: ") + S3ContentType);
    if (cannedAccess) http.AddHeader(std::string("x-amz-acl:") + cannedAccess);
    http.AddHeader("Date: " + signature.Date);
    http.AddHeader("Authorization: " + signature.Authorization);
}

// A file's stream that keeps why a write to it failed (errno), which a transfer that writes
// into it turns into a reason of its own.
class TWriteWatch final : public TStream {
public:
    explicit TWriteWatch(TStream& Stream) : FStream(Stream) {}
    int64_t Read(void* buffer, int64_t count) override { return FStream.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override {
        // Cleared first, so that a short write that sets no errno is recorded as EIO and not under
        // some older error.
        errno = 0;
        const int64_t done = FStream.Write(buffer, count);
        if (done != count && FError == 0) FError = errno != 0 ? errno : EIO;
        return done;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FStream.Seek(offset, origin); }
    int64_t Size() override { return FStream.Size(); }
    void SetSize(int64_t newSize) override { FStream.SetSize(newSize); }
    // The first failed write's errno; 0 while none failed.
    int Error() const { return FError; }

private:
    TStream& FStream;
    int FError = 0;
};

}  // namespace

// Works byte by byte and escapes everything but ASCII letters and digits, so a UTF-8 character
// becomes one escape for each of its bytes. A slash is escaped too: "a/b c" gives "a%2Fb%20c". The
// unsigned type keeps the index from the high four bits within 0 to 15.
std::string S3UrlEncode(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else if (c == ' ') {
            out += "%20";
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

std::string S3Resource(const std::string& bucket, const std::string& key) {
    return "/" + S3UrlEncode(bucket) + "/" + S3UrlEncode(key);
}

std::string S3HttpDateUTC(TDateTime utc) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(utc, y, mo, d, h, mi, s, ms);
    char buf[48];
    // DayOfWeek counts from 1 for Sunday and months count from 1, while both tables start at 0.
    // The day has no leading zero.
    std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d GMT", DayNames[DayOfWeek(utc) - 1], d,
                  MonthNames[mo - 1], y, h, mi, s);
    return buf;
}

TDateTime LocalToUTC(TDateTime localTime) { return LocalTimeToUniversal(localTime); }

TDateTime UTCToLocal(TDateTime utc) { return UniversalTimeToLocal(utc); }

std::string S3HttpDate(TDateTime localTime) { return S3HttpDateUTC(LocalToUTC(localTime)); }

// Tries three date forms in turn and writes the result only on success, so a caller's value
// survives a text that does not parse. A two-digit year below 70 falls in the 2000s, others in the
// 1900s: 07 is 2007 and 94 is 1994.
bool ParseHttpDate(const std::string& text, TDateTime& utc) {
    char wday[16] = {0}, mon[8] = {0}, zone[8] = {0};
    // %n stores in n how many characters were read and is not counted in sscanf's result.
    // Comparing it with the text's size refuses a date with anything after it.
    int d = 0, y = 0, h = 0, mi = 0, s = 0, n = 0;
    bool parsed = false;
    // RFC 1123: "Tue, 5 Jun 2007 09:03:04 GMT"
    if (std::sscanf(text.c_str(), "%15[A-Za-z], %d %3s %d %d:%d:%d %7s%n", wday, &d, mon, &y, &h, &mi, &s, zone, &n) == 8 &&
        size_t(n) == text.size()) {
        parsed = true;
    } else if (std::sscanf(text.c_str(), "%15[A-Za-z], %d-%3s-%d %d:%d:%d %7s%n", wday, &d, mon, &y, &h, &mi, &s, zone,
                           &n) == 8 &&
               size_t(n) == text.size()) {
        // RFC 850: "Tuesday, 05-Jun-07 09:03:04 GMT"
        if (y < 100) y += y < 70 ? 2000 : 1900;
        parsed = true;
    } else if (std::sscanf(text.c_str(), "%15[A-Za-z] %3s %d %d:%d:%d %d%n", wday, mon, &d, &h, &mi, &s, &y, &n) == 7 &&
               size_t(n) == text.size()) {
        // asctime: "Tue Jun  5 09:03:04 2007"
        std::strcpy(zone, "GMT");
        parsed = true;
    }
    // The asctime form names no zone and was given GMT above, so it passes here as well.
    if (!parsed || (strcasecmp(zone, "GMT") != 0 && strcasecmp(zone, "UTC") != 0)) return false;
    const int month = MonthIndex(mon);
    TDateTime value;
    if (!month || !TryEncodeDateTime(y, month, d, h, mi, s, 0, value)) return false;
    utc = value;
    return true;
}

// Builds the signed text line by line, for a PUT with access 0: "PUT", an empty line, the content
// type, the date, "x-amz-acl:private" and the resource. For a PUT the access must already be known
// to lie within 0 to 3; for other methods it is not looked at.
TS3RestSignature S3SignRestRequest(const std::string& method, const TAmazonAccount& account, const std::string& bucket,
                                   const std::string& key, int cannedAccess, TDateTime utcNow) {
    TS3RestSignature sig;
    sig.Resource = S3Resource(bucket, key);
    sig.Date = S3HttpDateUTC(utcNow);
    // The empty second line is the place of a Content-MD5 value, and no such header is sent.
    sig.StringToSign = method + "\n\n" + S3ContentType + "\n" + sig.Date + "\n";
    if (method == "PUT") sig.StringToSign += std::string("x-amz-acl:") + S3CannedAccessNames[cannedAccess] + "\n";
    sig.StringToSign += sig.Resource;
    // The raw 20-byte digest is encoded, not its hexadecimal text, which gives 28 characters.
    sig.Authorization = "AWS " + account.AccessKeyId + ":" + Base64Encode(HmacSha1(sig.StringToSign, account.SecretKey));
    return sig;
}

// The client keeps a bare pointer to the connection for its events, so the connection must outlive
// it.
std::unique_ptr<TRestHttp> CreateRestHttp(TAmazonConnection& connection, const TAmazonS3Settings& settings) {
    auto http = std::make_unique<TRestHttp>(&connection);
    http->SetTimeouts(settings.Timeouts);
    http->SetCACertFile(settings.CACertFile);
    return http;
}

std::string S3ErrorText(const TRestHttp& http) {
    return S3ErrorText(http.ErrorBody(), http.ResponseStatusLine(), http.ResponseCode(), http.ErrorBodyExtent());
}

// Joins what the error document says with the status line, as in "AccessDenied: Access Denied
// (HTTP/1.1 403 Forbidden)". With neither code nor message the status stands alone, and with only
// one of them the colon is left out.
std::string S3ErrorText(const std::string& body, const std::string& statusLine, int responseCode,
                        TErrorBodyExtent extent) {
    std::string code, message;
    if (!body.empty()) {
        // Each element is handed over as it ends, so that a cut body still gives what it holds whole.
        static const TSoapShape shape{"Error", {{"Code", {}, soStreamed}, {"Message", {}, soStreamed}}};
        // Unset means not read yet: the first Code and the first Message count, even when empty,
        // and later ones are ignored.
        std::optional<std::string> readCode, readMessage;
        try {
            ParseSoapXml(body, shape, [&](TSoapNode& element, const TSoapNode&) {
                std::optional<std::string>& read = element.Name == "Code" ? readCode : readMessage;
                if (!read) read = std::move(element.Text);
            }, size_t(MaxHttpErrorBody));
        } catch (const ESOAPFault&) {
            // Not an S3 error document, unless the answer was only cut short: the status line
            // says what there is to say.
            if (extent == TErrorBodyExtent::Whole) readCode = readMessage = std::nullopt;
        }
        code = readCode.value_or("");
        message = readMessage.value_or("");
    }
    std::string status = statusLine;
    if (status.empty()) status = "HTTP status " + std::to_string(responseCode);
    if (code.empty() && message.empty()) return status;
    std::string text = code;
    if (!message.empty()) text += (text.empty() ? "" : ": ") + message;
    return text + " (" + status + ")";
}

// Date is set only when the upload succeeded; on false the reason is in the connection's last
// error.
bool S3PutObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                 const std::string& key, int cannedAccess, TStream& source, TDateTime& date) {
    // Declared before the HTTP client, so the feedback closes after the client is gone.
    TRequestBracket bracket(connection);
    connection.SetLastError("");
    if (cannedAccess < 0 || cannedAccess > 3) {
        connection.SetLastError("Unknown canned access " + std::to_string(cannedAccess) + ".");
        return false;
    }
    const TS3RestSignature sig = S3SignRestRequest("PUT", account, bucket, key, cannedAccess, NowUTC());
    auto http = CreateRestHttp(connection, account.Settings);
    AddSignedHeaders(*http, sig, S3CannedAccessNames[cannedAccess]);
    // Execute sends from the stream's current position, so without this a source already read
    // would go out in part or empty.
    source.Seek(0, soBeginning);
    if (!http->Execute("PUT", RestUrl(account.Settings, sig.Resource), &source, nullptr)) {
        connection.SetLastError(http->ErrorMessage());
        return false;
    }
    // Execute returns true for any answer that arrived, so a 403 gets this far and is turned into
    // a failure here.
    if (http->ResponseCode() / 100 != 2) {
        connection.SetLastError(S3ErrorText(*http));
        return false;
    }
    TDateTime answered;
    // Without a Date header the upload is dated by our own clock, the moment it completed.
    date = ParseHttpDate(http->ResponseHeader("Date"), answered) ? UTCToLocal(answered) : Now();
    return true;
}

// Returns the 2xx status, or 0 for any failure, when the target may already hold part of the
// object. LastModified keeps its value when the answer has no readable header for it.
int S3GetObject(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                const std::string& key, TStream& target, TDateTime& lastModified, const TS3DownloadRoom& room) {
    TRequestBracket bracket(connection);
    connection.SetLastError("");
    // The 0 is only a placeholder, since the access is signed for a PUT alone.
    const TS3RestSignature sig = S3SignRestRequest("GET", account, bucket, key, 0, NowUTC());
    auto http = CreateRestHttp(connection, account.Settings);
    AddSignedHeaders(*http, sig, nullptr);
    http->SetMaxAnswerBytes(room.Bytes, room.OverText);
    if (!http->Execute("GET", RestUrl(account.Settings, sig.Resource), nullptr, &target)) {
        connection.SetLastError(http->ErrorMessage());
        // More than the room there is beside the file: the disk's own want of space.
        if (http->AnswerOverLimit() && room.Bytes >= 0) connection.SetLocalError(ENOSPC);
        return 0;
    }
    if (http->ResponseCode() / 100 != 2) {
        connection.SetLastError(S3ErrorText(*http));
        return 0;
    }
    TDateTime modified;
    if (ParseHttpDate(http->ResponseHeader("Last-Modified"), modified)) lastModified = UTCToLocal(modified);
    // Leaves the target at its start, ready to be read.
    target.Seek(0, soBeginning);
    return http->ResponseCode();
}

// Counts the blocks open to ordinary users, not those reserved for root: 1000 blocks of 4096 bytes
// give 4096000. A failed query gives -1, which as a download's room means no limit.
int64_t FolderFreeSpace(const std::string& folder) {
    struct statvfs fs {};
    if (statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0) return -1;
    return int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
}

int S3GetObjectToFile(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                      const std::string& key, const std::string& localPath, TDateTime& lastModified,
                      TFreeSpaceQuery freeSpace, const TS3FetchedFile& fetched) {
    // Private while it fills; a download that fails takes it away.
    const TTakenPartsRelease release;
    // Cleared at the start, so that a local error found afterwards belongs to this download.
    connection.SetLocalError(0);
    std::string temp, error;
    const int fd = CreatePartFile(localPath, temp, error);
    if (fd < 0) {
        connection.SetLocalError(errno);
        connection.SetLastError(error);
        return 0;
    }
    // Only the name is needed from here on; the stream below opens the file again by it.
    close(fd);
    // Asked before the part file takes its first block, so an object of exactly the free space fits.
    const std::string folder = ExtractFilePath(localPath);
    TS3DownloadRoom room;
    room.Bytes = freeSpace(folder);
    room.OverText = "The object does not fit in the " + std::to_string(room.Bytes) + " bytes free beside \"" + localPath + "\".";
    int status = 0;
    // What fails here (but the transfer) is the local file's: its errno says why.
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(temp, fmOpenReadWrite);
    } catch (const Exception& e) {
        connection.SetLocalError(errno != 0 ? errno : EIO);
        connection.SetLastError(e.Message());
    }
    if (file) {
        try {
            TWriteWatch target(*file);
            // The digest stream is laid over the watch, so that the watch still sees the results
            // of the file's own writes.
            if (fetched.Digest) {
                TDigestingStream digesting(target, *fetched.Digest);
                status = S3GetObject(connection, account, bucket, key, digesting, lastModified, room);
            } else {
                status = S3GetObject(connection, account, bucket, key, target, lastModified, room);
            }
            // S3GetObject reports such a failure only as text; the number comes from the watch.
            if (target.Error() != 0) connection.SetLocalError(target.Error());
            // On the disk before the file takes its name, so no crash leaves that name to a file
            // without its bytes. A write the file system deferred (a network share) may fail only
            // when the file is closed.
            if (status / 100 == 2) {
                // Closing a duplicate gives a result that can be checked, while the stream keeps
                // its own descriptor to close later. If no duplicate can be made, the download
                // counts as failed.
                const int copy = ::dup(file->Handle());
                bool kept = copy >= 0 && (!fetched.Flush || ::fsync(copy) == 0);
                if (copy >= 0 && ::close(copy) != 0) kept = false;
                if (!kept) {
                    const int reason = errno != 0 ? errno : EIO;
                    connection.SetLocalError(reason);
                    connection.SetLastError("Cannot write \"" + localPath + "\": " + std::strerror(reason));
                    status = 0;
                }
            }
        } catch (const Exception& e) {
            connection.SetLastError(e.Message());
            status = 0;
        }
        // The stream closes the file before it is published or removed.
        file.reset();
    }
    if (status / 100 == 2 && !PublishPartFile(temp, localPath, error)) {
        connection.SetLocalError(errno != 0 ? errno : EIO);
        connection.SetLastError(error);
        status = 0;
    }
    // Failures since the part file was made meet here with a status of 0, a failed publish
    // included, so the part file goes in each case.
    if (status / 100 != 2) std::remove(temp.c_str());
    return status;
}

// Returns an open descriptor that the caller must close, or a negative value with the reason in
// both error and errno and the name emptied.
int CreatePartFile(const std::string& target, std::string& partFile, std::string& error, TPartFolder kind) {
    const std::string folder = ExtractFilePath(target);
    if (kind == TPartFolder::Shared) RemoveStalePartFiles(folder);
    // Made in the target's own folder, because a rename cannot cross file systems.
    partFile = PartNamePattern(folder);
    const int fd = MakePartFile(partFile);
    if (fd < 0) {
        // Building the message may change errno, so it is saved here and put back for the caller,
        // who reads it after the return.
        const int reason = errno;
        error = "Cannot create a temporary file beside \"" + target + "\": " + std::strerror(reason);
        partFile.clear();
        errno = reason;
    }
    return fd;
}

// The mask can be read only by setting it, so the second call puts the old one back. A mask of 022
// gives 0644.
unsigned NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool PublishPartFile(const std::string& partFile, const std::string& target, std::string& error) {
    const TTakenPartsRelease release;
    // Done before the file takes its name, so that nobody finds it under the target's name with
    // the part file's own mode.
    if (chmod(partFile.c_str(), NewFileMode()) != 0) {
        error = "Cannot replace \"" + target + "\": " + std::strerror(errno);
        return false;
    }
    // A rename over a file makes ext4 write the new one out within the call, which made a 5 MB
    // upload half as slow again: the part file is swapped with what stands there instead, in one
    // step, and that is then removed. A folder is not swapped; one that came meanwhile goes back.
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link is replaced and the file it points to stays
    // as it was. The exchange needs both names to exist; a missing target, or a file system that
    // cannot exchange, leads to the plain rename below.
    if (lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        renameat2(AT_FDCWD, partFile.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        PartTookName(partFile, target);
        // After the exchange the part file's name belongs to the old target, so this removes the
        // old contents. It fails on a folder, which the second exchange then puts back.
        if (unlink(partFile.c_str()) == 0) return true;
        // Kept because the exchange back may change errno, which S3GetObjectToFile reads after a
        // failure.
        const int reason = errno;
        error = "Cannot replace \"" + target + "\": " + std::strerror(reason);
        renameat2(AT_FDCWD, partFile.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
        errno = reason;
        return false;
    }
    // A rename also replaces an existing file in one step, but fails when the target is a folder.
    if (std::rename(partFile.c_str(), target.c_str()) != 0) {
        error = "Cannot replace \"" + target + "\": " + std::strerror(errno);
        return false;
    }
    PartTookName(partFile, target);
    return true;
}

void RemoveStalePartFiles(const std::string& folder) { RemoveStaleParts(folder); }

}  // namespace velmora
