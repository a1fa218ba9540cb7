// The local S3 server of tools/s3server answering what other S3 clients send: boto3's requests
// (signature version 2, path style) byte for byte, and boto3 itself where it is installed.
#include "tests/support/RunProgram.h"
#include "tests/support/S3Boto3.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3Requests.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::Base64;
using test::Digest64;
using test::Escaped;
using test::FormDecoded;
using test::Element;
using test::Elements;
using test::HttpDateNow;
using test::Md5Hex;
using test::SendOnly;
using test::TRawAnswer;
using test::TS3TestServer;
using test::THeaders;
using test::TTempFolder;
using test::XmlText;
namespace fs = std::filesystem;

// Base64 text decoded by OpenSSL; what does not decode gives nothing.
std::string Base64Decoded(const std::string& text) {
    std::string bytes(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return "";
    bytes.resize(size_t(n));
    return bytes;
}

using test::HasBoto3;

class LocalS3Server : public ::testing::Test {
protected:
    TS3TestServer Server;
    static constexpr const char* Bucket = "velmora-test";

    // Method on Path?Query as boto3 sends it, with Headers (Content-MD5, Content-Type and x-amz-*
    // signed as version 2 signs them) and Body; signed over Resource when given, else as botocore
    // signs. The connection closes after the answer.
    TRawAnswer Send(const std::string& method, const std::string& path, const std::string& query = "",
                    const THeaders& headers = {}, const std::string& body = "", const std::string& resource = "") const {
        return SendTo(Server.Port(), method, path, query, headers, body, resource);
    }

    // The same to the server on Port.
    static TRawAnswer SendTo(int port, const std::string& method, const std::string& path, const std::string& query = "",
                             const THeaders& headers = {}, const std::string& body = "", const std::string& resource = "") {
        return test::SendSigned(port, method, path, query, headers, body, resource);
    }

    // The bytes of that request.
    static std::string Request(int port, const std::string& method, const std::string& path, const std::string& query = "",
                               const THeaders& headers = {}, const std::string& body = "", const std::string& resource = "") {
        return test::SignedRequest(port, method, path, query, headers, body, resource);
    }

    // Runs Script in python3 after a preamble that makes `s3`, a boto3 client of the server signing
    // version 2 ("s3") with path-style addressing, `b` the bucket, and `run(what, call)`, which
    // prints What and the call's result, or the status and code of the error it met.
    test::TProgramRun RunBoto3(const std::string& script) const { return test::RunBoto3(Server.RestEndpoint(), script); }

    static std::string ObjectPath(const std::string& key) { return std::string("/") + Bucket + "/" + key; }

    std::string Initiate(const std::string& key) const {
        const TRawAnswer started = Send("POST", ObjectPath(key), "uploads");
        EXPECT_EQ(200, started.Status) << started.Body;
        const std::vector<std::string> ids = Elements(started.Body, "UploadId");
        return ids.empty() ? "" : ids[0];
    }

    // The folders of the uploads in progress, as the server keeps them.
    std::vector<std::string> UploadFolders() const {
        std::vector<std::string> names;
        const fs::path root = fs::path(Server.StoreFolder()) / "store" / Bucket / "._S3rver_uploads";
        if (fs::exists(root))
            for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
        return names;
    }

    // Whatever is left in the bucket's folder of bodies received and not stored.
    std::vector<std::string> Leftovers() const { return PartFiles((fs::path(Server.StoreFolder()) / "store" / Bucket).string()); }

    // The part files (bodies being received) anywhere in Folder.
    static std::vector<std::string> PartFiles(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename().string().find(".part-") != std::string::npos) names.push_back(e.path().string());
        return names;
    }

    // A server of tools/s3server keeping its objects in Folder, with the bucket made at start: a
    // start or a restart on what an earlier run left.
    static std::unique_ptr<test::TNodeServer> StartOn(const std::string& folder) { return test::StartS3ServerOn(folder, Bucket); }

    // The keys of the bucket's one listing page that Query asks for, of the server on Port; the
    // page must hold them all.
    static std::set<std::string> ListedKeys(int port, const std::string& query) {
        const TRawAnswer listed = SendTo(port, "GET", std::string("/") + Bucket, query);
        EXPECT_EQ(200, listed.Status) << listed.Body;
        EXPECT_EQ("false", Element(listed.Body, "IsTruncated"));
        std::set<std::string> keys;
        for (const std::string& key : Elements(listed.Body, "Key")) keys.insert(XmlText(key));
        return keys;
    }
};

// A body whose Content-MD5 or x-amz-checksum-* is another body's is refused with S3's BadDigest and
// stored nowhere, as a PUT and as a part: the object, or the part under its number, stays as it
// was. A value that cannot be such a digest is refused as S3 refuses it.
TEST_F(LocalS3Server, ABodyWhoseDigestIsAnotherBodysIsRefusedAndTheOldOneStays) {
    // "123456789" is the check string of the CRCs: CRC-32 cbf43926, CRC-32C e3069283, CRC-64/NVME
    // ae8b14860a799888.
    const std::string body = "123456789", other = "123456780";
    const struct {
        const char* What;
        const char* Header;
        std::string Value;
        std::string Body;
        int Status;
        const char* Code;  // of a refusal
        const char* Message;
    } cases[] = {
        {"its own MD5", "Content-MD5", Digest64(EVP_md5(), body), body, 200, "", ""},
        {"another body's MD5", "Content-MD5", Digest64(EVP_md5(), body), other, 400, "BadDigest",
         "The Content-MD5 you specified did not match what we received."},
        {"an MD5 that is not base64", "Content-MD5", "not an md5!", body, 400, "InvalidDigest",
         "The Content-MD5 you specified was invalid."},
        {"an MD5 of 15 bytes", "Content-MD5", Base64(std::string(15, 'm')), body, 400, "InvalidDigest",
         "The Content-MD5 you specified was invalid."},
        {"its own CRC32", "x-amz-checksum-crc32", "y/Q5Jg==", body, 200, "", ""},
        {"another body's CRC32", "x-amz-checksum-crc32", "y/Q5Jg==", other, 400, "BadDigest",
         "The CRC32 you specified did not match the calculated checksum."},
        {"a CRC32 of 3 bytes", "x-amz-checksum-crc32", "AAAA", body, 400, "InvalidRequest",
         "Value for x-amz-checksum-crc32 header is invalid."},
        {"its own CRC32C", "x-amz-checksum-crc32c", "4waSgw==", body, 200, "", ""},
        {"another body's CRC32C", "x-amz-checksum-crc32c", "4waSgw==", other, 400, "BadDigest",
         "The CRC32C you specified did not match the calculated checksum."},
        {"its own CRC64NVME", "x-amz-checksum-crc64nvme", "rosUhgp5mIg=", body, 200, "", ""},
        {"another body's CRC64NVME", "x-amz-checksum-crc64nvme", "rosUhgp5mIg=", other, 400, "BadDigest",
         "The CRC64NVME you specified did not match the calculated checksum."},
        {"another body's SHA1", "x-amz-checksum-sha1", Digest64(EVP_sha1(), body), other, 400, "BadDigest",
         "The SHA1 you specified did not match the calculated checksum."},
        {"its own SHA256", "x-amz-checksum-sha256", Digest64(EVP_sha256(), body), body, 200, "", ""},
        {"another body's SHA256", "x-amz-checksum-sha256", Digest64(EVP_sha256(), body), other, 400, "BadDigest",
         "The SHA256 you specified did not match the calculated checksum."},
    };
    const std::string old = "the body before";
    int round = 0;
    for (const auto& c : cases) {
        for (const bool asPart : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (asPart ? ", as a part" : ", as a PUT"));
            const std::string key = "digest/" + std::to_string(++round);
            const std::string kept = c.Status == 200 ? c.Body : old;
            std::string query, uploadId;
            if (asPart) {
                uploadId = Initiate(key);
                query = "partNumber=1&uploadId=" + uploadId;
            }
            ASSERT_EQ(200, Send("PUT", ObjectPath(key), query, {}, old).Status);
            const TRawAnswer put = Send("PUT", ObjectPath(key), query, {{c.Header, c.Value}}, c.Body);
            EXPECT_EQ(c.Status, put.Status) << put.Head << put.Body;
            if (*c.Code) {
                EXPECT_EQ(c.Code, put.ErrorCode()) << put.Body;
                EXPECT_EQ(std::vector<std::string>{c.Message}, Elements(put.Body, "Message"));
            } else {
                EXPECT_EQ("\"" + Md5Hex(c.Body) + "\"", put.Header("ETag"));
            }
            if (asPart) {
                const TRawAnswer completed =
                    Send("POST", ObjectPath(key), "uploadId=" + uploadId, {},
                         "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"" + Md5Hex(kept) +
                             "\"</ETag></Part></CompleteMultipartUpload>");
                EXPECT_EQ(200, completed.Status) << completed.Body;
            }
            const TRawAnswer got = Send("GET", ObjectPath(key));
            EXPECT_EQ(200, got.Status);
            EXPECT_EQ(kept, got.Body);
            EXPECT_EQ("\"" + Md5Hex(kept) + "\"", got.Header("ETag"));
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, Leftovers());
}

