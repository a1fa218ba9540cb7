/*
 * Compresses and decompresses through zlib, with one fixed buffer between the caller's data and
 * another stream. The compressor collects output in the buffer and writes it out when full; the
 * decompressor refills it when zlib has used up the input. Both remember in FStrmPos where their
 * data stands in the other stream and return there at the start of a call, so that stream may be
 * moved between calls. Compressed data is complete only after Finish, which the destructor runs if
 * the caller did not.
 */
#include "rtl/xp/korvexzlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

// Kept out of the header so that its users need no zlib.h. The zeroed z_stream matters: the init
// functions read its opaque and input fields.
struct TCustomZlibStream::TState {
    z_stream Z{};
};

namespace {

constexpr const char* InvalidOperation = "Invalid stream operation";

// zlib's memory comes zero-filled and goes back to the system.
voidpf ZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void ZFree(voidpf, voidpf address) { std::free(address); }

int ZlibLevel(TZlibLevel level) {
    switch (level) {
        case zlNone: return 0;
        case zlFastest: return 1;
        case zlDefault: return Z_DEFAULT_COMPRESSION;
        case zlMax: return 9;
    }
    return Z_DEFAULT_COMPRESSION;
}

}  // namespace

TCustomZlibStream::TCustomZlibStream(TStream& strm)
    : FStrm(strm), FStrmPos(strm.Position()), FZ(std::make_unique<TState>()),
      FBuffer(std::make_unique<uint8_t[]>(BufferSize)) {
    // zlib allocates during deflateInit and inflateInit, so both functions must be in place before
    // a derived constructor runs.
    FZ->Z.zalloc = ZAlloc;
    FZ->Z.zfree = ZFree;
}

// Defined here because unique_ptr can delete TState only where the type is complete.
TCustomZlibStream::~TCustomZlibStream() = default;

void TCustomZlibStream::Progress() {
    if (OnProgress) OnProgress(this);
}

TCompressionStream::TCompressionStream(TZlibLevel level, TStream& dest) : TCustomZlibStream(dest) {
    z_stream& z = FZ->Z;
    z.next_out = FBuffer.get();
    z.avail_out = BufferSize;
    // A throw from the constructor skips the destructor, so deflateEnd does not run on a stream
    // that was not opened.
    if (deflateInit(&z, ZlibLevel(level)) != Z_OK) throw ECompressionError("error");
}

TCompressionStream::~TCompressionStream() {
    if (FFinished) return;
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report; callers that need to know call Finish first.
        deflateEnd(&FZ->Z);
    }
}

void TCompressionStream::Finish() {
    if (FFinished) return;
    // Set before the work, so a failed Finish is not repeated on a closed z_stream: a second call
    // returns at once and Write raises.
    FFinished = true;
    z_stream& z = FZ->Z;
    // No new input: after a failed Write, next_in could still point into that caller's buffer.
    z.next_in = nullptr;
    z.avail_in = 0;
    try {
        if (FStrm.Position() != FStrmPos) FStrm.SetPosition(FStrmPos);
        int result;
        // Each round that fills the buffer writes it out and goes on. With 150000 bytes to come
        // and an empty buffer, two rounds write 131072 and 18928 remain for the write after the
        // loop. Z_BUF_ERROR means no progress was possible, not bad data, so it is no failure.
        while ((result = deflate(&z, Z_FINISH)) != Z_STREAM_END && z.avail_out == 0) {
            if (result < 0 && result != Z_BUF_ERROR) throw ECompressionError("error");
            FStrm.WriteBuffer(FBuffer.get(), BufferSize);
            z.next_out = FBuffer.get();
            z.avail_out = BufferSize;
        }
        if (result < 0 && result != Z_BUF_ERROR) throw ECompressionError("error");
        // With avail_out at 65000, 536 bytes are written; an end that falls exactly on a full
        // buffer writes all 65536, and an empty buffer writes nothing.
        if (z.avail_out < uInt(BufferSize)) FStrm.WriteBuffer(FBuffer.get(), BufferSize - int64_t(z.avail_out));
        FStrmPos = FStrm.Position();
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
}

int64_t TCompressionStream::Read(void*, int64_t) { throw ECompressionError(InvalidOperation); }

int64_t TCompressionStream::Write(const void* buffer, int64_t count) {
    if (FFinished) throw ECompressionError(InvalidOperation);
    if (count <= 0) return 0;
    z_stream& z = FZ->Z;
    if (FStrm.Position() != FStrmPos) FStrm.SetPosition(FStrmPos);
    const auto* in = static_cast<const Bytef*>(buffer);
    int64_t left = count;
    while (left > 0) {
        // zlib counts input in a uInt while count has 64 bits. 5000000000 bytes go in as
        // 2147483647, 2147483647 and 705032706.
        const uInt piece = uInt(std::min<int64_t>(left, UINT_MAX / 2));
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = piece;
        while (z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) < 0) throw ECompressionError("error");
            // Emptied as soon as it is full: without room the next deflate would answer
            // Z_BUF_ERROR, which counts as a failure here.
            if (z.avail_out == 0) {
                FStrm.WriteBuffer(FBuffer.get(), BufferSize);
                z.next_out = FBuffer.get();
                z.avail_out = BufferSize;
                FStrmPos = FStrm.Position();
                Progress();
            }
        }
        in += piece;
        left -= piece;
    }
    return count;
}

