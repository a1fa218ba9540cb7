// What may stand in the local S3 server's data folder under the names of its own files and folders
// without being what the server makes there (a FIFO, a link to a file or a folder outside, a device,
// a folder where a file goes, a file where a folder goes), found at start or put there while it
// serves: the server listens, nothing outside the data folder is read, written or removed, nothing
// planted is removed, a GET and every listing agree on whether an object stands, what the server
// passes over is named in its log, and TERM ends it.
#include "tests/support/BuildPaths.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3Requests.h"
#include "tests/support/S3StoredObjects.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the tools' tests are compiled in batches, several files at once.
namespace velmora::s3server_standins {
namespace {

using test::Element;
using test::Elements;
using test::Md5Hex;
using test::SendSigned;
using test::TRawAnswer;
using test::TTempFolder;
using test::XmlText;
namespace fs = std::filesystem;

constexpr const char* Bucket = "velmora-test";
// A bucket no --bucket names: found in the data folder at start, or asked for by requests.
constexpr const char* Spare = "spare-bucket";
// An upload in progress of the key "victim" with its part 1, as the server keeps one.
constexpr const char* UploadId = "0123456789abcdef0123456789abcdef";
// A body a stopped server was receiving for an upload's part 1.
constexpr const char* PartLeft = "1.part-0123456789abcdef";
constexpr const char* Planted = "not the server's";

const std::string OldBody = "the old body", NewBody = "the new body!", Part = "the first part", Neighbour = "the neighbour's body";

enum class TKind { Fifo, LinkToFile, LinkToFolder, Device, Folder, File };
enum class TWhen { AtStart, InRequests };
enum class TPlace {
    ObjectKey,        // the key file beside an object's body
    CommittedFile,    // one of the files (File) of a version of "victim" a stopped server committed
    CommittedFolder,  // that version's folder itself
    BucketFolder,     // a bucket's folder
    Uploads,          // the bucket's folder of uploads
    UploadFolder,     // an upload's folder
    UploadFile,       // one of an upload's files (File)
    Config,           // the file of a bucket's configuration (File), which the server never makes
};

struct TStandInCase {
    const char* What;
    TPlace Place;
    const char* File;
    TKind Kind;
    TWhen When;
};

std::string ObjectPath(const std::string& bucket, const std::string& key) { return "/" + bucket + "/" + key; }

// What stands under Root, each path with its kind and a regular file's bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        const std::string name = fs::relative(entry.path(), root).string();
        if (fs::is_symlink(status)) found[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status)) found[name] = "folder";
        else if (fs::is_regular_file(status)) found[name] = "file: " + TTempFolder::Read(entry.path().string());
        else found[name] = "other";
    }
    return found;
}

// Outside the data folder: a file, and a folder holding what each of the server's folders holds
// (an object's files, a version's, an upload's, a body being received), for links to lead to.
void MakeOutside(const fs::path& outside) {
    fs::create_directories(outside / "folder" / UploadId);
    TTempFolder::Write((outside / "file.txt").string(), Planted);
    test::WriteS3Objects(outside.string(), "folder", {{"victim", "an outside body"}});
    for (const fs::path& at : {outside / "folder", outside / "folder" / UploadId}) {
        TTempFolder::Write((at / "key").string(), "victim");
        TTempFolder::Write((at / "metadata").string(), "{}");
        TTempFolder::Write((at / "1").string(), "an outside part");
        TTempFolder::Write((at / PartLeft).string(), "an outside body being received");
    }
    for (const std::string name : {"object", "object.md5", "metadata.json"}) {
        TTempFolder::Write((outside / "folder" / name).string(), "an outside version's " + name);
    }
}

fs::path UploadsFolder(const fs::path& data) { return data / Bucket / "._S3rver_uploads"; }
fs::path CommittedFolder(const fs::path& data) { return data / Bucket / (test::S3KeyHash("victim") + "._S3rver_committed"); }

// A version of "victim" committed, whose files are all still in its folder, completing the upload.
void MakeCommitted(const fs::path& data) {
    const fs::path at = CommittedFolder(data);
    fs::create_directory(at);
    TTempFolder::Write((at / "object").string(), NewBody);
    TTempFolder::Write((at / "object.md5").string(), Md5Hex(NewBody));
    TTempFolder::Write((at / "metadata.json").string(), "{\n  \"content-type\": \"text/new\"\n}");
    TTempFolder::Write((at / "key").string(), "victim");
    TTempFolder::Write((at / "upload").string(), UploadId);
}

