#pragma once
// Runs a piece of code on a thread of its own on which every flush to the disk (fsync, fdatasync)
// fails with EIO, as on a disk that has gone bad: a seccomp filter of that thread alone, which
// ends with it. The rest of the process flushes as before.
#include "tests/support/FilteredThread.h"

#include <sys/syscall.h>

#include <utility>
#include <vector>

namespace velmora::test {

// Runs Body with failing flushes; what Body throws is thrown here. False with the reason in Why,
// and Body not run, when the system refuses the filter.
template <class TBody>
bool RunWithFailingFlushes(TBody&& Body, std::string& Why) {
    std::vector<sock_filter> filter = LoadCall();
    Refuse(filter, __NR_fsync, EIO);
    Refuse(filter, __NR_fdatasync, EIO);
    AllowTheRest(filter);
    return RunFiltered(std::move(filter), std::forward<TBody>(Body), Why);
}

}  // namespace velmora::test
