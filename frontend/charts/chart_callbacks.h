// The engine's chart callbacks (CHART2CREATE .. CHART2DELETE) over chart
// documents. Where the documents live is the host's business: praxo-gui opens
// a chart window per chart, praxo keeps a windowless document and writes a
// PNG file. Every argument comes by reference; the first is the address of
// the engine's chart handle, a pointer-sized word holding the document's
// address (0 for none).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/charts/chart_doc.h"

struct ChartWindowHooks {
    // Opens a chart document (a new chart window); null when none could be made.
    std::function<CChartDirDoc*()> open;
    // Closes the document and its window.
    std::function<void(CChartDirDoc*)> close;
    // The chart is complete (CHART2SHOW); stacked bars send it twice.
    std::function<void(CChartDirDoc*)> show;
    // The model last sent to the engine, or the command file last taken.
    std::function<std::string()> modelPath;
    // The engine's base year of scalar times (BASEYR), which GANTT times
    // count from; none: 1900.
    std::function<int()> baseYear;
};
// Installs the hooks the callbacks use (one set per program).
void SetChartWindowHooks(ChartWindowHooks hooks);

int CHART2CREATE(intptr_t* chart);
int CHART2TYPE(intptr_t* chart, const char* name, int length);
int CHART2TITLE(intptr_t* chart, const char* text, int length);
int CHART2XAXISTITLE(intptr_t* chart, const char* text, int length);
int CHART2YAXISTITLE(intptr_t* chart, const char* text, int length);
int CHART2ZAXISTITLE(intptr_t* chart, const char* text, int length);
int CHART2LEGENDS(intptr_t* chart, const int* count, const char* texts, int length);
int CHART2LABELS(intptr_t* chart, const int* count, const char* texts);
int CHART2YAXISLABELS(intptr_t* chart, const int* count, const char* texts);
int CHART2LOADDATA(intptr_t* chart, const int* count, const double* values);
int CHART2LOADGROUPDATA(intptr_t* chart, const int* count, const int* starts);
int CHART2LOADOBJECTDATA(intptr_t* chart, const int* count, const int* objects);
int CHART2HISTOBINS(intptr_t* chart, const int* bins);
int CHART2GANTTTASKS(intptr_t* chart, const int* count);
int CHART2STACKEDBARDIR(intptr_t* chart, const int* direction);
int CHART2TORNADOBASE(intptr_t* chart, const double* base);
int CHART2SHOW(intptr_t* chart);
int CHART2DELETE(intptr_t* chart);
