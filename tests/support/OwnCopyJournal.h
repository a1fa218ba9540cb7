#pragma once
// What may become of the file cache's journal of its own copies ("GUID.xml.own-copies", beside a
// workspace's index), or of the identity it holds for one copy, between the copy's download and
// the cache's next look at it: each made as the world leaves it.
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::test {

enum class TJournal {
    AsWritten,
    Missing,
    // Cut short inside the copy's line, as a crash leaves it.
    Cut,
    // Never writable: a folder stands at its name from before the first download.
    Unwritable,
    // The line as a file system leaves it that numbers the copy anew with no edit: a remount (the
    // device), a FUSE mount that gives new inode numbers at each mount, a change time taken from
    // FUSE's attribute cache before the file system's own.
    AnotherDevice,
    AnotherInode,
    ChangeTimeMoved,
    // The journal and the index's lock file removed while no host runs (a clean-up, a sync tool, a
    // restore of the index alone): the next host starts with a fresh list and journal.
    SideFilesRemoved,
};

inline const char* JournalName(TJournal Journal) {
    switch (Journal) {
        case TJournal::AsWritten: return "JournalAsWritten";
        case TJournal::Missing: return "JournalMissing";
        case TJournal::Cut: return "JournalCut";
        case TJournal::Unwritable: return "JournalUnwritable";
        case TJournal::AnotherDevice: return "AnotherDevice";
        case TJournal::AnotherInode: return "AnotherInode";
        case TJournal::ChangeTimeMoved: return "ChangeTimeMoved";
        case TJournal::SideFilesRemoved: return "SideFilesRemovedWhileNoHostRuns";
    }
    return "?";
}
inline void PrintTo(TJournal Journal, std::ostream* Out) { *Out << JournalName(Journal); }

// Before the first download: what the change does to the journal then.
inline void PrepareJournal(TJournal Journal, const std::string& JournalFile) {
    if (Journal == TJournal::Unwritable) std::filesystem::create_directories(JournalFile);
}

// After the download of RevisionGUID's copy: the change made to its journal. For SideFilesRemoved
// the caller ends the host first (the journal's name ends in ".own-copies"; the lock file's in
// ".lock" instead).
inline void ChangeJournal(TJournal Journal, const std::string& JournalFile, const std::string& RevisionGUID) {
    switch (Journal) {
        case TJournal::AsWritten:
        case TJournal::Unwritable: return;
        case TJournal::Missing: ASSERT_EQ(0, ::unlink(JournalFile.c_str())); return;
        case TJournal::SideFilesRemoved: {
            ASSERT_EQ(0, ::unlink(JournalFile.c_str()));
            const std::string lockFile = JournalFile.substr(0, JournalFile.rfind(".own-copies")) + ".lock";
            ASSERT_TRUE(::unlink(lockFile.c_str()) == 0 || errno == ENOENT) << lockFile;
            return;
        }
        default: break;
    }
    const std::string text = TTempFolder::Read(JournalFile);
    const size_t start = text.rfind(RevisionGUID + "\t");
    ASSERT_NE(std::string::npos, start) << text;
    const size_t end = text.find('\n', start);
    ASSERT_NE(std::string::npos, end);
    if (Journal == TJournal::Cut) {
        ASSERT_EQ(0, ::truncate(JournalFile.c_str(), off_t(start + (end - start) / 2)));
        return;
    }
    // GUID, device, inode, size, seconds, nanoseconds, digest.
    std::vector<std::string> fields;
    std::string line = text.substr(start, end - start);
    for (size_t from = 0, tab;; from = tab + 1) {
        tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
        if (tab == std::string::npos) break;
    }
    ASSERT_EQ(7u, fields.size()) << line;
    const auto moved = [](const std::string& Number, long long By) { return std::to_string(std::stoll(Number) + By); };
    if (Journal == TJournal::AnotherDevice) fields[1] = moved(fields[1], 1);
    if (Journal == TJournal::AnotherInode) fields[2] = moved(fields[2], 7);
    // A few milliseconds off the file system's own.
    if (Journal == TJournal::ChangeTimeMoved) {
        const long long nanoseconds = std::stoll(fields[5]);
        fields[5] = std::to_string(nanoseconds >= 4310000 ? nanoseconds - 4310000 : nanoseconds + 4310000);
    }
    line.clear();
    for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
    // Appended: the last line of a revision is the one read.
    TTempFolder::Write(JournalFile, text + line + "\n");
}

// Writes RevisionGUID's last line again as a version of the cache before the byte digest wrote it:
// the digest of the copy's bytes (Bytes) as FNV-1a over every byte, in bare hexadecimal digits.
inline void WriteInEarlierForm(const std::string& JournalFile, const std::string& RevisionGUID, const std::string& Bytes) {
    const std::string text = TTempFolder::Read(JournalFile);
    const size_t start = text.rfind(RevisionGUID + "\t");
    ASSERT_NE(std::string::npos, start) << text;
    const size_t end = text.find('\n', start);
    ASSERT_NE(std::string::npos, end);
    const std::string line = text.substr(start, end - start);
    const size_t digest = line.rfind('\t');
    ASSERT_EQ('x', line[digest + 1]) << line;
    uint64_t fnv = 1469598103934665603ull;
    for (const unsigned char c : Bytes) fnv = (fnv ^ c) * 1099511628211ull;
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(fnv));
    TTempFolder::Write(JournalFile, text + line.substr(0, digest + 1) + hex + "\n");
}

}  // namespace velmora::test
