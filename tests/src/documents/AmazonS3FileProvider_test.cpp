/*
 * Checks the S3 file provider from building keys and caching accounts, through uploads, downloads,
 * deletes and listings, to the clean-up run that moves objects out of a former shared store. A
 * workspace record becomes an account, the account's prefix and a revision's GUID become an object
 * key, and the key is used against a local S3 server. The fixtures build on each other: one has a
 * provider alone, one has a server with it, and the last adds a fake model with records. Results
 * are checked through a separate connection and the server's request log, so the provider's own
 * word is not the sole evidence.
 */
#include "src/documents/AmazonS3FileProvider.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_Scrambler.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/AmazonS3Settings.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/PausingProxy.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"
#include "tests/support/UploadFileChanges.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <random>

namespace velmora {
namespace {

using test::CannedSoapAnswer;
using test::TCannedHttpServer;
using test::TS3ServerOptions;
using test::TClientScope;
using test::TS3TestServer;
using test::TTempFolder;
using test::TTestClient;

constexpr const char* Bucket = "velmora-test";
constexpr const char* LegacyBucket = "legacy-store";

// The storage fields of a workspace record, as the portal holds them (keys scrambled).
struct TStorageFields {
    std::string AccountName = "Velmora test";
    // The defaults are the test server's own credentials, scrambled with the key that
    // AssignFromWorkspace undoes, so a record made from untouched fields can sign requests the
    // server accepts.
    std::string PrivateKey = ScrambleText(TS3TestServer::SecretKey, WorkspaceCredentialsKey);
    std::string PublicKey = ScrambleText(TS3TestServer::AccessKeyId, WorkspaceCredentialsKey);
    std::string BucketName = Bucket;
    std::string KeyPrefix = "ws1";
};

// Each storage field is written even when it is empty, so a test makes an incomplete record by
// blanking one member of TStorageFields. The WideString temporaries live until the end of their
// statement, which covers the setter call.
ComPtr<IULB_Workspace> NewWorkspace(const std::string& guid, const TStorageFields& fields) {
    ComPtr<IULB_Workspace> w = NewPortalObject<TULB_Workspace>();
    w->SetGUID(WideString(guid).c_bstr());
    w->SetWorkspaceName(WideString("Workspace " + guid).c_bstr());
    w->SetAmazonS3AccountName(WideString(fields.AccountName).c_bstr());
    w->SetAmazonS3PrivateKey(WideString(fields.PrivateKey).c_bstr());
    w->SetAmazonS3PublicKey(WideString(fields.PublicKey).c_bstr());
    w->SetAmazonS3BucketName(WideString(fields.BucketName).c_bstr());
    w->SetAmazonS3KeyPrefix(WideString(fields.KeyPrefix).c_bstr());
    return w;
}

// An empty owner gives a revision that belongs to no workspace, one of the cases the clean-up has
// to leave alone.
ComPtr<IULB_DocumentRevision> NewRevision(const std::string& guid, const std::string& owner, const std::string& file) {
    ComPtr<IULB_DocumentRevision> r = NewPortalObject<TULB_DocumentRevision>();
    r->SetGUID(WideString(guid).c_bstr());
    r->SetOwnerWorkspaceGUID(WideString(owner).c_bstr());
    r->SetFilename(WideString(file).c_bstr());
    return r;
}

// The lifecycle model's part as the provider sees it: a snapshot of ULB records and a cache
// whose fetches complete when the test delivers their texts.
class TFakeModel final : public IAmazonS3ProviderModel {
public:
    std::map<std::string, ComPtr<IULB_Workspace>> Workspaces;
    std::map<std::string, ComPtr<IULB_DocumentRevision>> Revisions;
    bool HasCache = true;
    // Oldest first. Nothing completes inside the call that asks for it, so a test can look at the
    // state between a request and its answer.
    std::deque<std::pair<std::string, TFetchCompletion>> Pending;  // kind, completion

    ComPtr<IULB_Workspace> GetWorkspace(const std::string& GUID) override {
        // Lookup is by the exact GUID, and an unknown one gives an empty pointer, which is how the
        // clean-up learns that a record is not in this snapshot.
        const auto it = Workspaces.find(GUID);
        return it == Workspaces.end() ? ComPtr<IULB_Workspace>() : it->second;
    }
    ComPtr<IULB_DocumentRevision> GetDocumentRevision(const std::string& GUID) override {
        const auto it = Revisions.find(GUID);
        return it == Revisions.end() ? ComPtr<IULB_DocumentRevision>() : it->second;
    }
    bool GetAllWorkspaces(TFetchCompletion Completion) override { return Fetch("workspaces", std::move(Completion)); }
    bool GetAllDocumentRevisions(TFetchCompletion Completion) override {
        return Fetch("revisions", std::move(Completion));
    }

