/*
 * Feeds an upload from one open file and holds it to the size and times that fstat recorded in the
 * constructor. Read cuts each request to that size, checks the handle around the first and last
 * bytes, and passes what it returns to FSent. SentDigest answers from FSent once the whole
 * recorded size has gone through.
 */
#include "src/documents/UploadFileStream.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

TUploadFileStream::TUploadFileStream(const std::string& fileName) : TRegularFileStream(fileName), FFileName(fileName) {
    if (::fstat(FHandle, &FOpened) != 0) {
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    }
}

bool TUploadFileStream::Unchanged() const {
    struct stat now {};
    return ::fstat(FHandle, &now) == 0 && now.st_size == FOpened.st_size && SameTime(now.st_mtim, FOpened.st_mtim) &&
           SameTime(now.st_ctim, FOpened.st_ctim);
}

bool TUploadFileStream::StillAtItsName() const {
    struct stat named {};
    return ::stat(FFileName.c_str(), &named) == 0 && named.st_dev == FOpened.st_dev && named.st_ino == FOpened.st_ino;
}

bool TUploadFileStream::SentDigest(uint64_t& Digest) const {
    if (!FSent.Whole(FOpened.st_size)) return false;
    Digest = FSent.Value();
    return true;
}

void TUploadFileStream::CheckUnchanged() const {
    if (Unchanged()) return;
    throw EReadError("The file \"" + FFileName + "\" changed while it was being uploaded.");
}

int64_t TUploadFileStream::Read(void* buffer, int64_t count) {
    const int64_t at = Position();
    if (at == 0) CheckUnchanged();
    // With 10 bytes recorded and the position at 8, a request for 4 becomes 2; at 10 it becomes 0
    // and the read ends, even if the file has grown.
    const int64_t wanted = std::min<int64_t>(count, FOpened.st_size - at);
    if (wanted <= 0) return 0;
    // Cleared so that a short read which sets no error is reported as EIO, not with a leftover
    // code.
    errno = 0;
    const int64_t n = THandleStream::Read(buffer, wanted);
    if (n < wanted) {
        // Either the file became shorter, or the disk failed to give the bytes.
        const int error = errno;
        CheckUnchanged();
        throw EReadError("Cannot read file \"" + FFileName + "\". " + std::strerror(error != 0 ? error : EIO));
    }
    if (at + n == FOpened.st_size) CheckUnchanged();
    FSent.Passed(at, buffer, n);
    return n;
}

}  // namespace velmora