// One range as S3 serves it: the bytes asked for (206 and where they lie), the last N for
// "bytes=-N", 416 InvalidRange naming the size when no byte of the object is asked for, and the
// whole object (200) for a header that does not parse or asks for several ranges.
TEST_F(LocalS3Server, ARangeGivesItsBytesTheLastOnesOrIsNotSatisfiable) {
    std::string object(1024, '\0');
    for (size_t i = 0; i < object.size(); ++i) object[i] = char(i % 251);
    ASSERT_EQ(200, Send("PUT", ObjectPath("ranged"), "", {}, object).Status);
    const struct {
        const char* Method;
        const char* Range;
        int Status;
        const char* ContentRange;
        size_t First, Length;  // of the bytes answered
    } cases[] = {
        {"GET", "bytes=0-4", 206, "bytes 0-4/1024", 0, 5},
        {"GET", "bytes=-5", 206, "bytes 1019-1023/1024", 1019, 5},
        {"GET", "bytes=5-", 206, "bytes 5-1023/1024", 5, 1019},
        {"GET", "bytes=1020-5000", 206, "bytes 1020-1023/1024", 1020, 4},
        {"GET", "bytes=-5000", 206, "bytes 0-1023/1024", 0, 1024},
        {"GET", "bytes=2000-", 416, "bytes */1024", 0, 0},
        {"GET", "bytes=1024-1100", 416, "bytes */1024", 0, 0},
        {"GET", "bytes=-0", 416, "bytes */1024", 0, 0},
        {"GET", "junk", 200, "", 0, 1024},
        {"GET", "bytes=abc-", 200, "", 0, 1024},
        {"GET", "bytes=9-3", 200, "", 0, 1024},
        {"GET", "bytes=0-1,3-4", 200, "", 0, 1024},
        {"HEAD", "bytes=-5", 206, "bytes 1019-1023/1024", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Method) + " " + c.Range);
        const TRawAnswer got = Send(c.Method, ObjectPath("ranged"), "", {{"Range", c.Range}});
        EXPECT_EQ(c.Status, got.Status) << got.Head << got.Body;
        EXPECT_EQ(c.ContentRange, got.Header("Content-Range"));
        if (c.Status == 416) {
            EXPECT_EQ("InvalidRange", got.ErrorCode()) << got.Body;
            EXPECT_EQ(std::vector<std::string>{"The requested range is not satisfiable"}, Elements(got.Body, "Message"));
        } else if (std::string(c.Method) == "HEAD") {
            EXPECT_EQ("5", got.Header("Content-Length"));
            EXPECT_EQ("", got.Body);
        } else {
            EXPECT_TRUE(got.Body == object.substr(c.First, c.Length)) << got.Body.size() << " bytes";
            EXPECT_EQ(std::to_string(c.Length), got.Header("Content-Length"));
        }
    }
}

