// The engine's older chart calls (@CHART): a chart specification filled step
// by step and drawn by the Solution dialog's report builder into the window
// whose run is in progress.
#pragma once

// Installs the chart calls for the engine.
void InstallClassicCharts();
