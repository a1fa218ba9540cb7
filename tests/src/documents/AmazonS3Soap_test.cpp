/*
 * Tests listing, deleting and copying S3 objects over SOAP, and the signature and timestamp those
 * requests carry. The fixture tests store objects over REST in a local test server, run the SOAP
 * operation, then look at the result, the objects left and the server's request log. The
 * odd-answer tests use servers that send fixed, endless or no answers, to pin down limits and
 * error texts. PointSoapAt aims the account in both groups. A failed listing leaves its reason in
 * the bucket and passes it to the feedback if one is set, while delete and copy leave theirs in
 * the connection.
 */
#include "src/documents/AmazonS3Soap.h"

#include "platform/rtl/Streams.h"
#include "platform/win/Clock.h"
#include "rtl/webservice/AmazonS3.h"
#include "src/documents/AmazonS3Hash.h"
#include "src/documents/AmazonS3Rest.h"
#include "tests/support/RecordingS3Feedback.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace velmora {
namespace {

using test::CannedSoapAnswer;
using test::Repeated;
using test::TCannedHttpServer;
using test::TRecordingS3Feedback;
using test::TS3ServerOptions;
using test::TS3TestServer;
using test::TSilentSocket;

constexpr const char* SoapBucket = "velmora-test";

// Overwrites the credentials, both endpoints and the time-outs, but leaves the key prefix and the
// listing limits alone. A test that needs its own time-outs has to set them after this call.
void PointSoapAt(TAmazonAccount& account, const std::string& rest, const std::string& soap) {
    account.Name = "test";
    account.AccessKeyId = TS3TestServer::AccessKeyId;
    account.SecretKey = TS3TestServer::SecretKey;
    account.Settings.RestEndpoint = rest;
    account.Settings.SoapEndpoint = soap;
    // Nothing waits on a time-out but where a test sets its own: a slow answer is no silence.
    account.Settings.Timeouts = {60000, 60000};
}

// A clock that moves one second on every reading of the date, so each signature gets a
// timestamp of its own.
class TTickingClock : public win::TVirtualClock {
public:
    // Starts at the present time, read before the scope puts this clock in place, so the signed
    // timestamps stay close to the real time.
    TTickingClock() : win::TVirtualClock(1000000, DateTimeToUnixMs(NowUTC())), FScope(*this) {}
    int64_t UtcNowMs() override {
        // Moving before reading means that two readings in a row cannot give the same second.
        Advance(1000);
        return win::TVirtualClock::UtcNowMs();
    }

private:
    // As a member it is destroyed before the base class, so the scope ends while the clock it
    // refers to still exists.
    win::TClockScope FScope;
};

TEST(S3SoapSignature, SignsTheOperationAndTimestamp) {
    TAmazonAccount account;
    account.SecretKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    // Worked out with openssl dgst -sha1 -hmac.
    EXPECT_EQ(S3SoapSignature(account, "ListBucket", "2007-06-05T09:03:04.250Z"), "aGfcyr4jilQUPHBi4hHdC5EHEOM=");
    // With the same key and timestamp, only the operation differs, so its name must be part of
    // what is signed.
    EXPECT_NE(S3SoapSignature(account, "DeleteObject", "2007-06-05T09:03:04.250Z"),
              S3SoapSignature(account, "ListBucket", "2007-06-05T09:03:04.250Z"));
}

TEST(NewSoapTimestamp, WritesTheClocksUTCTimeWithMilliseconds) {
    win::TVirtualClockScope clock(1000000, DateTimeToUnixMs(EncodeDateTime(2007, 6, 5, 9, 3, 4, 250)));
    EXPECT_EQ(NewSoapTimestamp(), "2007-06-05T09:03:04.250Z");
    // Midnight on the first of January shows that zero milliseconds are still written as ".000"
    // and that month and day keep their leading zeros.
    clock.SetUtcNowMs(DateTimeToUnixMs(EncodeDateTime(2007, 1, 1, 0, 0, 0, 0)));
    EXPECT_EQ(NewSoapTimestamp(), "2007-01-01T00:00:00.000Z");
}

class S3SoapServerTest : public ::testing::Test {
protected:
    // Takes the options as a parameter so that a derived fixture can start the same server with
    // one of them changed.
    explicit S3SoapServerTest(TS3ServerOptions options = PagedOptions()) : Server(options) {}

    // Static because it supplies a constructor argument, before there is an object to call it on.
    static TS3ServerOptions PagedOptions() {
        TS3ServerOptions o;
        o.Buckets = {SoapBucket, "velmora-other"};
        // Small enough that the objects of StoreWorkspace spread over several pages.
        o.PageSize = 3;
        return o;
    }