// The listings boto3 asks for: its requests go to "/bucket" and are signed over "/bucket/", the
// resource a bucket is; a signature over the path as sent is as good, and any other is refused.
TEST_F(LocalS3Server, ListingsSignedOverTheBucketsResourceAreServed) {
    for (const std::string key : {"a.txt", "docs/b.txt"}) ASSERT_EQ(200, Send("PUT", ObjectPath(key), "", {}, key).Status);
    const std::string uploadId = Initiate("docs/big.bin");
    const std::string bucket = std::string("/") + Bucket;
    const struct {
        const char* What;
        std::string Query;
        std::string Resource;  // empty: boto3's
        int Status;
        const char* Element;
        std::vector<std::string> Listed;
    } cases[] = {
        {"list_objects", "encoding-type=url", "", 200, "Key", {"a.txt", "docs/b.txt"}},
        {"list_objects_v2", "list-type=2&encoding-type=url", "", 200, "Key", {"a.txt", "docs/b.txt"}},
        {"list_objects_v2 under a prefix", "list-type=2&prefix=docs%2F", "", 200, "Key", {"docs/b.txt"}},
        {"list_multipart_uploads", "uploads", "", 200, "UploadId", {uploadId}},
        {"list_multipart_uploads under another prefix", "uploads&prefix=a", "", 200, "UploadId", {}},
        {"signed over the path as sent", "list-type=2", bucket, 200, "Key", {"a.txt", "docs/b.txt"}},
        {"signed over another bucket", "list-type=2", "/other/", 403, "Key", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TRawAnswer listed = Send("GET", bucket, c.Query, {}, "", c.Resource);
        EXPECT_EQ(c.Status, listed.Status) << listed.Body;
        EXPECT_EQ(c.Listed, Elements(listed.Body, c.Element)) << listed.Body;
        EXPECT_EQ(c.Status == 403 ? "SignatureDoesNotMatch" : "", listed.ErrorCode());
    }
    const TRawAnswer uploads = Send("GET", bucket, "uploads");
    EXPECT_EQ(std::vector<std::string>{"docs/big.bin"}, Elements(uploads.Body, "Key")) << uploads.Body;
    EXPECT_NE(std::string::npos, uploads.Body.find("<ListMultipartUploadsResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"));
}

// ListObjectsV2 as clients page through it: every key or common prefix once, in S3's (byte)
// order, each page at most max-keys of them with KeyCount saying how many, until a page that is
// not truncated. The continuation token names no key, not even in base64, and serves again when
// asked again (a client's retry). Keys with blanks, "+", "%", markup and non-ASCII letters come
// back whole, and under encoding-type=url as S3 encodes them.
TEST_F(LocalS3Server, ListObjectsV2IsPagedThroughToItsEndWithAnOpaqueToken) {
    const std::vector<std::string> keys{"alpha.txt",     "alpha b+c%2F.txt", "bravo",          "bravo/charlie",
                                        "docs/one",      "docs/two",         "docs/sub/three", "docs/sub/four",
                                        "docs/&<markup>\"'", "echo\xC3\xA9", "zulu/",          "zulu//yankee"};
    for (const std::string& key : keys) ASSERT_EQ(200, Send("PUT", ObjectPath(Escaped(key, "/")), "", {}, key).Status) << key;
    // The entries S3 lists: the keys under Prefix, each with Delimiter after the prefix rolled up
    // into its common prefix, those after StartAfter, in byte order.
    const auto expected = [&](const std::string& prefix, const std::string& delimiter, const std::string& startAfter) {
        std::set<std::string> entries;
        for (const std::string& key : keys) {
            if (key.rfind(prefix, 0) != 0) continue;
            const size_t at = delimiter.empty() ? std::string::npos : key.find(delimiter, prefix.size());
            const std::string entry = at == std::string::npos ? key : key.substr(0, at + delimiter.size());
            if (entry > startAfter) entries.insert(entry);
        }
        return std::vector<std::string>(entries.begin(), entries.end());
    };
    const std::string bucket = std::string("/") + Bucket;
    const struct {
        const char* What;
        std::string Prefix, Delimiter, StartAfter;
        int MaxKeys;  // 0: not given
        bool Url, Owner;
    } cases[] = {
        {"seven a page", "", "", "", 7, false, false},
        {"one a page", "", "", "", 1, false, false},
        {"under a prefix, three a page", "docs/", "", "", 3, false, false},
        {"rolled up at a delimiter, two a page", "", "/", "", 2, false, false},
        {"under a prefix and rolled up, one a page", "docs/", "/", "", 1, false, false},
        {"after start-after, four a page", "", "", "bravo", 4, false, false},
        {"url-encoded, three a page", "", "", "", 3, true, false},
        {"url-encoded, under a prefix, rolled up, after start-after", "docs/", "/", "docs/&", 1, true, false},
        {"with owners, five a page", "", "", "", 5, false, true},
        {"more than S3's page asked for", "", "", "", 5000, false, false},
        {"max-keys not given", "", "", "", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string query = "list-type=2";
        if (!c.Prefix.empty()) query += "&prefix=" + Escaped(c.Prefix);
        if (!c.Delimiter.empty()) query += "&delimiter=" + Escaped(c.Delimiter);
        if (!c.StartAfter.empty()) query += "&start-after=" + Escaped(c.StartAfter);
        if (c.MaxKeys) query += "&max-keys=" + std::to_string(c.MaxKeys);
        if (c.Url) query += "&encoding-type=url";
        if (c.Owner) query += "&fetch-owner=true";
        const int pageSize = c.MaxKeys == 0 ? 1000 : std::min(c.MaxKeys, 1000);
        const auto text = [&](const std::string& xml) { return c.Url ? FormDecoded(XmlText(xml)) : XmlText(xml); };
        std::vector<std::string> listed;
        std::string token;
        for (int page = 0;; ++page) {
            ASSERT_LT(page, 100) << "the listing never ends";
            const std::string asked = query + (token.empty() ? "" : "&continuation-token=" + Escaped(token));
            const TRawAnswer answer = Send("GET", bucket, asked);
            ASSERT_EQ(200, answer.Status) << asked << "\n" << answer.Body;
            std::vector<std::string> entries;
            for (const std::string& content : Elements(answer.Body, "Contents")) {
                entries.push_back(text(Element(content, "Key")));
                EXPECT_EQ(c.Owner, content.find("<Owner>") != std::string::npos) << content;
            }
            for (const std::string& common : Elements(answer.Body, "CommonPrefixes")) entries.push_back(text(Element(common, "Prefix")));
            EXPECT_EQ(std::to_string(entries.size()), Element(answer.Body, "KeyCount"));
            EXPECT_LE(int(entries.size()), pageSize);
            EXPECT_EQ(std::to_string(pageSize), Element(answer.Body, "MaxKeys"));
            EXPECT_EQ(c.Prefix, text(Element(answer.Body, "Prefix")));
            EXPECT_EQ(c.Delimiter, text(Element(answer.Body, "Delimiter")));
            EXPECT_EQ(c.StartAfter, text(Element(answer.Body, "StartAfter")));
            EXPECT_EQ(c.Url ? "url" : "", Element(answer.Body, "EncodingType"));
            EXPECT_EQ(token, XmlText(Element(answer.Body, "ContinuationToken")));
            std::sort(entries.begin(), entries.end());
            listed.insert(listed.end(), entries.begin(), entries.end());
            const std::string next = XmlText(Element(answer.Body, "NextContinuationToken"));
            EXPECT_EQ(next.empty() ? "false" : "true", Element(answer.Body, "IsTruncated"));
            if (next.empty()) break;
            ASSERT_FALSE(entries.empty()) << "a truncated page lists nothing";
            for (const std::string& form : {next, Base64Decoded(next)}) {
                EXPECT_EQ(std::string::npos, form.find(entries.back())) << "the token " << next << " names " << entries.back();
            }
            if (!token.empty()) {
                const TRawAnswer again = Send("GET", bucket, asked);
                EXPECT_EQ(200, again.Status) << again.Body;
                EXPECT_EQ(Elements(answer.Body, "Key"), Elements(again.Body, "Key")) << "a page asked for again";
            }
            token = next;
        }
        EXPECT_EQ(expected(c.Prefix, c.Delimiter, c.StartAfter), listed);
    }

    // A token given for another bucket or another listing of this one (another prefix, delimiter or
    // encoding: taken, it would end this listing early), one never given, one cut short and an empty
    // one are refused as S3 refuses them; so are an encoding S3 does not know and a max-keys that is
    // no number or past S3's integers.
    ASSERT_EQ(200, Send("PUT", "/velmora-other").Status);
    for (const std::string key : {"other/one", "other/two"}) ASSERT_EQ(200, Send("PUT", "/velmora-other/" + key, "", {}, key).Status);
    const auto firstToken = [&](const std::string& path) {
        return XmlText(Element(Send("GET", path, "list-type=2&max-keys=1").Body, "NextContinuationToken"));
    };
    const std::string ownToken = firstToken(bucket), otherToken = firstToken("/velmora-other");
    ASSERT_NE("", ownToken);
    ASSERT_NE("", otherToken);
    const auto tokenOf = [&](const std::string& query) {
        return XmlText(Element(Send("GET", bucket, "list-type=2&max-keys=1&" + query).Body, "NextContinuationToken"));
    };
    const std::string subToken = tokenOf("prefix=docs%2Fsub%2F"), rolledToken = tokenOf("delimiter=%2F"),
                      urlToken = tokenOf("encoding-type=url");
    for (const std::string& token : {subToken, rolledToken, urlToken}) ASSERT_NE("", token);
    for (const std::string& own : {"prefix=docs%2Fsub%2F&continuation-token=" + Escaped(subToken),
                                   "delimiter=%2F&continuation-token=" + Escaped(rolledToken),
                                   "encoding-type=url&continuation-token=" + Escaped(urlToken)}) {
        EXPECT_EQ(200, Send("GET", bucket, "list-type=2&" + own).Status) << own << ": a token with its own listing";
    }
    const char* const wrongToken = "The continuation token provided is incorrect";
    const struct {
        const char* What;
        std::string Query;
        const char* Message;
    } refused[] = {
        {"another bucket's token", "continuation-token=" + Escaped(otherToken), wrongToken},
        {"a token never given", "continuation-token=" + Escaped(Base64("velmora-test/bravo")), wrongToken},
        {"a token cut short", "continuation-token=" + Escaped(ownToken.substr(0, ownToken.size() - 2)), wrongToken},
        {"an empty token", "continuation-token=", wrongToken},
        {"an unknown encoding", "encoding-type=xml", "Invalid Encoding Method specified in Request"},
        {"a token of another prefix", "prefix=docs%2F&continuation-token=" + Escaped(subToken), wrongToken},
        {"a token of no prefix given with one", "prefix=docs%2Fsub%2F&continuation-token=" + Escaped(ownToken), wrongToken},
        {"a token of another delimiter", "continuation-token=" + Escaped(rolledToken), wrongToken},
        {"a token of another encoding", "continuation-token=" + Escaped(urlToken), wrongToken},
        {"a max-keys that is no number", "max-keys=ten", "Provided max-keys not an integer or within integer range"},
        {"a max-keys of 20 digits", "max-keys=99999999999999999999", "Provided max-keys not an integer or within integer range"},
        {"a max-keys past 2^31 - 1", "max-keys=2147483648", "Provided max-keys not an integer or within integer range"},
        {"a negative max-keys", "max-keys=-1", "Provided max-keys not an integer or within integer range"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.What);
        const TRawAnswer answer = Send("GET", bucket, "list-type=2&" + c.Query);
        EXPECT_EQ(400, answer.Status) << answer.Body;
        EXPECT_EQ("InvalidArgument", answer.ErrorCode()) << answer.Body;
        EXPECT_EQ(std::vector<std::string>{c.Message}, Elements(answer.Body, "Message"));
    }
}

// The same through boto3: its paginator pages list_objects_v2 through to the end whatever the page
// size, under a prefix, rolled up at a delimiter and after start-after, its keys url-encoded on the
// way (boto3 asks for that) and decoded back whole; the token names no key; a bad one is
// InvalidArgument.
TEST_F(LocalS3Server, Boto3PagesListObjectsV2ThroughToItsEnd) {
    if (!HasBoto3()) GTEST_SKIP() << "boto3 is not installed (Debian package python3-boto3)";
    const test::TProgramRun run = RunBoto3(R"(keys = ['alpha.txt', 'alpha b+c%2F.txt', 'bravo', 'bravo/charlie', 'docs/one', 'docs/two',
        'docs/sub/three', 'docs/sub/four', 'docs/&<markup>"\'', 'echo\u00e9', 'zulu/', 'zulu//yankee']
keys += ['many/%03d' % i for i in range(20)]
for k in keys:
    s3.put_object(Bucket=b, Key=k, Body=k.encode())
in_order = sorted(keys, key=lambda k: k.encode())
def pages(expected, **kwargs):
    listed, count = [], 0
    for page in s3.get_paginator('list_objects_v2').paginate(Bucket=b, **kwargs):
        count += 1
        entries = [o['Key'] for o in page.get('Contents', [])] + [p['Prefix'] for p in page.get('CommonPrefixes', [])]
        assert page['KeyCount'] == len(entries), page
        listed += sorted(entries, key=lambda k: k.encode())
    return listed == expected or ascii(listed), count
rolled = sorted({k[:k.index('/') + 1] if '/' in k else k for k in keys}, key=lambda k: k.encode())
run('all, 7 a page', lambda: pages(in_order, PaginationConfig={'PageSize': 7}))
run('all, one page', lambda: pages(in_order))
run('under a prefix, 9 a page', lambda: pages([k for k in in_order if k.startswith('many/')], Prefix='many/',
                                               PaginationConfig={'PageSize': 9}))
run('rolled up, 2 a page', lambda: pages(rolled, Delimiter='/', PaginationConfig={'PageSize': 2}))
run('after start-after, 3 a page', lambda: pages([k for k in in_order if k > 'many/015'], StartAfter='many/015',
                                                  PaginationConfig={'PageSize': 3}))
def token_names_no_key():
    first = s3.list_objects_v2(Bucket=b, MaxKeys=2)
    token, last = first['NextContinuationToken'], first['Contents'][-1]['Key']
    return first['IsTruncated'], last not in token and last.encode() not in base64.b64decode(token + '==')
run('token', token_names_no_key)
run('bad token', lambda: s3.list_objects_v2(Bucket=b, ContinuationToken='bm90IGEgdG9rZW4='))
)");
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("all, 7 a page (True, 5)\n"
              "all, one page (True, 1)\n"
              "under a prefix, 9 a page (True, 3)\n"
              "rolled up, 2 a page (True, 4)\n"
              "after start-after, 3 a page (True, 2)\n"
              "token (True, True)\n"
              "bad token 400 InvalidArgument\n",
              run.Out)
        << run.Err;
}

// An upload's parts are listed, and an abort answers 204 and takes the upload with every part it
// holds; after it, and for an id the server never made or made for another key, the upload is
// NoSuchUpload.
TEST_F(LocalS3Server, AnAbortedUploadIsGoneWithItsParts) {
    const std::string uploadId = Initiate("big.bin");
    ASSERT_EQ(200, Send("PUT", ObjectPath("big.bin"), "partNumber=1&uploadId=" + uploadId, {}, std::string(5000, 'p')).Status);
    ASSERT_EQ(200, Send("PUT", ObjectPath("big.bin"), "partNumber=3&uploadId=" + uploadId, {}, "last").Status);
    ASSERT_EQ(std::vector<std::string>{uploadId}, UploadFolders());
    const TRawAnswer parts = Send("GET", ObjectPath("big.bin"), "uploadId=" + uploadId);
    EXPECT_EQ(200, parts.Status) << parts.Body;
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), Elements(parts.Body, "PartNumber"));
    EXPECT_EQ((std::vector<std::string>{"5000", "4"}), Elements(parts.Body, "Size"));
    EXPECT_EQ((std::vector<std::string>{"&quot;" + Md5Hex(std::string(5000, 'p')) + "&quot;", "&quot;" + Md5Hex("last") + "&quot;"}),
              Elements(parts.Body, "ETag"));

    const TRawAnswer elsewhere = Send("DELETE", ObjectPath("other.bin"), "uploadId=" + uploadId);
    EXPECT_EQ(404, elsewhere.Status) << elsewhere.Body;
    EXPECT_EQ("NoSuchUpload", elsewhere.ErrorCode());
    EXPECT_EQ(std::vector<std::string>{uploadId}, UploadFolders()) << "an abort naming another key takes nothing";

    const TRawAnswer aborted = Send("DELETE", ObjectPath("big.bin"), "uploadId=" + uploadId);
    EXPECT_EQ(204, aborted.Status) << aborted.Head << aborted.Body;
    EXPECT_EQ(std::vector<std::string>{}, UploadFolders());
    EXPECT_EQ(std::vector<std::string>{}, Elements(Send("GET", std::string("/") + Bucket, "uploads").Body, "UploadId"));

    const struct {
        const char* What;
        const char* Method;
        std::string Query;
    } after[] = {
        {"a second abort", "DELETE", "uploadId=" + uploadId},
        {"a part", "PUT", "partNumber=2&uploadId=" + uploadId},
        {"a listing of its parts", "GET", "uploadId=" + uploadId},
        {"a complete", "POST", "uploadId=" + uploadId},
        {"an id never made", "DELETE", "uploadId=" + std::string(32, 'a')},
    };
    for (const auto& c : after) {
        SCOPED_TRACE(c.What);
        const std::string body = std::string(c.Method) == "POST"
                                     ? "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"" +
                                           Md5Hex(std::string(5000, 'p')) + "\"</ETag></Part></CompleteMultipartUpload>"
                                     : std::string(c.Method) == "PUT" ? "more" : "";
        const TRawAnswer answer = Send(c.Method, ObjectPath("big.bin"), c.Query, {}, body);
        EXPECT_EQ(404, answer.Status) << answer.Body;
        EXPECT_EQ("NoSuchUpload", answer.ErrorCode());
    }
    EXPECT_EQ(std::vector<std::string>{}, UploadFolders());
    EXPECT_EQ(404, Send("GET", ObjectPath("big.bin")).Status);
}

