/*
 * Stores two chart functions in chart_hooks, so lower code can call them.
 */
#include "engine/reports/report_hooks.h"

#include "engine/executor/chart_statements.h"
#include "engine/reports/chart_builder.h"

void register_report_hooks() {
    chart_hooks.build = CHART_BUILD;
    chart_hooks.plot_function = CHART_PLOT_FUNCTION;
}
