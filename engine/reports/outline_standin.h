// The model outline and the object view that the reports build for the
// front end; the model text store empties them before a compilation.
#pragma once

#include "engine/kernel/prxtype.h"

// Deletes the model outline.
void DELETEOUTLINE(WORKWORD* work, PRXTYPE& st);
// Releases the object view.
void RELEASE_OBJECT_VIEW(WORKWORD* work, PRXTYPE& st);
