/*
 * Runs the Node servers the S3 tests talk to and reads back what they logged. TNodeServer forks
 * `node`, blocks until the child prints its "listening on" line, takes the port from that line and
 * ends the child on Stop or destruction; the S3, canned and hostile servers are thin layers over
 * it. TS3TestServer first tries to make a bucket of its own on a shared server, if the environment
 * names one and the options allow it, and otherwise starts a private server. Its Log() parses the
 * request log line by line with TJsonReader, and on a shared server keeps what was logged after
 * its bucket was made and names that bucket.
 */
#include "tests/support/BuildPaths.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/SanitizedBuild.h"

#include "platform/rtl/SysUtils.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

namespace velmora::test {

namespace {

std::string ToolsFolder() { return velmora::test::SourceDir() + "/tools/s3server/"; }

// Just enough JSON for the request log: objects, arrays, strings and numbers.
class TJsonReader {
public:
    // Keeps a reference, not a copy: the text must outlive the reader.
    explicit TJsonReader(const std::string& text) : FText(text) {}

    struct TValue {
        // The words true, false and null land here too, as their letters.
        std::string Text;  // string or number
        std::vector<TValue> Items;
        std::map<std::string, TValue> Fields;
    };

    // Reads one value from FPos by recursive descent and leaves FPos just after it; text behind
    // the value is not looked at. {"status":200} gives Fields["status"].Text == "200", still as
    // text. A line cut short ends in the exception Peek throws, so no loop here runs past the end.
    TValue Read() {
        Blank();
        TValue v;
        if (Peek() == '{') {
            ++FPos;
            // Blanks are skipped before each test for the closing brace, so "{ }" is an empty
            // object.
            for (Blank(); Peek() != '}'; Blank()) {
                const std::string name = String();
                Blank();
                Expect(':');
                // A name given twice keeps its last value.
                v.Fields[name] = Read();
                Blank();
                if (Peek() == ',') ++FPos;
                Blank();
            }
            ++FPos;
        } else if (Peek() == '[') {
            ++FPos;
            for (Blank(); Peek() != ']'; Blank()) {
                v.Items.push_back(Read());
                Blank();
                if (Peek() == ',') ++FPos;
                Blank();
            }
            ++FPos;
        } else if (Peek() == '"') {
            v.Text = String();
        } else {
            while (FPos < FText.size() && FText[FPos] && std::strchr("-+.0123456789eEtruefalsn", FText[FPos])) v.Text += FText[FPos++];
        }
        return v;
    }

private:
    // Throws at the end of the text instead of returning a marker; the loops of Read and String
    // rely on this to stop on unfinished input.
    char Peek() const {
        if (FPos >= FText.size()) throw std::runtime_error("request log: unexpected end");
        return FText[FPos];
    }
    void Blank() {
        while (FPos < FText.size() && std::isspace((unsigned char)FText[FPos])) ++FPos;
    }
    void Expect(char c) {
        if (Peek() != c) throw std::runtime_error(std::string("request log: expected ") + c);
        ++FPos;
    }
    // Called with FPos on the opening quote, which Expect enforces; leaves it after the closing
    // one.
    std::string String() {
        Expect('"');
        std::string out;
        while (Peek() != '"') {
            char c = FText[FPos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            c = FText[FPos++];
            switch (c) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    // Four hexadecimal digits give one code, written as one to three bytes of
                    // UTF-8: 001b stays the single byte 1B, and 00e9 becomes C3 A9 (C0 | 3, then
                    // 80 | 29).
                    const unsigned code = unsigned(std::stoul(FText.substr(FPos, 4), nullptr, 16));
                    FPos += 4;
                    // The log holds UTF-8 text; escapes come only for control characters.
                    if (code < 0x80) out += char(code);
                    else if (code < 0x800) out += char(0xC0 | code >> 6), out += char(0x80 | (code & 0x3F));
                    else out += char(0xE0 | code >> 12), out += char(0x80 | (code >> 6 & 0x3F)), out += char(0x80 | (code & 0x3F));
                    break;
                }
                // A quote, a backslash and a slash stand for themselves.
                default: out += c;
            }
        }
        ++FPos;
        return out;
    }

    const std::string& FText;
    size_t FPos = 0;
};

}  // namespace

