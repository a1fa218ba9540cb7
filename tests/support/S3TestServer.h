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
// "listening on" line.
class TNodeServer {
public:
    TNodeServer(const std::string& script, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {});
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
};

class TS3TestServer {
public:
    static constexpr const char* AccessKeyId = "AKIDVELMORATEST00001";
    static constexpr const char* SecretKey = "Vm9yYWxlc3Rlc3RTZWNyZXQva2V5K2Zvcit0ZXN0";

    explicit TS3TestServer(const TS3ServerOptions& options = {});

    std::string RestEndpoint() const { return FServer.BaseUrl(); }
    int Port() const { return FServer.Port(); }
    std::string SoapEndpoint() const { return FServer.BaseUrl() + "/soap"; }
    // The folder the server keeps its objects in.
    std::string StoreFolder() const { return FStore.Path().string(); }
    std::vector<TLoggedRequest> Log() const;

private:
    TTempFolder FStore;
    std::string FLogFile;
    TNodeServer FServer;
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
