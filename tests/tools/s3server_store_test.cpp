// What the local S3 server of tools/s3server stores and lists when requests on one key meet, when
// a multi-object delete names keys, and when the disk fails or the server ends at any of its writes.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3Boto3.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3Requests.h"
#include "tests/support/S3StoredObjects.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using test::AnswerOn;
using test::Element;
using test::Elements;
using test::Escaped;
using test::FormDecoded;
using test::Md5Hex;
using test::SendSigned;
using test::SignedRequest;
using test::TRawAnswer;
using test::TS3TestServer;
using test::TTempFolder;
using test::XmlText;
namespace fs = std::filesystem;

constexpr const char* Bucket = "velmora-test";

std::string ObjectPath(const std::string& key) { return std::string("/") + Bucket + "/" + Escaped(key, "/"); }

// A server of tools/s3server on Folder, with the bucket made at start.
std::unique_ptr<test::TNodeServer> StartOn(const std::string& folder, const std::vector<std::string>& arguments = {},
                                           const std::vector<std::string>& environment = {}) {
    return test::StartS3ServerOn(folder, Bucket, arguments, environment);
}

std::string Md5Base64(const std::string& bytes) { return test::Digest64(EVP_md5(), bytes); }

// Text as XML element text: its markup characters as references.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// A multi-object delete's document naming Keys (each as XML text), Quiet when asked.
std::string DeleteDocument(const std::vector<std::string>& keys, bool quiet = false) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Delete xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">";
    if (quiet) xml += "<Quiet>true</Quiet>";
    for (const std::string& key : keys) xml += "<Object><Key>" + key + "</Key></Object>";
    return xml + "</Delete>";
}

// The request bytes of a multi-object delete of Document, with its Content-MD5.
std::string DeleteRequest(int port, const std::string& document) {
    return SignedRequest(port, "POST", std::string("/") + Bucket, "delete", {{"Content-MD5", Md5Base64(document)}}, document);
}

std::string CompleteDocument(const std::string& part) {
    return "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"" + Md5Hex(part) +
           "\"</ETag></Part></CompleteMultipartUpload>";
}

// An upload of Key begun (with Type as its Content-Type) and given Part as its part 1: its id.
std::string UploadWithPart(int port, const std::string& key, const std::string& part, const std::string& type = "") {
    const TRawAnswer started = SendSigned(port, "POST", ObjectPath(key), "uploads",
                                          type.empty() ? test::THeaders{} : test::THeaders{{"Content-Type", type}});
    const std::vector<std::string> ids = Elements(started.Body, "UploadId");
    EXPECT_EQ(1u, ids.size()) << started.Body;
    if (ids.empty()) return "";
    EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "partNumber=1&uploadId=" + ids[0], {}, part).Status);
    return ids[0];
}

// The request bytes of the SOAP Operation with Fields (its elements before the signature's), signed.
std::string SoapRequest(const std::string& operation, const std::string& fields) {
    const std::string stamp = test::SoapTimestampNow();
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soapenv:Body><" + operation + " xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">" + fields +
        "<AWSAccessKeyId>" + TS3TestServer::AccessKeyId + "</AWSAccessKeyId><Timestamp>" + stamp +
        "</Timestamp><Signature>" + test::SignatureV2("AmazonS3" + operation + stamp, TS3TestServer::SecretKey) +
        "</Signature></" + operation + "></soapenv:Body></soapenv:Envelope>";
    return "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
           "SOAPAction: \"\"\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A SOAP ListBucket of the bucket after Marker, at most MaxKeys keys.
TRawAnswer SoapListBucket(int port, const std::string& marker, int maxKeys) {
    return test::ExchangeRaw(port, SoapRequest("ListBucket", "<Bucket>" + std::string(Bucket) + "</Bucket><Marker>" + XmlEscaped(marker) +
                                                                 "</Marker><MaxKeys>" + std::to_string(maxKeys) + "</MaxKeys>"));
}

// The request bytes of the module's own copy, a SOAP CopyObject.
std::string SoapCopyRequest(const std::string& sourceBucket, const std::string& sourceKey, const std::string& bucket,
                            const std::string& key) {
    return SoapRequest("CopyObject", "<SourceBucket>" + sourceBucket + "</SourceBucket><SourceKey>" + XmlEscaped(sourceKey) +
                                         "</SourceKey><DestinationBucket>" + bucket + "</DestinationBucket><DestinationKey>" +
                                         XmlEscaped(key) + "</DestinationKey>");
}

// The request bytes of a REST copy (PUT with x-amz-copy-source) of Bucket's Source to Target
// ("/bucket/key"), with Headers besides.
std::string RestCopyRequest(int port, const std::string& source, const std::string& target, test::THeaders headers = {}) {
    headers.emplace_back("x-amz-copy-source", std::string("/") + Bucket + "/" + Escaped(source, "/"));
    return SignedRequest(port, "PUT", target, "", headers);
}

// What the server of Pid holds open in its data folder Data: each descriptor's file there (one
// deleted since named so, " (deleted)"), but the folder's lock file, which it holds while it runs.
std::vector<std::string> OpenInData(pid_t pid, const std::string& data) {
    const std::string root = fs::canonical(data).string() + "/";
    std::vector<std::string> open;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code gone;
        const std::string file = fs::read_symlink(entry.path(), gone).string();
        if (!gone && file.rfind(root, 0) == 0 && file != root + ".s3server.lock") open.push_back(file);
    }
    if (error) open.push_back("the descriptors cannot be read: " + error.message());
    return open;
}

// The files of Data the server of Pid still holds open once the requests it answered have let go
// of theirs (closing takes a moment after the answer; the wait only guards against a hang).
std::vector<std::string> LeftOpen(pid_t pid, const std::string& data) {
    std::vector<std::string> open;
    test::WaitUntil(
        [&] {
            open = OpenInData(pid, data);
            return open.empty();
        },
        std::chrono::seconds(30));
    return open;
}

// Whether a version is being made in the bucket's Folder (its staged folder is there).
bool Staging(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find("._S3rver_staged-") != std::string::npos) return true;
    }
    return false;
}

// Looks at Seen again and again, without a pause, while no answer has come on Fd (within a bound
// far above an answer's time): whether it was seen.
bool WhileUnanswered(int fd, const std::function<bool()>& seen) {
    const auto end = std::chrono::steady_clock::now() + test::Patience(std::chrono::seconds(10));
    for (pollfd p{fd, POLLIN, 0}; std::chrono::steady_clock::now() < end; p.revents = 0) {
        if (seen()) return true;
        if (fd < 0 || poll(&p, 1, 0) != 0) return false;
    }
    return false;
}

// The bodies being received anywhere in Data (part files).
std::vector<std::string> PartFiles(const std::string& data) {
    std::vector<std::string> parts;
    std::error_code error;
    for (fs::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find(".part-") != std::string::npos) parts.push_back(it->path().string());
    }
    return parts;
}

// One pass of a listing through the whole bucket, page by page: the keys in the order listed, or
// the reason it failed (an answer not 200, a truncated page short of its size).
struct TListing {
    std::vector<std::string> Keys;
    std::string Failure;
};

constexpr int PageSize = 5;

// A listing paged through: Page asks for the page after what Next gave for the one before it
// (empty for the first).
TListing Paged(const std::function<TRawAnswer(const std::string& after)>& page,
               const std::function<std::string(const std::string& body, const std::string& lastKey)>& next) {
    TListing listing;
    std::string after;
    for (bool more = true; more;) {
        const TRawAnswer answer = page(after);
        if (answer.Status != 200) {
            listing.Failure = "answered " + std::to_string(answer.Status) + ": " + answer.Body;
            return listing;
        }
        const std::vector<std::string> keys = Elements(answer.Body, "Key");
        more = Element(answer.Body, "IsTruncated") == "true";
        if (more && keys.size() != size_t(PageSize)) {
            listing.Failure = "a truncated page of " + std::to_string(keys.size()) + " keys: " + answer.Body;
            return listing;
        }
        for (const std::string& key : keys) listing.Keys.push_back(XmlText(key));
        if (more) after = next(answer.Body, listing.Keys.back());
    }
    return listing;
}

// ListObjectsV2 (Version 2) or GET Bucket (version 1) in pages of PageSize.
TListing RestListing(int port, bool version2) {
    const std::string size = std::to_string(PageSize);
    return Paged(
        [&](const std::string& after) {
            const std::string query = version2 ? "list-type=2&max-keys=" + size + (after.empty() ? "" : "&continuation-token=" + Escaped(after))
                                               : "max-keys=" + size + (after.empty() ? "" : "&marker=" + Escaped(after));
            return SendSigned(port, "GET", std::string("/") + Bucket, query);
        },
        [&](const std::string& body, const std::string& lastKey) {
            return version2 ? XmlText(Element(body, "NextContinuationToken")) : lastKey;
        });
}

TListing SoapListing(int port) {
    return Paged([&](const std::string& marker) { return SoapListBucket(port, marker, PageSize); },
                 [](const std::string&, const std::string& lastKey) { return lastKey; });
}