// Returns only when the server accepts connections on a known port, and throws otherwise. The
// child's standard output is a pipe to this process; its standard error goes to errorFile when one
// is given and is inherited when not.
TNodeServer::TNodeServer(const std::string& script, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& errorFile) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = getpid();
    FPid = fork();
    if (FPid < 0) throw std::runtime_error("fork failed");
    if (FPid == 0) {
        // The server must not outlive a test program that dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would send no signal any more; the child
        // then has another parent and leaves by itself.
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (!errorFile.empty()) {
            // Appending keeps what an earlier server wrote to the same file.
            const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        }
        // putenv keeps the pointer it is given, so each entry needs a copy that stays; execvp then
        // replaces the whole memory of the child.
        for (const std::string& e : environment) putenv(strdup(e.c_str()));
        // An absolute script path is used as it is, any other is taken from the tools folder.
        std::vector<std::string> args{"node", script.starts_with("/") ? script : ToolsFolder() + script};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // These pointers lead into the strings of args, which must not change from here to execvp.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("node", argv.data());
        // Reached only when node cannot be run. _exit skips the exit handlers and buffered output
        // inherited from the test program; the parent sees the pipe close and reports the failure.
        _exit(127);
    }
    // With this write end still open here, the read below would never meet the end of the pipe
    // when the child dies.
    close(out[1]);
    std::string seen;
    // A guard against a server that never says it listens (the build's patience: beside a
    // sanitized suite the machine is slow).
    const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(30));
    // The line may come in several pieces, so they are gathered up to the first line feed. A
    // timeout, an error or a closed pipe just leaves the loop: the search for the address below
    // decides whether the start worked.
    while (seen.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
    }
    close(out[0]);
    const size_t at = seen.find("listening on http://127.0.0.1:");
    if (at == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child is killed and reaped
        // here.
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
        throw std::runtime_error("the local server " + script + " did not start (run `make deps` for its npm packages): " + seen);
    }
    FPort = std::stoi(seen.substr(at + std::strlen("listening on http://127.0.0.1:")));
}

TNodeServer::~TNodeServer() {
    if (FPid > 0) Stop(SIGTERM);
}