    // Completes the oldest pending fetch twice, as the cache does: its own copy, then the portal.
    std::string DeliverNext() {
        // The pair is moved out before pop_front destroys it. A completion may itself add the next
        // fetch to the queue, as the workspaces' answer does. The queue must not be empty when
        // this is called.
        auto [kind, completion] = std::move(Pending.front());
        Pending.pop_front();
        // Both calls reach the same completion, and the text is all that tells the cache's copy
        // from the portal's answer.
        completion("Cache results");
        completion("Records fetched");
        return kind;
    }

private:
    bool Fetch(const char* kind, TFetchCompletion completion) {
        // Without a cache the request is refused and the completion is dropped uncalled, so the
        // caller has to go by the return value.
        if (!HasCache) return false;
        Pending.emplace_back(kind, std::move(completion));
        return true;
    }
};

// A preference folder and registry of the test's own, and the dialogs it shows recorded.
class TIsolatedUser {
public:
    TIsolatedUser() {
        // The root moves before the registry cache is dropped, so values cached from another
        // folder do not carry over into the test.
        win::SetSpecialFolderRoot(FRoot.File("home"));
        win::DiscardRegistryCache();
        // The observer holds this object's address, so the destructor has to put the previous
        // observer back before Shown goes away.
        FPrevious = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) { Shown.push_back(d); });
    }
    ~TIsolatedUser() {
        // This body runs before the members are destroyed, so the temporary folder still exists
        // while the special folders and the registry are turned away from it.
        vcl::HeadlessMessageDialogs().SetObserver(FPrevious);
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    std::vector<vcl::TMessageDialog> Shown;

private:
    TTempFolder FRoot;
    vcl::THeadlessMessageDialogs::TObserver FPrevious;
};

TEST(MakeObjectKey, PutsOneSlashBetweenThePrefixAndTheName) {
    // "ws1" and "ws1/" must give the same key, or one workspace's files would be spread over two
    // names. With UsePrefix false the prefix is left out even though the account has one.
    const struct {
        const char* Prefix;
        bool UsePrefix;
        const char* Key;
    } cases[] = {
        {"ws1", true, "ws1/{R1}"},
        {"ws1/", true, "ws1/{R1}"},
        {"a/b", true, "a/b/{R1}"},
        {"", true, "{R1}"},
        {"ws1", false, "{R1}"},
    };
    for (const auto& c : cases) {
        TAmazonAccount account;
        account.KeyPrefix = c.Prefix;
        EXPECT_EQ(MakeObjectKey(account, "{R1}", c.UsePrefix), c.Key) << c.Prefix;
    }
    EXPECT_EQ(ObjectNameFromKey("ulb-document-revisions/{R1}"), "{R1}");
    // The name starts after the last slash, backslash or colon, so "a\b:c" gives "c".
    EXPECT_EQ(ObjectNameFromKey("a\\b:c"), "c");
    EXPECT_EQ(ObjectNameFromKey("{R1}"), "{R1}");
}

TEST(TAmazonWorkspaceAccount, IsBuiltFromACompleteRecordWithItsKeysUnscrambled) {
    TAmazonWorkspaceAccount account;
    TStorageFields fields;
    fields.KeyPrefix = "";  // may be empty
    // The record is a temporary that lives until the call returns, so the checks below also show
    // that the account holds its own values.
    ASSERT_TRUE(account.AssignFromWorkspace(NewWorkspace("{W1}", fields).Get()));
    EXPECT_EQ(account.Name, "Velmora test");
    EXPECT_EQ(account.AccessKeyId, TS3TestServer::AccessKeyId);
    EXPECT_EQ(account.SecretKey, TS3TestServer::SecretKey);
    EXPECT_EQ(account.BucketName, Bucket);
    EXPECT_EQ(account.KeyPrefix, "");
    EXPECT_EQ(account.WorkspaceGUID, "{W1}");
}

TEST(TAmazonWorkspaceAccount, RefusesARecordWithAnEmptyRequiredFieldAndStaysAsItWas) {
    // A pointer to member lets one loop blank a different field of a fresh record in each round.
    // The key prefix is not in the table because it may be empty.
    const struct {
        const char* Missing;
        std::string TStorageFields::*Field;
    } cases[] = {
        {"account name", &TStorageFields::AccountName},
        {"private key", &TStorageFields::PrivateKey},
        {"public key", &TStorageFields::PublicKey},
        {"bucket name", &TStorageFields::BucketName},
    };
    for (const auto& c : cases) {
        TStorageFields fields;
        fields.*c.Field = "";
        TAmazonWorkspaceAccount account;
        // These values are set beforehand to show that a refusal is all or nothing: an account
        // filled field by field up to the empty one would have lost "before" or "kept" in some
        // rounds.
        account.Name = "before";
        account.BucketName = "kept";
        EXPECT_FALSE(account.AssignFromWorkspace(NewWorkspace("{W1}", fields).Get())) << c.Missing;
        EXPECT_EQ(account.Name, "before") << c.Missing;
        EXPECT_EQ(account.BucketName, "kept") << c.Missing;
        EXPECT_EQ(account.WorkspaceGUID, "") << c.Missing;
    }
}

class AmazonFileProviderAccounts : public ::testing::Test {
protected:
    // Declared before the provider, so the isolated folders and registry are in place when the
    // provider is built and still there when it is destroyed.
    TIsolatedUser User;
    TAmazonFileProvider Provider;
};

TEST_F(AmazonFileProviderAccounts, CachesEachWorkspacesAccountUntilItIsRemoved) {
    ComPtr<IULB_Workspace> w1 = NewWorkspace("{W1}", {});
    TAmazonWorkspaceAccount* first = Provider.GetAccount(w1.Get());
    ASSERT_NE(first, nullptr);
    // The same pointer comes back because the account is kept under the workspace's GUID, and the
    // count stays at one.
    EXPECT_EQ(Provider.GetAccount(w1.Get()), first);
    EXPECT_EQ(Provider.AccountCount(), 1);
    EXPECT_EQ(Provider.GetAccount(nullptr), nullptr);

    // A changed record is not noticed until its account is removed.
    w1->SetAmazonS3KeyPrefix(WideString("moved").c_bstr());
    EXPECT_EQ(Provider.GetAccount(w1.Get())->KeyPrefix, "ws1");
    Provider.RemoveAccount("{w1}");  // GUIDs match exactly
    Provider.RemoveAccount("{W9}");
    EXPECT_EQ(Provider.AccountCount(), 1);
    Provider.RemoveAccount("{W1}");
    EXPECT_EQ(Provider.AccountCount(), 0);
    // With the old account gone, the record is read again, so the prefix changed above now takes
    // effect.
    EXPECT_EQ(Provider.GetAccount(w1.Get())->KeyPrefix, "moved");

    // Starting from "stale" shows that the key is overwritten. The first call gives "moved/{R1}",
    // and without the prefix just "{R1}".
    std::string key = "stale";
    Provider.GetObjectKey(w1.Get(), "{R1}", true, key);
    EXPECT_EQ(key, "moved/{R1}");
    Provider.GetObjectKey(w1.Get(), "{R1}", false, key);
    EXPECT_EQ(key, "{R1}");
}

TEST_F(AmazonFileProviderAccounts, DoesNotCacheARecordWithoutAUsableAccount) {
    TStorageFields fields;
    fields.AccountName = "";
    ComPtr<IULB_Workspace> w2 = NewWorkspace("{W2}", fields);
    // A refused record leaves no entry behind, so the failure is not remembered and a later call
    // can succeed without RemoveAccount.
    EXPECT_EQ(Provider.GetAccount(w2.Get()), nullptr);
    EXPECT_EQ(Provider.AccountCount(), 0);
    std::string key = "stale";
    // Without an account the key is cleared, not left at its old value, so a caller cannot go on
    // with a key from an earlier call.
    Provider.GetObjectKey(w2.Get(), "{R1}", true, key);
    EXPECT_EQ(key, "");

    // Once the record is complete, the next call builds the account.
    w2->SetAmazonS3AccountName(WideString("named now").c_bstr());
    ASSERT_NE(Provider.GetAccount(w2.Get()), nullptr);
    EXPECT_EQ(Provider.GetAccount(w2.Get())->Name, "named now");
}

TEST_F(AmazonFileProviderAccounts, AccountsTakeTheProvidersStorageSettings) {
    TAmazonS3Settings settings;
    settings.RestEndpoint = "http://127.0.0.1:1";
    settings.CannedAccess = s3caPublicRead;
    // The settings are given before the first GetAccount, and the account built afterwards carries
    // them. The record passed below is a temporary, yet the account can still be used after it is
    // gone, because the provider keeps it.
    Provider.SetSettings(settings);
    const TAmazonWorkspaceAccount* account = Provider.GetAccount(NewWorkspace("{W1}", {}).Get());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->Settings.RestEndpoint, "http://127.0.0.1:1");
    EXPECT_EQ(account->Settings.CannedAccess, s3caPublicRead);
}