    void SetUp() override { PointSoapAt(Account, Server.RestEndpoint(), Server.SoapEndpoint()); }

    // Uses a connection of its own, so the error text of the connection under test is left
    // untouched. A failed assertion here ends only this helper, and the calling test runs on.
    void Store(const std::string& key, const std::string& body, const char* bucket = SoapBucket) {
        TAmazonConnection connection;
        TStringStream source(body);
        TDateTime date = 0;
        ASSERT_TRUE(S3PutObject(connection, Account, bucket, key, s3caPrivate, source, date)) << connection.LastError();
    }
    // Any status outside 2xx gives "<missing>", whatever the reason: 404 / 100 is 4, while 200 and
    // 204 both give 2.
    std::string Fetch(const std::string& key, const char* bucket = SoapBucket) {
        TAmazonConnection connection;
        TStringStream target;
        TDateTime date = 0;
        if (S3GetObject(connection, Account, bucket, key, target, date) / 100 != 2) return "<missing>";
        return target.DataString();
    }
    // Listed under "ws/" with the delimiter "/", this makes ten entries: eight documents, the
    // folder marker, and the common prefix "ws/sub/" that stands for "ws/sub/deep". Only the first
    // nine are objects, and "other/x" must not show up at all.
    void StoreWorkspace() {
        for (int i = 0; i < 8; ++i) Store("ws/doc " + std::to_string(i), "content " + std::to_string(i));
        Store("ws/sub_$FOLDER$", "");
        Store("ws/sub/deep", "nested");
        Store("other/x", "outside");
    }

    TS3TestServer Server;
    TAmazonAccount Account;
};

TEST_F(S3SoapServerTest, ListsEveryObjectUnderThePrefixOncePageByPage) {
    StoreWorkspace();
    // Put in place after the objects are stored, so the stepping time affects only the requests
    // made from here on.
    TTickingClock clock;
    TAmazonBucket bucket(SoapBucket);
    Account.KeyPrefix = "ws/";
    ASSERT_TRUE(bucket.List(Account, "")) << bucket.GetLastError();

    std::vector<std::string> keys;
    for (int i = 0; i < bucket.Count(); ++i) keys.push_back(bucket.GetObject(i)->Key);
    // The keys come in byte order. "ws/sub/deep" is absent because the delimiter folds it into a
    // common prefix, which is not listed as an object.
    EXPECT_EQ(keys, (std::vector<std::string>{"ws/doc 0", "ws/doc 1", "ws/doc 2", "ws/doc 3", "ws/doc 4", "ws/doc 5",
                                              "ws/doc 6", "ws/doc 7", "ws/sub_$FOLDER$"}));
    const TAmazonStoredObject* doc = bucket.FindObject("ws/doc 3");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Name, "doc 3");
    EXPECT_EQ(doc->Kind, okFile);
    // The body is "content 3", nine bytes.
    EXPECT_EQ(doc->Size, 9);
    EXPECT_EQ(doc->BucketName, SoapBucket);
    EXPECT_FALSE(doc->ETag.empty());
    // A TDateTime counts days, so 1.0 / 24 allows a difference of less than an hour.
    EXPECT_LT(std::fabs(doc->LastModified - Now()), 1.0 / 24);
    const TAmazonStoredObject* folder = bucket.FindObject("ws/sub_$FOLDER$");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Kind, okFolder);
    // The name loses both the key prefix and the "_$FOLDER$" ending, which is what marks the
    // object as a folder.
    EXPECT_EQ(folder->Name, "sub");
    // Keys are looked up with their case, as S3 keys differ by case.
    EXPECT_EQ(bucket.FindObject("ws/DOC 3"), nullptr);

    // Pages of three (the server's cap on the 5000 asked for), each with its own timestamp,
    // the prefix sent with one "/".
    std::vector<std::string> markers;
    // A set drops repeats, so its size equals the number of pages only if no two requests shared a
    // timestamp.
    std::set<std::string> timestamps;
    for (const auto& r : Server.Log()) {
        if (r.Operation != "ListBucket") continue;
        EXPECT_EQ(r.Params.at("Prefix"), "ws/");
        EXPECT_EQ(r.Params.at("MaxKeys"), "5000");
        EXPECT_EQ(r.Params.at("Delimiter"), "/");
        markers.push_back(r.Params.at("Marker"));
        timestamps.insert(r.Params.at("Timestamp"));
    }
    // Each page is asked for from the last entry of the one before. The third page holds "ws/doc
    // 6", "ws/doc 7" and the prefix "ws/sub/", since "/" sorts before "_", so the fourth starts
    // after "ws/sub/" and brings only the folder marker.
    EXPECT_EQ(markers, (std::vector<std::string>{"", "ws/doc 2", "ws/doc 5", "ws/sub/"}));
    EXPECT_EQ(timestamps.size(), markers.size());
}

