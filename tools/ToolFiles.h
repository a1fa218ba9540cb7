#pragma once
// What the command-line tools check of a file they are given before they open it: a folder, a
// FIFO or a device (/dev/zero) where a file is expected would otherwise block, read without end
// or fail obscurely, so each gets a message naming the path and what it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <functional>
#include <cstring>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::tools {

// Empty when a file of this st_mode is a regular file, else why `path` cannot be read as one.
inline std::string InputKindProblem(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return "\"" + path + "\" is a folder, not a file";
    if (S_ISFIFO(mode)) return "\"" + path + "\" is a FIFO, not a file";
    if (!S_ISREG(mode)) return "\"" + path + "\" is a device or socket, not a file";
    return {};
}

// Empty when `path` names a regular file (or a link to one), else why it cannot be read as one.
// A look by name, for a message before anything starts: what is read is checked again by
// TInputFile, on the file opened.
inline std::string InputFileProblem(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "no file name given";
    if (::stat(path.c_str(), &st) != 0) return "cannot read \"" + path + "\": " + std::strerror(errno);
    return InputKindProblem(path, st.st_mode);
}

// A file given to read, opened once and checked by its descriptor: what is checked is what is
// read. A FIFO or a device put in the file's place after it was named is refused as one named at
// the start, never waited on (the open does not wait for a FIFO's writer) nor read without end.
// Raises std::runtime_error with InputFileProblem's words.
class TInputFile {
public:
    explicit TInputFile(const std::string& path) : FPath(path) {
        if (path.empty()) throw std::runtime_error("no file name given");
        FHandle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (FHandle < 0 || ::fstat(FHandle, &FInfo) != 0) {
            const std::string problem = "cannot read \"" + path + "\": " + std::strerror(errno);
            Close();
            throw std::runtime_error(problem);
        }
        if (std::string problem = InputKindProblem(path, FInfo.st_mode); !problem.empty()) {
            Close();
            throw std::runtime_error(problem);
        }
        // A regular file: reads block as usual.
        ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    }
    ~TInputFile() { Close(); }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    int Handle() const { return FHandle; }
    const std::string& Path() const { return FPath; }
    // What fstat said of the file opened.
    const struct stat& Info() const { return FInfo; }

    // Up to `count` bytes into `buffer`: their number, 0 at the end.
    size_t Read(char* buffer, size_t count) {
        while (true) {
            const ssize_t got = ::read(FHandle, buffer, count);
            if (got >= 0) return size_t(got);
            if (errno != EINTR) throw std::runtime_error("cannot read \"" + FPath + "\": " + std::strerror(errno));
        }
    }

    // Up to `count` bytes from `offset` on into `buffer`: their number, fewer only at the end.
    size_t ReadAt(char* buffer, size_t count, int64_t offset) {
        size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(FHandle, buffer + done, count - done, off_t(offset) + off_t(done));
            if (got == 0) break;
            if (got > 0) {
                done += size_t(got);
            } else if (errno != EINTR) {
                throw std::runtime_error("cannot read \"" + FPath + "\": " + std::strerror(errno));
            }
        }
        return done;
    }

    // The rest of the file; one that is, or grows while it is read, past maxSize bytes raises
    // std::runtime_error(tooLarge).
    std::string ReadAll(int64_t maxSize, const std::string& tooLarge) {
        if (FInfo.st_size > maxSize) throw std::runtime_error(tooLarge);
        std::string text(size_t(FInfo.st_size) + 1, '\0');
        size_t done = 0;
        while (true) {
            if (done == text.size()) text.resize(std::min<size_t>(size_t(maxSize) + 1, text.size() * 2));
            const size_t got = Read(text.data() + done, text.size() - done);
            if (got == 0) break;
            done += got;
            if (int64_t(done) > maxSize) throw std::runtime_error(tooLarge);
        }
        text.resize(done);
        return text;
    }

private:
    void Close() {
        if (FHandle >= 0) ::close(FHandle);
        FHandle = -1;
    }

    std::string FPath;
    int FHandle = -1;
    struct stat FInfo {};
};

