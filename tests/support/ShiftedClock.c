/* Preloaded into the programs a test starts (LD_PRELOAD), it moves the real date they read forward
 * by the seconds written in the file named by VELMORA_CLOCK_SHIFT_FILE, read again at every
 * call: a test stands for a long pause (a person away from a session) by writing a number,
 * without waiting for it, and every program of the run sees the same date. The clocks that
 * measure intervals (monotonic, boot time, CPU time) are left as they are. C, not C++: nothing in
 * it may allocate. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long long Shift(void) {
    const char* file = getenv("VELMORA_CLOCK_SHIFT_FILE");
    if (!file) return 0;
    const int saved = errno;
    long long seconds = 0;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[32];
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n > 0) {
            text[n] = 0;
            seconds = strtoll(text, NULL, 10);
        }
    }
    errno = saved;
    return seconds;
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    static int (*real)(clockid_t, struct timespec*);
    if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    const int result = real(clock, time);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) time->tv_sec += Shift();
    return result;
}

int gettimeofday(struct timeval* restrict time, void* restrict zone) {
    static int (*real)(struct timeval*, void*);
    if (!real) real = (int (*)(struct timeval*, void*))dlsym(RTLD_NEXT, "gettimeofday");
    const int result = real(time, zone);
    if (result == 0) time->tv_sec += Shift();
    return result;
}

time_t time(time_t* out) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return (time_t)-1;
    if (out) *out = now.tv_sec;
    return now.tv_sec;
}