// The module's own client: velmora-s3 list, through SOAP, whose pages the server makes PageSize long;
// its keys as the bucket holds them.
TListing ToolListing(const std::string& endpoint, const std::string& prefix) {
    TListing listing;
    TTempFolder folder;
    std::vector<std::string> env{std::string("VELMORA_S3_ACCESS_KEY_ID=") + TS3TestServer::AccessKeyId,
                                 std::string("VELMORA_S3_SECRET_KEY=") + TS3TestServer::SecretKey};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const test::TProgramRun run =
        test::RunCommandIn({test::BinaryDir() + "/bin/velmora-s3", "--endpoint", endpoint, "--bucket", Bucket, "--prefix", prefix, "list"},
                           folder, envp.data(), std::chrono::milliseconds(60000));
    if (run.Exit != 0) {
        listing.Failure = "exit " + std::to_string(run.Exit) + ": " + run.Err;
        return listing;
    }
    for (size_t at = 0; at < run.Out.size();) {
        const size_t end = run.Out.find('\n', at);
        const std::string line = run.Out.substr(at, end - at);
        // The tool names each object under the prefix (the key itself where there is none).
        const std::string name = line.substr(0, line.find('\t'));
        listing.Keys.push_back(prefix.empty() ? name : prefix + "/" + name);
        at = end == std::string::npos ? run.Out.size() : end + 1;
    }
    return listing;
}

// Requests on one key each, sent at the same moment (both written before either answer is read),
// many times, while every listing pages through the bucket again and again: each listing lists each
// key once exactly while its object stands and never when it does not, fills each page it
// truncates, and no answer is a 500. Deletes and PUTs, Completes and deletes, two PUTs, a DELETE and
// a multi-object delete.
TEST(LocalS3ServerStore, RequestsOnOneKeyAtOnceLeaveItListedOnceWhileItsObjectStands) {
    TTempFolder folder;
    const auto server = StartOn(folder.File("data"), {"--page-size", std::to_string(PageSize)});
    const int port = server->Port();
    const std::string prefix = "race";
    const int times = 60, senders = 6;
    struct TPair {
        const char* Name;
        std::function<void(const std::string& key, int i)> Prepare;
        std::function<std::vector<std::string>(const std::string& key)> Requests;
        std::set<int> Answers;
    };
    std::map<std::string, std::string> uploads;
    std::mutex uploadsLock;
    const std::vector<TPair> pairs{
        {"put-delete",
         [&](const std::string& key, int i) {
             if (i % 2) {
                 EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "", {}, "before").Status);
             }
         },
         [&](const std::string& key) {
             return std::vector<std::string>{SignedRequest(port, "PUT", ObjectPath(key), "", {}, "stored " + key),
                                             SignedRequest(port, "DELETE", ObjectPath(key))};
         },
         {200, 204}},
        {"put-put", [&](const std::string&, int) {},
         [&](const std::string& key) {
             return std::vector<std::string>{SignedRequest(port, "PUT", ObjectPath(key), "", {}, "one " + key),
                                             SignedRequest(port, "PUT", ObjectPath(key), "", {}, "two " + key)};
         },
         {200}},
        {"delete-multidelete",
         [&](const std::string& key, int) { EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "", {}, "before").Status); },
         [&](const std::string& key) {
             return std::vector<std::string>{SignedRequest(port, "DELETE", ObjectPath(key)),
                                             DeleteRequest(port, DeleteDocument({key}))};
         },
         {200, 204}},
        {"complete-delete",
         [&](const std::string& key, int i) {
             if (i % 2) {
                 EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "", {}, "before").Status);
             }
             const std::string id = UploadWithPart(port, key, "joined " + key);
             const std::lock_guard<std::mutex> hold(uploadsLock);
             uploads[key] = id;
         },
         [&](const std::string& key) {
             const std::lock_guard<std::mutex> hold(uploadsLock);
             return std::vector<std::string>{
                 SignedRequest(port, "POST", ObjectPath(key), "uploadId=" + uploads[key], {}, CompleteDocument("joined " + key)),
                 SignedRequest(port, "DELETE", ObjectPath(key))};
         },
         {200, 204}},
    };
    std::vector<std::pair<const TPair*, std::string>> work;
    for (const TPair& pair : pairs) {
        for (int i = 0; i < times; ++i) {
            const std::string key = prefix + "/" + pair.Name + "-" + std::to_string(i);
            pair.Prepare(key, i);
            work.emplace_back(&pair, key);
        }
    }

    std::mutex failuresLock;
    std::vector<std::string> failures;
    const auto fail = [&](const std::string& what) {
        const std::lock_guard<std::mutex> hold(failuresLock);
        failures.push_back(what);
    };
    const struct {
        const char* Name;
        std::function<TListing()> List;
    } listings[] = {
        {"ListObjectsV2", [&] { return RestListing(port, true); }},
        {"GET Bucket (version 1)", [&] { return RestListing(port, false); }},
        {"SOAP ListBucket", [&] { return SoapListing(port); }},
        {"velmora-s3 list", [&] { return ToolListing(server->BaseUrl(), prefix); }},
    };
    std::atomic<size_t> next{0};
    std::atomic<bool> sent{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < senders; ++t) {
        threads.emplace_back([&] {
            for (size_t w = next++; w < work.size(); w = next++) {
                const auto& [pair, key] = work[w];
                std::vector<int> sockets;
                for (const std::string& request : pair->Requests(key)) sockets.push_back(test::SendOnly(port, request));
                for (const int fd : sockets) {
                    const std::string answer = test::ReadUntilClosed(fd);
                    close(fd);
                    const int status = answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
                    if (!pair->Answers.count(status) || answer.find("<Error>") != std::string::npos)
                        fail(std::string(pair->Name) + " on " + key + " answered " + answer);
                }
            }
        });
    }
    for (const auto& listing : listings) {
        threads.emplace_back([&] {
            do {
                const TListing seen = listing.List();
                if (!seen.Failure.empty()) fail(std::string(listing.Name) + " while requests came: " + seen.Failure);
            } while (!sent);
        });
    }
    for (size_t t = 0; t < threads.size(); ++t) {
        threads[t].join();
        if (t + 1 == size_t(senders)) sent = true;
    }
    EXPECT_EQ(std::vector<std::string>{}, failures);

    std::vector<std::string> standing;
    for (const auto& [pair, key] : work) {
        const TRawAnswer got = SendSigned(port, "GET", ObjectPath(key));
        ASSERT_TRUE(got.Status == 200 || got.Status == 404) << key << ": " << got.Head << got.Body;
        if (got.Status == 200) standing.push_back(key);
    }
    std::sort(standing.begin(), standing.end());
    for (const auto& listing : listings) {
        SCOPED_TRACE(listing.Name);
        TListing seen = listing.List();
        EXPECT_EQ("", seen.Failure);
        std::sort(seen.Keys.begin(), seen.Keys.end());
        EXPECT_EQ(standing, seen.Keys) << "listed other than the objects that stand, or some twice";
    }
}

