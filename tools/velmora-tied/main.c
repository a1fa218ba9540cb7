/* velmora-tied: runs a program in its own place, ended with its parent.
 *
 *   velmora-tied [--relay [--as WORDS]] PARENT PROGRAM [ARGUMENT...]
 *
 * A script that is killed (SIGKILL, or a crash) runs no trap: what it started in the background
 * would live on, a server holding its port. Started through velmora-tied, such a program gets
 * SIGTERM from the kernel the moment its parent ends, however it ends. PARENT is the pid of the
 * process that starts velmora-tied (in bash, `$$` for a command started with `&`): a parent
 * already gone when the tie is made would never signal, so the program is then not run at all.
 * With --relay it stays, as the program's parent, between the program and its outputs (a terminal,
 * a pipe, a file): the program itself may take TERM and go on writing while it ends, and so may
 * what it started (a build's steps, a script's followers); the outputs get nothing once PARENT is
 * gone, since only velmora-tied writes there, and it ends with PARENT at once (the kernel's TERM,
 * at its default). It is also the one place that says a write there that failed (a reader gone, a
 * full disk), whichever program's output it was: a build step dies of SIGPIPE without a word.
 * C, not C++: it links nothing of the module, and make compiles it alone before anything is built. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char Usage[] =
    "usage: velmora-tied [--relay [--as WORDS]] PARENT PROGRAM [ARGUMENT...]\n"
    "Runs PROGRAM in its own place, tied to its parent: when the process PARENT (the one that\n"
    "starts velmora-tied) ends, however it ends (SIGKILL included), PROGRAM gets SIGTERM. When\n"
    "PARENT has already ended, PROGRAM is not run. make run starts what it runs beside it this way.\n"
    "PROGRAM starts with SIGTERM at its default action, whatever the parent ignored.\n"
    "options:\n"
    "  --relay     stay as PROGRAM's parent: what PROGRAM (and what it starts) writes on standard\n"
    "              output or error passes through velmora-tied, so that nothing of it is written\n"
    "              once PARENT has ended; the exit code is then PROGRAM's, 128 + N when signal N\n"
    "              ended it, which is said on standard error (\"WORDS: PROGRAM was killed by\n"
    "              SIGXFSZ\"), but for Ctrl+C, Ctrl+\\ and a hang-up. A write there that fails is\n"
    "              said on standard error, once (\"WORDS:\n"
    "              cannot write on standard output: REASON\"); PROGRAM's next write there fails,\n"
    "              and the exit code is 1 unless PROGRAM failed otherwise. PROGRAM finds the\n"
    "              relay's pid in VELMORA_TIED_RELAY. Ctrl+C, Ctrl+\\ and a hang-up are left to\n"
    "              PROGRAM.\n"
    "  --as WORDS  who says a failed write (default: velmora-tied)\n"
    "  --help      this text\n"
    "environment:\n"
    "  PATH     where PROGRAM is looked for when its name holds no \"/\"\n"
    "exit codes:\n"
    "  PROGRAM's own once it runs; 1 its output could not be written (--relay); 2 bad usage;\n"
    "  126 PROGRAM cannot be run, 127 it is not found; ended by SIGTERM (143 in a shell) when\n"
    "  PARENT had already ended\n";

static int BadUsage(const char* why) {
    fprintf(stderr, "velmora-tied: %s\n%s", why, Usage);
    return 2;
}

/* --relay: the pipe the SIGCHLD handler writes into, so that the copying loop wakes when PROGRAM
 * has ended. */
static int ChildEnded[2] = {-1, -1};

static void OnChild(int signal) {
    (void)signal;
    const int was = errno;
    /* A full pipe holds a wake-up already. */
    if (write(ChildEnded[1], "", 1) < 0) {
    }
    errno = was;
}

/* An output of PROGRAM's: the pipe PROGRAM writes into instead, the output itself, and the error
 * of the write there that failed (0 while none has). */