// A script (the demo's, the host's) is a few lines: a file this large is not one.
inline constexpr int64_t MaxScriptFileSize = int64_t(16) << 20;

// The bytes of an opened file as a stream, read a piece at a time as they are taken. A read that
// fails, one past maxSize bytes (a file that grew), or a cut of the file leaves the stream bad
// there, with Problem() saying why: a line it cuts is not given as one (std::getline fails on it).
// A cut is an end before the size the file was seen to have, or bytes that are no longer those it
// held when they were first seen (at the open, or when the file was seen to grow): a file cut and
// grown again before the reader came to the cut. Every piece of 512 bytes is known by a digest of
// it, so the stream stops at the start of the first piece that changed, before any of it is given.
class TInputFileBuffer : public std::streambuf {
public:
    TInputFileBuffer(TInputFile& file, int64_t maxSize, std::string tooLarge)
        : FFile(file), FMaxSize(maxSize), FTooLarge(std::move(tooLarge)), FLargest(file.Info().st_size) {
        See(std::min<int64_t>(FLargest, FMaxSize + Block));
    }
    // Empty while the stream may go on to the file's end.
    const std::string& Problem() const { return FProblem; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // Thrown, it is caught by the stream, which turns bad.
        if (!FProblem.empty()) throw std::runtime_error(FProblem);
        try {
            return Fill();
        } catch (const std::runtime_error& e) {
            if (FProblem.empty()) FProblem = e.what();
            throw;
        }
    }

private:
    static constexpr int64_t Block = 512;
    static uint64_t Digest(const char* bytes, size_t count) {
        return std::hash<std::string_view>()(std::string_view(bytes, count));
    }

    // The bytes from FDone on, read again from the start of their piece (what was given of it is
    // checked as well), as far as they are what was seen.
    int_type Fill() {
        while (true) {
            // A file cut while it is read (shrunk, or emptied to be written anew) ends early,
            // perhaps inside a line: what is left of that line is not given as one, nor is the end
            // taken for the file's. The end of a file that was never shorter than what it held is
            // its end, a last line without its newline included.
            struct stat now {};
            if (::fstat(FFile.Handle(), &now) == 0) {
                FLargest = std::max<int64_t>(FLargest, now.st_size);
                See(std::min<int64_t>(now.st_size, FMaxSize + Block));
            }
            const int64_t start = FDone - FDone % Block;
            const size_t got = FFile.ReadAt(FPiece, sizeof FPiece, start);
            const int64_t end = start + int64_t(got);
            // What may be given: bytes seen, each piece as it was seen.
            int64_t good = std::min(end, FSeen);
            bool changed = false;
            for (int64_t at = start; at < good; at += Block) {
                const int64_t seen = std::min(Block, FSeen - at);
                const uint64_t digest = seen == Block ? FDigests[size_t(at / Block)] : FTail;
                if (at >= FChangedAt || end - at < seen || Digest(FPiece + (at - start), size_t(seen)) != digest) {
                    good = at;
                    changed = true;
                    break;
                }
            }
            if (good > FDone) {
                if (good > FMaxSize) throw std::runtime_error(FTooLarge);
                setg(FPiece, FPiece + (FDone - start), FPiece + (good - start));
                FDone = good;
                return traits_type::to_int_type(*gptr());
            }
            if (changed) throw std::runtime_error(CutText(good, true));
            // Grown since it was seen: seen again.
            if (end > FSeen) continue;
            if (FDone < FLargest) throw std::runtime_error(CutText(FDone, false));
            return traits_type::eof();
        }
    }

    std::string CutText(int64_t at, bool changed) const {
        const std::string path = "\"" + FFile.Path() + "\"";
        if (changed)
            return path + " was cut while it was read: its bytes from " + std::to_string(at) +
                   " on are not those it held when they were first read";
        return path + " was cut while it was read: it held " + std::to_string(FLargest) + " bytes, " + std::to_string(at) +
               " of them were read before its end";
    }

