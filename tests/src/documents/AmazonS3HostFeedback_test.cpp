#include "src/documents/AmazonS3HostFeedback.h"

#include "platform/rtl/Streams.h"
#include "platform/vcl/MessageDialogs.h"
#include "rtl/Rt_forms.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3Rest.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/ShortStream.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TCannedHttpServer;
using test::TClientScope;
using test::TS3TestServer;
using test::TSilentSocket;
using test::TTestClient;

// Transfers against the local server with the host's feedback, seen through a test client.
class S3HostFeedbackTest : public ::testing::Test {
protected:
    S3HostFeedbackTest() : Scope(Client.Get()) {
        Account.AccessKeyId = TS3TestServer::AccessKeyId;
        Account.SecretKey = TS3TestServer::SecretKey;
        Account.Settings.RestEndpoint = Server.RestEndpoint();
        // Nothing here waits on a time-out: a loaded machine's slow answer is no silence.
        Account.Settings.Timeouts = {60000, 60000};
    }

    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const auto& [code, text] : Client->Statuses) {
            if (code == 2) texts.push_back(text);
        }
        return texts;
    }
    int Count(int32_t code) const {
        const auto codes = Client->StatusCodes();
        return int(std::count(codes.begin(), codes.end(), code));
    }

    TS3TestServer Server;
    TAmazonAccount Account;
    ComPtr<TTestClient> Client = MakeInterfaced<TTestClient>();
    TClientScope Scope;
};

TEST_F(S3HostFeedbackTest, AnUploadDrivesTheHostsStatusAndAHundredPercentOfProgress) {
    const std::string body(1024 * 1024, 'x');
    TAmazonConnection connection(&HostAmazonS3Feedback());
    TStringStream source(body);
    TDateTime date = 0;
    ASSERT_TRUE(S3PutObject(connection, Account, "velmora-test", "docs/one", s3caPrivate, source, date))
        << connection.LastError();

    const auto codes = Client->StatusCodes();
    ASSERT_FALSE(codes.empty());
    // The request is one temporary status; every progress inside it opens and closes its own.
    EXPECT_EQ(codes.front(), -3);
    EXPECT_EQ(codes.back(), -4);
    EXPECT_EQ(Count(-3), Count(-4));
    EXPECT_EQ(Count(-5), Count(-6));
    EXPECT_GE(Count(-5), 1);
    EXPECT_FALSE(GetHostProgressState().Active);

    // The upload's progress: from its -5 to its -6, one -7 per percent.
    const auto begin = std::find(codes.begin(), codes.end(), -5);
    const auto end = std::find(begin, codes.end(), -6);
    EXPECT_EQ(std::count(begin, end, -7), 100);

    const auto texts = StatusTexts();
    const auto shown = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(shown("Transfering: 1048576"));
    EXPECT_TRUE(shown("1.00 MB of 1.00 MB."));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Connecting ", 0) == 0; }));
    EXPECT_TRUE(shown("Disconnected Disconnected."));
}

TEST_F(S3HostFeedbackTest, ADownloadOfAnEmptyObjectShowsNoTransferTextAndClosesWhatItOpened) {
    TAmazonConnection connection(&HostAmazonS3Feedback());
    TStringStream empty;
    TDateTime date = 0;
    ASSERT_TRUE(S3PutObject(connection, Account, "velmora-test", "empty", s3caPrivate, empty, date));
    Client->Statuses.clear();

    TStringStream target;
    ASSERT_EQ(S3GetObject(connection, Account, "velmora-test", "empty", target, date), 200) << connection.LastError();
    for (const auto& text : StatusTexts()) EXPECT_NE(text.rfind("Transfering: ", 0), 0u) << text;
    EXPECT_EQ(Count(-3), Count(-4));
    EXPECT_EQ(Count(-5), Count(-6));
    EXPECT_FALSE(GetHostProgressState().Active);
}

TEST_F(S3HostFeedbackTest, AHostThatCannotShowStatusDoesNotStopTheTransfer) {
    Client->Failing["SendStatus"] = E_FAIL;
    TAmazonConnection connection(&HostAmazonS3Feedback());
    TStringStream source(std::string(300 * 1024, 'y'));
    TDateTime date = 0;
    EXPECT_TRUE(S3PutObject(connection, Account, "velmora-test", "docs/quiet", s3caPrivate, source, date))
        << connection.LastError();
    TStringStream target;
    EXPECT_EQ(S3GetObject(connection, Account, "velmora-test", "docs/quiet", target, date), 200);
    EXPECT_EQ(target.Size(), 300 * 1024);
    EXPECT_TRUE(Client->Statuses.empty());
}

