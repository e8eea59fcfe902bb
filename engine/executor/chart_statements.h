// Chart statements of CALC and procedure code. The charts themselves are
// built by the reports (reports/chart_builder.h), a higher layer, which
// register these hooks at start-up (register_report_hooks); unregistered, a
// chart statement ends with "not supported" (message 152).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of a chart build.
constexpr int32_t CHART_DONE = 0;
constexpr int32_t CHART_ARGUMENT_MISFIT = 1;  // the arguments do not fit the chart kind
constexpr int32_t CHART_CALL_FAILED = 2;      // a chart call of the host failed
constexpr int32_t CHART_NO_MEMORY = 3;        // a work block could not be had

// A chart of `opcode` from n arguments (values, index entries and tags of the
// value-stack entries from the lowest up); status as the builder documents.
using ChartRunner = void (*)(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t n, const double* values,
                             const int32_t* indexes, const int32_t* tags, int32_t& status);
struct ChartHooks {
    ChartRunner build = nullptr;          // CHART_BUILD
    ChartRunner plot_function = nullptr;  // CHART_PLOT_FUNCTION
};
extern ChartHooks chart_hooks;