class S3SoapWithoutNextMarkerTest : public S3SoapServerTest {
protected:
    // The options go to the base constructor, because the server is built there and takes them at
    // that moment.
    S3SoapWithoutNextMarkerTest() : S3SoapServerTest(Options()) {}
    static TS3ServerOptions Options() {
        TS3ServerOptions o = PagedOptions();
        o.NextMarker = false;
        return o;
    }
};

// A service that leaves NextMarker out of truncated pages is continued after the last key.
TEST_F(S3SoapWithoutNextMarkerTest, StillListsEveryObjectOnce) {
    StoreWorkspace();
    TAmazonBucket bucket(SoapBucket);
    // Here the slash comes as the second argument instead of at the end of the account's prefix,
    // and the same nine objects are expected.
    Account.KeyPrefix = "ws";
    ASSERT_TRUE(bucket.List(Account, "/")) << bucket.GetLastError();
    EXPECT_EQ(bucket.Count(), 9);
    int pages = 0;
    for (const auto& r : Server.Log()) pages += r.Operation == "ListBucket";
    // The same number of requests as with NextMarker: working out the marker from the page costs
    // no further round trip.
    EXPECT_EQ(pages, 4);
}

// The listing limits count whole pages: a listing that needs exactly what they allow is read.
TEST_F(S3SoapServerTest, AListingWithinItsLimitsIsReadWholeAndOnePageMoreFails) {
    StoreWorkspace();
    Account.KeyPrefix = "ws/";
    // Four pages of three entries at most (the last holds "ws/sub_$FOLDER$" and "ws/sub/").
    struct Case {
        const char* What;
        TS3ListingLimits Limits;
        const char* Error;  // empty: the listing succeeds
    };
    // The limits stand in the order bytes, entries, pages. The common prefix counts as an entry
    // although it is not listed, so nine objects need an entry limit of 10, and with 9 the tenth
    // entry ends the listing.
    const Case cases[] = {
        {"exactly the pages", {1 << 20, 100, 4}, ""},
        {"exactly the entries", {1 << 20, 10, 100}, ""},
        {"a page too few", {1 << 20, 100, 3}, "The listing of bucket \"velmora-test\" takes more pages than the limit of 3."},
        {"an entry too few", {1 << 20, 9, 100},
         "The listing of bucket \"velmora-test\" holds more entries than the limit of 9."},
        {"too few bytes", {2000, 100, 100},
         "The listing of bucket \"velmora-test\" is larger than the limit of 2000 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Account.Settings.ListingLimits = c.Limits;
        // Feedback and bucket are new for each case, so the error count and the objects seen below
        // belong to one listing alone.
        TRecordingS3Feedback feedback;
        TAmazonBucket bucket(SoapBucket);
        bucket.SetFeedback(&feedback);
        const bool ok = bucket.List(Account, "");
        EXPECT_EQ(ok, *c.Error == 0) << bucket.GetLastError();
        if (ok) {
            EXPECT_EQ(bucket.Count(), 9);
            EXPECT_TRUE(feedback.Errors.empty());
        } else {
            ASSERT_EQ(feedback.Errors.size(), 1u);
            EXPECT_EQ(feedback.Errors[0], std::string("Amazon S3: ") + c.Error);
            // What arrived before the limit stays listed, nothing beyond it.
            EXPECT_LT(bucket.Count(), 9);
        }
    }
}

TEST_F(S3SoapServerTest, AFailedListingIsShownAndKeepsNothingItDidNotGet) {
    Store("ws/a", "a");
    TRecordingS3Feedback feedback;
    TAmazonBucket bucket(SoapBucket);
    bucket.SetFeedback(&feedback);
    Account.KeyPrefix = "ws";
    // Spoiled only after the object is stored, since Store signs with the same account.
    Account.SecretKey = "wrong";
    EXPECT_FALSE(bucket.List(Account, ""));
    EXPECT_EQ(bucket.Count(), 0);
    ASSERT_EQ(feedback.Errors.size(), 1u);
    // Finding the text at position 0 tests how the message begins. The rest is the server's own
    // wording and is left open.
    EXPECT_EQ(feedback.Errors[0].rfind("Amazon S3: Client.SignatureDoesNotMatch: ", 0), 0u) << feedback.Errors[0];

    TAmazonBucket missing("no-such-bucket");
    // Both buckets report to the same feedback, so the error of this one is added behind the first
    // and is read with back().
    missing.SetFeedback(&feedback);
    Account.SecretKey = TS3TestServer::SecretKey;
    EXPECT_FALSE(missing.List(Account, ""));
    EXPECT_EQ(feedback.Errors.back(), "Amazon S3: Client.NoSuchBucket: The specified bucket does not exist");
}

TEST_F(S3SoapServerTest, DeletesAnObjectAndCountsAMissingOneAsDeleted) {
    Store("ws/doc", "bytes");
    TAmazonConnection connection;
    EXPECT_TRUE(S3DeleteObject(connection, Account, SoapBucket, "ws/doc")) << connection.LastError();
    EXPECT_EQ(Fetch("ws/doc"), "<missing>");
    // The object is already gone at this point, and deleting it again still has to succeed.
    EXPECT_TRUE(S3DeleteObject(connection, Account, SoapBucket, "ws/doc")) << connection.LastError();

    // A fault is a failure with its reason, not an exception.
    Account.SecretKey = "wrong";
    EXPECT_FALSE(S3DeleteObject(connection, Account, SoapBucket, "ws/doc"));
    EXPECT_EQ(connection.LastError().rfind("Client.SignatureDoesNotMatch: ", 0), 0u) << connection.LastError();
    Account.SecretKey = TS3TestServer::SecretKey;
    EXPECT_FALSE(S3DeleteObject(connection, Account, "no-such-bucket", "ws/doc"));
    EXPECT_EQ(connection.LastError(), "Client.NoSuchBucket: The specified bucket does not exist");
}

TEST_F(S3SoapServerTest, CopiesBetweenBucketsAndReportsWhyACopyFailed) {
    Store("legacy/{GUID-1}", "document bytes");
    TAmazonConnection connection;
    ASSERT_TRUE(S3CopyObject(connection, Account, SoapBucket, "legacy/{GUID-1}", "velmora-other", "ws 2/{GUID-1}"))
        << connection.LastError();
    EXPECT_EQ(Fetch("ws 2/{GUID-1}", "velmora-other"), "document bytes");
    // The source must still be there, as this is a copy and not a move.
    EXPECT_EQ(Fetch("legacy/{GUID-1}"), "document bytes");

    EXPECT_FALSE(S3CopyObject(connection, Account, SoapBucket, "legacy/none", "velmora-other", "x"));
    EXPECT_EQ(connection.LastError(), "Client.NoSuchKey: The specified key does not exist.");

    // The copy's grant follows the account's canned access.
    Account.Settings.CannedAccess = s3caPublicRead;
    ASSERT_TRUE(S3CopyObject(connection, Account, SoapBucket, "legacy/{GUID-1}", SoapBucket, "public/{GUID-1}"));
    const auto log = Server.Log();
    std::vector<std::string> grants;
    for (const auto& r : log) {
        // A request without a grant is recorded as an empty text, which keeps the positions in
        // step with the copies made.
        if (r.Operation == "CopyObject") grants.push_back(r.Params.count("AccessControlList") ? r.Params.at("AccessControlList") : "");
    }
    // The server also logs the copy that failed, so index 0 is the first copy, 1 the one of the
    // missing key and 2 the public one.
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants[0], "");
    EXPECT_NE(grants[2].find("http://acs.amazonaws.com/groups/global/AllUsers"), std::string::npos) << grants[2];
    EXPECT_NE(grants[2].find("READ"), std::string::npos);
}

