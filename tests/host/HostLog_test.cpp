#include "host/HostLog.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A stream that takes its first Accepted writes whole and then fails every write with Error, as
// a pipe whose reader went away (EPIPE) or a full disk (ENOSPC).
struct TFailingSink {
    int Accepted = 0;
    int Error = EPIPE;
    std::string Written;
    int Writes = 0;

    static ssize_t Write(void* cookie, const char* data, size_t size) {
        auto* sink = static_cast<TFailingSink*>(cookie);
        if (++sink->Writes > sink->Accepted) {
            errno = sink->Error;
            return -1;
        }
        sink->Written.append(data, size);
        return ssize_t(size);
    }
    std::FILE* Open() {
        cookie_io_functions_t functions{nullptr, &TFailingSink::Write, nullptr, nullptr};
        return fopencookie(this, "w", functions);
    }
};

// The lines up to the failure are printed; the failed one and every later one are kept but not
// printed, and the failure is told once with its reason, whatever the error.
TEST(HostLog, AFailedOutputIsToldOnceAndLaterLinesAreKeptButNotPrinted) {
    const struct {
        int Error;
        const char* Reason;
    } cases[] = {
        {EPIPE, "Broken pipe"},
        {ENOSPC, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        TFailingSink sink;
        sink.Accepted = 1;
        sink.Error = c.Error;
        std::FILE* stream = sink.Open();
        ASSERT_NE(nullptr, stream);
        std::vector<std::string> told;
        THostLog log;
        log.SetOutput(stream);
        log.OnOutputFailed([&](const std::string& reason) { told.push_back(reason); });
        log.Write("first");
        EXPECT_EQ("", log.OutputError());
        log.Write("second");
        const int writesAtFailure = sink.Writes;
        log.Write("third");
        log.Write("fourth");
        EXPECT_EQ("first\n", sink.Written);
        EXPECT_EQ(std::vector<std::string>{c.Reason}, told);
        EXPECT_EQ(c.Reason, log.OutputError());
        EXPECT_EQ(writesAtFailure, sink.Writes) << "nothing more is tried once the output failed";
        EXPECT_EQ((std::vector<std::string>{"first", "second", "third", "fourth"}), log.Lines());
        // A new output is printed to again.
        TFailingSink next;
        next.Accepted = 1;
        std::FILE* nextStream = next.Open();
        ASSERT_NE(nullptr, nextStream);
        log.SetOutput(nextStream);
        EXPECT_EQ("", log.OutputError());
        log.Write("fifth");
        EXPECT_EQ("fifth\n", next.Written);
        log.SetOutput(nullptr);
        std::fclose(nextStream);
        std::fclose(stream);
    }
}

// A write that waits for a reader who never comes is interrupted after a while (and fails), so
// that a log that waits fails its test instead of stopping it.
class TWaitBound {
public:
    TWaitBound() {
        struct sigaction interrupt {};
        interrupt.sa_handler = [](int) {};
        sigaction(SIGALRM, &interrupt, &FOld);
        alarm(velmora::test::Patience(20u));
    }
    ~TWaitBound() {
        alarm(0);
        sigaction(SIGALRM, &FOld, nullptr);
    }

private:
    struct sigaction FOld {};
};

// The two ends of what the log prints to, as a terminal or a program reading it has them: a pipe
// (opened anew without waiting) or a socket (no such opening: written once poll finds room).
struct TReaderEnds {
    int Read = -1;
    int Write = -1;
    bool Open(bool socket) {
        int ends[2];
        if (socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 : pipe2(ends, O_CLOEXEC) != 0) return false;
        Read = ends[0];
        Write = ends[1];
        fcntl(Read, F_SETFL, fcntl(Read, F_GETFL) | O_NONBLOCK);
        // The least a pipe or a socket holds, so that a few lines fill it.
        const int least = 4096;
        if (socket) setsockopt(Write, SOL_SOCKET, SO_SNDBUF, &least, sizeof least);
        else fcntl(Write, F_SETPIPE_SZ, least);
        return true;
    }
    // Everything the reader has been sent so far (the test's own end never waits).
    std::string ReadAll() const {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(Read, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
        return text;
    }
    ~TReaderEnds() {
        if (Read >= 0) close(Read);
    }
};

// A log printing to the reader's write end, as the host's log prints to standard output. Its
// patience runs on the test's clock: a wait for the reader's room moves the clock on by what the
// log waits for (or by Pace, when shorter) and then lets the reader take a piece of Piece bytes
// (none while Piece is 0), so that the test drives the reader.
struct TLoggedReader : TReaderEnds {
    std::FILE* Stream = nullptr;
    THostLog Log;
    int Told = 0;  // times the log told of dropped lines
    long long Clock = 0;
    int Pace = LogReaderPatienceMs;
    size_t Piece = 0;
    std::string Got;  // what the reader took in its pieces

    bool Open(bool socket) {
        if (!TReaderEnds::Open(socket) || !(Stream = fdopen(Write, "w"))) return false;
        Log.SetOutput(Stream);
        Log.SetClock([this] { return Clock; });
        Log.SetRoomWait([this](int ms) {
            if (ms < Pace || Piece == 0) {
                Clock += ms;
                return false;
            }
            Clock += Pace;
            char buffer[65536];
            const ssize_t n = read(Read, buffer, std::min(Piece, sizeof buffer));
            if (n > 0) Got.append(buffer, size_t(n));
            return true;
        });
        return true;
    }
    // Reads what the log prints until nothing waits any more (the log flushed as a host's timer does).
    std::string Drain() {
        std::string got = ReadAll();
        for (int round = 0; round < 10000 && Log.LinesWaiting(); ++round) {
            Log.Flush();
            got += ReadAll();
        }
        return got;
    }
    ~TLoggedReader() {
        Log.SetOutput(nullptr);
        if (Stream) std::fclose(Stream);
    }
};

// A reader alive but not reading (a paused terminal, a pipe no one reads). The window never waits
// for it and lets every line wait; a headless script waits for it, since it may only be slow. Once
// it took nothing for the patience, and not before, what waits is dropped, and so is each later line
// it has no room for; that is told once (asked again while the telling itself finds no room). Once
// it reads, it gets the lines it took whole, the end of the one that went in part included, and the
// next line comes after a line that counts the dropped ones. No line is ever cut.
TEST(HostLog, AReaderThatDoesNotReadNeitherStopsTheLogNorGetsLinesCut) {
    const struct {
        const char* What;
        bool Socket;
        bool Headless;
    } cases[] = {
        {"a pipe, headless", false, true},
        {"a socket, headless", true, true},
        {"a pipe, in the window", false, false},
        {"a socket, in the window", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TLoggedReader reader;
        ASSERT_TRUE(reader.Open(c.Socket));
        THostLog& log = reader.Log;
        log.SetWaitForReader(c.Headless);
        log.SetWaitLimit(2000);
        log.OnOutputStalled([&] { return ++reader.Told == 2; });
        std::vector<std::string> written;
        auto write = [&] {
            written.push_back("line " + std::to_string(written.size()) + " " + std::string(200, 'x'));
            log.Write(written.back());
        };
        {
            TWaitBound bound;
            // The reader's room ends; the lines after it wait.
            while (!log.LinesWaiting() && written.size() < 4000) write();
            for (int i = 0; i < 5; ++i) write();
            if (c.Headless) {
                // Past the limit the script waits, as long as the patience, and the lines are dropped then.
                while (log.SkippedLines() == 0 && written.size() < 4000) write();
                EXPECT_EQ(LogReaderPatienceMs, reader.Clock);
            } else {
                reader.Clock += LogReaderPatienceMs - 1;
                log.Flush();
                EXPECT_EQ(0, log.SkippedLines()) << "the reader took nothing for less than the patience";
                reader.Clock += 1;
                write();
                EXPECT_GE(log.SkippedLines(), 6) << "what waited and the line after it";
            }
        }
        const int dropped = log.SkippedLines();
        ASSERT_GT(dropped, 0);
        ASSERT_EQ("", log.OutputError());
        EXPECT_EQ(1, reader.Told) << "told at the first dropped line";
        const long long clock = reader.Clock;
        write();
        EXPECT_EQ(clock, reader.Clock) << "an idle reader is not waited for again";
        EXPECT_EQ(dropped + 1, log.SkippedLines());
        EXPECT_EQ(2, reader.Told) << "told again until told";
        EXPECT_EQ(written, log.Lines());
        // The reader gets the lines before the dropped ones, whole.
        std::string expected;
        for (size_t i = 0; i + size_t(log.SkippedLines()) < written.size(); ++i) expected += written[i] + "\n";
        EXPECT_EQ(expected, reader.Drain());
        log.Write("after");
        EXPECT_EQ("host log skipped " + std::to_string(dropped + 1) + " lines: standard output had no room for them\nafter\n",
                  reader.ReadAll());
        log.Write("next");
        EXPECT_EQ("next\n", reader.ReadAll());
        EXPECT_EQ(dropped + 1, log.SkippedLines()) << "counted for the whole run";
        EXPECT_EQ(2, reader.Told);
    }
}

// A reader that falls behind but takes some every little while (a shell loop reading a burst of
// lines a byte at a time) gets every line of a run, in order, and nothing is dropped: a headless
// script waits for it whenever more than the limit waits, the window lets the lines wait however
// many they are and never waits for it.
TEST(HostLog, AReaderThatOnlyFallsBehindGetsEveryLineHeadlessAndInTheWindow) {
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "in the window");
        TLoggedReader reader;
        ASSERT_TRUE(reader.Open(false));
        THostLog& log = reader.Log;
        log.SetWaitForReader(headless);
        reader.Pace = LogReaderPatienceMs - 1;
        reader.Piece = 4096;
        std::string expected;
        {
            TWaitBound bound;
            // 20,000 lines of a script's echo: more than two megabytes.
            for (int i = 0; i < 20000; ++i) {
                const std::string line = "echo line " + std::to_string(i) + " " + std::string(100, 'x');
                log.Write(line);
                expected += line + "\n";
            }
            if (headless) {
                EXPECT_GT(reader.Clock, 0) << "the script waited for its reader";
            } else {
                EXPECT_EQ(0, reader.Clock) << "the window never waits for its reader";
                // The reader takes a piece between the flushes of the host's timer.
                for (int round = 0; round < 100000 && log.LinesWaiting(); ++round) {
                    reader.Clock += reader.Pace;
                    reader.Got += reader.ReadAll();
                    log.Flush();
                }
            }
            log.FinishOutput(LogReaderPatienceMs);
        }
        EXPECT_EQ(0, log.SkippedLines());
        EXPECT_EQ("", log.OutputError());
        EXPECT_EQ(0, reader.Told);
        EXPECT_FALSE(log.LinesWaiting());
        reader.Got += reader.ReadAll();
        EXPECT_EQ(expected.size(), reader.Got.size());
        EXPECT_TRUE(expected == reader.Got) << "every line, in order";
    }
}

// The end of a line that went in part waits like a line: it goes once the reader reads (at the
// host's timer or at the end of the run) and the reader never keeps a line cut; a reader that never
// takes it has one line dropped, counted once however often the run's end waits for it.
TEST(HostLog, TheEndOfALineThatWentInPartWaitsUntilItGoes) {
    enum TWhen { AtTheTimer, AtTheEnd, Never };
    const struct {
        const char* What;
        TWhen When;
    } cases[] = {
        {"the reader reads before the timer's flush", AtTheTimer},
        {"the reader reads while the end of the run waits", AtTheEnd},
        {"the reader never reads", Never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TLoggedReader reader;
        ASSERT_TRUE(reader.Open(false));
        THostLog& log = reader.Log;
        log.OnOutputStalled([&] { return ++reader.Told > 0; });
        const std::string longLine = std::string(6000, 'y');
        std::string got;
        {
            TWaitBound bound;
            log.Write(longLine);
            EXPECT_TRUE(log.LinesWaiting()) << "the line's end waits: the pipe holds 4096 bytes";
            if (c.When == AtTheTimer) {
                got = reader.ReadAll();
                log.Flush();
            } else {
                reader.Piece = c.When == AtTheEnd ? 4096 : 0;
                log.FinishOutput(LogReaderPatienceMs);
                log.FinishOutput(LogReaderPatienceMs);
                got = reader.Got;
            }
        }
        got += reader.ReadAll();
        if (c.When == Never) {
            EXPECT_EQ(1, log.SkippedLines());
            EXPECT_EQ(1, reader.Told);
            EXPECT_LT(got.size(), longLine.size());
        } else {
            EXPECT_FALSE(log.LinesWaiting());
            EXPECT_EQ(0, log.SkippedLines());
            EXPECT_EQ(longLine + "\n", got);
        }
    }
}

// A reader that falls behind but reads (a shell loop behind a burst of lines) gets every line, in
// order; at the end of a run what still waits goes while the reader takes it, and what a reader
// that takes nothing leaves is dropped, told and counted.
TEST(HostLog, ASlowReaderGetsEveryLineAndTheEndDropsOnlyWhatNoReaderTakes) {
    TLoggedReader reader;
    ASSERT_TRUE(reader.Open(false));
    THostLog& log = reader.Log;
    log.OnOutputStalled([&] { return ++reader.Told > 0; });
    std::string expected;
    {
        TWaitBound bound;
        for (int i = 0; i < 300; ++i) {
            const std::string line = "line " + std::to_string(i) + " " + std::string(200, 'x');
            log.Write(line);
            expected += line + "\n";
        }
        EXPECT_EQ(0, log.SkippedLines());
        EXPECT_TRUE(log.LinesWaiting()) << "more than the pipe holds";
        EXPECT_EQ(expected, reader.Drain());
        EXPECT_EQ(0, reader.Told);
        // No reader takes anything any more: the end waits a moment, then drops what is left.
        for (int i = 0; i < 300; ++i) log.Write("late " + std::to_string(i) + " " + std::string(200, 'x'));
        ASSERT_TRUE(log.LinesWaiting());
        log.FinishOutput(10);
    }
    EXPECT_FALSE(log.LinesWaiting());
    EXPECT_GT(log.SkippedLines(), 0);
    EXPECT_EQ(1, reader.Told);
}

// A line longer than the reader has room for goes in part; its end goes before anything else once
// the reader reads, and lines meanwhile are skipped: the reader never gets a line cut.
TEST(HostLog, ALineLongerThanTheReadersRoomIsNeverCut) {
    TReaderEnds reader;
    ASSERT_TRUE(reader.Open(false));
    TNonBlockingOutput output(reader.Write);
    const std::string longLine = std::string(6000, 'y') + "\n";
    int error = 0;
    std::string got;
    {
        TWaitBound bound;
        EXPECT_EQ(TNonBlockingOutput::TWritten::All, output.Write(longLine, error));
        EXPECT_EQ(TNonBlockingOutput::TWritten::NoRoom, output.Write("skipped\n", error));
        got = reader.ReadAll();
        EXPECT_LT(got.size(), longLine.size()) << "the pipe holds 4096 bytes";
        EXPECT_EQ(TNonBlockingOutput::TWritten::All, output.Write("next\n", error));
    }
    EXPECT_EQ(longLine + "next\n", got + reader.ReadAll());
    close(reader.Write);
}

TEST(HostLog, QuotedTextStaysOnOneLine) {
    const struct {
        const char* Text;
        const char* Quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" c", "\"a \\\"b\\\" c\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\r\n", "\"two\\nlines\\r\\n\""},
        {"tab\tbell\a", "\"tab\\tbell\\x07\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Quoted, Quoted(c.Text)) << c.Text;
    EXPECT_EQ("0x8000FFFF", HexResult(long(int32_t(0x8000FFFF))));
    EXPECT_EQ("0x00000000", HexResult(0));
}

}  // namespace