TEST(AmazonFileProviderSingleton, IsFreedByTheModulesReleaseList) {
    TIsolatedUser user;
    TAmazonFileProvider* provider = GetAmazonFileProvider();
    EXPECT_EQ(GetAmazonFileProvider(), provider);
    ASSERT_NE(provider->GetAccount(NewWorkspace("{W1}", {}).Get()), nullptr);
    // Static, because the observer is a lambda without captures and can still reach a static. It
    // is cleared first so that a repeated run in the same process does not find names from the
    // round before.
    static std::vector<std::string> released;
    released.clear();
    SetUnitObserver([](const char* event, const char* name) {
        if (std::string(event) == "release") released.push_back(name);
    });
    RunReleaseRoutines();
    // The observer is taken off before the checks, so later releases in the process no longer add
    // to the list.
    SetUnitObserver(nullptr);
    EXPECT_NE(std::find(released.begin(), released.end(), "FreeAmazonFileProvider"), released.end());
    // A new provider starts with no accounts.
    EXPECT_EQ(GetAmazonFileProvider()->AccountCount(), 0);
    // The GetAmazonFileProvider call above made a new provider after the release, so it is freed
    // here and does not outlast this test's isolated user.
    FreeAmazonFileProvider();
}

// The provider against the local S3 server.
class AmazonFileProviderServer : public ::testing::Test {
protected:
    // ServerOptions is static because it is called while the fixture's members are still being
    // built. The endpoints can be read in the body below, since the server has been constructed by
    // then.
    AmazonFileProviderServer() : Server(ServerOptions()) {
        TAmazonS3Settings settings;
        settings.RestEndpoint = Server.RestEndpoint();
        settings.SoapEndpoint = Server.SoapEndpoint();
        // Nothing here waits on a time-out: a loaded machine's slow answer is no silence.
        settings.Timeouts = {60000, 60000};
        Provider.SetSettings(settings);
        // A null feedback keeps the transfers from showing in a host; the test of status and
        // progress uses a provider without this call.
        Provider.SetOperationFeedback(nullptr);
        Workspace = NewWorkspace("{W1}", {});
    }
    static TS3ServerOptions ServerOptions() {
        TS3ServerOptions o;
        o.Buckets = {Bucket, LegacyBucket};
        // Small on purpose of paging: a listing of four objects does not fit in one page of three,
        // so it has to ask again.
        o.PageSize = 3;
        return o;
    }

    // The server's own account, for looking behind the provider's back.
    void UseServerAccount(TAmazonAccount& account) const {
        // The keys and endpoints are copied but no key prefix, so Store and Fetch take full object
        // keys such as "ws1/{R1}".
        account.AccessKeyId = TS3TestServer::AccessKeyId;
        account.SecretKey = TS3TestServer::SecretKey;
        account.Settings = Provider.Settings();
    }
    // The return type must stay void, because ASSERT_TRUE leaves the function with a plain return.
    // That ends this helper and not the calling test, which goes on with the failure recorded.
    void Store(const std::string& bucket, const std::string& key, const std::string& bytes) {
        TAmazonAccount account;
        UseServerAccount(account);
        TAmazonConnection connection;
        TStringStream source(bytes);
        TDateTime date = 0;
        ASSERT_TRUE(S3PutObject(connection, account, bucket, key, s3caPrivate, source, date))
            << connection.LastError();
    }
    // The object's bytes; "<missing>" when the server has none.
    std::string Fetch(const std::string& bucket, const std::string& key) {
        TAmazonAccount account;
        UseServerAccount(account);
        TAmazonConnection connection;
        TStringStream target;
        TDateTime date = 0;
        // A status other than 200 gives "<missing>", whatever the reason for it, so a wrong key or
        // bucket in a test looks the same as a deleted object.
        return S3GetObject(connection, account, bucket, key, target, date) == 200 ? target.DataString()
                                                                                          : "<missing>";
    }

    TIsolatedUser User;
    // Declared before the provider and therefore destroyed after it, so the server is still there
    // for as long as the provider exists.
    TS3TestServer Server;
    TTempFolder Local;
    TAmazonFileProvider Provider;
    ComPtr<IULB_Workspace> Workspace;
};

