#pragma once
// Local servers for the S3 client tests, all on 127.0.0.1 and stopped with the fixture:
// the S3 server of tools/s3server (s3rver behind our signature check, with the SOAP stand-in
// and a request log), a server that answers every request with fixed bytes, and a socket
// that accepts connections and never answers.
#include "tests/support/TempFolder.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velmora::test {

// A node program of tools/s3server (or at an absolute path) started with arguments; waits for its
// "listening on" line. Its standard error goes to ErrorFile when one is named (appended).
class TNodeServer {
public:
    TNodeServer(const std::string& script, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}, const std::string& errorFile = "");
    ~TNodeServer();
    TNodeServer(const TNodeServer&) = delete;
    TNodeServer& operator=(const TNodeServer&) = delete;

    int Port() const { return FPort; }
    pid_t Pid() const { return FPid; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    // Sends the signal and waits for the program's end: its exit code, 128 + N when signal N ended it.
    int Stop(int signal);
    // The same, but a program still running Limit after the signal is killed: -1 then.
    int StopWithin(int signal, std::chrono::milliseconds limit);

private:
    pid_t FPid = -1;
    int FPort = 0;
};

// One logged request of the S3 server.
struct TLoggedRequest {
    std::string Method;
    std::string Url;
    std::vector<std::string> Headers;  // name, value, name, value... as received
    std::string StringToSign;
    int Status = 0;
    std::string Operation;  // SOAP requests
    std::map<std::string, std::string> Params;  // SOAP parameters but the signature

    // The header names in the order received.
    std::vector<std::string> HeaderNames() const;
    std::string Header(const std::string& name) const;
};

struct TS3ServerOptions {
    std::vector<std::string> Buckets{"velmora-test"};
    int PageSize = 1000;
    bool NextMarker = true;
    // Key pairs the server accepts besides its own (access key id, secret key).
    std::vector<std::pair<std::string, std::string>> ExtraKeys;
    // Whether the test may work on the run's shared server (SharedS3ServerVariable) in a bucket
    // made for it: for a test that names its bucket by Bucket() and reads the server's data only
    // through BucketFolder() and Log(). The other options must be the defaults, as the shared
    // server's are, and Buckets one.
    bool MayShare = false;
};

// The default options, with MayShare.
inline TS3ServerOptions SharableOptions() {
    TS3ServerOptions options;
    options.MayShare = true;
    return options;
}

// The variable that names the folder of the run's shared S3 server (tests/support/shared-s3server.sh):
// set by CTest for the suites that share one, so that each does not pay a server's start.
inline constexpr const char* SharedS3ServerVariable = "VELMORA_SHARED_S3SERVER";

// The S3 server of a test: one of its own, or, where the options allow it and the run has one, the
// run's shared server with a bucket made for the test ("velmora-test-PID-N"), whose data and
// requests it alone sees. A shared server that is missing or refuses the bucket leaves the test
// with a server of its own, as when a test program runs by hand.
class TS3TestServer {
public:
    static constexpr const char* AccessKeyId = "AKIDVELMORATEST00001";
    static constexpr const char* SecretKey = "Vm9yYWxlc3Rlc3RTZWNyZXQva2V5K2Zvcit0ZXN0";

    explicit TS3TestServer(const TS3ServerOptions& options = {});

    std::string RestEndpoint() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    int Port() const { return FPort; }
    std::string SoapEndpoint() const { return RestEndpoint() + "/soap"; }
    // Whether the test works on the run's shared server.
    bool Shared() const { return !FSharedFolder.empty(); }
    // The test's bucket: the first of the options' Buckets, or the one made on the shared server.
    std::string Bucket() const { return FBucket; }
    // The folder a server of its own keeps its data in ("store", "requests.log"); a shared
    // server's holds other tests' buckets, so asking for it there throws.
    std::string StoreFolder() const;
    // The folder that holds the objects of Bucket().
    std::string BucketFolder() const;
    // The requests the server logged; on the shared server, those that name Bucket() (by path,
    // or a SOAP request's bucket parameters) since it was made.
    std::vector<TLoggedRequest> Log() const;

private:
    bool TryShared(const std::string& folder);

    TTempFolder FStore;
    std::string FLogFile;
    std::unique_ptr<TNodeServer> FServer;  // none on the shared server
    int FPort = 0;
    std::string FBucket;
    std::string FSharedFolder;
    // Where this test's part of the shared server's log begins.
    long long FLogStart = 0;
};

// Answers every request with Response (raw HTTP bytes, status line first).
class TCannedHttpServer {
public:
    explicit TCannedHttpServer(const std::string& response);
    std::string BaseUrl() const { return FServer.BaseUrl(); }

private:
    TTempFolder FFolder;
    TNodeServer FServer;
};

// Answers every request in one hostile way (tools/s3server/hostile.js): an endless body sent as
// fast as it is read, a large body trickled one byte every IntervalMs, or a ListBucket page of
// KeysPerPage new keys ("ws/" and KeyLength digits), truncated with a NextMarker that moves on,
// whatever was asked.
class THostileHttpServer {
public:
    enum TMode { hmEndless, hmTrickle, hmEndlessPages };
    explicit THostileHttpServer(TMode mode, int status = 200, int intervalMs = 500, int keysPerPage = 1000,
                                int keyLength = 12);
    std::string BaseUrl() const { return FServer.BaseUrl(); }

private:
    TNodeServer FServer;
};

// The variable that gives a server of tools/s3server TS3TestServer's keys.
std::string S3ServerKeysVariable();

// A server of tools/s3server keeping its objects in Folder, with Bucket made at start and
// TS3TestServer's keys, and the Arguments and Environment given besides: a start, or a restart on
// what an earlier run left.
std::unique_ptr<TNodeServer> StartS3ServerOn(const std::string& folder, const std::string& bucket,
                                             const std::vector<std::string>& arguments = {},
                                             const std::vector<std::string>& environment = {});

// The request Method Target (path and query as sent) with Body, signed with version 2 over Resource
// with TS3TestServer's keys, as a client that sends no other header signs it; the connection
// closes after the answer.
std::string SignedRequest(const std::string& method, const std::string& target, const std::string& resource,
                          const std::string& body = "");

// A whole HTTP answer (status line first) carrying a SOAP envelope whose body is Body.
std::string CannedSoapAnswer(int status, const std::string& body);

// A listening socket that never accepts: connections succeed and then hear nothing.
class TSilentSocket {
public:
    TSilentSocket();
    ~TSilentSocket();
    TSilentSocket(const TSilentSocket&) = delete;
    TSilentSocket& operator=(const TSilentSocket&) = delete;
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }

private:
    int FSocket = -1;
    int FPort = 0;
};

}  // namespace velmora::test
