#pragma once
// The digest the file cache knows its copies' bytes by, taken as the bytes pass through the
// module (a download's answer as it is written, an upload's file as it is sent), in pieces of any
// size, at about the speed memory hands them over: XXH64 (four lanes of multiply and rotate over
// 32-byte stripes; seed 0), whose value is the same however the bytes were cut.
#include "platform/rtl/Streams.h"

#include <cstddef>
#include <cstdint>

namespace velmora {

class TByteDigest {
public:
    TByteDigest() { Reset(); }
    void Reset();
    void Add(const void* Data, size_t Size);
    // The digest of every byte added since the last Reset.
    uint64_t Value() const;
    uint64_t Bytes() const { return FTotal; }

private:
    uint64_t FLanes[4];
    unsigned char FHeld[32];
    size_t FHeldSize = 0;
    uint64_t FTotal = 0;
};

// The digest of one run of bytes.
uint64_t DigestOfBytes(const void* Data, size_t Size);

// Bytes on their way from a position, digested in order: Whole while every byte given since the
// first at position 0 came right after the one before (a write or read elsewhere breaks it, a
// start again at 0 begins anew).
class TPassingDigest {
public:
    void Passed(int64_t At, const void* Data, int64_t Size);
    // Whether the digest covers exactly the bytes [0, Size) in order.
    bool Whole(int64_t Size) const { return !FBroken && int64_t(FDigest.Bytes()) == Size; }
    // The bytes were changed otherwise (cut off, or a gap made).
    void Break() { FBroken = true; }
    uint64_t Value() const { return FDigest.Value(); }

private:
    TByteDigest FDigest;
    bool FBroken = false;
};

// A stream that hands every write to Target and digests the bytes written (TPassingDigest).
class TDigestingStream : public TStream {
public:
    TDigestingStream(TStream& Target, TPassingDigest& Digest)
        : FTarget(Target), FDigest(Digest), FAt(Target.Position()) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FAt = FTarget.Seek(offset, origin); }
    int64_t Size() override { return FTarget.Size(); }
    void SetSize(int64_t newSize) override;

private:
    TStream& FTarget;
    TPassingDigest& FDigest;
    // The target's position, as this stream moved it.
    int64_t FAt;
};

}  // namespace velmora
