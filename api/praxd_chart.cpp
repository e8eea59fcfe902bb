// The caller's chart host: kept per environment and handed to the engine
// before each run of that environment.
#include "api/praxd_chart.h"

#include "api/praxd_internal.h"
#include "engine/kernel/chart_host.h"
#include "engine/kernel/prxtype.h"

// Storing and installing a chart host are separate steps: KSsetChartHostPrx only changes the
// environment record, and INSTALL_CHART_HOST later copies that record's table, entry by entry,
// into the engine's ChartCallbacks.
void INSTALL_CHART_HOST(const PrxEnv& env) {
    if (!env.has_chart_host) {
        // The engine's setters take no environment, so without this reset callbacks installed for
        // another environment could still answer here.
        reset_chart_callbacks();
        return;
    }
    const PrxChartHost& h = env.chart_host;
    ChartCallbacks t{};
    t.CHART2CREATE = h.CHART2CREATE;
    t.CHART2TYPE = h.CHART2TYPE;
    t.CHART2TITLE = h.CHART2TITLE;
    t.CHART2XAXISTITLE = h.CHART2XAXISTITLE;
    t.CHART2YAXISTITLE = h.CHART2YAXISTITLE;
    t.CHART2ZAXISTITLE = h.CHART2ZAXISTITLE;
    t.CHART2LEGENDS = h.CHART2LEGENDS;
    t.CHART2LABELS = h.CHART2LABELS;
    t.CHART2YAXISLABELS = h.CHART2YAXISLABELS;
    t.CHART2LOADDATA = h.CHART2LOADDATA;
    t.CHART2LOADGROUPDATA = h.CHART2LOADGROUPDATA;
    t.CHART2LOADOBJECTDATA = h.CHART2LOADOBJECTDATA;
    t.CHART2HISTOBINS = h.CHART2HISTOBINS;
    t.CHART2GANTTTASKS = h.CHART2GANTTTASKS;
    t.CHART2STACKEDBARDIR = h.CHART2STACKEDBARDIR;
    t.CHART2TORNADOBASE = h.CHART2TORNADOBASE;
    t.CHART2SHOW = h.CHART2SHOW;
    t.CHART2DELETE = h.CHART2DELETE;
    set_chart_callbacks(t);
}

extern "C" int KSsetChartHostPrx(struct PrxEnv* env, const PrxChartHost* host) {
    if (env == nullptr) return 3;
    env->has_chart_host = host != nullptr && host->CHART2CREATE != nullptr;
    // The flag is settled first, so a null host is not dereferenced; a refused host leaves an
    // empty table instead of the earlier pointers.
    env->chart_host = env->has_chart_host ? *host : PrxChartHost{};
    CLEAR_FP_STATUS();
    return 0;
}

extern "C" int KSgetChartBaseYearPrx(struct PrxEnv* env, int* year) {
    // On 3 *year is left untouched, so a caller can preset a default, as praxo does with 1900.
    if (env == nullptr || year == nullptr || env->state == nullptr) return 3;
    *year = env->state->BASEYR;
    return 0;
}
