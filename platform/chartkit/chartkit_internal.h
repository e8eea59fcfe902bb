// Helpers shared by the chart kit's source files (not part of its interface).
#pragma once

#include <string>
#include <vector>

namespace chartkit {

// Tick positions over [low, high] for an axis of room pixels: with step 0 a
// round step of about one tick per 40 pixels, and low and high widened to
// whole steps.
std::vector<double> nice_ticks(double& low, double& high, int room, double step = 0);

// Gathers the range of the finite values taken into low and high, which are
// untouched until the first one; any tells whether there was one.
struct RangeTaker {
    double& low;
    double& high;
    bool any = false;
    void take(double v);
};

}  // namespace chartkit

namespace chartkit {

// The pieces of one contour level in a grid cell with corner values v00
// (low x, low y), v10, v11 and v01: segments (x0, y0, x1, y1) in the cell's
// own coordinates 0..1. A cell holds none, one or two.
int cellContour(double v00, double v10, double v11, double v01, double level, double segments[2][4]);

// The stops of a gradient (the kit's default when none are given) at
// fraction f (0..1), as an opaque or half-transparent colour.
int gradientColor(const std::vector<int>& stops, double f);

// A number as the axes print it ("{value|g7}").
std::string axisNumber(double v, const std::string& format = "{value|g7}");

}  // namespace chartkit