TEST_F(AmazonFileProviderServer, PutsAndGetsARevisionsFileUnderTheWorkspacesPrefix) {
    // The fixed seed gives the same bytes in each run. They include zero bytes and line-end
    // values, which a transfer that treated the file as text would damage.
    std::mt19937 rng(13);
    std::string bytes(256 * 1024, '\0');
    for (char& c : bytes) c = char(rng());
    const std::string source = Local.File("source.SchDoc");
    TTempFolder::Write(source, bytes);

    TDateTime put = 0;
    // A success leaves the error text alone, so a caller has to go by the result and not by
    // whether the text is empty. DeleteFile differs: it clears the text.
    std::string error = "untouched";
    ASSERT_TRUE(Provider.PutFile(Workspace.Get(), "{R1}", source, put, error)) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_LT(std::fabs(put - Now()), 1.0 / 24);
    const auto log = Server.Log();
    // The whole upload is one request, with no check or retry before it.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Method, "PUT");
    EXPECT_EQ(log[0].Url, "/velmora%2Dtest/ws1%2F%7BR1%7D");
    EXPECT_EQ(log[0].Header("x-amz-acl"), "private");
    // Compared inside EXPECT_TRUE so that a failure does not print 256 KiB of binary.
    EXPECT_TRUE(Fetch(Bucket, "ws1/{R1}") == bytes);

    const std::string target = Local.File("cache/deeper/{R1}.SchDoc");  // folders are made
    TDateTime modified = 0;
    ASSERT_EQ(Provider.GetFile(true, Workspace.Get(), "{R1}", target, modified, error), 1) << error;
    EXPECT_TRUE(TTempFolder::Read(target) == bytes);
    // Two seconds, written in days. HTTP dates carry whole seconds, so the date of the upload and
    // the one of the download need not match exactly.
    EXPECT_LT(std::fabs(modified - put), 2.0 / SecsPerDay);
    EXPECT_EQ(error, "untouched");
}

TEST_F(AmazonFileProviderServer, ShowsItsTransfersInTheHostsStatusAndProgress) {
    ComPtr<TTestClient> client = MakeInterfaced<TTestClient>();
    TClientScope scope(client.Get());
    // Built after the client scope opens and with no SetOperationFeedback call, unlike the
    // fixture's provider, which was told to show nothing.
    TAmazonFileProvider provider;  // shows its conversations in the host unless told otherwise
    provider.SetSettings(Provider.Settings());
    const std::string source = Local.File("source.txt");
    // 64 * 1024 is 65536, the number that the status text below has to contain.
    TTempFolder::Write(source, std::string(64 * 1024, 'z'));
    TDateTime date = 0;
    std::string error;
    ASSERT_TRUE(provider.PutFile(Workspace.Get(), "{R1}", source, date, error)) << error;
    const auto codes = client->StatusCodes();
    // Code -7 has to come exactly 100 times for this upload, and -3 as often as -4, so the two
    // stay paired.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), -7), 100);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), -3), std::count(codes.begin(), codes.end(), -4));
    EXPECT_NE(std::find(client->Statuses.begin(), client->Statuses.end(), std::make_pair(2, std::string("Transfering: 65536"))),
              client->Statuses.end());
}

TEST_F(AmazonFileProviderServer, AFailedDownloadLeavesTheLocalFileAsItWas) {
    const std::string target = Local.File("kept.txt");
    TTempFolder::Write(target, "local bytes");
    // 42 is a value that no answer of the server would give, so it shows that a failed download
    // leaves the caller's date alone.
    TDateTime date = 42;
    std::string error;
    EXPECT_EQ(Provider.GetFile(true, Workspace.Get(), "{NO-SUCH}", target, date, error), 0);
    EXPECT_EQ(error.rfind("Get from AmazonS3 failed: NoSuchKey", 0), 0u) << error;
    EXPECT_EQ(TTempFolder::Read(target), "local bytes");
    EXPECT_EQ(date, 42);
    // The listing has just the one file, so a failed download leaves no partial or temporary file
    // beside it.
    EXPECT_EQ(Local.Listing(), "kept.txt");

    // Where there was no local file before, the failure must not leave an empty one, which could
    // pass for a downloaded document.
    const std::string absent = Local.File("absent.txt");
    EXPECT_EQ(Provider.GetFile(true, Workspace.Get(), "{NO-SUCH}", absent, date, error), 0);
    EXPECT_FALSE(FileExists(absent));
}

TEST_F(AmazonFileProviderServer, UploadsThatCannotStartSendNothing) {
    std::string error = "untouched";
    TDateTime date = 7;
    // A path that does not exist and an empty path both give false without a text, so the caller
    // sees the error as it was.
    EXPECT_FALSE(Provider.PutFile(Workspace.Get(), "{R1}", Local.File("missing.txt"), date, error));
    EXPECT_FALSE(Provider.PutFile(Workspace.Get(), "{R1}", "", date, error));
    TStorageFields incomplete;
    incomplete.BucketName = "";
    // A download for a record without a usable account is just as silent, while the upload below
    // names the reason.
    EXPECT_EQ(Provider.GetFile(true, NewWorkspace("{W3}", incomplete).Get(), "{R1}", Local.File("x"), date, error), 0);
    EXPECT_EQ(error, "untouched");
    // A record without a usable account says so: the user sees why nothing was uploaded.
    TTempFolder::Write(Local.File("there.txt"), "x");
    // The local file has to exist here, since an upload of an absent one returns false without a
    // text.
    EXPECT_FALSE(Provider.PutFile(NewWorkspace("{W2}", incomplete).Get(), "{R1}", Local.File("there.txt"), date, error));
    EXPECT_EQ(error, "Invalid Amazon account for workspace.");
    EXPECT_EQ(date, 7);
    // All the calls above ended before the network, so the log has no request at all.
    EXPECT_TRUE(Server.Log().empty());
}

