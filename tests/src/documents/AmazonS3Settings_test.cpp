/*
 * Checks what the settings readers return when the registry holds nothing and when it holds good
 * and unusable values. The fixture points the special folders at a temporary folder and drops the
 * registry cache around each test, so stored values do not pass from one test to the next. A test
 * writes through the key that the fixture opens, and the readers, which take no arguments, must
 * find those values by themselves.
 */
#include "src/documents/AmazonS3Settings.h"

#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A registry of the test's own.
class AmazonS3SettingsTest : public ::testing::Test {
protected:
    AmazonS3SettingsTest() {
        win::SetSpecialFolderRoot(Root.File("home"));
        win::DiscardRegistryCache();
    }
    ~AmazonS3SettingsTest() override {
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    // An empty subkey gives the settings key itself. The reference is to the fixture's one
    // registry object, so a second call also moves the reference returned earlier.
    TRegistry& Key(const std::string& subkey = {}) {
        Registry.SetRootKey(HKEY_CURRENT_USER);
        EXPECT_TRUE(Registry.OpenKey(AmazonS3SettingsKey() + subkey, true));
        return Registry;
    }

    // Built before the constructor body, which needs its path, and removed only after the
    // destructor body has reset the special folder root.
    test::TTempFolder Root;
    TRegistry Registry;
};

TEST_F(AmazonS3SettingsTest, DefaultsArePrivateHttpsAndNoCleanUpAccount) {
    const TAmazonS3Settings settings = ReadAmazonS3Settings();
    EXPECT_EQ(settings.RestEndpoint, "https://s3.amazonaws.com");
    EXPECT_EQ(settings.SoapEndpoint, "https://s3.amazonaws.com/soap");
    EXPECT_EQ(settings.CannedAccess, s3caPrivate);
    EXPECT_EQ(settings.Timeouts.ConnectMs, 30000);
    EXPECT_EQ(settings.Timeouts.ReadMs, 60000);
    EXPECT_EQ(settings.Timeouts.LowSpeedBytes, 1024);
    EXPECT_EQ(settings.Timeouts.LowSpeedMs, 60000);
    EXPECT_EQ(settings.CACertFile, "");
    const TAmazonS3CleanUpSettings account = ReadAmazonS3CleanUpSettings();
    EXPECT_EQ(account.AccountName, "");
    EXPECT_EQ(account.BucketName, "");
    EXPECT_EQ(account.PrivateKey, "");
    EXPECT_EQ(account.PublicKey, "");
}

TEST_F(AmazonS3SettingsTest, ReadsEveryValueThatIsSetAndIgnoresNonsense) {
    TRegistry& key = Key();
    key.WriteString("RestEndpoint", "http://127.0.0.1:4568");
    key.WriteString("SoapEndpoint", "http://127.0.0.1:4568/soap");
    key.WriteString("CannedAccess", "public-read");
    key.WriteInteger("ConnectTimeout", 250);
    key.WriteInteger("ReadTimeout", 0);  // not a timeout: the default stays
    key.WriteInteger("LowSpeedLimit", 10);
    key.WriteInteger("LowSpeedTime", -5);  // not a time: the default stays
    key.WriteString("CACertFile", "/etc/velmora/ca.pem");
    TAmazonS3Settings settings = ReadAmazonS3Settings();
    EXPECT_EQ(settings.RestEndpoint, "http://127.0.0.1:4568");
    EXPECT_EQ(settings.SoapEndpoint, "http://127.0.0.1:4568/soap");
    EXPECT_EQ(settings.CannedAccess, s3caPublicRead);
    EXPECT_EQ(settings.Timeouts.ConnectMs, 250);
    EXPECT_EQ(settings.Timeouts.ReadMs, 60000);
    EXPECT_EQ(settings.Timeouts.LowSpeedBytes, 10);
    EXPECT_EQ(settings.Timeouts.LowSpeedMs, 60000);
    EXPECT_EQ(settings.CACertFile, "/etc/velmora/ca.pem");

    // An unknown access name falls back to private, and text in place of a number gives the
    // default 30000, not the 250 read before.
    key.WriteString("CannedAccess", "everyone");
    key.WriteString("ConnectTimeout", "fast");
    settings = ReadAmazonS3Settings();
    EXPECT_EQ(settings.CannedAccess, s3caPrivate);
    EXPECT_EQ(settings.Timeouts.ConnectMs, 30000);
}

TEST_F(AmazonS3SettingsTest, ReadsTheCleanUpAccountAsAWorkspaceRecordHoldsIt) {
    // The keys are expected back exactly as written: the reader does not unscramble them.
    TRegistry& key = Key("\\CleanUp");
    key.WriteString("AmazonS3AccountName", "former store");
    key.WriteString("AmazonS3BucketName", "legacy");
    key.WriteString("AmazonS3PrivateKey", "scrambled secret");
    key.WriteString("AmazonS3PublicKey", "scrambled id");
    const TAmazonS3CleanUpSettings account = ReadAmazonS3CleanUpSettings();
    EXPECT_EQ(account.AccountName, "former store");
    EXPECT_EQ(account.BucketName, "legacy");
    EXPECT_EQ(account.PrivateKey, "scrambled secret");
    EXPECT_EQ(account.PublicKey, "scrambled id");
}

}  // namespace
}  // namespace velmora
