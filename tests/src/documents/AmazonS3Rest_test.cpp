#include "src/documents/AmazonS3Rest.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Clock.h"
#include "src/documents/AmazonS3Hash.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenFileLimit.h"
#include "tests/support/RecordingS3Feedback.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/ShortStream.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WatchingS3Feedback.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <thread>

namespace velmora {
namespace {

using test::Md5Hex;
using test::ReadUntilClosed;
using test::SignatureV2;
using test::TCannedHttpServer;
using test::TRawAnswer;
using test::TRecordingS3Feedback;
using test::TS3TestServer;
using test::TSilentSocket;
using test::TTempFolder;

// Pins the clock at a UTC time for one test; the previous clock comes back afterwards.
class TPinnedClock : public win::TVirtualClockScope {
public:
    explicit TPinnedClock(TDateTime utc) : win::TVirtualClockScope(1000000, DateTimeToUnixMs(utc)) {}
};

TEST(S3UrlEncode, KeepsLettersAndDigitsAndEscapesEveryOtherByte) {
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"docs/x-1", "docs%2Fx%2D1"},
        {"AZaz09", "AZaz09"},
        {"a b", "a%20b"},
        {"._~*", "%2E%5F%7E%2A"},
        {"\xC3\xA4", "%C3%A4"},  // UTF-8 bytes, each escaped
        {"", ""},
        {"%", "%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(S3UrlEncode(c.Text), c.Expected) << c.Text;
    EXPECT_EQ(S3Resource("my bucket", "docs/x-1"), "/my%20bucket/docs%2Fx%2D1");
}

TEST(S3HttpDate, WritesEnglishNamesAndAOneDigitDay) {
    EXPECT_EQ(S3HttpDateUTC(EncodeDateTime(2007, 6, 5, 9, 3, 4, 250)), "Tue, 5 Jun 2007 09:03:04 GMT");
    EXPECT_EQ(S3HttpDateUTC(EncodeDateTime(2007, 1, 1, 0, 0, 0, 0)), "Mon, 1 Jan 2007 00:00:00 GMT");
    EXPECT_EQ(S3HttpDateUTC(EncodeDateTime(2008, 12, 31, 23, 59, 59, 0)), "Wed, 31 Dec 2008 23:59:59 GMT");
}

// A local time converts with the offset in force at that instant, not the one of today.
TEST(S3HttpDate, ConvertsLocalTimeWithTheRulesOfThatInstant) {
    test::TZoneGuard zone(test::kCentralEuropeanZone);
    EXPECT_EQ(S3HttpDate(EncodeDateTime(2007, 6, 5, 11, 3, 4, 0)), "Tue, 5 Jun 2007 09:03:04 GMT");
    EXPECT_EQ(S3HttpDate(EncodeDateTime(2007, 1, 1, 1, 0, 0, 0)), "Mon, 1 Jan 2007 00:00:00 GMT");
    EXPECT_NEAR(UTCToLocal(EncodeDateTime(2007, 6, 5, 9, 3, 4, 0)), EncodeDateTime(2007, 6, 5, 11, 3, 4, 0), 1e-8);
}

TEST(ParseHttpDate, ReadsTheThreeHttpFormsAndRefusesOthers) {
    const TDateTime expected = EncodeDateTime(2007, 6, 5, 9, 3, 4, 0);
    for (const char* text : {"Tue, 5 Jun 2007 09:03:04 GMT", "Tue, 05 Jun 2007 09:03:04 GMT",
                             "Tuesday, 05-Jun-07 09:03:04 GMT", "Tue Jun  5 09:03:04 2007"}) {
        TDateTime value = 0;
        ASSERT_TRUE(ParseHttpDate(text, value)) << text;
        EXPECT_NEAR(value, expected, 1e-8) << text;
    }
    for (const char* text : {"", "yesterday", "Tue, 5 Jun 2007 09:03:04 +0200", "Tue, 31 Feb 2007 09:03:04 GMT",
                             "Tue, 5 Jun 2007 09:03:04 GMT trailing"}) {
        TDateTime value = 42;
        EXPECT_FALSE(ParseHttpDate(text, value)) << text;
        EXPECT_EQ(value, 42) << text;
    }
}

TEST(S3SignRestRequest, ReproducesThePublishedSignatureExample) {
    // The published SigV2 example: a GET of /johnsmith/photos/puppy.jpg.
    EXPECT_EQ(Base64Encode(HmacSha1("GET\n\n\nTue, 27 Mar 2007 19:36:42 +0000\n/johnsmith/photos/puppy.jpg",
                                    "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY")),
              "bWq2s1WEIj+Ydj0vQ697zp+IXMU=");
}

TEST(S3SignRestRequest, SignsExactlyTheHeadersItSends) {
    TAmazonAccount account;
    account.AccessKeyId = "AKIAIOSFODNN7EXAMPLE";
    account.SecretKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    const TDateTime when = EncodeDateTime(2007, 6, 5, 9, 3, 4, 250);

    const TS3RestSignature put = S3SignRestRequest("PUT", account, "johnsmith", "docs/x-1", s3caPublicRead, when);
    EXPECT_EQ(put.Resource, "/johnsmith/docs%2Fx%2D1");
    EXPECT_EQ(put.Date, "Tue, 5 Jun 2007 09:03:04 GMT");
    EXPECT_EQ(put.StringToSign,
              "PUT\n\nbinary/octet-stream\nTue, 5 Jun 2007 09:03:04 GMT\nx-amz-acl:public-read\n/johnsmith/docs%2Fx%2D1");
    EXPECT_EQ(put.Authorization, "AWS AKIAIOSFODNN7EXAMPLE:" + SignatureV2(put.StringToSign, account.SecretKey));

    const TS3RestSignature priv = S3SignRestRequest("PUT", account, "johnsmith", "docs/x-1", s3caPrivate, when);
    EXPECT_EQ(priv.StringToSign,
              "PUT\n\nbinary/octet-stream\nTue, 5 Jun 2007 09:03:04 GMT\nx-amz-acl:private\n/johnsmith/docs%2Fx%2D1");

    const TS3RestSignature get = S3SignRestRequest("GET", account, "johnsmith", "docs/x-1", s3caPublicRead, when);
    EXPECT_EQ(get.StringToSign, "GET\n\nbinary/octet-stream\nTue, 5 Jun 2007 09:03:04 GMT\n/johnsmith/docs%2Fx%2D1");
    EXPECT_EQ(get.Authorization, "AWS AKIAIOSFODNN7EXAMPLE:" + SignatureV2(get.StringToSign, account.SecretKey));
}

TEST(TAmazonConnection, ShowsTransfersAndAdvancesTheProgressByTheBytesMoved) {
    TRecordingS3Feedback feedback;
    TAmazonConnection connection(&feedback);

    connection.HttpWorkBegin(0);
    EXPECT_FALSE(feedback.ShowedStatusStartingWith("Transfering: "));
    connection.HttpWorkEnd();

    feedback = {};
    connection.HttpWorkBegin(6000);
    EXPECT_TRUE(feedback.ShowedStatusStartingWith("Transfering: 6000"));
    for (int64_t total : {1000, 3000, 6000}) connection.HttpWork(total);
    EXPECT_EQ(feedback.Steps, (std::vector<int32_t>{1000, 2000, 3000}));
    EXPECT_EQ(feedback.ProgressTotals, (std::vector<int32_t>{6000}));
    connection.HttpWorkEnd();
    EXPECT_EQ(feedback.OpenProgress, 0);
    EXPECT_EQ(connection.WorkPosition, 0);
    EXPECT_EQ(feedback.Statuses.back(), "");
}

// Byte counts past 32 bits neither overflow nor lose the 100 percent at the end.
TEST(TAmazonConnection, CountsTransfersLargerThanFourGigabytes) {
    TRecordingS3Feedback feedback;
    TAmazonConnection connection(&feedback);
    const int64_t total = int64_t(5) << 30;
    connection.HttpWorkBegin(total);
    ASSERT_EQ(feedback.ProgressTotals.size(), 1u);
    EXPECT_GT(feedback.ProgressTotals[0], 0);
    connection.HttpWork(total / 2);
    connection.HttpWork(total);
    EXPECT_EQ(connection.WorkPosition, total);
    EXPECT_EQ(feedback.StepTotal(), feedback.ProgressTotals[0]);
    EXPECT_TRUE(feedback.ShowedStatusStartingWith("Transfering: 5368709120"));
}

TEST(TAmazonConnection, KeepsAtMost255CharactersOfAnError) {
    TAmazonConnection connection;
    connection.SetLastError(std::string(300, 'x'));
    EXPECT_EQ(connection.LastError().size(), 255u);
}

// ---- Against the local server ----------------------------------------------------------------

class S3RestServerTest : public ::testing::Test {
protected:
    TS3TestServer Server;
    TTempFolder Folder;
    TAmazonAccount Account;
    static constexpr const char* Bucket = "velmora-test";