typedef struct {
    int From, To;
    int Failed;
    const char* Name;
} TRelayed;

/* Who says a failed write (--as). */
static const char* Speaker = "velmora-tied";

static int WriteAll(int to, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(to, data, size);
        if (n < 0 && errno == EINTR) continue;
        // An output another process made non-blocking is waited for, as a blocking one would be.
        if (n < 0 && errno == EAGAIN) {
            struct pollfd writable = {to, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) return 0;
            continue;
        }
        if (n == 0) errno = EIO;
        if (n <= 0) return 0;
        data += n;
        size -= (size_t)n;
    }
    return 1;
}

/* The first failed write of an output is said at once, on standard error, unless standard error is
 * what failed: nothing could say it there. A pipe whose reader went away is said as a person sees
 * it. */
static void SayFailed(const TRelayed* relayed) {
    if (relayed->To == 2) return;
    const char* reason = relayed->Failed == EPIPE ? "no one reads it" : strerror(relayed->Failed);
    char line[512];
    const int size = snprintf(line, sizeof line, "%.200s: cannot write on %s: %.200s\n", Speaker, relayed->Name, reason);
    if (size > 0 && WriteAll(2, line, (size_t)size < sizeof line ? (size_t)size : sizeof line - 1)) {
    }
}

/* Copies what waits in the pipe. At its end, or once the output takes nothing more (a reader gone,
 * a full disk, a terminal hung up), the pipe is closed: PROGRAM's next write there fails as a write
 * to that output would, and a failed write is said. */
static void Copy(TRelayed* relayed) {
    char buffer[65536];
    while (relayed->From >= 0) {
        const ssize_t n = read(relayed->From, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n > 0 && !WriteAll(relayed->To, buffer, (size_t)n)) {
            relayed->Failed = errno ? errno : EIO;
            SayFailed(relayed);
        }
        if (n <= 0 || relayed->Failed) {
            close(relayed->From);
            relayed->From = -1;
        }
    }
}

/* Whether descriptors A and B are one output (one pipe then keeps the order of what PROGRAM writes
 * on both): one terminal, or one file or pipe. */
