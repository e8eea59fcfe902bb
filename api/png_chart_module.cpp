// praxo's chart module (libpraxocharts.so beside praxo): the windowless chart
// documents drawn into PNG files with the chart kit, which needs cairo and
// its fonts. praxo opens it at the first chart a run draws, so a run without
// charts does not link those libraries at start-up.
#include "api/png_chart_module.h"

#include "frontend/charts/chart_host_table.h"

extern "C" __attribute__((visibility("default"))) void praxo_png_charts(const PngChartOptions* options,
                                                                        PrxChartHost* host) {
    InstallPngChartHooks(*options);
    *host = ChartCallbackTable<PrxChartHost>();
}
