// The chart document's CHART2 callbacks as one table, in either form that
// takes them: the callable library's chart host (PrxChartHost) or the
// engine's own table (ChartCallbacks). Both name their entries after the
// callbacks.
#pragma once

#include "frontend/charts/chart_callbacks.h"

template <class Table>
Table ChartCallbackTable() {
    Table t{};
    t.CHART2CREATE = CHART2CREATE;
    t.CHART2TYPE = CHART2TYPE;
    t.CHART2TITLE = CHART2TITLE;
    t.CHART2XAXISTITLE = CHART2XAXISTITLE;
    t.CHART2YAXISTITLE = CHART2YAXISTITLE;
    t.CHART2ZAXISTITLE = CHART2ZAXISTITLE;
    t.CHART2LEGENDS = CHART2LEGENDS;
    t.CHART2LABELS = CHART2LABELS;
    t.CHART2YAXISLABELS = CHART2YAXISLABELS;
    t.CHART2LOADDATA = CHART2LOADDATA;
    t.CHART2LOADGROUPDATA = CHART2LOADGROUPDATA;
    t.CHART2LOADOBJECTDATA = CHART2LOADOBJECTDATA;
    t.CHART2HISTOBINS = CHART2HISTOBINS;
    t.CHART2GANTTTASKS = CHART2GANTTTASKS;
    t.CHART2STACKEDBARDIR = CHART2STACKEDBARDIR;
    t.CHART2TORNADOBASE = CHART2TORNADOBASE;
    t.CHART2SHOW = CHART2SHOW;
    t.CHART2DELETE = CHART2DELETE;
    return t;
}
