#include "src/documents/AmazonS3Http.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdlib>
#include <deque>
#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

// Work events between whole transfers are thinned out to this granularity, so that
// progress and paint dispatch stay a small part of a large transfer's cost.
constexpr int64_t WorkEventBytes = 256 * 1024;

struct TCurlGlobal {
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

// The state one Execute shares with libcurl's callbacks.
struct TRestHttp::TTransfer {
    TRestHttp* Owner = nullptr;
    CURL* Easy = nullptr;
    TStream* Body = nullptr;
    TStream* Target = nullptr;
    int64_t BodySize = 0;  // announced as the request's length
    int64_t BodySent = 0;  // of it, handed to libcurl
    bool UploadOpen = false;
    bool DownloadOpen = false;
    bool Connected = false;
    int64_t UpReported = 0;
    int64_t DownReported = 0;
    int64_t DownTotal = 0;
    int64_t Moved = 0;  // bytes moved either way, for the stall check
    int64_t BodyBytes = 0;  // of the current answer
    int64_t LimitHit = -1;  // the limit a body went over, when it did
    bool AnswerLimitHit = false;  // that limit was the one of a 2xx answer's body
    bool StreamFailed = false;
    std::string StreamError;  // why, when the stream said
    bool ErrorBodyCut = false;  // an error answer's body reached MaxHttpErrorBody
    bool HeadArrived = false;  // the final answer's status line and headers, all of them
    long AnswerCode = 0;  // the final answer's status, once its head arrived

    void FailStream(std::string why) {
        StreamFailed = true;
        StreamError = std::move(why);
    }

    // A successful answer's body goes to the target; any other is read for its error text.
    bool IsAnswerBody(long code) const { return code / 100 == 2 && Target; }
    // An error answer's body is cut at MaxHttpErrorBody, never refused: its status is the answer.
    static bool IsErrorBody(long code) { return code / 100 != 2; }
    // The most body bytes the answer of status Code may bring; negative for no limit.
    int64_t BodyLimit(long code) const {
        if (IsAnswerBody(code)) return Owner->FMaxAnswerBytes;
        return MaxHttpErrorBody;
    }
    bool OverLimit(long code, int64_t bytes) {
        if (IsErrorBody(code)) return false;
        const int64_t limit = BodyLimit(code);
        if (limit < 0 || bytes <= limit) return false;
        LimitHit = limit;
        AnswerLimitHit = IsAnswerBody(code);
        return true;
    }

    void Status(THttpStatus state, const std::string& text) {
        if (Owner->FEvents) Owner->FEvents->HttpStatus(state, text);
    }
    void BeginUpload() {
        if (UploadOpen || !Body) return;
        UploadOpen = true;
        if (Owner->FEvents) Owner->FEvents->HttpWorkBegin(BodySize);
    }
    // Bytes handed to the socket may never reach the server: the body counts as sent whole
    // only once the server has answered it with success, so a failed upload never shows whole.
    int64_t UpShown(int64_t handed) const {
        if (handed < BodySize || (HeadArrived && AnswerCode / 100 == 2)) return handed;
        return BodySize - 1;
    }
    void UpWork(int64_t handed) {
        const int64_t shown = UpShown(handed);
        if (!Owner->FEvents || shown <= UpReported) return;
        UpReported = shown;
        Owner->FEvents->HttpWork(shown);
    }
    void EndUpload() {
        if (!UploadOpen) return;
        // The last figure is what moved: a request that failed part-way sent less than its body.
        curl_off_t sent = 0;
        curl_easy_getinfo(Easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        UpWork(sent);
        UploadOpen = false;
        Body = nullptr;  // one bracket per direction
        if (Owner->FEvents) Owner->FEvents->HttpWorkEnd();
    }
    void BeginDownload() {
        if (DownloadOpen) return;
        EndUpload();
        DownloadOpen = true;
        curl_off_t length = -1;
        curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        DownTotal = length > 0 ? length : 0;
        if (Owner->FEvents) Owner->FEvents->HttpWorkBegin(DownTotal);
    }
    void Down(int64_t position, bool last) {
        if (!DownloadOpen) return;
        if (Owner->FEvents && position > DownReported && (last || position - DownReported >= WorkEventBytes)) {
            DownReported = position;
            Owner->FEvents->HttpWork(position);
        }
    }
    void EndDownload() {
        if (!DownloadOpen) return;
        DownloadOpen = false;
        if (Owner->FEvents) Owner->FEvents->HttpWorkEnd();
    }

    // Exactly the announced bytes go out. A stream that ends before them, or raises (a file that
    // changed while it was sent), aborts the request short of its length: the server then has
    // no whole body to store and keeps what it had.
    static size_t ReadBody(char* buffer, size_t size, size_t count, void* self) {
        auto* t = static_cast<TTransfer*>(self);
        if (!t->Body) return 0;
        t->BeginUpload();
        const int64_t wanted = std::min<int64_t>(int64_t(size * count), t->BodySize - t->BodySent);
        if (wanted <= 0) return 0;
        int64_t n = 0;
        try {
            n = t->Body->Read(buffer, wanted);
        } catch (const Exception& e) {
            t->FailStream(e.Message());
            return CURL_READFUNC_ABORT;
        } catch (...) {
            t->FailStream({});
            return CURL_READFUNC_ABORT;
        }
        if (n <= 0) {
            t->FailStream("the body ended after " + std::to_string(t->BodySent) + " of the " + std::to_string(t->BodySize) +
                          " bytes announced");
            return CURL_READFUNC_ABORT;
        }
        t->BodySent += n;
        return size_t(n);
    }

    static size_t WriteBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<TTransfer*>(self);
        const size_t n = size * count;
        t->BeginDownload();
        long code = 0;
        curl_easy_getinfo(t->Easy, CURLINFO_RESPONSE_CODE, &code);
        // Checked as the bytes arrive: an endless answer must not be held in memory first.
        t->BodyBytes += int64_t(n);
        if (t->OverLimit(code, t->BodyBytes)) return 0;
        if (IsErrorBody(code)) {
            std::string& kept = t->Owner->FErrorBody;
            const size_t room = size_t(MaxHttpErrorBody) - std::min(kept.size(), size_t(MaxHttpErrorBody));
            kept.append(data, std::min(n, room));
            if (n <= room) return n;
            // The first bytes hold the reason; the rest is not waited for.
            t->ErrorBodyCut = true;
            return 0;
        }
        if (!t->Target) return n;
        try {
            // A file's stream stops short where write(2) failed, and errno says why (a full disk).
            errno = 0;
            if (t->Target->Write(data, int64_t(n)) != int64_t(n)) {
                t->FailStream(errno != 0 ? std::strerror(errno) : std::string());
                return 0;
            }
        } catch (const Exception& e) {
            t->FailStream(e.Message());
            return 0;
        } catch (...) {
            t->FailStream({});
            return 0;
        }
        return n;
    }