    void SetUp() override {
        Account.Name = "test";
        Account.AccessKeyId = TS3TestServer::AccessKeyId;
        Account.SecretKey = TS3TestServer::SecretKey;
        Account.Settings.RestEndpoint = Server.RestEndpoint();
        Account.Settings.SoapEndpoint = Server.SoapEndpoint();
        // Nothing here waits on a time-out: a loaded machine's slow answer is no silence.
        Account.Settings.Timeouts = {60000, 60000};
    }

    bool Put(const std::string& key, const std::string& bytes, TDateTime& date, TAmazonConnection& connection,
             int access = s3caPrivate) {
        TStringStream source(bytes);
        return S3PutObject(connection, Account, Bucket, key, access, source, date);
    }
};

TEST_F(S3RestServerTest, RoundTripsKeysWithBlanksPunctuationAndNonAsciiAndAnyBody) {
    std::mt19937 rng(5);
    std::string binary(5 * 1024 * 1024, '\0');
    for (char& c : binary) c = char(rng());
    const struct {
        std::string Key;
        std::string Body;
    } cases[] = {
        {"ulb-document-revisions/{6A1B2C3D-0000-4000-8000-00000000000A}", "first revision"},
        {"prefix with blank/file name.txt", "blanks"},
        {"punct/!$&'()*+,;=@[]~#%.bin", "punctuation"},
        {"\xC3\xBCnic\xC3\xB6" "de/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "non-ascii"},
        {"empty", ""},
        {"binary/5mb", binary},
    };
    for (const auto& c : cases) {
        TAmazonConnection connection;
        TDateTime date = 0;
        ASSERT_TRUE(Put(c.Key, c.Body, date, connection)) << c.Key << ": " << connection.LastError();
        EXPECT_LT(std::fabs(date - Now()), 1.0 / 24) << c.Key;

        TStringStream target;
        TDateTime modified = 0;
        EXPECT_EQ(S3GetObject(connection, Account, Bucket, c.Key, target, modified), 200) << connection.LastError();
        EXPECT_TRUE(target.DataString() == c.Body) << c.Key;
        EXPECT_EQ(target.Position(), 0);
        EXPECT_LT(std::fabs(modified - date), 2.0 / SecsPerDay) << c.Key;
    }
}

TEST_F(S3RestServerTest, SendsTheStringToSignAndHeadersInTheirOrder) {
    TAmazonConnection connection;
    TDateTime date = 0;
    ASSERT_TRUE(Put("docs/x-1", "abc", date, connection, s3caPublicRead)) << connection.LastError();
    TStringStream target;
    ASSERT_EQ(S3GetObject(connection, Account, Bucket, "docs/x-1", target, date), 200);

    const auto log = Server.Log();
    ASSERT_EQ(log.size(), 2u);
    const auto& put = log[0];
    EXPECT_EQ(put.Method, "PUT");
    EXPECT_EQ(put.Url, "/velmora%2Dtest/docs%2Fx%2D1");
    const std::string putDate = put.Header("Date");
    EXPECT_EQ(put.StringToSign, "PUT\n\nbinary/octet-stream\n" + putDate + "\nx-amz-acl:public-read\n/velmora%2Dtest/docs%2Fx%2D1");
    EXPECT_EQ(put.Header("x-amz-acl"), "public-read");
    EXPECT_EQ(put.Header("Content-Type"), "binary/octet-stream");
    EXPECT_EQ(put.Header("Authorization"),
              std::string("AWS ") + TS3TestServer::AccessKeyId + ":" + SignatureV2(put.StringToSign, TS3TestServer::SecretKey));
    const auto names = put.HeaderNames();
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("x-amz-acl"), at("Date"));
    EXPECT_LT(at("Date"), at("Authorization"));
    EXPECT_LT(at("Authorization"), int64_t(names.size()));

    const auto& get = log[1];
    EXPECT_EQ(get.StringToSign, "GET\n\nbinary/octet-stream\n" + get.Header("Date") + "\n/velmora%2Dtest/docs%2Fx%2D1");
    EXPECT_EQ(get.Header("x-amz-acl"), "");
    const auto getNames = get.HeaderNames();
    EXPECT_LT(std::find(getNames.begin(), getNames.end(), "Date"), std::find(getNames.begin(), getNames.end(), "Authorization"));
    EXPECT_EQ(get.Status, 200);
}

TEST_F(S3RestServerTest, FailsWithTheServicesCodeAndMessage) {
    TDateTime untouched = 123;
    {
        // A wrong secret.
        TAmazonConnection connection;
        Account.SecretKey = "not the secret";
        EXPECT_FALSE(Put("docs/a", "abc", untouched, connection));
        EXPECT_EQ(connection.LastError().rfind("SignatureDoesNotMatch: The request signature we calculated", 0), 0u)
            << connection.LastError();
        EXPECT_NE(connection.LastError().find("403"), std::string::npos);
        EXPECT_EQ(connection.LastError().find("not the secret"), std::string::npos);
        EXPECT_EQ(untouched, 123);
        Account.SecretKey = TS3TestServer::SecretKey;
    }
    {
        // An unknown key id.
        TAmazonConnection connection;
        Account.AccessKeyId = "AKIDUNKNOWN";
        EXPECT_FALSE(Put("docs/a", "abc", untouched, connection));
        EXPECT_EQ(connection.LastError().rfind("InvalidAccessKeyId: ", 0), 0u) << connection.LastError();
        Account.AccessKeyId = TS3TestServer::AccessKeyId;
    }
    {
        // A missing object: 0, not the status.
        TAmazonConnection connection;
        TStringStream target;
        EXPECT_EQ(S3GetObject(connection, Account, Bucket, "no/such/key", target, untouched), 0);
        EXPECT_EQ(connection.LastError().rfind("NoSuchKey: ", 0), 0u) << connection.LastError();
        EXPECT_EQ(target.DataString(), "");
        EXPECT_EQ(untouched, 123);
    }
}

// Key ids come from workspace records: one that would add a header line is never sent.
TEST_F(S3RestServerTest, SendsNothingWhoseHeadersWouldCarryALineBreak) {
    for (const std::string& id : {std::string("AKID\r\nX-Injected: 1"), std::string("AKID\nX"), std::string("AK\0ID", 5)}) {
        TAmazonConnection connection;
        Account.AccessKeyId = id;
        TDateTime date = 0;
        EXPECT_FALSE(Put("docs/a", "abc", date, connection));
        EXPECT_EQ(connection.LastError(), "A request header holds a line break or a NUL character.");
        TStringStream target;
        EXPECT_EQ(S3GetObject(connection, Account, Bucket, "docs/a", target, date), 0);
    }
    EXPECT_TRUE(Server.Log().empty());
}

TEST_F(S3RestServerTest, RefusesARequestDatedMoreThanFifteenMinutesOff) {
    TPinnedClock clock(IncMinute(NowUTC(), -20));
    TAmazonConnection connection;
    TDateTime date = 0;
    EXPECT_FALSE(Put("docs/skewed", "abc", date, connection));
    EXPECT_EQ(connection.LastError().rfind("RequestTimeTooSkewed: ", 0), 0u) << connection.LastError();
}

TEST_F(S3RestServerTest, ReportsTheTransferToTheHostAndClosesEverythingItOpened) {
    TRecordingS3Feedback feedback;
    TAmazonConnection connection(&feedback);
    const std::string body(1024 * 1024 + 17, 'v');
    TDateTime date = 0;
    ASSERT_TRUE(Put("docs/progress", body, date, connection)) << connection.LastError();
    EXPECT_EQ(feedback.Requests, 1);
    EXPECT_EQ(feedback.OpenRequests, 0);
    EXPECT_EQ(feedback.OpenProgress, 0);
    ASSERT_FALSE(feedback.ProgressTotals.empty());
    EXPECT_EQ(feedback.ProgressTotals[0], int32_t(body.size()));
    EXPECT_TRUE(feedback.ShowedStatusStartingWith("Transfering: " + std::to_string(body.size())));
    EXPECT_TRUE(feedback.ShowedStatusStartingWith("Connecting "));
    EXPECT_EQ(feedback.LastWorkPosition, int64_t(body.size()));

    feedback = {};
    TStringStream target;
    ASSERT_EQ(S3GetObject(connection, Account, Bucket, "docs/progress", target, date), 200);
    EXPECT_EQ(feedback.OpenRequests, 0);
    EXPECT_EQ(feedback.OpenProgress, 0);
    EXPECT_EQ(feedback.StepTotal(), int64_t(body.size()));
}

TEST_F(S3RestServerTest, DownloadsToAFileOnlyWhenTheTransferSucceeds) {
    TAmazonConnection connection;
    TDateTime date = 0;
    ASSERT_TRUE(Put("docs/file", "new contents", date, connection));
    const std::string local = Folder.File("doc.txt");
    TTempFolder::Write(local, "old contents");

    EXPECT_EQ(S3GetObjectToFile(connection, Account, Bucket, "docs/missing", local, date), 0);
    EXPECT_EQ(TTempFolder::Read(local), "old contents");
    EXPECT_EQ(Folder.Listing(), "doc.txt");

    EXPECT_EQ(S3GetObjectToFile(connection, Account, Bucket, "docs/file", local, date), 200);
    EXPECT_EQ(TTempFolder::Read(local), "new contents");
    EXPECT_EQ(Folder.Listing(), "doc.txt");
}

// A download that fails on its local side says why by the system's error number (LocalError), which
// its caller tells from a failure of the network or the store (0); each download says it anew.
TEST_F(S3RestServerTest, ADownloadThatFailsWritingItsFileSaysWhyByItsErrorNumber) {
    TAmazonConnection putting;
    TDateTime date = 0;
    ASSERT_TRUE(Put("docs/big", std::string(64 * 1024, 'b'), date, putting));
    const TFreeSpaceQuery fourBytes = [](const std::string&) -> int64_t { return 4; };
    const struct {
        const char* What;
        const char* Key;
        const char* Folder;  // under the test's folder; one that is not there has no room for a part
        rlim_t SizeLimit;    // the process's file-size limit meanwhile; 0: none
        TFreeSpaceQuery FreeSpace;
        int Status;
        int LocalError;
    } cases[] = {
        {"stored whole", "docs/big", "", 0, FolderFreeSpace, 200, 0},
        {"the store holds no such object", "docs/missing", "", 0, FolderFreeSpace, 0, 0},
        {"a file over the size limit", "docs/big", "", 1000, FolderFreeSpace, 0, EFBIG},
        {"no room for the object", "docs/big", "", 0, fourBytes, 0, ENOSPC},
        {"no folder for the part file", "docs/big", "gone/", 0, FolderFreeSpace, 0, ENOENT},
        {"stored whole again", "docs/big", "", 0, FolderFreeSpace, 200, 0},
    };
    TAmazonConnection connection;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string local = Folder.File(std::string(c.Folder) + "doc.bin");
        std::optional<test::TFileSizeLimit> limit;
        if (c.SizeLimit > 0) limit.emplace(c.SizeLimit);
        EXPECT_EQ(S3GetObjectToFile(connection, Account, Bucket, c.Key, local, date, c.FreeSpace), c.Status)
            << connection.LastError();
        limit.reset();
        EXPECT_EQ(c.LocalError, connection.LocalError()) << connection.LastError();
    }
}

// Records the mode of every temporary download file it sees while a transfer shows work.
struct TPartFileWatcher {
    explicit TPartFileWatcher(std::string folder)
        : Feedback([this, folder = std::move(folder)](int64_t, int64_t, int) {
              for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                  if (entry.path().filename().string().rfind(PartFilePrefix, 0) != 0) continue;
                  struct stat st {};
                  if (stat(entry.path().c_str(), &st) == 0) Modes.push_back(st.st_mode & 07777);
              }
          }) {}
    std::vector<unsigned> Modes;
    test::TWatchingS3Feedback Feedback;
};

