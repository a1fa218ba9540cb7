/*
 * Checks SHA1Digest, HmacSha1, Base64Encode and the incremental TSha1 in three ways. Fixed message
 * and digest pairs are compared as hex text, generated inputs of many lengths are compared byte
 * for byte with OpenSSL's results, and TSha1 fed in pieces is compared with the one-call
 * SHA1Digest. The last check leans on the first two, since it takes SHA1Digest as its reference.
 */
#include "src/documents/AmazonS3Hash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <random>

namespace velmora {
namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xda must shift to 13 and mask to 10, giving "da",
    // where a negative char would index outside the table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct TDigestCase {
    std::string Message;
    const char* Expected;
};

TEST(SHA1Digest, MatchesThePublishedVectors) {
    const TDigestCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {Repeat('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // The message is cut to 60 characters so that a failure on the million-byte case stays
    // readable.
    for (const auto& c : cases) EXPECT_EQ(Hex(SHA1Digest(c.Message)), c.Expected) << c.Message.substr(0, 60);
}

struct THmacCase {
    std::string Key;
    std::string Message;
    const char* Expected;
};

TEST(HmacSha1, MatchesThePublishedVectors) {
    std::string key4;
    // Builds the 25 bytes 0x01 to 0x19.
    for (int i = 1; i <= 25; ++i) key4 += char(i);
    const THmacCase cases[] = {
        {Repeat('\x0b', 20), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Repeat('\xaa', 20), Repeat('\xdd', 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key4, Repeat('\xcd', 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {Repeat('\x0c', 20), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        // Keys longer than the 64-byte block are hashed first.
        {Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    // HmacSha1 takes the message first and the key second, the reverse of the field order in
    // THmacCase.
    for (const auto& c : cases) EXPECT_EQ(Hex(HmacSha1(c.Message, c.Key)), c.Expected) << c.Message;
}

// Lengths around the block and padding boundaries (55, 56, 63, 64, 119, 120...) and keys of
// every length around 64 bytes, checked against OpenSSL.
TEST(AmazonS3Hash, AgreesWithOpenSSLAcrossLengths) {
    // The fixed seed repeats the same inputs on every run, so a failing length can be reproduced.
    std::mt19937 rng(20070605);
    auto bytes = [&](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = char(rng());
        return s;
    };
    for (size_t n = 0; n <= 300; ++n) {
        const std::string message = bytes(n);
        // Key lengths run from 0 to 129 and then start over, so empty keys and keys on both sides
        // of 64 bytes occur.
        const std::string key = bytes(n % 130);

        unsigned char sha[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(message.data()), message.size(), sha);
        ASSERT_EQ(SHA1Digest(message), std::string(reinterpret_cast<char*>(sha), sizeof sha)) << n;

        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned macLength = 0;
        HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
             message.size(), mac, &macLength);
        ASSERT_EQ(HmacSha1(message, key), std::string(reinterpret_cast<char*>(mac), macLength)) << n;

        // Four characters for every started group of three bytes, plus one for the NUL that
        // EVP_EncodeBlock appends: n = 4 needs 9. The returned count leaves out the NUL, so the
        // resize below trims it to 8.
        std::string b64(4 * ((n + 2) / 3) + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                            reinterpret_cast<const unsigned char*>(message.data()), int(n));
        b64.resize(size_t(written));
        ASSERT_EQ(Base64Encode(message), b64) << n;
    }
}

TEST(TSha1, GivesTheSameDigestWhenDataArrivesInPieces) {
    std::string message;
    for (int i = 0; i < 1000; ++i) message += char(i * 7);
    // Sizes just below, at and above the 64-byte block, plus one that spans several blocks in a
    // single Update.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
        TSha1 sha;
        // The last piece may be shorter: steps of 63 leave 55 bytes at offset 945.
        for (size_t at = 0; at < message.size(); at += piece) sha.Update(message.data() + at, std::min(piece, message.size() - at));
        EXPECT_EQ(sha.Final(), SHA1Digest(message)) << piece;
    }
}

}  // namespace
}  // namespace velmora
