#pragma once
// Byte streams with the runtime's semantics: memory, file handle, file and string streams.
// Positions and sizes are 64-bit; a short Read or Write is not an error, ReadBuffer and
// WriteBuffer turn one into EReadError / EWriteError.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
// The older origin names; the same values, so either set serves every Seek.
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

// File modes: one access mode, optionally or-ed with one share mode.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
// Creates or truncates the file and opens it for reading and writing.
constexpr uint16_t fmCreate = 0xFF00;

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Transfer at most count bytes; the result is the number moved (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    // Exactly count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position; count 0 copies the whole of source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);

    int64_t Position();
    void SetPosition(int64_t position);
    virtual int64_t Size();
    // Streams that cannot change size (a read-only file) raise EStreamError.
    virtual void SetSize(int64_t newSize);
};

// A stream over an open POSIX file descriptor that it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int Handle() const { return FHandle; }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

protected:
    int FHandle;
};

// Opens a regular file (or one a link names) for reading. A folder, FIFO, device or socket is
// refused without blocking on it or reading from it: EFOpenError "Cannot open file "NAME". It is a
// FIFO, not a file." (a folder, a device, a socket); a file that cannot be opened raises
// EFOpenError with the system's reason. The handle blocks as usual and belongs to the caller.
int OpenRegularFile(const std::string& fileName);

// A regular file opened for reading by OpenRegularFile: what a user chose to be read whole (an
// upload's source) never waits for a writer of a FIFO nor reads a device without end.
class TRegularFileStream : public THandleStream {
public:
    explicit TRegularFileStream(const std::string& fileName);
    ~TRegularFileStream() override;
    TRegularFileStream(const TRegularFileStream&) = delete;
    TRegularFileStream& operator=(const TRegularFileStream&) = delete;
};

// Share modes have no equivalent on this platform and are accepted without effect.
class TFileStream : public THandleStream {
public:
    // EFCreateError "Cannot create file "<name>". <reason>" with fmCreate,
    // EFOpenError "Cannot open file "<name>". <reason>" otherwise. An open (not a create) takes
    // only a regular file (or one a link names), without waiting on a FIFO: a FIFO, device or
    // socket raises EFOpenError "Cannot open file "<name>". It is a FIFO, not a file." (a device,
    // a socket), as OpenRegularFile does.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

// A stream over a block of memory it does not manage; TMemoryStream manages its own.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

    void* Memory() const { return FMemory; }
    void SaveToStream(TStream& stream);
    // Replaces the file through a temporary file, so a failed save leaves the old one intact.
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(void* memory, int64_t size);
    int64_t FPosition = 0;

private:
    void* FMemory = nullptr;
    int64_t FSize = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    int64_t Write(const void* buffer, int64_t count) override;
    // Growing adds zero bytes; shrinking moves the position back to the new end when past it.
    void SetSize(int64_t newSize) override;
    void Clear();
    // Replaces the contents with the whole of stream, read from its start.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);

    int64_t Capacity() const { return static_cast<int64_t>(FBuffer.size()); }
    void SetCapacity(int64_t newCapacity);

private:
    std::vector<uint8_t> FBuffer;
};

// A stream over an 8-bit string (UTF-8 text or raw bytes).
class TStringStream : public TStream {
public:
    explicit TStringStream(std::string data = {}) : FDataString(std::move(data)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(FDataString.size()); }
    void SetSize(int64_t newSize) override;

    const std::string& DataString() const { return FDataString; }
    // Up to count bytes from the position, which moves past them.
    std::string ReadString(int64_t count);
    void WriteString(std::string_view text);

private:
    std::string FDataString;
    int64_t FPosition = 0;
};

// Who may read a file that is written: everyone the umask allows, or (for files holding
// secrets) its owner alone.
enum class TFileAccess { Shared, Private };

// What a save does with a symbolic link at the file's path: follow it and replace its target (a
// user's own settings file kept elsewhere), or replace the link itself and leave its target alone
// (a file written beside a user's input, where a link planted by someone else must not redirect
// the write).
enum class TLinkAtPath { Follow, Replace };

// Puts what changed among a folder's names (a rename into it) on the disk, so that after a power
// cut a name leads to the file it was given. False with errno set when the flush failed (a disk gone
// bad: EIO, ENOSPC): the names may not survive a power cut. A folder that cannot be opened, or a file
// system that cannot flush a folder (EINVAL), counts as flushed: it keeps its own order.
bool FlushFolder(const std::string& folder);

// Writes data to fileName through a temporary file in the same folder, flushed to the disk and then
// renamed over the old file, the folder flushed after it: readers see the old or the new contents
// and never a partial file, also after a crash or a power cut. A flush that fails is a failed write;
// when it is the folder's, the new contents are in place already, but may not survive a power cut.
// A symbolic link is followed and its target replaced, or replaced itself as `links` says; a
// folder, FIFO, socket or device at the path (or where a followed link leads) is never replaced:
// EWriteError "Cannot write file "NAME". It is a FIFO, not a file." (a folder, a socket...). A
// shared file keeps the permissions it had (a new one, or one that replaces a link, gets the
// umask's); a private one is 0600 when new and loses every permission of group and others when it
// existed. Raises EFCreateError when the temporary file cannot be made and EWriteError when
// writing fails; the temporary file is removed on failure.
// When the folder is flushed after the rename: at once, or left to the file system (it reaches the
// disk with the file system's next flush), for a file whose older contents are as good after a
// power cut as its new ones.
enum class TFolderFlush { Now, Later };

void SaveFileAtomically(const std::string& fileName, std::string_view data,
                        TFileAccess access = TFileAccess::Shared, TLinkAtPath links = TLinkAtPath::Follow);
// The same for contents made piece by piece, so that a long text is never held whole: Produce
// hands each piece to Write in order; what Produce throws (a failed write raises EWriteError)
// removes the temporary file and leaves the old file as it was.
using TContentsWriter = std::function<void(std::string_view piece)>;
using TContentsProducer = std::function<void(const TContentsWriter& write)>;
void SaveFileAtomically(const std::string& fileName, const TContentsProducer& produce,
                        TFileAccess access = TFileAccess::Shared, TLinkAtPath links = TLinkAtPath::Follow,
                        TFolderFlush folderFlush = TFolderFlush::Now);

// Raises what SaveFileAtomically raises when it cannot make its temporary file (EFCreateError
// "Cannot create file "NAME". <reason>"), without writing anything: whether a save could begin.
void CheckNewFileCanBeMade(const std::string& fileName, TLinkAtPath links = TLinkAtPath::Follow);

// The whole of a regular file (or of one a link names) of at most maxSize bytes. A folder, FIFO,
// device or socket is refused without blocking or reading from it, and a larger file before any
// byte is read: EFOpenError "Cannot open file "NAME". It is a folder, not a file." (a FIFO, a
// device, a socket) or "... It is larger than N MiB." (N the cap in whole MiB, rounded up); a
// file that cannot be opened or read raises EFOpenError or EReadError with the system's reason.
std::string LoadRegularFile(const std::string& fileName, int64_t maxSize);
// The same checks without reading: raises what LoadRegularFile would before its first byte.
void CheckRegularFile(const std::string& fileName, int64_t maxSize);

// What a file of this st_mode (as stat gives it) is, for messages: "a folder", "a FIFO", "a socket"
// or "a device"; empty for a regular file.
std::string NonFileKind(unsigned mode);

// Renames an unreadable file out of the way (fileName + ".bad", or ".bad1", ".bad2"... when taken)
// so that what replaces it destroys nothing. Returns the new name; raises EOSError when it fails.
std::string MoveFileAside(const std::string& fileName);