TEST_F(S3RestServerTest, DownloadsThroughAPrivateTemporaryFileAndGivesTheResultTheUsualMode) {
    TAmazonConnection putting;
    TDateTime date = 0;
    ASSERT_TRUE(Put("docs/big", std::string(2 * 1024 * 1024, 'b'), date, putting));
    TPartFileWatcher watcher(Folder.Path().string());
    TAmazonConnection connection(&watcher.Feedback);
    const mode_t mask = umask(022);
    const std::string local = Folder.File("big.bin");
    const int status = S3GetObjectToFile(connection, Account, Bucket, "docs/big", local, date);
    umask(mask);
    ASSERT_EQ(status, 200) << connection.LastError();
    ASSERT_FALSE(watcher.Modes.empty());
    for (unsigned mode : watcher.Modes) EXPECT_EQ(mode, 0600u);
    struct stat st {};
    ASSERT_EQ(stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Folder.Listing(), "big.bin");
}

TEST_F(S3RestServerTest, RemovesOnlyTheLeftoversOfDownloadsWhoseProcessHasEnded) {
    // A process that has ended, for a PID that no longer runs.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::string(PartFilePrefix) + std::to_string(gone) + ".Ab12Cd";
    const std::string alive = std::string(PartFilePrefix) + std::to_string(getppid()) + ".Ab12Cd";
    for (const std::string& name : {dead, alive, std::string("notes.velmora-part"), std::string(PartFilePrefix) + "x.Ab12Cd"}) {
        TTempFolder::Write(Folder.File(name), "left over");
    }
    TAmazonConnection connection;
    TDateTime date = 0;
    // Also after a failed download.
    EXPECT_EQ(S3GetObjectToFile(connection, Account, Bucket, "docs/missing", Folder.File("doc.txt"), date), 0);
    EXPECT_EQ(Folder.Listing(), alive + " " + std::string(PartFilePrefix) + "x.Ab12Cd notes.velmora-part");
}