    // Takes the digests of the file's bytes up to `size` it had not seen; a piece seen in part
    // before whose first bytes changed is where the file changed.
    void See(int64_t size) {
        char block[Block];
        for (int64_t at = FSeen - FSeen % Block; at < size;) {
            const size_t got = FFile.ReadAt(block, size_t(std::min(Block, size - at)), at);
            if (got == 0) break;
            const int64_t known = FSeen - at;
            if (known > 0 && (int64_t(got) < known || Digest(block, size_t(known)) != FTail)) {
                FChangedAt = std::min(FChangedAt, at);
                break;
            }
            if (int64_t(got) == Block) {
                FDigests.push_back(Digest(block, got));
            } else {
                FTail = Digest(block, got);
            }
            FSeen = at + int64_t(got);
            at = FSeen;
            if (int64_t(got) < Block) break;
        }
    }

    TInputFile& FFile;
    int64_t FMaxSize;
    std::string FTooLarge;
    std::string FProblem;
    int64_t FDone = 0;  // bytes given
    int64_t FLargest;  // the largest size the file was seen to have
    int64_t FSeen = 0;  // bytes whose digests are taken
    std::vector<uint64_t> FDigests;  // of each whole piece seen
    uint64_t FTail = 0;  // of the part seen of the last piece
    int64_t FChangedAt = INT64_MAX;  // the start of a piece seen in part that changed
    char FPiece[64 * 1024];
};

// A script file, opened once and checked by its descriptor before anything runs (a FIFO put in its
// place is refused, not waited on), then read line by line as the script runs: a script is never
// held whole. Raises std::runtime_error for a file that cannot be a script, one past
// MaxScriptFileSize among them; a read that fails later, growth past that size or a cut of the
// file (it shrank while it ran) ends the script there with Problem() saying why.
class TScriptFile : public std::istream {
public:
    explicit TScriptFile(const std::string& path)
        : std::istream(nullptr), FFile(path), FBuffer(FFile, MaxScriptFileSize, TooLarge(path)) {
        if (FFile.Info().st_size > MaxScriptFileSize) throw std::runtime_error(TooLarge(path));
        rdbuf(&FBuffer);
    }
    TScriptFile(const TScriptFile&) = delete;
    TScriptFile& operator=(const TScriptFile&) = delete;

    // Why the script ended before its file did; empty when it did not.
    const std::string& Problem() const { return FBuffer.Problem(); }

private:
    static std::string TooLarge(const std::string& path) {
        return "\"" + path + "\" is larger than the " + std::to_string(MaxScriptFileSize >> 20) + " MiB a script may have";
    }
    TInputFile FFile;
    TInputFileBuffer FBuffer;
};

// Empty when `path` may be written as a file: missing (it will be made) or a regular file.
inline std::string OutputFileProblem(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "no file name given";
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : "cannot write \"" + path + "\": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "\"" + path + "\" is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "\"" + path + "\" is not a regular file";
    return {};
}

// Empty when `path` names a folder (or a link to one) or nothing yet (it will be made), else why
// no folder can be there: files written into a file or a FIFO would otherwise fail one by one, and
// no folder can be made where a link that leads nowhere stands (on the path or above it).
inline std::string FolderProblem(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "no folder name given";
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return "cannot use the folder \"" + path + "\": " + std::strerror(errno);
        // Missing: the nearest part of it that is there is a folder, or a link that leads nowhere.
        for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
            if (::lstat(at.c_str(), &st) == 0) {
                if (S_ISLNK(st.st_mode) && ::stat(at.c_str(), &st) != 0)
                    return "\"" + at.string() + "\" is a link that leads nowhere";
                break;
            }
            if (at == at.parent_path()) break;
        }
        return {};
    }
    if (S_ISDIR(st.st_mode)) return {};
    if (S_ISREG(st.st_mode)) return "\"" + path + "\" is a file, not a folder";
    if (S_ISFIFO(st.st_mode)) return "\"" + path + "\" is a FIFO, not a folder";
    return "\"" + path + "\" is a device or socket, not a folder";
}

}  // namespace velmora::tools
