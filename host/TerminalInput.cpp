#include "host/TerminalInput.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

TTerminalInput::TTerminalInput(std::istream& stream, int descriptor)
    : FStream(stream), FFormer(stream.rdbuf()), FDescriptor(descriptor) {
    setg(FBuffer, FBuffer, FBuffer);
    FStream.rdbuf(this);
}

TTerminalInput::~TTerminalInput() { FStream.rdbuf(FFormer); }

TTerminalInput::int_type TTerminalInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        pollfd waiting{FDescriptor, POLLIN, 0};
        if (poll(&waiting, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return traits_type::eof();
        }
        // A hang-up or an error is read as what it is: the end, or the error, of the input.
        const ssize_t n = read(FDescriptor, FBuffer, sizeof FBuffer);
        if (n < 0 && errno == EINTR) continue;
        // The terminal refused the read (EIO: the run was left behind by its job) or it ended.
        if (n <= 0) return traits_type::eof();
        setg(FBuffer, FBuffer, FBuffer + n);
        return traits_type::to_int_type(*gptr());
    }
}
