#include "platform/rtl/Streams.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PartFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

constexpr int64_t CopyChunk = 64 * 1024;

std::string QuotedFileError(const char* what, const std::string& fileName, int error) {
    return std::string(what) + " \"" + fileName + "\". " + std::strerror(error);
}

// The new position of a stream of the given size, or -1 when it would fall before the start.
int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
    switch (origin) {
        case soBeginning: return offset;
        case soCurrent: return position + offset;
        case soEnd: return size + offset;
    }
    return position;
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.Release()) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() {
        if (FFd >= 0) ::close(FFd);
    }
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

EFOpenError RefusedFile(const std::string& fileName, const std::string& why) {
    return EFOpenError("Cannot open file \"" + fileName + "\". It is " + why + ".");
}

// Opens without waiting for the writer of a FIFO (non-blocking only for the open: reads of what
// was opened block as usual); info is what fstat says of what was opened.
TFileDescriptor OpenWithoutWaiting(const std::string& fileName, int flags, struct stat& info) {
    TFileDescriptor fd(::open(fileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0)
        throw EFOpenError(QuotedFileError("Cannot open file", fileName, errno));
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status >= 0) ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool flushed = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    // These say the file system cannot flush a folder at all; it keeps its own order.
    return flushed || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// ---------------------------------------------------------------- TStream

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t result = count;
    std::vector<char> buffer(size_t(std::min(count, CopyChunk)));
    while (count > 0) {
        const int64_t n = std::min(count, CopyChunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return result;
}

int64_t TStream::Position() { return Seek(0, soCurrent); }

void TStream::SetPosition(int64_t position) { Seek(position, soBeginning); }

int64_t TStream::Size() {
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

// ---------------------------------------------------------------- THandleStream

int64_t THandleStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(FHandle, out + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const auto* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FHandle, in + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    static constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t result = ::lseek(FHandle, off_t(offset), Whence[origin]);
    return result < 0 ? -1 : int64_t(result);
}

void THandleStream::SetSize(int64_t newSize) {
    const int64_t position = Position();
    if (::ftruncate(FHandle, off_t(newSize)) != 0) RaiseLastOSError();
    if (position > newSize) Seek(newSize, soBeginning);
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(-1), FFileName(fileName) {
    if ((mode & fmCreate) == fmCreate) {
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0) throw EFCreateError(QuotedFileError("Cannot create file", fileName, errno));
        return;
    }
    int flags;
    switch (mode & 0x3) {
        case fmOpenWrite: flags = O_WRONLY; break;
        case fmOpenReadWrite: flags = O_RDWR; break;
        default: flags = O_RDONLY; break;
    }
    // A file opened to be read or changed is a file: a FIFO would hold the open (or the first
    // read) for good and a device be read without end.
    struct stat info;
    TFileDescriptor fd = OpenWithoutWaiting(fileName, flags, info);
    if (S_ISDIR(info.st_mode)) throw EFOpenError(QuotedFileError("Cannot open file", fileName, EISDIR));
    if (!S_ISREG(info.st_mode)) throw RefusedFile(fileName, NonFileKind(info.st_mode) + ", not a file");
    FHandle = fd.Release();
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---------------------------------------------------------------- TCustomMemoryStream

void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
    FMemory = memory;
    FSize = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    if (n <= 0) return 0;
    std::memcpy(buffer, static_cast<const char*>(FMemory) + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TCustomMemoryStream::Write(const void* buffer, int64_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    if (n <= 0) return 0;
    std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, size_t(n));
    FPosition += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = SeekTarget(FPosition, FSize, offset, origin);
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) { stream.WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    SaveFileAtomically(fileName, std::string_view(static_cast<const char*>(FMemory), size_t(FSize)));
}

// ---------------------------------------------------------------- TMemoryStream

void TMemoryStream::SetCapacity(int64_t newCapacity) {
    if (newCapacity < Size()) newCapacity = Size();
    FBuffer.resize(size_t(newCapacity));
    FBuffer.shrink_to_fit();
    SetPointer(FBuffer.data(), Size());
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError("Stream size cannot be negative");
    const int64_t oldSize = Size();
    if (newSize > int64_t(FBuffer.size())) {
        // Grow geometrically so that a run of small writes stays linear.
        FBuffer.resize(size_t(std::max(newSize, int64_t(FBuffer.size()) * 3 / 2)));
    }
    if (newSize > oldSize) std::memset(FBuffer.data() + oldSize, 0, size_t(newSize - oldSize));
    SetPointer(FBuffer.data(), newSize);
    if (FPosition > newSize) FPosition = newSize;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    const int64_t end = FPosition + count;
    if (end > Size()) {
        const int64_t position = FPosition;
        SetSize(end);
        FPosition = position;
    }
    std::memcpy(FBuffer.data() + FPosition, buffer, size_t(count));
    FPosition = end;
    return count;
}

void TMemoryStream::Clear() {
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t count = stream.Size();
    SetSize(count);
    if (count != 0) stream.ReadBuffer(FBuffer.data(), count);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// ---------------------------------------------------------------- TStringStream

int64_t TStringStream::Read(void* buffer, int64_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    const int64_t n = std::min(count, Size() - FPosition);
    if (n <= 0) return 0;
    std::memcpy(buffer, FDataString.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    if (FPosition + count > Size()) FDataString.resize(size_t(FPosition + count));
    std::memcpy(FDataString.data() + FPosition, buffer, size_t(count));
    FPosition += count;
    return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = SeekTarget(FPosition, Size(), offset, origin);
    return FPosition;
}

void TStringStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError("Stream size cannot be negative");
    FDataString.resize(size_t(newSize));
    if (FPosition > newSize) FPosition = newSize;
}

std::string TStringStream::ReadString(int64_t count) {
    std::string result;
    if (FPosition < 0 || count <= 0) return result;
    const int64_t n = std::min(count, Size() - FPosition);
    if (n <= 0) return result;
    result.assign(FDataString, size_t(FPosition), size_t(n));
    FPosition += n;
    return result;
}

void TStringStream::WriteString(std::string_view text) { Write(text.data(), int64_t(text.size())); }

// ---------------------------------------------------------------- atomic file replacement

void SaveFileAtomically(const std::string& fileName, std::string_view data, TFileAccess access, TLinkAtPath links) {
    SaveFileAtomically(fileName, [data](const TContentsWriter& write) { write(data); }, access, links);
}

namespace {

// The file a save replaces: fileName, or where a link there leads when links are followed.
std::filesystem::path SaveTarget(const std::string& fileName, TLinkAtPath links) {
    namespace fs = std::filesystem;
    fs::path target(fileName);
    std::error_code ec;
    if (links == TLinkAtPath::Follow && fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    return target;
}

}  // namespace

void CheckNewFileCanBeMade(const std::string& fileName, TLinkAtPath links) {
    std::string probe = PartNamePattern(SaveTarget(fileName, links).parent_path().string());
    const TTakenPartsRelease release;
    const int fd = MakePartFile(probe);
    if (fd < 0) throw EFCreateError(QuotedFileError("Cannot create file", fileName, errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

void SaveFileAtomically(const std::string& fileName, const TContentsProducer& produce, TFileAccess access,
                        TLinkAtPath links, TFolderFlush folderFlush) {
    const std::filesystem::path target = SaveTarget(fileName, links);
    // A link that is replaced lends the new file nothing, not even its target's permissions.
    struct stat existing;
    const bool exists = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // Renaming over a FIFO, a socket or a device would take it away (run as root, a device of the
    // system): only a regular file, or a link that is to be replaced, gives way to the new file.
    const auto refuseNonFile = [&](const char* tempToRemove) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
        if (S_ISLNK(info.st_mode) && links == TLinkAtPath::Replace) return;
        if (tempToRemove) ::unlink(tempToRemove);
        const std::string kind = S_ISLNK(info.st_mode) ? "a link that leads nowhere" : NonFileKind(info.st_mode);
        throw EWriteError("Cannot write file \"" + fileName + "\". It is " + kind + ", not a file.");
    };
    refuseNonFile(nullptr);

    // Under a part name, which says whose it is: what a save killed before its rename left there
    // is removed by the next save in the folder.
    const std::string folder = target.parent_path().string();
    RemoveStaleParts(folder);
    std::string tempName = PartNamePattern(folder);
    const TTakenPartsRelease release;
    TFileDescriptor fd(MakePartFile(tempName));
    if (fd.Get() < 0) throw EFCreateError(QuotedFileError("Cannot create file", fileName, errno));
    // mkstemp makes the file private; give it the permissions the file has or a new file would get.
    if (access == TFileAccess::Private) {
        ::fchmod(fd.Get(), exists ? existing.st_mode & 07700 : 0600);
    } else if (exists) {
        ::fchmod(fd.Get(), existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd.Get(), 0666 & ~mask);
    }
    try {
        produce([&](std::string_view piece) {
            if (!WriteAll(fd.Get(), piece.data(), piece.size()))
                throw EWriteError(QuotedFileError("Cannot write file", fileName, errno));
        });
    } catch (...) {
        ::close(fd.Release());
        ::unlink(tempName.c_str());
        throw;
    }
    const bool written = ::fsync(fd.Get()) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd.Release()) == 0;
    if (!written || !closed) {
        ::unlink(tempName.c_str());
        throw EWriteError(QuotedFileError("Cannot write file", fileName, written ? errno : writeError));
    }
    refuseNonFile(tempName.c_str());
    if (::rename(tempName.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(tempName.c_str());
        throw EWriteError(QuotedFileError("Cannot write file", fileName, renameError));
    }
    // The new contents have the name now, but a power cut may still take the rename back.
    if (folderFlush == TFolderFlush::Now && !FlushFolder(folder))
        throw EWriteError(QuotedFileError("Cannot write file", fileName, errno));
}

namespace {

std::string LargerThan(int64_t cap) { return "larger than " + std::to_string((cap + (1 << 20) - 1) >> 20) + " MiB"; }

// Raises the refusal of what info describes unless it is a regular file within the cap.
void CheckRegularFileInfo(const std::string& fileName, const struct stat& info, int64_t cap) {
    if (!S_ISREG(info.st_mode)) throw RefusedFile(fileName, NonFileKind(info.st_mode) + ", not a file");
    if (int64_t(info.st_size) > cap) throw RefusedFile(fileName, LargerThan(cap));
}

// The file opened for reading, refused unless it is a regular file; info is what fstat says of it.
TFileDescriptor OpenRegular(const std::string& fileName, struct stat& info) {
    TFileDescriptor fd = OpenWithoutWaiting(fileName, O_RDONLY, info);
    if (!S_ISREG(info.st_mode)) throw RefusedFile(fileName, NonFileKind(info.st_mode) + ", not a file");
    return fd;
}

}  // namespace

std::string NonFileKind(unsigned mode) {
    if (S_ISREG(mode)) return std::string();
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

void CheckRegularFile(const std::string& fileName, int64_t maxSize) {
    struct stat info;
    if (::stat(fileName.c_str(), &info) != 0) throw EFOpenError(QuotedFileError("Cannot open file", fileName, errno));
    CheckRegularFileInfo(fileName, info, std::max<int64_t>(maxSize, 0));
}

int OpenRegularFile(const std::string& fileName) {
    struct stat info;
    return OpenRegular(fileName, info).Release();
}

TRegularFileStream::TRegularFileStream(const std::string& fileName) : THandleStream(OpenRegularFile(fileName)) {}

TRegularFileStream::~TRegularFileStream() { ::close(FHandle); }

std::string LoadRegularFile(const std::string& fileName, int64_t maxSize) {
    struct stat info;
    TFileDescriptor fd = OpenRegular(fileName, info);
    const int64_t cap = std::max<int64_t>(maxSize, 0);
    CheckRegularFileInfo(fileName, info, cap);
    const auto refuse = [&fileName](const std::string& why) { return RefusedFile(fileName, why); };
    const std::string capText = LargerThan(cap);
    std::string bytes(size_t(info.st_size), '\0');
    size_t done = 0;
    // A file that grows while it is read is read up to the cap and refused past it. Whether it
    // goes on past the size it had is asked with one byte before the text grows: growing makes a
    // buffer of twice the text and copies it there, for a file that nearly always ends there.
    while (true) {
        if (done == bytes.size()) {
            char probe;
            const ssize_t more = ::read(fd.Get(), &probe, 1);
            if (more < 0 && errno == EINTR) continue;
            if (more < 0) throw EReadError(QuotedFileError("Cannot read file", fileName, errno));
            if (more == 0) break;
            if (int64_t(done) >= cap) throw refuse(capText);
            bytes.resize(std::min<size_t>(size_t(cap), std::max<size_t>(done * 2, 4096)));
            bytes[done++] = probe;
            continue;
        }
        const ssize_t got = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EReadError(QuotedFileError("Cannot read file", fileName, errno));
        if (got == 0) break;
        done += size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

std::string MoveFileAside(const std::string& fileName) {
    for (int attempt = 0;; ++attempt) {
        const std::string aside = fileName + ".bad" + (attempt == 0 ? std::string() : std::to_string(attempt));
        struct stat info;
        if (::lstat(aside.c_str(), &info) == 0) continue;
        if (::rename(fileName.c_str(), aside.c_str()) != 0) RaiseLastOSError();
        return aside;
    }
}