// A bucket is made only under a name S3 makes one under: not in the form of an IP address, with
// no prefix or suffix S3 keeps for itself, each label starting and ending with a letter or a
// digit; such a PUT is InvalidBucketName, as on S3, and nothing is made; at start, --bucket of
// such a name is bad usage. Each was made.
TEST_F(LocalS3Server, ABucketIsMadeOnlyUnderANameS3MakesOneUnder) {
    const std::string refused[] = {"192.168.5.4", "xn--bucket", "sthree-bucket", "amzn-s3-demo-bucket", "bucket-s3alias",
                                   "bucket--ol-s3", "bucket.mrap",  "bucket--x-s3",  "bucket--table-s3",   "a-.bucket",
                                   "a.-bucket"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        const TRawAnswer made = Send("PUT", "/" + name);
        EXPECT_EQ(400, made.Status) << made.Body;
        EXPECT_EQ("InvalidBucketName", made.ErrorCode()) << made.Body;
        EXPECT_FALSE(std::filesystem::exists(Server.StoreFolder() + "/store/" + name));
        EXPECT_EQ("NoSuchBucket", Send("GET", "/" + name, "list-type=2").ErrorCode());
    }
    for (const std::string name : {"192.168.5.4.5", "a.b-c", "xn-bucket", "bucket-s3alias2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(200, Send("PUT", "/" + name).Status);
        EXPECT_TRUE(std::filesystem::is_directory(Server.StoreFolder() + "/store/" + name));
    }
    TTempFolder folder;
    for (const std::string& name : {std::string("192.168.5.4"), std::string("xn--bucket")}) {
        SCOPED_TRACE(name);
        const auto started = test::RunCommandIn({"/bin/sh", "-c", "exec node \"$@\"", "node", test::SourceDir() + "/tools/s3server/server.js",
                                                 "--port", "0", "--directory", folder.File("data"), "--bucket", name},
                                                folder, environ, std::chrono::seconds(60));
        EXPECT_EQ(2, started.Exit) << started.Out << started.Err;
        EXPECT_EQ(0u, started.Err.find("s3server: --bucket \"" + name + "\" cannot be made: a bucket name ")) << started.Err;
        EXPECT_FALSE(std::filesystem::exists(folder.File("data/" + name)));
    }
}

// A method S3 does not serve is MethodNotAllowed in S3's shape; a key given after "//" is the key
// that starts with "/" (S3 takes the whole path after "/bucket/" as the key), and a path that
// starts with "//" names the bucket "", which S3 does not allow.
TEST_F(LocalS3Server, OddMethodsAndEmptyPathSegmentsAreAnsweredAsS3AnswersThem) {
    const struct {
        const char* Method;
        std::string Path;
        int Status;
        const char* Code;
        const char* ResourceType;
    } refused[] = {
        {"PATCH", ObjectPath("a.txt"), 405, "MethodNotAllowed", "OBJECT"},
        {"PATCH", std::string("/") + Bucket, 405, "MethodNotAllowed", "BUCKET"},
        {"GET", std::string("//") + Bucket + "/a.txt", 400, "InvalidBucketName", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.Method) + " " + c.Path);
        const TRawAnswer answer = Send(c.Method, c.Path, "", {}, "", c.Path);
        EXPECT_EQ(c.Status, answer.Status) << answer.Head << answer.Body;
        EXPECT_EQ(c.Code, answer.ErrorCode()) << answer.Body;
        if (c.Status == 405) {
            EXPECT_EQ(std::vector<std::string>{c.ResourceType}, Elements(answer.Body, "ResourceType"));
            EXPECT_EQ(std::vector<std::string>{c.Method}, Elements(answer.Body, "Method"));
            EXPECT_NE("", answer.Header("Allow"));
        }
    }
    const std::vector<std::pair<std::string, std::string>> keys{{"/lead", "under a leading slash"},
                                                                {"a//b", "two slashes"},
                                                                {"a/b", "one slash"},
                                                                {"end//", "two ending slashes"}};
    for (const auto& [key, body] : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(200, Send("PUT", ObjectPath(key), "", {}, body).Status);
    }
    for (const auto& [key, body] : keys) {
        SCOPED_TRACE(key);
        const TRawAnswer got = Send("GET", ObjectPath(key));
        EXPECT_EQ(200, got.Status) << got.Body;
        EXPECT_EQ(body, got.Body);
    }
    std::vector<std::string> listed = Elements(Send("GET", std::string("/") + Bucket, "list-type=2").Body, "Key");
    EXPECT_EQ((std::vector<std::string>{"/lead", "a//b", "a/b", "end//"}), listed);
}

