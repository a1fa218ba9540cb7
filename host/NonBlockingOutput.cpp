/*
 * Writes text to a pipe, socket or terminal without waiting for its reader. The constructor
 * settles once how the descriptor is written, and Write then passes text through FRest, which
 * between calls holds only the end of a text that went in part. That end goes out before any new
 * text, so texts are neither mixed nor reordered.
 */
#include "host/NonBlockingOutput.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

TNonBlockingOutput::TNonBlockingOutput(int fd) : FFd(fd) {
    struct stat given {};
    // A closed descriptor fails at its first write, and says so there.
    if (fstat(fd, &given) != 0) return;
    if (!S_ISFIFO(given.st_mode) && !S_ISSOCK(given.st_mode) && !isatty(fd)) return;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // O_NOCTTY keeps a terminal opened here from becoming the controlling one, and O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    // Device and inode must match, so that what was opened is surely what was given.
    if (own >= 0 && fstat(own, &opened) == 0 && opened.st_dev == given.st_dev && opened.st_ino == given.st_ino) {
        FOwn = own;
        FWay = TWay::OwnDescription;
        return;
    }
    if (own >= 0) close(own);
    FWay = TWay::PollFirst;
}

TNonBlockingOutput::~TNonBlockingOutput() {
    if (FOwn >= 0) close(FOwn);
}

TNonBlockingOutput::TWritten TNonBlockingOutput::Write(std::string_view text, int& error) {
    error = 0;
    if (!FRest.empty()) {
        if (!WriteRest(error)) return TWritten::Failed;
        // The older end still waits, so the new text is refused whole and the caller may offer it
        // again.
        if (!FRest.empty()) return TWritten::NoRoom;
    }
    if (text.empty()) return TWritten::All;
    FRest.assign(text);
    if (!WriteRest(error)) {
        FRest.clear();
        return TWritten::Failed;
    }
    // Of 10 bytes, 4 written leave 6 and count as All; none written leave 10, which are dropped
    // here and reported as NoRoom.
    if (FRest.size() < text.size()) return TWritten::All;
    FRest.clear();
    return TWritten::NoRoom;
}

bool TNonBlockingOutput::WaitForRoom(int ms) const {
    pollfd room{FFd, POLLOUT, 0};
    // An error or hang-up also counts as room, as the next write reports it; a wait broken by a
    // signal counts as none.
    return poll(&room, 1, ms) > 0;
}

bool TNonBlockingOutput::WriteRest(int& error) {
    const int fd = FOwn >= 0 ? FOwn : FFd;
    while (!FRest.empty()) {
        size_t size = FRest.size();
        if (FWay == TWay::PollFirst) {
            pollfd room{FFd, POLLOUT, 0};
            const int ready = poll(&room, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                error = errno;
                return false;
            }
            // A reader gone or an error shows as the write's error below.
            if (ready == 0) return true;
            size = std::min<size_t>(size, PIPE_BUF);
        }
        const ssize_t written = write(fd, FRest.data(), size);
        if (written < 0) {
            if (errno == EINTR) continue;
            // A descriptor already non-blocking (another program set its flag) has no room alike.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            error = errno;
            return false;
        }
        if (written == 0) return true;
        // Counted at each write, so bytes that went before a failure are included.
        FTaken += size_t(written);
        FRest.erase(0, size_t(written));
    }
    return true;
}
