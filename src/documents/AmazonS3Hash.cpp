/*
 * Computes SHA-1 over data fed in pieces and builds HMAC-SHA1 on top of it. Update cuts the input
 * into 64-byte blocks for Block and keeps a remainder of at most 63 bytes; Final pads through
 * Update itself and reads the digest out of the state. The padding stays in that state, so Reset
 * has to come before the object hashes again, as HmacSha1 does between its two passes.
 */
#include "src/documents/AmazonS3Hash.h"

#include "rtl/RT_StringUtils.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// N must lie between 1 and 31: a shift by 32 would be undefined.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

TSha1::TSha1() { Reset(); }

void TSha1::Reset() {
    FState[0] = 0x67452301u;
    FState[1] = 0xEFCDAB89u;
    FState[2] = 0x98BADCFEu;
    FState[3] = 0x10325476u;
    FState[4] = 0xC3D2E1F0u;
    FLength = 0;
    FBuffered = 0;
}

void TSha1::Block(const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    FState[4] += e;
}

void TSha1::Update(const void* data, size_t count) {
    auto p = static_cast<const uint8_t*>(data);
    FLength += count;
    if (FBuffered) {
        // With 60 bytes buffered and 10 coming in, 4 complete the block and the other 6 are
        // buffered anew below.
        const size_t take = std::min(count, sizeof FBuffer - FBuffered);
        std::memcpy(FBuffer + FBuffered, p, take);
        FBuffered += take;
        p += take;
        count -= take;
        if (FBuffered < sizeof FBuffer) return;
        Block(FBuffer);
        FBuffered = 0;
    }
    for (; count >= 64; p += 64, count -= 64) Block(p);
    std::memcpy(FBuffer, p, count);
    FBuffered = count;
}

std::string TSha1::Final() {
    // Taken before the padding, which goes through Update and so adds to FLength too.
    const uint64_t bits = FLength * 8;
    const uint8_t pad = 0x80;
    Update(&pad, 1);
    // A 3-byte message is 4 bytes with the 0x80 mark, and 52 zeros bring it to 56. From 60 bytes
    // the mark makes 61, so the zeros fill that block and run on to 56 in the next. The 8 length
    // bytes then end a block exactly.
    const uint8_t zero = 0;
    while (FBuffered != 56) Update(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
    Update(length, 8);
    std::string digest(20, '\0');
    for (int i = 0; i < 20; ++i) digest[i] = char(FState[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string SHA1Digest(std::string_view bytes) {
    TSha1 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.Final();
}

std::string HmacSha1(std::string_view message, std::string_view key) {
    std::string k = key.size() > 64 ? SHA1Digest(key) : std::string(key);
    // Zeros fill up a short key and the 20 bytes of a hashed one alike.
    k.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = char(k[i] ^ 0x36);
        outer[i] = char(k[i] ^ 0x5C);
    }
    TSha1 sha;
    sha.Update(inner.data(), inner.size());
    sha.Update(message.data(), message.size());
    const std::string innerDigest = sha.Final();
    sha.Reset();
    sha.Update(outer.data(), outer.size());
    sha.Update(innerDigest.data(), innerDigest.size());
    return sha.Final();
}

std::string Base64Encode(std::string_view bytes) { return Base64EncodeString(bytes); }

}  // namespace velmora