fs::path Target(const TStandInCase& c, const fs::path& data) {
    switch (c.Place) {
    case TPlace::ObjectKey: return test::S3ObjectFile(data.string(), Bucket, "victim", "key");
    case TPlace::CommittedFile: return CommittedFolder(data) / c.File;
    case TPlace::CommittedFolder: return CommittedFolder(data);
    case TPlace::BucketFolder: return data / Spare;
    case TPlace::Uploads: return UploadsFolder(data);
    case TPlace::UploadFolder: return UploadsFolder(data) / UploadId;
    case TPlace::UploadFile: return UploadsFolder(data) / UploadId / c.File;
    case TPlace::Config: return data / Bucket / (std::string("._S3rver_") + c.File);
    }
    return {};
}

// Puts Kind at Target in place of what is there: empty, or why it cannot be made here.
std::string Plant(const fs::path& target, TKind kind, const fs::path& outside) {
    std::error_code ec;
    fs::remove_all(target, ec);
    switch (kind) {
    case TKind::Fifo:
        if (::mkfifo(target.c_str(), 0600) != 0) return "cannot make a FIFO";
        break;
    case TKind::LinkToFile: fs::create_symlink(outside / "file.txt", target); break;
    case TKind::LinkToFolder: fs::create_directory_symlink(outside / "folder", target); break;
    case TKind::Device: return test::MakeDeviceNode(target.string(), test::TDevice::Zero);
    case TKind::Folder:
        fs::create_directory(target);
        TTempFolder::Write((target / "inner").string(), Planted);
        break;
    case TKind::File: TTempFolder::Write(target.string(), Planted); break;
    }
    return "";
}

// Whether what was planted still stands somewhere in the data folder (where it was, or set aside).
bool Kept(const fs::path& data, TKind kind, const fs::path& outside) {
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        switch (kind) {
        case TKind::Fifo:
            if (fs::is_fifo(status)) return true;
            break;
        case TKind::LinkToFile:
            if (fs::is_symlink(status) && fs::read_symlink(entry.path()) == outside / "file.txt") return true;
            break;
        case TKind::LinkToFolder:
            if (fs::is_symlink(status) && fs::read_symlink(entry.path()) == outside / "folder") return true;
            break;
        case TKind::Device:
            if (fs::is_character_file(status)) return true;
            break;
        case TKind::Folder:
        case TKind::File:
            if (fs::is_regular_file(status) && TTempFolder::Read(entry.path().string()) == Planted) return true;
            break;
        }
    }
    return false;
}

// How the server's log names what it found.
const char* KindWord(TKind kind) {
    switch (kind) {
    case TKind::Fifo: return "a FIFO";
    case TKind::LinkToFile:
    case TKind::LinkToFolder: return "a symbolic link";
    case TKind::Device: return "a device";
    case TKind::Folder: return "a folder";
    case TKind::File: return "a file";
    }
    return "";
}

std::string Describe(const TRawAnswer& answer) {
    return std::to_string(answer.Status) + (answer.ErrorCode().empty() ? "" : " " + answer.ErrorCode());
}

// The keys each listing of Bucket names (ListObjectsV2, GET Bucket, SOAP's ListBucket), each as
// "NAME: KEY KEY ..." or its failure.
std::vector<std::string> Listings(int port, const std::string& bucket) {
    const auto keys = [](const char* name, const TRawAnswer& answer) {
        std::string text = std::string(name) + ":";
        if (answer.Status != 200) return text + " answered " + std::to_string(answer.Status);
        for (const std::string& key : Elements(answer.Body, "Key")) text += " " + XmlText(key);
        return text;
    };
    const std::string stamp = test::SoapTimestampNow();
    const std::string soap =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soapenv:Body><ListBucket xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Bucket>" +
        bucket + "</Bucket><AWSAccessKeyId>" + test::TS3TestServer::AccessKeyId + "</AWSAccessKeyId><Timestamp>" + stamp +
        "</Timestamp><Signature>" + test::SignatureV2("AmazonS3ListBucket" + stamp, test::TS3TestServer::SecretKey) +
        "</Signature></ListBucket></soapenv:Body></soapenv:Envelope>";
    return {keys("ListObjectsV2", SendSigned(port, "GET", "/" + bucket, "list-type=2")),
            keys("GET Bucket", SendSigned(port, "GET", "/" + bucket)),
            keys("ListBucket", test::ExchangeRaw(port, "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                                       "SOAPAction: \"\"\r\nConnection: close\r\nContent-Length: " +
                                                           std::to_string(soap.size()) + "\r\n\r\n" + soap))};
}

