/*
 * Passes TCP bytes both ways between a client and a local server, one connection after another,
 * and calls back once a set number of client bytes has been sent on. The constructor opens the
 * listening socket and starts the thread; Run accepts clients and hands each to Relay, which makes
 * its own connection to the server. The byte count and the paused flag outlive a connection, so
 * the callback runs at most once per proxy. Both loops end when the destructor raises the stop
 * flag.
 */
#include "tests/support/PausingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace velmora::test {

namespace {

// Small enough that a client blocks soon after the proxy stops reading.
constexpr int ReceiveBuffer = 16 * 1024;
// The longest wait in poll before the loops look at FStop again, and so roughly how long the
// destructor waits for an idle proxy.
constexpr int PollMs = 50;

int ConnectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

}  // namespace

TPausingProxy::TPausingProxy(int targetPort, int64_t afterBytes, std::function<void()> onPause)
    : FTargetPort(targetPort), FAfterBytes(afterBytes), FOnPause(std::move(onPause)) {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int size = ReceiveBuffer;
    // The port stays 0, so the system picks a free one; getsockname then reads it back for
    // BaseUrl.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // Set before listen, so that accepted connections start with it and their window stays small.
    if (FListen < 0 || setsockopt(FListen, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
        bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(FListen, 8) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        // No destructor runs for an object whose constructor throws, so the socket is closed here.
        if (FListen >= 0) close(FListen);
        throw std::runtime_error("cannot open the proxy's socket on 127.0.0.1");
    }
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { Run(); });
}

TPausingProxy::~TPausingProxy() {
    FStop = true;
    // Joined before the close: the thread polls and accepts on FListen until it ends.
    FThread.join();
    close(FListen);
}

void TPausingProxy::Run() {
    while (!FStop) {
        pollfd p{FListen, POLLIN, 0};
        if (poll(&p, 1, PollMs) <= 0) continue;
        const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Relay(client);
        close(client);
    }
}

// One connection at a time: each request of the client under test has its own.
void TPausingProxy::Relay(int client) {
    const int server = ConnectTo(FTargetPort);
    if (server < 0) return;
    // [0] client to server, [1] server to client.
    const int from[2] = {client, server};
    const int to[2] = {server, client};
    bool open[2] = {true, true};
    char buffer[8192];
    while (!FStop && (open[0] || open[1])) {
        // A side that has ended is no longer polled for input: at its end a socket stays readable,
        // and poll would return at once each time.
        pollfd p[2] = {{client, short(open[0] ? POLLIN : 0), 0}, {server, short(open[1] ? POLLIN : 0), 0}};
        if (poll(p, 2, PollMs) <= 0) continue;
        bool failed = false;
        for (int d = 0; d < 2 && !failed; ++d) {
            if (!open[d] || !(p[d].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            size_t want = sizeof buffer;
            // Cuts the read so that the count lands exactly on FAfterBytes: with 10000, a full
            // read of 8192 is followed by one of at most 1808. The lower bound of 1 matters
            // because a recv of 0 bytes returns 0, which is taken below for the end of the stream.
            if (d == 0 && !FPaused) want = size_t(std::clamp<int64_t>(FAfterBytes - FPassed, 1, int64_t(sizeof buffer)));
            const ssize_t n = recv(from[d], buffer, want, 0);
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0) {
                shutdown(to[d], SHUT_WR);
                open[d] = false;
                continue;
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an error here, where SIGPIPE would
            // end the test process.
            if (send(to[d], buffer, size_t(n), MSG_NOSIGNAL) != n) {
                failed = true;
                break;
            }
            if (d == 0) {
                FPassed += n;
                if (!FPaused && FPassed >= FAfterBytes) {
                    // Told first: the change may end the client's request before OnPause returns.
                    FPaused = true;
                    // Runs between two reads on the thread that relays, so neither direction moves
                    // until it returns.
                    FOnPause();
                }
            }
        }
        if (failed) break;
    }
    close(server);
}

}  // namespace velmora::test
