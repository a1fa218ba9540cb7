/*
 * Hashes bytes that arrive in pieces and ties the hash to stream positions, so that a caller can
 * tell whether it covers a file from its start without a gap. TByteDigest mixes 32-byte stripes
 * into four lanes and holds a shorter rest for the next Add or for Value. TDigestingStream
 * forwards to its target and reports what was written to a TPassingDigest, which feeds the hash
 * only while positions follow on. Whole must be asked before Value is used, since Value returns a
 * number after a break too.
 */
#include "src/documents/ByteDigest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velmora {

namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t Prime3 = 0x165667B19E3779F9ull;
constexpr uint64_t Prime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t Prime5 = 0x27D4EB2F165667C5ull;

// By must lie between 1 and 63: a shift by 64, which By = 0 would cause, is undefined.
inline uint64_t Rotate(uint64_t Value, int By) { return (Value << By) | (Value >> (64 - By)); }

// Little-endian, as the digest is defined, on any machine: one load where the machine is so.
inline uint64_t Read64(const unsigned char* At) {
    uint64_t value;
    std::memcpy(&value, At, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}
// Widened to 64 bits, so that the product with Prime1 in Value keeps its upper half.
inline uint64_t Read32(const unsigned char* At) {
    uint32_t value;
    std::memcpy(&value, At, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    return value;
}

inline uint64_t Round(uint64_t Lane, uint64_t Input) { return Rotate(Lane + Input * Prime2, 31) * Prime1; }

inline uint64_t Merge(uint64_t Hash, uint64_t Lane) { return (Hash ^ Round(0, Lane)) * Prime1 + Prime4; }

inline void Stripe(uint64_t (&Lanes)[4], const unsigned char* At) {
    Lanes[0] = Round(Lanes[0], Read64(At));
    Lanes[1] = Round(Lanes[1], Read64(At + 8));
    Lanes[2] = Round(Lanes[2], Read64(At + 16));
    Lanes[3] = Round(Lanes[3], Read64(At + 24));
}

}  // namespace

void TByteDigest::Reset() {
    FLanes[0] = Prime1 + Prime2;
    FLanes[1] = Prime2;
    FLanes[2] = 0;
    FLanes[3] = 0 - Prime1;
    FHeldSize = 0;
    FTotal = 0;
}

// Leaves fewer than 32 bytes held. Adding 20 bytes and then 50 takes 12 to fill the held stripe,
// mixes one more stripe from the other 38 and holds 6.
void TByteDigest::Add(const void* Data, size_t Size) {
    const auto* at = static_cast<const unsigned char*>(Data);
    FTotal += Size;
    if (FHeldSize > 0) {
        const size_t take = std::min(Size, sizeof FHeld - FHeldSize);
        std::memcpy(FHeld + FHeldSize, at, take);
        FHeldSize += take;
        at += take;
        Size -= take;
        // Still no full stripe: going on would reach the copy at the end, which overwrites FHeld
        // and its size and so loses the held bytes.
        if (FHeldSize < sizeof FHeld) return;
        Stripe(FLanes, FHeld);
        FHeldSize = 0;
    }
    // Whole stripes straight from the caller's bytes: the lanes kept in registers.
    uint64_t lanes[4] = {FLanes[0], FLanes[1], FLanes[2], FLanes[3]};
    for (; Size >= 32; at += 32, Size -= 32) Stripe(lanes, at);
    for (int i = 0; i < 4; ++i) FLanes[i] = lanes[i];
    std::memcpy(FHeld, at, Size);
    FHeldSize = Size;
}

// Changes no state, so more bytes may be added afterwards. Below 32 bytes no stripe has run and
// the lanes hold only their start values, so the hash starts from Prime5.
uint64_t TByteDigest::Value() const {
    uint64_t hash;
    if (FTotal >= 32) {
        hash = Rotate(FLanes[0], 1) + Rotate(FLanes[1], 7) + Rotate(FLanes[2], 12) + Rotate(FLanes[3], 18);
        for (const uint64_t lane : FLanes) hash = Merge(hash, lane);
    } else {
        hash = Prime5;
    }
    hash += FTotal;
    const unsigned char* at = FHeld;
    size_t left = FHeldSize;
    // The held rest goes in by falling size: 15 bytes are one step of 8, one of 4 and three single
    // bytes.
    for (; left >= 8; at += 8, left -= 8) hash = Rotate(hash ^ Round(0, Read64(at)), 27) * Prime1 + Prime4;
    if (left >= 4) {
        hash = Rotate(hash ^ (Read32(at) * Prime1), 23) * Prime2 + Prime3;
        at += 4;
        left -= 4;
    }
    for (; left > 0; ++at, --left) hash = Rotate(hash ^ (*at * Prime5), 11) * Prime1;
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    hash ^= hash >> 32;
    return hash;
}

uint64_t DigestOfBytes(const void* Data, size_t Size) {
    TByteDigest digest;
    digest.Add(Data, Size);
    return digest.Value();
}

void TPassingDigest::Passed(int64_t At, const void* Data, int64_t Size) {
    if (Size <= 0) return;
    if (At == 0) {
        // From the start again (a request tried anew): what came before is not what is there.
        FDigest.Reset();
        FBroken = false;
    } else if (FBroken || At != int64_t(FDigest.Bytes())) {
        // Stays broken until a write at 0: after bytes 0 to 99, a write at 150 breaks it, and a
        // later one at 100 does not mend it.
        FBroken = true;
        return;
    }
    FDigest.Add(Data, size_t(Size));
}

int64_t TDigestingStream::Read(void* buffer, int64_t count) {
    const int64_t got = FTarget.Read(buffer, count);
    if (got > 0) FAt += got;
    return got;
}

int64_t TDigestingStream::Write(const void* buffer, int64_t count) {
    const int64_t wrote = FTarget.Write(buffer, count);
    if (wrote <= 0) return wrote;
    // Only the bytes the target took are digested, at the position they started from, so FAt moves
    // afterwards.
    FDigest.Passed(FAt, buffer, wrote);
    FAt += wrote;
    return wrote;
}

void TDigestingStream::SetSize(int64_t newSize) {
    FTarget.SetSize(newSize);
    FAt = FTarget.Position();
    // Bytes cut off, or a gap that no write filled: no longer the bytes that passed.
    FDigest.Break();
}

}  // namespace velmora
