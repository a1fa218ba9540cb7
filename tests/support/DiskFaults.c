/* Preloaded into a program a test starts (LD_PRELOAD), it makes one of the program's changes to a
 * folder fail as on a full or failing disk, or ends the program there, as a power cut or a kill
 * would: each change to the folder VELMORA_DISK_FAULTS_FOLDER names (a file opened for writing, a
 * write to it, a flush, a rename, a link, a new folder, a removal) is counted, and the Nth is met
 * with the fault. The file VELMORA_DISK_FAULTS_FILE says "GENERATION N FAULT" (FAULT: ENOSPC, EIO,
 * EFBIG or KILL), read again at every change, so a test arms it while the program runs; a new
 * generation counts from one again, and no file counts nothing. Each fault met appends its
 * generation to the same name with ".fired". C, not C++: nothing in it may allocate. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#define MAX_TRACKED 65536

static unsigned char Tracked[MAX_TRACKED]; /* the descriptors of files in the folder opened for writing */
static long Generation = -1;
static long Count = 0;

static int InFolder(const char* path) {
    const char* folder = getenv("VELMORA_DISK_FAULTS_FOLDER");
    if (!folder || !*folder || !path) return 0;
    const size_t n = strlen(folder);
    return strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == 0);
}

/* The fault for this change: 0 for none, else an errno value, or -1 for the program's end. */
static int Fault(void) {
    const char* file = getenv("VELMORA_DISK_FAULTS_FILE");
    if (!file) return 0;
    const int saved = errno;
    char text[64] = {0};
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errno = saved;
        return 0;
    }
    const ssize_t got = syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    errno = saved;
    long generation = 0, n = 0;
    char kind[16] = {0};
    if (got <= 0 || sscanf(text, "%ld %ld %15s", &generation, &n, kind) != 3) return 0;
    long count;
    if (__atomic_exchange_n(&Generation, generation, __ATOMIC_SEQ_CST) != generation) {
        __atomic_store_n(&Count, 1, __ATOMIC_SEQ_CST);
        count = 1;
    } else {
        count = __atomic_add_fetch(&Count, 1, __ATOMIC_SEQ_CST);
    }
    if (count != n) return 0;
    char fired[4096];
    snprintf(fired, sizeof fired, "%s.fired", file);
    const int out = (int)syscall(SYS_openat, AT_FDCWD, fired, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
        char line[32];
        const int length = snprintf(line, sizeof line, "%ld\n", generation);
        syscall(SYS_write, out, line, (size_t)length);
        syscall(SYS_close, out);
    }
    errno = saved;
    if (strcmp(kind, "KILL") == 0) {
        syscall(SYS_kill, getpid(), SIGKILL);
        for (;;) pause();
    }
    return strcmp(kind, "EIO") == 0 ? EIO : strcmp(kind, "EFBIG") == 0 ? EFBIG : ENOSPC;
}

static int TrackedFd(int fd) { return fd >= 0 && fd < MAX_TRACKED && Tracked[fd]; }

/* The C library's own Name, found once. */
#define REAL(name)                       \
    static __typeof__(name)* real_##name; \
    if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* Meets the fault, if this change is the one: returns Failed with the fault as errno. */
#define FAULT_WHEN(changes, failed)                                        \
    do {                                                                   \
        if (changes) {                                                     \
            const int fault = Fault();                                     \
            if (fault > 0) {                                               \
                errno = fault;                                             \
                return failed;                                             \
            }                                                              \
        }                                                                  \
    } while (0)

/* A change of Path (and Other, for a rename or a link), or a write to Fd. */
#define CHANGE(path, other, failed) FAULT_WHEN(InFolder(path) || InFolder(other), failed)
#define WRITE_TO(fd, failed) FAULT_WHEN(TrackedFd(fd), failed)

static int Opened(int fd, const char* path, int flags) {
    if (fd >= 0 && fd < MAX_TRACKED) Tracked[fd] = InFolder(path) && (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC));
    return fd;
}

static int Writing(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

int openat(int dir, const char* path, int flags, ...) {
    REAL(openat);
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    if (Writing(flags)) CHANGE(path, NULL, -1);
    return Opened(real_openat(dir, path, flags, mode), path, flags);
}

/* open is openat from the current folder, and the 64-bit names are the same calls here. */
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return openat(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

int close(int fd) {
    REAL(close);
    if (fd >= 0 && fd < MAX_TRACKED) Tracked[fd] = 0;
    return real_close(fd);
}

ssize_t write(int fd, const void* buffer, size_t n) {
    REAL(write);
    WRITE_TO(fd, -1);
    return real_write(fd, buffer, n);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at) {
    REAL(pwrite);
    WRITE_TO(fd, -1);
    return real_pwrite(fd, buffer, n, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t at) __attribute__((alias("pwrite")));

ssize_t writev(int fd, const struct iovec* parts, int n) {
    REAL(writev);
    WRITE_TO(fd, -1);
    return real_writev(fd, parts, n);
}

ssize_t pwritev(int fd, const struct iovec* parts, int n, off_t at) {
    REAL(pwritev);
    WRITE_TO(fd, -1);
    return real_pwritev(fd, parts, n, at);
}

ssize_t pwritev64(int fd, const struct iovec* parts, int n, off_t at) __attribute__((alias("pwritev")));

int fsync(int fd) {
    REAL(fsync);
    WRITE_TO(fd, -1);
    return real_fsync(fd);
}

int fdatasync(int fd) {
    REAL(fdatasync);
    WRITE_TO(fd, -1);
    return real_fdatasync(fd);
}

int ftruncate(int fd, off_t size) {
    REAL(ftruncate);
    WRITE_TO(fd, -1);
    return real_ftruncate(fd, size);
}

int rename(const char* from, const char* to) {
    REAL(rename);
    CHANGE(from, to, -1);
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    REAL(renameat);
    CHANGE(from, to, -1);
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    REAL(renameat2);
    CHANGE(from, to, -1);
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    REAL(link);
    CHANGE(from, to, -1);
    return real_link(from, to);
}

int symlink(const char* target, const char* path) {
    REAL(symlink);
    CHANGE(path, NULL, -1);
    return real_symlink(target, path);
}

int mkdir(const char* path, mode_t mode) {
    REAL(mkdir);
    CHANGE(path, NULL, -1);
    return real_mkdir(path, mode);
}

int unlink(const char* path) {
    REAL(unlink);
    CHANGE(path, NULL, -1);
    return real_unlink(path);
}

int unlinkat(int dir, const char* path, int flags) {
    REAL(unlinkat);
    CHANGE(path, NULL, -1);
    return real_unlinkat(dir, path, flags);
}

int rmdir(const char* path) {
    REAL(rmdir);
    CHANGE(path, NULL, -1);
    return real_rmdir(path);
}

int truncate(const char* path, off_t size) {
    REAL(truncate);
    CHANGE(path, NULL, -1);
    return real_truncate(path, size);
}
