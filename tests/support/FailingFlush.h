#pragma once
// Runs a piece of code on a thread of its own on which every flush to the disk (fsync, fdatasync)
// fails with EIO, as on a disk that has gone bad: a seccomp filter of that thread alone, which
// ends with it. The rest of the process flushes as before.
#include "tests/support/FilteredThread.h"

#include <sys/syscall.h>

#include <cstddef>

namespace velmora::test {

// Runs Body with failing flushes; what Body throws is thrown here. False with the reason in Why,
// and Body not run, when the system refuses the filter.
template <class TBody>
bool RunWithFailingFlushes(TBody&& Body, std::string& Why) {
    return RunFiltered({
                           BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                           BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
                           BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
                           BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                           BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                       },
                       std::forward<TBody>(Body), Why);
}

}  // namespace velmora::test
