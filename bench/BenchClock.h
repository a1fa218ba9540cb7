#pragma once
// The processor time of the calling thread, for benchmarks that time their own steps (waits on
// other processes and the machine's load leave it alone); that of the whole process, and the
// wall time, for those that also count the waits.
#include <chrono>
#include <ctime>

namespace velmora::bench {

inline double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double ProcessSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace velmora::bench