std::vector<std::string> Listed(const std::string& keys) {
    return {"ListObjectsV2:" + keys, "GET Bucket:" + keys, "ListBucket:" + keys};
}

// Whether "victim" stands with Body (its GET, and every listing with its ETag and size), or, when
// Body is empty, fails as S3 fails (Status) and no listing names it. Empty when it does.
std::string VictimMismatch(int port, int status, const std::string& body) {
    const TRawAnswer got = SendSigned(port, "GET", ObjectPath(Bucket, "victim"));
    const TRawAnswer head = SendSigned(port, "HEAD", ObjectPath(Bucket, "victim"));
    std::string why;
    if (got.Status != status || head.Status != status) why += "GET " + Describe(got) + ", HEAD " + std::to_string(head.Status) + "; ";
    if (status == 200 && (got.Body != body || got.Header("ETag") != "\"" + Md5Hex(body) + "\"")) {
        why += "GET gave \"" + got.Body + "\" " + got.Header("ETag") + "; ";
    }
    const std::vector<std::string> listings = Listings(port, Bucket);
    if (listings != Listed(status == 200 ? " neighbour victim" : " neighbour")) {
        for (const std::string& listing : listings) why += listing + "; ";
    }
    if (status == 200) {
        const TRawAnswer page = SendSigned(port, "GET", std::string("/") + Bucket, "list-type=2&prefix=victim");
        if (XmlText(Element(page.Body, "ETag")) != "\"" + Md5Hex(body) + "\"" || Element(page.Body, "Size") != std::to_string(body.size())) {
            why += "listed as " + page.Body;
        }
    }
    return why;
}

std::string Completion(const std::string& part) {
    return "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"" + Md5Hex(part) +
           "\"</ETag></Part></CompleteMultipartUpload>";
}

// The uploads the bucket lists in progress, by id.
std::vector<std::string> UploadsListed(int port) {
    const TRawAnswer answer = SendSigned(port, "GET", std::string("/") + Bucket, "uploads");
    EXPECT_EQ(200, answer.Status) << answer.Body;
    return Elements(answer.Body, "UploadId");
}

// The hand-made upload of "victim" is not one: no request reaches anything through it.
void ExpectNoSuchUpload(int port) {
    const std::string upload = std::string("uploadId=") + UploadId;
    EXPECT_EQ(std::vector<std::string>{}, UploadsListed(port));
    EXPECT_EQ("404 NoSuchUpload", Describe(SendSigned(port, "GET", ObjectPath(Bucket, "victim"), upload)));
    EXPECT_EQ("404 NoSuchUpload", Describe(SendSigned(port, "PUT", ObjectPath(Bucket, "victim"), "partNumber=2&" + upload, {}, "a part")));
    EXPECT_EQ("404 NoSuchUpload", Describe(SendSigned(port, "POST", ObjectPath(Bucket, "victim"), upload, {}, Completion(Part))));
    EXPECT_EQ("404 NoSuchUpload", Describe(SendSigned(port, "DELETE", ObjectPath(Bucket, "victim"), upload)));
}

// A new upload of "victim" begun, given a part and completed: the object is that part.
void ExpectANewUploadCompletes(int port) {
    const TRawAnswer started = SendSigned(port, "POST", ObjectPath(Bucket, "victim"), "uploads");
    ASSERT_EQ(200, started.Status) << started.Body;
    const std::string id = Element(started.Body, "UploadId");
    EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(Bucket, "victim"), "partNumber=1&uploadId=" + id, {}, "a new part").Status);
    EXPECT_EQ("200", Describe(SendSigned(port, "POST", ObjectPath(Bucket, "victim"), "uploadId=" + id, {}, Completion("a new part"))));
    EXPECT_EQ("", VictimMismatch(port, 200, "a new part"));
}

