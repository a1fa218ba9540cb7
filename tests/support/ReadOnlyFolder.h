#pragma once
// Makes a folder of the test's own read-only for the calling thread while the scope lasts: its
// mode loses every write bit, and the thread, when it runs as root, gives up the capabilities
// that pass over a folder's mode (root writes into any folder otherwise). Capabilities are the
// thread's own at the system call, so the test's other threads and the servers it started keep
// theirs; they come back at the scope's end, as does the folder's mode.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sys/prctl.h>

#include <functional>
#include <string>
#include <thread>

namespace velmora::test {

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(std::string Folder) : FFolder(std::move(Folder)) {
        struct stat st {};
        FHadMode = ::stat(FFolder.c_str(), &st) == 0;
        FMode = st.st_mode & 07777;
        if (FHadMode) ::chmod(FFolder.c_str(), FMode & ~mode_t(0222));
        FHadCaps = ::syscall(SYS_capget, &FHeader, FCaps) == 0;
        if (!FHadCaps) return;
        __user_cap_data_struct lowered[2] = {FCaps[0], FCaps[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        Header();
        ::syscall(SYS_capset, &FHeader, lowered);
    }
    ~TReadOnlyFolder() {
        if (FHadCaps) {
            Header();
            ::syscall(SYS_capset, &FHeader, FCaps);
        }
        if (FHadMode) ::chmod(FFolder.c_str(), FMode);
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    // Whether a file can be made in the folder now (false when the scope works).
    bool Writable() const {
        const std::string probe = FFolder + "/.write-probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

private:
    void Header() {
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        FHeader.pid = 0;
    }

    std::string FFolder;
    bool FHadMode = false;
    mode_t FMode = 0;
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FCaps[2] = {};
    bool FHadCaps = false;
};

// Runs Body on a thread of its own for which Folder is read-only, as it is for the programs Body
// starts: as root the thread also drops those capabilities from the sets a started program's are
// made of (bounding and inheritable), which it cannot take back, so it ends with Body.
inline void WithFolderReadOnlyForPrograms(const std::string& folder, const std::function<void()>& body) {
    std::thread([&] {
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        if (::syscall(SYS_capget, &header, caps) == 0) {
            caps[0].inheritable = caps[1].inheritable = 0;
            ::syscall(SYS_capset, &header, caps);
        }
        TReadOnlyFolder readOnly(folder);
        body();
    }).join();
}

}  // namespace velmora::test