TEST_F(S3RestServerTest, StoresEveryKeyS3AllowsAndWritesNothingOutsideItsDataFolder) {
    std::string longKey = "long/\r\n" + std::string(1, '\0') + "\xC3\xA9\xE2\x82\xAC";
    longKey += std::string(1024 - longKey.size(), 'k');
    const std::vector<std::string> keys{
        "../escape.txt", "../../escape.txt", "a/../y.txt", "y.txt", "/absolute/etc/passwd", "//double//slash",
        "velmora-other/x", "../velmora-other/x", "..", ".", "./.", std::string(300, 's') + "/" + std::string(300, 't'),
        longKey, "nul\0in/the/middle",
    };
    namespace fs = std::filesystem;
    auto tree = [](const fs::path& root) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const fs::path data(Server.StoreFolder());
    const auto before = tree(data);
    for (size_t i = 0; i < keys.size(); ++i) {
        TAmazonConnection connection;
        TDateTime date = 0;
        ASSERT_TRUE(Put(keys[i], "object " + std::to_string(i), date, connection)) << i << ": " << connection.LastError();
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        TAmazonConnection connection;
        TStringStream target;
        TDateTime modified = 0;
        EXPECT_EQ(S3GetObject(connection, Account, Bucket, keys[i], target, modified), 200) << i << ": " << connection.LastError();
        EXPECT_EQ(target.DataString(), "object " + std::to_string(i)) << i;
    }
    // Nothing beside the store and the log; in the store, the server's lock of its folder, the bucket
    // folder and nothing else.
    EXPECT_EQ(tree(data), before);
    EXPECT_EQ(tree(data / "store"), (std::vector<std::string>{".s3server.lock", Bucket}));
    for (const auto& e : fs::recursive_directory_iterator(data / "store" / Bucket)) EXPECT_FALSE(e.is_directory()) << e.path();

    // Past S3's limit of 1,024 bytes: refused with S3's error, nothing stored.
    TAmazonConnection connection;
    TDateTime date = 0;
    EXPECT_FALSE(Put(longKey + "k", "too long", date, connection));
    EXPECT_EQ(connection.LastError(), "KeyTooLongError: Your key is too long (HTTP/1.1 400 Bad Request)");
}

TEST_F(S3RestServerTest, ARequestItCannotReadGetsAnS3ErrorAndTheServerGoesOn) {
    for (const char* path : {"/velmora-test/%ZZ", "/velmora-test/x?acl=%E0%A4%A", "/%2E%2E/x", "/../x"}) {
        TRestHttp http;
        TStringStream target;
        ASSERT_TRUE(http.Execute("GET", Server.RestEndpoint() + path, nullptr, &target)) << path << ": " << http.ErrorMessage();
        EXPECT_EQ(http.ResponseCode() / 100, 4) << path;
        EXPECT_NE(http.ErrorBody().find("<Error><Code>"), std::string::npos) << path << ": " << http.ErrorBody();
    }
    TAmazonConnection connection;
    TDateTime date = 0;
    EXPECT_TRUE(Put("still/serving", "yes", date, connection)) << connection.LastError();
}

using test::TShortStream;

// A source that ends before the size it gave stops the PUT short of its announced length, so the
// server stores nothing, and says so.
TEST_F(S3RestServerTest, ASourceThatEndsBeforeItsSizeFailsThePutAndTheObjectStays) {
    TAmazonConnection connection;
    TDateTime date = 7;
    ASSERT_TRUE(Put("docs/kept", "old bytes", date, connection)) << connection.LastError();
    date = 7;
    TShortStream source(std::string(300000, 's'));
    EXPECT_FALSE(S3PutObject(connection, Account, Bucket, "docs/kept", s3caPrivate, source, date));
    EXPECT_EQ(connection.LastError(),
              "The transfer's local stream failed: the body ended after 300000 of the 300100 bytes announced.");
    EXPECT_EQ(date, 7);
    TStringStream target;
    EXPECT_EQ(S3GetObject(connection, Account, Bucket, "docs/kept", target, date), 200) << connection.LastError();
    EXPECT_TRUE(target.DataString() == "old bytes") << target.Size() << " bytes stored";
}

// A PUT that fails part-way shows at last the bytes that moved, not the whole body it announced.
TEST_F(S3RestServerTest, AFailedPutsLastProgressGivesTheBytesThatMoved) {
    const struct {
        size_t Handed;  // what the source gives before it ends
        int64_t Announced;
    } cases[] = {
        {300000, 300100},
        {1024 * 1024 + 17, 4 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Handed) + " of " + std::to_string(c.Announced));
        test::TRecordingS3Feedback feedback;
        TAmazonConnection connection(&feedback);
        TShortStream source(std::string(c.Handed, 'm'));
        source.Extra = c.Announced - int64_t(c.Handed);
        TDateTime date = 7;
        EXPECT_FALSE(S3PutObject(connection, Account, Bucket, "docs/short", s3caPrivate, source, date));
        ASSERT_FALSE(feedback.ProgressTotals.empty());
        EXPECT_EQ(c.Announced, feedback.ProgressTotals[0]);
        EXPECT_GT(feedback.LastWorkPosition, 0);
        EXPECT_LE(feedback.LastWorkPosition, int64_t(c.Handed));
        EXPECT_EQ(0, feedback.OpenProgress);
    }
}

