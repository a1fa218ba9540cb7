/*
 * Round-trips data through a compression and a decompression stream, both layered over in-memory
 * streams, and checks the bytes, positions and exceptions at the edges. Compress builds the input
 * for the decompression tests, so a fault in the compressor shows up there too. Closing a stream
 * is part of the behaviour under test: several checks run only after an inner block has destroyed
 * it. Compression accepts no reading and no seeking beyond a position query, while decompression
 * can go forward or back to the very start.
 */
#include "rtl/xp/korvexzlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A memory stream that remembers the size of every write.
class TRecordingStream : public TMemoryStream {
public:
    // The count is noted before the base class writes, so Writes lists the sizes requested, in
    // call order, while the data still lands in memory.
    int64_t Write(const void* buffer, int64_t count) override {
        Writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<int64_t> Writes;
};

// The inner block destroys the compressor before the bytes are copied out of the memory stream it
// writes to.
std::string Compress(const std::string& data, TZlibLevel level = zlMax) {
    TMemoryStream out;
    {
        TCompressionStream z(level, out);
        z.WriteBuffer(data.data(), int64_t(data.size()));
        z.Finish();
    }
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

// The fixed seed gives the same bytes on every run. Such noise hardly compresses, so the
// compressed size stays close to n.
std::string RandomBytes(size_t n) {
    std::mt19937 gen(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen() & 0xFF);
    return s;
}

TEST(CompressionStream, EmptyInputMakesAWholeLevelNineStream) {
    const std::string z = Compress("");
    // The explicit length 8 matters: the literal contains zero bytes, and without it the string
    // would stop at the first one.
    EXPECT_EQ(std::string("\x78\xDA\x03\x00\x00\x00\x00\x01", 8), z);
}

TEST(CompressionStream, LargeOutputGoesOutInFullBuffersWithProgress) {
    const std::string data = RandomBytes(200000);
    TRecordingStream out;
    int progress = 0;
    {
        TCompressionStream z(zlMax, out);
        z.OnProgress = [&](TCustomZlibStream*) { ++progress; };
        z.WriteBuffer(data.data(), int64_t(data.size()));
        // Seeking by 0 from the current position is a plain query; it answers with the
        // uncompressed bytes taken in, not with those written out.
        EXPECT_EQ(200000, z.Seek(0, soCurrent));
    }
    // Three full buffers hold 3 * 65536 = 196608 bytes, less than the 200000 that noise needs, so
    // a fourth write must follow. Finish is not called here, so leaving the block has to write
    // that rest.
    ASSERT_GE(out.Writes.size(), 4u);
    for (size_t i = 0; i + 1 < out.Writes.size(); ++i) EXPECT_EQ(65536, out.Writes[i]) << i;
    EXPECT_LT(out.Writes.back(), 65536);
    // The short last write brings no progress call: four writes go with three calls.
    EXPECT_EQ(int(out.Writes.size()) - 1, progress);
}

TEST(CompressionStream, RefusesReadingAndSeeking) {
    TMemoryStream out;
    TCompressionStream z(zlDefault, out);
    char c;
    try {
        z.Read(&c, 1);
        ADD_FAILURE();
    } catch (const ECompressionError& e) {
        EXPECT_EQ("Invalid stream operation", e.Message());
    }
    // Even with soCurrent, an offset other than 0 is refused, and so is a return to the start.
    EXPECT_THROW(z.Seek(1, soCurrent), ECompressionError);
    EXPECT_THROW(z.Seek(0, soBeginning), ECompressionError);
    EXPECT_TRUE(EZlibError("x").InheritsFrom("EZlibError"));
}

TEST(DecompressionStream, RoundTripsEveryLevel) {
    const std::string data = "Velmora image data " + RandomBytes(1000) + std::string(5000, 'a');
    for (TZlibLevel level : {zlNone, zlFastest, zlDefault, zlMax}) {
        TStringStream in(Compress(data, level));
        TDecompressionStream z(in);
        std::string back(data.size(), '\0');
        z.ReadBuffer(back.data(), int64_t(back.size()));
        EXPECT_EQ(data, back) << level;
    }
}

TEST(DecompressionStream, ReadingPastTheEndGivesAShortCountInsteadOfWaiting) {
    TStringStream in(Compress("twelve bytes"));
    TDecompressionStream z(in);
    char buffer[100];
    EXPECT_EQ(12, z.Read(buffer, 100));
    EXPECT_EQ(0, z.Read(buffer, 100));
    EXPECT_THROW(z.ReadBuffer(buffer, 1), EReadError);
}

TEST(DecompressionStream, TruncatedSourceEndsWithAShortCount) {
    const std::string whole = Compress(RandomBytes(5000));
    // Half of a stream made from noise cannot yield all 5000 bytes; the read must then stop short
    // rather than throw.
    TStringStream in(whole.substr(0, whole.size() / 2));
    TDecompressionStream z(in);
    std::vector<char> buffer(5000);
    EXPECT_LT(z.Read(buffer.data(), 5000), 5000);
}

TEST(DecompressionStream, DamagedDataRaisesTheDecompressionError) {
    std::string z = Compress(std::string(1000, 'x'));
    // An XOR with a non-zero value is sure to change the byte. Offsets 4 and 5 lie behind the
    // two-byte zlib header, so the header still passes and the data itself is what fails.
    z[4] = char(z[4] ^ 0x55);
    z[5] = char(z[5] ^ 0xFF);
    TStringStream in(z);
    TDecompressionStream d(in);
    std::vector<char> buffer(1000);
    try {
        d.Read(buffer.data(), 1000);
        ADD_FAILURE() << "no error";
    } catch (const EDecompressionError& e) {
        EXPECT_EQ("error", e.Message());
    }
    TStringStream notZlib(std::string("plain text, not compressed"));
    TDecompressionStream d2(notZlib);
    EXPECT_THROW(d2.Read(buffer.data(), 10), EDecompressionError);
}

TEST(DecompressionStream, RewindStartsAgainWhereTheCompressedDataBegan) {
    const std::string data = "0123456789abcdef";
    TStringStream in("HEAD" + Compress(data));
    // The stream is created at offset 4, behind "HEAD". A rewind to offset 0 would feed those four
    // letters to the decompressor.
    in.SetPosition(4);
    TDecompressionStream z(in);
    char first[6] = {};
    z.ReadBuffer(first, 5);
    EXPECT_EQ(0, z.Seek(0, soBeginning));
    char again[6] = {};
    z.ReadBuffer(again, 5);
    EXPECT_STREQ("01234", again);
    EXPECT_STREQ(first, again);
}

TEST(DecompressionStream, SeeksForwardByReadingAndRefusesBackwards) {
    const std::string data = RandomBytes(20000);
    TStringStream in(Compress(data));
    TDecompressionStream z(in);
    EXPECT_EQ(10000, z.Seek(10000, soBeginning));
    char c = 0;
    z.ReadBuffer(&c, 1);
    EXPECT_EQ(data[10000], c);
    // The seek to 10000 and the one byte read leave the position at 10001, so 100 further is
    // 10101.
    EXPECT_EQ(10101, z.Seek(100, soCurrent));
    EXPECT_EQ(10101, z.Position());
    try {
        // Position 5 lies behind 10101 and is not the start, the one place a backward seek may go.
        z.Seek(5, soBeginning);
        ADD_FAILURE();
    } catch (const EDecompressionError& e) {
        EXPECT_EQ("Invalid stream operation", e.Message());
    }
    EXPECT_THROW(z.Seek(-1, soCurrent), EDecompressionError);
    EXPECT_THROW(z.Seek(0, soEnd), EDecompressionError);
    EXPECT_THROW(z.Write(&c, 1), EDecompressionError);
}

TEST(DecompressionStream, LeavesTheSourceJustAfterTheCompressedData) {
    const std::string compressed = Compress("payload");
    TStringStream in(compressed + "TAIL");
    {
        TDecompressionStream z(in);
        char buffer[7];
        z.ReadBuffer(buffer, 7);
        char more;
        EXPECT_EQ(0, z.Read(&more, 1));  // sees the end marker
    }
    // Checked after the decompressor is gone: whatever it read ahead of the end must have been
    // given back, or "TAIL" would be partly skipped.
    EXPECT_EQ(int64_t(compressed.size()), in.Position());
    EXPECT_EQ("TAIL", in.ReadString(4));
}

}  // namespace
