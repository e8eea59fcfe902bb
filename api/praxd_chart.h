/* praxd: the chart host of the callable library.
 *
 * Without a chart host the library refuses the chart functions of CALC
 * sections: a model that uses them does not compile. A caller that draws
 * charts installs a chart host, a table of the callbacks below; from then on
 * the environment's models compile their chart functions and every chart
 * they build reaches the host, in this order: CHART2CREATE, the titles,
 * CHART2TYPE and its per-type value (CHART2HISTOBINS, CHART2TORNADOBASE,
 * CHART2GANTTTASKS, CHART2STACKEDBARDIR), CHART2LOADDATA,
 * CHART2LOADOBJECTDATA, CHART2LOADGROUPDATA, CHART2LEGENDS, CHART2LABELS,
 * CHART2YAXISLABELS, CHART2SHOW; CHART2DELETE instead of CHART2SHOW when the
 * chart cannot be completed. A stacked-bar chart sends CHART2SHOW twice.
 * The older @CHART statement is not served by the host.
 *
 * Every argument comes by reference. The first is the address of the
 * engine's chart handle, a pointer-sized word in which CHART2CREATE stores
 * the address of the host's chart (0 for none). Texts end with a zero byte;
 * a length that follows a text carries no meaning. A packed text holds its
 * strings one after another, each ended by a zero byte. Each callback returns
 * 1 when done and 0 when it could not do its work; the engine then deletes
 * the chart and reports error 329. The callbacks run on the thread that runs
 * the script, inside that call.
 */
#ifndef PRAXD_CHART_H
#define PRAXD_CHART_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct PrxEnv;

typedef struct PrxChartHost {
    /* Opens a new chart and stores its address in *chart. */
    int (*CHART2CREATE)(intptr_t* chart);
    /* Chart type by name, matched without regard to case against BAR,
     * BUBBLE, CONTOUR, CURVE, GANTT, HISTO, LINE, NETARC, NETNODE, PIE,
     * RADAR, SCATTER, SPACETIME, STBAR, SURFACE, TORNADO; 0 for another
     * name (the type stays). */
    int (*CHART2TYPE)(intptr_t* chart, const char* name, int length);
    int (*CHART2TITLE)(intptr_t* chart, const char* text, int length);
    int (*CHART2XAXISTITLE)(intptr_t* chart, const char* text, int length);
    int (*CHART2YAXISTITLE)(intptr_t* chart, const char* text, int length);
    int (*CHART2ZAXISTITLE)(intptr_t* chart, const char* text, int length);
    /* *count legend names (one per series group) as a packed text. */
    int (*CHART2LEGENDS)(intptr_t* chart, const int* count, const char* texts, int length);
    /* *count labels, one per value, as a packed text. */
    int (*CHART2LABELS)(intptr_t* chart, const int* count, const char* texts);
    /* *count y-axis labels as a packed text. */
    int (*CHART2YAXISLABELS)(intptr_t* chart, const int* count, const char* texts);
    /* All *count values of the chart, replacing earlier data and what
     * described it (objects, groups, legends, labels). */
    int (*CHART2LOADDATA)(intptr_t* chart, const int* count, const double* values);
    /* *count series groups: *count + 1 entries; group g holds the objects
     * (from 0) starts[g] up to but not including starts[g + 1]. */
    int (*CHART2LOADGROUPDATA)(intptr_t* chart, const int* count, const int* starts);
    /* The object (series, from 1) of each loaded value; *count is the
     * number of objects. */
    int (*CHART2LOADOBJECTDATA)(intptr_t* chart, const int* count, const int* objects);
    /* Histogram bins asked for; 0 lets the host choose. */
    int (*CHART2HISTOBINS)(intptr_t* chart, const int* bins);
    /* Number of tasks of a GANTT chart. */
    int (*CHART2GANTTTASKS)(intptr_t* chart, const int* count);
    /* Stacking direction of a stacked-bar chart: 0 vertical, 1 horizontal. */
    int (*CHART2STACKEDBARDIR)(intptr_t* chart, const int* direction);
    /* Base value of a TORNADO chart. */
    int (*CHART2TORNADOBASE)(intptr_t* chart, const double* base);
    /* The chart is complete: show or draw it. */
    int (*CHART2SHOW)(intptr_t* chart);
    /* Closes the chart. */
    int (*CHART2DELETE)(intptr_t* chart);
} PrxChartHost;

/* Installs a chart host for the environment's later scripts (the table is
 * copied; entries left NULL make their chart calls fail, and a host without
 * CHART2CREATE counts as none). NULL removes the host. Returns 0, or 3 when
 * env is NULL. */
int KSsetChartHostPrx(struct PrxEnv* env, const PrxChartHost* host);

/* The base year of the environment's scalar times (parameter BASEYR): GANTT
 * charts send their times in seconds from 1 January of that year. Returns 0,
 * or 3 when env or year is NULL. */
int KSgetChartBaseYearPrx(struct PrxEnv* env, int* year);

#ifdef __cplusplus
}
#endif

#endif
