// Every program on the platform starts with its standard descriptors open. One started with 0, 1
// or 2 closed (`velmora-host >&-`) hands that number to the first file, socket or display
// connection it opens, and what it then prints goes there: the host's log into the X protocol
// stream, an error message into a file being written, a script read from the display's socket. A
// closed one is opened on /dev/null as the platform library loads, before its own static
// initialisers and the program's run, so before anything of ours opens a descriptor.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor(101))) void OpenClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below it are open by now. Inherited by the
        // programs started later, as a standard descriptor is.
        const int opened = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
        // Without /dev/null nothing harmless can stand in, and going on would write where it must not.
        if (opened != fd) std::abort();
    }
}

}  // namespace
