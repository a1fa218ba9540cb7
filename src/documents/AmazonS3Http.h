#pragma once
// The HTTP client under the S3 REST and SOAP requests: one blocking request over libcurl with
// connect and read timeouts, events for status and transfer progress, and the answer's status,
// headers and (for error answers) body.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TStream;

namespace velmora {

// Connection states, in the order of HttpStatusNames.
enum THttpStatus {
    hsResolving, hsConnecting, hsConnected, hsDisconnecting, hsDisconnected,
    hsStatusText, ftpTransfer, ftpReady, ftpAborted
};

// What a request reports while it runs. Work positions are running totals of the current
// direction (request body, then response body), each direction in its own begin/end bracket. A
// request body reaches its whole size only with a success answer: until then its last byte is
// not counted, whatever was handed to the connection.
class IRestHttpEvents {
public:
    virtual void HttpStatus(THttpStatus state, const std::string& text) = 0;
    virtual void HttpWorkBegin(int64_t count) = 0;
    virtual void HttpWork(int64_t position) = 0;
    virtual void HttpWorkEnd() = 0;

protected:
    ~IRestHttpEvents() = default;
};

struct THttpTimeouts {
    int ConnectMs = 30000;
    // Longest time without a byte moving in either direction once connected.
    int ReadMs = 60000;
    // A transfer that moves fewer than LowSpeedBytes per second over LowSpeedMs (once
    // connected) fails: a trickle resets the silence time-out and would otherwise hold the
    // caller for ever.
    int LowSpeedBytes = 1024;
    int LowSpeedMs = 60000;
};

// The largest error answer body kept: a longer one is cut there, and the rest is not waited for.
constexpr int64_t MaxHttpErrorBody = 64 * 1024;

// Whether ErrorBody holds an answer's whole body or only its first bytes: those up to
// MaxHttpErrorBody, or those that came before the connection ended short of its announced length.
enum class TErrorBodyExtent { Whole, Cut };

class TRestHttp {
public:
    explicit TRestHttp(IRestHttpEvents* events = nullptr);
    ~TRestHttp();
    TRestHttp(const TRestHttp&) = delete;
    TRestHttp& operator=(const TRestHttp&) = delete;

    void SetTimeouts(const THttpTimeouts& timeouts) { FTimeouts = timeouts; }
    // Request headers in the order they are added, each "Name: value" (or "Name:value").
    void AddHeader(std::string line) { FHeaders.push_back(std::move(line)); }
    // A file of trusted certificates for HTTPS endpoints with a private authority; empty uses
    // the system's.
    void SetCACertFile(std::string path) { FCACertFile = std::move(path); }
    // The most bytes a 2xx answer's body may bring into Target; negative for no limit. A body
    // announced or arriving larger fails the request as it arrives, with OverLimitText as the
    // reason, or when that is empty with the limit named.
    void SetMaxAnswerBytes(int64_t bytes, std::string overLimitText = {}) {
        FMaxAnswerBytes = bytes;
        FOverLimitText = std::move(overLimitText);
    }

    // Sends Method to Url. Body, when given, is sent from its current position to its end as
    // Size gives it then, and exactly those bytes: a body that ends before them or raises aborts
    // the request before its last byte, so the server never takes a shorter one for whole (the
    // stream's reason in ErrorMessage).
    // A 2xx answer's body goes to Target (when given); any other answer's body is kept in
    // ErrorBody: its first MaxHttpErrorBody bytes, where a longer one is cut and the transfer
    // ends (ErrorBodyExtent says so), as its status stands whatever follows, also a connection
    // that closes before the rest. True when an answer arrived, whatever its status; false on a
    // transport failure, a time-out, a transfer slower than the low-speed limit or a 2xx body over
    // its limit, with the reason in ErrorMessage.
    bool Execute(const std::string& method, const std::string& url, TStream* body, TStream* target);

    int ResponseCode() const { return FResponseCode; }
    // The answer's status line without the line end, "HTTP/1.1 403 Forbidden".
    const std::string& ResponseStatusLine() const { return FStatusLine; }
    // The last value of a response header, looked up without regard to case; empty when absent.
    std::string ResponseHeader(const std::string& name) const;
    const std::string& ErrorBody() const { return FErrorBody; }
    TErrorBodyExtent ErrorBodyExtent() const { return FErrorBodyExtent; }
    const std::string& ErrorMessage() const { return FErrorMessage; }
    // Whether the last Execute failed for a 2xx answer's body over SetMaxAnswerBytes's limit.
    bool AnswerOverLimit() const { return FAnswerOverLimit; }

private:
    struct TTransfer;
    IRestHttpEvents* FEvents;
    THttpTimeouts FTimeouts;
    std::vector<std::string> FHeaders;
    std::string FCACertFile;
    int64_t FMaxAnswerBytes = -1;
    std::string FOverLimitText;
    int FResponseCode = 0;
    std::string FStatusLine;
    std::vector<std::pair<std::string, std::string>> FResponseHeaders;
    std::string FErrorBody;
    TErrorBodyExtent FErrorBodyExtent = TErrorBodyExtent::Whole;
    std::string FErrorMessage;
    bool FAnswerOverLimit = false;
};

}  // namespace velmora
