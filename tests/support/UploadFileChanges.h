#pragma once
// Ways the file of an upload changes while its body is being sent, for the upload tests that
// hold the request with a TPausingProxy and make the change there. Stored says whether one whole
// version of the file (the one the upload opened) may still be stored; otherwise the upload
// fails and the object stays as it was.
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace velmora::test {

struct TUploadFileChange {
    const char* What;
    void (*Change)(const std::string& path);
    bool Stored;
    // Seen only through the file's times: a file written within the file system's time
    // granularity before it may keep both.
    bool SeenByTimesAlone = false;
};

// Larger than what a client can have read ahead when the proxy holds its request: its socket's
// send buffer may grow to the system's largest (tcp_wmem's third value; on the loopback it does
// at once), and libcurl keeps a buffer of its own besides. So the end of the file is always read
// after the change.
inline size_t UploadFileSize() {
    size_t sendBufferMax = 4 << 20;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/tcp_wmem", "r")) {
        unsigned long low = 0, initial = 0, high = 0;
        if (std::fscanf(f, "%lu %lu %lu", &low, &initial, &high) == 3) sendBufferMax = high;
        std::fclose(f);
    }
    return sendBufferMax + (2 << 20);
}

// Bytes that tell one version of a file from another anywhere in it.
inline std::string UploadFileBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(rng());
    return bytes;
}

// The file as the upload finds it. Its modification time is set well in the past, as that of a
// file saved before an upload is: a write during the upload then moves it, however fine or coarse
// the file system's clock.
inline void WriteUploadFile(const std::string& path, const std::string& bytes) {
    TTempFolder::Write(path, bytes);
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), past, 0);
}

inline void OverwriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
}

inline const TUploadFileChange UploadFileChanges[] = {
    {"left as it was", [](const std::string&) {}, true},
    {"rewritten in place with other bytes of the same size",
     [](const std::string& path) { OverwriteInPlace(path, UploadFileBytes(size_t(std::filesystem::file_size(path)), 99)); },
     false, true},
    {"cut to 1 KiB", [](const std::string& path) { truncate(path.c_str(), 1024); }, false},
    {"grown at its end",
     [](const std::string& path) {
         std::FILE* f = std::fopen(path.c_str(), "ab");
         if (f) std::fputs("more", f), std::fclose(f);
     },
     false},
    // What was opened is still whole, but its name now leads to another file; the old one's
    // change time moves as it loses the name, and the upload is refused like any other change.
    {"replaced by a new file moved over it",
     [](const std::string& path) {
         TTempFolder::Write(path + ".new", "the next version");
         std::rename((path + ".new").c_str(), path.c_str());
     },
     false},
};

}  // namespace velmora::test