// Waits without a limit and gives the exit code, or 128 plus the signal that ended the server, as
// shells do: 143 for SIGTERM (15), 137 for SIGKILL (9). Gives -1 when no server is left to stop.
int TNodeServer::Stop(int signal) {
    if (FPid <= 0) return -1;
    kill(FPid, signal);
    int status = 0;
    // A signal caught by the test program may interrupt the wait, which then starts again.
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the server as reaped: its process id may be given to another process, which a second
    // Stop must not signal.
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// As Stop, but -1 also means that the server did not end within the limit. FPid is cleared in both
// cases, so a later Stop or the destructor does nothing.
int TNodeServer::StopWithin(int signal, std::chrono::milliseconds limit) {
    if (FPid <= 0) return -1;
    kill(FPid, signal);
    int status = 0;
    const bool ended = WaitForProgram(FPid, status, limit);
    FPid = -1;
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> TLoggedRequest::HeaderNames() const {
    std::vector<std::string> names;
    // Headers is a flat list of name, value, name, value, so the names stand at the even indexes.
    for (size_t i = 0; i < Headers.size(); i += 2) names.push_back(Headers[i]);
    return names;
}

// The first header of the name wins; an absent one gives an empty string, the same as an empty
// value.
std::string TLoggedRequest::Header(const std::string& name) const {
    for (size_t i = 0; i + 1 < Headers.size(); i += 2) {
        if (SameText(Headers[i], name)) return Headers[i + 1];
    }
    return {};
}

namespace {

std::vector<std::string> ServerArguments(const TS3ServerOptions& options, const std::string& store, const std::string& log) {
    // Port 0 lets the system choose a free port, so servers of tests running side by side don't
    // collide; TNodeServer reads the chosen one from the output.
    std::vector<std::string> args{"--port", "0", "--directory", store, "--log", log, "--page-size", std::to_string(options.PageSize)};
    for (const std::string& b : options.Buckets) args.insert(args.end(), {"--bucket", b});
    if (!options.NextMarker) args.push_back("--no-next-marker");
    return args;
}

// One environment entry holds all key pairs, separated by commas: an extra pair (a, b) adds ",a:b"
// to the usual one.
std::string ServerKeys(const TS3ServerOptions& options) {
    std::string keys = S3ServerKeysVariable();
    for (const auto& [id, secret] : options.ExtraKeys) keys += "," + id + ":" + secret;
    return keys;
}

// The request a line of the server's log describes.
TLoggedRequest ReadLoggedRequest(const std::string& line) {
    const TJsonReader::TValue v = TJsonReader(line).Read();
    TLoggedRequest r;
    // Null for an absent field, so what the line doesn't give keeps its default in the result.
    auto field = [&](const char* name) -> const TJsonReader::TValue* {
        auto it = v.Fields.find(name);
        return it == v.Fields.end() ? nullptr : &it->second;
    };
    if (auto f = field("method")) r.Method = f->Text;
    if (auto f = field("url")) r.Url = f->Text;
    if (auto f = field("stringToSign")) r.StringToSign = f->Text;
    if (auto f = field("operation")) r.Operation = f->Text;
    if (auto f = field("params")) {
        for (const auto& [name, value] : f->Fields) r.Params[name] = value.Text;
    }
    if (auto f = field("status")) r.Status = std::atoi(f->Text.c_str());
    if (auto f = field("headers")) {
        for (const auto& h : f->Items) r.Headers.push_back(h.Text);
    }
    return r;
}

// Text with its %XX escapes decoded.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs both its digits within the text: "a%2Db" becomes "a-b", while a "%4" at
        // the very end stays as it is. The digit checks also keep stoi from throwing.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2])) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether a request names Bucket: as the first segment of its path (requests are path-style; a
// client may escape any character of it), or as a SOAP request's bucket.
bool NamesBucket(const TLoggedRequest& request, const std::string& bucket) {
    const std::string path = request.Url.substr(0, request.Url.find('?'));
    // The size check keeps substr from throwing on an empty path. For "/velmora%2Dtest/k" the next
    // slash is at 15, so 14 characters from 1 on are taken and decode to "velmora-test"; without a
    // second slash the count is huge and the rest of the path is taken.
    if (path.size() > 1 && PercentDecoded(path.substr(1, path.find('/', 1) - 1)) == bucket) return true;
    for (const char* name : {"Bucket", "SourceBucket", "DestinationBucket"}) {
        auto it = request.Params.find(name);
        if (it != request.Params.end() && it->second == bucket) return true;
    }
    return false;
}

// The shared server runs with the default options and TS3TestServer's keys alone.
bool Sharable(const TS3ServerOptions& options) {
    const TS3ServerOptions usual;
    // Page size, marker and keys are fixed when a server starts, so they must be the usual ones.
    // The one bucket's name is not compared: on the shared server the test gets a generated name
    // instead.
    return options.MayShare && options.Buckets.size() == 1 && options.PageSize == usual.PageSize &&
           options.NextMarker == usual.NextMarker && options.ExtraKeys.empty();
}

// The port the shared server of Folder listens on (its file "port"); 0 when it has none.
int SharedPort(const std::string& folder) {
    std::ifstream in(folder + "/port");
    int port = 0;
    // A missing file, text that is no number and a number outside 1 to 65535 all give 0.
    return in >> port && port > 0 && port < 65536 ? port : 0;
}

// The buckets this process made on the shared server.
std::atomic<int> SharedBuckets{0};

}  // namespace

TS3TestServer::TS3TestServer(const TS3ServerOptions& options) : FLogFile(FStore.File("requests.log")) {
    const char* shared = std::getenv(SharedS3ServerVariable);
    // When TryShared fails it has changed no member, and the test goes on with a private server.
    if (shared && *shared && Sharable(options) && TryShared(shared)) return;
    FServer = std::make_unique<TNodeServer>("server.js", ServerArguments(options, FStore.File("store"), FLogFile),
                                            std::vector<std::string>{ServerKeys(options)});
    FPort = FServer->Port();
    FBucket = options.Buckets.empty() ? std::string() : options.Buckets.front();
}

bool TS3TestServer::TryShared(const std::string& folder) {
    const int port = SharedPort(folder);
    if (!port) {
        std::fprintf(stderr, "no shared S3 server in %s: the test starts one of its own\n", folder.c_str());
        return false;
    }
    // A bucket of the name may be left by an ended process that had this one's id: the next number.
    for (int tries = 0; tries < 100; ++tries) {
        // The process id keeps test programs running at once apart, the counter the servers within
        // one program: "velmora-test-4120-1", then "velmora-test-4120-2". A number is not used
        // twice, even after a failed try.
        const std::string bucket =
            "velmora-test-" + std::to_string(getpid()) + "-" + std::to_string(++SharedBuckets);
        // The request goes to the bucket without a closing slash, but the resource signed for a
        // bucket has one.
        const TRawAnswer answer = ExchangeRaw(port, SignedRequest("PUT", "/" + bucket, "/" + bucket + "/"));
        if (answer.Status == 409 && answer.ErrorCode() == "BucketAlreadyExists") continue;
        // This includes status 0, which ExchangeRaw gives when it cannot connect or gets no HTTP
        // answer.
        if (answer.Status != 200) {
            std::fprintf(stderr, "the shared S3 server on port %d did not make the bucket %s (%d %s): the test starts one of its own\n",
                         port, bucket.c_str(), answer.Status, answer.ErrorCode().c_str());
            return false;
        }
        FPort = port;
        FBucket = bucket;
        FSharedFolder = folder;
        // The request that made the bucket is logged before its answer: the test's part starts after it.
        std::error_code error;
        // With an error code in place of an exception, a log that cannot be measured is read from
        // its start. Requests of other tests logged in between do no harm, as Log() drops those
        // that don't name this bucket.
        const auto size = std::filesystem::file_size(folder + "/requests.log", error);
        FLogStart = error ? 0 : static_cast<long long>(size);
        return true;
    }
    std::fprintf(stderr, "the shared S3 server on port %d holds every bucket name tried: the test starts one of its own\n", port);
    return false;
}

std::string TS3TestServer::StoreFolder() const {
    if (Shared()) throw std::logic_error("the shared S3 server's store holds other tests' buckets: read BucketFolder()");
    return FStore.Path().string();
}

std::string TS3TestServer::BucketFolder() const {
    return (Shared() ? FSharedFolder + "/store" : FStore.File("store")) + "/" + FBucket;
}

// Reads the file anew on each call, so a later call also shows the requests made since.
std::vector<TLoggedRequest> TS3TestServer::Log() const {
    std::vector<TLoggedRequest> out;
    std::ifstream in(Shared() ? FSharedFolder + "/requests.log" : FLogFile, std::ios::binary);
    if (Shared()) in.seekg(FLogStart);
    std::string line;
    // getline sets the end-of-file flag along with a line only when the text ran out before a line
    // feed: that tells a half-written last line from a whole one.
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // Another test's request may be half written at the end; this test's are whole before
        // their answers.
        if (Shared() && in.eof()) break;
        TLoggedRequest request = ReadLoggedRequest(line);
        if (!Shared() || NamesBucket(request, FBucket)) out.push_back(std::move(request));
    }
    return out;
}

// The comma operator writes the answer's file before its path is handed over, since the server is
// started by this very initializer.
TCannedHttpServer::TCannedHttpServer(const std::string& response)
    : FServer("canned.js", {"--response", (TTempFolder::Write(FFolder.File("answer"), response), FFolder.File("answer"))}) {}

// Any mode other than hmEndless and hmTrickle runs as "pages".
THostileHttpServer::THostileHttpServer(TMode mode, int status, int intervalMs, int keysPerPage, int keyLength)
    : FServer("hostile.js", {"--mode", mode == hmEndless ? "endless" : mode == hmTrickle ? "trickle" : "pages", "--status",
                             std::to_string(status), "--interval", std::to_string(intervalMs), "--keys",
                             std::to_string(keysPerPage), "--key-length", std::to_string(keyLength)}) {}

// Listens but has no accept: the system completes connections into the queue by itself, so a
// client can connect and send, yet gets no answer.
TSilentSocket::TSilentSocket() {
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system picks a free port, which getsockname then puts into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(FSocket, 8) != 0 ||
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("cannot open a listening socket on 127.0.0.1");
    }
    FPort = ntohs(addr.sin_port);
}

