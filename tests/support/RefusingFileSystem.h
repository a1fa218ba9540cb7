#pragma once
// A home folder on a file system that lacks what a local one has, met by a thread of its own
// (FilteredThread.h): NFS, SMB and FUSE mounts answer renameat2's flags (RENAME_NOREPLACE,
// RENAME_EXCHANGE) with EINVAL, and some refuse hard links with EPERM.
#include "tests/support/FilteredThread.h"

#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace velmora::test {

enum class TFileSystem {
    Local,          // everything as the disk under the test has it
    NoRenameFlags,  // renameat2 with any flag: EINVAL (a plain rename still works)
    NoHardLinks,    // link, linkat: EPERM
    NeitherOne,     // both refused, as on many SMB and FUSE mounts
};

inline const char* FileSystemName(TFileSystem FileSystem) {
    switch (FileSystem) {
        case TFileSystem::Local: return "Local";
        case TFileSystem::NoRenameFlags: return "NoRenameFlags";
        case TFileSystem::NoHardLinks: return "NoHardLinks";
        case TFileSystem::NeitherOne: return "NoRenameFlagsNorHardLinks";
    }
    return "?";
}

inline void PrintTo(TFileSystem FileSystem, std::ostream* Out) { *Out << FileSystemName(FileSystem); }

// Runs Body as on such a file system; what Body throws is thrown here. False with the reason in
// Why, and Body not run, when the system refuses the filter.
template <class TBody>
bool RunOnFileSystem(TFileSystem FileSystem, TBody&& Body, std::string& Why) {
    if (FileSystem == TFileSystem::Local) {
        Body();
        return true;
    }
    std::vector<sock_filter> filter = LoadCall();
    if (FileSystem == TFileSystem::NoHardLinks || FileSystem == TFileSystem::NeitherOne) {
        Refuse(filter, __NR_link, EPERM);
        Refuse(filter, __NR_linkat, EPERM);
    }
    if (FileSystem == TFileSystem::NoRenameFlags || FileSystem == TFileSystem::NeitherOne) {
        // renameat2 with any flag in the low half of its fifth argument (little-endian x86-64 and
        // arm64); a plain rename still works.
        constexpr uint32_t Flags = offsetof(seccomp_data, args) + 4 * sizeof(uint64_t);
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3));
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Flags));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL));
    }
    AllowTheRest(filter);
    return RunFiltered(std::move(filter), std::forward<TBody>(Body), Why);
}

}  // namespace velmora::test