// Every listing shows what it lists in a document any XML reader takes. Under encoding-type=url
// both versions of GET Bucket and the listing of the uploads in progress encode their keys,
// prefixes, markers and delimiter as S3 does and say so in EncodingType; another encoding is
// refused. Without it, a page holding a key or a prefix XML
// 1.0 carries in no form (NUL, ESC, U+FFFE) is refused, through REST and SOAP alike, rather than
// written as a document no reader takes; a page without one is listed as it is.
TEST(LocalS3ServerStore, EveryListingShowsItsKeysInXmlAnyReaderTakes) {
    const std::string nul("n\0ul", 4), esc = "c\x1B" "d", notChar = "e\xEF\xBF\xBE";
    const std::vector<std::string> stored{"a b/1", "a b/2", esc, notChar, nul, "z&<"};
    enum EListing { kVersion1, kVersion2, kUploads, kSoap };
    const struct {
        const char* What;
        EListing Listing;
        std::string Query;
        int Status;
        std::string Code;
        std::vector<std::string> Entries;  // the keys and common prefixes listed, decoded, in order
        std::vector<std::pair<std::string, std::string>> Echoed;  // elements of the answer as written
    } cases[] = {
        {"version 1 url-encoded, after a marker, rolled up at a blank, two a page", kVersion1,
         "encoding-type=url&marker=%1B&delimiter=%20&max-keys=2", 200, "", {"a ", esc},
         {{"EncodingType", "url"}, {"Marker", "%1B"}, {"NextMarker", "c%1Bd"}, {"Delimiter", "+"}, {"Prefix", ""}, {"IsTruncated", "true"}}},
        {"version 1 url-encoded, every key", kVersion1, "encoding-type=url", 200, "", {"a b/1", "a b/2", esc, notChar, nul, "z&<"},
         {{"EncodingType", "url"}, {"Marker", ""}, {"IsTruncated", "false"}}},
        {"version 1 url-encoded under a prefix holding NUL", kVersion1, "encoding-type=url&prefix=n%00", 200, "", {nul},
         {{"EncodingType", "url"}, {"Prefix", "n%00"}}},
        {"version 1, an encoding S3 does not know", kVersion1, "encoding-type=xml", 400, "InvalidArgument", {}, {}},
        {"version 1 unencoded, a key with ESC in the page", kVersion1, "prefix=c", 400, "InvalidArgument", {}, {}},
        {"version 1 unencoded, a page of keys XML carries", kVersion1, "prefix=a", 200, "", {"a b/1", "a b/2"},
         {{"Prefix", "a"}, {"Marker", ""}, {"EncodingType", ""}}},
        {"version 2 unencoded, a key with NUL in the page", kVersion2, "list-type=2&prefix=n", 400, "InvalidArgument", {}, {}},
        {"version 2 unencoded, a prefix asked for holding U+FFFE", kVersion2, "list-type=2&prefix=e%EF%BF%BE", 400, "InvalidArgument",
         {}, {}},
        {"the uploads in progress url-encoded", kUploads, "uploads&encoding-type=url&prefix=c", 200, "", {esc},
         {{"EncodingType", "url"}, {"Prefix", "c"}, {"KeyMarker", ""}}},
        {"the uploads in progress unencoded, a key with ESC in the page", kUploads, "uploads", 400, "InvalidArgument", {}, {}},
        {"SOAP, a key with U+FFFE in the page", kSoap, "", 500, "aws:Client.InvalidArgument", {}, {}},
    };
    TTempFolder folder;
    const auto server = StartOn(folder.File("data"));
    const int port = server->Port();
    for (const std::string& key : stored) ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "", {}, key).Status) << key;
    ASSERT_EQ(200, SendSigned(port, "POST", ObjectPath(esc), "uploads").Status);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TRawAnswer answer = c.Listing == kSoap ? SoapListBucket(port, "", 1000) : SendSigned(port, "GET", std::string("/") + Bucket, c.Query);
        EXPECT_EQ(c.Status, answer.Status) << answer.Body;
        EXPECT_TRUE(test::XmlCarries(answer.Body)) << answer.Body;
        if (c.Listing == kSoap) {
            EXPECT_EQ(!c.Code.empty(), answer.Body.find(">" + c.Code + "</faultcode>") != std::string::npos) << answer.Body;
        } else {
            EXPECT_EQ(c.Code, answer.ErrorCode()) << answer.Body;
        }
        if (c.Status != 200) continue;
        if (c.Listing == kVersion1 || c.Listing == kVersion2) {
            EXPECT_NE(std::string::npos, answer.Body.find("<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"));
        }
        const bool encoded = c.Query.find("encoding-type=url") != std::string::npos;
        std::vector<std::string> entries;
        for (const std::string& content : Elements(answer.Body, c.Listing == kUploads ? "Upload" : "Contents")) {
            entries.push_back(Element(content, "Key"));
        }
        for (const std::string& common : Elements(answer.Body, "CommonPrefixes")) entries.push_back(Element(common, "Prefix"));
        for (std::string& entry : entries) entry = encoded ? FormDecoded(XmlText(entry)) : XmlText(entry);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(c.Entries, entries) << answer.Body;
        for (const auto& [element, text] : c.Echoed) EXPECT_EQ(text, Element(answer.Body, element)) << element;
    }
}

