#pragma once
// A TCP proxy on 127.0.0.1 in front of a local server that holds a request in the middle of its
// body: once AfterBytes of what a client sends have passed, OnPause runs on the proxy's thread
// (a test changes the file being uploaded there) before another byte goes on. Its receive
// buffer is small; what the client reads ahead of it is bounded by the client's own send buffer
// (see UploadFileSize). Ends of either side are passed on as they come (a half-close stays a
// half-close).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace velmora::test {

class TPausingProxy {
public:
    TPausingProxy(int targetPort, int64_t afterBytes, std::function<void()> onPause);
    ~TPausingProxy();
    TPausingProxy(const TPausingProxy&) = delete;
    TPausingProxy& operator=(const TPausingProxy&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    // Whether OnPause has run: a request reached the point it was to be held at.
    bool Paused() const { return FPaused; }

private:
    void Run();
    void Relay(int client);

    int FTargetPort;
    int64_t FAfterBytes;
    std::function<void()> FOnPause;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FPaused{false};
    int64_t FPassed = 0;  // client bytes passed on, over all connections
    std::thread FThread;
};

}  // namespace velmora::test
