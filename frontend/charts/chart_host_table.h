// The engine's chart callbacks as one table for the callable library's
// chart host (the same entries serve the desktop program's engine).
#pragma once

#include "api/praxd_chart.h"

PrxChartHost ChartHostTable();
