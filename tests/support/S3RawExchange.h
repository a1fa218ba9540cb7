#pragma once
// Requests sent to a local S3 server byte for byte, as a given client sends them, and the answer
// read back whole: for the tests of what the server answers, apart from our own client.
#include "tests/support/SanitizedBuild.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace velmora::test {

// Bytes in base64, by OpenSSL: independent of ours.
inline std::string Base64(const std::string& bytes) {
    std::string b64(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    b64.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()))));
    return b64;
}

// A signature version 2 of Text with Key, by OpenSSL's HMAC and Base64: independent of ours.
inline std::string SignatureV2(const std::string& text, const std::string& key) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac,
         &length);
    return Base64(std::string(reinterpret_cast<const char*>(mac), length));
}

// The digest of Bytes by Md in hexadecimal.
inline std::string DigestHex(const std::string& bytes, const EVP_MD* md) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The MD5 of Bytes in hexadecimal, as S3 gives a single PUT's ETag.
inline std::string Md5Hex(const std::string& bytes) { return DigestHex(bytes, EVP_md5()); }

// What the server sends on Fd until it closes, within a bound far above its answer time (Bound,
// stretched by the build's patience).
inline std::string ReadUntilClosed(int fd, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + Patience(bound);
    for (char buffer[65536];;) {
        pollfd p{fd, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || poll(&p, 1, 100) < 0) break;
        if (!p.revents) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    return text;
}

// An answer of the server to a request sent by hand.
struct TRawAnswer {
    int Status = 0;
    std::string Head, Body;
    // The value of a header of the answer; empty when it has none.
    std::string Header(const std::string& name) const {
        std::string lower = Head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        std::string wanted = "\r\n" + name + ":";
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const size_t at = lower.find(wanted);
        if (at == std::string::npos) return "";
        const size_t start = Head.find_first_not_of(' ', at + wanted.size());
        return Head.substr(start, Head.find("\r\n", start) - start);
    }
    // The Code of an S3 error body; empty when the body is none.
    std::string ErrorCode() const {
        const size_t at = Body.find("<Error><Code>");
        if (at == std::string::npos) return "";
        const size_t start = at + 13;
        return Body.substr(start, Body.find("</Code>", start) - start);
    }
};

// A connection to 127.0.0.1:Port on which Request has been sent whole, left open for the answer;
// -1 when it cannot be made or sent.
inline int SendRaw(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// The answer read from a connection a request was sent on until the server closes it (within
// Bound); the connection is closed then.
inline TRawAnswer AnswerOn(int fd, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    TRawAnswer answer;
    if (fd < 0) return answer;
    const std::string text = ReadUntilClosed(fd, bound);
    close(fd);
    const size_t end = text.find("\r\n\r\n");
    if (text.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return answer;
    answer.Status = std::atoi(text.c_str() + 9);
    answer.Head = text.substr(0, end + 2);
    answer.Body = text.substr(end + 4);
    return answer;
}

// Sends Request to 127.0.0.1:Port on a connection of its own, ends the client's side when
// EndSending, and reads the answer until the server closes (within Bound).
inline TRawAnswer ExchangeRaw(int port, const std::string& request, bool endSending = false,
                              std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const int fd = SendRaw(port, request);
    if (fd >= 0 && endSending) shutdown(fd, SHUT_WR);
    return AnswerOn(fd, bound);
}

// Now as a SOAP Timestamp.
inline std::string SoapTimestampNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return std::string(text) + ".000Z";
}

}  // namespace velmora::test
