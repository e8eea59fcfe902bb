// Chart functions of CALC and procedure code: their arguments become the
// data of a chart of the host (chart_host.h). CHART_BUILD serves
// @CHARTBAR .. @CHARTSURFACE, @CHARTTORNADO, @CHARTSPACETIME, the stacked
// bars and @CHARTGANTT; CHART_PLOT_FUNCTION the function plots
// @CHARTPCURVE, @CHARTPCONTOUR and @CHARTPSURFACE.
//
// The n arguments come as three parallel arrays from the lowest value-stack
// entry up: values, index entries and tags (TAG_TEXT, TAG_ATTRIBUTE, ...).
#pragma once

#include <cstdint>

#include "engine/executor/chart_statements.h"
#include "engine/kernel/prxtype.h"

// Statuses of CHART_BUILD: CHART_DONE and the others of chart_statements.h.
void CHART_BUILD(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t n, const double* values,
                 const int32_t* indexes, const int32_t* tags, int32_t& status);

// Executor statuses of a function plot: 0 shown, 110 arguments that do not
// fit, 108 a failed chart call or too many curves, 22 no memory, or the
// status of the procedure's failed run. The result variables keep their
// values on every path.
void CHART_PLOT_FUNCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t n, const double* values,
                         const int32_t* indexes, const int32_t* tags, int32_t& status);
