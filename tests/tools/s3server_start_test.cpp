// How the local S3 server of tools/s3server starts on a data folder: it serves at once while it
// reads its buckets' keys, a listing waiting for its bucket's, and it holds the folder alone: a
// second server on it is refused, naming the one that holds it, before it changes anything there.
#include "tests/support/BuildPaths.h"
#include "tests/support/HasTools.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3Requests.h"
#include "tests/support/S3StoredObjects.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A namespace of its own: the tools' tests are compiled in batches, several files at once.
namespace velmora::s3server_start {
namespace {

using test::Elements;
using test::TRawAnswer;
using test::TS3TestServer;
using test::TTempFolder;
namespace fs = std::filesystem;

constexpr const char* Bucket = "velmora-test";

std::unique_ptr<test::TNodeServer> StartOn(const std::string& data) { return test::StartS3ServerOn(data, Bucket); }

// The request Method Path?Query with Body, signed as the server's clients sign it (a bucket as
// "/bucket/").
std::string Request(const std::string& method, const std::string& path, const std::string& query = "",
                    const std::string& body = "") {
    const std::string resource = std::count(path.begin(), path.end(), '/') == 1 ? path + "/" : path;
    return test::SignedRequest(method, path + (query.empty() ? "" : "?" + query), resource, body);
}

TRawAnswer Send(int port, const std::string& method, const std::string& key, const std::string& body = "") {
    return test::ExchangeRaw(port, Request(method, std::string("/") + Bucket + "/" + key, "", body));
}

// Text as a query value: all but letters, digits and "-._~" as %XX.
std::string QueryValue(const std::string& text) {
    std::string out;
    char hex[4];
    for (const unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("-._~", c)) {
            out += char(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Every key the bucket lists, page after page, in the order listed: by ListObjectsV2 (V2) with its
// continuation tokens, else by the first version with its markers. An answer that is not 200 ends
// the listing with a failure.
std::vector<std::string> ListedKeys(int port, bool v2, int maxKeys = 1000) {
    std::vector<std::string> keys;
    std::string next;
    for (bool first = true; first || !next.empty(); first = false) {
        std::string query = (v2 ? "list-type=2&" : "") + std::string("max-keys=") + std::to_string(maxKeys);
        if (!next.empty()) query += (v2 ? "&continuation-token=" : "&marker=") + QueryValue(next);
        const TRawAnswer page = test::ExchangeRaw(port, Request("GET", std::string("/") + Bucket, query));
        EXPECT_EQ(200, page.Status) << page.Body;
        if (page.Status != 200) break;
        const std::vector<std::string> listed = Elements(page.Body, "Key");
        keys.insert(keys.end(), listed.begin(), listed.end());
        const bool truncated = Elements(page.Body, "IsTruncated") == std::vector<std::string>{"true"};
        const std::vector<std::string> token = Elements(page.Body, "NextContinuationToken");
        next = !truncated ? "" : v2 ? (token.empty() ? "" : token[0]) : (listed.empty() ? "" : listed.back());
    }
    return keys;
}

// Bytes sent to 127.0.0.1:Port on a connection of its own, left open for more and the answer.
int SendOnly(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    EXPECT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    EXPECT_EQ(ssize_t(bytes.size()), send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    return fd;
}

// The bodies being received in the bucket's folder of Data.
std::vector<std::string> PartFiles(const std::string& data) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(data) / Bucket))
        if (e.path().filename().string().find(".part-") != std::string::npos) names.push_back(e.path().filename().string());
    return names;
}

// A PUT of Key whose body has half arrived: the server is receiving it.
struct THalfSentPut {
    std::string Rest;
    int Socket = -1;

    THalfSentPut(int port, const std::string& data, const std::string& key, const std::string& body) {
        const std::string request = Request("PUT", std::string("/") + Bucket + "/" + key, "", body);
        Rest = request.substr(request.size() - body.size() / 2);
        Socket = SendOnly(port, request.substr(0, request.size() - Rest.size()));
        EXPECT_TRUE(test::WaitUntil([&] { return !PartFiles(data).empty(); }, std::chrono::seconds(20)));
    }
    ~THalfSentPut() { close(Socket); }

    // The rest of the body, and the status of the answer.
    int Finish() {
        EXPECT_EQ(ssize_t(Rest.size()), send(Socket, Rest.data(), Rest.size(), MSG_NOSIGNAL));
        const std::string answer = test::ReadUntilClosed(Socket);
        return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    }
};

// A server started on Directory as a program run to its end (bounded: a server that starts
// runs until the deadline kills it; one refused ends at once, however long the bound).
test::TProgramRun RunServerOn(const std::string& directory, std::chrono::milliseconds deadline = std::chrono::milliseconds(15000)) {
    TTempFolder folder;
    std::vector<std::string> variables{test::S3ServerKeysVariable()};
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    return test::RunCommandIn({"/usr/bin/env", "node", test::SourceDir() + "/tools/s3server/server.js", "--port", "0",
                               "--directory", directory, "--bucket", Bucket},
                              folder, envp.data(), deadline);
}

// What a refused server says of the one holding the folder.
void ExpectRefusedNaming(const test::TProgramRun& run, const test::TNodeServer& holder) {
    EXPECT_EQ(1, run.Exit) << run.Out << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find("is in use by the server with process id " + std::to_string(holder.Pid()) +
                                              " on port " + std::to_string(holder.Port())))
        << run.Err;
    EXPECT_EQ(std::string::npos, run.Out.find("listening on")) << run.Out;
}

// Changes sent from the moment the server listens, while it reads a bucket of 4,000 objects (and,
// where key files would be, a FIFO and a link out of the folder, which name no key): each row's
// keys are listed once each while their objects stand and never once gone, by the first listing
// (sent at once too) as far as no change touched them, and by every listing after the changes, on
// this server and the next.
TEST(LocalS3ServerStart, EachKeyIsListedOnceWhateverChangesWhileTheIndexIsRead) {
    TTempFolder folder;
    const std::string data = folder.File("data");
    std::vector<std::pair<std::string, std::string>> stored;
    char name[32];
    for (int i = 0; i < 4000; ++i) {
        std::snprintf(name, sizeof name, "stored/%04d", i);
        stored.emplace_back(name, std::string("was ") + name);
    }
    test::WriteS3Objects(data, Bucket, stored);
    TTempFolder::Write(test::S3ObjectFile(data, Bucket, "fifo", "object"), "fifo");
    ASSERT_EQ(0, mkfifo(test::S3ObjectFile(data, Bucket, "fifo", "key").c_str(), 0600));
    // A key file that is a link out of the folder names no key either.
    TTempFolder::Write(test::S3ObjectFile(data, Bucket, "link", "object"), "link");
    TTempFolder::Write(folder.File("outside"), "read from outside");
    fs::create_symlink(folder.File("outside"), test::S3ObjectFile(data, Bucket, "link", "key"));
    const auto numbered = [](const std::string& prefix, int from, int to) {
        std::vector<std::string> keys;
        char text[32];
        for (int i = from; i < to; ++i) {
            std::snprintf(text, sizeof text, "%s%04d", prefix.c_str(), i);
            keys.push_back(text);
        }
        return keys;
    };
    struct TChange {
        const char* What;
        std::vector<std::string> Keys;
        std::vector<std::pair<const char*, int>> Requests;  // method and status, in order, per key
        bool Stands;
    };
    const std::vector<TChange> changes{
        {"PUTs of new keys", numbered("new/", 0, 150), {{"PUT", 200}}, true},
        {"PUTs over stored keys", numbered("stored/", 0, 150), {{"PUT", 200}}, true},
        {"DELETEs of stored keys", numbered("stored/", 150, 300), {{"DELETE", 204}}, false},
        {"a DELETE then a PUT of a stored key", numbered("stored/", 300, 400), {{"DELETE", 204}, {"PUT", 200}}, true},
        {"a PUT then a DELETE of a new key", numbered("gone/", 0, 100), {{"PUT", 200}, {"DELETE", 204}}, false},
        {"DELETEs of keys never stored", numbered("never/", 0, 100), {{"DELETE", 204}}, false},
    };
    std::map<std::string, bool> expected;  // key -> stands
    for (const auto& [key, body] : stored) expected[key] = true;
    for (const TChange& c : changes)
        for (const std::string& key : c.Keys) expected[key] = c.Stands;

    auto server = StartOn(data);
    const int port = server->Port();
    std::vector<std::string> firstListing;
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> failures(changes.size());
    threads.emplace_back([&] { firstListing = ListedKeys(port, true); });
    for (size_t row = 0; row < changes.size(); ++row) {
        threads.emplace_back([&, row] {
            for (const std::string& key : changes[row].Keys) {
                for (const auto& [method, status] : changes[row].Requests) {
                    const TRawAnswer answer = Send(port, method, key, std::string(method) == "PUT" ? "now " + key : "");
                    if (answer.Status != status) failures[row].push_back(std::string(method) + " " + key + ": " + std::to_string(answer.Status));
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();

    // As the first listing may have met them before or after their change.
    std::map<std::string, bool> untouched = expected;
    for (const TChange& c : changes)
        for (const std::string& key : c.Keys) untouched.erase(key);
    std::map<std::string, int> firstCounts;
    for (const std::string& key : firstListing) ++firstCounts[key];
    for (const auto& [key, count] : firstCounts) {
        EXPECT_TRUE(expected.count(key)) << key << " listed first and never stored";
        EXPECT_EQ(1, count) << key << " listed first " << count << " times";
    }
    for (const auto& [key, stands] : untouched) EXPECT_EQ(1, firstCounts.count(key)) << key << " not listed first";

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the server that took the changes" : "the next server on the folder");
        if (start == 1) {
            server.reset();
            server = StartOn(data);
        }
        for (const bool v2 : {true, false}) {
            SCOPED_TRACE(v2 ? "ListObjectsV2" : "the first version's listing");
            const std::vector<std::string> listed = ListedKeys(server->Port(), v2, 700);
            EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
            std::map<std::string, int> counts;
            for (const std::string& key : listed) ++counts[key];
            for (size_t row = 0; row < changes.size(); ++row) {
                SCOPED_TRACE(changes[row].What);
                EXPECT_EQ(std::vector<std::string>{}, failures[row]);
                for (const std::string& key : changes[row].Keys) {
                    EXPECT_EQ(changes[row].Stands ? 1 : 0, counts.count(key) ? counts.at(key) : 0) << key;
                    if (changes[row].Stands) {
                        EXPECT_EQ("now " + key, Send(server->Port(), "GET", key).Body);
                    }
                }
            }
            int untouchedListed = 0;
            for (const auto& [key, stands] : untouched) untouchedListed += counts.count(key) && counts.at(key) == 1;
            EXPECT_EQ(int(untouched.size()), untouchedListed) << "of the keys no request changed, listed once";
            for (const auto& [key, count] : counts) EXPECT_TRUE(expected.count(key) && expected.at(key)) << key << " listed";
        }
    }
}

// A second server on a data folder in use, however the folder is named to it, is refused with a
// message naming the first (process id, port) and changes nothing there: the first's upload in
// progress is stored whole.
TEST(LocalS3ServerStart, ASecondServerOnAFolderInUseIsRefusedNamingTheFirst) {
    const struct {
        const char* What;
        std::function<std::string(const TTempFolder&, const std::string&)> Name;
    } namings[] = {
        {"its path", [](const TTempFolder&, const std::string& data) { return data; }},
        {"its path with \"/.\"", [](const TTempFolder&, const std::string& data) { return data + "/."; }},
        {"a symbolic link to it",
         [](const TTempFolder& folder, const std::string& data) {
             fs::create_directory_symlink(data, folder.File("link"));
             return folder.File("link");
         }},
    };
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.What);
        TTempFolder folder;
        const std::string data = folder.File("data");
        const auto first = StartOn(data);
        const std::string body(1 << 20, 'u');
        THalfSentPut upload(first->Port(), data, "uploading", body);

        ExpectRefusedNaming(RunServerOn(naming.Name(folder, data)), *first);
        EXPECT_EQ(200, upload.Finish());
        const TRawAnswer got = Send(first->Port(), "GET", "uploading");
        EXPECT_EQ(200, got.Status);
        EXPECT_TRUE(got.Body == body) << got.Body.size() << " bytes";
    }
}

// However a server ends (killed while it receives a body as well), nothing it leaves stops the
// next start on its folder: that one starts, removes the body half received, serves, and holds
// the folder in its turn.
TEST(LocalS3ServerStart, AServerEndedAnyWayLeavesNothingThatStopsTheNextStart) {
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        TTempFolder folder;
        const std::string data = folder.File("data");
        auto ended = StartOn(data);
        THalfSentPut upload(ended->Port(), data, "cut", std::string(1 << 20, 'c'));
        ended->Stop(signal);

        const auto next = StartOn(data);
        EXPECT_EQ(std::vector<std::string>{}, PartFiles(data));
        EXPECT_EQ(200, Send(next->Port(), "PUT", "after", "after").Status);
        EXPECT_EQ("after", Send(next->Port(), "GET", "after").Body);
        ExpectRefusedNaming(RunServerOn(data), *next);
    }
}

// The file in the data folder whose lock holds the folder, with the words of its holder.
std::string LockFile(const std::string& data) { return data + "/.s3server.lock"; }

// What a server holding Data wrote of itself in its lock file.
void ExpectLockFileNames(const std::string& data, const test::TNodeServer& holder) {
    const std::string words = TTempFolder::Read(LockFile(data));
    EXPECT_NE(std::string::npos, words.find("\"pid\":" + std::to_string(holder.Pid()) + ",")) << words;
    EXPECT_NE(std::string::npos, words.find("\"port\":" + std::to_string(holder.Port()) + "}")) << words;
}

// A socket of the abstract namespace under the name servers once held their folder by: anyone
// could take it first.
class TAbstractSquatter {
public:
    explicit TAbstractSquatter(const std::string& data) {
        struct stat st {};
        EXPECT_EQ(0, stat(data.c_str(), &st));
        const std::string name = "velmora-s3server/" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        FSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The whole of sun_path, its rest zeros: the name as Node binds it.
        EXPECT_EQ(0, bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address)) << std::strerror(errno);
        EXPECT_EQ(0, listen(FSocket, 4));
    }
    ~TAbstractSquatter() { close(FSocket); }

private:
    int FSocket = -1;
};

// Whoever binds a name that any local user may bind first (the abstract socket servers once held
// their folder by) stops no server: it starts, holds its folder, and names itself to the next.
TEST(LocalS3ServerStart, ASquatterOfAnAbstractSocketNameDoesNotStopTheServer) {
    TTempFolder folder;
    const std::string data = folder.File("data");
    fs::create_directories(data);
    TAbstractSquatter squatter(data);

    const auto server = StartOn(data);
    EXPECT_EQ(200, Send(server->Port(), "PUT", "k", "v").Status);
    ExpectLockFileNames(data, *server);
    ExpectRefusedNaming(RunServerOn(data), *server);
}

// Brings the loopback interface of the calling thread's network namespace up.
bool LoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0) close(fd);
    return up;
}