TEST_F(S3SoapServerTest, DeletesAndCopiesKeysHoldingLineBreaksTabsAndMarkupAsThoseKeys) {
    // A raw CR would reach the service as LF (or CR LF as one LF) and name the decoy instead.
    const std::vector<std::string> keys{"ws/cr\rkey", "ws/crlf\r\nkey", "ws/tab\tkey", "ws/<a & 'b'>\"", "ws/\xc3\xa9t\xc3\xa9\r"};
    const std::string decoy = "ws/cr\nkey";
    for (const auto& key : keys) Store(key, "bytes of " + key);
    Store(decoy, "decoy");
    Store("ws/crlf\nkey", "decoy 2");

    TAmazonConnection connection;
    for (const auto& key : keys) {
        // The key travels twice in one request, as source and as target. Reading the copy back
        // over REST then shows that both arrived unchanged.
        ASSERT_TRUE(S3CopyObject(connection, Account, SoapBucket, key, "velmora-other", key)) << connection.LastError();
        EXPECT_EQ(Fetch(key, "velmora-other"), "bytes of " + key);
    }
    // Captures the fixture by reference and leaves the account's key prefix set to "ws" after it
    // returns.
    auto listed = [&](const char* bucketName) {
        TAmazonBucket bucket(bucketName);
        Account.KeyPrefix = "ws";
        EXPECT_TRUE(bucket.List(Account, "")) << bucket.GetLastError();
        std::set<std::string> found;
        for (int i = 0; i < bucket.Count(); ++i) found.insert(bucket.GetObject(i)->Key);
        return found;
    };
    // Comparing whole sets also catches a copy stored under an altered name, which fetching the
    // expected keys would not show.
    EXPECT_EQ(listed("velmora-other"), std::set<std::string>(keys.begin(), keys.end()));

    for (const auto& key : keys) EXPECT_TRUE(S3DeleteObject(connection, Account, SoapBucket, key)) << connection.LastError();
    // Had a CR been turned into an LF, a decoy would be gone and the key with the CR would still
    // be here.
    EXPECT_EQ(listed(SoapBucket), (std::set<std::string>{decoy, "ws/crlf\nkey"}));
    EXPECT_EQ(Fetch(decoy), "decoy");
}

