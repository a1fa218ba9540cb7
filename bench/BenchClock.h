#pragma once
// The processor time of the calling thread, for benchmarks that time their own steps (waits on
// other processes and the machine's load leave it alone).
#include <ctime>

namespace velmora::bench {

inline double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace velmora::bench
