#include "portalcache/WriteAheadLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace velmora::portalcache {

namespace {

constexpr size_t HeaderBytes = 32, FrameHeaderBytes = 24;

uint32_t BigEndian(const unsigned char* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }
uint32_t LittleEndian(const unsigned char* at) { return uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0]; }

// SQLite's running checksum of a log: pairs of 32-bit words, in the byte order its magic names.
void AddChecksum(const unsigned char* data, size_t size, bool bigEndian, uint32_t sum[2]) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
        sum[0] += (bigEndian ? BigEndian(data + at) : LittleEndian(data + at)) + sum[1];
        sum[1] += (bigEndian ? BigEndian(data + at + 4) : LittleEndian(data + at + 4)) + sum[0];
    }
}

// Reads exactly `size` bytes at `offset`; false at the file's end or an error.
bool ReadAt(int fd, unsigned char* into, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, offset);
        if (n <= 0) return false;
        into += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

}  // namespace

bool LogHoldsCommits(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;
    }
    bool commits = false;
    unsigned char header[HeaderBytes];
    if (ReadAt(fd, header, HeaderBytes, 0)) {
        const uint32_t magic = BigEndian(header), pageSize = BigEndian(header + 8);
        const bool bigEndian = (magic & 1) != 0;
        uint32_t sum[2] = {0, 0};
        AddChecksum(header, 24, bigEndian, sum);
        const bool pageSizeValid = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
        if ((magic & 0xFFFFFFFEu) == 0x377F0682u && pageSizeValid && sum[0] == BigEndian(header + 24) &&
            sum[1] == BigEndian(header + 28)) {
            std::vector<unsigned char> frame(FrameHeaderBytes + pageSize);
            for (off_t at = HeaderBytes; !commits && ReadAt(fd, frame.data(), frame.size(), at); at += off_t(frame.size())) {
                // A frame of another generation of the log (its salts), or one cut short, ends it.
                if (BigEndian(frame.data() + 8) != BigEndian(header + 16) || BigEndian(frame.data() + 12) != BigEndian(header + 20))
                    break;
                AddChecksum(frame.data(), 8, bigEndian, sum);
                AddChecksum(frame.data() + FrameHeaderBytes, pageSize, bigEndian, sum);
                if (sum[0] != BigEndian(frame.data() + 16) || sum[1] != BigEndian(frame.data() + 20)) break;
                // A commit's last frame gives the store's size in pages after it.
                commits = BigEndian(frame.data() + 4) != 0;
            }
        }
    }
    ::close(fd);
    return commits;
}

}  // namespace velmora::portalcache
