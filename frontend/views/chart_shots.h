// Screenshots of the chart windows for the unattended screenshot test: each
// chart window in turn is brought to the front and the part of the screen
// its chart shows on is saved as a PNG file.
#pragma once

#include <functional>
#include <string>

// Writes dir/chart_shot_N.png (N from 1) for every chart window and returns
// one line per window: "chart_shot_N=<title> <width>x<height> <ok|failed>".
// pump lets pending window events run (about 50 ms per call).
std::string ChartScreenShots(const std::string& dir, const std::function<void()>& pump);
