// The local S3 server of tools/s3server answering what other S3 clients send: boto3's requests
// (signature version 2, path style) byte for byte, and boto3 itself where it is installed.
#include "tests/support/RunProgram.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::Base64;
using test::Md5Hex;
using test::TRawAnswer;
using test::TS3TestServer;
using test::TTempFolder;
namespace fs = std::filesystem;

using THeaders = std::vector<std::pair<std::string, std::string>>;

// The digest of Bytes by OpenSSL's Md (EVP_md5, EVP_sha1, ...), in base64 as S3's headers carry it.
std::string Digest64(const EVP_MD* md, const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
    return Base64(std::string(reinterpret_cast<char*>(digest), length));
}

// Now as an HTTP date, with English names whatever the locale.
std::string HttpDateNow() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// The text between <Tag> and </Tag> of each Tag element of Xml, in order.
std::vector<std::string> Elements(const std::string& xml, const std::string& tag) {
    std::vector<std::string> found;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        at += open.size();
        found.push_back(xml.substr(at, xml.find(close, at) - at));
    }
    return found;
}

class LocalS3Server : public ::testing::Test {
protected:
    TS3TestServer Server;
    static constexpr const char* Bucket = "velmora-test";

    // The resource botocore's signer (signature_version "s3") signs for Path and Query: a bucket as
    // "/bucket/", then the subresources among the query's parameters, sorted.
    static std::string Boto3Resource(const std::string& path, const std::string& query) {
        std::string resource = path;
        if (std::count(path.begin(), path.end(), '/') == 1) resource += "/";
        std::vector<std::string> sub;
        for (size_t at = 0; at < query.size();) {
            const size_t end = std::min(query.find('&', at), query.size());
            const std::string pair = query.substr(at, end - at);
            const std::string name = pair.substr(0, pair.find('='));
            if (name == "uploads" || name == "uploadId" || name == "partNumber") sub.push_back(pair);
            at = end + 1;
        }
        std::sort(sub.begin(), sub.end());
        for (size_t i = 0; i < sub.size(); ++i) resource += (i ? "&" : "?") + sub[i];
        return resource;
    }

    // Method on Path?Query as boto3 sends it, with Headers (Content-MD5, Content-Type and x-amz-*
    // signed as version 2 signs them) and Body; signed over Resource when given, else as botocore
    // signs. The connection closes after the answer.
    TRawAnswer Send(const std::string& method, const std::string& path, const std::string& query = "",
                    const THeaders& headers = {}, const std::string& body = "", const std::string& resource = "") const {
        const std::string date = HttpDateNow();
        std::string md5, type, amz, head;
        THeaders amzHeaders;
        for (const auto& [name, value] : headers) {
            head += name + ": " + value + "\r\n";
            if (name == "Content-MD5") md5 = value;
            if (name == "Content-Type") type = value;
            if (name.rfind("x-amz-", 0) == 0) amzHeaders.emplace_back(name, value);
        }
        std::sort(amzHeaders.begin(), amzHeaders.end());
        for (const auto& [name, value] : amzHeaders) amz += name + ":" + value + "\n";
        const std::string stringToSign = method + "\n" + md5 + "\n" + type + "\n" + date + "\n" + amz +
                                    (resource.empty() ? Boto3Resource(path, query) : resource);
        std::string request = method + " " + path + (query.empty() ? "" : "?" + query) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(Server.Port()) +
                              "\r\nAccept-Encoding: identity\r\nUser-Agent: Boto3/1.26.27 Python/3.11.2 Linux "
                              "Botocore/1.29.27\r\n" +
                              head + "Date: " + date + "\r\nAuthorization: AWS " + TS3TestServer::AccessKeyId + ":" +
                              test::SignatureV2(stringToSign, TS3TestServer::SecretKey) + "\r\nConnection: close\r\n";
        if (method == "PUT" || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return test::ExchangeRaw(Server.Port(), request + "\r\n" + body);
    }

    std::string ObjectPath(const std::string& key) const { return std::string("/") + Bucket + "/" + key; }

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
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(Server.StoreFolder()) / "store" / Bucket))
            if (e.path().filename().string().find(".part-") != std::string::npos) names.push_back(e.path().string());
        return names;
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

// The same through boto3 itself, signing version 2 ("s3") with path-style addressing: listings,
// the uploads in progress, an abort, ranges and a refused digest, as the library reads them.
TEST_F(LocalS3Server, Boto3SigningVersion2ListsAbortsReadsRangesAndIsToldOfABadDigest) {
    TTempFolder folder;
    const std::string probe = folder.File("probe.py");
    TTempFolder::Write(probe, "import boto3\n");
    if (test::RunCommandIn({"/usr/bin/env", "python3", probe}, folder, environ).Exit != 0)
        GTEST_SKIP() << "boto3 is not installed (Debian package python3-boto3)";
    const std::string script = folder.File("client.py");
    TTempFolder::Write(script, R"(import base64, hashlib, sys
import boto3
from botocore.config import Config
from botocore.exceptions import ClientError
s3 = boto3.client('s3', endpoint_url=sys.argv[1], aws_access_key_id=sys.argv[2], aws_secret_access_key=sys.argv[3],
                  region_name='us-east-1',
                  config=Config(signature_version='s3', s3={'addressing_style': 'path'}, retries={'max_attempts': 1}))
# botocore 1.28 to 1.30 (Debian's is 1.29) signs the literal query of an operation's path
# ("/bucket?list-type=2", "/bucket/key?uploads") and then the subresources again, which S3 refuses;
# later versions sign the path alone, as here.
def path_alone(request, **kwargs):
    if request.auth_path and '?' in request.auth_path:
        request.auth_path = request.auth_path.split('?')[0]
s3.meta.events.register('before-sign.s3', path_alone)
b = 'velmora-test'
def run(what, call):
    try:
        print(what, call())
    except ClientError as e:
        print(what, e.response['ResponseMetadata']['HTTPStatusCode'], e.response['Error']['Code'])
body = bytes(range(256)) * 4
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
)");
    const test::TProgramRun run =
        test::RunCommandIn({"/usr/bin/env", "python3", script, Server.RestEndpoint(), TS3TestServer::AccessKeyId,
                            TS3TestServer::SecretKey},
                           folder, environ, std::chrono::milliseconds(120000));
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
              "whole True\n",
              run.Out)
        << run.Err;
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
