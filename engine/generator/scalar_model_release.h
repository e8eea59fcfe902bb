// Releases of the scalarizer's model data that the kernel calls when a model
// is released.
#pragma once

#include "engine/kernel/prxtype.h"

// Releases the scalar model's arrays and clears their counts.
void RELEASE_SCALAR_MODEL(WORKWORD* work, PRXTYPE& st);
// Frees the list of rows with a convexity property; count and capacity 0.
void FREE_CONVEX_ROW_LIST(PRXTYPE& st);
