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

using test::TClientScope;
using test::TS3TestServer;
using test::TTestClient;

// Transfers against the local server with the host's feedback, seen through a test client.
class S3HostFeedbackTest : public ::testing::Test {
protected:
    S3HostFeedbackTest() : Scope(Client.Get()) {
        Account.AccessKeyId = TS3TestServer::AccessKeyId;
        Account.SecretKey = TS3TestServer::SecretKey;
        Account.Settings.RestEndpoint = Server.RestEndpoint();
        Account.Settings.Timeouts = {5000, 10000};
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