TEST_F(S3SoapServerTest, RefusesKeysWithControlCharactersXmlCannotCarryAndSendsNothing) {
    const size_t before = Server.Log().size();
    // The length is given because the text holds a NUL: "ws/nul", the NUL and "key" make 10
    // characters, and without the length the string would end at the NUL.
    for (const std::string& key : {std::string("ws/nul\0key", 10), std::string("ws/bell\x07"), std::string("ws/\x1f")}) {
        TAmazonConnection connection;
        EXPECT_FALSE(S3DeleteObject(connection, Account, SoapBucket, key));
        EXPECT_NE(connection.LastError().find("cannot carry the control character"), std::string::npos)
            << connection.LastError();
        // The first call has the bad character in the key to delete, this one in the target key
        // only, so a good source key is not enough.
        EXPECT_FALSE(S3CopyObject(connection, Account, SoapBucket, "ws/a", SoapBucket, key));
        EXPECT_NE(connection.LastError().find("cannot carry the control character"), std::string::npos);
    }
    // An unchanged log shows that the keys were refused before a request reached the server.
    EXPECT_EQ(Server.Log().size(), before);
}

// ---- Odd answers -----------------------------------------------------------------------------

TEST(S3SoapOddAnswers, ADeleteStatusOutside2xxFailsWithItsDescription) {
    // The HTTP status is 200 in all four cases, so the outcome hangs on the Code inside the
    // answer. The 301 has no description: the delete fails with an empty error text, so callers
    // have to go by the returned value.
    const struct {
        const char* Code;
        const char* Description;
        bool Ok;
    } cases[] = {
        {"204", "No Content", true},
        {"200", "", true},
        {"404", "Gone somewhere else", false},
        {"301", "", false},
    };
    for (const auto& c : cases) {
        TCannedHttpServer server(CannedSoapAnswer(200, std::string("<DeleteObjectResponse><DeleteObjectResponse><Code>") + c.Code +
                                                     "</Code><Description>" + c.Description +
                                                     "</Description></DeleteObjectResponse></DeleteObjectResponse>"));
        TAmazonAccount account;
        PointSoapAt(account, server.BaseUrl(), server.BaseUrl() + "/soap");
        TAmazonConnection connection;
        // An old error left in the connection shows that a call replaces it, even when the call
        // succeeds and has nothing to say.
        connection.SetLastError("earlier");
        EXPECT_EQ(S3DeleteObject(connection, account, "b", "k"), c.Ok) << c.Code;
        EXPECT_EQ(connection.LastError(), c.Ok ? "" : c.Description) << c.Code;
    }
}