// The keys of the bucket, all of them, by ListObjectsV2.
std::vector<std::string> AllKeys(int port) {
    const TListing listing = RestListing(port, true);
    EXPECT_EQ("", listing.Failure);
    std::vector<std::string> keys = listing.Keys;
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Numbered keys from First to Last, four digits each: text a number's parser would take.
std::vector<std::string> Numbered(int first, int last) {
    std::vector<std::string> keys;
    char text[16];
    for (int i = first; i <= last; ++i) {
        std::snprintf(text, sizeof text, "%04d", i);
        keys.push_back(text);
    }
    return keys;
}

// A multi-object delete deletes the keys it names exactly as the document gives them (blanks before
// and after, digits, a boolean's text, any character), after checking all of the request, and
// answers as S3 documents: a Deleted element for each key (none when Quiet), 400 MalformedXML for
// no key, more than 1,000 keys or a document type, KeyTooLongError for a key over 1,024 bytes,
// InvalidRequest without the body's digest and BadDigest for another body's. A refused request
// deletes nothing.
TEST(LocalS3ServerStore, AMultiObjectDeleteDeletesTheKeysItNamesAsS3Documents) {
    const std::string ideographicSpace = "\xE3\x80\x80", u = "\xC3\xBC", smile = "\xF0\x9F\x98\x80";
    const std::string longKey(1025, 'k');
    const struct {
        const char* What;
        std::vector<std::string> Stored;
        std::string Document;
        std::string Md5;  // the Content-MD5 sent; the document's when empty, none when "-"
        int Status;
        std::string Code;
        std::vector<std::string> Deleted;
        std::vector<std::string> Standing;
    } cases[] = {
        {"a key with a blank before", {"a", " a", "a "}, DeleteDocument({" a"}), "", 200, "", {" a"}, {"a", "a "}},
        {"keys with blanks after and of blanks alone", {"a", "a ", " ", "a\t"}, DeleteDocument({"a ", " ", "a\t"}), "", 200, "",
         {"a ", " ", "a\t"}, {"a"}},
        {"keys of digits and a boolean's text", {"123", "007", "1.5", "true", "e0", "x"},
         DeleteDocument({"123", "007", "1.5", "true", "e0"}), "", 200, "", {"123", "007", "1.5", "true", "e0"}, {"x"}},
        {"keys of any character, one starting with a wide blank", {u + "n/" + smile, ideographicSpace + u, u, "a&b<c>"},
         DeleteDocument({u + "n/" + smile, ideographicSpace + u, "a&amp;b&lt;c&gt;"}), "", 200, "",
         {u + "n/" + smile, ideographicSpace + u, "a&b<c>"}, {u}},
        {"no key", {"a"}, DeleteDocument({}), "", 400, "MalformedXML", {}, {"a"}},
        {"one key", {"0", "a"}, DeleteDocument({"0"}), "", 200, "", {"0"}, {"a"}},
        {"1,000 keys", {"0000", "0500", "0999", "x"}, DeleteDocument(Numbered(0, 999)), "", 200, "", Numbered(0, 999), {"x"}},
        {"1,001 keys", {"0000", "x"}, DeleteDocument(Numbered(0, 1000)), "", 400, "MalformedXML", {}, {"0000", "x"}},
        {"Quiet", {"q1", "q2", "q3"}, DeleteDocument({"q1", "q2"}, true), "", 200, "", {}, {"q3"}},
        {"a key too long among others", {"a", "b"}, DeleteDocument({"a", longKey, "b"}), "", 400, "KeyTooLongError", {}, {"a", "b"}},
        {"no Content-MD5", {"a"}, DeleteDocument({"a"}), "-", 400, "InvalidRequest", {}, {"a"}},
        {"another body's Content-MD5", {"a"}, DeleteDocument({"a"}), Md5Base64("another body"), 400, "BadDigest", {}, {"a"}},
        {"a document type", {"a", "&k;"},
         "<?xml version=\"1.0\"?><!DOCTYPE Delete [<!ENTITY k \"a\">]><Delete><Object><Key>&k;</Key></Object></Delete>", "", 400,
         "MalformedXML", {}, {"&k;", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        const auto server = StartOn(folder.File("data"));
        const int port = server->Port();
        for (const std::string& key : c.Stored) ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "", {}, "body of " + key).Status) << key;
        test::THeaders headers;
        if (c.Md5 != "-") headers.emplace_back("Content-MD5", c.Md5.empty() ? Md5Base64(c.Document) : c.Md5);
        const TRawAnswer answer = SendSigned(port, "POST", std::string("/") + Bucket, "delete", headers, c.Document);
        EXPECT_EQ(c.Status, answer.Status) << answer.Body;
        EXPECT_EQ(c.Code, answer.ErrorCode()) << answer.Body;
        std::vector<std::string> deleted;
        for (const std::string& element : Elements(answer.Body, "Deleted")) deleted.push_back(XmlText(Element(element, "Key")));
        EXPECT_EQ(Sorted(c.Deleted), Sorted(deleted)) << answer.Body;
        if (c.Status == 200) {
            EXPECT_EQ(std::vector<std::string>{}, Elements(answer.Body, "Error")) << answer.Body;
        }
        EXPECT_EQ(Sorted(c.Standing), AllKeys(port));
        for (const std::string& key : c.Stored) {
            const bool stands = std::count(c.Standing.begin(), c.Standing.end(), key) > 0;
            EXPECT_EQ(stands ? 200 : 404, SendSigned(port, "GET", ObjectPath(key)).Status) << key;
        }
    }
}

// A Complete reads its document exactly: each part's number as an integer written in digits alone
// (nothing trimmed, no point, exponent, sign or hexadecimal), its ETag as given, quoted or not (one
// with blanks or a quote inside is no part's), elements with a namespace prefix as without one,
// and the body's Content-MD5 checked. A refused Complete stores nothing and leaves the upload and
// its parts for another; an accepted one stores the parts named, joined.
TEST(LocalS3ServerStore, ACompleteJoinsThePartsItNamesAsS3Documents) {
    const std::string one = "the first part's body", two = "and the second's";
    const std::string md5One = Md5Hex(one), md5Two = Md5Hex(two);
    const auto part = [](const std::string& number, const std::string& etag, const std::string& prefix = "") {
        return "<" + prefix + "Part><" + prefix + "PartNumber>" + number + "</" + prefix + "PartNumber><" + prefix + "ETag>" + etag +
               "</" + prefix + "ETag></" + prefix + "Part>";
    };
    const auto document = [](const std::string& parts) { return "<CompleteMultipartUpload>" + parts + "</CompleteMultipartUpload>"; };
    const auto quoted = [](const std::string& etag) { return "\"" + etag + "\""; };
    std::string capitals = md5One;
    std::transform(capitals.begin(), capitals.end(), capitals.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    const struct {
        const char* What;
        std::string Document;
        std::string Md5;  // the Content-MD5 sent; none when empty
        int Status;
        std::string Code;
        std::string Stored;  // the object's body once completed; empty: none stands
    } cases[] = {
        {"a part number with blanks around it", document(part(" 1 ", quoted(md5One))), "", 400, "MalformedXML", ""},
        {"a part number in hexadecimal", document(part("0x1", quoted(md5One))), "", 400, "MalformedXML", ""},
        {"a part number with an exponent", document(part("1e0", quoted(md5One))), "", 400, "MalformedXML", ""},
        {"a part number with a point and a sign", document(part("+1.0", quoted(md5One))), "", 400, "MalformedXML", ""},
        {"an ETag with blanks around it", document(part("1", " " + quoted(md5One) + " ")), "", 400, "InvalidPart", ""},
        {"an ETag with a quote inside", document(part("1", quoted(md5One.substr(0, 8) + "\"" + md5One.substr(8)))), "", 400,
         "InvalidPart", ""},
        {"an ETag in capitals", document(part("1", quoted(capitals))), "", 400, "InvalidPart", ""},
        {"the second part's number on the first", document(part("2", quoted(md5One)) + part("2 ", quoted(md5Two))), "", 400,
         "MalformedXML", ""},
        {"another body's Content-MD5", document(part("1", quoted(md5One))), Md5Base64("another body"), 400, "BadDigest", ""},
        {"elements with a namespace prefix, an ETag quoted and one not",
         "<s3:CompleteMultipartUpload xmlns:s3=\"http://s3.amazonaws.com/doc/2006-03-01/\">" + part("1", quoted(md5One), "s3:") +
             part("2", md5Two, "s3:") + "</s3:CompleteMultipartUpload>",
         "", 200, "", one + two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        const auto server = StartOn(folder.File("data"));
        const int port = server->Port();
        const std::string upload = UploadWithPart(port, "joined", one);
        ASSERT_NE("", upload);
        ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("joined"), "partNumber=2&uploadId=" + upload, {}, two).Status);
        test::THeaders headers;
        if (!c.Md5.empty()) headers.emplace_back("Content-MD5", c.Md5);
        const TRawAnswer answer = SendSigned(port, "POST", ObjectPath("joined"), "uploadId=" + upload, headers, c.Document);
        EXPECT_EQ(c.Status, answer.Status) << answer.Body;
        EXPECT_EQ(c.Code, answer.ErrorCode()) << answer.Body;
        const TRawAnswer got = SendSigned(port, "GET", ObjectPath("joined"));
        const TRawAnswer parts = SendSigned(port, "GET", ObjectPath("joined"), "uploadId=" + upload);
        if (c.Stored.empty()) {
            EXPECT_EQ(404, got.Status) << got.Body;
            EXPECT_EQ((std::vector<std::string>{"1", "2"}), Elements(parts.Body, "PartNumber")) << parts.Body;
            std::vector<std::string> etags;
            for (const std::string& etag : Elements(parts.Body, "ETag")) etags.push_back(XmlText(etag));
            EXPECT_EQ((std::vector<std::string>{quoted(md5One), quoted(md5Two)}), etags) << parts.Body;
            EXPECT_EQ(std::vector<std::string>{}, AllKeys(port));
        } else {
            EXPECT_EQ(200, got.Status) << got.Body;
            EXPECT_EQ(c.Stored, got.Body);
            EXPECT_EQ("NoSuchUpload", parts.ErrorCode()) << parts.Body;
            EXPECT_EQ(std::vector<std::string>{"joined"}, AllKeys(port));
        }
    }
}

// An object as it stands: its body and its Content-Type.
struct TVersion {
    std::string Body, Type;
};

// Why Key is not as Expected (none: no object stands) on the server on Port; empty when it is: GET
// answers the body with its own type and ETag, and ListObjectsV2 lists the key once with the same
// ETag and size; or GET answers 404 and no listing has the key.
std::string Mismatch(int port, const std::string& key, const std::optional<TVersion>& expected) {
    const TRawAnswer got = SendSigned(port, "GET", ObjectPath(key));
    const TRawAnswer listed = SendSigned(port, "GET", std::string("/") + Bucket, "list-type=2&prefix=" + Escaped(key));
    if (listed.Status != 200) return "listing answered " + std::to_string(listed.Status);
    const std::vector<std::string> keys = Elements(listed.Body, "Key");
    if (!expected) {
        if (got.Status != 404 || !keys.empty()) return "no object should stand: GET " + std::to_string(got.Status) + ", listed " + listed.Body;
        return "";
    }
    const std::string etag = "\"" + Md5Hex(expected->Body) + "\"";
    if (got.Status != 200 || got.Body != expected->Body || got.Header("Content-Type") != expected->Type || got.Header("ETag") != etag) {
        return "GET answered " + std::to_string(got.Status) + " " + got.Header("Content-Type") + " " + got.Header("ETag") + " \"" +
               got.Body + "\", not " + expected->Type + " " + etag + " \"" + expected->Body + "\"";
    }
    if (keys != std::vector<std::string>{key} || XmlText(Element(listed.Body, "ETag")) != etag ||
        Element(listed.Body, "Size") != std::to_string(expected->Body.size())) {
        return "listed as " + listed.Body;
    }
    return "";
}

// Why the part 1 of Upload (of Key) is not Expected; empty when it is.
std::string PartMismatch(int port, const std::string& key, const std::string& upload, const std::string& expected) {
    const TRawAnswer parts = SendSigned(port, "GET", ObjectPath(key), "uploadId=" + upload);
    if (parts.Status != 200 || Elements(parts.Body, "PartNumber") != std::vector<std::string>{"1"} ||
        XmlText(Element(parts.Body, "ETag")) != "\"" + Md5Hex(expected) + "\"" || Element(parts.Body, "Size") != std::to_string(expected.size())) {
        return "the upload's parts are " + parts.Body + ", not one of \"" + expected + "\"";
    }
    return "";
}

// The files a store left unfinished in Data: bodies being received, versions being made.
std::vector<std::string> Unfinished(const fs::path& data) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".part-") != std::string::npos || name.find("._S3rver_staged-") != std::string::npos || name.find("._S3rver_committed") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// The disk failing (full, or an input/output error) at each change a PUT, a part or a Complete
// makes to the data folder in turn, or the server ended there: a request answered 500 leaves the
// object (or part) as it was, whole with its own type and ETag, or none where there was none; one
// answered 200 leaves the new one whole, its upload gone with a Complete; a server ended leaves
// either, and a restart serves and lists nothing unfinished and leaves nothing of it on the disk.
// Each fault is an entry of its own: a kill and a restart at every change of every case is minutes
// of work on a loaded machine.
class LocalS3ServerStoreFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(LocalS3ServerStoreFaults, AWriteThatFailsOrEndsTheServerLeavesTheObjectWholeOldOrNew) {
    TTempFolder folder;
    const fs::path data = fs::absolute(folder.Path()) / "data";
    const std::string control = (fs::absolute(folder.Path()) / "faults").string();
    const std::vector<std::string> faulty{"LD_PRELOAD=" + test::BinaryDir() + "/bin/libvelmora-disk-faults.so",
                                          "VELMORA_DISK_FAULTS_FOLDER=" + data.string(), "VELMORA_DISK_FAULTS_FILE=" + control,
                                          "UV_USE_IO_URING=0"};
    enum TKind { kPut, kPart, kComplete };
    const struct {
        const char* What;
        TKind Kind;
        std::optional<TVersion> Old;
        TVersion New;
        bool Killed;  // also ended there, not only failed
    } cases[] = {
        {"a PUT over a stored object", kPut, TVersion{"the old body", "text/old"}, {"the new body!", "text/new"}, true},
        {"a PUT of a new key", kPut, std::nullopt, {"a new body", "text/new"}, true},
        {"an empty PUT of a new key", kPut, std::nullopt, {"", "text/new"}, false},
        {"a part over a stored part", kPart, TVersion{"the old part", ""}, {"the new part!", ""}, true},
        {"a Complete over a stored object", kComplete, TVersion{"the old body", "text/old"}, {"the joined body", "text/new"}, true},
        {"a Complete of a new key", kComplete, std::nullopt, {"the joined body", "text/new"}, false},
    };
    long generation = 0;
    const auto fired = [&] {
        const std::string text = TTempFolder::Read(control + ".fired");
        return text.find("\n" + std::to_string(generation) + "\n") != std::string::npos ||
               text.rfind(std::to_string(generation) + "\n", 0) == 0;
    };
    struct TOutcome {
        std::string Key, Upload;
        TKind Kind;
        std::optional<TVersion> Stands;
        bool Replaced = false;  // the new version stands
    };
    // Why the outcome does not stand on the server on Port; empty when it does.
    const auto mismatch = [](int port, const TOutcome& o) {
        if (o.Kind == kPart) return PartMismatch(port, o.Key, o.Upload, o.Stands->Body);
        std::string why = Mismatch(port, o.Key, o.Stands);
        const TRawAnswer parts = SendSigned(port, "GET", ObjectPath(o.Key), "uploadId=" + o.Upload);
        if (o.Kind == kComplete && (parts.Status == 404) != o.Replaced)
            why += " and the upload is " + std::string(parts.Status == 404 ? "gone" : "still there");
        return why;
    };
    {
        const std::string fault = GetParam();
        SCOPED_TRACE(fault);
        auto server = StartOn(data.string(), {}, faulty);
        std::vector<TOutcome> outcomes;
        for (const auto& c : cases) {
            if (fault == "KILL" && !c.Killed) continue;
            SCOPED_TRACE(c.What);
            for (int n = 1;; ++n) {
                SCOPED_TRACE("at change " + std::to_string(n));
                int port = server->Port();
                char number[16];
                std::snprintf(number, sizeof number, "%03d", n);
                TOutcome outcome{std::string(c.What) + " " + fault + " " + number, "", c.Kind, c.Old};
                std::string request;
                if (c.Kind == kPart) {
                    outcome.Upload = UploadWithPart(port, outcome.Key, c.Old->Body);
                    request = SignedRequest(port, "PUT", ObjectPath(outcome.Key), "partNumber=1&uploadId=" + outcome.Upload, {}, c.New.Body);
                } else {
                    if (c.Old) {
                        ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath(outcome.Key), "", {{"Content-Type", c.Old->Type}}, c.Old->Body).Status);
                    }
                    if (c.Kind == kComplete) {
                        outcome.Upload = UploadWithPart(port, outcome.Key, c.New.Body, c.New.Type);
                        request = SignedRequest(port, "POST", ObjectPath(outcome.Key), "uploadId=" + outcome.Upload, {},
                                                CompleteDocument(c.New.Body));
                    } else {
                        request = SignedRequest(port, "PUT", ObjectPath(outcome.Key), "", {{"Content-Type", c.New.Type}}, c.New.Body);
                    }
                }
                TTempFolder::Write(control, std::to_string(++generation) + " " + std::to_string(n) + " " + fault);
                const TRawAnswer answer = test::ExchangeRaw(port, request);
                fs::remove(control);
                const bool met = fired();
                if (fault == "KILL" && met) {
                    server->Stop(SIGKILL);
                    server = StartOn(data.string(), {}, faulty);
                    port = server->Port();
                    // Either version may stand, whole.
                    TOutcome replaced = outcome;
                    replaced.Stands = c.New;
                    replaced.Replaced = true;
                    const std::string oldWhy = mismatch(port, outcome), newWhy = mismatch(port, replaced);
                    if (!oldWhy.empty() && newWhy.empty()) outcome = replaced;
                    if (!oldWhy.empty() && !newWhy.empty()) ADD_FAILURE() << "neither version stands whole: " << oldWhy << "; " << newWhy;
                    // Once the keys are read (the listing above waited for them), nothing is left half.
                    EXPECT_EQ(std::vector<std::string>{}, Unfinished(data));
                } else {
                    EXPECT_TRUE(answer.Status == 200 || (met && answer.Status == 500 && answer.ErrorCode() == "InternalError"))
                        << answer.Head << answer.Body;
                    if (answer.Status == 200) outcome.Stands = c.New, outcome.Replaced = true;
                    EXPECT_EQ("", mismatch(port, outcome)) << "answered " << answer.Status;
                }
                outcomes.push_back(outcome);
                if (!met) break;
            }
        }
        // A restart serves and lists what stood before it.
        server->Stop(SIGKILL);
        server = StartOn(data.string());
        for (const TOutcome& outcome : outcomes) EXPECT_EQ("", mismatch(server->Port(), outcome)) << outcome.Key << " after a restart";
        EXPECT_EQ(std::vector<std::string>{}, Unfinished(data));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, LocalS3ServerStoreFaults, ::testing::Values("ENOSPC", "EIO", "KILL"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

// What a stopped server left half done in a bucket of thousands of objects, served at once by the
// next start, while it reads the bucket's keys: a version it had committed stands whole from the
// first request on its object (one whose files were all still in its folder, and one of a new key
// whose body alone was left to move), one it was still making is gone and the object it would have
// replaced stands, and a body without its key (an earlier server's PUT never answered) is neither
// served nor listed, and is removed.
TEST(LocalS3ServerStore, WhatAStoppedServerLeftHalfIsFinishedOrGoneBeforeItIsServed) {
    TTempFolder folder;
    const std::string data = (fs::absolute(folder.Path()) / "data").string();
    std::vector<std::pair<std::string, std::string>> objects;
    for (int i = 0; i < 4000; ++i) objects.emplace_back("many/" + std::to_string(i), "body " + std::to_string(i));
    objects.emplace_back("committed", "the old body");
    objects.emplace_back("staged", "the old body");
    test::WriteS3Objects(data, Bucket, objects);
    const TVersion next{"the new body!", "text/new"};
    // A version's folder as the server makes it: the body, its MD5, the metadata and the key.
    const auto version = [&](const std::string& key, const std::string& name, const std::vector<std::string>& files) {
        const fs::path at = fs::path(data) / Bucket / (test::S3KeyHash(key) + "._S3rver_" + name);
        fs::create_directories(at);
        const std::map<std::string, std::string> content{{"object", next.Body},
                                                         {"object.md5", Md5Hex(next.Body)},
                                                         {"metadata.json", "{\n  \"content-type\": \"" + next.Type + "\"\n}"},
                                                         {"key", key}};
        for (const std::string& file : files) TTempFolder::Write((at / file).string(), content.at(file));
    };
    version("committed", "committed", {"object", "object.md5", "metadata.json", "key"});
    version("staged", "staged-0123456789abcdef", {"object", "object.md5", "metadata.json", "key"});
    version("moved", "committed", {"object"});
    for (const std::string file : {"object.md5", "metadata.json", "key"}) {
        TTempFolder::Write(test::S3ObjectFile(data, Bucket, "moved", file),
                           file == "key" ? "moved" : file == "object.md5" ? Md5Hex(next.Body) : "{\n  \"content-type\": \"text/new\"\n}");
    }
    test::WriteS3Objects(data, Bucket, {{"keyless", "a body never stored"}});
    fs::remove(test::S3ObjectFile(data, Bucket, "keyless", "key"));

    const auto server = StartOn(data);
    const int port = server->Port();
    const TRawAnswer first = SendSigned(port, "GET", ObjectPath("committed"));
    EXPECT_EQ(next.Body, first.Body) << first.Head;
    EXPECT_EQ(next.Type, first.Header("Content-Type"));
    EXPECT_EQ(404, SendSigned(port, "GET", ObjectPath("keyless")).Status);
    EXPECT_EQ("", Mismatch(port, "committed", next));
    EXPECT_EQ("", Mismatch(port, "moved", next));
    EXPECT_EQ("", Mismatch(port, "staged", TVersion{"the old body", "binary/octet-stream"}));
    EXPECT_EQ("", Mismatch(port, "keyless", std::nullopt));
    EXPECT_EQ(std::vector<std::string>{}, Unfinished(fs::path(data)));
    EXPECT_FALSE(fs::exists(test::S3ObjectFile(data, Bucket, "keyless", "object")));
}

// A server of tools/s3server on a folder of its own, whose requests the test may hold at a named
// step (--pause-file): Hold the step, send the request, wait until it is Held there, put another
// request in, and Release it.
class THeldServer {
public:
    THeldServer() : FServer(StartOn(FData, {"--pause-file", FControl})) {}
    int Port() const { return FServer->Port(); }
    std::string Endpoint() const { return FServer->BaseUrl(); }
    std::string Data() const { return FData; }
    const TTempFolder& Folder() const { return FFolder; }
    void Hold(const std::string& step) const { TTempFolder::Write(FControl, step + "\n"); }
    bool Held() const {
        return test::WaitUntil([&] { return fs::exists(FControl + ".paused"); }, std::chrono::seconds(30));
    }
    // Whether a request has been made to wait behind the one held.
    bool Waiting() const {
        return TTempFolder::Read(FControl + ".reached").find("waiting\n") != std::string::npos;
    }
    void Release() const { fs::remove(FControl); }
    // The files of the data folder the server still holds open (LeftOpen).
    std::vector<std::string> LeftOpen() const { return velmora::LeftOpen(FServer->Pid(), FData); }
    // SIGTERM, and the server's exit code if it ended within a bound; -1 if it had to be killed.
    int Terminate() { return FServer->StopWithin(SIGTERM, std::chrono::seconds(30)); }

private:
    TTempFolder FFolder;
    std::string FData = (fs::absolute(FFolder.Path()) / "data").string();
    std::string FControl = (fs::absolute(FFolder.Path()) / "pause").string();
    std::unique_ptr<test::TNodeServer> FServer;
};

// A request sent on a thread of its own, answered later.
class TSent {
public:
    explicit TSent(std::function<TRawAnswer()> send)
        : FThread([this, send] {
              FAnswer = send();
              FDone = true;
          }) {}
    ~TSent() {
        if (FThread.joinable()) FThread.join();
    }
    bool Done() const { return FDone; }
    const TRawAnswer& Answer() {
        if (FThread.joinable()) FThread.join();
        return FAnswer;
    }

private:
    TRawAnswer FAnswer;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

std::string Completion(const std::vector<std::pair<int, std::string>>& parts) {
    std::string xml = "<CompleteMultipartUpload>";
    for (const auto& [number, body] : parts) {
        xml += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>\"" + Md5Hex(body) + "\"</ETag></Part>";
    }
    return xml + "</CompleteMultipartUpload>";
}

std::string Describe(const TRawAnswer& answer) {
    return std::to_string(answer.Status) + (answer.ErrorCode().empty() ? "" : " " + answer.ErrorCode());
}

// A copy's answer as Describe gives it, a SOAP fault as its code ("Client.NoSuchKey").
std::string CopyOutcome(const TRawAnswer& answer) {
    const size_t fault = answer.Body.find("<faultcode");
    if (fault == std::string::npos) return Describe(answer);
    const size_t at = answer.Body.find("aws:", fault), end = answer.Body.find("</faultcode>", fault);
    return at == std::string::npos || end == std::string::npos ? answer.Body : answer.Body.substr(at + 4, end - at - 4);
}

// Requests that meet on one upload or one bucket, each held at the step where the other gets in:
// whichever goes first, the two answers are a pair S3 could give and what stands is what they
// say. A part uploaded again while a Complete naming it by its first ETag is being joined, an
// abort of that upload, a bucket's DELETE while a PUT into it is being received and while its
// version is being stored (the DELETE waits for it); and an upload's id given on another key, with
// its Complete and with a part (boto3's own requests).
// Copies (REST and SOAP, in turn) sent at the same moment as a DELETE of their source or of their
// destination's bucket, or over an object deleted (by a DELETE or a multi-object delete) while
// they make their version, CopyRounds times each: a copy answers 200 with the ETag of what it
// stored, or 404 (a SOAP fault) saying what was gone, never the server's failure.
// A PUT or a part whose client announced more than it sends, while the bucket's DELETE and another
// key's PUT come: both are answered while it stalls (the DELETE waits for no body being
// received). After each race the server holds no file of its data folder open (but its lock
// file), and TERM stops it.
enum TRace {
    rCompleteAndPart,
    rCompleteAndAbort,
    rBucketDeleteAndPut,
    rBucketDeleteAndPutBeingStored,
    rCompleteOnAnotherKey,
    rPartOnAnotherKey,
    rCopiesAndSourceDelete,
    rCopiesAndDestinationBucketDelete,
    rCopiesAndDestinationDelete,
    rStalledPutAndBucketDelete,
    rStalledPartAndBucketDelete,
};
struct TRaceCase {
    const char* What;
    TRace Race;
};

constexpr int CopyRounds = 40;

class LocalS3ServerRaces : public ::testing::TestWithParam<TRaceCase> {};

TEST_P(LocalS3ServerRaces, AnswerAsS3AndKeepWhatTheyAnswered) {
    const TRaceCase& c = GetParam();
    THeldServer server;
    const int port = server.Port();
    const std::string one = "the first part|", two = "the second part|", again = "the second part, again|";
    std::string upload;
    if (c.Race == rCompleteAndPart || c.Race == rCompleteAndAbort || c.Race == rCompleteOnAnotherKey || c.Race == rPartOnAnotherKey ||
        c.Race == rStalledPartAndBucketDelete) {
        upload = UploadWithPart(port, "keyA", one);
        ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("keyA"), "partNumber=2&uploadId=" + upload, {}, two).Status);
    }
    // Holds the first request at Step, sends the second once it is held, and lets the first go on
    // once the second is answered or waits behind it.
    const auto race = [&](const std::string& step, std::function<TRawAnswer()> first, std::function<TRawAnswer()> second) {
        server.Hold(step);
        TSent held(std::move(first));
        EXPECT_TRUE(server.Held()) << "never held at " << step;
        TSent other(std::move(second));
        EXPECT_TRUE(test::WaitUntil([&] { return other.Done() || server.Waiting(); }, std::chrono::seconds(30)));
        server.Release();
        return std::make_pair(held.Answer(), other.Answer());
    };
    switch (c.Race) {
    case rCompleteAndPart: {
        const auto [complete, part] = race(
            "complete-checked",
            [&] { return SendSigned(port, "POST", ObjectPath("keyA"), "uploadId=" + upload, {}, Completion({{1, one}, {2, two}})); },
            [&] { return SendSigned(port, "PUT", ObjectPath("keyA"), "partNumber=2&uploadId=" + upload, {}, again); });
        // The Complete began first: it stores the parts it named, and the upload is gone.
        EXPECT_EQ("200", Describe(complete)) << complete.Body;
        EXPECT_EQ("404 NoSuchUpload", Describe(part)) << part.Body;
        const TRawAnswer stored = SendSigned(port, "GET", ObjectPath("keyA"));
        EXPECT_EQ(one + two, stored.Body);
        EXPECT_EQ(XmlText(Element(complete.Body, "ETag")), stored.Header("ETag"));
        break;
    }
    case rCompleteAndAbort: {
        const auto [complete, abort] = race(
            "complete-checked",
            [&] { return SendSigned(port, "POST", ObjectPath("keyA"), "uploadId=" + upload, {}, Completion({{1, one}, {2, two}})); },
            [&] { return SendSigned(port, "DELETE", ObjectPath("keyA"), "uploadId=" + upload); });
        const TRawAnswer stored = SendSigned(port, "GET", ObjectPath("keyA"));
        const std::string pair = Describe(complete) + " / " + Describe(abort);
        EXPECT_TRUE(pair == "200 / 404 NoSuchUpload" || pair == "404 NoSuchUpload / 204") << pair;
        EXPECT_EQ(complete.Status == 200 ? 200 : 404, stored.Status);
        if (complete.Status == 200) {
            EXPECT_EQ(one + two, stored.Body);
        }
        EXPECT_EQ(404, SendSigned(port, "GET", ObjectPath("keyA"), "uploadId=" + upload).Status);
        break;
    }
    case rBucketDeleteAndPut: {
        const auto [put, removed] = race(
            "put-received", [&] { return SendSigned(port, "PUT", ObjectPath("keyA"), "", {}, one); },
            [&] { return SendSigned(port, "DELETE", std::string("/") + Bucket); });
        const std::string pair = Describe(put) + " / " + Describe(removed);
        EXPECT_TRUE(pair == "200 / 409 BucketNotEmpty" || pair == "404 NoSuchBucket / 204") << pair;
        const TRawAnswer stored = SendSigned(port, "GET", ObjectPath("keyA"));
        if (put.Status == 200) {
            EXPECT_EQ(one, stored.Body) << stored.Head;
        } else {
            EXPECT_EQ("404 NoSuchBucket", Describe(stored));
        }
        break;
    }
    case rBucketDeleteAndPutBeingStored: {
        const auto [put, removed] = race(
            "version-staged", [&] { return SendSigned(port, "PUT", ObjectPath("keyA"), "", {}, one); },
            [&] { return SendSigned(port, "DELETE", std::string("/") + Bucket); });
        EXPECT_EQ("200 / 409 BucketNotEmpty", Describe(put) + " / " + Describe(removed));
        EXPECT_EQ(one, SendSigned(port, "GET", ObjectPath("keyA")).Body);
        break;
    }
    case rCompleteOnAnotherKey:
    case rPartOnAnotherKey: {
        if (!test::HasBoto3()) GTEST_SKIP() << "boto3 is not installed (Debian package python3-boto3)";
        const std::string call = c.Race == rCompleteOnAnotherKey
            ? "run('keyB', lambda: s3.complete_multipart_upload(Bucket=b, Key='keyB', UploadId=u, MultipartUpload={'Parts': "
              "[{'PartNumber': 1, 'ETag': '\"" + Md5Hex(one) + "\"'}]})['Key'])\n"
            : "run('keyB', lambda: s3.upload_part(Bucket=b, Key='keyB', UploadId=u, PartNumber=2, Body=b'a stray part')['ETag'])\n";
        const test::TProgramRun run = test::RunBoto3(server.Endpoint(), "u = '" + upload + "'\n" + call + R"(
run('parts of keyA', lambda: [(p['PartNumber'], p['Size']) for p in s3.list_parts(Bucket=b, Key='keyA', UploadId=u)['Parts']])
run('parts of keyB', lambda: s3.list_parts(Bucket=b, Key='keyB', UploadId=u)['Parts'])
for key in ['keyA', 'keyB']:
    run(key, lambda: s3.head_object(Bucket=b, Key=key)['ETag'])
)");
        ASSERT_EQ(0, run.Exit) << run.Err;
        EXPECT_EQ("keyB 404 NoSuchUpload\nparts of keyA [(1, " + std::to_string(one.size()) + "), (2, " +
                      std::to_string(two.size()) + ")]\nparts of keyB 404 NoSuchUpload\nkeyA 404 404\nkeyB 404 404\n",
                  run.Out);
        break;
    }
    case rCopiesAndSourceDelete:
    case rCopiesAndDestinationBucketDelete:
    case rCopiesAndDestinationDelete: {
        const std::string other = "velmora-copies";
        for (int round = 0; round < CopyRounds; ++round) {
            const bool soap = round % 2;
            SCOPED_TRACE(std::string(soap ? "SOAP" : "REST") + " copy, round " + std::to_string(round));
            const std::string body = "the source of copy " + std::to_string(round), key = "copy-" + std::to_string(round);
            ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("source"), "", {}, body).Status);
            std::string bucket = Bucket, racer;
            std::set<std::string> pairs;
            if (c.Race == rCopiesAndSourceDelete) {
                racer = SignedRequest(port, "DELETE", ObjectPath("source"));
                pairs = {"200 / 204", soap ? "Client.NoSuchKey / 204" : "404 NoSuchKey / 204"};
            } else if (c.Race == rCopiesAndDestinationBucketDelete) {
                ASSERT_EQ(200, SendSigned(port, "PUT", "/" + other).Status);
                bucket = other;
                racer = SignedRequest(port, "DELETE", "/" + other);
                pairs = {"200 / 409 BucketNotEmpty", soap ? "Client.NoSuchBucket / 204" : "404 NoSuchBucket / 204"};
            } else {
                // The copy replaces an object, deleted at the same moment by a DELETE or a
                // multi-object delete (which deletes without looking first).
                ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath(key), "", {}, "what the copy replaces").Status);
                const bool multiple = round / 2 % 2;
                racer = multiple ? DeleteRequest(port, DeleteDocument({key})) : SignedRequest(port, "DELETE", ObjectPath(key));
                pairs = {multiple ? "200 / 200" : "200 / 204"};
            }
            const std::string target = "/" + bucket + "/" + key;
            const int copySocket =
                test::SendOnly(port, soap ? SoapCopyRequest(Bucket, "source", bucket, key) : RestCopyRequest(port, "source", target));
            // The copy's own DELETE comes once the copy is making its version, if it can be seen
            // doing so before its answer.
            if (c.Race == rCopiesAndDestinationDelete) {
                WhileUnanswered(copySocket, [&] { return Staging(fs::path(server.Data()) / Bucket); });
            }
            const int racerSocket = test::SendOnly(port, racer);
            const TRawAnswer copied = AnswerOn(copySocket), raced = AnswerOn(racerSocket);
            const std::string pair = CopyOutcome(copied) + " / " + Describe(raced);
            EXPECT_TRUE(pairs.count(pair)) << pair << "\n" << copied.Head << copied.Body;
            const TRawAnswer stored = SendSigned(port, "GET", target);
            if (copied.Status == 200) {
                // The ETag of what the copy stored, which stands unless the DELETE came after it.
                EXPECT_EQ("\"" + Md5Hex(body) + "\"", XmlText(Element(copied.Body, "ETag")));
                if (c.Race == rCopiesAndDestinationDelete && stored.Status == 404) continue;
                EXPECT_EQ(body, stored.Body) << stored.Head;
                EXPECT_EQ("\"" + Md5Hex(body) + "\"", stored.Header("ETag"));
            } else {
                EXPECT_EQ(c.Race == rCopiesAndSourceDelete ? "404 NoSuchKey" : "404 NoSuchBucket", Describe(stored));
            }
            if (c.Race == rCopiesAndDestinationBucketDelete && copied.Status == 200) {
                EXPECT_EQ(204, SendSigned(port, "DELETE", target).Status);
                EXPECT_EQ(204, SendSigned(port, "DELETE", "/" + other).Status);
            }
        }
        break;
    }
    case rStalledPutAndBucketDelete:
    case rStalledPartAndBucketDelete: {
        // The bucket holds no object: its DELETE takes it away with the body being received, and
        // the other PUT finds no bucket.
        const bool part = c.Race == rStalledPartAndBucketDelete;
        const std::string announced(1000, 's');
        std::string request = part ? SignedRequest(port, "PUT", ObjectPath("keyA"), "partNumber=2&uploadId=" + upload, {}, announced)
                                   : SignedRequest(port, "PUT", ObjectPath("stalled"), "", {}, announced);
        request.resize(request.size() - announced.size() + 10);
        const int stalled = test::SendOnly(port, request);
        // The server is receiving the body: its file is there.
        EXPECT_TRUE(test::WaitUntil([&] { return !PartFiles(server.Data()).empty(); }, std::chrono::seconds(30)));
        const TRawAnswer removed = SendSigned(port, "DELETE", std::string("/") + Bucket);
        const TRawAnswer another = SendSigned(port, "PUT", ObjectPath("another"), "", {}, two);
        EXPECT_EQ("204 / 404 NoSuchBucket", Describe(removed) + " / " + Describe(another)) << "answered while a body stalls";
        close(stalled);
        EXPECT_EQ("404 NoSuchBucket", Describe(part ? SendSigned(port, "GET", ObjectPath("keyA"), "uploadId=" + upload)
                                                     : SendSigned(port, "GET", ObjectPath("stalled"))));
        EXPECT_TRUE(test::WaitUntil([&] { return PartFiles(server.Data()).empty(); }, std::chrono::seconds(30)))
            << "a stalled body's file stays";
        break;
    }
    }
    EXPECT_EQ(std::vector<std::string>{}, server.LeftOpen());
    EXPECT_EQ(0, server.Terminate());
}

