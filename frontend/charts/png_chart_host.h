// praxo's charts: each chart the engine builds is a windowless chart
// document, drawn at its first CHART2SHOW (stacked bars send two) at
// 800 x 600 into <base>-chart-<n>.png, where base is the last taken file's
// name without its extension ("praxo" when none) and n counts from 1 per
// run. The path written, or why nothing was, goes to the report function.
#pragma once

#include <functional>
#include <string>

constexpr int kChartFileWidth = 800;
constexpr int kChartFileHeight = 600;

// The file base for a taken file: its name without directory and extension,
// every character other than letters, digits and "._-" made "_".
std::string ChartFileBase(const std::string& takenFile);

struct PngChartOptions {
    std::string directory;                   // empty: the current directory
    std::function<std::string()> takenFile;  // the last taken file ("" none)
    std::function<void(const std::string&)> report;  // one line, no line end
    std::function<int()> baseYear;           // the engine's BASEYR (none: 1900)
};
// Installs the chart window hooks of praxo (see chart_callbacks.h).
void InstallPngChartHooks(PngChartOptions options);