TEST_F(AmazonFileProviderServer, AFileThatCannotBeOpenedIsAFailedUploadNotAnError) {
    // A socket exists as a file but cannot be opened for reading, whoever asks.
    const std::string path = Local.File("socket");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero in the small fixed array, hence strictly less.
    // The array was zeroed by the braces above, so the copied path is terminated.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string error;
    TDateTime date = 0;
    EXPECT_FALSE(Provider.PutFile(Workspace.Get(), "{R1}", path, date, error));
    close(fd);
    // The failed open comes back as false with a prefixed reason; an exception escaping from
    // PutFile would end the test here.
    EXPECT_EQ(error.rfind("Put to AmazonS3 failed: ", 0), 0u) << error;
    EXPECT_TRUE(Server.Log().empty());
}

// What is not a regular file is refused before any request, and the stored object stays as it
// was: a device reads as no bytes (a link to a zero device as a file of none) and a FIFO as whatever
// its writer has written so far, so either would replace the object with nothing or a fragment.
TEST_F(AmazonFileProviderServer, AnUploadOfWhatIsNotARegularFileIsRefusedBeforeAnyRequest) {
    Store(Bucket, "ws1/{R1}", "stored bytes");
    // A FIFO with a writer that holds it open, so that even a plain open of it returns.
    const std::string fifo = Local.File("fifo.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening for reading and writing does not wait for another side, and this one descriptor
    // keeps the FIFO's four bytes available until it is closed.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "fifo", 4), 4);
    // An empty string is the success value; any other text is shown as the reason the node could
    // not be made.
    ASSERT_EQ("", velmora::test::MakeDeviceNode(Local.File("zero-device"), velmora::test::TDevice::Zero));
    ASSERT_EQ("", velmora::test::MakeDeviceNode(Local.File("null-device"), velmora::test::TDevice::Null));
    // The devices are reached through links with document-like names, so a check of the link
    // itself or of the extension would let them pass. The kind has to come from what the link
    // leads to.
    std::filesystem::create_symlink(Local.File("zero-device"), Local.File("zero.pdf"));
    std::filesystem::create_symlink(Local.File("null-device"), Local.File("null.pdf"));
    std::filesystem::create_symlink(fifo, Local.File("fifo-link.pdf"));
    const struct {
        std::string Path;
        const char* Kind;
    } cases[] = {
        {fifo, "a FIFO"},
        {Local.File("fifo-link.pdf"), "a FIFO"},
        {Local.File("zero.pdf"), "a device"},
        {Local.File("null.pdf"), "a device"},
    };
    // Store has already made a request, so the test compares the log's length and does not expect
    // an empty log.
    const size_t logged = Server.Log().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        std::string error;
        TDateTime date = 7;
        EXPECT_FALSE(Provider.PutFile(Workspace.Get(), "{R1}", c.Path, date, error));
        // The text names the path the caller gave, which for a link is the link and not its
        // target.
        EXPECT_EQ(error, "Put to AmazonS3 failed: Cannot open file \"" + c.Path + "\". It is " + c.Kind + ", not a file.");
        EXPECT_EQ(date, 7);
    }
    close(writer);
    // Checked before Fetch, which makes a request of its own and would lengthen the log.
    EXPECT_EQ(Server.Log().size(), logged);
    EXPECT_EQ(Fetch(Bucket, "ws1/{R1}"), "stored bytes");
}

// The upload goes through a link that holds it in the middle of its body while the file changes
// there: the store gets the one version the upload opened, whole, or nothing, in which case the
// object stays as it was and the error says why.
TEST_F(AmazonFileProviderServer, AFileThatChangesWhileItIsUploadedIsStoredWholeOrNotAtAll) {
    const std::string path = Local.File("changing.SchDoc");
    // Each entry has a change to make and says whether the upload can still deliver the version it
    // opened; both outcomes are accepted, but a mixture of versions is not.
    for (const auto& c : test::UploadFileChanges) {
        SCOPED_TRACE(c.What);
        // Stored anew in each round, because an earlier round may have replaced the object with
        // its upload.
        Store(Bucket, "ws1/{R1}", "stored bytes");
        const std::string bytes = test::UploadFileBytes(test::UploadFileSize(), 7);
        test::WriteUploadFile(path, bytes);
        // The change runs while the link holds the request. The check of Paused below makes sure
        // that this happened, as a round without the change would prove nothing.
        test::TPausingProxy link(Server.Port(), 64 * 1024, [&] { c.Change(path); });
        TAmazonS3Settings settings = Provider.Settings();
        settings.RestEndpoint = link.BaseUrl();
        // A separate provider goes through the link. The fixture's settings stay as they are, so
        // Store and Fetch reach the server directly and are not held up.
        TAmazonFileProvider provider;
        provider.SetSettings(settings);
        provider.SetOperationFeedback(nullptr);
        std::string error = "untouched";
        TDateTime date = 7;
        const bool stored = provider.PutFile(Workspace.Get(), "{R1}", path, date, error);
        EXPECT_TRUE(link.Paused());
        EXPECT_EQ(stored, c.Stored) << error;
        if (c.Stored) {
            EXPECT_EQ(error, "untouched");
            EXPECT_TRUE(Fetch(Bucket, "ws1/{R1}") == bytes);
        } else {
            // The text has three layers: the failed operation, the transfer that broke off because
            // of its local stream, and the file's own reason.
            EXPECT_EQ(error, "Put to AmazonS3 failed: The transfer's local stream failed: The file \"" + path +
                                 "\" changed while it was being uploaded.");
            EXPECT_EQ(date, 7);
            EXPECT_EQ(Fetch(Bucket, "ws1/{R1}"), "stored bytes");
        }
    }
}