// A bucket's name escaped in the path ("velmora%2Dtest") is that bucket on every route the server
// serves itself, as on those s3rver serves: each path segment is decoded once (and a key named in a
// multi-object delete is the key as named, digits and all).
TEST_F(LocalS3Server, AnEscapedBucketNameIsTheBucketOnEveryRoute) {
    const std::string escaped = "/velmora%2Dtest";
    const std::string document = "<Delete><Object><Key>007</Key></Object></Delete>";
    const struct {
        const char* What;
        const char* Method;
        std::string Key;  // empty: the bucket itself
        std::string Query;
        int Status;
        const char* Element;  // an element the answer has
        THeaders Headers;
        std::string Body;
    } cases[] = {
        {"ListObjectsV2", "GET", "", "list-type=2", 200, "Contents", {}, ""},
        {"the uploads in progress", "GET", "", "uploads", 200, "Upload", {}, ""},
        {"the bucket's region", "GET", "", "location", 200, "LocationConstraint", {}, ""},
        {"a multi-object delete", "POST", "", "delete", 200, "Deleted", {{"Content-MD5", Digest64(EVP_md5(), document)}}, document},
        {"an upload's parts", "GET", "big.bin", "uploadId=", 200, "ListPartsResult", {}, ""},
        {"an upload's abort", "DELETE", "big.bin", "uploadId=", 204, "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(200, Send("PUT", ObjectPath("007"), "", {}, "body").Status);
        const std::string upload = Initiate("big.bin");
        const std::string query = c.Query == "uploadId=" ? c.Query + upload : c.Query;
        const TRawAnswer answer = Send(c.Method, escaped + (c.Key.empty() ? "" : "/" + c.Key), query, c.Headers, c.Body);
        EXPECT_EQ(c.Status, answer.Status) << answer.Body;
        EXPECT_EQ("", answer.ErrorCode()) << answer.Body;
        if (*c.Element) {
            EXPECT_NE(std::string::npos, answer.Body.find("<" + std::string(c.Element))) << answer.Body;
        }
        EXPECT_EQ(c.Query == "delete" ? 404 : 200, Send("GET", ObjectPath("007")).Status);
        const bool aborted = c.Method == std::string("DELETE");
        EXPECT_EQ(aborted ? 404 : 200, Send("GET", ObjectPath("big.bin"), "uploadId=" + upload).Status);
        Send("DELETE", ObjectPath("big.bin"), "uploadId=" + upload);
    }
}

// The same through boto3 itself, signing version 2 ("s3") with path-style addressing: listings,
// the uploads in progress, an abort, ranges, a refused digest, a presigned URL and versions (not
// served), as the library reads them.
TEST_F(LocalS3Server, Boto3SigningVersion2ListsAbortsReadsRangesAndIsToldOfABadDigest) {
    if (!HasBoto3()) GTEST_SKIP() << "boto3 is not installed (Debian package python3-boto3)";
    const test::TProgramRun run = RunBoto3(R"(body = bytes(range(256)) * 4
run('put', lambda: s3.put_object(Bucket=b, Key='a.txt', Body=body)['ETag'] == '"%s"' % hashlib.md5(body).hexdigest())
run('put docs', lambda: s3.put_object(Bucket=b, Key='docs/b.txt', Body=b'b')['ResponseMetadata']['HTTPStatusCode'])
run('bad md5', lambda: s3.put_object(Bucket=b, Key='a.txt', Body=b'other',
                                     ContentMD5=base64.b64encode(hashlib.md5(b'x').digest()).decode()))
run('list', lambda: [o['Key'] for o in s3.list_objects(Bucket=b)['Contents']])
run('list v2', lambda: [o['Key'] for o in s3.list_objects_v2(Bucket=b, Prefix='docs/')['Contents']])
upload = s3.create_multipart_upload(Bucket=b, Key='big.bin')['UploadId']
run('part', lambda: s3.upload_part(Bucket=b, Key='big.bin', UploadId=upload, PartNumber=1, Body=b'p' * 100)['ETag'])
run('uploads', lambda: [(u['Key'], u['UploadId'] == upload) for u in s3.list_multipart_uploads(Bucket=b)['Uploads']])
run('abort', lambda: s3.abort_multipart_upload(Bucket=b, Key='big.bin', UploadId=upload)['ResponseMetadata']['HTTPStatusCode'])
run('uploads after', lambda: s3.list_multipart_uploads(Bucket=b).get('Uploads', []))
run('abort again', lambda: s3.abort_multipart_upload(Bucket=b, Key='big.bin', UploadId=upload))
run('last 5', lambda: (lambda g: (g['ContentRange'], g['Body'].read() == body[-5:]))(
    s3.get_object(Bucket=b, Key='a.txt', Range='bytes=-5')))
run('past the end', lambda: s3.get_object(Bucket=b, Key='a.txt', Range='bytes=2000-'))
run('whole', lambda: s3.get_object(Bucket=b, Key='a.txt')['Body'].read() == body)
import urllib.request
run('presigned', lambda: urllib.request.urlopen(
    s3.generate_presigned_url('get_object', Params={'Bucket': b, 'Key': 'a.txt'}, ExpiresIn=60)).read() == body)
run('versions', lambda: s3.list_object_versions(Bucket=b))
run('versioning', lambda: s3.get_bucket_versioning(Bucket=b))
)");
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("put True\n"
              "put docs 200\n"
              "bad md5 400 BadDigest\n"
              "list ['a.txt', 'docs/b.txt']\n"
              "list v2 ['docs/b.txt']\n"
              "part \"" + Md5Hex(std::string(100, 'p')) + "\"\n"
              "uploads [('big.bin', True)]\n"
              "abort 204\n"
              "uploads after []\n"
              "abort again 404 NoSuchUpload\n"
              "last 5 ('bytes 1019-1023/1024', True)\n"
              "past the end 416 InvalidRange\n"
              "whole True\n"
              "presigned True\n"
              "versions 501 NotImplemented\n"
              "versioning 501 NotImplemented\n",
              run.Out)
        << run.Err;
}

// boto3's delete_objects (which sends the body's Content-MD5) deletes the keys it names, blanks and
// digits as they are, and answers each as deleted, or none when Quiet.
TEST_F(LocalS3Server, Boto3DeletesObjectsByTheirKeysAsNamed) {
    if (!HasBoto3()) GTEST_SKIP() << "boto3 is not installed (Debian package python3-boto3)";
    const test::TProgramRun run = RunBoto3(R"(for key in [' a', 'a', '123', 'true', 'q']:
    s3.put_object(Bucket=b, Key=key, Body=b'x')
run('deleted', lambda: [d['Key'] for d in s3.delete_objects(Bucket=b, Delete={'Objects': [{'Key': k} for k in [' a', '123', 'true']]})['Deleted']])
run('quiet', lambda: s3.delete_objects(Bucket=b, Delete={'Objects': [{'Key': 'q'}], 'Quiet': True}).get('Deleted', []))
run('left', lambda: [o['Key'] for o in s3.list_objects_v2(Bucket=b)['Contents']])
)");
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("deleted [' a', '123', 'true']\n"
              "quiet []\n"
              "left ['a']\n",
              run.Out)
        << run.Err;
}

// Every object a freshly started server stores is in its listings, however its PUTs come while the
// server is new and its bucket holds an earlier run's objects: one PUT, a stream of others sent at
// once until it is answered, and a PUT after each other once it is. Each is listed by
// ListObjectsV2 and by the first listing, start after start.
TEST_F(LocalS3Server, PutsToAFreshlyStartedServerAreEachListed) {
    TTempFolder folder;
    const std::string data = folder.File("data");
    std::set<std::string> stored;
    {
        const auto earlier = StartOn(data);
        std::vector<std::thread> writers;
        std::array<int, 8> failed{};
        for (int w = 0; w < 8; ++w) {
            for (int i = 0; i < 75; ++i) stored.insert("earlier/" + std::to_string(w) + "/" + std::to_string(i));
            writers.emplace_back([&failed, w, port = earlier->Port()] {
                for (int i = 0; i < 75; ++i) {
                    const std::string key = "earlier/" + std::to_string(w) + "/" + std::to_string(i);
                    if (SendTo(port, "PUT", ObjectPath(key), "", {}, key).Status != 200) ++failed[size_t(w)];
                }
            });
        }
        for (std::thread& t : writers) t.join();
        ASSERT_EQ((std::array<int, 8>{}), failed);
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("start " + std::to_string(round + 1));
        const auto server = StartOn(data);
        const int port = server->Port();
        const std::string name = "round" + std::to_string(round) + "/";
        std::atomic<bool> answered{false};
        std::vector<int> sockets;
        std::thread stream([&] {
            for (int i = 0; i < 60 && !answered; ++i) {
                const std::string key = name + "stream/" + std::to_string(i);
                sockets.push_back(SendOnly(port, Request(port, "PUT", ObjectPath(key), "", {}, key)));
                stored.insert(key);
            }
        });
        EXPECT_EQ(200, SendTo(port, "PUT", ObjectPath(name + "first"), "", {}, "first").Status);
        stored.insert(name + "first");
        answered = true;
        for (int i = 0; i < 20; ++i) {
            const std::string key = name + "after/" + std::to_string(i);
            EXPECT_EQ(200, SendTo(port, "PUT", ObjectPath(key), "", {}, key).Status);
            stored.insert(key);
        }
        stream.join();
        for (const int fd : sockets) {
            EXPECT_EQ(0u, test::ReadUntilClosed(fd).rfind("HTTP/1.1 200 ", 0));
            close(fd);
        }
        for (const std::string query : {"list-type=2", ""}) {
            const std::set<std::string> listed = ListedKeys(port, query);
            std::vector<std::string> unlisted, unknown;
            std::set_difference(stored.begin(), stored.end(), listed.begin(), listed.end(), std::back_inserter(unlisted));
            std::set_difference(listed.begin(), listed.end(), stored.begin(), stored.end(), std::back_inserter(unknown));
            EXPECT_EQ(std::vector<std::string>{}, unlisted) << "stored and not listed by GET ?" << query;
            EXPECT_EQ(std::vector<std::string>{}, unknown) << "listed and never stored by GET ?" << query;
        }
    }
}

// A body the disk cannot take (here past the server's file-size limit, as on a full disk) is the
// server's failure, answered 500 InternalError as S3 answers it, which clients retry; not the
// client's IncompleteBody. Nothing is stored and no part file stays: as a PUT, as a part, and as
// the parts a Complete joins.
TEST_F(LocalS3Server, ABodyTheDiskCannotTakeIsTheServersFailure) {
    TTempFolder folder;
    const std::string data = folder.File("data");
    std::unique_ptr<test::TNodeServer> server;
    {
        const test::TFileSizeLimit limit(1 << 20);  // the server's, from its start
        server = StartOn(data);
    }
    const int port = server->Port();
    const std::string big(2 << 20, 'b'), half(700 << 10, 'h');
    const auto initiate = [&](const std::string& key) {
        return Elements(SendTo(port, "POST", ObjectPath(key), "uploads").Body, "UploadId").at(0);
    };
    const auto completion = [](const std::vector<std::string>& parts) {
        std::string xml = "<CompleteMultipartUpload>";
        for (size_t i = 0; i < parts.size(); ++i) {
            xml += "<Part><PartNumber>" + std::to_string(i + 1) + "</PartNumber><ETag>\"" + Md5Hex(parts[i]) +
                   "\"</ETag></Part>";
        }
        return xml + "</CompleteMultipartUpload>";
    };
    const struct {
        const char* What;
        std::function<TRawAnswer()> Attempt;
        std::function<void()> Unchanged;
    } cases[] = {
        {"a PUT",
         [&] {
             EXPECT_EQ(200, SendTo(port, "PUT", ObjectPath("whole"), "", {}, "before").Status);
             return SendTo(port, "PUT", ObjectPath("whole"), "", {}, big);
         },
         [&] { EXPECT_EQ("before", SendTo(port, "GET", ObjectPath("whole")).Body); }},
        {"a part",
         [&] {
             const std::string id = initiate("parted");
             EXPECT_EQ(200, SendTo(port, "PUT", ObjectPath("parted"), "partNumber=1&uploadId=" + id, {}, "before").Status);
             return SendTo(port, "PUT", ObjectPath("parted"), "partNumber=1&uploadId=" + id, {}, big);
         },
         [&] {
             const std::string listed = SendTo(port, "GET", std::string("/") + Bucket, "uploads").Body;
             const std::string id = Elements(listed, "UploadId").at(0);
             EXPECT_EQ(std::vector<std::string>{"6"}, Elements(SendTo(port, "GET", ObjectPath("parted"), "uploadId=" + id).Body, "Size"));
         }},
        {"the parts a Complete joins",
         [&] {
             const std::string id = initiate("joined");
             for (const std::string number : {"1", "2"})
                 EXPECT_EQ(200, SendTo(port, "PUT", ObjectPath("joined"), "partNumber=" + number + "&uploadId=" + id, {}, half).Status);
             return SendTo(port, "POST", ObjectPath("joined"), "uploadId=" + id, {}, completion({half, half}));
         },
         [&] { EXPECT_EQ(404, SendTo(port, "GET", ObjectPath("joined")).Status); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TRawAnswer answer = c.Attempt();
        EXPECT_EQ(500, answer.Status) << answer.Head << answer.Body;
        EXPECT_EQ("InternalError", answer.ErrorCode()) << answer.Body;
        c.Unchanged();
        EXPECT_EQ(std::vector<std::string>{}, PartFiles(data));
    }
}

// A server killed while it receives a body (a PUT's, a part's) leaves its part file behind; the next
// start removes each, and nothing else: the objects and the part stored before stay as they were, as
// does an object whose key reads as a part file's name.
TEST_F(LocalS3Server, APartFileOfAKilledServerIsGoneAfterARestart) {
    TTempFolder folder;
    const std::string data = folder.File("data");
    auto server = StartOn(data);
    const std::string lookalike = std::string(64, 'a') + "._S3rver_object.part-0123456789abcdef";
    for (const std::string& key : {std::string("kept"), lookalike})
        ASSERT_EQ(200, SendTo(server->Port(), "PUT", ObjectPath(key), "", {}, "before " + key).Status);
    const std::string id = Elements(SendTo(server->Port(), "POST", ObjectPath("parted"), "uploads").Body, "UploadId").at(0);
    ASSERT_EQ(200, SendTo(server->Port(), "PUT", ObjectPath("parted"), "partNumber=1&uploadId=" + id, {}, "part one").Status);
    const std::string body(1 << 20, 'n');
    const std::vector<std::string> queries{"", "partNumber=1&uploadId=" + id};
    const std::vector<std::string> paths{ObjectPath("kept"), ObjectPath("parted")};
    std::vector<int> sockets;
    for (size_t i = 0; i < queries.size(); ++i) {
        const std::string request = Request(server->Port(), "PUT", paths[i], queries[i], {}, body);
        sockets.push_back(SendOnly(server->Port(), request.substr(0, request.size() - body.size() / 2)));  // half the body
    }
    ASSERT_TRUE(test::WaitUntil([&] { return PartFiles(data).size() == queries.size(); }, std::chrono::seconds(20)))
        << PartFiles(data).size() << " part files";
    server->Stop(SIGKILL);
    for (const int fd : sockets) close(fd);
    ASSERT_EQ(queries.size(), PartFiles(data).size()) << "a killed server leaves its part files";

    server = StartOn(data);
    EXPECT_EQ(std::vector<std::string>{}, PartFiles(data));
    for (const std::string& key : {std::string("kept"), lookalike}) {
        const TRawAnswer got = SendTo(server->Port(), "GET", ObjectPath(key));
        EXPECT_EQ(200, got.Status) << key;
        EXPECT_EQ("before " + key, got.Body);
    }
    const TRawAnswer parts = SendTo(server->Port(), "GET", ObjectPath("parted"), "uploadId=" + id);
    EXPECT_EQ(std::vector<std::string>{"8"}, Elements(parts.Body, "Size")) << parts.Body;
}

// Each subresource the server does not serve is answered 501 NotImplemented in S3's error (Code,
// Message, Resource, RequestId) once the request's signature, made as botocore makes it, has been
// checked, whatever the method, on a bucket and on an object; none is taken for the plain resource
// (?versioning is no listing, ?partNumber no whole object) and none changes anything. The ones it
// serves answer as S3 answers them.
TEST_F(LocalS3Server, EachSubresourceNotServedIsAnsweredNotImplemented) {
    ASSERT_EQ(200, Send("PUT", ObjectPath("a.txt"), "", {}, "the body").Status);
    const std::vector<std::string> unserved{
        "accelerate", "acl", "analytics&id=a", "attributes", "cors", "defaultObjectAcl", "encryption",
        "intelligent-tiering&id=a", "inventory&id=a", "legal-hold", "lifecycle", "logging", "metrics&id=a",
        "notification", "object-lock", "ownershipControls", "partNumber=1", "policy", "policyStatus",
        "publicAccessBlock", "replication", "requestPayment", "restore", "retention", "select&select-type=2",
        "storageClass", "tagging", "torrent", "versionId=3HL4kqtJlcpXroDTDmJ%2BrmSpXd3dIbrHY", "versioning", "versions",
        "website", "list-type=2&versions", "uploads&tagging"};
    const std::string body = "<Configuration/>";
    for (const std::string& query : unserved) {
        for (const std::string& path : {std::string("/") + Bucket, ObjectPath("a.txt")}) {
            for (const char* method : {"GET", "PUT", "POST", "DELETE"}) {
                SCOPED_TRACE(std::string(method) + " " + path + "?" + query);
                const TRawAnswer answer = Send(method, path, query, {}, std::string(method) == "GET" ? "" : body);
                EXPECT_EQ(501, answer.Status) << answer.Body;
                EXPECT_EQ("NotImplemented", answer.ErrorCode()) << answer.Body;
                EXPECT_EQ(std::vector<std::string>{"A parameter you provided implies functionality that is not implemented"},
                          Elements(answer.Body, "Message"));
                EXPECT_EQ(std::vector<std::string>{path}, Elements(answer.Body, "Resource"));
                EXPECT_EQ(1u, Elements(answer.Body, "RequestId").size()) << answer.Body;
            }
        }
    }
    const TRawAnswer got = Send("GET", ObjectPath("a.txt"));
    EXPECT_EQ("the body", got.Body);
    EXPECT_EQ((std::set<std::string>{"a.txt"}), ListedKeys(Server.Port(), "list-type=2"));

    const TRawAnswer location = Send("GET", std::string("/") + Bucket, "location");
    EXPECT_EQ(200, location.Status) << location.Body;
    EXPECT_NE(std::string::npos, location.Body.find("<LocationConstraint xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"/>"))
        << location.Body;
    const TRawAnswer typed = Send("GET", ObjectPath("a.txt"), "response-content-type=text%2Fx-velmora&response-content-disposition=attachment%3B%20filename%3D%22a%20b.txt%22");
    EXPECT_EQ(200, typed.Status) << typed.Body;
    EXPECT_EQ("text/x-velmora", typed.Header("Content-Type"));
    EXPECT_EQ("attachment; filename=\"a b.txt\"", typed.Header("Content-Disposition"));
}

// A presigned URL (signature version 2 in the query: AWSAccessKeyId, Expires, Signature) is served
// until it expires, for a GET as for a PUT; one expired, signed for another resource or with another
// key, or sent with an Authorization header too, is refused as S3 refuses it.
TEST_F(LocalS3Server, APresignedUrlServesUntilItExpires) {
    ASSERT_EQ(200, Send("PUT", ObjectPath("a.txt"), "", {}, "the body").Status);
    const long now = long(std::time(nullptr));
    const auto presigned = [](const std::string& method, const std::string& resource, long expires, const std::string& secret) {
        return "AWSAccessKeyId=" + std::string(TS3TestServer::AccessKeyId) + "&Expires=" + std::to_string(expires) +
               "&Signature=" + Escaped(test::SignatureV2(method + "\n\n\n" + std::to_string(expires) + "\n" + resource, secret));
    };
    const auto raw = [&](const std::string& method, const std::string& path, const std::string& query, const std::string& extra,
                         const std::string& body) {
        return test::ExchangeRaw(Server.Port(), method + " " + path + "?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                                                    "Content-Length: " + std::to_string(body.size()) +
                                                    "\r\nConnection: close\r\n\r\n" + body);
    };
    const std::string secret = TS3TestServer::SecretKey;
    const std::string presignedV4 = "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=" +
                                    std::string(TS3TestServer::AccessKeyId) +
                                    "%2F20260101%2Fus-east-1%2Fs3%2Faws4_request&X-Amz-Date=20260101T000000Z&X-Amz-Expires=60"
                                    "&X-Amz-SignedHeaders=host&X-Amz-Signature=" + std::string(64, 'a');
    const struct {
        const char* What;
        const char* Method;
        std::string Path, Query, Extra, Body;
        int Status;
        const char* Code;  // of a refusal
    } cases[] = {
        {"a GET", "GET", ObjectPath("a.txt"), presigned("GET", ObjectPath("a.txt"), now + 60, secret), "", "", 200, ""},
        {"a GET with a response header",
         "GET", ObjectPath("a.txt"),
         "response-content-type=text%2Fplain&" + presigned("GET", ObjectPath("a.txt") + "?response-content-type=text/plain", now + 60, secret),
         "", "", 200, ""},
        {"a PUT", "PUT", ObjectPath("put.txt"), presigned("PUT", ObjectPath("put.txt"), now + 60, secret), "", "put body", 200, ""},
        {"a listing", "GET", std::string("/") + Bucket, "list-type=2&" + presigned("GET", std::string("/") + Bucket + "/", now + 60, secret),
         "", "", 200, ""},
        {"an expired one", "GET", ObjectPath("a.txt"), presigned("GET", ObjectPath("a.txt"), now - 5, secret), "", "", 403, "AccessDenied"},
        {"one for another object", "GET", ObjectPath("a.txt"), presigned("GET", ObjectPath("b.txt"), now + 60, secret), "", "", 403,
         "SignatureDoesNotMatch"},
        {"one for another method", "PUT", ObjectPath("a.txt"), presigned("GET", ObjectPath("a.txt"), now + 60, secret), "", "x", 403,
         "SignatureDoesNotMatch"},
        {"one signed with another secret", "GET", ObjectPath("a.txt"), presigned("GET", ObjectPath("a.txt"), now + 60, "another"), "",
         "", 403, "SignatureDoesNotMatch"},
        {"one without its Expires", "GET", ObjectPath("a.txt"), "AWSAccessKeyId=" + std::string(TS3TestServer::AccessKeyId) + "&Signature=x",
         "", "", 403, "AccessDenied"},
        {"one with an Authorization header", "GET", ObjectPath("a.txt"), presigned("GET", ObjectPath("a.txt"), now + 60, secret),
         "Authorization: AWS " + std::string(TS3TestServer::AccessKeyId) + ":x\r\n", "", 400, "InvalidArgument"},
        // Signature version 4 is not served: said so, whatever the URL's signature.
        {"a GET presigned with version 4", "GET", ObjectPath("a.txt"), presignedV4, "", "", 501, "NotImplemented"},
        {"a PUT presigned with version 4", "PUT", ObjectPath("put.txt"), presignedV4, "", "v4 body", 501, "NotImplemented"},
        {"a listing presigned with version 4", "GET", std::string("/") + Bucket, "list-type=2&" + presignedV4, "", "", 501,
         "NotImplemented"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TRawAnswer answer = raw(c.Method, c.Path, c.Query, c.Extra, c.Body);
        EXPECT_EQ(c.Status, answer.Status) << answer.Body;
        EXPECT_EQ(c.Code, answer.ErrorCode()) << answer.Body;
        if (c.Status == 501) {
            EXPECT_NE(std::string::npos, answer.Body.find("signature version 4")) << answer.Body;
        }
    }
    EXPECT_EQ("put body", Send("GET", ObjectPath("put.txt")).Body);
    EXPECT_EQ("the body", Send("GET", ObjectPath("a.txt")).Body);
}

class LocalS3ServerStops : public ::testing::TestWithParam<int> {};

// Each signal that ends a run at a terminal ends the server cleanly (exit 0, no core dump): Ctrl+\'s
// QUIT as Ctrl+C's INT, and the TERM a script sends.
TEST_P(LocalS3ServerStops, OnTheSignalWithExitCodeZero) {
    TTempFolder store;
    test::TNodeServer server("server.js", {"--port", "0", "--directory", store.Path().string()},
                             {std::string("VELMORA_S3SERVER_KEYS=") + TS3TestServer::AccessKeyId + ":" + TS3TestServer::SecretKey});
    EXPECT_EQ(0, server.Stop(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Signals, LocalS3ServerStops, ::testing::Values(SIGINT, SIGQUIT, SIGTERM), [](const auto& info) {
    return std::string(info.param == SIGINT ? "INT" : info.param == SIGQUIT ? "QUIT" : "TERM");
});

}  // namespace
}  // namespace velmora
