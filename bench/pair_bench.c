#define _GNU_SOURCE /* posix_spawn_file_actions_addchdir_np */
/* Two commands run in turns, each whole (spawned and waited for) in one folder, their
 * output and messages to /dev/null: the medians and the paired ratio of bench/inturns.h.
 * Usage: pair_bench RUNS FOLDER COMMAND_A... -- COMMAND_B... (absolute paths: the
 * commands start in FOLDER) */

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "inturns.h"

extern char** environ;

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

struct Commands {
    char** argv[2];
    const char* folder;
};

static double RunSide(void* context, int side)
{
    const struct Commands* commands = context;
    return Run(commands->argv[side], commands->folder);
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
    struct Commands commands = {{argv + 3, argv + split + 1}, folder};
    const struct InTurns m = MeasureInTurns(runs, RunSide, &commands);
    /* The two commands may be one program: the caller's heading says which is which. */
    printf("  %.2f ms against %.2f ms (medians): %.2f times (median of %d paired ratios; the middle half "
           "%.2f to %.2f)\n",
           m.first, m.second, m.ratio, runs, m.low, m.high);
    return 0;
}
