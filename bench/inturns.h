/* Two measurements taken in turns, RUNS times after one of each to warm the caches, so
 * that a machine's load shifts both sides of a pair alike: the median of each side, the
 * median of the paired ratios (the first's over the second's) and their middle half. */
#pragma once

#include <stdlib.h>
#include <time.h>

/* Milliseconds on a clock that only goes forward. */
static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct InTurns {
    double first, second;       /* medians, ms */
    double ratio, low, high;    /* median of the paired ratios, its quartiles */
};

static int CompareDoubles(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* measure(context, 0) times the first side, measure(context, 1) the second. */
static struct InTurns MeasureInTurns(int runs, double (*measure)(void* context, int side), void* context)
{
    double* first = calloc((size_t)runs, sizeof *first);
    double* second = calloc((size_t)runs, sizeof *second);
    double* ratio = calloc((size_t)runs, sizeof *ratio);
    if (runs < 1 || first == NULL || second == NULL || ratio == NULL) abort();
    measure(context, 0);
    measure(context, 1);
    for (int i = 0; i < runs; ++i) {
        first[i] = measure(context, 0);
        second[i] = measure(context, 1);
        ratio[i] = first[i] / second[i];
    }
    qsort(first, (size_t)runs, sizeof *first, CompareDoubles);
    qsort(second, (size_t)runs, sizeof *second, CompareDoubles);
    qsort(ratio, (size_t)runs, sizeof *ratio, CompareDoubles);
    const struct InTurns result = {first[runs / 2], second[runs / 2], ratio[runs / 2], ratio[runs / 4],
                                   ratio[3 * runs / 4]};
    free(first);
    free(second);
    free(ratio);
    return result;
}
