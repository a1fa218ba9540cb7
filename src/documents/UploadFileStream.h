#pragma once
// The local file an upload sends: the one version it had when it was opened, or nothing.
#include "platform/rtl/Streams.h"
#include "src/documents/ByteDigest.h"

#include <sys/stat.h>

#include <string>

namespace velmora {

// A regular file opened as TRegularFileStream opens it, whose size is the one it had then. The
// read that gives its first byte and the read that gives its last ask the open file (fstat)
// whether it still is that version; a size, modification time or change time that moved, or an
// end that comes early, raises EReadError "The file "NAME" changed while it was being uploaded."
// before those bytes are handed on, so a request sending it stops short of its announced length
// and the server keeps the object it had. What lies past the opened size is never read.
// A write that leaves the size and both times as they were is not seen: on a file system whose
// times are coarser than the writes, only reading the file a second time could tell.
class TUploadFileStream : public TRegularFileStream {
public:
    explicit TUploadFileStream(const std::string& fileName);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Size() override { return FOpened.st_size; }

    const std::string& FileName() const { return FFileName; }
    // Whether the open file is still the version it was when opened: the same size, modification
    // time and change time (what the reads check), asked of the open file, not of its name.
    bool Unchanged() const;
    // Whether its name still leads to the file it opened: a file moved over the name is another.
    bool StillAtItsName() const;
    // The digest of the bytes read (ByteDigest.h), as they were handed on: false unless they were
    // read once in order, from the first byte to the last of the opened size.
    bool SentDigest(uint64_t& Digest) const;

private:
    // Raises when the open file is no longer the version it was when opened.
    void CheckUnchanged() const;

    std::string FFileName;
    struct stat FOpened {};
    TPassingDigest FSent;
};

}  // namespace velmora