INSTANTIATE_TEST_SUITE_P(, LocalS3ServerRaces,
                         ::testing::Values(TRaceCase{"CompleteAndPartOfIt", rCompleteAndPart},
                                           TRaceCase{"CompleteAndAbort", rCompleteAndAbort},
                                           TRaceCase{"BucketDeleteAndPutIntoIt", rBucketDeleteAndPut},
                                           TRaceCase{"BucketDeleteAndPutBeingStored", rBucketDeleteAndPutBeingStored},
                                           TRaceCase{"CompleteOnAnotherKey", rCompleteOnAnotherKey},
                                           TRaceCase{"PartOnAnotherKey", rPartOnAnotherKey},
                                           TRaceCase{"CopiesAndDeletesOfTheirSource", rCopiesAndSourceDelete},
                                           TRaceCase{"CopiesAndDeletesOfTheirBucket", rCopiesAndDestinationBucketDelete},
                                           TRaceCase{"CopiesAndDeletesOfWhatTheyMake", rCopiesAndDestinationDelete},
                                           TRaceCase{"AStalledPutAndItsBucketsDelete", rStalledPutAndBucketDelete},
                                           TRaceCase{"AStalledPartAndItsBucketsDelete", rStalledPartAndBucketDelete}),
                         [](const ::testing::TestParamInfo<TRaceCase>& info) { return std::string(info.param.What); });