TEST(S3SoapOddAnswers, AListingOfAHundredThousandKeysInOnePageIsReadWhole) {
    std::string page = "<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated>";
    // The number serves as both key and size, so the last object can be checked by its size of
    // 99999. The page brings far more than the 5000 keys a request asks for, and must fit within
    // the default listing limits.
    for (int i = 0; i < 100000; ++i) {
        page += "<Contents><Key>ws/" + std::to_string(i) + "</Key><LastModified>2007-06-05T09:03:04Z</LastModified>"
                "<ETag>\"e\"</ETag><Size>" + std::to_string(i) + "</Size></Contents>";
    }
    page += "</ListBucketResponse></ListBucketResponse>";
    TCannedHttpServer server(CannedSoapAnswer(200, page));
    TAmazonAccount account;
    PointSoapAt(account, server.BaseUrl(), server.BaseUrl() + "/soap");
    account.KeyPrefix = "ws";
    TAmazonBucket bucket("b");
    ASSERT_TRUE(bucket.List(account, "")) << bucket.GetLastError();
    EXPECT_EQ(bucket.Count(), 100000);
    const TAmazonStoredObject* last = bucket.FindObject("ws/99999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Size, 99999);
}

// Lists Bucket, whose errors Feedback records, through the SOAP service at Base with Limits.
bool ListAt(const std::string& base, const TS3ListingLimits& limits, TAmazonBucket& bucket,
            TRecordingS3Feedback& feedback) {
    TAmazonAccount account;
    PointSoapAt(account, base, base + "/soap");
    account.Settings.ListingLimits = limits;
    // The bucket is handed a pointer, so callers declare the feedback before the bucket and it is
    // destroyed after it.
    bucket.SetFeedback(&feedback);
    return bucket.List(account, "");
}

// One page of a great many tiny elements costs the listing what it keeps and no more: the reader
// makes no node for an element the listing does not read, holds one entry's at a time, and the
// listing's limits count the entries as they are read. Its memory is then the answer's bytes
// and what the limits allow, whatever the page holds.
TEST(S3SoapOddAnswers, ADensePageOfTinyElementsKeepsOnlyWhatTheListingReads) {
    // Left without its closing tag so that a case can add more elements inside the entry before
    // closing it.
    const std::string entry = "<Contents><Key>ws/k</Key><LastModified>2007-06-05T09:03:04Z</LastModified><Size>1</Size>";
    const TS3ListingLimits defaults;
    struct Case {
        const char* What;
        std::string Inside;  // the page's result, after IsTruncated
        TS3ListingLimits Limits;
        const char* Error;  // empty: the listing succeeds
        int Listed;
    };
    // Entries inside an unknown element are skipped with it, hence 0 listed. Empty Key elements
    // after the first do not take the entry's key away, hence 1. A page that breaks a limit adds
    // none of its objects, so the failing cases list 0 even where thousands of entries come before
    // the limit.
    const Case cases[] = {
        {"unknown elements", Repeated("<a/>", 200000), defaults, "", 0},
        {"unknown elements in an entry", entry + Repeated("<a/>", 200000) + "</Contents>", defaults, "", 1},
        {"unknown elements holding entries", Repeated("<a>" + entry + "</Contents></a>", 20000), defaults, "", 0},
        {"one field again and again", Repeated("<Name/>", 200000), defaults, "", 0},
        {"an entry's field again and again", entry + Repeated("<Key/>", 200000) + "</Contents>", defaults, "", 1},
        {"empty entries", Repeated("<Contents/>", 200000), defaults, "An S3 listing entry has no Key.", 0},
        {"empty prefixes past the entry limit", Repeated("<CommonPrefixes/>", 200000), {int64_t(1) << 30, 1000, 10000},
         "The listing of bucket \"b\" holds more entries than the limit of 1000.", 0},
        {"tiny entries past the byte limit", Repeated(entry + "</Contents>", 20000), {1000000, 1000000, 10000},
         "The listing of bucket \"b\" is larger than the limit of 1000000 bytes.", 0},
        // Counted as they are read: what follows the entry past the limit is not read at all.
        {"the entry limit before the page's end", Repeated("<CommonPrefixes/>", 1001) + "<broken",
         {int64_t(1) << 30, 1000, 10000}, "The listing of bucket \"b\" holds more entries than the limit of 1000.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TCannedHttpServer server(CannedSoapAnswer(
            200, "<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated>" + c.Inside +
                     "</ListBucketResponse></ListBucketResponse>"));
        TRecordingS3Feedback feedback;
        TAmazonBucket bucket("b");
        // The peak is shared by all listings in the process, so it is reset right before the one
        // being measured. Otherwise a higher count from an earlier listing would be taken for this
        // one's.
        TSoapNode::ResetPeak();
        EXPECT_EQ(ListAt(server.BaseUrl(), c.Limits, bucket, feedback), *c.Error == 0) << bucket.GetLastError();
        if (*c.Error) {
            ASSERT_EQ(feedback.Errors.size(), 1u);
            EXPECT_EQ(feedback.Errors[0], std::string("Amazon S3: ") + c.Error);
        }
        EXPECT_EQ(bucket.Count(), c.Listed);
        // The elements a listing page's reader knows, each once, whatever the page holds.
        EXPECT_LE(TSoapNode::Peak(), 32u);
    }
}