// A PUT whose client ends before the body it announced (it stops sending and closes its side,
// or goes away) stores nothing: the object stays as it was, and a client still listening is told
// IncompleteBody, as S3 tells it.
TEST_F(S3RestServerTest, ABodyShorterThanItsContentLengthIsRefusedAndTheObjectStays) {
    TAmazonConnection connection;
    TDateTime date = 0;
    ASSERT_TRUE(Put("docs/kept", "old bytes", date, connection)) << connection.LastError();
    for (const int end : {SHUT_WR, SHUT_RDWR}) {
        SCOPED_TRACE(end == SHUT_WR ? "half-closed" : "closed");
        const TS3RestSignature sig = S3SignRestRequest("PUT", Account, Bucket, "docs/kept", s3caPrivate, NowUTC());
        const std::string request = "PUT " + sig.Resource + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                                    S3ContentType + "\r\nx-amz-acl:private\r\nDate: " + sig.Date +
                                    "\r\nAuthorization: " + sig.Authorization + "\r\nContent-Length: 100000\r\n\r\n" +
                                    std::string(40000, 'n');
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(Server.Port()));
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
        shutdown(fd, end);
        std::string answer;
        if (end == SHUT_WR) {
            answer = ReadUntilClosed(fd);
            EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;
            EXPECT_NE(answer.find("<Code>IncompleteBody</Code><Message>You did not provide the number of bytes specified by "
                                  "the Content-Length HTTP header</Message>"),
                      std::string::npos)
                << answer;
        }
        close(fd);
        TStringStream target;
        // The store has settled once a later request on a connection of its own is answered.
        EXPECT_EQ(S3GetObject(connection, Account, Bucket, "docs/kept", target, date), 200) << connection.LastError();
        EXPECT_EQ(target.DataString(), "old bytes");
    }
    // Nothing of the refused bodies is left in the bucket's folder.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Server.StoreFolder()) / "store" / Bucket))
        EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();
}

// Sends Method on Bucket/Key with Query (subresources, in the order S3 signs them) and Body, signed
// as S3 signs a request without content type or amz headers, on a connection of its own; Sent bytes
// of the body go, and then the client ends its side. The answer is read until the server closes.
TRawAnswer RawS3Request(const TS3TestServer& server, const TAmazonAccount& account, const std::string& method,
                        const std::string& bucket, const std::string& key, const std::string& query, const std::string& body,
                        size_t sent = std::string::npos) {
    const std::string date = S3SignRestRequest("GET", account, bucket, key, s3caPrivate, NowUTC()).Date;
    const std::string resource = "/" + bucket + "/" + key + (query.empty() ? "" : "?" + query);
    const std::string signature = SignatureV2(method + "\n\n\n" + date + "\n" + resource, account.SecretKey);
    const std::string request = method + " " + resource + " HTTP/1.1\r\nHost: 127.0.0.1\r\nDate: " + date +
                                "\r\nAuthorization: AWS " + account.AccessKeyId + ":" + signature +
                                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                body.substr(0, sent);
    return test::ExchangeRaw(server.Port(), request, sent < body.size());
}

// A multipart upload stores the parts a Complete names, whole, by the ETags their uploads were
// answered with and in ascending order, as S3 does: a part cut short is refused and never kept (a
// whole upload of the part before it stays), a Complete naming a part by an ETag it does not have
// is InvalidPart, one out of order InvalidPartOrder, and then nothing is stored. An upload id that
// is not one the server made names no folder.
TEST_F(S3RestServerTest, AMultipartUploadStoresOnlyWholePartsNamedByTheirETagsInOrder) {
    const std::string first(5000, 'a');
    std::string second(100000, '\0');
    for (size_t i = 0; i < second.size(); ++i) second[i] = char('b' + i % 23);
    const size_t cut = 40000;
    struct TPartPut {
        int Number;
        const std::string* Bytes;
        size_t Sent;  // npos: whole
    };
    const struct {
        const char* What;
        std::vector<TPartPut> Puts;
        std::vector<std::pair<int, std::string>> Complete;  // part numbers and the ETags named
        int Status;
        const char* Code;  // of a refusal
        std::string Stored;  // the object afterwards; empty: none
    } cases[] = {
        {"whole parts named in order", {{1, &first, std::string::npos}, {2, &second, std::string::npos}},
         {{1, Md5Hex(first)}, {2, Md5Hex(second)}}, 200, "", first + second},
        {"a part cut short after its whole upload", {{1, &first, std::string::npos}, {2, &second, std::string::npos}, {2, &second, cut}},
         {{1, Md5Hex(first)}, {2, Md5Hex(second)}}, 200, "", first + second},
        {"a part cut short, named by the whole part's ETag", {{1, &first, std::string::npos}, {2, &second, cut}},
         {{1, Md5Hex(first)}, {2, Md5Hex(second)}}, 400, "InvalidPart", ""},
        {"a part named by another ETag", {{1, &first, std::string::npos}, {2, &second, std::string::npos}},
         {{1, Md5Hex(first)}, {2, Md5Hex("other bytes")}}, 400, "InvalidPart", ""},
        {"a part that was never uploaded", {{1, &first, std::string::npos}},
         {{1, Md5Hex(first)}, {2, Md5Hex(second)}}, 400, "InvalidPart", ""},
        {"parts out of order", {{1, &first, std::string::npos}, {2, &second, std::string::npos}},
         {{2, Md5Hex(second)}, {1, Md5Hex(first)}}, 400, "InvalidPartOrder", ""},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string key = "multi/" + std::to_string(++round);
        const TRawAnswer started = RawS3Request(Server, Account, "POST", Bucket, key, "uploads", "");
        ASSERT_EQ(200, started.Status) << started.Head << started.Body;
        const size_t idAt = started.Body.find("<UploadId>");
        ASSERT_NE(std::string::npos, idAt) << started.Body;
        const std::string uploadId = started.Body.substr(idAt + 10, started.Body.find("</UploadId>") - idAt - 10);
        for (const TPartPut& put : c.Puts) {
            const TRawAnswer part = RawS3Request(Server, Account, "PUT", Bucket, key,
                                                 "partNumber=" + std::to_string(put.Number) + "&uploadId=" + uploadId, *put.Bytes, put.Sent);
            if (put.Sent == std::string::npos) {
                ASSERT_EQ(200, part.Status) << part.Head << part.Body;
                EXPECT_EQ("\"" + Md5Hex(*put.Bytes) + "\"", part.Header("ETag"));
            } else {
                EXPECT_EQ(400, part.Status) << part.Head << part.Body;
                EXPECT_NE(std::string::npos, part.Body.find("<Code>IncompleteBody</Code>")) << part.Body;
            }
        }
        std::string list = "<CompleteMultipartUpload>";
        for (const auto& [number, etag] : c.Complete)
            list += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>\"" + etag + "\"</ETag></Part>";
        list += "</CompleteMultipartUpload>";
        const TRawAnswer completed = RawS3Request(Server, Account, "POST", Bucket, key, "uploadId=" + uploadId, list);
        EXPECT_EQ(c.Status, completed.Status) << completed.Body;
        if (*c.Code) {
            EXPECT_NE(std::string::npos, completed.Body.find(std::string("<Error><Code>") + c.Code + "</Code><Message>"))
                << completed.Body;
        }
        const TRawAnswer stored = RawS3Request(Server, Account, "GET", Bucket, key, "", "");
        if (c.Stored.empty()) {
            EXPECT_EQ(404, stored.Status) << "nothing is stored; " << stored.Body.size() << " bytes are";
        } else {
            EXPECT_EQ(200, stored.Status) << stored.Body;
            EXPECT_TRUE(stored.Body == c.Stored) << stored.Body.size() << " bytes stored";
        }
    }
    // An upload id that names another folder: nothing is written there.
    const TRawAnswer escaped =
        RawS3Request(Server, Account, "PUT", Bucket, "multi/escape", "partNumber=1&uploadId=..%2F..%2F..%2Fescaped", first);
    EXPECT_EQ(404, escaped.Status) << escaped.Head << escaped.Body;
    EXPECT_NE(std::string::npos, escaped.Body.find("<Code>NoSuchUpload</Code>")) << escaped.Body;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Server.StoreFolder()) / "escaped"));
}

