#pragma once
// Lowers the process's limit of open files for a scope, so that no file can be opened and no
// handle duplicated below it (EMFILE), as in a process that has run out of handles. Handles
// already open above the limit stay usable.
#include <sys/resource.h>

namespace velmora::test {

class TOpenFileLimit {
public:
    explicit TOpenFileLimit(rlim_t handles) {
        ::getrlimit(RLIMIT_NOFILE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = handles;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~TOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &FOld); }
    TOpenFileLimit(const TOpenFileLimit&) = delete;
    TOpenFileLimit& operator=(const TOpenFileLimit&) = delete;

private:
    rlimit FOld{};
};

}  // namespace velmora::test
