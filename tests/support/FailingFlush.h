#pragma once
// Runs a piece of code on a thread of its own on which the system refuses some calls, as a disk
// gone bad or a file system that lacks them would: a seccomp filter of that thread alone, which
// ends with it. The rest of the process runs as before.
//   RunWithFailingFlushes: every flush to the disk (fsync, fdatasync) fails with EIO.
//   RunWithFailingFolderFlushes: only the flushes of a folder fail with EIO; files flush.
//   RunWithRefusedCalls: the calls named fail with the error given (flock with ENOLCK, ...).
#include "tests/support/FilteredThread.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <initializer_list>
#include <utility>
#include <vector>

namespace velmora::test {

// A filter that gives the calls named the action, and lets every other call through.
inline std::vector<sock_filter> FilterOf(std::initializer_list<long> Calls, unsigned Action) {
    std::vector<sock_filter> filter = LoadCall();
    for (const long call : Calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, Action));
    }
    AllowTheRest(filter);
    return filter;
}

// Runs Body with the calls named failing with Error; what Body throws is thrown here. False with
// the reason in Why, and Body not run, when the system refuses the filter.
template <class TBody>
bool RunWithRefusedCalls(std::initializer_list<long> Calls, int Error, TBody&& Body, std::string& Why) {
    return RunFiltered(FilterOf(Calls, SECCOMP_RET_ERRNO | unsigned(Error)), std::forward<TBody>(Body), Why);
}

// Runs Body with failing flushes; what Body throws is thrown here. False with the reason in Why,
// and Body not run, when the system refuses the filter.
template <class TBody>
bool RunWithFailingFlushes(TBody&& Body, std::string& Why) {
    return RunWithRefusedCalls({__NR_fsync, __NR_fdatasync}, EIO, std::forward<TBody>(Body), Why);
}

// Runs Body with each of the calls named stopped before it runs: the calling thread answers it
// (Answer gets the call; 0 lets it run, a negative errno fails it with that error), and may act
// meanwhile, as another process would while Body's thread waits there. The threads share their
// handles, so a handle in the call can be looked at. False with the reason in Why, and Body not run,
// when the system refuses it.
template <class TBody, class TAnswer>
bool RunAnsweringCalls(std::initializer_list<long> Calls, TBody&& Body, TAnswer&& Answer, std::string& Why) {
    std::promise<int> listener;
    std::future<int> listening = listener.get_future();
    std::exception_ptr thrown;
    std::vector<sock_filter> filter = FilterOf(Calls, SECCOMP_RET_USER_NOTIF);
    std::thread body([&] {
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        const int fd = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
                           ? -1
                           : int(::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER,
                                           &program));
        if (fd < 0) Why = std::string("the system refuses a seccomp listener: ") + std::strerror(errno);
        listener.set_value(fd);
        if (fd < 0) return;
        try {
            Body();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    const int fd = listening.get();
    if (fd >= 0) {
        seccomp_notif_sizes sizes{};
        ::syscall(__NR_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
        std::vector<char> request(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
        std::vector<char> answer(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
        // Until the body's thread ends (the listener then hangs up).
        for (pollfd wait{fd, POLLIN, 0}; ::poll(&wait, 1, -1) >= 0 || errno == EINTR; wait.revents = 0) {
            if (!(wait.revents & POLLIN)) {
                if (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
                continue;
            }
            std::fill(request.begin(), request.end(), 0);
            auto* asked = reinterpret_cast<seccomp_notif*>(request.data());
            if (::ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, asked) != 0) continue;
            std::fill(answer.begin(), answer.end(), 0);
            auto* given = reinterpret_cast<seccomp_notif_resp*>(answer.data());
            given->id = asked->id;
            const int error = Answer(*asked);
            if (error < 0)
                given->error = error;
            else
                given->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, given);
        }
        ::close(fd);
    }
    body.join();
    if (thrown) std::rethrow_exception(thrown);
    return fd >= 0;
}

// Runs Body with the flushes of folders failing with EIO, as a disk gone bad between a file's
// flush and its folder's: the calling thread answers each flush of Body's thread, looking at what
// the handle is. False with the reason in Why, and Body not run, when the system refuses it.
template <class TBody>
bool RunWithFailingFolderFlushes(TBody&& Body, std::string& Why) {
    return RunAnsweringCalls(
        {__NR_fsync, __NR_fdatasync}, std::forward<TBody>(Body),
        [](const seccomp_notif& asked) {
            struct stat st {};
            return ::fstat(int(asked.data.args[0]), &st) == 0 && S_ISDIR(st.st_mode) ? -EIO : 0;
        },
        Why);
}

}  // namespace velmora::test