// Every request that opens an object's files or an upload's parts closes them however it ends: a
// GET sent whole, in part, not at all (304, HEAD, a range past the end) or to a client gone after
// its head; a copy stored, or refused after its source was opened (its bucket not there, a storage
// class S3 does not have); a part, the parts listed, a Complete refused and one stored. After each,
// the server holds no file of its data folder open but its lock file.
TEST(LocalS3ServerOpenFiles, EveryRequestClosesWhatItOpenedHoweverItEnds) {
    TTempFolder folder;
    const std::string data = (fs::absolute(folder.Path()) / "data").string();
    const auto server = StartOn(data);
    const int port = server->Port();
    const std::string body = "the source's body", large(32 << 20, 'l'), part = "a part of an upload";
    ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("source"), "", {}, body).Status);
    ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("large"), "", {}, large).Status);
    std::string upload;
    const struct {
        const char* What;
        std::function<TRawAnswer()> Send;
        std::string Answer;  // as Describe or CopyOutcome gives it
    } requests[] = {
        {"a GET", [&] { return SendSigned(port, "GET", ObjectPath("source")); }, "200"},
        {"a GET of a range", [&] { return SendSigned(port, "GET", ObjectPath("source"), "", {{"Range", "bytes=2-5"}}); }, "206"},
        {"a GET of a range past the end", [&] { return SendSigned(port, "GET", ObjectPath("source"), "", {{"Range", "bytes=100-"}}); },
         "416 InvalidRange"},
        {"a GET of the ETag it has",
         [&] { return SendSigned(port, "GET", ObjectPath("source"), "", {{"If-None-Match", "\"" + Md5Hex(body) + "\""}}); }, "304"},
        {"a HEAD", [&] { return SendSigned(port, "HEAD", ObjectPath("large")); }, "200"},
        {"a GET whose client goes after the head",
         [&] {
             const int fd = test::SendOnly(port, SignedRequest(port, "GET", ObjectPath("large")));
             char head[4096];
             TRawAnswer answer;
             const ssize_t n = fd < 0 ? -1 : recv(fd, head, sizeof head, 0);
             if (n > 9) answer.Status = std::atoi(head + 9);
             if (fd >= 0) close(fd);
             return answer;
         },
         "200"},
        {"a REST copy", [&] { return test::ExchangeRaw(port, RestCopyRequest(port, "source", ObjectPath("copy"))); }, "200"},
        {"a REST copy into a bucket not there",
         [&] { return test::ExchangeRaw(port, RestCopyRequest(port, "source", "/velmora-none/copy")); }, "404 NoSuchBucket"},
        {"a REST copy with a storage class S3 does not have",
         [&] {
             return test::ExchangeRaw(port, RestCopyRequest(port, "source", ObjectPath("copy"),
                                                            {{"x-amz-metadata-directive", "REPLACE"}, {"x-amz-storage-class", "NONE"}}));
         },
         "400 InvalidStorageClass"},
        {"a SOAP copy", [&] { return test::ExchangeRaw(port, SoapCopyRequest(Bucket, "source", Bucket, "copy")); }, "200"},
        {"a SOAP copy into a bucket not there",
         [&] { return test::ExchangeRaw(port, SoapCopyRequest(Bucket, "source", "velmora-none", "copy")); }, "Client.NoSuchBucket"},
        {"a part",
         [&] {
             upload = UploadWithPart(port, "joined", part);
             return SendSigned(port, "PUT", ObjectPath("joined"), "partNumber=2&uploadId=" + upload, {}, part);
         },
         "200"},
        {"the parts listed", [&] { return SendSigned(port, "GET", ObjectPath("joined"), "uploadId=" + upload); }, "200"},
        {"a Complete naming a part by another ETag",
         [&] { return SendSigned(port, "POST", ObjectPath("joined"), "uploadId=" + upload, {}, Completion({{1, part}, {2, body}})); },
         "400 InvalidPart"},
        {"a Complete",
         [&] { return SendSigned(port, "POST", ObjectPath("joined"), "uploadId=" + upload, {}, Completion({{1, part}, {2, part}})); },
         "200"},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.What);
        const TRawAnswer answer = request.Send();
        EXPECT_EQ(request.Answer, CopyOutcome(answer)) << answer.Head << answer.Body;
        EXPECT_EQ(std::vector<std::string>{}, LeftOpen(server->Pid(), data));
    }
    EXPECT_EQ(part + part, SendSigned(port, "GET", ObjectPath("joined")).Body);
}