// A server started in a network namespace of its own (with its own 127.0.0.1) on a folder a server
// outside holds is refused, naming that server: the hold is the folder's, not the network's.
TEST(LocalS3ServerStart, AServerInAnotherNetworkNamespaceIsRefused) {
    TTempFolder folder;
    const std::string data = folder.File("data");
    const auto first = StartOn(data);

    // The thread alone moves to the new namespace; what it starts is born there.
    std::string skipped;
    test::TProgramRun second;
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            skipped = std::string("a network namespace cannot be made here: ") + std::strerror(errno);
            return;
        }
        if (!LoopbackUp()) {
            skipped = std::string("the new namespace's loopback cannot be brought up: ") + std::strerror(errno);
            return;
        }
        second = RunServerOn(data);
    }).join();
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ExpectRefusedNaming(second, *first);
    EXPECT_EQ(200, Send(first->Port(), "PUT", "still", "served").Status);
}

// Another view of a folder in use, made in a mount namespace of the test's own: a bind mount, which
// carries the kernel's lock, and bindfs views (FUSE), which carry it only when they forward locks.
struct TFolderView {
    const char* What;
    std::vector<std::string> Mount;  // the program that makes the view, before the folder and the view; none: a bind mount
};

class LocalS3ServerFolderViews : public ::testing::TestWithParam<TFolderView> {};

