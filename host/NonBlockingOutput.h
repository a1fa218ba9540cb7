#pragma once
// Writing to a descriptor the host does not own (standard output or error) without ever waiting
// for its reader: a paused terminal (Ctrl+S) or a pipe whose reader stopped reading would
// otherwise stop the window until it reads again, since the log is written on the UI thread.
//
// The pipe or terminal is opened anew through /proc/self/fd with O_NONBLOCK: the flag then holds
// for our own open file description only, never for the shell or the other programs sharing the
// terminal. Where it cannot be opened anew (a socket, another user's terminal, no /proc), a write
// goes only after poll finds room, at most PIPE_BUF bytes at a time, which a pipe takes whole.
// Files and devices that take every write (a regular file, /dev/null) are written as they are.
#include <string>
#include <string_view>

class TNonBlockingOutput {
public:
    enum class TWritten { All, NoRoom, Failed };

    explicit TNonBlockingOutput(int fd);
    ~TNonBlockingOutput();
    TNonBlockingOutput(const TNonBlockingOutput&) = delete;
    TNonBlockingOutput& operator=(const TNonBlockingOutput&) = delete;

    // All: Text was taken (an end the reader had no room for yet goes first with the next write,
    // so that a line is never cut). NoRoom: nothing of Text was taken. Failed: Error says why.
    TWritten Write(std::string_view text, int& error);
    // Waits up to Ms for the reader to have room (or to go away); false when it had none.
    bool WaitForRoom(int ms) const;
    // The descriptor the reader's room shows on (poll for POLLOUT).
    int Descriptor() const { return FFd; }
    // The end of a line that went in part and waits for room (Write("") sends it).
    bool HasRest() const { return !FRest.empty(); }
    // Bytes the reader has taken in all: it makes progress while this grows.
    unsigned long long Taken() const { return FTaken; }

private:
    enum class TWay { AsIs, OwnDescription, PollFirst };
    // Writes from FRest as much as goes now; false with Error when the descriptor failed.
    bool WriteRest(int& error);

    int FFd;
    int FOwn = -1;
    TWay FWay = TWay::AsIs;
    std::string FRest;
    unsigned long long FTaken = 0;
};