TEST(S3SoapOddAnswers, BadListingsEndWithAReasonInsteadOfLoopingOrRaising) {
    // The repeated page has no NextMarker, so its last key "a" becomes the marker. The second
    // request brings the same page and the marker is "a" again, which ends the listing. The two
    // raw answers announce their true lengths, 9 and 4 bytes, so they fail by their content and
    // status and not by being cut off.
    const struct {
        std::string Answer;
        const char* Error;
    } cases[] = {
        {CannedSoapAnswer(200, "<ListBucketResponse><ListBucketResponse><IsTruncated>true</IsTruncated>"
                         "</ListBucketResponse></ListBucketResponse>"),
         "The listing of bucket \"b\" was cut short without a marker to continue from."},
        // The same page again and again: the marker does not move forward.
        {CannedSoapAnswer(200, "<ListBucketResponse><ListBucketResponse><IsTruncated>true</IsTruncated>"
                         "<Contents><Key>a</Key><LastModified>2007-06-05T09:03:04Z</LastModified><Size>1</Size>"
                         "</Contents></ListBucketResponse></ListBucketResponse>"),
         "The listing of bucket \"b\" was cut short without a marker to continue from."},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 9\r\n\r\n<s:Envel>", "Malformed XML from the server: "},
        {"HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\nContent-Length: 4\r\n\r\noops", "HTTP/1.1 502 Bad Gateway"},
    };
    for (const auto& c : cases) {
        TCannedHttpServer server(c.Answer);
        TAmazonAccount account;
        PointSoapAt(account, server.BaseUrl(), server.BaseUrl() + "/soap");
        TRecordingS3Feedback feedback;
        TAmazonBucket bucket("b");
        bucket.SetFeedback(&feedback);
        EXPECT_FALSE(bucket.List(account, ""));
        // The one object comes from the repeated page, whose first copy is accepted before the
        // second shows that the marker stands still.
        EXPECT_LE(bucket.Count(), 1);
        ASSERT_EQ(feedback.Errors.size(), 1u);
        // Only the beginning is compared, because the message about malformed XML goes on with the
        // details.
        EXPECT_EQ(feedback.Errors[0].rfind(std::string("Amazon S3: ") + c.Error, 0), 0u) << feedback.Errors[0];
    }
}