// A second server started on such a view of a folder a server holds gives way, naming the holder,
// wherever the lock reaches or not: the lock file keeps the holder's words alone, so a third server
// on the folder itself is refused naming the holder too, and its mode (600); the holder serves on.
TEST_P(LocalS3ServerFolderViews, ASecondServerGivesWayAndLeavesTheHoldersWords) {
    const TFolderView& c = GetParam();
    std::string missing;
    if (!c.Mount.empty() && !test::HasTools({c.Mount[0].c_str()}, missing)) {
        GTEST_SKIP() << missing << " is not installed (Debian package " << missing << ")";
    }
    TTempFolder folder;
    const std::string data = folder.File("data"), view = folder.File("view");
    const auto first = StartOn(data);
    fs::create_directory(view);

    // The thread alone moves to the new namespace; what it starts is born there, and the view is
    // gone with it.
    std::string skipped;
    test::TProgramRun second;
    std::thread([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            skipped = std::string("a mount namespace of its own cannot be made here: ") + std::strerror(errno);
            return;
        }
        if (c.Mount.empty()) {
            if (mount(data.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                skipped = std::string("a bind mount cannot be made here: ") + std::strerror(errno);
                return;
            }
        } else {
            std::vector<std::string> command{"/usr/bin/env"};
            command.insert(command.end(), c.Mount.begin(), c.Mount.end());
            command.push_back(data);
            command.push_back(view);
            TTempFolder run;
            const test::TProgramRun made = test::RunCommandIn(command, run, environ, std::chrono::milliseconds(30000));
            if (made.Exit != 0) {
                skipped = c.Mount[0] + " cannot mount here: " + made.Err;
                return;
            }
        }
        // Each file step through a FUSE view waits for its daemon, slow on a busy machine: only a
        // server that does not give way meets the bound.
        second = RunServerOn(view, std::chrono::milliseconds(120000));
        umount2(view.c_str(), MNT_DETACH);
    }).join();
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ExpectRefusedNaming(second, *first);
    ExpectLockFileNames(data, *first);
    struct stat st {};
    EXPECT_EQ(0, lstat(LockFile(data).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777u);
    ExpectRefusedNaming(RunServerOn(data, std::chrono::milliseconds(120000)), *first);
    EXPECT_EQ(200, Send(first->Port(), "PUT", "still", "served").Status);
}

INSTANTIATE_TEST_SUITE_P(, LocalS3ServerFolderViews,
                         ::testing::Values(TFolderView{"BindMount", {}}, TFolderView{"Bindfs", {"bindfs"}},
                                           TFolderView{"BindfsForwardingLocks", {"bindfs", "--enable-lock-forwarding", "--multithreaded"}}),
                         [](const ::testing::TestParamInfo<TFolderView>& info) { return std::string(info.param.What); });

// What may stand where a server keeps its lock file before it starts. What a server left (words of
// its own cut short, of another host, of a process long gone) is taken over: the server starts and
// writes its own words there. What no server makes (a link, a folder, a FIFO, a file of other
// names) refuses the start, saying what it is and what to do, and is left as it was, never written
// through nor waited on.
TEST(LocalS3ServerStart, WhatStandsAtTheLockFileIsJudgedBeforeTheServerStarts) {
    enum class TOutcome { Starts, Refused };
    const struct {
        const char* What;
        std::function<void(const TTempFolder&, const std::string& lockFile)> Plant;
        TOutcome Outcome;
        const char* Said;  // in the refusal
    } cases[] = {
        {"nothing", [](const TTempFolder&, const std::string&) {}, TOutcome::Starts, ""},
        {"words cut short", [](const TTempFolder&, const std::string& f) { TTempFolder::Write(f, "{\"pid\":12"); },
         TOutcome::Starts, ""},
        {"an empty file", [](const TTempFolder&, const std::string& f) { TTempFolder::Write(f, ""); }, TOutcome::Starts, ""},
        {"another host's words",
         [](const TTempFolder&, const std::string& f) {
             TTempFolder::Write(f, "{\"pid\":4242,\"host\":\"elsewhere.invalid\",\"port\":9000}\n");
         },
         TOutcome::Starts, ""},
        {"the words of a process long gone, longer than the new",
         [](const TTempFolder&, const std::string& f) {
             TTempFolder::Write(f, "{\"pid\":1,\"host\":\"" + std::string(200, 'h') + "\",\"port\":22}\nmore\n");
         },
         TOutcome::Starts, ""},
        {"words left in a file anyone may read and write",
         [](const TTempFolder&, const std::string& f) {
             TTempFolder::Write(f, "{\"pid\":1,\"host\":\"elsewhere.invalid\",\"port\":22}\n");
             ASSERT_EQ(0, chmod(f.c_str(), 0666));
         },
         TOutcome::Starts, ""},
        {"a symbolic link to a file outside",
         [](const TTempFolder& folder, const std::string& f) { fs::create_symlink(folder.File("outside"), f); },
         TOutcome::Refused, "is a symbolic link; the server never makes it so: remove it and start again"},
        {"a symbolic link to nothing",
         [](const TTempFolder& folder, const std::string& f) { fs::create_symlink(folder.File("nothing"), f); },
         TOutcome::Refused, "is a symbolic link"},
        {"a hard link of a file outside",
         [](const TTempFolder& folder, const std::string& f) { fs::create_hard_link(folder.File("outside"), f); },
         TOutcome::Refused, "has other names (hard links); the server never makes it so"},
        {"a folder", [](const TTempFolder&, const std::string& f) { fs::create_directory(f); }, TOutcome::Refused,
         "is a folder; the server never makes it so"},
        {"a FIFO", [](const TTempFolder&, const std::string& f) { ASSERT_EQ(0, mkfifo(f.c_str(), 0600)); },
         TOutcome::Refused, "is a FIFO; the server never makes it so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        const std::string data = folder.File("data");
        fs::create_directories(data);
        const std::string outside = "not the server's\n";
        TTempFolder::Write(folder.File("outside"), outside);
        c.Plant(folder, LockFile(data));
        if (c.Outcome == TOutcome::Starts) {
            const auto server = StartOn(data);
            ExpectLockFileNames(data, *server);
            struct stat st {};
            EXPECT_EQ(0, lstat(LockFile(data).c_str(), &st));
            EXPECT_EQ(0600u, st.st_mode & 07777u) << "the lock file is its owner's alone";
            ExpectRefusedNaming(RunServerOn(data), *server);
        } else {
            const test::TProgramRun run = RunServerOn(data);
            EXPECT_EQ(1, run.Exit) << run.Out << run.Err;
            EXPECT_NE(std::string::npos, run.Err.find("s3server: the data folder's lock file " + LockFile(data) + " "))
                << run.Err;
            EXPECT_NE(std::string::npos, run.Err.find(c.Said)) << run.Err;
            EXPECT_EQ(std::string::npos, run.Out.find("listening on")) << run.Out;
            EXPECT_EQ(outside, TTempFolder::Read(folder.File("outside")));
            EXPECT_FALSE(fs::exists(folder.File("nothing")));
        }
    }
}

}  // namespace
}  // namespace velmora::s3server_start
