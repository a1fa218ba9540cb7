#pragma once
// A file of /proc about another process, read while that process may end: a process that ends
// between the open and the read makes the read fail (ESRCH), which a stream turns into an
// exception. Such a process has simply gone, and reads as nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velmora::test {

class TProcessFile {
public:
    explicit TProcessFile(const std::string& path) : FFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TProcessFile() {
        if (FFd >= 0) ::close(FFd);
    }
    TProcessFile(const TProcessFile&) = delete;
    TProcessFile& operator=(const TProcessFile&) = delete;

    // The whole file; "" when the process has gone, before the open or since.
    std::string Read() const {
        std::string bytes;
        if (FFd < 0) return bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(FFd, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, size_t(n));
            } else if (n == 0) {
                return bytes;
            } else if (errno != EINTR) {
                return {};
            }
        }
    }

private:
    int FFd;
};

// /proc/PID/NAME (or /proc/PID/task/TID/NAME, as NAME), "" once the process has gone.
inline std::string ReadProcessFile(int pid, const std::string& name) {
    return TProcessFile("/proc/" + std::to_string(pid) + "/" + name).Read();
}

}  // namespace velmora::test
