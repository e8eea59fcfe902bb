// The entry point of praxo's chart module (png_chart_module.cpp): installs
// the chart hooks with the options and fills the engine's chart host table.
#pragma once

#include "api/praxd_chart.h"
#include "frontend/charts/png_chart_host.h"

#define PRAXO_CHART_MODULE_FILE "libpraxocharts.so"
#define PRAXO_CHART_MODULE_ENTRY "praxo_png_charts"
using PraxoChartModuleEntry = void (*)(const PngChartOptions* options, PrxChartHost* host);
