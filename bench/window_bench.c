/* The time from starting a program to its first window mapped on the X server, for two
 * programs in turns (the window against a bare Qt window): medians and their ratio.
 * Run it on a display of its own with no window manager, so that the program's own
 * window is the one mapped on the root (xvfb-run -a bench/window_bench 30 A B).
 * Usage: window_bench RUNS PROGRAM_A PROGRAM_B */

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include "inturns.h"

extern char** environ;

/* Milliseconds from spawning the program to the MapNotify of its window on the root. */
static double TimeToMapped(xcb_connection_t* x, const char* program)
{
    char* argv[] = {(char*)program, NULL};
    pid_t pid = 0;
    const double start = Now();
    if (posix_spawn(&pid, program, NULL, NULL, argv, environ) != 0) {
        fprintf(stderr, "window_bench: cannot start %s\n", program);
        exit(1);
    }
    double mapped = -1;
    xcb_generic_event_t* event;
    while (mapped < 0 && (event = xcb_wait_for_event(x)) != NULL) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) mapped = Now() - start;
        free(event);
    }
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    /* Drop the unmap and destroy notices of this run. */
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), NULL));
    while ((event = xcb_poll_for_event(x)) != NULL) free(event);
    return mapped;
}

/* The program's file name, without its folder. */
static const char* Name(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

struct Programs {
    xcb_connection_t* x;
    const char* program[2];
};

static double MapSide(void* context, int side)
{
    const struct Programs* programs = context;
    return TimeToMapped(programs->x, programs->program[side]);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: window_bench RUNS PROGRAM_A PROGRAM_B\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    xcb_connection_t* x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "window_bench: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    struct Programs programs = {x, {argv[2], argv[3]}};
    const struct InTurns m = MeasureInTurns(runs, MapSide, &programs);
    printf("  %s %.1f ms against %s %.1f ms (medians): %.3f times (median of %d paired ratios; "
           "ratio of the medians %.3f)\n",
           Name(argv[2]), m.first, Name(argv[3]), m.second, m.ratio, runs, m.first / m.second);
    xcb_disconnect(x);
    return 0;
}
