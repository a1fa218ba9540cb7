#include "src/documents/FileCopy.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "src/documents/AmazonS3Rest.h"
#include "platform/rtl/PartFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

// All of Source's bytes into the open file Target, in the kernel where it can; false with errno set.
bool CopyBytes(int Source, int Target) {
    while (true) {
        const ssize_t copied = ::copy_file_range(Source, nullptr, Target, nullptr, size_t(1) << 30, 0);
        if (copied == 0) return true;
        if (copied > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        break;
    }
    // Not between these files: by hand, from where the kernel stopped.
    std::vector<char> buffer(size_t(1) << 16);
    while (true) {
        const ssize_t got = ::read(Source, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(Target, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = EIO;
                return false;
            }
            done += put;
        }
    }
}

}  // namespace

bool CopyOpenFileToPart(int Source, const std::string& SourceName, const std::string& Target, std::string& PartFile,
                        std::string& Error, const timespec* Time, TCopyUse Use) {
    const TTakenPartsRelease release;
    const int target =
        CreatePartFile(Target, PartFile, Error, Use == TCopyUse::InOwnFolder ? TPartFolder::Own : TPartFolder::Shared);
    if (target < 0) return false;
    // Private while it fills; whole, it has the permissions a download's copy gets, whoever places it.
    bool written = ::lseek(Source, 0, SEEK_SET) == 0 && CopyBytes(Source, target) && ::fchmod(target, NewFileMode()) == 0;
    if (!written) Error = "Cannot copy \"" + SourceName + "\" beside \"" + Target + "\": " + std::strerror(errno);
    if (written && Time) {
        const timespec times[2] = {*Time, *Time};
        if (::futimens(target, times) != 0) {
            written = false;
            Error = "Cannot date \"" + PartFile + "\": " + std::strerror(errno);
        }
    }
    // On the disk before the file takes Target's name, so no crash leaves that name to a file
    // without its bytes; a write the file system deferred may fail only here.
    if (written && Use == TCopyUse::Kept && ::fsync(target) != 0) {
        written = false;
        Error = "Cannot write \"" + PartFile + "\": " + std::strerror(errno);
    }
    if (::close(target) != 0 && written) {
        written = false;
        Error = "Cannot write \"" + PartFile + "\": " + std::strerror(errno);
    }
    if (written) return true;
    ::unlink(PartFile.c_str());
    PartFile.clear();
    return false;
}

bool CopyOpenFileOver(int Source, const std::string& SourceName, const std::string& Target, std::string& Error,
                      const std::function<bool(std::string& Error)>& Keep, TCopyUse Use) {
    std::string partial;
    const TTakenPartsRelease release;
    if (!CopyOpenFileToPart(Source, SourceName, Target, partial, Error, nullptr, Use)) return false;
    if ((!Keep || Keep(Error)) && PublishPartFile(partial, Target, Error)) return true;
    ::unlink(partial.c_str());
    return false;
}

bool CopyFileOver(const std::string& Source, const std::string& Target, std::string& Error, TCopyUse Use) {
    int source = -1;
    try {
        source = OpenRegularFile(Source);
    } catch (const Exception& e) {
        Error = e.Message();
        return false;
    }
    const bool copied = CopyOpenFileOver(source, Source, Target, Error, {}, Use);
    ::close(source);
    return copied;
}

}  // namespace velmora
