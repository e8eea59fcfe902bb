// Rounding of a real to an integer value held in a real, bounded by the
// engine's integer limit INTBIG in both directions.
#pragma once

// Nearest integer, halves away from zero.
double ROUND_TO_INT(const double& x);
// Smallest integer not below x.
double CEIL_TO_INT(const double& x);
// Largest integer not above x.
double FLOOR_TO_INT(const double& x);
