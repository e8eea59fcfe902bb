// The host's callbacks of the older @CHART statement: a chart description
// filled step by step and drawn into the current output window. Arguments
// by reference, a text followed by its length (not used by the host); each
// returns a value whose bit 0 is set on success.
//
// Until a host installs them, the statement is not supported here.
#pragma once

#include <cstdint>

struct PRXTYPE;

struct ClassicChartCallbacks {
    int (*CHARTCREATE)(PRXTYPE* state, intptr_t* chart);
    int (*CHARTTEMPLATESTRING)(intptr_t* chart, const char* text, int32_t length);
    int (*CHARTTYPE)(intptr_t* chart, const char* name, int32_t length);
    int (*CHARTHEADER)(intptr_t* chart, const char* text, int32_t length);
    // mode 0 no legend, 1 none asked for, 2 a set's name, 3 a text
    int (*CHARTLEGEND)(intptr_t* chart, const int32_t* mode, const char* text, int32_t length);
    int (*CHARTAXISLABELS)(intptr_t* chart, const int32_t* mode, const char* text, int32_t length);
    int (*CHARTHISTOBINS)(intptr_t* chart, const int32_t* bins);
    int (*CHARTDISPLAY)(intptr_t* chart);
    int (*CHARTDELETE)(intptr_t* chart);
};

ClassicChartCallbacks& classic_chart_host();
// Installs a host's table (null entries refuse); a table with CHARTCREATE
// counts as installed.
void set_classic_chart_callbacks(const ClassicChartCallbacks& table);
void reset_classic_chart_callbacks();
bool classic_chart_host_installed();
