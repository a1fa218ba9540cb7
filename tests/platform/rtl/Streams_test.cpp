/*
 * Exercises the memory, string and file streams, then the functions that save, move aside and load
 * whole files. The streams share one model: a position that reads, writes and seeks move, plain
 * Read and Write that report how much they moved, and ReadBuffer and WriteBuffer that raise when
 * the transfer falls short. The file tests work in a temporary folder of their own and compare its
 * listing to show that no stray file is left. Links, FIFOs, devices and folders get cases of their
 * own, because opening or replacing them like a regular file would block, read without end or
 * destroy them.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

using velmora::test::TFileSizeLimit;
using velmora::test::TTempFolder;

// Reads from the current position, not from the start, so a caller that has just written must
// rewind first. The position must not lie past the end: the negative difference would turn into a
// huge size_t.
std::string ReadAll(TStream& stream) {
    std::string s(size_t(stream.Size() - stream.Position()), '\0');
    stream.ReadBuffer(s.data(), int64_t(s.size()));
    return s;
}

TEST(MemoryStream, WriteSeekReadAndSizeFollowThePosition) {
    TMemoryStream m;
    m.WriteBuffer("hello world", 11);
    EXPECT_EQ(11, m.Size());
    EXPECT_EQ(11, m.Position());

    // Position 6 is 11 - 5, the "w". Six bytes from there overwrite "world" and add one more, so
    // the size becomes 12; five back from that end is 7, the "O".
    EXPECT_EQ(6, m.Seek(-5, soFromEnd));
    m.WriteBuffer("WORLD!", 6);
    EXPECT_EQ(12, m.Size());
    EXPECT_EQ(7, m.Seek(-5, soCurrent));
    // Zeroed so that the five bytes read below are followed by a terminator for the string
    // comparison.
    char buf[16] = {};
    EXPECT_EQ(5, m.Read(buf, 16));  // short read at the end is not an error
    EXPECT_STREQ("ORLD!", buf);
    EXPECT_EQ(0, m.Read(buf, 16));
    EXPECT_EQ(0, std::memcmp("hello WORLD!", m.Memory(), 12));
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
    TMemoryStream m;
    m.WriteBuffer("ab", 2);
    // Moving past the end does not change the size by itself; the write at 5 does, making it 6 and
    // leaving bytes 2 to 4 to be zeroed.
    m.SetPosition(5);
    m.WriteBuffer("c", 1);
    ASSERT_EQ(6, m.Size());
    // Both strings are built with an explicit length, since a plain C string would end at the
    // first zero of the gap.
    EXPECT_EQ(std::string("ab\0\0\0c", 6), std::string(static_cast<const char*>(m.Memory()), 6));
}

TEST(MemoryStream, SetSizeGrowsWithZerosAndShrinkingPullsThePositionBack) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    // The position stood at 6 after the write and would now lie outside the data, so it is pulled
    // back to the new end.
    m.SetSize(3);
    EXPECT_EQ(3, m.Position());
    // The two bytes gained must read as zeros, not as the "de" that stood there before the stream
    // was shrunk.
    m.SetSize(5);
    m.SetPosition(0);
    EXPECT_EQ(std::string("abc\0\0", 5), ReadAll(m));
    EXPECT_THROW(m.SetSize(-1), EStreamError);
}

TEST(MemoryStream, NegativePositionReadsAndWritesNothing) {
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    // Seek neither clamps nor raises: 3 - 5 is kept as -2. Read and Write then have to check for
    // it themselves and move nothing, or they would touch memory before the buffer.
    EXPECT_EQ(-2, m.Seek(-5, soFromEnd));
    char c;
    EXPECT_EQ(0, m.Read(&c, 1));
    EXPECT_EQ(0, m.Write("x", 1));
    EXPECT_EQ(3, m.Size());
}

TEST(MemoryStream, PositionsBeyondFourGigabytesAreKept) {
    TMemoryStream m;
    // 5 GiB does not fit in 32 bits; a position cut to that width would come back as 1 GiB.
    // Nothing is written here, because filling the gap would take 5 GiB of memory.
    const int64_t far = int64_t(5) << 30;
    EXPECT_EQ(far, m.Seek(far, soBeginning));
    EXPECT_EQ(far, m.Position());
    char c;
    EXPECT_EQ(0, m.Read(&c, 1));
}

TEST(MemoryStream, ClearEmptiesAndLoadFromStreamTakesTheWholeSource) {
    TStringStream source("0123456789");
    // The source is left near its end on purpose: loading must start from its beginning, or just
    // "789" would arrive. The old contents of the target go, and its position ends at 0, so
    // ReadAll needs no rewind.
    source.SetPosition(7);
    TMemoryStream m;
    m.WriteBuffer("old", 3);
    m.LoadFromStream(source);
    EXPECT_EQ(10, m.Size());
    EXPECT_EQ(0, m.Position());
    EXPECT_EQ("0123456789", ReadAll(m));
    m.Clear();
    EXPECT_EQ(0, m.Size());
    EXPECT_EQ(0, m.Position());
}

TEST(Stream, ReadBufferAndWriteBufferRaiseOnAShortTransfer) {
    TStringStream s("abc");
    char buf[8];
    try {
        // Four bytes are asked of a stream that holds three. Read would return 3 here; ReadBuffer
        // treats the same shortage as an error.
        s.ReadBuffer(buf, 4);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ("Stream read error", e.Message());
        EXPECT_TRUE(e.InheritsFrom("EStreamError"));
    }
    TTempFolder dir;
    TTempFolder::Write(dir.File("r.bin"), "x");
    // A handle opened for reading refuses the write, which gives WriteBuffer its failed transfer.
    TFileStream readOnly(dir.File("r.bin"), fmOpenRead);
    try {
        readOnly.WriteBuffer("y", 1);
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ("Stream write error", e.Message());
    }
}

TEST(Stream, CopyFromZeroCopiesTheWholeSourceFromItsStart) {
    TStringStream source("abcdef");
    // A count of zero means the whole source, whatever its position: six bytes are copied, not the
    // two left after position 4. They land at the target's own position, behind the ">".
    source.SetPosition(4);
    TMemoryStream target;
    target.WriteBuffer(">", 1);
    EXPECT_EQ(6, target.CopyFrom(source, 0));
    target.SetPosition(0);
    EXPECT_EQ(">abcdef", ReadAll(target));
}

TEST(Stream, CopyFromCountCopiesFromTheCurrentPositionAndFailsWhenShort) {
    TStringStream source("abcdef");
    source.SetPosition(2);
    TStringStream target;
    // Bytes 2 to 4 are copied and one, "f", is left, so the request for two more below cannot be
    // met and raises.
    EXPECT_EQ(3, target.CopyFrom(source, 3));
    EXPECT_EQ("cde", target.DataString());
    EXPECT_THROW(target.CopyFrom(source, 2), EReadError);
}

TEST(Stream, CopyFromMovesMoreThanOneChunk) {
    std::string big(200000, '\0');
    // i * 7 alone repeats every 256 bytes and would hide a chunk of, say, 4096 bytes that was
    // copied twice or in the wrong place. Adding i / 251 shifts the pattern as it goes, so such a
    // mistake shows.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
    TStringStream source(big);
    TMemoryStream target;
    target.CopyFrom(source, 0);
    ASSERT_EQ(int64_t(big.size()), target.Size());
    EXPECT_EQ(0, std::memcmp(big.data(), target.Memory(), big.size()));
}

TEST(StringStream, WritesOverwriteAtThePositionAndReadStringStopsAtTheEnd) {
    TStringStream s("hello");
    s.SetPosition(1);
    // Reading and writing share one position: the two letters replace bytes 1 and 2, the read goes
    // on from 3 and stops at the end although ten were asked for, and the next write therefore
    // appends.
    s.WriteString("EL");
    EXPECT_EQ("hELlo", s.DataString());
    EXPECT_EQ("lo", s.ReadString(10));
    s.WriteString("!!");
    EXPECT_EQ("hELlo!!", s.DataString());
    s.SetSize(2);
    EXPECT_EQ(2, s.Position());
    EXPECT_EQ("hE", s.DataString());
}

TEST(FileStream, CreateWriteReopenAndRead) {
    TTempFolder dir;
    const std::string name = dir.File("data.bin");
    {
        // The stream lives in a block of its own so that it is closed before the file is read back
        // by name.
        TFileStream f(name, fmCreate);
        f.WriteBuffer("0123456789", 10);
        EXPECT_EQ(10, f.Size());
        f.SetSize(4);
        // The file stream follows the memory stream's rule: cutting ten bytes to four moves the
        // position from 10 to 4.
        EXPECT_EQ(4, f.Position());
    }
    EXPECT_EQ("0123", TTempFolder::Read(name));
    {
        TFileStream f(name, fmOpenReadWrite | fmShareExclusive);
        EXPECT_EQ(2, f.Seek(2, soFromBeginning));
        // Opening for reading and writing keeps the contents, unlike fmCreate below: "0123" has
        // its last two bytes replaced and becomes "01ab".
        f.WriteBuffer("ab", 2);
        f.SetPosition(0);
        EXPECT_EQ("01ab", ReadAll(f));
    }
    {
        TFileStream f(name, fmCreate);  // truncates
        EXPECT_EQ(0, f.Size());
    }
    EXPECT_EQ("", TTempFolder::Read(name));
}

TEST(FileStream, SizesAndPositionsBeyondFourGigabytes) {
    TTempFolder dir;
    TFileStream f(dir.File("sparse.bin"), fmCreate);
    // One byte is written beyond 5 GiB. On a file system with sparse files the space before it
    // takes no room on the disk.
    const int64_t far = (int64_t(5) << 30) + 3;
    EXPECT_EQ(far, f.Seek(far, soBeginning));
    f.WriteBuffer("z", 1);
    EXPECT_EQ(far + 1, f.Size());
    f.SetPosition(far);
    char c = 0;
    f.ReadBuffer(&c, 1);
    EXPECT_EQ('z', c);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFileAndTheReason) {
    TTempFolder dir;
    const std::string missing = dir.File("missing.txt");
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        // The message joins the path and the system's own reason, so the expected text is built
        // with strerror and not spelled out.
        EXPECT_EQ("Cannot open file \"" + missing + "\". " + std::strerror(ENOENT), e.Message());
        EXPECT_TRUE(e.InheritsFrom("EFileStreamError"));
    }
    const std::string inMissingFolder = dir.File("no/such/file.txt");
    try {
        TFileStream f(inMissingFolder, fmCreate);
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ("Cannot create file \"" + inMissingFolder + "\". " + std::strerror(ENOENT), e.Message());
    }
    // A plain POSIX open for reading accepts a folder, so success of that call alone does not
    // prove that there is a file to read.
    EXPECT_THROW(TFileStream(dir.Path().string(), fmOpenRead), EFOpenError);
}

TEST(MemoryStream, SaveToFileAndLoadFromFileRoundTripBinary) {
    TTempFolder dir;
    // The length is given because the first byte is zero. The zero, the 0xFF and the line ending
    // "\r\n" would each be changed or lost if the data were handled as text.
    const std::string bytes("\0\x01\xFFtext\r\n", 9);
    TMemoryStream out;
    out.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    out.SaveToFile(dir.File("m.bin"));
    TMemoryStream in;
    in.LoadFromFile(dir.File("m.bin"));
    EXPECT_EQ(bytes, ReadAll(in));
    EXPECT_THROW(in.LoadFromFile(dir.File("none.bin")), EFOpenError);
}

TEST(SaveFileAtomically, ReplacesContentsKeepingPermissionsAndLeavesNoTemporaryFile) {
    TTempFolder dir;
    const std::string name = dir.File("options.ini");
    TTempFolder::Write(name, "old contents that are longer");
    // 0640 is not what a new file gets under the common umask 022, which gives 0644, so the check
    // below shows that the mode was carried over from the old file.
    ASSERT_EQ(0, ::chmod(name.c_str(), 0640));
    SaveFileAtomically(name, "new");
    EXPECT_EQ("new", TTempFolder::Read(name));
    struct stat info;
    ASSERT_EQ(0, ::stat(name.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777);
    // The listing holds every name in the folder, so a temporary file left beside the saved one
    // would show up here.
    EXPECT_EQ("options.ini", dir.Listing());
}

TEST(SaveFileAtomically, APrivateFileIsItsOwnersAloneWhetherNewOrExisting) {
    TTempFolder dir;
    // The umask belongs to the whole process, so the old one is kept and put back after the loop.
    // With a mask of 0 the modes below cannot owe their tightness to it.
    const mode_t mask = ::umask(0);  // the most a umask lets through
    // Private takes rights away and adds none: 0666 and 0640 both lose the group's and others'
    // bits and become 0600, while 0400 stays 0400 instead of gaining write access. A new file gets
    // 0600.
    const struct {
        const char* Name;
        int Before;  // -1: no file yet
        unsigned After;
    } cases[] = {
        {"new.reg", -1, 0600},
        {"shared.reg", 0666, 0600},
        {"group.reg", 0640, 0600},
        {"owner-only-read.reg", 0400, 0400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = dir.File(c.Name);
        if (c.Before >= 0) {
            TTempFolder::Write(name, "old");
            ASSERT_EQ(0, ::chmod(name.c_str(), mode_t(c.Before)));
        }
        SaveFileAtomically(name, "secret", TFileAccess::Private);
        struct stat info;
        ASSERT_EQ(0, ::stat(name.c_str(), &info));
        // The mask 07777 also takes in the set-id and sticky bits, so one of those turning up
        // would fail the case.
        EXPECT_EQ(c.After, info.st_mode & 07777);
        EXPECT_EQ("secret", TTempFolder::Read(name));
    }
    ::umask(mask);
}

TEST(SaveFileAtomically, ALinkKeepsPointingAtTheReplacedTarget) {
    TTempFolder dir;
    TTempFolder::Write(dir.File("real.txt"), "old");
    std::filesystem::create_symlink(dir.File("real.txt"), dir.File("link.txt"));
    // With no choice given, the link is followed. Replacing the path as it stands would turn the
    // link into a file and leave real.txt with its old text.
    SaveFileAtomically(dir.File("link.txt"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.txt")));
    EXPECT_EQ("new", TTempFolder::Read(dir.File("real.txt")));
}

TEST(SaveFileAtomically, ALinkThatIsReplacedLeavesItsTargetAlone) {
    TTempFolder dir;
    TTempFolder::Write(dir.File("target.txt"), "precious");
    ::chmod(dir.File("target.txt").c_str(), 0600);
    std::filesystem::create_symlink(dir.File("target.txt"), dir.File("log.txt"));
    // A link to nothing is replaced just the same.
    std::filesystem::create_symlink(dir.File("missing.txt"), dir.File("dangling.txt"));
    // Under this mask a new file gets 0644, which differs from the target's 0600; that difference
    // is what the last check relies on.
    const mode_t mask = ::umask(022);
    SaveFileAtomically(dir.File("log.txt"), "log", TFileAccess::Shared, TLinkAtPath::Replace);
    SaveFileAtomically(dir.File("dangling.txt"), "log 2", TFileAccess::Shared, TLinkAtPath::Replace);
    ::umask(mask);
    EXPECT_EQ("precious", TTempFolder::Read(dir.File("target.txt")));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("log.txt")));
    EXPECT_EQ("log", TTempFolder::Read(dir.File("log.txt")));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("dangling.txt")));
    EXPECT_EQ("log 2", TTempFolder::Read(dir.File("dangling.txt")));
    // Had the dangling link been followed, the save would have created the file it names.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.txt")));
    // The new file takes the umask's permissions, not the target's.
    struct stat info {};
    ASSERT_EQ(0, ::stat(dir.File("log.txt").c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777);
}

// What stands at the path and is no file stays as it is: renaming over it would take it away
// (run as root, a device node with it). Only a link that is to be replaced itself gives way.
TEST(SaveFileAtomically, NeverReplacesAFifoOrADeviceNorWhatALinkLeadsTo) {
    TTempFolder dir;
    ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
    std::filesystem::create_symlink(dir.File("fifo"), dir.File("to-fifo"));
    std::filesystem::create_symlink(dir.File("fifo"), dir.File("replaced-link"));
    struct Case {
        std::string Path;
        TLinkAtPath Links;
        std::string Kind;  // empty: written
    } cases[] = {
        {dir.File("fifo"), TLinkAtPath::Follow, "a FIFO"},
        {dir.File("fifo"), TLinkAtPath::Replace, "a FIFO"},
        {dir.File("to-fifo"), TLinkAtPath::Follow, "a FIFO"},
        {dir.File("replaced-link"), TLinkAtPath::Replace, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        if (c.Kind.empty()) {
            // The link gives way to a regular file, so reading the path back no longer leads to
            // the FIFO, where a read would wait for a writer.
            SaveFileAtomically(c.Path, "data", TFileAccess::Shared, c.Links);
            EXPECT_EQ("data", TTempFolder::Read(c.Path));
            continue;
        }
        try {
            SaveFileAtomically(c.Path, "data", TFileAccess::Shared, c.Links);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            // The error names the path the caller passed, even for to-fifo, where the FIFO stands
            // at the link's other end.
            EXPECT_EQ("Cannot write file \"" + c.Path + "\". It is " + c.Kind + ", not a file.", e.Message());
        }
    }
    struct stat info {};
    ASSERT_EQ(0, ::stat(dir.File("fifo").c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("to-fifo")));
    EXPECT_EQ("fifo replaced-link to-fifo", dir.Listing()) << "no temporary file is left";
}

TEST(SaveFileAtomically, NeverReplacesADeviceNode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a device node in the test's folder";
    TTempFolder dir;
    // The null device's numbers, in the test's own folder: nothing is lost even if it were written.
    const std::string node = dir.File("null");
    ASSERT_EQ(0, ::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 3)));
    std::filesystem::create_symlink(node, dir.File("to-null"));
    // The node is tried directly and through a link; by default the link is followed, so both
    // calls arrive at the same device and must be refused.
    for (const std::string& path : {node, dir.File("to-null")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(SaveFileAtomically(path, "data"), EWriteError);
    }
    struct stat info {};
    // lstat looks at the entry itself. Its type and device numbers together show that the very
    // node made above is still there, not a file or some other node under its name.
    ASSERT_EQ(0, ::lstat(node.c_str(), &info));
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(::makedev(1, 3), info.st_rdev);
    EXPECT_EQ("null to-null", dir.Listing());
}

TEST(SaveFileAtomically, AFailedWriteLeavesTheOldFileWholeAndNoPartialFile) {
    TTempFolder dir;
    const std::string name = dir.File("list.txt");
    TTempFolder::Write(name, "old");
    {
        // The 4096 characters exceed the limit, so the save fails while writing. The block ends
        // the limit before the folder is checked and other tests write their files.
        TFileSizeLimit limit(16);
        EXPECT_THROW(SaveFileAtomically(name, std::string(4096, 'x')), EWriteError);
    }
    EXPECT_EQ("old", TTempFolder::Read(name));
    EXPECT_EQ("list.txt", dir.Listing());
}

TEST(SaveFileAtomically, AMissingFolderRaisesCreateError) {
    TTempFolder dir;
    // With no folder to create anything in, the save fails before any byte is written, hence the
    // create error and not the write error of the previous test.
    EXPECT_THROW(SaveFileAtomically(dir.File("none/x.txt"), "x"), EFCreateError);
}

}  // namespace

namespace {

// The file is renamed to its own name plus ".bad", and when that is taken, to ".bad1"; the new
// path is returned. An earlier file set aside is thus never overwritten here. The last call finds
// nothing under the name, which has already been moved, and raises.
TEST(MoveFileAside, TakesTheFirstFreeNameAndKeepsTheBytes) {
    TTempFolder dir;
    const std::string name = dir.File("reg.dat");
    TTempFolder::Write(name, "first");
    EXPECT_EQ(name + ".bad", MoveFileAside(name));
    TTempFolder::Write(name, "second");
    EXPECT_EQ(name + ".bad1", MoveFileAside(name));
    EXPECT_EQ("reg.dat.bad reg.dat.bad1", dir.Listing());
    EXPECT_EQ("first", TTempFolder::Read(name + ".bad"));
    EXPECT_EQ("second", TTempFolder::Read(name + ".bad1"));
    EXPECT_THROW(MoveFileAside(name), EOSError);
}

}  // namespace

namespace {

TEST(LoadRegularFile, ReadsAFileOrALinkToOneUpToTheCap) {
    TTempFolder dir;
    TTempFolder::Write(dir.File("a.txt"), "abc");
    TTempFolder::Write(dir.File("empty.txt"), "");
    std::filesystem::create_symlink(dir.File("a.txt"), dir.File("link.txt"));
    // The cap is inclusive: three bytes pass a cap of 3, an empty file passes a cap of 0, and the
    // large file below is exactly as long as its cap.
    EXPECT_EQ("abc", LoadRegularFile(dir.File("a.txt"), 3));
    EXPECT_EQ("abc", LoadRegularFile(dir.File("link.txt"), 1 << 20));
    EXPECT_EQ("", LoadRegularFile(dir.File("empty.txt"), 0));
    const std::string big(100000, 'x');
    TTempFolder::Write(dir.File("big.txt"), big);
    EXPECT_EQ(big, LoadRegularFile(dir.File("big.txt"), 100000));
}

// A file ends, nearly always, at the size it had when opened: its text is made that long and no
// longer. It was grown to twice its size (up to the cap) to learn that the file ended, and copied
// there, so that a file of 60 MB took some 180 MB to read.
TEST(LoadRegularFile, ReadsAFileIntoATextOfItsSize) {
    TTempFolder dir;
    const std::string bytes(3 << 20, 'x');
    TTempFolder::Write(dir.File("three.txt"), bytes);
    const std::string text = LoadRegularFile(dir.File("three.txt"), int64_t(64) << 20);
    EXPECT_EQ(bytes, text);
    // Comparing the text alone would not notice wasted memory, so the capacity is bounded too: at
    // most the 3 MiB of the file and less than 4096 bytes of slack, far below the 64 MiB cap.
    EXPECT_LT(text.capacity(), bytes.size() + 4096);
}

TEST(LoadRegularFile, RefusesWhatIsNoFileOrTooLargeWithItsReason) {
    TTempFolder dir;
    TTempFolder::Write(dir.File("four.txt"), "1234");
    ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
    // An empty Message marks a case that must load. The same four-byte file appears with a cap
    // below its size and one above it; the message gives the cap in MiB, so the cap of 3 bytes
    // reads as 1 MiB.
    struct Case {
        std::string Path;
        int64_t Cap;
        std::string Message;
    } cases[] = {
        {dir.Path().string(), 100, "Cannot open file \"" + dir.Path().string() + "\". It is a folder, not a file."},
        // Opened without a writer, a FIFO would block a plain open for ever.
        {dir.File("fifo"), 100, "Cannot open file \"" + dir.File("fifo") + "\". It is a FIFO, not a file."},
        {"/dev/zero", 100, "Cannot open file \"/dev/zero\". It is a device, not a file."},
        {dir.File("four.txt"), 3, "Cannot open file \"" + dir.File("four.txt") + "\". It is larger than 1 MiB."},
        {dir.File("four.txt"), int64_t(16) << 20, ""},
        {dir.File("none.txt"), 100, "Cannot open file \"" + dir.File("none.txt") + "\". No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        if (c.Message.empty()) {
            EXPECT_EQ("1234", LoadRegularFile(c.Path, c.Cap));
            EXPECT_NO_THROW(CheckRegularFile(c.Path, c.Cap));
            continue;
        }
        // The check alone says the same as the read.
        for (auto* read : {+[](const std::string& p, int64_t m) { LoadRegularFile(p, m); },
                           +[](const std::string& p, int64_t m) { CheckRegularFile(p, m); }}) {
            try {
                read(c.Path, c.Cap);
                ADD_FAILURE() << "no error";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(c.Message, e.Message());
            }
        }
    }
}

TEST(RegularFileStream, ReadsAFileOrALinkToOneAndHandsBackABlockingHandle) {
    TTempFolder dir;
    TTempFolder::Write(dir.File("a.txt"), "abc");
    std::filesystem::create_symlink(dir.File("a.txt"), dir.File("link.txt"));
    for (const std::string& path : {dir.File("a.txt"), dir.File("link.txt")}) {
        SCOPED_TRACE(path);
        TRegularFileStream stream(path);
        // For the link this is the size of the file it leads to, not of the link itself.
        EXPECT_EQ(3, stream.Size());
        EXPECT_EQ("abc", ReadAll(stream));
        // Opened without blocking only to look; reads then wait for data as a file's do.
        EXPECT_EQ(0, ::fcntl(stream.Handle(), F_GETFL) & O_NONBLOCK);
    }
    // What comes back is a bare descriptor with no stream to own it, so the caller has to close
    // it.
    const int handle = OpenRegularFile(dir.File("link.txt"));
    ASSERT_GE(handle, 0);
    // One byte more than the file holds, so that a zero remains after the three bytes read and
    // ends the string.
    char bytes[4] = {};
    EXPECT_EQ(3, ::read(handle, bytes, sizeof bytes));
    EXPECT_STREQ("abc", bytes);
    EXPECT_EQ(0, ::close(handle));
}

// A FIFO without a writer would hold a plain open for ever, a device would be read as nothing or
// without end: each is refused at once with what it is, as is a link to one.
TEST(RegularFileStream, RefusesWhatIsNoFileWithoutWaitingOrReading) {
    TTempFolder dir;
    ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
    std::filesystem::create_symlink(dir.File("fifo"), dir.File("fifo-link"));
    ASSERT_EQ("", velmora::test::MakeDeviceNode(dir.File("zero-device"), velmora::test::TDevice::Zero));
    // The name looks like a document's, yet the case must be refused: what counts is the kind of
    // thing the link leads to.
    std::filesystem::create_symlink(dir.File("zero-device"), dir.File("zero.pdf"));
    std::filesystem::create_directories(dir.File("folder"));
    // Path is the one handed to the call, so a case that goes through a link expects the link's
    // name together with the target's kind.
    const auto refused = [](const std::string& path, const char* what) {
        return "Cannot open file \"" + path + "\". It is " + what + ", not a file.";
    };
    const struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        {dir.File("fifo"), refused(dir.File("fifo"), "a FIFO")},
        {dir.File("fifo-link"), refused(dir.File("fifo-link"), "a FIFO")},
        {dir.File("zero.pdf"), refused(dir.File("zero.pdf"), "a device")},
        {dir.File("folder"), refused(dir.File("folder"), "a folder")},
        {dir.File("none.txt"), "Cannot open file \"" + dir.File("none.txt") + "\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // The stream and the bare open must refuse alike, with the same message. The unary plus
        // turns each lambda into a plain function pointer, which gives both the one type that the
        // list needs.
        for (auto* open : {+[](const std::string& p) { TRegularFileStream stream(p); },
                           +[](const std::string& p) { ::close(OpenRegularFile(p)); }}) {
            try {
                open(c.Path);
                ADD_FAILURE() << "opened";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(c.Message, e.Message());
            }
        }
    }
}

}  // namespace
