// The engine's older chart calls (@CHART): the report request filled
// call by call and drawn by the Solution dialog's report builder into the window
// whose run is in progress.
#pragma once

// Installs the chart calls for the engine.
void InstallClassicCharts();