TSilentSocket::~TSilentSocket() {
    if (FSocket >= 0) close(FSocket);
}

std::string S3ServerKeysVariable() {
    return std::string("VELMORA_S3SERVER_KEYS=") + TS3TestServer::AccessKeyId + ":" + TS3TestServer::SecretKey;
}

std::unique_ptr<TNodeServer> StartS3ServerOn(const std::string& folder, const std::string& bucket,
                                             const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment) {
    std::vector<std::string> args{"--port", "0", "--directory", folder, "--bucket", bucket};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The caller's entries come last: putenv replaces an earlier entry of the same name, so they
    // can override the usual keys.
    std::vector<std::string> env{S3ServerKeysVariable()};
    env.insert(env.end(), environment.begin(), environment.end());
    return std::make_unique<TNodeServer>("server.js", args, env);
}

std::string SignedRequest(const std::string& method, const std::string& target, const std::string& resource,
                          const std::string& body) {
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    // The two empty lines stand for Content-MD5 and Content-Type, which this request doesn't send.
    // The date signed must be the very text of the Date header, so it is formatted once and used
    // for both.
    const std::string signature = SignatureV2(method + "\n\n\n" + date + "\n" + resource, TS3TestServer::SecretKey);
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nDate: " + date + "\r\nAuthorization: AWS " +
           TS3TestServer::AccessKeyId + ":" + signature + "\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string CannedSoapAnswer(int status, const std::string& body) {
    const std::string envelope = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                 "<s:Body>" + body + "</s:Body></s:Envelope>";
    // The length counts the whole envelope, not just the body put into it. A status other than 200
    // gets the reason "Error", as in "HTTP/1.1 500 Error".
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
           "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " + std::to_string(envelope.size()) +
           "\r\n\r\n" + envelope;
}

}  // namespace velmora::test