TEST(S3SoapOddAnswers, AnswersLargerThanTheLimitFailAsTheyArriveAndNameIt) {
    // An endless answer, of success or of failure, and one that announces more than it may bring.
    // A failure's body is read for its reason only as far as 64 KiB, and its status stands.
    test::THostileHttpServer endless(test::THostileHttpServer::hmEndless, 200);
    test::THostileHttpServer endlessFault(test::THostileHttpServer::hmEndless, 500);
    TCannedHttpServer huge("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000000000000\r\n\r\n");
    // 67108864 is 64 * 1024 * 1024 bytes. The last case sends headers only, so the limit has to be
    // applied to the announced length and not just to the bytes that arrive.
    const struct {
        const char* What;
        std::string Base;
        const char* Error;
    } cases[] = {
        {"endless 200 body", endless.BaseUrl(), "The answer is larger than the limit of 67108864 bytes."},
        {"endless fault body", endlessFault.BaseUrl(), "HTTP/1.1 500 Hostile"},
        {"huge Content-Length, no body", huge.BaseUrl(), "The answer is larger than the limit of 67108864 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TAmazonAccount account;
        PointSoapAt(account, c.Base, c.Base + "/soap");
        // No feedback is set here: the listing must also fail properly without one, and the
        // bucket's own text lacks the "Amazon S3: " in front.
        TAmazonBucket bucket("b");
        EXPECT_FALSE(bucket.List(account, ""));
        EXPECT_EQ(bucket.GetLastError(), c.Error);
    }
}

// A fault whose answer passes 64 KiB is read as far as that, and taken as the fault it holds
// whole there: its reason is given, and a missing key is still no failure of a delete.
TEST(S3SoapOddAnswers, AFaultLargerThanTheLimitIsTheFaultItsFirstBytesHold) {
    // The code and text come first and the 100000 characters of detail after them, so a cut at 64
    // KiB (65536 bytes) falls inside the detail and leaves the reason whole.
    const auto fault = [](const std::string& code, const std::string& text) {
        return CannedSoapAnswer(500, "<s:Fault><faultcode>aws:" + code + "</faultcode><faultstring>" + text +
                                         "</faultstring><detail>" + std::string(100000, 'd') + "</detail></s:Fault>");
    };
    TCannedHttpServer denied(fault("Client.AccessDenied", "Access Denied"));
    TCannedHttpServer missing(fault("Client.NoSuchKey", "The specified key does not exist."));
    TAmazonAccount account;
    PointSoapAt(account, denied.BaseUrl(), denied.BaseUrl() + "/soap");
    TAmazonBucket bucket("b");
    EXPECT_FALSE(bucket.List(account, ""));
    EXPECT_EQ(bucket.GetLastError(), "Client.AccessDenied: Access Denied");
    TAmazonConnection deleted;
    EXPECT_FALSE(S3DeleteObject(deleted, account, "b", "k"));
    EXPECT_EQ(deleted.LastError(), "Client.AccessDenied: Access Denied");
    // The same account is aimed at the other server, so from here on the faults say that the key
    // is missing.
    PointSoapAt(account, missing.BaseUrl(), missing.BaseUrl() + "/soap");
    TAmazonConnection gone;
    EXPECT_TRUE(S3DeleteObject(gone, account, "b", "k")) << gone.LastError();
}

// A server that answers every page truncated, with a marker that moves on, is listed only up to
// the account's limits: the listing fails there with its reason, holding no more than they allow.
// The byte limit bounds what the listing keeps, whatever the keys' length: with keys of a thousand
// characters each entry holds three times what it took on the wire (its key in the map and in the
// object, and its name).
TEST(S3SoapOddAnswers, AListingThatNeverEndsFailsAtItsLimit) {
    struct Case {
        const char* What;
        int KeysPerPage;
        int KeyLength;
        TS3ListingLimits Limits;
        const char* Error;
        // An upper bound, made of the whole pages that fit: with 1000 keys a page and a limit of
        // 2500 entries, the third page fails and 2000 objects remain.
        int MostKept;
    };
    // The last case sets a fourth limit, on the bytes of all answers together. The other cases
    // leave it at its default.
    const Case cases[] = {
        {"entries", 1000, 12, {int64_t(1) << 30, 2500, 10000}, "holds more entries than the limit of 2500.", 2000},
        {"pages", 10, 12, {int64_t(1) << 30, 1000000, 25}, "takes more pages than the limit of 25.", 250},
        {"pages without a key", 0, 12, {int64_t(1) << 30, 1000000, 40}, "takes more pages than the limit of 40.", 0},
        {"bytes", 100, 12, {100000, 1000000, 10000}, "is larger than the limit of 100000 bytes.", 1000},
        {"bytes of long keys", 100, 1000, {2000000, 1000000, 10000}, "is larger than the limit of 2000000 bytes.", 1000},
        {"bytes of longer keys", 10, 10000, {2000000, 1000000, 10000}, "is larger than the limit of 2000000 bytes.", 100},
        // Pages that bring nothing to keep still count what they bring.
        {"answers", 0, 12, {int64_t(1) << 30, 1000000, 10000, 20000},
         "brings more than the limit of 20000 bytes in its answers.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        test::THostileHttpServer pages(test::THostileHttpServer::hmEndlessPages, 200, 500, c.KeysPerPage, c.KeyLength);
        TRecordingS3Feedback feedback;
        TAmazonBucket bucket("b");
        EXPECT_FALSE(ListAt(pages.BaseUrl(), c.Limits, bucket, feedback));
        ASSERT_EQ(feedback.Errors.size(), 1u);
        EXPECT_EQ(feedback.Errors[0], std::string("Amazon S3: The listing of bucket \"b\" ") + c.Error);
        EXPECT_LE(bucket.Count(), c.MostKept);
        // Without this check a listing that threw away its earlier pages on failure would pass the
        // upper bounds as well.
        if (c.KeysPerPage > 0) {
            EXPECT_GT(bucket.Count(), 0) << "the pages before the limit are kept";
        }
        // What the listing keeps, counted from its objects' texts and its bookkeeping estimate.
        int64_t kept = 0, largest = 0;
        for (const auto& [key, object] : bucket.Objects) {
            // Keys are three characters longer than KeyLength, so a length of 1000 gives keys of
            // 1003.
            EXPECT_EQ(object->Key.size(), size_t(3 + c.KeyLength));
            // The key counts twice, since the map and the object each hold it, and the constant
            // stands for the bookkeeping of one object.
            const int64_t entry = int64_t(key.size() + object->Key.size() + object->Name.size() + object->ETag.size() +
                                          object->BucketName.size()) +
                                  ListedObjectOverhead;
            kept += entry;
            largest = std::max(largest, entry);
        }
        EXPECT_LE(kept, c.Limits.Bytes);
        // The full stop matters: it picks the cases that end in "bytes." and passes over "bytes in
        // its answers.", where nothing is kept.
        if (std::string(c.Error).find("bytes.") != std::string::npos) {
            // One more page of entries as large as the largest would have passed the limit, so the
            // listing did not give up too early.
            EXPECT_GT(kept + c.KeysPerPage * largest, c.Limits.Bytes) << "it stops within a page of the limit";
        }
    }
}

TEST(S3SoapOddAnswers, AStalledServiceFailsWithinTheReadTimeout) {
    TSilentSocket silent;
    TAmazonAccount account;
    PointSoapAt(account, silent.BaseUrl(), silent.BaseUrl() + "/soap");
    // Connecting may take 2000 ms and reading 300 ms, together 2.3 seconds, which is why three
    // seconds are enough below. Set after PointSoapAt, which would put back its 60 seconds.
    account.Settings.Timeouts = {2000, 300};
    TAmazonConnection connection;
    // A steady clock is not moved by changes to the system time, so the measured span is the time
    // really spent.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(S3DeleteObject(connection, account, "b", "k"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(connection.LastError().find("timed out"), std::string::npos) << connection.LastError();
}

}  // namespace
}  // namespace velmora