int64_t TCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset == 0 && origin == soCurrent) return int64_t(FZ->Z.total_in);
    throw ECompressionError(InvalidOperation);
}

TDecompressionStream::TDecompressionStream(TStream& source) : TCustomZlibStream(source), FStartPos(FStrmPos) {
    z_stream& z = FZ->Z;
    z.next_in = FBuffer.get();
    z.avail_in = 0;
    if (inflateInit(&z) != Z_OK) throw EDecompressionError("error");
}

TDecompressionStream::~TDecompressionStream() {
    z_stream& z = FZ->Z;
    try {
        // The source is read in whole buffers and may stand past the compressed data. If 65536
        // bytes were read and 1000 used, this steps back 64536.
        if (z.avail_in > 0) FStrm.Seek(-int64_t(z.avail_in), soCurrent);
    } catch (...) {
        // The source cannot move back; it stays where reading left it.
    }
    inflateEnd(&z);
}

int64_t TDecompressionStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    z_stream& z = FZ->Z;
    if (FStrm.Position() != FStrmPos) FStrm.SetPosition(FStrmPos);
    auto* out = static_cast<Bytef*>(buffer);
    int64_t delivered = 0;
    while (delivered < count) {
        const uInt room = uInt(std::min<int64_t>(count - delivered, UINT_MAX / 2));
        z.next_out = out + delivered;
        z.avail_out = room;
        bool ended = false;
        while (z.avail_out > 0) {
            if (z.avail_in == 0) {
                const int64_t got = FStrm.Read(FBuffer.get(), BufferSize);
                if (got <= 0) {
                    ended = true;  // the source has no more: a short count, never a wait
                    break;
                }
                z.next_in = FBuffer.get();
                z.avail_in = uInt(got);
                FStrmPos = FStrm.Position();
                Progress();
            }
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
                break;
            }
            // Z_NEED_DICT is positive, so it needs its own test; there is no dictionary to supply.
            if (result < 0 || result == Z_NEED_DICT) throw EDecompressionError("error");
        }
        delivered += room - z.avail_out;
        if (ended) break;
    }
    return delivered;
}

int64_t TDecompressionStream::Write(const void*, int64_t) { throw EDecompressionError(InvalidOperation); }

int64_t TDecompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    z_stream& z = FZ->Z;
    // Stays -1 for a move that is not supported, since 0 is a legal answer to where the stream
    // stands. With 1000 bytes delivered, Seek(1500, soBeginning) skips 500.
    int64_t skip = -1;
    if (offset == 0 && origin == soBeginning) {
        if (inflateReset(&z) != Z_OK) throw EDecompressionError("error");
        z.next_in = FBuffer.get();
        // The input still in the buffer belongs to a later place in the data and would spoil the
        // restart.
        z.avail_in = 0;
        FStrm.SetPosition(FStartPos);
        FStrmPos = FStartPos;
        return 0;
    }
    if (origin == soCurrent && offset >= 0)
        skip = offset;
    else if (origin == soBeginning && offset > int64_t(z.total_out))
        skip = offset - int64_t(z.total_out);
    if (skip < 0) throw EDecompressionError(InvalidOperation);
    uint8_t discard[4096];
    while (skip > 0) {
        const int64_t n = std::min<int64_t>(skip, sizeof discard);
        const int64_t got = Read(discard, n);
        skip -= got;
        // A short read means the data has ended; the result is then the position reached, less
        // than the one asked for, without an exception.
        if (got < n) break;
    }
    return int64_t(z.total_out);
}
