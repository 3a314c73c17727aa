#define _GNU_SOURCE /* posix_spawn_file_actions_addchdir_np */
/* Two commands run in turns, each whole (spawned and waited for), in one folder: the
 * median of each and the median of their paired ratios (A's time over B's), so that a
 * machine's load shifts both sides of a pair alike. The commands' output and messages go to /dev/null.
 * Usage: pair_bench RUNS FOLDER COMMAND_A... -- COMMAND_B... */

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double Run(char** argv, const char* folder)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = 0;
    int status = 0;
    const double start = Now();
    if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "pair_bench: %s failed\n", argv[0]);
        exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return Now() - start;
}

static int Compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    int split = 0;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) split = i;
    }
    if (argc < 6 || split <= 3 || split == argc - 1) {
        fprintf(stderr, "usage: pair_bench RUNS FOLDER COMMAND_A... -- COMMAND_B...\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    const char* folder = argv[2];
    argv[split] = NULL;
    char** a = argv + 3;
    char** b = argv + split + 1;
    double* ta = calloc((size_t)runs, sizeof *ta);
    double* tb = calloc((size_t)runs, sizeof *tb);
    double* ratio = calloc((size_t)runs, sizeof *ratio);
    Run(a, folder); /* warm the caches once */
    Run(b, folder);
    for (int i = 0; i < runs; ++i) {
        ta[i] = Run(a, folder);
        tb[i] = Run(b, folder);
        ratio[i] = ta[i] / tb[i];
    }
    qsort(ta, (size_t)runs, sizeof *ta, Compare);
    qsort(tb, (size_t)runs, sizeof *tb, Compare);
    qsort(ratio, (size_t)runs, sizeof *ratio, Compare);
    /* The two commands may be one program: the caller's heading says which is which. */
    printf("  %.2f ms against %.2f ms (medians): %.2f times (median of %d paired ratios; the middle half "
           "%.2f to %.2f)\n",
           ta[runs / 2], tb[runs / 2], ratio[runs / 2], runs, ratio[runs / 4], ratio[3 * runs / 4]);
    return 0;
}