    static size_t Header(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<TTransfer*>(self);
        const size_t n = size * count;
        std::string line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new answer (after "100 Continue" or a redirect) replaces what came before.
            t->Owner->FStatusLine = Trim(line);
            t->Owner->FResponseHeaders.clear();
            t->BodyBytes = 0;
            t->HeadArrived = false;
            return n;
        }
        if (line == "\r\n" || line == "\n") {
            // The head is complete: a body announced larger than its limit is not waited for.
            long code = 0;
            curl_easy_getinfo(t->Easy, CURLINFO_RESPONSE_CODE, &code);
            if (code / 100 == 1) return n;
            t->HeadArrived = true;
            t->AnswerCode = code;
            const std::string length = t->Owner->ResponseHeader("Content-Length");
            char* end = nullptr;
            const unsigned long long announced = std::strtoull(length.c_str(), &end, 10);
            if (!length.empty() && !*end && t->OverLimit(code, int64_t(std::min<unsigned long long>(announced, std::numeric_limits<int64_t>::max())))) {
                return 0;
            }
            return n;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            t->Owner->FResponseHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        return n;
    }

    static int Progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto* t = static_cast<TTransfer*>(self);
        if (!t->Connected) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(t->Easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            if (connectTime > 0) {
                t->Connected = true;
                t->Status(hsConnected, "Connected.");
            }
        }
        t->Moved = dlnow + ulnow;
        if (t->UploadOpen && (ulnow >= t->BodySize || ulnow - t->UpReported >= WorkEventBytes)) t->UpWork(ulnow);
        if (t->UploadOpen && ulnow >= t->BodySize && dlnow > 0) t->EndUpload();
        t->Down(dlnow, false);
        return 0;
    }
};

TRestHttp::TRestHttp(IRestHttpEvents* events) : FEvents(events) {
    static TCurlGlobal global;
}

TRestHttp::~TRestHttp() = default;

std::string TRestHttp::ResponseHeader(const std::string& name) const {
    for (auto it = FResponseHeaders.rbegin(); it != FResponseHeaders.rend(); ++it) {
        if (SameText(it->first, name)) return it->second;
    }
    return {};
}

