#pragma once
// zlib streams: a compressing stream that writes to another stream and a decompressing stream
// that reads from another stream, with a 64 KiB exchange buffer.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <functional>
#include <memory>

VELMORA_EXCEPTION_CLASS(EZlibError, Exception)
VELMORA_EXCEPTION_CLASS(ECompressionError, EZlibError)
VELMORA_EXCEPTION_CLASS(EDecompressionError, EZlibError)

enum TZlibLevel { zlNone, zlFastest, zlDefault, zlMax };

class TCustomZlibStream : public TStream {
public:
    static constexpr int BufferSize = 65536;
    ~TCustomZlibStream() override;
    // Raised after each exchange of the buffer with the other stream.
    std::function<void(TCustomZlibStream* sender)> OnProgress;

protected:
    explicit TCustomZlibStream(TStream& strm);
    void Progress();
    struct TState;
    TStream& FStrm;
    int64_t FStrmPos;
    std::unique_ptr<TState> FZ;
    std::unique_ptr<uint8_t[]> FBuffer;
};

class TCompressionStream : public TCustomZlibStream {
public:
    TCompressionStream(TZlibLevel level, TStream& dest);
    // Finishes the compressed data when Finish was not called; errors then go unreported.
    ~TCompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only Seek(0, soCurrent), which answers the bytes taken in so far.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Writes the rest of the compressed data; raises ECompressionError or the destination's error.
    void Finish();

private:
    bool FFinished = false;
};

class TDecompressionStream : public TCustomZlibStream {
public:
    explicit TDecompressionStream(TStream& source);
    // Leaves the source just after the compressed data consumed.
    ~TDecompressionStream() override;

    // Delivers up to count bytes; fewer at the end of the compressed data or of the source.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Forward only, by reading and discarding; Seek(0, soBeginning) starts again where the
    // compressed data began. Answers the bytes delivered so far.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    int64_t FStartPos;
};