// The hold a test may put on the server's requests is the test's alone, given on the command line
// (--pause-file): the variable the server once took it from, which a run passes on to it, holds
// nothing, whatever it names (a FIFO, a file naming a step); the file given is read as the server
// reads its own, never waiting on a FIFO nor through a link. Each server stores a PUT, writes
// nothing beside the file, and ends on TERM.
struct TPauseCase {
    const char* What;
    bool Option;  // given on the command line, else in the environment
    enum { kFifo, kNaming, kLinkToNaming } Kind;
};

class LocalS3ServerPauseFile : public ::testing::TestWithParam<TPauseCase> {};

TEST_P(LocalS3ServerPauseFile, HoldsNothingTheTestDidNotAskFor) {
    const TPauseCase& c = GetParam();
    TTempFolder folder;
    const std::string control = (fs::absolute(folder.Path()) / "pause").string();
    const std::string naming = (fs::absolute(folder.Path()) / "naming").string();
    TTempFolder::Write(naming, "put-received\n");
    switch (c.Kind) {
    case TPauseCase::kFifo: ASSERT_EQ(0, ::mkfifo(control.c_str(), 0600)); break;
    case TPauseCase::kNaming: TTempFolder::Write(control, "put-received\n"); break;
    case TPauseCase::kLinkToNaming: fs::create_symlink(naming, control); break;
    }
    auto server = c.Option ? StartOn(folder.File("data"), {"--pause-file", control})
                           : StartOn(folder.File("data"), {}, {"VELMORA_S3SERVER_PAUSE=" + control});
    const int port = server->Port();
    EXPECT_EQ("200", Describe(SendSigned(port, "PUT", ObjectPath("keyA"), "", {}, "a body")));
    EXPECT_EQ("a body", SendSigned(port, "GET", ObjectPath("keyA")).Body);
    EXPECT_FALSE(fs::exists(control + ".paused"));
    EXPECT_FALSE(fs::exists(control + ".reached"));
    EXPECT_EQ(0, server->StopWithin(SIGTERM, std::chrono::seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(, LocalS3ServerPauseFile,
                         ::testing::Values(TPauseCase{"VariableNamingAFifo", false, TPauseCase::kFifo},
                                           TPauseCase{"VariableNamingAFileThatNamesTheStep", false, TPauseCase::kNaming},
                                           TPauseCase{"OptionNamingAFifo", true, TPauseCase::kFifo},
                                           TPauseCase{"OptionNamingALinkToAFileThatNamesTheStep", true, TPauseCase::kLinkToNaming}),
                         [](const ::testing::TestParamInfo<TPauseCase>& info) { return std::string(info.param.What); });

// What may stand in the place of one of an object's files (a FIFO, a link to a file of the test's
// own, a folder, an empty file): the object fails alone, at once and as S3 fails, never hanging a
// request or the server's end; its neighbour is served, and every listing (REST versions 1 and 2,
// SOAP, velmora-s3 list) lists the bucket with each object it lists whole (its size and its body's
// ETag). An object whose body cannot be read is passed over; one whose MD5 cannot be read is
// served with its body's.
enum TStandIn { sFifo, sLink, sFolder, sEmpty };
struct TStandInCase {
    const char* What;
    const char* File;
    TStandIn Kind;
    int Status;  // the object's own GET and HEAD
};

class LocalS3ServerObjectFiles : public ::testing::TestWithParam<TStandInCase> {};

TEST_P(LocalS3ServerObjectFiles, OneStandingInFailsItsObjectAlone) {
    const TStandInCase& c = GetParam();
    THeldServer server;
    const int port = server.Port();
    const std::string victim = "the victim's body", neighbour = "the neighbour's body";
    ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("victim"), "", {}, victim).Status);
    ASSERT_EQ(200, SendSigned(port, "PUT", ObjectPath("neighbour"), "", {}, neighbour).Status);
    const std::string file = test::S3ObjectFile(server.Data(), Bucket, "victim", c.File);
    const std::string outside = server.Folder().File("outside.txt");
    TTempFolder::Write(outside, "not the server's");
    fs::remove(file);
    switch (c.Kind) {
    case sFifo: ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600)); break;
    case sLink: fs::create_symlink(outside, file); break;
    case sFolder: fs::create_directory(file); break;
    case sEmpty: TTempFolder::Write(file, ""); break;
    }
    const bool listed = std::string(c.File) != "object";
    const auto get = [&](const std::string& method, const std::string& key) {
        return test::ExchangeRaw(port, SignedRequest(port, method, ObjectPath(key)), false, std::chrono::seconds(20));
    };
    // More GETs than the server has threads for its files (16): none of them holds one.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("GET " + std::to_string(i));
        const TRawAnswer answer = get("GET", "victim");
        EXPECT_EQ(c.Status, answer.Status) << answer.Head << answer.Body;
        if (c.Status == 200) {
            EXPECT_EQ(victim, answer.Body);
            EXPECT_EQ("\"" + Md5Hex(victim) + "\"", answer.Header("ETag"));
        } else {
            EXPECT_EQ("InternalError", answer.ErrorCode()) << answer.Body;
        }
    }
    EXPECT_EQ(c.Status, get("HEAD", "victim").Status);
    EXPECT_EQ(neighbour, get("GET", "neighbour").Body);
    const std::vector<std::string> keys = listed ? std::vector<std::string>{"neighbour", "victim"} : std::vector<std::string>{"neighbour"};
    for (const auto& [name, listing] : {std::pair{"REST version 1", RestListing(port, false)}, std::pair{"REST version 2", RestListing(port, true)},
                                        std::pair{"SOAP", SoapListing(port)}, std::pair{"velmora-s3 list", ToolListing(server.Endpoint(), "")}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ("", listing.Failure);
        EXPECT_EQ(keys, listing.Keys);
    }
    const TRawAnswer page = SendSigned(port, "GET", std::string("/") + Bucket, "list-type=2");
    std::vector<std::string> etags, sizes;
    for (const std::string& body : listed ? std::vector<std::string>{neighbour, victim} : std::vector<std::string>{neighbour}) {
        etags.push_back("&quot;" + Md5Hex(body) + "&quot;");
        sizes.push_back(std::to_string(body.size()));
    }
    EXPECT_EQ(etags, Elements(page.Body, "ETag")) << page.Body;
    EXPECT_EQ(sizes, Elements(page.Body, "Size")) << page.Body;
    EXPECT_EQ(0, server.Terminate());
}

INSTANTIATE_TEST_SUITE_P(, LocalS3ServerObjectFiles,
                         ::testing::Values(TStandInCase{"FifoBody", "object", sFifo, 500},
                                           TStandInCase{"LinkBody", "object", sLink, 500},
                                           TStandInCase{"FolderBody", "object", sFolder, 500},
                                           TStandInCase{"FifoMetadata", "metadata.json", sFifo, 500},
                                           TStandInCase{"EmptyMetadata", "metadata.json", sEmpty, 500},
                                           TStandInCase{"LinkMetadata", "metadata.json", sLink, 500},
                                           TStandInCase{"EmptyMd5", "object.md5", sEmpty, 200},
                                           TStandInCase{"FifoMd5", "object.md5", sFifo, 200}),
                         [](const ::testing::TestParamInfo<TStandInCase>& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace velmora
