#pragma once
// The digests behind S3 request signatures: SHA-1, HMAC-SHA1 and the Base64 text of a digest.
// Texts are 8-bit strings holding raw bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Incremental SHA-1, for callers that hash data arriving in pieces.
class TSha1 {
public:
    TSha1();
    void Update(const void* data, size_t count);
    // The 20-byte digest; the object must be reset before it hashes again.
    std::string Final();
    void Reset();

private:
    void Block(const uint8_t* block);
    uint32_t FState[5];
    uint64_t FLength = 0;  // bytes hashed so far
    uint8_t FBuffer[64];
    size_t FBuffered = 0;
};

// The 20-byte SHA-1 digest of Bytes.
std::string SHA1Digest(std::string_view bytes);
// The 20-byte HMAC-SHA1 of Message under Key (64-byte block; a longer key is hashed first).
std::string HmacSha1(std::string_view message, std::string_view key);
// Standard Base64 with "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);

}  // namespace velmora