// Two PUTs of one key at once: whatever a GET meanwhile or afterwards gets is one of the bodies
// with its own ETag (the MD5 of the body), never one body with the other's ETag.
TEST_F(S3RestServerTest, TwoPutsOfOneKeyAtOnceNeverLeaveABodyWithTheOthersETag) {
    int mixed = 0, read = 0;
    for (int round = 0; round < 40 && mixed == 0; ++round) {
        const std::string bodies[2] = {std::string(20000 + round, 'x'), std::string(60000 + round, 'y')};
        std::atomic<int> running{2};
        std::vector<std::thread> puts;
        for (const std::string& body : bodies)
            puts.emplace_back([&, body] {
                RawS3Request(Server, Account, "PUT", Bucket, "race", "", body);
                --running;
            });
        bool last = false;
        while (!last) {
            last = running == 0;
            const TRawAnswer got = RawS3Request(Server, Account, "GET", Bucket, "race", "", "");
            if (got.Status != 200) continue;
            ++read;
            if (got.Header("ETag") != "\"" + Md5Hex(got.Body) + "\"") {
                ++mixed;
                ADD_FAILURE() << "round " << round << ": " << got.Body.size() << " bytes with ETag " << got.Header("ETag");
            }
        }
        for (std::thread& put : puts) put.join();
    }
    EXPECT_EQ(0, mixed);
    EXPECT_GT(read, 0);
}

// A bucket name S3 does not allow is the client's error, as on S3, and nothing is stored.
TEST_F(S3RestServerTest, ABucketNameS3DoesNotAllowIsAnInvalidBucketName) {
    namespace fs = std::filesystem;
    const std::vector<std::string> names{"Upper-Case", "under_score", "ab", "a..b", "-dash", "a/b", "..", std::string(64, 'b')};
    for (const std::string& bucket : names) {
        SCOPED_TRACE(bucket);
        const std::string expected = "InvalidBucketName: The specified bucket is not valid. (HTTP/1.1 400 Bad Request)";
        TAmazonConnection put;
        TStringStream source("abc");
        TDateTime date = 0;
        EXPECT_FALSE(S3PutObject(put, Account, bucket, "docs/a", s3caPrivate, source, date));
        EXPECT_EQ(put.LastError(), expected);
        TAmazonConnection get;
        TStringStream target;
        EXPECT_EQ(S3GetObject(get, Account, bucket, "docs/a", target, date), 0);
        EXPECT_EQ(get.LastError(), expected);
    }
    // No folder was made for a refused name: the store holds the server's lock and the bucket alone.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(fs::path(Server.StoreFolder()) / "store"))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".s3server.lock", Bucket}));
}

// ---- Odd answers ---------------------------------------------------------------------------

// Generous time-outs: a test that does not wait on one must not take a loaded machine's slow
// answer for silence (a test of a time-out sets its own, tiny).
void PointAt(TAmazonAccount& account, const std::string& baseUrl) {
    account.AccessKeyId = "AKID";
    account.SecretKey = "secret";
    account.Settings.RestEndpoint = baseUrl;
    account.Settings.Timeouts = {60000, 60000};
}

