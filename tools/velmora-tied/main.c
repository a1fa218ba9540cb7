/* velmora-tied: runs a program in its own place, ended with its parent.
 *
 *   velmora-tied PARENT PROGRAM [ARGUMENT...]
 *
 * A script that is killed (SIGKILL, or a crash) runs no trap: what it started in the background
 * would live on, a server holding its port. Started through velmora-tied, such a program gets
 * SIGTERM from the kernel the moment its parent ends, however it ends. PARENT is the pid of the
 * process that starts velmora-tied (in bash, `$$` for a command started with `&`): a parent
 * already gone when the tie is made would never signal, so the program is then not run at all.
 * C, not C++: it links nothing of the module and is gone once the program runs. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

static const char Usage[] =
    "usage: velmora-tied PARENT PROGRAM [ARGUMENT...]\n"
    "Runs PROGRAM in its own place, tied to its parent: when the process PARENT (the one that\n"
    "starts velmora-tied) ends, however it ends (SIGKILL included), PROGRAM gets SIGTERM. When\n"
    "PARENT has already ended, PROGRAM is not run. make run starts what it runs beside it this way.\n"
    "PROGRAM starts with SIGTERM at its default action, whatever the parent ignored.\n"
    "options:\n"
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
    if (saved) signal(SIGPIPE, SIG_DFL);
    execvp(argv[2], argv + 2);
    const int error = errno;
    fprintf(stderr, "velmora-tied: cannot run %s: %s\n", argv[2], strerror(error));
    return error == ENOENT ? 127 : 126;
}
