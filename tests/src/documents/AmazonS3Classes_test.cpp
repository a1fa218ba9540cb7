/*
 * Checks the S3 helper layer at two levels: plain string functions on keys, and stored objects
 * that tie a bucket, a key and a stream together under an account's settings. The object tests go
 * from construction without a network, through opening local files, to an upload and download
 * against a local S3 server whose request log shows what was sent. The last test fills a bucket's
 * object map by hand to pin its order and its lookup.
 */
#include "src/documents/AmazonS3Classes.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace velmora {
namespace {

using test::TS3TestServer;
using test::TTempFolder;

TEST(AmazonS3Keys, JoinsPrefixesAndFindsNamesAndFolderMarkers) {
    // An empty prefix adds no slash, and one that already ends in a slash gets no second, so "ws"
    // and "ws/" give the same key.
    EXPECT_EQ(JoinKeyPrefix("", "{GUID}"), "{GUID}");
    EXPECT_EQ(JoinKeyPrefix("ws", "{GUID}"), "ws/{GUID}");
    EXPECT_EQ(JoinKeyPrefix("ws/", "{GUID}"), "ws/{GUID}");

    // The marker suffix is matched in any letter case, but it needs its underscore: "_$folder$" is
    // a marker with an empty name, while a bare "$folder$" is an ordinary name. A key ending in a
    // slash is no marker and has an empty name part.
    const struct {
        const char* Key;
        bool Folder;
        const char* Name;  // KeyNamePart, or FolderNameFromKey for a folder marker
    } cases[] = {
        {"ws/doc.txt", false, "doc.txt"},
        {"doc.txt", false, "doc.txt"},
        {"a\\b:c", false, "c"},
        {"ws/", false, ""},
        {"ws/Sub_$folder$", true, "Sub"},
        {"ws/Sub_$FOLDER$", true, "Sub"},
        {"top_$Folder$", true, "top"},
        {"_$folder$", true, ""},
        {"$folder$", false, "$folder$"},
        {"ws/folder", false, "folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFolderKey(c.Key), c.Folder) << c.Key;
        EXPECT_EQ(c.Folder ? FolderNameFromKey(c.Key) : KeyNamePart(c.Key), c.Name) << c.Key;
    }
}

TEST(NewStoredObject, KeysTheObjectUnderTheAccountsPrefix) {
    EXPECT_EQ(NewStoredObject(nullptr, "b", "n", std::make_unique<TStringStream>("x"), "k"), nullptr);
    TAmazonAccount account;
    account.KeyPrefix = "ulb-document-revisions";
    auto object = NewStoredObject(&account, "bucket", "Name", std::make_unique<TStringStream>("x"), "{GUID}");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Key, "ulb-document-revisions/{GUID}");
    EXPECT_EQ(object->BucketName, "bucket");
    EXPECT_EQ(object->Name, "Name");
    EXPECT_EQ(object->Kind, okFile);
    // Dates count in days, so 1.0 / 24 allows one hour around the current time.
    EXPECT_LT(std::fabs(object->LastModified - Now()), 1.0 / 24);
    ASSERT_NE(object->Stream, nullptr);
    EXPECT_EQ(object->GetLastError(), "");
}

TEST(OpenStoredObject, MakesTheFolderAndOpensTheFile) {
    TTempFolder folder;
    TAmazonAccount account;
    // The folders a and b do not exist yet and are made on the way. The object's name drops the
    // extension, and the key stays bare because this account has no prefix.
    auto object = OpenStoredObject(&account, "b", folder.File("a/b/Report [A].pdf"), fmCreate, "{GUID}");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name, "Report [A]");
    EXPECT_EQ(object->Key, "{GUID}");
    EXPECT_TRUE(std::filesystem::exists(folder.File("a/b/Report [A].pdf")));

    // "plain" exists as a file, so no folder can be made there and the result is null. A file that
    // cannot be opened for reading throws instead, so callers meet two forms of failure.
    TTempFolder::Write(folder.File("plain"), "a file, not a folder");
    EXPECT_EQ(OpenStoredObject(&account, "b", folder.File("plain/x.txt"), fmCreate, "k"), nullptr);
    EXPECT_THROW(OpenStoredObject(&account, "b", folder.File("missing.txt"), fmOpenRead, "k"), EFOpenError);
}

TEST(TAmazonStoredObject, PutsAndGetsItsStreamWithTheAccountsCannedAccess) {
    TS3TestServer server;
    TTempFolder folder;
    TAmazonAccount account;
    account.AccessKeyId = TS3TestServer::AccessKeyId;
    account.SecretKey = TS3TestServer::SecretKey;
    account.KeyPrefix = "ws";
    account.Settings.RestEndpoint = server.RestEndpoint();

    TTempFolder::Write(folder.File("up.bin"), "uploaded bytes");
    auto up = OpenStoredObject(&account, "velmora-test", folder.File("up.bin"), fmOpenRead, "{GUID}");
    ASSERT_NE(up, nullptr);
    TDateTime date = 0;
    ASSERT_TRUE(up->Put(account, date)) << up->GetLastError();
    EXPECT_EQ(up->LastModified, date);
    EXPECT_GT(date, 0);

    auto down = OpenStoredObject(&account, "velmora-test", folder.File("down.bin"), fmCreate, "{GUID}");
    ASSERT_NE(down, nullptr);
    TDateTime modified = 0;
    ASSERT_TRUE(down->Get(account, modified)) << down->GetLastError();
    // The object owns its stream; letting go of it closes the file before the bytes are read back
    // by path.
    down.reset();
    EXPECT_EQ(TTempFolder::Read(folder.File("down.bin")), "uploaded bytes");

    const auto log = server.Log();
    ASSERT_FALSE(log.empty());
    // The whole key is one encoded path segment: its slash travels as %2F and its braces as %7B
    // and %7D.
    EXPECT_EQ(log[0].Url, "/velmora%2Dtest/ws%2F%7BGUID%7D");
    EXPECT_EQ(log[0].Header("x-amz-acl"), "private");

    auto missing = NewStoredObject(&account, "velmora-test", "m", std::make_unique<TStringStream>(), "none");
    EXPECT_FALSE(missing->Get(account, modified));
    EXPECT_EQ(missing->GetLastError().rfind("NoSuchKey: ", 0), 0u) << missing->GetLastError();
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(TAmazonBucket, KeepsKeysInLetterOrderWithCaseDecidingLastAndFindsThemExactly) {
    TAmazonBucket bucket("b");
    // "ws/a" comes twice, and the second adds nothing: five keys give four objects.
    for (const char* key : {"ws/B", "ws/b", "ws/A", "ws/a", "ws/a"}) {
        auto object = std::make_unique<TAmazonStoredObject>();
        object->Key = key;
        bucket.Objects.emplace(key, std::move(object));
    }
    std::vector<std::string> keys;
    for (int i = 0; i < bucket.Count(); ++i) keys.push_back(bucket.GetObject(i)->Key);
    // Plain byte order would put "ws/A" and "ws/B" first; here the letter decides and case breaks
    // the tie, lower before upper.
    EXPECT_EQ(keys, (std::vector<std::string>{"ws/a", "ws/A", "ws/b", "ws/B"}));
    EXPECT_EQ(bucket.GetObject(4), nullptr);
    EXPECT_EQ(bucket.GetObject(-1), nullptr);
    ASSERT_NE(bucket.FindObject("ws/B"), nullptr);
    EXPECT_EQ(bucket.FindObject("ws/B")->Key, "ws/B");
    EXPECT_EQ(bucket.FindObject("WS/B"), nullptr);
}

}  // namespace
}  // namespace velmora
