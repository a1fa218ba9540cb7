#pragma once
// Runs a piece of code on a thread of its own on which every flush to the disk (fsync, fdatasync)
// fails with EIO, as on a disk that has gone bad: a seccomp filter of that thread alone, which
// ends with it. The rest of the process flushes as before.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

namespace velmora::test {

// Runs Body with failing flushes; what Body throws is thrown here. False with the reason in Why,
// and Body not run, when the system refuses the filter.
template <class TBody>
bool RunWithFailingFlushes(TBody&& Body, std::string& Why) {
    bool installed = false;
    std::exception_ptr thrown;
    std::thread([&] {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        // No new privileges for this thread alone: the filter needs it, and the thread ends here.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            Why = std::string("the system refuses a seccomp filter: ") + std::strerror(errno);
            return;
        }
        installed = true;
        try {
            Body();
        } catch (...) {
            thrown = std::current_exception();
        }
    }).join();
    if (thrown) std::rethrow_exception(thrown);
    return installed;
}

}  // namespace velmora::test
