/* velmora-tied: runs a program in its own place, ended with its parent.
 *
 *   velmora-tied [--relay] PARENT PROGRAM [ARGUMENT...]
 *
 * A script that is killed (SIGKILL, or a crash) runs no trap: what it started in the background
 * would live on, a server holding its port. Started through velmora-tied, such a program gets
 * SIGTERM from the kernel the moment its parent ends, however it ends. PARENT is the pid of the
 * process that starts velmora-tied (in bash, `$$` for a command started with `&`): a parent
 * already gone when the tie is made would never signal, so the program is then not run at all.
 * With --relay it stays, as the program's parent, between the program and a terminal: the program
 * itself may take TERM and go on writing while it ends, and so may what it started (a build's
 * steps, a script's followers); the terminal gets nothing once PARENT is gone, since only
 * velmora-tied writes there, and it ends with PARENT at once (the kernel's TERM, at its default).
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
    "usage: velmora-tied [--relay] PARENT PROGRAM [ARGUMENT...]\n"
    "Runs PROGRAM in its own place, tied to its parent: when the process PARENT (the one that\n"
    "starts velmora-tied) ends, however it ends (SIGKILL included), PROGRAM gets SIGTERM. When\n"
    "PARENT has already ended, PROGRAM is not run. make run starts what it runs beside it this way.\n"
    "PROGRAM starts with SIGTERM at its default action, whatever the parent ignored.\n"
    "options:\n"
    "  --relay  stay as PROGRAM's parent: what PROGRAM (and what it starts) writes on standard\n"
    "           output or error, where that is a terminal, passes through velmora-tied, so that\n"
    "           nothing of it shows once PARENT has ended; the exit code is then PROGRAM's, 128 + N\n"
    "           when signal N ended it. Ctrl+C, Ctrl+\\ and a hang-up are left to PROGRAM.\n"
    "  --help   this text\n"
    "environment:\n"
    "  PATH     where PROGRAM is looked for when its name holds no \"/\"\n"
    "exit codes:\n"
    "  PROGRAM's own once it runs; 2 bad usage; 126 PROGRAM cannot be run, 127 it is not found;\n"
    "  ended by SIGTERM (143 in a shell) when PARENT had already ended\n";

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

/* An output of PROGRAM's that is a terminal: the pipe PROGRAM writes into instead, and the
 * terminal. */
typedef struct {
    int From, To;
} TRelayed;

static int WriteAll(int to, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(to, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        data += n;
        size -= (size_t)n;
    }
    return 1;
}

/* Copies what waits in the pipe. At its end, or once the terminal takes nothing more (hung up),
 * the pipe is closed: PROGRAM's next write there fails as a write to that terminal would. */
static void Copy(TRelayed* relayed) {
    char buffer[65536];
    while (relayed->From >= 0) {
        const ssize_t n = read(relayed->From, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0 || !WriteAll(relayed->To, buffer, (size_t)n)) {
            close(relayed->From);
            relayed->From = -1;
        }
    }
}

/* Whether descriptors A and B are the same terminal (one pipe keeps the order of what PROGRAM
 * writes on both). */
static int SameTerminal(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && sa.st_rdev == sb.st_rdev;
}

/* Runs PROGRAM as a child whose terminal outputs pass through this process, and answers its exit
 * code. Called tied to PARENT already, with SIGPIPE ignored. */
static int Relay(char** program, const struct sigaction* pipeWas) {
    TRelayed relayed[2] = {{-1, 1}, {-1, 2}};
    int ends[2][2] = {{-1, -1}, {-1, -1}};
    for (int i = 0; i < 2; ++i) {
        if (!isatty(relayed[i].To)) continue;
        if (i == 1 && ends[0][1] >= 0 && SameTerminal(1, 2)) break;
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
        if (ends[0][1] >= 0) dup2(ends[0][1], 1);
        if (ends[1][1] >= 0) dup2(ends[1][1], 2);
        else if (ends[0][1] >= 0 && isatty(2)) dup2(ends[0][1], 2);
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int main(int argc, char** argv) {
    /* What it writes (its help, its errors) into a pipe whose reader went away fails as a write to a
     * full disk does, with its exit code, instead of ending it by SIGPIPE; PROGRAM gets the
     * disposition velmora-tied was started with. */
    struct sigaction started;
    const int saved = sigaction(SIGPIPE, NULL, &started) == 0 && started.sa_handler == SIG_DFL;
    if (saved) signal(SIGPIPE, SIG_IGN);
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
    // Nothing to stand between when no output is a terminal: PROGRAM takes this place.
    if (relay && (isatty(1) || isatty(2))) return Relay(argv + 2, &started);
    if (saved) signal(SIGPIPE, SIG_DFL);
    execvp(argv[2], argv + 2);
    const int error = errno;
    fprintf(stderr, "velmora-tied: cannot run %s: %s\n", argv[2], strerror(error));
    return error == ENOENT ? 127 : 126;
}
