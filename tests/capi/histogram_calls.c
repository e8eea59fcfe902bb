/* A C caller of the engine's histogram export, called the way the histogram
 * chart calls it: first with a bin count of 0 and no arrays to learn the bin
 * count, then with arrays of that size. The state record is the one a
 * callable-library environment holds (its first member). Exit status 0 when
 * every check held. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "api/praxd.h"
#include "tests/capi/capi_check.h"

int32_t GETHISTOGRAM(void* state, const int32_t* count, double* values, double* weights, const double* low,
                     const double* high, int32_t* bins, int32_t* counts, double* bin_mean, double* bin_share,
                     double* bin_cumulative, double* bin_left, double* bin_right);


/* One chart's two calls over values with the given range and bin rule. */
static void chart(void* state, int32_t n, double* values, double low, double high, int32_t rule) {
    int32_t bins = rule;
    CHECK(GETHISTOGRAM(state, &n, values, NULL, &low, &high, &bins, NULL, NULL, NULL, NULL, NULL, NULL) == 0);
    CHECK(bins >= 1);
    if (bins < 1) return;
    int32_t* counts = calloc((size_t)bins, sizeof *counts);
    double* mean = calloc((size_t)bins, sizeof *mean);
    double* share = calloc((size_t)bins, sizeof *share);
    double* cumulative = calloc((size_t)bins, sizeof *cumulative);
    double* left = calloc((size_t)bins, sizeof *left);
    double* right = calloc((size_t)bins, sizeof *right);
    int32_t again = bins;
    CHECK(GETHISTOGRAM(state, &n, values, NULL, &low, &high, &again, counts, mean, share, cumulative, left, right) == 0);
    CHECK(again == bins);
    int32_t total = 0, inside = 0;
    for (int32_t b = 0; b < bins; ++b) {
        total += counts[b];
        CHECK(left[b] < right[b]);
        if (b + 1 < bins) CHECK(right[b] == left[b + 1]);
        if (counts[b] > 0) CHECK(mean[b] >= left[b] && mean[b] <= right[b]);
    }
    double lo = low, hi = high;
    if (low == 0.0 && high == 0.0) {
        lo = hi = values[0];
        for (int32_t i = 1; i < n; ++i) {
            if (values[i] < lo) lo = values[i];
            if (values[i] > hi) hi = values[i];
        }
    }
    if (hi == lo) lo -= 0.5, hi = lo + 1.0;  /* one value: a bin of width 1 around it */
    for (int32_t i = 0; i < n; ++i)
        if (values[i] >= lo && values[i] <= hi) ++inside;
    CHECK(total == inside);
    CHECK(left[0] == lo && right[bins - 1] == hi);
    CHECK(cumulative[bins - 1] > 0.999999 && cumulative[bins - 1] < 1.000001);
    free(counts), free(mean), free(share), free(cumulative), free(left), free(right);
}

int main(void) {
    pPrxEnv env = KScreateEnvPrx();
    if (env == NULL) {
        fprintf(stderr, "no environment\n");
        return 2;
    }
    void* state = *(void**)env;
    double values[50];
    for (int i = 0; i < 50; ++i) values[i] = (double)((i * 37) % 50) / 7.0 - 3.0;  /* -3 .. 4 */
    int32_t n = 50;
    chart(state, n, values, 0.0, 0.0, 0);   /* the data's own range, the default rule */
    chart(state, n, values, 0.0, 0.0, -1);  /* square-root rule */
    chart(state, n, values, 0.0, 0.0, -2);  /* interquartile rule */
    chart(state, n, values, 0.0, 0.0, 7);   /* a given count */
    chart(state, n, values, -1.0, 2.0, 6);  /* a range that leaves values out */
    double one = 2.5;
    chart(state, 1, &one, 0.0, 0.0, 0);     /* a single value */
    KSdeleteEnvPrx(env);
    if (failures == 0) printf("histogram calls: all checks held\n");
    return failures == 0 ? 0 : 1;
}