// The bar shows a whole transfer only once its last byte moved: an upload that fails with 15.25
// of 15.26 MB sent stops at 99 %, as its last status line says it fell short; so does a transfer
// counted in steps of more than a byte (beyond 2 GiB) one byte before its end.
TEST_F(S3HostFeedbackTest, TheBarReachesAHundredPercentOnlyOnceEveryByteMoved) {
    test::TShortStream source(std::string(15250000, 'z'));
    source.Extra = 10000;
    TAmazonConnection connection(&HostAmazonS3Feedback());
    TDateTime date = 0;
    EXPECT_FALSE(S3PutObject(connection, Account, "velmora-test", "docs/short", s3caPrivate, source, date));
    const auto codes = Client->StatusCodes();
    const auto begin = std::find(codes.begin(), codes.end(), -5);
    const auto end = std::find(begin, codes.end(), -6);
    ASSERT_NE(end, codes.end());
    const auto texts = StatusTexts();
    const auto last = std::find_if(texts.rbegin(), texts.rend(),
                                   [](const std::string& t) { return t.find(" MB of ") != std::string::npos; });
    ASSERT_NE(last, texts.rend());
    EXPECT_NE(*last, "15.26 MB of 15.26 MB.");
    EXPECT_EQ(std::count(begin, end, -7), 99) << *last;

    const int64_t huge = (int64_t(5) << 30) + 3;
    connection.HttpWorkBegin(huge);
    connection.HttpWork(huge - 1);
    EXPECT_EQ(99, GetHostProgressState().Percent);
    connection.HttpWork(huge);
    EXPECT_EQ(100, GetHostProgressState().Percent);
    connection.HttpWorkEnd();
}

// Bytes handed to the socket are not yet the server's: an upload shows whole only once the server
// has answered it with success. Whatever else ends it after its last byte left (the connection
// closed with no answer, an error answer, silence past the read time-out, the connection never
// taken), the bar stops at 99 %.
TEST_F(S3HostFeedbackTest, AFailedUploadNeverFillsTheBar) {
    const std::string errorBody = "<Error><Code>InternalError</Code><Message>We encountered an internal error.</Message></Error>";
    TCannedHttpServer closing("");
    TCannedHttpServer refusing("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/xml\r\nContent-Length: " +
                               std::to_string(errorBody.size()) + "\r\nConnection: close\r\n\r\n" + errorBody);
    TSilentSocket silent;
    const struct {
        const char* What;
        std::string Base;
        size_t Bytes;
        int ReadMs;
        bool Stored;
        bool Received;  // the server read every byte, so every one was handed over
    } cases[] = {
        {"stored", Server.RestEndpoint(), 2000000, 60000, true, true},
        {"closed with no answer", closing.BaseUrl(), 2000000, 60000, false, true},
        {"an error answer", refusing.BaseUrl(), 2000000, 60000, false, true},
        // Within the first window of a connection no one takes: handed over, and never read.
        {"never taken, silent past the read time-out", silent.BaseUrl(), 10000, 300, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Client->Statuses.clear();
        TAmazonAccount account;
        account.AccessKeyId = TS3TestServer::AccessKeyId;
        account.SecretKey = TS3TestServer::SecretKey;
        account.Settings.RestEndpoint = c.Base;
        account.Settings.Timeouts = {5000, c.ReadMs};
        TAmazonConnection connection(&HostAmazonS3Feedback());
        TStringStream source(std::string(c.Bytes, 'u'));
        TDateTime date = 0;
        EXPECT_EQ(c.Stored, S3PutObject(connection, account, "velmora-test", "docs/small", s3caPrivate, source, date))
            << connection.LastError();
        // The upload's bar: from its -5 to its -6, one -7 per percent (the answer's body has a
        // bar of its own after it).
        const auto codes = Client->StatusCodes();
        const auto begin = std::find(codes.begin(), codes.end(), -5);
        const auto end = std::find(begin, codes.end(), -6);
        ASSERT_NE(end, codes.end());
        const auto percent = std::count(begin, end, -7);
        if (c.Stored) {
            EXPECT_EQ(percent, 100);
        } else if (c.Received) {
            EXPECT_EQ(percent, 99);
        } else {
            EXPECT_LT(percent, 100);
        }
        EXPECT_FALSE(GetHostProgressState().Active);
    }
}

TEST(S3HostFeedback, ShowsErrorsInTheHostsErrorBox) {
    std::vector<vcl::TMessageDialog> shown;
    auto previous = vcl::HeadlessMessageDialogs().SetObserver(
        [&](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) { shown.push_back(d); });
    HostAmazonS3Feedback().ShowError("Amazon S3: NoSuchBucket");
    vcl::HeadlessMessageDialogs().SetObserver(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Message, "Amazon S3: NoSuchBucket");
    EXPECT_EQ(shown[0].Caption, "Error");
}

}  // namespace
}  // namespace velmora