static int SameOutput(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || (sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return 0;
    if (S_ISCHR(sa.st_mode)) return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

static int IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

/* A program a signal ended says nothing of it (a build step past a file's size limit dies of
 * SIGXFSZ, and make tells only "Error 153"): it is said here, once, naming the program as it was
 * run (a script by its interpreter and the script). */
static void SayKilled(char** program, int number) {
    const char* slash = strrchr(program[0], '/');
    const char* name = slash ? slash + 1 : program[0];
    const int script = (strcmp(name, "bash") == 0 || strcmp(name, "sh") == 0) && program[1] && program[1][0] != '-';
    const char* abbreviation = sigabbrev_np(number);
    char line[768];
    int size;
    if (abbreviation)
        size = snprintf(line, sizeof line, "%.200s: %.200s%s%.200s was killed by SIG%s\n", Speaker, name, script ? " " : "",
                        script ? program[1] : "", abbreviation);
    else
        size = snprintf(line, sizeof line, "%.200s: %.200s%s%.200s was killed by signal %d\n", Speaker, name, script ? " " : "",
                        script ? program[1] : "", number);
    if (size > 0 && WriteAll(2, line, (size_t)size < sizeof line ? (size_t)size : sizeof line - 1)) {
    }
}

/* Runs PROGRAM as a child whose open outputs pass through this process, and answers its exit
 * code. Called tied to PARENT already, with SIGPIPE and SIGXFSZ ignored (a write past a file's size
 * limit fails as a full disk does). */
static int Relay(char** program, const struct sigaction* pipeWas, const struct sigaction* sizeWas) {
    TRelayed relayed[2] = {{-1, 1, 0, "standard output"}, {-1, 2, 0, "standard error"}};
    int ends[2][2] = {{-1, -1}, {-1, -1}};
    const int given[2] = {IsOpen(1), IsOpen(2)};
    // A closed output stays closed for PROGRAM; meanwhile its number holds nothing of ours (a pipe
    // made here would take it, and a failed write would be said into that pipe).
    for (int i = 0; i < 2; ++i) {
        if (given[i]) continue;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return 126;
        if (null != 1 + i) {
            dup3(null, 1 + i, O_CLOEXEC);
            close(null);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!given[i]) continue;
        if (i == 1 && ends[0][1] >= 0 && SameOutput(1, 2)) break;
        if (pipe2(ends[i], O_CLOEXEC) != 0) {
            fprintf(stderr, "velmora-tied: cannot relay %s: %s\n", program[0], strerror(errno));
            return 126;
        }
    }
    // Keys typed at the terminal reach PROGRAM, which decides what they end; a hang-up too.
    const int left[] = {SIGINT, SIGQUIT, SIGHUP};
    struct sigaction was[3], ignored;
    memset(&ignored, 0, sizeof ignored);
    ignored.sa_handler = SIG_IGN;
    for (int i = 0; i < 3; ++i) sigaction(left[i], &ignored, &was[i]);
    struct sigaction child;
    memset(&child, 0, sizeof child);
    child.sa_handler = OnChild;
    child.sa_flags = SA_NOCLDSTOP;
    if (pipe2(ChildEnded, O_CLOEXEC | O_NONBLOCK) != 0 || sigaction(SIGCHLD, &child, NULL) != 0) {
        fprintf(stderr, "velmora-tied: cannot relay %s: %s\n", program[0], strerror(errno));
        return 126;
    }
    const pid_t relay = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "velmora-tied: cannot run %s: %s\n", program[0], strerror(errno));
        return 126;
    }
    if (pid == 0) {
        for (int i = 0; i < 3; ++i) sigaction(left[i], &was[i], NULL);
        signal(SIGCHLD, SIG_DFL);
        sigaction(SIGPIPE, pipeWas, NULL);
        sigaction(SIGXFSZ, sizeWas, NULL);
        if (ends[0][1] >= 0) dup2(ends[0][1], 1);
        if (ends[1][1] >= 0) dup2(ends[1][1], 2);
        else if (ends[0][1] >= 0 && given[1]) dup2(ends[0][1], 2);
        // A program that says its own failed writes leaves that to the relay, which says it once.
        char self[32];
        snprintf(self, sizeof self, "%ld", (long)relay);
        if (ends[0][1] >= 0) setenv("VELMORA_TIED_RELAY", self, 1);
        else unsetenv("VELMORA_TIED_RELAY");
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != relay) raise(SIGTERM);
        execvp(program[0], program);
        const int error = errno;
        fprintf(stderr, "velmora-tied: cannot run %s: %s\n", program[0], strerror(error));
        _exit(error == ENOENT ? 127 : 126);
    }
    for (int i = 0; i < 2; ++i) {
        if (ends[i][1] >= 0) close(ends[i][1]);
        relayed[i].From = ends[i][0];
        if (relayed[i].From >= 0) fcntl(relayed[i].From, F_SETFL, O_NONBLOCK);
    }
    int status = 0;
    for (;;) {
        struct pollfd watched[3];
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i)
            if (relayed[i].From >= 0) watched[count++] = (struct pollfd){relayed[i].From, POLLIN, 0};
        watched[count++] = (struct pollfd){ChildEnded[0], POLLIN, 0};
        if (poll(watched, count, -1) < 0 && errno != EINTR) return 126;
        char wake[64];
        while (read(ChildEnded[0], wake, sizeof wake) > 0) {
        }
        for (int i = 0; i < 2; ++i) Copy(&relayed[i]);
        // Once PROGRAM has ended, what it left in the pipes is shown; whatever it started that
        // outlived it is not waited for.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
    }
    for (int i = 0; i < 2; ++i) Copy(&relayed[i]);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // An output that failed fails the step, unless PROGRAM failed otherwise (its own code says how);
    // a program ended by its next write there (SIGPIPE, SIGXFSZ) failed of that output alone.
    const int ofOutput = code == 0 || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGPIPE || WTERMSIG(status) == SIGXFSZ));
    // Any other signal is said: a key typed at the terminal (Ctrl+C, Ctrl+\) or a hang-up the person
    // knows of, and an output's failure was said already.
    if (WIFSIGNALED(status) && !relayed[1].Failed) {
        const int ended = WTERMSIG(status);
        const int known = ended == SIGINT || ended == SIGQUIT || ended == SIGHUP ||
                          ((relayed[0].Failed || relayed[1].Failed) && ofOutput);
        if (!known) SayKilled(program, ended);
    }
    return (relayed[0].Failed || relayed[1].Failed) && ofOutput ? 1 : code;
}