class LocalS3ServerStandIns : public ::testing::TestWithParam<TStandInCase> {};

TEST_P(LocalS3ServerStandIns, AreNeitherFollowedNorRemovedAndStopNothing) {
    const TStandInCase& c = GetParam();
    TTempFolder folder;
    const fs::path root = fs::absolute(folder.Path());
    const fs::path data = root / "data", outside = root / "outside";
    const std::string errors = (root / "server.err").string();
    MakeOutside(outside);
    test::WriteS3Objects(data.string(), Bucket, {{"victim", OldBody}, {"neighbour", Neighbour}});
    fs::create_directories(UploadsFolder(data) / UploadId);
    TTempFolder::Write((UploadsFolder(data) / UploadId / "key").string(), "victim");
    TTempFolder::Write((UploadsFolder(data) / UploadId / "metadata").string(), "{}");
    TTempFolder::Write((UploadsFolder(data) / UploadId / "1").string(), Part);
    const bool committed = c.Place == TPlace::CommittedFile || c.Place == TPlace::CommittedFolder;
    const fs::path target = Target(c, data);
    if (c.When == TWhen::AtStart) {
        if (committed) MakeCommitted(data);
        const std::string why = Plant(target, c.Kind, outside);
        if (!why.empty()) GTEST_SKIP() << why;
    }
    const auto before = Snapshot(outside);
    test::TNodeServer server("server.js", {"--port", "0", "--directory", data.string(), "--bucket", Bucket}, {test::S3ServerKeysVariable()},
                             errors);
    const int port = server.Port();
    if (c.When == TWhen::InRequests) {
        if (committed) MakeCommitted(data);
        const std::string why = Plant(target, c.Kind, outside);
        if (!why.empty()) GTEST_SKIP() << why;
    }

    switch (c.Place) {
    case TPlace::ObjectKey:
        // The object is there and cannot be served: damaged, for its GET and its listings alike;
        // it is deleted and stored again as any other.
        EXPECT_EQ("", VictimMismatch(port, 500, ""));
        EXPECT_EQ(204, SendSigned(port, "DELETE", ObjectPath(Bucket, "victim")).Status);
        EXPECT_EQ("", VictimMismatch(port, 404, ""));
        EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(Bucket, "victim"), "", {}, NewBody).Status);
        EXPECT_EQ("", VictimMismatch(port, 200, NewBody));
        break;
    case TPlace::CommittedFile:
    case TPlace::CommittedFolder:
        if (c.When == TWhen::AtStart) {
            // Not a version the server committed: set aside, and the object stands as it was, its
            // upload in progress.
            EXPECT_EQ("", VictimMismatch(port, 200, OldBody));
            EXPECT_FALSE(fs::exists(fs::symlink_status(CommittedFolder(data))));
            EXPECT_EQ(std::vector<std::string>{UploadId}, UploadsListed(port));
        }
        // A PUT commits its own version where that stood.
        EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(Bucket, "victim"), "", {}, "a later body").Status);
        EXPECT_EQ("", VictimMismatch(port, 200, "a later body"));
        EXPECT_EQ(std::vector<std::string>{UploadId}, UploadsListed(port));
        break;
    case TPlace::BucketFolder: {
        const std::string spare = std::string("/") + Spare;
        EXPECT_EQ("404 NoSuchBucket", Describe(SendSigned(port, "GET", ObjectPath(Spare, "victim"))));
        EXPECT_EQ("404 NoSuchBucket", Describe(SendSigned(port, "PUT", ObjectPath(Spare, "new"), "", {}, NewBody)));
        EXPECT_EQ("404 NoSuchBucket", Describe(SendSigned(port, "POST", ObjectPath(Spare, "new"), "uploads")));
        EXPECT_EQ("404 NoSuchBucket", Describe(SendSigned(port, "GET", spare, "list-type=2")));
        EXPECT_EQ("404 NoSuchBucket", Describe(SendSigned(port, "GET", spare, "uploads")));
        EXPECT_EQ(std::vector<std::string>{Bucket}, Elements(SendSigned(port, "GET", "/", "", {}, "", "/").Body, "Name"));
        // A bucket is never made through it.
        EXPECT_EQ("500 InternalError", Describe(SendSigned(port, "PUT", spare)));
        EXPECT_EQ("404 NoSuchBucket", Describe(SendSigned(port, "PUT", ObjectPath(Spare, "new"), "", {}, NewBody)));
        EXPECT_EQ("", VictimMismatch(port, 200, OldBody));
        break;
    }
    case TPlace::Uploads:
        ExpectNoSuchUpload(port);
        // A new upload gets a folder of uploads of its own.
        ExpectANewUploadCompletes(port);
        break;
    case TPlace::UploadFolder:
        ExpectNoSuchUpload(port);
        EXPECT_EQ("", VictimMismatch(port, 200, OldBody));
        break;
    case TPlace::UploadFile: {
        const std::string file = c.File, upload = std::string("uploadId=") + UploadId;
        const TRawAnswer parts = SendSigned(port, "GET", ObjectPath(Bucket, "victim"), upload);
        const TRawAnswer complete = SendSigned(port, "POST", ObjectPath(Bucket, "victim"), upload, {}, Completion(Part));
        if (file == "key") {
            ExpectNoSuchUpload(port);
        } else if (file == "metadata") {
            // An upload whose metadata is not the server's cannot be completed: the server's failure.
            EXPECT_EQ(std::vector<std::string>{"1"}, Elements(parts.Body, "PartNumber")) << parts.Body;
            EXPECT_EQ("500 InternalError", Describe(complete));
            EXPECT_EQ("", VictimMismatch(port, 200, OldBody));
        } else if (file == "1") {
            // No part stands under its number.
            EXPECT_EQ(std::vector<std::string>{}, Elements(parts.Body, "PartNumber")) << parts.Body;
            EXPECT_EQ("400 InvalidPart", Describe(complete));
            EXPECT_EQ("", VictimMismatch(port, 200, OldBody));
        } else {
            // What stood at a body's name being received is not one: the upload's part is there.
            EXPECT_EQ(std::vector<std::string>{"1"}, Elements(parts.Body, "PartNumber")) << parts.Body;
            EXPECT_EQ("200", Describe(complete)) << complete.Body;
            EXPECT_EQ("", VictimMismatch(port, 200, Part));
        }
        break;
    }
    case TPlace::Config:
        // No configuration is read: every request on the bucket is served as without one.
        EXPECT_EQ("", VictimMismatch(port, 200, OldBody));
        EXPECT_EQ(200, SendSigned(port, "PUT", ObjectPath(Bucket, "victim"), "", {}, NewBody).Status);
        EXPECT_EQ("", VictimMismatch(port, 200, NewBody));
        break;
    }
    EXPECT_EQ(Neighbour, SendSigned(port, "GET", ObjectPath(Bucket, "neighbour")).Body);
    EXPECT_EQ(before, Snapshot(outside));
    EXPECT_TRUE(Kept(data, c.Kind, outside)) << "what was planted at " << target << " is gone";
    const std::string log = TTempFolder::Read(errors);
    if (c.Place != TPlace::Config) {
        EXPECT_NE(std::string::npos, log.find(target.filename().string())) << log;
        EXPECT_NE(std::string::npos, log.find(KindWord(c.Kind))) << log;
    }
    EXPECT_EQ(0, server.StopWithin(SIGTERM, std::chrono::seconds(30)));
}

