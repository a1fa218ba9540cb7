#include "host/HostLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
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
