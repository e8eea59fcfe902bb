// The chart callbacks of the host: the engine's chart builders fill a chart
// document of the host through them (create, type and titles, data, objects,
// groups, legends, labels, show; delete instead of show when a build fails).
//
// Every argument comes by reference. The first is the address of the
// engine's chart handle, a pointer-sized word in which CHART2CREATE stores
// the address of the host's chart (0 for none). Texts end with a zero byte;
// the length that follows a text is not used by the host. A packed text
// holds its strings one after another, each ended by a zero byte. Numbers of
// objects count from 1. Each callback returns 1 when done and 0 when it could
// not do its work (the engine then deletes the chart and reports the failed
// chart function); CHART2SHOW always returns 1.
//
// Until a host installs its table the stand-ins are in force: they make no
// chart and return 0.
#pragma once

#include <cstdint>

struct ChartCallbacks {
    // Opens a new chart and stores its address in *chart.
    int (*CHART2CREATE)(intptr_t* chart);
    // Chart type by name, matched without regard to case against BAR, BUBBLE,
    // CONTOUR, CURVE, GANTT, HISTO, LINE, NETARC, NETNODE, PIE, RADAR,
    // SCATTER, SPACETIME, STBAR, SURFACE, TORNADO; 0 for another name.
    int (*CHART2TYPE)(intptr_t* chart, const char* name, int32_t length);
    int (*CHART2TITLE)(intptr_t* chart, const char* text, int32_t length);
    int (*CHART2XAXISTITLE)(intptr_t* chart, const char* text, int32_t length);
    int (*CHART2YAXISTITLE)(intptr_t* chart, const char* text, int32_t length);
    int (*CHART2ZAXISTITLE)(intptr_t* chart, const char* text, int32_t length);
    // *count legend names as a packed text.
    int (*CHART2LEGENDS)(intptr_t* chart, const int32_t* count, const char* texts, int32_t length);
    // *count labels, one per value, as a packed text.
    int (*CHART2LABELS)(intptr_t* chart, const int32_t* count, const char* texts);
    // *count y-axis labels as a packed text.
    int (*CHART2YAXISLABELS)(intptr_t* chart, const int32_t* count, const char* texts);
    // All *count values of the chart, replacing earlier data (and the
    // objects, groups, legends and labels that described it).
    int (*CHART2LOADDATA)(intptr_t* chart, const int32_t* count, const double* values);
    // Group starts: *count groups, *count + 1 entries (object positions
    // from 0; group g holds objects starts[g] up to starts[g + 1]).
    int (*CHART2LOADGROUPDATA)(intptr_t* chart, const int32_t* count, const int32_t* starts);
    // The object (from 1) of each value; *count is the number of objects.
    int (*CHART2LOADOBJECTDATA)(intptr_t* chart, const int32_t* count, const int32_t* objects);
    // Histogram bins asked for (0 automatic; below 0 stored as 0).
    int (*CHART2HISTOBINS)(intptr_t* chart, const int32_t* bins);
    // Number of GANTT tasks.
    int (*CHART2GANTTTASKS)(intptr_t* chart, const int32_t* count);
    // Stacking direction of a stacked-bar chart.
    int (*CHART2STACKEDBARDIR)(intptr_t* chart, const int32_t* direction);
    // Base value of a tornado chart.
    int (*CHART2TORNADOBASE)(intptr_t* chart, const double* base);
    // The chart is complete: show (or draw) it.
    int (*CHART2SHOW)(intptr_t* chart);
    // Closes the chart.
    int (*CHART2DELETE)(intptr_t* chart);
};

// The table in force.
ChartCallbacks& chart_host();
// Installs a host's chart table; null entries keep the stand-ins. A table
// with CHART2CREATE counts as an installed chart host.
void set_chart_callbacks(const ChartCallbacks& table);
// Restores the stand-ins.
void reset_chart_callbacks();
// True while a host's chart table with CHART2CREATE is installed.
bool chart_host_installed();
