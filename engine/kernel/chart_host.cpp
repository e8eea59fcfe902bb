/*
 * Keeps the one table of chart functions that callers reach through chart_host(). Its slots start
 * with functions that return 0, so a slot can be called without a null test even when no host has
 * installed anything. Installing or resetting rewrites this same table in place, so a reference
 * taken earlier sees the new entries.
 */
#include "engine/kernel/chart_host.h"

namespace {

int none_create(intptr_t*) { return 0; }
int none_text(intptr_t*, const char*, int32_t) { return 0; }
int none_packed(intptr_t*, const int32_t*, const char*, int32_t) { return 0; }
int none_labels(intptr_t*, const int32_t*, const char*) { return 0; }
int none_doubles(intptr_t*, const int32_t*, const double*) { return 0; }
int none_ints(intptr_t*, const int32_t*, const int32_t*) { return 0; }
int none_int(intptr_t*, const int32_t*) { return 0; }
int none_double(intptr_t*, const double*) { return 0; }
int none_handle(intptr_t*) { return 0; }

const ChartCallbacks kStandIns = {
    none_create,  none_text,    none_text,   none_text,   none_text,   none_text,
    none_packed,  none_labels,  none_labels, none_doubles, none_ints,  none_ints,
    none_int,     none_int,     none_int,    none_double, none_handle, none_handle,
};

ChartCallbacks g_chart = kStandIns;
bool g_installed = false;

template <typename F>
void take(F& slot, F given) {
    if (given) slot = given;
}

}  // namespace

ChartCallbacks& chart_host() { return g_chart; }

void set_chart_callbacks(const ChartCallbacks& t) {
    // Starting afresh drops entries of an earlier host that t leaves null. As t is read after this
    // line, it must not be the table chart_host() returns.
    g_chart = kStandIns;
    take(g_chart.CHART2CREATE, t.CHART2CREATE);
    take(g_chart.CHART2TYPE, t.CHART2TYPE);
    take(g_chart.CHART2TITLE, t.CHART2TITLE);
    take(g_chart.CHART2XAXISTITLE, t.CHART2XAXISTITLE);
    take(g_chart.CHART2YAXISTITLE, t.CHART2YAXISTITLE);
    take(g_chart.CHART2ZAXISTITLE, t.CHART2ZAXISTITLE);
    take(g_chart.CHART2LEGENDS, t.CHART2LEGENDS);
    take(g_chart.CHART2LABELS, t.CHART2LABELS);
    take(g_chart.CHART2YAXISLABELS, t.CHART2YAXISLABELS);
    take(g_chart.CHART2LOADDATA, t.CHART2LOADDATA);
    take(g_chart.CHART2LOADGROUPDATA, t.CHART2LOADGROUPDATA);
    take(g_chart.CHART2LOADOBJECTDATA, t.CHART2LOADOBJECTDATA);
    take(g_chart.CHART2HISTOBINS, t.CHART2HISTOBINS);
    take(g_chart.CHART2GANTTTASKS, t.CHART2GANTTTASKS);
    take(g_chart.CHART2STACKEDBARDIR, t.CHART2STACKEDBARDIR);
    take(g_chart.CHART2TORNADOBASE, t.CHART2TORNADOBASE);
    take(g_chart.CHART2SHOW, t.CHART2SHOW);
    take(g_chart.CHART2DELETE, t.CHART2DELETE);
    // Other entries are still copied when CHART2CREATE is null.
    g_installed = t.CHART2CREATE != nullptr;
}

void reset_chart_callbacks() {
    g_chart = kStandIns;
    g_installed = false;
}

bool chart_host_installed() { return g_installed; }