bool TRestHttp::Execute(const std::string& method, const std::string& url, TStream* body, TStream* target) {
    FResponseCode = 0;
    FStatusLine.clear();
    FResponseHeaders.clear();
    FErrorBody.clear();
    FErrorBodyExtent = TErrorBodyExtent::Whole;
    FErrorMessage.clear();
    FAnswerOverLimit = false;

    // A header line carrying a line break would add headers of its own (a NUL would cut it
    // short): refuse before anything is sent, whatever the bytes came from.
    for (const std::string& h : FHeaders) {
        if (h.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            FErrorMessage = "A request header holds a line break or a NUL character.";
            return false;
        }
    }

    TTransfer t;
    t.Owner = this;
    t.Body = body;
    t.Target = target;
    if (body) t.BodySize = std::max<int64_t>(0, body->Size() - body->Position());

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        FErrorMessage = "The HTTP client could not be created.";
        return false;
    }
    t.Easy = easy;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const std::string& h : FHeaders) headers = curl_slist_append(headers, h.c_str());
    // No "Expect: 100-continue": a server that does not answer it would stall every upload.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Velmora");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, FTimeouts.ConnectMs)));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TTransfer::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TTransfer::WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TTransfer::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!FCACertFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, FCACertFile.c_str());
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "PUT") {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.BodySize));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &TTransfer::ReadBody);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    } else if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.BodySize));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &TTransfer::ReadBody);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    char* host = nullptr;
    if (CURLU* parsed = curl_url()) {
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        curl_url_cleanup(parsed);
    }
    t.Status(hsConnecting, std::string("Connecting to ") + (host ? host : "") + ".");
    if (host) curl_free(host);

    // Our own loop instead of curl_easy_perform: the read time-out is measured in milliseconds
    // of silence, which libcurl's low-speed limit (whole seconds) cannot express.
    curl_multi_add_handle(multi, easy);
    using TClock = std::chrono::steady_clock;
    auto lastActivity = TClock::now();
    int64_t lastMoved = -1;
    bool connectedSeen = false;
    bool timedOut = false;
    bool tooSlow = false;
    // (time, bytes moved) over the last LowSpeedMs, for the speed check.
    std::deque<std::pair<TClock::time_point, int64_t>> samples;
    const int64_t lowSpeedMs = std::max(0, FTimeouts.LowSpeedMs);
    const int64_t lowSpeedBytes = std::max(0, FTimeouts.LowSpeedBytes);
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (!running) break;
        const auto now = TClock::now();
        if (t.Connected && !connectedSeen) {
            connectedSeen = true;
            lastActivity = now;
        }
        if (t.Moved != lastMoved) {
            lastMoved = t.Moved;
            lastActivity = now;
        }
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastActivity).count();
        if (connectedSeen && silent >= FTimeouts.ReadMs) {
            timedOut = true;
            break;
        }
        if (connectedSeen && lowSpeedMs > 0 && lowSpeedBytes > 0) {
            // A sample every tenth of a second keeps the window small on a fast transfer.
            if (samples.empty() || now - samples.back().first >= std::chrono::milliseconds(100)) samples.emplace_back(now, t.Moved);
            // The oldest sample kept is the last one at least LowSpeedMs old: the window then
            // spans the whole time, and only once the transfer has run that long.
            while (samples.size() > 1 && now - samples[1].first >= std::chrono::milliseconds(lowSpeedMs)) samples.pop_front();
            const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - samples.front().first).count();
            if (span >= lowSpeedMs && (t.Moved - samples.front().second) * 1000 < lowSpeedBytes * span) {
                tooSlow = true;
                break;
            }
        }
        const long wait = connectedSeen ? long(std::clamp<int64_t>(FTimeouts.ReadMs - silent, 1, 50)) : 50L;
        curl_multi_poll(multi, nullptr, 0, int(wait), nullptr);
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    }
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t downloaded = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    curl_multi_remove_handle(multi, easy);

    bool ok;
    if (timedOut) {
        FErrorMessage = "Read timed out: no data for " + std::to_string(FTimeouts.ReadMs) + " ms.";
        ok = false;
    } else if (tooSlow) {
        FErrorMessage = "Transfer too slow: fewer than " + std::to_string(lowSpeedBytes) + " bytes per second for " +
                        std::to_string(lowSpeedMs) + " ms.";
        ok = false;
    } else if (t.LimitHit >= 0) {
        FAnswerOverLimit = t.AnswerLimitHit;
        FErrorMessage = t.AnswerLimitHit && !FOverLimitText.empty()
                            ? FOverLimitText
                            : "The answer is larger than the limit of " + std::to_string(t.LimitHit) + " bytes.";
        ok = false;
    } else if (t.ErrorBodyCut) {
        FResponseCode = int(code);
        FErrorBodyExtent = TErrorBodyExtent::Cut;
        ok = true;
    } else if (t.StreamFailed) {
        FErrorMessage = t.StreamError.empty() ? "The transfer's local stream failed."
                                              : "The transfer's local stream failed: " + t.StreamError +
                                                    (t.StreamError.back() == '.' ? "" : ".");
        ok = false;
    } else if (result != CURLE_OK && t.HeadArrived && TTransfer::IsErrorBody(code)) {
        // An error answer whose body ended early (a connection closed before its announced
        // length): its status and what arrived of its reason are the answer, not the transport.
        FResponseCode = int(code);
        FErrorBodyExtent = TErrorBodyExtent::Cut;
        ok = true;
    } else if (result != CURLE_OK) {
        FErrorMessage = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        ok = false;
    } else {
        FResponseCode = int(code);
        ok = true;
    }
    if (ok) {
        t.EndUpload();
        if (!t.DownloadOpen) t.BeginDownload();
        t.Down(downloaded, true);
    }
    t.EndUpload();
    t.EndDownload();
    t.Status(hsDisconnected, "Disconnected.");

    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return ok;
}

}  // namespace velmora