constexpr TWhen Start = TWhen::AtStart, Requests = TWhen::InRequests;

INSTANTIATE_TEST_SUITE_P(
    , LocalS3ServerStandIns,
    ::testing::Values(
        TStandInCase{"KeyFifoAtStart", TPlace::ObjectKey, "", TKind::Fifo, Start},
        TStandInCase{"KeyLinkAtStart", TPlace::ObjectKey, "", TKind::LinkToFile, Start},
        TStandInCase{"KeyFolderAtStart", TPlace::ObjectKey, "", TKind::Folder, Start},
        TStandInCase{"KeyDeviceAtStart", TPlace::ObjectKey, "", TKind::Device, Start},
        TStandInCase{"KeyFifoInRequests", TPlace::ObjectKey, "", TKind::Fifo, Requests},
        TStandInCase{"KeyLinkInRequests", TPlace::ObjectKey, "", TKind::LinkToFile, Requests},
        TStandInCase{"CommittedKeyFifo", TPlace::CommittedFile, "key", TKind::Fifo, Start},
        TStandInCase{"CommittedKeyLink", TPlace::CommittedFile, "key", TKind::LinkToFile, Start},
        TStandInCase{"CommittedKeyFolder", TPlace::CommittedFile, "key", TKind::Folder, Start},
        TStandInCase{"CommittedKeyDevice", TPlace::CommittedFile, "key", TKind::Device, Start},
        TStandInCase{"CommittedUploadFifo", TPlace::CommittedFile, "upload", TKind::Fifo, Start},
        TStandInCase{"CommittedUploadLink", TPlace::CommittedFile, "upload", TKind::LinkToFile, Start},
        TStandInCase{"CommittedUploadFolder", TPlace::CommittedFile, "upload", TKind::Folder, Start},
        TStandInCase{"CommittedUploadDevice", TPlace::CommittedFile, "upload", TKind::Device, Start},
        TStandInCase{"CommittedBodyLink", TPlace::CommittedFile, "object", TKind::LinkToFile, Start},
        TStandInCase{"CommittedBodyFolder", TPlace::CommittedFile, "object", TKind::Folder, Start},
        TStandInCase{"CommittedMetadataFifo", TPlace::CommittedFile, "metadata.json", TKind::Fifo, Start},
        TStandInCase{"CommittedMd5Device", TPlace::CommittedFile, "object.md5", TKind::Device, Start},
        TStandInCase{"CommittedKeyFifoInRequests", TPlace::CommittedFile, "key", TKind::Fifo, Requests},
        TStandInCase{"CommittedFolderLinkAtStart", TPlace::CommittedFolder, "", TKind::LinkToFolder, Start},
        TStandInCase{"CommittedFolderFifoAtStart", TPlace::CommittedFolder, "", TKind::Fifo, Start},
        TStandInCase{"CommittedFolderDeviceAtStart", TPlace::CommittedFolder, "", TKind::Device, Start},
        TStandInCase{"CommittedFolderFileAtStart", TPlace::CommittedFolder, "", TKind::File, Start},
        TStandInCase{"CommittedFolderLinkInRequests", TPlace::CommittedFolder, "", TKind::LinkToFolder, Requests},
        TStandInCase{"CommittedFolderFileInRequests", TPlace::CommittedFolder, "", TKind::File, Requests},
        TStandInCase{"BucketLinkAtStart", TPlace::BucketFolder, "", TKind::LinkToFolder, Start},
        TStandInCase{"BucketLinkInRequests", TPlace::BucketFolder, "", TKind::LinkToFolder, Requests},
        TStandInCase{"BucketFifoAtStart", TPlace::BucketFolder, "", TKind::Fifo, Start},
        TStandInCase{"BucketDeviceInRequests", TPlace::BucketFolder, "", TKind::Device, Requests},
        TStandInCase{"BucketFileAtStart", TPlace::BucketFolder, "", TKind::File, Start},
        TStandInCase{"UploadsLinkAtStart", TPlace::Uploads, "", TKind::LinkToFolder, Start},
        TStandInCase{"UploadsLinkInRequests", TPlace::Uploads, "", TKind::LinkToFolder, Requests},
        TStandInCase{"UploadsFifoInRequests", TPlace::Uploads, "", TKind::Fifo, Requests},
        TStandInCase{"UploadsDeviceAtStart", TPlace::Uploads, "", TKind::Device, Start},
        TStandInCase{"UploadsFileAtStart", TPlace::Uploads, "", TKind::File, Start},
        TStandInCase{"UploadFolderLinkAtStart", TPlace::UploadFolder, "", TKind::LinkToFolder, Start},
        TStandInCase{"UploadFolderLinkInRequests", TPlace::UploadFolder, "", TKind::LinkToFolder, Requests},
        TStandInCase{"UploadFolderFifoAtStart", TPlace::UploadFolder, "", TKind::Fifo, Start},
        TStandInCase{"UploadFolderDeviceInRequests", TPlace::UploadFolder, "", TKind::Device, Requests},
        TStandInCase{"UploadKeyFifo", TPlace::UploadFile, "key", TKind::Fifo, Start},
        TStandInCase{"UploadKeyLink", TPlace::UploadFile, "key", TKind::LinkToFile, Start},
        TStandInCase{"UploadKeyDevice", TPlace::UploadFile, "key", TKind::Device, Requests},
        TStandInCase{"UploadKeyFolder", TPlace::UploadFile, "key", TKind::Folder, Start},
        TStandInCase{"UploadMetadataFifo", TPlace::UploadFile, "metadata", TKind::Fifo, Requests},
        TStandInCase{"UploadMetadataDevice", TPlace::UploadFile, "metadata", TKind::Device, Start},
        TStandInCase{"UploadPartFifo", TPlace::UploadFile, "1", TKind::Fifo, Requests},
        TStandInCase{"UploadPartLink", TPlace::UploadFile, "1", TKind::LinkToFile, Start},
        TStandInCase{"UploadBodyReceivedFolder", TPlace::UploadFile, PartLeft, TKind::Folder, Start},
        TStandInCase{"UploadBodyReceivedFifo", TPlace::UploadFile, PartLeft, TKind::Fifo, Start},
        TStandInCase{"UploadBodyReceivedLink", TPlace::UploadFile, PartLeft, TKind::LinkToFile, Start},
        TStandInCase{"CorsFifoAtStart", TPlace::Config, "cors.xml", TKind::Fifo, Start},
        TStandInCase{"CorsLinkAtStart", TPlace::Config, "cors.xml", TKind::LinkToFile, Start},
        TStandInCase{"CorsDeviceInRequests", TPlace::Config, "cors.xml", TKind::Device, Requests},
        TStandInCase{"WebsiteFifoInRequests", TPlace::Config, "website.xml", TKind::Fifo, Requests}),
    [](const ::testing::TestParamInfo<TStandInCase>& info) { return std::string(info.param.What); });

