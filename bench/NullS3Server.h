#pragma once
// An S3 endpoint that stores nothing, for benchmarks that measure the module "without S3": on
// 127.0.0.1, one connection at a time, it reads each request whole (headers and the body its
// Content-Length announces, answering "100 Continue" when asked) and answers "200 OK" with no
// body, so the module's own part of an upload (signing, reading the file, the request) is
// measured and the storage's is not. It counts the PUTs it took.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <thread>

namespace velmora::bench {

class TNullS3Server {
public:
    TNullS3Server() {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(FListener, 16) != 0 || getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the null S3 endpoint cannot listen");
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TNullS3Server() {
        FStopping = true;
        // Wakes the accept.
        shutdown(FListener, SHUT_RDWR);
        FThread.join();
        close(FListener);
    }
    TNullS3Server(const TNullS3Server&) = delete;
    TNullS3Server& operator=(const TNullS3Server&) = delete;

    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    int Puts() const { return FPuts; }

private:
    void Serve() {
        while (!FStopping) {
            const int connection = accept(FListener, nullptr, nullptr);
            if (connection < 0) continue;
            Answer(connection);
            close(connection);
        }
    }

    static bool SendAll(int Connection, const std::string& Text) {
        size_t sent = 0;
        while (sent < Text.size()) {
            const ssize_t n = send(Connection, Text.data() + sent, Text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }

    // The value of a header in the request's head, empty when absent (names ignore case).
    static std::string Header(const std::string& Head, const char* Name) {
        const std::string name = std::string("\r\n") + Name + ":";
        for (size_t at = Head.find("\r\n"); at != std::string::npos; at = Head.find("\r\n", at + 2)) {
            if (strncasecmp(Head.c_str() + at, name.c_str(), name.size()) != 0) continue;
            size_t start = at + name.size();
            while (start < Head.size() && Head[start] == ' ') ++start;
            return Head.substr(start, Head.find("\r\n", start) - start);
        }
        return {};
    }

    void Answer(int Connection) {
        std::string request;
        char buffer[65536];
        size_t headEnd;
        while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(Connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, size_t(n));
        }
        const std::string head = request.substr(0, headEnd + 2);
        const size_t announced = size_t(std::strtoull(Header(head, "Content-Length").c_str(), nullptr, 10));
        if (strcasecmp(Header(head, "Expect").c_str(), "100-continue") == 0 &&
            !SendAll(Connection, "HTTP/1.1 100 Continue\r\n\r\n"))
            return;
        size_t body = request.size() - (headEnd + 4);
        while (body < announced) {
            const ssize_t n = recv(Connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            body += size_t(n);
        }
        if (head.compare(0, 4, "PUT ") == 0) ++FPuts;
        SendAll(Connection, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FPuts{0};
    std::thread FThread;
};

}  // namespace velmora::bench
