// Closes the gap between the scalar and the attribute variables (see
// slide_vectors.cpp).
#pragma once

#include "engine/kernel/prxtype.h"

void SLIDE_VECTORS(WORKWORD* work, PRXTYPE& st);