// A bucket --bucket names, where something else than a folder stands at its name (a link to a folder
// outside too): the start is refused, saying what stands there and what to do, and nothing
// outside changes.
struct TNamedBucketCase {
    const char* What;
    TKind Kind;
    const char* Said;
};

class LocalS3ServerStandInBucket : public ::testing::TestWithParam<TNamedBucketCase> {};

TEST_P(LocalS3ServerStandInBucket, NamedByTheCommandStopsTheStartSayingWhatItIs) {
    const TNamedBucketCase& c = GetParam();
    TTempFolder folder;
    const fs::path root = fs::absolute(folder.Path());
    const fs::path data = root / "data", outside = root / "outside";
    MakeOutside(outside);
    fs::create_directories(data);
    ASSERT_EQ("", Plant(data / Spare, c.Kind, outside));
    const auto before = Snapshot(outside);
    std::vector<std::string> variables{test::S3ServerKeysVariable()};
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    TTempFolder run;
    // Bounded: a server that starts runs until the deadline kills it; one refused ends at once.
    const test::TProgramRun started =
        test::RunCommandIn({"/usr/bin/env", "node", test::SourceDir() + "/tools/s3server/server.js", "--port", "0", "--directory",
                            data.string(), "--bucket", Spare},
                           run, envp.data(), std::chrono::milliseconds(120000));
    EXPECT_EQ(1, started.Exit) << started.Out << started.Err;
    EXPECT_NE(std::string::npos, started.Err.find("s3server: the bucket folder " + (data / Spare).string() + " " + c.Said +
                                                  "; the server never makes it so: remove it and start again"))
        << started.Err;
    EXPECT_EQ(std::string::npos, started.Out.find("listening on")) << started.Out;
    EXPECT_EQ(before, Snapshot(outside));
    EXPECT_TRUE(Kept(data, c.Kind, outside));
}

INSTANTIATE_TEST_SUITE_P(, LocalS3ServerStandInBucket,
                         ::testing::Values(TNamedBucketCase{"Link", TKind::LinkToFolder, "is a symbolic link"},
                                           TNamedBucketCase{"Fifo", TKind::Fifo, "is a FIFO"},
                                           TNamedBucketCase{"File", TKind::File, "is a file"}),
                         [](const ::testing::TestParamInfo<TNamedBucketCase>& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace velmora::s3server_standins
