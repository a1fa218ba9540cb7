// The S3 server a CTest run shares among the suites that take it (tests/support/shared-s3server.sh):
// its start, its stop and its end with the run, and the tests' servers on it (TS3TestServer), each
// with a bucket of its own whose data and requests no other sees, or a server of their own where
// the shared one is missing or refuses.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::TS3ServerOptions;
using test::TS3TestServer;
using test::TTempFolder;

std::string Script() { return test::SourceDir() + "/tests/support/shared-s3server.sh"; }

// The run of the script in Folder's environment with the test's keys; the script's parent, the
// run it serves, is this process.
test::TProgramRun RunScript(const TTempFolder& folder, const std::string& command, const std::string& shared) {
    std::vector<std::string> variables{test::S3ServerKeysVariable(), "PATH=" + std::string(std::getenv("PATH"))};
    std::vector<char*> environment;
    for (std::string& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    return test::RunCommandIn({"/bin/sh", Script(), command, shared}, folder, environment.data(),
                              std::chrono::seconds(150));
}

// Sets the variable for the test's time.
class TVariableSet {
public:
    TVariableSet(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~TVariableSet() {
        if (FOld) ::setenv(FName, FOld->c_str(), 1);
        else ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

bool Runs(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// The processes whose parent is Pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid: the command may hold spaces and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid) children.push_back(pid_t(std::stoi(name)));
    }
    return children;
}

// Whether the process is the node of tools/s3server/server.js.
bool IsServer(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return arguments.find("tools/s3server/server.js") != std::string::npos;
}

// The answer of the server on Port to a signed REST request.
test::TRawAnswer Rest(int port, const std::string& method, const std::string& path, const std::string& body = "") {
    return test::ExchangeRaw(port, test::SignedRequest(method, path, path, body));
}

// The answer to a SOAP ListBucket of Bucket, signed with the test's keys.
test::TRawAnswer SoapListBucket(int port, const std::string& bucket) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const std::string signature = test::SignatureV2(std::string("AmazonS3ListBucket") + stamp, TS3TestServer::SecretKey);
    const std::string envelope =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<ListBucket xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Bucket>" + bucket + "</Bucket><AWSAccessKeyId>" +
        TS3TestServer::AccessKeyId + "</AWSAccessKeyId><Timestamp>" + stamp + "</Timestamp><Signature>" + signature +
        "</Signature></ListBucket></s:Body></s:Envelope>";
    return test::ExchangeRaw(port, "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                                   "Content-Length: " + std::to_string(envelope.size()) + "\r\n\r\n" + envelope);
}

// Each logged request as "METHOD URL", a SOAP request's as "SOAP OPERATION BUCKET".
std::vector<std::string> Requests(const TS3TestServer& server) {
    std::vector<std::string> requests;
    for (const test::TLoggedRequest& r : server.Log())
        requests.push_back(r.Operation.empty() ? r.Method + " " + r.Url : "SOAP " + r.Operation + " " + r.Params.at("Bucket"));
    return requests;
}

// The bytes of the files that hold objects in Folder.
std::vector<std::string> StoredBytes(const std::string& folder) {
    std::vector<std::string> bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().ends_with("._S3rver_object"))
            bytes.push_back(TTempFolder::Read(entry.path().string()));
    return bytes;
}

const TS3ServerOptions Sharing = test::SharableOptions();

// A shared server started for the test, as the run's Start entry starts it, and stopped after it.
class SharedS3ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const test::TProgramRun run = RunScript(Folder, "start", Shared);
        ASSERT_EQ(0, run.Exit) << run.Out << run.Err;
        std::ifstream in(Shared + "/port");
        ASSERT_TRUE(in >> Port) << run.Out;
    }
    void TearDown() override {
        const test::TProgramRun run = RunScript(Folder, "stop", Shared);
        EXPECT_EQ(0, run.Exit) << run.Out << run.Err;
    }
    pid_t Keeper() const {
        std::ifstream in(Shared + "/keeper.pid");
        pid_t pid = -1;
        in >> pid;
        return pid;
    }
    // The keeper's node.
    pid_t ServerOf(pid_t keeper) const {
        for (pid_t child : ChildrenOf(keeper))
            if (IsServer(child)) return child;
        return -1;
    }

    TTempFolder Folder;
    const std::string Shared = Folder.File("shared");
    int Port = 0;
};

