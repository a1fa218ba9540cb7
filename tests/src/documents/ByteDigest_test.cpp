#include "src/documents/ByteDigest.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// 1,000 bytes of every value, in an order no stripe repeats.
std::string Varied() {
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131 + 7) % 256);
    return bytes;
}

// The digest's published values (XXH64, seed 0): a journal line written by one build is read by
// every other, so the value is the definition's, not this code's.
TEST(ByteDigestTest, GivesTheDefinitionsValues) {
    struct Case {
        std::string Bytes;
        uint64_t Digest;
    } cases[] = {
        {"", 0xEF46DB3751D8E999ull},
        {"a", 0xD24EC4F1A98C6E5Bull},
        {"abc", 0x44BC2CF5AD770999ull},
        // Past one stripe of 32 bytes, with a tail of 8, 2 and 0 bytes.
        {"0123456789abcdef0123456789abcdef0123456789", 0xA76190C3ACF08A1Cull},
        {Varied(), 0x0BF0BDBCC82EB373ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes.size());
        EXPECT_EQ(c.Digest, DigestOfBytes(c.Bytes.data(), c.Bytes.size()));
    }
}

// Bytes arrive in pieces of any size (a download's answer in the network's pieces, a file read in
// buffers): the value is the same however they were cut.
TEST(ByteDigestTest, IsTheSameHoweverTheBytesAreCut) {
    const std::string bytes = Varied();
    const uint64_t whole = DigestOfBytes(bytes.data(), bytes.size());
    for (const size_t piece : {size_t(1), size_t(3), size_t(7), size_t(31), size_t(32), size_t(33), size_t(100), size_t(999)}) {
        SCOPED_TRACE(piece);
        TByteDigest digest;
        for (size_t at = 0; at < bytes.size(); at += piece)
            digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(whole, digest.Value());
        EXPECT_EQ(bytes.size(), digest.Bytes());
    }
}

// A stream's digest covers the bytes written only when they were written once, in order, from the
// first: a write elsewhere, a size cut or a gap say it is not the file's.
TEST(ByteDigestTest, AStreamsDigestIsWholeOnlyForBytesWrittenInOrderFromTheFirst) {
    const std::string bytes = Varied();
    const uint64_t whole = DigestOfBytes(bytes.data(), bytes.size());
    struct Case {
        const char* Name;
        void (*Write)(TStream& Stream, const std::string& Bytes);
        bool Whole;
    } cases[] = {
        {"in order", [](TStream& s, const std::string& b) { s.WriteBuffer(b.data(), int64_t(b.size())); }, true},
        {"in pieces",
         [](TStream& s, const std::string& b) {
             for (size_t at = 0; at < b.size(); at += 64) s.WriteBuffer(b.data() + at, int64_t(std::min<size_t>(64, b.size() - at)));
         },
         true},
        {"begun again from the first byte",
         [](TStream& s, const std::string& b) {
             s.WriteBuffer("wrong start", 11);
             s.Seek(0, soBeginning);
             s.WriteBuffer(b.data(), int64_t(b.size()));
         },
         true},
        {"a piece written again in the middle",
         [](TStream& s, const std::string& b) {
             s.WriteBuffer(b.data(), int64_t(b.size()));
             s.Seek(100, soBeginning);
             s.WriteBuffer(b.data() + 100, 10);
             s.Seek(0, soEnd);
         },
         false},
        {"the end first",
         [](TStream& s, const std::string& b) {
             s.Seek(500, soBeginning);
             s.WriteBuffer(b.data() + 500, int64_t(b.size() - 500));
             s.Seek(0, soBeginning);
             s.WriteBuffer(b.data(), 500);
         },
         false},
        {"cut short after it",
         [](TStream& s, const std::string& b) {
             s.WriteBuffer(b.data(), int64_t(b.size()));
             s.SetSize(500);
         },
         false},
        {"cut to nothing and written whole again",
         [](TStream& s, const std::string& b) {
             s.WriteBuffer(b.data(), 700);
             s.SetSize(0);
             s.Seek(0, soBeginning);
             s.WriteBuffer(b.data(), int64_t(b.size()));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream target;
        TPassingDigest passed;
        TDigestingStream digesting(target, passed);
        c.Write(digesting, bytes);
        EXPECT_EQ(c.Whole, passed.Whole(target.Size()));
        if (c.Whole) {
            EXPECT_EQ(whole, passed.Value());
        }
    }
}

}  // namespace
}  // namespace velmora
