// The model outline and the object view that the reports build for the
// front end; the model text store empties them before a compilation.
#pragma once

#include "engine/kernel/prxtype.h"
#include "engine/reports/object_view.h"

// Deletes the model outline.
void DELETEOUTLINE(WORKWORD* work, PRXTYPE& st);