int main(int argc, char** argv) {
    /* What it writes (its help, its errors, a relayed output) into a pipe whose reader went away, or
     * past a file's size limit, fails as a write to a full disk does, with its exit code, instead of
     * ending it by SIGPIPE or SIGXFSZ; PROGRAM gets the dispositions velmora-tied was started with. */
    struct sigaction started, sizeStarted;
    const int saved = sigaction(SIGPIPE, NULL, &started) == 0 && started.sa_handler == SIG_DFL;
    const int sizeSaved = sigaction(SIGXFSZ, NULL, &sizeStarted) == 0 && sizeStarted.sa_handler == SIG_DFL;
    if (saved) signal(SIGPIPE, SIG_IGN);
    if (sizeSaved) signal(SIGXFSZ, SIG_IGN);
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(Usage, stdout);
        if (fflush(stdout) != 0 || ferror(stdout)) {
            fprintf(stderr, "velmora-tied: cannot write on standard output: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    const int relay = argc > 1 && strcmp(argv[1], "--relay") == 0;
    if (relay) {
        --argc;
        ++argv;
        if (argc > 1 && strcmp(argv[1], "--as") == 0) {
            if (argc < 3 || argv[2][0] == 0) return BadUsage("--as needs the words that say a failed write");
            Speaker = argv[2];
            argc -= 2;
            argv += 2;
        }
    }
    if (argc > 1 && argv[1][0] == '-') {
        char why[256];
        snprintf(why, sizeof why, "unknown option %.200s", argv[1]);
        return BadUsage(why);
    }
    if (argc < 3) return BadUsage("a parent's pid and a program are needed");
    char* end = NULL;
    errno = 0;
    const long parent = strtol(argv[1], &end, 10);
    if (errno != 0 || end == argv[1] || *end != 0 || parent <= 1) {
        char why[256];
        snprintf(why, sizeof why, "PARENT must be a process id, not \"%.200s\"", argv[1]);
        return BadUsage(why);
    }
    // The signal the program is ended with must end it: a disposition inherited as ignored would
    // keep it running for good.
    signal(SIGTERM, SIG_DFL);
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        fprintf(stderr, "velmora-tied: cannot tie %s to its parent: %s\n", argv[2], strerror(errno));
        return 126;
    }
    // Set only now: a parent that ended before is not there to be watched.
    if (getppid() != (pid_t)parent) raise(SIGTERM);
    // Nothing to stand between when both outputs are closed: PROGRAM takes this place.
    if (relay && (IsOpen(1) || IsOpen(2))) return Relay(argv + 2, &started, &sizeStarted);
    if (saved) signal(SIGPIPE, SIG_DFL);
    if (sizeSaved) signal(SIGXFSZ, SIG_DFL);
    unsetenv("VELMORA_TIED_RELAY");
    execvp(argv[2], argv + 2);
    const int error = errno;
    fprintf(stderr, "velmora-tied: cannot run %s: %s\n", argv[2], strerror(error));
    return error == ENOENT ? 127 : 126;
}
