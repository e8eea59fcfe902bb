/*
 * Holds the single table behind the older @CHART statement, with each slot first set to a function
 * that refuses by returning 0, a value whose bit 0 is clear. Installing lays a host's non-null
 * entries over those refusals, and a reset brings them all back.
 */
#include "engine/kernel/classic_chart_host.h"

namespace {

int none_create(PRXTYPE*, intptr_t*) { return 0; }
int none_text(intptr_t*, const char*, int32_t) { return 0; }
int none_mode(intptr_t*, const int32_t*, const char*, int32_t) { return 0; }
int none_int(intptr_t*, const int32_t*) { return 0; }
int none_handle(intptr_t*) { return 0; }

const ClassicChartCallbacks kNone = {none_create, none_text, none_text,   none_text,  none_mode,
                                     none_mode,   none_int,  none_handle, none_handle};

ClassicChartCallbacks g_table = kNone;
bool g_installed = false;

template <typename F>
void take(F& slot, F given) {
    if (given) slot = given;
}

}  // namespace

ClassicChartCallbacks& classic_chart_host() { return g_table; }

void set_classic_chart_callbacks(const ClassicChartCallbacks& t) {
    // Clears entries left by an earlier table first; t must therefore be a separate object, not
    // the one classic_chart_host() returns.
    g_table = kNone;
    take(g_table.CHARTCREATE, t.CHARTCREATE);
    take(g_table.CHARTTEMPLATESTRING, t.CHARTTEMPLATESTRING);
    take(g_table.CHARTTYPE, t.CHARTTYPE);
    take(g_table.CHARTHEADER, t.CHARTHEADER);
    take(g_table.CHARTLEGEND, t.CHARTLEGEND);
    take(g_table.CHARTAXISLABELS, t.CHARTAXISLABELS);
    take(g_table.CHARTHISTOBINS, t.CHARTHISTOBINS);
    take(g_table.CHARTDISPLAY, t.CHARTDISPLAY);
    take(g_table.CHARTDELETE, t.CHARTDELETE);
    // CHARTCREATE alone decides this.
    g_installed = t.CHARTCREATE != nullptr;
}

void reset_classic_chart_callbacks() {
    g_table = kNone;
    g_installed = false;
}

bool classic_chart_host_installed() { return g_installed; }