TEST(S3RestOddAnswers, AStalledServerFailsWithinTheReadTimeout) {
    TSilentSocket silent;
    TAmazonAccount account;
    PointAt(account, silent.BaseUrl());
    account.Settings.Timeouts = {2000, 300};
    TRecordingS3Feedback feedback;
    TAmazonConnection connection(&feedback);
    TStringStream target;
    TDateTime date = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(S3GetObject(connection, account, "b", "k", target, date), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_NE(connection.LastError().find("timed out"), std::string::npos) << connection.LastError();
    EXPECT_EQ(date, 7);
    EXPECT_EQ(feedback.OpenRequests, 0);
    EXPECT_EQ(feedback.OpenProgress, 0);
}

TEST(S3RestOddAnswers, ATrickleFailsWithinTheLowSpeedTimeAndLeavesTheFolderAsItWas) {
    test::THostileHttpServer trickle(test::THostileHttpServer::hmTrickle, 200, 500);
    TAmazonAccount account;
    PointAt(account, trickle.BaseUrl());
    account.Settings.Timeouts = {60000, 60000, 1024, 1000};
    TTempFolder folder;
    const std::string local = folder.File("doc.txt");
    TTempFolder::Write(local, "old contents");
    TAmazonConnection connection;
    TDateTime date = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(S3GetObjectToFile(connection, account, "b", "k", local, date), 0);
    // Far below the days the whole trickle would take, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(connection.LastError(), "Transfer too slow: fewer than 1024 bytes per second for 1000 ms.");
    EXPECT_EQ(folder.Listing(), "doc.txt");
    EXPECT_EQ(TTempFolder::Read(local), "old contents");
    EXPECT_EQ(date, 7);
}

// What status an odd answer of a test server gives.
enum class TAnswerKind { Error, Success };

// A GET of the object "k" of bucket "b" at Base fails with Error and leaves the date alone. An
// error answer's body never reaches the target, and a PUT there fails the same way.
void ExpectRequestsFail(const std::string& base, const std::string& error, TAnswerKind kind) {
    TAmazonAccount account;
    PointAt(account, base);
    TAmazonConnection get;
    TStringStream target;
    TDateTime date = 7;
    EXPECT_EQ(S3GetObject(get, account, "b", "k", target, date), 0);
    EXPECT_EQ(get.LastError(), error);
    EXPECT_EQ(date, 7);
    if (kind != TAnswerKind::Error) return;
    EXPECT_EQ(target.Size(), 0);
    TAmazonConnection put;
    TStringStream source("bytes");
    EXPECT_FALSE(S3PutObject(put, account, "b", "k", s3caPrivate, source, date));
    EXPECT_EQ(put.LastError(), error);
    EXPECT_EQ(date, 7);
}

// A GET at Base is answered 403 and keeps Kept of its body, marked as cut, with nothing in the target.
void ExpectCutForbiddenBody(const std::string& base, const std::string& kept) {
    TRestHttp http;
    http.SetTimeouts({60000, 60000});
    TStringStream target;
    ASSERT_TRUE(http.Execute("GET", base + "/b/k", nullptr, &target)) << http.ErrorMessage();
    EXPECT_EQ(http.ResponseCode(), 403);
    EXPECT_EQ(http.ErrorBodyExtent(), TErrorBodyExtent::Cut);
    EXPECT_TRUE(http.ErrorBody() == kept);
    EXPECT_EQ(target.Size(), 0);
}

// An error answer is read for its reason: a body past MaxHttpErrorBody (a 403 whose S3 error
// document carries 100 KB beside its code, an endless one) is cut there without waiting for the
// rest, and its status and the code and message its first 64 KiB hold whole are the answer.
TEST(S3RestOddAnswers, ErrorAnswersLargerThanTheLimitKeepTheirStatusAndCode) {
    const std::string denied = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AccessDenied</Code>"
                               "<Message>Access Denied</Message><RequestId>" + std::string(100000, 'r') +
                               "</RequestId></Error>";
    // The message runs past the limit: cut, it is left out, and the code before it stands.
    const std::string longMessage = "<Error><Code>InternalError</Code><Message>" + std::string(100000, 'm') +
                                    "</Message></Error>";
    const auto answer = [](const std::string& status, const std::string& length, const std::string& body) {
        return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: " + length +
               "\r\nConnection: close\r\n\r\n" + body;
    };
    TCannedHttpServer forbidden(answer("403 Forbidden", std::to_string(denied.size()), denied));
    TCannedHttpServer internal(answer("500 Internal Server Error", std::to_string(longMessage.size()), longMessage));
    // Announced far beyond what it sends: the first 64 KiB are all that is waited for.
    TCannedHttpServer announced(answer("403 Forbidden", "99999999999999", denied));
    test::THostileHttpServer endless(test::THostileHttpServer::hmEndless, 503);
    const struct {
        const char* What;
        std::string Base;
        const char* Error;
    } cases[] = {
        {"a 403 of 100 KB", forbidden.BaseUrl(), "AccessDenied: Access Denied (HTTP/1.1 403 Forbidden)"},
        {"a 500 whose message is cut", internal.BaseUrl(), "InternalError (HTTP/1.1 500 Internal Server Error)"},
        {"a 403 announced larger", announced.BaseUrl(), "AccessDenied: Access Denied (HTTP/1.1 403 Forbidden)"},
        {"an endless 503", endless.BaseUrl(), "HTTP/1.1 503 Hostile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectRequestsFail(c.Base, c.Error, TAnswerKind::Error);
    }

    // What the client keeps of such a body: its first 64 KiB, marked as cut.
    ExpectCutForbiddenBody(forbidden.BaseUrl(), denied.substr(0, size_t(MaxHttpErrorBody)));
}

// An error answer whose connection closes before the body it announced keeps its status and the
// code and message that arrived whole, for a download and an upload alike; a 2xx answer cut
// short the same way is a failed transfer.
TEST(S3RestOddAnswers, AnErrorAnswerWhoseConnectionClosesEarlyKeepsItsStatusAndCode) {
    const std::string denied = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AccessDenied</Code>"
                               "<Message>Access Denied</Message><RequestId>";
    const auto shortBy100 = [](const std::string& status, const std::string& body) {
        return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: " +
               std::to_string(body.size() + 100) + "\r\nConnection: close\r\n\r\n" + body;
    };
    TCannedHttpServer forbidden(shortBy100("403 Forbidden", denied));
    TCannedHttpServer cutCode(shortBy100("500 Internal Server Error", "<Error><Code>Inter"));
    TCannedHttpServer ok(shortBy100("200 OK", "hello"));
    const struct {
        const char* What;
        std::string Base;
        const char* Error;
        TAnswerKind Kind;
    } cases[] = {
        {"a 403 with its code and message", forbidden.BaseUrl(), "AccessDenied: Access Denied (HTTP/1.1 403 Forbidden)",
         TAnswerKind::Error},
        {"a 500 whose code is cut", cutCode.BaseUrl(), "HTTP/1.1 500 Internal Server Error", TAnswerKind::Error},
        {"a 200", ok.BaseUrl(), "transfer closed with 100 bytes remaining to read", TAnswerKind::Success},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectRequestsFail(c.Base, c.Error, c.Kind);
    }
    ExpectCutForbiddenBody(forbidden.BaseUrl(), denied);
}

// A body cut short gives the code and message it holds whole; a whole body that is no S3 error
// document gives nothing but the status line, whatever it holds before the fault.
TEST(S3ErrorText, AnErrorBodyCutShortGivesWhatItHoldsWhole) {
    const std::string status = "HTTP/1.1 403 Forbidden";
    const std::string head = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message><RequestId>rrr";
    const struct {
        std::string Body;
        TErrorBodyExtent Extent;
        std::string Text;
    } cases[] = {
        {head, TErrorBodyExtent::Cut, "AccessDenied: Access Denied (" + status + ")"},
        {head, TErrorBodyExtent::Whole, status},
        {head + "</RequestId></Error>", TErrorBodyExtent::Whole, "AccessDenied: Access Denied (" + status + ")"},
        {"<Error><Code>AccessDenied</Code><Message>Acc", TErrorBodyExtent::Cut, "AccessDenied (" + status + ")"},
        {"<Error><Code>Access", TErrorBodyExtent::Cut, status},
        {"<Other><Code>AccessDenied</Code>", TErrorBodyExtent::Cut, status},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        EXPECT_EQ(S3ErrorText(c.Body, status, 403, c.Extent), c.Text);
    }
}

// The free space a download is told of stands in for a disk that would fill: an object that
// does not fit fails when its head announces it, or when its bytes pass the free space, and the
// folder is left as it was.
TEST(S3RestOddAnswers, ADownloadLargerThanTheFreeSpaceOrItsLengthStopsAndLeavesNoPartFile) {
    test::THostileHttpServer endless(test::THostileHttpServer::hmEndless, 200);
    TCannedHttpServer huge("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n");
    TCannedHttpServer hello("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    TCannedHttpServer overlong("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello, and " +
                               std::string(100000, 'x'));
    const TFreeSpaceQuery oneMebibyte = [](const std::string&) -> int64_t { return 1 << 20; };
    const TFreeSpaceQuery fiveBytes = [](const std::string&) -> int64_t { return 5; };
    const TFreeSpaceQuery fourBytes = [](const std::string&) -> int64_t { return 4; };
    const TFreeSpaceQuery unknown = [](const std::string&) -> int64_t { return -1; };
    const struct {
        const char* What;
        std::string Base;
        TFreeSpaceQuery FreeSpace;
        int Status;
        const char* Contents;  // of the file afterwards
        int64_t Free;          // named by the error
    } cases[] = {
        {"announced larger than the free space", huge.BaseUrl(), oneMebibyte, 0, "old contents", 1 << 20},
        {"an endless body", endless.BaseUrl(), oneMebibyte, 0, "old contents", 1 << 20},
        {"one byte more than the free space", hello.BaseUrl(), fourBytes, 0, "old contents", 4},
        {"exactly the free space", hello.BaseUrl(), fiveBytes, 200, "hello", 0},
        {"free space unknown", hello.BaseUrl(), unknown, 200, "hello", 0},
        // What runs past the announced length is not the object's and never reaches the file.
        {"a body past its announced length", overlong.BaseUrl(), oneMebibyte, 200, "hello", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TAmazonAccount account;
        PointAt(account, c.Base);
        TTempFolder folder;
        const std::string local = folder.File("doc.bin");
        TTempFolder::Write(local, "old contents");
        TAmazonConnection connection;
        TDateTime date = 7;
        EXPECT_EQ(S3GetObjectToFile(connection, account, "b", "k", local, date, c.FreeSpace), c.Status)
            << connection.LastError();
        EXPECT_EQ(TTempFolder::Read(local), c.Contents);
        EXPECT_EQ(folder.Listing(), "doc.bin");
        if (c.Status == 0) {
            EXPECT_EQ(connection.LastError(), "The object does not fit in the " + std::to_string(c.Free) +
                                                  " bytes free beside \"" + local + "\".");
        }
    }
}

// The handle of this process open on File, found by what it is (device and inode); -1 for none.
int HandleOpenOn(const std::string& file) {
    struct stat wanted {};
    if (stat(file.c_str(), &wanted) != 0) return -1;
    for (int fd = 0; fd < 4096; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) return fd;
    }
    return -1;
}

// A target with Room bytes left: past them its writes stop short, with errno set as a full disk
// sets it, or raise as a stream may.
class TCrampedStream : public TStringStream {
public:
    TCrampedStream(int64_t room, bool raises) : FRoom(room), FRaises(raises) {}
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t fits = std::min(count, FRoom - Size());
        const int64_t written = TStringStream::Write(buffer, std::max<int64_t>(fits, 0));
        if (written < count) {
            if (FRaises) throw EWriteError("Stream write error");
            errno = ENOSPC;
        }
        return written;
    }

private:
    int64_t FRoom;
    bool FRaises;
};

// A download whose local writes fail says why, beside the transfer's own failure, and leaves the
// file as it was.
TEST(S3RestOddAnswers, ADownloadWhoseLocalWriteFailsSaysWhy) {
    const std::string body(100000, 'x');
    TCannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
    TAmazonAccount account;
    PointAt(account, server.BaseUrl());
    const struct {
        const char* What;
        bool Raises;
        const char* Error;
    } cases[] = {
        {"a full disk", false, "The transfer's local stream failed: No space left on device."},
        {"a stream that raises", true, "The transfer's local stream failed: Stream write error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TCrampedStream target(1000, c.Raises);
        TAmazonConnection connection;
        TDateTime date = 7;
        EXPECT_EQ(S3GetObject(connection, account, "b", "k", target, date), 0);
        EXPECT_EQ(connection.LastError(), c.Error);
        EXPECT_EQ(date, 7);
    }
    // A real file that may not grow past 1,000 bytes: write(2) fails as it does on a full disk,
    // with its own reason, and the file left as it was.
    TTempFolder folder;
    const std::string local = folder.File("doc.bin");
    TTempFolder::Write(local, "old contents");
    TAmazonConnection connection;
    TDateTime date = 7;
    {
        test::TFileSizeLimit limit(1000);
        EXPECT_EQ(S3GetObjectToFile(connection, account, "b", "k", local, date), 0);
    }
    EXPECT_EQ(connection.LastError(), "The transfer's local stream failed: File too large.");
    EXPECT_EQ(TTempFolder::Read(local), "old contents");
    EXPECT_EQ(folder.Listing(), "doc.bin");

    // A write the file system deferred shows only when the file's handle is closed: a download is
    // kept only once that check passed. One that cannot even be made (no handle left to close with:
    // the process ran out of them just as the last byte arrived) fails the download with why.
    // Every handle up to the part file's is in use (an open takes the lowest free one): with the
    // limit just above it, no other can be had.
    std::optional<test::TOpenFileLimit> limit;
    test::TWatchingS3Feedback feedback([&](int64_t position, int64_t total, int) {
        if (position < total || limit) return;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            if (entry.path().filename().string().rfind(PartFilePrefix, 0) != 0) continue;
            const int handle = HandleOpenOn(entry.path().string());
            if (handle >= 0) limit.emplace(rlim_t(handle) + 1);
        }
    });
    TAmazonConnection checked(&feedback);
    const int status = S3GetObjectToFile(checked, account, "b", "k", local, date);
    ASSERT_TRUE(limit) << "the part file was never seen open";
    limit.reset();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(checked.LastError(), "Cannot write \"" + local + "\": " + std::strerror(EMFILE));
    const std::string kept = TTempFolder::Read(local);
    EXPECT_TRUE(kept == "old contents") << kept.size() << " bytes";
    EXPECT_EQ(folder.Listing(), "doc.bin");
}

TEST(S3RestOddAnswers, AnswersWithoutDatesKeepOrSetTheDateSensibly) {
    TCannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    TAmazonAccount account;
    PointAt(account, server.BaseUrl());
    TAmazonConnection connection;

    TStringStream target;
    TDateTime modified = 7;
    EXPECT_EQ(S3GetObject(connection, account, "b", "k", target, modified), 200);
    EXPECT_EQ(target.DataString(), "hello");
    EXPECT_EQ(modified, 7);

    TStringStream source("abc");
    TDateTime date = 7;
    EXPECT_TRUE(S3PutObject(connection, account, "b", "k", s3caPrivate, source, date)) << connection.LastError();
    EXPECT_LT(std::fabs(date - Now()), 1.0 / 24);
}

TEST(S3RestOddAnswers, AnErrorAnswerThatIsNotAnS3ErrorReportsItsStatusLine) {
    const struct {
        const char* Body;
        const char* Expected;
    } cases[] = {
        {"<Error><Code>Broken", "HTTP/1.1 500 Internal Server Error"},
        {"<!DOCTYPE x [<!ENTITY a \"b\">]><Error><Code>&a;</Code></Error>", "HTTP/1.1 500 Internal Server Error"},
        {"plain text", "HTTP/1.1 500 Internal Server Error"},
        {"<Error><Code>SlowDown</Code><Message>Reduce your request rate.</Message></Error>",
         "SlowDown: Reduce your request rate. (HTTP/1.1 500 Internal Server Error)"},
    };
    for (const auto& c : cases) {
        const std::string body = c.Body;
        TCannedHttpServer server("HTTP/1.1 500 Internal Server Error\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
        TAmazonAccount account;
    PointAt(account, server.BaseUrl());
        TAmazonConnection connection;
        TStringStream target;
        TDateTime date = 0;
        EXPECT_EQ(S3GetObject(connection, account, "b", "k", target, date), 0);
        EXPECT_EQ(connection.LastError(), c.Expected) << c.Body;
        EXPECT_EQ(target.DataString(), "");
    }
}

}  // namespace
}  // namespace velmora
