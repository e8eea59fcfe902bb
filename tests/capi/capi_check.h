/* The C callers' check: a failed condition is printed with its place and
 * counted; each caller exits 0 only when `failures` stayed 0. */
#ifndef CAPI_CHECK_H
#define CAPI_CHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

#endif
