#pragma once
// Runs a piece of code on a thread of its own under a seccomp filter of that thread alone, which
// ends with it (and goes with the processes it forks): a way to meet a disk or a file system that
// refuses some calls without touching the rest of the process or the system.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::test {

// Pieces of a filter: the call's number loaded, a call answered with Error, everything else let
// through.
inline std::vector<sock_filter> LoadCall() { return {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))}; }
inline void Refuse(std::vector<sock_filter>& Filter, unsigned Call, int Error) {
    Filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Call, 0, 1));
    Filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(Error)));
}
inline void AllowTheRest(std::vector<sock_filter>& Filter) {
    Filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

// Runs Body under Filter (a classic BPF program over seccomp_data); what Body throws is thrown
// here. False with the reason in Why, and Body not run, when the system refuses the filter.
template <class TBody>
bool RunFiltered(std::vector<sock_filter> Filter, TBody&& Body, std::string& Why) {
    bool installed = false;
    std::exception_ptr thrown;
    std::thread([&] {
        sock_fprog program{static_cast<unsigned short>(Filter.size()), Filter.data()};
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