TEST_F(SharedS3ServerTest, EachTestOnTheSharedServerSeesOnlyItsOwnBucket) {
    TVariableSet told(test::SharedS3ServerVariable, Shared);
    TS3TestServer one(Sharing), other(Sharing);
    ASSERT_TRUE(one.Shared());
    ASSERT_TRUE(other.Shared());
    EXPECT_EQ(Port, one.Port());
    EXPECT_EQ(Port, other.Port());
    const std::regex named("velmora-test-" + std::to_string(::getpid()) + "-[0-9]+");
    EXPECT_TRUE(std::regex_match(one.Bucket(), named)) << one.Bucket();
    EXPECT_TRUE(std::regex_match(other.Bucket(), named)) << other.Bucket();
    ASSERT_NE(one.Bucket(), other.Bucket());

    const std::string a = "/" + one.Bucket() + "/doc", b = "/" + other.Bucket() + "/doc";
    EXPECT_EQ(200, Rest(Port, "PUT", a, "one's bytes").Status);
    EXPECT_EQ(200, Rest(Port, "PUT", b, "the other's bytes").Status);
    // The client escapes what it may in the path.
    std::string escaped = "/" + one.Bucket() + "/doc";
    for (size_t at; (at = escaped.find('-')) != std::string::npos;) escaped.replace(at, 1, "%2D");
    EXPECT_EQ("one's bytes", Rest(Port, "GET", escaped).Body);
    EXPECT_EQ(200, SoapListBucket(Port, other.Bucket()).Status);
    // A request of no bucket (the service's listing) is no test's.
    EXPECT_EQ(200, Rest(Port, "GET", "/").Status);

    EXPECT_EQ((std::vector<std::string>{"PUT " + a, "GET " + escaped}), Requests(one));
    EXPECT_EQ((std::vector<std::string>{"PUT " + b, "SOAP ListBucket " + other.Bucket()}), Requests(other));
    EXPECT_EQ(std::vector<std::string>{"one's bytes"}, StoredBytes(one.BucketFolder()));
    EXPECT_EQ(std::vector<std::string>{"the other's bytes"}, StoredBytes(other.BucketFolder()));
    EXPECT_THROW(one.StoreFolder(), std::logic_error);

    // Another test's request half written at the log's end is not read (nor taken for one's).
    std::ofstream(Shared + "/requests.log", std::ios::app) << "{\"method\":\"DELETE\",\"url\":\"" << a;
    EXPECT_EQ((std::vector<std::string>{"PUT " + a, "GET " + escaped}), Requests(one));
}

// A bucket of the name a test would take, left by an ended process that had this one's id, is
// not taken: the test makes the next.
TEST_F(SharedS3ServerTest, ABucketLeftUnderTheNextNameIsPassedOver) {
    TVariableSet told(test::SharedS3ServerVariable, Shared);
    TS3TestServer first(Sharing);
    ASSERT_TRUE(first.Shared());
    const std::string stem = first.Bucket().substr(0, first.Bucket().rfind('-') + 1);
    const int number = std::stoi(first.Bucket().substr(stem.size()));
    for (int n = number + 1; n <= number + 2; ++n) {
        ASSERT_EQ(200, Rest(Port, "PUT", "/" + stem + std::to_string(n)).Status);
        ASSERT_EQ(200, Rest(Port, "PUT", "/" + stem + std::to_string(n) + "/doc", "left").Status);
    }
    TS3TestServer next(Sharing);
    ASSERT_TRUE(next.Shared());
    EXPECT_EQ(stem + std::to_string(number + 3), next.Bucket());
    EXPECT_EQ(std::vector<std::string>{}, StoredBytes(next.BucketFolder()));
    EXPECT_EQ(std::vector<std::string>{}, Requests(next));
}