TEST_F(AmazonFileProviderServer, WrongOrUnreadableKeysFailWithAReasonAndTouchNoFile) {
    const std::string target = Local.File("kept.txt");
    TTempFolder::Write(target, "local bytes");
    Store(Bucket, "ws1/{R1}", "remote bytes");

    TStorageFields wrongSecret;
    // This secret unscrambles properly but is not the server's, so the request is sent and the
    // server turns it down over the signature.
    wrongSecret.PrivateKey = ScrambleText("not-the-secret-key-of-this-account-0000", WorkspaceCredentialsKey);
    TStorageFields unscrambled;  // keys stored in clear: they do not unscramble to anything sensible
    unscrambled.PrivateKey = TS3TestServer::SecretKey;
    unscrambled.PublicKey = TS3TestServer::AccessKeyId;
    const struct {
        const char* Name;
        TStorageFields Fields;
        // An empty reason is found in any text, so for the keys in clear just the message's
        // opening is checked.
        const char* Reason;
    } cases[] = {
        {"wrong secret", wrongSecret, "SignatureDoesNotMatch"},
        {"keys in clear", unscrambled, ""},
    };
    for (const auto& c : cases) {
        // Each case has its own GUID, because accounts are cached by GUID and the second case
        // would otherwise get the first one's keys.
        ComPtr<IULB_Workspace> w = NewWorkspace(std::string("{") + c.Name + "}", c.Fields);
        std::string error;
        TDateTime date = 0;
        EXPECT_EQ(Provider.GetFile(true, w.Get(), "{R1}", target, date, error), 0) << c.Name;
        EXPECT_EQ(error.rfind("Get from AmazonS3 failed: ", 0), 0u) << c.Name << ": " << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Name << ": " << error;
        // The message may reach the user or a log, so the secret itself must not appear in it.
        EXPECT_EQ(error.find(TS3TestServer::SecretKey), std::string::npos) << c.Name;
        EXPECT_EQ(TTempFolder::Read(target), "local bytes") << c.Name;

        TTempFolder::Write(Local.File("up.txt"), "new bytes");
        EXPECT_FALSE(Provider.PutFile(w.Get(), "{R1}", Local.File("up.txt"), date, error)) << c.Name;
        EXPECT_EQ(error.rfind("Put to AmazonS3 failed: ", 0), 0u) << c.Name << ": " << error;
        // Fetch signs with the server's own account, so it can read the object although this
        // workspace's keys are refused.
        EXPECT_EQ(Fetch(Bucket, "ws1/{R1}"), "remote bytes") << c.Name;
    }
}