// Options the shared server does not run with, or a test that does not allow it, get a server of
// their own, with their own bucket name, beside a shared server that runs.
TEST_F(SharedS3ServerTest, ATestThatCannotShareStartsItsOwn) {
    TVariableSet told(test::SharedS3ServerVariable, Shared);
    const struct {
        const char* Name;
        void (*Change)(TS3ServerOptions& Options);
    } cases[] = {
        {"not allowed", [](TS3ServerOptions& o) { o.MayShare = false; }},
        {"a page size of its own", [](TS3ServerOptions& o) { o.PageSize = 2; }},
        {"no NextMarker", [](TS3ServerOptions& o) { o.NextMarker = false; }},
        {"extra keys", [](TS3ServerOptions& o) { o.ExtraKeys = {{"AKIDOTHER", "other secret"}}; }},
        {"two buckets", [](TS3ServerOptions& o) { o.Buckets.push_back("second"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TS3ServerOptions options = test::SharableOptions();
        c.Change(options);
        TS3TestServer server(options);
        EXPECT_FALSE(server.Shared());
        EXPECT_NE(Port, server.Port());
        EXPECT_EQ("velmora-test", server.Bucket());
        EXPECT_EQ(200, Rest(server.Port(), "PUT", "/velmora-test/doc", "own").Status);
        EXPECT_EQ(std::vector<std::string>{"own"}, StoredBytes(server.BucketFolder()));
        EXPECT_EQ(server.StoreFolder() + "/store/velmora-test", server.BucketFolder());
    }
}

// The stop ends the keeper and its server; a start ends what an earlier run left (a ctest ended
// by Ctrl+C runs no stop).
TEST_F(SharedS3ServerTest, AStopOrTheNextStartEndsTheServer) {
    const pid_t keeper = Keeper(), server = ServerOf(keeper);
    ASSERT_TRUE(Runs(keeper));
    ASSERT_TRUE(Runs(server));
    const test::TProgramRun again = RunScript(Folder, "start", Shared);
    ASSERT_EQ(0, again.Exit) << again.Out << again.Err;
    EXPECT_FALSE(Runs(keeper));
    EXPECT_FALSE(Runs(server));
    const pid_t next = Keeper(), nextServer = ServerOf(next);
    ASSERT_TRUE(Runs(nextServer));
    std::ifstream in(Shared + "/port");
    ASSERT_TRUE(in >> Port);
    EXPECT_EQ(200, Rest(Port, "PUT", "/after-restart").Status);
    const test::TProgramRun stop = RunScript(Folder, "stop", Shared);
    ASSERT_EQ(0, stop.Exit) << stop.Out << stop.Err;
    EXPECT_FALSE(Runs(next));
    EXPECT_FALSE(Runs(nextServer));
    EXPECT_EQ(0, Rest(Port, "GET", "/").Status) << "nothing answers";
    EXPECT_FALSE(std::filesystem::exists(Shared + "/port"));
}

// The run that started the server ends without stopping it: the server ends with it.
TEST(SharedS3Server, EndsWithTheRunThatStartedIt) {
    TTempFolder folder;
    const std::string shared = folder.File("shared");
    std::vector<std::string> variables{test::S3ServerKeysVariable(), "PATH=" + std::string(std::getenv("PATH"))};
    std::vector<char*> environment;
    for (std::string& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    // The shell is the run: it starts the server, names its keeper and ends.
    const test::TProgramRun run = test::RunCommandIn(
        {"/bin/sh", "-c", "sh \"$0\" start \"$1\" >/dev/null || exit 1; cat \"$1/keeper.pid\"", Script(), shared}, folder,
        environment.data(), std::chrono::seconds(150));
    ASSERT_EQ(0, run.Exit) << run.Err;
    const pid_t keeper = std::stoi(run.Out);
    int port = 0;
    std::ifstream(shared + "/port") >> port;
    ASSERT_NE(0, port);
    EXPECT_TRUE(test::WaitUntil([&] { return !Runs(keeper); }, std::chrono::seconds(10)));
    EXPECT_EQ(0, Rest(port, "GET", "/").Status) << "nothing answers";
    if (Runs(keeper)) ::kill(keeper, SIGTERM);
}

// Where the variable names a folder with no server, or a server that refuses the bucket, the test
// starts one of its own, as a program run by hand does.
TEST(SharedS3Server, AMissingOrRefusingServerLeavesTheTestWithItsOwn) {
    TTempFolder folder;
    const std::string denied = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>";
    test::TCannedHttpServer refusing("HTTP/1.1 403 Forbidden\r\nContent-Type: application/xml\r\nConnection: close\r\n"
                                     "Content-Length: " + std::to_string(denied.size()) + "\r\n\r\n" + denied);
    const std::string refusingFolder = folder.File("refusing");
    std::filesystem::create_directories(refusingFolder);
    TTempFolder::Write(refusingFolder + "/port", refusing.BaseUrl().substr(refusing.BaseUrl().rfind(':') + 1) + "\n");
    const struct {
        const char* Name;
        std::string Folder;
    } cases[] = {
        {"no folder", folder.File("none")},
        {"no port", folder.Path().string()},
        {"refused", refusingFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVariableSet told(test::SharedS3ServerVariable, c.Folder);
        TS3TestServer server(Sharing);
        EXPECT_FALSE(server.Shared());
        EXPECT_EQ("velmora-test", server.Bucket());
        EXPECT_EQ(200, Rest(server.Port(), "PUT", "/velmora-test/doc", "own").Status);
        EXPECT_EQ(std::vector<std::string>{"own"}, StoredBytes(server.BucketFolder()));
        EXPECT_EQ(std::vector<std::string>{"PUT /velmora-test/doc"}, Requests(server));
    }
}

}  // namespace
}  // namespace velmora