TEST_F(AmazonFileProviderServer, DeletesObjectsAndSaysWhyItCannot) {
    Store(Bucket, "ws1/{R1}", "x");
    // A successful delete empties the text, which "stale" makes visible.
    std::string error = "stale";
    EXPECT_TRUE(Provider.DeleteFile(Workspace.Get(), "{R1}", error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(Fetch(Bucket, "ws1/{R1}"), "<missing>");
    // Already gone counts as deleted.
    EXPECT_TRUE(Provider.DeleteFile(Workspace.Get(), "{R1}", error)) << error;

    TStorageFields incomplete;
    incomplete.PublicKey = "";
    EXPECT_FALSE(Provider.DeleteFile(NewWorkspace("{W2}", incomplete).Get(), "{R1}", error));
    EXPECT_EQ(error, "Invalid Amazon account for workspace.");

    TStorageFields noBucket;
    noBucket.BucketName = "no-such-bucket";
    // The account is complete here, so it passes the check above and the delete fails on the
    // bucket. The wording is left open and just has to be there.
    EXPECT_FALSE(Provider.DeleteFile(NewWorkspace("{W3}", noBucket).Get(), "{R1}", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AmazonFileProviderServer, ListsTheObjectsDirectlyUnderThePrefix) {
    // Four keys lie directly under "ws1/". The one in "ws1/sub/" is a level deeper and the one in
    // "ws2/" has another prefix, so neither may be listed. With three objects to a page, {R4}
    // shows that the listing went on after the first page.
    for (const char* key : {"ws1/{R1}", "ws1/{R2}", "ws1/{R3}", "ws1/{R4}", "ws1/sub/{R5}", "ws2/{R6}"}) {
        Store(Bucket, key, "x");
    }
    auto bucket = Provider.ListWorkspaceBucket(Workspace.Get());
    ASSERT_NE(bucket, nullptr);
    std::vector<std::string> keys;
    for (int i = 0; i < bucket->Count(); ++i) keys.push_back(bucket->GetObject(i)->Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ws1/{R1}", "ws1/{R2}", "ws1/{R3}", "ws1/{R4}"}));
    EXPECT_EQ(bucket->Name, Bucket);

    TStorageFields incomplete;
    incomplete.AccountName = "";
    // An account that cannot be built gives null, which a caller can tell from a bucket with no
    // objects.
    EXPECT_EQ(Provider.ListWorkspaceBucket(NewWorkspace("{W2}", incomplete).Get()), nullptr);
}

// Deletes and moves against a service that answers every request the same way.
TEST(AmazonFileProviderOddAnswers, DeletesAndMovesThatFailSayWhy) {
    TIsolatedUser user;
    // This answer arrives with HTTP status 200 and has its failure inside, as code 404 with an
    // empty description. It must count as a failure, and "Unspecified Error" fills in for the
    // empty text.
    const std::string gone = "<DeleteObjectResponse><DeleteObjectResponse><Code>404</Code><Description></Description>"
                             "</DeleteObjectResponse></DeleteObjectResponse>";
    const std::string denied = "<s:Fault><faultcode>s:Client.AccessDenied</faultcode><faultstring>Access Denied"
                               "</faultstring></s:Fault>";
    // DeleteError may stand anywhere in the text, UnusedError must match in full and MoveError
    // must open it. A null MoveError skips the move. In the fault, the code
    // "s:Client.AccessDenied" is reported without its "s:" prefix.
    const struct {
        const char* Name;
        std::string Answer;
        const char* DeleteError;
        const char* UnusedError;
        const char* MoveError;
    } cases[] = {
        {"status without description", CannedSoapAnswer(200, gone), "Unspecified Error",
         "Failed to delete unused S3 file: Unspecified Error", nullptr},
        {"fault", CannedSoapAnswer(500, denied), "Access Denied",
         "Failed to delete unused S3 file: Client.AccessDenied: Access Denied",
         "CopyObject failed: "},
    };
    for (const auto& c : cases) {
        TCannedHttpServer server(c.Answer);
        TAmazonFileProvider provider;
        provider.SetOperationFeedback(nullptr);
        TAmazonS3Settings settings;
        settings.RestEndpoint = server.BaseUrl();
        settings.SoapEndpoint = server.BaseUrl() + "/soap";
        settings.Timeouts = {60000, 60000};
        provider.SetSettings(settings);
        ComPtr<IULB_Workspace> workspace = NewWorkspace("{W1}", {});
        // The account belongs to the provider, so it is valid for the calls below, where one
        // account serves as both source and target of the move.
        TAmazonWorkspaceAccount* account = provider.GetAccount(workspace.Get());
        ASSERT_NE(account, nullptr);

        std::string error;
        EXPECT_FALSE(provider.DeleteFile(workspace.Get(), "{R1}", error)) << c.Name;
        EXPECT_NE(error.find(c.DeleteError), std::string::npos) << c.Name << ": " << error;
        EXPECT_FALSE(provider.DeleteUnusedObject(*account, "ws1/{R1}", error)) << c.Name;
        EXPECT_EQ(error, c.UnusedError) << c.Name;
        if (c.MoveError) {
            // A move begins with the copy, so its text names CopyObject. Since the copy failed,
            // the source must not be deleted.
            EXPECT_FALSE(provider.MoveObject(*account, *account, "{R1}", error)) << c.Name;
            EXPECT_EQ(error.rfind(c.MoveError, 0), 0u) << c.Name << ": " << error;
        }
    }
}

// The clean-up run over a former shared store.
class AmazonFileProviderCleanUp : public AmazonFileProviderServer {
protected:
    // The records are chosen so that each revision meets a different end: {R1} can be moved, {R3}
    // has no owner, the owner of {R4} has no usable account, and {R6} was moved earlier. No
    // revision is made for {R2}, which the model therefore does not know.
    AmazonFileProviderCleanUp() {
        Provider.SetModel(&Model);
        Model.Workspaces["{W1}"] = Workspace;
        TStorageFields incomplete;
        incomplete.AccountName = "";
        Model.Workspaces["{W2}"] = NewWorkspace("{W2}", incomplete);
        TStorageFields inLegacy;
        // This workspace lives in the old bucket itself, under a folder below the old prefix, so
        // the target of {R6} is "ulb-document-revisions/moved/{R6}" and source and target share
        // one bucket.
        inLegacy.BucketName = LegacyBucket;
        inLegacy.KeyPrefix = "ulb-document-revisions/moved";
        Model.Workspaces["{W3}"] = NewWorkspace("{W3}", inLegacy);
        Model.Revisions["{R1}"] = NewRevision("{R1}", "{W1}", "one.SchDoc");
        Model.Revisions["{R3}"] = NewRevision("{R3}", "", "three.SchDoc");
        Model.Revisions["{R4}"] = NewRevision("{R4}", "{W2}", "four.SchDoc");
        Model.Revisions["{R5}"] = NewRevision("{R5}", "{W1}", "five.SchDoc");
        Model.Revisions["{R6}"] = NewRevision("{R6}", "{W3}", "six.SchDoc");
    }
    void SetCleanUpAccount() {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        // The second argument creates the key when it is not there yet. It lands in the isolated
        // user's registry, so the account does not reach other tests.
        ASSERT_TRUE(registry.OpenKey(AmazonS3SettingsKey() + "\\CleanUp", true));
        registry.WriteString("AmazonS3AccountName", "former store");
        registry.WriteString("AmazonS3BucketName", LegacyBucket);
        registry.WriteString("AmazonS3PrivateKey", ScrambleText(TS3TestServer::SecretKey, WorkspaceCredentialsKey));
        registry.WriteString("AmazonS3PublicKey", ScrambleText(TS3TestServer::AccessKeyId, WorkspaceCredentialsKey));
    }
    void StoreLegacyObjects() {
        // The bytes differ from object to object, so a check can tell which copy it found; "six,
        // old" and "six, moved" matter most, as they belong to the same revision. The folder
        // marker at the end has no bytes.
        Store(LegacyBucket, "ulb-document-revisions/{R1}", "one");
        Store(LegacyBucket, "ulb-document-revisions/{R2}", "two");
        Store(LegacyBucket, "ulb-document-revisions/{R3}", "three");
        Store(LegacyBucket, "ulb-document-revisions/{R4}", "four");
        Store(LegacyBucket, "ulb-document-revisions/other/{R5}", "five");
        Store(LegacyBucket, "ulb-document-revisions/{R6}", "six, old");
        Store(LegacyBucket, "ulb-document-revisions/moved/{R6}", "six, moved");
        Store(LegacyBucket, "ulb-document-revisions/sub_$folder$", "");
    }
    // Worked out at each call from the preference folder, which TIsolatedUser has moved into the
    // test's own temporary folder.
    std::string LogPath() const { return IncludeTrailingPathDelimiter(GetUserPreferenceFolder()) + CleanUpLogName; }
    std::string ContentsPath() const {
        return IncludeTrailingPathDelimiter(GetUserPreferenceFolder()) + BucketContentsLogName;
    }
    // Lines of a text file, sorted: they follow the listing's locale-aware key order.
    static std::vector<std::string> SortedLines(const std::string& path) {
        TStringList list;
        list.LoadFromFile(path);
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    TFakeModel Model;
};

TEST_F(AmazonFileProviderCleanUp, RunsOnThePortalsAnswersAndNotOnTheCachesCopies) {
    SetCleanUpAccount();
    Provider.StartCleanUp();
    // The workspaces are asked for alone; the revisions follow after their answer, so both sets
    // are up to date before anything is moved.
    ASSERT_EQ(Model.Pending.size(), 1u);
    EXPECT_EQ(Model.DeliverNext(), "workspaces");
    // The cache's own copy of the workspaces asked for nothing; the portal's answer asked once.
    ASSERT_EQ(Model.Pending.size(), 1u);
    EXPECT_EQ(Model.Pending.front().first, "revisions");
    // Called directly and not through DeliverNext, so that the test can look between the two
    // answers. The capitals show that the cache's text is recognised in any letter case.
    Model.Pending.front().second("CACHE RESULTS");
    EXPECT_TRUE(User.Shown.empty());
    Model.Pending.front().second("Records fetched");
    // The run starts with the portal's answer for the revisions and ends in a single dialog.
    // Running on the cache's copy, it could judge objects by outdated records.
    ASSERT_EQ(User.Shown.size(), 1u);
    EXPECT_EQ(User.Shown[0].Message, "Check the log file: " + LogPath());
}

TEST_F(AmazonFileProviderCleanUp, WithoutACacheNothingIsAsked) {
    Model.HasCache = false;
    Provider.StartCleanUp();
    EXPECT_TRUE(Model.Pending.empty());
    EXPECT_TRUE(User.Shown.empty());
}

TEST_F(AmazonFileProviderCleanUp, MovesWhatItCanPlaceAndDeletesNothingItCannot) {
    SetCleanUpAccount();
    StoreLegacyObjects();
    // Called directly, without the two fetches, because the model already holds the records.
    Provider.RunCleanUp();

    // {R1} moved into its workspace's bucket; {R6}'s legacy copy gone as it was moved before.
    EXPECT_EQ(Fetch(Bucket, "ws1/{R1}"), "one");
    // The old copy goes after the new one is in place, so the bytes are in at least one bucket
    // throughout the move.
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R1}"), "<missing>");
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R6}"), "<missing>");
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/moved/{R6}"), "six, moved");
    // Unknown here, without an owner, without an account, or in another folder: left in place.
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R2}"), "two");
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R3}"), "three");
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R4}"), "four");
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/other/{R5}"), "five");

    // {R5} in its deeper folder, the moved copy of {R6} and the folder marker get no line here;
    // just the objects directly under the old prefix are judged. The line for {R1} shows the old
    // and the new key.
    EXPECT_EQ(SortedLines(LogPath()),
              (std::vector<std::string>{
                  "DEBUG ulb-document-revisions/{R6}: will be deleted because the S3 path has already been renamed.",
                  "DEBUG {R1}: document revision will be renamed from ulb-document-revisions/{R1} to ws1/{R1}",
                  "ERROR {R4}: could not get account for workspace {W2}",
                  "WARNING ulb-document-revisions/{R2}: kept because document revision {R2} does not exist in this "
                  "snapshot.",
                  "WARNING ulb-document-revisions/{R3}: kept because document revision {R3} does not have an owner "
                  "workspace.",
              }));
    // All eight stored keys are listed, among them {R1} and the old {R6} that are gone by now, so
    // the file records the bucket as it was before the run. In this byte order the brace comes
    // after the letters, which puts the deeper folders first.
    EXPECT_EQ(SortedLines(ContentsPath()), (std::vector<std::string>{
                                         "ulb-document-revisions/moved/{R6}",
                                         "ulb-document-revisions/other/{R5}",
                                         "ulb-document-revisions/sub_$folder$",
                                         "ulb-document-revisions/{R1}",
                                         "ulb-document-revisions/{R2}",
                                         "ulb-document-revisions/{R3}",
                                         "ulb-document-revisions/{R4}",
                                         "ulb-document-revisions/{R6}",
                                     }));
    ASSERT_EQ(User.Shown.size(), 1u);
    EXPECT_EQ(User.Shown[0].Message, "Check the log file: " + LogPath());
    // Nothing is written outside the preference folder.
    EXPECT_EQ(ExtractFilePath(LogPath()), IncludeTrailingPathDelimiter(GetUserPreferenceFolder()));
}

TEST_F(AmazonFileProviderCleanUp, WithoutTheFormerStoresAccountInTheSettingsNothingIsTouched) {
    StoreLegacyObjects();
    Provider.RunCleanUp();
    ASSERT_EQ(User.Shown.size(), 1u);
    // The message has to name the "CleanUp" settings key, as that is where the user must enter the
    // former store's account.
    EXPECT_NE(User.Shown[0].Message.find("CleanUp"), std::string::npos) << User.Shown[0].Message;
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R1}"), "one");
    EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(AmazonFileProviderCleanUp, AFailedListingIsReportedAndNothingIsMovedDeletedOrLogged) {
    SetCleanUpAccount();
    StoreLegacyObjects();
    // The listing's endpoint answers no SOAP; the REST objects stay reachable for the checks.
    TCannedHttpServer broken("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    TAmazonS3Settings settings = Provider.Settings();
    // Just the SOAP address is replaced. Fetch copies the provider's settings and goes by REST, so
    // it still reaches the real test server.
    settings.SoapEndpoint = broken.BaseUrl() + "/soap";
    Provider.SetSettings(settings);

    Provider.RunCleanUp();

    ASSERT_EQ(User.Shown.size(), 1u);
    // The answer has no SOAP fault to quote, so the HTTP status line serves as the reason.
    EXPECT_EQ(User.Shown[0].Message, "Clean Up S3 Documents: the listing of bucket \"" + std::string(LegacyBucket) +
                                         "\" failed: HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R1}"), "one");
    // Its moved copy makes this the object that a normal run deletes, so it would be the first
    // loss if a run went on after a failed listing.
    EXPECT_EQ(Fetch(LegacyBucket, "ulb-document-revisions/{R6}"), "six, old");
    EXPECT_EQ(Fetch(Bucket, "ws1/{R1}"), "<missing>");
    // Neither file may exist: an empty contents file would look like the record of an empty
    // bucket.
    EXPECT_FALSE(FileExists(LogPath()));
    EXPECT_FALSE(FileExists(ContentsPath()));
}

}  // namespace
}  // namespace velmora
